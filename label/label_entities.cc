#include "label/label_entities.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/system_texts.h"
#include "label/label_geometry.h"
#include "label/label_legibility.h"
#include "label/label_turn.h"
#include "platform/guid.h"

namespace QxVantAppAsynchCMDManager {

namespace {

using QxVant::ID;
using QxVant::APP::IHostEntities;
using Qx3DViewAPI::Colour;
using Qx3DViewAPI::MaterialInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::VertexInfo;

constexpr Colour kPipeLabelTextColour = {255, 255, 255, 255};
constexpr Colour kPathArrowTextColour = {30, 144, 255, 255};
constexpr Colour kPairLabelTextColour = {127, 255, 0, 255};

// The identifier lists of one label family in the manager.
struct FamilyLists {
  std::vector<ID>& entities;
  std::vector<ID>& materials;
  std::vector<ID>& textures;
  std::vector<ID>& companions;
};

FamilyLists ListsOf(LabelFamily family, CPipeLabelMng& m) {
  switch (family) {
    case LabelFamily::kPathArrow:
      return {m.PathLabelEntities, m.PathLabelMaterials, m.PathLabelTextures, m.PathLabelCompanions};
    case LabelFamily::kPairLabel:
      return {m.PairLabelEntities, m.PairLabelMaterials, m.PairLabelTextures, m.PairLabelCompanions};
    case LabelFamily::kPipeLabel:
      break;
  }
  return {m.PipeLabelEntities, m.PipeLabelMaterials, m.PipeLabelTextures, m.PipeLabelCompanions};
}

// Bytes from the lowest: red, green, blue, alpha.
uint32_t PackColour(const Colour& c) {
  return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16 |
         static_cast<uint32_t>(c[3]) << 24;
}

Qx3DViewAPI::LogFont LabelFont() {
  Qx3DViewAPI::LogFont font;
  font.height = 64;
  font.width = 32;
  font.escapement = 0;
  font.orientation = 0;
  font.weight = 500;
  font.italic = 0;
  font.underline = 0;
  font.strikeOut = 0;
  font.charSet = 134;       // GB2312
  font.outPrecision = 3;    // stroke precision
  font.clipPrecision = 2;   // stroke clipping
  font.quality = 2;         // proof quality
  font.pitchAndFamily = 2;  // variable pitch
  const std::size_t length = std::min(std::strlen(texts::kFontFace), sizeof font.faceName - 1);
  std::memcpy(font.faceName, texts::kFontFace, length);
  font.faceName[length] = '\0';
  return font;
}

// Step 4 of both builders: the companion the host makes before an entity.
bool CreateCompanion(IHostEntities& entities, FamilyLists& lists) {
  ID companion;
  if (!entities.CreateCompanion(companion, 1)) return false;
  lists.companions.push_back(companion);
  return true;
}

VertexInfo MakeVertex(const ge::Point3d& p, double u, double v) {
  VertexInfo vertex;
  vertex.position[0] = p.x;
  vertex.position[1] = p.y;
  vertex.position[2] = p.z;
  vertex.normal[0] = vertex.normal[1] = vertex.normal[2] = 0;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

// One textured rectangle: four vertices, triangles (0, 1, 2) and (0, 2, 3).
// False for a corner that is not finite: a text height from the settings
// file near the largest double makes the width (height x image width / image
// height) or a corner overflow, and such a rectangle is not handed to the
// host; the builder then fails as at a refused entity.
bool AddQuad(Qx3DViewAPI::EntityInfo& entity, const VertexInfo (&corners)[4]) {
  Qx3DViewAPI::MeshInfo mesh;
  for (const VertexInfo& corner : corners) {
    if (!IsFinite(ge::PointFromArray(corner.position))) return false;
    if (!mesh.AddVertex(corner)) return false;
  }
  const Qx3DViewAPI::TriangleIndices first{{0, 1, 2}};
  const Qx3DViewAPI::TriangleIndices second{{0, 2, 3}};
  if (!mesh.AddTriangle(first) || !mesh.AddTriangle(second)) return false;
  entity.meshes.push_back(std::move(mesh));
  return true;
}

// Steps 1 to 5 of every text builder: the rendered image, its texture, the
// textured material and the companion, each recorded as soon as it exists.
// On success `half_width` is the rectangle's extent w along the direction.
bool PrepareText(IHostEntities& entities, FamilyLists& lists, const TextInfo& text, const Colour& colour,
                 double& half_width) {
  Colour second = colour;
  second[3] = 0;
  Qx3DViewAPI::TextureInfo texture;
  if (!entities.RenderTextImage(text.text, LabelFont(), PackColour(colour), PackColour(second), texture.image)) {
    return false;
  }
  if (!entities.CreateTexture(texture)) return false;
  lists.textures.push_back(texture.id);

  MaterialInfo material;
  material.id = QxVant::NewId();
  material.kind = 2;
  material.textureId = texture.id;
  for (float* c : {material.colour1, material.colour2, material.colour3}) {
    c[0] = c[1] = c[2] = c[3] = 1.0f;
  }
  material.flag = 1;
  if (!entities.CreateMaterial(material.id, 1, material)) return false;
  lists.materials.push_back(material.id);

  if (!CreateCompanion(entities, lists)) return false;

  // The text's height is kept and its width follows the image's proportions.
  // An image without rows has no proportions; it gets a rectangle of no
  // width, which shows nothing, instead of a division by zero.
  const Qx3DViewAPI::TextImage& image = texture.image;
  half_width = image.height == 0
                   ? 0.0
                   : text.height * static_cast<double>(image.width) / static_cast<double>(image.height);
  return true;
}

// The entity record of a text: named by the text form of its ID.
Qx3DViewAPI::EntityInfo TextEntityRecord(const ID& id) {
  Qx3DViewAPI::EntityInfo entity;
  entity.name = QxVant::IdToText(id);
  return entity;
}

// The rectangle of pipe-label and path-arrow texts: 2w along D and H along U,
// its lower edge centred on T.
bool AddCentredQuad(Qx3DViewAPI::EntityInfo& entity, const ge::Point3d& t, const ge::Vector3d& d,
                    const ge::Vector3d& u, double w, double h) {
  const VertexInfo corners[4] = {
      MakeVertex(t + w * d, 1, 1),
      MakeVertex(t - w * d, 0, 1),
      MakeVertex(t + h * u - w * d, 0, 0),
      MakeVertex(t + h * u + w * d, 1, 0),
  };
  return AddQuad(entity, corners);
}

// The turn that makes a new text read forwards and upright from the viewer's
// side, asked of the camera before the rectangle is built and the entity
// made (without a camera the label keeps its geometry as built): half turns
// about the text's own centre first, then the turn by the angle about the
// label's axis through the anchor, the same matrix the re-orientation of
// labels gives. The arrows of the label get the plain turn. A text that the
// turn would leave mirrored, upside down or edge-on is turned anew; its
// arrows then follow the text when it stays in its axis plane.
// A turn that doubles cannot say (a label near the largest double) is not
// given: the text keeps its geometry as built, ArrowTransform what it held.
void TurnText(CPipeLabelMng& manager, IHostEntities& entities, const ID& entity, const LabelTurn& turn,
              const LabelView* view, const ge::Point3d& anchor, const ge::Vector3d& axis, const ge::Vector3d& side,
              const ge::Point3d& centre, const BuiltText& built) {
  const auto turn_arrows = [&](double angle) {
    const Qx3DViewAPI::AcGeMatrix3d plain = AxisTurnMatrix(angle, axis, anchor);
    if (IsFinite(plain)) manager.ArrowTransform = ge::FromHost(plain);
  };
  const auto turn_text = [&](const Qx3DViewAPI::AcGeMatrix3d& matrix) {
    if (IsFinite(matrix)) entities.SetEntityTransform(entity, matrix, 0);
  };
  const Qx3DViewAPI::AcGeMatrix3d today =
      TextTurnMatrix(turn.angle, axis, anchor, turn.backwards, turn.upside_down, side, centre);
  const MendedTurn mend =
      view != nullptr ? MendTextTurn(*view, built, {anchor, axis}, ge::FromHost(today)) : MendedTurn();
  if (mend.mended) {
    if (mend.arrows_follow) {
      turn_arrows(mend.arrow_angle);
    } else if (turn.angle > 0) {
      turn_arrows(turn.angle);
    }
    turn_text(ge::ToHost(mend.text));
    return;
  }
  if (turn.angle > 0) turn_arrows(turn.angle);
  if (turn.angle > 0 || turn.backwards || turn.upside_down) turn_text(today);
}

// The pipe-label and path-arrow text builders differ only in their family,
// colour and the centre of the half turns.
bool CreateTurnedText(LabelFamily family, CPipeLabelMng& manager, HostBlock host, const Colour& colour,
                      const ge::Point3d& anchor, const TextInfo& text, const ge::Vector3d& up,
                      const ge::Point3d& centre, LabelPlacement* placement, TextAnchor* mark, ID& entity_id) {
  IHostEntities* entities = host.Entities();
  if (entities == nullptr) return false;
  FamilyLists lists = ListsOf(family, manager);
  double w = 0;
  if (!PrepareText(*entities, lists, text, colour, w)) return false;

  const ID entity = QxVant::NewId();
  Qx3DViewAPI::EntityInfo record = TextEntityRecord(entity);
  const ge::Point3d t = ge::PointFromArray(text.position);
  const ge::Vector3d d = ge::VectorFromArray(text.direction);
  const ge::Vector3d n = ge::VectorFromArray(text.normal);
  const ge::Vector3d side = n.crossProduct(d);
  LabelTurn turn;
  LabelView view;
  const bool have_turn = FindLabelTurn(anchor, d, side, turn, view);
  if (placement != nullptr) {
    placement->Direction = d;
    placement->UpVector = side;
    placement->Normal = n;
    placement->TextHeight = text.height;
  }
  // The rectangle's centre, reading direction and up, as built.
  const BuiltText built{t + (text.height / 2.0) * up.normal(), d, up.normal(), true, text.height / 2.0};
  if (mark != nullptr) {
    mark->Centre = built.centre;
    mark->Reading = built.reading;
    mark->Up = built.up;
    mark->Pivot = anchor;
    mark->Height = text.height;
  }
  if (!AddCentredQuad(record, t, d, up, w, text.height)) return false;
  if (!entities->CreateMeshEntity(record, entity)) return false;

  TurnText(manager, *entities, entity, turn, have_turn ? &view : nullptr, anchor, d, side, centre, built);
  lists.entities.push_back(entity);
  entity_id = entity;
  return true;
}

}  // namespace

bool CreateArrowEntity(LabelFamily family, CPipeLabelMng& manager, HostBlock host,
                       Qx3DViewAPI::PrimitiveInfo primitive, QxVant::ID& entity_id) {
  IHostEntities* entities = host.Entities();
  if (entities == nullptr) return false;
  FamilyLists lists = ListsOf(family, manager);

  MaterialInfo material;
  material.id = QxVant::NewId();
  for (int i = 0; i < 4; ++i) {
    material.colour2[i] = material.colour3[i] = static_cast<float>(primitive.colour[i] / 255.0);
  }
  if (!entities->CreateMaterial(material.id, 1, material)) return false;
  lists.materials.push_back(material.id);

  if (!CreateCompanion(*entities, lists)) return false;

  const ID entity = QxVant::NewId();
  if (!entities->CreatePrimitiveEntity(primitive, entity)) return false;
  // Pair labels are turned only by the re-orientation; the other families'
  // arrows follow the turn their text was given.
  if (family != LabelFamily::kPairLabel) {
    entities->SetEntityTransform(entity, ge::ToHost(manager.ArrowTransform), 0);
  }
  lists.entities.push_back(entity);
  entity_id = entity;
  return true;
}

bool CreateTextEntity(CPipeLabelMng& manager, HostBlock host, LabelPlacement& placement,
                      const ge::Point3d& anchor, const TextInfo& text, const ge::Vector3d& up) {
  ID entity;
  if (!CreateTurnedText(LabelFamily::kPipeLabel, manager, host, kPipeLabelTextColour, anchor, text, up,
                        placement.TextCentre, &placement, nullptr, entity)) {
    return false;
  }
  placement.TextEntityId = entity;
  return true;
}

bool CreateTextEntity(CPipeLabelMng& manager, HostBlock host, TextAnchor& anchor, const ge::Point3d& pivot,
                      const TextInfo& text, const ge::Vector3d& up) {
  ID entity;
  if (!CreateTurnedText(LabelFamily::kPathArrow, manager, host, kPathArrowTextColour, pivot, text, up,
                        anchor.Position, nullptr, &anchor, entity)) {
    return false;
  }
  anchor.TextEntityId = entity;
  return true;
}

bool CreateTextEntity(CPipeLabelMng& manager, HostBlock host, PairLabelPlacement& placement,
                      const ge::Point3d& pivot, const TextInfo& text, const ge::Vector3d& up) {
  IHostEntities* entities = host.Entities();
  if (entities == nullptr) return false;
  FamilyLists lists = ListsOf(LabelFamily::kPairLabel, manager);
  double w = 0;
  if (!PrepareText(*entities, lists, text, kPairLabelTextColour, w)) return false;

  const ID entity = QxVant::NewId();
  Qx3DViewAPI::EntityInfo record = TextEntityRecord(entity);
  const ge::Point3d t = ge::PointFromArray(text.position);
  const ge::Vector3d d = ge::VectorFromArray(text.direction);
  const double half = text.height / 2.0;
  // Starts at T and runs w along D, centred across U.
  const VertexInfo corners[4] = {
      MakeVertex(t - half * up, 0, 1),
      MakeVertex(t - half * up + w * d, 1, 1),
      MakeVertex(t + half * up + w * d, 1, 0),
      MakeVertex(t + half * up, 0, 0),
  };
  if (!AddQuad(record, corners)) return false;
  if (!entities->CreateMeshEntity(record, entity)) return false;

  placement.TextCentre = t + (w / 2.0) * d;
  placement.PivotPoint = pivot;
  placement.TextDirection = d;
  placement.Axis = up;
  placement.TextEntityId = entity;
  placement.TextHeight = text.height;
  lists.entities.push_back(entity);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
