// Tests of the objects that draw one mesh many times (the mesh cluster and the mesh clutter):
// a render without instancing, one draw per copy, over the null back end's mesh cache and a
// temporary folder of mesh files; and their segment hits compared with Embree's on the same
// instanced scene.

#pragma once

#include "tests/objects/ObjectFixture.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/EmbreeScene.h"

#include "math/Random.h"
#include "objects/MeshInstances.h"
#include "objects/RenderSurface.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class MeshCopiesRenderTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
        std::string pattern = testing::TempDir() + "velorin-mesh-copies-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        makeRender();
    }
    void TearDown() override {
        RenderFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    // A box mesh file of the size in the folder.
    std::string saveBox(const char *name, float size) {
        Mesh box;
        box.addBoxSurface(vec3(size));
        std::string path = root + name;
        EXPECT_EQ(box.save(path.c_str()), 1) << path;
        return path;
    }
    void setView(const mat4 &projection, const mat4 &modelview) {
        render->getRenderer()->setProjection(projection);
        render->getRenderer()->setModelview(modelview);
    }
    // The draws one hook call on the record adds; the record after it must come back.
    template <class Hook>
    int draws(Hook hook) {
        RenderSurface after;
        record.next = &after;
        int before = render->getNumDips();
        EXPECT_EQ(hook(&record), &after);
        return render->getNumDips() - before;
    }

    NULLRenderManager manager;
    ObjectTestWorld world;
    RenderSurface record;
    std::string root;
};

// Segments from the box from to the box to (random points of each): the three getIntersection
// forms of surface 0 agree with Embree on the copies of the mesh, the point within 1e-4, the
// triangle the same, the plane through the point. Returns the number of hits.
inline int expectHitsLikeEmbree(const Object &object, Mesh *mesh,
                                const Vector<const MeshInstance *> &copies, const BoundBox &from,
                                const BoundBox &to, int seed) {
    EmbreeScene scene;
    for (const MeshInstance *instance : copies)
        scene.add(mesh->getSurfacePoints(0), mesh->getNumSurfacePoints(0),
                  mesh->getSurfaceTriangles(0), mesh->getNumSurfaceTriangles(0),
                  instance->transform);
    scene.commit();
    Random random(seed);
    auto inside = [&](const BoundBox &box) {
        return vec3(random.getFloat(box.getMin().x, box.getMax().x),
                    random.getFloat(box.getMin().y, box.getMax().y),
                    random.getFloat(box.getMin().z, box.getMax().z));
    };
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        vec3 p0 = inside(from), p1 = inside(to);
        float t = 0.0f;
        int triangle = -1;
        unsigned geometry = 0;
        int expected = scene.intersect(p0, p1, t, triangle, geometry);
        vec3 point, point_normal, normal;
        vec4 plane, texcoord;
        int found = -1, found_plane = -1;
        EXPECT_EQ(object.getIntersection(p0, p1, point, plane, found_plane, 0), expected) << i;
        EXPECT_EQ(object.getIntersection(p0, p1, 0), expected) << i;
        EXPECT_EQ(object.getIntersection(p0, p1, point_normal, normal, texcoord, found, 0),
                  expected)
            << i;
        if (!expected) {
            EXPECT_EQ(found_plane, -1) << i;
            continue;
        }
        hits++;
        vec3 reference = p0 + (p1 - p0) * t;
        EXPECT_LT(length(point - reference), 1e-4f) << i;
        EXPECT_LT(length(point_normal - reference), 1e-4f) << i;
        EXPECT_EQ(found, triangle) << i;
        EXPECT_NEAR(dot(vec3(plane.x, plane.y, plane.z), point) + plane.w, 0.0f, 1e-3f) << i;
    }
    return hits;
}
