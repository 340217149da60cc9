// Editor picking: random segments through transformed meshes against Embree's nearest hit over
// the pickable triangles, the visualizer's handler boxes against numpy's slab test, and the
// cases that decide what can be picked.

#include "tests/editor/EditorWorldFixture.h"

#include "corelib/VectorStack.h"
#include "math/MathConstants.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "render/resources/Mesh.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/VisualizerScene.h"
#include "world/NodeDummy.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <cmath>
#include <memory>
#include <sstream>

namespace {

struct PickingHit {
    Node *node;
    vec3 point;
    vec4 normal;
    int surface;
};

class EditorPickingTest : public EditorWorldTest {
protected:
    ~EditorPickingTest() override { objects.clear(); }

    ObjectMesh *add(const char *name, Mesh *mesh, const mat4 &world) {
        objects.push_back(editorLitObject(name, mesh, world));
        return objects.back().get();
    }
    PickingHit pick(const vec3 &p0, const vec3 &p1, const Vector<Node *> &exclude = {}) {
        spatial.update();
        PickingHit hit{};
        hit.node = editor->getIntersection(p0, p1, exclude, hit.point, hit.normal, hit.surface);
        return hit;
    }

    WorldSpatial spatial;
    std::vector<std::unique_ptr<ObjectMesh>> objects;
};

vec3 pickingNormal(const vec3 &a, const vec3 &b, const vec3 &c) {
    return normalize(cross(b - a, c - a));
}

} // namespace

// The scene of EditorScene.h: every hit gives Embree's object, surface, point and the plane
// normal of the triangle hit over the pickable surfaces; every miss gives p1, a zero normal and
// -1. The surfaces that are disabled, refractive, deferred or hidden at their distance are
// looked through.
TEST_F(EditorPickingTest, NearestHitsMatchEmbreeOverThePickableTriangles) {
    EditorPickingScene scene;
    Random random(216);
    int hits = 0;
    for (int i = 0; i < 1000; i++) {
        auto [p0, p1] = scene.segment(random, i);
        PickingHit hit = pick(p0, p1);
        float t = 0.0f;
        int triangle = -1;
        unsigned geometry = 0;
        if (!scene.embree.intersect(p0, p1, t, triangle, geometry)) {
            EXPECT_EQ(hit.node, nullptr) << i;
            EXPECT_EQ(hit.point, p1) << i;
            EXPECT_EQ(hit.normal, vec4(0.0f)) << i;
            EXPECT_EQ(hit.surface, -1) << i;
            continue;
        }
        hits++;
        const EditorPickingScene::Geometry &g = scene.geometries[geometry];
        ASSERT_EQ(hit.node, g.object) << i;
        EXPECT_EQ(hit.surface, g.surface) << i;
        vec3 expected = p0 + (p1 - p0) * t;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(hit.point[k], expected[k], 1e-4f) << i;
        Mesh *mesh = g.object->getMesh();
        const MeshTriangle &tri = mesh->getSurfaceTriangles(g.surface)[triangle];
        const vec4 *points = mesh->getSurfacePoints(g.surface);
        const mat4 &world = g.object->getWorldTransform();
        vec3 corners[3];
        for (int k = 0; k < 3; k++) {
            const vec4 &p = points[tri.point[k]];
            corners[k] = world * vec3(p.x, p.y, p.z);
        }
        vec3 normal = pickingNormal(corners[0], corners[1], corners[2]);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(hit.normal[k], normal[k], 1e-5f) << i;
        EXPECT_EQ(hit.normal.w, 0.0f) << i;
    }
    EXPECT_GT(hits, 300);
}

// The rules, case by case, on a row of boxes along x.
TEST_F(EditorPickingTest, WhatCanBePicked) {
    Mesh *line = editorBoxes({{vec3(0.0f), vec3(1.0f)}, {vec3(0.0f), vec3(1.0f)},
                               {vec3(3.0f, 0.0f, 0.0f), vec3(1.0f)}});
    ObjectMesh *front = add("line", line, mat4_identity);
    ObjectMesh *back = add("line", nullptr, translate(6.0f, 0.0f, 0.0f));
    const vec3 p0(-5.0f, 0.1f, 0.2f), p1(20.0f, 0.1f, 0.2f);

    // Surfaces 0 and 1 of one object lie on each other: the first in order wins.
    PickingHit hit = pick(p0, p1);
    EXPECT_EQ(hit.node, front);
    EXPECT_EQ(hit.surface, 0);
    EXPECT_NEAR(hit.point.x, -0.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-6f);

    // Two objects in one place: the first the world's query lists wins.
    ObjectMesh *twin = add("line", nullptr, mat4_identity);
    spatial.update();
    VectorStack<Node *, 16> listed;
    WorldQueries(&spatial).getIntersectionObjects(p0, p1, listed);
    ASSERT_EQ(listed.size(), 3);
    Node *first = listed[0] == back ? listed[1] : listed[0];
    EXPECT_EQ(pick(p0, p1).node, first);
    twin->setEnabled(0);

    // Refraction only, or disabled: the segment goes on to the next surface or object.
    front->setMaterial("refractive", 0);
    front->setEnabled(0, 1);
    hit = pick(p0, p1);
    EXPECT_EQ(hit.node, front);
    EXPECT_EQ(hit.surface, 2);
    front->setEnabled(0, 2);
    hit = pick(p0, p1);
    EXPECT_EQ(hit.node, back);
    EXPECT_EQ(hit.surface, 0);

    // Hidden closer than 100 units: picked only from farther away.
    back->setMinVisibleDistance(100.0f, 0);
    back->setMinVisibleDistance(100.0f, 1);
    hit = pick(p0, p1);
    EXPECT_EQ(hit.node, back);
    EXPECT_EQ(hit.surface, 2);
    hit = pick(vec3(-500.0f, 0.1f, 0.2f), p1);
    EXPECT_EQ(hit.node, back);
    EXPECT_EQ(hit.surface, 0);

    // Excluded, the object is looked through; a segment that meets nothing answers its end.
    Vector<Node *> exclude;
    exclude.append(back);
    hit = pick(p0, p1, exclude);
    EXPECT_EQ(hit.node, nullptr);
    EXPECT_EQ(hit.point, p1);
    EXPECT_EQ(hit.normal, vec4(0.0f));
    EXPECT_EQ(hit.surface, -1);
    vec3 point;
    vec4 normal(1.0f);
    int surface = 7;
    EXPECT_EQ(editor->getIntersection(vec3(0.0f, 5.0f, 0.0f), vec3(1.0f, 5.0f, 0.0f), point,
                                      normal, surface),
              nullptr);
    EXPECT_EQ(point, vec3(1.0f, 5.0f, 0.0f));
    EXPECT_EQ(normal, vec4(0.0f));
    EXPECT_EQ(surface, -1);
}

/* Handler boxes drawn by the visualizer for dummies and for an object: numpy's slab test of each
 * segment against each box in its node's space, in drawing order, keeps the node in front of
 * p0 nearest to it. A handler answers its node's position with a zero normal and surface 0 for
 * an object, -1 for any other node; the exclusion list does not hide it.
 */
TEST_F(EditorPickingTest, HandlerBoxesMatchNumpysSlabTest) {
    VisualizerScene scene;
    std::vector<std::unique_ptr<NodeDummy>> dummies;
    Random random(8);
    std::vector<Node *> handlers;
    for (int i = 0; i < 12; i++) {
        dummies.push_back(std::make_unique<NodeDummy>());
        NodeDummy *node = dummies.back().get();
        node->setWorldTransform(
            translate(random.getFloat(-6, 6), random.getFloat(-6, 6), random.getFloat(-6, 6)) *
            rotate(vec3(random.getFloat(-1, 1), random.getFloat(-1, 1), 1.0f),
                   random.getFloat(0, 180)));
        handlers.push_back(node);
    }
    ObjectMesh *object = add("handled", editorBoxes({{vec3(0.0f), vec3(0.25f)}}),
                             translate(0.0f, 0.0f, 8.0f));
    object->setMaterial("deferred", 0);
    handlers.push_back(object);
    for (size_t i = 0; i < handlers.size(); i++)
        scene.visualizer.renderBoxHandler(handlers[i], vec3(1.0f + 0.25f * float(i % 4)),
                                          vec4(1.0f));
    scene.draw();
    ASSERT_EQ(scene.visualizer.getNumHandlers(), int(handlers.size()));

    std::ostringstream data;
    data.precision(9);
    for (int i = 0; i < scene.visualizer.getNumHandlers(); i++) {
        vec4 half;
        ASSERT_EQ(scene.visualizer.getHandler(i, half), handlers[size_t(i)]);
        const mat4 &w = handlers[size_t(i)]->getWorldTransform();
        data << "h";
        for (int k = 0; k < 16; k++)
            data << " " << w.mat[k];
        data << " " << half.x << " " << half.y << " " << half.z << "\n";
    }
    std::vector<std::pair<vec3, vec3>> segments;
    for (int i = 0; i < 500; i++) {
        vec3 p0(random.getFloat(-12, 12), random.getFloat(-12, 12), random.getFloat(-12, 12));
        vec3 p1(random.getFloat(-12, 12), random.getFloat(-12, 12), random.getFloat(-12, 12));
        segments.push_back({p0, p1});
        data << "s " << p0.x << " " << p0.y << " " << p0.z << " " << p1.x << " " << p1.y << " "
             << p1.z << "\n";
    }
    const char *script = R"(
import sys
import numpy as np
handlers, segments = [], []
for line in sys.stdin:
    f = line.split()
    v = np.array([float(x) for x in f[1:]], dtype=np.float64)
    if f[0] == 'h':
        handlers.append((v[:16].reshape(4, 4).T, v[16:19]))
    else:
        segments.append((v[:3], v[3:]))

def crosses(l0, l1, half):
    d = l1 - l0
    t0, t1 = 0.0, 1.0
    for k in range(3):
        if d[k] == 0.0:
            if abs(l0[k]) > half[k]:
                return False
            continue
        a, b = (-half[k] - l0[k]) / d[k], (half[k] - l0[k]) / d[k]
        t0, t1 = max(t0, min(a, b)), min(t1, max(a, b))
    return t0 <= t1

for p0, p1 in segments:
    point, found = p1, -1
    for i, (world, half) in enumerate(handlers):
        inverse = np.linalg.inv(world)
        l0 = (inverse @ np.append(p0, 1.0))[:3]
        l1 = (inverse @ np.append(point, 1.0))[:3]
        position = world[:3, 3]
        if (crosses(l0, l1, half) and np.dot(p1 - p0, position - p0) > 0 and
                np.dot(position - p0, position - p0) < np.dot(point - p0, point - p0)):
            point, found = position, i
    print(found)
)";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script}, {.input = data.str()});
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream expected(result.output);
    Vector<Node *> everything;
    for (Node *node : handlers)
        everything.append(node);
    int found = 0;
    for (size_t i = 0; i < segments.size(); i++) {
        int index = -2;
        expected >> index;
        const auto &[p0, p1] = segments[i];
        PickingHit hit = pick(p0, p1, everything);
        Node *node = index >= 0 ? handlers[size_t(index)] : nullptr;
        ASSERT_EQ(hit.node, node) << i;
        if (node == nullptr)
            continue;
        found++;
        EXPECT_EQ(hit.point, node->getWorldTransform().getColumn3(3)) << i;
        EXPECT_EQ(hit.normal, vec4(0.0f)) << i;
        EXPECT_EQ(hit.surface, node == object ? 0 : -1) << i;
    }
    EXPECT_GT(found, 50);

    // Behind p0, a crossed box is ignored; with the visualizer off no handler is picked.
    scene.visualizer.renderBoxHandler(handlers[0], vec3(1.0f), vec4(1.0f));
    scene.draw();
    ASSERT_EQ(scene.visualizer.getNumHandlers(), 1);
    vec3 position = handlers[0]->getWorldTransform().getColumn3(3);
    vec3 away = normalize(vec3(1.0f, 0.3f, 0.2f));
    EXPECT_EQ(pick(position + away * 0.1f, position + away * 30.0f).node, nullptr);
    EXPECT_EQ(pick(position - away * 30.0f, position + away * 0.01f).node, handlers[0]);
    scene.visualizer.setEnabled(0);
    EXPECT_EQ(pick(position - away * 30.0f, position + away * 0.01f).node, nullptr);
}
