// The Direct3D 9 meshes inside Wine: index formats by vertex count, stream frequencies around
// instanced draws, the dynamic mesh's primitives and returned counts, the cached sphere
// subsets, and pictures against the OpenGL meshes drawn with twin programs in the same test
// program (transform, colour from the texture coordinates and normals: Wine's compiler drops
// texture samples in shader model 3).

#include "render/d3d9/D3D9Mesh.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9MeshDynamic.h"
#include "render/d3d9/D3D9MeshSkinned.h"
#include "render/d3d9/D3D9MeshStreams.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/gl/GLMesh.h"
#include "render/gl/GLMeshDynamic.h"
#include "render/gl/GLMeshSkinned.h"
#include "tests/render/d3d9/D3D9GeometryScene.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class D3D9Meshes : public D3D9GeometryScene {};

// A surface of num vertices in a fan of triangles.
void addFanSurface(Mesh &mesh, int num) {
    std::vector<MeshVertex> vertices(static_cast<size_t>(num));
    for (int i = 0; i < num; i++)
        vertices[size_t(i)].position = vec3(float(i % 256) / 256.0f, float(i / 256) / 256.0f, 0);
    std::vector<int> indices;
    for (int i = 1; i + 1 < num; i += 997)
        indices.insert(indices.end(), {0, i, i + 1});
    mesh.addSurface("fan", vertices.data(), num, indices.data(), int(indices.size()));
}

TEST_F(D3D9Meshes, IndicesAre32BitAboveAnyVertexA16BitIndexReaches) {
    struct Case {
        int vertices;
        D3DFORMAT format;
    };
    for (Case c : {Case{70000, D3DFMT_INDEX32}, Case{65536, D3DFMT_INDEX16}}) {
        D3D9Mesh mesh;
        addFanSurface(mesh, c.vertices);
        mesh.create();
        ASSERT_NE(mesh.getIndexBuffer(), nullptr) << c.vertices;
        D3DINDEXBUFFER_DESC desc = {};
        mesh.getIndexBuffer()->GetDesc(&desc);
        EXPECT_EQ(desc.Format, c.format) << c.vertices;
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        size_t index_size = c.format == D3DFMT_INDEX32 ? 4 : 2;
        EXPECT_EQ(mesh.getMemoryUsage(), size_t(32) * size_t(c.vertices) +
                                             index_size * size_t(mesh.getSurface(0).num_indices));
    }
}

TEST_F(D3D9Meshes, APlainDrawAfterAnInstancedOneFindsBothFrequenciesAtOne) {
    IDirect3DDevice9 *d = device->device;
    D3D9Mesh mesh;
    mesh.addBoxSurface(vec3(1.0f));
    mesh.bind();
    mesh.enable();
    EXPECT_EQ(mesh.renderInstancedSurface(3, 0), 3 * 12);
    UINT frequency0 = 0, frequency1 = 0;
    d->GetStreamSourceFreq(0, &frequency0);
    d->GetStreamSourceFreq(1, &frequency1);
    EXPECT_EQ(frequency0, D3DSTREAMSOURCE_INDEXEDDATA | 3u);
    EXPECT_EQ(frequency1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    EXPECT_EQ(D3D9Mesh::getStreams().getInstanceCapacity(), 6);
    EXPECT_EQ(mesh.renderSurface(0), 12);
    d->GetStreamSourceFreq(0, &frequency0);
    d->GetStreamSourceFreq(1, &frequency1);
    EXPECT_EQ(frequency0, 1u);
    EXPECT_EQ(frequency1, 1u);
    EXPECT_EQ(mesh.renderInstancedSurface(2, 0), 2 * 12);
    mesh.disable();
    mesh.unbind();
    d->GetStreamSourceFreq(0, &frequency0);
    EXPECT_EQ(frequency0, 1u) << "unbind puts them back";
}

TEST_F(D3D9Meshes, ASphereTouchingNoTriangleCachesAnEmptySubset) {
    D3D9Mesh mesh;
    mesh.addSphereSurface(1.0f, 16, 32);
    mesh.bind();
    mesh.enable();
    size_t whole = mesh.getMemoryUsage();
    const BoundSphere centre(vec3(0.0f), 0.05f);
    EXPECT_EQ(mesh.isSurfaceEmpty(1, centre, 0), 0) << "nothing cached yet";
    EXPECT_EQ(mesh.renderSurface(1, centre, 0), 0);
    EXPECT_EQ(mesh.isSurfaceEmpty(1, centre, 0), 1);
    EXPECT_EQ(mesh.isSurfaceEmpty(2, centre, 0), 0) << "another key";
    // A sphere over one pole draws a subset from its own buffer, a sphere around everything
    // the surface's own range.
    const BoundSphere pole(vec3(0, 0, 1), 0.3f);
    int pole_triangles = mesh.renderSurface(2, pole, 0);
    EXPECT_GT(pole_triangles, 0);
    EXPECT_LT(pole_triangles, mesh.getSurface(0).num_indices / 3);
    EXPECT_EQ(mesh.getMemoryUsage(), whole + size_t(pole_triangles) * 3 * 2);
    EXPECT_EQ(mesh.renderSurface(3, BoundSphere(vec3(0.0f), 2.0f), 0),
              mesh.getSurface(0).num_indices / 3);
    EXPECT_EQ(mesh.getMemoryUsage(), whole + size_t(pole_triangles) * 3 * 2);
    mesh.unbind();
}

TEST_F(D3D9Meshes, ADynamicMeshDrawsEachPrimitiveAndCountsTrianglesOfIndices) {
    DrawRecorder draws(device->device);
    D3D9MeshDynamic mesh(1, DYNAMIC_FORMAT, 2);
    for (int i = 0; i < 12; i++)
        mesh.addVertex(nullptr);
    mesh.addPoints(12);
    mesh.bind();
    mesh.flush();
    struct Case {
        int primitive;
        D3DPRIMITIVETYPE type;
        UINT count;
    };
    for (Case c : {Case{0, D3DPT_POINTLIST, 6}, Case{1, D3DPT_LINELIST, 3},
                   Case{2, D3DPT_TRIANGLELIST, 2}}) {
        draws.calls.clear();
        EXPECT_EQ(mesh.renderSurface(3, 9, c.primitive), 2) << c.primitive;
        ASSERT_EQ(draws.calls.size(), 1u);
        EXPECT_EQ(draws.calls[0].type, c.type);
        EXPECT_EQ(draws.calls[0].start, 3u);
        EXPECT_EQ(draws.calls[0].count, c.count);
        EXPECT_EQ(draws.calls[0].vertices, 12u);
    }
    draws.calls.clear();
    EXPECT_EQ(mesh.renderSurface(3, 9, 3), 0) << "an unknown primitive";
    EXPECT_EQ(mesh.renderSurface(-5, 100, 2), 4) << "the range is cut to the indices";
    // The second flush goes behind the first in both rings.
    mesh.flush();
    draws.calls.clear();
    EXPECT_EQ(mesh.renderInstancedSurface(0, 6, 2, 4), 8);
    ASSERT_EQ(draws.calls.size(), 1u);
    EXPECT_EQ(draws.calls[0].base_vertex, 12);
    EXPECT_EQ(draws.calls[0].start, 12u);
    UINT frequency = 0;
    device->device->GetStreamSourceFreq(0, &frequency);
    EXPECT_EQ(frequency, 1u);
    EXPECT_EQ(mesh.getMemoryUsage(), size_t(4 * 12 * 16 + 2 * 4 * 12));
}

// Formats Direct3D 9 has no declaration for draw nothing, reported once per format.
TEST_F(D3D9Meshes, ADynamicFormatWithoutADeclarationDrawsNothingAndSaysWhy) {
    const MeshDynamicAttribute half3[2] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                           {12, MeshDynamic::TYPE_HALF, 3}};
    std::vector<MeshDynamicAttribute> many;
    for (int i = 0; i < 17; i++)
        many.push_back({4 * i, MeshDynamic::TYPE_FLOAT, 1});
    struct Case {
        const MeshDynamicAttribute *format;
        int num;
        const char *error;
    };
    for (Case c : {Case{half3, 2,
                        "D3D9MeshDynamic::create_declarations(): attribute 1 can't be "
                        "declared\n"},
                   Case{many.data(), 17,
                        "D3D9MeshDynamic::create_declarations(): 17 attributes, "
                        "at most 16 can be declared\n"}}) {
        LogRecorder log;
        DrawRecorder draws(device->device);
        D3D9MeshDynamic mesh(1, c.format, c.num);
        mesh.addVertex(nullptr);
        mesh.addVertex(nullptr);
        mesh.addVertex(nullptr);
        mesh.addIndexArray(std::vector<unsigned short>{0, 1, 2}.data(), 3);
        EXPECT_EQ(mesh.render(MeshDynamic::PRIMITIVE_TRIANGLES, 1), 0);
        EXPECT_EQ(mesh.render(MeshDynamic::PRIMITIVE_TRIANGLES, 1), 0);
        EXPECT_EQ(draws.calls.size(), 0u);
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{c.error});
    }
}

/******************************************************************************\
*
* Pictures
*
\******************************************************************************/

// The files, and both in one mesh (the second surface drawn from its first vertex on).
TEST_F(D3D9Meshes, BoxAndSphereInBothLayoutsEqualOpenGLs) {
    for (const char *name : {"box.mesh", "sphere.mesh", ""}) {
        for (int vertex_float : {0, 1}) {
            std::string path = std::string(VELORIN_SOURCE_DIR "/data/core_render/") + name;
            auto pictures = comparePictures(MESH_PROGRAMS, MESH_TRANSFORM, [&](bool opengl) {
                std::unique_ptr<Mesh> mesh = makePeer<Mesh, GLMesh, D3D9Mesh>(opengl);
                mesh->setVertexFloat(vertex_float);
                if (*name) {
                    ASSERT_EQ(mesh->load(path.c_str()), 1);
                } else {
                    mesh->addBoxSurface(vec3(0.4f));
                    mesh->addSphereSurface(0.6f, 12, 24);
                }
                EXPECT_GT(mesh->render(-1), 0);
            });
            EXPECT_EQ(differingBytes(pictures), 0) << name << " " << vertex_float;
            EXPECT_GT(coveredPixels(pictures.direct3d), 500) << name;
        }
    }
}

TEST_F(D3D9Meshes, InstancesPlacedByTheirNumberEqualOpenGLsInstancedDrawing) {
    auto pictures = comparePictures(MESH_PROGRAMS, MESH_TRANSFORM, [&](bool opengl) {
        std::unique_ptr<Mesh> mesh = makePeer<Mesh, GLMesh, D3D9Mesh>(opengl);
        mesh->addBoxSurface(vec3(0.5f));
        EXPECT_EQ(mesh->renderInstanced(3, 0), 3 * 12);
    });
    EXPECT_EQ(differingBytes(pictures), 0);
    // The third box lies right of the second, which lies right of the first.
    EXPECT_GT(coveredPixels(pictures.direct3d), 3 * 400);
}

TEST_F(D3D9Meshes, ADynamicMeshInEveryModeEqualsOpenGLs) {
    const DynamicVertex corners[4] = {{{-0.8f, -0.7f, 0}, {255, 0, 0, 255}},
                                      {{0.6f, -0.8f, 0}, {0, 255, 0, 255}},
                                      {{0.7f, 0.6f, 0}, {0, 0, 255, 255}},
                                      {{-0.5f, 0.8f, 0}, {255, 255, 0, 255}}};
    for (int mode : {0, 1, 2}) {
        auto pictures = comparePictures(DYNAMIC_PROGRAMS, IDENTITY_TRANSFORM, [&](bool opengl) {
            std::unique_ptr<MeshDynamic> mesh =
                makePeer<MeshDynamic, GLMeshDynamic, D3D9MeshDynamic>(opengl, mode);
            mesh->setVertexFormat(DYNAMIC_FORMAT, 2);
            // A first flush of other contents, so that streaming draws from behind it.
            mesh->addTriangles(1);
            mesh->addVertexArray(corners, 3);
            mesh->bind();
            mesh->flush();
            mesh->clearVertex();
            mesh->clearIndices();
            mesh->addQuads(1);
            mesh->addVertexArray(corners, 4);
            EXPECT_EQ(mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1), 2);
        });
        EXPECT_EQ(differingBytes(pictures), 0) << mode;
        EXPECT_GT(coveredPixels(pictures.direct3d), 5000) << mode;
    }
}

TEST_F(D3D9Meshes, TheSkinnedMeshInBindPoseEqualsOpenGLs) {
    auto pictures = comparePictures(SKINNED_PROGRAMS, MESH_TRANSFORM, [&](bool opengl) {
        std::unique_ptr<MeshSkinned> mesh =
            makePeer<MeshSkinned, GLMeshSkinned, D3D9MeshSkinned>(opengl);
        addSkinnedBox(*mesh);
        EXPECT_EQ(mesh->render(0, 0), 12);
    });
    EXPECT_EQ(differingBytes(pictures), 0);
    EXPECT_GT(coveredPixels(pictures.direct3d), 500);
}

} // namespace
