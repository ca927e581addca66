// Text measurement and rasterisation in the font a LogFont asks for. With
// FreeType (text_renderer_freetype.cc) every face name maps to a CJK-capable
// font file found on the system (a Song face for "宋体", WenQuanYi Zen Hei,
// other CJK fonts, then DejaVu Sans), since the plug-in's texts are Chinese;
// a Windows build without FreeType uses the system's own text renderer
// (text_renderer_win.cc) with the face as named. Not thread-safe: one
// renderer per thread.
#ifndef QXVANT_HOST_TEXT_RENDERER_H_
#define QXVANT_HOST_TEXT_RENDERER_H_

#include <memory>
#include <string>
#include <vector>

#include "qxvant/host_records.h"

namespace vanthost {

class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Renders the multibyte (code page) `text` at pixel height |font.height|
  // (16 when 0): width = sum of the glyph advances, height = ascender -
  // descender (at least 1), pixels = width x height 8-bit coverage, rows top
  // down. font.width, weight and italic are not used. A character that does
  // not convert renders as U+FFFD. An empty text gives width 0 and pixels
  // empty. False only when no font file can be opened.
  bool Render(const std::string& text, const Qx3DViewAPI::LogFont& font, Qx3DViewAPI::TextImage& image);

  // The font file used for `font` ("" when none is found); with the
  // system's renderer, the face name it asks for.
  std::string FontFileFor(const Qx3DViewAPI::LogFont& font);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Font files to try for a face name, best first, that exist on this system
// (none with the system's renderer, which finds faces by name).
std::vector<std::string> CandidateFontFiles(const std::string& face_name);

}  // namespace vanthost

#endif  // QXVANT_HOST_TEXT_RENDERER_H_
