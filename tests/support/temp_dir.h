// A fresh directory for one test, removed with everything in it afterwards.
#ifndef QXVANT_TESTS_SUPPORT_TEMP_DIR_H_
#define QXVANT_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstdint>
#include <string>

namespace test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, and a file name inside it, in the system's own form.
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// The whole content of a file ("" when it cannot be read), and a file
// written with exactly these bytes.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// True once `path` exists; false when it did not appear within `timeout_ms`.
// A helper process announces that it is ready this way.
bool WaitForFile(const std::string& path, uint32_t timeout_ms);

}  // namespace test_support

#endif  // QXVANT_TESTS_SUPPORT_TEMP_DIR_H_
