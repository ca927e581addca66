// The geometry layer: points, vectors, 4 x 4 matrices and open polylines of
// doubles. Right-handed, +Z up, angles in radians. Matrices are row-major
// (entry i, j at 4i + j), affine, and act on column vectors: p' = M * p.
//
// Plain values; thread-compatible.
#ifndef QXVANT_GEOMETRY_GE_H_
#define QXVANT_GEOMETRY_GE_H_

#include <vector>

#include "qxvant/ge_types.h"

namespace ge {

constexpr double kTol = 1e-10;  // global default point tolerance

struct Vector3d;

struct Point3d {
  double x = 0, y = 0, z = 0;

  Point3d() = default;
  Point3d(double px, double py, double pz) : x(px), y(py), z(pz) {}

  double distanceTo(const Point3d& q) const;
  // Turns this point by `angle` about the line through `p0` along `axis`.
  Point3d& rotateBy(double angle, const Vector3d& axis, const Point3d& p0);

  Point3d operator+(const Vector3d& v) const;
  Point3d operator-(const Vector3d& v) const;
  Vector3d operator-(const Point3d& q) const;
  Point3d& operator+=(const Vector3d& v);
  bool operator==(const Point3d& q) const { return x == q.x && y == q.y && z == q.z; }
};

struct Vector3d {
  double x = 0, y = 0, z = 0;

  Vector3d() = default;
  Vector3d(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}

  static const Vector3d kXAxis;
  static const Vector3d kYAxis;
  static const Vector3d kZAxis;

  double length() const;
  // length(), also where the squares of the components run past the largest
  // double (then measured on the components scaled down by the largest):
  // finite wherever the length itself is. The same value as length() where
  // that is finite.
  double lengthInRange() const;
  // The same direction, scaled by a power of two (exactly) so that products
  // of two such vectors stay finite; the vector itself when its components
  // are already small enough for that.
  Vector3d scaledForProducts() const;
  double dotProduct(const Vector3d& v) const;
  Vector3d crossProduct(const Vector3d& v) const;
  // Scales to length 1 in place; a vector shorter than `tol` is left as it is
  // (no division by a zero length).
  Vector3d& normalize(double tol = kTol);
  Vector3d normal(double tol = kTol) const;
  // Unsigned angle in [0, pi]; 0 when either vector has zero length.
  double angleTo(const Vector3d& v) const;
  // Angle in [0, 2pi): the unsigned angle when ref . (this x v) >= 0, else
  // 2pi minus it.
  double angleTo(const Vector3d& v, const Vector3d& ref) const;
  // Turns this vector by `angle` about `axis` (right-hand rule), in place.
  Vector3d& rotateBy(double angle, const Vector3d& axis);

  Vector3d operator+(const Vector3d& v) const;
  Vector3d operator-(const Vector3d& v) const;
  Vector3d operator-() const;
  Vector3d operator*(double s) const;
  bool operator==(const Vector3d& v) const { return x == v.x && y == v.y && z == v.z; }
};

Vector3d operator*(double s, const Vector3d& v);

struct Matrix3d {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix3d identity() { return Matrix3d(); }
  // The turn by `angle` about the line through `p0` along `axis`.
  static Matrix3d rotation(double angle, const Vector3d& axis, const Point3d& p0);
  Matrix3d& setToRotation(double angle, const Vector3d& axis, const Point3d& p0);

  double operator()(int i, int j) const { return m[4 * i + j]; }
  // this := this * other (other acts first on a point).
  Matrix3d& postMultBy(const Matrix3d& other);
  // this := other * this.
  Matrix3d& preMultBy(const Matrix3d& other);
  Matrix3d operator*(const Matrix3d& other) const;
  Point3d operator*(const Point3d& p) const;  // affine
  Vector3d operator*(const Vector3d& v) const;  // linear part only
  bool isIdentity(double tol = 0) const;
};

// An open polyline through an ordered point array, parameterised by vertex
// index: parameter i is point i, and t in [i, i + 1] runs linearly along
// segment i. The arc length up to every vertex is summed once at
// construction, so length and paramAtLength cost O(log n) per call.
class Polyline3d {
 public:
  Polyline3d() = default;
  explicit Polyline3d(const std::vector<Point3d>& points);

  double startParam() const;
  double endParam() const;
  // Arc length between two parameters (t0 <= t1).
  double length(double t0, double t1, double tol = kTol) const;
  // Parameter of the point at arc length `s` forward (or backward) from t0,
  // clamped to the parameter range.
  double paramAtLength(double t0, double s, bool forward = true, double tol = kTol) const;
  Point3d evalPoint(double t) const;
  // Point at t and the first derivative (direction of travel); at a vertex
  // the derivative of the segment that starts there (the last segment at the
  // end). False, with a zero derivative, when there is no segment of nonzero
  // length around t.
  bool evalPoint(double t, Point3d& point, Vector3d& derivative) const;
  const std::vector<Point3d>& points() const { return points_; }

 private:
  // An arc length summed to twice the precision of a double, so that the
  // difference of two of them is exact to the last bit of the stretch between.
  struct Sum {
    double hi = 0, lo = 0;
  };
  double SegmentLength(std::size_t i) const;
  double Between(std::size_t from, std::size_t to) const;  // vertices from <= to
  double WalkLength(double t0, double t1) const;
  double WalkParamAtLength(double t0, double s, bool forward, double tol) const;

  std::vector<Point3d> points_;
  std::vector<Sum> arc_;  // arc_[i]: arc length from point 0 to point i
  bool finite_ = true;    // every segment length and their sum are finite
};

// Conversions to and from the host's mirror types (values copied).
inline Qx3DViewAPI::AcGePoint3d ToHost(const Point3d& p) { return {p.x, p.y, p.z}; }
inline Qx3DViewAPI::AcGeVector3d ToHost(const Vector3d& v) { return {v.x, v.y, v.z}; }
Qx3DViewAPI::AcGeMatrix3d ToHost(const Matrix3d& m);
inline Point3d FromHost(const Qx3DViewAPI::AcGePoint3d& p) { return {p.x, p.y, p.z}; }
inline Vector3d FromHost(const Qx3DViewAPI::AcGeVector3d& v) { return {v.x, v.y, v.z}; }
Matrix3d FromHost(const Qx3DViewAPI::AcGeMatrix3d& m);
inline Point3d PointFromArray(const double a[3]) { return {a[0], a[1], a[2]}; }
inline Vector3d VectorFromArray(const double a[3]) { return {a[0], a[1], a[2]}; }

}  // namespace ge

#endif  // QXVANT_GEOMETRY_GE_H_
