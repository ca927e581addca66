/*
 * Compares WriteJsonText with the library's own dump, first over values chosen for escapes, broken
 * UTF-8, number kinds and empty containers, then with the output handed over in pieces. The
 * expected text uses the replace error handler, because the default one throws on bytes that are
 * not UTF-8.
 */
#include "host/json_text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vanthost {
namespace {

using Json = nlohmann::ordered_json;

std::string Written(const Json& value, int indent) {
  // Starts with text already in the output, so a writer that clears or overwrites it instead of
  // appending fails.
  std::string out = "kept:";
  WriteJsonText(value, indent, out);
  return out;
}

TEST(JsonTextWriterTest, WritesWhatTheLibraryDumpsByteForByte) {
  const std::string plain(150, 'a');
  Json report = Json::object();
  report["plain"] = plain;
  report["quote late"] = plain + "\"" + plain;
  report["backslash"] = "a\\b";
  // The zero byte is added as a counted string, since a plain literal would end at it.
  report["controls"] = std::string("\x01\x1f\n\t\b\f\r", 7) + std::string(1, '\0');
  report["delete"] = "\x7f";
  report["utf8"] = "\xE7\xAE\xA1\xE7\xBA\xBF \xF0\x9F\x98\x80";
  // A stray continuation byte, lead bytes without their continuation, and a sequence cut off by
  // the end of the string.
  report["not utf8"] = plain + "\xB9\xDC\xCF\xDF" + "\xC3";
  report["\xE7\xAE\xA1 key"] = 1;
  report["bad \xFF key"] = 2;
  report["numbers"] = {0, -7, std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max(),
                       0.1, -0.0, 1.0, 1e300, 2.5e-310, std::nan(""), std::numeric_limits<double>::infinity()};
  report["flags"] = {true, false, nullptr};
  report["empties"] = {Json::object(), Json::array(), "", Json::array({Json::object()})};
  report["nested"] = {{"a", {{"b", {1, {{"c", Json::array({plain})}}}}}}};
  report["binary"] = Json::binary({1, 2, 3});
  // Indent 0 still breaks lines; -1 gives the compact form.
  for (int indent : {2, 4, 0, -1}) {
    EXPECT_EQ(Written(report, indent),
              "kept:" + report.dump(indent, ' ', false, Json::error_handler_t::replace))
        << indent;
  }
  for (const Json& scalar : {Json(plain), Json(3), Json(nullptr), Json::object(), Json::array()}) {
    EXPECT_EQ(Written(scalar, 2), "kept:" + scalar.dump(2, ' ', false, Json::error_handler_t::replace));
  }
}

TEST(JsonTextWriterTest, TextHandedOverInPiecesIsTheWholeText) {
  Json report = Json::object();
  for (int i = 0; i < 200; ++i) report["k" + std::to_string(i)] = {std::string(static_cast<std::size_t>(i), 'x'), i, 0.5};
  const std::string whole = report.dump(2, ' ', false, Json::error_handler_t::replace);
  for (std::size_t piece : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
    std::string joined;
    int pieces = 0;
    std::string out;
    WriteJsonText(report, 2, out, piece, [&](std::string& text) {
      EXPECT_GE(text.size(), piece);
      joined += text;
      text.clear();
      ++pieces;
    });
    // What is left after the last handover stays in out. With the 1 MB piece nothing is handed
    // over, and out holds the whole text.
    EXPECT_EQ(joined + out, whole) << piece;
    EXPECT_EQ(pieces > 0, piece < whole.size()) << piece;
  }
}

}  // namespace
}  // namespace vanthost
