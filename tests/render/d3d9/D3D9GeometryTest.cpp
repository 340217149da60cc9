// The Direct3D 9 terrain, grass, particles and billboards inside Wine: draws recorded through a
// hook of the device's method table (particle chunks, grass cells capped at 65536 vertices,
// billboard sets capped at 16384), the terrain's buffer pool and its signed store read back,
// and pictures against the OpenGL classes drawn from the same bases' data with twin programs
// in the same test program.

#include "render/d3d9/D3D9Billboards.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Grass.h"
#include "render/d3d9/D3D9Mesh.h"
#include "render/d3d9/D3D9MeshDynamic.h"
#include "render/d3d9/D3D9MeshSkinned.h"
#include "render/d3d9/D3D9Particles.h"
#include "render/d3d9/D3D9Terrain.h"
#include "render/gl/GLBillboards.h"
#include "render/gl/GLGrass.h"
#include "render/gl/GLParticles.h"
#include "render/gl/GLTerrain.h"
#include "tests/render/d3d9/D3D9GeometryScene.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A position on the pixel edges of the 128-pixel targets (a pixel is 1/64 of clip space), so
// that edges computed in either back end's arithmetic meet no pixel centre.
float onPixels(int pixels) {
    return float(pixels) / 64.0f;
}

// Particles placed at random in the x-y plane, as many as asked.
template <class Base>
class PlacedParticles : public Base {
public:
    void place(int num, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> xy(-0.8f, 0.8f);
        this->particles.clear();
        for (int i = 0; i < num; i++) {
            typename Base::Particle p = {};
            p.position = vec3(xy(random), xy(random), 0.0f);
            p.old_position = p.position;
            p.radius = 0.05f;
            p.life = 0.5f * float(i % 7 + 1) / 7.0f;
            p.life_scale = 65535.0f;
            this->particles.append(p);
        }
    }
};

// Billboards of random places, sizes and depths; any number, past the base's limit too.
template <class Base>
class FilledBillboards : public Base {
public:
    void fill(int num, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> xy(-51, 51);
        std::uniform_real_distribution<float> depth(0.0f, 1.0f);
        std::uniform_int_distribution<int> size(3, 12);
        this->billboards.clear();
        for (int i = 0; i < num; i++) {
            typename Base::Billboard b = {};
            b.position = vec3(onPixels(xy(random)), onPixels(xy(random)), depth(random));
            b.texcoord = vec4(1.0f, 1.0f, 0.0f, 0.0f);
            b.width = 2.0f * onPixels(size(random));
            b.height = 2.0f * onPixels(size(random));
            this->billboards.append(b);
        }
        this->dirty = 1;
    }
};

// Quads of four corners (corner bytes 0 or 255) around random blade positions.
std::vector<Grass::Vertex> grassQuads(int num_vertices) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> xy(-51, 51);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Grass::Vertex> vertices(static_cast<size_t>(num_vertices));
    const unsigned char corners[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    for (int q = 0; q < num_vertices / 4; q++) {
        float x = onPixels(xy(random)), y = onPixels(xy(random));
        unsigned char normal[3] = {(unsigned char)byte(random), (unsigned char)byte(random),
                                   (unsigned char)byte(random)};
        for (int k = 0; k < 4; k++) {
            Grass::Vertex &v = vertices[size_t(4 * q + k)];
            v = {};
            v.xyz[0] = x;
            v.xyz[1] = y;
            v.size = 0.125f;
            std::copy(normal, normal + 3, v.normal);
            v.u = corners[k][0];
            v.v = corners[k][1];
        }
    }
    return vertices;
}

Grass::Cell grassCell(Grass &grass, const std::vector<Grass::Vertex> &vertices) {
    Grass::Cell cell = {};
    cell.num_vertices = int(vertices.size());
    cell.geometry_id = grass.create_geometry(vertices.data(), cell.num_vertices);
    cell.bound_sphere = BoundSphere(vec3(0.0f), 1.0f);
    return cell;
}

// A patch of 17 x 17 vertices: column, row and a height per vertex, then four more values.
std::vector<unsigned short> patchVertices() {
    std::vector<unsigned short> vertices;
    for (int y = 0; y < 17; y++) {
        for (int x = 0; x < 17; x++) {
            const unsigned short vertex[8] = {(unsigned short)x,
                                              (unsigned short)y,
                                              (unsigned short)((x * 37 + y * 101) % 256 * 256),
                                              1,
                                              (unsigned short)(x * 4000),
                                              (unsigned short)(y * 3000),
                                              0x8000,
                                              0xffff};
            vertices.insert(vertices.end(), vertex, vertex + 8);
        }
    }
    return vertices;
}

class D3D9Geometry : public D3D9GeometryScene {};

/******************************************************************************\
*
* Draws
*
\******************************************************************************/

TEST_F(D3D9Geometry, TwentyThousandParticlesDrawInChunksOf65536Vertices) {
    DrawRecorder draws(device->device);
    PlacedParticles<D3D9Particles> particles;
    particles.place(20000, 1);
    mat4 modelview;
    modelview.setIdentity();
    EXPECT_EQ(particles.render(modelview, vec3(0, 0, 5)), 40000);
    ASSERT_EQ(draws.calls.size(), 2u);
    EXPECT_EQ(draws.calls[0].vertices, 65536u);
    EXPECT_EQ(draws.calls[0].count, 32768u);
    EXPECT_EQ(draws.calls[0].base_vertex, 0);
    EXPECT_EQ(draws.calls[1].vertices, 14464u);
    EXPECT_EQ(draws.calls[1].base_vertex, 65536);
    EXPECT_EQ(draws.calls[1].start, 0u);
    // The ring holds 16 times the particles, the index buffer its cap.
    EXPECT_EQ(particles.getMemoryUsage(), size_t(98304 * 2 + 16 * 20000 * 16));
}

TEST_F(D3D9Geometry, AGrassCellOf70000VerticesDraws65536) {
    D3D9Grass grass;
    grass.setThinning(0);
    std::vector<Grass::Vertex> vertices = grassQuads(70000);
    Grass::Cell cell = grassCell(grass, vertices);
    ASSERT_GE(cell.geometry_id, 0);
    DrawRecorder draws(device->device);
    grass.render_begin();
    EXPECT_EQ(grass.render(cell, vec3(0.0f)), 32768);
    grass.render_end();
    ASSERT_EQ(draws.calls.size(), 1u);
    EXPECT_EQ(draws.calls[0].vertices, 65536u);
    EXPECT_EQ(draws.calls[0].count, 32768u);
    EXPECT_EQ(grass.getMemoryUsage(), size_t(70000 * 32 + 98304 * 2));
    grass.release_geometry(cell.geometry_id);
}

TEST_F(D3D9Geometry, ABillboardSetPastTheLimitDrawsItsFirst16384AndLogsOnce) {
    for (int sorted : {0, 1}) {
        FilledBillboards<D3D9Billboards> set;
        set.fill(20000, 3);
        set.setDepthSort(sorted);
        LogRecorder log;
        DrawRecorder draws(device->device);
        EXPECT_EQ(set.render(vec3(0.0f)), 2 * 16384);
        EXPECT_EQ(set.render(vec3(0.0f)), 2 * 16384);
        ASSERT_EQ(draws.calls.size(), 2u);
        EXPECT_EQ(draws.calls[1].vertices, 4u * 16384);
        EXPECT_EQ(draws.calls[1].count, 2u * 16384);
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D9Billboards::render(): 20000 "
                                                           "billboards, only the first 16384 "
                                                           "are drawn\n"});
        D3DVERTEXBUFFER_DESC desc = {};
        set.getVertexBuffer()->GetDesc(&desc);
        EXPECT_EQ(desc.Size, 16384u * 4 * 28) << "only the drawn billboards go up";
    }
}

/******************************************************************************\
*
* Terrain
*
\******************************************************************************/

class CountedCreations {
public:
    explicit CountedCreations(IDirect3DDevice9 *device)
        : hook(device, &IDirect3DDevice9::CreateVertexBuffer,
               reinterpret_cast<const void *>(&count), DEVICE9_METHODS) {
        active() = this;
    }
    ~CountedCreations() { active() = nullptr; }

    int calls = 0;

private:
    using Create = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, DWORD, DWORD, D3DPOOL,
                                     IDirect3DVertexBuffer9 **, HANDLE *);
    static CountedCreations *&active() {
        static CountedCreations *counter = nullptr;
        return counter;
    }
    static HRESULT WINAPI count(IDirect3DDevice9 *device, UINT length, DWORD usage, DWORD fvf,
                                D3DPOOL pool, IDirect3DVertexBuffer9 **buffer, HANDLE *shared) {
        active()->calls++;
        return active()->hook.original<Create>()(device, length, usage, fvf, pool, buffer, shared);
    }

    MethodHook hook;
};

class D3D9TerrainPool : public D3D9Geometry {
protected:
    void SetUp() override {
        D3D9Geometry::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(terrain.create(257, 257, 1.0f, 10.0f), 1);
    }
    D3D9Terrain terrain;
};

TEST_F(D3D9TerrainPool, AReleasedPatchBufferIsReusedWithin32FramesAndReleasedAfter) {
    std::vector<unsigned short> vertices = patchVertices();
    int size = int(vertices.size() * 2);
    for (int frames : {32, 33}) {
        int id = terrain.create_vertex_buffer(vertices.data(), size, 0);
        ASSERT_GE(id, 0);
        IDirect3DVertexBuffer9 *buffer = terrain.getVertexBuffer(id);
        terrain.release_vertex_buffer(id);
        for (int i = 0; i < frames; i++)
            terrain.update();
        CountedCreations creations(device->device);
        int again = terrain.create_vertex_buffer(vertices.data(), size, 0);
        if (frames == 32) {
            EXPECT_EQ(again, id);
            EXPECT_EQ(terrain.getVertexBuffer(again), buffer);
            EXPECT_EQ(creations.calls, 0);
        } else {
            EXPECT_EQ(creations.calls, 1) << "released after 33 frames, made anew";
        }
        terrain.release_vertex_buffer(again);
        for (int i = 0; i < 40; i++)
            terrain.update();
        EXPECT_EQ(terrain.getVertexBuffer(again), nullptr);
    }
}

TEST_F(D3D9TerrainPool, ThePatchBufferHoldsEveryValueLessHalfTheRange) {
    std::vector<unsigned short> vertices = patchVertices();
    int id = terrain.create_vertex_buffer(vertices.data(), int(vertices.size() * 2), 0);
    IDirect3DVertexBuffer9 *buffer = terrain.getVertexBuffer(id);
    ASSERT_NE(buffer, nullptr);
    void *locked = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    std::vector<short> stored(static_cast<short *>(locked),
                              static_cast<short *>(locked) + vertices.size());
    buffer->Unlock();
    int differing = 0;
    for (size_t i = 0; i < vertices.size(); i++)
        differing += stored[i] != short(int(vertices[i]) - 0x8000);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(stored[6], 0) << "0x8000 is stored as 0";
}

TEST_F(D3D9TerrainPool, APatchBatchWithNothingWrittenDrawsNothing) {
    std::vector<unsigned short> vertices = patchVertices();
    int id = terrain.create_vertex_buffer(vertices.data(), int(vertices.size() * 2), 0);
    terrain.render_surface_begin();
    terrain.bind_vertex_buffer(id);
    DrawRecorder draws(device->device);
    unsigned short *scratch = terrain.render_patch_begin();
    ASSERT_NE(scratch, nullptr);
    terrain.render_patch_end(0, scratch);
    EXPECT_EQ(draws.calls.size(), 0u);
    EXPECT_EQ(terrain.getNumDips(), 0);
    // The same batch with one patch's list draws it behind the earlier batches.
    const char code[5] = {0, 0, 0, 0, 0};
    int set = Terrain::get_patch_code(code);
    const unsigned short *list = terrain.get_patch_indices() + terrain.get_patch_offset(set);
    int count = terrain.get_patch_num_indices(set);
    for (int pass = 0; pass < 2; pass++) {
        scratch = terrain.render_patch_begin();
        std::copy(list, list + count, scratch);
        terrain.render_patch_end(0, scratch + count);
    }
    ASSERT_EQ(draws.calls.size(), 2u);
    EXPECT_EQ(draws.calls[0].count, UINT(count / 3));
    EXPECT_EQ(draws.calls[1].start, UINT(count));
    EXPECT_EQ(draws.calls[1].vertices, 289u);
    EXPECT_EQ(terrain.getNumDips(), 2);
    terrain.render_surface_end();
}

/******************************************************************************\
*
* Pictures
*
\******************************************************************************/

// Grid position and height: unsigned shorts in OpenGL, signed ones in Direct3D 9, which
// adds 32768 back first.
const TwinPrograms TERRAIN_PROGRAMS("a0.x, a0.y, 0.0, 1.0",
                                    "a0.z * 0.0000152587890625, a0.x * 0.0625, a0.y * 0.0625, 1.0",
                                    -1, "a0 = a0 + 32768;");

// Column-major: grid units 0 to 16 over the target, z at 0.5.
const float TERRAIN_TRANSFORM[16] = {0.11f, 0.01f, 0, 0, -0.02f, 0.115f, 0,    0,
                                     0,     0,     0, 0, -0.9f,  -0.95f, 0.5f, 1};

TEST_F(D3D9Geometry, TerrainPatchesSetsAndTheCoarseGridEqualOpenGLs) {
    std::vector<unsigned short> patch = patchVertices();
    // A coarse grid of 3 x 3 corners 8 units apart.
    std::vector<TerrainCoarseVertex> coarse;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            coarse.push_back({(unsigned short)(8 * x), (unsigned short)(8 * y),
                              (unsigned short)((x + 2 * y) * 9000), 1});
    const unsigned int grid[12] = {0, 1, 4, 4, 3, 0, 4, 5, 8, 8, 7, 4};
    const char stitched[5] = {1, 0, 2, 1, 0};
    enum { SET, BATCH, COARSE };
    for (int kind : {SET, BATCH, COARSE}) {
        auto pictures = comparePictures(TERRAIN_PROGRAMS, TERRAIN_TRANSFORM, [&](bool opengl) {
            std::unique_ptr<Terrain> terrain = makePeer<Terrain, GLTerrain, D3D9Terrain>(opengl);
            if (kind == COARSE) {
                // 2 x 2 surfaces: room in the coarse ring for the grid's 12 indices.
                ASSERT_EQ(terrain->create(513, 513, 1.0f, 10.0f), 1);
                int id = terrain->create_vertex_buffer(
                    coarse.data(), int(coarse.size() * sizeof(TerrainCoarseVertex)), 1);
                unsigned int *scratch = terrain->render_coarse_begin(id);
                ASSERT_NE(scratch, nullptr);
                std::copy(grid, grid + 12, scratch);
                terrain->render_coarse_end(id, scratch + 12);
                return;
            }
            int id = terrain->create_vertex_buffer(patch.data(), int(patch.size() * 2), 0);
            terrain->render_surface_begin();
            if (kind == SET) {
                terrain->render_surface(id, stitched);
            } else {
                terrain->bind_vertex_buffer(id);
                int set = Terrain::get_patch_code(stitched);
                const unsigned short *list =
                    terrain->get_patch_indices() + terrain->get_patch_offset(set);
                int count = terrain->get_patch_num_indices(set);
                // The first row of cells left out: the base vertex moves the rest down.
                unsigned short *scratch = terrain->render_patch_begin();
                unsigned short *end = scratch;
                for (int k = 0; k < count; k += 3) {
                    if (list[k] >= 17 && list[k + 1] >= 17 && list[k + 2] >= 17)
                        for (int j = 0; j < 3; j++)
                            *end++ = (unsigned short)(list[k + j] - 17);
                }
                terrain->render_patch_end(17, end);
            }
            terrain->render_surface_end();
            EXPECT_EQ(terrain->getNumDips(), 1);
        });
        EXPECT_EQ(differingBytes(pictures), 0) << kind;
        EXPECT_GT(coveredPixels(pictures.direct3d), 2000) << kind;
    }
}

TEST_F(D3D9Geometry, ParticlesOfFramesThatGrowAndWrapTheRingEqualOpenGLs) {
    const TwinPrograms programs("a0.x, a0.y, 0.0, 1.0", "a1.x, a1.y, a1.z, 1.0");
    mat4 modelview;
    modelview.setIdentity();
    auto pictures = comparePictures(programs, IDENTITY_TRANSFORM, [&](bool opengl) {
        // Frames that make the shared ring grow and run behind earlier draws; the last
        // one's picture is kept.
        auto frames = [&](auto &system) {
            unsigned seed = 1;
            for (int num : {100, 100, 300, 100, 50}) {
                system.place(num, seed++);
                EXPECT_EQ(system.render(modelview, vec3(0, 0, 5)), 2 * num);
            }
        };
        if (opengl) {
            PlacedParticles<GLParticles> system;
            frames(system);
        } else {
            PlacedParticles<D3D9Particles> system;
            frames(system);
        }
    });
    EXPECT_EQ(differingBytes(pictures), 0);
    EXPECT_GT(coveredPixels(pictures.direct3d), 1000);
}

TEST_F(D3D9Geometry, UnsortedAndSortedBillboardsEqualOpenGLs) {
    const TwinPrograms programs("a0.x + (a2.x - 0.5) * a1.x, a0.y + (a2.y - 0.5) * a1.y, 0.0, 1.0",
                                "a0.z, 1.0 - a0.z, 0.5, 1.0");
    for (int sorted : {0, 1}) {
        auto pictures = comparePictures(programs, IDENTITY_TRANSFORM, [&](bool opengl) {
            auto draw = [&](auto &set) {
                set.fill(60, 11);
                set.setDepthSort(sorted);
                EXPECT_EQ(set.render(vec3(0.3f, -0.2f, 4.0f)), 120);
            };
            if (opengl) {
                FilledBillboards<GLBillboards> set;
                draw(set);
            } else {
                FilledBillboards<D3D9Billboards> set;
                draw(set);
            }
        });
        EXPECT_LE(maxDifference(pictures), sorted ? 1 : 0) << sorted;
        EXPECT_GT(coveredPixels(pictures.direct3d), 3000) << sorted;
    }
}

TEST_F(D3D9Geometry, GrassCellsEqualOpenGLs) {
    const TwinPrograms programs("a0.x + (a3.x - 0.5) * a0.w, a0.y + (a3.y - 0.5) * a0.w, 0.0, 1.0",
                                "a1.x, a1.y, a1.z, 1.0");
    std::vector<Grass::Vertex> vertices = grassQuads(400);
    auto pictures = comparePictures(programs, IDENTITY_TRANSFORM, [&](bool opengl) {
        std::unique_ptr<Grass> grass = makePeer<Grass, GLGrass, D3D9Grass>(opengl);
        grass->setThinning(0);
        Grass::Cell cell = grassCell(*grass, vertices);
        grass->render_begin();
        EXPECT_EQ(grass->render(cell, vec3(0.0f)), 200);
        grass->render_end();
        grass->release_geometry(cell.geometry_id);
    });
    EXPECT_EQ(differingBytes(pictures), 0);
    EXPECT_GT(coveredPixels(pictures.direct3d), 1000);
}

/******************************************************************************\
*
* Device loss
*
\******************************************************************************/

/* The reset cycle on a device of the test's own: while any object of the classes holds its
 * default-pool buffers Wine refuses the reset; after every object's destroy (what the engine's
 * destroy callback does) the reset succeeds, and the next draws make the buffers again and
 * draw the same pictures.
 */
TEST_F(D3D9Geometry, EveryClassGivesItsBuffersUpForAResetAndDrawsTheSameAfter) {
    D3D9Device own(SIZE, SIZE);
    ASSERT_TRUE(own.isCreated());
    D3D9Ext::shutdown();
    ASSERT_EQ(D3D9Ext::init(own.d3d, own.device), 1);
    {
        D3D9Mesh mesh;
        mesh.addBoxSurface(vec3(0.8f));
        D3D9MeshSkinned skinned;
        addSkinnedBox(skinned);
        D3D9MeshDynamic dynamic(1, DYNAMIC_FORMAT, 2);
        const DynamicVertex triangle[3] = {{{-0.8f, -0.7f, 0}, {255, 0, 0, 255}},
                                           {{0.6f, -0.8f, 0}, {0, 255, 0, 255}},
                                           {{0.7f, 0.6f, 0}, {0, 0, 255, 255}}};
        dynamic.addTriangles(1);
        dynamic.addVertexArray(triangle, 3);
        D3D9Terrain terrain;
        std::vector<unsigned short> patch = patchVertices();
        int patch_id = -1;
        D3D9Grass grass;
        grass.setThinning(0);
        std::vector<Grass::Vertex> blades = grassQuads(400);
        Grass::Cell cell = {};
        cell.geometry_id = -1;
        PlacedParticles<D3D9Particles> particles;
        particles.place(200, 5);
        mat4 modelview;
        modelview.setIdentity();
        FilledBillboards<D3D9Billboards> billboards;
        billboards.fill(40, 9);
        billboards.setDepthSort(1);
        const TwinPrograms particle_programs("a0.x, a0.y, 0.0, 1.0", "a1.x, a1.y, a1.z, 1.0");
        const TwinPrograms billboard_programs(
            "a0.x + (a2.x - 0.5) * a1.x, a0.y + (a2.y - 0.5) * a1.y, 0.0, 1.0",
            "a0.z, 1.0 - a0.z, 0.5, 1.0");
        const TwinPrograms grass_programs(
            "a0.x + (a3.x - 0.5) * a0.w, a0.y + (a3.y - 0.5) * a0.w, 0.0, 1.0",
            "a1.x, a1.y, a1.z, 1.0");
        const char code[5] = {1, 0, 2, 1, 0};
        struct Drawing {
            const char *name;
            const TwinPrograms &programs;
            const float *transform;
            std::function<void()> draw;
        };
        // Objects whose base keeps buffer ids (terrain, grass) ask for them again, as the
        // bases do after a destroy.
        const Drawing drawings[] = {
            {"mesh", MESH_PROGRAMS, MESH_TRANSFORM, [&] { mesh.renderInstanced(2, 0); }},
            {"skinned", SKINNED_PROGRAMS, MESH_TRANSFORM, [&] { skinned.render(0, 0); }},
            {"dynamic", DYNAMIC_PROGRAMS, IDENTITY_TRANSFORM,
             [&] { dynamic.render(MeshDynamic::PRIMITIVE_TRIANGLES, 1); }},
            {"terrain", TERRAIN_PROGRAMS, TERRAIN_TRANSFORM,
             [&] {
                 if (terrain.getVertexBuffer(patch_id) == nullptr)
                     patch_id =
                         terrain.create_vertex_buffer(patch.data(), int(patch.size() * 2), 0);
                 terrain.render_surface_begin();
                 terrain.render_surface(patch_id, code);
                 terrain.render_surface_end();
             }},
            {"grass", grass_programs, IDENTITY_TRANSFORM,
             [&] {
                 if (cell.geometry_id < 0)
                     cell = grassCell(grass, blades);
                 grass.render_begin();
                 grass.render(cell, vec3(0.0f));
                 grass.render_end();
             }},
            {"particles", particle_programs, IDENTITY_TRANSFORM,
             [&] { particles.render(modelview, vec3(0, 0, 5)); }},
            {"billboards", billboard_programs, IDENTITY_TRANSFORM,
             [&] { billboards.render(vec3(0.3f, -0.2f, 4.0f)); }},
        };
        std::vector<std::vector<unsigned char>> before;
        for (const Drawing &d : drawings) {
            before.push_back(drawDirect3D(d.programs.direct3d.c_str(), d.transform, d.draw));
            EXPECT_GT(coveredPixels(before.back()), 300) << d.name;
        }
        D3D9Ext::shutdown();
        EXPECT_EQ(own.reset(), D3DERR_INVALIDCALL);
        mesh.destroy();
        skinned.destroy();
        dynamic.destroy();
        terrain.destroy();
        grass.destroy();
        cell.geometry_id = -1;
        particles.destroy();
        billboards.destroy();
        ASSERT_EQ(own.reset(), D3D_OK);
        ASSERT_EQ(D3D9Ext::init(own.d3d, own.device), 1);
        for (size_t i = 0; i < std::size(drawings); i++) {
            const Drawing &d = drawings[i];
            EXPECT_EQ(drawDirect3D(d.programs.direct3d.c_str(), d.transform, d.draw), before[i])
                << d.name;
        }
    }
    D3D9Ext::shutdown();
    D3D9Ext::init(device->d3d, device->device);
}

/******************************************************************************\
*
* Locks
*
\******************************************************************************/

/* Every vertex and index buffer the device makes while this lives has its locks recorded, and
 * refused when asked: a hook of the device's creators hooks each new buffer's Lock, and keeps a
 * reference to the buffer so that its hook goes before it does. Wine's device takes only
 * buffers of its own method table, so the binding calls see each buffer with its own table for
 * the call.
 */
class BufferLocks {
public:
    struct Lock {
        bool index;
        UINT offset;
        UINT size;
        DWORD flags;
    };

    BufferLocks(IDirect3DDevice9 *device, bool refuse)
        : refuse(refuse),
          vertex_hook(device, &IDirect3DDevice9::CreateVertexBuffer,
                      reinterpret_cast<const void *>(&createVertexBuffer), DEVICE9_METHODS),
          index_hook(device, &IDirect3DDevice9::CreateIndexBuffer,
                     reinterpret_cast<const void *>(&createIndexBuffer), DEVICE9_METHODS),
          stream_hook(device, &IDirect3DDevice9::SetStreamSource,
                      reinterpret_cast<const void *>(&setStreamSource), DEVICE9_METHODS),
          indices_hook(device, &IDirect3DDevice9::SetIndices,
                       reinterpret_cast<const void *>(&setIndices), DEVICE9_METHODS) {
        active() = this;
    }
    ~BufferLocks() {
        lock_hooks.clear();
        for (IUnknown *buffer : kept)
            buffer->Release();
        active() = nullptr;
    }

private:
    using CreateVertex = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, DWORD, DWORD, D3DPOOL,
                                           IDirect3DVertexBuffer9 **, HANDLE *);
    using CreateIndex = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                          IDirect3DIndexBuffer9 **, HANDLE *);
    using SetStream = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, IDirect3DVertexBuffer9 *, UINT,
                                        UINT);
    using SetIndexBuffer = HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DIndexBuffer9 *);

    static BufferLocks *&active() {
        static BufferLocks *locks = nullptr;
        return locks;
    }
    template <class Buffer>
    static HRESULT WINAPI lock(Buffer *buffer, UINT offset, UINT size, void **data, DWORD flags) {
        BufferLocks *self = active();
        self->locks.push_back({std::is_same_v<Buffer, IDirect3DIndexBuffer9>, offset, size, flags});
        if (self->refuse)
            return D3DERR_INVALIDCALL;
        using Original = HRESULT(WINAPI *)(Buffer *, UINT, UINT, void **, DWORD);
        return self->lock_hooks[buffer]->template original<Original>()(buffer, offset, size, data,
                                                                       flags);
    }
    template <class Buffer>
    static std::unique_ptr<MethodHook> hookLock(Buffer *buffer) {
        return std::make_unique<MethodHook>(
            buffer, &Buffer::Lock, reinterpret_cast<const void *>(&lock<Buffer>), BUFFER9_METHODS);
    }
    template <class Buffer>
    void fail(Buffer *buffer) {
        buffer->AddRef();
        kept.push_back(buffer);
        lock_hooks[buffer] = hookLock(buffer);
    }
    // The call with the buffer on its own table.
    template <class Buffer, class Call>
    HRESULT bare(Buffer *buffer, Call call) {
        auto found = lock_hooks.find(buffer);
        if (found == lock_hooks.end())
            return call();
        found->second.reset();
        HRESULT result = call();
        found->second = hookLock(buffer);
        return result;
    }
    static HRESULT WINAPI createVertexBuffer(IDirect3DDevice9 *device, UINT length, DWORD usage,
                                             DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9 **buffer, HANDLE *shared) {
        HRESULT result = active()->vertex_hook.original<CreateVertex>()(device, length, usage, fvf,
                                                                        pool, buffer, shared);
        if (SUCCEEDED(result) && *buffer)
            active()->fail(*buffer);
        return result;
    }
    static HRESULT WINAPI createIndexBuffer(IDirect3DDevice9 *device, UINT length, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9 **buffer, HANDLE *shared) {
        HRESULT result = active()->index_hook.original<CreateIndex>()(device, length, usage, format,
                                                                      pool, buffer, shared);
        if (SUCCEEDED(result) && *buffer)
            active()->fail(*buffer);
        return result;
    }
    static HRESULT WINAPI setStreamSource(IDirect3DDevice9 *device, UINT stream,
                                          IDirect3DVertexBuffer9 *buffer, UINT offset,
                                          UINT stride) {
        BufferLocks *self = active();
        return self->bare(buffer, [&] {
            return self->stream_hook.original<SetStream>()(device, stream, buffer, offset, stride);
        });
    }
    static HRESULT WINAPI setIndices(IDirect3DDevice9 *device, IDirect3DIndexBuffer9 *buffer) {
        BufferLocks *self = active();
        return self->bare(
            buffer, [&] { return self->indices_hook.original<SetIndexBuffer>()(device, buffer); });
    }

public:
    std::vector<Lock> locks;

private:
    bool refuse;
    MethodHook vertex_hook;
    MethodHook index_hook;
    MethodHook stream_hook;
    MethodHook indices_hook;
    std::vector<IUnknown *> kept;
    std::map<IUnknown *, std::unique_ptr<MethodHook>> lock_hooks;
};

struct FailedLockCase {
    const char *name;
    std::function<void()> run;
    std::vector<std::string> errors;
};

// Every upload of every class whose lock fails is logged under its class, and the draws that
// follow it still happen.
TEST_F(D3D9Geometry, EveryFailedLockIsLoggedUnderItsClassAndTheDrawStillHappens) {
    mat4 modelview;
    modelview.setIdentity();
    const DynamicVertex triangle[3] = {{{-0.8f, -0.7f, 0}, {255, 0, 0, 255}},
                                       {{0.6f, -0.8f, 0}, {0, 255, 0, 255}},
                                       {{0.7f, 0.6f, 0}, {0, 0, 255, 255}}};
    const std::string instanced = "::create_instanced_vertex_buffer(): can't lock instanced "
                                  "vertices buffer\n";
    const FailedLockCase cases[] = {
        {"mesh",
         [] {
             D3D9Mesh mesh;
             mesh.addSphereSurface(1.0f, 8, 16);
             mesh.bind();
             mesh.enable();
             mesh.renderInstancedSurface(2, 0);
             mesh.renderSurface(1, BoundSphere(vec3(0, 0, 1), 0.3f), 0);
             mesh.unbind();
         },
         {"D3D9Mesh::create_mesh(): can't lock vertices buffer\n",
          "D3D9Mesh::create_mesh(): can't lock indices buffer\n", "D3D9Mesh" + instanced,
          "D3D9Mesh::create_sphere(): can't lock indices buffer\n"}},
        {"skinned",
         [] {
             D3D9MeshSkinned mesh;
             addSkinnedBox(mesh);
             mesh.bind();
             mesh.enable();
             mesh.renderInstancedSurface(2, 0, 0);
             mesh.unbind();
         },
         {"D3D9MeshSkinned::create_mesh(): can't lock vertices buffer\n",
          "D3D9MeshSkinned::create_mesh(): can't lock indices buffer\n",
          "D3D9MeshSkinned" + instanced}},
        {"dynamic",
         [&] {
             for (int mode : {0, 1}) {
                 D3D9MeshDynamic mesh(mode, DYNAMIC_FORMAT, 2);
                 mesh.addTriangles(1);
                 mesh.addVertexArray(triangle, 3);
                 mesh.bind();
                 mesh.flush();
                 if (mode == 1)
                     mesh.renderInstancedSurface(MeshDynamic::PRIMITIVE_TRIANGLES, 2);
             }
         },
         {"D3D9MeshDynamic::flushSurface(): can't lock vertices buffer\n",
          "D3D9MeshDynamic::flushSurface(): can't lock indices buffer\n",
          "D3D9MeshDynamic::flushSurface(): can't lock vertices buffer\n",
          "D3D9MeshDynamic::flushSurface(): can't lock indices buffer\n",
          "D3D9MeshDynamic" + instanced}},
        {"terrain",
         [] {
             D3D9Terrain terrain;
             ASSERT_EQ(terrain.create(513, 513, 1.0f, 10.0f), 1);
             std::vector<unsigned short> patch = patchVertices();
             int id = terrain.create_vertex_buffer(patch.data(), int(patch.size() * 2), 0);
             terrain.render_surface_begin();
             terrain.bind_vertex_buffer(id);
             unsigned short *scratch = terrain.render_patch_begin();
             const unsigned short cell[3] = {0, 17, 1};
             std::copy(cell, cell + 3, scratch);
             terrain.render_patch_end(0, scratch + 3);
             terrain.render_surface_end();
             const TerrainCoarseVertex corners[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
             int coarse = terrain.create_vertex_buffer(corners, int(sizeof(corners)), 1);
             unsigned int *indices = terrain.render_coarse_begin(coarse);
             const unsigned int triangle_indices[3] = {0, 1, 2};
             std::copy(triangle_indices, triangle_indices + 3, indices);
             terrain.render_coarse_end(coarse, indices + 3);
             EXPECT_EQ(terrain.getNumDips(), 2) << "both batches drawn";
         },
         {"D3D9Terrain::create_vertex_buffer(): can't lock vertices buffer\n",
          "D3D9Terrain::render_surface_begin(): can't lock surface indices buffer\n",
          "D3D9Terrain::render_patch_end(): can't lock patch indices buffer\n",
          "D3D9Terrain::create_vertex_buffer(): can't lock vertices buffer\n",
          "D3D9Terrain::render_coarse_end(): can't lock coarse indices buffer\n"}},
        {"grass",
         [] {
             D3D9Grass grass;
             grass.setThinning(0);
             std::vector<Grass::Vertex> blades = grassQuads(40);
             Grass::Cell cell = grassCell(grass, blades);
             grass.render_begin();
             EXPECT_EQ(grass.render(cell, vec3(0.0f)), 20);
             grass.render_end();
             grass.release_geometry(cell.geometry_id);
         },
         {"D3D9Grass::create_vertex_buffer(): can't lock vertices buffer\n",
          "D3D9Grass::render(): can't lock indices buffer\n"}},
        {"particles",
         [&] {
             PlacedParticles<D3D9Particles> particles;
             particles.place(10, 2);
             EXPECT_EQ(particles.render(modelview, vec3(0, 0, 5)), 20);
         },
         {"D3D9Particles::render(): can't lock vertices buffer\n",
          "D3D9Particles::render(): can't lock indices buffer\n"}},
        {"billboards",
         [] {
             for (int sorted : {0, 1}) {
                 FilledBillboards<D3D9Billboards> set;
                 set.fill(4, 1);
                 set.setDepthSort(sorted);
                 EXPECT_EQ(set.render(vec3(0.0f)), 8);
             }
         },
         {"D3D9Billboards::render(): can't lock vertices buffer\n",
          "D3D9Billboards::render(): can't lock indices buffer\n",
          "D3D9Billboards::render(): can't lock vertices buffer\n",
          "D3D9Billboards::render(): can't lock indices buffer\n"}},
    };
    for (const FailedLockCase &c : cases) {
        LogRecorder log;
        {
            BufferLocks locks(device->device, true);
            c.run();
        }
        EXPECT_EQ(log.texts("e"), c.errors) << c.name;
    }
}

// The shared particle ring: frames written behind each other with no-overwrite locks, the one
// that no longer fits discarding from the start, one that needs more than half the ring in a
// ring made four times it.
TEST_F(D3D9Geometry, ParticleFramesLockTheRingBehindEachOtherAndDiscardAtTheWrap) {
    PlacedParticles<D3D9Particles> particles;
    mat4 modelview;
    modelview.setIdentity();
    BufferLocks locks(device->device, false);
    for (int num : {100, 100, 100, 100, 100, 500}) {
        particles.place(num, 3);
        particles.render(modelview, vec3(0, 0, 5));
    }
    std::vector<std::pair<UINT, DWORD>> vertex_locks;
    for (const BufferLocks::Lock &l : locks.locks) {
        if (!l.index)
            vertex_locks.push_back({l.offset, l.flags});
    }
    const DWORD append = D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    const DWORD wrap = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    const std::vector<std::pair<UINT, DWORD>> expected = {
        {0, append}, {6400, append}, {12800, append}, {19200, append}, {0, wrap}, {0, append}};
    EXPECT_EQ(vertex_locks, expected);
    // Quad indices twice the last frame's need; a ring of 16 vertices of 16 bytes a particle.
    EXPECT_EQ(particles.getMemoryUsage(), size_t(2 * 12 * 500 + 16 * 16 * 500));
}

} // namespace
