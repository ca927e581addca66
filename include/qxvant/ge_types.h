// Geometry mirror types carried by the host's interfaces and the exported
// label tools: plain x, y, z and a row-major 4 x 4 matrix (entry i, j at 4i + j)
// acting on column vectors.
#ifndef QXVANT_GE_TYPES_H_
#define QXVANT_GE_TYPES_H_

namespace Qx3DViewAPI {

struct AcGePoint3d {
  double x = 0, y = 0, z = 0;
};

struct AcGeVector3d {
  double x = 0, y = 0, z = 0;
};

struct AcGeMatrix3d {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // identity
};

}  // namespace Qx3DViewAPI

#endif  // QXVANT_GE_TYPES_H_
