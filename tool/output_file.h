// Input and output of the vanthost verbs: whole files or stdin in, whole
// results out, never half-written.
//
// A result goes to an output file through a temporary file in the same folder
// that is renamed over the target once complete, so a failed run leaves the
// old file (or none). Results for stdout are built in memory first and written
// in one go. Not thread-safe (one verb per process).
#ifndef QXVANT_TOOL_OUTPUT_FILE_H_
#define QXVANT_TOOL_OUTPUT_FILE_H_

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "qxvant/codec/data_block_ext.h"

namespace vanthost {

// The largest input a verb reads: the scenario `vanthost generate` writes
// for 100 000 pipes is some 375 MB (their blocks as hex); a bigger file would
// only cost the memory and time of reading it.
inline constexpr std::size_t kMaxInputBytes = 1024u * 1024 * 1024;

// Reads the whole of `path`, or of stdin when `path` is empty or "-".
// False with `error` set when it cannot be read or holds more than
// kMaxInputBytes.
bool ReadInput(const std::string& path, std::string& content, std::string& error);

// False, with `error` set, when JSON `text` nests arrays and objects deeper
// than `limit`: checked before parsing, as the parser recurses per level.
// kMaxJsonNesting lets in the JSON of every tree the codec reads, so that a
// decoded block always encodes back: a chain of entities as deep as the
// codec goes and, in the deepest, a chain of records, two levels for each
// (an object and its children array), inside a scenario.
inline constexpr int kMaxJsonNesting = 4 * datablock::CDataBlockExt::kMaxDepth + 64;
bool CheckJsonNesting(const std::string& text, int limit, std::string& error);

// Writes `content` to `path` (atomically), or to stdout when `path` is empty
// or "-". False with `error` set on failure; the target is then unchanged.
bool WriteOutput(const std::string& path, const std::string& content, std::string& error);

// Writes the JSON text of `value` and a line break as WriteOutput writes a
// result; to a file in pieces, as it is made, so that a large report is
// never held whole in memory.
bool WriteJsonOutput(const std::string& path, const nlohmann::ordered_json& value, int indent, std::string& error);

// `message` on one line: line breaks and other control characters (from a
// file name or a field name, say) become \n, \r, \t or \xHH.
std::string OneLine(const std::string& message);
// Prints "vanthost: <message>" as one line on stderr and returns 1, the
// status of an error in the input or the run.
int ReportError(const std::string& message);

}  // namespace vanthost

#endif  // QXVANT_TOOL_OUTPUT_FILE_H_
