#include "tool/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

#include "host/json_text_writer.h"
#include "tool/tool_os.h"

namespace vanthost {
namespace {

bool IsStdStream(const std::string& path) { return path.empty() || path == "-"; }

std::string TempNameFor(const std::string& path) {
  std::random_device device;
  std::ostringstream name;
  name << path << ".tmp" << std::hex << device() << device();
  return name.str();
}

// Writes a file through a temporary file beside it, which `fill` writes and
// which then replaces `path`, so a reader never sees half a file. Nothing of
// the temporary file stays when writing fails (also by an exception from
// `fill`, which goes on).
bool ReplaceFile(const std::string& path, const std::function<void(std::ofstream&)>& fill, std::string& error) {
  const std::string temp = TempNameFor(path);
  bool written = false;
  tool_os::RemoveOnSignal(temp);
  // Whatever way this ends, the temporary file is renamed or removed.
  struct Forget {
    ~Forget() { tool_os::ForgetOnSignal(); }
  } forget;
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) {
      // The temporary file is ours; the user named the target.
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    try {
      fill(file);
    } catch (...) {
      file.close();
      std::remove(temp.c_str());
      throw;
    }
    file.flush();
    written = static_cast<bool>(file);
  }
  if (!written) {
    error = "cannot write " + path;
    std::remove(temp.c_str());
    return false;
  }
  if (!tool_os::RenameOver(temp, path)) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ReadInput(const std::string& path, std::string& content, std::string& error) {
  if (IsStdStream(path)) {
    // Blocks are bytes: the standard streams must not translate line ends.
    tool_os::SetBinaryMode(stdin);
    content.clear();
    char chunk[65536];
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
      content.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
      if (content.size() > kMaxInputBytes) {
        error = "stdin: more than " + std::to_string(kMaxInputBytes >> 20) + " MB, not read";
        content.clear();
        return false;
      }
    }
    if (std::cin.bad()) {
      error = "cannot read stdin";
      return false;
    }
    return true;
  }
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    // A folder opens as a stream on some systems and fails only when read.
    error = "cannot read " + path + ": a folder, not a file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const auto size = std::filesystem::file_size(path, code);
  if (!code && size > kMaxInputBytes) {
    error = path + ": more than " + std::to_string(kMaxInputBytes >> 20) + " MB, not read";
    return false;
  }
  try {
    if (!code) {
      // One read of the whole file (a generated scenario runs to hundreds of
      // megabytes); the stream's end is still where reading stops.
      content.resize(static_cast<std::size_t>(size));
      file.read(&content[0], static_cast<std::streamsize>(size));
      content.resize(static_cast<std::size_t>(file.gcount()));
    } else {
      content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  } catch (const std::exception& failure) {
    error = "cannot read " + path + ": " + failure.what();
    return false;
  }
  if (file.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool CheckJsonNesting(const std::string& text, int limit, std::string& error) {
  int depth = 0;
  const char* const begin = text.data();
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '"') {
      // To the closing quote, over escapes; long strings (hex blocks) are
      // crossed with memchr, not byte by byte.
      for (;;) {
        const auto* quote = static_cast<const char*>(std::memchr(begin + i + 1, '"', size - i - 1));
        if (quote == nullptr) return true;  // an open string: the parser says where
        const std::size_t end = static_cast<std::size_t>(quote - begin);
        const auto* escape = static_cast<const char*>(std::memchr(begin + i + 1, '\\', end - i - 1));
        if (escape == nullptr) {
          i = end;
          break;
        }
        i = static_cast<std::size_t>(escape - begin) + 1;  // the escaped byte, which may be a quote
        if (i + 1 >= size) return true;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        error = "not valid JSON: nested deeper than " + std::to_string(limit) + " levels at byte " +
                std::to_string(i);
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

bool WriteJsonOutput(const std::string& path, const nlohmann::ordered_json& value, int indent, std::string& error) {
  std::string text;
  if (IsStdStream(path)) {
    WriteJsonText(value, indent, text);
    text += '\n';
    return WriteOutput(path, text, error);
  }
  return ReplaceFile(
      path,
      [&](std::ofstream& file) {
        constexpr std::size_t kPiece = 1u << 20;
        const auto write = [&file](std::string& piece) {
          file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          piece.clear();
        };
        WriteJsonText(value, indent, text, kPiece, write);
        text += '\n';
        write(text);
      },
      error);
}

bool WriteOutput(const std::string& path, const std::string& content, std::string& error) {
  if (IsStdStream(path)) {
    tool_os::SetBinaryMode(stdout);
    std::cout.write(content.data(), static_cast<std::streamsize>(content.size()));
    std::cout.flush();
    if (!std::cout) {
      error = "cannot write stdout";
      return false;
    }
    return true;
  }
  return ReplaceFile(
      path, [&content](std::ofstream& file) { file.write(content.data(), static_cast<std::streamsize>(content.size())); },
      error);
}

std::string OneLine(const std::string& message) {
  std::string line;
  line.reserve(message.size());
  for (char c : message) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  return line;
}

int ReportError(const std::string& message) {
  std::cerr << "vanthost: " << OneLine(message) << "\n";
  return 1;
}

}  // namespace vanthost
