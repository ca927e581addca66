/*
 * Checks how the text renderer sizes and draws label text, and that the host remembers which text
 * each texture was rendered from. In the fixture's tests a font record from LabelFont goes with a
 * string through Render, and the image that comes back is judged by its width, height and pixels.
 * Several tests compare two images instead of exact sizes, because the glyph widths depend on the
 * installed font. The last test works through HostEntities instead, where an image has to be
 * rendered before a texture can be created from it.
 */
#include "host/text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/system_texts.h"
#include "host/host_entities.h"

namespace vanthost {
namespace {

// The font record the plug-in's label builders hand over.
Qx3DViewAPI::LogFont LabelFont(int32_t height = 64) {
  Qx3DViewAPI::LogFont font;
  font.height = height;
  font.width = 32;
  font.weight = 500;
  font.charSet = 134;
  std::strncpy(font.faceName, texts::kFontFace, sizeof font.faceName - 1);
  return font;
}

class TextRendererTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running, so the tests may take a usable
  // font for granted.
  void SetUp() override {
    if (renderer_.FontFileFor(LabelFont()).empty()) GTEST_SKIP() << "no font file on this system";
  }
  Qx3DViewAPI::TextImage Render(const std::string& text, const Qx3DViewAPI::LogFont& font) {
    Qx3DViewAPI::TextImage image;
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot stand in a
    // function that returns an image.
    EXPECT_TRUE(renderer_.Render(text, font, image)) << text;
    return image;
  }
  TextRenderer renderer_;
};

TEST_F(TextRendererTest, TheLabelFaceMapsToACjkFont) {
  if (CandidateFontFiles(texts::kFontFace).empty()) GTEST_SKIP() << "the system renderer finds faces by name";
  const std::string file = renderer_.FontFileFor(LabelFont());
  EXPECT_NE(file.find("wqy"), std::string::npos) << file;  // fonts-wqy-zenhei is installed here
}

TEST_F(TextRendererTest, WidthFollowsTheText) {
  const auto one = Render("W1", LabelFont());
  const auto longer = Render("W1-DN300", LabelFont());
  const auto narrow = Render("iiii", LabelFont());
  const auto wide = Render("WWWW", LabelFont());
  EXPECT_GT(longer.width, one.width);
  EXPECT_GT(wide.width, narrow.width);
  EXPECT_EQ(one.height, longer.height);  // the height is the font's, not the text's
  for (const auto* image : {&one, &longer, &narrow, &wide}) {
    EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height);
  }
}

TEST_F(TextRendererTest, ChineseTextMeasuresFullWidthGlyphs) {
  // Two CJK characters are about two ems wide; a glyph missing from the
  // font would measure as the narrow fallback box.
  const auto image = Render(texts::kGravityPipe, LabelFont());  // three characters
  // At height 64 three full-width glyphs come to about 192 pixels; the bounds 168 and 216 leave 8
  // pixels of play per glyph.
  EXPECT_GE(image.width, 3u * 56u);
  EXPECT_LE(image.width, 3u * 72u);
  EXPECT_TRUE(std::any_of(image.pixels.begin(), image.pixels.end(), [](uint8_t p) { return p > 128; }));
}

TEST_F(TextRendererTest, ALargerFontGivesALargerImage) {
  const auto small = Render("DN300", LabelFont(32));
  const auto large = Render("DN300", LabelFont(64));
  const auto negative = Render("DN300", LabelFont(-64));  // the character height, as |height|
  EXPECT_GT(large.width, small.width);
  EXPECT_GT(large.height, small.height);
  EXPECT_GE(large.height, 64u);
  EXPECT_EQ(negative.width, large.width);
  EXPECT_EQ(negative.height, large.height);
}

TEST_F(TextRendererTest, EmptyTextHasWidthZeroButAHeight) {
  const auto image = Render("", LabelFont());
  EXPECT_EQ(image.width, 0u);
  EXPECT_GE(image.height, 1u);  // callers divide by it
  EXPECT_TRUE(image.pixels.empty());
  const auto zero_height = Render("A", LabelFont(0));
  EXPECT_GE(zero_height.height, 1u);
  EXPECT_GT(zero_height.width, 0u);
}

TEST_F(TextRendererTest, BytesThatDoNotConvertStillMeasure) {
  // The literal is split because a hex escape takes every hex digit that follows, and B is one.
  const auto image = Render("A\xFF" "B", LabelFont());
  EXPECT_GT(image.width, Render("AB", LabelFont()).width);
}

TEST_F(TextRendererTest, HostileFontHeightsAreBounded) {
  Qx3DViewAPI::TextImage image;
  // INT32_MIN has no positive counterpart in 32 bits, so taking \|height\| needs care as well as a
  // limit.
  ASSERT_TRUE(renderer_.Render("A", LabelFont(INT32_MIN), image));
  EXPECT_LE(image.height, 4096u);
}

TEST(HostEntitiesTextTest, RenderedTextureKnowsItsText) {
  HostEntities entities;
  Qx3DViewAPI::TextureInfo texture;
  if (!entities.RenderTextImage("W1", LabelFont(), 0xFFFFFFFF, 0x00FFFFFF, texture.image)) {
    GTEST_SKIP() << "no font file on this system";
  }
  Qx3DViewAPI::TextureInfo other;
  ASSERT_TRUE(entities.RenderTextImage("W22", LabelFont(), 0xFFFFFFFF, 0x00FFFFFF, other.image));
  // Both images are rendered before either texture is created, so "W1" cannot come from a note of
  // the last rendered text.
  ASSERT_TRUE(entities.CreateTexture(texture));
  ASSERT_TRUE(entities.CreateTexture(other));
  EXPECT_FALSE(texture.id.IsNull());
  ASSERT_EQ(entities.Textures().size(), 2u);
  EXPECT_EQ(entities.Textures()[0].text, "W1");
  EXPECT_EQ(entities.Textures()[1].text, "W22");
  EXPECT_EQ(entities.Textures()[0].id, texture.id);
  EXPECT_EQ(entities.RenderCalls(), 2);
}

}  // namespace
}  // namespace vanthost
