// Sequences of what a host and the CAD side do to the module: entry codes,
// CAD exchanges to every listener, every application event, and the host's
// own changes (camera, scene models, mouse selection, clock, settings file).
// The bytes choose each next operation and its small arguments from a fixed
// menu; payload blocks are partly taken from the bytes as they are. After
// every operation:
// - nothing the plug-in handed the host is NaN or infinite (entity
//   vertices, texts, transforms, the camera);
// - the host's entity, material, texture and companion lists name no id
//   twice, every id the plug-in keeps is still there, and, as long as no
//   host block without the entity interface was handed over, every label
//   object the host holds is one the plug-in keeps (none leaked by a clear,
//   a delete or a rebuild);
// - a query drains at most 101 records;
// - the host objects stay within a fixed multiple of the bytes read so far
//   (beyond the one path that the arrow cap bounds).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "fuzz/fuzz_support.h"
#include "host/cad_exchange.h"
#include "host/reference_host.h"
#include "label/pipe_label_mng.h"
#include "module/module.h"
#include "pipe/pipe_data_store.h"
#include "platform/guid.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/data_block_file.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_blocks.h"
#include "qxvant/entry.h"
#include "qxvant/message_ids.h"

namespace {

using namespace QxVantAppAsynchCMDManager;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// A sequence is at most this long: each input runs in well under a second.
constexpr int kMaxOperations = 300;
// Host objects per byte read, beyond what one shown path may hold: per
// arrow two marks (texture, material, companion, entity) and two pieces
// (material, companion, entity), at most 10000 arrows.
constexpr std::size_t kObjectsPerByte = 64;
constexpr std::size_t kPathAllowance = 14 * 10000 + 64;

// The input as a stream of small choices; past its end every choice is 0.
class Choices {
 public:
  Choices(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::size_t Below(std::size_t n) { return Byte() % n; }
  bool Done() const { return at_ >= size_; }
  std::size_t Read() const { return at_; }
  std::vector<uint8_t> Bytes(std::size_t most) {
    const std::size_t n = std::min<std::size_t>(Below(most + 1), size_ - at_);
    std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + n);
    at_ += n;
    return bytes;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Coordinates: ordinary, zero, tiny and near the largest double.
constexpr double kValues[] = {0, 1, -1, 10, 2.5, -7, 50, 1e-9, 0.3, 1e300, -1e300, 5e-324, 4, -20, 100, 3};
double Value(Choices& in) { return kValues[in.Below(sizeof kValues / sizeof kValues[0])]; }
datablock::Point PointOf(Choices& in) { return {Value(in), Value(in), Value(in)}; }

const char* const kSettings[] = {
    "",
    "[Label]\nShowPipeLabel=1\nShowDistance=1000\n",
    "[Label]\nShowPipeLabel=1\nShowDistance=30\n[Text]\nHeight=0\n",
    "[Label]\nShowPipeLabel=1\nShowDistance=1e308\n[ArrowData]\nTotalLength=0\nSpaceLength=0\n",
    "[Label]\nShowPipeLabel=1\nShowDistance=200\n[ArrowData]\nTotalLength=-3\nSpaceLength=5\nLengthScale=1e308\n",
    "[Label]\nShowPipeLabel=0\n",
    "[Label]\nShowPipeLabel=1\nShowDistance=nan\n[Text]\nHeight=1e308\n",
    "[Label]\nShowPipeLabel=1\nShowDistance=500\n[Distance]\nArrowTextDistance=1e308\nPathArrowPipeDistance=-1\n",
};
constexpr std::size_t kSettingsCount = sizeof kSettings / sizeof kSettings[0];

std::vector<uint8_t> StringBlock(const std::string& text) {
  datablock::CDataBlockFile out;
  out.WriteString(text);
  return out.TakeBytes();
}

DataBinExtention Child(const std::string& caption, std::vector<uint8_t> block) {
  DataBinExtention child;
  child.caption = caption;
  child.blocks.push_back(std::move(block));
  return child;
}

std::string KeyOf(std::size_t k) { return std::to_string(k + 1); }
std::string HandleOf(std::size_t k) { return "H" + KeyOf(k); }
constexpr std::size_t kKeys = 5;

// A pipe entity as the CAD side sends it (name "X_Y_<key>"): its handle,
// its label data and its path, and maybe a collision record; with `raw`, the
// label or path block comes from the input as it is.
EntityInfo Pipe(Choices& in, bool raw) {
  const std::size_t k = in.Below(kKeys);
  EntityInfo pipe;
  pipe.name = "X_Y_" + KeyOf(k);
  const uint8_t shape = in.Byte();
  DataBinExtention& data = pipe.customData;
  data.caption = (shape & 1) != 0 ? "other" : texts::kPipeExtensionData;
  data.children.push_back(Child(texts::kPipeHandle, StringBlock(HandleOf(k))));
  const char* kinds[] = {texts::kOrdinaryPipe, texts::kGravityPipe, texts::kPressurePipe, "none"};
  datablock::PipeLabelBlock label;
  label.text = (shape & 2) != 0 ? "DN100 \xB9\xDC" : "";
  label.axisPoints = {PointOf(in)};
  label.labelPoints = {PointOf(in)};
  label.directions = {PointOf(in)};
  std::vector<uint8_t> label_block;
  datablock::EncodePipeLabel(label, label_block);
  if (raw && (shape & 4) != 0) label_block = in.Bytes(96);
  data.children.push_back(Child(kinds[(shape >> 3) & 3], label_block));
  datablock::PathBlock path;
  path.baseOffset = Value(in);
  const std::size_t points = in.Below(4);
  for (std::size_t i = 0; i < points; ++i) path.points.push_back(PointOf(in));
  std::vector<uint8_t> path_block;
  datablock::EncodePath(path, path_block);
  if (raw && (shape & 4) == 0) path_block = in.Bytes(96);
  if ((shape & 32) == 0) data.children.push_back(Child(texts::kPipePath, path_block));
  if ((shape & 64) != 0) {
    InsectInfo insect;
    insect.firstPipe = HandleOf(k);
    insect.secondPipe = HandleOf(in.Below(kKeys));
    insect.intersects = (shape & 128) == 0;
    for (int a = 0; a < 3; ++a) {
      insect.firstPoint[a] = Value(in);
      insect.secondPoint[a] = Value(in);
    }
    insect.text = "\xBE\xBB\xBE\xE0 1.5m";
    std::vector<uint8_t> block;
    EncodeInsectInfo(insect, block);
    DataBinExtention child = Child(texts::kCollisionCaption, block);
    child.type = texts::kPipeInsectionType;
    data.children.push_back(child);
  }
  return pipe;
}

class Sequence {
 public:
  Sequence(const uint8_t* data, std::size_t size) : in_(data, size) {}
  ~Sequence() {
    host_.DetachPlugin();
    qxvant::Module::Reset();
  }

  void Run() {
    qxvant::Module::Reset();
    host_.SetMouseSelection(std::nullopt);
    FUZZ_CHECK(host_.AttachPlugin({&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks}));
    // The settings as the module reads them when its label manager is made,
    // from a folder of this process's own.
    WriteSettings(kSettings[in_.Below(kSettingsCount)]);
    CPipeLabelMng& labels = CPipeLabelMng::GetInstance();
    labels.SetModuleDirectory(Folder() + "/module");
    labels.LoadSettings();
    // Most sequences start from a bound module, as a host starts.
    if ((in_.Byte() & 7) != 0) {
      FUZZ_CHECK(host_.CallEntry(3));
      FUZZ_CHECK(host_.CallEntry(1));
    }
    for (int i = 0; i < kMaxOperations && !in_.Done(); ++i) {
      Operate();
      Check();
    }
  }

 private:
  static const std::string& Folder() {
    static const std::string folder = [] {
      const std::string path = "/tmp/qxvant-host-sequence-" + std::to_string(getpid());
      std::filesystem::create_directories(path + "/module");
      std::filesystem::create_directories(path + "/Data");
      return path;
    }();
    return folder;
  }
  static void WriteSettings(const std::string& text) {
    std::ofstream(Folder() + "/Data/" + texts::kSettingsFileName, std::ios::binary | std::ios::trunc) << text;
  }

  void Operate() {
    switch (in_.Below(17)) {
      case 0: return Entry();
      case 1: return AddPipes(false);
      case 2: return AddPipes(true);
      case 3: return DeletePipes();
      case 4: return Camera(ID_PIPE_SET_EXTENTS, 9);
      case 5: return Camera(ID_PIPE_SET_CAMERA, 6);
      case 6: return Cad(ID_REQ_CUSTOM_DATA, ID_PIPE_QUERY_INSECTION,
                         StringBlock(HandleOf(in_.Below(kKeys)) + "_" + HandleOf(in_.Below(kKeys))));
      case 7: return RawExchange();
      case 8: return Query();
      case 9: return Event();
      case 10: return Pick();
      case 11: return HitTest();
      case 12: return MoveView();
      case 13: return Clock();
      case 14: return ChangeScene();
      case 15: return WriteSettings(kSettings[in_.Below(kSettingsCount)]);
      default: return Event();
    }
  }

  void Entry() {
    static const int32_t kCodes[] = {3, 1, 2, 4, 0, 5, -1, 3};
    const std::size_t which = in_.Below(sizeof kCodes / sizeof kCodes[0]);
    if (which == 7) {
      // A host block with some interfaces missing, or none at all.
      const uint8_t missing = in_.Byte();
      vanthost::InterfaceSelection selection;
      selection.document = (missing & 1) == 0;
      selection.scene = (missing & 2) == 0;
      selection.view = (missing & 4) == 0;
      selection.entities = (missing & 8) == 0;
      selection.messages = (missing & 16) == 0;
      selection.modelData = (missing & 32) == 0;
      selection.entry8 = (missing & 64) == 0;
      host_.SetInterfaces(selection);
      const bool null_block = (missing & 128) != 0;
      host_.CallEntry(3, nullptr, null_block);
      // From a block without the entity interface on (this one, or the next
      // entry 3, which hands over the same selection), the clears forget
      // what they could not delete, as they forget whatever the host
      // answers: the host may then hold label objects nobody keeps.
      if (!selection.entities) entities_withheld_ = true;
      return;
    }
    int32_t value = 0;
    const bool result = host_.CallEntry(kCodes[which], &value);
    if (kCodes[which] == 4) FUZZ_CHECK(result && value == 116);
  }

  // An exchange as the CAD side builds it, delivered as a command message.
  void Cad(const QxVant::ID& kind, const QxVant::ID& address, std::vector<uint8_t> block) {
    DataBinExtention payload;
    payload.caption = "payload";
    payload.blocks.push_back(std::move(block));
    DataBinExtention exchange = vanthost::CadExchange(kind, address, std::move(payload));
    host_.Messages().DeliverCommand(exchange);
  }

  void AddPipes(bool raw) {
    EntityInfo request;
    const std::size_t count = 1 + in_.Below(3);
    for (std::size_t i = 0; i < count; ++i) request.children.push_back(Pipe(in_, raw));
    datablock::CDataBlockExt out;
    FUZZ_CHECK(out.WriteEntity(request));
    const bool notify = (in_.Byte() & 7) == 0;
    Cad(notify ? ID_REQ_NOTIFY : ID_REQ_CUSTOM_DATA, ID_PIPE_ADD_ENTITY, out.TakeBytes());
  }

  void DeletePipes() {
    std::vector<std::string> keys;
    const std::size_t count = in_.Below(4);
    for (std::size_t i = 0; i < count; ++i) keys.push_back(KeyOf(in_.Below(kKeys + 1)));
    datablock::CDataBlockExt out;
    FUZZ_CHECK(out.WriteStringList(keys));
    Cad(ID_REQ_CUSTOM_DATA, ID_PIPE_DEL_ENTITY, out.TakeBytes());
  }

  void Camera(const QxVant::ID& address, int doubles) {
    datablock::CDataBlockFile out;
    for (int i = 0; i < doubles; ++i) out.WriteDouble(Value(in_));
    Cad(ID_REQ_CUSTOM_DATA, address, out.TakeBytes());
  }

  // Fuzzed bytes to any address under any kind.
  void RawExchange() {
    const QxVant::ID addresses[] = {ID_PIPE_ADD_ENTITY, ID_PIPE_DEL_ENTITY, ID_PIPE_SET_EXTENTS, ID_PIPE_SET_CAMERA,
                                    ID_PIPE_QUERY_INSECTION, QxVant::ID(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)};
    const QxVant::ID kinds[] = {ID_REQ_CUSTOM_DATA, ID_REQ_NOTIFY, ID_REQ_QUERY, QxVant::ID()};
    const QxVant::ID address = addresses[in_.Below(6)];
    const QxVant::ID kind = kinds[in_.Below(4)];
    Cad(kind, address, in_.Bytes(160));
  }

  void Query() {
    DataBinExtention answer;
    answer.id = ID_REPLY_DONE;
    DataBinExtention exchange;
    exchange.children = {vanthost::CadRequestEnvelope(ID_REQ_QUERY), answer};
    host_.Messages().DeliverCommand(exchange);
    FUZZ_CHECK(exchange.children.size() == 2);
    FUZZ_CHECK(exchange.children[1].children.size() <= 101);
  }

  void Event() {
    static const uint32_t kEvents[] = {
        kEventPeriodic,     kEventViewChanged,    kEventPick,         kEventClearStore,
        kEventClearStore2,  kEventRegisterTypes,  kEventUnregisterTypes, kEventLoadDocument,
        kEventSaveDocument, kEventReloadSettings, kEventSceneScan,    kEventPickModeOn,
        kEventPickModeOffClear, kEventPickModeOff, kMessageAddEntity, 0x60000002,
        kEventHitTest,      kMessageDelEntity};
    const uint32_t code = kEvents[in_.Below(sizeof kEvents / sizeof kEvents[0])];
    if (code == kMessageDelEntity) {
      // The delete message carries its key (sometimes none, as a broken host would).
      std::string key = KeyOf(in_.Below(kKeys + 1));
      host_.Messages().DeliverEvent(code, (in_.Byte() & 7) == 0 ? nullptr : &key);
      return;
    }
    host_.Messages().DeliverEvent(code, nullptr);
  }

  void Pick() {
    const uint8_t how = in_.Byte();
    std::optional<std::string> name;
    const std::string key = KeyOf(in_.Below(kKeys));
    switch (how % 5) {
      case 0: name = std::string(texts::kScenePipeNode) + ".Custom.X_Y_" + key; break;
      case 1: name = std::string(texts::kScenePipeNode) + ".M_N_" + key; break;
      case 2: name = std::string(texts::kScenePipeNode) + "."; break;
      case 3: name = "Custom.X_Y_" + key; break;
      default: break;
    }
    host_.SetMouseSelection(name);
    host_.Messages().DeliverEvent(kEventPick, nullptr);
  }

  void HitTest() {
    Qx3DViewAPI::HitTestRequest request;
    for (int a = 0; a < 3; ++a) {
      request.origin[a] = Value(in_);
      request.direction[a] = Value(in_);
    }
    const std::size_t count = 1 + in_.Below(3);
    for (std::size_t i = 0; i < count; ++i) {
      Qx3DViewAPI::HitCandidate candidate;
      candidate.name = ((in_.Byte() & 1) != 0 ? "Custom.X_Y_" : "Other.X_Y_") + KeyOf(in_.Below(kKeys));
      candidate.pending = 1;
      request.candidates.push_back(candidate);
    }
    host_.Messages().DeliverEvent(kEventHitTest, &request);
    for (const Qx3DViewAPI::HitCandidate& candidate : request.candidates) {
      if (candidate.hit != 0 && std::isfinite(candidate.hitPoint[0]) && std::isfinite(candidate.hitPoint[1]) &&
          std::isfinite(candidate.hitPoint[2])) {
        FUZZ_CHECK(std::isfinite(candidate.distance));
      }
    }
  }

  void MoveView() {
    Qx3DViewAPI::HostCamera camera = host_.View().Camera();
    const datablock::Point eye = PointOf(in_);
    const datablock::Point look = PointOf(in_);
    camera.eye = {eye[0], eye[1], eye[2]};
    camera.lookAt = {look[0], look[1], look[2]};
    if ((in_.Byte() & 1) != 0) camera.up = {Value(in_), Value(in_), Value(in_)};
    host_.View().PlaceCamera(camera);
    host_.Messages().DeliverEvent(kEventViewChanged, nullptr);
  }

  void Clock() {
    static const uint32_t kSteps[] = {0, 1, 100, 499, 500, 501, 600, 5000, 0xFFFFFF00u};
    host_.AdvanceClock(kSteps[in_.Below(sizeof kSteps / sizeof kSteps[0])]);
  }

  // The host's own scene changes: a model added or replaced under the pipe
  // node, models removed, the origin offset moved.
  void ChangeScene() {
    const uint8_t how = in_.Byte();
    switch (how % 4) {
      case 0:
      case 1: {
        EntityInfo model = Pipe(in_, how % 4 == 1);
        if ((how & 4) != 0) model.name = "Custom." + model.name;
        host_.Scene().AddModel(std::move(model));
        break;
      }
      case 2: {
        const std::string key = KeyOf(in_.Below(kKeys));
        host_.Scene().PipeNode().RemoveModelsNamed("Custom.X_Y_" + key);
        host_.Scene().PipeNode().RemoveModelsNamed("X_Y_" + key);
        break;
      }
      default:
        host_.Scene().SetOriginOffset({Value(in_), Value(in_), Value(in_)});
        break;
    }
  }

  // ---- The properties.

  static bool Finite(const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(v[i])) return false;
    }
    return true;
  }
  static bool Finite(const Qx3DViewAPI::VertexInfo& v) {
    return Finite(v.position, 3) && Finite(v.normal, 3) && std::isfinite(v.u) && std::isfinite(v.v);
  }
  static bool Finite(const EntityInfo& entity) {
    for (const Qx3DViewAPI::MeshInfo& mesh : entity.meshes) {
      for (const auto& chunk : mesh.vertexChunks) {
        for (const Qx3DViewAPI::VertexInfo& v : chunk) {
          if (!Finite(v)) return false;
        }
      }
    }
    for (const Qx3DViewAPI::TriangleInfo& t : entity.triangles) {
      for (const Qx3DViewAPI::VertexInfo& v : t.vertices) {
        if (!Finite(v)) return false;
      }
    }
    for (const Qx3DViewAPI::TextInfo& text : entity.texts) {
      if (!Finite(text.position, 3) || !Finite(text.direction, 3) || !Finite(text.normal, 3) ||
          !std::isfinite(text.height)) {
        return false;
      }
    }
    for (const EntityInfo& child : entity.children) {
      if (!Finite(child)) return false;
    }
    return true;
  }

  // Any fixed order: the two halves as numbers (a memcmp here would be
  // traced by the fuzzer at every comparison of a sort of a path's many
  // thousands of objects).
  static bool Before(const QxVant::ID& a, const QxVant::ID& b) {
    uint64_t x[2];
    uint64_t y[2];
    static_assert(sizeof x == sizeof a, "an ID is 16 bytes");
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
  }
  static std::vector<QxVant::ID> Sorted(std::vector<QxVant::ID> ids) {
    std::sort(ids.begin(), ids.end(), Before);
    return ids;
  }
  static bool NoTwice(const std::vector<QxVant::ID>& sorted) {
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  }
  static bool Holds(const std::vector<QxVant::ID>& sorted, const QxVant::ID& id) {
    return std::binary_search(sorted.begin(), sorted.end(), id, Before);
  }
  template <typename Records>
  static std::vector<QxVant::ID> IdsOf(const Records& records) {
    std::vector<QxVant::ID> ids;
    for (const auto& record : records) ids.push_back(record.id);
    return Sorted(std::move(ids));
  }

  void Check() {
    const vanthost::HostEntities& entities = host_.Entities();
    for (const vanthost::EntityRecord& entity : entities.Entities()) {
      for (const Qx3DViewAPI::VertexInfo& v : entity.primitive.vertices) FUZZ_CHECK(Finite(v));
      FUZZ_CHECK(Finite(entity.mesh));
      if (entity.transform) FUZZ_CHECK(Finite(entity.transform->m, 16));
    }
    const Qx3DViewAPI::HostCamera& camera = host_.View().Camera();
    FUZZ_CHECK(Finite(&camera.eye.x, 1) && Finite(&camera.eye.y, 1) && Finite(&camera.eye.z, 1));
    FUZZ_CHECK(Finite(&camera.lookAt.x, 1) && Finite(&camera.lookAt.y, 1) && Finite(&camera.lookAt.z, 1));
    FUZZ_CHECK(Finite(&camera.up.x, 1) && Finite(&camera.up.y, 1) && Finite(&camera.up.z, 1));
    FUZZ_CHECK(std::isfinite(camera.fov));

    const std::size_t objects = entities.Entities().size() + entities.Materials().size() +
                                entities.Textures().size() + entities.Companions().size();
    CrossCheck(objects);
  }

  // The lists against each other. Skipped while a path of many thousands of
  // arrows is shown (far beyond what any other state holds): sorting its
  // objects after each of a few hundred operations would make the input
  // slow, and the same code keeps the lists of a short path.
  void CrossCheck(std::size_t objects) {
    constexpr std::size_t kMostCrossChecked = 20000;
    const vanthost::HostEntities& entities = host_.Entities();
    const CPipeLabelMng& labels = CPipeLabelMng::GetInstance();
    const std::size_t path_objects = labels.PathLabelEntities.size() + labels.PathLabelMaterials.size() +
                                     labels.PathLabelTextures.size() + labels.PathLabelCompanions.size();
    FUZZ_CHECK(path_objects <= kPathAllowance);
    FUZZ_CHECK(objects - std::min(objects, path_objects) <= kObjectsPerByte * in_.Read() + 64);
    if (objects > kMostCrossChecked) return;

    const std::vector<QxVant::ID> entity_ids = IdsOf(entities.Entities());
    const std::vector<QxVant::ID> material_ids = IdsOf(entities.Materials());
    const std::vector<QxVant::ID> texture_ids = IdsOf(entities.Textures());
    const std::vector<QxVant::ID> companion_ids = Sorted(entities.Companions());
    FUZZ_CHECK(NoTwice(entity_ids) && NoTwice(material_ids) && NoTwice(texture_ids) && NoTwice(companion_ids));

    // What the plug-in keeps is there; the label objects there are kept.
    const auto kept = [](std::vector<QxVant::ID> pipe, const std::vector<QxVant::ID>& path,
                         const std::vector<QxVant::ID>& pair) {
      pipe.insert(pipe.end(), path.begin(), path.end());
      pipe.insert(pipe.end(), pair.begin(), pair.end());
      return Sorted(std::move(pipe));
    };
    const auto all_held = [](const std::vector<QxVant::ID>& ids, const std::vector<QxVant::ID>& by) {
      for (const QxVant::ID& id : ids) FUZZ_CHECK(Holds(by, id));
    };
    const std::vector<QxVant::ID> kept_entities =
        kept(labels.PipeLabelEntities, labels.PathLabelEntities, labels.PairLabelEntities);
    const std::vector<QxVant::ID> kept_materials =
        kept(labels.PipeLabelMaterials, labels.PathLabelMaterials, labels.PairLabelMaterials);
    const std::vector<QxVant::ID> kept_textures =
        kept(labels.PipeLabelTextures, labels.PathLabelTextures, labels.PairLabelTextures);
    const std::vector<QxVant::ID> kept_companions =
        kept(labels.PipeLabelCompanions, labels.PathLabelCompanions, labels.PairLabelCompanions);
    for (const PipeLabelInfo& label : labels.PipeLabels) all_held(label.EntityIds, entity_ids);
    for (const auto& [key, id] : GetPipeDataStore()->PipeObjectIds) FUZZ_CHECK(Holds(entity_ids, id));
    all_held(kept_entities, entity_ids);
    all_held(kept_materials, material_ids);
    all_held(kept_textures, texture_ids);
    all_held(kept_companions, companion_ids);
    if (entities_withheld_) return;
    // Named entities stand for registered pipes, which a store clear leaves
    // to the host; every primitive and mesh entity is a label piece.
    for (const vanthost::EntityRecord& entity : entities.Entities()) {
      if (entity.kind != vanthost::EntityKind::kNamed) FUZZ_CHECK(Holds(kept_entities, entity.id));
    }
    all_held(material_ids, kept_materials);
    all_held(texture_ids, kept_textures);
    const QxVant::ID group = QxVant::IdFromText(ID_CUSTOM_PIPE_GROUP);
    for (const QxVant::ID& id : companion_ids) FUZZ_CHECK(id == group || Holds(kept_companions, id));
  }

  Choices in_;
  vanthost::ReferenceHost host_;
  bool entities_withheld_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Sequence sequence(data, size);
  sequence.Run();
  return 0;
}
