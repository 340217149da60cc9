// The Direct3D 11 skinned meshes on a real device of Wine's, their buffers read back with GetDesc
// and their draws recorded at the context's method table: 16-bit indices up to 65536 vertices,
// memory equal to the buffers' sizes, each surface drawn from its own index range and base
// vertex (plainly and instanced), the patch-list topology, the shared layout's life, and an
// empty mesh that draws nothing.

#include "render/d3d11/D3D11MeshSkinned.h"
#include "tests/render/d3d11/D3D11MeshFixture.h"
#include "tests/render/d3d11/D3D11SkinnedMeshes.h"

#include <memory>

namespace d3d11_skinned_cases {

using namespace d3d11_mesh_test;
using namespace d3d11_skinned_test;

class SkinnedMeshes : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        shader =
            std::make_unique<D3D11Shader>(programPath("skinned_bind_pose", true).c_str(), nullptr);
        ASSERT_NE(shader->getVertexShader(), nullptr);
        target = std::make_unique<MeshTarget>(device->device);
        ASSERT_TRUE(target->isCreated());
    }
    void TearDown() override {
        target.reset();
        shader.reset();
        D3D11ShaderFixture::TearDown();
    }

    // The calls drawn into the target with the test program, after the mesh's bind and enable.
    void draw(MeshSkinned &mesh, const std::function<void()> &calls) {
        target->draw(device->context, [&] {
            shader->bind();
            shader->flush();
            mesh.bind();
            mesh.enable();
            calls();
            mesh.disable();
            mesh.unbind();
        });
    }

    std::unique_ptr<D3D11Shader> shader;
    std::unique_ptr<MeshTarget> target;
};

struct IndexCase {
    int vertices;
    DXGI_FORMAT format;
    UINT index_size;
};

TEST_F(SkinnedMeshes, IndicesAre16BitUpTo65536VerticesAndMemoryIsTheBuffersSizes) {
    const IndexCase cases[] = {{65536, DXGI_FORMAT_R16_UINT, 2}, {65537, DXGI_FORMAT_R32_UINT, 4}};
    for (const IndexCase &c : cases) {
        D3D11MeshSkinned mesh;
        addSkinnedBones(mesh, 1);
        addSkinnedLine(mesh, "line", c.vertices);
        int drawn = 0;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        draw(mesh, [&] {
            drawn = mesh.renderSurface(0, 0);
            boundIndexBuffer(device->context, &format);
        });
        EXPECT_EQ(drawn, 1) << c.vertices;
        EXPECT_EQ(format, c.format) << c.vertices;
        EXPECT_EQ(bufferSize(mesh.getVertexBuffer()), UINT(c.vertices) * 48) << c.vertices;
        EXPECT_EQ(bufferSize(mesh.getIndexBuffer()), 3 * c.index_size) << c.vertices;
        EXPECT_EQ(mesh.getMemoryUsage(),
                  bufferSize(mesh.getVertexBuffer()) + bufferSize(mesh.getIndexBuffer()));
    }
}

TEST_F(SkinnedMeshes, EachSurfaceDrawsItsIndexRangeFromItsBaseVertex) {
    D3D11MeshSkinned mesh;
    addQuadrantMesh(mesh);
    DrawRecorder recorder(device->context);
    std::vector<int> drawn;
    draw(mesh, [&] {
        for (int s = 0; s < NUM_SURFACES; s++) {
            drawn.push_back(mesh.renderSurface(s, 5));
            drawn.push_back(mesh.renderInstancedSurface(3, s, 5));
        }
        drawn.push_back(mesh.renderInstancedSurface(0, 0, 5));
        drawn.push_back(mesh.renderSurface(NUM_SURFACES, 0));
    });
    std::vector<IndexedDraw> expected;
    for (UINT s = 0; s < NUM_SURFACES; s++) {
        expected.push_back({96, 0, 96 * s, INT(25 * s)});
        expected.push_back({96, 3, 96 * s, INT(25 * s)});
    }
    EXPECT_EQ(recorder.take(), expected);
    std::vector<int> counts;
    for (int s = 0; s < NUM_SURFACES; s++)
        counts.insert(counts.end(), {32, 96});
    counts.insert(counts.end(), {0, 0});
    EXPECT_EQ(drawn, counts);
}

TEST_F(SkinnedMeshes, PatchesSetTheThreePointPatchList) {
    for (int patches : {1, 0}) {
        D3D11MeshSkinned mesh;
        addQuadrantMesh(mesh);
        mesh.setPatches(patches);
        EXPECT_EQ(mesh.isPatches(), patches);
        int topology = 0;
        draw(mesh, [&] {
            mesh.renderSurface(0, 0);
            topology = boundTopology(device->context);
        });
        EXPECT_EQ(topology, patches ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST
                                    : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
}

TEST_F(SkinnedMeshes, TheSharedLayoutGoesWithTheLastMeshOrAnyDestroy) {
    auto first = std::make_unique<D3D11MeshSkinned>();
    auto second = std::make_unique<D3D11MeshSkinned>();
    addQuadrantMesh(*first);
    addQuadrantMesh(*second);
    draw(*first, [] {});
    ID3D11InputLayout *layout = D3D11MeshSkinned::getInputLayout();
    ASSERT_NE(layout, nullptr);
    draw(*second, [] {});
    EXPECT_EQ(D3D11MeshSkinned::getInputLayout(), layout);

    second->destroy();
    EXPECT_EQ(D3D11MeshSkinned::getInputLayout(), nullptr);
    EXPECT_EQ(second->getVertexBuffer(), nullptr);
    EXPECT_EQ(second->getNumSurfaces(), NUM_SURFACES);
    int drawn = 0;
    draw(*second, [&] { drawn = second->renderSurface(1, 0); });
    EXPECT_EQ(drawn, 32);
    EXPECT_NE(D3D11MeshSkinned::getInputLayout(), nullptr);

    first.reset();
    EXPECT_NE(D3D11MeshSkinned::getInputLayout(), nullptr);
    second.reset();
    EXPECT_EQ(D3D11MeshSkinned::getInputLayout(), nullptr);
}

TEST_F(SkinnedMeshes, AnEmptyOrClearedMeshDrawsNothing) {
    D3D11MeshSkinned mesh;
    DrawRecorder recorder(device->context);
    int drawn = -1;
    draw(mesh, [&] { drawn = mesh.renderSurface(0, 0) + mesh.renderInstancedSurface(2, 0, 0); });
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);

    addQuadrantMesh(mesh);
    mesh.create();
    ASSERT_NE(mesh.getVertexBuffer(), nullptr);
    mesh.clear();
    EXPECT_EQ(mesh.getVertexBuffer(), nullptr);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
    draw(mesh, [&] { drawn = mesh.renderSurface(0, 0); });
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(recorder.take().empty());
}

} // namespace d3d11_skinned_cases
