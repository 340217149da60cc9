// MeshSkinned geometry: posed vertices and welded points of assimp's animated models against
// numpy's linear-blend skinning, bounds that hold the posed vertices, segment hits against
// Embree on the posed triangles, and the welding and hit rules on small surfaces.
#include "render/resources/MeshSkinned.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "tests/render/resources/AnimatedMesh.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshSkinnedImporter.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// numpy's posed positions of every vertex of a surface with the instance's current bones.
std::vector<vec3> numpyPosed(MeshSkinned &mesh, int surface, int id) {
    std::string path = testing::TempDir() + "velorin_skinning_oracle.bin";
    {
        std::ofstream out(path, std::ios::binary);
        auto put = [&](const void *data, size_t size) {
            out.write(static_cast<const char *>(data), std::streamsize(size));
        };
        int bones = mesh.getNumBones();
        put(&bones, 4);
        for (int i = 0; i < bones; i++)
            put(mesh.getBoneTransform(i, id).mat, 64);
        for (int i = 0; i < bones; i++)
            put(mesh.getBoneInverseBind(i).mat, 64);
        const MeshSkinnedSurface &s = mesh.getSurface(surface);
        put(&s.num_vertex, 4);
        for (int i = 0; i < s.num_vertex; i++) {
            put(&s.vertex[i].position.x, 12);
            for (const MeshSkinnedWeight &w : s.vertex[i].weights) {
                put(&w.bone, 4);
                put(&w.weight, 4);
            }
        }
    }
    std::string script = std::string(VELORIN_SOURCE_DIR) +
                         "/tests/render/resources/scripts/skinning_oracle.py";
    ProcessResult result = runProgram({"/usr/bin/python3", script, path}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::istringstream in(result.output);
    std::vector<vec3> ret;
    float x, y, z;
    while (in >> x >> y >> z)
        ret.emplace_back(x, y, z);
    std::remove(path.c_str());
    return ret;
}

void expectNear(const vec3 &a, const vec3 &b, float tolerance, const std::string &what) {
    float scale = std::max({1.0f, std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
    for (int k = 0; k < 3; k++)
        ASSERT_NEAR(a[k], b[k], tolerance * scale) << what << " axis " << k;
}

// Segments through points well inside random triangles of the posed surface, and beside it:
// the same hits as Embree's on the same posed triangles, at the same fraction.
void expectHitsMatchEmbree(MeshSkinned &mesh, int s, int id) {
    const vec4 *points = mesh.getSurfaceSkinnedData(s, id);
    const MeshSkinnedTriangle *triangles = mesh.getSurfaceTriangles(s);
    EmbreeScene embree(points, mesh.getNumSurfacePoints(s), triangles,
                       mesh.getNumSurfaceTriangles(s));
    Random random(11);
    const BoundBox &bounds = mesh.getSurfaceBoundBox(s, id);
    float size = length(bounds.getMax() - bounds.getMin());
    int compared = 0;
    for (int i = 0; i < 200 && mesh.getNumSurfaceTriangles(s); i++) {
        const MeshSkinnedTriangle &t = triangles[random.getInt(0, mesh.getNumSurfaceTriangles(s))];
        float u = random.getFloat(0.2f, 0.4f), w = random.getFloat(0.2f, 0.4f);
        vec3 c[3];
        for (int k = 0; k < 3; k++)
            c[k] = vec3(points[t.point[k]].x, points[t.point[k]].y, points[t.point[k]].z);
        vec3 target = c[0] + (c[1] - c[0]) * u + (c[2] - c[0]) * w;
        vec3 direction = normalize(vec3(random.getFloat(-1, 1), random.getFloat(-1, 1),
                                        random.getFloat(-1, 1)));
        vec3 p0 = target - direction * size, p1 = target + direction * size;
        if (i % 4 == 3)
            p0 += vec3(size * 3.0f), p1 += vec3(size * 3.0f);
        vec3 point;
        vec4 plane;
        int triangle = -1;
        int hit = mesh.getIntersection(p0, p1, point, plane, triangle, s, id);
        EXPECT_EQ(mesh.getIntersection(p0, p1, s, id), hit);
        float theirs = 2.0f;
        int their_triangle;
        ASSERT_EQ(hit, embree.intersect(p0, p1, theirs, their_triangle)) << i;
        if (hit) {
            vec3 d = p1 - p0;
            ASSERT_NEAR(dot(point - p0, d) / dot(d, d), theirs, 1e-5f) << i;
            compared++;
        }
    }
    EXPECT_GT(compared, 0);
}

class PosedModel : public testing::TestWithParam<const char *> {};

TEST_P(PosedModel, VerticesPointsBoundsAndHitsMatchTheOracles) {
    MeshSkinnedImporter importer(GetParam());
    AnimatedMesh mesh;
    ASSERT_GT(importer.load(mesh), 0);
    ASSERT_EQ(mesh.attach(importer.animation(mesh, 0, "take")), 0);
    int id = mesh.addInstance();
    mesh.setAnimation("take", id);
    mesh.setFrame(2.5f, -1, -1, id);
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        const MeshSkinnedSurface &surface = mesh.getSurface(s);
        // Bounds from the bone boxes before anything is skinned.
        BoundBox box = mesh.getSurfaceBoundBox(s, id);
        std::vector<vec3> expected = numpyPosed(mesh, s, id);
        ASSERT_EQ(int(expected.size()), surface.num_vertex);
        for (int i = 0; i < surface.num_vertex; i++) {
            MeshVertex v;
            mesh.getSkinnedVertex(v, i, s, id);
            expectNear(v.position, expected[i], 1e-4f, "vertex " + std::to_string(i));
            vec3 margin(1e-4f * std::max(1.0f, length(expected[i])));
            ASSERT_TRUE(BoundBox(box.getMin() - margin, box.getMax() + margin).inside(v.position))
                << i;
        }
        // Every vertex's welded point is posed where the vertex is.
        const vec4 *points = mesh.getSurfaceSkinnedData(s, id);
        const MeshSkinnedTriangle *triangles = mesh.getSurfaceTriangles(s);
        for (int t = 0; t < mesh.getNumSurfaceTriangles(s); t++) {
            for (int k = 0; k < 3; k++) {
                const vec4 &p = points[triangles[t].point[k]];
                expectNear(vec3(p.x, p.y, p.z), expected[triangles[t].vertex[k]], 1e-4f,
                           "point of triangle " + std::to_string(t));
            }
        }

        expectHitsMatchEmbree(mesh, s, id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, PosedModel,
    testing::Values("/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf",
                    "/usr/share/assimp/models/X/BCN_Epileptic.X"));

MeshSkinnedVertex vertexAt(vec3 position, vec2 uv, int bone) {
    MeshSkinnedVertex v;
    v.position = position;
    v.normal = vec3(0.0f, 0.0f, 1.0f);
    v.texcoord = vec4(uv.x, uv.y, 0.0f, 0.0f);
    v.num_weights = 1;
    v.weights[0] = {bone, 1.0f};
    return v;
}

TEST(MeshSkinnedGeometry, WeldingKeepsBonesApartAndDropsCollapsedTriangles) {
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 2);
    // A seam: vertex 3 repeats vertex 1's position and weights with other coordinates; vertex
    // 4 repeats vertex 2's position on another bone; the last triangle collapses.
    MeshSkinnedVertex v[6] = {
        vertexAt(vec3(0, 0, 0), vec2(0, 0), 0), vertexAt(vec3(1, 0, 0), vec2(1, 0), 0),
        vertexAt(vec3(0, 1, 0), vec2(0, 1), 0), vertexAt(vec3(1, 0, 0), vec2(0.5f, 0), 0),
        vertexAt(vec3(0, 1, 0), vec2(0, 1), 1), vertexAt(vec3(1, 1, 0), vec2(1, 1), 0),
    };
    int indices[9] = {0, 1, 2, 3, 5, 4, 1, 3, 0};
    mesh.addSurface("seam", v, 6, indices, 9);
    ASSERT_EQ(mesh.getNumSurfacePoints(1), 5);
    ASSERT_EQ(mesh.getNumSurfaceTriangles(1), 2);
    const MeshSkinnedTriangle *t = mesh.getSurfaceTriangles(1);
    EXPECT_EQ(t[0].point[1], t[1].point[0]);
    EXPECT_NE(t[0].point[2], t[1].point[2]);
    EXPECT_EQ(t[1].vertex[2], 4);
}

TEST(MeshSkinnedGeometry, SegmentsEndingOnATriangleAndStalePoses) {
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 2);
    MeshSkinnedVertex v[3] = {vertexAt(vec3(0, 0, 0), vec2(0, 0), 0),
                              vertexAt(vec3(2, 0, 0), vec2(1, 0), 0),
                              vertexAt(vec3(0, 2, 0), vec2(0, 1), 0)};
    int indices[3] = {0, 1, 2};
    mesh.addSurface("flat", v, 3, indices, 3);
    int id = mesh.addInstance();
    vec3 p0(0.5f, 0.5f, 1.0f), p1(0.5f, 0.5f, 0.0f), point;
    vec4 plane, normal, texcoord;
    int triangle;
    EXPECT_EQ(mesh.getIntersection(p0, p1, 1, id), 1);
    EXPECT_EQ(mesh.getIntersection(p0, p1, point, plane, triangle, 1, id), 0);
    vec3 p2(0.5f, 0.5f, -1.0f);
    ASSERT_EQ(mesh.getIntersection(p0, p2, point, normal, texcoord, triangle, 1, id), 1);
    EXPECT_NEAR(point.z, 0.0f, 1e-6f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(texcoord.x, 0.25f, 1e-6f);
    EXPECT_NEAR(texcoord.y, 0.25f, 1e-6f);

    // Whole posed vertices per index: normalised normals and tangents, texture coordinates.
    MeshSkinnedVertex posed[3];
    mesh.getSkinnedVertices(posed, 1, id);
    for (int i = 0; i < 3; i++) {
        MeshVertex single;
        mesh.getSkinnedVertex(single, i, 1, id);
        EXPECT_EQ(posed[i].position, single.position);
        EXPECT_NEAR(length(posed[i].normal), 1.0f, 1e-6f);
        EXPECT_NEAR(length(vec3(posed[i].tangent)), 1.0f, 1e-6f);
        EXPECT_EQ(posed[i].tangent.w, mesh.getSurface(1).vertex[i].tangent.w);
        EXPECT_EQ(posed[i].texcoord, v[i].texcoord);
    }

    // Moving the root: the skinned vertex follows only after a query, the box after a bound
    // query, and a collision query makes the box tight to the posed points (a box grown by
    // one point first is 0.0002 wide).
    mat4 moved = translate(0.0f, 0.0f, 5.0f);
    mesh.setFrameBoneTransform(0, moved, id);
    MeshVertex before;
    mesh.getSkinnedVertex(before, 1, 1, id);
    EXPECT_EQ(before.position.z, 0.0f);
    const BoundBox &box = mesh.getBoundBox(id);
    EXPECT_GE(box.getMax().z, 5.0f);
    mesh.getSkinnedVertex(before, 1, 1, id);
    EXPECT_NEAR(before.position.z, 5.0f, 1e-6f);
    mesh.getSurfacePlanes(1, id);
    const BoundBox &tight = mesh.getSurfaceBoundBox(1, id);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(tight.getMin()[k], vec3(0.0f, 0.0f, 5.0f)[k], 2e-4f);
        EXPECT_NEAR(tight.getMax()[k], vec3(2.0f, 2.0f, 5.0f)[k], 2e-4f);
    }
    EXPECT_EQ(mesh.getIntersection(vec3(0.5f, 0.5f, 6.0f), vec3(0.5f, 0.5f, 4.0f), 1, id), 1);
}

// A sheet of 24 x 12 quads over two bones, hit once in the bind pose and again after its far
// half folds down: the hits follow the new pose.
TEST(MeshSkinnedGeometry, HitsFollowTheNextPose) {
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 2);
    constexpr int COLUMNS = 25, ROWS = 13;
    std::vector<MeshSkinnedVertex> v;
    for (int y = 0; y < ROWS; y++) {
        for (int x = 0; x < COLUMNS; x++) {
            float fx = 2.0f * float(x) / float(COLUMNS - 1);
            v.push_back(vertexAt(vec3(fx, float(y) / float(ROWS - 1), 0.0f), vec2(0, 0),
                                 fx > 1.0f ? 1 : 0));
        }
    }
    std::vector<int> indices;
    for (int y = 0; y + 1 < ROWS; y++) {
        for (int x = 0; x + 1 < COLUMNS; x++) {
            int i = y * COLUMNS + x;
            for (int k : {i, i + 1, i + COLUMNS + 1, i, i + COLUMNS + 1, i + COLUMNS})
                indices.push_back(k);
        }
    }
    mesh.addSurface("sheet", v.data(), int(v.size()), indices.data(), int(indices.size()));
    int id = mesh.addInstance();
    expectHitsMatchEmbree(mesh, 1, id);
    EXPECT_EQ(mesh.getIntersection(vec3(1.52f, 0.47f, 1.0f), vec3(1.52f, 0.47f, -1.0f), 1, id), 1);

    mesh.setBoneTransform(1, translate(1.0f, 0.0f, 0.0f) * rotateY(90.0f), id);
    EXPECT_EQ(mesh.getIntersection(vec3(1.52f, 0.47f, 1.0f), vec3(1.52f, 0.47f, -1.0f), 1, id), 0);
    // Folded one way or the other, the far half now stands across x = 1.
    auto across = [&](float z) {
        return mesh.getIntersection(vec3(0.5f, 0.47f, z), vec3(1.5f, 0.47f, z), 1, id);
    };
    EXPECT_EQ(across(-0.5f) + across(0.5f), 1);
    expectHitsMatchEmbree(mesh, 1, id);
}

}  // namespace
