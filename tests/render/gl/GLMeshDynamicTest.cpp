// The OpenGL dynamic mesh's calls on a recording driver: the caller's format as attribute
// pointers, static uploads, the streaming ring (growth to four times a flush, writes behind the
// last flush, orphaning when full, a failed map logged), base-vertex draws, the flush before a
// first draw, patches, and ranges and primitives that draw nothing.

#include "render/gl/GLMeshDynamic.h"

#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using Lines = std::vector<std::string>;

// 20 bytes a vertex: a float position, half texture coordinates, a byte colour.
const MeshDynamicAttribute FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                       {12, MeshDynamic::TYPE_HALF, 2},
                                       {16, MeshDynamic::TYPE_UBYTE, 4}};
// Twelve bytes of floats, four of halves and four of colour. The byte counts expected below come
// from this, as 50 vertices are 1000 bytes.
constexpr int VERTEX_SIZE = 20;

// An unsynchronised map does not wait for draws still reading the buffer, so it is only right for
// a range no earlier flush has used.
constexpr GLbitfield WRITE = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Expected when a full store is replaced and writing starts again at offset 0. A store that is new
// or has just grown is mapped with WRITE alone.
constexpr GLbitfield WRITE_ORPHANED = WRITE | GL_MAP_INVALIDATE_BUFFER_BIT;

class GLMeshDynamicCalls : public GLBufferRecording {
protected:
    // The mesh goes first because its destructor makes GL calls, which have to reach the recorder
    // while the base fixture is still up.
    void TearDown() override {
        mesh.reset();
        GLBufferRecording::TearDown();
    }
    // A bound mesh of the mode with the format; the calls so far forgotten.
    GLMeshDynamic &bound(int mode) {
        // In a loop this also destroys the previous mesh, after the new one is built. Its delete
        // calls land in the record and are dropped by takeCalls() below.
        mesh = std::make_unique<GLMeshDynamic>(mode);
        mesh->setVertexFormat(FORMAT, 3);
        mesh->bind();
        takeCalls();
        return *mesh;
    }
    // num vertices of distinct bytes and a triangle list over them.
    void fill(int num, int num_indices) {
        mesh->clearVertex();
        mesh->clearIndices();
        std::vector<unsigned char> bytes(size_t(num) * VERTEX_SIZE);
        // The pattern repeats after 256 bytes and so whole vertices after 64. A copy from a wrong
        // offset therefore shows up in a comparison with the mesh's own array.
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        mesh->addVertexArray(bytes.data(), num);
        // The indices run through the vertices again and again: 10 vertices and 30 indices give 0
        // to 9 three times. With num 0 and any indices this would divide by zero.
        for (int i = 0; i < num_indices; i++)
            mesh->addIndex(i % num);
    }
    // Keeps only the calls that size or map a store, in order, so the ring tests compare sizes and
    // offsets without the binds, unmaps and draws around them.
    Lines maps(const Lines &calls) {
        Lines found;
        for (const std::string &line : calls) {
            if (line.rfind("glMapBufferRange", 0) == 0 || line.rfind("glBufferData", 0) == 0)
                found.push_back(line);
        }
        return found;
    }

    std::unique_ptr<GLMeshDynamic> mesh;
};

TEST_F(GLMeshDynamicCalls, FirstBindLaysOutTheFormatFromTheLastAttribute) {
    mesh = std::make_unique<GLMeshDynamic>(1);
    // The last attribute's type has no size, so the vertex ends where it begins.
    const MeshDynamicAttribute format[] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                           {12, MeshDynamic::TYPE_HALF, 2},
                                           {16, MeshDynamic::TYPE_UBYTE, 4},
                                           {20, 7, 4}};
    mesh->setVertexFormat(format, 4);
    mesh->bind();
    // Both buffers get empty stores before the vertex array is set up. Attributes are then laid
    // out from last to first: the last one ends at 20 + 0 bytes, which is the stride of the
    // others, and it is enabled without a pointer. The final three calls are the ordinary bind.
    EXPECT_EQ(takeCalls(),
              (Lines{call("glGenBuffers", 1),
                     call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glBufferData", GL_ARRAY_BUFFER, 0, 0, GL_STREAM_DRAW),
                     call("glGenBuffers", 2),
                     call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2),
                     call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 0, 0, GL_STREAM_DRAW),
                     call("glGenVertexArrays", 1),
                     call("glBindVertexArray", 1),
                     call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glEnableVertexAttribArray", 3),
                     call("glVertexAttribPointer", 2, 4, GL_UNSIGNED_BYTE, 1, 20, 16),
                     call("glEnableVertexAttribArray", 2),
                     call("glVertexAttribPointer", 1, 2, GL_HALF_FLOAT, 0, 20, 12),
                     call("glEnableVertexAttribArray", 1),
                     call("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 20, 0),
                     call("glEnableVertexAttribArray", 0),
                     call("glBindVertexArray", 0),
                     call("glBindVertexArray", 1),
                     call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2)}));
    // A second bind creates nothing. The array buffer is bound again as well, since that binding
    // is not part of the vertex array's state and uploads go through it.
    mesh->bind();
    EXPECT_EQ(takeCalls(),
              (Lines{call("glBindVertexArray", 1), call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2)}));
}

TEST_F(GLMeshDynamicCalls, AStaticMeshStoresEverythingAtEachFlush) {
    bound(0);
    fill(10, 30);
    mesh->flush();
    EXPECT_EQ(takeCalls(),
              (Lines{call("glBufferData", GL_ARRAY_BUFFER, 10 * VERTEX_SIZE, 1, GL_STATIC_DRAW),
                     call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 60, 1, GL_STATIC_DRAW)}));
    EXPECT_EQ(mesh->getMemoryUsage(), size_t(10 * VERTEX_SIZE + 60));
    // Indices 3 to 9 are six indices or two triangles, starting 3 * 2 = 6 bytes into the index
    // buffer. A static mesh has its data at the start, so the base vertex is 0.
    EXPECT_EQ(mesh->renderSurface(3, 9, MeshDynamic::PRIMITIVE_TRIANGLES), 2);
    EXPECT_EQ(takeCalls(), Lines{call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 10, 6,
                                      GL_UNSIGNED_SHORT, 6, 0)});
}

// Each step: vertices and indices flushed, then the expected uploads.
struct RingStep {
    int vertices;
    int indices;
    Lines uploads;
};

// The 4000-byte store is filled to 1000, 2000 and 3500; the next 1000 would end at 4500, so it is
// orphaned and written from 0. The 240-byte index store takes that fourth flush at 180 and is
// exactly full without wrapping. The last step grows both to four times the flush, even though
// 3000 bytes behind offset 1000 would just fit in 4000.
TEST_F(GLMeshDynamicCalls, StreamingFlushesGoBehindTheLastAndOrphanAFullStore) {
    // 50 vertices are 1000 bytes.
    const RingStep steps[] = {
        {50,
         30,
         {call("glBufferData", GL_ARRAY_BUFFER, 4000, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 1000, WRITE),
          call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 240, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 60, WRITE)}},
        {50,
         30,
         {call("glMapBufferRange", GL_ARRAY_BUFFER, 1000, 1000, WRITE),
          call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 60, 60, WRITE)}},
        {75,
         30,
         {call("glMapBufferRange", GL_ARRAY_BUFFER, 2000, 1500, WRITE),
          call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 120, 60, WRITE)}},
        {50,
         30,
         {call("glBufferData", GL_ARRAY_BUFFER, 4000, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 1000, WRITE_ORPHANED),
          call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 180, 60, WRITE)}},
        {150,
         90,
         {call("glBufferData", GL_ARRAY_BUFFER, 12000, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 3000, WRITE),
          call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 720, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 180, WRITE)}},
    };
    bound(1);
    for (const RingStep &step : steps) {
        fill(step.vertices, step.indices);
        mesh->flush();
        Lines calls = takeCalls();
        EXPECT_EQ(maps(calls), step.uploads) << step.vertices;
        // One block for the vertices and one for the indices. The test stops here otherwise, as
        // the next line reads the first block.
        ASSERT_EQ(GLBufferRecorder::state.written.size(), 2u);
        const auto &vertices = GLBufferRecorder::state.written[0];
        EXPECT_EQ(0, std::memcmp(vertices.data(), mesh->getVertex(), vertices.size()));
        // Emptied by hand so that the count of two holds for each step.
        GLBufferRecorder::state.written.clear();
    }
    // Usage is the size of the stores, not of the last flush: 12000 bytes and 720, against 3000
    // and 180 flushed.
    EXPECT_EQ(mesh->getMemoryUsage(), size_t(12000 + 2 * 360));
}

TEST_F(GLMeshDynamicCalls, DrawsAddTheFlushsFirstVertexAsBaseVertex) {
    bound(1);
    fill(50, 30);
    mesh->flush();
    // The second flush lands behind the first, at vertex 50 and index byte 60. Indices still count
    // from 0, so draws need 50 as base vertex.
    mesh->flush();
    takeCalls();
    EXPECT_EQ(mesh->renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES), 10);
    // The result counts indices in threes whatever the primitive: 6 / 3 * 4 instances is 8 here,
    // and 5 / 3 is 1 for the points below. The offset is 60 + 3 * 2 = 66.
    EXPECT_EQ(mesh->renderInstancedSurface(3, 9, MeshDynamic::PRIMITIVE_LINES, 4), 8);
    EXPECT_EQ(mesh->renderSurface(0, 5, MeshDynamic::PRIMITIVE_POINTS), 1);
    EXPECT_EQ(takeCalls(), (Lines{call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 50, 30,
                                       GL_UNSIGNED_SHORT, 60, 50),
                                  call("glDrawElementsInstancedBaseVertex", GL_LINES, 6,
                                       GL_UNSIGNED_SHORT, 66, 4, 50),
                                  call("glDrawRangeElementsBaseVertex", GL_POINTS, 0, 50, 5,
                                       GL_UNSIGNED_SHORT, 60, 50)}));
}

TEST_F(GLMeshDynamicCalls, AnUnflushedDrawFlushesFirst) {
    for (int mode : {0, 1}) {
        bound(mode);
        fill(10, 30);
        EXPECT_EQ(mesh->renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES), 10);
        Lines calls = takeCalls();
        // Streaming sizes and maps each of the two buffers, four calls; a static mesh stores each
        // with one call.
        EXPECT_EQ(maps(calls).size(), mode ? 4u : 2u) << mode;
        EXPECT_EQ(calls.back(), call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 10, 30,
                                     GL_UNSIGNED_SHORT, 0, 0));
        mesh->renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES);
        EXPECT_EQ(maps(takeCalls()), Lines{}) << "flushed once";
    }
}

TEST_F(GLMeshDynamicCalls, TessellationDrawsEveryPrimitiveAsPatches) {
    bound(1);
    mesh->setPatches(1);
    EXPECT_EQ(mesh->isPatches(), 1);
    fill(10, 30);
    mesh->flush();
    takeCalls();
    // Triangles here and points below both become GL_PATCHES, with all 30 indices drawn either
    // way.
    mesh->renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES);
    mesh->renderInstancedSurface(MeshDynamic::PRIMITIVE_POINTS, 2);
    EXPECT_EQ(takeCalls(), (Lines{call("glDrawRangeElementsBaseVertex", GL_PATCHES, 0, 10, 30,
                                       GL_UNSIGNED_SHORT, 0, 0),
                                  call("glDrawElementsInstancedBaseVertex", GL_PATCHES, 30,
                                       GL_UNSIGNED_SHORT, 0, 2, 0)}));
}

struct NothingCase {
    const char *name;
    int vertices;
    int indices;
    int begin;
    int end;
    int primitive;
};

// Nothing is flushed before these draws, so the empty call list also shows that a rejected draw
// returns before the upload an unflushed mesh would otherwise make.
TEST_F(GLMeshDynamicCalls, EmptyMeshesBadPrimitivesAndEmptyRangesDrawNothing) {
    const NothingCase cases[] = {
        {"no indices", 10, 0, 0, 0, MeshDynamic::PRIMITIVE_TRIANGLES},
        {"no vertices", 0, 0, 0, 3, MeshDynamic::PRIMITIVE_TRIANGLES},
        {"unknown primitive", 10, 30, 0, 30, 3},
        {"negative primitive", 10, 30, 0, 30, -1},
        {"range past the indices", 10, 30, 30, 60, MeshDynamic::PRIMITIVE_TRIANGLES},
        {"reversed range", 10, 30, 9, 3, MeshDynamic::PRIMITIVE_TRIANGLES},
    };
    for (const NothingCase &c : cases) {
        bound(1);
        // The case without vertices skips fill(), leaving the new mesh empty.
        if (c.vertices)
            fill(c.vertices, c.indices);
        EXPECT_EQ(mesh->renderSurface(c.begin, c.end, c.primitive), 0) << c.name;
        EXPECT_EQ(mesh->renderInstancedSurface(c.begin, c.end, c.primitive, 2), 0) << c.name;
        EXPECT_EQ(takeCalls(), Lines{}) << c.name;
    }
}

TEST_F(GLMeshDynamicCalls, ARangeReachingPastTheIndicesIsCut) {
    bound(1);
    fill(10, 30);
    mesh->flush();
    takeCalls();
    // The range is cut at both ends, -6 to 0 and 300 to 30, which leaves 30 indices or ten
    // triangles.
    EXPECT_EQ(mesh->renderSurface(-6, 300, MeshDynamic::PRIMITIVE_TRIANGLES), 10);
    EXPECT_EQ(takeCalls(), Lines{call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 10, 30,
                                      GL_UNSIGNED_SHORT, 0, 0)});
}

TEST_F(GLMeshDynamicCalls, AFailedMapIsLoggedAndUploadsNothing) {
    LogRecorder log;
    bound(1);
    fill(10, 30);
    GLBufferRecorder::state.fail_map = true;
    mesh->flush();
    Lines calls = takeCalls();
    // A buffer that was not mapped must not be unmapped.
    for (const std::string &line : calls)
        EXPECT_EQ(line.rfind("glUnmapBuffer", 0), std::string::npos) << line;
    // Two messages: a failure on the vertices does not keep the indices from being tried.
    EXPECT_EQ(log.texts("e"), (Lines{"GLMeshDynamic::flushSurface(): can't map vertices buffer\n",
                                     "GLMeshDynamic::flushSurface(): can't map indices buffer\n"}));
}

TEST_F(GLMeshDynamicCalls, DestroyForgetsSilentlyAndTheNextBindStartsAfresh) {
    bound(1);
    fill(10, 30);
    mesh->flush();
    mesh->destroy();
    EXPECT_EQ(mesh->getMemoryUsage(), 0u);
    takeCalls();
    mesh->bind();
    Lines calls = takeCalls();
    ASSERT_FALSE(calls.empty());
    // Name 3 follows the first bind's 1 and 2, so the buffer is newly generated and not the old
    // one bound again.
    EXPECT_EQ(calls.front(), call("glGenBuffers", 3));
    mesh->flush();
    // The mesh's ten vertices outlive destroy(): with no new fill, the store is sized at 4 * 10 *
    // 20 = 800 bytes.
    EXPECT_EQ(maps(takeCalls()).front(),
              call("glBufferData", GL_ARRAY_BUFFER, 800, 0, GL_STREAM_DRAW));
}

TEST_F(GLMeshDynamicCalls, TheDestructorDeletesWhatWasMade) {
    bound(1);
    mesh.reset();
    EXPECT_EQ(takeCalls(), (Lines{call("glDeleteVertexArrays", 1), call("glDeleteBuffers", 1),
                                  call("glDeleteBuffers", 2)}));
    // Destroyed at the end of the test without a bind, so the destructor also runs on a mesh that
    // has generated no buffers.
    GLMeshDynamic never_bound(1);
}

} // namespace
