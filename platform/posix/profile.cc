// Private-profile files on POSIX, read and edited as the Windows profile
// functions do. A write changes the one line it must (or adds the key, or
// the section and the key) and leaves every other byte of the file as it was.
#include "platform/profile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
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

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return ReadResult::kFailed;
  }
  content.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return ReadResult::kFailed;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return ReadResult::kOk;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return close(fd) == 0;
}

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  // A UTF-8 byte order mark is not part of the first line's text.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < content.size()) {
    Line line{pos, pos, pos};
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) {
      line.content_end = line.end = content.size();
    } else {
      line.content_end = (end > pos && content[end - 1] == '\r') ? end - 1 : end;
      line.end = end + 1;
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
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

std::string Text(const std::string& content, const Line& line) {
  return content.substr(line.begin, line.content_end - line.begin);
}

// The name of a section header line "[name]" (blanks around the brackets
// and the name allowed; the name runs to the last ']'); false for any other line.
bool SectionName(const std::string& text, std::string& name) {
  const std::string trimmed = profile::TrimBlanks(text);
  if (trimmed.empty() || trimmed[0] != '[') return false;
  const std::size_t close = trimmed.rfind(']');
  if (close == std::string::npos || close == 0) return false;
  name = profile::TrimBlanks(trimmed.substr(1, close - 1));
  return true;
}

// The key of a "key=value" line and the text after the '='; false for a
// line without '='.
bool KeyAndValue(const std::string& text, std::string& key, std::string& value) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  key = profile::TrimBlanks(text.substr(0, equals));
  value = text.substr(equals + 1);
  return true;
}

// Lines [header + 1, end) belong to the first section called `section`.
bool FindSection(const std::string& content, const std::vector<Line>& lines, const std::string& section,
                 std::size_t& header, std::size_t& end) {
  std::string name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!SectionName(Text(content, lines[i]), name) || !EqualNoCase(name, section)) continue;
    header = i;
    end = i + 1;
    while (end < lines.size() && !SectionName(Text(content, lines[end]), name)) ++end;
    return true;
  }
  return false;
}

bool FindKey(const std::string& content, const std::vector<Line>& lines, std::size_t first, std::size_t end,
             const std::string& key, std::size_t& index, std::string& stored_key, std::string& value) {
  for (std::size_t i = first; i < end; ++i) {
    if (KeyAndValue(Text(content, lines[i]), stored_key, value) && EqualNoCase(stored_key, key)) {
      index = i;
      return true;
    }
  }
  return false;
}

// A value as read: blanks around it dropped, then one pair of matching
// quotes around the whole.
std::string ReadValue(const std::string& raw) {
  std::string value = profile::TrimBlanks(raw);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The line break the file already uses; Windows' own for a new file.
std::string LineBreak(const std::string& content) {
  const std::size_t newline = content.find('\n');
  if (newline == std::string::npos) return "\r\n";
  return (newline > 0 && content[newline - 1] == '\r') ? "\r\n" : "\n";
}

}  // namespace

std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                              std::size_t capacity, const std::string& path) {
  const std::string fallback_value = profile::CutToCapacity(profile::TrimDefault(fallback), capacity);
  if (path.empty()) return fallback_value;
  std::lock_guard<std::mutex> guard(g_profile_mutex);
  std::string content;
  if (ReadWholeFile(path, content) != ReadResult::kOk) return fallback_value;
  const std::vector<Line> lines = SplitLines(content);
  std::size_t header = 0;
  std::size_t end = 0;
  if (!FindSection(content, lines, profile::TrimBlanks(section), header, end)) return fallback_value;
  std::size_t index = 0;
  std::string stored_key;
  std::string raw;
  if (!FindKey(content, lines, header + 1, end, profile::TrimBlanks(key), index, stored_key, raw)) {
    return fallback_value;
  }
  return profile::CutToCapacity(ReadValue(raw), capacity);
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path) {
  if (path.empty() || !profile::CanWrite(section, key, value)) return false;
  const std::string section_name = profile::TrimBlanks(section);
  const std::string key_name = profile::TrimBlanks(key);
  std::lock_guard<std::mutex> guard(g_profile_mutex);
  std::string content;
  const ReadResult read = ReadWholeFile(path, content);
  if (read == ReadResult::kFailed) return false;
  if (read == ReadResult::kMissing) content.clear();
  const std::string line_break = LineBreak(content);
  const std::vector<Line> lines = SplitLines(content);

  std::size_t header = 0;
  std::size_t end = 0;
  if (!FindSection(content, lines, section_name, header, end)) {
    if (!content.empty() && content.back() != '\n') content += line_break;
    content += "[" + section_name + "]" + line_break + key_name + "=" + value + line_break;
    return WriteWholeFile(path, content);
  }

  std::size_t index = 0;
  std::string stored_key;
  std::string old_value;
  if (FindKey(content, lines, header + 1, end, key_name, index, stored_key, old_value)) {
    // The key keeps its spelling; only its line is rewritten.
    const Line& line = lines[index];
    content.replace(line.begin, line.content_end - line.begin, stored_key + "=" + value);
    return WriteWholeFile(path, content);
  }

  // A new key goes after the section's last non-blank line, before the
  // blank lines that set the next section apart.
  std::size_t last = header;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (!profile::TrimBlanks(Text(content, lines[i])).empty()) last = i;
  }
  const Line& after = lines[last];
  std::string insert = key_name + "=" + value + line_break;
  if (after.end == after.content_end) insert = line_break + insert;  // the file's last line has no break
  content.insert(after.end, insert);
  return WriteWholeFile(path, content);
}

}  // namespace platform
