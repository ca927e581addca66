// The extents and camera listeners: the CAD side steers the 3D view.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/ge.h"
#include "qxvant/codec/pipe_blocks.h"
#include "module/module.h"
#include "pipe/pipe_listeners.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

namespace {

using Qx3DViewAPI::AcGePoint3d;
using Qx3DViewAPI::AcGeVector3d;
using Qx3DViewAPI::HostCamera;

constexpr double kHalf = 0.5;
// Room around the bounding sphere.
constexpr double kMargin = 1.1;
// Aspect factor when the window size is unknown.
constexpr double kDefaultAspectFactor = 2.0;
// A view direction must be longer than this to say where the eye goes.
constexpr double kShortestDirection = 0.01;

// The host's current camera; false without a view or when it will not say.
bool ReadHostCamera(HostCamera& camera) {
  QxVant::APP::IHostView* view = qxvant::Module::Host().View();
  return view != nullptr && view->GetCamera(camera);
}

// O, the scene's origin offset: absolute = scene + O.
AcGeVector3d OriginOffset() {
  QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene();
  return scene != nullptr ? scene->GetOriginOffset() : AcGeVector3d();
}

// Starts a camera request: the host's current camera, then the stream on the
// request's first block. False without a block, without a camera, or for a
// block too short to hold anything.
bool OpenCameraRequest(const Qx3DViewAPI::DataBinExtention& input, HostCamera& camera,
                       datablock::CDataBlockFile& stream) {
  if (input.blocks.empty()) return false;
  if (!ReadHostCamera(camera)) return false;
  const std::vector<uint8_t>& block = input.blocks.front();
  if (block.size() < 4) return false;
  stream.AttachBlock(block);
  return true;
}

template <typename Triple>
Triple FromBlock(const datablock::Point& point) {
  return Triple{point[0], point[1], point[2]};
}

void AddOffset(AcGePoint3d& point, const AcGeVector3d& offset) {
  point.x += offset.x;
  point.y += offset.y;
  point.z += offset.z;
}

bool IsFinite(const AcGePoint3d& point) {
  return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// The diagonal of the window over its shorter side: how much wider than the
// narrow field of view the box may appear. Squares in 64-bit integers, so
// that no window size overflows them.
double AspectFactor(const qxvant::ViewMetrics& metrics) {
  // A size of zero (no window) or below (no real client area) says nothing.
  if (metrics.width <= 0 || metrics.height <= 0) return kDefaultAspectFactor;
  const int64_t width = metrics.width;
  const int64_t height = metrics.height;
  const int64_t squares = width * width + height * height;
  return std::sqrt(static_cast<double>(squares)) / static_cast<double>(std::min(width, height));
}

// tan of half the field of view. A zero or non-finite tangent (a zero or
// broken field of view) would put the eye at infinity; the camera record's
// own field of view, a right angle (tangent 1), stands in for it.
double HalfFieldTangent(double field_of_view) {
  const double tangent = std::tan(field_of_view * kHalf);
  if (!std::isfinite(tangent) || tangent == 0.0) return 1.0;
  return tangent;
}

// An up vector the host can build a screen from: of some length, finite and
// more than a degree away from the view direction either way.
bool UpIsSound(const ge::Vector3d& up, const ge::Vector3d& view) {
  static const double kParallelCos = std::cos(std::acos(-1.0) / 180.0);
  const double lengths = up.length() * view.length();
  if (!(lengths > 1e-12) || !std::isfinite(lengths)) return false;
  return std::fabs(up.dotProduct(view)) / lengths <= kParallelCos;
}

// `candidate` made perpendicular to `view` and of unit length.
ge::Vector3d Across(const ge::Vector3d& candidate, const ge::Vector3d& view) {
  const ge::Vector3d across = candidate - candidate.dotProduct(view) / view.dotProduct(view) * view;
  const double length = across.length();
  return {across.x / length, across.y / length, across.z / length};
}

// A camera that looks along its own up (a view straight down keeps the
// host's up +Z) has no screen: labels and the picture would turn at random.
// The host's up stays where it is sound; otherwise the screen's up of the
// camera the host had, brought across the new view, and else +Y (+Z for a
// view along Y) take its place. `view` runs from the eye to the look-at; a
// view of no length leaves the up alone, there being nothing to be parallel to.
void MakeUpSound(const HostCamera& previous, const ge::Vector3d& view, HostCamera& camera) {
  if (!(view.length() > 1e-12) || !std::isfinite(view.length()) || UpIsSound(ge::FromHost(camera.up), view)) return;
  const ge::Vector3d previous_view = ge::FromHost(previous.lookAt) - ge::FromHost(previous.eye);
  const ge::Vector3d previous_screen_up =
      previous_view.crossProduct(ge::FromHost(previous.up)).crossProduct(previous_view);
  const ge::Vector3d candidates[] = {previous_screen_up, ge::Vector3d::kYAxis, ge::Vector3d::kZAxis};
  for (const ge::Vector3d& candidate : candidates) {
    if (UpIsSound(candidate, view)) {
      camera.up = ge::ToHost(Across(candidate, view));
      return;
    }
  }
}

bool SetHostCamera(const HostCamera& camera) {
  // A request of huge or non-finite numbers can make the eye non-finite;
  // the host is never given such a camera.
  if (!IsFinite(camera.eye) || !IsFinite(camera.lookAt)) return false;
  QxVant::APP::IHostView* view = qxvant::Module::Host().View();
  if (view == nullptr) return false;
  view->SetCamera(camera);
  return true;
}

}  // namespace

CPipeSetCameraListener::CPipeSetCameraListener() : CVantAsynchEventListener(ID_PIPE_SET_CAMERA) {}

bool CPipeSetCameraListener::OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                                          Qx3DViewAPI::DataBinExtention& /*output*/) {
  HostCamera camera;
  datablock::CDataBlockFile stream;
  if (!OpenCameraRequest(input, camera, stream)) return false;
  const HostCamera previous = camera;
  datablock::CameraBlock request;
  if (!datablock::DecodeCamera(stream, request)) return false;
  camera.eye = FromBlock<AcGePoint3d>(request.eye);
  camera.lookAt = FromBlock<AcGePoint3d>(request.lookAt);

  const AcGeVector3d offset = OriginOffset();
  AddOffset(camera.eye, offset);
  AddOffset(camera.lookAt, offset);
  MakeUpSound(previous, ge::FromHost(camera.lookAt) - ge::FromHost(camera.eye), camera);
  return SetHostCamera(camera);
}

bool CPipeSetCameraListener::OnNotify(const Qx3DViewAPI::DataBinExtention& /*input*/) { return true; }

CPipeSetExtentsListener::CPipeSetExtentsListener() : CVantAsynchEventListener(ID_PIPE_SET_EXTENTS) {}

bool CPipeSetExtentsListener::OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                                           Qx3DViewAPI::DataBinExtention& /*output*/) {
  HostCamera camera;
  datablock::CDataBlockFile stream;
  if (!OpenCameraRequest(input, camera, stream)) return false;
  const HostCamera previous = camera;
  datablock::ExtentsBlock request;
  if (!datablock::DecodeExtents(stream, request)) return false;
  AcGePoint3d first = FromBlock<AcGePoint3d>(request.first);
  AcGePoint3d second = FromBlock<AcGePoint3d>(request.second);
  const AcGeVector3d direction = FromBlock<AcGeVector3d>(request.direction);

  const AcGeVector3d offset = OriginOffset();
  AddOffset(first, offset);
  AddOffset(second, offset);

  // Look at the centre of the box from far enough away that its bounding
  // sphere, with a margin, fits the view.
  const AcGeVector3d half{(second.x - first.x) * kHalf, (second.y - first.y) * kHalf,
                          (second.z - first.z) * kHalf};
  camera.lookAt = AcGePoint3d{first.x + half.x, first.y + half.y, first.z + half.z};
  const double radius = ge::Vector3d(half.x, half.y, half.z).lengthInRange();

  qxvant::Module::RefreshViewMetrics();
  const double aspect = AspectFactor(qxvant::Module::Metrics());
  const double fit = aspect * (kMargin * radius) / HalfFieldTangent(camera.fov);
  const double distance = std::max(fit, kMargin * radius);

  // NaN fails this test too.
  const double length = ge::Vector3d(direction.x, direction.y, direction.z).lengthInRange();
  if (!(length > kShortestDirection)) return false;

  const double scale = distance / length;
  camera.eye = AcGePoint3d{camera.lookAt.x + scale * direction.x, camera.lookAt.y + scale * direction.y,
                           camera.lookAt.z + scale * direction.z};
  // The eye looks back along the direction, also when it lands on the
  // look-at point (a box of no size).
  MakeUpSound(previous, -ge::FromHost(direction), camera);
  return SetHostCamera(camera);
}

bool CPipeSetExtentsListener::OnNotify(const Qx3DViewAPI::DataBinExtention& /*input*/) { return true; }

}  // namespace QxVantAppAsynchCMDManager
