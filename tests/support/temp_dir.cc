#include "tests/platform/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/guid.h"
#include "platform/module_path.h"

namespace platform_test {

TempDir::TempDir() {
  std::error_code error;
  std::string name = platform::GuidToText(platform::NewGuid());
  name = "qxvant-platform-" + name.substr(1, name.size() - 2);
  const std::filesystem::path dir = std::filesystem::temp_directory_path(error) / name;
  std::filesystem::create_directories(dir, error);
  path_ = dir.string();
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const { return path_ + platform::PathSeparator() + name; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace platform_test
