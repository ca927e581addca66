#include "geometry/ge.h"

#include <algorithm>
#include <cmath>

namespace ge {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Unit axis of a turn, or false for a (nearly) zero axis: a turn about no
// direction is taken as no turn at all, so nothing divides by a zero length.
bool UnitAxis(const Vector3d& axis, Vector3d& unit) {
  const double len = axis.length();
  if (!(len > kTol)) return false;
  unit = Vector3d(axis.x / len, axis.y / len, axis.z / len);
  return true;
}

// Linear part of the turn by `angle` about the unit axis `k` (Rodrigues),
// row-major 3 x 3.
void RotationRows(double angle, const Vector3d& k, double r[9]) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = 1.0 - c;
  r[0] = c + k.x * k.x * t;
  r[1] = k.x * k.y * t - k.z * s;
  r[2] = k.x * k.z * t + k.y * s;
  r[3] = k.y * k.x * t + k.z * s;
  r[4] = c + k.y * k.y * t;
  r[5] = k.y * k.z * t - k.x * s;
  r[6] = k.z * k.x * t - k.y * s;
  r[7] = k.z * k.y * t + k.x * s;
  r[8] = c + k.z * k.z * t;
}

Vector3d Apply3(const double r[9], const Vector3d& v) {
  return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
          r[6] * v.x + r[7] * v.y + r[8] * v.z};
}

}  // namespace

const Vector3d Vector3d::kXAxis(1, 0, 0);
const Vector3d Vector3d::kYAxis(0, 1, 0);
const Vector3d Vector3d::kZAxis(0, 0, 1);

// ---------------------------------------------------------------- Point3d

double Point3d::distanceTo(const Point3d& q) const { return (*this - q).length(); }

Point3d& Point3d::rotateBy(double angle, const Vector3d& axis, const Point3d& p0) {
  Vector3d offset = *this - p0;
  offset.rotateBy(angle, axis);
  *this = p0 + offset;
  return *this;
}

Point3d Point3d::operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
Point3d Point3d::operator-(const Vector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
Vector3d Point3d::operator-(const Point3d& q) const { return {x - q.x, y - q.y, z - q.z}; }

Point3d& Point3d::operator+=(const Vector3d& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

// --------------------------------------------------------------- Vector3d

double Vector3d::length() const { return std::sqrt(x * x + y * y + z * z); }

double Vector3d::dotProduct(const Vector3d& v) const { return x * v.x + y * v.y + z * v.z; }

Vector3d Vector3d::crossProduct(const Vector3d& v) const {
  return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

Vector3d& Vector3d::normalize(double tol) {
  const double len = length();
  // A (nearly) zero vector has no direction to keep; it stays as it is rather
  // than turning into NaN.
  if (!(len > tol) || len == 0.0) return *this;
  x /= len;
  y /= len;
  z /= len;
  return *this;
}

Vector3d Vector3d::normal(double tol) const {
  Vector3d copy = *this;
  return copy.normalize(tol);
}

double Vector3d::angleTo(const Vector3d& v) const {
  if (length() == 0.0 || v.length() == 0.0) return 0.0;
  // atan2 of |a x v| and a . v stays exact near 0 and pi, where acos of a
  // clamped cosine loses half the digits.
  return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double Vector3d::angleTo(const Vector3d& v, const Vector3d& ref) const {
  const double angle = angleTo(v);
  if (ref.dotProduct(crossProduct(v)) >= 0.0) return angle;
  const double turned = kTwoPi - angle;
  // 2pi minus a vanishing angle rounds to 2pi itself, which is the same
  // direction as 0 and outside the half-open range.
  return turned < kTwoPi ? turned : 0.0;
}

Vector3d& Vector3d::rotateBy(double angle, const Vector3d& axis) {
  Vector3d k;
  if (!UnitAxis(axis, k)) return *this;
  double r[9];
  RotationRows(angle, k, r);
  *this = Apply3(r, *this);
  return *this;
}

Vector3d Vector3d::operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
Vector3d Vector3d::operator-(const Vector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
Vector3d Vector3d::operator-() const { return {-x, -y, -z}; }
Vector3d Vector3d::operator*(double s) const { return {x * s, y * s, z * s}; }
Vector3d operator*(double s, const Vector3d& v) { return v * s; }

// --------------------------------------------------------------- Matrix3d

Matrix3d Matrix3d::rotation(double angle, const Vector3d& axis, const Point3d& p0) {
  Matrix3d result;
  result.setToRotation(angle, axis, p0);
  return result;
}

Matrix3d& Matrix3d::setToRotation(double angle, const Vector3d& axis, const Point3d& p0) {
  *this = Matrix3d();
  Vector3d k;
  if (!UnitAxis(axis, k)) return *this;  // no axis: the identity
  double r[9];
  RotationRows(angle, k, r);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[4 * i + j] = r[3 * i + j];
  }
  // p0 stays where it is: t = p0 - R p0.
  const Vector3d p(p0.x, p0.y, p0.z);
  const Vector3d rp = Apply3(r, p);
  m[3] = p0.x - rp.x;
  m[7] = p0.y - rp.y;
  m[11] = p0.z - rp.z;
  return *this;
}

Matrix3d Matrix3d::operator*(const Matrix3d& other) const {
  Matrix3d result;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[4 * i + k] * other.m[4 * k + j];
      result.m[4 * i + j] = sum;
    }
  }
  return result;
}

Matrix3d& Matrix3d::postMultBy(const Matrix3d& other) {
  *this = *this * other;
  return *this;
}

Matrix3d& Matrix3d::preMultBy(const Matrix3d& other) {
  *this = other * *this;
  return *this;
}

Point3d Matrix3d::operator*(const Point3d& p) const {
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
          m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Vector3d Matrix3d::operator*(const Vector3d& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
          m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

bool Matrix3d::isIdentity(double tol) const {
  const Matrix3d id;
  for (int i = 0; i < 16; ++i) {
    if (!(std::fabs(m[i] - id.m[i]) <= tol)) return false;
  }
  return true;
}

// ------------------------------------------------------------- Polyline3d

Polyline3d::Polyline3d(const std::vector<Point3d>& points) : points_(points) {}

double Polyline3d::startParam() const { return 0.0; }

double Polyline3d::endParam() const {
  return points_.size() < 2 ? 0.0 : static_cast<double>(points_.size() - 1);
}

namespace {

// The segment that holds parameter t (already clamped): at a vertex the one
// that starts there, at the end the last one.
std::size_t SegmentAt(double t, std::size_t segments) {
  const double index = std::floor(t);
  if (!(index > 0)) return 0;
  const auto i = static_cast<std::size_t>(index);
  return i < segments ? i : segments - 1;
}

}  // namespace

double Polyline3d::length(double t0, double t1, double /*tol*/) const {
  if (points_.size() < 2) return 0.0;
  const double end = endParam();
  // Parameters outside the range are taken at the nearest end; a reversed
  // pair measures the same stretch.
  t0 = std::clamp(t0, 0.0, end);
  t1 = std::clamp(t1, 0.0, end);
  if (!(t0 == t0) || !(t1 == t1)) return 0.0;  // NaN parameters measure nothing
  if (t1 < t0) std::swap(t0, t1);
  const std::size_t segments = points_.size() - 1;
  double total = 0.0;
  for (std::size_t i = SegmentAt(t0, segments); i < segments; ++i) {
    const double a = std::max(t0, static_cast<double>(i));
    const double b = std::min(t1, static_cast<double>(i + 1));
    if (b <= a) break;
    total += (b - a) * points_[i].distanceTo(points_[i + 1]);
  }
  return total;
}

double Polyline3d::paramAtLength(double t0, double s, bool forward, double tol) const {
  if (points_.size() < 2) return 0.0;
  const double end = endParam();
  if (!(t0 == t0)) t0 = 0.0;
  t0 = std::clamp(t0, 0.0, end);
  if (!(s == s)) return t0;
  if (s < 0) {  // a negative length walks the other way
    s = -s;
    forward = !forward;
  }
  if (s == 0) return t0;
  if (!(tol > 0)) tol = 0;  // a negative tolerance would reach a zero-length segment's division
  const std::size_t segments = points_.size() - 1;
  double t = t0;
  if (forward) {
    for (std::size_t i = SegmentAt(t, segments); i < segments; ++i) {
      const double seg = points_[i].distanceTo(points_[i + 1]);
      const double stop = static_cast<double>(i + 1);
      const double available = (stop - t) * seg;
      // Within tolerance of the segment's end counts as reaching it, so the
      // full length lands exactly on the end parameter.
      if (s <= available - tol) return t + s / seg;
      s -= available;
      t = stop;
      if (s <= tol) return t;
    }
    return end;
  }
  // Backward: at a vertex the segment to walk is the one ending there.
  while (t > 0) {
    double base = std::floor(t);
    if (base == t) base -= 1.0;
    const auto i = static_cast<std::size_t>(base);
    const double seg = points_[i].distanceTo(points_[i + 1]);
    const double available = (t - base) * seg;
    if (s <= available - tol) return t - s / seg;
    s -= available;
    t = base;
    if (s <= tol) return t;
  }
  return 0.0;
}

Point3d Polyline3d::evalPoint(double t) const {
  Point3d point;
  Vector3d derivative;
  evalPoint(t, point, derivative);
  return point;
}

bool Polyline3d::evalPoint(double t, Point3d& point, Vector3d& derivative) const {
  derivative = Vector3d();
  if (points_.empty()) {
    point = Point3d();
    return false;
  }
  if (points_.size() == 1) {
    point = points_[0];
    return false;
  }
  const double end = endParam();
  if (!(t >= 0.0)) t = 0.0;  // also NaN
  if (t > end) t = end;
  const std::size_t segments = points_.size() - 1;
  const std::size_t i = SegmentAt(t, segments);
  const Vector3d span = points_[i + 1] - points_[i];
  point = points_[i] + span * (t - static_cast<double>(i));
  if (span.length() > kTol) {
    derivative = span;
    return true;
  }
  // A repeated point: the travel goes on along the nearest segment of nonzero
  // length through the same place, the next one first.
  for (std::size_t j = i + 1; j < segments; ++j) {
    const Vector3d next = points_[j + 1] - points_[j];
    if (next.length() > kTol) {
      derivative = next;
      return true;
    }
  }
  for (std::size_t j = i; j-- > 0;) {
    const Vector3d previous = points_[j + 1] - points_[j];
    if (previous.length() > kTol) {
      derivative = previous;
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------ conversions

Qx3DViewAPI::AcGeMatrix3d ToHost(const Matrix3d& m) {
  Qx3DViewAPI::AcGeMatrix3d out;
  std::copy(m.m, m.m + 16, out.m);
  return out;
}

Matrix3d FromHost(const Qx3DViewAPI::AcGeMatrix3d& m) {
  Matrix3d out;
  std::copy(m.m, m.m + 16, out.m);
  return out;
}

}  // namespace ge
