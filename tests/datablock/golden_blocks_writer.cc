// Writes the shared byte layouts into a folder, one file per kind:
//   golden_blocks_writer tests/datablock/golden
// Run from the Linux build when a value or an encoding changes on purpose;
// every build's golden_blocks_test then checks itself against the files.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/datablock/golden_blocks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const golden_blocks::GoldenBlock& block : golden_blocks::GoldenBlocks()) {
    golden_blocks::Bytes bytes;
    if (!block.encode(bytes)) {
      std::fprintf(stderr, "%s: the encoder failed\n", block.file.c_str());
      return 1;
    }
    const std::string path = std::string(argv[1]) + "/" + block.file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}
