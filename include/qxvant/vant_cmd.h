// The pipe command interfaces and their exported factories.
//
// IVantCmd answers questions about custom pipes from the pipe data store:
// whether an entity is a custom pipe, its stored record, and the collision
// query between two pipes. Call on the host's delivering thread.
//
// The module owns the command the factory hands out: never delete it; it
// lives until the module unloads, so do not keep it beyond that.
//
//   QxVantAppAsynchCMDManager::IVantCmd* cmd = nullptr;
//   if (GetAsynchPipeBaseVantCmd(cmd) && cmd->IsCustomEntity(name)) { ... }
#ifndef QXVANT_VANT_CMD_H_
#define QXVANT_VANT_CMD_H_

#include <string>

#include "qxvant/entity_records.h"
#include "qxvant/export.h"
#include "qxvant/string_abi.h"

namespace QxVantAppAsynchCMDManager {

class IVantCmd {
 public:
  virtual ~IVantCmd() = default;
  // The stored record of the custom pipe whose entity name (Custom.A_B_7)
  // gives its pipe key; false, `entity` unchanged, when none is stored.
  virtual bool GetCustomPipe(const std::string& name, Qx3DViewAPI::EntityInfo& entity, int unused) = 0;
  // True when the text before the entity name's first '.' is "Custom".
  virtual bool IsCustomEntity(const std::string& name) = 0;
  virtual std::string GetCustomPrefix() = 0;
  // `first` and `second` are pipe handles, not entity names: the texts the
  // CAD side writes as firstPipe and secondPipe of its collision records
  // (and into each pipe's handle child, captioned 管线句柄). The record is
  // looked up under "smaller_larger" in the text order of the store; points
  // come back in the order the pipes are named. False, outputs unchanged,
  // when no record intersects. `unused` is not read (pass 0).
  virtual bool QueryInsection(const std::string& first, const std::string& second, double firstPoint[3],
                              double secondPoint[3], std::string& text, int unused) = 0;
};

// The CAD-side command; this module provides none.
class ICADCmd {
 public:
  virtual ~ICADCmd() = default;
};

}  // namespace QxVantAppAsynchCMDManager

// Stores the module's pipe command in `cmd` (creating it once); true if it exists.
QXVANT_API bool GetAsynchPipeBaseVantCmd(QxVantAppAsynchCMDManager::IVantCmd*& cmd);
// Stores null in `cmd` and answers false.
QXVANT_API bool GetAsynchPipeBaseCADCmd(QxVantAppAsynchCMDManager::ICADCmd*& cmd);

namespace QxVantAppAsynchCMDManager {
// The factories by the namespace of the exported classes as well; either name
// is the one exported function, so a call through a using-directive is not
// ambiguous.
using ::GetAsynchPipeBaseCADCmd;
using ::GetAsynchPipeBaseVantCmd;
}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_VANT_CMD_H_
