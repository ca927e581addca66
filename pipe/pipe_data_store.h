// CPipeDataStore: the custom pipes the CAD side sent, the host entities made
// for them, and the collision records, keyed by text in character order.
//
// One instance per module. No lock: used only on the host's event thread.
#ifndef QXVANT_PIPE_PIPE_DATA_STORE_H_
#define QXVANT_PIPE_PIPE_DATA_STORE_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "qxvant/codec/insect_info.h"
#include "platform/codepage.h"
#include "platform/text_order.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"
#include "qxvant/id.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class CPipeDataStore {
 public:
  // By pipe key: the host's named entity made for each pipe of the scene.
  std::map<std::string, QxVant::ID, platform::TextLess> PipeObjectIds;
  // By pipe key: the entity record the CAD side sent (or the document held).
  std::map<std::string, Qx3DViewAPI::EntityInfo, platform::TextLess> CustomPipes;
  // By collision key: "<firstPipe>_<secondPipe>" as the record names them.
  std::map<std::string, InsectInfo, platform::TextLess> PipeCollisions;

  using PipeNode = decltype(CustomPipes)::node_type;

  // Pipes on their way into the store, each under its key in a map node of
  // its own, made while the caller has the pipe at hand; AddPipes then only
  // links the nodes. Room for the whole batch, its sorting and its records
  // is made at once, before the caller starts on the pipes.
  class PipeBatch {
   public:
    // Room for `capacity` entries.
    explicit PipeBatch(std::size_t capacity);
    // Adds `pipe` under `key` as the batch's next entry.
    void Add(std::string&& key, Qx3DViewAPI::EntityInfo&& pipe);
    std::size_t size() const { return nodes_.size(); }
    // The pipe of entry `i` while the batch still holds it (the store did
    // not take it), else null.
    Qx3DViewAPI::EntityInfo* Held(std::size_t i) { return nodes_[i].empty() ? nullptr : &nodes_[i].mapped(); }

   private:
    friend class CPipeDataStore;
    std::vector<PipeNode> nodes_;
    platform::TextOrder keys_;
    std::vector<Qx3DViewAPI::EntityInfo*> records_;
  };

  // While one lives, a record of CustomPipes that the store drops or
  // replaces is kept whole (in no map) until the last one goes: the add
  // listener's messages carry stored records, and a listener of one of them
  // may change the store before the others have read theirs.
  class KeepRecords {
   public:
    explicit KeepRecords(CPipeDataStore& store) : store_(store) { ++store_.keepers_; }
    ~KeepRecords();
    KeepRecords(const KeepRecords&) = delete;
    KeepRecords& operator=(const KeepRecords&) = delete;

   private:
    CPipeDataStore& store_;
  };

  // Stores the batch's pipes under their keys, as inserting them one after
  // the other would: a later pipe of a key replaces an earlier one. One
  // ordered walk of the map instead of a search per pipe. Returns, for each
  // entry of `batch` in order, the record that holds its pipe now: the
  // stored one, or where a later pipe of the batch took its key the one the
  // batch still holds. The list is the batch's and lives as long as it does.
  // REQUIRES: `batch` was not given to AddPipes before.
  const std::vector<Qx3DViewAPI::EntityInfo*>& AddPipes(PipeBatch& batch);
  // Adds the pipes and collision records of a document record (type
  // CustomPipeInfo) to CustomPipes and PipeCollisions, a later one of a key
  // replacing an earlier; blocks that do not decode, and pipes without a key,
  // are skipped. Pipes need the host's model data to decode. False, with
  // nothing changed, for a record of another type.
  bool ImportCustomPipeInfo(const Qx3DViewAPI::DataBinExtention& record);
  // Fills `record` with the document form of the store: caption and type,
  // one block per pipe (encoded by the host's model data; none without it)
  // and one child of collision records. Appends to what `record` holds.
  // Always true.
  bool ExportCustomPipeInfo(Qx3DViewAPI::DataBinExtention& record) const;
  // Stores the collision records of a scene entity's pipe collision
  // children. False at the first damaged block; the records before it stay.
  bool ImportPipeInsections(const Qx3DViewAPI::EntityInfo& entity);
  // Makes the host's named entity for the scene pipe `name` (and the custom
  // pipe group's companion once per scene); a key seen before gets its
  // entity made again under the same ID. False without host entities, for a
  // name without a pipe key, or when the host fails.
  bool AssignPipeObjectId(const std::string& name);
  // Deletes the host entity of `key` and forgets it and its record; a key
  // with no host entity keeps its record and answers true. False without
  // host entities.
  bool RemovePipe(const std::string& key);
  // Forgets every pipe, entity ID and collision record (the host's objects
  // stay).
  void Clear();

 private:
  friend class qxvant::Module;
  CPipeDataStore() = default;

  using PipeAt = decltype(CustomPipes)::iterator;
  // Puts the pipe of `node` in the place of `stored`'s and returns where it
  // is now. Without keepers the record takes the value (`node` keeps its
  // emptied value), else a kept record gives way to `node` itself.
  PipeAt ReplacePipe(PipeAt stored, PipeNode& node);
  // Takes `stored` out of CustomPipes, kept while keepers live.
  void DropPipe(PipeAt stored);

  int keepers_ = 0;
  std::vector<PipeNode> kept_;
};

// The module's store, created on first use.
CPipeDataStore* GetPipeDataStore();

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_DATA_STORE_H_
