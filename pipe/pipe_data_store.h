// CPipeDataStore: the custom pipes the CAD side sent, the host entities made
// for them, and the collision records, keyed by text in character order.
//
// One instance per module. No lock: used only on the host's event thread.
#ifndef QXVANT_PIPE_PIPE_DATA_STORE_H_
#define QXVANT_PIPE_PIPE_DATA_STORE_H_

#include <map>
#include <string>

#include "qxvant/codec/insect_info.h"
#include "platform/codepage.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"
#include "qxvant/id.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class CPipeDataStore {
 public:
  std::map<std::string, QxVant::ID, platform::TextLess> PipeObjectIds;
  std::map<std::string, Qx3DViewAPI::EntityInfo, platform::TextLess> CustomPipes;
  std::map<std::string, InsectInfo, platform::TextLess> PipeCollisions;

  bool ImportCustomPipeInfo(const Qx3DViewAPI::DataBinExtention& record);
  bool ExportCustomPipeInfo(Qx3DViewAPI::DataBinExtention& record) const;
  bool ImportPipeInsections(const Qx3DViewAPI::EntityInfo& entity);
  bool AssignPipeObjectId(const std::string& name);
  bool RemovePipe(const std::string& key);
  void Clear();

 private:
  friend class qxvant::Module;
  CPipeDataStore() = default;
};

// The module's store, created on first use.
CPipeDataStore* GetPipeDataStore();

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_DATA_STORE_H_
