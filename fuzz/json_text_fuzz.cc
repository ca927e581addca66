// The tool's JSON reader and writer over arbitrary text, against the JSON
// library's own parser and writer: a text the reader takes, the library takes
// too, to the same value (member order, integers and numbers alike); the
// writer writes every value the library reads as the library does. What it refuses the tool hands to the
// library, so refusing more (the library reads a zero byte as the end of the
// text) costs time only.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "host/json_text_reader.h"
#include "host/json_text_writer.h"
#include "tool/output_file.h"

namespace {

// The value's text, or a mark for a value the library cannot write (a string
// that is not UTF-8 would be such a value: neither reader may make one).
std::string Dump(const nlohmann::ordered_json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::ordered_json::exception&) {
    return "<unwritable>";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The tool checks the nesting before it reads, and so does this.
  std::string error;
  if (!vanthost::CheckJsonNesting(text, vanthost::kMaxJsonNesting, error)) return 0;

  nlohmann::ordered_json fast;
  const bool read = vanthost::ReadJsonText(text, fast);
  nlohmann::ordered_json library;
  bool parsed = true;
  try {
    library = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::ordered_json::exception&) {
    parsed = false;
  }
  if (parsed) {
    // Compact and indented, whole and in small pieces.
    for (int indent : {-1, 2}) {
      std::string expected;
      try {
        expected = library.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      } catch (const nlohmann::ordered_json::exception&) {
        continue;
      }
      std::string whole;
      vanthost::WriteJsonText(library, indent, whole);
      FUZZ_CHECK(whole == expected);
      std::string joined, rest;
      vanthost::WriteJsonText(library, indent, rest, 7, [&joined](std::string& piece) {
        joined += piece;
        piece.clear();
      });
      FUZZ_CHECK(joined + rest == expected);
    }
  }
  if (read) {
    FUZZ_CHECK(parsed);
    FUZZ_CHECK(fast == library);
    FUZZ_CHECK(Dump(fast) == Dump(library));
    FUZZ_CHECK(Dump(fast) != "<unwritable>");
  }
  return 0;
}
