/*
 * Turns five small structures into data block bytes and back. Each encoder writes its fields in a
 * fixed order and hands over the bytes; the matching decoder reads the same fields in the same
 * order through a TrackedBlock and stops at the first read that fails. The order of the calls is
 * the layout, so a change on one side needs the same change on the other. After a failed decode
 * the value may be partly filled and should be dropped.
 */
#include "tool/block_kinds.h"

#include "qxvant/codec/data_block_file.h"

namespace vanthost {
namespace {

// Three doubles of 8 bytes make 24 bytes per point.
constexpr std::size_t kPointBytes = 3 * sizeof(double);

void WritePoint(datablock::CDataBlockFile& out, const Point& point) {
  for (double coordinate : point) out.WriteDouble(coordinate);
}

void WritePoints(datablock::CDataBlockFile& out, const std::vector<Point>& points) {
  // The count precedes the points as an int32, so a list must not hold more than that type can
  // express.
  out.WriteInt(static_cast<int32_t>(points.size()));
  for (const Point& point : points) WritePoint(out, point);
}

bool ReadPoint(TrackedBlock& in, Point& point) {
  for (double& coordinate : point) {
    if (!in.ReadDouble(coordinate)) return false;
  }
  return true;
}

// The count is a plain int32; 0 or less means no points. A count that needs
// more bytes than are left fails at once, at the count.
bool ReadPoints(TrackedBlock& in, std::vector<Point>& points) {
  int32_t count = 0;
  if (!in.ReadInt(count)) return false;
  // Cleared before the count is judged, so a block without points also empties a list that was
  // filled before.
  points.clear();
  if (count <= 0) return true;
  // Widened to 64 bits before multiplying, so a large count cannot wrap around: 2000000000 points
  // need 48000000000 bytes. The check comes before resize(), which would otherwise allocate for a
  // count the block cannot back.
  if (static_cast<uint64_t>(count) * kPointBytes > in.Remaining()) return false;
  points.resize(static_cast<std::size_t>(count));
  for (Point& point : points) {
    if (!ReadPoint(in, point)) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeInsect(const InsectBlock& value) {
  datablock::CDataBlockFile out;
  out.WriteString(value.firstPipe);
  out.WriteString(value.secondPipe);
  out.WriteBool(value.intersects);
  // Without an intersection the block ends at the flag.
  if (value.intersects) {
    WritePoint(out, value.firstPoint);
    WritePoint(out, value.secondPoint);
    out.WriteString(value.text);
  }
  return out.TakeBytes();
}

std::vector<uint8_t> EncodePath(const PathBlock& value) {
  datablock::CDataBlockFile out;
  out.WriteDouble(value.baseOffset);
  WritePoints(out, value.points);
  return out.TakeBytes();
}

std::vector<uint8_t> EncodePipeLabel(const PipeLabelBlock& value) {
  datablock::CDataBlockFile out;
  out.WriteString(value.text);
  WritePoints(out, value.axisPoints);
  WritePoints(out, value.labelPoints);
  WritePoints(out, value.directions);
  return out.TakeBytes();
}

std::vector<uint8_t> EncodeCamera(const CameraBlock& value) {
  datablock::CDataBlockFile out;
  WritePoint(out, value.eye);
  WritePoint(out, value.lookAt);
  return out.TakeBytes();
}

std::vector<uint8_t> EncodeExtents(const ExtentsBlock& value) {
  datablock::CDataBlockFile out;
  WritePoint(out, value.first);
  WritePoint(out, value.second);
  WritePoint(out, value.direction);
  return out.TakeBytes();
}

bool DecodeInsect(TrackedBlock& block, InsectBlock& value) {
  if (!block.ReadString(value.firstPipe) || !block.ReadString(value.secondPipe) ||
      !block.ReadBool(value.intersects)) {
    return false;
  }
  // The points and the text keep their previous values here, as the block holds none.
  if (!value.intersects) return true;
  return ReadPoint(block, value.firstPoint) && ReadPoint(block, value.secondPoint) &&
         block.ReadString(value.text);
}

bool DecodePath(TrackedBlock& block, PathBlock& value) {
  return block.ReadDouble(value.baseOffset) && ReadPoints(block, value.points);
}

// Each list carries its own count, so the three may differ in length; nothing here compares them.
bool DecodePipeLabel(TrackedBlock& block, PipeLabelBlock& value) {
  return block.ReadString(value.text) && ReadPoints(block, value.axisPoints) &&
         ReadPoints(block, value.labelPoints) && ReadPoints(block, value.directions);
}

bool DecodeCamera(TrackedBlock& block, CameraBlock& value) {
  return ReadPoint(block, value.eye) && ReadPoint(block, value.lookAt);
}

bool DecodeExtents(TrackedBlock& block, ExtentsBlock& value) {
  return ReadPoint(block, value.first) && ReadPoint(block, value.second) &&
         ReadPoint(block, value.direction);
}

}  // namespace vanthost
