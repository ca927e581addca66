// The byte layouts every target must share: a fixed set of values, one file
// of their encoding each under tests/datablock/golden/. The files were
// written by golden_blocks_writer on Linux (x86-64); each build's
// golden_blocks_test encodes the same values and compares the bytes, and
// decodes the files and encodes what it read again.
#ifndef QXVANT_TESTS_DATABLOCK_GOLDEN_BLOCKS_H_
#define QXVANT_TESTS_DATABLOCK_GOLDEN_BLOCKS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace golden_blocks {

using Bytes = std::vector<uint8_t>;

struct GoldenBlock {
  std::string file;  // the file name under golden/
  // The values, encoded on this build. False when an encoder fails.
  std::function<bool(Bytes&)> encode;
  // Decodes `block` completely (no byte left over) and encodes the values
  // read into `again`. False when the block does not decode.
  std::function<bool(const Bytes& block, Bytes& again)> reencode;
};

const std::vector<GoldenBlock>& GoldenBlocks();

}  // namespace golden_blocks

#endif  // QXVANT_TESTS_DATABLOCK_GOLDEN_BLOCKS_H_
