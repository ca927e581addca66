/*
 * Gives a test its own directory under the system's temporary one, with helpers to read, write and
 * await files. The constructor creates the directory, File builds paths in it, and the destructor
 * removes the tree. The directory calls take an error_code, so their file-system errors raise no
 * exception, not even from the destructor.
 */
#include "tests/support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/guid.h"
#include "platform/module_path.h"

namespace test_support {

TempDir::TempDir() {
  std::error_code error;
  std::string name = platform::GuidToText(platform::NewGuid());
  // Drops the first and last character of the GUID text, the braces around it.
  name = "qxvant-test-" + name.substr(1, name.size() - 2);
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

bool WaitForFile(const std::string& path, uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!FileExists(path)) {
    // The deadline is checked after the file, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace test_support
