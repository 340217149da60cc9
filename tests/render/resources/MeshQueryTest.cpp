// Queries of sample models and the primitive surfaces: segment hits against Embree, box,
// sphere and frustum queries against a brute-force test of every triangle, and eight threads
// querying one fresh mesh.
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshImporter.h"
#include "tests/render/resources/MeshTestUtil.h"

#include "math/BoundFrustum.h"
#include "math/Intersection.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The meshes under test: sample models and the three primitives.
struct MeshCase {
    const char *name;
    std::function<void(Mesh &)> fill;
};

const MeshCase meshCases[] = {
    {"Wuson", [](Mesh &m) { MeshImporter(MODELS + "OBJ/WusonOBJ.obj").addSurfaces(m); }},
    {"Spider", [](Mesh &m) { MeshImporter(MODELS + "OBJ/spider.obj").addSurfaces(m); }},
    {"SphereWithHole",
     [](Mesh &m) { MeshImporter(MODELS + "STL/sphereWithHole.stl").addSurfaces(m); }},
    {"Box", [](Mesh &m) { m.addBoxSurface(vec3(2.0f, 1.0f, 3.0f)); }},
    {"Sphere", [](Mesh &m) { m.addSphereSurface(1.0f, 18, 36); }},
    {"Dodecahedron", [](Mesh &m) { m.addDodecahedronSurface(1.0f); }},
};

// How far inside its triangle a point lies, relative to the triangle's size: near 0 on an
// edge, where two exact tests may round differently.
float edgeMargin(const Mesh &mesh, int surface, const MeshTriangle &t, const vec3 &point) {
    const MeshSurface &s = mesh.getSurface(surface);
    vec3 p[3];
    for (int k = 0; k < 3; k++)
        p[k] = xyz(s.points[t.point[k]]);
    float size = std::max({length(p[1] - p[0]), length(p[2] - p[1]), length(p[0] - p[2])});
    float margin = 1e9f;
    for (int k = 0; k < 3; k++) {
        vec3 closest;
        getClosestPointOnSegment(point, p[k], p[(k + 1) % 3], closest);
        margin = std::min(margin, length(point - closest));
    }
    return margin / size;
}

// A segment that passes the surface's box at random, or one aimed through a random point of
// a random triangle.
struct SegmentSource {
    std::mt19937 random;
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};

    explicit SegmentSource(unsigned seed) : random(seed) {}

    vec3 inBox(const BoundBox &bb, float grow) {
        vec3 size = bb.getMax() - bb.getMin();
        vec3 lo = bb.getMin() - size * grow;
        vec3 ret;
        for (int k = 0; k < 3; k++)
            ret[k] = lo[k] + size[k] * (1.0f + 2.0f * grow) * unit(random);
        return ret;
    }

    void next(Mesh &mesh, int surface, vec3 &p0, vec3 &p1) {
        const MeshSurface &s = mesh.getSurface(surface);
        p0 = inBox(s.bound_box, 0.5f);
        int num = mesh.getNumSurfaceTriangles(surface);
        if (random() % 2 || num == 0) {
            p1 = inBox(s.bound_box, 0.5f);
            return;
        }
        const MeshTriangle &t = mesh.getSurfaceTriangles(surface)[random() % num];
        float a = unit(random), b = unit(random);
        if (a + b > 1.0f)
            a = 1.0f - a, b = 1.0f - b;
        vec3 v0 = xyz(s.points[t.point[0]]);
        vec3 q = v0 + (xyz(s.points[t.point[1]]) - v0) * a + (xyz(s.points[t.point[2]]) - v0) * b;
        p1 = p0 + (q - p0) * (0.5f + unit(random));
    }
};

class MeshQueries : public testing::TestWithParam<MeshCase> {};

TEST_P(MeshQueries, SegmentHitsAgreeWithEmbree) {
    constexpr int SEGMENTS_PER_MESH = 17000;
    Mesh mesh;
    GetParam().fill(mesh);
    ASSERT_GT(mesh.getNumSurfaces(), 0);
    SegmentSource source(7);
    int hits = 0, grazes = 0, ties = 0, total = 0;
    for (int surface = 0; surface < mesh.getNumSurfaces(); surface++) {
        EmbreeScene embree(mesh.getSurfacePoints(surface), mesh.getNumSurfacePoints(surface),
                           mesh.getSurfaceTriangles(surface),
                           mesh.getNumSurfaceTriangles(surface));
        const MeshTriangle *triangles = mesh.getSurfaceTriangles(surface);
        int count = SEGMENTS_PER_MESH / mesh.getNumSurfaces();
        for (int i = 0; i < count; i++, total++) {
            vec3 p0, p1, point;
            source.next(mesh, surface, p0, p1);
            vec4 plane;
            int ours = -1, theirs = -1;
            float t_theirs = 0.0f;
            int hit = mesh.getIntersection(p0, p1, point, plane, ours, surface);
            bool hit_theirs = embree.intersect(p0, p1, t_theirs, theirs);
            EXPECT_EQ(mesh.getIntersection(p0, p1, surface), hit) << i;
            if (hit_theirs) {
                Vector<const MeshTriangle *> found;
                mesh.getTriangles(p0, p1, found, surface);
                EXPECT_NE(std::find(found.begin(), found.end(), &triangles[theirs]), found.end());
            }
            vec3 d = p1 - p0;
            float t_ours = hit ? dot(point - p0, d) / dot(d, d) : 2.0f;
            if (!hit_theirs)
                t_theirs = 2.0f;
            if (!hit && !hit_theirs)
                continue;
            if (hit && hit_theirs) {
                // Along a grazing segment a rounding of the plane moves t by 1 / sin: compare
                // the two hits across the planes, which is t itself for a perpendicular one.
                float sine = std::min(std::fabs(dot(xyz(triangles[ours].plane), d)),
                                      std::fabs(dot(xyz(triangles[theirs].plane), d))) /
                             length(d);
                if (std::fabs(t_ours - t_theirs) * sine <= 1e-5f) {
                    hits++;
                    ties += ours != theirs;
                    continue;
                }
            }
            // Only a segment grazing an edge may hit a triangle for one test and pass it for
            // the other, which then finds a farther triangle or none.
            const MeshTriangle &t = triangles[t_ours < t_theirs ? ours : theirs];
            vec3 at = p0 + d * std::min(t_ours, t_theirs);
            EXPECT_LT(edgeMargin(mesh, surface, t, at), 1e-5f)
                << surface << " " << i << " " << t_ours << " " << t_theirs << " " << ours << " "
                << theirs;
            grazes++;
        }
    }
    RecordProperty("hits", hits);
    RecordProperty("grazes", grazes);
    RecordProperty("ties", ties);
    // Most aimed segments hit; edge cases stay rare.
    EXPECT_GT(hits, total / 5);
    EXPECT_LT(grazes, total / 1000 + 1);
    EXPECT_LT(ties, total / 100 + 1);
}

// The triangles of a surface that a volume test accepts, one by one.
template <class Accepts>
std::set<const MeshTriangle *> bruteForce(Mesh &mesh, int surface, Accepts accepts) {
    std::set<const MeshTriangle *> ret;
    const MeshSurface &s = mesh.getSurface(surface);
    const MeshTriangle *triangles = mesh.getSurfaceTriangles(surface);
    for (int i = 0; i < mesh.getNumSurfaceTriangles(surface); i++) {
        vec3 p[3];
        for (int k = 0; k < 3; k++)
            p[k] = xyz(s.points[triangles[i].point[k]]);
        if (accepts(p))
            ret.insert(&triangles[i]);
    }
    return ret;
}

// Every triangle the brute-force test accepts is found, none twice, and the surfaces that hold
// them are among the surfaces found.
template <class Volume, class Accepts>
void expectFound(Mesh &mesh, const Volume &volume, Accepts accepts) {
    Vector<int> surfaces;
    mesh.getSurfaces(volume, surfaces);
    std::set<int> found_surfaces(surfaces.begin(), surfaces.end());
    EXPECT_EQ(found_surfaces.size(), size_t(surfaces.size()));
    for (int surface = 0; surface < mesh.getNumSurfaces(); surface++) {
        std::set<const MeshTriangle *> expected = bruteForce(mesh, surface, accepts);
        Vector<const MeshTriangle *> found;
        int ret = mesh.getTriangles(volume, found, surface);
        EXPECT_EQ(ret, found.size() > 0);
        std::set<const MeshTriangle *> unique(found.begin(), found.end());
        ASSERT_EQ(unique.size(), size_t(found.size()));
        for (const MeshTriangle *t : expected)
            ASSERT_TRUE(unique.count(t)) << surface << " " << (t - mesh.getSurfaceTriangles(surface));
        if (!expected.empty()) {
            EXPECT_TRUE(found_surfaces.count(surface)) << surface;
        }
    }
}

TEST_P(MeshQueries, VolumeQueriesFindEveryTriangleBruteForceFinds) {
    Mesh mesh;
    GetParam().fill(mesh);
    SegmentSource source(11);
    const BoundBox &bounds = mesh.getBoundBox();
    float extent = length(bounds.getMax() - bounds.getMin());
    std::uniform_real_distribution<float> scale(0.01f, 0.3f);
    for (int i = 0; i < 20; i++) {
        vec3 a = source.inBox(bounds, 0.2f);
        vec3 half = vec3(scale(source.random), scale(source.random), scale(source.random)) * extent;
        BoundBox bb(a - half, a + half);
        expectFound(mesh, bb, [&](const vec3 *p) {
            BoundBox t(min(min(p[0], p[1]), p[2]), max(max(p[0], p[1]), p[2]));
            return bb.inside(t) != 0;
        });

        BoundSphere bs(a, scale(source.random) * extent);
        expectFound(mesh, bs, [&](const vec3 *p) {
            vec3 closest;
            getClosestPointOnTriangle(bs.getCenter(), p[0], p[1], p[2], closest);
            return length(closest - bs.getCenter()) <= bs.getRadius();
        });

        vec3 eye = source.inBox(bounds, 1.0f);
        mat4 projection = perspective(30.0f + 60.0f * source.unit(source.random), 1.3f,
                                      0.01f * extent, 2.0f * extent);
        BoundFrustum bf(projection, lookAt(eye, a, vec3(0.0f, 0.0f, 1.0f)));
        expectFound(mesh, bf, [&](const vec3 *p) {
            vec3 centre = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
            return bf.inside(p[0]) || bf.inside(p[1]) || bf.inside(p[2]) || bf.inside(centre);
        });

        vec3 p0, p1;
        source.next(mesh, int(source.random() % mesh.getNumSurfaces()), p0, p1);
        Vector<int> surfaces;
        mesh.getSurfaces(p0, p1, surfaces);
        for (int surface = 0; surface < mesh.getNumSurfaces(); surface++) {
            if (mesh.getIntersection(p0, p1, surface)) {
                EXPECT_NE(surfaces.find(surface), surfaces.end()) << surface;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshQueries, testing::ValuesIn(meshCases),
                         [](const testing::TestParamInfo<MeshCase> &info) {
                             return std::string(info.param.name);
                         });

// One answer per query of a fixed segment set: the surfaces found and each surface's hit.
std::vector<std::vector<int>> answers(Mesh &mesh, unsigned seed) {
    SegmentSource source(seed);
    std::vector<std::vector<int>> ret;
    for (int i = 0; i < 400; i++) {
        vec3 p0 = source.inBox(mesh.getBoundBox(), 0.2f), p1 = source.inBox(mesh.getBoundBox(), 0.2f);
        Vector<int> surfaces;
        mesh.getSurfaces(p0, p1, surfaces);
        std::vector<int> answer(surfaces.begin(), surfaces.end());
        for (int surface : surfaces) {
            vec3 point;
            vec4 plane;
            int triangle = -1;
            mesh.getIntersection(p0, p1, point, plane, triangle, surface);
            answer.push_back(triangle);
        }
        ret.push_back(answer);
    }
    return ret;
}

// Eight threads start querying a fresh mesh at once: every lazy build happens once (a second
// one would leak the first) and every thread gets the answers of a single-threaded run.
TEST(MeshThreads, EightThreadsQueryOneFreshMesh) {
    Mesh reference;
    MeshImporter(MODELS + "OBJ/spider.obj").addSurfaces(reference);
    std::vector<std::vector<int>> expected = answers(reference, 3);

    Mesh mesh;
    MeshImporter(MODELS + "OBJ/spider.obj").addSurfaces(mesh);
    std::vector<std::vector<std::vector<int>>> results(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++) {
        threads.emplace_back([&, i] {
            ready++;
            while (ready.load() < 8) {
            }
            results[i] = answers(mesh, 3);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(results[i], expected) << i;
}

} // namespace
