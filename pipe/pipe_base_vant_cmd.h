// CPipeBaseVantCmd: the module's pipe command. It tells custom pipes by their
// "Custom." prefix, hands out their stored records and answers the collision
// query between two pipes from the pipe data store.
//
// One instance per module (GetAsynchPipeBaseVantCmd). No state of its own;
// call on the host's delivering thread, like the store it reads.
#ifndef QXVANT_PIPE_PIPE_BASE_VANT_CMD_H_
#define QXVANT_PIPE_PIPE_BASE_VANT_CMD_H_

#include <string>

#include "qxvant/entity_records.h"
#include "qxvant/vant_cmd.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class CPipeBaseVantCmd : public IVantCmd {
 public:
  // True and a copy of the stored record when the name's pipe key is stored;
  // false with `entity` unchanged otherwise.
  bool GetCustomPipe(const std::string& name, Qx3DViewAPI::EntityInfo& entity, int unused) override;
  // True when the text before the first '.' is exactly "Custom".
  bool IsCustomEntity(const std::string& name) override;
  // "Custom", the prefix of every pipe the CAD side adds.
  std::string GetCustomPrefix() override;
  // The collision result of the two pipes, found under either order of
  // their names; the points come back in the order the pipes are named.
  // False, with the outputs unchanged, without a stored result.
  // REQUIRES: `firstPoint` and `secondPoint` each hold 3 doubles.
  bool QueryInsection(const std::string& first, const std::string& second, double firstPoint[3],
                      double secondPoint[3], std::string& text, int unused) override;

 private:
  friend class qxvant::Module;
  CPipeBaseVantCmd() = default;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_BASE_VANT_CMD_H_
