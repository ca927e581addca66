/*
 * Checks how a HostScene keeps models under its pipe node and finds them by own name, full name or
 * last dotted piece. Small fixed scenes pin which model wins when several match, and seeded random
 * runs hold the lookups to simpler code: a linear search of a plain vector, or
 * platform::FindLastChar. Two tests go through HostModelData, for name answers and for the entity
 * encoding. Scenes are local to a test, but the code page is set through a platform call, so the
 * test that switches it sets GBK again at its end.
 */
#include "host/host_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "host/host_model_data.h"
#include "platform/codepage.h"

namespace vanthost {
namespace {

using Qx3DViewAPI::EntityInfo;

// The flag serves as a tag: where models share a name or a last piece, tests read it back to tell
// which one answered.
EntityInfo Model(const std::string& name, uint8_t flag = 0) {
  EntityInfo e;
  e.name = name;
  e.flag = flag;
  return e;
}

// A full name is this text, a dot and the model's own name. The text has a dot of its own, so the
// first dot of a full name does not mark where the own name begins.
const std::string kNode = texts::kScenePipeNode;

TEST(HostSceneTest, RootHoldsThePipeNode) {
  HostScene scene;
  std::vector<QxVant::APP::IHostModelNode*> children;
  scene.GetRootNode()->GetChildNodes(children);
  // An ASSERT leaves the test on failure, which keeps children[0] below from being read out of an
  // empty vector.
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->GetName(), kNode);
  scene.AddModel(Model("Custom.A_B_7"));
  scene.AddModel(Model("Other"));
  std::vector<EntityInfo> models;
  children[0]->GetEntities(models);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].name, "Custom.A_B_7");
  EXPECT_EQ(models[1].name, "Other");
  // The node hands out own names, while ModelNames puts the node's name in front of them.
  EXPECT_EQ(scene.ModelNames(), (std::vector<std::string>{kNode + ".Custom.A_B_7", kNode + ".Other"}));
}

TEST(HostSceneTest, AddingTheSameNameReplacesInPlace) {
  HostScene scene;
  scene.AddModel(Model("A", 1));
  scene.AddModel(Model("B"));
  scene.AddModel(Model("A", 2));
  ASSERT_EQ(scene.PipeNode().Models().size(), 2u);
  // Flag 2 at index 0 shows that the second A took the first one's position instead of moving
  // behind B.
  EXPECT_EQ(scene.PipeNode().Models()[0].flag, 2);
}

TEST(HostSceneTest, FindEntityInfoMatchesTheLastPieceDepthFirst) {
  HostScene scene;
  // The child is filled before the node itself, so a search that went by time of insertion would
  // answer flag 3 rather than 1.
  ModelNode* deeper = scene.PipeNode().AddChild("Deeper");
  deeper->AddModel(Model("X.A_B_7", 3));
  scene.AddModel(Model("Custom.A_B_7", 1));
  scene.AddModel(Model("A_B_7", 2));
  struct Case {
    const char* key;
    bool found;
    uint8_t flag;
  };
  const Case cases[] = {
      {"A_B_7", true, 1},     // the node's own models come first, in order
      {"7", false, 0},        // the whole last piece, not the pipe key
      {"Custom", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    EntityInfo found;
    EXPECT_EQ(scene.FindEntityInfo(c.key, found), c.found) << c.key;
    if (c.found) {
      EXPECT_EQ(found.flag, c.flag) << c.key;
    }
  }
  // ClearModels drops the node's own models but leaves its children, so the same key now falls
  // through to the model in Deeper.
  scene.PipeNode().ClearModels();
  EntityInfo found;
  ASSERT_TRUE(scene.FindEntityInfo("A_B_7", found));
  EXPECT_EQ(found.flag, 3);  // then the child nodes
}

TEST(HostSceneTest, LastPieceIsFoundCharacterByCharacter) {
  EXPECT_EQ(LastNamePiece(kNode + ".Custom.A_B_7"), "A_B_7");
  EXPECT_EQ(LastNamePiece(std::string("x.") + texts::kPipe), texts::kPipe);
  EXPECT_EQ(LastNamePiece("plain"), "plain");
  // A trailing dot gives an empty piece, unlike a name with no dot, which comes back whole.
  EXPECT_EQ(LastNamePiece("ends."), "");
}

TEST(HostSceneTest, LastPieceAgreesWithTheCharacterWalkInEveryCodePage) {
  // Random names of dots, ASCII and lead bytes (a lead byte before a dot or
  // at the end among them) against platform::FindLastChar.
  const char bytes[] = {'.', '.', 'A', '_', '\x81', '\xB9', '\xDC', '\xFE', '\x5F', '\x2E'};
  // The fixed seed makes the sequence of names the same on each run, so a reported round can be
  // reproduced.
  std::mt19937 random(11);
  for (uint32_t code_page : {936u, 932u, 1252u}) {
    platform::SetCodePage(code_page);
    for (int round = 0; round < 4000; ++round) {
      // Lengths run from 0 to 11, so the empty name is covered too.
      std::string name(random() % 12, ' ');
      // \x2E is the dot again, so three of the ten entries are dots and many names have several,
      // next to lead bytes that may claim them as trail bytes.
      for (char& c : name) c = bytes[random() % sizeof bytes];
      const std::size_t dot = platform::FindLastChar(name, '.');
      // For a dot at the very end, dot + 1 equals the size, which substr accepts and answers with
      // an empty string.
      const std::string expected = dot == std::string::npos ? name : name.substr(dot + 1);
      ASSERT_EQ(LastNamePieceView(name), expected) << code_page << " round " << round;
    }
  }
  // The setting outlives this test, and the other tests' texts are GBK.
  platform::SetCodePage(platform::kCodePageGbk);
}

TEST(HostSceneTest, RemoveModelByOwnOrFullName) {
  HostScene scene;
  scene.AddModel(Model("Custom.A_B_7"));
  scene.AddModel(Model("Custom.A_B_8"));
  scene.AddModel(Model("Custom.A_B_9"));
  EXPECT_TRUE(scene.RemoveModel("Custom.A_B_7", 1, 1));
  EXPECT_TRUE(scene.RemoveModel(kNode + ".Custom.A_B_9", 1, 1));
  // The first removal took this model away, so the same name now reports false.
  EXPECT_FALSE(scene.RemoveModel("Custom.A_B_7", 1, 1));
  EXPECT_FALSE(scene.RemoveModel("A_B_8", 1, 1));  // a piece is not a name
  EXPECT_EQ(scene.ModelNames(), std::vector<std::string>{kNode + ".Custom.A_B_8"});
}

TEST(HostSceneTest, LookUpsFollowRemovalsAndReplacements) {
  // The name and key indexes after models come and go: the first model in
  // the node's order still wins.
  HostScene scene;
  scene.AddModel(Model("P.A_B_7", 1));
  scene.AddModel(Model("Q.A_B_7", 2));
  scene.AddModel(Model("Custom.A_B_8", 3));
  EntityInfo found;
  ASSERT_TRUE(scene.FindEntityInfo("A_B_7", found));
  EXPECT_EQ(found.flag, 1);
  // With the first holder of the key gone, the second must surface, so the key index cannot simply
  // forget A_B_7 along with the removed model.
  EXPECT_TRUE(scene.RemoveModel("P.A_B_7", 1, 1));
  ASSERT_TRUE(scene.FindEntityInfo("A_B_7", found));
  EXPECT_EQ(found.flag, 2);
  scene.AddModel(Model("Q.A_B_7", 4));  // replaced in place
  ASSERT_TRUE(scene.FindEntityInfo("A_B_7", found));
  EXPECT_EQ(found.flag, 4);
  std::string full;
  ASSERT_TRUE(scene.FullNameOf("Custom.A_B_8", full));
  EXPECT_EQ(full, kNode + ".Custom.A_B_8");
  EXPECT_TRUE(scene.RemoveModel("Custom.A_B_8", 1, 1));
  EXPECT_FALSE(scene.FullNameOf("Custom.A_B_8", full));
  EXPECT_FALSE(scene.FindEntityInfo("A_B_8", found));
  // A name may return after removal; flag 5 shows that the new model is found and not the old one
  // with flag 3.
  scene.AddModel(Model("Custom.A_B_8", 5));
  ASSERT_TRUE(scene.FindEntityInfo("A_B_8", found));
  EXPECT_EQ(found.flag, 5);
}

TEST(HostSceneTest, IndexedLookUpsAgreeWithALinearSearch) {
  // Adds, replacements and removals in a random order over names whose last
  // pieces collide (and some GBK ones), checked after every change against a
  // plain list searched from the front.
  std::vector<std::string> names;
  // Each key stands under six prefixes, so removing one model often leaves others with the same
  // last piece. A_B_3 gets a seventh holder from the dotless name below.
  for (int node = 0; node < 6; ++node) {
    for (int key = 0; key < 40; ++key) names.push_back("P" + std::to_string(node) + ".A_B_" + std::to_string(key));
  }
  for (int key = 0; key < 20; ++key) names.push_back("\xB9\xDC.A_\xB4\x5F_" + std::to_string(key));
  names.push_back("A_B_3");  // a last piece with no dot
  HostScene scene;
  std::vector<EntityInfo> linear;
  std::mt19937 random(7);
  for (int change = 0; change < 3000; ++change) {
    const std::string& name = names[random() % names.size()];
    // The position is found before the change and used only until linear is altered, since
    // push_back and erase can invalidate it.
    const auto at = std::find_if(linear.begin(), linear.end(), [&](const EntityInfo& m) { return m.name == name; });
    // Six in ten draws add or replace and three remove. The last one changes nothing unless the
    // clear below applies.
    const auto what = random() % 10;
    if (what < 6) {
      // The cast keeps change modulo 256, so change 300 gives flag 44. A replacement thus nearly
      // always differs from the model it replaces.
      const EntityInfo model = Model(name, static_cast<uint8_t>(change));
      scene.AddModel(model);
      if (at != linear.end()) {
        *at = model;
      } else {
        linear.push_back(model);
      }
    } else if (what < 9) {
      // One removal in three goes by the full name, and both forms must hit the same model.
      const std::string given = what == 8 ? kNode + "." + name : name;
      EXPECT_EQ(scene.RemoveModel(given, 0, 0), at != linear.end()) << given;
      if (at != linear.end()) linear.erase(at);
    } else if (change % 500 == 9) {
      scene.PipeNode().ClearModels();
      linear.clear();
    }
    // The sizes are compared first so that the loop below stays inside both lists.
    ASSERT_EQ(scene.PipeNode().Models().size(), linear.size());
    for (std::size_t i = 0; i < linear.size(); ++i) {
      ASSERT_EQ(scene.PipeNode().Models()[i].name, linear[i].name) << "change " << change;
    }
    // The probe may name a model that is not in the scene at the moment, so misses are compared as
    // well as hits.
    const std::string& probe = names[random() % names.size()];
    const std::string key = LastNamePiece(probe);
    const auto by_key = std::find_if(linear.begin(), linear.end(),
                                     [&](const EntityInfo& m) { return LastNamePiece(m.name) == key; });
    EntityInfo found;
    ASSERT_EQ(scene.FindEntityInfo(key, found), by_key != linear.end()) << key;
    if (by_key != linear.end()) {
      EXPECT_EQ(found.name, by_key->name);
      EXPECT_EQ(found.flag, by_key->flag);
    }
    const bool named = std::any_of(linear.begin(), linear.end(), [&](const EntityInfo& m) { return m.name == probe; });
    std::string full;
    ASSERT_EQ(scene.FullNameOf(kNode + "." + probe, full), named) << probe;
    if (named) {
      EXPECT_EQ(full, kNode + "." + probe);
    }
  }
}

TEST(HostSceneTest, AnOwnNameThatIsAlsoAFullNameFindsTheEarlierModel) {
  // "场景.管线.X" is the own name of the first model and the full name of the
  // second: the first in the node's order answers, either way round.
  for (bool own_first : {true, false}) {
    HostScene scene;
    const EntityInfo own = Model(kNode + ".X", 1);
    const EntityInfo plain = Model("X", 2);
    scene.AddModel(own_first ? own : plain);
    scene.AddModel(own_first ? plain : own);
    std::string full;
    ASSERT_TRUE(scene.FullNameOf(kNode + ".X", full));
    // With own first the answer is its full name, the node text twice and then X. With plain first
    // it is the node text once and then X.
    EXPECT_EQ(full, own_first ? kNode + "." + kNode + ".X" : kNode + ".X");
  }
}

TEST(HostSceneTest, GetModelNameAnswersFullNames) {
  HostScene scene;
  EntityInfo pipe = Model("Pipe-W1");
  pipe.children.push_back(Model("Part"));
  scene.AddModel(pipe);
  HostModelData data(&scene);
  std::string name = "untouched";
  EXPECT_TRUE(data.GetModelName("Pipe-W1", name, 0));
  EXPECT_EQ(name, kNode + ".Pipe-W1");
  EXPECT_TRUE(data.GetModelName(kNode + ".Pipe-W1", name, 0));
  EXPECT_EQ(name, kNode + ".Pipe-W1");
  // A part is found by its own name too, and its full name runs through the model that holds it.
  EXPECT_TRUE(data.GetModelName("Part", name, 0));
  EXPECT_EQ(name, kNode + ".Pipe-W1.Part");
  // Reset so that the failed call below can be seen to leave the output alone.
  name = "untouched";
  EXPECT_FALSE(data.GetModelName("Nothing", name, 0));
  EXPECT_EQ(name, "untouched");
}

TEST(HostSceneTest, ModelTypesRegisterReplaceAndUnregister) {
  HostScene scene;
  Qx3DViewAPI::ModelTypeRecord gravity;
  gravity.typeId = QxVant::ID(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  gravity.texts[1] = texts::kGravityPipe;
  Qx3DViewAPI::ModelTypeRecord ordinary;
  ordinary.typeId = QxVant::ID(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(scene.RegisterModelType(gravity));
  EXPECT_TRUE(scene.RegisterModelType(ordinary));
  // The id stays the same and only the flag changes, so registering again must overwrite the
  // record at index 0 and leave the count at 2.
  gravity.flag = true;
  EXPECT_TRUE(scene.RegisterModelType(gravity));
  ASSERT_EQ(scene.ModelTypes().size(), 2u);
  EXPECT_TRUE(scene.ModelTypes()[0].flag);
  // This record carries the id but not the text of the registered one, so unregistering has to
  // match on typeId alone.
  Qx3DViewAPI::ModelTypeRecord only_id;
  only_id.typeId = gravity.typeId;
  EXPECT_TRUE(scene.UnregisterModelType(only_id));
  EXPECT_FALSE(scene.UnregisterModelType(only_id));
  ASSERT_EQ(scene.ModelTypes().size(), 1u);
  EXPECT_EQ(scene.ModelTypes()[0].typeId, ordinary.typeId);
}

TEST(HostModelDataTest, EntityEncodingRoundTripsAndRefusesDamage) {
  HostScene scene;
  HostModelData data(&scene);
  EntityInfo entity = Model("Custom.A_B_7", 4);
  entity.colour = {1, 2, 3, 4};
  entity.children.push_back(Model("child"));
  entity.customData.caption = texts::kPipeExtensionData;
  // Starts with a stray byte: the encoded result must decode whatever the vector held before.
  std::vector<uint8_t> bytes = {0xFF};
  ASSERT_TRUE(data.EncodeEntity(entity, bytes, 0, ""));
  EntityInfo back;
  ASSERT_TRUE(data.DecodeEntity(bytes, back));
  EXPECT_EQ(back.name, entity.name);
  EXPECT_EQ(back.flag, 4);
  EXPECT_EQ(back.colour, entity.colour);
  EXPECT_EQ(back.customData.caption, entity.customData.caption);
  ASSERT_EQ(back.children.size(), 1u);
  EXPECT_EQ(back.children[0].name, "child");

  bytes.resize(bytes.size() - 3);
  // The name shows that a failed decode leaves the target as it was.
  EntityInfo damaged = Model("kept");
  EXPECT_FALSE(data.DecodeEntity(bytes, damaged));
  EXPECT_EQ(damaged.name, "kept");
  EXPECT_FALSE(data.DecodeEntity({}, damaged));
}

}  // namespace
}  // namespace vanthost
