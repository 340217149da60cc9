#include "math/PlanarHull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// A plane spanned by u and v; points a u + b v with small integer a, b keep every product
// below exact and make collinear and repeated points exactly that.
struct Plane {
    const char *name;
    vec3 u, v;
    vec3 normal() const { return cross(u, v); }
    vec3 at(float a, float b) const { return u * a + v * b; }
};

const Plane PLANES[] = {
    {"Ground", vec3(1, 0, 0), vec3(0, 1, 0)},
    {"GroundFlipped", vec3(0, 1, 0), vec3(1, 0, 0)},
    {"Tilted", vec3(1, 0, 1), vec3(0, 1, 0)},
    // Every point has the same x: the starting corner must come from the other coordinates.
    {"AcrossX", vec3(0, 1, 0), vec3(0, 0, 1)},
};

void PrintTo(const Plane &plane, std::ostream *os) {
    *os << plane.name;
}

// Twice the signed area of a b c, positive when counter-clockwise seen from the normal's tip.
float turn(const vec3 &a, const vec3 &b, const vec3 &c, const vec3 &normal) {
    return dot(normal, cross(b - a, c - a));
}

bool onSegment(const vec3 &p, const vec3 &a, const vec3 &b, const vec3 &normal) {
    return turn(a, b, p, normal) == 0.0f && dot(p - a, p - b) <= 0.0f;
}

bool inTriangle(const vec3 &p, const vec3 &a, const vec3 &b, const vec3 &c, const vec3 &normal) {
    float t0 = turn(a, b, p, normal), t1 = turn(b, c, p, normal), t2 = turn(c, a, p, normal);
    return (t0 >= 0 && t1 >= 0 && t2 >= 0) || (t0 <= 0 && t1 <= 0 && t2 <= 0);
}

// Brute force: a point is a hull corner unless it lies on a segment or in a triangle of the
// other distinct points.
bool isCorner(const vec3 &p, const std::vector<vec3> &others, const vec3 &normal) {
    int n = int(others.size());
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            if (onSegment(p, others[i], others[j], normal))
                return false;
            for (int k = j + 1; k < n; k++) {
                if (turn(others[i], others[j], others[k], normal) != 0.0f &&
                    inTriangle(p, others[i], others[j], others[k], normal))
                    return false;
            }
        }
    }
    return true;
}

using Key = std::tuple<float, float, float>;

Key key(const vec3 &p) {
    return {p.x, p.y, p.z};
}

std::set<Key> oracleCorners(const std::vector<vec3> &points, const vec3 &normal) {
    std::set<Key> distinct;
    for (const vec3 &p : points)
        distinct.insert(key(p));
    std::vector<vec3> unique;
    for (const Key &k : distinct)
        unique.push_back(vec3(std::get<0>(k), std::get<1>(k), std::get<2>(k)));
    std::set<Key> corners;
    for (size_t i = 0; i < unique.size(); i++) {
        std::vector<vec3> others = unique;
        others.erase(others.begin() + long(i));
        if (isCorner(unique[i], others, normal))
            corners.insert(key(unique[i]));
    }
    return corners;
}

void expectFan(const PlanarHull &hull) {
    int count = std::max(hull.vertices.size() - 2, 0);
    ASSERT_EQ(hull.indices.size(), 3 * count);
    for (int i = 0; i < count; i++) {
        EXPECT_EQ(hull.indices[3 * i], 0);
        EXPECT_EQ(hull.indices[3 * i + 1], i + 1);
        EXPECT_EQ(hull.indices[3 * i + 2], i + 2);
    }
}

class PlanarHullPlaneTest : public testing::TestWithParam<Plane> {};

TEST_P(PlanarHullPlaneTest, CreateMatchesBruteForceHull) {
    const Plane &plane = GetParam();
    vec3 normal = plane.normal();
    std::mt19937 random(7);
    for (int round = 0; round < 60; round++) {
        // Small grids force repeated and collinear points; larger ones give general sets.
        int range = round % 3 == 0 ? 2 : round % 3 == 1 ? 4 : 50;
        int num = 3 + int(random() % 25);
        std::uniform_int_distribution<int> coordinate(-range, range);
        std::vector<vec3> points;
        for (int i = 0; i < num; i++)
            points.push_back(plane.at(float(coordinate(random)), float(coordinate(random))));
        SCOPED_TRACE(testing::Message() << "round " << round);

        PlanarHull hull;
        ASSERT_EQ(hull.create(points.data(), num, normal), 1);

        std::set<Key> got;
        for (const vec3 &p : hull.vertices)
            got.insert(key(p));
        EXPECT_EQ(int(got.size()), hull.vertices.size()) << "a corner repeats";
        EXPECT_EQ(got, oracleCorners(points, normal));
        EXPECT_EQ(key(hull.vertices[0]), key(*std::min_element(points.begin(), points.end(),
                                                               [](const vec3 &a, const vec3 &b) {
                                                                   return key(a) < key(b);
                                                               })));
        // Clockwise seen from the normal's tip: every point on the right of every edge.
        int h = hull.vertices.size();
        for (int i = 0; h >= 3 && i < h; i++) {
            const vec3 &a = hull.vertices[i], &b = hull.vertices[(i + 1) % h];
            for (const vec3 &p : points)
                EXPECT_LE(turn(a, b, p, normal), 0.0f);
        }
        expectFan(hull);
    }
}

TEST_P(PlanarHullPlaneTest, CreateSquareFromAnyOrder) {
    const Plane &plane = GetParam();
    // Clockwise seen from the normal's tip, starting at the first in x, y, z order.
    std::vector<vec3> square = {plane.at(0, 0), plane.at(0, 1), plane.at(1, 1), plane.at(1, 0)};
    std::rotate(square.begin(),
                std::min_element(square.begin(), square.end(),
                                 [](const vec3 &a, const vec3 &b) { return key(a) < key(b); }),
                square.end());
    std::vector<vec3> order = square;
    std::sort(order.begin(), order.end(),
              [](const vec3 &a, const vec3 &b) { return key(a) < key(b); });
    do {
        std::vector<vec3> points = order;
        // The centre point lies inside and must not become a corner.
        points.push_back(plane.at(0.5f, 0.5f));
        PlanarHull hull;
        ASSERT_EQ(hull.create(points.data(), 5, plane.normal()), 1);
        ASSERT_EQ(hull.vertices.size(), 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(key(hull.vertices[i]), key(square[i]));
        expectFan(hull);
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](const vec3 &a, const vec3 &b) { return key(a) < key(b); }));
}

INSTANTIATE_TEST_SUITE_P(Planes, PlanarHullPlaneTest, testing::ValuesIn(PLANES),
                         [](const auto &info) { return std::string(info.param.name); });

struct DegenerateHull {
    const char *name;
    std::vector<vec3> points;
    int result;
    std::vector<vec3> vertices;
};

TEST(PlanarHullTest, CreateDegenerateInputs) {
    const DegenerateHull cases[] = {
        {"Empty", {}, 0, {}},
        {"TwoPoints", {vec3(0, 0, 0), vec3(1, 0, 0)}, 0, {}},
        {"Triangle",
         {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)},
         1,
         {vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0)}},
        {"Collinear",
         {vec3(2, 2, 0), vec3(0, 0, 0), vec3(3, 3, 0), vec3(1, 1, 0)},
         1,
         {vec3(0, 0, 0), vec3(3, 3, 0)}},
        {"Coincident", {vec3(1, 2, 0), vec3(1, 2, 0), vec3(1, 2, 0)}, 1, {vec3(1, 2, 0)}},
        {"RepeatedCorners",
         {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0)},
         1,
         {vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 0, 0)}},
    };
    PlanarHull hull;
    for (const DegenerateHull &c : cases) {
        SCOPED_TRACE(c.name);
        // A previous result must not leak into this one.
        vec3 seed[3] = {vec3(5, 5, 0), vec3(6, 5, 0), vec3(5, 6, 0)};
        hull.create(seed, 3, vec3(0, 0, 1));
        EXPECT_EQ(hull.create(c.points.data(), int(c.points.size()), vec3(0, 0, 1)), c.result);
        ASSERT_EQ(hull.vertices.size(), int(c.vertices.size()));
        for (int i = 0; i < hull.vertices.size(); i++)
            EXPECT_EQ(key(hull.vertices[i]), key(c.vertices[i]));
        expectFan(hull);
    }
}

// Polygons in (a, b) plane coordinates, counter-clockwise in a right-handed (a, b) frame.
struct Polygon {
    const char *name;
    std::vector<vec2> points;
};

const Polygon POLYGONS[] = {
    {"Triangle", {{0, 0}, {4, 0}, {0, 3}}},
    {"Hexagon", {{2, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 3}, {0, 1}}},
    {"StraightCorners", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}},
    {"L", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
    {"Comb",
     {{0, 0},
      {7, 0},
      {7, 3},
      {6, 3},
      {6, 1},
      {5, 1},
      {5, 3},
      {4, 3},
      {4, 1},
      {3, 1},
      {3, 3},
      {2, 3},
      {2, 1},
      {1, 1},
      {1, 3},
      {0, 3}}},
    {"Arrow", {{0, 1}, {3, 1}, {3, 0}, {5, 2}, {3, 4}, {3, 3}, {0, 3}}},
    // The reflex vertex (2, 2) lies exactly on the diagonal (0, 0) - (4, 4).
    {"VertexOnDiagonal", {{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}},
    {"Spiral",
     {{0, 0},
      {6, 0},
      {6, 6},
      {1, 6},
      {1, 2},
      {4, 2},
      {4, 4},
      {3, 4},
      {3, 3},
      {2, 3},
      {2, 5},
      {5, 5},
      {5, 1},
      {0, 1}}},
};

void PrintTo(const Polygon &polygon, std::ostream *os) {
    *os << polygon.name;
}

double shoelace(const std::vector<vec2> &p) {
    double area = 0.0;
    for (size_t i = 0; i < p.size(); i++) {
        const vec2 &a = p[i], &b = p[(i + 1) % p.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area / 2.0;
}

double signedArea(const vec2 &a, const vec2 &b, const vec2 &c) {
    return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) /
           2.0;
}

// Crossing-number test; points on the boundary are not asked.
bool insidePolygon(const vec2 &p, const std::vector<vec2> &poly) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const vec2 &a = poly[i], &b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Checks a triangulation of poly (in plane coordinates): n - 2 triangles, each clockwise
// seen from the normal's tip (zero area allowed for straight corners), each inside the
// polygon with no polygon vertex strictly inside it, and areas adding up to the polygon's.
void expectTriangulation(const PlanarHull &hull, const std::vector<vec2> &poly, double tolerance) {
    int n = int(poly.size());
    ASSERT_EQ(hull.vertices.size(), n);
    ASSERT_EQ(hull.indices.size(), 3 * (n - 2));
    double total = 0.0;
    for (int t = 0; t < n - 2; t++) {
        int i0 = hull.indices[3 * t], i1 = hull.indices[3 * t + 1], i2 = hull.indices[3 * t + 2];
        ASSERT_LT(std::max({i0, i1, i2}), n);
        const vec2 &a = poly[i0], &b = poly[i1], &c = poly[i2];
        double area = signedArea(a, b, c);
        EXPECT_LE(area, tolerance) << "triangle " << t << " wound counter-clockwise";
        total += -area;
        if (-area <= tolerance)
            continue;
        EXPECT_TRUE(insidePolygon((a + b + c) * (1.0f / 3.0f), poly)) << "triangle " << t;
        for (int k = 0; k < n; k++) {
            const vec2 &p = poly[k];
            bool inside = signedArea(a, b, p) < -tolerance && signedArea(b, c, p) < -tolerance &&
                          signedArea(c, a, p) < -tolerance;
            EXPECT_FALSE(inside) << "vertex " << k << " inside triangle " << t;
        }
    }
    EXPECT_NEAR(total, std::fabs(shoelace(poly)), tolerance * n);
}

// Maps plane coordinates to 3D and orients the result so it can be checked in the plane: a
// clockwise triangle about the normal is clockwise in (a, b).
std::vector<vec3> toPlane(const Plane &plane, const std::vector<vec2> &poly) {
    std::vector<vec3> points;
    for (const vec2 &p : poly)
        points.push_back(plane.at(p.x, p.y));
    return points;
}

class PlanarHullTriangulateTest
    : public testing::TestWithParam<std::tuple<Polygon, Plane, bool, int>> {};

TEST_P(PlanarHullTriangulateTest, CoversPolygon) {
    auto [polygon, plane, reversed, shift] = GetParam();
    std::vector<vec2> poly = polygon.points;
    if (reversed)
        std::reverse(poly.begin(), poly.end());
    std::rotate(poly.begin(), poly.begin() + shift % poly.size(), poly.end());
    std::vector<vec3> points = toPlane(plane, poly);
    PlanarHull hull;
    ASSERT_EQ(hull.triangulate(points.data(), int(points.size()), plane.normal()), 1);
    for (int i = 0; i < hull.vertices.size(); i++)
        EXPECT_EQ(key(hull.vertices[i]), key(points[i]));
    expectTriangulation(hull, poly, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Polygons, PlanarHullTriangulateTest,
                         testing::Combine(testing::ValuesIn(POLYGONS), testing::ValuesIn(PLANES),
                                          testing::Bool(), testing::Values(0, 1, 4)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name +
                                    (std::get<2>(info.param) ? "Reversed" : "") + "Shift" +
                                    std::to_string(std::get<3>(info.param));
                         });

TEST(PlanarHullTest, TriangulateRandomStarPolygons) {
    // Star-shaped around the origin: one angle in each of n equal sectors, so no gap reaches
    // half a turn, with random radii give simple polygons with many reflex corners.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 200; round++) {
        int n = 3 + int(random() % 40);
        std::vector<float> angles;
        for (int i = 0; i < n; i++)
            angles.push_back((float(i) + 0.9f * unit(random)) / float(n) * 2.0f *
                             std::numbers::pi_v<float>);
        std::vector<vec2> poly;
        for (float angle : angles) {
            float radius = 1.0f + 9.0f * unit(random);
            poly.push_back(vec2(radius * std::cos(angle), radius * std::sin(angle)));
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " points");
        std::vector<vec3> points = toPlane(PLANES[0], poly);
        PlanarHull hull;
        ASSERT_EQ(hull.triangulate(points.data(), n, PLANES[0].normal()), 1);
        expectTriangulation(hull, poly, 1e-4);
    }
}

TEST(PlanarHullTest, TriangulateDegenerateInputs) {
    PlanarHull hull;
    vec3 two[2] = {vec3(0, 0, 0), vec3(1, 0, 0)};
    EXPECT_EQ(hull.triangulate(two, 2, vec3(0, 0, 1)), 0);
    EXPECT_EQ(hull.vertices.size(), 0);
    EXPECT_EQ(hull.indices.size(), 0);

    // A polygon on a line has zero area: every corner is straight and cut off flat.
    vec3 line[4] = {vec3(0, 0, 0), vec3(1, 1, 0), vec3(2, 2, 0), vec3(3, 3, 0)};
    EXPECT_EQ(hull.triangulate(line, 4, vec3(0, 0, 1)), 1);
    EXPECT_EQ(hull.indices.size(), 6);

    // A crossed quadrilateral has no ear once its first triangle is gone; it must stop.
    vec3 crossed[6] = {vec3(0, 0, 0),  vec3(4, 0, 0),  vec3(4, 4, 0),
                       vec3(1, -1, 0), vec3(3, -1, 0), vec3(0, 4, 0)};
    EXPECT_EQ(hull.triangulate(crossed, 6, vec3(0, 0, 1)), 0);
    EXPECT_GT(hull.indices.size(), 0);
    EXPECT_LT(hull.indices.size(), 12);
}

TEST(PlanarHullTest, ListsStayInsideUpToTheirInlineSize) {
    std::vector<vec3> ring;
    for (int i = 0; i < 44; i++) {
        float angle = float(i) / 44.0f * 2.0f * std::numbers::pi_v<float>;
        ring.push_back(vec3(std::cos(angle), std::sin(angle), 0.0f) * 100.0f);
    }
    PlanarHull hull;
    ASSERT_EQ(hull.triangulate(ring.data(), 44, vec3(0, 0, 1)), 1);
    EXPECT_FALSE(hull.vertices.isOwned());
    EXPECT_FALSE(hull.indices.isOwned());
}

} // namespace
