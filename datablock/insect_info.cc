#include "qxvant/codec/insect_info.h"

#include <new>
#include <utility>

namespace QxVantAppAsynchCMDManager {

namespace {

bool WritePoint(datablock::CDataBlockFile& stream, const double (&point)[3]) {
  return stream.WriteDouble(point[0]) && stream.WriteDouble(point[1]) && stream.WriteDouble(point[2]);
}

bool ReadPoint(datablock::CDataBlockFile& stream, double (&point)[3]) {
  return stream.ReadDouble(point[0]) && stream.ReadDouble(point[1]) && stream.ReadDouble(point[2]);
}

}  // namespace

bool EncodeInsectInfo(const InsectInfo& info, std::vector<uint8_t>& out) {
  // The typed writers report a buffer that cannot grow by throwing; that
  // must not cross into the caller.
  try {
    datablock::CDataBlockFile stream;
    if (!stream.WriteString(info.firstPipe) || !stream.WriteString(info.secondPipe)) return false;
    stream.WriteBool(info.intersects);
    if (info.intersects) {
      WritePoint(stream, info.firstPoint);
      WritePoint(stream, info.secondPoint);
      if (!stream.WriteString(info.text)) return false;
    }
    out = stream.TakeBytes();
    return true;
  } catch (const datablock::MemoryFileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool DecodeInsectInfo(const std::vector<uint8_t>& block, InsectInfo& info) {
  if (block.size() < 4) return false;
  datablock::CDataBlockFile stream;
  stream.AttachBlock(block);
  return ReadInsectInfo(stream, info);
}

bool ReadInsectInfo(datablock::CDataBlockFile& stream, InsectInfo& info) {
  // Read in order into `info`: a damaged block leaves what was read before
  // it ran out, and a record without a result keeps the caller's points and
  // text.
  if (!stream.ReadString(info.firstPipe) || !stream.ReadString(info.secondPipe) ||
      !stream.ReadBool(info.intersects)) {
    return false;
  }
  if (!info.intersects) return true;
  return ReadPoint(stream, info.firstPoint) && ReadPoint(stream, info.secondPoint) && stream.ReadString(info.text);
}

}  // namespace QxVantAppAsynchCMDManager
