// The text of an ordered JSON value exactly as the library's dump(indent,
// ' ', false, replace) writes it, made faster where a report spends its
// time: strings of plain printable ASCII (the hex of blocks, names, ids) are
// copied whole instead of character by character; any other string, and
// every number, is written by the library's own serializer. Thread-safe.
#ifndef QXVANT_HOST_JSON_TEXT_WRITER_H_
#define QXVANT_HOST_JSON_TEXT_WRITER_H_

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vanthost {

// Appends the text of `value` to `out`; `indent` < 0 for the compact form.
void WriteJsonText(const nlohmann::ordered_json& value, int indent, std::string& out);

// The same, handing the text over in pieces: whenever `out` holds at least
// `piece` bytes between two values, `drain(out)` takes them and empties it.
// What is left at the end stays in `out`.
void WriteJsonText(const nlohmann::ordered_json& value, int indent, std::string& out, std::size_t piece,
                   const std::function<void(std::string&)>& drain);

}  // namespace vanthost

#endif  // QXVANT_HOST_JSON_TEXT_WRITER_H_
