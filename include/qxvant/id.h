// QxVant::ID: the host's 16-byte identifier, laid out as a GUID.
//
// A plain value: copied byte for byte and compared byte by byte; no ordering.
// The null ID is 16 zero bytes. Thread-compatible. The plug-in exports the
// text form both ways and fresh IDs:
//
//   const QxVant::ID id = QxVant::IdFromText("{E410A36A-7D48-4663-B681-5FC6AD1F2332}");
//   std::string text = QxVant::IdToText(id);  // upper case, in braces
#ifndef QXVANT_ID_H_
#define QXVANT_ID_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "qxvant/export.h"

namespace QxVant {

struct ID {
  uint32_t data1 = 0;  // little-endian in every byte image
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  constexpr ID() = default;
  constexpr ID(uint32_t d1, uint16_t d2, uint16_t d3, uint8_t b0, uint8_t b1, uint8_t b2,
               uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7)
      : data1(d1), data2(d2), data3(d3), data4{b0, b1, b2, b3, b4, b5, b6, b7} {}

  bool IsNull() const { return *this == ID(); }

  friend bool operator==(const ID& a, const ID& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
  }
  friend bool operator!=(const ID& a, const ID& b) { return !(a == b); }
};

static_assert(sizeof(ID) == 16, "ID must be 16 bytes");

// The ID of the brace text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex
// digits of either case); the null ID for an empty text or one that does not
// parse.
QXVANT_API ID IdFromText(const std::string& text);
// A freshly generated random GUID.
QXVANT_API ID NewId();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
QXVANT_API std::string IdToText(const ID& id);

}  // namespace QxVant

#endif  // QXVANT_ID_H_
