// Private-profile files on POSIX, read and edited as the Windows profile
// functions do. A write changes the one line it must (or adds the key, or
// the section and the key) and leaves every other byte of the file as it
// was; the result is written to a new file beside the old one and renamed
// over it, so that readers and a crash see the old file or the new, whole.
#include "platform/profile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile_rules.h"

namespace platform {
namespace {

// The system's profile functions are serialised; so are these.
std::mutex g_profile_mutex;

struct Line {
  std::size_t begin;        // first byte
  std::size_t content_end;  // end of the text, before the line break
  std::size_t end;          // after the line break
};

enum class ReadResult { kOk, kMissing, kFailed };

// Reads a regular file whole. Anything else at the path (a FIFO, whose open
// would block until a writer comes, a device, a folder) is no settings file:
// it reads as missing, and a write onto it fails.
ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  if (!S_ISREG(info.st_mode)) return ReadResult::kFailed;
  // O_NONBLOCK: a FIFO put there since the check still does not block.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return ReadResult::kFailed;
  }
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      content.clear();
      return ReadResult::kFailed;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return ReadResult::kOk;
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Replaces the file at `path` with `content`: a new file beside it, flushed,
// then renamed over it. The old file's permissions carry over; a link at the
// path stays a link to the replaced file. A file that may not be written is
// not replaced.
bool ReplaceFile(const std::string& path, const std::string& content) {
  std::string target = path;
  struct stat info {};
  const bool exists = lstat(path.c_str(), &info) == 0;
  if (exists && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return false;
    target = resolved;
    if (stat(target.c_str(), &info) != 0) return false;
  }
  if (exists) {
    if (!S_ISREG(info.st_mode)) return false;
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }

  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = (!exists || fchmod(fd, info.st_mode & 07777) == 0) && WriteAll(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  // A UTF-8 byte order mark is not part of the first line's text.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < content.size()) {
    Line line{pos, pos, pos};
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    // The last line's break may be a lone CR: it is no part of the text.
    line.content_end = (end > pos && content[end - 1] == '\r') ? end - 1 : end;
    line.end = end < content.size() ? end + 1 : end;
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view Text(const std::string& content, const Line& line) {
  return std::string_view(content).substr(line.begin, line.content_end - line.begin);
}

// The name of a section header line "[name]" (blanks around the brackets
// and the name allowed; the name runs to the last ']'); false for any other line.
bool SectionName(std::string_view text, std::string_view& name) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed[0] != '[') return false;
  const std::size_t close = trimmed.rfind(']');
  if (close == std::string_view::npos || close == 0) return false;
  name = Trim(trimmed.substr(1, close - 1));
  return true;
}

// The key of a "key=value" line and the text after the '='; false for a
// line without '='.
bool KeyAndValue(std::string_view text, std::string_view& key, std::string_view& value) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  key = Trim(text.substr(0, equals));
  value = text.substr(equals + 1);
  return true;
}

// A value as read: blanks around it dropped, then one pair of matching
// quotes around the whole.
std::string ReadValue(std::string_view raw) {
  std::string_view value = Trim(raw);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// The line break the file already uses; Windows' own for a new file.
std::string LineBreak(const std::string& content) {
  const std::size_t newline = content.find('\n');
  if (newline == std::string::npos) return "\r\n";
  return (newline > 0 && content[newline - 1] == '\r') ? "\r\n" : "\n";
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Where the sections of one reading are: the first section of each name
// (without regard to ASCII case). Made in one pass; keys are then looked for
// in their section's lines only.
struct Index {
  struct Section {
    std::size_t header;
    std::size_t end;  // lines [header + 1, end)
  };
  std::map<std::string, Section> sections;
};

Index MakeIndex(const std::string& content, const std::vector<Line>& lines) {
  Index index;
  Index::Section* current = nullptr;
  std::string_view name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!SectionName(Text(content, lines[i]), name)) continue;
    if (current != nullptr) current->end = i;
    auto inserted = index.sections.emplace(Lower(name), Index::Section{i, lines.size()});
    // A later section of a name already seen is not read.
    current = inserted.second ? &inserted.first->second : nullptr;
  }
  return index;
}

}  // namespace

struct ProfileReader::Impl {
  std::string path;
  ReadResult result = ReadResult::kMissing;
  std::string content;
  std::vector<Line> lines;
  Index index;

  void Parse() {
    lines = SplitLines(content);
    index = MakeIndex(content, lines);
  }
  const Index::Section* FindSection(const std::string& section) const {
    auto found = index.sections.find(Lower(Trim(section)));
    return found == index.sections.end() ? nullptr : &found->second;
  }
  bool FindKey(const Index::Section& section, const std::string& key, std::size_t& line) const {
    const std::string_view wanted = Trim(key);
    std::string_view stored;
    std::string_view value;
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
      if (KeyAndValue(Text(content, lines[i]), stored, value) && EqualNoCase(stored, wanted)) {
        line = i;
        return true;
      }
    }
    return false;
  }
};

ProfileReader::ProfileReader(const std::string& path) : impl_(new Impl) {
  impl_->path = path;
  if (path.empty()) return;
  std::lock_guard<std::mutex> guard(g_profile_mutex);
  impl_->result = ReadWholeFile(path, impl_->content);
  if (impl_->result == ReadResult::kOk) impl_->Parse();
}

ProfileReader::~ProfileReader() = default;

std::string ProfileReader::Read(const std::string& section, const std::string& key, const std::string& fallback,
                                std::size_t capacity) const {
  const std::string fallback_value = profile::CutToCapacity(profile::TrimDefault(fallback), capacity);
  if (impl_->result != ReadResult::kOk) return fallback_value;
  const Index::Section* found = impl_->FindSection(section);
  std::size_t line = 0;
  if (found == nullptr || !impl_->FindKey(*found, key, line)) return fallback_value;
  std::string_view stored_key;
  std::string_view raw;
  KeyAndValue(Text(impl_->content, impl_->lines[line]), stored_key, raw);
  return profile::CutToCapacity(ReadValue(raw), capacity);
}

bool ProfileReader::Write(const std::string& section, const std::string& key, const std::string& value) {
  Impl& file = *impl_;
  if (file.path.empty() || !profile::CanWrite(section, key, value)) return false;
  if (file.result == ReadResult::kFailed) return false;
  const std::string section_name = profile::TrimBlanks(section);
  const std::string key_name = profile::TrimBlanks(key);
  std::string content = file.content;
  const std::string line_break = LineBreak(content);

  const Index::Section* found = file.FindSection(section_name);
  std::size_t index = 0;
  if (found == nullptr) {
    // A last line ended by a lone CR gets the LF that completes its break.
    if (!content.empty() && content.back() == '\r') {
      content += '\n';
    } else if (!content.empty() && content.back() != '\n') {
      content += line_break;
    }
    content += "[" + section_name + "]" + line_break + key_name + "=" + value + line_break;
  } else if (file.FindKey(*found, key_name, index)) {
    // The key keeps its spelling; only its line is rewritten.
    const Line& line = file.lines[index];
    std::string_view stored_key;
    std::string_view old_value;
    KeyAndValue(Text(content, line), stored_key, old_value);
    const std::string replaced = std::string(stored_key) + "=" + value;
    if (Text(content, line) == replaced) return true;
    content.replace(line.begin, line.content_end - line.begin, replaced);
  } else {
    // A new key goes after the section's last non-blank line, before the
    // blank lines that set the next section apart.
    std::size_t last = found->header;
    for (std::size_t i = found->header + 1; i < found->end; ++i) {
      if (!Trim(Text(content, file.lines[i])).empty()) last = i;
    }
    const Line& after = file.lines[last];
    std::string insert = key_name + "=" + value + line_break;
    if (after.end == after.content_end) {
      insert = line_break + insert;  // the file's last line has no break
    } else if (after.end == after.content_end + 1 && content[after.content_end] == '\r') {
      insert = "\n" + insert;  // a last line ended by a lone CR
    }
    content.insert(after.end, insert);
  }
  std::lock_guard<std::mutex> guard(g_profile_mutex);
  if (!ReplaceFile(file.path, content)) return false;
  file.content = std::move(content);
  file.result = ReadResult::kOk;
  file.Parse();
  return true;
}

std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                              std::size_t capacity, const std::string& path) {
  return ProfileReader(path).Read(section, key, fallback, capacity);
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path) {
  return ProfileReader(path).Write(section, key, value);
}

}  // namespace platform
