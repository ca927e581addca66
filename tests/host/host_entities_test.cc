/*
 * Checks how the host keeps track of entities, materials, textures and companions. Entities and
 * materials are created under ids the caller supplies, and a null or used id is refused by
 * returning false. Entities stay in creation order and are found again by id. A new material waits
 * for the next primitive or mesh entity and is attached to it, so the order of the create calls
 * matters. Each test starts with its own empty store, held by the fixture.
 */
#include "host/host_entities.h"

#include <gtest/gtest.h>

#include "platform/guid.h"

namespace vanthost {
namespace {

using QxVant::ID;

class HostEntitiesTest : public ::testing::Test {
 protected:
  // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so can't be used in
  // a function that returns an id.
  ID NewEntity() {
    const ID id = platform::NewGuid();
    EXPECT_TRUE(entities_.CreateNamedEntity("named", id));
    return id;
  }
  HostEntities entities_;
};

TEST_F(HostEntitiesTest, EntitiesKeepCreationOrderAndLeaveOnDelete) {
  const ID a = platform::NewGuid();
  const ID b = platform::NewGuid();
  const ID c = platform::NewGuid();
  Qx3DViewAPI::PrimitiveInfo line;
  line.vertices.resize(2);
  line.lineFlag = 1;
  Qx3DViewAPI::EntityInfo mesh;
  mesh.name = "mesh name";
  ASSERT_TRUE(entities_.CreatePrimitiveEntity(line, a));
  ASSERT_TRUE(entities_.CreateMeshEntity(mesh, b));
  ASSERT_TRUE(entities_.CreateNamedEntity("Custom.A_B_7", c));
  ASSERT_EQ(entities_.Entities().size(), 3u);
  EXPECT_EQ(entities_.Entities()[0].kind, EntityKind::kPrimitive);
  EXPECT_EQ(entities_.Entities()[1].kind, EntityKind::kMesh);
  EXPECT_EQ(entities_.Entities()[1].name, "mesh name");
  EXPECT_EQ(entities_.Entities()[2].name, "Custom.A_B_7");
  EXPECT_TRUE(entities_.DeleteEntity(b));
  EXPECT_FALSE(entities_.DeleteEntity(b));
  ASSERT_EQ(entities_.Entities().size(), 2u);
  // Deleting b moves c from index 2 to index 1. Positions are not stable across a delete, so hold
  // on to ids instead.
  EXPECT_EQ(entities_.Entities()[1].id, c);
}

TEST_F(HostEntitiesTest, IdsMustBeFreshAndNonNull) {
  const ID id = NewEntity();
  EXPECT_FALSE(entities_.CreateNamedEntity("again", id));
  // Ids are shared between the kinds of entity: one taken by a named entity is refused to a
  // primitive as well.
  EXPECT_FALSE(entities_.CreatePrimitiveEntity({}, id));
  EXPECT_FALSE(entities_.CreateNamedEntity("null", ID()));
  EXPECT_FALSE(entities_.CreateMaterial(ID(), 1, {}));
  const ID material = platform::NewGuid();
  EXPECT_TRUE(entities_.CreateMaterial(material, 1, {}));
  EXPECT_FALSE(entities_.CreateMaterial(material, 1, {}));
  // The refused calls left nothing behind, and the material is not counted as an entity.
  EXPECT_EQ(entities_.Entities().size(), 1u);
}

TEST_F(HostEntitiesTest, TransformIsTheHostDefaultUntilSet) {
  const ID id = NewEntity();
  // No value means that none was ever set, which differs from a stored identity.
  EXPECT_FALSE(entities_.FindEntity(id)->transform.has_value());
  QxVant::APP::AcGeMatrix3d m;
  m.m[3] = 5;
  EXPECT_TRUE(entities_.SetEntityTransform(id, m, 0));
  m.m[3] = 7;
  EXPECT_TRUE(entities_.SetEntityTransform(id, m, 0));
  ASSERT_TRUE(entities_.FindEntity(id)->transform.has_value());
  // The second transform replaces the first and is not combined with it: the translation is 7, not
  // 12.
  EXPECT_EQ(entities_.FindEntity(id)->transform->m[3], 7);  // the last one set
  EXPECT_FALSE(entities_.SetEntityTransform(platform::NewGuid(), m, 0));
}

TEST_F(HostEntitiesTest, HiddenFlag) {
  const ID id = NewEntity();
  EXPECT_FALSE(entities_.FindEntity(id)->hidden);
  EXPECT_TRUE(entities_.SetEntityHidden(id, true));
  EXPECT_TRUE(entities_.FindEntity(id)->hidden);
  // The return value tells whether the entity exists, not what the flag was or has become.
  EXPECT_TRUE(entities_.SetEntityHidden(id, false));
  EXPECT_FALSE(entities_.FindEntity(id)->hidden);
  EXPECT_FALSE(entities_.SetEntityHidden(platform::NewGuid(), true));
}

TEST_F(HostEntitiesTest, CompanionsFillNullIdsAndRefuseDuplicates) {
  // The id is passed by reference and works both ways: a null one is replaced by a new id, while
  // one that is already set is used as it stands.
  ID fresh;
  ASSERT_TRUE(entities_.CreateCompanion(fresh, 1));
  EXPECT_FALSE(fresh.IsNull());
  ID named = QxVant::IdFromText("{D8BCCCB5-DB64-4E26-A6A5-83E04E159CD8}");
  EXPECT_FALSE(entities_.HasCompanion(named));
  ASSERT_TRUE(entities_.CreateCompanion(named, 1));
  EXPECT_EQ(named, QxVant::IdFromText("{D8BCCCB5-DB64-4E26-A6A5-83E04E159CD8}"));
  EXPECT_TRUE(entities_.HasCompanion(named));
  EXPECT_FALSE(entities_.CreateCompanion(named, 1));
  EXPECT_EQ(entities_.Companions().size(), 2u);
  EXPECT_TRUE(entities_.DeleteCompanion(fresh));
  EXPECT_FALSE(entities_.DeleteCompanion(fresh));
  EXPECT_EQ(entities_.Companions(), std::vector<ID>{named});
}

TEST_F(HostEntitiesTest, AnEntityCarriesTheMaterialMadeBeforeIt) {
  Qx3DViewAPI::TextureInfo texture;
  texture.image.width = 2;
  texture.image.height = 1;
  texture.image.pixels = {0, 255};
  ASSERT_TRUE(entities_.CreateTexture(texture));
  Qx3DViewAPI::MaterialInfo info;
  info.kind = 2;
  info.textureId = texture.id;
  const ID material = platform::NewGuid();
  // The order counts from here on. The mesh entity is the first one created after the material, so
  // it takes it, and the primitive that follows finds none waiting.
  ASSERT_TRUE(entities_.CreateMaterial(material, 1, info));
  const ID text_entity = platform::NewGuid();
  ASSERT_TRUE(entities_.CreateMeshEntity({}, text_entity));
  const ID later = platform::NewGuid();
  ASSERT_TRUE(entities_.CreatePrimitiveEntity({}, later));
  EXPECT_EQ(entities_.FindEntity(text_entity)->material, std::optional<ID>(material));
  EXPECT_FALSE(entities_.FindEntity(later)->material.has_value());  // a material serves one entity
  EXPECT_EQ(entities_.EntityText(*entities_.FindEntity(text_entity)), "");  // never rendered here

  // The mesh entity that took the material still exists, yet deleting the texture and the material
  // succeeds: being in use does not block a delete.
  EXPECT_TRUE(entities_.DeleteTexture(texture.id));
  EXPECT_TRUE(entities_.DeleteMaterial(material));
  EXPECT_FALSE(entities_.DeleteMaterial(material));
  EXPECT_TRUE(entities_.Textures().empty());
  EXPECT_TRUE(entities_.Materials().empty());
}

TEST_F(HostEntitiesTest, NamedEntitiesLeaveThePendingMaterial) {
  const ID material = platform::NewGuid();
  ASSERT_TRUE(entities_.CreateMaterial(material, 1, {}));
  // Comes between the material and the primitive. If a named entity used up the waiting material,
  // arrow would end up without one.
  NewEntity();
  const ID arrow = platform::NewGuid();
  ASSERT_TRUE(entities_.CreatePrimitiveEntity({}, arrow));
  EXPECT_EQ(entities_.FindEntity(arrow)->material, std::optional<ID>(material));
}

}  // namespace
}  // namespace vanthost
