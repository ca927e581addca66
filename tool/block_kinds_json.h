// JSON forms of the codec's pipe block kinds (collision record, path, pipe
// label data, camera and extents requests), with the field names the
// records carry. Readers throw InputError naming the field; fields left out
// take their construction values.
#ifndef QXVANT_TOOL_BLOCK_KINDS_JSON_H_
#define QXVANT_TOOL_BLOCK_KINDS_JSON_H_

#include <string>

#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_blocks.h"
#include "tool/json_values.h"

namespace vanthost {

using datablock::CameraBlock;
using datablock::ExtentsBlock;
using datablock::PathBlock;
using datablock::PipeLabelBlock;
using QxVantAppAsynchCMDManager::InsectInfo;

OrderedJson InsectToJson(const InsectInfo& value);
OrderedJson PathToJson(const PathBlock& value);
OrderedJson PipeLabelToJson(const PipeLabelBlock& value);
OrderedJson CameraBlockToJson(const CameraBlock& value);
OrderedJson ExtentsBlockToJson(const ExtentsBlock& value);

InsectInfo InsectFromJson(const Json& object, const std::string& path);
PathBlock PathFromJson(const Json& object, const std::string& path);
PipeLabelBlock PipeLabelFromJson(const Json& object, const std::string& path);
CameraBlock CameraBlockFromJson(const Json& object, const std::string& path);
ExtentsBlock ExtentsBlockFromJson(const Json& object, const std::string& path);

}  // namespace vanthost

#endif  // QXVANT_TOOL_BLOCK_KINDS_JSON_H_
