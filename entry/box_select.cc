// The tools library's two-point box selection, as the module exports it.
#include "qxvant/ogre_app_tools.h"

namespace OgreAppTools {

CBoxSelect& CBoxSelect::operator=(const CBoxSelect& other) = default;

Qx3DViewAPI::AcGePoint3d CBoxSelect::GetFirstPoint() const { return first; }

}  // namespace OgreAppTools
