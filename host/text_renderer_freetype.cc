/*
 * Finds a font file for a face name and draws text with it into an 8-bit coverage picture. The
 * font folders are scanned once per process into a map from file name to path, and
 * CandidateFontFiles picks from it in order of preference. FontFileFor takes the first candidate
 * that FreeType opens, and Impl keeps that face open for later calls. Render then goes over the
 * code points twice, first to measure the width and then to draw, with lengths in 26.6 fixed point
 * (64 units to a pixel).
 */
#include "host/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "common/system_texts.h"
#include "host/text_code_points.h"

namespace vanthost {
namespace {

namespace fs = std::filesystem;

// Beyond any label; keeps a hostile font record from asking for gigabytes.
constexpr int64_t kMaxPixelHeight = 2048;
// 67,108,864 pixels: a picture 2048 rows high may be at most 32,768 wide.
constexpr uint64_t kMaxPixels = 64u * 1024u * 1024u;
constexpr int32_t kDefaultPixelHeight = 16;

// Song-style faces first for the Song face names, then any CJK face, then a
// Latin face that at least measures.
const char* const kSongFiles[] = {"simsun.ttc", "uming.ttc", "NotoSerifCJK-Regular.ttc",
                                  "NotoSerifCJKsc-Regular.otf"};
const char* const kCjkFiles[] = {"wqy-zenhei.ttc", "wqy-microhei.ttc", "NotoSansCJK-Regular.ttc",
                                 "NotoSansCJKsc-Regular.otf", "msyh.ttc", "simhei.ttf", "ukai.ttc"};
const char* const kLatinFiles[] = {"DejaVuSans.ttf", "LiberationSans-Regular.ttf", "arial.ttf"};

// Compares the bytes exactly, so the case of the name matters.
bool IsSongFace(const std::string& face) {
  return face == texts::kFontFace || face == "SimSun" || face == "NSimSun" || face == "\xD0\xC2\xCB\xCE\xCC\xE5";
}

// The fontconfig <dir> entries, read plainly; a missing file gives none.
void AddFontconfigDirs(std::vector<fs::path>& dirs) {
  std::ifstream in("/etc/fonts/fonts.conf");
  if (!in) return;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::size_t pos = 0;
  while ((pos = text.find("<dir", pos)) != std::string::npos) {
    // Searching for the closing bracket steps over attributes in the tag, which are not
    // interpreted.
    const std::size_t open_end = text.find('>', pos);
    if (open_end == std::string::npos) break;
    const std::size_t close = text.find("</dir>", open_end);
    if (close == std::string::npos) break;
    std::string dir = text.substr(open_end + 1, close - open_end - 1);
    if (!dir.empty() && dir[0] == '~') {
      const char* home = std::getenv("HOME");
      // Without HOME a "~" entry becomes empty and is dropped below.
      dir = home != nullptr ? std::string(home) + dir.substr(1) : std::string();
    }
    if (!dir.empty()) dirs.emplace_back(dir);
    pos = close;
  }
}

std::vector<fs::path> FontDirs() {
  std::vector<fs::path> dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const char* home = std::getenv("HOME")) {
    dirs.emplace_back(fs::path(home) / ".fonts");
    dirs.emplace_back(fs::path(home) / ".local/share/fonts");
  }
  if (const char* windir = std::getenv("WINDIR")) dirs.emplace_back(fs::path(windir) / "Fonts");
  AddFontconfigDirs(dirs);
  return dirs;
}

// Every font file under the font folders, by file name (first found wins).
const std::map<std::string, std::string>& InstalledFonts() {
  // Filled on the first call and kept until the process ends, so fonts installed later are not
  // seen. The language makes this initialisation safe when several threads arrive at once.
  static const std::map<std::string, std::string> fonts = [] {
    std::map<std::string, std::string> found;
    for (const fs::path& dir : FontDirs()) {
      std::error_code ec;
      if (!fs::is_directory(dir, ec)) continue;
      // An error while stepping ends the scan of this folder only; the files already found stay in
      // the map.
      for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
           !ec && it != end; it.increment(ec)) {
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        // emplace leaves an existing key alone, so the order of FontDirs decides between two files
        // of the same name.
        found.emplace(it->path().filename().string(), it->path().string());
      }
    }
    return found;
  }();
  return fonts;
}

// Rounds 26.6 up to whole pixels: 64 gives 1, 65 gives 2.
int64_t RoundUp26_6(int64_t value) { return (value + 63) >> 6; }

}  // namespace

std::vector<std::string> CandidateFontFiles(const std::string& face_name) {
  std::vector<std::string> names;
  // A Song name only puts its files in front; the CJK and Latin lists follow for every face name.
  if (IsSongFace(face_name)) names.insert(names.end(), std::begin(kSongFiles), std::end(kSongFiles));
  names.insert(names.end(), std::begin(kCjkFiles), std::end(kCjkFiles));
  names.insert(names.end(), std::begin(kLatinFiles), std::end(kLatinFiles));
  std::vector<std::string> files;
  // The usual Debian place first, so that the common case needs no search.
  const std::string wqy = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  const auto& installed = InstalledFonts();
  for (const std::string& name : names) {
    auto it = installed.find(name);
    if (it != installed.end()) files.push_back(it->second);
  }
  std::error_code ec;
  // Used only when the scan matched none of the names.
  if (files.empty() && fs::exists(wqy, ec)) files.push_back(wqy);
  return files;
}

// Owns the FreeType library and the opened faces, keyed by path. Callers of Open borrow the face
// and must not free it.
struct TextRenderer::Impl {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;

  ~Impl() {
    // Faces go before the library, because FT_Done_FreeType also destroys the faces that belong to
    // it.
    for (auto& entry : faces) FT_Done_Face(entry.second);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  FT_Face Open(const std::string& path) {
    auto it = faces.find(path);
    if (it != faces.end()) return it->second;
    // The library starts with the first face asked for. A failed start leaves the pointer null, so
    // the next call tries again.
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return nullptr;
    }
    FT_Face face = nullptr;
    // Index 0 takes the first face of a .ttc collection. A failure is not cached, so the file is
    // tried again next time.
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
    faces.emplace(path, face);
    return face;
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

namespace {
// The name may fill the whole array without a terminator, so the length is bounded by the array
// size.
std::string FaceNameOf(const Qx3DViewAPI::LogFont& font) {
  std::size_t len = 0;
  while (len < sizeof font.faceName && font.faceName[len] != '\0') ++len;
  return std::string(font.faceName, len);
}
}  // namespace

std::string TextRenderer::FontFileFor(const Qx3DViewAPI::LogFont& font) {
  for (const std::string& file : CandidateFontFiles(FaceNameOf(font))) {
    if (impl_->Open(file) != nullptr) return file;
  }
  return "";
}

// Also returns false when the face refuses the size or the picture would exceed kMaxPixels.
// `image` is assigned only at the end, so a failure leaves it as it was.
bool TextRenderer::Render(const std::string& text, const Qx3DViewAPI::LogFont& font,
                          Qx3DViewAPI::TextImage& image) {
  const std::string file = FontFileFor(font);
  if (file.empty()) return false;
  // Comes from the cache, since FontFileFor has just opened this path.
  FT_Face face = impl_->Open(file);
  // Widened before the negation, so that the lowest 32-bit value does not overflow.
  int64_t pixel_height = font.height < 0 ? -static_cast<int64_t>(font.height) : font.height;
  if (pixel_height == 0) pixel_height = kDefaultPixelHeight;
  if (pixel_height > kMaxPixelHeight) pixel_height = kMaxPixelHeight;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height)) != 0) return false;

  // Both ends round away from the baseline so that no part row is lost: an ascender of 912 (14.25)
  // gives 15, a descender of -224 (-3.5) gives -4, and the height is 19.
  const int64_t ascender = RoundUp26_6(face->size->metrics.ascender);
  const int64_t descender = face->size->metrics.descender >> 6;  // negative, rounded down
  int64_t height = ascender - descender;
  if (height < 1) height = 1;  // a caller divides by the height

  const std::u32string code_points = ToCodePoints(text);
  int64_t advance = 0;  // 26.6
  for (char32_t cp : code_points) {
    // The drawing pass skips a character that fails to load in the same way, so that the pen keeps
    // to the measured width.
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0) continue;
    advance += face->glyph->advance.x;
  }
  // Rounded once, after the sum: three advances of 672 (10.5) make 2016 and give 32 pixels, where
  // rounding each would give 33.
  const int64_t width = RoundUp26_6(advance);
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) return false;

  Qx3DViewAPI::TextImage result;
  result.width = static_cast<uint32_t>(width);
  result.height = static_cast<uint32_t>(height);
  result.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  int64_t pen = 0;  // 26.6
  for (char32_t cp : code_points) {
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const int64_t left = (pen >> 6) + glyph->bitmap_left;
    // bitmap_top counts up from the baseline, which lies at row `ascender`: with an ascender of 15
    // and a top of 12 the glyph starts at row 3.
    const int64_t top = ascender - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int64_t y = top + row;
      if (y < 0 || y >= height) continue;
      // pitch is the step in bytes between rows and can differ from the width.
      const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int64_t x = left + col;
        // A glyph may reach outside its advance, for example with a negative bitmap_left; what
        // falls outside the picture is cut off.
        if (x < 0 || x >= width) continue;
        uint8_t& dst = result.pixels[static_cast<std::size_t>(y * width + x)];
        // Keeps the stronger coverage, so that the empty part of one glyph's box does not erase a
        // neighbour it overlaps.
        if (src[col] > dst) dst = src[col];
      }
    }
    pen += glyph->advance.x;
  }
  image = std::move(result);
  return true;
}

}  // namespace vanthost
