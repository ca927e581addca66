/*
 * Exercises vectors, points, matrices and polylines with GoogleTest. Rounded results are compared
 * within a tolerance, while exact equality is kept for values that must pass through unchanged or
 * land on a limit, such as untouched zero vectors, clamped parameters and copied matrices. Angles,
 * point rotations and matrix rotations are checked against one another as well as against worked
 * values, so a wrong sign or order in one shows up as a disagreement. The polyline tests use a
 * parameter whose whole numbers are vertices and whose fractions lie along the segment between
 * them. Tests share no mutable state, as GoogleTest builds the fixture anew for each one.
 */
#include "geometry/ge.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ge {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Absolute, not relative, so it suits results of ordinary size. Tests on huge vectors compare
// directions and angles with it, not raw components.
constexpr double kEps = 1e-12;

// The tolerance holds per component, and a NaN fails because its difference is never within eps.
// Failures are reported at the lines in here, not at the caller's, so a caller in a loop needs a
// SCOPED_TRACE to show which case broke.
void ExpectNear(const Vector3d& actual, const Vector3d& expected, double eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

void ExpectNear(const Point3d& actual, const Point3d& expected, double eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

bool Finite(const Vector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Where the squares of the components overflow, the length is still the
// length; elsewhere it is length()'s, bit for bit.
TEST(VectorTest, LengthInRangeOutlastsTheSquares) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The large cases have squares beyond the double range of about 1.8e308: 3e200 squared is 9e400,
  // though the length of (0, -3e200, 4e200) is an ordinary 5e200.
  const struct {
    Vector3d v;
    double expected;
  } cases[] = {
      {{3, 4, 0}, 5},
      {{0, 0, 0}, 0},
      {{1e200, 0, 0}, 1e200},
      {{0, -3e200, 4e200}, 5e200},
      {{1e200, 1e200, 0}, 1e200 * std::sqrt(2.0)},
      {{kMax, 0, 0}, kMax},
      {{kMax, kMax, 0}, kInf},  // the length itself is past the range
      {{kInf, 1, 0}, kInf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z);
    EXPECT_DOUBLE_EQ(c.v.lengthInRange(), c.expected);
    // Exact equality here, where the check above allows a few units in the last place. Cases whose
    // plain length comes out infinite have nothing to agree with and are skipped.
    if (std::isfinite(c.v.length())) {
      EXPECT_EQ(c.v.lengthInRange(), c.v.length());
    }
  }
  // NaN has to survive next to components whose squares overflow. A search for the largest
  // component could lose it, since every ordering comparison with NaN is false.
  EXPECT_TRUE(std::isnan(Vector3d(std::nan(""), 1e200, 1e200).lengthInRange()));
}

// A long vector is a direction like any other: normalising, measuring an
// angle and turning about it give what the same direction of length 1 gives.
TEST(VectorTest, LongVectorsKeepTheirDirection) {
  const double r = std::sqrt(0.5);
  // Scale 1.0 is the baseline. From 1e160 on, a product of two components is at least 1e320 and
  // overflows, which would turn a plain dot or cross product into infinity and the angle into NaN.
  for (double scale : {1.0, 1e160, 1e200, 1e300}) {
    SCOPED_TRACE(scale);
    ExpectNear(Vector3d(scale, scale, 0).normal(), Vector3d(r, r, 0));
    const Vector3d x(scale, 0, 0);
    const Vector3d y(0, scale, 0);
    const Vector3d z(0, 0, scale);
    EXPECT_NEAR(x.angleTo(y), kPi / 2, kEps);
    EXPECT_NEAR(x.angleTo(y, z), kPi / 2, kEps);
    // Seen from the other side, the quarter turn becomes the rest of the circle: 2pi - pi/2 =
    // 3pi/2.
    EXPECT_NEAR(x.angleTo(y, -z), 3 * kPi / 2, kEps);
    EXPECT_NEAR(x.angleTo(Vector3d(scale, scale, 0)), kPi / 4, kEps);
    Vector3d turned(1, 0, 0);
    turned.rotateBy(kPi / 2, z);
    ExpectNear(turned, Vector3d(0, 1, 0));
    Point3d p(2, 0, 0);
    // Relative to the centre (1, 0, 0) the point is (1, 0, 0). A quarter turn makes that (0, 1,
    // 0), and adding the centre back gives (1, 1, 0).
    ExpectNear(Matrix3d::rotation(kPi / 2, z, Point3d(1, 0, 0)) * p, Point3d(1, 1, 0));
  }
  // Within the range the scaling changes nothing, bit for bit.
  const Vector3d ordinary(0.3, -2.5, 7.25);
  EXPECT_EQ(ordinary.scaledForProducts(), ordinary);
  const Vector3d scaled = Vector3d(3e300, -4e300, 0).scaledForProducts();
  // The ratio 3 / -4 is checked rather than the values, which leaves the scale factor open. The
  // next check bounds the larger component by 1, so products of the result stay in range.
  EXPECT_NEAR(scaled.x / scaled.y, -0.75, 1e-15);
  EXPECT_LE(std::fabs(scaled.y), 1.0);
}

TEST(VectorTest, CrossProductIsRightHanded) {
  // The three cyclic products pin the orientation. A left-handed product would give the negated
  // axis in each of them.
  ExpectNear(Vector3d::kXAxis.crossProduct(Vector3d::kYAxis), Vector3d::kZAxis);
  ExpectNear(Vector3d::kYAxis.crossProduct(Vector3d::kZAxis), Vector3d::kXAxis);
  ExpectNear(Vector3d::kZAxis.crossProduct(Vector3d::kXAxis), Vector3d::kYAxis);
}

TEST(VectorTest, NormalizeScalesToUnitLength) {
  Vector3d v(3, 0, 4);
  v.normalize();
  ExpectNear(v, Vector3d(0.6, 0, 0.8));
  ExpectNear(Vector3d(0, -5, 0).normal(), Vector3d(0, -1, 0));
}

TEST(VectorTest, NormalizeOfNearlyZeroVectorLeavesItFinite) {
  // At or below the default tolerance the vector stays bit for bit as it was, so callers can't
  // take it for granted that normalize leaves a vector of length 1.
  for (const Vector3d& tiny : {Vector3d(0, 0, 0), Vector3d(1e-12, 0, 0), Vector3d(0, 1e-300, 0)}) {
    Vector3d v = tiny;
    v.normalize();
    EXPECT_TRUE(Finite(v));
    EXPECT_EQ(v, tiny);
  }
  Vector3d zero;
  zero.normalize(0.0);  // even with no tolerance at all
  EXPECT_EQ(zero, Vector3d());
}

TEST(VectorTest, UnsignedAngle) {
  EXPECT_NEAR(Vector3d::kXAxis.angleTo(Vector3d::kYAxis), kPi / 2, kEps);
  EXPECT_NEAR(Vector3d::kXAxis.angleTo(-Vector3d::kXAxis), kPi, kEps);
  // Parallel vectors of different length: a cosine rounded to just above 1 would make acos return
  // NaN, which fails this check.
  EXPECT_NEAR(Vector3d(1, 1, 0).angleTo(Vector3d(2, 2, 0)), 0.0, kEps);
  // A zero vector has no direction; the agreed answer is exactly 0, whichever side it is on.
  EXPECT_EQ(Vector3d().angleTo(Vector3d::kXAxis), 0.0);
  EXPECT_EQ(Vector3d::kXAxis.angleTo(Vector3d()), 0.0);
}

// An angle from a to v, counted counterclockwise as seen from the tip of ref, with the result in
// [0, 2pi).
struct AngleCase {
  Vector3d a, v, ref;
  double expected;
};

TEST(VectorTest, AngleWithReferenceIsSignedByReference) {
  const std::vector<AngleCase> cases = {
      {Vector3d::kXAxis, Vector3d::kYAxis, Vector3d::kZAxis, kPi / 2},
      {Vector3d::kXAxis, Vector3d::kYAxis, -Vector3d::kZAxis, 3 * kPi / 2},
      {Vector3d::kXAxis, Vector3d(0, -1, 0), Vector3d::kZAxis, 3 * kPi / 2},
      {Vector3d::kXAxis, Vector3d::kXAxis, Vector3d::kZAxis, 0.0},
      {Vector3d::kXAxis, -Vector3d::kXAxis, Vector3d::kZAxis, kPi},
      {Vector3d(1, 0, 0), Vector3d(1, 1e-20, 0), -Vector3d::kZAxis, 0.0},  // stays below 2pi
  };
  for (const AngleCase& c : cases) {
    const double angle = c.a.angleTo(c.v, c.ref);
    EXPECT_NEAR(angle, c.expected, 1e-12);
    EXPECT_GE(angle, 0.0);
    // The last case turns by about -1e-20 around -Z. Adding 2pi to that rounds to 2pi itself, so a
    // plain wrap into the range would return the excluded upper end instead of 0.
    EXPECT_LT(angle, 2 * kPi);
  }
}

TEST(VectorTest, TurningByAngleToAboutReferenceReachesTarget) {
  const Vector3d ref = Vector3d(1, 2, 3).normal();
  // Together with ref, a and b form a right-handed set of unit vectors, so a*cos(theta) +
  // b*sin(theta) is a turned by theta about ref.
  const Vector3d a = ref.crossProduct(Vector3d::kXAxis).normal();
  const Vector3d b = ref.crossProduct(a);
  for (double theta : {0.3, 1.5, 2.9, 3.5, 4.7, 6.0}) {
    const Vector3d v = (a * std::cos(theta) + b * std::sin(theta)) * 2.5;
    // About -ref the same target lies 2pi - theta away: for theta 0.3 that is about 5.98. Both
    // ways must end at v. The factor 2.5 in v must not affect the angle, and as turning keeps the
    // length of a, the result is compared with v.normal().
    for (const Vector3d& r : {ref, -ref}) {
      Vector3d turned = a;
      turned.rotateBy(a.angleTo(v, r), r);
      ExpectNear(turned, v.normal(), 1e-12);
    }
  }
}

TEST(VectorTest, RotateByFollowsRightHandRule) {
  Vector3d v = Vector3d::kXAxis;
  v.rotateBy(kPi / 2, Vector3d::kZAxis);
  ExpectNear(v, Vector3d::kYAxis);
  Vector3d w = Vector3d::kYAxis;
  w.rotateBy(kPi / 2, Vector3d(2, 0, 0));  // axis length does not matter
  ExpectNear(w, Vector3d::kZAxis);
}

// A zero axis gives nothing to turn about, and dividing by its length would yield NaN. The vector,
// point and matrix forms all have to answer with no change, exactly.
TEST(VectorTest, RotateAboutZeroAxisChangesNothing) {
  Vector3d v(1, 2, 3);
  v.rotateBy(1.0, Vector3d());
  EXPECT_EQ(v, Vector3d(1, 2, 3));
  Point3d p(1, 2, 3);
  p.rotateBy(1.0, Vector3d(), Point3d(5, 5, 5));
  EXPECT_EQ(p, Point3d(1, 2, 3));
  EXPECT_TRUE(Matrix3d::rotation(1.0, Vector3d(), Point3d(5, 5, 5)).isIdentity());
}

TEST(PointTest, DistanceAndRotationAboutLineThroughPoint) {
  EXPECT_DOUBLE_EQ(Point3d(1, 2, 3).distanceTo(Point3d(4, 6, 3)), 5.0);
  Point3d p(2, 1, 7);
  // Relative to (1, 1, 0) the point is (1, 0, 7), which turns to (0, 1, 7) and moves back to (1,
  // 2, 7). The height along the axis is kept.
  p.rotateBy(kPi / 2, Vector3d::kZAxis, Point3d(1, 1, 0));
  ExpectNear(p, Point3d(1, 2, 7));
  Point3d centre(1, 1, 0);
  // A point on the axis stays put whatever the angle.
  centre.rotateBy(2.0, Vector3d(1, 1, 1), Point3d(1, 1, 0));
  ExpectNear(centre, Point3d(1, 1, 0));
}

TEST(MatrixTest, RowMajorActingOnColumnVectors) {
  // Starts as the identity, and entry (row, column) sits at index 4 * row + column. For the point,
  // x becomes 1 + 2*1 + 10 = 13; the vector leaves out the 10 and gets 3.
  Matrix3d m;
  m.m[3] = 10;  // row 0, column 3: x translation
  m.m[1] = 2;   // row 0, column 1: x += 2y
  EXPECT_EQ(m(0, 3), 10);
  ExpectNear(m * Point3d(1, 1, 0), Point3d(13, 1, 0));
  ExpectNear(m * Vector3d(1, 1, 0), Vector3d(3, 1, 0));  // no translation for vectors
}

TEST(MatrixTest, RotationAboutPointMatchesPointRotation) {
  // The axis is not of unit length and the centre is off the origin, so both the normalising and
  // the translation part of the matrix are put to the test.
  const Vector3d axis(0.3, -1, 2);
  const Point3d p0(4, -2, 1);
  const Matrix3d r = Matrix3d::rotation(0.8, axis, p0);
  for (const Point3d& q : {Point3d(0, 0, 0), Point3d(1, 2, 3), Point3d(-7, 0.5, 9)}) {
    Point3d expected = q;
    expected.rotateBy(0.8, axis, p0);
    ExpectNear(r * q, expected, 1e-12);
  }
  ExpectNear(r * p0, p0, 1e-12);
}

TEST(MatrixTest, PostMultByLetsOtherActFirst) {
  // Move by +x, then turn a quarter about Z through the origin.
  Matrix3d turn = Matrix3d::rotation(kPi / 2, Vector3d::kZAxis, Point3d());
  Matrix3d move;
  move.m[3] = 1;
  Matrix3d m = turn;
  m.postMultBy(move);
  ExpectNear(m * Point3d(0, 0, 0), Point3d(0, 1, 0));  // moved to (1,0,0), then turned
  Matrix3d n = turn;
  n.preMultBy(move);
  ExpectNear(n * Point3d(0, 0, 0), Point3d(1, 0, 0));  // turned (stays), then moved
  // The operator has to order its factors as postMultBy does, with the right one acting first. All
  // sixteen entries are compared, since two different matrices can agree on a single point.
  const Matrix3d product = turn * move;
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(product.m[i], m.m[i]);
}

TEST(MatrixTest, IdentityAndTolerance) {
  EXPECT_TRUE(Matrix3d::identity().isIdentity());
  // The cosine rounds to 1, but the sine leaves entries of about 1e-14, which the default
  // tolerance must still notice.
  Matrix3d m = Matrix3d::rotation(1e-14, Vector3d::kZAxis, Point3d());
  EXPECT_FALSE(m.isIdentity());
  EXPECT_TRUE(m.isIdentity(1e-12));
  // The rounded 2pi leaves a sine of about 2e-16, which the centre's coordinates carry into the
  // translation, so a full turn is the identity within a tolerance only.
  Matrix3d full = Matrix3d::rotation(2 * kPi, Vector3d::kXAxis, Point3d(3, 4, 5));
  EXPECT_TRUE(full.isIdentity(1e-12));
}

TEST(ConversionTest, MatrixValuesCopiedInOrder) {
  Matrix3d m;
  // Sixteen different values, so a transposed or shifted copy can't go unnoticed. Multiples of 1.5
  // are exact in binary, which allows exact comparison.
  for (int i = 0; i < 16; ++i) m.m[i] = i * 1.5;
  const Qx3DViewAPI::AcGeMatrix3d host = ToHost(m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(host.m[i], i * 1.5);
  const Matrix3d back = FromHost(host);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.m[i], m.m[i]);
  const double a[3] = {1, 2, 3};
  EXPECT_EQ(PointFromArray(a), Point3d(1, 2, 3));
  EXPECT_EQ(FromHost(ToHost(Vector3d(4, 5, 6))), Vector3d(4, 5, 6));
}

// The parameter runs from 0 to 2. The first unit covers a length of 3 and the second a length of
// 4, so equal steps in parameter are not equal steps in length.
class PolylineTest : public ::testing::Test {
 protected:
  // An L: 3 along x, then 4 along y.
  Polyline3d line_{{Point3d(0, 0, 0), Point3d(3, 0, 0), Point3d(3, 4, 0)}};
};

TEST_F(PolylineTest, ParametersAndLength) {
  EXPECT_EQ(line_.startParam(), 0.0);
  EXPECT_EQ(line_.endParam(), 2.0);
  EXPECT_DOUBLE_EQ(line_.length(line_.startParam(), line_.endParam()), 7.0);
  EXPECT_DOUBLE_EQ(line_.length(0.5, 1.5), 1.5 + 2.0);
  // Swapped ends give the same positive length.
  EXPECT_DOUBLE_EQ(line_.length(1.5, 0.5), 3.5);
}

TEST_F(PolylineTest, ParamAtLengthEnds) {
  EXPECT_EQ(line_.paramAtLength(line_.startParam(), 0.0), line_.startParam());
  ExpectNear(line_.evalPoint(line_.paramAtLength(0, 0.0)), Point3d(0, 0, 0));
  const double total = line_.length(line_.startParam(), line_.endParam());
  // Exact equality: asking for the whole length must land on the end parameter itself, not a
  // rounding error short of it.
  EXPECT_EQ(line_.paramAtLength(line_.startParam(), total), line_.endParam());
  ExpectNear(line_.evalPoint(line_.paramAtLength(0, total)), Point3d(3, 4, 0));
  EXPECT_EQ(line_.paramAtLength(0, 100.0), line_.endParam());  // clamped
}

TEST_F(PolylineTest, ParamAtLengthWalksSegments) {
  ExpectNear(line_.evalPoint(line_.paramAtLength(0, 1.5)), Point3d(1.5, 0, 0));
  ExpectNear(line_.evalPoint(line_.paramAtLength(0, 5.0)), Point3d(3, 2, 0));
  ExpectNear(line_.evalPoint(line_.paramAtLength(0.5, 2.5)), Point3d(3, 1, 0));
  // Backwards from the end: 4 for the second segment, then 1 along the first from (3, 0, 0).
  ExpectNear(line_.evalPoint(line_.paramAtLength(2.0, 5.0, false)), Point3d(2, 0, 0));
  EXPECT_EQ(line_.paramAtLength(2.0, 100.0, false), 0.0);
  // A negative length reverses the direction, so this is the same walk as the backward one above.
  ExpectNear(line_.evalPoint(line_.paramAtLength(2.0, -5.0)), Point3d(2, 0, 0));
}

TEST_F(PolylineTest, EvalPointAndDerivativeFollowTravel) {
  Point3d p;
  Vector3d d;
  ASSERT_TRUE(line_.evalPoint(0.5, p, d));
  ExpectNear(p, Point3d(1.5, 0, 0));
  ExpectNear(d.normal(), Vector3d::kXAxis);
  ASSERT_TRUE(line_.evalPoint(1.0, p, d));  // at a vertex: the segment starting there
  ExpectNear(p, Point3d(3, 0, 0));
  ExpectNear(d.normal(), Vector3d::kYAxis);
  ASSERT_TRUE(line_.evalPoint(2.0, p, d));  // at the end: the last segment
  ExpectNear(p, Point3d(3, 4, 0));
  ExpectNear(d.normal(), Vector3d::kYAxis);
  // Parameters outside the range are held to the nearest end; the line is not extended.
  ExpectNear(line_.evalPoint(-1.0), Point3d(0, 0, 0));
  ExpectNear(line_.evalPoint(9.0), Point3d(3, 4, 0));
}

TEST(PolylineEdgeTest, RepeatedPointsTakeNeighbouringDirection) {
  // The first and last segments have no length. Their direction has to come from the middle one,
  // the next segment at parameter 0 and the previous one at parameter 3.
  const Polyline3d line({Point3d(0, 0, 0), Point3d(0, 0, 0), Point3d(0, 0, 2), Point3d(0, 0, 2)});
  Point3d p;
  Vector3d d;
  ASSERT_TRUE(line.evalPoint(0.0, p, d));
  ExpectNear(d.normal(), Vector3d::kZAxis);
  ASSERT_TRUE(line.evalPoint(3.0, p, d));
  ExpectNear(d.normal(), Vector3d::kZAxis);
  EXPECT_DOUBLE_EQ(line.length(0, 3), 2.0);
  ExpectNear(line.evalPoint(line.paramAtLength(0, 1.0)), Point3d(0, 0, 1));
  // Length 2 is reached at parameter 2 and also at 3; the earlier one is expected, so the walk
  // does not enter the empty last segment.
  EXPECT_EQ(line.paramAtLength(0, 2.0), 2.0);
}

TEST(PolylineEdgeTest, DegenerateLinesGiveFiniteResults) {
  // No point, one point, and two equal points: in none of them is there a direction to report.
  const std::vector<Polyline3d> lines = {
      Polyline3d(), Polyline3d({Point3d(1, 2, 3)}), Polyline3d({Point3d(1, 2, 3), Point3d(1, 2, 3)})};
  for (const Polyline3d& line : lines) {
    EXPECT_EQ(line.length(line.startParam(), line.endParam()), 0.0);
    const double t = line.paramAtLength(line.startParam(), 1.0);
    EXPECT_TRUE(std::isfinite(t));
    Point3d p;
    // Filled with nines so that an output left untouched would show. On failure the derivative
    // must be set to zero, and the point must still be finite.
    Vector3d d(9, 9, 9);
    EXPECT_FALSE(line.evalPoint(t, p, d));
    EXPECT_EQ(d, Vector3d());
    EXPECT_TRUE(Finite(p));
    EXPECT_TRUE(Finite(line.evalPoint(0.5)));
  }
}

}  // namespace
}  // namespace ge
