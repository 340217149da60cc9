// Derived data of a mesh: merged points, triangle records and edge flags, the shape of the bound
// trees, dropping stale trees, welding against meshoptimizer and the triangle order's cache
// misses against meshoptimizer's analyser.
#include "tests/render/resources/MeshTestUtil.h"
#include "tests/support/MeshImporter.h"

#include "math/BoundFrustum.h"
#include "math/Intersection.h"
#include "math/Mat4.h"
#include "math/Transform.h"
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Exposes the tree over the surfaces.
class InspectedMesh : public Mesh {
public:
    const MeshBoundTree<int> *getTree() const { return tree.load(); }
};

std::vector<MeshVertex> unweld(const MeshSurface &s) {
    std::vector<MeshVertex> ret(s.num_indices);
    Mesh::unweld_vertices(ret.data(), s);
    return ret;
}

// A triangle list of count copies of one triangle.
std::vector<MeshVertex> coincidentTriangles(int count) {
    std::vector<MeshVertex> ret;
    for (int i = 0; i < count; i++) {
        ret.push_back(meshVertex(vec3(0, 0, 0), vec3(0, 0, 1)));
        ret.push_back(meshVertex(vec3(1, 0, 0), vec3(0, 0, 1)));
        ret.push_back(meshVertex(vec3(0, 1, 0), vec3(0, 0, 1)));
    }
    return ret;
}

// Indexed surface of separate triangles, each its own three vertices.
int addTriangles(Mesh &mesh, const std::vector<MeshVertex> &vertices) {
    std::vector<int> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = int(i);
    return mesh.addSurface("triangles", vertices.data(), int(vertices.size()), indices.data(),
                           int(indices.size()));
}

// The flag of every edge by its two positions (rounded), for the cube's named edges.
std::map<std::pair<std::string, std::string>, std::set<int>> edgeFlags(Mesh &mesh, int surface) {
    const vec4 *points = mesh.getSurfacePoints(surface);
    const MeshTriangle *triangles = mesh.getSurfaceTriangles(surface);
    auto name = [&](int p) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%g %g %g", points[p].x, points[p].y, points[p].z);
        return std::string(buf);
    };
    std::map<std::pair<std::string, std::string>, std::set<int>> ret;
    for (int i = 0; i < mesh.getNumSurfaceTriangles(surface); i++) {
        const MeshTriangle &t = triangles[i];
        for (int k = 0; k < 3; k++) {
            std::string a = name(t.point[(k + 1) % 3]), b = name(t.point[(k + 2) % 3]);
            ret[{std::min(a, b), std::max(a, b)}].insert(t.edge[k]);
        }
    }
    return ret;
}

/******************************************************************************\
*
* Points, triangles and edge flags
*
\******************************************************************************/

TEST(MeshTriangles, BoxWeldsTo24VerticesAndHullEdgesAreConvex) {
    Mesh mesh;
    ASSERT_EQ(mesh.addBoxSurface(vec3(2.0f, 4.0f, 6.0f)), 1);
    const MeshSurface &s = mesh.getSurface(0);
    EXPECT_STREQ(s.name, "box");
    EXPECT_EQ(s.num_vertex, 24);
    EXPECT_EQ(s.num_indices, 36);
    EXPECT_EQ(mesh.getNumSurfacePoints(0), 8);
    ASSERT_EQ(mesh.getNumSurfaceTriangles(0), 12);
    EXPECT_TRUE(mesh.getBoundBox().compare(BoundBox(vec3(-1, -2, -3), vec3(1, 2, 3))));

    auto flags = edgeFlags(mesh, 0);
    ASSERT_EQ(flags.size(), 18u); // 12 hull edges, 6 face diagonals
    int hull = 0, diagonals = 0;
    for (const auto &[edge, values] : flags) {
        ASSERT_EQ(values.size(), 1u) << edge.first << " - " << edge.second;
        // A hull edge changes two coordinates' signs by none: its ends differ in one axis.
        vec3 a, b;
        std::sscanf(edge.first.c_str(), "%f %f %f", &a.x, &a.y, &a.z);
        std::sscanf(edge.second.c_str(), "%f %f %f", &b.x, &b.y, &b.z);
        int differing = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        if (differing == 1) {
            EXPECT_EQ(*values.begin(), 1);
            hull++;
        } else {
            EXPECT_EQ(*values.begin(), 0);
            diagonals++;
        }
    }
    EXPECT_EQ(hull, 12);
    EXPECT_EQ(diagonals, 6);

    // Every triangle faces outwards.
    const MeshTriangle *triangles = mesh.getSurfaceTriangles(0);
    for (int i = 0; i < 12; i++) {
        const vec4 &plane = triangles[i].plane;
        EXPECT_NEAR(length(vec3(plane.x, plane.y, plane.z)), 1.0f, 1e-6f);
        EXPECT_LT(plane.w, 0.0f);
    }
}

TEST(MeshTriangles, FlatQuadJoinsWithFlagZeroAndOpenEdgesKeepOne) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    ASSERT_EQ(mesh.getNumSurfaceTriangles(0), 2);
    const MeshTriangle *t = mesh.getSurfaceTriangles(0);
    // Triangle (0, 1, 2) meets (0, 2, 3) on the edge 0-2: opposite corner 1 and corner 2.
    EXPECT_EQ(t[0].edge[0], 1);
    EXPECT_EQ(t[0].edge[1], 0);
    EXPECT_EQ(t[0].edge[2], 1);
    EXPECT_EQ(t[1].edge[0], 1);
    EXPECT_EQ(t[1].edge[1], 1);
    EXPECT_EQ(t[1].edge[2], 0);
    EXPECT_EQ(t[0].point[0], t[1].point[0]);

    Mesh single;
    std::vector<MeshVertex> one = coincidentTriangles(1);
    addTriangles(single, one);
    const MeshTriangle &open = single.getSurfaceTriangles(0)[0];
    EXPECT_EQ(open.edge[0] + open.edge[1] + open.edge[2], 3);
}

// A flat fan of 40 triangles around one point (more edges at the centre than a short list
// holds), and the same fan with its first triangle twice: a spoke between two neighbours in one
// plane is 0 in both and the rim is 1; the copy shares the first triangle's rim (0 in both) and
// is the third triangle on its two spokes, which keep 1 for it.
TEST(MeshTriangles, FanAroundOnePointFlagsItsSpokes) {
    constexpr int SPOKES = 40;
    std::vector<MeshVertex> vertices(SPOKES + 1);
    for (int i = 0; i < SPOKES; i++) {
        float a = float(i) * 6.2831853f / SPOKES;
        vertices[i + 1].position = vec3(std::cos(a), std::sin(a), 0.0f);
    }
    std::vector<int> indices;
    for (int i = 0; i < SPOKES; i++)
        indices.insert(indices.end(), {0, 1 + i, 1 + (i + 1) % SPOKES});
    for (int layers : {1, 2}) {
        std::vector<int> all = indices;
        if (layers == 2)
            all.insert(all.end(), indices.begin(), indices.begin() + 3);
        Mesh mesh;
        mesh.addSurface("fan", vertices.data(), int(vertices.size()), all.data(), int(all.size()));
        ASSERT_EQ(mesh.getNumSurfaceTriangles(0), int(all.size()) / 3);
        const MeshTriangle *t = mesh.getSurfaceTriangles(0);
        for (int i = 0; i < SPOKES; i++) {
            // Edge 0 is the rim (corners 1 and 2), edges 1 and 2 the spokes.
            EXPECT_EQ(t[i].edge[0], layers == 2 && i == 0 ? 0 : 1) << i;
            EXPECT_EQ(t[i].edge[1], 0) << i;
            EXPECT_EQ(t[i].edge[2], 0) << i;
        }
        if (layers == 2) {
            const MeshTriangle &copy = t[SPOKES];
            EXPECT_EQ(copy.edge[0], 0);
            EXPECT_EQ(copy.edge[1], 1);
            EXPECT_EQ(copy.edge[2], 1);
        }
    }
}

TEST(MeshTriangles, ConcaveFoldIsZeroAndConvexFoldIsOne) {
    struct Case {
        float z; // height of the far corner of the second triangle
        int flag;
    };
    for (Case c : {Case{1.0f, 0}, Case{-1.0f, 1}}) {
        Mesh mesh;
        std::vector<MeshVertex> v = {
            meshVertex(vec3(0, 0, 0), vec3(0, 0, 1)), meshVertex(vec3(1, 0, 0), vec3(0, 0, 1)),
            meshVertex(vec3(0, 1, 0), vec3(0, 0, 1)), meshVertex(vec3(1, 1, c.z), vec3(0, 0, 1)),
        };
        std::vector<int> indices = {0, 1, 2, 2, 1, 3};
        mesh.addSurface("fold", v.data(), 4, indices.data(), 6);
        const MeshTriangle *t = mesh.getSurfaceTriangles(0);
        EXPECT_EQ(t[0].edge[0], c.flag) << c.z; // edge 1-2
        EXPECT_EQ(t[1].edge[2], c.flag) << c.z; // edge 2-1
    }
}

TEST(MeshTriangles, CollapsedTrianglesLeavePointsButNoRecords) {
    Mesh mesh;
    std::vector<MeshVertex> v = {
        meshVertex(vec3(0, 0, 0), vec3(0, 0, 1)), meshVertex(vec3(0, 0, 0.0000005f), vec3(0, 0, 1)),
        meshVertex(vec3(1, 0, 0), vec3(0, 0, 1)), meshVertex(vec3(2, 0, 0), vec3(0, 0, 1)),
        meshVertex(vec3(2, 0, 0), vec3(0, 0, 1)), meshVertex(vec3(3, 3, 3), vec3(0, 0, 1)),
    };
    addTriangles(mesh, v);
    EXPECT_EQ(mesh.getNumSurfacePoints(0), 4);
    EXPECT_EQ(mesh.getNumSurfaceTriangles(0), 0);
    Vector<const MeshTriangle *> found;
    EXPECT_EQ(mesh.getTriangles(BoundBox(vec3(-10.0f), vec3(10.0f)), found, 0), 0);
    EXPECT_EQ(mesh.getIntersection(vec3(0.5f, -1, 0), vec3(0.5f, 1, 0), 0), 0);
    EXPECT_EQ(found.size(), 0);
}

TEST(MeshTriangles, SurfaceWithoutVerticesHasNoDerivedData) {
    Mesh mesh;
    mesh.addSurface("empty", nullptr, 0, nullptr, 0);
    EXPECT_EQ(mesh.getNumSurfacePoints(0), 0);
    EXPECT_EQ(mesh.getSurfacePoints(0), nullptr);
    EXPECT_EQ(mesh.getNumSurfaceTriangles(0), 0);
    Vector<const MeshTriangle *> found;
    EXPECT_EQ(mesh.getTriangles(vec3(-1.0f), vec3(1.0f), found, 0), 0);
    EXPECT_EQ(mesh.getSurface(0).tree, nullptr);
}

/******************************************************************************\
*
* Tree shapes
*
\******************************************************************************/

TEST(MeshTree, EightTrianglesMakeOneLeafAndNineAlwaysSplit) {
    for (int count : {8, 9}) {
        Mesh mesh;
        std::vector<MeshVertex> v = coincidentTriangles(count);
        // One triangle larger than the others: the one that moves out when nothing separates.
        v[4 * 3 + 1].position = vec3(2, 0, 0);
        addTriangles(mesh, v);
        Vector<const MeshTriangle *> found;
        ASSERT_EQ(mesh.getTriangles(BoundBox(vec3(-1.0f), vec3(3.0f)), found, 0), 1);
        EXPECT_EQ(found.size(), count);
        const MeshBoundTree<const MeshTriangle *> *tree = mesh.getSurface(0).tree;
        ASSERT_NE(tree, nullptr);
        if (count == 8) {
            ASSERT_EQ(tree->nodes.size(), 1);
            EXPECT_EQ(tree->nodes[0].left, -1);
            EXPECT_EQ(tree->nodes[0].end - tree->nodes[0].begin, 8);
            continue;
        }
        ASSERT_EQ(tree->nodes.size(), 3);
        const MeshBoundNode &root = tree->nodes[0];
        EXPECT_EQ(root.left, 1);
        EXPECT_EQ(root.right, 2);
        int sizes[2] = {tree->nodes[1].end - tree->nodes[1].begin,
                        tree->nodes[2].end - tree->nodes[2].begin};
        EXPECT_EQ(sizes[0] + sizes[1], 9);
        const MeshBoundNode &single = sizes[0] == 1 ? tree->nodes[1] : tree->nodes[2];
        ASSERT_EQ(single.end - single.begin, 1);
        EXPECT_EQ(tree->leaves[single.begin], &mesh.getSurfaceTriangles(0)[4]);
    }
}

// Leaves hold at most 8 triangles, each triangle exactly once, in pre-order; boxes nest (up to
// the 1e-4 margin around the first point of each box).
void expectSoundTree(const MeshBoundTree<const MeshTriangle *> &tree, int num_triangles) {
    std::vector<int> seen(num_triangles, 0);
    int next_leaf = 0;
    for (int i = 0; i < tree.nodes.size(); i++) {
        const MeshBoundNode &node = tree.nodes[i];
        if (node.left == -1) {
            ASSERT_LE(node.end - node.begin, 8);
            ASSERT_EQ(node.begin, next_leaf); // leaves contiguous in pre-order
            next_leaf = node.end;
            continue;
        }
        ASSERT_EQ(node.left, i + 1); // pre-order: the left child follows its parent
        ASSERT_GT(node.right, node.left);
        for (int child : {node.left, node.right}) {
            const BoundBox &c = tree.nodes[child].box;
            for (int k = 0; k < 3; k++) {
                ASSERT_LE(node.box.getMin()[k], c.getMin()[k] + 2e-4f);
                ASSERT_GE(node.box.getMax()[k], c.getMax()[k] - 2e-4f);
            }
        }
    }
    EXPECT_EQ(next_leaf, num_triangles);
    EXPECT_EQ(tree.leaves.size(), num_triangles);
}

TEST(MeshTree, ImportedSurfaceTreesAreSound) {
    Mesh mesh;
    ASSERT_GT(MeshImporter(MODELS + "OBJ/WusonOBJ.obj").addSurfaces(mesh), 0);
    Vector<const MeshTriangle *> found;
    mesh.getTriangles(mesh.getBoundBox(), found, 0);
    EXPECT_EQ(found.size(), mesh.getNumSurfaceTriangles(0));
    expectSoundTree(*mesh.getSurface(0).tree, mesh.getNumSurfaceTriangles(0));
}

// The surface tree built the plain way, recursively, node by node: centre split on the most
// even axis, and the largest-perimeter triangle moved when no axis separates.
struct ReferenceTree {
    std::vector<MeshBoundNode> nodes;
    std::vector<const MeshTriangle *> leaves;
    const vec4 *points;

    vec3 point(const MeshTriangle *t, int k) const {
        const vec4 &p = points[t->point[k]];
        return vec3(p.x, p.y, p.z);
    }

    int build(const std::vector<const MeshTriangle *> &items) {
        int index = int(nodes.size());
        nodes.emplace_back();
        MeshBoundNode node;
        for (const MeshTriangle *t : items) {
            for (int k = 0; k < 3; k++)
                node.box.expand(point(t, k));
        }
        if (items.size() <= 8) {
            node.begin = int(leaves.size());
            leaves.insert(leaves.end(), items.begin(), items.end());
            node.end = int(leaves.size());
            nodes[index] = node;
            return index;
        }
        vec3 centre = (node.box.getMin() + node.box.getMax()) * 0.5f;
        auto left_of = [&](const MeshTriangle *t, int axis) {
            return point(t, 0)[axis] + point(t, 1)[axis] + point(t, 2)[axis] < 3.0f * centre[axis];
        };
        int best = 1000000;
        for (int axis = 0; axis < 3; axis++) {
            int left = int(std::count_if(items.begin(), items.end(),
                                         [&](const MeshTriangle *t) { return left_of(t, axis); }));
            int diff = std::abs(left - (int(items.size()) - left));
            if (diff < best) {
                best = diff;
                node.axis = axis;
                node.position = centre[axis];
            }
        }
        std::vector<const MeshTriangle *> left, right;
        for (const MeshTriangle *t : items)
            (left_of(t, node.axis) ? left : right).push_back(t);
        if (left.empty() || right.empty()) {
            std::vector<const MeshTriangle *> &full = left.empty() ? right : left;
            auto largest = full.begin();
            float best_perimeter = -1e9f;
            for (auto it = full.begin(); it != full.end(); ++it) {
                vec3 p0 = point(*it, 0), p1 = point(*it, 1), p2 = point(*it, 2);
                float p = length(p1 - p0) + length(p2 - p1) + length(p0 - p2);
                if (p > best_perimeter) {
                    best_perimeter = p;
                    largest = it;
                }
            }
            (left.empty() ? left : right).push_back(*largest);
            full.erase(largest);
        }
        nodes[index] = node;
        int l = build(left);
        int r = build(right);
        nodes[index].left = l;
        nodes[index].right = r;
        return index;
    }
};

// Triangles around one centroid with random shapes (every node a move of one triangle), the
// same mixed with scattered ones, and a sample model.
TEST(MeshTree, TreesMatchTheNodeByNodeBuild) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto around = [&](vec3 centre, std::vector<MeshVertex> &out) {
        float angle = unit(random) * 3.0f, size = 0.1f + std::fabs(unit(random));
        vec3 d0(std::cos(angle) * size, std::sin(angle) * size, unit(random) * size);
        vec3 d1(std::cos(angle + 2) * size, std::sin(angle + 2) * size, unit(random) * size);
        for (vec3 d : {d0, d1, -(d0 + d1)})
            out.push_back(meshVertex(centre + d, vec3(0, 0, 1)));
    };
    std::vector<MeshVertex> shared, mixed;
    for (int i = 0; i < 300; i++) {
        around(vec3(1, 2, 3), shared);
        around(i % 3 ? vec3(unit(random), unit(random), unit(random)) * 5.0f : vec3(0.0f), mixed);
    }
    Mesh meshes[3];
    addTriangles(meshes[0], shared);
    addTriangles(meshes[1], mixed);
    MeshImporter(MODELS + "OBJ/WusonOBJ.obj").addSurfaces(meshes[2]);
    for (Mesh &mesh : meshes) {
        Vector<const MeshTriangle *> found;
        mesh.getTriangles(mesh.getBoundBox(), found, 0);
        const MeshBoundTree<const MeshTriangle *> &tree = *mesh.getSurface(0).tree;
        ReferenceTree reference;
        reference.points = mesh.getSurfacePoints(0);
        std::vector<const MeshTriangle *> all;
        for (int i = 0; i < mesh.getNumSurfaceTriangles(0); i++)
            all.push_back(&mesh.getSurfaceTriangles(0)[i]);
        reference.build(all);
        ASSERT_EQ(size_t(tree.nodes.size()), reference.nodes.size());
        for (size_t i = 0; i < reference.nodes.size(); i++) {
            const MeshBoundNode &a = tree.nodes[int(i)], &b = reference.nodes[i];
            ASSERT_TRUE(a.left == b.left && a.right == b.right && a.begin == b.begin &&
                        a.end == b.end && a.axis == b.axis && a.position == b.position &&
                        a.box.getMin() == b.box.getMin() && a.box.getMax() == b.box.getMax())
                << i;
        }
        EXPECT_TRUE(std::equal(tree.leaves.begin(), tree.leaves.end(), reference.leaves.begin()));
    }
}

// A chain of one-triangle splits as deep as the surface is large: built without recursion on a
// thread whose stack would not hold a recursive build, and in time that grows with the chain's
// length times its logarithm rather than its square.
TEST(MeshTree, DegenerateSurfaceBuildsOnASmallStack) {
    constexpr int COUNT = 100000;
    Mesh mesh;
    addTriangles(mesh, coincidentTriangles(COUNT));
    struct Job {
        Mesh *mesh;
        int found = 0;
    } job{&mesh};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *arg) -> void * {
                      Job &job = *static_cast<Job *>(arg);
                      Vector<const MeshTriangle *> found;
                      job.mesh->getTriangles(BoundBox(vec3(-1.0f), vec3(2.0f)), found, 0);
                      job.found = found.size();
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.found, COUNT);
    EXPECT_GT(mesh.getSurface(0).tree->nodes.size(), COUNT / 8);
}

TEST(MeshTree, OneSurfaceNeedsNoMeshTreeAndCoincidentSurfacesShareALeaf) {
    InspectedMesh mesh;
    Quad().addTo(mesh, "a");
    Vector<int> found;
    EXPECT_EQ(mesh.getSurfaces(BoundBox(vec3(-1.0f), vec3(2.0f)), found), 1);
    EXPECT_EQ(mesh.getSurfaces(vec3(0.5f, 0.5f, -1.0f), vec3(0.5f, 0.5f, 1.0f), found), 1);
    EXPECT_EQ(mesh.getTree(), nullptr);

    Quad().addTo(mesh, "b");
    EXPECT_EQ(mesh.getSurfaces(BoundBox(vec3(-1.0f), vec3(2.0f)), found), 1);
    EXPECT_EQ(found.size(), 2);
    ASSERT_NE(mesh.getTree(), nullptr);
    ASSERT_EQ(mesh.getTree()->nodes.size(), 1);
    EXPECT_EQ(mesh.getTree()->leaves.size(), 2);
}

TEST(MeshTree, InvalidVolumesFindNothing) {
    Mesh mesh;
    mesh.addBoxSurface(vec3(1.0f));
    mesh.addBoxSurface(vec3(2.0f));
    Vector<int> surfaces;
    surfaces.append(7);
    Vector<const MeshTriangle *> triangles;
    triangles.append(nullptr);
    EXPECT_EQ(mesh.getSurfaces(BoundBox(), surfaces), 0);
    EXPECT_EQ(mesh.getSurfaces(BoundSphere(vec3(0.0f), 0.0f), surfaces), 0);
    EXPECT_EQ(mesh.getSurfaces(BoundFrustum(), surfaces), 0);
    EXPECT_EQ(mesh.getTriangles(BoundBox(), triangles, 0), 0);
    EXPECT_EQ(mesh.getTriangles(BoundSphere(vec3(0.0f), -1.0f), triangles, 0), 0);
    EXPECT_EQ(mesh.getTriangles(BoundFrustum(), triangles, 0), 0);
    EXPECT_EQ(surfaces.size(), 0);
    EXPECT_EQ(triangles.size(), 0);
}

/******************************************************************************\
*
* Changing surfaces drops stale trees
*
\******************************************************************************/

TEST(MeshTree, TransformedSurfaceIsFoundWhereItMoved) {
    InspectedMesh mesh;
    mesh.addBoxSurface(vec3(1.0f));
    mesh.addBoxSurface(vec3(1.0f));
    Vector<int> surfaces;
    Vector<const MeshTriangle *> triangles;
    const vec3 p0(10.0f, 0.0f, -5.0f), p1(10.0f, 0.0f, 5.0f);
    EXPECT_EQ(mesh.getSurfaces(p0, p1, surfaces), 0);
    EXPECT_EQ(mesh.getTriangles(p0, p1, triangles, 1), 0);

    mat4 m;
    m.setIdentity();
    m.setColumn3(3, vec3(10.0f, 0.0f, 0.0f));
    mesh.setSurfaceTransform(m, 1);
    ASSERT_EQ(mesh.getSurfaces(p0, p1, surfaces), 1);
    EXPECT_EQ(surfaces.size(), 1);
    EXPECT_EQ(surfaces[0], 1);
    EXPECT_EQ(mesh.getTriangles(p0, p1, triangles, 1), 1);
    vec3 point;
    vec4 plane;
    int triangle;
    ASSERT_EQ(mesh.getIntersection(p0, p1, point, plane, triangle, 1), 1);
    EXPECT_NEAR(point.z, -0.5f, 1e-6f);
}

TEST(MeshTree, MergedSurfaceAndAppendedSurfaceAreFound) {
    Mesh far_box;
    far_box.addBoxSurface(vec3(1.0f));
    mat4 m;
    m.setIdentity();
    m.setColumn3(3, vec3(0.0f, 20.0f, 0.0f));
    far_box.setSurfaceTransform(m, 0);

    Mesh mesh;
    mesh.addBoxSurface(vec3(1.0f));
    mesh.addBoxSurface(vec3(2.0f));
    const vec3 p0(0.0f, 20.0f, -5.0f), p1(0.0f, 20.0f, 5.0f);
    Vector<int> surfaces;
    EXPECT_EQ(mesh.getSurfaces(p0, p1, surfaces), 0);
    EXPECT_EQ(mesh.getIntersection(p0, p1, 0), 0);

    mesh.addMeshSurface(0, &far_box, 0);
    ASSERT_EQ(mesh.getSurfaces(p0, p1, surfaces), 1);
    EXPECT_EQ(surfaces[0], 0);
    EXPECT_EQ(mesh.getIntersection(p0, p1, 0), 1);

    mesh.addMeshSurface("far", &far_box, 0);
    ASSERT_EQ(mesh.getSurfaces(p0, p1, surfaces), 1);
    EXPECT_EQ(surfaces.size(), 2);
}

/******************************************************************************\
*
* Segment hits
*
\******************************************************************************/

TEST(MeshIntersection, NearestHitAndItsInterpolatedAttributes) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    vec3 point, normal;
    vec4 plane, texcoord;
    int triangle = -1;
    ASSERT_EQ(mesh.getIntersection(vec3(0.25f, 0.75f, 1.0f), vec3(0.25f, 0.75f, -1.0f), point,
                                   normal, texcoord, triangle, 0),
              1);
    EXPECT_NEAR(point.x, 0.25f, 1e-6f);
    EXPECT_NEAR(point.y, 0.75f, 1e-6f);
    EXPECT_NEAR(point.z, 0.0f, 1e-6f);
    EXPECT_EQ(triangle, 1);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(texcoord.x, 0.25f, 1e-6f);
    EXPECT_NEAR(texcoord.y, 0.75f, 1e-6f);

    // From below as well: the test is two-sided.
    ASSERT_EQ(mesh.getIntersection(vec3(0.5f, 0.25f, -1.0f), vec3(0.5f, 0.25f, 3.0f), point,
                                   plane, triangle, 0),
              1);
    EXPECT_EQ(triangle, 0);
    EXPECT_NEAR(plane.z, 1.0f, 1e-6f);
    EXPECT_EQ(mesh.getIntersection(vec3(2.0f, 2.0f, -1.0f), vec3(2.0f, 2.0f, 1.0f), 0), 0);
}

TEST(MeshIntersection, HitExactlyAtTheEndWritesButReturnsZero) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    vec3 point(9.0f);
    vec4 plane;
    int triangle = -1;
    EXPECT_EQ(mesh.getIntersection(vec3(0.5f, 0.25f, 1.0f), vec3(0.5f, 0.25f, 0.0f), point, plane,
                                   triangle, 0),
              0);
    EXPECT_EQ(triangle, 0);
    EXPECT_NEAR(point.z, 0.0f, 1e-6f);
    EXPECT_EQ(mesh.getIntersection(vec3(0.5f, 0.25f, 1.0f), vec3(0.5f, 0.25f, 0.0f), 0), 1);
}

// A rolling height field of side x side cells, and, when far is set, one more triangle with a
// corner at infinity, which leaves the surface's tree with an unbounded box.
int addRollingField(Mesh &mesh, int side, bool far) {
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++)
            vertices.push_back(meshVertex(
                vec3(float(x), float(y), std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.9f)),
                vec3(0.0f, 0.0f, 1.0f)));
    }
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            int i = y * (side + 1) + x;
            indices.insert(indices.end(), {i, i + 1, i + side + 2, i, i + side + 2, i + side + 1});
        }
    }
    if (far) {
        int first = int(vertices.size());
        for (vec3 p :
             {vec3(50.0f, 0.0f, 0.0f), vec3(INFINITY, 1.0f, 0.0f), vec3(50.0f, 2.0f, 0.0f)})
            vertices.push_back(meshVertex(p, vec3(0.0f, 0.0f, 1.0f)));
        indices.insert(indices.end(), {first, first + 1, first + 2});
    }
    return mesh.addSurface(far ? "far field" : "field", vertices.data(), int(vertices.size()),
                           indices.data(), int(indices.size()));
}

// The nearest hit is the smallest fraction that any triangle of the surface gives, each
// tested one by one with the plane rule and rayTriangleIntersection, bit for bit, whether the
// tree's boxes are all bounded or not; the any-hit form answers whether there is one.
TEST(MeshIntersection, NearestHitIsTheSmallestFractionOfAnyTriangle) {
    Mesh mesh;
    addRollingField(mesh, 12, false);
    addRollingField(mesh, 12, true);
    mesh.addSphereSurface(4.0f, 10, 14);
    mesh.setSurfaceTransform(translate(vec3(6.0f, 6.0f, 0.0f)), 2);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-1.0f, 13.0f), lean(-3.0f, 3.0f);
    for (int surface = 0; surface < mesh.getNumSurfaces(); surface++) {
        const MeshSurface &s = mesh.getSurface(surface);
        const MeshTriangle *triangles = mesh.getSurfaceTriangles(surface);
        int num = mesh.getNumSurfaceTriangles(surface);
        for (int i = 0; i < 1000; i++) {
            vec3 p0(place(random), place(random), 5.0f);
            vec3 p1 = i % 3 ? p0 + vec3(lean(random), lean(random), -10.0f)
                            : vec3(place(random), place(random), place(random) - 6.0f);
            vec3 d = p1 - p0;
            float nearest = INFINITY;
            for (int k = 0; k < num; k++) {
                const MeshTriangle &t = triangles[k];
                vec3 n = xyz(t.plane);
                float den = dot(n, d), num_k = -(dot(n, p0) + t.plane.w);
                bool within =
                    den > 0.0f ? 0.0f <= num_k && num_k <= den : den <= num_k && num_k <= 0.0f;
                if (within &&
                    rayTriangleIntersection(p0, d, xyz(s.points[t.point[0]]),
                                            xyz(s.points[t.point[1]]), xyz(s.points[t.point[2]])))
                    nearest = std::min(nearest, num_k / den);
            }
            vec3 point;
            vec4 plane;
            int triangle = -1;
            int hit = mesh.getIntersection(p0, p1, point, plane, triangle, surface);
            ASSERT_EQ(mesh.getIntersection(p0, p1, surface), nearest <= 1.0f)
                << surface << " " << i;
            ASSERT_EQ(hit, nearest < 1.0f) << surface << " " << i;
            if (nearest > 1.0f)
                continue;
            ASSERT_GE(triangle, 0);
            const MeshTriangle &t = triangles[triangle];
            EXPECT_EQ(-(dot(xyz(t.plane), p0) + t.plane.w) / dot(xyz(t.plane), d), nearest);
            EXPECT_EQ(point, p0 + d * nearest) << surface << " " << i;
            EXPECT_EQ(plane, t.plane);
        }
    }
    // The bounded trees take the slab test of finite boxes, the other the general one.
    EXPECT_NE(mesh.getSurface(0).tree->records[0].hi[0][3], 0.0f);
    EXPECT_EQ(mesh.getSurface(1).tree->records[0].hi[0][3], 0.0f);
}

TEST(MeshIntersection, NearestOfStackedBoxesIsTheOuterOne) {
    Mesh mesh;
    mesh.addBoxSurface(vec3(2.0f));
    mesh.addMeshSurface(0, &mesh, 0);
    Mesh inner;
    inner.addBoxSurface(vec3(1.0f));
    mesh.addMeshSurface(0, &inner, 0);
    vec3 point;
    vec4 plane;
    int triangle;
    ASSERT_EQ(mesh.getIntersection(vec3(0.1f, 0.2f, 5.0f), vec3(0.1f, 0.2f, -5.0f), point, plane,
                                   triangle, 0),
              1);
    EXPECT_NEAR(point.z, 1.0f, 1e-6f);
    ASSERT_EQ(mesh.getIntersection(vec3(0.1f, 0.2f, 0.0f), vec3(0.1f, 0.2f, -5.0f), point, plane,
                                   triangle, 0),
              1);
    EXPECT_NEAR(point.z, -0.5f, 1e-6f);
}

/******************************************************************************\
*
* Welding and triangle order
*
\******************************************************************************/

// Points merged as the surfaces' points are (x, y, z within 1e-6, greater first), by keys and
// by the sort: where the keyed merge applies it gives the sort's uniques, order and remap.
struct KeyedCase {
    const char *name;
    std::vector<vec4> points;
    bool keyed;
};

int comparePointsTolerant(const vec4 &a, const vec4 &b) {
    for (int k = 0; k < 3; k++) {
        float d = a[k] - b[k];
        if (d > 1e-6f || d < -1e-6f)
            return d > 0.0f ? 1 : -1;
    }
    return 0;
}

std::vector<vec4> latticePoints(float spacing, int seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(-20, 20);
    std::vector<vec4> points;
    for (int i = 0; i < 3000; i++)
        points.push_back(vec4(cell(random) * spacing, cell(random) * spacing * 1.5f,
                              float(cell(random) % 3) * spacing, 1.0f));
    return points;
}

TEST(VertexMergerKeyed, GivesTheSortedMergeWhereverItApplies) {
    std::vector<KeyedCase> cases = {
        {"exact duplicates on a lattice", latticePoints(1.0f, 1), true},
        {"duplicates 2e-6 apart and more", latticePoints(2e-6f, 2), true},
        {"signed zeros and infinities",
         {vec4(0.0f, 1.0f, 2.0f, 1.0f), vec4(INFINITY, 1.0f, 2.0f, 1.0f),
          vec4(0.0f, -INFINITY, 2.0f, 1.0f), vec4(INFINITY, 1.0f, 2.0f, 1.0f),
          vec4(-0.0f, 1.0f, 2.0f, 1.0f)},
         false},
        {"values within the tolerance", latticePoints(5e-7f, 3), false},
        {"a NaN", {vec4(NAN, 0.0f, 0.0f, 1.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f)}, false},
        // Next to each other in the exact order every pair is decided at z, beyond the
        // tolerance; the first and the last are decided at y the other way.
        {"a chain decided at a later field",
         {vec4(1.0000008f, 1.0f, 9.0f, 1.0f), vec4(1.0000004f, 1.0000006f, 8.0f, 1.0f),
          vec4(1.0f, 1.0000012f, 7.0f, 1.0f)},
         false},
    };
    for (const KeyedCase &c : cases) {
        const std::vector<vec4> &points = c.points;
        VertexMerger keyed;
        std::vector<int> first;
        auto values = [&](int i) {
            return std::array<float, 3>{points[i].x, points[i].y, points[i].z};
        };
        int applied = keyed.mergeFloats<3>(int(points.size()), values, 1e-6f,
                                           [](int, int) { return true; }, first);
        EXPECT_EQ(applied, int(c.keyed)) << c.name;
        std::vector<vec4> sorted = points;
        VertexMerger merger;
        merger.merge(sorted.data(), int(sorted.size()), comparePointsTolerant);
        if (!applied)
            continue;
        ASSERT_EQ(keyed.num_unique, merger.num_unique) << c.name;
        EXPECT_EQ(keyed.remap, merger.remap) << c.name;
        for (int k = 0; k < keyed.num_unique; k++)
            ASSERT_EQ(std::memcmp(&points[first[k]], &sorted[k], sizeof(vec4)), 0) << c.name;
    }
}

// Vertex keys as meshoptimizer compares them: the bytes of position, normal, texcoords.
struct WeldKey {
    float values[10];
};

size_t meshoptUnique(const std::vector<MeshVertex> &vertices) {
    std::vector<WeldKey> keys(vertices.size());
    for (size_t i = 0; i < vertices.size(); i++) {
        const MeshVertex &v = vertices[i];
        keys[i] = {{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                    v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w}};
    }
    std::vector<unsigned> remap(vertices.size());
    return meshopt_generateVertexRemap(remap.data(), nullptr, vertices.size(), keys.data(),
                                       keys.size(), sizeof(WeldKey));
}

float acmr(const MeshSurface &s, const int *indices) {
    std::vector<unsigned> u(indices, indices + s.num_indices);
    return meshopt_analyzeVertexCache(u.data(), u.size(), s.num_vertex, 12, 0, 0).acmr;
}

struct GeometryModelCase {
    const char *path;
};

class MeshWeldModels : public testing::TestWithParam<GeometryModelCase> {};

// The model's triangles that face up (within 26 degrees), mapped from above (u and v along x and y in both sets,
// scaled so that no triangle's texture area falls below the tangent's threshold): every welded
// vertex then has triangle tangents of one direction and handedness, so that exact duplicates
// of position, normal and texture coordinates are the only vertices that merge.
std::vector<MeshVertex> mappedFromAbove(const MeshSurface &s) {
    vec3 size = s.bound_box.getMax() - s.bound_box.getMin();
    float scale = 1000.0f / std::max(size.x, size.y);
    std::vector<MeshVertex> ret;
    for (int i = 0; i + 2 < s.num_indices; i += 3) {
        const vec3 &p0 = s.vertex[s.indices[i]].position;
        vec3 n = normalize(cross(s.vertex[s.indices[i + 1]].position - p0,
                                 s.vertex[s.indices[i + 2]].position - p0));
        if (n.z < 0.9f)
            continue;
        for (int k = 0; k < 3; k++) {
            MeshVertex v = s.vertex[s.indices[i + k]];
            vec3 p = v.position * scale;
            v.texcoord = vec4(p.x, p.y, p.x, p.y);
            ret.push_back(v);
        }
    }
    return ret;
}

TEST_P(MeshWeldModels, ExactDuplicatesWeldToMeshoptimizersCount) {
    Mesh source;
    ASSERT_GT(MeshImporter(MODELS + GetParam().path).addSurfaces(source), 0);
    int welded_surfaces = 0;
    for (int i = 0; i < source.getNumSurfaces(); i++) {
        std::vector<MeshVertex> list = mappedFromAbove(source.getSurface(i));
        if (list.empty())
            continue;
        Mesh welded;
        welded.addSurface("welded", list.data(), int(list.size()), 0);
        const MeshSurface &s = welded.getSurface(0);
        EXPECT_EQ(size_t(s.num_vertex), meshoptUnique(list)) << i;
        ASSERT_EQ(s.num_indices, int(list.size()));
        // The indices give back the list (tangents aside).
        for (int k = 0; k < s.num_indices; k++) {
            ASSERT_EQ(s.vertex[s.indices[k]].position, list[k].position) << k;
            ASSERT_EQ(s.vertex[s.indices[k]].texcoord, list[k].texcoord) << k;
        }
        welded_surfaces++;
    }
    EXPECT_GT(welded_surfaces, 0);
}

// The model in its file's triangle order (assimp's own cache optimisation left out).
TEST_P(MeshWeldModels, OptimizedOrderNeverRaisesCacheMisses) {
    Mesh source;
    MeshImporter importer(MODELS + GetParam().path,
                          MeshImporter::DEFAULT_FLAGS & ~aiProcess_ImproveCacheLocality);
    ASSERT_GT(importer.addSurfaces(source), 0);
    for (int i = 0; i < source.getNumSurfaces(); i++) {
        const MeshSurface &s = source.getSurface(i);
        std::vector<int> indices(s.indices, s.indices + s.num_indices);
        ASSERT_EQ(Mesh::optimize_indices(s.vertex, s.num_vertex, indices.data(), s.num_indices,
                                         nullptr, 0, 12),
                  1);
        EXPECT_LE(acmr(s, indices.data()), acmr(s, s.indices)) << i << " " << s.num_indices;
        // The same triangles, whole.
        std::multiset<std::vector<int>> before, after;
        for (int t = 0; t < s.num_indices; t += 3) {
            before.insert({s.indices[t], s.indices[t + 1], s.indices[t + 2]});
            after.insert({indices[t], indices[t + 1], indices[t + 2]});
        }
        EXPECT_EQ(before, after) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, MeshWeldModels,
                         testing::Values(GeometryModelCase{"OBJ/WusonOBJ.obj"}, GeometryModelCase{"OBJ/spider.obj"},
                                         GeometryModelCase{"STL/sphereWithHole.stl"},
                                         GeometryModelCase{"PLY/cube_uv.ply"}),
                         [](const testing::TestParamInfo<GeometryModelCase> &info) {
                             std::string name = info.param.path;
                             for (char &c : name)
                                 c = std::isalnum((unsigned char)c) ? c : '_';
                             return name;
                         });

TEST(MeshOptimize, PrimitivesAreOrderedBetterThanTheirLists) {
    Mesh mesh;
    mesh.addSphereSurface(1.0f, 18, 36);
    const MeshSurface &s = mesh.getSurface(0);
    EXPECT_STREQ(s.name, "sphere");
    std::vector<MeshVertex> list = unweld(s);
    Mesh plain;
    plain.addSurface("plain", list.data(), int(list.size()), 0);
    EXPECT_EQ(plain.getSurface(0).num_vertex, s.num_vertex);
    EXPECT_LE(acmr(s, s.indices), acmr(plain.getSurface(0), plain.getSurface(0).indices));

    mesh.addDodecahedronSurface(1.0f);
    EXPECT_STREQ(mesh.getSurface(1).name, "dodecahedron");
    EXPECT_EQ(mesh.getSurface(1).num_indices, 108);
    EXPECT_EQ(mesh.getNumSurfacePoints(1), 20);
    EXPECT_EQ(mesh.getNumSurfaceTriangles(1), 36);
}

TEST(MeshOptimize, OneTriangleStaysAndReverseFlipsClusterOrder) {
    MeshVertex v[3] = {meshVertex(vec3(0, 0, 0), vec3(0, 0, 1)),
                       meshVertex(vec3(1, 0, 0), vec3(0, 0, 1)),
                       meshVertex(vec3(0, 1, 0), vec3(0, 0, 1))};
    int one[3] = {2, 0, 1};
    ASSERT_EQ(Mesh::optimize_indices(v, 3, one, 3, nullptr, 0, 12), 1);
    EXPECT_EQ(one[0], 2);
    EXPECT_EQ(one[1], 0);
    EXPECT_EQ(one[2], 1);

    // Two separate triangles facing +z, the first below the centre (key -1) and the second
    // above (key +1), are two clusters: largest key first, or last with reverse.
    MeshVertex two[6] = {
        meshVertex(vec3(0, 0, -1), vec3(0, 0, 1)), meshVertex(vec3(1, 0, -1), vec3(0, 0, 1)),
        meshVertex(vec3(0, 1, -1), vec3(0, 0, 1)), meshVertex(vec3(0, 0, 1), vec3(0, 0, 1)),
        meshVertex(vec3(1, 0, 1), vec3(0, 0, 1)),  meshVertex(vec3(0, 1, 1), vec3(0, 0, 1)),
    };
    const std::vector<int> below_first = {0, 1, 2, 3, 4, 5};
    const std::vector<int> above_first = {3, 4, 5, 0, 1, 2};
    for (int reverse : {0, 1}) {
        std::vector<int> indices = below_first;
        Mesh::optimize_indices(two, 6, indices.data(), 6, nullptr, reverse, 12);
        EXPECT_EQ(indices, reverse ? below_first : above_first) << reverse;
    }
}

TEST(MeshOptimize, ProgressCancelLeavesIndicesAsTheyWere) {
    Mesh mesh;
    mesh.addSphereSurface(1.0f, 18, 36);
    const MeshSurface &s = mesh.getSurface(0);
    std::vector<int> indices(s.indices, s.indices + s.num_indices);
    static std::vector<int> reported;
    reported.clear();
    EXPECT_EQ(Mesh::optimize_indices(s.vertex, s.num_vertex, indices.data(), s.num_indices,
                                     [](int percent) {
                                         reported.push_back(percent);
                                         return percent < 50 ? 1 : 0;
                                     },
                                     0, 12),
              0);
    EXPECT_EQ(indices, std::vector<int>(s.indices, s.indices + s.num_indices));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 50);
    for (size_t i = 1; i < reported.size(); i++)
        EXPECT_EQ(reported[i], reported[i - 1] + 1);

    reported.clear();
    EXPECT_EQ(Mesh::optimize_indices(s.vertex, s.num_vertex, indices.data(), s.num_indices,
                                     [](int percent) {
                                         reported.push_back(percent);
                                         return 1;
                                     },
                                     0, 12),
              1);
    EXPECT_EQ(reported.back(), 100);
}

} // namespace
