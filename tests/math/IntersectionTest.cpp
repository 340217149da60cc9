#include "MathTestUtil.h"

#include "math/Intersection.h"
#include "math/Simd.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double hit_tolerance = 1e-4;

// Both point types run the twin routines with the same cases.
template <class V>
class IntersectionTwin : public ::testing::Test {};
using PointTypes = ::testing::Types<vec3, dvec3>;
TYPED_TEST_SUITE(IntersectionTwin, PointTypes);

template <class V>
V point(const vec3 &v) {
    return V(v.x, v.y, v.z);
}

Eigen::Vector3d toEigen(const vec3 &v) {
    return Eigen::Vector3d(v.x, v.y, v.z);
}

template <class V>
Eigen::Vector3d toEigen(const V &v) {
    return Eigen::Vector3d(double(v.x), double(v.y), double(v.z));
}

// Oracle: the distance between two segments in double precision. The squared distance is
// convex in (s, t), so its minimum is the free critical point when that lies in the unit
// square, else the minimum along one of the square's edges (a clamped projection).
double segmentPointDistance(const Eigen::Vector3d &x, const Eigen::Vector3d &a,
                            const Eigen::Vector3d &b) {
    Eigen::Vector3d d = b - a;
    double t = d.squaredNorm() > 0 ? std::clamp((x - a).dot(d) / d.squaredNorm(), 0.0, 1.0) : 0;
    return (a + d * t - x).norm();
}

double segmentSegmentDistance(const Eigen::Vector3d &p0, const Eigen::Vector3d &p1,
                              const Eigen::Vector3d &q0, const Eigen::Vector3d &q1) {
    double best = std::min({segmentPointDistance(p0, q0, q1), segmentPointDistance(p1, q0, q1),
                            segmentPointDistance(q0, p0, p1), segmentPointDistance(q1, p0, p1)});
    Eigen::Vector3d u = p1 - p0, v = q1 - q0, w = q0 - p0;
    Eigen::Matrix2d m;
    m << u.dot(u), -u.dot(v), u.dot(v), -v.dot(v);
    if (std::fabs(m.determinant()) > 1e-12) {
        Eigen::Vector2d st = m.inverse() * Eigen::Vector2d(u.dot(w), v.dot(w));
        if (st.minCoeff() >= 0 && st.maxCoeff() <= 1)
            best = std::min(best, (p0 + u * st[0] - q0 - v * st[1]).norm());
    }
    return best;
}

// Oracle: where the line p + k d crosses the triangle's plane, in barycentric (u, v), or
// nothing for a line parallel to the plane.
bool lineBarycentric(const vec3 &p, const vec3 &d, const vec3 &va, const vec3 &vb, const vec3 &vc,
                     double &u, double &v) {
    Eigen::Matrix3d m;
    m << toEigen(vb - va), toEigen(vc - va), -toEigen(d);
    if (std::fabs(m.determinant()) < 1e-6)
        return false;
    Eigen::Vector3d x = m.inverse() * toEigen(p - va);
    u = x[0];
    v = x[1];
    return true;
}

double polynomialAt(const std::vector<float> &c, double x) {
    double ret = 0;
    for (int i = int(c.size()) - 1; i >= 0; i--)
        ret = ret * x + c[i];
    return ret;
}

// Coefficients of the product of (x - root) over the roots, lowest power first.
std::vector<float> fromRoots(const std::vector<double> &roots) {
    std::vector<double> c = {1.0};
    for (double r : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (size_t i = 0; i < c.size(); i++) {
            next[i + 1] += c[i];
            next[i] -= r * c[i];
        }
        c = next;
    }
    return std::vector<float>(c.begin(), c.end());
}

} // namespace

TEST(Polynomial, ValueIsHornerFreeSumOfPowers) {
    const float c[] = {1.0f, -2.0f, 0.5f, 3.0f};
    EXPECT_EQ(polynomialValue(c, 0, 2.0f), 0.0f);
    EXPECT_EQ(polynomialValue(c, 1, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(polynomialValue(c, 4, 2.0f), 1.0f - 4.0f + 2.0f + 24.0f);
    EXPECT_FLOAT_EQ(polynomialValue(c, 4, -1.5f), float(polynomialAt({1, -2, 0.5f, 3}, -1.5)));
}

// Polynomials built from known, separated roots: every root is found, in order, and each one
// found makes the polynomial vanish when plugged back in.
TEST(Polynomial, SolveFindsEveryRootOfRandomPolynomials) {
    MathRandom random;
    for (int trial = 0; trial < 200; trial++) {
        int degree = 1 + trial % 5;
        std::vector<double> roots;
        while (int(roots.size()) < degree) {
            double r = random(-4.0f, 4.0f);
            if (std::all_of(roots.begin(), roots.end(),
                            [r](double other) { return std::fabs(other - r) > 0.5; }))
                roots.push_back(r);
        }
        std::sort(roots.begin(), roots.end());
        std::vector<float> c = fromRoots(roots);
        float found[MAX_POLYNOMIAL_SIZE];
        int num = solvePolynomial(found, c.data(), int(c.size()), 1000000.0f);
        ASSERT_EQ(num, degree) << "trial " << trial;
        for (int i = 0; i < num; i++) {
            EXPECT_NEAR(found[i], roots[i], 1e-3) << "trial " << trial;
            // Plugged back in, p is no larger than at 1e-3 to either side of the true root.
            double bound = std::max(std::fabs(polynomialAt(c, roots[i] - 1e-3)),
                                    std::fabs(polynomialAt(c, roots[i] + 1e-3)));
            EXPECT_LE(std::fabs(polynomialAt(c, found[i])), bound + 1e-6);
        }
    }
}

TEST(Polynomial, RootEdgeCases) {
    const float line[] = {-1.0f, 1.0f};         // x - 1
    const float square[] = {1.0f, -2.0f, 1.0f}; // (x - 1)^2
    const float zero[] = {0.0f, 1e-7f, 0.0f};
    float ret = 42.0f;
    // An end point where |p| < 1e-6 is the root even when the other end has the same sign.
    EXPECT_EQ(polynomialRoot(ret, line, 2, 1.0f, 3.0f, 1000.0f), 1);
    EXPECT_EQ(ret, 1.0f);
    ret = 42.0f;
    EXPECT_EQ(polynomialRoot(ret, line, 2, 2.0f, 3.0f, 1000.0f), 0);
    EXPECT_EQ(ret, 42.0f);
    // Narrower than the wanted width: no halving runs, and the midpoint is the reported root.
    EXPECT_EQ(polynomialRoot(ret, line, 2, 0.999f, 1.001f, 100.0f), 1);
    EXPECT_FLOAT_EQ(ret, 1.0f);
    // A double root is met at the extremum and reported by both intervals around it.
    float roots[3];
    ASSERT_EQ(polynomialRoots(roots, square, 3, -3.0f, 3.0f, 1000.0f), 2);
    EXPECT_NEAR(roots[0], 1.0f, 1e-3);
    EXPECT_EQ(roots[1], roots[0]);
    EXPECT_EQ(solvePolynomial(roots, zero, 3, 1000.0f), 0);
    float many[MAX_POLYNOMIAL_SIZE + 1] = {-1.0f, 1.0f};
    EXPECT_EQ(polynomialRoots(roots, many, MAX_POLYNOMIAL_SIZE + 1, -3.0f, 3.0f, 1000.0f), 0);
    EXPECT_EQ(polynomialRoots(roots, many, MAX_POLYNOMIAL_SIZE, -3.0f, 3.0f, 1000.0f), 1);
}

TEST(LinearSystem, SolvesRandomSystemsLikeEigen) {
    MathRandom random;
    for (int n = 1; n <= 9; n++) {
        for (int trial = 0; trial < 20; trial++) {
            Eigen::MatrixXd a(n, n);
            std::vector<float> m(n * n), b(n), x(n);
            for (int j = 0; j < n; j++) {
                b[j] = random(-5.0f, 5.0f);
                for (int i = 0; i < n; i++) {
                    m[j * n + i] = random(-1.0f, 1.0f) + (i == j ? 2.0f : 0.0f);
                    a(i, j) = m[j * n + i];
                }
            }
            std::vector<int> pivots(n);
            int sign = decomposeLU(m.data(), n, pivots.data());
            ASSERT_NE(sign, 0);
            EXPECT_NEAR(determinantLU(m.data(), n, sign), a.determinant(),
                        1e-4 * std::max(1.0, std::fabs(a.determinant())));
            solveLU(x.data(), m.data(), b.data(), n, pivots.data());
            Eigen::VectorXd expected =
                a.partialPivLu().solve(Eigen::VectorXf::Map(b.data(), n).cast<double>());
            // Random matrices may be poorly conditioned: compare relative to the solution.
            double scale = 1e-4 * std::max(1.0, expected.cwiseAbs().maxCoeff());
            for (int i = 0; i < n; i++)
                EXPECT_NEAR(x[i], expected[i], scale) << "n " << n << " i " << i;
            if (n >= 3 && n <= 6) {
                float sized[6];
                if (n == 3) {
                    vec3 r;
                    solveLU3(r, m.data(), b.data(), pivots.data());
                    std::copy(&r.x, &r.x + 3, sized);
                } else if (n == 4) {
                    vec4 r;
                    solveLU4(r, m.data(), b.data(), pivots.data());
                    std::copy(&r.x, &r.x + 4, sized);
                } else if (n == 5) {
                    solveLU5(sized, m.data(), b.data(), pivots.data());
                } else {
                    solveLU6(sized, m.data(), b.data(), pivots.data());
                }
                for (int i = 0; i < n; i++)
                    EXPECT_NEAR(sized[i], x[i], scale);
            }
        }
    }
}

TEST(LinearSystem, DecompositionEdgeCases) {
    int pivots[4];
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(decomposeLU(identity, 4, pivots), 1);
    EXPECT_EQ(std::vector<int>(pivots, pivots + 4), (std::vector<int>{0, 1, 2, 3}));
    float zero_column[9] = {1, 2, 3, 0, 0, 0, 4, 5, 7};
    EXPECT_EQ(decomposeLU(zero_column, 3, pivots), 0);
    // Column-major: the first column is (0, 1, 0), so rows 0 and 1 exchange once.
    float exchange[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(decomposeLU(exchange, 3, pivots), -1);
    EXPECT_EQ(std::vector<int>(pivots, pivots + 3), (std::vector<int>{1, 0, 2}));
    EXPECT_FLOAT_EQ(determinantLU(exchange, 3, -1), -1.0f);
}

TYPED_TEST(IntersectionTwin, OrthoBasisIsOrthonormalAndKeepsOtherElements) {
    using V = TypeParam;
    using M = BasisOf<V>;
    MathRandom random;
    for (int trial = 0; trial < 100; trial++) {
        vec3 axis = normalize(random.vector());
        if (trial == 0)
            axis = vec3(0, 0, 1);
        M basis;
        for (auto &e : basis.mat)
            e = 7;
        orthoBasis(point<V>(axis), basis);
        V c0 = basis.getColumn3(0), c1 = basis.getColumn3(1), c2 = basis.getColumn3(2);
        EXPECT_TRUE(near(c2, point<V>(axis), 1e-6));
        EXPECT_NEAR(length(c0), 1.0, hit_tolerance);
        EXPECT_NEAR(length(c1), 1.0, hit_tolerance);
        EXPECT_NEAR(dot(c0, c1), 0.0, hit_tolerance);
        EXPECT_NEAR(dot(c0, c2), 0.0, hit_tolerance);
        // Right-handed: t1 x t2 = axis.
        EXPECT_TRUE(near(cross(c0, c1), c2, hit_tolerance));
        for (int r = 3; r < M::StoredRows; r++)
            for (int c = 0; c < 4; c++)
                EXPECT_EQ(basis.mat[M::index(r, c)], 7);
        for (int r = 0; r < 3; r++)
            EXPECT_EQ(basis.mat[M::index(r, 3)], 7);
    }
}

TYPED_TEST(IntersectionTwin, TriangleAreaNormalAndPlane) {
    using V = TypeParam;
    MathRandom random;
    for (int trial = 0; trial < 100; trial++) {
        vec3 a = random.vector(5), b = random.vector(5), c = random.vector(5);
        Eigen::Vector3d n = (toEigen(b) - toEigen(a)).cross(toEigen(c) - toEigen(a));
        EXPECT_NEAR(getTriangleArea(point<V>(a), point<V>(b), point<V>(c)), n.norm() / 2,
                    1e-3 * std::max(1.0, n.norm()));
        V normal;
        getTriangleNormal(normal, point<V>(a), point<V>(b), point<V>(c));
        EXPECT_LT((toEigen(normal) - n.normalized()).norm(), hit_tolerance);
        PlaneOf<V> plane;
        getTrianglePlane(plane, point<V>(a), point<V>(b), point<V>(c));
        for (const vec3 &corner : {a, b, c})
            EXPECT_NEAR(dot(point<V>(corner), plane), 0.0, 1e-4);
    }
    // Collinear: zero area (never NaN) and the zero normal.
    V p(0, 0, 0), q(1, 1, 1), r(3, 3, 3), normal(5, 5, 5);
    EXPECT_EQ(getTriangleArea(p, q, r), 0);
    EXPECT_EQ(getTriangleArea(V(0.1, 0.2, 0.3), V(0.1, 0.2, 0.3), V(0.7, 0.2, 0.3)), 0);
    getTriangleNormal(normal, p, q, r);
    EXPECT_TRUE(near(normal, V(0, 0, 0), 1e-12));
}

TYPED_TEST(IntersectionTwin, PolygonPlaneTakesTheLargestTriple) {
    using V = TypeParam;
    // The first triple is tiny and skewed; the second spans the polygon in the z = 2 plane.
    V vertices[] = {V(0, 0, 2), V(0.01, 0, 2.001), V(4, 4, 2), V(0, 4, 2)};
    unsigned short indices[] = {0, 1, 2, 3};
    PlaneOf<V> plane;
    getPolygonPlane(plane, vertices, indices, 4);
    EXPECT_TRUE(near(plane, PlaneOf<V>(0, 0, 1, -2), 1e-3));
    V line[] = {V(0, 0, 0), V(1, 1, 1), V(2, 2, 2), V(5, 5, 5)};
    plane = PlaneOf<V>(9);
    getPolygonPlane(plane, line, indices, 4);
    EXPECT_TRUE(near(plane, PlaneOf<V>(0), 1e-12));
    getPolygonPlane(plane, vertices, indices, 2);
    EXPECT_TRUE(near(plane, PlaneOf<V>(0), 1e-12));
}

// Random triangles, points and directions against the barycentric coordinates of the crossing
// point solved in double precision; cases within 1e-4 of an edge are left to the edge tests.
TYPED_TEST(IntersectionTwin, PointInTriangleMatchesBarycentricOracle) {
    using V = TypeParam;
    MathRandom random;
    int inside = 0;
    for (int trial = 0; trial < 3000; trial++) {
        vec3 a = random.vector(3), b = random.vector(3), c = random.vector(3);
        vec3 p = random.vector(3), d = random.vector();
        double u, v;
        if (trial % 2 == 0 && lineBarycentric(p, d, a, b, c, u, v)) {
            double margin = std::min({u, v, 1 - u - v});
            if (std::fabs(margin) < 1e-4)
                continue;
            int expected = margin > 0;
            inside += expected;
            V vp = point<V>(p), va = point<V>(a), vb = point<V>(b), vc = point<V>(c);
            EXPECT_EQ(pointTriangleInside(vp, va, vb, vc, point<V>(d)), expected);
            EXPECT_EQ(pointTriangleInside(vp, va, vb, vc, point<V>(-d)), expected);
            if constexpr (std::is_same_v<V, vec3>) {
                EXPECT_EQ(rayTriangleIntersection(p, d, a, b, c), expected);
            }
        }
        vec3 n = cross(b - a, c - a);
        if (trial % 2 == 1 && lineBarycentric(p, n, a, b, c, u, v)) {
            double margin = std::min({u, v, 1 - u - v});
            if (std::fabs(margin) >= 1e-4) {
                EXPECT_EQ(pointTriangleInside(point<V>(p), point<V>(a), point<V>(b), point<V>(c)),
                          margin > 0);
            }
        }
    }
    EXPECT_GT(inside, 100);
}

TYPED_TEST(IntersectionTwin, PointInTriangleEdgesAndDegenerateCases) {
    using V = TypeParam;
    V a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), up(0, 0, 1);
    // On an edge and at a corner, from above, count as inside.
    for (const V &p : {V(2, 0, 3), V(2, 2, -1), V(0, 1, 0), V(4, 0, 0)})
        EXPECT_EQ(pointTriangleInside(p, a, b, c), 1);
    EXPECT_EQ(pointTriangleInside(V(2, 2.001, 0), a, b, c), 0);
    // A direction in the triangle's plane, or a zero-area triangle, contains nothing.
    EXPECT_EQ(pointTriangleInside(V(1, 1, 0), a, b, c, V(1, 0, 0)), 0);
    EXPECT_EQ(pointTriangleInside(V(1, 1, 0), a, b, V(8, 0, 0), up), 0);
    EXPECT_EQ(pointTriangleInside(V(1, 0, 0), a, b, V(8, 0, 0)), 0);
    EXPECT_EQ(pointTriangleInside(V(1, 0, 0), a, a, a, up), 0);
}

TEST(Triangle, BarycentricCoordinatesRecoverTheWeights) {
    MathRandom random;
    for (int trial = 0; trial < 200; trial++) {
        vec3 a = random.vector(3), b = random.vector(3), c = random.vector(3);
        if (length(cross(b - a, c - a)) < 0.5f)
            continue;
        float w1 = random(0.0f, 0.5f), w2 = random(0.0f, 0.5f), b1, b2;
        getBarycentricCoordinates(a + (b - a) * w1 + (c - a) * w2, a, b, c, b1, b2);
        EXPECT_NEAR(b1, w1, hit_tolerance);
        EXPECT_NEAR(b2, w2, hit_tolerance);
    }
}

// Dense sampling of the triangle bounds the true distance from above, within the grid step.
TYPED_TEST(IntersectionTwin, ClosestPointOnTriangleMatchesSampling) {
    using V = TypeParam;
    MathRandom random;
    constexpr int steps = 150;
    for (int trial = 0; trial < 40; trial++) {
        vec3 a = random.vector(2), b = random.vector(2), c = random.vector(2);
        vec3 p = random.vector(3);
        if (trial == 0)
            c = a + (b - a) * 2.0f; // degenerate: the closest point lies on its edges
        double sampled = 1e30;
        for (int i = 0; i <= steps; i++) {
            for (int j = 0; i + j <= steps; j++) {
                vec3 q = a + (b - a) * (float(i) / steps) + (c - a) * (float(j) / steps);
                sampled = std::min(sampled, (toEigen(q) - toEigen(p)).norm());
            }
        }
        double step = std::max({length(b - a), length(c - a), length(c - b)}) / steps;
        V ret;
        int interior =
            getClosestPointOnTriangle(point<V>(p), point<V>(a), point<V>(b), point<V>(c), ret);
        double found = (toEigen(ret) - toEigen(p)).norm();
        EXPECT_LE(found, sampled + hit_tolerance);
        EXPECT_GE(found, sampled - step);
        if (trial == 0) {
            EXPECT_EQ(interior, 0);
        }
        if constexpr (std::is_same_v<V, vec3>) {
            vec4 plane;
            getTrianglePlane(plane, a, b, c);
            EXPECT_NEAR(getTriangleDistance(p, a, b, c, plane), found, hit_tolerance);
        }
    }
    V ret;
    EXPECT_EQ(getClosestPointOnTriangle(V(1, 1, 5), V(0, 0, 0), V(4, 0, 0), V(0, 4, 0), ret), 1);
    EXPECT_TRUE(near(ret, V(1, 1, 0), 1e-6));
}

// A regular polygon around the origin of a random frame: points within the inscribed circle
// are inside, points beyond the circumscribed one outside.
TYPED_TEST(IntersectionTwin, PointInConvexPolygonMatchesCircles) {
    using V = TypeParam;
    MathRandom random;
    for (int trial = 0; trial < 30; trial++) {
        int num = 3 + trial % 6;
        vec3 normal = normalize(random.vector());
        mat4 frame;
        orthoBasis(normal, frame);
        vec3 tx = frame.getColumn3(0), ty = frame.getColumn3(1), center = random.vector(3);
        std::vector<V> vertices;
        std::vector<unsigned short> indices;
        for (int i = 0; i < num; i++) {
            float angle = 2.0f * 3.14159265f * i / num;
            vertices.push_back(point<V>(center + tx * std::cos(angle) + ty * std::sin(angle)));
            indices.push_back(static_cast<unsigned short>(i));
        }
        double inner = std::cos(3.14159265 / num);
        for (int k = 0; k < 200; k++) {
            vec3 offset = tx * random(-1.2f, 1.2f) + ty * random(-1.2f, 1.2f);
            double r = length(offset);
            if (r > inner - 1e-3 && r < 1 + 1e-3)
                continue;
            V p = point<V>(center + offset + normal * random(-1.0f, 1.0f));
            int expected = r < inner;
            EXPECT_EQ(pointPolygonInside(p, vertices.data(), indices.data(), num, point<V>(normal)),
                      expected);
            EXPECT_EQ(pointPolygonInside(p, vertices.data(), indices.data(), num), expected);
            if constexpr (std::is_same_v<V, vec3>) {
                vec4 plane(normal, -dot(normal, center));
                double distance = 0;
                if (!expected) {
                    distance = 1e30;
                    for (int e = 0; e < num; e++) {
                        distance = std::min(distance,
                                            segmentPointDistance(toEigen(p), toEigen(vertices[e]),
                                                                 toEigen(vertices[(e + 1) % num])));
                    }
                } else {
                    distance = std::fabs(dot(p, plane));
                }
                EXPECT_NEAR(getPolygonDistance(p, vertices.data(), indices.data(), num, plane),
                            distance, hit_tolerance);
            }
        }
    }
}

TYPED_TEST(IntersectionTwin, PolygonEdgesAndDegenerateCounts) {
    using V = TypeParam;
    V square[] = {V(0, 0, 0), V(2, 0, 0), V(2, 2, 0), V(0, 2, 0)};
    unsigned short indices[] = {0, 1, 2, 3};
    V up(0, 0, 1);
    for (const V &p : {V(1, 0, 0), V(2, 1, 5), V(0, 0, 0), V(1, 1, 0)})
        EXPECT_EQ(pointPolygonInside(p, square, indices, 4, up), 1);
    EXPECT_EQ(pointPolygonInside(V(1, -0.001, 0), square, indices, 4, up), 0);
    // Fewer than three vertices enclose nothing.
    for (int num = 0; num < 3; num++) {
        EXPECT_EQ(pointPolygonInside(V(0, 0, 0), square, indices, num, up), 0);
        EXPECT_EQ(pointPolygonInside(V(0, 0, 0), square, indices, num), 0);
    }
}

TEST(Polygon, DistanceBeyondTheSentinelRange) {
    vec3 square[] = {vec3(0, 0, 0), vec3(2, 0, 0), vec3(2, 2, 0), vec3(0, 2, 0)};
    unsigned short indices[] = {0, 1, 2, 3};
    EXPECT_NEAR(getPolygonDistance(vec3(1, -1e5f, 0), square, indices, 4, vec4(0, 0, 1, 0)), 1e5f,
                1.0f);
}

// A reported hit must come within a sample step of the box; a reported miss must leave every
// sample of the open segment outside.
TYPED_TEST(IntersectionTwin, SegmentBoxMatchesSampling) {
    using V = TypeParam;
    MathRandom random;
    int hits = 0;
    for (int trial = 0; trial < 2000; trial++) {
        vec3 lo = random.vector(1), size(random(0.1f, 2.0f), random(0.1f, 2.0f), random(0, 2.0f));
        vec3 p = random.vector(3), d = random.vector(3);
        if (trial % 4 == 0)
            d[trial / 4 % 3] = 0.0f;
        vec3 hi = lo + size;
        constexpr int samples = 2000;
        double nearest = 1e30;
        for (int i = 1; i < samples; i++) {
            vec3 q = p + d * (float(i) / samples);
            nearest = std::min(nearest, double(length(q - clamp(q, lo, hi))));
        }
        int hit = rayBoundBoxIntersection(point<V>(p), point<V>(d), point<V>(lo), point<V>(hi));
        V inverse(1 / V(d).x, 1 / V(d).y, 1 / V(d).z);
        EXPECT_EQ(irayBoundBoxIntersection(point<V>(p), inverse, point<V>(lo), point<V>(hi)), hit);
        if (hit) {
            EXPECT_LE(nearest, length(d) / samples + 1e-5) << trial;
        } else
            EXPECT_GT(nearest, 0.0) << trial;
        hits += hit;
    }
    EXPECT_GT(hits, 30);
}

TYPED_TEST(IntersectionTwin, SegmentBoxEdgeCases) {
    using V = TypeParam;
    V lo(0, 0, 0), hi(1, 1, 1);
    struct Case {
        V p, d;
        int hit;
    } cases[] = {
        {V(0.5, 0.5, 0.5), V(0.1, 0, 0), 1},    // starts inside, stays inside
        {V(0.5, 0.5, 0.5), V(5, 3, 1), 1},      // starts inside, leaves
        {V(-1, 0.5, 0.5), V(1, 0, 0), 0},       // ends exactly on the face
        {V(-1, 0.5, 0.5), V(1.01, 0, 0), 1},    // reaches just past it
        {V(-1, 0, 0.5), V(3, 0, 0), 1},         // runs within the face y = 0
        {V(-1, 1, 0.5), V(3, 0, 0), 1},         // within the face y = 1
        {V(-1, 1.01, 0.5), V(3, 0, 0), 0},      // beside it
        {V(0.5, 0.5, 0.5), V(-0.0, 0.2, 0), 1}, // a negative zero component
        {V(0.5, 0.5, 0.5), V(0, 0, 0), 1},      // a point inside
        {V(2, 0.5, 0.5), V(0, 0, 0), 0},        // a point outside
    };
    for (const Case &c : cases)
        EXPECT_EQ(rayBoundBoxIntersection(c.p, c.d, lo, hi), c.hit)
            << c.p.x << " " << c.p.y << " " << c.d.x << " " << c.d.y;
}

// The float test runs on lanes, the double one axis by axis, and the four-box form holds four
// boxes a lane each. On values whose differences and products are exact in both (halves and
// small powers of two, zeros of both signs, infinities, NaN, boxes turned inside out on some
// axes) they must all agree everywhere.
TEST(SegmentBox, LaneFormAgreesWithTheComponentFormOnExactValues) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const float coordinates[] = {-2, -1, -0.5f, -0.0f, 0, 0.5f, 1, 2, nan};
    const float directions[] = {-2, -1, -0.5f, -0.0f, 0, 0.5f, 1, 2, inf, -inf, nan};
    std::mt19937 random(17);
    auto pick = [&](const auto &values) {
        return values[random() % (sizeof(values) / sizeof(values[0]))];
    };
    int hits = 0;
    for (int trial = 0; trial < 50000; trial++) {
        vec3 p, d;
        for (int i = 0; i < 3; i++) {
            p[i] = pick(coordinates);
            d[i] = pick(directions);
        }
        vec3 r(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
        SegmentBoxLanes lanes;
        int lane_hits = 0;
        for (int box = 0; box < 4; box++) {
            vec3 lo, hi;
            for (int i = 0; i < 3; i++) {
                lanes.lo[i][box] = lo[i] = pick(coordinates);
                lanes.hi[i][box] = hi[i] = pick(coordinates);
            }
            int hit = irayBoundBoxIntersection(p, r, lo, hi);
            ASSERT_EQ(hit, irayBoundBoxIntersection(point<dvec3>(p), point<dvec3>(r),
                                                    point<dvec3>(lo), point<dvec3>(hi)))
                << trial;
            ASSERT_EQ(rayBoundBoxIntersection(p, d, lo, hi), hit) << trial;
            lane_hits |= hit << box;
            hits += hit;
        }
        ASSERT_EQ(segmentBoxesSlabs(p, r, lanes), lane_hits) << trial;
    }
    EXPECT_GT(hits, 10000);
    EXPECT_LT(hits, 190000);
}

TYPED_TEST(IntersectionTwin, ClosestPointOnSegment) {
    using V = TypeParam;
    V ret(9, 9, 9);
    ret.pad = 9;
    V p0(1, 2, 3);
    p0.pad = 5;
    getClosestPointOnSegment(V(7, 7, 7), p0, p0, ret);
    EXPECT_TRUE(near(ret, p0, 1e-12));
    EXPECT_EQ(ret.pad, 5);
    getClosestPointOnSegment(V(1, 5, 0), V(0, 0, 0), V(4, 0, 0), ret);
    EXPECT_TRUE(near(ret, V(1, 0, 0), 1e-6));
    getClosestPointOnSegment(V(-3, 5, 0), V(0, 0, 0), V(4, 0, 0), ret);
    EXPECT_TRUE(near(ret, V(0, 0, 0), 1e-6));
}

// Random, crossing, near-parallel and parallel pairs against the double-precision oracle:
// the points lie on their segments and are as close as the segments get.
TYPED_TEST(IntersectionTwin, ClosestPointsOnSegmentsMatchOracle) {
    using V = TypeParam;
    MathRandom random;
    int general = 0;
    for (int trial = 0; trial < 4000; trial++) {
        vec3 p0 = random.vector(3), p1 = random.vector(3), q0 = random.vector(3);
        vec3 q1 = random.vector(3);
        switch (trial % 4) {
        case 1: // parallel, possibly overlapping
            q1 = q0 + (p1 - p0) * random(-2.0f, 2.0f);
            break;
        case 2: // nearly parallel
            q1 = q0 + (p1 - p0) * random(-2.0f, 2.0f) + random.vector(1e-3f);
            break;
        case 3: // far apart along a shared direction, beyond the 1e9 squared sentinel
            q0 = p0 + vec3(0, 5e4f, 0);
            q1 = p1 + vec3(0, 5e4f, 0) + (p1 - p0) * random(-1.0f, 1.0f);
            break;
        }
        V r0(NAN, NAN, NAN), r1(NAN, NAN, NAN);
        int flag = getClosestPointsOnSegments(point<V>(p0), point<V>(p1), point<V>(q0),
                                              point<V>(q1), r0, r1);
        general += flag;
        Eigen::Vector3d e0 = toEigen(r0), e1 = toEigen(r1);
        double scale = trial % 4 == 3 ? 5e4 * 1e-6 : 0.0;
        EXPECT_NEAR(segmentPointDistance(e0, toEigen(p0), toEigen(p1)), 0.0, hit_tolerance) << trial;
        EXPECT_NEAR(segmentPointDistance(e1, toEigen(q0), toEigen(q1)), 0.0, hit_tolerance + scale)
            << trial;
        double expected =
            segmentSegmentDistance(toEigen(p0), toEigen(p1), toEigen(q0), toEigen(q1));
        EXPECT_NEAR((e0 - e1).norm(), expected, 1e-3 + scale) << trial;
    }
    EXPECT_GT(general, 200);
}

TYPED_TEST(IntersectionTwin, ClosestPointsOnSegmentsCases) {
    using V = TypeParam;
    V r0, r1;
    // Crossing interiors: the general solution.
    EXPECT_EQ(getClosestPointsOnSegments(V(-1, 0, 0), V(1, 0, 0), V(0, -1, 1), V(0, 1, 1), r0, r1),
              1);
    EXPECT_TRUE(near(r0, V(0, 0, 0), 1e-6));
    EXPECT_TRUE(near(r1, V(0, 0, 1), 1e-6));
    // Parallel and overlapping: an end-point pair, flagged 0.
    EXPECT_EQ(getClosestPointsOnSegments(V(0, 0, 0), V(2, 0, 0), V(1, 1, 0), V(3, 1, 0), r0, r1),
              0);
    EXPECT_NEAR(length(r1 - r0), 1.0, 1e-6);
    // A degenerate segment is a point.
    EXPECT_EQ(getClosestPointsOnSegments(V(0, 3, 0), V(0, 3, 0), V(-1, 0, 0), V(1, 0, 0), r0, r1),
              0);
    EXPECT_TRUE(near(r0, V(0, 3, 0), 1e-12));
    EXPECT_TRUE(near(r1, V(0, 0, 0), 1e-6));
    EXPECT_EQ(
        getClosestPointsOnSegments(V(-1, 0, 0), V(1, 0, 0), V(0.5, 2, 0), V(0.5, 2, 0), r0, r1), 0);
    EXPECT_TRUE(near(r0, V(0.5, 0, 0), 1e-6));
}
