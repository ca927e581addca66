// The host tools library (QxVantOgreAppTools): mouse selection, and the
// two-point box selection class. This project ships a stand-in whose
// selection answer is set by the reference host.
#ifndef QXVANT_OGRE_APP_TOOLS_H_
#define QXVANT_OGRE_APP_TOOLS_H_

#include <string>
#include <vector>

#include "qxvant/export.h"
#include "qxvant/ge_types.h"

namespace QxVant {
namespace APP {

// The picked model's name into `name`; false when nothing is picked.
QXVANT_TOOLS_API bool GetMouseSelectedModel(std::string& name, Qx3DViewAPI::AcGePoint3d* point,
                                            const std::vector<std::string>& filter);

// Stand-in only: what the next GetMouseSelectedModel answers (null: nothing).
QXVANT_TOOLS_API void SetMouseSelectedModel(const char* name);

}  // namespace APP
}  // namespace QxVant

namespace OgreAppTools {

// Two points of a box selection.
class QXVANT_API CBoxSelect {
 public:
  CBoxSelect& operator=(const CBoxSelect& other);
  Qx3DViewAPI::AcGePoint3d GetFirstPoint() const;

  Qx3DViewAPI::AcGePoint3d first;
  Qx3DViewAPI::AcGePoint3d second;
};

}  // namespace OgreAppTools

#endif  // QXVANT_OGRE_APP_TOOLS_H_
