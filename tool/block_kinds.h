// The data blocks that the plug-in decodes with codecs of its own, written
// here so that the tool reads and writes them without the plug-in: the
// collision record, the path and pipe label data blocks and the camera and
// extents requests.
//
// Encoders give exactly the bytes the CAD side writes. Decoders read from a
// TrackedBlock so that a failure can name its offset; they never allocate
// for a count the bytes left cannot hold. Plain functions, thread-compatible.
#ifndef QXVANT_TOOL_BLOCK_KINDS_H_
#define QXVANT_TOOL_BLOCK_KINDS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tool/tracked_block.h"

namespace vanthost {

using Point = std::array<double, 3>;

// A collision record between two pipes; the points and the text are in the
// block only when `intersects`.
struct InsectBlock {
  std::string firstPipe;
  std::string secondPipe;
  bool intersects = false;
  Point firstPoint = {0, 0, 0};
  Point secondPoint = {0, 0, 0};
  std::string text;
};

// The path of a pipe: base offset, int32 count, count points.
struct PathBlock {
  double baseOffset = 0;
  std::vector<Point> points;
};

// The pipe label data: a string, then three int32-counted point lists.
struct PipeLabelBlock {
  std::string text;
  std::vector<Point> axisPoints;
  std::vector<Point> labelPoints;
  std::vector<Point> directions;
};

// Six doubles: eye, look-at.
struct CameraBlock {
  Point eye = {0, 0, 0};
  Point lookAt = {0, 0, 0};
};

// Nine doubles: first corner, opposite corner, view direction.
struct ExtentsBlock {
  Point first = {0, 0, 0};
  Point second = {0, 0, 0};
  Point direction = {0, 0, 0};
};

std::vector<uint8_t> EncodeInsect(const InsectBlock& value);
std::vector<uint8_t> EncodePath(const PathBlock& value);
std::vector<uint8_t> EncodePipeLabel(const PipeLabelBlock& value);
std::vector<uint8_t> EncodeCamera(const CameraBlock& value);
std::vector<uint8_t> EncodeExtents(const ExtentsBlock& value);

// False at the first value that cannot be read; `block.FailureOffset()` then
// names it. A point count of 0 or less means no points (as the plug-in
// reads it); a count the bytes left cannot hold fails at the count.
bool DecodeInsect(TrackedBlock& block, InsectBlock& value);
bool DecodePath(TrackedBlock& block, PathBlock& value);
bool DecodePipeLabel(TrackedBlock& block, PipeLabelBlock& value);
bool DecodeCamera(TrackedBlock& block, CameraBlock& value);
bool DecodeExtents(TrackedBlock& block, ExtentsBlock& value);

}  // namespace vanthost

#endif  // QXVANT_TOOL_BLOCK_KINDS_H_
