// Text rendering with the Windows GDI, for Windows builds without FreeType:
// the face as the LogFont names it, measured and drawn by the system.
#include <windows.h>

#include <cstring>

#include "host/text_code_points.h"
#include "host/text_renderer.h"

namespace vanthost {
namespace {

constexpr LONG kMaxPixelHeight = 2048;
constexpr LONG kDefaultPixelHeight = 16;
constexpr unsigned long long kMaxPixels = 64ull * 1024ull * 1024ull;

std::string FaceNameOf(const Qx3DViewAPI::LogFont& font) {
  std::size_t len = 0;
  while (len < sizeof font.faceName && font.faceName[len] != '\0') ++len;
  return std::string(font.faceName, len);
}

// Builds the GDI font record, with the height's sign dropped, 0 replaced by the default and large
// values capped.
LOGFONTA ToSystemFont(const Qx3DViewAPI::LogFont& font) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  long long height = font.height < 0 ? -static_cast<long long>(font.height) : font.height;
  if (height == 0) height = kDefaultPixelHeight;
  if (height > kMaxPixelHeight) height = kMaxPixelHeight;
  // Negative: the character (em) height, as the FreeType renderer sizes it.
  lf.lfHeight = -static_cast<LONG>(height);
  lf.lfWeight = font.weight;
  lf.lfItalic = font.italic;
  lf.lfCharSet = font.charSet;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = font.pitchAndFamily;
  const std::string face = FaceNameOf(font);
  // Copies at most LF_FACESIZE - 1 bytes; the zeroed record supplies the terminator.
  std::memcpy(lf.lfFaceName, face.data(), face.size() < LF_FACESIZE ? face.size() : LF_FACESIZE - 1);
  return lf;
}

}  // namespace

// Holds nothing, but unique_ptr needs a complete type where the constructor and destructor are
// defined.
struct TextRenderer::Impl {};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

std::vector<std::string> CandidateFontFiles(const std::string& /*face_name*/) { return {}; }

std::string TextRenderer::FontFileFor(const Qx3DViewAPI::LogFont& font) { return FaceNameOf(font); }

// Measures first, then draws white on black into a memory bitmap and keeps one colour channel as
// coverage. After the device context exists, failures only clear `ok`, so that the clean-up at the
// end runs on every path. `image` is assigned only on success.
bool TextRenderer::Render(const std::string& text, const Qx3DViewAPI::LogFont& font,
                          Qx3DViewAPI::TextImage& image) {
  const LOGFONTA lf = ToSystemFont(font);
  // GDI picks the closest installed font when the named face is absent, so an unknown name does
  // not fail here.
  HFONT handle = CreateFontIndirectA(&lf);
  if (handle == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(handle);
    return false;
  }
  // The previous font is kept to be selected back at the end, since a GDI object should not be
  // deleted while a device context holds it.
  HGDIOBJ old_font = SelectObject(dc, handle);
  const std::u16string units = ToUtf16(ToCodePoints(text));
  // wchar_t is 16 bits wide on Windows, so the UTF-16 units can be passed as they are.
  const auto* wide = reinterpret_cast<const wchar_t*>(units.c_str());
  const int count = static_cast<int>(units.size());
  TEXTMETRICW metrics;
  SIZE extent = {0, 0};
  // An empty text has no extent to measure, but the metrics still give its height.
  bool ok = GetTextMetricsW(dc, &metrics) != 0 && (count == 0 || GetTextExtentPoint32W(dc, wide, count, &extent) != 0);
  const LONG width = count == 0 ? 0 : extent.cx;
  LONG height = ok ? metrics.tmAscent + metrics.tmDescent : 0;
  if (height < 1) height = 1;  // a caller divides by the height
  ok = ok && static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= kMaxPixels;
  Qx3DViewAPI::TextImage result;
  if (ok) {
    result.width = static_cast<uint32_t>(width);
    result.height = static_cast<uint32_t>(height);
    result.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  }
  // A bitmap cannot have zero width, so an empty text skips the drawing and still succeeds.
  if (ok && width > 0) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top down
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at the row ends, so pixel i starts at byte 4 * i
    // throughout the bitmap.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
      ok = false;
    } else {
      HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
      SetBkColor(dc, RGB(0, 0, 0));
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkMode(dc, OPAQUE);
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, nullptr, wide, static_cast<UINT>(count), nullptr);
      // GDI may batch drawing calls; without the flush the bits could be read before the text is
      // in them.
      GdiFlush();
      const auto* pixels = static_cast<const uint8_t*>(bits);
      // Antialiased white on black is grey, so green holds the coverage; the bytes run blue,
      // green, red, unused.
      for (std::size_t i = 0; i < result.pixels.size(); ++i) result.pixels[i] = pixels[4 * i + 1];  // green
      SelectObject(dc, old_bitmap);
    }
    // The bits belong to the bitmap, so it is deleted only after they have been copied into
    // result.
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  SelectObject(dc, old_font);
  DeleteDC(dc);
  DeleteObject(handle);
  if (!ok) return false;
  image = std::move(result);
  return true;
}

}  // namespace vanthost
