// Stand-in of the host tools library: the mouse selection answers what the
// reference host last set.
#include "qxvant/ogre_app_tools.h"

#include <mutex>
#include <string>

namespace QxVant {
namespace APP {
namespace {
std::mutex g_mutex;
bool g_has_selection = false;
std::string g_selection;
}  // namespace

bool GetMouseSelectedModel(std::string& name, Qx3DViewAPI::AcGePoint3d* /*point*/,
                           const std::vector<std::string>& /*filter*/) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_has_selection) return false;
  name = g_selection;
  return true;
}

void SetMouseSelectedModel(const char* name) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_has_selection = name != nullptr;
  g_selection = name != nullptr ? name : "";
}

}  // namespace APP
}  // namespace QxVant
