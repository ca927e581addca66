#include "qxvant/codec/data_block_ext.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <new>
#include <utility>

#include "datablock/coding.h"
#include "datablock/record_images.h"
#include "datablock/stream_values.h"
#include "platform/codepage.h"
#include "platform/prefetch.h"

namespace datablock {

namespace {

// The fewest bytes one element of each list can take in a block; a count is
// plausible only if that many elements fit in the bytes left.
constexpr std::size_t kMinString = 5;                   // flag, length 0
constexpr std::size_t kMinBlock = 4;                    // byte count 0
constexpr std::size_t kMinRecord = 16 + 2 * kMinString + 3 * 4;  // 38
constexpr std::size_t kMinChunk = 4;                    // element count 0
constexpr std::size_t kMinMesh = 2 * kMinChunk + 4 + 2 * 4;       // 20
constexpr std::size_t kMinText = 3 * 24 + 2 * kMinString + 2 * 8 + 4 + 8;  // 110
constexpr std::size_t kMinEntity = kMinString + 1 + 4 + 3 * 4 + kMinRecord + 4;  // 64

constexpr std::size_t kIdSize = 16;

void EncodeId(uint8_t* dst, const QxVant::ID& id) {
  coding::EncodeFixed32(dst, id.data1);
  coding::EncodeFixed16(dst + 4, id.data2);
  coding::EncodeFixed16(dst + 6, id.data3);
  std::memcpy(dst + 8, id.data4, sizeof id.data4);
}

QxVant::ID DecodeId(const uint8_t* src) {
  QxVant::ID id;
  id.data1 = coding::DecodeFixed32(src);
  id.data2 = coding::DecodeFixed16(src + 4);
  id.data3 = coding::DecodeFixed16(src + 6);
  std::memcpy(id.data4, src + 8, sizeof id.data4);
  return id;
}

void EncodeDoubles(uint8_t* dst, const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) coding::EncodeDouble(dst + 8 * i, values[i]);
}

void DecodeDoubles(double* values, const uint8_t* src, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) values[i] = coding::DecodeDouble(src + 8 * i);
}

// A raw field read over its target's image, as a plain copy into the field
// would read it: bytes that run out leave what was there at the start of the
// field, the rest of it as it was.
template <std::size_t Width, typename Read, typename Encode, typename Decode>
bool ReadOverImage(Read&& read, Encode&& encode, Decode&& decode) {
  uint8_t image[Width];
  encode(image);
  const bool whole = read(image, Width);
  decode(image);
  return whole;
}

// A scene's entities are many small trees of separate heap blocks, walked
// once for the size and once to write: the blocks of the entities a few
// places ahead are asked for while this one is done, in two steps (their
// lists first, what the lists hold once those have come).
using platform::Prefetch;

void PrefetchLists(const EntityInfo& entity) {
  Prefetch(entity.name.data());
  Prefetch(entity.meshes.data());
  Prefetch(entity.customData.caption.data());
  Prefetch(entity.customData.children.data());
}

void PrefetchContents(const EntityInfo& entity) {
  for (const MeshInfo& mesh : entity.meshes) {
    Prefetch(mesh.vertexChunks.data());
    Prefetch(mesh.triangleChunks.data());
  }
  for (const DataBinExtention& child : entity.customData.children) {
    Prefetch(child.caption.data());
    Prefetch(child.blocks.data());
  }
}

// Every entity of `children`, `visit`ed in order with the ones ahead asked for.
template <typename Visit>
bool VisitEntities(const std::vector<EntityInfo>& children, Visit&& visit) {
  constexpr std::size_t kListsAhead = 8;
  constexpr std::size_t kContentsAhead = 4;
  const std::size_t count = children.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kListsAhead < count) PrefetchLists(children[i + kListsAhead]);
    if (i + kContentsAhead < count) PrefetchContents(children[i + kContentsAhead]);
    if (!visit(children[i])) return false;
  }
  return true;
}

// Encoded sizes, for the reservation of a whole record before it is written.
// False for a tree deeper than a write accepts (the write fails anyway).
uint64_t StringSize(const std::string& text) { return kMinString + text.size() + 1; }

// A string's encoding at `at` (StringSize bytes), as PutString writes it;
// the end of it.
uint8_t* EncodeString(uint8_t* at, const std::string& text, const platform::CharReversal& reversal) {
  const std::size_t size = text.size();
  at[0] = 0;
  coding::EncodeInt32(at + 1, static_cast<int32_t>(size + 1));
  reversal.Write(text.data(), size, reinterpret_cast<char*>(at + 5));
  at[5 + size] = 0;
  return at + 6 + size;
}

template <typename T>
uint64_t ImagesSize(const std::vector<T>& records) { return 4 + static_cast<uint64_t>(records.size()) * sizeof(T); }

uint64_t MeshSize(const MeshInfo& mesh) {
  uint64_t total = 4 + 4 + 4 + 8;
  for (const auto& chunk : mesh.vertexChunks) total += ImagesSize(chunk);
  for (const auto& chunk : mesh.triangleChunks) total += ImagesSize(chunk);
  return total;
}

uint64_t TextSize(const TextInfo& text) { return 72 + 2 * StringSize(text.text) + 16 + 4 + 8; }

bool AddRecordSize(const DataBinExtention& record, int depth, uint64_t& total) {
  if (depth >= CDataBlockExt::kMaxDepth) return false;
  total += kIdSize + StringSize(record.caption) + StringSize(record.type) + 4 + 4 + 4;
  for (const auto& block : record.blocks) total += 4 + block.size();
  for (const DataBinExtention& child : record.children) {
    if (!AddRecordSize(child, depth + 1, total)) return false;
  }
  return true;
}

// An entity's own fields and its child count, its children aside.
bool AddEntityOwnSize(const EntityInfo& entity, uint64_t& total) {
  total += StringSize(entity.name) + 1 + 4 + ImagesSize(entity.triangles) + 4 + 4 + 4;
  for (const MeshInfo& mesh : entity.meshes) total += MeshSize(mesh);
  for (const TextInfo& text : entity.texts) total += TextSize(text);
  return AddRecordSize(entity.customData, 0, total);
}

bool AddEntitySize(const EntityInfo& entity, int depth, uint64_t& total) {
  if (depth >= CDataBlockExt::kMaxDepth) return false;
  if (!AddEntityOwnSize(entity, total)) return false;
  return VisitEntities(entity.children,
                       [&](const EntityInfo& child) { return AddEntitySize(child, depth + 1, total); });
}

// The room an entity write reserves. A scene of many like children (pipes)
// is not walked twice, once for its size and once to write it, a tree that
// does not fit the cache: one child picked at random from each of kSampled
// even stretches of the list is sized, and when none of them is more than
// twice the size of another the rest are taken to be like them, with a
// sixteenth to spare (the write grows its buffer where that was too
// little). Children of unlike sizes are all sized, so that a few large ones
// among the sampled do not reserve room for every child as large. The
// picks are random so that a tree cannot place its few large children
// where a fixed stride would look and have the write reserve, and fill,
// room for every child as large: that now takes every pick landing on one,
// which for a tree of mostly small children does not happen.
constexpr std::size_t kSampled = 64;

// A cheap, unpredictable sequence for the picks (splitmix64 over a
// per-thread state seeded from the clock); the bytes written never depend
// on it, only the room reserved first.
uint64_t NextPick() {
  thread_local uint64_t state =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      reinterpret_cast<uintptr_t>(&state);
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool AddEntityRoom(const EntityInfo& entity, uint64_t& total) {
  const std::size_t count = entity.children.size();
  if (count <= 4 * kSampled) return AddEntitySize(entity, 0, total);
  uint64_t sample = 0;
  uint64_t smallest = std::numeric_limits<uint64_t>::max();
  uint64_t largest = 0;
  for (std::size_t i = 0; i < kSampled; ++i) {
    uint64_t size = 0;
    const std::size_t first = i * count / kSampled;
    const std::size_t stretch = (i + 1) * count / kSampled - first;
    const std::size_t pick = first + static_cast<std::size_t>(NextPick() % stretch);
    if (!AddEntitySize(entity.children[pick], 1, size)) return false;
    sample += size;
    smallest = size < smallest ? size : smallest;
    largest = size > largest ? size : largest;
  }
  if (largest > 2 * smallest) return AddEntitySize(entity, 0, total);
  if (!AddEntityOwnSize(entity, total)) return false;
  const uint64_t each = sample / kSampled + 1;
  if (each > std::numeric_limits<uint64_t>::max() / 2 / count) return false;
  const uint64_t children = each * count;
  total += children + children / 16;
  return true;
}

}  // namespace

class CDataBlockExt::WriteScope {
 public:
  // `size` computes the record's encoded size; it runs only for the
  // outermost write.
  template <typename SizeFn>
  WriteScope(CDataBlockExt& stream, SizeFn&& size) : stream_(stream) {
    if (stream_.open_writes_++ != 0) return;
    stream_.direct_ = typeid(stream_) == typeid(CDataBlockExt);
    uint64_t total = 0;
    if (size(total) && total <= std::numeric_limits<std::size_t>::max()) {
      stream_.Reserve(static_cast<std::size_t>(total));
    }
  }
  ~WriteScope() { --stream_.open_writes_; }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;

 private:
  CDataBlockExt& stream_;
};

// Opens a record read. The outermost read of a stream starts with no claims;
// reads nested through the virtual readers share their caller's.
class CDataBlockExt::ReadScope {
 public:
  explicit ReadScope(CDataBlockExt& stream) : stream_(stream) {
    if (stream_.open_reads_++ == 0) {
      stream_.claimed_ = 0;
      // Twice the block and a little: a truncated block of any kind resizes
      // its lists as a whole one does, a hostile one cannot make much more.
      stream_.resize_budget_ = 2 * static_cast<uint64_t>(stream_.Remaining()) + 4096;
      stream_.direct_ = typeid(stream_) == typeid(CDataBlockExt);
    }
  }
  ~ReadScope() { --stream_.open_reads_; }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

  // Runs a read; running out of memory is a failed read, not a crash.
  template <typename Fn>
  bool Run(Fn&& read) {
    try {
      return read();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  CDataBlockExt& stream_;
};

// ------------------------------------------------------------- primitives

bool CDataBlockExt::GetString(std::string& text) { return direct_ ? values::GetString(*this, text) : ReadString(text); }
bool CDataBlockExt::GetInt(int32_t& value) { return direct_ ? values::GetInt32(*this, value) : ReadInt(value); }
bool CDataBlockExt::GetInt32(int32_t& value) { return direct_ ? values::GetInt32(*this, value) : ReadInt32(value); }
bool CDataBlockExt::GetDouble(double& value) { return direct_ ? values::GetDouble(*this, value) : ReadDouble(value); }
bool CDataBlockExt::GetByte(uint8_t& value) { return direct_ ? values::GetByte(*this, value) : ReadBytes(&value, 1); }
bool CDataBlockExt::PutString(const std::string& text) {
  return direct_ ? values::PutString(*this, text) : WriteString(text);
}
bool CDataBlockExt::PutInt(int32_t value) {
  if (!direct_) return WriteInt(value);
  values::PutInt32(*this, value);
  return true;
}
bool CDataBlockExt::PutInt32(int32_t value) {
  if (!direct_) return WriteInt32(value);
  values::PutInt32(*this, value);
  return true;
}
bool CDataBlockExt::PutDouble(double value) {
  if (!direct_) return WriteDouble(value);
  values::PutDouble(*this, value);
  return true;
}
bool CDataBlockExt::PutByte(uint8_t value) {
  if (!direct_) return WriteBytes(&value, 1);
  values::PutByte(*this, value);
  return true;
}
bool CDataBlockExt::PutRaw(const void* data, std::size_t count) {
  if (direct_) return values::PutRaw(*this, data, count);
  // WriteBytes counts in int; every caller's count (a block, an id, a
  // colour) was checked against that already.
  return WriteBytes(data, static_cast<int>(count));
}

// Inline: the reserved room nearly always holds a record, and then no call is made.
inline uint8_t* CDataBlockExt::RoomFor(std::size_t count) {
  if (count == 0) return nullptr;
  uint8_t* at = PrepareInPlace(count);
  return at != nullptr ? at : PrepareGrown(count);
}

uint8_t* CDataBlockExt::PrepareGrown(std::size_t count) {
  try {
    return Prepare(count);
  } catch (const MemoryFileError&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool CDataBlockExt::WriteByte(uint8_t value) {
  Write(&value, 1);
  return true;
}

bool CDataBlockExt::ReadByte(uint8_t& value) { return Read(&value, 1) == 1; }

bool CDataBlockExt::WriteCount(std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  return PutInt(static_cast<int32_t>(count));
}

CDataBlockExt::CountRead CDataBlockExt::ReadCountFit(int32_t& count, std::size_t min_size) {
  int32_t n = 0;
  if (!GetInt(n) || n < 0) return {CountFit::kFails, 0};
  const std::size_t left = Remaining() > claimed_ ? Remaining() - claimed_ : 0;
  const uint64_t needed = static_cast<uint64_t>(n) * min_size;
  count = n;
  if (needed > left) return ShortCount(static_cast<uint64_t>(n), min_size, left);
  claimed_ += static_cast<std::size_t>(needed);
  return {CountFit::kFits, static_cast<std::size_t>(n)};
}

bool CDataBlockExt::TakeResizeBudget(uint64_t bytes) {
  if (bytes > resize_budget_) return false;
  resize_budget_ -= bytes;
  return true;
}

CDataBlockExt::CountRead CDataBlockExt::ShortCount(uint64_t n, std::size_t min_size, std::size_t left) {
  // A count beyond the bytes left fails before anything is made for it.
  if (n > Remaining()) return {CountFit::kFails, 0};
  // Below that the read is bound to fail too, but what is there is read up
  // to the failure, as for any read that runs out. The elements the bytes
  // left beyond the claims could hold are claimed as usual, and one more may
  // be read; by then the elements have taken bytes that later reads need,
  // so the read fails there at the latest.
  const std::size_t room = left / min_size;
  claimed_ += room * min_size;
  return {CountFit::kShort, room};
}

template <typename T, typename WriteOne>
bool CDataBlockExt::WriteList(const std::vector<T>& list, WriteOne&& write_one) {
  if (!WriteCount(list.size())) return false;
  for (const T& item : list) {
    if (!write_one(item)) return false;
  }
  return true;
}

template <typename T, typename ReadOne>
bool CDataBlockExt::ReadList(std::vector<T>& list, std::size_t min_size, ReadOne&& read_one) {
  int32_t count = 0;
  const CountRead read = ReadCountFit(count, min_size);
  const CountFit fit = read.fit;
  const std::size_t room = read.room;
  if (fit == CountFit::kFails) return false;
  const auto n = static_cast<std::size_t>(count);
  if (fit == CountFit::kShort) {
    if (TakeResizeBudget(static_cast<uint64_t>(n) * sizeof(T))) {
      // Resized to the count and read in place, as when it fits: the read
      // fails where the bytes run out, here or in a later read.
      list.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        if (i < room) Release(min_size);
        if (!read_one(list[i])) return false;
      }
      return true;
    }
    // Beyond the budget: as the resize to the count would leave the list up
    // to the failed element, but each new element is made only once the one
    // before it has been read, and no more than the room and one.
    if (list.size() > n) list.resize(n);
    // Room for them at once: grown by doubling, the list could take twice
    // what they need.
    list.reserve(std::min(n, room + 1));
    for (std::size_t i = 0; i <= room; ++i) {
      if (i < room) Release(min_size);
      if (i == list.size()) list.emplace_back();
      if (!read_one(list[i])) return false;
    }
    return false;
  }
  list.resize(n);
  for (T& item : list) {
    // This element's claim is its own from here on.
    Release(min_size);
    if (!read_one(item)) return false;
  }
  return true;
}

bool CDataBlockExt::ReadRaw(void* destination, std::size_t count) {
  if (direct_) return values::GetRaw(*this, destination, count);
  // ReadBytes counts in int; every caller's count (an id, a colour, a
  // vector, a checked block or image) fits it.
  return ReadBytes(destination, static_cast<int>(count));
}

template <typename T>
bool CDataBlockExt::WriteImages(const std::vector<T>& records) {
  if (!WriteCount(records.size())) return false;
  if (records.empty()) return true;
  if (!direct_) {
    // A derived stream gets each image through its WriteBytes.
    uint8_t image[sizeof(T)];
    for (const T& record : records) {
      CopyRecordImages<T>(image, &record, 1);
      if (!WriteBytes(image, static_cast<int>(sizeof image))) return false;
    }
    return true;
  }
  try {
    if (coding::kLittleEndianHost) {
      Write(records.data(), records.size() * sizeof(T));
    } else {
      // Convert a slice at a time so the scratch image stays small.
      constexpr std::size_t kSlice = 1024;
      std::vector<uint8_t> image(kSlice * sizeof(T));
      for (std::size_t at = 0; at < records.size(); at += kSlice) {
        const std::size_t n = records.size() - at < kSlice ? records.size() - at : kSlice;
        CopyRecordImages<T>(image.data(), records.data() + at, n);
        Write(image.data(), n * sizeof(T));
      }
    }
  } catch (const MemoryFileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

template <typename T>
bool CDataBlockExt::ReadImageInPlace(T& record) {
  uint8_t image[sizeof(T)];
  CopyRecordImages<T>(image, &record, 1);
  const bool whole = ReadBytes(image, static_cast<int>(sizeof image));
  CopyRecordImages<T>(&record, image, 1);
  return whole;
}

template <typename T>
bool CDataBlockExt::ReadShortImages(std::vector<T>& records, std::size_t n, std::size_t room) {
  // The resize to the count followed by one read per image: the images that
  // are there are read and one that runs out takes what is left of the block
  // at its start. The count is no larger than the bytes left, so the images
  // after the room are read to the end of the block as well.
  if (TakeResizeBudget(static_cast<uint64_t>(n) * sizeof(T))) {
    records.resize(n);
    for (T& record : records) {
      if (!ReadImageInPlace(record)) return false;
    }
    return true;
  }
  // Beyond the budget the list holds no element after the one that runs out
  // that it did not hold before. An image beyond the room and one would take
  // bytes later reads need.
  if (records.size() > n) records.resize(n);
  for (std::size_t i = 0; i <= room && i < n; ++i) {
    if (i == records.size()) records.emplace_back();
    if (!ReadImageInPlace(records[i])) return false;
  }
  return false;
}

template <typename T>
bool CDataBlockExt::ReadImages(std::vector<T>& records) {
  int32_t count = 0;
  const CountRead read = ReadCountFit(count, sizeof(T));
  const CountFit fit = read.fit;
  const std::size_t room = read.room;
  if (fit == CountFit::kFails) return false;
  const auto n = static_cast<std::size_t>(count);
  Release(room * sizeof(T));  // read at once, right here
  if (fit == CountFit::kShort) return ReadShortImages(records, n, room);
  if (!direct_) {
    // A derived stream gives each image through its ReadBytes.
    records.resize(n);
    for (T& record : records) {
      if (!ReadImageInPlace(record)) return false;
    }
    return true;
  }
  // The count was checked against the bytes left, so the images are all
  // there: converted straight from the block into the list's one allocation.
  const uint8_t* first = Cursor();
  records.assign(ImageIterator<T>(first), ImageIterator<T>(first + n * sizeof(T)));
  Skip(n * sizeof(T));
  return true;
}

// -------------------------------------------------------------- text list

bool CDataBlockExt::WriteStringList(const std::vector<std::string>& texts) {
  constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  uint64_t total = 4;
  bool fits = texts.size() <= kMaxLength;
  for (const std::string& text : texts) {
    total += StringSize(text);
    fits = fits && text.size() < kMaxLength;
  }
  WriteScope scope(*this, [total](uint64_t& size) {
    size = total;
    return true;
  });
  // A plain stream with the room reserved takes the list in one piece, the
  // code page read once. A text too long for its length field, or a list for
  // its count, fails below where it always has.
  uint8_t* at = direct_ && fits && total <= std::numeric_limits<std::size_t>::max()
                    ? PrepareInPlace(static_cast<std::size_t>(total))
                    : nullptr;
  if (at == nullptr) return WriteList(texts, [this](const std::string& text) { return PutString(text); });
  coding::EncodeInt32(at, static_cast<int32_t>(texts.size()));
  const platform::CharReversal reversal;
  uint8_t* next = at + 4;
  for (const std::string& text : texts) next = EncodeString(next, text, reversal);
  Commit(static_cast<std::size_t>(total));
  return true;
}

bool CDataBlockExt::ReadStringList(std::vector<std::string>& texts) {
  ReadScope scope(*this);
  return scope.Run([&] {
    int32_t count = 0;
    const CountRead read = ReadCountFit(count, kMinString);
    if (read.fit == CountFit::kFails) return false;
    const std::size_t room = read.room;
    // Each text takes at least its minimal size of the block, so of a count
    // the bytes cannot hold no more than the room and one are read: room is
    // made for those only (for a count that fits, the room is the count).
    const auto n = static_cast<std::size_t>(count);
    texts.reserve(texts.size() + std::min(n, room + 1));
    if (direct_) {
      // No reader of ours runs between the texts: their claims go at once.
      Release(room * kMinString);
      return values::AppendStrings(*this, n, texts);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i < room) Release(kMinString);
      // Read into its place in the list; a failed text is taken out again.
      texts.emplace_back();
      if (!ReadString(texts.back())) {
        texts.pop_back();
        return false;
      }
    }
    return true;
  });
}

// ------------------------------------------------------ DataBinExtention

bool CDataBlockExt::WriteDataBinExtention(const DataBinExtention& record) {
  WriteScope scope(*this, [&](uint64_t& total) { return AddRecordSize(record, 0, total); });
  return WriteRecord(record, 0);
}

namespace {

// A record's own fields (its children aside) in one piece, for a plain
// stream with room reserved: encoded straight into the buffer, without a
// check of the room per field. 0 when a text or a block is too long for its
// length field: the field-by-field writer then fails where it always has.
std::size_t RecordHeadSize(const DataBinExtention& record) {
  constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  if (record.caption.size() >= kMaxLength || record.type.size() >= kMaxLength) return 0;
  if (record.blocks.size() > kMaxLength || record.children.size() > kMaxLength) return 0;
  uint64_t total = kIdSize + StringSize(record.caption) + StringSize(record.type) + 4 + 4 + 4;
  for (const auto& block : record.blocks) {
    if (block.size() > kMaxLength) return 0;
    total += 4 + block.size();
  }
  return total <= std::numeric_limits<std::size_t>::max() ? static_cast<std::size_t>(total) : 0;
}

void EncodeRecordHead(uint8_t* at, const DataBinExtention& record, const platform::CharReversal& reversal) {
  EncodeId(at, record.id);
  at = EncodeString(at + kIdSize, record.caption, reversal);
  at = EncodeString(at, record.type, reversal);
  coding::EncodeInt32(at, record.number);
  coding::EncodeInt32(at + 4, static_cast<int32_t>(record.blocks.size()));
  at += 8;
  for (const auto& block : record.blocks) {
    coding::EncodeInt32(at, static_cast<int32_t>(block.size()));
    if (!block.empty()) std::memcpy(at + 4, block.data(), block.size());
    at += 4 + block.size();
  }
  coding::EncodeInt32(at, static_cast<int32_t>(record.children.size()));
}

}  // namespace

bool CDataBlockExt::WriteRecord(const DataBinExtention& record, int depth) {
  if (direct_) return WriteRecordTree(record, depth, platform::CharReversal());
  return WriteRecordFields(record, depth);
}

// The code page is read once for the whole tree.
bool CDataBlockExt::WriteRecordTree(const DataBinExtention& record, int depth,
                                    const platform::CharReversal& reversal) {
  if (depth >= kMaxDepth) return false;
  const std::size_t size = RecordHeadSize(record);
  uint8_t* at = RoomFor(size);
  if (at == nullptr) return WriteRecordFields(record, depth);
  EncodeRecordHead(at, record, reversal);
  Commit(size);
  for (const DataBinExtention& child : record.children) {
    if (!WriteRecordTree(child, depth + 1, reversal)) return false;
  }
  return true;
}

bool CDataBlockExt::WriteRecordFields(const DataBinExtention& record, int depth) {
  if (depth >= kMaxDepth) return false;
  uint8_t id[kIdSize];
  EncodeId(id, record.id);
  if (!PutRaw(id, sizeof id)) return false;
  if (!PutString(record.caption) || !PutString(record.type)) return false;
  if (!PutInt(record.number)) return false;
  const auto write_block = [this](const std::vector<uint8_t>& block) {
    return WriteCount(block.size()) && PutRaw(block.data(), block.size());
  };
  if (!WriteList(record.blocks, write_block)) return false;
  return WriteList(record.children,
                   [this, depth](const DataBinExtention& child) { return WriteRecord(child, depth + 1); });
}

bool CDataBlockExt::ReadDataBinExtention(DataBinExtention& record) {
  ReadScope scope(*this);
  return scope.Run([&] { return ReadRecord(record, 0); });
}

bool CDataBlockExt::ReadRecord(DataBinExtention& record, int depth) {
  if (depth >= kMaxDepth) return false;
  // Straight from the block when it is all there; else over the record's id.
  if (direct_ && Remaining() >= kIdSize) {
    record.id = DecodeId(Cursor());
    Skip(kIdSize);
  } else if (!ReadOverImage<kIdSize>([this](uint8_t* at, std::size_t n) { return ReadRaw(at, n); },
                                     [&record](uint8_t* at) { EncodeId(at, record.id); },
                                     [&record](const uint8_t* at) { record.id = DecodeId(at); })) {
    return false;
  }
  if (!GetString(record.caption) || !GetString(record.type)) return false;
  if (!GetInt(record.number)) return false;
  const auto read_block = [this](std::vector<uint8_t>& block) {
    int32_t size = 0;
    const CountRead read = ReadCountFit(size, 1);
    if (read.fit == CountFit::kFails) return false;
    Release(read.room);  // read at once, right here
    if (!direct_) {
      block.resize(static_cast<std::size_t>(size));
      return ReadRaw(block.data(), block.size());
    }
    // The count was checked against the bytes left (a short one too: it is
    // no larger than the block's rest): copied straight from the block into
    // one exact allocation, not zero-filled first.
    const uint8_t* first = Cursor();
    block.assign(first, first + size);
    Skip(static_cast<std::size_t>(size));
    return true;
  };
  if (!ReadList(record.blocks, kMinBlock, read_block)) return false;
  return ReadList(record.children, kMinRecord,
                  [this, depth](DataBinExtention& child) { return ReadRecord(child, depth + 1); });
}

// ------------------------------------------------------------- triangles

bool CDataBlockExt::WriteTriangles(const std::vector<TriangleInfo>& triangles) {
  WriteScope scope(*this, [&](uint64_t& total) {
    total = ImagesSize(triangles);
    return true;
  });
  return WriteImages(triangles);
}

bool CDataBlockExt::ReadTriangles(std::vector<TriangleInfo>& triangles) {
  ReadScope scope(*this);
  return scope.Run([&] { return ReadImages(triangles); });
}

// ------------------------------------------------------------------ mesh

bool CDataBlockExt::WriteMesh(const MeshInfo& mesh) {
  WriteScope scope(*this, [&](uint64_t& total) {
    total = MeshSize(mesh);
    return true;
  });
  const auto write_chunk = [this](const auto& chunk) { return WriteImages(chunk); };
  if (!WriteList(mesh.vertexChunks, write_chunk)) return false;
  if (!WriteList(mesh.triangleChunks, write_chunk)) return false;
  if (!PutRaw(mesh.colour.data(), mesh.colour.size())) return false;
  return PutInt32(mesh.maxVerticesPerChunk) && PutInt32(mesh.maxTrianglesPerChunk);
}

bool CDataBlockExt::ReadMesh(MeshInfo& mesh) {
  ReadScope scope(*this);
  return scope.Run([&] {
    const auto read_chunk = [this](auto& chunk) { return ReadImages(chunk); };
    if (!ReadList(mesh.vertexChunks, kMinChunk, read_chunk)) return false;
    if (!ReadList(mesh.triangleChunks, kMinChunk, read_chunk)) return false;
    if (!ReadRaw(mesh.colour.data(), mesh.colour.size())) return false;
    return GetInt32(mesh.maxVerticesPerChunk) && GetInt32(mesh.maxTrianglesPerChunk);
  });
}

// ------------------------------------------------------------------ text

bool CDataBlockExt::WriteText(const TextInfo& text) {
  uint8_t axes[72];
  EncodeDoubles(axes, text.position, 3);
  EncodeDoubles(axes + 24, text.direction, 3);
  EncodeDoubles(axes + 48, text.normal, 3);
  if (!PutRaw(axes, sizeof axes)) return false;
  if (!PutString(text.text)) return false;
  if (!PutDouble(text.height) || !PutDouble(text.factor)) return false;
  if (!PutString(text.text)) return false;  // the record carries its text twice
  if (!PutRaw(text.colour.data(), text.colour.size())) return false;
  return PutDouble(text.param2);
}

bool CDataBlockExt::ReadText(TextInfo& text) {
  ReadScope scope(*this);
  return scope.Run([&] {
    // The three vectors straight from the block when they are all there;
    // else each over its field, up to the one that runs out.
    if (direct_ && Remaining() >= 72) {
      DecodeDoubles(text.position, Cursor(), 3);
      DecodeDoubles(text.direction, Cursor() + 24, 3);
      DecodeDoubles(text.normal, Cursor() + 48, 3);
      Skip(72);
    } else {
      for (double* target : {text.position, text.direction, text.normal}) {
        // Where the doubles' memory is their image it takes the bytes
        // straight, so that no floating-point register sees a vector that
        // ran out (x87 would quiet a signalling NaN among its bytes).
        const bool whole = coding::kLittleEndianHost
                               ? ReadRaw(target, 24)
                               : ReadOverImage<24>([this](uint8_t* at, std::size_t n) { return ReadRaw(at, n); },
                                                   [target](uint8_t* at) { EncodeDoubles(at, target, 3); },
                                                   [target](const uint8_t* at) { DecodeDoubles(target, at, 3); });
        if (!whole) return false;
      }
    }
    if (!GetString(text.text)) return false;
    if (!GetDouble(text.height) || !GetDouble(text.factor)) return false;
    if (!GetString(text.text)) return false;  // the second copy is the one that counts
    if (!ReadRaw(text.colour.data(), text.colour.size())) return false;
    return GetDouble(text.param2);
  });
}

// ---------------------------------------------------------------- entity

bool CDataBlockExt::WriteEntity(const EntityInfo& entity) {
  WriteScope scope(*this, [&](uint64_t& total) { return AddEntityRoom(entity, total); });
  return WriteEntityAt(entity, 0);
}

namespace {

// An entity's fields up to its texts (name, flag, colour, triangles and
// meshes, each list and chunk copied in one piece) for a plain stream with
// room reserved, as RecordHeadSize is for a record. 0 where a list is too
// long for its count, or where the images need converting (a big-endian
// host): the field-by-field writer does those.
std::size_t EntityHeadSize(const EntityInfo& entity) {
  constexpr auto kMaxCount = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  if (!coding::kLittleEndianHost) return 0;
  if (entity.name.size() >= kMaxCount || entity.triangles.size() > kMaxCount) return 0;
  if (entity.meshes.size() > kMaxCount || entity.texts.size() > kMaxCount) return 0;
  uint64_t total = StringSize(entity.name) + 1 + 4 + ImagesSize(entity.triangles) + 4 + 4;
  for (const MeshInfo& mesh : entity.meshes) {
    if (mesh.vertexChunks.size() > kMaxCount || mesh.triangleChunks.size() > kMaxCount) return 0;
    for (const auto& chunk : mesh.vertexChunks) {
      if (chunk.size() > kMaxCount) return 0;
    }
    for (const auto& chunk : mesh.triangleChunks) {
      if (chunk.size() > kMaxCount) return 0;
    }
    total += MeshSize(mesh);
  }
  return total <= std::numeric_limits<std::size_t>::max() ? static_cast<std::size_t>(total) : 0;
}

// A counted list of record images.
template <typename T>
uint8_t* EncodeImages(uint8_t* at, const std::vector<T>& records) {
  coding::EncodeInt32(at, static_cast<int32_t>(records.size()));
  if (!records.empty()) std::memcpy(at + 4, records.data(), records.size() * sizeof(T));
  return at + 4 + records.size() * sizeof(T);
}

template <typename Chunk>
uint8_t* EncodeChunks(uint8_t* at, const std::vector<Chunk>& chunks) {
  coding::EncodeInt32(at, static_cast<int32_t>(chunks.size()));
  at += 4;
  for (const Chunk& chunk : chunks) at = EncodeImages(at, chunk);
  return at;
}

void EncodeEntityHead(uint8_t* at, const EntityInfo& entity) {
  at = EncodeString(at, entity.name, platform::CharReversal());
  *at = entity.flag;
  std::memcpy(at + 1, entity.colour.data(), entity.colour.size());
  at = EncodeImages(at + 5, entity.triangles);
  coding::EncodeInt32(at, static_cast<int32_t>(entity.meshes.size()));
  at += 4;
  for (const MeshInfo& mesh : entity.meshes) {
    at = EncodeChunks(at, mesh.vertexChunks);
    at = EncodeChunks(at, mesh.triangleChunks);
    std::memcpy(at, mesh.colour.data(), mesh.colour.size());
    coding::EncodeInt32(at + 4, mesh.maxVerticesPerChunk);
    coding::EncodeInt32(at + 8, mesh.maxTrianglesPerChunk);
    at += 12;
  }
  coding::EncodeInt32(at, static_cast<int32_t>(entity.texts.size()));
}

}  // namespace

bool CDataBlockExt::WriteEntityAt(const EntityInfo& entity, int depth) {
  if (depth >= kMaxDepth) return false;
  if (direct_) {
    const std::size_t size = EntityHeadSize(entity);
    uint8_t* at = RoomFor(size);
    if (at != nullptr) {
      EncodeEntityHead(at, entity);
      Commit(size);
      return WriteEntityTail(entity, depth);
    }
  }
  if (!PutString(entity.name)) return false;
  if (!PutByte(entity.flag)) return false;
  if (!PutRaw(entity.colour.data(), entity.colour.size())) return false;
  // Nested records through their virtual writers only for a derived stream.
  if (!(direct_ ? CDataBlockExt::WriteTriangles(entity.triangles) : WriteTriangles(entity.triangles))) return false;
  const auto write_mesh = [this](const MeshInfo& mesh) {
    return direct_ ? CDataBlockExt::WriteMesh(mesh) : WriteMesh(mesh);
  };
  if (!WriteList(entity.meshes, write_mesh)) return false;
  if (!WriteCount(entity.texts.size())) return false;
  return WriteEntityTail(entity, depth);
}

bool CDataBlockExt::WriteEntityTail(const EntityInfo& entity, int depth) {
  for (const TextInfo& text : entity.texts) {
    if (!(direct_ ? CDataBlockExt::WriteText(text) : WriteText(text))) return false;
  }
  const DataBinExtention& custom = entity.customData;
  if (!(direct_ ? CDataBlockExt::WriteDataBinExtention(custom) : WriteDataBinExtention(custom))) return false;
  if (!WriteCount(entity.children.size())) return false;
  return VisitEntities(entity.children,
                       [this, depth](const EntityInfo& child) { return WriteEntityAt(child, depth + 1); });
}

bool CDataBlockExt::ReadEntity(EntityInfo& entity) {
  ReadScope scope(*this);
  return scope.Run([&] { return ReadEntityAt(entity, 0); });
}

bool CDataBlockExt::ReadEntityAt(EntityInfo& entity, int depth) {
  if (depth >= kMaxDepth) return false;
  if (!GetString(entity.name) || !GetByte(entity.flag)) return false;
  // Raw fields are read into their place: one that runs out keeps the bytes
  // that were there.
  if (!ReadRaw(entity.colour.data(), entity.colour.size())) return false;
  // Nested records through their virtual readers only for a derived stream.
  if (!(direct_ ? CDataBlockExt::ReadTriangles(entity.triangles) : ReadTriangles(entity.triangles))) return false;
  const auto read_mesh = [this](MeshInfo& mesh) { return direct_ ? CDataBlockExt::ReadMesh(mesh) : ReadMesh(mesh); };
  if (!ReadList(entity.meshes, kMinMesh, read_mesh)) return false;
  const auto read_text = [this](TextInfo& text) { return direct_ ? CDataBlockExt::ReadText(text) : ReadText(text); };
  if (!ReadList(entity.texts, kMinText, read_text)) return false;
  DataBinExtention& custom = entity.customData;
  if (!(direct_ ? CDataBlockExt::ReadDataBinExtention(custom) : ReadDataBinExtention(custom))) return false;
  return ReadList(entity.children, kMinEntity,
                  [this, depth](EntityInfo& child) { return ReadEntityAt(child, depth + 1); });
}

}  // namespace datablock
