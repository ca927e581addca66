// The pipe command interfaces and their exported factories.
//
// IVantCmd answers questions about custom pipes from the pipe data store:
// whether an entity is a custom pipe, its stored record, and the collision
// query between two pipes. Call on the host's delivering thread.
#ifndef QXVANT_VANT_CMD_H_
#define QXVANT_VANT_CMD_H_

#include <string>

#include "qxvant/entity_records.h"
#include "qxvant/export.h"

namespace QxVantAppAsynchCMDManager {

class IVantCmd {
 public:
  virtual ~IVantCmd() = default;
  virtual bool GetCustomPipe(const std::string& name, Qx3DViewAPI::EntityInfo& entity, int unused) = 0;
  virtual bool IsCustomEntity(const std::string& name) = 0;
  virtual std::string GetCustomPrefix() = 0;
  // Points come back in the order the pipes are named.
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

#endif  // QXVANT_VANT_CMD_H_
