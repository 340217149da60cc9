// The Direct3D 11 skinned meshes on a real device of Wine's, their buffers read back with GetDesc
// and their draws recorded at the context's method table: 16-bit indices up to 65536 vertices,
// memory equal to the buffers' sizes, each surface drawn from its own index range and base
// vertex (plainly and instanced), the patch-list topology, the shared layout's life, and an
// empty mesh that draws nothing. The stream-output path: skinned vertices read back through a
// staging copy equal to a CPU skinning written with Eigen (quaternion and dual quaternion),
// one skinning per instance and frame (draws counted at the context), the seventeenth instance
// of a frame in a second output buffer, draws of one instance, and the bound stages, constant
// buffer and depth state as they were before skinning.

#include "render/d3d11/D3D11MeshSkinned.h"
#include "render/d3d11/D3D11Buffer.h"
#include "render/d3d11/D3D11MeshSkinnedCompute.h"
#include "render/d3d11/D3D11MeshSkinnedStream.h"
#include "render/d3d11/D3D11RenderManager.h"
#include "render/d3d11/D3D11Shader.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/d3d11/D3D11MeshFixture.h"
#include "tests/render/d3d11/D3D11SkinnedMeshes.h"
#include "tests/render/d3d11/D3D11SkinnedOracle.h"
#include "tests/render/d3d11/OpenGLSkinnedFeedback.h"
#include "tests/support/LogRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace d3d11_skinned_cases {

using namespace d3d11_mesh_test;
using namespace d3d11_skinned_test;

// Fixture of the plain mesh's tests. The program and the target hold objects of the base fixture's
// device, so they are made after the base SetUp and dropped before the base TearDown.
class SkinnedMeshes : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        shader =
            std::make_unique<D3D11Shader>(programPath("skinned_bind_pose", true).c_str(), nullptr);
        // ASSERT returns from SetUp on failure, leaving target null; TearDown still works then,
        // since resetting an empty pointer does nothing.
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
        // The callback runs with the program and the mesh bound, so tests read bound state inside
        // calls, before disable and unbind. A mesh without buffers gets them on the way: an empty
        // callback is enough to make the shared input layout exist.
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

// One row of the index-width test: the vertex count, the format expected at the input assembler,
// and the bytes of one index.
struct IndexCase {
    int vertices;
    DXGI_FORMAT format;
    UINT index_size;
};

TEST_F(SkinnedMeshes, IndicesAre16BitUpTo65536VerticesAndMemoryIsTheBuffersSizes) {
    // The switch lies where the highest index stops fitting 16 bits: 65536 vertices end at index
    // 65535, which fits, while 65537 vertices need index 65536, which does not.
    const IndexCase cases[] = {{65536, DXGI_FORMAT_R16_UINT, 2}, {65537, DXGI_FORMAT_R32_UINT, 4}};
    for (const IndexCase &c : cases) {
        D3D11MeshSkinned mesh;
        addSkinnedBones(mesh, 1);
        addSkinnedLine(mesh, "line", c.vertices);
        // Starts at 0, so a callback that never ran could not pass for a drawn triangle.
        int drawn = 0;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        draw(mesh, [&] {
            drawn = mesh.renderSurface(0, 0);
            // Asked after the draw and before the mesh is unbound, so the format is the one the
            // draw used.
            boundIndexBuffer(device->context, &format);
        });
        EXPECT_EQ(drawn, 1) << c.vertices;
        EXPECT_EQ(format, c.format) << c.vertices;
        // A plain vertex takes 48 bytes: 65536 of them make 3145728.
        EXPECT_EQ(bufferSize(mesh.getVertexBuffer()), UINT(c.vertices) * 48) << c.vertices;
        // The line has a single triangle whatever its vertex count, so the index buffer is 3 * 2 =
        // 6 bytes in the first case and 3 * 4 = 12 in the second.
        EXPECT_EQ(bufferSize(mesh.getIndexBuffer()), 3 * c.index_size) << c.vertices;
        // The sum is taken from the real buffers: 3145728 + 6 = 3145734 bytes in the first case.
        EXPECT_EQ(mesh.getMemoryUsage(),
                  bufferSize(mesh.getVertexBuffer()) + bufferSize(mesh.getIndexBuffer()));
    }
}

// The plain mesh draws for instance number 5 although no instance was added, since its vertices
// are not kept per instance.
TEST_F(SkinnedMeshes, EachSurfaceDrawsItsIndexRangeFromItsBaseVertex) {
    D3D11MeshSkinned mesh;
    addQuadrantMesh(mesh);
    DrawRecorder recorder(device->context);
    std::vector<int> drawn;
    draw(mesh, [&] {
        // A plain draw and one of three instances alternate, so the recorded list also proves
        // their order and that neither call draws twice.
        for (int s = 0; s < NUM_SURFACES; s++) {
            drawn.push_back(mesh.renderSurface(s, 5));
            drawn.push_back(mesh.renderInstancedSurface(3, s, 5));
        }
        // Zero instances and a surface number one past the last return 0, and the expected list
        // has no entry for either.
        drawn.push_back(mesh.renderInstancedSurface(0, 0, 5));
        drawn.push_back(mesh.renderSurface(NUM_SURFACES, 0));
    });
    std::vector<IndexedDraw> expected;
    for (UINT s = 0; s < NUM_SURFACES; s++) {
        // The fields are index count, instance count, first index and base vertex; a plain draw is
        // recorded with 0 instances. Surface 2 gives {96, 0, 192, 50}: 96 indices further per
        // surface, and 25 vertices further.
        expected.push_back({96, 0, 96 * s, INT(25 * s)});
        expected.push_back({96, 3, 96 * s, INT(25 * s)});
    }
    EXPECT_EQ(recorder.take(), expected);
    // The return value counts triangles over all instances: 96 / 3 = 32 for the plain draw, 3 * 32
    // = 96 for the instanced one, then two zeros for the refused calls.
    std::vector<int> counts;
    for (int s = 0; s < NUM_SURFACES; s++)
        counts.insert(counts.end(), {32, 96});
    counts.insert(counts.end(), {0, 0});
    EXPECT_EQ(drawn, counts);
}

// The flag is tested both ways, because a mesh with patches off has to ask for the ordinary
// triangle list itself.
TEST_F(SkinnedMeshes, PatchesSetTheThreePointPatchList) {
    for (int patches : {1, 0}) {
        D3D11MeshSkinned mesh;
        addQuadrantMesh(mesh);
        mesh.setPatches(patches);
        EXPECT_EQ(mesh.isPatches(), patches);
        int topology = 0;
        draw(mesh, [&] {
            mesh.renderSurface(0, 0);
            // Read after renderSurface and still inside the callback, while the topology of that
            // draw is in force.
            topology = boundTopology(device->context);
        });
        EXPECT_EQ(topology, patches ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST
                                    : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
}

// The layout is a static of the class, so its life is checked through two meshes: made at the
// first draw, shared by the second, dropped by a destroy of either, made again on demand.
TEST_F(SkinnedMeshes, TheSharedLayoutGoesWithTheLastMeshOrAnyDestroy) {
    auto first = std::make_unique<D3D11MeshSkinned>();
    auto second = std::make_unique<D3D11MeshSkinned>();
    addQuadrantMesh(*first);
    addQuadrantMesh(*second);
    draw(*first, [] {});
    // Kept as a bare address for comparison; it is not used after the destroy below.
    ID3D11InputLayout *layout = D3D11MeshSkinned::getInputLayout();
    ASSERT_NE(layout, nullptr);
    draw(*second, [] {});
    EXPECT_EQ(D3D11MeshSkinned::getInputLayout(), layout);

    // Destroying one mesh drops the layout although the other is alive and has drawn with it.
    second->destroy();
    EXPECT_EQ(D3D11MeshSkinned::getInputLayout(), nullptr);
    EXPECT_EQ(second->getVertexBuffer(), nullptr);
    // destroy frees the device objects and keeps the surfaces, which is what lets the next draw
    // build the buffers again.
    EXPECT_EQ(second->getNumSurfaces(), NUM_SURFACES);
    int drawn = 0;
    // The draw after destroy rebuilds the buffers and the layout, and surface 1 gives its full 32
    // triangles.
    draw(*second, [&] { drawn = second->renderSurface(1, 0); });
    EXPECT_EQ(drawn, 32);
    EXPECT_NE(D3D11MeshSkinned::getInputLayout(), nullptr);

    // Deleting a mesh that is not the last one keeps the layout, unlike an explicit destroy; the
    // deletion of the second, now the last, releases it.
    first.reset();
    EXPECT_NE(D3D11MeshSkinned::getInputLayout(), nullptr);
    second.reset();
    EXPECT_EQ(D3D11MeshSkinned::getInputLayout(), nullptr);
}

TEST_F(SkinnedMeshes, AnEmptyOrClearedMeshDrawsNothing) {
    D3D11MeshSkinned mesh;
    DrawRecorder recorder(device->context);
    // Starts at -1, so the 0 expected below must come from the render calls.
    int drawn = -1;
    draw(mesh, [&] { drawn = mesh.renderSurface(0, 0) + mesh.renderInstancedSurface(2, 0, 0); });
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);

    addQuadrantMesh(mesh);
    // The buffers are made here without a draw, so clear has something to release.
    mesh.create();
    ASSERT_NE(mesh.getVertexBuffer(), nullptr);
    // clear goes further than destroy: the surfaces go as well, so the draw that follows finds no
    // surface 0 and returns 0.
    mesh.clear();
    EXPECT_EQ(mesh.getVertexBuffer(), nullptr);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
    draw(mesh, [&] { drawn = mesh.renderSurface(0, 0); });
    EXPECT_EQ(drawn, 0);
    // The recorder has lived through both phases, so this covers the mesh that was never filled
    // and the cleared one.
    EXPECT_TRUE(recorder.take().empty());
}

} // namespace d3d11_skinned_cases

/* The stream-output path. */

namespace d3d11_skinned_stream {

using namespace d3d11_mesh_test;
using namespace d3d11_skinned_test;

// Plain draws asked of the context.
inline int &drawCount() {
    // Kept in a static because the hook is a plain function, called through the context's method
    // table, and can carry no state of its own.
    static int count = 0;
    return count;
}

using DrawFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT);

// The method that the hook replaced. SetUp fills it before any test draws; a draw counted while it
// is null would call through a null pointer.
inline DrawFunc &realDraw() {
    static DrawFunc real = nullptr;
    return real;
}

// Counts and then passes the call on, so the skinning still writes its output while the test
// counts.
inline void WINAPI countDraw(ID3D11DeviceContext *context, UINT count, UINT start) {
    drawCount()++;
    realDraw()(context, count, start);
}

// The first count skinned vertices of the instance's surface as its output buffer holds them;
// none when it was never skinned.
std::vector<SkinnedVertex> streamOutput(ID3D11Device *device, ID3D11DeviceContext *context,
                                        const D3D11MeshSkinnedStream &mesh, int surface,
                                        int instance, int count) {
    std::vector<SkinnedVertex> result;
    // Filled by getOutput: the byte at which the instance's vertices start in a buffer that
    // several instances share.
    unsigned int offset = 0;
    ID3D11Buffer *buffer = mesh.getOutput(surface, instance, offset);
    if (buffer == nullptr)
        return result;
    std::vector<unsigned char> bytes = readBuffer(device, context, buffer);
    for (int i = 0; i < count; i++) {
        float v[10];
        // A skinned vertex is ten floats, 40 bytes, so vertex 3 starts 120 bytes after the
        // instance's offset. memcpy avoids reading floats through a byte pointer.
        std::memcpy(v, bytes.data() + offset + size_t(i) * 40, sizeof(v));
        // The position is split in the buffer: x and y are floats 0 and 1, the normal is 2 to 4,
        // position z is 5, and the tangent is 6 to 9.
        result.push_back({{v[0], v[1], v[5]}, {v[2], v[3], v[4]}, {v[6], v[7], v[8], v[9]}});
    }
    return result;
}

// Maps asked of the context that fail with E_OUTOFMEMORY.
using MapFunc = HRESULT(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, D3D11_MAP, UINT,
                                  D3D11_MAPPED_SUBRESOURCE *);

inline HRESULT WINAPI failMap(ID3D11DeviceContext *, ID3D11Resource *, UINT, D3D11_MAP, UINT,
                              D3D11_MAPPED_SUBRESOURCE *) {
    // Returns without writing the mapped pointer, as a caller that gets a failure has no memory to
    // write to.
    return E_OUTOFMEMORY;
}

// Fixture of the stream-output tests: one quadrant mesh for the whole test and a hook that counts
// its Draw calls. Skinning uses Draw, while the surfaces are drawn with indices, so the count is
// of skinning draws.
class StreamMeshes : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        addQuadrantMesh(mesh);
        // Replaces the Draw entry of the context's method table, so calls made inside the mesh are
        // counted without changing the mesh.
        draws = std::make_unique<MethodHook>(device->context, &ID3D11DeviceContext::Draw,
                                             reinterpret_cast<const void *>(&countDraw),
                                             d3d11_shader_test::CONTEXT_METHODS);
        // Must follow the hook at once: countDraw forwards through this pointer from the first
        // draw on.
        realDraw() = draws->original<DrawFunc>();
        // The count is static and outlives a test, so each test has to start it again.
        drawCount() = 0;
    }
    void TearDown() override {
        // The hook goes while the context whose table it changed is still there.
        draws.reset();
        // The mesh is a member and would be destroyed only after TearDown; clearing it here frees
        // its buffers while the device still exists.
        mesh.clear();
        D3D11ShaderFixture::TearDown();
    }

    std::vector<SkinnedVertex> gpuSkinned(int surface, int instance) {
        return streamOutput(device->device, device->context, mesh, surface, instance,
                            mesh.getSurface(surface).num_vertex);
    }

    D3D11MeshSkinnedStream mesh;
    std::unique_ptr<MethodHook> draws;
};

void expectNear(const std::vector<SkinnedVertex> &gpu, const std::vector<SkinnedVertex> &cpu,
                const std::string &name) {
    // Stops before the loop on unequal sizes, which would index past the shorter list. It also
    // catches an instance that was never skinned, whose list is empty.
    ASSERT_EQ(gpu.size(), cpu.size()) << name;
    // Keeps the largest difference of any component of any vertex, so a bad surface gives one
    // failure line with its worst error.
    float worst = 0;
    for (size_t i = 0; i < gpu.size(); i++) {
        worst = std::max({worst, (gpu[i].position - cpu[i].position).cwiseAbs().maxCoeff(),
                          (gpu[i].normal - cpu[i].normal).cwiseAbs().maxCoeff(),
                          (gpu[i].tangent - cpu[i].tangent).cwiseAbs().maxCoeff()});
    }
    EXPECT_LE(worst, 1e-5f) << name;
}

TEST_F(StreamMeshes, SkinnedVerticesEqualTheCpuSkinningOfTheSameRows) {
    for (int dual : {0, 1}) {
        // The mesh serves both rounds, so the kind of skinning is switched on a filled mesh, and
        // new instances are posed after the switch.
        mesh.setDualQuaternions(dual);
        const int ids[2] = {posedInstance(mesh, 11), posedInstance(mesh, 12)};
        for (int s = 0; s < NUM_SURFACES; s++) {
            int list[2] = {ids[0], ids[1]};
            // The frame is 1 for the first round and 2 for the second, as the skinning is kept per
            // frame. The result counts vertices: two instances of a 25-vertex surface give 50.
            EXPECT_EQ(mesh.skinSurface(1 + dual, s, list, 2), 2 * mesh.getSurface(s).num_vertex);
            for (int id : ids) {
                // The CPU side takes the rows that the mesh itself holds for this surface and
                // instance, so a difference points at the skinning and not at how the rows were
                // made.
                expectNear(gpuSkinned(s, id),
                           cpuSkinned(mesh, s, mesh.getSurfaceBones(s, id), dual),
                           "dual " + std::to_string(dual) + " surface " + std::to_string(s));
            }
        }
    }
}

TEST_F(StreamMeshes, AnInstanceIsSkinnedOncePerFrame) {
    const int id = posedInstance(mesh, 3);
    // The same instance twice in one list must count once: the result is one surface's vertices,
    // not two.
    int twice[2] = {id, id};
    EXPECT_EQ(mesh.skinSurface(1, 0, twice, 2), mesh.getSurface(0).num_vertex);
    // Asking again in the same frame returns 0 and draws nothing; on this path the result is the
    // number of vertices skinned by this call.
    EXPECT_EQ(mesh.skinSurface(1, 0, id), 0);
    EXPECT_EQ(drawCount(), 1);
    // A new frame number skins again even though the pose has not changed: 25 more vertices and a
    // second draw.
    EXPECT_EQ(mesh.skinSurface(2, 0, id), mesh.getSurface(0).num_vertex);
    EXPECT_EQ(drawCount(), 2);
}

TEST_F(StreamMeshes, TheSeventeenthInstanceOfAFrameAddsAnOutputBuffer) {
    std::vector<int> ids;
    for (int i = 0; i < 17; i++)
        ids.push_back(mesh.addInstance());
    // An output buffer holds 16 instances of the surface, so 16 * 25 = 400 vertices fill the first
    // one exactly.
    EXPECT_EQ(mesh.skinSurface(1, 2, ids.data(), 16), 16 * 25);
    EXPECT_EQ(mesh.getNumOutputs(2), 1);
    // Same frame, so the 16 slots are still taken and the seventeenth instance needs another
    // buffer.
    EXPECT_EQ(mesh.skinSurface(1, 2, ids.data() + 16, 1), 25);
    EXPECT_EQ(mesh.getNumOutputs(2), 2);
    // The next frame reuses the slots.
    EXPECT_EQ(mesh.skinSurface(2, 2, ids.data(), 17), 17 * 25);
    // All 17 instances fit the buffers at hand, 16 in the first and 1 in the second, so none is
    // added.
    EXPECT_EQ(mesh.getNumOutputs(2), 2);
    // Each output buffer is allocated for its full 16 slots: 25 vertices * 40 bytes * 16 = 16000
    // bytes, 32000 for the two. Surface 2 alone was skinned, so no other surface adds to the sum.
    EXPECT_EQ(mesh.getMemoryUsage(), bufferSize(mesh.getVertexBuffer()) +
                                         bufferSize(mesh.getIndexBuffer()) + 2 * 25 * 40 * 16);
}

TEST_F(StreamMeshes, DrawsReadOneInstanceAndNothingForAnInstanceNeverSkinned) {
    const int skinned = posedInstance(mesh, 5), never = mesh.addInstance();
    mesh.skinSurface(1, 1, skinned);
    // Made after the skinning, so what it records comes from the four render calls below.
    DrawRecorder recorder(device->context);
    mesh.bind();
    mesh.enable();
    // The braces evaluate from left to right, which fixes the order of the recorded draws. The
    // last two return 0: one instance was never skinned, the other was skinned for surface 1 and
    // not for surface 0.
    std::vector<int> drawn = {mesh.renderSurface(1, skinned),
                              mesh.renderInstancedSurface(4, 1, skinned),
                              mesh.renderSurface(1, never), mesh.renderSurface(0, skinned)};
    mesh.disable();
    mesh.unbind();
    EXPECT_EQ(drawn, (std::vector<int>{32, 32, 0, 0}));
    // First index 96 is surface 1's range in the shared index buffer; the base vertex is 0 because
    // the output buffer holds that surface's vertices alone. The call for 4 instances records 1
    // and counts 32 triangles, since the output belongs to one instance.
    EXPECT_EQ(recorder.take(), (std::vector<IndexedDraw>{{96, 0, 96, 0}, {96, 1, 96, 0}}));
}

// Puts known objects in place, notes them, skins, and compares them by address.
TEST_F(StreamMeshes, SkinningRestoresTheStagesConstantsAndDepthState) {
    D3D11Shader shader(programPath("texture_colour", true).c_str(), nullptr);
    ASSERT_NE(shader.getVertexShader(), nullptr);
    D3D11_DEPTH_STENCIL_DESC depth_desc = {};
    depth_desc.DepthEnable = TRUE;
    depth_desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    depth_desc.DepthFunc = D3D11_COMPARISON_LESS;
    ID3D11DepthStencilState *depth = nullptr;
    ASSERT_EQ(device->device->CreateDepthStencilState(&depth_desc, &depth), S_OK);
    shader.bind();
    shader.flush();
    // The reference value 3 differs from the default 0, so a restore that forgot it would show.
    device->context->OMSetDepthStencilState(depth, 3);
    auto bound = [&] {
        ID3D11VertexShader *vertex = nullptr;
        ID3D11PixelShader *pixel = nullptr;
        ID3D11GeometryShader *geometry = nullptr;
        ID3D11Buffer *constants = nullptr;
        ID3D11DepthStencilState *state = nullptr;
        UINT ref = 0;
        device->context->VSGetShader(&vertex, nullptr, nullptr);
        device->context->PSGetShader(&pixel, nullptr, nullptr);
        device->context->GSGetShader(&geometry, nullptr, nullptr);
        device->context->VSGetConstantBuffers(0, 1, &constants);
        device->context->OMGetDepthStencilState(&state, &ref);
        // The order matters to the checks below: vertex shader at 0, pixel 1, geometry 2, constant
        // buffer 3, depth state 4, and the stencil reference stored as a pointer at 5.
        std::vector<const void *> result = {
            vertex,    pixel, geometry,
            constants, state, reinterpret_cast<const void *>(uintptr_t(ref))};
        // The Get calls add a reference to what they return. It is given back at once, as the
        // addresses are kept for comparison and never followed; an empty stage gives null and is
        // skipped.
        for (IUnknown *object :
             std::initializer_list<IUnknown *>{vertex, pixel, geometry, constants, state}) {
            if (object)
                object->Release();
        }
        return result;
    };
    const std::vector<const void *> before = bound();
    EXPECT_EQ(mesh.skinSurface(1, 3, posedInstance(mesh, 9)), 25);
    EXPECT_EQ(bound(), before);
    // Without these two checks the comparison above could hold because nothing was bound either
    // time.
    EXPECT_NE(before[0], nullptr);
    EXPECT_EQ(before[4], depth);
    // Unbound before the test's own reference is released, so the context does not keep the state
    // for later.
    device->context->OMSetDepthStencilState(nullptr, 0);
    depth->Release();
}

TEST_F(StreamMeshes, AFailedBoneMapIsReportedAndSkinsWithTheRowsBefore) {
    const int id = posedInstance(mesh, 21);
    // A first skinning with a working Map puts the rows of pose 21 in the bone buffer; the failed
    // one has to fall back on them.
    ASSERT_EQ(mesh.skinSurface(1, 3, id), 25);
    const vec4 *rows = mesh.getSurfaceBones(3, id);
    // A copy, because posing the instance again changes the mesh's rows, and the old ones are
    // needed for the comparison.
    const std::vector<vec4> before(rows, rows + mesh.getNumSurfaceBoneVectors(3));
    poseInstance(mesh, id, 22);
    LogRecorder log;
    {
        // The block limits the failing Map to the one skinning call. The read-back below needs Map
        // to work again.
        MethodHook map(device->context, &ID3D11DeviceContext::Map,
                       reinterpret_cast<const void *>(&failMap),
                       d3d11_shader_test::CONTEXT_METHODS);
        // The count is still 25: a failed bone upload does not stop the skinning draw.
        EXPECT_EQ(mesh.skinSurface(2, 3, id), 25);
    }
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{"D3D11MeshSkinnedStream::createSurface(): can't map bones "
                                        "buffer\n"}));
    // Compared with the rows saved from pose 21, not with pose 22, which never reached the buffer.
    expectNear(gpuSkinned(3, id), cpuSkinned(mesh, 3, before.data(), false), "failed map");
}

// Vertex i of a line follows bone i alone: the first 128 bones are skinned, the rest reported
// once.
TEST_F(StreamMeshes, ASurfaceOfMoreThan128BonesSkinsItsFirst128AndReportsOnce) {
    D3D11MeshSkinnedStream many;
    // 129 bones is one more than the limit, so exactly one bone, number 128, falls outside.
    addSkinnedBones(many, 129);
    std::vector<MeshSkinnedVertex> vertices(129);
    for (int i = 0; i < 129; i++) {
        vertices[size_t(i)].position = vec3(float(i), 0.0f, 0.0f);
        vertices[size_t(i)].normal = vec3(0.0f, 0.0f, 1.0f);
        vertices[size_t(i)].num_weights = 1;
        // One weight of 1 ties vertex i to bone i, so a wrong or missing bone shows in one vertex
        // and is not blended away.
        vertices[size_t(i)].weights[0] = {i, 1.0f};
    }
    const int indices[3] = {0, 1, 2};
    many.addSurface("line", vertices.data(), 129, indices, 3);
    const int id = posedInstance(many, 4);
    LogRecorder log;
    // The limit cuts bones, not vertices, so all 129 vertices are still written in both frames.
    EXPECT_EQ(many.skinSurface(1, 0, id), 129);
    EXPECT_EQ(many.skinSurface(2, 0, id), 129);
    // Two skinnings and a single message: the report is not repeated in the next frame.
    EXPECT_EQ(log.texts("e"), (std::vector<std::string>{
                                  "D3D11MeshSkinnedStream::skinSurface(): \"line\" surface has "
                                  "129 bones, only the first 128 are skinned\n"}));
    std::vector<SkinnedVertex> cpu = cpuSkinned(many, 0, many.getSurfaceBones(0, id), false);
    // The CPU skinning covers all 129 vertices. Vertex 128 follows the bone that is left out, so
    // it is dropped before the comparison.
    cpu.resize(128);
    expectNear(streamOutput(device->device, device->context, many, 0, id, 128), cpu, "128 bones");
}

} // namespace d3d11_skinned_stream

/* The compute path, and both paths against the OpenGL back end's transform feedback. */

namespace d3d11_skinned_compute {

using namespace d3d11_mesh_test;
using namespace d3d11_skinned_test;

// The group counts of one Dispatch: x covers the vertices in groups of 256, y is the number of
// instances in the run, and z is 1 in the expected calls. The defaulted comparison lets whole
// lists be checked at once.
struct DispatchCall {
    UINT x, y, z;
    bool operator==(const DispatchCall &) const = default;
};

// Static for the hook's sake, as it is a plain function; hookDispatch empties the list, so calls
// of an earlier test or level are not counted.
inline std::vector<DispatchCall> &dispatchCalls() {
    static std::vector<DispatchCall> calls;
    return calls;
}

using DispatchFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT, UINT);

inline DispatchFunc &realDispatch() {
    static DispatchFunc real = nullptr;
    return real;
}

// Notes the group counts and then runs the real dispatch, which the read-back tests depend on.
inline void WINAPI recordDispatch(ID3D11DeviceContext *context, UINT x, UINT y, UINT z) {
    dispatchCalls().push_back({x, y, z});
    realDispatch()(context, x, y, z);
}

// A skinned vertex of the compute output with its texture coordinates.
struct ComputeVertex {
    SkinnedVertex skinned;
    Eigen::Vector4f texcoord;
};

// The first count 32-byte vertices of the instance's output as the buffer holds them; none when
// it was never skinned.
std::vector<ComputeVertex> computeOutput(ID3D11Device *device, ID3D11DeviceContext *context,
                                         const D3D11MeshSkinnedCompute &mesh, int surface,
                                         int instance, int count) {
    std::vector<ComputeVertex> result;
    unsigned int offset = 0;
    // This path returns the engine's buffer object, so the Direct3D buffer has to be taken from it
    // for the read-back.
    D3D11Buffer *buffer = mesh.getOutput(surface, instance, offset);
    if (buffer == nullptr)
        return result;
    std::vector<unsigned char> bytes = readBuffer(device, context, buffer->getBuffer());
    for (int i = 0; i < count; i++) {
        // A packed vertex is two floats, 8 bytes, and twelve halves, 24 bytes: 32 in all.
        const unsigned char *v = bytes.data() + offset + size_t(i) * 32;
        float xy[2];
        uint16_t h[12];
        std::memcpy(xy, v, sizeof(xy));
        std::memcpy(h, v + 8, sizeof(h));
        auto f = [&](int k) { return halfValue(h[k]); };
        // Halves 0 to 3 are the texture coordinates, 4 to 6 the normal, 7 position z, and 8 to 11
        // the tangent. Position z therefore sits at byte 8 + 7 * 2 = 22, away from x and y.
        result.push_back({{{xy[0], xy[1], f(7)}, {f(4), f(5), f(6)}, {f(8), f(9), f(10), f(11)}},
                          {f(0), f(1), f(2), f(3)}});
    }
    return result;
}

// Half an ulp of a half float of the value's size (the spacing of the smallest ones below the
// normal range), with the float arithmetic's slack.
float halfRounding(float value) {
    // ilogb gives the power of two below the value. The floor of -14 is the lowest normal exponent
    // of a half; it also covers zero, for which ilogb returns a huge negative number.
    const int exponent = std::max(std::ilogb(std::abs(value)), -14);
    // A half has 10 fraction bits, so its spacing at exponent e is 2^(e-10) and half of that is
    // 2^(e-11). For 0.75 the exponent is -1 and the tolerance 2^-12, about 0.000244, plus the
    // slack.
    return std::ldexp(1.0f, exponent - 11) + 1e-5f;
}

// The packed halves within their rounding of the floats, position x and y as floats.
void expectWithinHalves(const std::vector<ComputeVertex> &gpu,
                        const std::vector<SkinnedVertex> &cpu,
                        const std::vector<PackedVertex> &source, const std::string &name) {
    // source is indexed along with these two and must have as many vertices; the callers take it
    // from the same surface.
    ASSERT_EQ(gpu.size(), cpu.size()) << name;
    int outside = 0;
    for (size_t i = 0; i < gpu.size(); i++) {
        // Row 0 is the GPU's and row 1 the expected one, in the same order of 14 values. Skinning
        // leaves texture coordinates alone, so their expected values come from the source
        // vertices.
        const float values[2][14] = {
            {gpu[i].skinned.position.x(), gpu[i].skinned.position.y(), gpu[i].skinned.position.z(),
             gpu[i].skinned.normal.x(), gpu[i].skinned.normal.y(), gpu[i].skinned.normal.z(),
             gpu[i].skinned.tangent.x(), gpu[i].skinned.tangent.y(), gpu[i].skinned.tangent.z(),
             gpu[i].skinned.tangent.w(), gpu[i].texcoord.x(), gpu[i].texcoord.y(),
             gpu[i].texcoord.z(), gpu[i].texcoord.w()},
            {cpu[i].position.x(), cpu[i].position.y(), cpu[i].position.z(), cpu[i].normal.x(),
             cpu[i].normal.y(), cpu[i].normal.z(), cpu[i].tangent.x(), cpu[i].tangent.y(),
             cpu[i].tangent.z(), cpu[i].tangent.w(), source[i].texcoord[0], source[i].texcoord[1],
             source[i].texcoord[2], source[i].texcoord[3]}};
        for (int k = 0; k < 14; k++) {
            // Values 0 and 1 are position x and y, stored as floats; the other twelve went through
            // a half and get the tolerance for their size.
            float tolerance = k < 2 ? 1e-5f : halfRounding(values[1][k]);
            // outside rises for each value beyond its tolerance, but the first five alone are
            // printed, so a broken shader does not flood the log. The total is checked after the
            // loop.
            if (std::abs(values[0][k] - values[1][k]) > tolerance && outside++ < 5)
                ADD_FAILURE() << name << " vertex " << i << " value " << k << ": " << values[0][k]
                              << " against " << values[1][k];
        }
    }
    EXPECT_EQ(outside, 0) << name;
}

// Fixture of the compute tests. The meshes are locals of the tests, as a test may change the
// device's feature level and a mesh must not outlive the device it was made on.
class ComputeMeshes : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        hookDispatch();
    }
    void TearDown() override {
        dispatches.reset();
        D3D11ShaderFixture::TearDown();
    }
    // Hooks nest: the dispatch hook goes before the fixture's own are made again.
    void adoptLevel(D3D_FEATURE_LEVEL level) {
        dispatches.reset();
        adopt(level);
        // The hook and the saved method are taken again from the context now in use, and the list
        // starts empty, so a test can count the dispatches of each level by itself.
        hookDispatch();
    }
    void hookDispatch() {
        dispatches = std::make_unique<MethodHook>(device->context, &ID3D11DeviceContext::Dispatch,
                                                  reinterpret_cast<const void *>(&recordDispatch),
                                                  d3d11_shader_test::CONTEXT_METHODS);
        // Must be set before the first dispatch, which recordDispatch forwards through it.
        realDispatch() = dispatches->original<DispatchFunc>();
        dispatchCalls().clear();
    }

    std::vector<ComputeVertex> gpuSkinned(const D3D11MeshSkinnedCompute &mesh, int surface,
                                          int instance) {
        return computeOutput(device->device, device->context, mesh, surface, instance,
                             mesh.getSurface(surface).num_vertex);
    }

    std::unique_ptr<MethodHook> dispatches;
};

// Both program sets: level 11.0 converts to halves with the shader-model 5 instruction, 10.0
// with integer arithmetic; both equal the CPU skinning of the float vertices, and each other.
TEST_F(ComputeMeshes, SkinnedVerticesEqualTheCpuSkinningWithinHalfRounding) {
    // The raw output bytes of each level, appended in the same order of dual and surface, so the
    // two runs can be compared at the end.
    std::vector<unsigned char> outputs[2];
    const D3D_FEATURE_LEVEL levels[2] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
    for (int l = 0; l < 2; l++) {
        adoptLevel(levels[l]);
        for (int dual : {0, 1}) {
            // Made and destroyed inside the loop, so no mesh of the first level is left when the
            // second is adopted.
            D3D11MeshSkinnedCompute mesh;
            mesh.setDualQuaternions(dual);
            addQuadrantMesh(mesh);
            const int ids[2] = {posedInstance(mesh, 11), posedInstance(mesh, 12)};
            for (int s = 0; s < NUM_SURFACES; s++) {
                int list[2] = {ids[0], ids[1]};
                // The result here says that the output is ready and is no count of vertices: two
                // instances still give 1.
                EXPECT_EQ(mesh.skinSurface(1, s, list, 2), 1);
                const std::string name = "level " + std::to_string(levels[l]) + " dual " +
                                         std::to_string(dual) + " surface " + std::to_string(s);
                for (int id : ids) {
                    const std::vector<PackedVertex> source = floatVertices(mesh, s);
                    expectWithinHalves(gpuSkinned(mesh, s, id),
                                       cpuSkinned(source, mesh.getSurfaceBones(s, id), dual),
                                       source, name);
                }
                unsigned int offset = 0;
                // The whole buffer is taken, not just one instance's part, so both instances'
                // vertices go into the comparison of the levels.
                std::vector<unsigned char> bytes =
                    readBuffer(device->device, device->context,
                               mesh.getOutput(s, ids[0], offset)->getBuffer());
                outputs[l].insert(outputs[l].end(), bytes.begin(), bytes.end());
            }
        }
        // One run of both instances per surface.
        EXPECT_EQ(dispatchCalls(), std::vector<DispatchCall>(2 * NUM_SURFACES, {1, 2, 1}));
    }
    // Byte for byte, which is stricter than the tolerance above: the two ways of making halves
    // must round alike.
    EXPECT_EQ(outputs[1], outputs[0]);
}

TEST_F(ComputeMeshes, AnInstanceIsSkinnedOncePerFrameAndTheComputeStageIsLeftEmpty) {
    D3D11MeshSkinnedCompute mesh;
    addQuadrantMesh(mesh);
    const int id = posedInstance(mesh, 3);
    int twice[2] = {id, id};
    EXPECT_EQ(mesh.skinSurface(1, 0, twice, 2), 1);
    // Still 1 although nothing is dispatched, since this frame's output is already there; the
    // stream path returns 0 in this place.
    EXPECT_EQ(mesh.skinSurface(1, 0, id), 1);
    // The instance listed twice takes one slot, so y is 1, and the second call adds no entry.
    EXPECT_EQ(dispatchCalls(), (std::vector<DispatchCall>{{1, 1, 1}}));
    // The next frame, after a draw of the output, skins the new pose.
    mesh.bind();
    mesh.enable();
    // The draw reads the output buffer as vertex input. Direct3D 11 does not let a buffer be bound
    // for input and for unordered access at once, so the skinning after it must still manage to
    // write.
    EXPECT_EQ(mesh.renderSurface(0, id), 32);
    mesh.unbind();
    poseInstance(mesh, id, 4);
    EXPECT_EQ(mesh.skinSurface(2, 0, id), 1);
    EXPECT_EQ(dispatchCalls().size(), 2u);
    const std::vector<PackedVertex> source = floatVertices(mesh, 0);
    // Compared with the rows of the second pose: an output left from frame 1 would fail here.
    expectWithinHalves(gpuSkinned(mesh, 0, id),
                       cpuSkinned(source, mesh.getSurfaceBones(0, id), false), source,
                       "second frame");
    // A program or view left on the compute stage would keep the output bound for writing and get
    // in the way of drawing from it.
    ID3D11ComputeShader *program = nullptr;
    ID3D11UnorderedAccessView *view = nullptr;
    device->context->CSGetShader(&program, nullptr, nullptr);
    device->context->CSGetUnorderedAccessViews(0, 1, &view);
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(view, nullptr);
}

// 33 instances: slots 0-31 of the first buffer in one run, the 33rd alone in a second buffer;
// the next frame reuses the slots in the order of the list.
TEST_F(ComputeMeshes, TheThirtyThirdInstanceAddsAnOutputBufferAndADispatch) {
    D3D11MeshSkinnedCompute mesh;
    addQuadrantMesh(mesh);
    std::vector<int> ids;
    for (int i = 0; i < 33; i++)
        ids.push_back(mesh.addInstance());
    // All 33 go in one call. Slots that follow each other in one buffer share a dispatch, and a
    // dispatch cannot span two buffers, hence 32 and 1.
    EXPECT_EQ(mesh.skinSurface(1, 2, ids.data(), 33), 1);
    EXPECT_EQ(mesh.getNumOutputs(2), 2);
    EXPECT_EQ(dispatchCalls(), (std::vector<DispatchCall>{{1, 32, 1}, {1, 1, 1}}));
    dispatchCalls().clear();
    // Instances 1 and 0 change places, so slots given by instance number, not by list position,
    // would show in the offsets.
    std::vector<int> swapped = {ids[1], ids[0], ids[2]};
    EXPECT_EQ(mesh.skinSurface(2, 2, swapped.data(), 3), 1);
    EXPECT_EQ(mesh.getNumOutputs(2), 2);
    EXPECT_EQ(dispatchCalls(), (std::vector<DispatchCall>{{1, 3, 1}}));
    unsigned int offset = 0, first_offset = 0;
    // Instance 1 is first in the list and gets slot 0 at byte 0; instance 0 gets slot 1 at 25 * 32
    // = 800, in the same buffer.
    EXPECT_EQ(mesh.getOutput(2, ids[1], first_offset), mesh.getOutput(2, ids[0], offset));
    EXPECT_EQ(first_offset, 0u);
    EXPECT_EQ(offset, 25u * 32);
    // Instance 32 was not skinned in frame 2 but still has its output from frame 1 in the second
    // buffer. The total is the index buffer and the two outputs, with no separate vertex buffer in
    // the sum.
    EXPECT_EQ(mesh.getMemoryUsage(),
              bufferSize(mesh.getIndexBuffer()) +
                  2 * bufferSize(mesh.getOutput(2, ids[32], offset)->getBuffer()));
    // 25 vertices * 32 bytes * 32 slots = 25600 bytes, allocated in full even for the buffer with
    // one instance in use.
    EXPECT_EQ(bufferSize(mesh.getOutput(2, ids[32], offset)->getBuffer()), 25u * 32 * 32);
}

// Groups of 256 threads cover every vertex: the last vertex of each line is skinned.
TEST_F(ComputeMeshes, GroupsOf256ThreadsCoverEveryVertex) {
    // Counts around the group size: one vertex into the second group, exactly two groups, and one
    // vertex into the third.
    for (int vertices : {257, 512, 513}) {
        D3D11MeshSkinnedCompute mesh;
        addSkinnedBones(mesh, 1);
        addSkinnedLine(mesh, "line", vertices);
        const int id = posedInstance(mesh, 7);
        // The list would otherwise still hold the dispatch of the previous count.
        dispatchCalls().clear();
        EXPECT_EQ(mesh.skinSurface(1, 0, id), 1);
        // Rounds up: (257 + 255) / 256 = 2, 767 / 256 = 2 and 768 / 256 = 3. Rounding down would
        // leave the last vertex of 257 and of 513 unskinned.
        const UINT groups = UINT(vertices + 255) / 256;
        EXPECT_EQ(dispatchCalls(), (std::vector<DispatchCall>{{groups, 1, 1}})) << vertices;
        const std::vector<PackedVertex> source = floatVertices(mesh, 0);
        expectWithinHalves(gpuSkinned(mesh, 0, id),
                           cpuSkinned(source, mesh.getSurfaceBones(0, id), false), source,
                           std::to_string(vertices) + " vertices");
    }
}

TEST_F(ComputeMeshes, DrawsReadOneInstanceAndNothingForAnInstanceNeverSkinned) {
    D3D11MeshSkinnedCompute mesh;
    addQuadrantMesh(mesh);
    // first is there to take slot 0, so the instance that is drawn sits in slot 1 and its offset
    // is not 0.
    const int first = mesh.addInstance(), skinned = posedInstance(mesh, 5),
              never = mesh.addInstance();
    int both[2] = {first, skinned};
    mesh.skinSurface(1, 1, both, 2);
    DrawRecorder recorder(device->context);
    mesh.bind();
    mesh.enable();
    std::vector<int> drawn = {mesh.renderSurface(1, skinned),
                              mesh.renderInstancedSurface(4, 1, skinned),
                              mesh.renderSurface(1, never), mesh.renderSurface(0, skinned)};
    ID3D11Buffer *bound = nullptr;
    UINT stride = 0, offset = 0;
    // Asked before disable and unbind, while the buffer of the last successful draw is still
    // bound. The call adds a reference, which is released below.
    device->context->IAGetVertexBuffers(0, 1, &bound, &stride, &offset);
    mesh.disable();
    mesh.unbind();
    unsigned int output_offset = 0;
    EXPECT_EQ(bound, mesh.getOutput(1, skinned, output_offset)->getBuffer());
    if (bound)
        bound->Release();
    EXPECT_EQ(stride, 32u);
    // Slot 1 starts after one instance's vertices, 25 * 32 = 800 bytes. The instance is chosen by
    // this offset, so the base vertex of the draws below stays 0.
    EXPECT_EQ(offset, 25u * 32);
    EXPECT_EQ(drawn, (std::vector<int>{32, 32, 0, 0}));
    EXPECT_EQ(recorder.take(), (std::vector<IndexedDraw>{{96, 0, 96, 0}, {96, 1, 96, 0}}));
}

// Maps asked of the context that fail with E_OUTOFMEMORY.
inline HRESULT WINAPI refuseMap(ID3D11DeviceContext *, ID3D11Resource *, UINT, D3D11_MAP, UINT,
                                D3D11_MAPPED_SUBRESOURCE *) {
    // Leaves the mapped structure untouched, so the caller has the error code alone to go by.
    return E_OUTOFMEMORY;
}

TEST_F(ComputeMeshes, AFailedBoneMapIsReportedAndSkinsWithTheRowsBefore) {
    D3D11MeshSkinnedCompute mesh;
    addQuadrantMesh(mesh);
    const int id = posedInstance(mesh, 21);
    ASSERT_EQ(mesh.skinSurface(1, 3, id), 1);
    const vec4 *rows = mesh.getSurfaceBones(3, id);
    // Saved before the second pose changes the mesh's rows; these are what the bone buffer still
    // holds after the failed Map.
    const std::vector<vec4> before(rows, rows + mesh.getNumSurfaceBoneVectors(3));
    poseInstance(mesh, id, 22);
    LogRecorder log;
    {
        // The failing Map lasts for this block alone, as reading the output back needs the real
        // one.
        MethodHook map(device->context, &ID3D11DeviceContext::Map,
                       reinterpret_cast<const void *>(&refuseMap),
                       d3d11_shader_test::CONTEXT_METHODS);
        EXPECT_EQ(mesh.skinSurface(2, 3, id), 1);
    }
    // Two messages in this order: the buffer reports its own failure first, then the mesh says
    // which of its buffers it was.
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{"D3D11Buffer::mapData(): can't map buffer\n",
                                        "D3D11MeshSkinnedCompute::createSurface(): can't map bones "
                                        "buffer\n"}));
    // The second dispatch ran in spite of the failure, with the earlier rows.
    EXPECT_EQ(dispatchCalls().size(), 2u);
    const std::vector<PackedVertex> source = floatVertices(mesh, 3);
    expectWithinHalves(gpuSkinned(mesh, 3, id), cpuSkinned(source, before.data(), false), source,
                       "failed map");
}

// Transforming off: the material's program skins, the mesh skins nothing.
TEST_F(ComputeMeshes, ThePlainMeshSkinsNothing) {
    D3D11MeshSkinned mesh;
    addQuadrantMesh(mesh);
    DrawRecorder recorder(device->context);
    // 0 means that this mesh has no skinned output of its own, even for a valid surface and a
    // posed instance.
    EXPECT_EQ(mesh.skinSurface(1, 0, posedInstance(mesh, 2)), 0);
    EXPECT_TRUE(dispatchCalls().empty());
    EXPECT_TRUE(recorder.take().empty());
}

// The 40-byte float vertices of the OpenGL back end's copy.
std::vector<SkinnedVertex> feedbackVertices(const std::vector<float> &values) {
    std::vector<SkinnedVertex> result;
    // Steps by ten floats per vertex; the bound leaves out an incomplete vertex at the end. The
    // order of the values is the one streamOutput reads.
    for (size_t i = 0; i + 10 <= values.size(); i += 10) {
        const float *v = values.data() + i;
        result.push_back({{v[0], v[1], v[5]}, {v[2], v[3], v[4]}, {v[6], v[7], v[8], v[9]}});
    }
    return result;
}

int posedQuadrants(MeshSkinned &mesh, int dual) {
    // The same setup, with the same pose number 41, is used for the OpenGL, stream and compute
    // meshes, so their outputs can be compared vertex by vertex.
    mesh.setDualQuaternions(dual);
    addQuadrantMesh(mesh);
    return posedInstance(mesh, 41);
}

// The same instance skinned by both paths equals the OpenGL back end's transform feedback:
// the stream path's floats within 1e-5, the compute path's halves within their rounding.
TEST_F(ComputeMeshes, BothPathsEqualGLMeshSkinnedFeedbacksVertices) {
    for (int dual : {0, 1}) {
        // The OpenGL skinning fills its own mesh through the callback and returns one list of
        // floats per surface, used below as the reference for both paths.
        const std::vector<std::vector<float>> copies =
            skinOpenGLFeedback(programPath("texture_colour", false).c_str(),
                               [dual](MeshSkinned &mesh) { return posedQuadrants(mesh, dual); });
        // Checked before the loop, which indexes copies by surface.
        ASSERT_EQ(copies.size(), size_t(NUM_SURFACES)) << dual;
        D3D11MeshSkinnedStream stream;
        D3D11MeshSkinnedCompute compute;
        const int stream_id = posedQuadrants(stream, dual),
                  compute_id = posedQuadrants(compute, dual);
        // Wine's device writes nothing in a dispatch that follows a stream-output draw with
        // no other draw between, so the compute path goes first.
        for (int s = 0; s < NUM_SURFACES; s++)
            ASSERT_EQ(compute.skinSurface(1, s, compute_id), 1) << s;
        for (int s = 0; s < NUM_SURFACES; s++) {
            const std::string name =
                "dual " + std::to_string(dual) + " surface " + std::to_string(s);
            const std::vector<SkinnedVertex> reference = feedbackVertices(copies[size_t(s)]);
            const int count = stream.getSurface(s).num_vertex;
            ASSERT_EQ(stream.skinSurface(1, s, stream_id), count) << name;
            d3d11_skinned_stream::expectNear(
                d3d11_skinned_stream::streamOutput(device->device, device->context, stream, s,
                                                   stream_id, count),
                reference, "stream " + name);
            // The compute output was written in the first loop and is read here, after the stream
            // path's draws; it has its own buffers, so those draws do not change it. Source
            // vertices supply the expected texture coordinates.
            expectWithinHalves(gpuSkinned(compute, s, compute_id), reference,
                               floatVertices(compute, s), "compute " + name);
        }
    }
}

} // namespace d3d11_skinned_compute

/* The factory's class for each path, through a factory and window of the test's own (which
 * bind and free the libraries). */

namespace d3d11_skinned_factory {

// The values of the two switches and the exact class expected. A reference to type_info can be
// kept, as such objects live until the program ends.
struct FactoryRow {
    int transforming;
    int compute_11;
    const std::type_info &type;
};

class SkinnedFactory : public NULLBackEndFixture {};

TEST_F(SkinnedFactory, EachPathGivesItsClass) {
    const FactoryRow rows[] = {
        {0, 1, typeid(D3D11MeshSkinned)},
        {1, 1, typeid(D3D11MeshSkinnedCompute)},
        {1, 0, typeid(D3D11MeshSkinnedStream)},
    };
    auto factory = std::make_unique<D3D11RenderManager>();
    ASSERT_EQ(factory->init(), 1);
    // The globals point at the test's factory while its window and renders live, and go back to
    // the fixture's manager before the factory is deleted.
    engine_globals.render_manager = factory.get();
    {
        // The inner block ends the window's life before the factory that made it is reset.
        std::unique_ptr<App> app(factory->createAppWindow());
        ASSERT_EQ(app->setVideoMode(64, 64, 0, 0), 1);
        for (const FactoryRow &row : rows) {
            // Set before createRender. As locals declared ahead of the render they are restored
            // after it is destroyed, in reverse order of declaration.
            ScopedVariable transforming("d3d11_render_use_transforming", row.transforming);
            ScopedVariable compute("d3d11_render_use_compute_shader_11", row.compute_11);
            // The render writes its switches back when it goes: it goes while the row's are set.
            std::unique_ptr<Render> render(factory->createRender());
            engine_globals.render = render.get();
            std::unique_ptr<MeshSkinned> mesh(factory->createMeshSkinned());
            // typeid of the dereferenced pointer gives the class of the object itself, so a class
            // derived from the expected one does not pass.
            EXPECT_EQ(typeid(*mesh), row.type) << row.transforming << row.compute_11;
            // The mesh goes while the global render is still set; left to the end of the scope, it
            // would be destroyed with that pointer already null.
            mesh.reset();
            engine_globals.render = nullptr;
        }
    }
    // Put back before the reset, so the global never points at a deleted factory.
    engine_globals.render_manager = &manager;
    factory.reset();
}

} // namespace d3d11_skinned_factory
