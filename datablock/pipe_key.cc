#include "qxvant/codec/pipe_key.h"

#include <cstddef>
#include <cstring>

#include "platform/codepage.h"

namespace QxVantAppAsynchCMDManager {

namespace {

constexpr char kBlockEntityMark[] = ".BlockEntity";
constexpr std::size_t kMarkSize = sizeof kBlockEntityMark - 1;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

// Every entity of an exchange or a document comes through here, so the name
// is walked by characters once for its points and once for the fields of its
// last component, and nothing is copied but the key. The mark, the points
// and the separators are ASCII, and no code page has a lead byte below 0x80:
// a mark that starts on a character boundary also ends on one.
bool GetPipeKey(const std::string& name, std::string& key) {
  const bool* lead = platform::LeadByteTable();
  const char* text = name.data();
  const std::size_t size = name.size();

  // The last three '.' characters, last first, and whether the mark starts
  // at one of them.
  std::size_t points[3] = {kNone, kNone, kNone};
  bool block_entity = false;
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
    }
    ++pos;
  }

  // A block entity is named "<pipe>.BlockEntity.<n>": the two trailing
  // components go (as many as there are) to reach the pipe's own name.
  std::size_t end = size;
  int last = 0;  // points[last]: the last '.' before `end`
  if (block_entity) {
    for (int cut = 0; cut < 2 && points[last] != kNone; ++cut) end = points[last++];
  }
  const std::size_t start = points[last] == kNone ? 0 : points[last] + 1;

  // The third '_'-field of [start, end). A lead byte just before `end` is a
  // character of its own there, as in the name cut at `end`; a '_' trail
  // byte stays inside its field.
  int separators = 0;
  std::size_t field = start;
  for (std::size_t pos = start; pos < end;) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (lead[byte] && pos + 1 < end) {
      pos += 2;
      continue;
    }
    if (byte == '_') {
      ++separators;
      if (separators == 2) {
        field = pos + 1;
      } else if (separators == 3) {
        key.assign(text + field, pos - field);
        return true;
      }
    }
    ++pos;
  }
  if (separators < 2) return false;
  key.assign(text + field, end - field);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
