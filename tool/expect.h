// The `expect` step: a check of one value of the report or the host state,
// found by JSON Pointer in {"steps": [...], "snapshots": {...}, "state": ...}.
//
//   equals  the value, compared as JSON (object member order aside)
//   count   the size of an array or an object
//   near    a number, or an array (of arrays) of numbers, within tolerance
//   exists  whether anything is at the pointer
//   lines   a text, split into lines: LF or CRLF ends alike, a final line end
//           adds no empty line (a file's text compared the same on Windows)
//
// Pure functions, thread-compatible.
#ifndef QXVANT_TOOL_EXPECT_H_
#define QXVANT_TOOL_EXPECT_H_

#include <functional>
#include <string>

#include "tool/json_values.h"
#include "tool/scenario.h"

namespace vanthost {

struct ExpectOutcome {
  bool passed = false;
  // Filled when the check fails: short JSON texts for messages, and
  // "<at>: expected ..., got ...".
  std::string expected;
  std::string actual;
  std::string message;
};

// The document {"steps": ..., "snapshots": ..., "state": ...} by its parts,
// none of them copied: `state` is called only when the pointer leads into the
// state (or is the whole document), since building it costs as much as the
// scene is large.
struct ExpectDocument {
  const OrderedJson& steps;
  const OrderedJson& snapshots;
  std::function<const OrderedJson&()> state;
};

// A number, or an array whose elements are all such values.
bool IsNumberTree(const Json& value);

// The lines of a text: split at LF, a CR before it dropped, no empty line
// after a final line end.
Json TextLines(const std::string& text);

ExpectOutcome EvaluateExpect(const ExpectStep& expect, const ExpectDocument& document);

}  // namespace vanthost

#endif  // QXVANT_TOOL_EXPECT_H_
