// Bulk conversion between arrays of the fixed-size entity records (vertices,
// triangles, triangle indices) and their little-endian block images.
//
// On a little-endian host a record's memory is its image, so an array moves
// in one memcpy; a big-endian host swaps every word. Pure functions; thread-safe.
#ifndef QXVANT_DATABLOCK_RECORD_IMAGES_H_
#define QXVANT_DATABLOCK_RECORD_IMAGES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "datablock/coding.h"
#include "qxvant/entity_records.h"

namespace datablock {

template <typename T>
struct RecordImage;

template <>
struct RecordImage<Qx3DViewAPI::VertexInfo> {
  static constexpr std::size_t kSize = 64;  // eight doubles
  static void Swap(uint8_t* dst, const uint8_t* src, std::size_t count) {
    coding::CopySwappedWords<8>(dst, src, count * 8);
  }
};

template <>
struct RecordImage<Qx3DViewAPI::TriangleInfo> {
  static constexpr std::size_t kSize = 200;  // 24 doubles, then two int32
  static void Swap(uint8_t* dst, const uint8_t* src, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, dst += kSize, src += kSize) {
      coding::CopySwappedWords<8>(dst, src, 24);
      coding::CopySwappedWords<4>(dst + 192, src + 192, 2);
    }
  }
};

template <>
struct RecordImage<Qx3DViewAPI::TriangleIndices> {
  static constexpr std::size_t kSize = 12;  // three int32
  static void Swap(uint8_t* dst, const uint8_t* src, std::size_t count) {
    coding::CopySwappedWords<4>(dst, src, count * 3);
  }
};

// Copies `count` records between memory and their images; the conversion is
// its own inverse, so one function serves both directions. `kLittleHost`
// names the host's byte order (tests force the swapping form).
template <typename T, bool kLittleHost = coding::kLittleEndianHost>
void CopyRecordImages(void* dst, const void* src, std::size_t count) {
  static_assert(std::is_trivially_copyable<T>::value && sizeof(T) == RecordImage<T>::kSize,
                "record memory must be its block image");
  if (count == 0) return;
  if (kLittleHost) {
    std::memcpy(dst, src, count * sizeof(T));
  } else {
    RecordImage<T>::Swap(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), count);
  }
}

// Walks an array of (possibly unaligned) images in a block, giving each as a
// record: a vector built from a range of these allocates once and converts
// every record straight into place, without first constructing it.
template <typename T>
class ImageIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  explicit ImageIterator(const uint8_t* at) : at_(at) {}
  T operator*() const {
    T record;
    CopyRecordImages<T>(&record, at_, 1);
    return record;
  }
  ImageIterator& operator++() {
    at_ += sizeof(T);
    return *this;
  }
  ImageIterator operator++(int) {
    ImageIterator before = *this;
    at_ += sizeof(T);
    return before;
  }
  bool operator==(const ImageIterator& other) const { return at_ == other.at_; }
  bool operator!=(const ImageIterator& other) const { return at_ != other.at_; }

 private:
  const uint8_t* at_;
};

static_assert(offsetof(Qx3DViewAPI::TriangleInfo, reserved) == 192, "TriangleInfo trailing fields at 192");
static_assert(offsetof(Qx3DViewAPI::VertexInfo, u) == 48, "VertexInfo u at 48");

}  // namespace datablock

#endif  // QXVANT_DATABLOCK_RECORD_IMAGES_H_
