/*
 * Tests the pipe data store: its three maps of pipes, collisions and host object IDs, and the ways
 * they are filled, saved and emptied. Import decodes a record's blocks into the maps, and export
 * writes the maps back as blocks, with the collisions in the first child. Pipe records go through
 * the host's model data and object IDs through its entity interface, so tests swap in hosts that
 * refuse, record or lack one of these. The key, the last piece of a pipe's name, ties a pipe to
 * its object ID.
 */
#include "pipe/pipe_data_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_ext.h"
#include "module/module.h"
#include "platform/codepage.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"
#include "host/host_model_data.h"
#include "pipe_host_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// The shade is the first colour byte and tells apart pipes that share a key or a name. The
// triangle has its corners at the origin, at 1 on x and at 1 on y, so the encoded pipe is not
// without geometry.
EntityInfo Pipe(const std::string& name, uint8_t shade = 0) {
  EntityInfo entity;
  entity.name = name;
  entity.colour = {shade, 2, 3, 4};
  Qx3DViewAPI::TriangleInfo triangle;
  triangle.vertices[1].position[0] = 1;
  triangle.vertices[2].position[1] = 1;
  entity.triangles.push_back(triangle);
  return entity;
}

// The pair "7" and "8" belongs under the key "7_8" and carries the text "7-8", so a test can see
// from the text which record it got.
InsectInfo Collision(const std::string& first, const std::string& second, bool intersects = true) {
  InsectInfo info;
  info.firstPipe = first;
  info.secondPipe = second;
  info.intersects = intersects;
  info.firstPoint[0] = 1;
  info.secondPoint[0] = 2;
  info.text = first + "-" + second;
  return info;
}

// A failed encode is reported but does not stop the test, because a function that returns a value
// cannot use the ASSERT macros.
std::vector<uint8_t> InsectBlock(const InsectInfo& info) {
  std::vector<uint8_t> block;
  EXPECT_TRUE(EncodeInsectInfo(info, block));
  return block;
}

class PipeDataStoreTest : public pipe_test::PipeHostTest {
 protected:
  // The host's named entities, in creation order.
  std::vector<const vanthost::EntityRecord*> Named() const {
    // The pointers lead into the host's own list, so they are to be used at once and not kept over
    // a call that creates or deletes entities.
    std::vector<const vanthost::EntityRecord*> named;
    for (const auto& entity : host_.Entities().Entities()) {
      if (entity.kind == vanthost::EntityKind::kNamed) named.push_back(&entity);
    }
    return named;
  }

  // Builds by hand the layout the export writes: pipes as blocks of the record, collisions as
  // blocks of one child. The child is there even with no collisions, so a test that wants none
  // must clear the children itself.
  DataBinExtention CustomPipeRecord(const std::vector<EntityInfo>& pipes,
                                    const std::vector<InsectInfo>& collisions) {
    DataBinExtention record;
    record.type = texts::kCustomPipeInfoType;
    for (const EntityInfo& pipe : pipes) record.blocks.push_back(EntityBlock(pipe));
    DataBinExtention child;
    child.type = texts::kInsectInfoType;
    for (const InsectInfo& info : collisions) child.blocks.push_back(InsectBlock(info));
    record.children.push_back(child);
    return record;
  }

  // Asks for the store at each call instead of keeping a reference, since a reset or a load into a
  // fresh module puts another store in its place.
  CPipeDataStore& store() { return *GetPipeDataStore(); }
};

TEST_F(PipeDataStoreTest, IsOnePerModule) {
  EXPECT_EQ(GetPipeDataStore(), GetPipeDataStore());
  EXPECT_EQ(GetPipeDataStore(), &qxvant::Module::Get<CPipeDataStore>());
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  // The store lives and dies with the module's state, so what was put in before the reset must be
  // gone after it.
  qxvant::Module::Reset();
  EXPECT_TRUE(store().CustomPipes.empty());
}

// Compares a batch insert with a plain map that takes the same pipes one by one. Beyond the stored
// result it checks the pointers returned for each pipe, since for a repeated key only the last
// pipe moves into the store.
TEST_F(PipeDataStoreTest, AddPipesStoresAsOneInsertAfterAnotherWould) {
  struct Case {
    std::vector<std::string> stored;  // keys already in the store
    std::vector<std::string> added;   // keys of the batch, in order
  };
  // A scene's numbering ("1" to "40": a few runs in character order), two
  // of its keys sent again at the end.
  std::vector<std::string> numbered;
  // In character order "1" to "9" rise, "10" falls back and starts a second run up to "40", the
  // "7" added next still continues that run, and "25" starts a third.
  for (int i = 1; i <= 40; ++i) numbered.push_back(std::to_string(i));
  numbered.push_back("7");
  numbered.push_back("25");
  const Case cases[] = {
      {{}, {}},
      {{"15", "300"}, numbered},
      {{}, {"3", "1", "2"}},
      {{}, {"7", "7", "5", "7"}},                      // the last of a key stays
      {{"10", "30", "50"}, {"20", "60", "40", "05"}},  // between, after and before stored keys
      {{"2", "4"}, {"4", "2", "3", "4"}},              // stored keys replaced
      {{"b"}, {"\xB4\x5F", "\xFF", "a", "\xB4\x5F", "b"}},  // character order, not byte order
  };
  for (const Case& c : cases) {
    store().Clear();
    // This map sorts by character too, so that it can be walked side by side with the store.
    std::map<std::string, EntityInfo, platform::TextLess> expected;
    for (const std::string& key : c.stored) {
      // Stored pipes are named with "S" and added ones with "A" and their position, so a name
      // tells where a record came from. For the batch 7, 7, 5, 7 the store must end with "A2_5"
      // and "A3_7".
      store().CustomPipes[key] = Pipe("S_" + key);
      expected[key] = Pipe("S_" + key);
    }
    std::vector<EntityInfo> pipes;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      pipes.push_back(Pipe("A" + std::to_string(i) + "_" + c.added[i], static_cast<uint8_t>(i)));
    }
    CPipeDataStore::PipeBatch batch(c.added.size());
    // The batch gets copies of key and pipe, because the originals are still needed to work out
    // the expected result.
    for (std::size_t i = 0; i < c.added.size(); ++i) batch.Add(std::string(c.added[i]), EntityInfo(pipes[i]));
    // What each pipe's message would carry, inserted one after the other.
    std::vector<std::string> carried;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      expected.insert_or_assign(c.added[i], pipes[i]);
      carried.push_back(pipes[i].name);
    }

    // The batch must outlive the use of these pointers: those for the earlier pipes of a repeated
    // key lead into the batch, not into the store.
    const std::vector<EntityInfo*>& records = store().AddPipes(batch);

    // Equal sizes are required first, as the loop below moves through the expected map without
    // looking for its end.
    ASSERT_EQ(store().CustomPipes.size(), expected.size());
    auto want = expected.begin();
    for (const auto& entry : store().CustomPipes) {
      EXPECT_EQ(entry.first, want->first);
      EXPECT_EQ(entry.second.name, want->second.name);
      EXPECT_EQ(entry.second.colour, want->second.colour);
      ++want;
    }
    ASSERT_EQ(records.size(), c.added.size());
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      EXPECT_EQ(records[i]->name, carried[i]) << i;
      // For the batch 7, 7, 5, 7 this comes out as false, false, true, true.
      bool last_of_key = true;
      for (std::size_t j = i + 1; j < c.added.size(); ++j) last_of_key = last_of_key && c.added[j] != c.added[i];
      // The last of a key is the stored record; an earlier one stays in the batch.
      EXPECT_EQ(records[i], last_of_key ? &store().CustomPipes.at(c.added[i]) : batch.Held(i)) << i;
      // Held gives null exactly for the pipes that went into the store, so it also tells which of
      // them the batch still owns.
      EXPECT_EQ(batch.Held(i) == nullptr, last_of_key) << i;
    }
  }
}

TEST_F(PipeDataStoreTest, ImportRefusesOtherRecordTypes) {
  DataBinExtention record = CustomPipeRecord({Pipe("Custom.A_B_7")}, {});
  // The pipe block itself is good; the wrong type alone must make the import refuse the record
  // before it stores anything.
  record.type = "InsectInfo";
  EXPECT_FALSE(store().ImportCustomPipeInfo(record));
  EXPECT_TRUE(store().CustomPipes.empty());
}

TEST_F(PipeDataStoreTest, ImportKeysPipesAndTheLaterOfTwoWins) {
  const DataBinExtention record =
      CustomPipeRecord({Pipe("Custom.A_B_7", 1), Pipe("Custom.C_D", 2), Pipe("Custom.X_Y_7", 3)},
                       {Collision("7", "8")});
  // Three pipes go in and one stays: "Custom.C_D" has a single underscore and gives no key, and
  // the second pipe with key "7" replaces the first. Neither makes the import fail.
  ASSERT_TRUE(store().ImportCustomPipeInfo(record));
  ASSERT_EQ(store().CustomPipes.size(), 1u);
  EXPECT_EQ(store().CustomPipes.at("7").name, "Custom.X_Y_7");
  ASSERT_EQ(store().PipeCollisions.count("7_8"), 1u);
  EXPECT_EQ(store().PipeCollisions.at("7_8").text, "7-8");
}

TEST_F(PipeDataStoreTest, ImportWithoutChildrenTakesOnlyThePipes) {
  DataBinExtention record = CustomPipeRecord({Pipe("Custom.A_B_7")}, {});
  // A record with no child at all is still accepted; it only brings no collisions.
  record.children.clear();
  ASSERT_TRUE(store().ImportCustomPipeInfo(record));
  EXPECT_EQ(store().CustomPipes.size(), 1u);
  EXPECT_TRUE(store().PipeCollisions.empty());
}

TEST_F(PipeDataStoreTest, ImportSkipsDamagedBlocksAndKeepsTheRest) {
  DataBinExtention record = CustomPipeRecord({Pipe("Custom.A_B_1"), Pipe("Custom.A_B_2")},
                                             {Collision("1", "2"), Collision("2", "3")});
  std::vector<uint8_t>& pipe = record.blocks[0];
  // The damage takes several forms: half a pipe and a block of two bytes here, then a collision
  // one byte short and an empty block. Each is skipped by itself, so pipe "2" and collision "2_3",
  // which stand between damaged blocks, must still arrive.
  pipe.resize(pipe.size() / 2);
  record.blocks.push_back({1, 2});
  std::vector<uint8_t>& insect = record.children[0].blocks[0];
  insect.resize(insect.size() - 1);
  record.children[0].blocks.push_back({});
  // A child of another type is not read.
  DataBinExtention other;
  other.type = "Other";
  other.blocks.push_back(InsectBlock(Collision("5", "6")));
  record.children.push_back(other);

  ASSERT_TRUE(store().ImportCustomPipeInfo(record));
  ASSERT_EQ(store().CustomPipes.size(), 1u);
  EXPECT_EQ(store().CustomPipes.count("2"), 1u);
  ASSERT_EQ(store().PipeCollisions.size(), 1u);
  EXPECT_EQ(store().PipeCollisions.count("2_3"), 1u);
}

// Model data that fills in what it can of a block it then refuses, and
// records whether each decode was handed a new record.
class PartlyDecodingModelData : public vanthost::HostModelData {
 public:
  using vanthost::HostModelData::HostModelData;
  // Looks at the record before decoding, because the decoding fills it. Name, colour and both
  // lists of children must be as in a new record, so leftovers from the block before show up as
  // false.
  bool DecodeEntity(const std::vector<uint8_t>& bytes, EntityInfo& entity) override {
    const EntityInfo fresh;
    handed_new.push_back(entity.name.empty() && entity.colour == fresh.colour && entity.children.empty() &&
                         entity.customData.children.empty());
    if (bytes != refused) return vanthost::HostModelData::DecodeEntity(bytes, entity);
    // The name would give the key "5", so an import that ignored the false result would store a
    // pipe under it.
    entity.name = "Custom.A_B_5";
    entity.colour = {9, 9, 9, 9};
    entity.children.resize(2);
    return false;
  }
  std::vector<uint8_t> refused;
  std::vector<bool> handed_new;
};

TEST_F(PipeDataStoreTest, ImportDecodesEachBlockIntoANewRecord) {
  // The order matters: the refused block and then the pipe without a key are each followed by
  // another block. Neither record moves into the store, so an import that reused its record would
  // hand their remains to the next decode.
  const DataBinExtention record =
      CustomPipeRecord({Pipe("Custom.A_B_6"), Pipe("Custom.A_B_5"), Pipe("Custom.C_D"), Pipe("Custom.A_B_7")}, {});
  PartlyDecodingModelData model_data(&host_.Scene());
  model_data.refused = record.blocks[1];
  // From here on the store reaches this object as the host's model data; it works on the same
  // scene as the host.
  qxvant::Module::Host().entries[kModelData] = &model_data;

  ASSERT_TRUE(store().ImportCustomPipeInfo(record));
  EXPECT_EQ(model_data.handed_new, (std::vector<bool>{true, true, true, true}));
  ASSERT_EQ(store().CustomPipes.size(), 2u);
  EXPECT_EQ(store().CustomPipes.count("5"), 0u);
  EXPECT_EQ(store().CustomPipes.at("6").name, "Custom.A_B_6");
  EXPECT_EQ(store().CustomPipes.at("7").name, "Custom.A_B_7");
  // The colour shows that none of the 9s of the refused block came through to the last pipe.
  EXPECT_EQ(store().CustomPipes.at("7").colour, Pipe("Custom.A_B_7").colour);
}

TEST_F(PipeDataStoreTest, ImportWithoutModelDataSkipsOnlyThePipes) {
  const DataBinExtention record = CustomPipeRecord({Pipe("Custom.A_B_7")}, {Collision("7", "8")});
  // Only pipe blocks need the model data. Collisions are decoded without it, so they still arrive,
  // and the import as a whole succeeds.
  Drop(kModelData);
  ASSERT_TRUE(store().ImportCustomPipeInfo(record));
  EXPECT_TRUE(store().CustomPipes.empty());
  EXPECT_EQ(store().PipeCollisions.size(), 1u);
}

TEST_F(PipeDataStoreTest, ExportOfAnEmptyStoreHasOneEmptyCollisionChild) {
  DataBinExtention record;
  ASSERT_TRUE(store().ExportCustomPipeInfo(record));
  EXPECT_EQ(record.caption, texts::kCustomPipeInfoCaption);
  EXPECT_EQ(record.type, "CustomPipeInfo");
  EXPECT_TRUE(record.blocks.empty());
  // The collision child is written even with nothing to put in it, so a reader can count on
  // finding it.
  ASSERT_EQ(record.children.size(), 1u);
  EXPECT_EQ(record.children[0].caption, texts::kCollisionCaption);
  EXPECT_EQ(record.children[0].type, "InsectInfo");
  EXPECT_TRUE(record.children[0].blocks.empty());
  EXPECT_TRUE(record.children[0].children.empty());
}

TEST_F(PipeDataStoreTest, ExportWritesInKeyOrderAndKeepsExtraChildrenOut) {
  // The keys go in out of order on purpose; the blocks must come out as "a", "b" and then the
  // two-byte character.
  store().CustomPipes["b"] = Pipe("Custom.X_Y_b");
  store().CustomPipes["\xB4\x5F"] = Pipe("Custom.X_Y_\xB4\x5F");
  store().CustomPipes["a"] = Pipe("Custom.X_Y_a");
  store().PipeCollisions["b_c"] = Collision("b", "c");
  // A pair that does not intersect is saved like the others, and its key "a_b" puts it before
  // "b_c".
  store().PipeCollisions["a_b"] = Collision("a", "b", false);

  DataBinExtention record;
  // Of the three children already there the export keeps the first, adds its blocks to it and
  // drops the other two; the number 9 marks the first one.
  record.children.resize(3);
  record.children[0].number = 9;
  ASSERT_TRUE(store().ExportCustomPipeInfo(record));

  ASSERT_EQ(record.blocks.size(), 3u);
  EXPECT_EQ(record.blocks[0], EntityBlock(Pipe("Custom.X_Y_a")));
  EXPECT_EQ(record.blocks[1], EntityBlock(Pipe("Custom.X_Y_b")));
  EXPECT_EQ(record.blocks[2], EntityBlock(Pipe("Custom.X_Y_\xB4\x5F")));
  ASSERT_EQ(record.children.size(), 1u);
  EXPECT_EQ(record.children[0].number, 9);  // the existing first child stays
  ASSERT_EQ(record.children[0].blocks.size(), 2u);
  EXPECT_EQ(record.children[0].blocks[0], InsectBlock(Collision("a", "b", false)));
  EXPECT_EQ(record.children[0].blocks[1], InsectBlock(Collision("b", "c")));
}

TEST_F(PipeDataStoreTest, ExportWithoutModelDataLeavesThePipesOut) {
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  Drop(kModelData);
  DataBinExtention record;
  // Missing model data is not an error for the export: it succeeds, and the pipes are simply
  // absent from the record.
  ASSERT_TRUE(store().ExportCustomPipeInfo(record));
  EXPECT_TRUE(record.blocks.empty());
  EXPECT_EQ(record.children.size(), 1u);
}

// Model data that refuses to encode one pipe, after writing into the bytes
// it was given, and records what each encode was handed.
class RefusingModelData : public vanthost::HostModelData {
 public:
  using vanthost::HostModelData::HostModelData;
  // Notes what it was handed before it writes anything, since its own output would otherwise spoil
  // the check.
  bool EncodeEntity(const EntityInfo& entity, std::vector<uint8_t>& bytes, int32_t n,
                    const std::string& text) override {
    handed.push_back(bytes.empty() && n == 0 && text.empty());
    if (entity.name != refused) return vanthost::HostModelData::EncodeEntity(entity, bytes, n, text);
    // These bytes must neither become a block of the record nor still be in the array when the
    // next pipe is encoded.
    bytes.assign(3, 0xEE);
    return false;
  }
  std::string refused;
  std::vector<bool> handed;  // per call: an empty byte array, 0 and an empty text
};

TEST_F(PipeDataStoreTest, ExportLeavesOutThePipesTheModelDataDoesNotEncode) {
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  store().CustomPipes["8"] = Pipe("Custom.A_B_8");
  store().CustomPipes["9"] = Pipe("Custom.A_B_9");
  store().PipeCollisions["7_8"] = Collision("7", "8");
  RefusingModelData model_data(&host_.Scene());
  // The middle pipe is the one refused, so the encode of "9" after it shows whether the byte array
  // was new again.
  model_data.refused = "Custom.A_B_8";
  qxvant::Module::Host().entries[kModelData] = &model_data;

  DataBinExtention record;
  ASSERT_TRUE(store().ExportCustomPipeInfo(record));
  EXPECT_EQ(model_data.handed, (std::vector<bool>{true, true, true}));
  ASSERT_EQ(record.blocks.size(), 2u);
  EXPECT_EQ(record.blocks[0], EntityBlock(Pipe("Custom.A_B_7")));
  EXPECT_EQ(record.blocks[1], EntityBlock(Pipe("Custom.A_B_9")));
  ASSERT_EQ(record.children.size(), 1u);
  EXPECT_EQ(record.children[0].blocks, std::vector<std::vector<uint8_t>>{InsectBlock(Collision("7", "8"))});
}

TEST_F(PipeDataStoreTest, SaveThenLoadIntoAFreshStoreExportsTheSameBytes) {
  // The second byte of the two-byte character is also the byte of '_'. The key must still be "7",
  // which needs a search by characters. Text, caption and a child pipe make the round trip cover
  // nested data too.
  EntityInfo pipe = Pipe("Custom.A_\xB4\x5F_7");
  Qx3DViewAPI::TextInfo label;
  label.text = "\xB9\xDC\xCF\xDF";
  pipe.texts.push_back(label);
  pipe.customData.caption = texts::kPipeExtensionData;
  pipe.children.push_back(Pipe("part"));
  store().CustomPipes["7"] = pipe;
  store().CustomPipes["8"] = Pipe("Custom.A_B_8");
  store().PipeCollisions["7_8"] = Collision("7", "8");
  store().PipeCollisions["8_9"] = Collision("8", "9", false);

  DataBinExtention saved;
  // The caller sets the ID, here and again for the second save, so that only the store's content
  // can make the bytes differ.
  saved.id = QxVant::IdFromText(ID_APP_LISTENER);
  ASSERT_TRUE(store().ExportCustomPipeInfo(saved));
  datablock::CDataBlockExt first;
  ASSERT_TRUE(first.WriteDataBinExtention(saved));

  // A fresh module in a fresh host reads what the document kept.
  vanthost::ReferenceHost fresh;
  DataBinExtention loaded;
  // After this call store() means the store of the newly loaded module, no longer the one filled
  // above.
  ASSERT_TRUE(LoadIntoFreshModule(fresh, saved, loaded));
  ASSERT_TRUE(store().ImportCustomPipeInfo(loaded));
  EXPECT_EQ(store().CustomPipes.size(), 2u);
  EXPECT_EQ(store().PipeCollisions.size(), 2u);

  DataBinExtention again;
  again.id = saved.id;
  ASSERT_TRUE(store().ExportCustomPipeInfo(again));
  datablock::CDataBlockExt second;
  ASSERT_TRUE(second.WriteDataBinExtention(again));
  EXPECT_EQ(first.TakeBytes(), second.TakeBytes());
}

// Unlike the import of a whole document, which skips a damaged block, this one gives up and
// returns false. What it read before stays stored: "1_2" is in, while "3_4" behind the damage is
// never reached.
TEST_F(PipeDataStoreTest, PipeInsectionsStopAtTheFirstDamagedBlock) {
  EntityInfo entity = Pipe("Custom.A_B_7");
  DataBinExtention list;
  list.type = texts::kPipeInsectionType;
  list.blocks = {InsectBlock(Collision("1", "2")), {0, 9, 0}, InsectBlock(Collision("3", "4"))};
  entity.customData.children.push_back(list);

  EXPECT_FALSE(store().ImportPipeInsections(entity));
  ASSERT_EQ(store().PipeCollisions.size(), 1u);
  EXPECT_EQ(store().PipeCollisions.count("1_2"), 1u);
}

TEST_F(PipeDataStoreTest, PipeInsectionsReadOnlyTheirOwnLists) {
  // The type decides which child is read. "InsectInfo" marks the collision child of a saved
  // document, but inside a pipe's custom data it is passed over, so "5_6" must not appear.
  EntityInfo entity = Pipe("Custom.A_B_7");
  DataBinExtention other;
  other.type = "InsectInfo";
  other.blocks = {InsectBlock(Collision("5", "6"))};
  DataBinExtention list;
  list.type = texts::kPipeInsectionType;
  list.blocks = {InsectBlock(Collision("1", "2")), InsectBlock(Collision("2", "3"))};
  // A nested list is not read.
  const DataBinExtention nested = list;
  list.children.push_back(nested);
  entity.customData.children = {other, list};

  EXPECT_TRUE(store().ImportPipeInsections(entity));
  EXPECT_EQ(store().PipeCollisions.size(), 2u);
  EXPECT_EQ(store().PipeCollisions.count("5_6"), 0u);
  // A pipe with no list at all is a success, not an error.
  EXPECT_TRUE(store().ImportPipeInsections(Pipe("no lists")));
}

TEST_F(PipeDataStoreTest, AssignPipeObjectIdCreatesTheGroupOnceAndOneEntityPerKey) {
  // This recording host notes each request for a group, so the test can tell asking once from
  // asking every time.
  pipe_test::RecordingEntities entities;
  Use(&entities);
  const QxVant::ID group = QxVant::IdFromText(ID_CUSTOM_PIPE_GROUP);
  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_7"));
  EXPECT_EQ(entities.Companions(), std::vector<QxVant::ID>{group});
  EXPECT_EQ(entities.companion_flags, std::vector<int32_t>{1});
  ASSERT_EQ(entities.Entities().size(), 1u);
  // A copy, because the next assignment for this key deletes the entity that the list holds now.
  const vanthost::EntityRecord first = entities.Entities()[0];
  EXPECT_EQ(first.kind, vanthost::EntityKind::kNamed);
  EXPECT_EQ(first.name, "Custom.A_B_7");
  EXPECT_FALSE(first.id.IsNull());
  EXPECT_EQ(store().PipeObjectIds.at("7"), first.id);

  // Again: the old entity goes and the new one takes its ID (the host
  // refuses an ID still in use).
  entities.SetEntityHidden(first.id, true);
  // This longer name ends in the same key "7", so it replaces the first entity instead of adding a
  // second.
  ASSERT_TRUE(store().AssignPipeObjectId("\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.A_B_7"));
  EXPECT_EQ(entities.companion_flags.size(), 1u);
  ASSERT_EQ(entities.Entities().size(), 1u);
  EXPECT_EQ(entities.Entities()[0].id, first.id);
  // The old entity was hidden just before, so a visible one proves that it was created anew and
  // not merely renamed.
  EXPECT_FALSE(entities.Entities()[0].hidden);
  EXPECT_EQ(entities.Entities()[0].name, "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.A_B_7");

  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_8"));
  EXPECT_EQ(entities.Entities().size(), 2u);
  // A new key gets an ID of its own; only a repeated key uses its old one again.
  EXPECT_NE(store().PipeObjectIds.at("8"), first.id);
}

TEST_F(PipeDataStoreTest, AssignPipeObjectIdNeedsAKeyAndTheEntityInterface) {
  // One underscore gives no key, so no entity and no ID may come of it. The group exists all the
  // same, as it is made before the key is looked at.
  EXPECT_FALSE(store().AssignPipeObjectId("Custom.A_B"));
  EXPECT_EQ(host_.Entities().Companions().size(), 1u);  // the group is made first
  EXPECT_TRUE(Named().empty());
  EXPECT_TRUE(store().PipeObjectIds.empty());

  Drop(kEntities);
  // Without the interface the call fails before it notes an ID, so the key stays unknown to the
  // store.
  EXPECT_FALSE(store().AssignPipeObjectId("Custom.A_B_7"));
  EXPECT_TRUE(store().PipeObjectIds.empty());
}

// A host that refuses every companion, named entity and delete, and
// records the IDs it was asked for.
class RefusingEntities : public vanthost::HostEntities {
 public:
  // Each override notes the ID and then refuses, so a test sees that the store asked and how it
  // goes on after a no.
  bool CreateCompanion(QxVant::ID& id, int32_t) override {
    companions.push_back(id);
    return false;
  }
  bool CreateNamedEntity(const std::string&, const QxVant::ID& id) override {
    created.push_back(id);
    return false;
  }
  bool DeleteEntity(const QxVant::ID& id) override {
    deleted.push_back(id);
    return false;
  }
  std::vector<QxVant::ID> companions;
  std::vector<QxVant::ID> created;
  std::vector<QxVant::ID> deleted;
};

TEST_F(PipeDataStoreTest, AssignPipeObjectIdKeepsTheIdTheHostRefused) {
  RefusingEntities entities;
  Use(&entities);
  // The refused group does not stop the entity; the entity's refusal is
  // the answer, and the ID stays the key's all the same.
  EXPECT_FALSE(store().AssignPipeObjectId("Custom.A_B_7"));
  ASSERT_EQ(entities.created.size(), 1u);
  // The key had no ID yet, so there was no old entity to delete.
  EXPECT_TRUE(entities.deleted.empty());
  ASSERT_EQ(store().PipeObjectIds.count("7"), 1u);
  const QxVant::ID id = store().PipeObjectIds.at("7");
  EXPECT_EQ(entities.created[0], id);
  // Again: the group is asked for again, and the refused delete does not
  // stop the new entity, under the same ID.
  EXPECT_FALSE(store().AssignPipeObjectId("Custom.A_B_7"));
  const QxVant::ID group = QxVant::IdFromText(ID_CUSTOM_PIPE_GROUP);
  // A refused group is requested again at the next assignment, while one the host accepted is
  // requested only once.
  EXPECT_EQ(entities.companions, (std::vector<QxVant::ID>{group, group}));
  EXPECT_EQ(entities.deleted, std::vector<QxVant::ID>{id});
  EXPECT_EQ(entities.created, (std::vector<QxVant::ID>{id, id}));
  EXPECT_EQ(store().PipeObjectIds.at("7"), id);
  // A refused delete still forgets the pipe.
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  EXPECT_TRUE(store().RemovePipe("7"));
  // The first of the two deletes came from the repeated assignment, the second from this removal;
  // both name the ID kept for the key.
  EXPECT_EQ(entities.deleted, (std::vector<QxVant::ID>{id, id}));
  EXPECT_TRUE(store().PipeObjectIds.empty());
  EXPECT_TRUE(store().CustomPipes.empty());
}

TEST_F(PipeDataStoreTest, RemovePipeDeletesTheEntityAndForgetsThePipe) {
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  store().CustomPipes["8"] = Pipe("Custom.A_B_8");
  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_7"));
  // Key "9" gets an entity but no pipe record, while "8" has a record but no entity, so the
  // removal of "7" is checked against neighbours in either map.
  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_9"));
  // Of the two keys "7" sorts first, so the removal below is handed a reference to the very key it
  // erases. It must not read that key again once the entry is gone.
  const QxVant::ID kept = store().PipeObjectIds.at("9");

  // The key may be the store's own text.
  EXPECT_TRUE(store().RemovePipe(store().PipeObjectIds.begin()->first));
  ASSERT_EQ(Named().size(), 1u);
  EXPECT_EQ(Named()[0]->id, kept);
  EXPECT_EQ(store().PipeObjectIds.count("7"), 0u);
  EXPECT_EQ(store().CustomPipes.count("7"), 0u);
  EXPECT_EQ(store().CustomPipes.count("8"), 1u);
}

// The object ID decides whether a removal does anything. A pipe that never got one stays in the
// store and the call still returns true, so true does not prove that the pipe is gone.
TEST_F(PipeDataStoreTest, RemovePipeWithoutObjectIdKeepsThePipe) {
  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_7"));
  store().CustomPipes["8"] = Pipe("Custom.A_B_8");
  store().CustomPipes["7"] = Pipe("Custom.A_B_7", 5);
  // A full copy, so that the comparisons below also notice a changed ID, not just a changed count.
  const auto ids = store().PipeObjectIds;
  EXPECT_TRUE(store().RemovePipe("8"));
  EXPECT_EQ(store().CustomPipes.count("8"), 1u);
  EXPECT_EQ(Named().size(), 1u);
  // Nothing at all changed: both pipes as they were, the one object ID kept.
  ASSERT_EQ(store().CustomPipes.size(), 2u);
  EXPECT_EQ(store().CustomPipes.at("8").name, "Custom.A_B_8");
  EXPECT_EQ(store().CustomPipes.at("8").colour, Pipe("Custom.A_B_8").colour);
  EXPECT_EQ(store().CustomPipes.at("7").colour, Pipe("Custom.A_B_7", 5).colour);
  EXPECT_EQ(store().PipeObjectIds, ids);
  // A key the store never heard of is the same.
  EXPECT_TRUE(store().RemovePipe("9"));
  EXPECT_EQ(store().CustomPipes.size(), 2u);
  EXPECT_EQ(store().PipeObjectIds, ids);
}

// With no way to delete the entity, the call fails and leaves both maps as they were, so the ID is
// still known and a later call can try again.
TEST_F(PipeDataStoreTest, RemovePipeFailsWithoutTheEntityInterface) {
  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_7"));
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  Drop(kEntities);
  EXPECT_FALSE(store().RemovePipe("7"));
  EXPECT_EQ(store().PipeObjectIds.size(), 1u);
  EXPECT_EQ(store().CustomPipes.size(), 1u);
}

// Clear drops the store's own maps only; the entity and the group stay in the host. Since the ID
// is forgotten as well, RemovePipe can no longer reach that entity, so whoever wants it gone must
// remove the pipe before clearing.
TEST_F(PipeDataStoreTest, ClearEmptiesEverythingWithoutTouchingTheHost) {
  ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_7"));
  store().CustomPipes["7"] = Pipe("Custom.A_B_7");
  store().PipeCollisions["7_8"] = Collision("7", "8");
  store().Clear();
  EXPECT_TRUE(store().PipeObjectIds.empty());
  EXPECT_TRUE(store().CustomPipes.empty());
  EXPECT_TRUE(store().PipeCollisions.empty());
  EXPECT_EQ(Named().size(), 1u);
  EXPECT_EQ(host_.Entities().Companions().size(), 1u);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
