// The pipe services against a plain model of the pipe store, driven by a
// seeded random run of add and delete exchanges, document imports and
// exports, collision lists of scene pipes, host entities made and removed,
// and collision and pipe queries. Every host call the module makes is
// recorded (messages posted with their fields and data, named entities,
// companions, deletions, scene models removed) and held, with the whole
// store after each step, to what the model says.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pipe/pipe_base_vant_cmd.h"
#include "pipe/pipe_data_store.h"
#include "pipe/pipe_listeners.h"
#include "pipe_host_fixture.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_key.h"
#include "qxvant/message_ids.h"
#include "tests/datablock/reference_codec.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using reference_codec::Bytes;

// Texts in order of their characters: a single byte is its value, a lead
// byte and its trail are lead * 256 + trail, a text that ends first is less.
std::vector<int> Units(const std::string& text) {
  std::vector<int> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    // A lead byte at the very end has no trail and counts as a single byte. The pair B4 5F becomes
    // 180 * 256 + 95 = 46175. The smallest pair value is 33024, so a two-byte character sorts
    // after each single byte and the two kinds cannot be confused.
    if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) {
      units.push_back(b * 256 + static_cast<uint8_t>(text[i + 1]));
      i += 2;
    } else {
      units.push_back(b);
      ++i;
    }
  }
  return units;
}
struct UnitLess {
  // Comparing the unit vectors puts a text before its own extensions. The model's maps must order
  // keys as the store's maps do, because ExpectSameEntries walks both side by side.
  bool operator()(const std::string& a, const std::string& b) const { return Units(a) < Units(b); }
};

// The encoded bytes serve as the image of an entity: two entities count as equal when the plain
// writer gives the same bytes for both.
Bytes EntityBytes(const EntityInfo& entity) {
  reference_codec::Writer w;
  w.Entity(entity);
  return w.bytes;
}
Bytes InsectBytes(const InsectInfo& info) {
  reference_codec::Writer w;
  w.Insect(info);
  return w.bytes;
}

// Holds copies instead of the message's data pointer, so the steps can compare the contents after
// the exchange is over.
struct Posted {
  QxVant::ID messageId;
  QxVant::ID targetId;
  std::string senderName;
  int32_t number;
  uint32_t eventCode;
  std::vector<uint32_t> codes;
  Bytes entity;     // an add message's entity, encoded
  std::string key;  // a delete message's key
};

// Copies what each message carries while it is posted.
class RecordingMessages : public QxVant::APP::IHostMessageSystem {
 public:
  // The data pointer has no type of its own, and the event code decides what it points to: an
  // entity for an add, a key text for a delete. Nothing is passed on to listeners, which is why
  // DeleteStep carries out the removals itself.
  bool PostMessage(const QxVant::APP::System::HostMessage& m, int32_t& result) override {
    Posted p{m.messageId, m.targetId, m.senderName, m.number, m.eventCode, m.codes, {}, {}};
    if (m.eventCode == 0xB0000001u) p.entity = EntityBytes(*static_cast<const EntityInfo*>(m.data));
    if (m.eventCode == 0xB0000002u) p.key = *static_cast<const std::string*>(m.data);
    posted.push_back(p);
    result = 0;
    return true;
  }
  bool AddRegistration(const QxVant::APP::System::ListenerRegistration&) override { return true; }
  bool RemoveRegistration(const QxVant::ID&) override { return true; }
  std::vector<Posted> posted;
};

// Logs the calls of the store on the host's entities, in order.
class LoggingEntities : public vanthost::HostEntities {
 public:
  bool HasCompanion(const QxVant::ID& id) override {
    // Questions the host asks itself while making a companion are left out, so the log has only
    // the calls of the store.
    if (!inside_host_) log.push_back("has " + QxVant::IdToText(id));
    return vanthost::HostEntities::HasCompanion(id);
  }
  bool CreateCompanion(QxVant::ID& id, int32_t n) override {
    // Logged before the host runs, because the ID is passed by a changeable reference and the log
    // should show what the store asked for.
    log.push_back("companion " + QxVant::IdToText(id) + " " + std::to_string(n));
    inside_host_ = true;  // the host asks itself whether it has the companion
    const bool made = vanthost::HostEntities::CreateCompanion(id, n);
    inside_host_ = false;
    return made;
  }
  bool CreateNamedEntity(const std::string& name, const QxVant::ID& id) override {
    log.push_back("named " + name + " " + QxVant::IdToText(id));
    // The store draws new IDs itself, so AssignStep can learn them only from here. The result is
    // kept as well, since it is the answer the store has to return.
    named_ids.push_back(id);
    named_result = vanthost::HostEntities::CreateNamedEntity(name, id);
    return named_result;
  }
  bool DeleteEntity(const QxVant::ID& id) override {
    log.push_back("delete " + QxVant::IdToText(id));
    return vanthost::HostEntities::DeleteEntity(id);
  }
  std::vector<std::string> log;
  std::vector<QxVant::ID> named_ids;
  bool named_result = false;

 private:
  bool inside_host_ = false;
};

// Checks the arguments of every entity encoding and refuses to encode the
// entities of one name.
class CheckingModelData : public vanthost::HostModelData {
 public:
  using vanthost::HostModelData::HostModelData;
  bool EncodeEntity(const EntityInfo& entity, std::vector<uint8_t>& bytes, int32_t n,
                    const std::string& text) override {
    // The encoder must be handed an empty buffer for each entity, so bytes of one pipe cannot run
    // into the next.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text, "");
    // Counted before the refusal, so a refused entity still counts as an attempt.
    ++encodings;
    // An unset optional equals no string, so without a refused name even an entity with an empty
    // name is encoded.
    if (entity.name == refused) return false;
    return vanthost::HostModelData::EncodeEntity(entity, bytes, n, text);
  }
  std::optional<std::string> refused;
  int encodings = 0;
};

// What the store holds, kept by the rules alone.
struct Model {
  // Host entity IDs by pipe key. A pipe can be stored without an entry here, and an ID can exist
  // for a key that has no stored pipe.
  std::map<std::string, QxVant::ID, UnitLess> ids;
  std::map<std::string, EntityInfo, UnitLess> pipes;
  std::map<std::string, InsectInfo, UnitLess> collisions;
  // Belongs to the host entities, not to the store: it stays true through Clear and through a
  // module reset, because the same entities object keeps the companion for the whole test.
  bool group_made = false;
};

// Takes the key from the module's own GetPipeKey, so model and store share the key rule. The steps
// test what is done under a key and what happens when a name has none.
std::optional<std::string> KeyOf(const std::string& name) {
  std::string key;
  if (!GetPipeKey(name, key)) return std::nullopt;
  return key;
}

class PipeServicesReferenceTest : public pipe_test::PipeHostTest {
 protected:
  void SetUp() override {
    PipeHostTest::SetUp();
    UseRecorders();
  }
  // Also used after a step to put back what the step dropped. It must run again whenever the host
  // block is replaced, since a new block points to the reference host's own objects.
  void UseRecorders() {
    Use(&scene_);
    Use(&entities_);
    qxvant::Module::Host().entries[kMessages] = &messages_;
    qxvant::Module::Host().entries[kModelData] = &model_data_;
  }

  // Gives 0 to n - 1, and n must be above zero. The standard fixes the output of mt19937, so the
  // same order of calls gives the same run again; an added or removed draw changes everything
  // after it.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  template <typename T, std::size_t N>
  const T& Pick(const T (&list)[N]) {
    return list[Below(static_cast<int>(N))];
  }

  EntityInfo Pipe(const std::string& name) {
    EntityInfo e;
    e.name = name;
    // The random flag and colour make two pipes of one name differ in their bytes, so a missed
    // replacement in the store shows up.
    e.flag = static_cast<uint8_t>(rng_());
    e.colour = {static_cast<uint8_t>(rng_()), 1, 2, 3};
    if (Below(3) == 0) e.customData.caption = "管线";
    return e;
  }
  InsectInfo Collision() {
    // "a_a" makes different pairs meet in one key: "a" with "a_a" and "a_a" with "a" both join to
    // "a_a_a", and the later record replaces the earlier.
    static const char* const kNames[] = {"a", "b", "a_a", "\xB9\xDC", "Custom.A_B_1", "Custom.C_D_2", ""};
    InsectInfo info;
    info.firstPipe = Pick(kNames);
    info.secondPipe = Pick(kNames);
    info.intersects = Below(4) != 0;
    if (info.intersects) {
      for (double& d : info.firstPoint) d = Below(100);
      // First points are zero or positive and second points zero or negative, so a query that
      // mixes up the two points is noticed unless the values are zero.
      for (double& d : info.secondPoint) d = -Below(100);
      info.text = Below(2) ? "\xC5\xF6\xD7\xB2 12.5" : "";
    }
    return info;
  }
  // A block of records that `read` reads, maybe damaged: cut short, or with
  // a byte changed. A damage that turns a text into UTF-16 characters the
  // plain reader cannot convert is not made.
  template <typename T>
  Bytes MaybeDamaged(const Bytes& block, bool (reference_codec::Reader::*read)(T&)) {
    // Cutting and changing are drawn separately and can both hit one block. A damaged block may
    // still decode, so the steps ask the plain reader what to expect instead of assuming a
    // failure.
    Bytes damaged = block;
    if (Below(5) == 0 && !damaged.empty()) {
      // The new length is always below the old one and can be zero.
      damaged.resize(static_cast<std::size_t>(Below(static_cast<int>(damaged.size()))));
    }
    if (Below(8) == 0 && !damaged.empty()) {
      // The mask is not zero, so the chosen byte really changes.
      damaged[static_cast<std::size_t>(Below(static_cast<int>(damaged.size())))] ^= 0x5A;
    }
    reference_codec::Reader reader(damaged);
    T record;
    (reader.*read)(record);
    // The undamaged block is returned when the plain reader met characters outside its table,
    // since it could not say what the right result is.
    return reader.OutsideTable() ? block : damaged;
  }
  static bool DecodesAsEntity(const Bytes& block, EntityInfo& entity) {
    reference_codec::Reader reader(block);
    return reader.Entity(entity);
  }
  static bool DecodesAsInsect(const Bytes& block, InsectInfo& info) {
    reference_codec::Reader reader(block);
    return reader.Insect(info);
  }

  // The same keys in the same order, and values of the same image.
  template <typename Got, typename Want, typename Image>
  static void ExpectSameEntries(const Got& got, const Want& want, Image image, int step) {
    // The sizes must agree before the walk, or the second iterator could run past its end. An
    // ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    ASSERT_EQ(got.size(), want.size()) << step;
    auto wanted = want.begin();
    for (const auto& [key, value] : got) {
      ASSERT_EQ(key, wanted->first) << step;
      ASSERT_EQ(image(value), image(wanted->second)) << step << " " << key;
      ++wanted;
    }
  }

  // The store holds exactly what the model holds, in the same order.
  void ExpectStoreIsModel(int step) {
    const CPipeDataStore& store = *GetPipeDataStore();
    ASSERT_NO_FATAL_FAILURE(ExpectSameEntries(store.PipeObjectIds, model_.ids, QxVant::IdToText, step));
    ASSERT_NO_FATAL_FAILURE(ExpectSameEntries(store.CustomPipes, model_.pipes, EntityBytes, step));
    ASSERT_NO_FATAL_FAILURE(ExpectSameEntries(store.PipeCollisions, model_.collisions, InsectBytes, step));
  }

  // The parts that do not depend on the payload. Callers compare the entity or key separately.
  static void ExpectMessage(const Posted& p, const QxVant::ID& target, uint32_t code, int step) {
    EXPECT_FALSE(p.messageId.IsNull()) << step;
    EXPECT_EQ(p.targetId, target) << step;
    EXPECT_EQ(p.senderName, "QxVantAppAsynchCMDManager") << step;
    EXPECT_EQ(p.number, 0) << step;
    EXPECT_EQ(p.eventCode, code) << step;
    EXPECT_EQ(p.codes, std::vector<uint32_t>{0x60000001u}) << step;
  }

  // Sends one add request, possibly missing, damaged or with interfaces dropped, and works out the
  // expected answer, store and posts from the plain reader's view of the same bytes.
  void AddStep(int step) {
    // A_B_1 and C_D_1 share a key and so compete for one entry. Other names have no key, a further
    // dotted part, or a trail byte equal to an underscore.
    static const char* const kNames[] = {"A_B_1", "A_B_2", "C_D_1", "P_Q", "\xB9\xDC_\xCF\xDF_3", "X.Y_Z_1",
                                         "A_B_1.BlockEntity.7", "A__", "\xD6\xD0_\x81\x5F_9", ""};
    EntityInfo top = Pipe("top_level_0");
    for (int i = Below(5); i > 0; --i) top.children.push_back(Pipe(Pick(kNames)));
    DataBinExtention in;
    const int form = Below(10);
    // Form 0 sends no entity block and form 1 may send a damaged one; the other eight forms send
    // it whole. When form 0 meets the extra block below, those three bytes become the first block
    // and are judged as the request.
    if (form != 0) in.blocks.push_back(form == 1 ? MaybeDamaged(EntityBytes(top), &reference_codec::Reader::Entity) : EntityBytes(top));
    if (Below(4) == 0) in.blocks.push_back(Bytes{1, 2, 3});  // only the first block counts
    const bool messages = Below(6) != 0;
    const bool scene = Below(10) != 0;
    const bool model_data = Below(10) != 0;  // it decodes the request
    qxvant::Module::Host().entries[kMessages] = messages ? &messages_ : nullptr;
    if (!scene) Drop(kScene);
    if (!model_data) Drop(kModelData);
    messages_.posted.clear();

    EntityInfo decoded;
    // The scene is required although the entity decodes without it: a request fails as a whole
    // when either interface is absent.
    const bool decodes = scene && model_data && !in.blocks.empty() && DecodesAsEntity(in.blocks[0], decoded);
    DataBinExtention out;
    out.caption = "untouched";
    const bool answer = CPipeAddEntityListener().OnCustomData(in, out);
    // Puts the dropped interfaces back before an assertion can leave the step.
    UseRecorders();
    EXPECT_EQ(out.caption, "untouched") << step;
    ASSERT_EQ(answer, decodes) << step;
    std::vector<Bytes> want_posted;
    if (decodes) {
      // Happens for each request that decodes, even when it has no children.
      model_.collisions.clear();
      for (EntityInfo child : decoded.children) {
        child.name = "Custom." + child.name;
        // The key is taken from the prefixed name. A child without a key is neither stored nor
        // posted.
        const auto key = KeyOf(child.name);
        if (!key) continue;
        model_.pipes[*key] = child;
        // Posting depends on the message interface, storing does not. With a repeated key the map
        // keeps the last child while each one is still posted.
        if (messages) want_posted.push_back(EntityBytes(child));
      }
    }
    ASSERT_EQ(messages_.posted.size(), want_posted.size()) << step;
    for (std::size_t i = 0; i < want_posted.size(); ++i) {
      ExpectMessage(messages_.posted[i], ID_PIPE_ADD_ENTITY, 0xB0000001u, step);
      EXPECT_EQ(messages_.posted[i].entity, want_posted[i]) << step << " message " << i;
      if (i > 0) {
        EXPECT_NE(messages_.posted[i].messageId, messages_.posted[i - 1].messageId) << step;
      }
    }
  }

  // Deletes by a random key list from a newly filled pipe node, then compares the removals with
  // the scene's order and the messages with the list's order.
  void DeleteStep(int step) {
    static const char* const kKeys[] = {"1", "2", "3", "\xCF\xDF", "", "9", "\x81\x5F"};
    static const char* const kModels[] = {"Custom.A_B_1", "Q_R_2", "S_T_1", "\xB3\xA1_x_3", "Custom.P_Q",
                                          "M_N_9.BlockEntity.2", "K_L_2"};
    std::vector<std::string> keys;
    // Keys may repeat, and a repeated key must give a repeated message but no second removal.
    for (int i = Below(4); i > 0; --i) keys.push_back(Pick(kKeys));
    reference_codec::Writer w;
    w.StringList(keys);
    DataBinExtention in;
    const int form = Below(12);
    if (form != 0) in.blocks.push_back(form == 1 ? MaybeDamaged(w.bytes, &reference_codec::Reader::StringList) : w.bytes);
    // A list starts with a four-byte count, even when it has no keys, so three bytes are too few
    // for any list.
    if (form == 2) in.blocks[0].resize(3);  // too short to read at all

    // Models left by the previous step would otherwise take part in this one.
    scene_.PipeNode().ClearModels();
    for (int i = Below(5); i > 0; --i) scene_.PipeNode().AddModel(Pipe(Pick(kModels)));
    // The models as the scene holds them (a name it has already replaces).
    std::vector<std::string> models;
    for (const EntityInfo& model : scene_.PipeNode().Models()) models.push_back(model.name);
    const bool root = Below(8) != 0;
    const bool scene = Below(10) != 0;  // without one no model is removed
    scene_.has_root = root;
    if (!scene) Drop(kScene);
    scene_.removals.clear();
    messages_.posted.clear();

    std::vector<std::string> listed;
    reference_codec::Reader reader(in.blocks.empty() ? w.bytes : in.blocks[0]);
    // No block counts as a readable, empty request. The size is checked first, so a block without
    // room for the count is refused before the plain reader sees it.
    const bool reads = in.blocks.empty() || (in.blocks[0].size() >= 4 && reader.StringList(listed));
    if (in.blocks.empty()) listed.clear();
    DataBinExtention out;
    const bool answer = CPipeDelEntityListener().OnCustomData(in, out);
    // The root flag is set back here because UseRecorders restores only the interfaces.
    scene_.has_root = true;
    UseRecorders();
    ASSERT_EQ(answer, reads) << step;

    std::vector<std::string> want_removed;
    std::vector<std::string> got_removed;
    for (const auto& r : scene_.removals) {
      got_removed.push_back(r.name);
      EXPECT_EQ(r.a, 1) << step;
      EXPECT_EQ(r.b, 1) << step;
    }
    if (reads && root && scene) {
      for (const std::string& name : models) {
        const auto key = KeyOf(name);
        for (const std::string& k : listed) {
          // The break gives one removal per model even if its key is listed twice. The outer loop
          // runs over the models, which sets the expected order.
          if (key && *key == k) {
            want_removed.push_back(name);
            break;
          }
        }
      }
    }
    EXPECT_EQ(got_removed, want_removed) << step;
    // The number of messages depends on the list alone: a missing scene or root prevents the
    // removals but not the posts.
    ASSERT_EQ(messages_.posted.size(), reads ? listed.size() : 0u) << step;
    for (std::size_t i = 0; i < messages_.posted.size(); ++i) {
      ExpectMessage(messages_.posted[i], ID_PIPE_DEL_ENTITY, 0xB0000002u, step);
      EXPECT_EQ(messages_.posted[i].key, listed[i]) << step;
    }
    // The host hands each delete message to the module's application
    // listener, which removes the pipe from the store.
    for (const Posted& p : messages_.posted) RemoveStep(p.key, step);
  }

  // Removes one key from store and model. The answer is true even when the key is unknown.
  void RemoveStep(const std::string& key, int step) {
    entities_.log.clear();
    const bool answer = GetPipeDataStore()->RemovePipe(key);
    EXPECT_TRUE(answer) << step;
    std::vector<std::string> want;
    auto id = model_.ids.find(key);
    // A pipe leaves the store only when its key has a host entity ID. If a pipe of key 1 was added
    // but never assigned an ID, no host call is made and the pipe stays.
    if (id != model_.ids.end()) {
      want.push_back("delete " + QxVant::IdToText(id->second));
      model_.ids.erase(id);
      model_.pipes.erase(key);
    }
    EXPECT_EQ(entities_.log, want) << step;
  }

  // Requests a host entity for a random name and checks the exact order of the calls made on the
  // host.
  void AssignStep(int step) {
    static const char* const kNames[] = {"Custom.A_B_1", "Custom.C_D_1", "scene.P_Q", "Custom.A_B_1.BlockEntity.3",
                                         "\xB9\xDC_\xCF\xDF_3", ""};
    const std::string name = Pick(kNames);
    entities_.log.clear();
    entities_.named_ids.clear();
    const bool answer = GetPipeDataStore()->AssignPipeObjectId(name);
    const std::string group = QxVant::IdToText(QxVant::IdFromText(ID_CUSTOM_PIPE_GROUP));
    // The store asks for the group's companion on each call and makes it only when the host has
    // none. This comes before the key is looked at, so it happens for a name without a key too.
    std::vector<std::string> want = {"has " + group};
    if (!model_.group_made) want.push_back("companion " + group + " 1");
    model_.group_made = true;
    const auto key = KeyOf(name);
    bool want_answer = false;
    if (key) {
      auto id = model_.ids.find(*key);
      QxVant::ID assigned;
      if (id != model_.ids.end()) {
        // A known key keeps its ID: the old entity is deleted and a new one made under the same
        // ID. After Custom.A_B_1, the name Custom.C_D_1 has key 1 as well and logs "has", "delete"
        // and "named" with the ID unchanged.
        want.push_back("delete " + QxVant::IdToText(id->second));
        assigned = id->second;
      } else {
        // The new ID can be read only from the recorded call, so there must be exactly one before
        // it is used.
        ASSERT_EQ(entities_.named_ids.size(), 1u) << step;
        assigned = entities_.named_ids[0];
        EXPECT_FALSE(assigned.IsNull()) << step;
        for (const auto& other : model_.ids) EXPECT_NE(other.second, assigned) << step;
      }
      want.push_back("named " + name + " " + QxVant::IdToText(assigned));
      // The ID is kept whatever the host answered; a refusal shows only in the return value.
      model_.ids[*key] = assigned;
      want_answer = entities_.named_result;
    }
    EXPECT_EQ(answer, want_answer) << step;
    EXPECT_EQ(entities_.log, want) << step;
  }

  // Imports collision records from a pipe's custom data. The first unreadable block ends the whole
  // import with false, but records read before it stay in the store.
  void InsectionsStep(int step) {
    // The right type is listed twice to be drawn in half of the cases. The lower-case form must be
    // ignored, so the type is compared exactly.
    static const char* const kTypes[] = {"PipeInsection", "PipeInsection", "InsectInfo", "pipeinsection"};
    EntityInfo pipe = Pipe("Custom.A_B_1");
    for (int i = Below(4); i > 0; --i) {
      DataBinExtention child;
      child.type = Pick(kTypes);
      for (int k = Below(4); k > 0; --k) child.blocks.push_back(MaybeDamaged(InsectBytes(Collision()), &reference_codec::Reader::Insect));
      if (Below(3) == 0) child.children.push_back(DataBinExtention());  // not read
      pipe.customData.children.push_back(child);
    }
    bool want = true;
    for (const DataBinExtention& child : pipe.customData.children) {
      if (child.type != "PipeInsection") continue;
      for (const Bytes& block : child.blocks) {
        InsectInfo info;
        if (!DecodesAsInsect(block, info)) {
          want = false;
          break;
        }
        // The key joins the names as the record gives them, without sorting. A record can
        // therefore lie under either order, which QueryStep has to allow for.
        model_.collisions[info.firstPipe + "_" + info.secondPipe] = info;
      }
      if (!want) break;
    }
    EXPECT_EQ(GetPipeDataStore()->ImportPipeInsections(pipe), want) << step;
  }

  // Imports a saved record. Only a wrong type makes it fail: unreadable blocks are skipped one by
  // one, unlike in InsectionsStep.
  void ImportStep(int step) {
    static const char* const kNames[] = {"Custom.A_B_1", "Custom.E_F_4", "Custom.P_Q", "G_H_\xB9\xDC", ""};
    DataBinExtention record;
    // The trailing space makes a type that must be refused, and then neither pipes nor collisions
    // may change.
    record.type = Below(8) ? "CustomPipeInfo" : "CustomPipeInfo ";
    record.caption = "whatever";
    for (int i = Below(4); i > 0; --i) record.blocks.push_back(MaybeDamaged(EntityBytes(Pipe(Pick(kNames))), &reference_codec::Reader::Entity));
    for (int i = Below(3); i > 0; --i) {
      DataBinExtention child;
      child.type = Below(4) ? "InsectInfo" : "PipeInsection";
      for (int k = Below(4); k > 0; --k) child.blocks.push_back(MaybeDamaged(InsectBytes(Collision()), &reference_codec::Reader::Insect));
      record.children.push_back(child);
    }
    const bool want = record.type == "CustomPipeInfo";
    const bool model_data = Below(6) != 0;
    if (!model_data) Drop(kModelData);
    if (want) {
      for (const Bytes& block : record.blocks) {
        EntityInfo entity;
        // Without model data no pipe can be decoded, yet the collision records below are still
        // read and the answer stays true.
        if (!model_data || !DecodesAsEntity(block, entity)) continue;
        // Names are taken as saved, with no prefix added here, so G_H_ followed by a two-byte
        // character is stored under its own name.
        if (const auto key = KeyOf(entity.name)) model_.pipes[*key] = entity;
      }
      for (const DataBinExtention& child : record.children) {
        if (child.type != "InsectInfo") continue;
        for (const Bytes& block : child.blocks) {
          InsectInfo info;
          if (DecodesAsInsect(block, info)) model_.collisions[info.firstPipe + "_" + info.secondPipe] = info;
        }
      }
    }
    EXPECT_EQ(GetPipeDataStore()->ImportCustomPipeInfo(record), want) << step;
    qxvant::Module::Host().entries[kModelData] = &model_data_;
  }

  // Exports the store into an empty or an already used record and compares the encoded result with
  // one built from the model.
  void ExportStep(int step) {
    DataBinExtention record;
    DataBinExtention want;
    if (Below(3) == 0) {
      // What the record held before stays; its first child is kept.
      record.blocks.push_back(Bytes{9});
      DataBinExtention first;
      first.blocks.push_back(Bytes{8});
      first.number = 5;
      // Three children go in and one must come out. The first keeps its number and its old block,
      // gets a new caption and type, and has the collision blocks appended after the old one.
      record.children = {first, DataBinExtention(), DataBinExtention()};
      want.blocks.push_back(Bytes{9});
      want.children = {first};
    } else {
      want.children.resize(1);
    }
    const bool model_data = Below(6) != 0;
    if (!model_data) Drop(kModelData);
    // Entities that do not encode are left out.
    model_data_.refused.reset();
    if (!model_.pipes.empty() && Below(3) == 0) {
      auto refused = model_.pipes.begin();
      std::advance(refused, Below(static_cast<int>(model_.pipes.size())));
      // Stored keys come from the names, so no two entries share a name and the refusal leaves out
      // just one pipe.
      model_data_.refused = refused->second.name;
    }
    model_data_.encodings = 0;
    want.caption = "\xD7\xD4\xB6\xA8\xD2\xE5\xB9\xDC\xCF\xDF\xC4\xA3\xD0\xCD\xD0\xC5\xCF\xA2";  // 自定义管线模型信息
    want.type = "CustomPipeInfo";
    if (model_data)
      for (const auto& [key, pipe] : model_.pipes)
        if (pipe.name != model_data_.refused) want.blocks.push_back(EntityBytes(pipe));
    want.children[0].caption = "\xC5\xF6\xD7\xB2\xD0\xC5\xCF\xA2";  // 碰撞信息
    want.children[0].type = "InsectInfo";
    // Blocks are written in the order of the map, so a difference in key order would change the
    // compared bytes.
    for (const auto& [key, info] : model_.collisions) want.children[0].blocks.push_back(InsectBytes(info));
    EXPECT_TRUE(GetPipeDataStore()->ExportCustomPipeInfo(record)) << step;
    // Each pipe is offered to the encoder exactly once, the refused one included.
    EXPECT_EQ(model_data_.encodings, model_data ? static_cast<int>(model_.pipes.size()) : 0) << step;
    model_data_.refused.reset();
    qxvant::Module::Host().entries[kModelData] = &model_data_;
    reference_codec::Writer a, b;
    a.Record(record);
    b.Record(want);
    EXPECT_EQ(a.bytes, b.bytes) << step;
  }

  // Asks for the collision of two random names and checks which record is found and which way
  // round its points come back.
  void QueryStep(int step) {
    static const char* const kNames[] = {"a", "b", "a_a", "\xB9\xDC", "Custom.A_B_1", "Custom.C_D_2", "", "z"};
    const std::string first = Pick(kNames);
    const std::string second = Pick(kNames);
    // Start values that show whether a query without a result has written to its outputs.
    double p1[3] = {7, 7, 7};
    double p2[3] = {8, 8, 8};
    std::string text = "before";
    IVantCmd* cmd = nullptr;
    ASSERT_TRUE(GetAsynchPipeBaseVantCmd(cmd));
    const bool answer = cmd->QueryInsection(first, second, p1, p2, text, 0);
    // The key names the smaller pipe first; a record stored the other way
    // round is found too, and whichever lookup found it says whether its
    // points are swapped.
    const bool smaller_first = !UnitLess()(second, first);
    const std::string usual = smaller_first ? first + "_" + second : second + "_" + first;
    const std::string other = smaller_first ? second + "_" + first : first + "_" + second;
    bool swapped = !smaller_first;
    // If only "b_a" is stored, a query for a and b misses "a_b" and finds the record by the second
    // lookup. Its first point belongs to b, so the points must be swapped. The query for b and a
    // finds the same record and returns the points as stored.
    auto found = model_.collisions.find(usual);
    if (found == model_.collisions.end()) {
      found = model_.collisions.find(other);
      swapped = smaller_first;
    }
    // A record that says the pipes do not meet gives false. The second lookup is not tried in that
    // case, because it runs only when the first key is absent.
    const bool want = found != model_.collisions.end() && found->second.intersects;
    ASSERT_EQ(answer, want) << step << " " << first << " " << second;
    if (!want) {
      EXPECT_EQ(text, "before") << step;
      EXPECT_EQ(p1[0], 7) << step;
      EXPECT_EQ(p2[0], 8) << step;
      return;
    }
    const InsectInfo& info = found->second;
    EXPECT_EQ(text, info.text) << step;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p1[i], swapped ? info.secondPoint[i] : info.firstPoint[i]) << step;
      EXPECT_EQ(p2[i], swapped ? info.firstPoint[i] : info.secondPoint[i]) << step;
    }
  }

  // Checks the prefix test and the lookup of stored pipes, which follow different rules for the
  // same name.
  void PipeQueryStep(int step) {
    static const char* const kNames[] = {"Custom.A_B_1", "X_Y_1", "Custom.P_Q", "Custom", "CustomA.B_C_1",
                                         "Custom.X.Y", "A__", "Custom.\xB9\xDC_\xCF\xDF_3", ""};
    const std::string name = Pick(kNames);
    IVantCmd* cmd = nullptr;
    ASSERT_TRUE(GetAsynchPipeBaseVantCmd(cmd));
    const std::size_t point = name.find('.');
    // The part before the first point must be exactly "Custom". "Custom.X.Y" passes, while
    // "Custom" without a point and "CustomA.B_C_1" do not.
    EXPECT_EQ(cmd->IsCustomEntity(name), point != std::string::npos && name.substr(0, point) == "Custom") << name;
    EXPECT_EQ(cmd->GetCustomPrefix(), "Custom");
    EntityInfo got = Pipe("untouched");
    const Bytes before = EntityBytes(got);
    const auto key = KeyOf(name);
    // The lookup goes by key alone: X_Y_1 is no custom name, but it has key 1 and finds whatever
    // pipe is stored there.
    const auto stored = key ? model_.pipes.find(*key) : model_.pipes.end();
    const bool want = stored != model_.pipes.end();
    ASSERT_EQ(cmd->GetCustomPipe(name, got, 0), want) << step << " " << name;
    // On a miss the caller's entity must keep all its contents.
    EXPECT_EQ(EntityBytes(got), want ? EntityBytes(stored->second) : before) << step;
  }

  RecordingMessages messages_;
  LoggingEntities entities_;
  pipe_test::RecordingScene scene_;
  // Built with a pointer to the scene, so the scene has to be declared before it.
  CheckingModelData model_data_{&scene_};
  Model model_;
  // The fixed seed repeats the same sequence of steps in each execution, so a failing step number
  // can be reached again.
  std::mt19937 rng_{9};
};

// Runs four rounds of 400 random steps on one continuing state. Each step changes store and model
// together, and the two are compared completely before the next step begins.
TEST_F(PipeServicesReferenceTest, RandomRunsKeepTheStoreAndTheHostCallsAsTheRulesSay) {
  for (int run = 0; run < 4; ++run) {
    for (int step = 0; step < 400; ++step) {
      switch (Below(13)) {
        case 0:
          AddStep(step);
          break;
        case 1:
          DeleteStep(step);
          break;
        case 2:
          AssignStep(step);
          break;
        case 3:
        case 4:
          InsectionsStep(step);
          break;
        case 5:
          ImportStep(step);
          break;
        case 6:
          ExportStep(step);
          break;
        case 7:
        case 8:
        case 9:
          QueryStep(step);
          break;
        case 10:
        case 11:
          PipeQueryStep(step);
          break;
        default:
          // The remaining one of the 13 draws removes a key, or clears the store in one case out
          // of ten.
          if (Below(10) == 0) {
            entities_.log.clear();
            GetPipeDataStore()->Clear();
            model_.ids.clear();
            model_.pipes.clear();
            model_.collisions.clear();
            // Clear forgets the IDs without deleting the host's entities, so it makes no call that
            // the log would show.
            EXPECT_TRUE(entities_.log.empty());
          } else {
            RemoveStep(std::to_string(Below(4)), step);
          }
      }
      ASSERT_NO_FATAL_FAILURE(ExpectStoreIsModel(step));
      // Stops at the first step with any failure, since store and model may differ from there on
      // and later reports would only be consequences.
      if (HasFailure()) return;
    }
    // Saved into the document and loaded by the next module: the pipes and
    // collision records come back, the host entity IDs do not.
    DataBinExtention saved;
    // The export must come before the reset, which discards the store it reads from.
    ASSERT_TRUE(GetPipeDataStore()->ExportCustomPipeInfo(saved));
    qxvant::Module::Reset();
    qxvant::Module::Host() = host_.MakeHostBlock(vanthost::InterfaceSelection());
    // The new host block points to the reference host's own interfaces, so the recorders have to
    // be set again before the import.
    UseRecorders();
    ASSERT_TRUE(GetPipeDataStore()->ImportCustomPipeInfo(saved));
    // The other maps are kept as they are: the import must rebuild them completely in an empty
    // store. The next round then starts from this loaded state.
    model_.ids.clear();
    // Step -1 marks a failure in this comparison after loading.
    ASSERT_NO_FATAL_FAILURE(ExpectStoreIsModel(-1));
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
