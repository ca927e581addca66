// The reference host with scenes of tens of thousands of label objects, each
// part beside the form it replaced:
//
//   LabelScene    build a path-arrow scene through the entity interface in
//                 the plug-in's order of calls, look up every entity's text
//                 as the state report does, clear it oldest first: lists
//                 searched from the front (and closed up on every delete)
//                 beside HostEntities' id index.
//   RepeatedText  the arrow marks "S" and "E" rendered again and again: the
//                 renderer each time beside the host's kept images.
//   Expectations  five expectations on the host state: the whole document
//                 (reports, snapshots, a fresh state) built and searched for
//                 each, beside the parts looked into where they are with the
//                 state built once.
//
// Argument: the number of arrows (four entities each: two marks, a shaft
// and a head).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/host_entities.h"
#include "host/json_records.h"
#include "host/reference_host.h"
#include "host/text_renderer.h"
#include "platform/guid.h"
#include "tool/expect.h"

namespace {

using QxVant::ID;
using vanthost::EntityKind;
using vanthost::EntityRecord;
using vanthost::MaterialRecord;
using vanthost::TextureRecord;

// The host's entity lists as they were: vectors searched from the front.
class LinearEntities {
 public:
  // The new id goes into the record, into the stored copy of the info and back into the caller's
  // `texture`, which is how AddMark learns what to put in the material's `textureId`.
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) {
    TextureRecord record;
    record.id = platform::NewGuid();
    record.info = texture;
    record.info.id = record.id;
    texture.id = record.id;
    textures_.push_back(std::move(record));
    return true;
  }
  // Refuses a null id or one already in the list. An accepted material waits in
  // `pending_material_` for the next entity; a second material made before that entity takes its
  // place.
  bool CreateMaterial(const ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) {
    if (id.IsNull() || FindIn(materials_, id) != nullptr) return false;
    materials_.push_back({id, n, material});
    pending_material_ = id;
    return true;
  }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const ID& id) {
    EntityRecord record;
    record.id = id;
    record.kind = EntityKind::kPrimitive;
    record.primitive = primitive;
    return AddEntity(std::move(record));
  }
  bool CreateMeshEntity(const Qx3DViewAPI::EntityInfo& entity, const ID& id) {
    EntityRecord record;
    record.id = id;
    record.kind = EntityKind::kMesh;
    record.name = entity.name;
    record.mesh = entity;
    return AddEntity(std::move(record));
  }
  // A null id asks for a new one, which is written back to the caller and needs no search. A given
  // id is refused if it is already listed.
  bool CreateCompanion(ID& id, int32_t /*n*/) {
    if (id.IsNull()) {
      id = platform::NewGuid();
    } else if (std::find(companions_.begin(), companions_.end(), id) != companions_.end()) {
      return false;
    }
    companions_.push_back(id);
    return true;
  }
  bool SetEntityTransform(const ID& id, const Qx3DViewAPI::AcGeMatrix3d& matrix, int32_t /*n*/) {
    EntityRecord* entity = FindIn(entities_, id);
    if (entity == nullptr) return false;
    entity->transform = matrix;
    return true;
  }
  bool DeleteEntity(const ID& id) { return EraseFrom(entities_, id); }
  bool DeleteCompanion(const ID& id) {
    auto it = std::find(companions_.begin(), companions_.end(), id);
    if (it == companions_.end()) return false;
    companions_.erase(it);
    return true;
  }
  // Materials that name the texture are left as they are; EntityText then finds no texture and
  // gives an empty text.
  bool DeleteTexture(const ID& id) { return EraseFrom(textures_, id); }
  bool DeleteMaterial(const ID& id) {
    // A material deleted before any entity took it must not be handed to the next one. Entities
    // that already hold the id keep it, and EntityText treats it as not found.
    if (pending_material_ && *pending_material_ == id) pending_material_.reset();
    return EraseFrom(materials_, id);
  }
  // In creation order. The reference follows the live list, so adding or deleting entities while
  // walking it would invalidate the iterators.
  const std::vector<EntityRecord>& Entities() const { return entities_; }
  // Follows entity to material to texture, with a search from the front for each step. Asking for
  // every entity's text therefore costs time that grows with the square of the scene. A missing
  // link gives an empty text.
  std::string EntityText(const EntityRecord& entity) const {
    if (!entity.material) return "";
    const MaterialRecord* material = FindIn(materials_, *entity.material);
    if (material == nullptr) return "";
    const TextureRecord* texture = FindIn(textures_, material->info.textureId);
    return texture != nullptr ? texture->text : "";
  }

 private:
  // The return type follows the list: a const list gives a pointer to const, so EntityText can use
  // it as well as the changing methods. The pointer is into the vector and holds only until the
  // next insertion or erase; null means not found.
  template <typename List>
  static auto FindIn(List& list, const ID& id) -> decltype(&list[0]) {
    for (auto& record : list) {
      if (record.id == id) return &record;
    }
    return nullptr;
  }
  // Returns right after the erase, because the iterator is no longer valid then. Erasing closes
  // the gap by moving every later record: clearing 16,000 entities oldest first finds each at the
  // front but makes about 128 million moves.
  template <typename Record>
  static bool EraseFrom(std::vector<Record>& list, const ID& id) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->id == id) {
        list.erase(it);
        return true;
      }
    }
    return false;
  }
  // The id is checked before the pending material is touched, so a refused entity leaves the
  // material waiting for the next one. A named entity does not take it either. Each material is
  // taken at most once, as taking it clears the slot.
  bool AddEntity(EntityRecord record) {
    if (record.id.IsNull() || FindIn(entities_, record.id) != nullptr) return false;
    if (record.kind != EntityKind::kNamed && pending_material_) {
      record.material = pending_material_;
      pending_material_.reset();
    }
    entities_.push_back(std::move(record));
    return true;
  }

  std::vector<EntityRecord> entities_;
  std::vector<MaterialRecord> materials_;
  std::vector<TextureRecord> textures_;
  std::vector<ID> companions_;
  // The last material created and not yet taken by an entity; empty otherwise.
  std::optional<ID> pending_material_;
};

// The ids in the order they were made, so that the scene can be cleared oldest first.
struct Made {
  std::vector<ID> entities, materials, textures, companions;
};

Qx3DViewAPI::VertexInfo Vertex(double x, double y, double z) {
  Qx3DViewAPI::VertexInfo vertex;
  vertex.position[0] = x;
  vertex.position[1] = y;
  vertex.position[2] = z;
  return vertex;
}

// A text mark as the label builders make it: texture, material, companion,
// mesh entity, then its turn.
template <typename Store>
void AddMark(Store& store, Made& made, double x) {
  Qx3DViewAPI::TextureInfo texture;
  texture.image.width = 40;
  texture.image.height = 81;
  // One value for each of the 40 x 81 = 3,240 pixels, so the buffer agrees with the width and
  // height set above.
  texture.image.pixels.assign(40 * 81, 7);
  // Must come before the material, because this call fills in `texture.id`.
  store.CreateTexture(texture);
  made.textures.push_back(texture.id);
  const ID material = platform::NewGuid();
  Qx3DViewAPI::MaterialInfo info;
  info.textureId = texture.id;
  // The store gives this material to the next entity added, so no other entity may be created
  // between here and the mesh below. The companion in between does not take it.
  store.CreateMaterial(material, 1, info);
  made.materials.push_back(material);
  ID companion;
  // Passed by reference so that the store can write back an id it makes; the id recorded for
  // clearing is read after the call.
  store.CreateCompanion(companion, 1);
  made.companions.push_back(companion);
  Qx3DViewAPI::EntityInfo mesh;
  Qx3DViewAPI::MeshInfo quad;
  // An upright unit square in the plane of the given x axis and z: for x = 4 it spans x 4 to 5 and
  // z 1 to 2, with y at 0.
  quad.vertexChunks.push_back({Vertex(x, 0, 1), Vertex(x + 1, 0, 1), Vertex(x + 1, 0, 2), Vertex(x, 0, 2)});
  mesh.meshes.push_back(quad);
  const ID entity = platform::NewGuid();
  store.CreateMeshEntity(mesh, entity);
  store.SetEntityTransform(entity, Qx3DViewAPI::AcGeMatrix3d(), 0);
  made.entities.push_back(entity);
}

// A line needs no texture and no companion, only a material made just before it for the store to
// attach. For x = 4 it runs from (4, 0, 0.3) to (6, 0, 0.3).
template <typename Store>
void AddLine(Store& store, Made& made, double x) {
  const ID material = platform::NewGuid();
  store.CreateMaterial(material, 1, Qx3DViewAPI::MaterialInfo());
  made.materials.push_back(material);
  Qx3DViewAPI::PrimitiveInfo line;
  line.vertices = {Vertex(x, 0, 0.3), Vertex(x + 2, 0, 0.3)};
  line.lineFlag = 1;
  const ID entity = platform::NewGuid();
  store.CreatePrimitiveEntity(line, entity);
  made.entities.push_back(entity);
}

// Runs one workload against either store, which need only share these method names and an
// `Entities()` list. Each arrow makes four entities, four materials, two textures and two
// companions, so 250 arrows give 1,000 entities and 500 textures.
template <typename Store>
void LabelScene(benchmark::State& state) {
  const auto arrows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Made inside the loop so that each iteration starts from an empty store; its construction and
    // destruction are timed as well.
    Store store;
    Made made;
    for (int k = 0; k < arrows; ++k) {
      AddMark(store, made, 4.0 * k);
      AddMark(store, made, 4.0 * k + 2);
      AddLine(store, made, 4.0 * k);
      AddLine(store, made, 4.0 * k);
    }
    std::size_t text_bytes = 0;
    // Has to come before the clearing, since the texts are reached through materials and textures
    // that are deleted below.
    for (const EntityRecord& entity : store.Entities()) text_bytes += store.EntityText(entity).size();
    benchmark::DoNotOptimize(text_bytes);
    for (const ID& id : made.entities) store.DeleteEntity(id);
    for (const ID& id : made.companions) store.DeleteCompanion(id);
    for (const ID& id : made.materials) store.DeleteMaterial(id);
    for (const ID& id : made.textures) store.DeleteTexture(id);
  }
  state.counters["entities"] = 4.0 * arrows;
}

void BM_LabelScene_LinearLists(benchmark::State& state) { LabelScene<LinearEntities>(state); }
void BM_LabelScene_IdIndex(benchmark::State& state) { LabelScene<vanthost::HostEntities>(state); }

Qx3DViewAPI::LogFont MarkFont() {
  Qx3DViewAPI::LogFont font;
  font.height = -24;
  // Bounded by the array's size and always terminated, so a longer face name would be cut, not
  // overrun the field.
  std::snprintf(font.faceName, sizeof font.faceName, "SimSun");
  return font;
}

// Each iteration makes two renders per count, 2,000 for an argument of 1,000, with one renderer
// kept throughout so that its set-up is not timed.
void BM_RepeatedText_Renderer(benchmark::State& state) {
  vanthost::TextRenderer renderer;
  const Qx3DViewAPI::LogFont font = MarkFont();
  Qx3DViewAPI::TextImage image;
  for (auto _ : state) {
    for (int k = 0; k < state.range(0); ++k) {
      renderer.Render("S", font, image);
      renderer.Render("E", font, image);
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

void BM_RepeatedText_KeptImages(benchmark::State& state) {
  // Lives across all iterations, so images kept from the first calls serve the later ones;
  // creating it inside the loop would measure a cold start each time.
  vanthost::HostEntities entities;
  const Qx3DViewAPI::LogFont font = MarkFont();
  Qx3DViewAPI::TextImage image;
  for (auto _ : state) {
    for (int k = 0; k < state.range(0); ++k) {
      entities.RenderTextImage("S", font, 0xFFFFFFFF, 0, image);
      entities.RenderTextImage("E", font, 0xFFFFFFFF, 0, image);
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

// ---- expectations

using vanthost::ExpectStep;
using vanthost::OrderedJson;
using PlainJson = nlohmann::json;

// The whole value is written out before it is cut, so a large array costs its full text even
// though at most 240 bytes and "..." remain. Bytes that are not valid UTF-8 are replaced, where
// the default handling would throw.
std::string Short(const PlainJson& value) {
  std::string text = value.dump(-1, ' ', false, PlainJson::error_handler_t::replace);
  if (text.size() > 240) text = text.substr(0, 240) + "...";
  return text;
}

// The expectation as it was evaluated: the value at the pointer converted,
// its text written, whatever the check.
bool WholeDocumentExpect(const ExpectStep& expect, const OrderedJson& document, std::string& actual_text) {
  const PlainJson* found = nullptr;
  PlainJson actual;
  try {
    const OrderedJson::json_pointer pointer(expect.at);
    if (document.contains(pointer)) {
      // The conversion copies the value and drops the key order, so two objects with the same
      // members in a different order compare equal below.
      actual = PlainJson(document.at(pointer));
      found = &actual;
    }
  } catch (const OrderedJson::exception&) {
    // A malformed pointer counts as nothing found, so it fails a count or equality check but meets
    // an expectation that the value is absent.
    found = nullptr;
  }
  actual_text = found != nullptr ? Short(actual) : "nothing";
  switch (expect.check) {
    case ExpectStep::Check::kCount:
      // The type is tested first because a plain number or string also reports a size of 1 and
      // would otherwise pass for a list of one.
      return found != nullptr && (actual.is_array() || actual.is_object()) &&
             PlainJson(actual.size()) == PlainJson(expect.value);
    case ExpectStep::Check::kEquals:
      return found != nullptr && actual == PlainJson(expect.value);
    default:
      // Passes when presence matches what is expected, so a missing value is a success if `exists`
      // is false.
      return (found != nullptr) == expect.exists;
  }
}

// The values are tied to the order in which FillHost builds an arrow: entity 0 is the first mark,
// a mesh, and entity 2 is the first line, which starts at x = 0 and so ends at (2, 0, 0.3). At
// least one arrow is needed.
std::vector<ExpectStep> FiveExpectations(int arrows) {
  std::vector<ExpectStep> expects(5);
  expects[0].at = "/state/entities";
  expects[0].check = ExpectStep::Check::kCount;
  expects[0].value = 4 * arrows;
  expects[1].at = "/state/entities/0/kind";
  expects[1].value = "mesh";
  expects[2].at = "/state/entities/2/vertices/1";
  expects[2].value = OrderedJson::array({2.0, 0.0, 0.3});
  expects[3].at = "/state/materials";
  expects[3].check = ExpectStep::Check::kCount;
  // Every mark and every line has a material of its own, so the count equals that of the entities:
  // 4,000 for 1,000 arrows.
  expects[3].value = 4 * arrows;
  expects[4].at = "/steps/0/result";
  expects[4].value = true;
  // A scenario's reader resolves step names into `lookup`; these name none.
  for (ExpectStep& expect : expects) expect.lookup = expect.at;
  return expects;
}

// A host holding the arrow scene.
void FillHost(vanthost::ReferenceHost& host, int arrows) {
  // Only the ids are dropped on return; the objects stay in the host. The order of the calls must
  // stay as it is, since FiveExpectations looks at entities by index.
  Made made;
  for (int k = 0; k < arrows; ++k) {
    AddMark(host.Entities(), made, 4.0 * k);
    AddMark(host.Entities(), made, 4.0 * k + 2);
    AddLine(host.Entities(), made, 4.0 * k);
    AddLine(host.Entities(), made, 4.0 * k);
  }
}

// Each braced list of name and value pairs becomes a JSON object. The fifth expectation reads the
// `result` of the first report.
OrderedJson StepReports() {
  OrderedJson steps = OrderedJson::array();
  for (int i = 0; i < 20; ++i) steps.push_back({{"step", i}, {"verb", "entry"}, {"result", true}});
  return steps;
}

void BM_Expectations_WholeDocument(benchmark::State& state) {
  vanthost::ReferenceHost host;
  FillHost(host, static_cast<int>(state.range(0)));
  const std::vector<ExpectStep> expects = FiveExpectations(static_cast<int>(state.range(0)));
  const OrderedJson steps = StepReports();
  const OrderedJson snapshots = OrderedJson::object();
  int passed = 0;
  for (auto _ : state) {
    for (const ExpectStep& expect : expects) {
      // Built anew for each expectation, so one iteration copies the reports and converts the
      // host's state five times, even for the expectation that looks only at `/steps`.
      OrderedJson document = OrderedJson::object();
      document["steps"] = steps;
      document["snapshots"] = snapshots;
      document["state"] = vanthost::json::HostStateToJson(host, std::nullopt);
      std::string actual;
      passed += WholeDocumentExpect(expect, document, actual) ? 1 : 0;
    }
  }
  // All five must pass in every iteration, otherwise the row is reported as an error and not as a
  // time for wrong answers.
  if (passed != static_cast<int>(expects.size() * state.iterations())) state.SkipWithError("an expectation failed");
}

void BM_Expectations_Parts(benchmark::State& state) {
  vanthost::ReferenceHost host;
  FillHost(host, static_cast<int>(state.range(0)));
  const std::vector<ExpectStep> expects = FiveExpectations(static_cast<int>(state.range(0)));
  const OrderedJson steps = StepReports();
  const OrderedJson snapshots = OrderedJson::object();
  int passed = 0;
  for (auto _ : state) {
    // Empty at the start of each iteration and filled on the first request for the state, so the
    // conversion happens at most once for the five expectations. It is declared before `document`
    // because the callback returns a reference into it.
    std::optional<OrderedJson> built;  // once for the run of expectations
    const vanthost::ExpectDocument document{steps, snapshots, [&]() -> const OrderedJson& {
                                              if (!built) built = vanthost::json::HostStateToJson(host, std::nullopt);
                                              return *built;
                                            }};
    for (const ExpectStep& expect : expects) passed += vanthost::EvaluateExpect(expect, document).passed ? 1 : 0;
  }
  if (passed != static_cast<int>(expects.size() * state.iterations())) state.SkipWithError("an expectation failed");
}

}  // namespace

BENCHMARK(BM_LabelScene_LinearLists)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
// Goes up to 10,000 arrows, or 40,000 entities; the linear lists stop at 4,000 arrows, so the last
// row has no counterpart.
BENCHMARK(BM_LabelScene_IdIndex)->Arg(250)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
// The argument here is the number of "S" and "E" pairs, not arrows.
BENCHMARK(BM_RepeatedText_Renderer)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedText_KeptImages)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expectations_WholeDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expectations_Parts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
