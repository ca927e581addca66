#include "geometry/ge.h"

#include <algorithm>
#include <cmath>

namespace ge {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Unit axis of a turn, or false for a (nearly) zero axis: a turn about no
// direction is taken as no turn at all, so nothing divides by a zero length.
bool UnitAxis(const Vector3d& axis, Vector3d& unit) {
  const double len = axis.lengthInRange();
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

// The unsigned angle between a and b, in [0, pi], and a x b into `side`; 0
// (and a zero side) when either has zero length. atan2 of |a x b| and a . b
// stays exact near 0 and pi, where acos of a clamped cosine loses half the
// digits.
double UnsignedAngle(const Vector3d& a, const Vector3d& b, Vector3d& side) {
  if (a.length() == 0.0 || b.length() == 0.0) {
    side = Vector3d();
    return 0.0;
  }
  side = a.crossProduct(b);
  return std::atan2(side.length(), a.dotProduct(b));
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

double Vector3d::lengthInRange() const {
  const double plain = length();
  if (std::isfinite(plain) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return plain;
  const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
  return largest * Vector3d(x / largest, y / largest, z / largest).length();
}

Vector3d Vector3d::scaledForProducts() const {
  // Beyond 2^500 a product of two components, or a sum of three, may run past
  // the largest double; below it nothing changes, bit for bit.
  constexpr double kProductRange = 0x1p500;
  const double largest = std::max(std::fabs(x), std::max(std::fabs(y), std::fabs(z)));
  if (!(largest > kProductRange) || !std::isfinite(largest)) return *this;
  int exponent = 0;
  std::frexp(largest, &exponent);
  return {std::ldexp(x, -exponent), std::ldexp(y, -exponent), std::ldexp(z, -exponent)};
}

double Vector3d::dotProduct(const Vector3d& v) const { return x * v.x + y * v.y + z * v.z; }

Vector3d Vector3d::crossProduct(const Vector3d& v) const {
  return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

Vector3d& Vector3d::normalize(double tol) {
  // Measured in range, so that a long vector keeps its direction instead of
  // being divided by an infinite length.
  const double len = lengthInRange();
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
  Vector3d side;
  return UnsignedAngle(scaledForProducts(), v.scaledForProducts(), side);
}

double Vector3d::angleTo(const Vector3d& v, const Vector3d& ref) const {
  Vector3d side;
  const double angle = UnsignedAngle(scaledForProducts(), v.scaledForProducts(), side);
  if (ref.scaledForProducts().dotProduct(side.scaledForProducts()) >= 0.0) return angle;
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

namespace {

// Adds x to the double-double sum (hi, lo): Knuth's two-sum keeps the
// rounding error of hi + x, and the pair is renormalised so that |lo| stays
// within half a unit of hi's last place.
void AddTo(double& hi, double& lo, double x) {
  const double sum = hi + x;
  const double virtual_x = sum - hi;
  const double error = (hi - (sum - virtual_x)) + (x - virtual_x) + lo;
  hi = sum + error;
  lo = error - (hi - sum);
}

// The segment that holds parameter t (already clamped): at a vertex the one
// that starts there, at the end the last one.
std::size_t SegmentAt(double t, std::size_t segments) {
  const double index = std::floor(t);
  if (!(index > 0)) return 0;
  const auto i = static_cast<std::size_t>(index);
  return i < segments ? i : segments - 1;
}

}  // namespace

Polyline3d::Polyline3d(const std::vector<Point3d>& points) : points_(points) {
  if (points_.size() < 2) return;
  arc_.resize(points_.size());
  double hi = 0.0;
  double lo = 0.0;
  for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
    AddTo(hi, lo, SegmentLength(i));
    arc_[i + 1] = {hi, lo};
  }
  // A segment of infinite or NaN length (or a sum past the largest double)
  // leaves no differences to take: such a line is walked segment by segment.
  finite_ = std::isfinite(hi) && std::isfinite(lo);
}

double Polyline3d::startParam() const { return 0.0; }

double Polyline3d::endParam() const {
  return points_.size() < 2 ? 0.0 : static_cast<double>(points_.size() - 1);
}

double Polyline3d::SegmentLength(std::size_t i) const { return points_[i].distanceTo(points_[i + 1]); }

double Polyline3d::Between(std::size_t from, std::size_t to) const {
  // The high parts are close when the stretch is short, so their difference
  // is exact; the low parts carry what the high parts rounded away.
  return (arc_[to].hi - arc_[from].hi) + (arc_[to].lo - arc_[from].lo);
}

double Polyline3d::length(double t0, double t1, double /*tol*/) const {
  if (points_.size() < 2) return 0.0;
  const double end = endParam();
  // Parameters outside the range are taken at the nearest end; a reversed
  // pair measures the same stretch.
  t0 = std::clamp(t0, 0.0, end);
  t1 = std::clamp(t1, 0.0, end);
  if (!(t0 == t0) || !(t1 == t1)) return 0.0;  // NaN parameters measure nothing
  if (t1 < t0) std::swap(t0, t1);
  if (!finite_) return WalkLength(t0, t1);
  if (!(t1 > t0)) return 0.0;
  const std::size_t segments = points_.size() - 1;
  const std::size_t i0 = SegmentAt(t0, segments);
  const std::size_t i1 = SegmentAt(t1, segments);
  if (i0 == i1) return (t1 - t0) * SegmentLength(i0);
  // The part of the first segment, the whole ones between, the part of the
  // last: the same pieces a walk adds.
  double total = (static_cast<double>(i0 + 1) - t0) * SegmentLength(i0);
  total += Between(i0 + 1, i1);
  const double last = t1 - static_cast<double>(i1);
  if (last > 0) total += last * SegmentLength(i1);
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
  if (!finite_) return WalkParamAtLength(t0, s, forward, tol);
  const std::size_t segments = points_.size() - 1;

  // The segment t0 lies on is taken as the walk takes it. Beyond it the walk
  // stops on the first segment k where the length still to go, `remaining`,
  // fits (remaining <= seg - tol: a point inside k) or runs out at k's end
  // (remaining - seg <= tol: the vertex after k). Once true that stays true
  // for every later segment, so k is found by bisection on the summed
  // lengths. Within tolerance of a segment's end counts as reaching it, so
  // the full length lands exactly on the end parameter.
  const auto stops = [tol](double remaining, double seg) { return remaining <= seg - tol || remaining - seg <= tol; };
  // A point inside a segment, from the length gone into it; never before the
  // segment's start (rounding of the sums may leave a hair below zero) and
  // never a division by a segment of no length.
  const auto inside = [tol](double remaining, double seg) { return seg > 0 && remaining <= seg - tol; };

  if (forward) {
    const std::size_t first = SegmentAt(t0, segments);
    const double seg = SegmentLength(first);
    const double stop = static_cast<double>(first + 1);
    const double available = (stop - t0) * seg;
    if (s <= available - tol) return t0 + s / seg;
    const double rest = s - available;
    if (rest <= tol) return stop;
    // Length still to go at the start of segment k > first.
    const auto remaining_at = [&](std::size_t k) { return rest - Between(first + 1, k); };
    std::size_t lo = first + 1;
    std::size_t hi = segments;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (stops(remaining_at(mid), SegmentLength(mid))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    if (lo == segments) return end;
    const double remaining = remaining_at(lo);
    const double seg_k = SegmentLength(lo);
    if (inside(remaining, seg_k)) return static_cast<double>(lo) + std::max(remaining, 0.0) / seg_k;
    return static_cast<double>(lo + 1);
  }

  // Backward: at a vertex the segment to walk is the one ending there.
  if (!(t0 > 0)) return 0.0;
  double base = std::floor(t0);
  if (base == t0) base -= 1.0;
  const auto first = static_cast<std::size_t>(base);
  const double seg = SegmentLength(first);
  const double available = (t0 - base) * seg;
  if (s <= available - tol) return t0 - s / seg;
  const double rest = s - available;
  if (rest <= tol) return base;
  // Length still to go at the end of segment j < first, and the lowest j
  // (counting up from 0) where the walk, coming down, would not stop yet.
  const auto remaining_at = [&](std::size_t j) { return rest - Between(j + 1, first); };
  std::size_t lo = 0;
  std::size_t hi = first;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (stops(remaining_at(mid), SegmentLength(mid))) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return 0.0;
  const std::size_t j = lo - 1;
  const double remaining = remaining_at(j);
  const double seg_j = SegmentLength(j);
  if (inside(remaining, seg_j)) return static_cast<double>(j + 1) - std::max(remaining, 0.0) / seg_j;
  return static_cast<double>(j);
}

double Polyline3d::WalkLength(double t0, double t1) const {
  const std::size_t segments = points_.size() - 1;
  double total = 0.0;
  for (std::size_t i = SegmentAt(t0, segments); i < segments; ++i) {
    const double a = std::max(t0, static_cast<double>(i));
    const double b = std::min(t1, static_cast<double>(i + 1));
    if (b <= a) break;
    total += (b - a) * SegmentLength(i);
  }
  return total;
}

double Polyline3d::WalkParamAtLength(double t0, double s, bool forward, double tol) const {
  const std::size_t segments = points_.size() - 1;
  double t = t0;
  if (forward) {
    for (std::size_t i = SegmentAt(t, segments); i < segments; ++i) {
      const double seg = SegmentLength(i);
      const double stop = static_cast<double>(i + 1);
      const double available = (stop - t) * seg;
      if (s <= available - tol) return t + s / seg;
      s -= available;
      t = stop;
      if (s <= tol) return t;
    }
    return endParam();
  }
  while (t > 0) {
    double base = std::floor(t);
    if (base == t) base -= 1.0;
    const auto i = static_cast<std::size_t>(base);
    const double seg = SegmentLength(i);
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
