// The render's built-in meshes: each made once through the render manager, of the size asked
// (a box of side 2, a sphere of radius 1, the dodecahedron of the builder's radius 1: its
// corners (+-1, +-1, +-1) and the golden-ratio ones, at sqrt(3) from the centre), kept over device loss with its
// GPU objects released, and deleted with the render.

#include "render/core/NULLMesh.h"
#include "render/core/NULLRenderManager.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace {

class NotedMesh : public NULLMesh {
public:
    explicit NotedMesh(Events *events) : events(events) {}
    ~NotedMesh() override { events->push_back("mesh deleted"); }
    void destroy() override { events->push_back("mesh destroyed"); }

private:
    Events *events;
};

class MeshCountingManager : public NULLRenderManager {
public:
    explicit MeshCountingManager(Events *events) : events(events) {}
    int meshes = 0;

protected:
    Mesh *create_mesh() override {
        meshes++;
        return new NotedMesh(events);
    }

private:
    Events *events;
};

class RenderMeshesTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
    }

    MeshCountingManager manager{&events};
};

// The distinct corners of a surface, rounded to 1e-4, and the largest difference of the
// corners' distances from the origin from a radius.
std::set<std::tuple<long, long, long>> corners(const Mesh &mesh, float radius,
                                                float &worst_radius) {
    std::set<std::tuple<long, long, long>> points;
    worst_radius = 0.0f;
    const MeshSurface &surface = mesh.getSurface(0);
    for (int i = 0; i < surface.num_vertex; i++) {
        const vec3 &p = surface.vertex[i].position;
        points.insert({std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)});
        worst_radius = std::max(worst_radius, std::fabs(length(p) - radius));
    }
    return points;
}

} // namespace

TEST_F(RenderMeshesTest, EachIsMadeOnceAtItsSize) {
    TestRender &r = makeRender();
    Mesh *box = r.getBoxMesh();
    Mesh *sphere = r.getSphereMesh();
    Mesh *dodecahedron = r.getDodecahedronMesh();
    ASSERT_TRUE(box && sphere && dodecahedron);
    EXPECT_EQ(r.getBoxMesh(), box);
    EXPECT_EQ(r.getSphereMesh(), sphere);
    EXPECT_EQ(r.getDodecahedronMesh(), dodecahedron);
    EXPECT_EQ(manager.meshes, 3);
    const float phi = 1.618034f;
    for (auto [mesh, half] : {std::pair{box, 1.0f}, {sphere, 1.0f}, {dodecahedron, phi}}) {
        ASSERT_EQ(mesh->getNumSurfaces(), 1);
        EXPECT_EQ(mesh->getBoundBox().getMin(), vec3(-half));
        EXPECT_EQ(mesh->getBoundBox().getMax(), vec3(half));
    }
    EXPECT_STREQ(box->getSurface(0).name, "box");
    EXPECT_STREQ(sphere->getSurface(0).name, "sphere");
    EXPECT_STREQ(dodecahedron->getSurface(0).name, "dodecahedron");
    float radius = 0.0f;
    EXPECT_EQ(corners(*box, std::sqrt(3.0f), radius).size(), 8u);
    EXPECT_LT(radius, 1e-5f);
    // 17 rings of 36 between the poles (the seam's vertices coincide).
    EXPECT_EQ(corners(*sphere, 1.0f, radius).size(), 17u * 36u + 2u);
    EXPECT_LT(radius, 1e-5f);
    EXPECT_EQ(corners(*dodecahedron, std::sqrt(3.0f), radius).size(), 20u);
    EXPECT_LT(radius, 1e-5f);
}

TEST_F(RenderMeshesTest, DeviceLossKeepsThemAndTheRenderDeletesThem) {
    TestRender &r = makeRender();
    Mesh *box = r.getBoxMesh();
    r.getDodecahedronMesh();
    events.clear();
    r.releaseResources();
    EXPECT_EQ(events, (Events{"mesh destroyed", "mesh destroyed"}));
    EXPECT_EQ(r.getBoxMesh(), box);
    events.clear();
    destroyRender();
    EXPECT_EQ(events, (Events{"mesh deleted", "mesh deleted"}));
    engine_globals.render_manager = nullptr;
    EXPECT_EQ(makeRender().getSphereMesh(), nullptr) << "without a render manager";
}
