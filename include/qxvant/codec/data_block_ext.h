// CDataBlockExt: the block encodings of text lists, DataBinExtention trees and
// scene entity records, written with the CDataBlockFile values.
//
// Lists are an int32 count and their elements; a count that is negative or
// larger than the bytes left fails at once, before anything is allocated. A
// reader stops at the first failed read and leaves the record partly filled.
// Trees nested deeper than kMaxDepth fail instead of exhausting the stack.
#ifndef QXVANT_CODEC_DATA_BLOCK_EXT_H_
#define QXVANT_CODEC_DATA_BLOCK_EXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_file.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"

namespace platform {
class CharReversal;
}  // namespace platform

namespace datablock {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::TriangleInfo;

class CDataBlockExt : public CDataBlockFile {
 public:
  // Deeper than any real model tree (a handful of levels), shallow enough for
  // any thread's stack.
  static constexpr int kMaxDepth = 256;

  virtual bool WriteByte(uint8_t value);
  // The list is read where it stands; nothing is copied.
  virtual bool WriteStringList(const std::vector<std::string>& texts);
  virtual bool WriteDataBinExtention(const DataBinExtention& record);
  virtual bool WriteTriangles(const std::vector<TriangleInfo>& triangles);
  virtual bool WriteMesh(const MeshInfo& mesh);
  virtual bool WriteText(const TextInfo& text);
  virtual bool WriteEntity(const EntityInfo& entity);
  virtual bool ReadByte(uint8_t& value);
  // Appends to `texts`.
  virtual bool ReadStringList(std::vector<std::string>& texts);
  virtual bool ReadDataBinExtention(DataBinExtention& record);
  virtual bool ReadTriangles(std::vector<TriangleInfo>& triangles);
  virtual bool ReadMesh(MeshInfo& mesh);
  virtual bool ReadText(TextInfo& text);
  virtual bool ReadEntity(EntityInfo& entity);

 private:
  bool WriteRecord(const DataBinExtention& record, int depth);
  // A plain stream's record and its children, each record's own fields in
  // one piece where they fit their length fields.
  bool WriteRecordTree(const DataBinExtention& record, int depth, const platform::CharReversal& reversal);
  // Field by field, through the virtual writers for a derived stream.
  bool WriteRecordFields(const DataBinExtention& record, int depth);
  bool ReadRecord(DataBinExtention& record, int depth);
  bool WriteEntityAt(const EntityInfo& entity, int depth);
  // What follows an entity's text count: its texts, custom data and children.
  bool WriteEntityTail(const EntityInfo& entity, int depth);
  bool ReadEntityAt(EntityInfo& entity, int depth);
  // Reads a count, which must be non-negative, and says how it stands
  // against the bytes left at `min_size` bytes per element.
  enum class CountFit {
    kFails,  // unreadable, negative, or more elements than bytes left
    kFits,   // every element's minimal size fits, and is claimed
    kShort,  // they cannot all be there: `room` elements fit (claimed), the next may be read
  };
  struct CountRead {
    CountFit fit;
    std::size_t room;  // the elements whose minimal sizes are claimed
  };
  CountRead ReadCountFit(int32_t& count, std::size_t min_size);
  // The count that does not fit, out of the common path.
  CountRead ShortCount(uint64_t n, std::size_t min_size, std::size_t left);

  // Every element that a read list has counted but not yet read still needs
  // at least its minimal size from the rest of the block. A nested count is
  // checked against the bytes left beyond those claims, so that no nesting of
  // lists makes a decoder allocate much more than the block holds.
  class ReadScope;
  void Release(std::size_t bytes) { claimed_ -= bytes < claimed_ ? bytes : claimed_; }
  // A list whose count the bytes left cannot all hold is still resized to
  // its count first, like any other, while the elements so made stay within
  // a budget the size of the block; beyond it (hostile counts nested deep)
  // only the elements that can be read are made. True when `bytes` more are
  // within the budget, which they then take.
  bool TakeResizeBudget(uint64_t bytes);
  bool WriteCount(std::size_t count);
  // A list of records: its count, then each record by `write_one`.
  template <typename T, typename WriteOne>
  bool WriteList(const std::vector<T>& list, WriteOne&& write_one);
  // Replaces `list` with a counted list of records of at least `min_size`
  // bytes each, read one by one by `read_one`.
  template <typename T, typename ReadOne>
  bool ReadList(std::vector<T>& list, std::size_t min_size, ReadOne&& read_one);
  template <typename T>
  bool WriteImages(const std::vector<T>& records);
  template <typename T>
  bool ReadImages(std::vector<T>& records);
  // The images of a count that does not fit, read one by one up to the end.
  template <typename T>
  bool ReadShortImages(std::vector<T>& records, std::size_t n, std::size_t room);
  // An image read into `record` in place; one that runs out keeps the bytes
  // that were there at its start.
  template <typename T>
  bool ReadImageInPlace(T& record);
  bool ReadRaw(void* destination, std::size_t count);

  // The fields of a record. A plain CDataBlockExt moves them straight at the
  // position; a stream derived from it (one that tracks its reads, say) sees
  // each through its virtual reader or writer, as it always has.
  bool GetString(std::string& text);
  bool GetInt(int32_t& value);
  bool GetInt32(int32_t& value);
  bool GetDouble(double& value);
  bool GetByte(uint8_t& value);
  bool PutString(const std::string& text);
  bool PutInt(int32_t value);
  bool PutInt32(int32_t value);
  bool PutDouble(double value);
  bool PutByte(uint8_t value);
  bool PutRaw(const void* data, std::size_t count);
  // Room for `count` bytes of a record's fields written in one piece: in
  // the reserved room where it holds them, grown otherwise; null for no
  // bytes (a size that did not fit its length fields) or when memory runs
  // out.
  uint8_t* RoomFor(std::size_t count);
  // The grown case of RoomFor, out of line.
  uint8_t* PrepareGrown(std::size_t count);

  bool direct_ = false;  // set by the outermost record read or write
  std::size_t claimed_ = 0;
  uint64_t resize_budget_ = 0;  // set by the outermost record read
  int open_reads_ = 0;  // record reads in progress (nested through the virtual readers)

  // The outermost record write reserves the record's whole encoded size at
  // once, so a scene-sized block grows once instead of every grow step.
  class WriteScope;
  int open_writes_ = 0;
};

}  // namespace datablock

#endif  // QXVANT_CODEC_DATA_BLOCK_EXT_H_
