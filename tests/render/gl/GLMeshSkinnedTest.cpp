// The OpenGL skinned mesh's calls on a recording driver: the 48-byte layout at locations 0-5,
// absolute indices of both sizes, the caller's bindings kept by create, plain, instanced and
// empty draws, patches, memory, clear and destroy.

#include "render/gl/GLMeshSkinned.h"

#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/render/gl/GLSkinnedFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using Lines = std::vector<std::string>;

// Searching backwards from position 0 can match only at the start of a line, and the added bracket
// keeps a longer function name with the same beginning from being counted.
int countSkinnedCalls(const Lines &lines, const std::string &name) {
    int n = 0;
    for (const std::string &line : lines)
        n += line.rfind(name + "(", 0) == 0;
    return n;
}

// Each test starts with a mesh that has four bones and no surfaces, under a fresh recording.
class GLMeshSkinnedCalls : public GLBufferRecording {
protected:
    void SetUp() override {
        GLBufferRecording::SetUp();
        addSkinnedBones(mesh, 4);
    }
    void TearDown() override {
        // The mesh is a member and outlives TearDown, so its buffers are let go here, while the
        // recording driver can still take the calls.
        mesh.clear();
        GLBufferRecording::TearDown();
    }

    GLMeshSkinned mesh;
};

// The first bind builds: 4 vertices of 48 bytes and 6 short indices, then a vertex array over
// them.
TEST_F(GLMeshSkinnedCalls, BuildStoresSixAttributesOf48Bytes) {
    addSkinnedGrid(mesh, "quad", 1, 0.0f, 0.0f, 1.0f, 4);
    takeCalls();
    mesh.bind();
    Lines expected = {
        call("glGenBuffers", 1),
        call("glBindBuffer", GL_ARRAY_BUFFER, 1),
        call("glBufferData", GL_ARRAY_BUFFER, 4 * 48, 1, GL_STATIC_DRAW),
        call("glGenBuffers", 2),
        call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2),
        call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 12, 1, GL_STATIC_DRAW),
        call("glGenVertexArrays", 1),
        call("glBindVertexArray", 1),
        call("glBindBuffer", GL_ARRAY_BUFFER, 1),
    };
    // Attribute 0 is two floats in the first 8 bytes. The other five are four half floats each,
    // also 8 bytes, so attribute k starts at 8 * k and attribute 5 ends at 48.
    for (int k = 0; k < 6; k++) {
        expected.push_back(call("glVertexAttribPointer", k, k ? 4 : 2,
                                k ? GL_HALF_FLOAT : GL_FLOAT, 0, 48, k ? 8 * k : 0));
        expected.push_back(call("glEnableVertexAttribArray", k));
    }
    // The build ends by unbinding its vertex array, then the bind itself sets the array and both
    // buffers. Unlike the static mesh, the index buffer is bound here and not at the first draw.
    for (const std::string &line :
         {call("glBindVertexArray", 0), call("glBindVertexArray", 1),
          call("glBindBuffer", GL_ARRAY_BUFFER, 1), call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2)})
        expected.push_back(line);
    EXPECT_EQ(takeCalls(), expected);
    EXPECT_EQ(mesh.getMemoryUsage(), size_t(4 * 48 + 12));
}

// The vertex count is that of the first surface alone; size is the bytes of one index.
struct SkinnedIndexCase {
    int num_vertex;
    GLenum type;
    int size;
};

// With 65536 vertices the largest absolute index is 65535, which still fits 16 bits; one vertex
// more makes it 65536 and the whole buffer turns to 32 bits.
TEST_F(GLMeshSkinnedCalls, IndicesAreAbsoluteAndShortUpTo65536Vertices) {
    const SkinnedIndexCase cases[] = {{65532, GL_UNSIGNED_SHORT, 2}, {65533, GL_UNSIGNED_INT, 4}};
    for (const SkinnedIndexCase &c : cases) {
        // With the quad after it, the mesh has 65536 or 65537 vertices.
        GLMeshSkinned long_mesh;
        addSkinnedBones(long_mesh, 4);
        addSkinnedLine(long_mesh, "long", c.num_vertex);
        addSkinnedGrid(long_mesh, "quad", 1, 0.0f, 0.0f, 1.0f, 4);
        takeCalls();
        long_mesh.bind();
        Lines build = takeCalls();
        EXPECT_EQ(long_mesh.getIndexType(), c.type);
        // The sixth call of a build fills the index buffer, in the order the test above spells
        // out. The line surface has 3 indices and the quad 6, hence 9.
        EXPECT_EQ(build[5],
                  call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 9 * c.size, 1, GL_STATIC_DRAW));
        EXPECT_EQ(long_mesh.renderSurface(1, 0), 2);
        // The quad's indices are counted from the start of the mesh, so its range begins at the
        // line's vertex count and no base vertex is needed. Its offset is in bytes: 3 indices are
        // 6 bytes when short and 12 when not.
        EXPECT_EQ(takeCalls(), Lines{call("glDrawRangeElements", GL_TRIANGLES, c.num_vertex,
                                          c.num_vertex + 4, 6, c.type, 3 * c.size)});
        EXPECT_EQ(long_mesh.getMemoryUsage(), size_t(48 * (c.num_vertex + 4) + 9 * c.size));
        long_mesh.clear();
    }
}

TEST_F(GLMeshSkinnedCalls, CreateBuildsOnceAndRestoresTheCallersBindings) {
    // The driver reports these as the bindings in force before create, so they must come back at
    // its end.
    GLRecorder::driver.integers[GL_VERTEX_ARRAY_BINDING] = 7;
    GLRecorder::driver.integers[GL_ARRAY_BUFFER_BINDING] = 8;
    GLRecorder::driver.integers[GL_ELEMENT_ARRAY_BUFFER_BINDING] = 9;
    addSkinnedGrid(mesh, "grid", 2, 0.0f, 0.0f, 2.0f, 4);
    mesh.create();
    Lines calls = takeCalls();
    ASSERT_GE(calls.size(), 3u);
    // The vertex array has to be restored first: the index buffer binding belongs to the bound
    // vertex array, so binding array 7 afterwards would replace it.
    EXPECT_EQ(Lines(calls.end() - 3, calls.end()),
              (Lines{call("glBindVertexArray", 7), call("glBindBuffer", GL_ARRAY_BUFFER, 8),
                     call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 9)}));
    mesh.create();
    EXPECT_EQ(takeCalls(), Lines{});
}

TEST_F(GLMeshSkinnedCalls, DrawsNameTheSurfaceRangeOrNothing) {
    addSkinnedGrid(mesh, "quad", 1, 0.0f, 0.0f, 1.0f, 4);
    // An empty surface in the middle takes up no vertices or indices: the grid after it still
    // starts at vertex 4 and byte 12, straight after the quad.
    mesh.addSurface("empty", nullptr, 0, nullptr, 0);
    addSkinnedGrid(mesh, "grid", 2, 0.0f, 0.0f, 2.0f, 4);
    mesh.bind();
    takeCalls();
    // Each case gives the patch mode to set, the triangles the draw must report and the exact
    // calls it may make.
    struct DrawCase {
        int instances; // 0: a plain draw
        int patches;
        int surface;
        int triangles;
        Lines draws;
    };
    // The grid has 9 vertices, giving the range 4 to 13, and 24 indices for 8 triangles. Three
    // instances report 3 * 8 = 24 triangles, while the call still carries the index count of one
    // instance.
    const DrawCase cases[] = {
        {0, 0, 0, 2, {call("glDrawRangeElements", GL_TRIANGLES, 0, 4, 6, GL_UNSIGNED_SHORT, 0)}},
        {0, 1, 2, 8, {call("glDrawRangeElements", GL_PATCHES, 4, 13, 24, GL_UNSIGNED_SHORT, 12)}},
        {3, 0, 2, 24,
         {call("glDrawElementsInstanced", GL_TRIANGLES, 24, GL_UNSIGNED_SHORT, 12, 3)}},
        {0, 0, 1, 0, {}},
        {5, 0, 1, 0, {}},
    };
    for (const DrawCase &c : cases) {
        // The mode stays with the mesh, so it is set for every case; otherwise the instanced case
        // would still draw patches.
        mesh.setPatches(c.patches);
        EXPECT_EQ(mesh.isPatches(), c.patches);
        int drawn = c.instances ? mesh.renderInstancedSurface(c.instances, c.surface, 0)
                                : mesh.renderSurface(c.surface, 0);
        EXPECT_EQ(drawn, c.triangles) << c.surface;
        EXPECT_EQ(takeCalls(), c.draws) << c.surface;
    }
    mesh.disable();
    EXPECT_EQ(takeCalls(), Lines{call("glBindVertexArray", 0)});
}

TEST_F(GLMeshSkinnedCalls, ClearDeletesWhileDestroyOnlyForgets) {
    addSkinnedGrid(mesh, "quad", 1, 0.0f, 0.0f, 1.0f, 4);
    mesh.bind();
    mesh.destroy();
    // What follows looks at the state after destroy: the names and the memory read as zero, but
    // the surfaces are still there, so a bind can build from them again.
    takeCalls();
    EXPECT_EQ(mesh.getVertexArrayID(), 0u);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
    mesh.bind();
    Lines rebuilt = takeCalls();
    EXPECT_EQ(countSkinnedCalls(rebuilt, "glGenBuffers"), 2);
    EXPECT_EQ(countSkinnedCalls(rebuilt, "glGenVertexArrays"), 1);
    // Clear, on the other hand, deletes the two buffers and the vertex array and drops the
    // surfaces as well.
    mesh.clear();
    Lines cleared = takeCalls();
    EXPECT_EQ(countSkinnedCalls(cleared, "glDeleteBuffers"), 2);
    EXPECT_EQ(countSkinnedCalls(cleared, "glDeleteVertexArrays"), 1);
    EXPECT_EQ(mesh.getNumSurfaces(), 0);
}

// The bones from SetUp alone give nothing to store; without a surface, create asks for no buffers.
TEST_F(GLMeshSkinnedCalls, AnEmptyMeshBuildsNothing) {
    mesh.create();
    EXPECT_EQ(countSkinnedCalls(takeCalls(), "glGenBuffers"), 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
}

} // namespace
