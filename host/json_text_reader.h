// A reader of JSON text into the host's ordered JSON values that takes a
// string in whole runs (a scenario's blocks are hex strings of hundreds of
// megabytes, which the library's own parser copies byte by byte and then
// once more into the value). It reads what the library's parser reads, to
// the same value: object members in their order, a repeated member keeping
// the first place with the later value, integers that fit as integers,
// others through strtod.
//
// It only says whether it could read the text: for the library's message
// of where and why a text is not JSON, parse the text with the library.
// The nesting is not limited here; check it first. Thread-safe.
#ifndef QXVANT_HOST_JSON_TEXT_READER_H_
#define QXVANT_HOST_JSON_TEXT_READER_H_

#include <string>

#include <nlohmann/json.hpp>

namespace vanthost {

// True with `value` when `text` is one JSON value (with white space around
// it); false, `value` unspecified, otherwise.
bool ReadJsonText(const std::string& text, nlohmann::ordered_json& value);

}  // namespace vanthost

#endif  // QXVANT_HOST_JSON_TEXT_READER_H_
