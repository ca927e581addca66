// JSON forms of the tool's own block kinds (collision record, path, pipe
// label data, camera and extents requests), with the field names the
// records carry. Readers throw InputError naming the field; fields left out
// take their construction values.
#ifndef QXVANT_TOOL_BLOCK_KINDS_JSON_H_
#define QXVANT_TOOL_BLOCK_KINDS_JSON_H_

#include <string>

#include "tool/block_kinds.h"
#include "tool/json_values.h"

namespace vanthost {

OrderedJson InsectToJson(const InsectBlock& value);
OrderedJson PathToJson(const PathBlock& value);
OrderedJson PipeLabelToJson(const PipeLabelBlock& value);
OrderedJson CameraBlockToJson(const CameraBlock& value);
OrderedJson ExtentsBlockToJson(const ExtentsBlock& value);

InsectBlock InsectFromJson(const Json& object, const std::string& path);
PathBlock PathFromJson(const Json& object, const std::string& path);
PipeLabelBlock PipeLabelFromJson(const Json& object, const std::string& path);
CameraBlock CameraBlockFromJson(const Json& object, const std::string& path);
ExtentsBlock ExtentsBlockFromJson(const Json& object, const std::string& path);

}  // namespace vanthost

#endif  // QXVANT_TOOL_BLOCK_KINDS_JSON_H_
