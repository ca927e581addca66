#include "qxvant/codec/pipe_blocks.h"

#include <algorithm>
#include <new>

namespace datablock {
namespace {

constexpr std::size_t kPointBytes = 3 * sizeof(double);

void WritePoint(CDataBlockFile& out, const Point& point) {
  for (double coordinate : point) out.WriteDouble(coordinate);
}

bool WritePoints(CDataBlockFile& out, const std::vector<Point>& points) {
  if (points.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  out.WriteInt(static_cast<int32_t>(points.size()));
  for (const Point& point : points) WritePoint(out, point);
  return true;
}

// Reads into a scratch point, so that a short read leaves `point` alone.
bool ReadPoint(CDataBlockFile& in, Point& point) {
  Point read = point;
  for (double& coordinate : read) {
    if (!in.ReadDouble(coordinate)) return false;
  }
  point = read;
  return true;
}

// The count is a plain int32; 0 or less means no points. A count that needs
// more bytes than are left fails at once, at the count.
bool ReadPoints(CDataBlockFile& in, std::vector<Point>& points) {
  int32_t count = 0;
  if (!in.ReadInt(count)) return false;
  points.clear();
  if (count <= 0) return true;
  if (static_cast<uint64_t>(count) * kPointBytes > in.Remaining()) return false;
  points.resize(static_cast<std::size_t>(count));
  for (Point& point : points) {
    if (!ReadPoint(in, point)) return false;
  }
  return true;
}

// Runs an encoding on a fresh stream. The typed writers report a buffer that
// cannot grow by throwing; that must not reach the caller.
template <typename Write>
bool EncodeWith(std::vector<uint8_t>& out, Write write) {
  try {
    CDataBlockFile stream;
    if (!write(stream)) return false;
    out = stream.TakeBytes();
    return true;
  } catch (const MemoryFileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <typename T>
bool DecodeBlock(const std::vector<uint8_t>& block, T& value, bool (*decode)(CDataBlockFile&, T&)) {
  if (block.size() < 4) return false;
  CDataBlockFile stream;
  stream.AttachBlock(block);
  return decode(stream, value);
}

}  // namespace

bool EncodePath(const PathBlock& value, std::vector<uint8_t>& out) {
  return EncodeWith(out, [&](CDataBlockFile& stream) {
    stream.WriteDouble(value.baseOffset);
    return WritePoints(stream, value.points);
  });
}

bool EncodePipeLabel(const PipeLabelBlock& value, std::vector<uint8_t>& out) {
  return EncodeWith(out, [&](CDataBlockFile& stream) {
    return stream.WriteString(value.text) && WritePoints(stream, value.axisPoints) &&
           WritePoints(stream, value.labelPoints) && WritePoints(stream, value.directions);
  });
}

bool EncodeCamera(const CameraBlock& value, std::vector<uint8_t>& out) {
  return EncodeWith(out, [&](CDataBlockFile& stream) {
    WritePoint(stream, value.eye);
    WritePoint(stream, value.lookAt);
    return true;
  });
}

bool EncodeExtents(const ExtentsBlock& value, std::vector<uint8_t>& out) {
  return EncodeWith(out, [&](CDataBlockFile& stream) {
    WritePoint(stream, value.first);
    WritePoint(stream, value.second);
    WritePoint(stream, value.direction);
    return true;
  });
}

bool DecodePath(CDataBlockFile& stream, PathBlock& value) {
  // The offset is stored only when all eight bytes are there.
  double offset = 0;
  if (!stream.ReadDouble(offset)) return false;
  value.baseOffset = offset;
  int32_t count = 0;
  if (!stream.ReadInt(count)) return false;
  value.points.clear();
  if (count <= 0) return true;
  // The points there are are kept even when the count promised more: a
  // damaged path still shows its readable start. Reserved only for what the
  // bytes left can hold.
  const std::size_t wanted = static_cast<std::size_t>(count);
  const std::size_t there = std::min(wanted, stream.Remaining() / kPointBytes);
  value.points.reserve(there);
  for (std::size_t i = 0; i < there; ++i) {
    Point point = {0, 0, 0};
    if (!ReadPoint(stream, point)) return false;
    value.points.push_back(point);
  }
  return there == wanted;
}

bool DecodePipeLabel(CDataBlockFile& stream, PipeLabelBlock& value) {
  return stream.ReadString(value.text) && ReadPoints(stream, value.axisPoints) &&
         ReadPoints(stream, value.labelPoints) && ReadPoints(stream, value.directions);
}

bool DecodeCamera(CDataBlockFile& stream, CameraBlock& value) {
  return ReadPoint(stream, value.eye) && ReadPoint(stream, value.lookAt);
}

bool DecodeExtents(CDataBlockFile& stream, ExtentsBlock& value) {
  return ReadPoint(stream, value.first) && ReadPoint(stream, value.second) &&
         ReadPoint(stream, value.direction);
}

bool DecodePath(const std::vector<uint8_t>& block, PathBlock& value) {
  return DecodeBlock<PathBlock>(block, value, DecodePath);
}

bool DecodePipeLabel(const std::vector<uint8_t>& block, PipeLabelBlock& value) {
  return DecodeBlock<PipeLabelBlock>(block, value, DecodePipeLabel);
}

bool DecodeCamera(const std::vector<uint8_t>& block, CameraBlock& value) {
  return DecodeBlock<CameraBlock>(block, value, DecodeCamera);
}

bool DecodeExtents(const std::vector<uint8_t>& block, ExtentsBlock& value) {
  return DecodeBlock<ExtentsBlock>(block, value, DecodeExtents);
}

}  // namespace datablock
