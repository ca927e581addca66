// The creation-ordered list with its id index, held to a plain list searched
// from the front through long random runs of additions, removals, changes in
// place and reads; and the host's entities built on it, through the
// interface, in the plug-in's order of calls.
#include "host/id_ordered_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "host/host_entities.h"
#include "platform/guid.h"

namespace vanthost {
namespace {

using QxVant::ID;

struct Item {
  ID id;
  int value = 0;
  bool operator==(const Item& other) const { return id == other.id && value == other.value; }
};

// Ids that differ in one low byte as well as random ones: both must spread
// over the index.
ID MakeId(std::mt19937_64& rng) {
  if (rng() % 2 == 0) return platform::NewGuid();
  return ID(static_cast<uint32_t>(rng() % 64), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

TEST(IdOrderedListTest, RandomRunsMatchAListSearchedFromTheFront) {
  std::mt19937_64 rng(5);
  for (int run = 0; run < 20; ++run) {
    IdOrderedList<Item> list;
    std::vector<Item> plain;
    std::vector<ID> seen;  // ids used so far, removed ones too
    for (int op = 0; op < 2000; ++op) {
      const auto find_plain = [&](const ID& id) {
        return std::find_if(plain.begin(), plain.end(), [&](const Item& item) { return item.id == id; });
      };
      const ID id = !seen.empty() && rng() % 3 != 0 ? seen[static_cast<std::size_t>(rng() % seen.size())] : MakeId(rng);
      switch (rng() % 6) {
        case 0:
        case 1:  // add, where the id is not taken (a removed id may come back)
          ASSERT_EQ(list.Contains(id), find_plain(id) != plain.end());
          if (!list.Contains(id)) {
            const Item item{id, op};
            list.Add(item);
            plain.push_back(item);
            seen.push_back(id);
          }
          break;
        case 2: {  // remove, from anywhere; many in a row when the dice say so
          const int count = rng() % 8 == 0 ? 50 : 1;
          for (int i = 0; i < count; ++i) {
            const ID target = i == 0 || plain.empty() ? id : plain[static_cast<std::size_t>(rng() % plain.size())].id;
            const auto it = find_plain(target);
            ASSERT_EQ(list.Erase(target), it != plain.end());
            if (it != plain.end()) plain.erase(it);
          }
          break;
        }
        case 3: {  // change in place, gaps still open
          Item* item = list.FindForChange(id);
          const auto it = find_plain(id);
          ASSERT_EQ(item != nullptr, it != plain.end());
          if (item != nullptr) {
            item->value = -op;
            it->value = -op;
          }
          break;
        }
        case 4: {
          const Item* item = list.Find(id);
          const auto it = find_plain(id);
          ASSERT_EQ(item != nullptr, it != plain.end());
          if (item != nullptr) {
            EXPECT_EQ(*item, *it);
          }
          break;
        }
        default:
          ASSERT_EQ(list.InOrder(), plain) << "run " << run << " op " << op;
      }
    }
    EXPECT_EQ(list.InOrder(), plain);
  }
}

TEST(IdOrderedListTest, AReadKeepsWhatAnEarlierReadHandedOut) {
  IdOrderedList<ID> list;
  const ID a = platform::NewGuid();
  const ID b = platform::NewGuid();
  const ID c = platform::NewGuid();
  for (const ID& id : {a, b, c}) list.Add(id);
  ASSERT_TRUE(list.Erase(a));
  const ID* found = list.Find(c);  // closes the gap
  ASSERT_NE(found, nullptr);
  const std::vector<ID>& order = list.InOrder();
  EXPECT_EQ(*found, c);
  EXPECT_EQ(order, (std::vector<ID>{b, c}));
}

TEST(HostEntitiesIndexTest, ALabelSceneIsBuiltChangedAndClearedInCreationOrder) {
  // The plug-in's order for a text label: texture, material, companion,
  // entity, then its turn; a clear deletes entities first, oldest first.
  HostEntities entities;
  std::vector<ID> made;
  std::vector<ID> materials;
  std::vector<ID> textures;
  for (int i = 0; i < 3000; ++i) {
    Qx3DViewAPI::TextureInfo texture;
    ASSERT_TRUE(entities.CreateTexture(texture));
    textures.push_back(texture.id);
    const ID material = platform::NewGuid();
    Qx3DViewAPI::MaterialInfo info;
    info.textureId = texture.id;
    ASSERT_TRUE(entities.CreateMaterial(material, 1, info));
    materials.push_back(material);
    ID companion;
    ASSERT_TRUE(entities.CreateCompanion(companion, 1));
    const ID entity = platform::NewGuid();
    ASSERT_TRUE(entities.CreateMeshEntity({}, entity));
    QxVant::APP::AcGeMatrix3d turn;
    turn.m[3] = i;
    ASSERT_TRUE(entities.SetEntityTransform(entity, turn, 0));
    made.push_back(entity);
  }
  ASSERT_EQ(entities.Entities().size(), made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    const EntityRecord& record = entities.Entities()[i];
    ASSERT_EQ(record.id, made[i]);
    ASSERT_TRUE(record.material.has_value());
    EXPECT_EQ(*record.material, materials[i]);  // the one made just before it
    EXPECT_EQ(record.transform->m[3], static_cast<double>(i));
    EXPECT_EQ(entities.FindMaterial(materials[i])->info.textureId, textures[i]);
  }
  // Every other one deleted, then the rest while reading between.
  for (std::size_t i = 0; i < made.size(); i += 2) ASSERT_TRUE(entities.DeleteEntity(made[i]));
  ASSERT_EQ(entities.Entities().size(), made.size() / 2);
  EXPECT_EQ(entities.Entities().front().id, made[1]);
  EXPECT_FALSE(entities.SetEntityHidden(made[0], true));
  EXPECT_TRUE(entities.SetEntityHidden(made[1], true));
  EXPECT_TRUE(entities.FindEntity(made[1])->hidden);
  for (std::size_t i = 1; i < made.size(); i += 2) {
    ASSERT_TRUE(entities.DeleteEntity(made[i]));
    ASSERT_EQ(entities.FindEntity(made[i]), nullptr);
  }
  EXPECT_TRUE(entities.Entities().empty());
  for (const ID& id : materials) ASSERT_TRUE(entities.DeleteMaterial(id));
  for (const ID& id : textures) ASSERT_TRUE(entities.DeleteTexture(id));
  EXPECT_TRUE(entities.Materials().empty());
  EXPECT_TRUE(entities.Textures().empty());
  EXPECT_EQ(entities.Companions().size(), made.size());
  // An id deleted once may name a new entity, which goes to the end.
  ASSERT_TRUE(entities.CreateNamedEntity("again", made[7]));
  ASSERT_TRUE(entities.CreateNamedEntity("last", made[3]));
  ASSERT_EQ(entities.Entities().size(), 2u);
  EXPECT_EQ(entities.Entities()[0].name, "again");
  EXPECT_EQ(entities.FindEntity(made[3])->name, "last");
}

TEST(HostEntitiesIndexTest, RepeatedTextsRenderAsTheRendererDrawsThem) {
  HostEntities entities;
  TextRenderer renderer;
  Qx3DViewAPI::LogFont font;
  font.height = -24;
  Qx3DViewAPI::LogFont tall = font;
  tall.height = -40;
  const std::string texts[] = {"S", "E", "S", "\xB9\xDC\xCF\xDF", "S", "E"};  // the last: GBK "管线"
  int calls = 0;
  for (const Qx3DViewAPI::LogFont& f : {font, tall, font}) {
    for (const std::string& text : texts) {
      Qx3DViewAPI::TextImage kept;
      Qx3DViewAPI::TextImage fresh;
      ASSERT_TRUE(entities.RenderTextImage(text, f, 0xFF0000FF, 0, kept));
      ASSERT_TRUE(renderer.Render(text, f, fresh));
      ++calls;
      EXPECT_EQ(kept.width, fresh.width) << text << " " << f.height;
      EXPECT_EQ(kept.height, fresh.height) << text << " " << f.height;
      EXPECT_EQ(kept.pixels, fresh.pixels) << text << " " << f.height;
      // The texture made right after still knows its text.
      Qx3DViewAPI::TextureInfo texture;
      texture.image = kept;
      ASSERT_TRUE(entities.CreateTexture(texture));
      EXPECT_EQ(entities.FindTexture(texture.id)->text, text);
    }
  }
  EXPECT_EQ(entities.RenderCalls(), calls);
  // More distinct texts than are kept: the first ones still render right.
  for (int i = 0; i < 1200; ++i) {
    Qx3DViewAPI::TextImage image;
    ASSERT_TRUE(entities.RenderTextImage(std::to_string(i), font, 0, 0, image));
  }
  Qx3DViewAPI::TextImage again;
  Qx3DViewAPI::TextImage fresh;
  ASSERT_TRUE(entities.RenderTextImage("0", font, 0, 0, again));
  ASSERT_TRUE(renderer.Render("0", font, fresh));
  EXPECT_EQ(again.pixels, fresh.pixels);
  EXPECT_EQ(again.width, fresh.width);
}

}  // namespace
}  // namespace vanthost
