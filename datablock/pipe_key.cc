#include "qxvant/codec/pipe_key.h"

#include <cstddef>
#include <cstring>

#include "platform/codepage.h"

namespace QxVantAppAsynchCMDManager {

namespace {

constexpr char kBlockEntityMark[] = ".BlockEntity";
constexpr std::size_t kMarkSize = sizeof kBlockEntityMark - 1;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The '_'-fields of one '.'-component as far as the key needs them.
struct Fields {
  int separators = 0;         // counted up to three
  std::size_t third = 0;      // where the third field starts
  std::size_t third_end = 0;  // the third separator, once there is one
};

}  // namespace

// Every entity of an exchange or a document comes through here, so the name
// is walked by characters once, noting its last three points and the fields
// of the components that may hold the key, and nothing is copied but the
// key. The mark, the points and the separators are ASCII, and no code page
// has a lead byte below 0x80: a mark that starts on a character boundary
// also ends on one, and the character before a point is never a lead byte
// waiting for its trail, so a component walks the same inside the name as
// cut out of it.
bool GetPipeKey(const std::string& name, std::string& key) {
  const bool* lead = platform::LeadByteTable();
  const char* text = name.data();
  const std::size_t size = name.size();

  // The last three '.' characters, last first, and whether the mark starts
  // at one of them; the fields of the component being walked and of the two
  // that end at the last two points.
  std::size_t points[3] = {kNone, kNone, kNone};
  bool block_entity = false;
  Fields fields;
  Fields before_points[2];
  for (std::size_t pos = 0; pos < size;) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (lead[byte] && pos + 1 < size) {
      pos += 2;
      continue;
    }
    if (byte == '.') {
      points[2] = points[1];
      points[1] = points[0];
      points[0] = pos;
      block_entity = block_entity ||
                     (size - pos >= kMarkSize && std::memcmp(text + pos, kBlockEntityMark, kMarkSize) == 0);
      before_points[1] = before_points[0];
      before_points[0] = fields;
      fields = Fields();
    } else if (byte == '_' && fields.separators < 3) {
      ++fields.separators;
      if (fields.separators == 2) fields.third = pos + 1;
      if (fields.separators == 3) fields.third_end = pos;
    }
    ++pos;
  }

  // A block entity is named "<pipe>.BlockEntity.<n>": the two trailing
  // components go (as many as there are) to reach the pipe's own name,
  // which ends at the point before them.
  const Fields* own = &fields;
  std::size_t end = size;
  if (block_entity) {
    const int cut = points[1] != kNone ? 1 : 0;
    own = &before_points[cut];
    end = points[cut];
  }
  // The third field, up to its separator or the component's end.
  if (own->separators < 2) return false;
  const std::size_t key_end = own->separators == 3 ? own->third_end : end;
  key.assign(text + own->third, key_end - own->third);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
