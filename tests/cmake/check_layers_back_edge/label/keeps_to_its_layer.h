// A fixture of the layer check: label/ using what lies below it only.
#include "geometry/ge.h"
#include "label_geometry.h"
#include "module/module.h"
#include "qxvant/id.h"
