// InsectInfo: the collision record between two pipes, and its block encoding
// (two strings, a byte, and when it intersects two points and a text).
#ifndef QXVANT_CODEC_INSECT_INFO_H_
#define QXVANT_CODEC_INSECT_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_file.h"

namespace QxVantAppAsynchCMDManager {

struct InsectInfo {
  std::string firstPipe;
  std::string secondPipe;
  bool intersects = false;
  double firstPoint[3] = {0, 0, 0};
  double secondPoint[3] = {0, 0, 0};
  std::string text;

  // firstPipe + "_" + secondPipe.
  std::string CollisionKey() const { return firstPipe + "_" + secondPipe; }
};

bool EncodeInsectInfo(const InsectInfo& info, std::vector<uint8_t>& out);
// False for a block shorter than 4 bytes or any short read; the fields are
// read in order into `info`, so a short read leaves those read before it
// (and the bytes there were of the one that ran out). With intersects 0 the
// points and text are left as they were.
bool DecodeInsectInfo(const std::vector<uint8_t>& block, InsectInfo& info);
// The same from a stream already positioned at the record.
bool ReadInsectInfo(datablock::CDataBlockFile& stream, InsectInfo& info);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_CODEC_INSECT_INFO_H_
