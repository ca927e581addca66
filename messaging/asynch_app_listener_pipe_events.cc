// The pipe handlers of the application listener: the pipe model types, the
// re-posting of the stored pipes, hit tests on custom pipes, and the pipe
// data kept in the host document.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "common/system_texts.h"
#include "module/module.h"
#include "label/pipe_label_mng.h"
#include "messaging/asynch_app_listener.h"
#include "pipe/pipe_data_store.h"
#include "pipe/pipe_messages.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_cmd.h"

namespace QxVantAppAsynchCMDManager {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::ModelTypeRecord;

namespace {

struct PipeType {
  const char* id_text;
  const char* name;
};
constexpr PipeType kPipeTypes[] = {
    {ID_GRAVITY_PIPE_TYPE, texts::kGravityPipe},
    {ID_ORDINARY_PIPE_TYPE, texts::kOrdinaryPipe},
};

// From the ray origin to the hit point. hypot keeps far but finite points
// finite; where the differences themselves run past the largest double
// (points far out on opposite sides) the halves are measured instead, and a
// distance beyond the largest double is reported as the largest: no infinity
// of our making reaches the host. A host's own infinity or NaN passes as it is.
double HitDistance(const Qx3DViewAPI::AcGePoint3d& origin, const Qx3DViewAPI::AcGePoint3d& hit) {
  const double distance = std::hypot(hit.x - origin.x, hit.y - origin.y, hit.z - origin.z);
  if (std::isfinite(distance)) return distance;
  for (double v : {origin.x, origin.y, origin.z, hit.x, hit.y, hit.z}) {
    if (!std::isfinite(v)) return distance;
  }
  const double half = std::hypot(hit.x / 2 - origin.x / 2, hit.y / 2 - origin.y / 2, hit.z / 2 - origin.z / 2);
  constexpr double kLargest = std::numeric_limits<double>::max();
  return half < kLargest / 2 ? 2 * half : kLargest;
}

}  // namespace

bool CAsynchAppListener::OnRegisterTypes() {
  QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene();
  if (scene == nullptr) return false;
  for (const PipeType& type : kPipeTypes) {
    ModelTypeRecord record;
    record.typeId = QxVant::IdFromText(type.id_text);
    record.ownerId = registration_.id;
    record.texts[1] = type.name;
    record.number = 0;
    record.flag = true;
    scene->RegisterModelType(record);
  }
  return true;
}

bool CAsynchAppListener::OnUnregisterTypes() {
  QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene();
  if (scene == nullptr) return false;
  for (const PipeType& type : kPipeTypes) {
    ModelTypeRecord record;
    record.typeId = QxVant::IdFromText(type.id_text);
    scene->UnregisterModelType(record);
  }
  RepostingPipes = true;
  RepostPipes();
  RepostingPipes = false;
  return true;
}

bool CAsynchAppListener::RepostPipes() {
  if (qxvant::Module::Host().Messages() == nullptr) return false;
  CPipeDataStore* store = GetPipeDataStore();
  if (store == nullptr) return false;
  // A copy: the host acts on each message at once and may reach the store.
  // Each message points into it, so it lives until every message is posted.
  auto pipes = store->CustomPipes;
  PipeMessagePoster poster = PipeMessagePoster::AddEntity();
  for (auto& entry : pipes) poster.Post(&entry.second);
  return true;
}

bool CAsynchAppListener::OnHitTest(Qx3DViewAPI::HitTestRequest* request) {
  IVantCmd* command = nullptr;
  if (request == nullptr) return true;
  if (!GetAsynchPipeBaseVantCmd(command) || command == nullptr) return true;
  QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene();
  if (scene == nullptr) return true;

  const Qx3DViewAPI::AcGePoint3d origin{request->origin[0], request->origin[1], request->origin[2]};
  const Qx3DViewAPI::AcGeVector3d direction{request->direction[0], request->direction[1],
                                            request->direction[2]};
  // The request reports only whether some candidate was hit; which one is
  // nearest the caller reads from the candidates' distances.
  bool any_hit = false;
  for (std::size_t i = 0; i < request->candidates.size(); ++i) {
    Qx3DViewAPI::HitCandidate& candidate = request->candidates[i];
    if (candidate.pending == 0 || !command->IsCustomEntity(candidate.name)) continue;
    candidate.pending = 0;
    Qx3DViewAPI::EntityInfo entity;
    if (!command->GetCustomPipe(candidate.name, entity, 0)) continue;

    // The host fills the candidate's hit point, whatever it answers. It is
    // handed as a point of its own and with the candidate: what the host
    // wrote into the point goes into the candidate; if it wrote nothing
    // there, what it may have written into the candidate stays.
    const Qx3DViewAPI::AcGePoint3d given{candidate.hitPoint[0], candidate.hitPoint[1], candidate.hitPoint[2]};
    Qx3DViewAPI::AcGePoint3d hit = given;
    const bool intersects = scene->IntersectEntity(origin, direction, entity, hit, candidate);
    if (std::memcmp(&hit, &given, sizeof hit) != 0) {
      candidate.hitPoint[0] = hit.x;
      candidate.hitPoint[1] = hit.y;
      candidate.hitPoint[2] = hit.z;
    }
    if (!intersects) {
      candidate.hit = 0;
      continue;
    }
    candidate.hit = 1;
    candidate.distance = HitDistance(
        origin, Qx3DViewAPI::AcGePoint3d{candidate.hitPoint[0], candidate.hitPoint[1], candidate.hitPoint[2]});
    any_hit = true;
  }
  if (any_hit) request->hitFound = 1;
  return true;
}

bool CAsynchAppListener::OnLoadDocument() {
  QxVant::APP::IHostDocument* document = qxvant::Module::Host().Document();
  if (document == nullptr) return false;
  CPipeLabelMng::GetInstance().ReloadShowSettings();
  DataBinExtention record;
  record.id = registration_.id;
  if (document->ReadCustomData(record)) {
    if (CPipeDataStore* store = GetPipeDataStore()) store->ImportCustomPipeInfo(record);
  }
  return true;
}

bool CAsynchAppListener::OnSaveDocument() {
  QxVant::APP::IHostDocument* document = qxvant::Module::Host().Document();
  if (document == nullptr) return false;
  DataBinExtention record;
  record.id = QxVant::IdFromText(ID_APP_LISTENER);
  CPipeDataStore* store = GetPipeDataStore();
  if (store != nullptr && store->ExportCustomPipeInfo(record)) document->WriteCustomData(record);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
