// The data blocks of the pipe services that carry no entity records: the pipe
// label data and the path of a pipe (in a pipe's extension record), and the
// camera and extents requests of the CAD side.
//
// Encoders give exactly the bytes the CAD side writes and never throw: false
// only when memory runs out. Decoders read from any data block stream (the
// stream overloads serve a stream that is already partly read), or from a
// whole block; a block shorter than 4 bytes fails. They never allocate for a
// count the bytes left cannot hold. Plain functions, thread-compatible.
//
//   datablock::CameraBlock camera;
//   camera.eye = {0, -50, 20};
//   camera.lookAt = {0, 0, 0};
//   std::vector<uint8_t> block;
//   datablock::EncodeCamera(camera, block);  // 48 bytes: six doubles
//   // payload.blocks.push_back(block), addressed to ID_PIPE_SET_CAMERA.
#ifndef QXVANT_CODEC_PIPE_BLOCKS_H_
#define QXVANT_CODEC_PIPE_BLOCKS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_file.h"

namespace datablock {

// x, y, z.
using Point = std::array<double, 3>;

// The path of a pipe: double base offset, int32 count, count points.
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

// Six doubles: eye, look-at, in scene coordinates.
struct CameraBlock {
  Point eye = {0, 0, 0};
  Point lookAt = {0, 0, 0};
};

// Nine doubles: first corner, opposite corner, view direction (from the box
// towards the eye; longer than 0.01).
struct ExtentsBlock {
  Point first = {0, 0, 0};
  Point second = {0, 0, 0};
  Point direction = {0, 0, 0};
};

bool EncodePath(const PathBlock& value, std::vector<uint8_t>& out);
bool EncodePipeLabel(const PipeLabelBlock& value, std::vector<uint8_t>& out);
bool EncodeCamera(const CameraBlock& value, std::vector<uint8_t>& out);
bool EncodeExtents(const ExtentsBlock& value, std::vector<uint8_t>& out);

// A point count of 0 or less means no points. The path keeps the base offset
// and the points read before a failure (a count larger than the bytes left
// reads the whole points there are, then fails); the other kinds fail at a
// count the bytes left cannot hold. A value that is not read keeps what it
// held.
bool DecodePath(CDataBlockFile& stream, PathBlock& value);
bool DecodePipeLabel(CDataBlockFile& stream, PipeLabelBlock& value);
bool DecodeCamera(CDataBlockFile& stream, CameraBlock& value);
bool DecodeExtents(CDataBlockFile& stream, ExtentsBlock& value);

bool DecodePath(const std::vector<uint8_t>& block, PathBlock& value);
bool DecodePipeLabel(const std::vector<uint8_t>& block, PipeLabelBlock& value);
bool DecodeCamera(const std::vector<uint8_t>& block, CameraBlock& value);
bool DecodeExtents(const std::vector<uint8_t>& block, ExtentsBlock& value);

}  // namespace datablock

#endif  // QXVANT_CODEC_PIPE_BLOCKS_H_
