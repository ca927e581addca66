// The pictures of vanthost run --svg / --svg-dir: a real SVG renderer draws
// them, the labels are where the report says and in their colours, hidden
// and behind-the-eye things are left out, and nothing degenerate leaks a
// non-finite number into the picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolResult;

// Pixels lie row by row from the top left, four bytes each in the order red, green, blue, alpha,
// without padding between rows.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // At width 400 the pixel (10, 2) starts at byte (2 * 400 + 10) * 4 = 3240. Nothing checks the
  // range, so callers must keep x and y inside the picture.
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Renders `svg` with rsvg-convert and reads the PNG back; false when either fails.
bool Render(const std::string& svg, const std::string& png, Image& image, std::string& error) {
  // The quotes keep a path with spaces in one piece, so the paths must not contain a single quote
  // themselves. 2>&1 sends the renderer's complaints into the pipe, from where they reach `error`.
  const std::string command = std::string("'") + RSVG_CONVERT + "' '" + svg + "' -o '" + png + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) error += buffer;
  // pclose() returns the wait status, which is nonzero for a failed exit as well as for a signal.
  // It also waits for the renderer to end, so the PNG is complete before it is opened.
  if (pclose(pipe) != 0) return false;
  png_image reader;
  // libpng's simplified API expects a zeroed struct with its version set before the read begins.
  std::memset(&reader, 0, sizeof reader);
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, png.c_str())) return false;
  // The format is set between begin and finish: libpng then converts whatever the file holds to
  // 8-bit RGBA, and PNG_IMAGE_SIZE below computes the buffer size from this format.
  reader.format = PNG_FORMAT_RGBA;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.rgba.resize(PNG_IMAGE_SIZE(reader));
  // A row stride of 0 means tightly packed rows, which is the layout At() computes with.
  return png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr) != 0;
}

// Pixels within the box around `centre` whose colour is near `colour`.
int CountColour(const Image& image, const json& centre, const json& size, const json& colour) {
  const double cx = centre[0], cy = centre[1];
  // Half sizes below 3 are raised to 3, so even a tiny label gets a box of some pixels to search.
  const double half_w = std::max(3.0, size[0].get<double>() / 2), half_h = std::max(3.0, size[1].get<double>() / 2);
  const int r = colour[0], g = colour[1], b = colour[2];
  int count = 0;
  // Both loops are clamped to the picture, which keeps At() in range. A box wholly outside gives
  // an empty loop and a count of 0.
  for (int y = std::max(0, static_cast<int>(cy - half_h)); y <= std::min(image.height - 1, static_cast<int>(cy + half_h)); ++y) {
    for (int x = std::max(0, static_cast<int>(cx - half_w)); x <= std::min(image.width - 1, static_cast<int>(cx + half_w)); ++x) {
      const uint8_t* p = image.At(x, y);
      // The three channel differences are summed and alpha is ignored. Against white, (240, 240,
      // 240) differs by 45 and counts, while (230, 230, 230) differs by 75 and does not.
      if (std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 60) ++count;
    }
  }
  return count;
}

// Runs the demo once and compares its two products: the report says where each label is and in
// which colour, and the rendered SVG must show that colour there.
TEST(DemoPictures, RenderAndShowEveryLabelWhereTheReportSays) {
  if (std::string(RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
  TempDir dir;
  ToolResult run = RunTool({"run", QXVANT_SOURCE_DIR "/examples/demo.json", "--plugin", QXVANT_PLUGIN_PATH,
                            "--svg-dir", dir.File("pictures"), "--out", dir.File("report.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "every expectation of the demo holds";
  const json report = json::parse(tooltest::ReadFile(dir.File("report.json")));
  ASSERT_TRUE(report.contains("pictures"));
  const json& pictures = report["pictures"];
  // There is one picture per snapshot; the loop below uses the picture's key to name the PNG it
  // renders.
  ASSERT_EQ(pictures.size(), report["snapshots"].size());

  // A label behind a nearer pipe shows little of itself, so most labels,
  // not every one, must show their colour where the report puts them.
  int checked = 0;
  int seen = 0;
  std::string unseen;
  bool green = false, blue = false, white = false;
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    const json& picture = it.value();
    Image image;
    std::string error;
    ASSERT_TRUE(Render(picture["file"], dir.File(it.key() + ".png"), image, error)) << it.key() << ": " << error;
    EXPECT_EQ(image.width, picture["width"]);
    EXPECT_EQ(image.height, picture["height"]);
    for (const json& text : picture["texts"]) {
      const double cx = text["centre"][0], cy = text["centre"][1];
      // Texts too small to read, or outside the picture, are not checked.
      if (text["size"][1].get<double>() < 8 || cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) continue;
      ++checked;
      // A label with fewer than six matching pixels is only noted here. The verdict comes after
      // the loop, over the labels of all pictures together.
      if (CountColour(image, text["centre"], text["size"], text["colour"]) >= 6) {
        ++seen;
      } else {
        unseen += it.key() + ": " + text.dump() + "\n";
      }
      const json& c = text["colour"];
      // These flags look at the colour given in the report, not at rendered pixels. Once set they
      // stay set, so one checked label of each colour in any picture is enough.
      green = green || (c[0] == 127 && c[1] == 255 && c[2] == 0);
      blue = blue || (c[0] == 30 && c[1] == 144 && c[2] == 255);
      white = white || (c[0] == 255 && c[1] == 255 && c[2] == 255);
    }
  }
  // Without this lower bound the ratio below would also hold for no labels at all, as 0 >= 0.
  EXPECT_GE(checked, 10);
  // At least 80 percent in whole numbers: of 12 checked labels, 10 seen pass (100 >= 96) and 9
  // fail (90 < 96).
  EXPECT_GE(seen * 10, checked * 8) << seen << " of " << checked << " labels seen; not seen:\n" << unseen;
  EXPECT_TRUE(white) << "pipe labels";
  EXPECT_TRUE(blue) << "flow arrow marks";
  EXPECT_TRUE(green) << "the dimension label";
  // `pictures` is const, and a const json object must not be indexed with a key it lacks. The demo
  // therefore has to keep snapshots with these two names.
  EXPECT_EQ(pictures["1-extents"]["texts"].size(), 0u) << "from afar no label is shown";
  EXPECT_GE(pictures["2-labels"]["texts"].size(), 3u) << "close by, labels appear";
}

// A one-model scene seen from the origin along +X.
std::string SceneWith(const std::string& camera, const std::string& triangle_points, const std::string& steps) {
  // The arguments are pasted in as raw JSON. `camera` and `steps` are complete values, while
  // `triangle_points` is the inside of the vertices array, without its brackets. The tests below
  // rely on the 400 by 300 window.
  return R"({"host": {"camera": )" + camera + R"(, "window": [400, 300],
    "models": [{"name": "M", "triangles": [{"vertices": [)" + triangle_points + R"(]}]}]},
    "steps": )" + steps + "}";
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The eye looks along +X from the origin, so x = 10 is in front and x = -10 behind. The third
// triangle has one corner behind and two in front; what clipping leaves of it must still be a
// single polygon.
TEST(Pictures, WhatIsBehindTheEyeIsClippedAway) {
  TempDir dir;
  const std::string camera = R"({"eye": [0, 0, 0], "lookAt": [100, 0, 0]})";
  struct Case {
    const char* points;
    int polygons;
  } cases[] = {
      {R"({"position": [10, -1, -1]}, {"position": [10, 1, -1]}, {"position": [10, 0, 1]})", 1},     // in front
      {R"({"position": [-10, -1, -1]}, {"position": [-10, 1, -1]}, {"position": [-10, 0, 1]})", 0},  // behind
      {R"({"position": [-10, -1, -1]}, {"position": [10, 1, -1]}, {"position": [10, 0, 1]})", 1},    // across
  };
  for (const Case& c : cases) {
    const std::string svg = dir.File("view.svg");
    ToolResult run = RunTool({"run", dir.Write("s.json", SceneWith(camera, c.points, "[]")), "--plugin",
                              QXVANT_PLUGIN_PATH, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string picture = tooltest::ReadFile(svg);
    EXPECT_EQ(Count(picture, "<polygon"), c.polygons) << c.points;
    // This is a plain, case-sensitive search through the whole SVG, words included: a text such as
    // "info" in the picture would fail the check for "inf" as well.
    EXPECT_EQ(Count(picture, "nan"), 0);
    EXPECT_EQ(Count(picture, "inf"), 0);
    EXPECT_NE(picture.find("width=\"400\" height=\"300\""), std::string::npos);
    EXPECT_NE(picture.find("eye (0, 0, 0)"), std::string::npos) << "the legend shows the camera";
  }
}

// In turn: the eye sits on its target, so there is no view direction; the field of view is zero;
// it exceeds pi (3.2 radians) while up is parallel to the view; and up has no length. Each must
// still end with status 0.
TEST(Pictures, DegenerateCamerasStillGiveAFinitePicture) {
  TempDir dir;
  const std::string points = R"({"position": [10, -1, -1]}, {"position": [10, 1, -1]}, {"position": [10, 0, 1]})";
  for (const char* camera : {R"({"eye": [0, 0, 0], "lookAt": [0, 0, 0]})",
                             R"({"eye": [0, 0, 0], "lookAt": [100, 0, 0], "fov": 0})",
                             R"({"eye": [0, 0, 0], "lookAt": [100, 0, 0], "fov": 3.2, "up": [1, 0, 0]})",
                             R"({"eye": [0, 0, 0], "lookAt": [0, 0, 100], "up": [0, 0, 0]})"}) {
    const std::string svg = dir.File("view.svg");
    ToolResult run = RunTool({"run", dir.Write("s.json", SceneWith(camera, points, "[]")), "--plugin",
                              QXVANT_PLUGIN_PATH, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string picture = tooltest::ReadFile(svg);
    EXPECT_EQ(Count(picture, "nan"), 0) << camera;
    EXPECT_EQ(Count(picture, "inf"), 0) << camera;
  }
}

TEST(Pictures, HiddenLabelsAreLeftOutAndEachSnapshotHasItsPicture) {
  // The debounce scenario shows its label, then hides it: the final view
  // has no text, the snapshot taken while it was shown has it.
  TempDir dir;
  std::string scenario = tooltest::ReadFile(QXVANT_SOURCE_DIR "/tests/scenarios/messaging/view_change_debounce.json");
  const std::string marker = R"({"expect": {"at": "/state/entities/0/text")";
  // The marker is matched as text, so it must agree with the scenario file down to the spaces. If
  // the file is reformatted, the assertion below stops the test before it inserts at a wrong
  // place.
  const std::size_t at = scenario.find(marker);
  ASSERT_NE(at, std::string::npos);
  // The new step goes right before the expectation that reads the label's text, while the label is
  // still shown. The trailing comma separates it from that step.
  scenario.insert(at, R"({"snapshot": "shown"}, )");
  const std::string file = dir.Write("s.json", scenario);
  ToolResult run = RunTool({"run", file, "--plugin", QXVANT_PLUGIN_PATH, "--svg-dir", dir.File("pictures")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Without --out the report arrives on stdout, unlike in the demo test, which reads it from a
  // file.
  const json report = json::parse(run.out);
  EXPECT_EQ(report["pictures"]["shown"]["texts"].size(), 1u);
  EXPECT_EQ(report["pictures"]["shown"]["texts"][0]["text"], "DN100 i=0.003");
  EXPECT_NE(tooltest::ReadFile(dir.File("pictures/shown.svg")).find("DN100 i=0.003"), std::string::npos);

  const std::string final_svg = dir.File("final.svg");
  run = RunTool({"run", file, "--plugin", QXVANT_PLUGIN_PATH, "--svg", final_svg});
  ASSERT_EQ(run.status, 0) << run.err;
  // With --svg there is one picture, of the state after the last step, listed under "final" and
  // not under a snapshot's name.
  EXPECT_EQ(json::parse(run.out)["pictures"]["final"]["texts"].size(), 0u);
  EXPECT_EQ(tooltest::ReadFile(final_svg).find("DN100 i=0.003"), std::string::npos);
  // The hidden label leaves a trace all the same: the picture states how many are hidden.
  EXPECT_NE(tooltest::ReadFile(final_svg).find("1 hidden"), std::string::npos);
}

// One pipe label seen up close: its text, drawn by a renderer that knows no
// textLength (rsvg-convert), lies on its plate and not beyond it.
TEST(Pictures, LabelTextsFitTheirPlatesInRsvg) {
  if (std::string(RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
  const char* const blocks[] = {
      // "DN150 污水管 i=0.5%": ASCII and wide characters
      "001400000025352e303d6920b9dccbaecedb203035314e44000100000000000000000000000000000000000000000000000000000001"
      "00000000000000000000000000000000000000000000000000000001000000000000000000f03f00000000000000000000000000000000",
      // "WWWWWWWWWWWW": the widest ASCII letters
      "000d00000057575757575757575757575700010000000000000000000000000000000000000000000000000000000100000000000000"
      "000000000000000000000000000000000000000001000000000000000000f03f00000000000000000000000000000000"};
  for (const char* block : blocks) {
    SCOPED_TRACE(block);
    TempDir dir;
    // In the raw string literal \n stays a backslash and an n, which the JSON parser turns into
    // the line breaks of the settings text. A real line break inside a JSON string would be
    // invalid.
    const std::string scenario = R"({"host": {"settings": "[Label]\nShowPipeLabel=1\n", "window": [800, 400],
      "camera": {"eye": [0, -6, 0.6], "lookAt": [0, 0, 0.6]},
      "models": [{"name": "P1", "customData": {"caption": "管线扩展数据集合", "children": [
        {"caption": "管线句柄", "blocks": ["0003000000314800"]}, {"caption": "普通管", "blocks": [")" +
                                 std::string(block) + R"("]}]}}]},
      "steps": [{"entry": 3}, {"entry": 1}, {"event": "reload-settings"}, {"event": "scene-scan"}]})";
    const std::string svg = dir.File("view.svg");
    ToolResult run = RunTool({"run", dir.Write("s.json", scenario), "--plugin", QXVANT_PLUGIN_PATH, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = json::parse(run.out);
    const json& texts = report["pictures"]["final"]["texts"];
    ASSERT_EQ(texts.size(), 1u);
    // If the SVG carried textLength, a viewer that honours it could draw the text at another width
    // than the one measured here.
    EXPECT_EQ(tooltest::ReadFile(svg).find("textLength"), std::string::npos);
    Image image;
    std::string error;
    ASSERT_TRUE(Render(svg, dir.File("view.png"), image, error)) << error;

    // White letters inside the plate's box, none outside it (a pixel of
    // antialiasing aside) below the legend.
    const double cx = texts[0]["centre"][0], cy = texts[0]["centre"][1];
    const double half_w = texts[0]["size"][0].get<double>() / 2 + 1, half_h = texts[0]["size"][1].get<double>() / 2 + 1;
    // On a small label a text that sticks out could stay within the one-pixel allowance, so the
    // plate must be more than about 200 pixels wide.
    ASSERT_GT(half_w, 100) << "the label is seen up close";
    int inside = 0, outside = 0;
    // The scan starts at row 110 to pass over the legend. The plate has to lie wholly below that
    // row, or part of its letters would go uncounted.
    ASSERT_GT(cy - half_h, 110);
    for (int y = 110; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.At(x, y);
        // A pixel counts as white when all three channels reach 200. Anything else that bright
        // below the legend would be taken for a letter, so the scene holds just this one label.
        if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
        const bool in = std::abs(x - cx) <= half_w && std::abs(y - cy) <= half_h;
        (in ? inside : outside) += 1;
      }
    }
    // This keeps the check for `outside` meaningful: a picture without letters would have none
    // outside either.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
  }
}

// The legend prints every number in full: up to 9 significant digits and
// never in exponent form.
TEST(Pictures, TheLegendPrintsNumbersInFull) {
  TempDir dir;
  // These values would lose digits or gain an exponent with the usual six digits: 2999992 would
  // become 2.99999e+06 and -0.0000001 would become -1e-07. The twelve-digit integer has to come
  // through whole.
  const std::string camera =
      R"({"eye": [2999992, -0.0000001, 123456789012], "lookAt": [2999992, 100, 0.5], "fov": 1.2, "up": [0, 0, 1]})";
  const std::string svg = dir.File("view.svg");
  ToolResult run =
      RunTool({"run", dir.Write("s.json", SceneWith(camera, R"({"position": [10, -1, -1]}, {"position": [10, 1, -1]}, {"position": [10, 0, 1]})", "[]")),
               "--plugin", QXVANT_PLUGIN_PATH, "--svg", svg});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string picture = tooltest::ReadFile(svg);
  EXPECT_NE(picture.find("eye (2999992, -0.0000001, 123456789012)"), std::string::npos) << picture;
  EXPECT_NE(picture.find("look-at (2999992, 100, 0.5)"), std::string::npos);
  // The scenario gives radians and the legend degrees: 1.2 * 180 / pi = 68.75493541..., cut to
  // nine significant digits.
  EXPECT_NE(picture.find("fov 68.7549354 deg"), std::string::npos);
}

// Either option alone is accepted in the tests above; together they give status 2, the same as a
// port out of range.
TEST(Pictures, SvgAndSvgDirTogetherAreAMisuse) {
  TempDir dir;
  ToolResult run = RunTool({"run", dir.Write("s.json", "{}"), "--svg", dir.File("a.svg"), "--svg-dir", dir.path()});
  EXPECT_EQ(run.status, 2);
}

}  // namespace
