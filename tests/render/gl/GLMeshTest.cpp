// The OpenGL static mesh's calls on a recording driver: the buffers of both vertex layouts and
// both index sizes, the caller's bindings kept by create, whole and instanced draws, the
// subsets near a sphere (none when the sphere covers the surface, nothing drawn when it meets
// no tree node, kept while the sphere moves by less than 1e-6), patches, memory, clear and
// destroy.

#include "render/gl/GLMesh.h"

#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/render/gl/GLMeshFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using Lines = std::vector<std::string>;

// An 8 x 8 grid over [0, 8]^2: 81 vertices, 384 indices.
constexpr int GRID_VERTICES = 81;
// The 64 cells have two triangles each, 128 in all, and six indices each. Stored as short indices
// they take 768 bytes.
constexpr int GRID_INDICES = 384;

// Holds one static mesh whose surfaces each test adds for itself, with the recorder's calls read
// back through takeCalls.
class GLMeshCalls : public GLBufferRecording {
protected:
    // The mesh lets its buffers go while the recording driver is still in place.
    void TearDown() override {
        mesh.clear();
        GLBufferRecording::TearDown();
    }
    // The mesh built by a bind, and the calls of the build forgotten.
    void bindGrid() {
        // The grid goes behind any surface the test added before, so it is surface 0 when added
        // alone and surface 1 after another. Settings that affect the build must be made before
        // this call.
        addGridSurface(mesh, "grid", 8, 0.0f, 0.0f, 8.0f);
        mesh.bind();
        takeCalls();
    }
    // A line counts when it starts with the name and an opening bracket, so longer names with the
    // same beginning stay out.
    int count(const Lines &lines, const std::string &name) {
        int n = 0;
        for (const std::string &line : lines)
            n += line.rfind(name + "(", 0) == 0;
        return n;
    }

    GLMesh mesh;
};

// The arrays run over attributes 0 to 3: the component type of each and its byte offset within a
// vertex.
struct LayoutCase {
    int vertex_float;
    int vertex_size;
    GLenum types[4];
    uintptr_t offsets[4];
};

TEST_F(GLMeshCalls, BuildStoresEachLayoutBehindOneVertexArray) {
    // Attribute 0 is two floats, 8 bytes, in both layouts. The other three are four floats of 16
    // bytes each, 8 + 3 * 16 = 56, or four half floats of 8 bytes each, 8 + 3 * 8 = 32.
    const LayoutCase cases[] = {
        {1, 56, {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT}, {0, 8, 24, 40}},
        {0, 32, {GL_FLOAT, GL_HALF_FLOAT, GL_HALF_FLOAT, GL_HALF_FLOAT}, {0, 8, 16, 24}},
    };
    for (const LayoutCase &c : cases) {
        GLMesh quad;
        // Chosen before the surface is added and the buffers are built, so the build already uses
        // this layout.
        quad.setVertexFloat(c.vertex_float);
        EXPECT_EQ(quad.isVertexFloat(), c.vertex_float);
        addGridSurface(quad, "quad", 1, 0.0f, 0.0f, 1.0f);
        // The expected calls name buffers 1 and 2 and vertex array 1, so the recorder has to
        // number from the start for each layout.
        GLBufferRecorder::state = GLBufferRecorder::State();
        takeCalls();
        quad.bind();
        Lines expected = {
            call("glGenBuffers", 1),
            call("glBindBuffer", GL_ARRAY_BUFFER, 1),
            call("glBufferData", GL_ARRAY_BUFFER, 4 * c.vertex_size, 1, GL_STATIC_DRAW),
            call("glGenBuffers", 2),
            call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2),
            call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 12, 1, GL_STATIC_DRAW),
            call("glGenVertexArrays", 1),
            call("glBindVertexArray", 1),
            call("glBindBuffer", GL_ARRAY_BUFFER, 1),
        };
        for (int k = 0; k < 4; k++) {
            expected.push_back(call("glVertexAttribPointer", k, k ? 4 : 2, c.types[k], 0,
                                    c.vertex_size, c.offsets[k]));
            expected.push_back(call("glEnableVertexAttribArray", k));
        }
        // The bind sets the vertex array and the vertex buffer but no index buffer. That one was
        // bound before the vertex array was made, so the array does not hold it, and the first
        // draw binds it.
        for (const std::string &line : {call("glBindVertexArray", 0), call("glBindVertexArray", 1),
                                        call("glBindBuffer", GL_ARRAY_BUFFER, 1)})
            expected.push_back(line);
        EXPECT_EQ(takeCalls(), expected) << c.vertex_float;
        // That is 4 * 56 + 12 = 236 bytes with floats and 4 * 32 + 12 = 140 with half floats.
        EXPECT_EQ(quad.getMemoryUsage(), size_t(4 * c.vertex_size + 12));
    }
}

// The vertex count is that of the long surface without the quad; size is the bytes of one index.
struct IndexCase {
    int num_vertex;
    GLenum type;
    int size;
};

// The highest index decides the type for the whole mesh: 65535 for 65536 vertices fits a short,
// 65536 for one vertex more does not.
TEST_F(GLMeshCalls, IndicesAreShortUpTo65536VerticesAndOffsetsAreInBytes) {
    const IndexCase cases[] = {{65532, GL_UNSIGNED_SHORT, 2}, {65533, GL_UNSIGNED_INT, 4}};
    for (const IndexCase &c : cases) {
        // With the quad after it, the mesh has 65536 or 65537 vertices.
        GLMesh long_mesh;
        addLongSurface(long_mesh, "long", c.num_vertex);
        addGridSurface(long_mesh, "quad", 1, 0.0f, 0.0f, 1.0f);
        takeCalls();
        long_mesh.bind();
        Lines build = takeCalls();
        EXPECT_EQ(long_mesh.getIndexType(), c.type);
        // Call 5, counted from 0, fills the index buffer: 3 indices of the long surface and 6 of
        // the quad.
        EXPECT_EQ(build[5],
                  call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 9 * c.size, 1, GL_STATIC_DRAW));
        EXPECT_EQ(long_mesh.renderSurface(1), 2);
        // The first draw after a bind also binds the indices. The quad starts 3 indices in, which
        // is byte 6 for short indices and byte 12 for full ones.
        EXPECT_EQ(takeCalls(), (Lines{call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER,
                                           long_mesh.getIndexBufferID()),
                                      call("glDrawRangeElements", GL_TRIANGLES, c.num_vertex,
                                           c.num_vertex + 4, 6, c.type, 3 * c.size)}));
        // The mesh is left at its default layout, the half float one of 32 bytes a vertex.
        EXPECT_EQ(long_mesh.getMemoryUsage(), size_t(32 * (c.num_vertex + 4) + 9 * c.size));
    }
}

TEST_F(GLMeshCalls, CreateBuildsOnceAndRestoresTheCallersBindings) {
    GLRecorder::driver.integers[GL_VERTEX_ARRAY_BINDING] = 7;
    GLRecorder::driver.integers[GL_ARRAY_BUFFER_BINDING] = 8;
    GLRecorder::driver.integers[GL_ELEMENT_ARRAY_BUFFER_BINDING] = 9;
    addGridSurface(mesh, "grid", 8, 0.0f, 0.0f, 8.0f);
    mesh.create();
    Lines calls = takeCalls();
    ASSERT_GE(calls.size(), 3u);
    // The order matters: a vertex array carries its own index buffer binding, so buffer 9 can only
    // be put back once array 7 is bound.
    EXPECT_EQ(Lines(calls.end() - 3, calls.end()),
              (Lines{call("glBindVertexArray", 7), call("glBindBuffer", GL_ARRAY_BUFFER, 8),
                     call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 9)}));
    // The buffers are there already, so a second create leaves the driver alone.
    mesh.create();
    EXPECT_EQ(takeCalls(), Lines{});
}

// With no surfaces there are no vertices to store, so create takes no buffer names and the memory
// stays at zero.
TEST_F(GLMeshCalls, AnEmptyMeshBuildsAndDrawsNothing) {
    GLMesh empty;
    empty.create();
    EXPECT_EQ(count(takeCalls(), "glGenBuffers"), 0);
    EXPECT_EQ(empty.getMemoryUsage(), 0u);
}

TEST_F(GLMeshCalls, WholeDrawsBindTheIndicesOncePerScope) {
    // A quad in front moves the grid to surface 1, vertex 4 and byte 12, so the draws below show
    // that a surface's own start is used.
    addGridSurface(mesh, "first", 1, 0.0f, 0.0f, 1.0f);
    bindGrid();
    struct DrawCase {
        int instances; // 0: a plain draw
        int surface;
        int triangles;
        std::string draw;
    };
    // Four instances of the grid's 128 triangles report 512, but the call takes the indices of one
    // instance and the instance count apart.
    const DrawCase cases[] = {
        {0, 0, 2, call("glDrawRangeElements", GL_TRIANGLES, 0, 4, 6, GL_UNSIGNED_SHORT, 0)},
        {0, 1, 128,
         call("glDrawRangeElements", GL_TRIANGLES, 4, 4 + GRID_VERTICES, GRID_INDICES,
              GL_UNSIGNED_SHORT, 12)},
        {4, 1, 512,
         call("glDrawElementsInstanced", GL_TRIANGLES, GRID_INDICES, GL_UNSIGNED_SHORT, 12, 4)},
    };
    for (const DrawCase &c : cases) {
        int drawn = c.instances ? mesh.renderInstancedSurface(c.instances, c.surface)
                                : mesh.renderSurface(c.surface);
        EXPECT_EQ(drawn, c.triangles);
        Lines calls = takeCalls();
        ASSERT_FALSE(calls.empty());
        // Only the last call is compared, because the first draw after the bind puts an index
        // buffer binding before it.
        EXPECT_EQ(calls.back(), c.draw);
    }
    // Unbinding ends the scope in which the index buffer counts as bound, so the draw after the
    // new bind has to bind it again.
    mesh.unbind();
    mesh.bind();
    mesh.renderSurface(0);
    EXPECT_EQ(count(takeCalls(), "glBindBuffer"), 2) << "vertex buffer, then the indices again";
    mesh.disable();
    EXPECT_EQ(takeCalls(), Lines{call("glBindVertexArray", 0)});
}

// The two flags tell the outcomes apart: a draw from an index buffer made for the sphere, a draw
// of the whole surface from the shared one, or no draw.
struct SphereCase {
    const char *name;
    BoundSphere sphere;
    bool subset_buffer;
    bool drawn;
};

TEST_F(GLMeshCalls, SpheresDrawTheirSubsetOrTheSurfaceOrNothing) {
    // The grid's corners lie about 5.7 from its middle, well inside radius 20. The corner sphere
    // spans 0.1 to 0.9 and stays within one cell. The third is centred 5 above the grid with
    // radius 1, and the last is about 45 from the nearest corner.
    const SphereCase cases[] = {
        {"covering", BoundSphere(vec3(4.0f, 4.0f, 0.0f), 20.0f), false, true},
        {"corner", BoundSphere(vec3(0.5f, 0.5f, 0.0f), 0.4f), true, true},
        {"above the plane", BoundSphere(vec3(4.0f, 4.0f, 5.0f), 1.0f), false, false},
        {"far away", BoundSphere(vec3(40.0f, 40.0f, 0.0f), 1.0f), false, false},
    };
    bindGrid();
    uint64_t key = 0;
    for (const SphereCase &c : cases) {
        // Subsets are kept per key, so a new key for each case stops one sphere from meeting the
        // subset of another.
        key++;
        int drawn = mesh.renderSurface(key, c.sphere, 0);
        Lines calls = takeCalls();
        EXPECT_EQ(count(calls, "glGenBuffers"), c.subset_buffer ? 1 : 0) << c.name;
        // Asked after the draw with the same key and sphere, so the answer has to agree with what
        // was just drawn.
        EXPECT_EQ(mesh.isSurfaceEmpty(key, c.sphere, 0), c.drawn ? 0 : 1) << c.name;
        if (!c.drawn) {
            EXPECT_EQ(drawn, 0) << c.name;
            EXPECT_EQ(count(calls, "glDrawRangeElements"), 0) << c.name;
            continue;
        }
        ASSERT_FALSE(calls.empty()) << c.name;
        // The draw reports triangles, so a subset's index count is three times that; a covered
        // surface uses all 384.
        int indices = c.subset_buffer ? drawn * 3 : GRID_INDICES;
        // A subset selects indices only and shares the mesh's vertices, so its vertex range is
        // still the whole grid. It starts at byte 0 because it has a buffer of its own.
        EXPECT_EQ(calls.back(), call("glDrawRangeElements", GL_TRIANGLES, 0, GRID_VERTICES, indices,
                                     GL_UNSIGNED_SHORT, 0))
            << c.name;
        if (c.subset_buffer) {
            EXPECT_GT(drawn, 0) << c.name;
            EXPECT_LT(drawn * 3, GRID_INDICES) << c.name;
            // The whole grid takes 32 * 81 + 2 * 384 = 3360 bytes, and the subset adds 2 bytes for
            // each of its indices.
            EXPECT_EQ(mesh.getMemoryUsage(),
                      size_t(32 * GRID_VERTICES + 2 * GRID_INDICES) + size_t(2 * indices))
                << c.name;
        }
    }
}

TEST_F(GLMeshCalls, ASubsetIsKeptWhileItsSphereMovesByLessThan1e6) {
    bindGrid();
    const BoundSphere first(vec3(0.5f, 0.5f, 0.0f), 0.4f);
    int drawn = mesh.renderSurface(1, first, 0);
    EXPECT_EQ(count(takeCalls(), "glGenBuffers"), 1);

    // Floats near 0.5 are about 6e-8 apart, so the shift of 5e-7 survives rounding and the sphere
    // really differs, though by less than the tolerance.
    EXPECT_EQ(mesh.renderSurface(1, BoundSphere(vec3(0.5f + 5e-7f, 0.5f, 0.0f), 0.4f), 0), drawn);
    Lines calls = takeCalls();
    // Not even a binding is repeated, since the subset's buffer is still the bound one.
    EXPECT_EQ(count(calls, "glGenBuffers") + count(calls, "glBufferData") +
                  count(calls, "glBindBuffer"),
              0);

    // The key is the same but the sphere sits at the opposite corner, so the subset is replaced:
    // its old buffer is deleted and one new buffer made, not a second one kept beside it.
    mesh.renderSurface(1, BoundSphere(vec3(7.5f, 7.5f, 0.0f), 0.4f), 0);
    calls = takeCalls();
    EXPECT_EQ(count(calls, "glDeleteBuffers"), 1);
    EXPECT_EQ(count(calls, "glGenBuffers"), 1);
}

TEST_F(GLMeshCalls, PatchesDrawTheSameRanges) {
    mesh.setPatches(1);
    EXPECT_EQ(mesh.isPatches(), 1);
    bindGrid();
    EXPECT_EQ(mesh.renderSurface(0), 128);
    EXPECT_EQ(takeCalls().back(), call("glDrawRangeElements", GL_PATCHES, 0, GRID_VERTICES,
                                       GRID_INDICES, GL_UNSIGNED_SHORT, 0));
    // The instanced draw reports triangles over both instances, so half of them times three is the
    // index count of one. A report of 4 would mean 2 triangles and 6 indices.
    int drawn = mesh.renderInstancedSurface(2, 1, BoundSphere(vec3(0.5f, 0.5f, 0.0f), 0.4f), 0);
    EXPECT_EQ(takeCalls().back(),
              call("glDrawElementsInstanced", GL_PATCHES, drawn / 2 * 3, GL_UNSIGNED_SHORT, 0, 2));
    mesh.setPatches(0);
    EXPECT_EQ(mesh.isPatches(), 0);
}

struct ClearCase {
    bool known; // whether OpenGL still knows the objects
    int deletes;
};

TEST_F(GLMeshCalls, ClearDeletesWhatOpenGLConfirms) {
    // The four deletions are the vertex buffer, the index buffer, the subset's index buffer and
    // the vertex array. When the driver no longer knows the names, none may be sent.
    const ClearCase cases[] = {{true, 4}, {false, 0}};
    for (const ClearCase &c : cases) {
        GLMesh grid;
        addGridSurface(grid, "grid", 8, 0.0f, 0.0f, 8.0f);
        grid.bind();
        // Drawing with a sphere gives the mesh a subset buffer, so that clear has more than the
        // build's own objects to let go.
        grid.renderSurface(1, BoundSphere(vec3(0.5f, 0.5f, 0.0f), 0.4f), 0);
        if (!c.known)
            GLBufferRecorder::state = GLBufferRecorder::State();
        takeCalls();
        grid.clear();
        Lines calls = takeCalls();
        EXPECT_EQ(count(calls, "glDeleteBuffers") + count(calls, "glDeleteVertexArrays"),
                  c.deletes);
        // The mesh empties itself in both cases, whether or not anything was deleted.
        EXPECT_EQ(grid.getNumSurfaces(), 0);
        EXPECT_EQ(grid.getMemoryUsage(), 0u);
    }
}

TEST_F(GLMeshCalls, DestroyForgetsSilentlyAndBindBuildsAgain) {
    bindGrid();
    mesh.renderSurface(1, BoundSphere(vec3(0.5f, 0.5f, 0.0f), 0.4f), 0);
    size_t memory = mesh.getMemoryUsage();
    takeCalls();
    mesh.destroy();
    // Destroy makes no call of any kind, it only drops the names the mesh held.
    EXPECT_EQ(takeCalls(), Lines{});
    EXPECT_EQ(mesh.getVertexArrayID(), 0u);
    mesh.bind();
    // Two buffers, vertices and indices: the subset is not made again until a sphere asks for it.
    EXPECT_EQ(count(takeCalls(), "glGenBuffers"), 2);
    EXPECT_EQ(mesh.getMemoryUsage(), size_t(32 * GRID_VERTICES + 2 * GRID_INDICES));
    EXPECT_GT(memory, mesh.getMemoryUsage()) << "the subset was forgotten";
}

TEST_F(GLMeshCalls, SurfacesAddedLaterGetRecordsOfTheirOwn) {
    for (int i = 0; i < 20; i++)
        addGridSurface(mesh, "cell", 1, float(i), 0.0f, 1.0f);
    // One bind stores all twenty quads in the same two buffers.
    mesh.bind();
    takeCalls();
    EXPECT_EQ(mesh.renderSurface(19), 2);
    // Quad 19 follows 19 quads of 4 vertices and 6 short indices, so its range starts at vertex 76
    // and its indices at byte 19 * 12 = 228.
    EXPECT_EQ(takeCalls().back(),
              call("glDrawRangeElements", GL_TRIANGLES, 76, 80, 6, GL_UNSIGNED_SHORT, 19 * 12));
}

} // namespace
