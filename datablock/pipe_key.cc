#include "qxvant/codec/pipe_key.h"

#include <vector>

#include "platform/codepage.h"

namespace QxVantAppAsynchCMDManager {

namespace {

constexpr char kBlockEntityMark[] = ".BlockEntity";

// The text before the last '.', or the text itself when it has none.
void CutAtLastPoint(std::string& text) {
  const std::size_t point = platform::FindLastChar(text, '.');
  if (point != std::string::npos) text.erase(point);
}

}  // namespace

bool GetPipeKey(const std::string& name, std::string& key) {
  std::string text = name;
  // A block entity is named "<pipe>.BlockEntity.<n>": drop the two trailing
  // components to reach the pipe's own name.
  if (platform::FindText(text, kBlockEntityMark) != std::string::npos) {
    CutAtLastPoint(text);
    CutAtLastPoint(text);
  }

  const std::size_t point = platform::FindLastChar(text, '.');
  const std::string component = point == std::string::npos ? text : text.substr(point + 1);
  if (component.empty()) return false;

  // Walking characters keeps a '_' trail byte (as in B4 5F) inside its field.
  const std::vector<std::string> fields = platform::SplitChars(component, '_');
  if (fields.size() < 3) return false;
  key = fields[2];
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
