// The application listener's pipe events: model types, re-posting the
// stored pipes, hit tests, the document, the scene scan, deletes and clears.
#include <string>
#include <vector>

#include "messaging/asynch_app_listener.h"
#include "qxvant/codec/insect_info.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"
#include "tests/messaging/app_listener_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// The same id owns the registered model types and names the listener's record in the document, so
// both the type tests and the document tests compare against it.
const QxVant::ID kAppId = QxVant::IdFromText(ID_APP_LISTENER);

// A custom pipe whose one triangle stands across the +X axis at x.
EntityInfo WallAt(const std::string& name, double x) {
  EntityInfo entity;
  entity.name = name;
  Qx3DViewAPI::TriangleInfo triangle;
  // The corners are placed so that a ray along the X axis from the origin passes inside the
  // triangle: at z = 0 it spans y from -0.5 to 0.5. The hit is then (x, 0, 0), and its distance is
  // x itself.
  const double corners[3][3] = {{x, -1, -1}, {x, 1, -1}, {x, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) triangle.vertices[i].position[k] = corners[i][k];
  }
  entity.triangles.push_back(triangle);
  return entity;
}

// Carries the caption that the scene scan asks for but no triangles, so it suits the scan and
// delete tests; hit tests need WallAt.
EntityInfo PipeEntity(const std::string& name) {
  EntityInfo entity;
  entity.name = name;
  entity.customData.caption = texts::kPipeExtensionData;
  return entity;
}

// Keeps the order in which the host lists its entities, which lets the depth-first test read the
// visiting order from the result. Records of other kinds are left out.
std::vector<std::string> NamedEntityNames(const vanthost::HostEntities& entities) {
  std::vector<std::string> names;
  for (const vanthost::EntityRecord& record : entities.Entities()) {
    if (record.kind == vanthost::EntityKind::kNamed) names.push_back(record.name);
  }
  return names;
}

TEST_F(AppListenerTest, RegisterTypesNamesBothPipeKindsOwnedByTheApplicationListener) {
  EXPECT_TRUE(Event(kEventRegisterTypes));
  const auto& types = host_.Scene().ModelTypes();
  // Stops the test here on a wrong count, since the lines below index both entries. The order is
  // fixed too: gravity first, then ordinary.
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].typeId, QxVant::IdFromText(ID_GRAVITY_PIPE_TYPE));
  EXPECT_EQ(types[0].texts[1], texts::kGravityPipe);
  EXPECT_EQ(types[1].typeId, QxVant::IdFromText(ID_ORDINARY_PIPE_TYPE));
  EXPECT_EQ(types[1].texts[1], texts::kOrdinaryPipe);
  for (const auto& type : types) {
    EXPECT_EQ(type.ownerId, kAppId);
    EXPECT_TRUE(type.texts[0].empty() && type.texts[2].empty());
    EXPECT_EQ(type.number, 0);
    EXPECT_TRUE(type.flag);
  }
}

TEST_F(AppListenerTest, TypeEventsNeedTheScene) {
  vanthost::InterfaceSelection selection;
  selection.scene = false;
  Rebind(selection);
  // Both type events answer false without the scene, whereas the hit test and the scene scan
  // answer true and do nothing.
  EXPECT_FALSE(Event(kEventRegisterTypes));
  EXPECT_FALSE(Event(kEventUnregisterTypes));
  EXPECT_TRUE(host_.Scene().ModelTypes().empty());
  EXPECT_TRUE(host_.Messages().Posted().empty());
}

TEST_F(AppListenerTest, UnregisterTypesRepostsTheStoredPipesInKeyOrder) {
  Event(kEventRegisterTypes);
  // Stored as 8 and then 7, while the messages are expected as 7 and then 8, so the order must
  // come from the keys and not from insertion.
  Store().CustomPipes["8"] = WallAt("Custom.A_B_8", 3);
  Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
  EXPECT_TRUE(Event(kEventUnregisterTypes));
  EXPECT_TRUE(host_.Scene().ModelTypes().empty());

  const auto& posted = host_.Messages().Posted();
  ASSERT_EQ(posted.size(), 2u);
  const char* names[] = {"Custom.A_B_7", "Custom.A_B_8"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(posted[i].eventCode, kMessageAddEntity);
    EXPECT_EQ(posted[i].targetId, ID_PIPE_ADD_ENTITY);
    EXPECT_EQ(posted[i].senderName, "QxVantAppAsynchCMDManager");
    EXPECT_EQ(posted[i].number, 0);
    EXPECT_EQ(posted[i].codes, std::vector<uint32_t>{0x60000001u});
    EXPECT_FALSE(posted[i].messageId.IsNull());
    ASSERT_TRUE(posted[i].entity.has_value());
    EXPECT_EQ(posted[i].entity->name, names[i]);
  }
  // Each message gets an id of its own, even though target, sender and codes are the same for
  // both.
  EXPECT_NE(posted[0].messageId, posted[1].messageId);
  // The flag must be down again once the last message is out: while it is set, a scene scan does
  // not read collision lists.
  EXPECT_FALSE(qxvant::Module::Get<CAsynchAppListener>().RepostingPipes);
}

TEST_F(AppListenerTest, UnregisterTypesWithoutMessageSystemStillSucceeds) {
  Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
  vanthost::InterfaceSelection selection;
  selection.messages = false;
  Rebind(selection);
  // The scene is still bound, so the event succeeds; only the re-posting is dropped when there is
  // no message system.
  EXPECT_TRUE(Event(kEventUnregisterTypes));
  EXPECT_TRUE(host_.Messages().Posted().empty());
}

// Two stored walls and a request whose ray runs along +X. Pipe 8 stands nearer, at 3, and pipe 7
// behind it, at 5.
class HitTest : public AppListenerTest {
 protected:
  void SetUp() override {
    // The base set-up resets the module and binds the plug-in, so it has to run before the store
    // is filled.
    AppListenerTest::SetUp();
    Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
    Store().CustomPipes["8"] = WallAt("Custom.A_B_8", 3);
    request_.direction[0] = 1;
  }
  // A nonzero pending asks the listener to test the candidate; zero marks it as settled and it is
  // skipped.
  void AddCandidate(const std::string& name, uint8_t pending) {
    Qx3DViewAPI::HitCandidate candidate;
    candidate.name = name;
    candidate.pending = pending;
    request_.candidates.push_back(candidate);
  }
  Qx3DViewAPI::HitTestRequest request_;
};

TEST_F(HitTest, CustomPipesAreHitAndTheNearestIsFound) {
  AddCandidate("Custom.A_B_7", 1);
  // Key 8 is in the store, so only the prefix of the name can keep this candidate from being
  // tested.
  AddCandidate("Other.A_B_8", 1);
  // The nearer wall comes last on purpose. Finding it must not unmark the farther one: both end up
  // hit, with distances 5 and 3.
  AddCandidate("Custom.A_B_8", 1);
  EXPECT_TRUE(Event(kEventHitTest, &request_));
  const auto& c = request_.candidates;
  EXPECT_EQ(c[0].hit, 1);
  EXPECT_DOUBLE_EQ(c[0].distance, 5);
  EXPECT_EQ(c[0].pending, 0);
  EXPECT_DOUBLE_EQ(c[0].hitPoint[0], 5);
  // Not a custom pipe: untouched.
  EXPECT_EQ(c[1].pending, 1);
  EXPECT_EQ(c[1].hit, 0);
  EXPECT_EQ(c[1].distance, 0);
  EXPECT_EQ(c[2].hit, 1);
  EXPECT_DOUBLE_EQ(c[2].distance, 3);
  EXPECT_EQ(request_.hitFound, 1);
}

TEST_F(HitTest, MissesUnknownPipesAndSettledCandidates) {
  AddCandidate("Custom.A_B_7", 0);  // not pending: skipped
  AddCandidate("Custom.A_B_9", 1);  // no stored pipe: pending cleared only
  AddCandidate("Custom.A_B_8", 1);
  request_.direction[0] = -1;  // away from both walls
  // Set beforehand to show that a miss writes 0 into the hit byte and does not merely leave it
  // alone.
  request_.candidates[2].hit = 1;
  EXPECT_TRUE(Event(kEventHitTest, &request_));
  const auto& c = request_.candidates;
  EXPECT_EQ(c[0].hit, 0);
  EXPECT_EQ(c[1].pending, 0);
  EXPECT_EQ(c[1].hit, 0);
  EXPECT_EQ(c[2].pending, 0);
  EXPECT_EQ(c[2].hit, 0);
  EXPECT_EQ(request_.hitFound, 0);
}

TEST_F(HitTest, NeedsDataAndTheScene) {
  // A hit test with no request is still answered true; compare the delete message, which answers
  // false on null data.
  EXPECT_TRUE(Event(kEventHitTest, nullptr));
  AddCandidate("Custom.A_B_7", 1);
  vanthost::InterfaceSelection selection;
  selection.scene = false;
  Rebind(selection);
  EXPECT_TRUE(Event(kEventHitTest, &request_));
  // Without a scene the candidate is not used up: pending stays 1, whereas a test that ran would
  // have cleared it even on a miss.
  EXPECT_EQ(request_.candidates[0].pending, 1);
  EXPECT_EQ(request_.hitFound, 0);
}

TEST_F(AppListenerTest, DocumentEventsMoveThePipesThroughTheDocument) {
  Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
  InsectInfo info;
  info.firstPipe = "7";
  info.secondPipe = "8";
  // Stored under the key the record builds from its two pipes, here "7_8", which is looked up
  // again after loading.
  Store().PipeCollisions[info.CollisionKey()] = info;
  EXPECT_TRUE(Event(kEventSaveDocument));
  const DataBinExtention* saved = host_.Document().Find(kAppId);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->type, "CustomPipeInfo");
  // One pipe and one collision give one block on the record itself and one block in its single
  // child.
  EXPECT_EQ(saved->blocks.size(), 1u);
  ASSERT_EQ(saved->children.size(), 1u);
  EXPECT_EQ(saved->children[0].blocks.size(), 1u);

  // Emptying the store between saving and loading is what gives the checks below their meaning;
  // otherwise they would pass on the entries put in above.
  EXPECT_TRUE(Event(kEventClearStore));
  EXPECT_TRUE(Store().CustomPipes.empty());
  EXPECT_TRUE(Event(kEventLoadDocument));
  ASSERT_EQ(Store().CustomPipes.count("7"), 1u);
  EXPECT_EQ(Store().CustomPipes["7"].name, "Custom.A_B_7");
  EXPECT_EQ(Store().PipeCollisions.count("7_8"), 1u);
}

TEST_F(AppListenerTest, DocumentEventsNeedTheDocument) {
  Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
  vanthost::InterfaceSelection selection;
  selection.document = false;
  Rebind(selection);
  EXPECT_FALSE(Event(kEventSaveDocument));
  EXPECT_FALSE(Event(kEventLoadDocument));
  EXPECT_EQ(host_.Document().Find(kAppId), nullptr);
}

TEST_F(AppListenerTest, LoadingAnEmptyDocumentKeepsTheStore) {
  Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
  // A document without the listener's record is no failure, and loading does not empty the store
  // first, so the pipe put in above survives.
  EXPECT_TRUE(Event(kEventLoadDocument));
  EXPECT_EQ(Store().CustomPipes.size(), 1u);
}

TEST_F(AppListenerTest, BothClearEventsEmptyTheStore) {
  for (uint32_t code : {kEventClearStore, kEventClearStore2}) {
    Store().CustomPipes["7"] = WallAt("Custom.A_B_7", 5);
    // A fresh id with no host entity made for it; the test looks only at the map entry. Both maps
    // are filled again for each code, so the second event has something to clear.
    Store().PipeObjectIds["7"] = QxVant::NewId();
    EXPECT_TRUE(Event(code));
    EXPECT_TRUE(Store().CustomPipes.empty());
    EXPECT_TRUE(Store().PipeObjectIds.empty());
  }
}

TEST_F(AppListenerTest, SceneScanRegistersCustomPipesDepthFirst) {
  // Root models (with their parts) come before the models of child nodes,
  // and a child node's whole subtree before its next sibling.
  EntityInfo first = PipeEntity("Custom.A_B_1");
  first.children.push_back(PipeEntity("Custom.A_B_2"));
  host_.Scene().Root().AddModel(first);
  host_.Scene().AddModel(PipeEntity("Custom.A_B_3"));
  // The numbers in the names follow the expected visiting order. This node lies one level deeper
  // than "later", so a breadth-first walk would reach 5 before 4.
  host_.Scene().PipeNode().AddChild("sub")->AddModel(PipeEntity("Custom.A_B_4"));
  host_.Scene().Root().AddChild("later")->AddModel(PipeEntity("Custom.A_B_5"));

  EXPECT_TRUE(Event(kEventSceneScan));
  // Compares the host's entities, which show the order; the id map checked next can only show that
  // each of the five pipes got an entry.
  EXPECT_EQ(NamedEntityNames(host_.Entities()),
            (std::vector<std::string>{"Custom.A_B_1", "Custom.A_B_2", "Custom.A_B_3", "Custom.A_B_4",
                                      "Custom.A_B_5"}));
  EXPECT_EQ(Store().PipeObjectIds.size(), 5u);
}

TEST_F(AppListenerTest, SceneScanSkipsOtherCaptionsButScansTheirParts) {
  EntityInfo other = PipeEntity("Custom.A_B_7");
  other.customData.caption = "something else";
  other.children.push_back(PipeEntity("Custom.A_B_8"));
  host_.Scene().AddModel(other);
  // A pipe that is not custom: no object, even with the pipe caption.
  host_.Scene().AddModel(PipeEntity("Plain.A_B_9"));

  EXPECT_TRUE(Event(kEventSceneScan));
  EXPECT_EQ(Store().PipeObjectIds.count("7"), 0u);
  EXPECT_EQ(Store().PipeObjectIds.count("8"), 1u);
  EXPECT_EQ(Store().PipeObjectIds.count("9"), 0u);
}

TEST_F(AppListenerTest, SceneScanReadsTheCollisionListsOfCustomPipes) {
  EntityInfo pipe = PipeEntity("Custom.A_B_7");
  InsectInfo info;
  info.firstPipe = "7";
  info.secondPipe = "8";
  info.intersects = true;
  info.text = "0.5";
  DataBinExtention list;
  list.type = "PipeInsection";
  list.blocks.emplace_back();
  // The encoder writes into the block added just above, which has to exist before back() may be
  // called.
  ASSERT_TRUE(EncodeInsectInfo(info, list.blocks.back()));
  pipe.customData.children.push_back(list);
  host_.Scene().AddModel(pipe);

  EXPECT_TRUE(Event(kEventSceneScan));
  ASSERT_EQ(Store().PipeCollisions.count("7_8"), 1u);
  EXPECT_EQ(Store().PipeCollisions["7_8"].text, "0.5");
  EXPECT_EQ(Store().PipeObjectIds.count("7"), 1u);

  // A damaged list: the pipe gets no object.
  Store().Clear();
  // Five bytes are too few for the record to decode. The store was cleared first, or the object id
  // from the earlier scan would still be counted under "7".
  pipe.customData.children[0].blocks[0].resize(5);
  host_.Scene().AddModel(pipe);
  EXPECT_TRUE(Event(kEventSceneScan));
  EXPECT_EQ(Store().PipeObjectIds.count("7"), 0u);
}

// The collision list is read before the name is looked at, so a pipe that is
// not custom still brings its records; while the stored pipes are re-posted
// the list is not read and a custom pipe gets its object regardless.
TEST_F(AppListenerTest, SceneScanReadsCollisionsUnlessRepostingAndOnlyThenAsksForTheName) {
  InsectInfo info;
  info.firstPipe = "9";
  info.secondPipe = "7";
  info.intersects = true;
  DataBinExtention list;
  list.type = "PipeInsection";
  list.blocks.emplace_back();
  ASSERT_TRUE(EncodeInsectInfo(info, list.blocks.back()));

  EntityInfo plain = PipeEntity("Plain.A_B_9");
  plain.customData.children.push_back(list);
  host_.Scene().AddModel(plain);
  EXPECT_TRUE(Event(kEventSceneScan));
  // The key keeps the order of the two pipes as recorded, first and then second: "9_7", not a
  // sorted "7_9".
  EXPECT_EQ(Store().PipeCollisions.count("9_7"), 1u);
  EXPECT_TRUE(Store().PipeObjectIds.empty());

  // Drops the "9_7" record of the first scan, which would otherwise spoil the check that the
  // second scan reads no collisions.
  Store().Clear();
  host_.Scene().PipeNode().ClearModels();
  EntityInfo custom = PipeEntity("Custom.A_B_7");
  custom.customData.children.push_back(list);
  EntityInfo damaged = PipeEntity("Custom.A_B_8");
  damaged.customData.children.push_back(list);
  // In a normal scan this list would cost the pipe its object. With the flag set it is never
  // decoded, so pipe 8 gets one all the same.
  damaged.customData.children[0].blocks[0].resize(5);
  host_.Scene().AddModel(custom);
  host_.Scene().AddModel(damaged);
  CAsynchAppListener& app = qxvant::Module::Get<CAsynchAppListener>();
  // Raised by hand here; in normal running it is up only while the unregister event sends out the
  // stored pipes.
  app.RepostingPipes = true;
  EXPECT_TRUE(Event(kEventSceneScan));
  app.RepostingPipes = false;
  EXPECT_TRUE(Store().PipeCollisions.empty());
  EXPECT_EQ(Store().PipeObjectIds.count("7"), 1u);
  EXPECT_EQ(Store().PipeObjectIds.count("8"), 1u);
}

TEST_F(AppListenerTest, SceneScanWithoutSceneDoesNothing) {
  host_.Scene().AddModel(PipeEntity("Custom.A_B_7"));
  vanthost::InterfaceSelection selection;
  selection.scene = false;
  Rebind(selection);
  EXPECT_TRUE(Event(kEventSceneScan));
  EXPECT_TRUE(Store().PipeObjectIds.empty());
}

TEST_F(AppListenerTest, DeleteMessageRemovesAPipeWithItsObject) {
  host_.Scene().AddModel(PipeEntity("Custom.A_B_7"));
  // The scan gives pipe 7 its host object and id. Pipe 8 is only put into the store below, so it
  // has no object to delete.
  Event(kEventSceneScan);
  Store().CustomPipes["7"] = PipeEntity("Custom.A_B_7");
  Store().CustomPipes["8"] = PipeEntity("Custom.A_B_8");
  ASSERT_EQ(NamedEntityNames(host_.Entities()).size(), 1u);

  std::string without_object = "8";
  EXPECT_TRUE(Event(kMessageDelEntity, &without_object));
  // The event answers true and yet the pipe stays: a delete takes effect only for a key that has
  // an object id.
  EXPECT_EQ(Store().CustomPipes.count("8"), 1u);

  // The message data points to a std::string holding the bare key, not the full entity name.
  std::string key = "7";
  EXPECT_TRUE(Event(kMessageDelEntity, &key));
  EXPECT_EQ(Store().CustomPipes.count("7"), 0u);
  EXPECT_EQ(Store().PipeObjectIds.count("7"), 0u);
  EXPECT_TRUE(NamedEntityNames(host_.Entities()).empty());

  EXPECT_FALSE(Event(kMessageDelEntity, nullptr));
}

TEST_F(AppListenerTest, UnknownEventsAndTheAddEntityMessageDoNothing) {
  Store().CustomPipes["7"] = PipeEntity("Custom.A_B_7");
  EntityInfo entity = PipeEntity("Custom.A_B_8");
  for (uint32_t code : {0u, 0x60000002u, 0x60000021u, 0xB0000003u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(Event(code)) << code;
  }
  // Unlike the codes above, this one comes with an entity, but the application listener neither
  // stores pipe 8 nor makes an object for it.
  EXPECT_TRUE(Event(kMessageAddEntity, &entity));
  EXPECT_EQ(Store().CustomPipes.size(), 1u);
  EXPECT_TRUE(host_.Entities().Entities().empty());
}

TEST_F(AppListenerTest, ReloadSettingsEventReadsTheShowSettingsAgain) {
  // A marker value that reading the settings must overwrite. The check below works only as long as
  // the settings themselves do not give 5.
  Labels().ShowDistance = 5;
  EXPECT_TRUE(Event(kEventReloadSettings));
  EXPECT_NE(Labels().ShowDistance, 5);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
