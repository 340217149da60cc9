// The Direct3D 11 meshes on a real device of Wine's, their buffers read back with GetDesc and
// their creations, maps and draws recorded at the device's and context's method tables: 16-bit
// indices up to 65536 vertices, memory equal to the buffers' sizes, the sphere-keyed subsets
// (a miss leaves the cache, a covering subset makes nothing, a light moved by less than 1e-6
// keeps its subset), binds skipped when unchanged, instanced counts through a pipeline
// statistics query, the patch-list topologies, device loss, a mesh file that does not load;
// dynamic meshes without indices, their rings (growth, no-overwrite and discard maps, base
// vertices), the uploads of mode 0, a failed map, and the input layouts of the vertex formats.

#include "render/d3d11/D3D11Mesh.h"
#include "render/d3d11/D3D11MeshDynamic.h"
#include "render/d3d11/D3D11Query.h"
#include "render/d3d11/D3D11VertexFormat.h"
#include "tests/render/d3d11/D3D11MeshFixture.h"
#include "tests/support/LogRecorder.h"

#include <chrono>
#include <memory>

namespace d3d11_mesh_cases {

using namespace d3d11_mesh_test;

// A surface of num vertices on a grid of 256 columns: two triangles, one of them at the
// last vertex, so that every index size is needed.
void addCountedSurface(Mesh &mesh, int num) {
    std::vector<MeshVertex> vertices(static_cast<size_t>(num));
    for (int i = 0; i < num; i++) {
        vertices[size_t(i)].position = vec3(float(i % 256) / 256.0f, float(i / 256) / 256.0f, 0);
        vertices[size_t(i)].normal = vec3(0, 0, 1);
    }
    // The second triangle names the last vertex, num - 1: 65535 for 65536 vertices, the largest
    // value 16 bits hold, and 65536 for one vertex more. num has to be at least 257, or num - 257
    // would be negative and index 256 out of range.
    const int indices[6] = {0, 1, 256, num - 1, num - 2, num - 257};
    mesh.addSurface("counted", vertices.data(), num, indices, 6);
}

// Adds a shader and a render target to the base fixture's device. Both are made after the base's
// SetUp and dropped before its TearDown, because they are built on the device it provides.
class Meshes : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        shader = std::make_unique<D3D11Shader>(programPath("texture_colour", true).c_str(),
                                               nullptr);
        // A shader without a vertex stage would make the later draw checks meaningless, so setup
        // ends here with a fatal failure. TearDown still runs then, and resetting a null target is
        // harmless.
        ASSERT_NE(shader->getVertexShader(), nullptr);
        target = std::make_unique<MeshTarget>(device->device);
        ASSERT_TRUE(target->isCreated());
    }
    void TearDown() override {
        target.reset();
        shader.reset();
        D3D11ShaderFixture::TearDown();
    }

    // The calls drawn into the target with the test program.
    void draw(const std::function<void()> &calls) {
        // The tests capture locals by reference in calls and read them as soon as this returns, so
        // calls has to have run by then and must not be kept for later.
        target->draw(device->context, [&] {
            shader->bind();
            shader->flush();
            calls();
        });
    }

    ID3D11Buffer *boundIndices(DXGI_FORMAT *format = nullptr) {
        return boundIndexBuffer(device->context, format);
    }

    // The qualified name is needed: this member hides the free function of the same name, and an
    // unqualified call with the context would not compile.
    int boundTopology() { return d3d11_mesh_test::boundTopology(device->context); }

    std::unique_ptr<D3D11Shader> shader;
    std::unique_ptr<MeshTarget> target;
};

// One vertex count and vertex mode with the index format expected of them. index_size is the bytes
// of one index, so that the index buffer's size can be checked as well as the bound format.
struct IndexCase {
    int vertices;
    int vertex_float;
    DXGI_FORMAT format;
    UINT index_size;
};

TEST_F(Meshes, IndicesAre16BitUpTo65536VerticesAndMemoryIsTheBuffersSizes) {
    // The limit is tested from both sides and in both vertex modes, since the choice of index size
    // must not depend on the vertex layout.
    const IndexCase cases[] = {{65536, 0, DXGI_FORMAT_R16_UINT, 2},
                               {65537, 0, DXGI_FORMAT_R32_UINT, 4},
                               {65536, 1, DXGI_FORMAT_R16_UINT, 2},
                               {65537, 1, DXGI_FORMAT_R32_UINT, 4}};
    for (const IndexCase &c : cases) {
        D3D11Mesh mesh;
        mesh.setVertexFloat(c.vertex_float);
        addCountedSurface(mesh, c.vertices);
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        int drawn = 0;
        draw([&] {
            mesh.bind();
            mesh.enable();
            drawn = mesh.renderSurface(0);
            // The format is asked inside the draw, right after the surface has bound its index
            // buffer, so nothing that happens at the end of the target's draw can change the
            // answer.
            boundIndices(&format);
        });
        EXPECT_EQ(drawn, 2) << c.vertices;
        EXPECT_EQ(format, c.format) << c.vertices;
        // A vertex takes 56 bytes in float mode and 32 otherwise. 65536 vertices in mode 0 give
        // 2097152 bytes and six 16-bit indices 12 more, so the memory usage is 2097164; 65537 in
        // mode 1 give 3670072 + 24 = 3670096.
        UINT vertex_size = c.vertex_float ? 56 : 32;
        EXPECT_EQ(bufferSize(mesh.getVertexBuffer()), UINT(c.vertices) * vertex_size);
        EXPECT_EQ(bufferSize(mesh.getIndexBuffer()), 6 * c.index_size) << c.vertices;
        EXPECT_EQ(mesh.getMemoryUsage(),
                  bufferSize(mesh.getVertexBuffer()) + bufferSize(mesh.getIndexBuffer()));
    }
}

// A sphere mesh of data/core_render, its surface 0's draws keyed by spheres.
class SphereSubsets : public Meshes {
protected:
    void SetUp() override {
        Meshes::SetUp();
        ASSERT_EQ(mesh.load(meshPath("sphere.mesh").c_str()), 1);
        const MeshSurface &s = mesh.getSurface(0);
        // Draw calls return triangles while the surface stores indices, so the count is divided by
        // three once here to make the two comparable.
        triangles = s.num_indices / 3;
        bounds = s.bound_sphere;
        // A light at the top of the sphere, reaching part of it.
        light = BoundSphere(bounds.getCenter() + vec3(0, 0, bounds.getRadius()),
                            bounds.getRadius() * 0.5f);
    }
    void TearDown() override {
        // The mesh is a member and is destructed only after TearDown has finished, so it is
        // cleared here, ahead of the base fixtures' teardown.
        mesh.clear();
        Meshes::TearDown();
    }

    // The mesh bound and enabled, call's draws; what call returned.
    int drawMesh(const std::function<int()> &call) {
        int drawn = 0;
        draw([&] {
            mesh.bind();
            mesh.enable();
            drawn = call();
        });
        return drawn;
    }
    // Draws surface 0 through the subset kept under key. Repeating a key with the same sphere is
    // expected to reuse that subset; a new key gets one of its own.
    int drawKeyed(uint64_t key, const BoundSphere &bs) {
        return drawMesh([&] { return mesh.renderSurface(key, bs, 0); });
    }

    D3D11Mesh mesh;
    int triangles = 0;
    BoundSphere bounds;
    BoundSphere light;
};

TEST_F(SphereSubsets, AreMadeOnlyForAProperSubsetAndKeptWhileTheSphereStays) {
    // Creating the mesh's own buffers before the recorder starts leaves the subsets as the only
    // creations it can count, and gives the memory figure that they are added to.
    mesh.create();
    size_t whole = mesh.getMemoryUsage();
    BufferCreations creations(device->device);
    DrawRecorder draws(device->context);

    int part = drawKeyed(1, light);
    // The light must catch some triangles but not all of them. With none or all, no subset buffer
    // is made and the list read below would be empty, hence the fatal checks.
    ASSERT_GT(part, 0);
    ASSERT_LT(part, triangles);
    ASSERT_EQ(creations.count(), 1u);
    const D3D11_BUFFER_DESC made = creations.list()[0];
    // Three indices a triangle at two bytes each: a part of 40 triangles would take 240 bytes.
    EXPECT_EQ(made.ByteWidth, UINT(part) * 3 * 2);
    EXPECT_EQ(made.Usage, D3D11_USAGE_IMMUTABLE);
    EXPECT_EQ(made.BindFlags, UINT(D3D11_BIND_INDEX_BUFFER));
    // The fields are the index count, the instances (0 for a draw that is not instanced), the
    // first index and the base vertex. The first index is 0 because the subset has a buffer to
    // itself.
    EXPECT_EQ(draws.take(), (std::vector<IndexedDraw>{{UINT(part) * 3, 0, 0, 0}}));
    EXPECT_EQ(mesh.getMemoryUsage(), whole + made.ByteWidth);
    EXPECT_EQ(mesh.isSurfaceEmpty(1, light, 0), 0);

    // A sphere that misses the surface draws nothing and leaves the key's subset alone.
    BoundSphere away(bounds.getCenter() + vec3(100, 0, 0), 1.0f);
    EXPECT_EQ(drawKeyed(1, away), 0);
    EXPECT_EQ(mesh.isSurfaceEmpty(1, away, 0), 1);
    // The old subset serves again after the miss. Had the miss replaced it, this draw would have
    // made a second buffer.
    EXPECT_EQ(drawKeyed(1, light), part);
    EXPECT_EQ(creations.count(), 1u);

    // Moved by less than 1e-6 the subset stays; further, it is collected again.
    BoundSphere nudged(light.getCenter() + vec3(5e-7f, 0, 0), light.getRadius());
    EXPECT_EQ(drawKeyed(1, nudged), part);
    EXPECT_EQ(creations.count(), 1u);
    BoundSphere moved(light.getCenter() + vec3(1e-4f, 0, 0), light.getRadius());
    // A shift of 1e-4 is expected to reach the same triangles, so only the creation count tells
    // that they were collected again.
    EXPECT_EQ(drawKeyed(1, moved), part);
    EXPECT_EQ(creations.count(), 2u);
    // The new subset has the old one's size and the total has not grown, which shows that the old
    // buffer was replaced and is not counted beside it.
    EXPECT_EQ(mesh.getMemoryUsage(), whole + made.ByteWidth);

    // A sphere over every triangle draws the surface's own range and makes nothing.
    draws.take();
    BoundSphere all(bounds.getCenter(), bounds.getRadius() * 2.0f);
    EXPECT_EQ(drawKeyed(2, all), triangles);
    EXPECT_EQ(creations.count(), 2u);
    // The mesh's main index buffer is bound, not one made for key 2, so the range drawn starts at
    // the surface's own first index.
    EXPECT_EQ(boundIndices(), mesh.getIndexBuffer());
    EXPECT_EQ(draws.take(), (std::vector<IndexedDraw>{{UINT(triangles) * 3, 0, 0, 0}}));

    // Inside the hollow sphere no triangle is near: the surface is culled for that key.
    BoundSphere hollow(bounds.getCenter(), bounds.getRadius() * 0.1f);
    EXPECT_EQ(drawKeyed(3, hollow), 0);
    EXPECT_EQ(mesh.isSurfaceEmpty(3, hollow, 0), 1);
    EXPECT_EQ(creations.count(), 2u);
    // The keys that drew everything or nothing add no bytes; key 1's subset is still counted.
    EXPECT_EQ(mesh.getMemoryUsage(), whole + made.ByteWidth);
}

// The statistics of what calls drew; false when the device never answered.
bool statisticsOf(ID3D11Device *device, ID3D11DeviceContext *context,
                  const std::function<void()> &calls, D3D11_QUERY_DATA_PIPELINE_STATISTICS &data) {
    // The query has to enclose the calls between Begin and End. If it can't be created, calls
    // never runs, so callers must check the result before they look at anything calls was to fill
    // in.
    D3D11_QUERY_DESC desc = {D3D11_QUERY_PIPELINE_STATISTICS, 0};
    ID3D11Query *query = nullptr;
    if (FAILED(device->CreateQuery(&desc, &query)))
        return false;
    context->Begin(query);
    calls();
    context->End(query);
    // GetData answers S_FALSE while the result is pending, so starting from that value enters the
    // loop. With flags of 0 it also flushes the queued commands, without which polling might wait
    // for work not yet submitted. Ten seconds bound the wait, and an error code ends it at once.
    HRESULT result = S_FALSE;
    auto start = std::chrono::steady_clock::now();
    while (result == S_FALSE && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        result = context->GetData(query, &data, sizeof(data), 0);
    query->Release();
    return result == S_OK;
}

TEST_F(SphereSubsets, InstancesCountInTheInputAssemblersPrimitives) {
    // This draw runs outside the query, so it supplies the expected subset size without adding to
    // the measured primitives. It also leaves the subset made for key 1.
    int part = drawKeyed(1, light);
    struct Case {
        const char *name;
        std::function<int()> call;
        int expected;
    };
    const Case cases[] = {
        {"whole", [&] { return mesh.renderInstancedSurface(17, 0); }, 17 * triangles},
        {"subset", [&] { return mesh.renderInstancedSurface(17, 1, light, 0); }, 17 * part},
    };
    for (const Case &c : cases) {
        D3D11_QUERY_DATA_PIPELINE_STATISTICS data = {};
        int drawn = 0;
        ASSERT_TRUE(statisticsOf(device->device, device->context,
                                 [&] { drawn = drawMesh(c.call); }, data));
        EXPECT_EQ(drawn, c.expected) << c.name;
        // The input assembler counts the primitives of each instance, so a subset of 40 triangles
        // drawn 17 times would give 680. This checks the device's own count against the one the
        // mesh returns.
        EXPECT_EQ(data.IAPrimitives, UINT64(c.expected)) << c.name;
    }
}

/* Binds counted at the context.
 */

int index_sets = 0;
// The counters are globals because the functions put in the method table are plain function
// pointers and can carry no state. They outlive a test, so the test sets them to zero itself.
int topology_sets = 0;
using SetIndexFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11Buffer *, DXGI_FORMAT, UINT);
using SetTopologyFunc = void(WINAPI *)(ID3D11DeviceContext *, D3D11_PRIMITIVE_TOPOLOGY);
// The methods that were in the table before the hooks. They must be filled in before the context's
// next bind, as the counting functions call through them without a check.
SetIndexFunc set_index_original;
SetTopologyFunc set_topology_original;

// Takes the place of a COM method, so the object arrives as the first parameter, and the WINAPI
// convention and parameter list must match the interface's. It passes the call on, so the draws
// still work while being counted.
void WINAPI countSetIndex(ID3D11DeviceContext *context, ID3D11Buffer *buffer, DXGI_FORMAT format,
                          UINT offset) {
    index_sets++;
    set_index_original(context, buffer, format, offset);
}

void WINAPI countSetTopology(ID3D11DeviceContext *context, D3D11_PRIMITIVE_TOPOLOGY topology) {
    topology_sets++;
    set_topology_original(context, topology);
}

TEST_F(SphereSubsets, RepeatedDrawsSkipTheBindsThatHold) {
    MethodHook index_hook(device->context, &ID3D11DeviceContext::IASetIndexBuffer,
                          reinterpret_cast<const void *>(&countSetIndex), d3d11_shader_test::CONTEXT_METHODS);
    set_index_original = index_hook.original<SetIndexFunc>();
    MethodHook topology_hook(device->context, &ID3D11DeviceContext::IASetPrimitiveTopology,
                             reinterpret_cast<const void *>(&countSetTopology), d3d11_shader_test::CONTEXT_METHODS);
    set_topology_original = topology_hook.original<SetTopologyFunc>();
    // The counts start only once both hooks are in and their originals are known, so the sets
    // counted belong to the draws below.
    index_sets = topology_sets = 0;
    int drawn = drawMesh([&] {
        int sum = 0;
        for (int i = 0; i < 10; i++)
            sum += mesh.renderSurface(0);
        // The subset's own buffer, then the main one again.
        sum += mesh.renderSurface(1, light, 0);
        return sum + mesh.renderSurface(0);
    });
    // Eleven whole draws plus the subset: the sum exceeds 11 * triangles only if the subset drew
    // something too.
    EXPECT_GT(drawn, 11 * triangles);
    // Ten draws of the main buffer need one set, the subset's buffer a second and the return to
    // the main one a third. The topology is the same throughout and is set once.
    EXPECT_EQ(index_sets, 3);
    EXPECT_EQ(topology_sets, 1);
    // bind forgets what was bound: another context user may have changed it.
    drawMesh([&] { return mesh.renderSurface(0); });
    EXPECT_EQ(index_sets, 4);
    EXPECT_EQ(topology_sets, 2);
    topology_hook.restore();
    index_hook.restore();
}

TEST_F(Meshes, PatchListsAreTheTopologyOfTheTessellatedForms) {
    D3D11Mesh mesh;
    mesh.addBoxSurface(vec3(1.0f));
    mesh.setPatches(1);
    EXPECT_EQ(mesh.isPatches(), 1);
    int topology = 0;
    draw([&] {
        mesh.bind();
        mesh.enable();
        mesh.renderSurface(0);
        topology = boundTopology();
    });
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST);

    const MeshDynamicAttribute format[1] = {{0, MeshDynamic::TYPE_FLOAT, 3}};
    // Indexed by the patches flag, then by the primitive: points, lines, triangles. In the second
    // row the control points of a patch equal the vertices of the primitive, so a line becomes a
    // 2-point patch.
    const int expected[2][3] = {
        {D3D11_PRIMITIVE_TOPOLOGY_POINTLIST, D3D11_PRIMITIVE_TOPOLOGY_LINELIST,
         D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
        {D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST,
         D3D11_PRIMITIVE_TOPOLOGY_2_CONTROL_POINT_PATCHLIST,
         D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST}};
    for (int patches : {0, 1}) {
        D3D11MeshDynamic dynamic(1);
        dynamic.setVertexFormat(format, 1);
        dynamic.addTriangles(2);
        dynamic.addVertex(6);
        dynamic.setPatches(patches);
        EXPECT_EQ(dynamic.isPatches(), patches);
        for (int primitive = 0; primitive < 3; primitive++) {
            int drawn = 0;
            draw([&] {
                dynamic.bind();
                dynamic.enable();
                drawn = dynamic.renderSurface(primitive);
                topology = boundTopology();
            });
            // The count returned is in triangles whichever primitive is drawn, so it is 2 for
            // points and lines as well.
            EXPECT_EQ(drawn, 2);
            EXPECT_EQ(topology, expected[patches][primitive]) << patches << " " << primitive;
        }
        // One past the last primitive: the call must refuse it and return 0.
        EXPECT_EQ(dynamic.renderSurface(3), 0);
    }
}

int layout_creations = 0;
using CreateLayoutFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_INPUT_ELEMENT_DESC *, UINT,
                                           const void *, SIZE_T, ID3D11InputLayout **);
CreateLayoutFunc create_layout_original;

HRESULT WINAPI countCreateLayout(ID3D11Device *device, const D3D11_INPUT_ELEMENT_DESC *elements,
                                 UINT count, const void *code, SIZE_T size,
                                 ID3D11InputLayout **layout) {
    layout_creations++;
    return create_layout_original(device, elements, count, code, size, layout);
}

TEST_F(Meshes, DestroyReleasesEverythingAndTheNextUseMakesItAgain) {
    {
        // The meshes live in an inner block so that both are destructed before the checks at the
        // end of the test, which need the number of live meshes to have reached zero.
        D3D11Mesh first, second;
        second.addBoxSurface(vec3(1.0f));
        ASSERT_EQ(first.load(meshPath("sphere.mesh").c_str()), 1);
        BoundSphere light(first.getSurface(0).bound_sphere.getCenter() + vec3(0, 0, 1), 0.5f);
        auto drawBoth = [&] {
            int drawn = 0;
            draw([&] {
                for (D3D11Mesh *mesh : {&first, &second}) {
                    mesh->bind();
                    mesh->enable();
                    drawn += mesh->renderSurface(0);
                    drawn += mesh->renderSurface(1, light, 0);
                }
            });
            return drawn;
        };
        // The first round makes all buffers and layouts before anything is counted, so the counts
        // further down hold only what destroy forces to be made again.
        int drawn = drawBoth();
        size_t memory = first.getMemoryUsage();
        ASSERT_NE(D3D11Mesh::getInputLayout(0), nullptr);
        ASSERT_NE(D3D11Mesh::getInputLayout(1), nullptr);
        EXPECT_EQ(D3D11Mesh::getNumLive(), 2);

        BufferCreations creations(device->device);
        // The hook is declared after the meshes, so it is destructed first at the end of the block
        // and the device has its own method back before they go.
        MethodHook layouts(device->device, &ID3D11Device::CreateInputLayout,
                           reinterpret_cast<const void *>(&countCreateLayout), DEVICE_METHODS);
        create_layout_original = layouts.original<CreateLayoutFunc>();
        layout_creations = 0;
        // Only the first mesh is destroyed, yet the layouts shared with the second go too. The
        // second has to cope with that at its next draw while keeping its own buffers, which is
        // why just three buffers are made below.
        first.destroy();
        EXPECT_EQ(first.getVertexBuffer(), nullptr);
        EXPECT_EQ(first.getIndexBuffer(), nullptr);
        EXPECT_EQ(D3D11Mesh::getInputLayout(0), nullptr);
        // Vertex and index buffer, and the subset again.
        EXPECT_EQ(drawBoth(), drawn);
        EXPECT_EQ(creations.count(), 3u);
        // The two shared layouts, once for both meshes.
        EXPECT_EQ(layout_creations, 2);
        EXPECT_EQ(first.getMemoryUsage(), memory);
        EXPECT_NE(D3D11Mesh::getInputLayout(0), nullptr);
    }
    // The last mesh takes the shared layouts with it.
    EXPECT_EQ(D3D11Mesh::getNumLive(), 0);
    EXPECT_EQ(D3D11Mesh::getInputLayout(0), nullptr);
}

TEST_F(Meshes, AMeshFileThatDoesNotLoadBuildsAndDrawsNothing) {
    LogRecorder log;
    BufferCreations creations(device->device);
    DrawRecorder draws(device->context);
    D3D11Mesh mesh;
    EXPECT_EQ(mesh.load(meshPath("missing.mesh").c_str()), 0);
    EXPECT_FALSE(log.errors.empty());
    // Starting at -1 makes sure that the 0 checked below came from render and not from a draw that
    // was skipped.
    int drawn = -1;
    draw([&] {
        mesh.bind();
        mesh.enable();
        drawn = mesh.render(-1);
    });
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
    EXPECT_EQ(creations.count(), 0u);
    EXPECT_TRUE(draws.take().empty());
}

/* Dynamic meshes.
 */

// num vertices along a diagonal and their indices as triangles.
void fillTriangles(MeshDynamic &mesh, int num) {
    // The mesh is reused between flushes, so the old data is removed first. num should be a
    // multiple of three: then there are as many indices as vertices, which the ring tests rely on
    // when they use one base for both.
    mesh.clearVertex();
    mesh.clearIndices();
    mesh.addTriangles(num / 3);
    for (int i = 0; i < num; i++) {
        float t = float(i) / float(num);
        // Three floats and four colour bytes make a vertex of 16 bytes, the factor in the buffer
        // sizes expected below.
        const ColouredVertex v = {{t, -t, 0.5f}, {255, 128, 0, 255}};
        mesh.addVertex(&v);
    }
}

std::vector<D3D11_MAP> map_types;
// Any value other than S_OK makes recordMap return it without reaching the device. That holds for
// read maps too, although those are not recorded.
HRESULT map_result = S_OK;
using MapFunc = HRESULT(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, D3D11_MAP, UINT,
                                  D3D11_MAPPED_SUBRESOURCE *);
MapFunc map_original;

HRESULT WINAPI recordMap(ID3D11DeviceContext *context, ID3D11Resource *resource, UINT index,
                         D3D11_MAP type, UINT flags, D3D11_MAPPED_SUBRESOURCE *mapped) {
    // The target's read-back maps its staging copy.
    if (type != D3D11_MAP_READ)
        map_types.push_back(type);
    if (map_result != S_OK)
        return map_result;
    return map_original(context, resource, index, type, flags, mapped);
}

class DynamicMeshes : public Meshes {
protected:
    void SetUp() override {
        Meshes::SetUp();
        colour_shader = std::make_unique<D3D11Shader>(
            programPath("vertex_colour", true).c_str(), nullptr);
        ASSERT_NE(colour_shader->getVertexShader(), nullptr);
        map_hook = std::make_unique<MethodHook>(device->context, &ID3D11DeviceContext::Map,
                                                reinterpret_cast<const void *>(&recordMap),
                                                d3d11_shader_test::CONTEXT_METHODS);
        // Must follow the hook directly: recordMap calls through this pointer, so no map may
        // happen in between.
        map_original = map_hook->original<MapFunc>();
        map_types.clear();
        // Globals survive from one test to the next, and the ring test ends with a failure set
        // here. Without this reset the maps of the following test would fail as well.
        map_result = S_OK;
    }
    void TearDown() override {
        // The hook goes first, so that whatever the rest of the teardown does with the context
        // meets the original Map again.
        map_hook.reset();
        colour_shader.reset();
        Meshes::TearDown();
    }

    // num vertices flushed and drawn whole as triangles; what the draw returned.
    int flushAndDraw(D3D11MeshDynamic &mesh, int num) {
        // The data is filled in before the draw and only uploaded by flush, inside it, so the
        // vertices drawn are those of this call.
        fillTriangles(mesh, num);
        int drawn = 0;
        target->draw(device->context, [&] {
            colour_shader->bind();
            mesh.bind();
            mesh.enable();
            mesh.flush();
            drawn = mesh.renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES);
        });
        return drawn;
    }

    std::unique_ptr<D3D11Shader> colour_shader;
    std::unique_ptr<MethodHook> map_hook;
};

TEST_F(DynamicMeshes, WithoutIndicesNothingIsMadeOrDrawn) {
    BufferCreations creations(device->device);
    DrawRecorder draws(device->context);
    D3D11MeshDynamic mesh(1);
    mesh.setVertexFormat(COLOURED_FORMAT, 2);
    fillTriangles(mesh, 30);
    // The vertices stay and only the indices go, so the test shows that missing indices alone are
    // enough to stop the buffers, the maps and both kinds of draw.
    mesh.clearIndices();
    int drawn = -1;
    target->draw(device->context, [&] {
        colour_shader->bind();
        mesh.bind();
        mesh.enable();
        mesh.flush();
        drawn = mesh.renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES) +
                mesh.renderInstancedSurface(MeshDynamic::PRIMITIVE_TRIANGLES, 4);
    });
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(creations.count(), 0u);
    EXPECT_TRUE(map_types.empty());
    EXPECT_TRUE(draws.take().empty());
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
}

struct RingStep {
    int vertices;
    // The rings made (0, or four times the flush) and the map type.
    bool grows;
    // The vertex and the index ring are mapped alike, so one type stands for both and is expected
    // twice in the record.
    D3D11_MAP map;
    // Where the flush went, in vertices and indices.
    int base;
};

TEST_F(DynamicMeshes, FlushesFollowEachOtherInRingsThatGrowAboveHalfOfThem) {
    // A flush of 30 makes rings of 4 * 30 = 120, which four flushes fill exactly; the fifth
    // discards and returns to 0. 60 is half of 120 and not above it, so it still fits, from 30 to
    // 90. 90 is above half and makes rings of 360, whose first map needs no discard because
    // nothing has been drawn from them.
    const RingStep steps[] = {
        {30, true, D3D11_MAP_WRITE_NO_OVERWRITE, 0},
        {30, false, D3D11_MAP_WRITE_NO_OVERWRITE, 30},
        {30, false, D3D11_MAP_WRITE_NO_OVERWRITE, 60},
        {30, false, D3D11_MAP_WRITE_NO_OVERWRITE, 90},
        // 120 + 30 is past the ring of 120: it starts again.
        {30, false, D3D11_MAP_WRITE_DISCARD, 0},
        {60, false, D3D11_MAP_WRITE_NO_OVERWRITE, 30},
        // Above half the ring of 120.
        {90, true, D3D11_MAP_WRITE_NO_OVERWRITE, 0},
    };
    D3D11MeshDynamic mesh(1);
    mesh.setVertexFormat(COLOURED_FORMAT, 2);
    BufferCreations creations(device->device);
    DrawRecorder draws(device->context);
    int capacity = 0;
    for (const RingStep &step : steps) {
        // The count before the step is also the place in the list of the first buffer the step
        // makes: the vertex ring at made, the index ring after it.
        size_t made = creations.count();
        map_types.clear();
        EXPECT_EQ(flushAndDraw(mesh, step.vertices), step.vertices / 3);
        if (step.grows) {
            capacity = 4 * step.vertices;
            ASSERT_EQ(creations.count(), made + 2) << step.vertices;
            const D3D11_BUFFER_DESC &vertices = creations.list()[made];
            const D3D11_BUFFER_DESC &indices = creations.list()[made + 1];
            EXPECT_EQ(vertices.ByteWidth, UINT(capacity) * 16);
            EXPECT_EQ(vertices.Usage, D3D11_USAGE_DYNAMIC);
            EXPECT_EQ(vertices.CPUAccessFlags, UINT(D3D11_CPU_ACCESS_WRITE));
            // The indices stay 16-bit: a ring of 120 takes 240 bytes for them and 1920 for the
            // vertices.
            EXPECT_EQ(indices.ByteWidth, UINT(capacity) * 2);
        }
        EXPECT_EQ(creations.count(), made + (step.grows ? 2 : 0));
        EXPECT_EQ(map_types, (std::vector<D3D11_MAP>{step.map, step.map})) << step.base;
        // The base appears twice, as first index and as base vertex. Each flush numbers its
        // vertices from 0, so the base vertex is what leads the indices to the place in the ring
        // where they were written.
        EXPECT_EQ(draws.take(), (std::vector<IndexedDraw>{
                                    {UINT(step.vertices), 0, UINT(step.base), step.base}}));
        EXPECT_EQ(mesh.getMemoryUsage(), bufferSize(mesh.getVertexBuffer()) +
                                             bufferSize(mesh.getIndexBuffer()));
    }

    // A failed map is reported, and the draws keep to the last flush written.
    LogRecorder log;
    map_result = E_OUTOFMEMORY;
    // The second round shows that a failed flush neither moves the position in the rings nor
    // silences later reports. Within a round the index map is still tried after the vertex map has
    // failed, hence two messages each time.
    for (int again = 0; again < 2; again++)
        EXPECT_EQ(flushAndDraw(mesh, 30), 10);
    EXPECT_EQ(log.errors,
              "D3D11MeshDynamic::flushSurface(): can't map vertices buffer\n"
              "D3D11MeshDynamic::flushSurface(): can't map indices buffer\n"
              "D3D11MeshDynamic::flushSurface(): can't map vertices buffer\n"
              "D3D11MeshDynamic::flushSurface(): can't map indices buffer\n");
    // The count follows the 30 indices now in the mesh, while the position remains that of the
    // last successful flush, the one of 90 at base 0.
    EXPECT_EQ(draws.take(), (std::vector<IndexedDraw>{{30, 0, 0, 0}, {30, 0, 0, 0}}));
}

TEST_F(DynamicMeshes, ModeZeroUploadsImmutableBuffersOfTheData) {
    D3D11MeshDynamic mesh(0);
    mesh.setVertexFormat(COLOURED_FORMAT, 2);
    BufferCreations creations(device->device);
    DrawRecorder draws(device->context);
    // made is 0 in the first pass, so flush is left out and the draw has to upload by itself. In
    // the second pass it is 2 and the changed data is flushed explicitly.
    for (int num : {30, 12}) {
        size_t made = creations.count();
        // The first draw flushes by itself.
        fillTriangles(mesh, num);
        int drawn = 0;
        target->draw(device->context, [&] {
            colour_shader->bind();
            mesh.bind();
            mesh.enable();
            if (made)
                mesh.flush();
            drawn = mesh.renderInstancedSurface(3, num, MeshDynamic::PRIMITIVE_TRIANGLES, 5);
        });
        // The indices from 3 up to num are drawn five times: (30 - 3) * 5 / 3 = 45 triangles, then
        // (12 - 3) * 5 / 3 = 15.
        EXPECT_EQ(drawn, (num - 3) * 5 / 3);
        ASSERT_EQ(creations.count(), made + 2);
        EXPECT_EQ(creations.list()[made].Usage, D3D11_USAGE_IMMUTABLE);
        EXPECT_EQ(creations.list()[made].ByteWidth, UINT(num) * 16);
        EXPECT_EQ(creations.list()[made + 1].ByteWidth, UINT(num) * 2);
        EXPECT_EQ(draws.take(), (std::vector<IndexedDraw>{{UINT(num - 3), 5, 3, 0}}));
        // 16 bytes of vertex and 2 of index: 540 for 30 and then 216 for 12, so the buffers that
        // were replaced are no longer counted.
        EXPECT_EQ(mesh.getMemoryUsage(), size_t(num) * 18);
    }
    // Immutable buffers get their data at creation and can't be mapped by the CPU, so this mode
    // must leave the record empty.
    EXPECT_TRUE(map_types.empty());
    mesh.destroy();
    EXPECT_EQ(mesh.getVertexBuffer(), nullptr);
    EXPECT_EQ(mesh.getInputLayout(), nullptr);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
}

struct FormatCase {
    int type;
    int size;
    DXGI_FORMAT format;
};

TEST(D3D11VertexFormats, EachTypeAndCountHasItsFormatOrNone) {
    // DXGI has no 16-bit float format of three channels, and bytes are taken only in fours. The
    // last cases step outside the tables: counts of 0 and 5, and a type of 3, must give no format
    // instead of reading past the end.
    const FormatCase cases[] = {
        {MeshDynamic::TYPE_FLOAT, 1, DXGI_FORMAT_R32_FLOAT},
        {MeshDynamic::TYPE_FLOAT, 2, DXGI_FORMAT_R32G32_FLOAT},
        {MeshDynamic::TYPE_FLOAT, 3, DXGI_FORMAT_R32G32B32_FLOAT},
        {MeshDynamic::TYPE_FLOAT, 4, DXGI_FORMAT_R32G32B32A32_FLOAT},
        {MeshDynamic::TYPE_HALF, 1, DXGI_FORMAT_R16_FLOAT},
        {MeshDynamic::TYPE_HALF, 2, DXGI_FORMAT_R16G16_FLOAT},
        {MeshDynamic::TYPE_HALF, 3, DXGI_FORMAT_UNKNOWN},
        {MeshDynamic::TYPE_HALF, 4, DXGI_FORMAT_R16G16B16A16_FLOAT},
        {MeshDynamic::TYPE_UBYTE, 1, DXGI_FORMAT_UNKNOWN},
        {MeshDynamic::TYPE_UBYTE, 3, DXGI_FORMAT_UNKNOWN},
        {MeshDynamic::TYPE_UBYTE, 4, DXGI_FORMAT_R8G8B8A8_UNORM},
        {MeshDynamic::TYPE_FLOAT, 0, DXGI_FORMAT_UNKNOWN},
        {MeshDynamic::TYPE_FLOAT, 5, DXGI_FORMAT_UNKNOWN},
        {3, 4, DXGI_FORMAT_UNKNOWN},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(D3D11VertexFormat::getFormat(c.type, c.size), c.format) << c.type << " " << c.size;
}

TEST_F(DynamicMeshes, LayoutsNameTheirAttributesAndRefuseAFormatWithout) {
    // The first number is the attribute's byte offset: three floats end at 12 and two halves at
    // 16. The second set differs by its three halves, which end at 18 and have no format.
    const MeshDynamicAttribute formats[2][3] = {
        {{0, MeshDynamic::TYPE_FLOAT, 3}, {12, MeshDynamic::TYPE_HALF, 2},
         {16, MeshDynamic::TYPE_UBYTE, 4}},
        {{0, MeshDynamic::TYPE_FLOAT, 3}, {12, MeshDynamic::TYPE_HALF, 3},
         {18, MeshDynamic::TYPE_UBYTE, 4}}};
    // The caller owns the layout that is returned and has to release it.
    ID3D11InputLayout *good = D3D11VertexFormat::createInputLayout(formats[0], 3);
    EXPECT_NE(good, nullptr);
    if (good)
        good->Release();
    LogRecorder log;
    EXPECT_EQ(D3D11VertexFormat::createInputLayout(formats[1], 3), nullptr);
    // The message names the element by its place in the array, 1 for the three halves, and the
    // format as a number, 0 being DXGI_FORMAT_UNKNOWN.
    EXPECT_TRUE(log.has("D3D11Ext::createInputLayout(): unknown 1 element format 0\n"));
}

} // namespace d3d11_mesh_cases
