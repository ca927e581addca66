#include "pipe/pipe_base_vant_cmd.h"

#include <algorithm>

#include "common/system_texts.h"
#include "module/module.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/codec/pipe_key.h"
#include "platform/codepage.h"

namespace QxVantAppAsynchCMDManager {

bool CPipeBaseVantCmd::GetCustomPipe(const std::string& name, Qx3DViewAPI::EntityInfo& entity,
                                     int /*unused*/) {
  std::string key;
  if (!GetPipeKey(name, key)) return false;
  const CPipeDataStore& store = *GetPipeDataStore();
  auto found = store.CustomPipes.find(key);
  if (found == store.CustomPipes.end()) return false;
  entity = found->second;
  return true;
}

bool CPipeBaseVantCmd::IsCustomEntity(const std::string& name) {
  const std::size_t point = platform::FindChar(name, '.');
  return point != std::string::npos && name.compare(0, point, texts::kCustomPrefix) == 0;
}

std::string CPipeBaseVantCmd::GetCustomPrefix() { return texts::kCustomPrefix; }

bool CPipeBaseVantCmd::QueryInsection(const std::string& first, const std::string& second,
                                      double firstPoint[3], double secondPoint[3], std::string& text,
                                      int /*unused*/) {
  if (firstPoint == nullptr || secondPoint == nullptr) return false;
  const std::string stated = first + "_" + second;
  const std::string reversed = second + "_" + first;
  // The usual key names the smaller pipe first; a record the CAD side stored
  // the other way round must be found too, or that pair can never be measured.
  const bool smaller_first = platform::CompareText(first, second) <= 0;
  const std::string& usual = smaller_first ? stated : reversed;
  const std::string& other = smaller_first ? reversed : stated;

  const CPipeDataStore& store = *GetPipeDataStore();
  // A record under "<second>_<first>" holds the second pipe's point first.
  // Which lookup found it says so, not the key's text: two names can give
  // one key for both orders ("a" and "a_a").
  bool swapped = !smaller_first;
  auto found = store.PipeCollisions.find(usual);
  if (found == store.PipeCollisions.end()) {
    found = store.PipeCollisions.find(other);
    swapped = smaller_first;
  }
  if (found == store.PipeCollisions.end()) return false;

  const InsectInfo& info = found->second;
  if (!info.intersects) return false;

  const double* from_first = swapped ? info.secondPoint : info.firstPoint;
  const double* from_second = swapped ? info.firstPoint : info.secondPoint;
  std::copy(from_first, from_first + 3, firstPoint);
  std::copy(from_second, from_second + 3, secondPoint);
  text = info.text;
  return true;
}

}  // namespace QxVantAppAsynchCMDManager

bool GetAsynchPipeBaseVantCmd(QxVantAppAsynchCMDManager::IVantCmd*& cmd) {
  cmd = &qxvant::Module::Get<QxVantAppAsynchCMDManager::CPipeBaseVantCmd>();
  return cmd != nullptr;
}

bool GetAsynchPipeBaseCADCmd(QxVantAppAsynchCMDManager::ICADCmd*& cmd) {
  // The module provides no CAD-side command.
  cmd = nullptr;
  return false;
}
