// Hulls are checked against qhull's qconvex (Debian qhull-bin), run without a shell with the
// points on its standard input. Faces are compared with qconvex's default output, which merges coplanar
// facets as our faces do; triangles with its triangulated output (Qt), whose triangles also give
// the reference volume, centre and second moments by tetrahedra from an inner point.
#include "math/Convex.h"
#include "math/QuickSort.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Points = std::vector<dvec3>;

// Runs qconvex with the given options on the points; returns its standard output and error.
std::string runQconvex(std::vector<std::string> options, const Points &points) {
    // The input is the dimension, the number of points and one point per line. Seventeen
    // significant digits carry a double through text unchanged, so qconvex works on exactly the
    // points given to Convex.
    std::ostringstream text;
    text.precision(17);
    text << "3\n" << points.size() << "\n";
    for (const dvec3 &p : points)
        text << p.x << " " << p.y << " " << p.z << "\n";
    // The program name goes in front of the options. The vector was taken by value, so the
    // caller's list is not touched.
    options.insert(options.begin(), "qconvex");
    ProcessResult qconvex = runProgram(options, {.input = text.str(), .errors_too = true});
    // A failed run is recorded and its output still returned, since the ASSERT macros cannot be
    // used in a function that returns a value. The output includes standard error, so the message
    // shows the reason.
    EXPECT_EQ(qconvex.status, 0) << qconvex.output;
    return qconvex.output;
}

// Returns the number following the label; atoi skips the blanks between them. A missing label is
// reported and gives -1, which no hull count can equal.
int summaryCount(const std::string &summary, const char *label) {
    size_t pos = summary.find(label);
    EXPECT_NE(pos, std::string::npos) << label;
    return pos == std::string::npos ? -1 : std::atoi(summary.c_str() + pos + strlen(label));
}

// What qhull says about a cloud. The moments are taken about the origin at density 1 and are not
// divided by the volume.
struct Reference {
    int vertices = 0;
    int faces = 0;
    int triangles = 0;
    double volume = 0.0;
    dvec3 center;
    double moments[3][3] = {}; // integral of x_i x_j over the solid
};

// Needs two runs, because the face count comes from the output with merged facets, whereas the
// integration needs triangles.
Reference qhullReference(const Points &points) {
    Reference ret;
    std::string summary = runQconvex({"s"}, points);
    ret.vertices = summaryCount(summary, "Number of vertices:");
    ret.faces = summaryCount(summary, "Number of facets:");

    std::istringstream triangulated(runQconvex({"Qt", "i"}, points));
    // The output starts with the number of facets, followed by the point indices of each one,
    // three per facet since they are triangulated.
    triangulated >> ret.triangles;
    // The mean of the points lies within their hull, so the tetrahedra from it to the surface
    // triangles fill the solid without overlapping.
    dvec3 inner;
    for (const dvec3 &p : points)
        inner += p * (1.0 / points.size());
    dvec3 first;
    for (int i = 0; i < ret.triangles; i++) {
        std::array<dvec3, 4> t = {inner};
        for (int k = 1; k < 4; k++) {
            int index;
            triangulated >> index;
            t[k] = points[index];
        }
        // The absolute value makes the winding of qhull's triangles irrelevant. That is sound only
        // because inner is not outside, so no tetrahedron has to be subtracted.
        double v = std::fabs(dot(cross(t[1] - t[0], t[2] - t[0]), t[3] - t[0])) / 6.0;
        dvec3 sum = t[0] + t[1] + t[2] + t[3];
        ret.volume += v;
        // A tetrahedron's centroid is the mean of its four corners, weighted here by its volume.
        first += sum * (v / 4.0);
        for (int a = 0; a < 3; a++) {
            for (int b = 0; b < 3; b++) {
                // The integral of x_a x_b over a tetrahedron is V / 20 times the product of the
                // coordinate sums plus the sum of the corner products. For the corner tetrahedron
                // with unit edges on the axes, V = 1/6 and both terms are 1 when a equals b,
                // giving 1/60.
                double s = sum[a] * sum[b];
                for (const dvec3 &p : t)
                    s += p[a] * p[b];
                ret.moments[a][b] += v / 20.0 * s;
            }
        }
    }
    ret.center = first * (1.0 / ret.volume);
    return ret;
}

// The bits of i choose hi over lo for x, y and z, so corner 6, binary 110, is (lo.x, hi.y, hi.z).
Points boxCorners(const dvec3 &lo, const dvec3 &hi) {
    Points ret;
    for (int i = 0; i < 8; i++)
        ret.push_back(dvec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    return ret;
}

// The cube is centred on 0.5, not on the origin, so a mix-up between moments about the origin and
// about the centre would show.
Points randomCube(std::mt19937 &random, int num) {
    std::uniform_real_distribution<double> u(-2.0, 3.0);
    Points ret;
    for (int i = 0; i < num; i++)
        ret.push_back(dvec3(u(random), u(random), u(random)));
    return ret;
}

// Normalising three independent normal values gives directions without a preferred axis. The
// points lie on a sphere of radius 4 around (1, 2, 3), so practically each of them is a vertex of
// the hull.
Points randomSphere(std::mt19937 &random, int num) {
    std::normal_distribution<double> n;
    Points ret;
    for (int i = 0; i < num; i++)
        ret.push_back(normalize(dvec3(n(random), n(random), n(random))) * 4.0 + dvec3(1, 2, 3));
    return ret;
}

// One named cloud. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct CloudCase {
    const char *name;
    std::function<Points(std::mt19937 &)> make;
};

const CloudCase cloudCases[] = {
    {"RandomCube", [](std::mt19937 &r) { return randomCube(r, 500); }},
    {"RandomCubeLarge", [](std::mt19937 &r) { return randomCube(r, 20000); }},
    {"RandomSphere", [](std::mt19937 &r) { return randomSphere(r, 300); }},
    {"Box", [](std::mt19937 &) { return boxCorners(dvec3(-1, 0.5, 2), dvec3(3, 1.5, 2.25)); }},
    {"Tetrahedron",
     [](std::mt19937 &) {
         return Points{dvec3(0, 0, 0), dvec3(2, 0, 0), dvec3(0, 3, 0), dvec3(0.5, 0.5, 4)};
     }},
    // Every point three times, in shuffled order.
    {"Duplicated",
     [](std::mt19937 &r) {
         Points cloud = randomCube(r, 100);
         Points ret;
         for (int k = 0; k < 3; k++)
             ret.insert(ret.end(), cloud.begin(), cloud.end());
         std::shuffle(ret.begin(), ret.end(), r);
         return ret;
     }},
    // A box with grids on its faces and inside: only the corners are vertices.
    {"CoplanarGrid",
     [](std::mt19937 &) {
         // These are 125 points spanning 2 by 1 by 4. The steps are powers of two, so the grid
         // points lie exactly on the faces, with no rounding to lift them off.
         Points ret;
         for (int x = 0; x <= 4; x++)
             for (int y = 0; y <= 4; y++)
                 for (int z = 0; z <= 4; z++)
                     ret.push_back(dvec3(x * 0.5, y * 0.25, z * 1.0));
         return ret;
     }},
    // A prism over a regular octagon: two octagonal faces and eight quadrilaterals.
    {"OctagonPrism",
     [](std::mt19937 &) {
         Points ret;
         for (int i = 0; i < 8; i++) {
             double a = i * M_PI / 4.0;
             for (double z : {-1.0, 2.0})
                 ret.push_back(dvec3(std::cos(a) * 2.0, std::sin(a) * 2.0, z));
         }
         // An inner point that must not appear among the sixteen vertices.
         ret.push_back(dvec3(0, 0, 0));
         return ret;
     }},
};

class ConvexCloud : public testing::TestWithParam<CloudCase> {};

// The seed is fixed, so each run sees the same cloud for a given standard library.
TEST_P(ConvexCloud, MatchesQhull) {
    std::mt19937 random(1234);
    Points points = GetParam().make(random);
    Reference reference = qhullReference(points);

    Convex convex;
    ASSERT_EQ(convex.create(points.data(), int(points.size()), 0.0f), 1);
    EXPECT_EQ(convex.getNumVertices(), reference.vertices);
    EXPECT_EQ(convex.getNumFaces(), reference.faces);
    EXPECT_EQ(convex.getNumTriangles(), reference.triangles);

    double scale = reference.volume;
    EXPECT_NEAR(convex.getVolume(), reference.volume, 1e-9 * scale);
    dvec3 center = convex.getCenter();
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(center[i], reference.center[i], 1e-9 * (1.0 + std::fabs(center[i])));

    // The inertia is for mass 1 about the origin, so the moments are divided by the volume. Each
    // diagonal entry adds the moments of the two other axes, and the products are negated.
    mat3 inertia = convex.getInertia();
    const auto &m = reference.moments;
    double v = reference.volume;
    double expected[3][3] = {
        {(m[1][1] + m[2][2]) / v, -m[0][1] / v, -m[0][2] / v},
        {-m[1][0] / v, (m[0][0] + m[2][2]) / v, -m[1][2] / v},
        {-m[2][0] / v, -m[2][1] / v, (m[0][0] + m[1][1]) / v},
    };
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(inertia.mat[mat3::index(r, c)], expected[r][c],
                        1e-5 * (1.0 + std::fabs(expected[r][c])));

    // Every vertex is an input point and every point lies inside every face's plane.
    for (int f = 0; f < convex.getNumFaces(); f++) {
        // The normal comes from the face's first three vertices, so this also checks the winding:
        // on a face wound inwards, the points of the solid would give positive distances and fail.
        const dvec3 &p0 = convex.getVertex(convex.getFaceVertex(f, 0));
        dvec3 n = normalize(cross(convex.getVertex(convex.getFaceVertex(f, 1)) - p0,
                                  convex.getVertex(convex.getFaceVertex(f, 2)) - p0));
        for (const dvec3 &p : points)
            EXPECT_LT(dot(n, p - p0), 1e-6);
    }

    dvec3 min, max;
    convex.getBoundBox(min, max);
    for (int i = 0; i < 3; i++) {
        auto [lo, hi] =
            std::minmax_element(points.begin(), points.end(),
                                [i](const dvec3 &a, const dvec3 &b) { return a[i] < b[i]; });
        // Equality is exact because the hull's extremes have to be coordinates of input points,
        // not recomputed values.
        EXPECT_EQ(min[i], (*lo)[i]);
        EXPECT_EQ(max[i], (*hi)[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Clouds, ConvexCloud, testing::ValuesIn(cloudCases),
                         [](const testing::TestParamInfo<CloudCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Convex, BoxHasSixQuadrilateralsAndItsMassProperties) {
    Points points = boxCorners(dvec3(0, 0, 0), dvec3(2, 3, 5));
    Convex convex;
    ASSERT_EQ(convex.create(points.data(), 8, 0.0f), 1);
    EXPECT_EQ(convex.getNumVertices(), 8);
    ASSERT_EQ(convex.getNumFaces(), 6);
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(convex.getNumFaceVertices(f), 4);
    EXPECT_NEAR(convex.getVolume(), 30.0, 1e-12);
    dvec3 center = convex.getCenter();
    EXPECT_NEAR(center.x, 1.0, 1e-12);
    EXPECT_NEAR(center.y, 1.5, 1e-12);
    EXPECT_NEAR(center.z, 2.5, 1e-12);
    // Box [0, a] x [0, b] x [0, c] of mass 1 about the origin.
    mat3 inertia = convex.getInertia();
    // With a = 2, b = 3 and c = 5 the first diagonal entry is (b * b + c * c) / 3 = 34 / 3, and
    // the first product is -a * b / 4 = -1.5.
    EXPECT_NEAR(inertia.m00, (9.0 + 25.0) / 3.0, 1e-5);
    EXPECT_NEAR(inertia.m11, (4.0 + 25.0) / 3.0, 1e-5);
    EXPECT_NEAR(inertia.m22, (4.0 + 9.0) / 3.0, 1e-5);
    EXPECT_NEAR(inertia.m01, -6.0 / 4.0, 1e-5);
    EXPECT_NEAR(inertia.m02, -10.0 / 4.0, 1e-5);
    EXPECT_NEAR(inertia.m12, -15.0 / 4.0, 1e-5);
    // The mirrored entries must be identical, not just close.
    EXPECT_EQ(inertia.m10, inertia.m01);
    EXPECT_EQ(inertia.m20, inertia.m02);
    EXPECT_EQ(inertia.m21, inertia.m12);
}

// The corners are small integers, which float holds exactly, so the volume of 2 * 3 * 4 = 24 can
// be checked as tightly as with double input.
TEST(Convex, SinglePrecisionInputGivesTheSameHull) {
    std::vector<vec3> points;
    for (const dvec3 &p : boxCorners(dvec3(-1, -1, -1), dvec3(1, 2, 3)))
        points.push_back(vec3(p));
    Convex convex;
    ASSERT_EQ(convex.create(points.data(), 8, 0.0f), 1);
    EXPECT_EQ(convex.getNumFaces(), 6);
    EXPECT_NEAR(convex.getVolume(), 24.0, 1e-12);
}

TEST(Convex, PointsEqualWithinToleranceAreMerged) {
    Points points = boxCorners(dvec3(0, 0, 0), dvec3(1, 1, 1));
    // The bound is 8 and not the vector's size, which grows in the loop. Each copy is displaced by
    // about 5.4e-7 and must merge with its original.
    for (int i = 0; i < 8; i++)
        points.push_back(points[i] + dvec3(4e-7, -3e-7, 2e-7));
    Convex convex;
    ASSERT_EQ(convex.create(points.data(), int(points.size()), 0.0f), 1);
    EXPECT_EQ(convex.getNumVertices(), 8);
    EXPECT_EQ(convex.getNumFaces(), 6);
    // The tolerance leaves open which point of each pair is kept.
    EXPECT_NEAR(convex.getVolume(), 1.0, 1e-5);
}

// The hull grows greedily from the farthest point, so the threshold is exact only when the
// point near a face cannot be the farthest before that face exists: here it waits just outside
// the face of a tetrahedron opposite the one the hull starts from.
TEST(Convex, ThresholdDropsPointsBarelyOutside) {
    // The last point is the centre of the slanted face, moved outwards by 0.01 along its normal.
    Points points = {dvec3(0, 0, 0), dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1),
                     dvec3(1.0 / 3.0) + normalize(dvec3(1, 1, 1)) * 0.01};
    // Half the diagonal is 0.866.
    struct Case {
        // The point survives a threshold of 0.01f and is dropped at 0.02f. NaN and minus infinity
        // give the same result as 0, and even an infinite threshold leaves a tetrahedron, not an
        // empty hull.
        float threshold;
        int vertices;
    } cases[] = {{0.0f, 5}, {0.01f, 5},     {0.02f, 4},   {5.0f, 4},
                 {NAN, 5},  {-INFINITY, 5}, {INFINITY, 4}};
    for (const Case &c : cases) {
        Convex convex;
        ASSERT_EQ(convex.create(points.data(), int(points.size()), c.threshold), 1);
        EXPECT_EQ(convex.getNumVertices(), c.vertices) << c.threshold;
        // The fifth vertex replaces one triangle by three, so 4 faces become 4 - 1 + 3 = 6.
        EXPECT_EQ(convex.getNumFaces(), c.vertices == 5 ? 6 : 4) << c.threshold;
    }
}

TEST(Convex, DegenerateInputFailsAndLeavesItEmpty) {
    Points tooFew = {dvec3(0, 0, 0), dvec3(1, 0, 0), dvec3(0, 1, 0)};
    // Four points but only two places: one is repeated exactly and the last is 1e-8 away from the
    // first.
    Points twoDistinct = {dvec3(0, 0, 0), dvec3(1, 0, 0), dvec3(1, 0, 0), dvec3(0, 0, 1e-8)};
    Points flat = {dvec3(0, 0, 1), dvec3(1, 0, 1), dvec3(0, 1, 1), dvec3(1, 1, 1),
                   dvec3(0.5, 0.2, 1)};
    Points line = {dvec3(0, 0, 0), dvec3(1, 1, 1), dvec3(2, 2, 2), dvec3(3, 3, 3)};
    // Large enough to be thinned first: its inner hull is as flat as it is.
    Points largeFlat;
    // A grid of 50 by 40 points on the slanted plane z = 0.5 x - 2 y.
    for (int i = 0; i < 2000; i++)
        largeFlat.push_back(dvec3(i % 50, i / 50, 0.5 * (i % 50) - 2.0 * (i / 50)));
    for (const Points *points : {&tooFew, &twoDistinct, &flat, &line, &largeFlat}) {
        Convex convex;
        EXPECT_EQ(convex.create(points->data(), int(points->size()), 0.0f), 0);
        EXPECT_EQ(convex.getNumVertices(), 0);
        EXPECT_EQ(convex.getNumFaces(), 0);
        EXPECT_EQ(convex.getVolume(), 0.0);
    }
}

// On a sphere practically every point becomes a vertex, so 1500 of them take far more steps than
// the 300 of RandomSphere, which succeed. The hull built up to the failure must not remain
// visible.
TEST(Convex, TooManyStepsFailAndLeaveItEmpty) {
    std::mt19937 random(7);
    Points points = randomSphere(random, 1500);
    Convex convex;
    EXPECT_EQ(convex.create(points.data(), int(points.size()), 0.0f), 0);
    EXPECT_EQ(convex.getNumVertices(), 0);
    EXPECT_EQ(convex.getNumTriangles(), 0);
}

TEST(Convex, RecreateAndCopy) {
    std::mt19937 random(3);
    Points first = randomCube(random, 200);
    Points box = boxCorners(dvec3(0, 0, 0), dvec3(1, 2, 3));
    Convex convex;
    ASSERT_EQ(convex.create(first.data(), int(first.size()), 0.0f), 1);
    // The second create has to replace the larger first hull completely, leaving only the box's 8
    // vertices.
    ASSERT_EQ(convex.create(box.data(), 8, 0.0f), 1);
    EXPECT_EQ(convex.getNumVertices(), 8);

    Convex copy(convex);
    Convex assigned;
    assigned = copy;
    for (const Convex *c : {&copy, &assigned}) {
        EXPECT_EQ(c->getNumVertices(), 8);
        EXPECT_EQ(c->getNumFaces(), 6);
        // Copies carry the vertices, faces and mass properties but no triangles, although a
        // freshly created box has 12.
        EXPECT_EQ(c->getNumTriangles(), 0);
        EXPECT_EQ(c->getVolume(), 6.0);
        EXPECT_NEAR(c->getCenter().z, 1.5, 1e-12);
    }
    // Clearing the source must not reach the copy, which owns its data.
    convex.clear();
    EXPECT_EQ(convex.getNumFaces(), 0);
    EXPECT_EQ(copy.getNumFaces(), 6);
}

// The result lies on the surface even for a point inside: (0.5, 0.5, 0.9) is 0.1 from the plane z
// = 1 and moves there, and (0.2, 0.6, 0.5) moves to x = 0.
TEST(Convex, ClosestPoint) {
    Points points = boxCorners(dvec3(0, 0, 0), dvec3(1, 1, 1));
    Convex convex;
    ASSERT_EQ(convex.create(points.data(), 8, 0.0f), 1);
    struct Case {
        dvec3 point, expected;
    } cases[] = {
        {dvec3(0.5, 0.5, 0.9), dvec3(0.5, 0.5, 1.0)}, // inside: nearest face plane
        {dvec3(0.2, 0.6, 0.5), dvec3(0.0, 0.6, 0.5)},
        {dvec3(3.0, 0.3, 0.4), dvec3(1.0, 0.3, 0.4)},  // outside a face
        {dvec3(2.0, 2.0, 0.5), dvec3(1.0, 1.0, 0.5)},  // beyond an edge
        {dvec3(-1.0, 2.0, 3.0), dvec3(0.0, 1.0, 1.0)}, // beyond a corner
    };
    for (const Case &c : cases) {
        dvec3 ret = convex.getClosestPoint(c.point);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(ret[i], c.expected[i], 1e-9) << c.point.x << " " << c.point.y;
    }
}

// Decreasing order, as the engine's comparators give.
int compareInts(const int &a, const int &b) {
    // A positive result puts a first, the reverse of the convention of the C library's qsort.
    return a > b ? 1 : a < b ? -1 : 0;
}

// The value depends only on i and n, so a test can compute an element's original value again from
// its index.
struct SortCase {
    const char *name;
    std::function<int(int, int)> value; // element i of n
};

// OrganPipe rises and falls: n = 6 gives 0, 1, 2, 3, 2, 1. The products of the last two wrap
// modulo 2^32 as unsigned numbers; the shifts then leave 24 bits for Random and 2 bits, the values
// 0 to 3, for FewValues.
const SortCase sortCases[] = {
    {"Sorted", [](int i, int) { return i; }},
    {"Reversed", [](int i, int n) { return n - i; }},
    {"AllEqual", [](int, int) { return 7; }},
    {"OrganPipe", [](int i, int n) { return i < n / 2 ? i : n - i; }},
    {"Sawtooth", [](int i, int) { return i % 37; }},
    {"Random", [](int i, int) { return int((i * 2654435761u) >> 8); }},
    {"FewValues", [](int i, int) { return int((i * 2654435761u) >> 30); }},
};

class QuickSortInput : public testing::TestWithParam<SortCase> {};

TEST_P(QuickSortInput, SortsLargeAdversarialInput) {
    // The smallest sizes have nothing to exchange, and for 0 the data pointer may be null. At
    // 200000 a sort that turned quadratic on one of the patterns would need about 2e10
    // comparisons.
    for (int n : {0, 1, 2, 3, 17, 200000}) {
        std::vector<int> values(n);
        for (int i = 0; i < n; i++)
            values[i] = GetParam().value(i, n);
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        std::vector<int> original = values;
        quickSort(values.data(), n, compareInts);
        EXPECT_EQ(values, expected) << n;

        // The carried indices follow every exchange: each names its element's old place.
        std::vector<int> carried = original;
        std::vector<int> index(n);
        // The indices start as 0, 1, 2 and so on. Sorting 3, 9, 5 to 9, 5, 3 must turn them into
        // 1, 2, 0.
        std::iota(index.begin(), index.end(), 0);
        quickSort(carried.data(), index.data(), n, compareInts);
        EXPECT_EQ(carried, expected) << n;
        for (int i = 0; i < n; i++)
            ASSERT_EQ(original[index[i]], carried[i]) << n << " " << i;
    }
}

// Depth-sort pairs: farthest first, each key still with its own index, the keys in
// std::sort's descending order (the order among equal keys is free).
TEST_P(QuickSortInput, DescendingPairsMatchStdSort) {
    struct Pair {
        float key;
        int index;
    };
    for (int n : {0, 1, 2, 17, 100000}) {
        std::vector<Pair> pairs(n);
        std::vector<float> keys(n);
        for (int i = 0; i < n; i++) {
            // The values fit in 24 bits and the factor is a power of two, so the float keys are
            // exact and can be compared for equality.
            keys[i] = float(GetParam().value(i, n)) * 0.25f;
            pairs[i] = {keys[i], i};
        }
        quickSortDescending(pairs.data(), n);
        std::sort(keys.begin(), keys.end(), std::greater<float>());
        std::vector<int> seen(n, 0);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(pairs[i].key, keys[i]) << n << " " << i;
            // Computes the key again from the carried index, which fails if a key was parted from
            // its index even though the keys are in order.
            ASSERT_EQ(pairs[i].key, float(GetParam().value(pairs[i].index, n)) * 0.25f);
            seen[pairs[i].index]++;
        }
        // The loop adds n in total, so n entries equal to 1 mean that no index is repeated or
        // lost.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n) << "a permutation";
    }
}

// One instantiation serves both parameterised tests of this fixture.
INSTANTIATE_TEST_SUITE_P(Inputs, QuickSortInput, testing::ValuesIn(sortCases),
                         [](const testing::TestParamInfo<SortCase> &info) {
                             return std::string(info.param.name);
                         });

// A comparator without any consistent order must not take the scans outside the array.
TEST(QuickSort, InconsistentComparatorStaysInBounds) {
    std::mt19937 random(5);
    std::vector<int> values(50000);
    for (int &v : values)
        v = int(random() % 100);
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // The comparator ignores its arguments and returns -1, 0 or 1 at random. The cast to int comes
    // before the subtraction, which would wrap in the generator's unsigned type.
    quickSort(values.data(), int(values.size()),
              [&](const int &, const int &) { return int(random() % 3) - 1; });
    // The resulting order means nothing, so both sides are sorted and only their contents
    // compared.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, sorted); // a permutation of the input
}

TEST(QuickSort, InconsistentComparatorKeepsIndicesWithTheirElements) {
    std::mt19937 random(6);
    std::vector<int> values(50000);
    for (int &v : values)
        v = int(random() % 1000);
    std::vector<int> original = values;
    std::vector<int> index(values.size());
    std::iota(index.begin(), index.end(), 0);
    quickSort(values.data(), index.data(), int(values.size()),
              [&](const int &, const int &) { return int(random() % 3) - 1; });
    // A copy is sorted for the permutation check, because index must keep its order for the lookup
    // in original.
    std::vector<int> seen = index;
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < values.size(); i++) {
        ASSERT_EQ(seen[i], int(i)); // the indices stay a permutation
        ASSERT_EQ(values[i], original[index[i]]);
    }
}

} // namespace
