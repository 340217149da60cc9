// The OpenGL grass field's calls on a recording driver: cells as pooled vertex buffers, draws
// cut to what 16-bit quad indices reach, the shared quad index buffer grown to twice the need
// up to its cap and deleted with the last field.

#include "render/gl/GLGrass.h"

#include "render/gl/GLQuadIndices.h"
#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using Lines = std::vector<std::string>;

class GLGrassCalls : public GLBufferRecording {
protected:
    // The field goes first, so that the deletions of its destructor still reach the recording
    // driver.
    void TearDown() override {
        grass.reset();
        GLBufferRecording::TearDown();
    }
    // A cell of num vertices uploaded to the field, drawn whole at any distance.
    Grass::Cell cell(int num) {
        // One vertex more than needed, so that data() points at a real element for an empty cell
        // too.
        std::vector<Grass::Vertex> vertices(size_t(num) + 1);
        Grass::Cell c = {};
        c.num_vertices = num;
        c.geometry_id = grass->create_geometry(vertices.data(), num);
        return c;
    }
    // Lists the buffer fills first and the draws after them, whatever their order in the record. A
    // case with one fill followed by one draw reads the same either way.
    Lines draws(const Lines &calls) {
        Lines found = GLBufferRecorder::startingWith(calls, "glBufferData");
        Lines drawn = GLBufferRecorder::startingWith(calls, "glDraw");
        found.insert(found.end(), drawn.begin(), drawn.end());
        return found;
    }

    // Made with the fixture object, before SetUp runs.
    std::unique_ptr<GLGrass> grass = std::make_unique<GLGrass>();
};

// Eight vertices of 32 bytes are 256. Attribute 0 is four floats at offset 0; attributes 1 to 3
// are four normalized bytes each at 16, 20 and 24, and no attribute reads the last four bytes.
TEST_F(GLGrassCalls, ACellIsAStaticBufferWithTheGrassLayout) {
    cell(8);
    EXPECT_EQ(takeCalls(),
              (Lines{call("glGenBuffers", 1), call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glBufferData", GL_ARRAY_BUFFER, 256, 1, GL_STATIC_DRAW),
                     call("glGenVertexArrays", 1), call("glBindVertexArray", 1),
                     call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glVertexAttribPointer", 0, 4, GL_FLOAT, 0, 32, 0),
                     call("glEnableVertexAttribArray", 0),
                     call("glVertexAttribPointer", 1, 4, GL_UNSIGNED_BYTE, 1, 32, 16),
                     call("glEnableVertexAttribArray", 1),
                     call("glVertexAttribPointer", 2, 4, GL_UNSIGNED_BYTE, 1, 32, 20),
                     call("glEnableVertexAttribArray", 2),
                     call("glVertexAttribPointer", 3, 4, GL_UNSIGNED_BYTE, 1, 32, 24),
                     call("glEnableVertexAttribArray", 3), call("glBindVertexArray", 0)}));
    EXPECT_EQ(grass->getMemoryUsage(), size_t(256));
}

TEST_F(GLGrassCalls, AReleasedCellIsDeletedAtOnceAndItsSlotTakenFirst) {
    Grass::Cell a = cell(4);
    Grass::Cell b = cell(4);
    // Drops the uploads of both cells, so that the release is compared alone.
    takeCalls();
    grass->release_geometry(a.geometry_id);
    EXPECT_EQ(takeCalls(), (Lines{call("glDeleteVertexArrays", 1), call("glDeleteBuffers", 1)}));
    // The new cell gets the released id back while b keeps its own.
    EXPECT_EQ(cell(4).geometry_id, a.geometry_id);
    EXPECT_NE(b.geometry_id, a.geometry_id);
    // Ids that belong to no cell are ignored: two cells of 4 vertices remain, 2 * 4 * 32 = 256
    // bytes.
    grass->release_geometry(99);
    grass->release_geometry(-1);
    EXPECT_EQ(grass->getMemoryUsage(), size_t(256));
}

// Each case: the cell's vertices, the triangles returned and the calls of its first draw.
struct GrassDrawCase {
    int vertices;
    int triangles;
    Lines calls;
};

// 65536 vertices are 16384 quads, so 32768 triangles and 98304 indices, and the buffer stops at
// that cap. 400 vertices are 100 quads and need 600 indices; the buffer gets room for 1200, at 2
// bytes each. An empty cell neither fills nor draws.
TEST_F(GLGrassCalls, DrawsReachAtMost65536VerticesOfACell) {
    const GrassDrawCase cases[] = {
        {100000, 32768,
         {call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 2 * 98304, 0, GL_STATIC_DRAW),
          call("glDrawRangeElements", GL_TRIANGLES, 0, 65536, 98304, GL_UNSIGNED_SHORT, 0)}},
        {400, 200,
         {call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 2 * 1200, 0, GL_STATIC_DRAW),
          call("glDrawRangeElements", GL_TRIANGLES, 0, 400, 600, GL_UNSIGNED_SHORT, 0)}},
        {0, 0, {}},
    };
    for (const GrassDrawCase &c : cases) {
        // A field of its own, so the shared indices start empty.
        grass.reset();
        // Kept apart from the reset above: an assignment alone would build the new field before
        // the old one ends, and the shared buffer would live on at its grown size.
        grass = std::make_unique<GLGrass>();
        grass->setThinning(0);
        Grass::Cell drawn = cell(c.vertices);
        grass->render_begin();
        // Drops the cell's upload and the calls of render_begin, leaving those of the draw.
        takeCalls();
        EXPECT_EQ(grass->render(drawn, vec3(0.0f)), c.triangles) << c.vertices;
        Lines calls = takeCalls();
        // The empty store made by render_begin is left out.
        EXPECT_EQ(draws(calls), c.calls) << c.vertices;
    }
}

// 8 vertices need 12 indices, so 24 are stored. 40 vertices need 60, more than 24, so the buffer
// is filled again with 120.
TEST_F(GLGrassCalls, TheQuadIndicesGrowToTwiceTheNeedAndHoldThePattern) {
    grass->setThinning(0);
    Grass::Cell small = cell(8);
    Grass::Cell large = cell(40);
    grass->render_begin();
    grass->render(small, vec3(0.0f));
    grass->render(small, vec3(0.0f));
    grass->render(large, vec3(0.0f));
    const auto &written = GLBufferRecorder::state.written;
    ASSERT_EQ(written.size(), 2u) << "the second draw of the small cell refills nothing";
    ASSERT_EQ(written[1].size(), size_t(2 * 120));
    // The recorder keeps the raw bytes written; the indices in them are 16 bits wide.
    const auto *indices = reinterpret_cast<const unsigned short *>(written[1].data());
    // The tenth quad starts at index 9 * 6 = 54 and at vertex 9 * 4 = 36.
    const unsigned short tail[] = {36, 37, 38, 38, 39, 36};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(indices[54 + i], tail[i]) << i;
    // The last index closes the twentieth quad at its first vertex, 19 * 4 = 76, so the spare half
    // holds the pattern too.
    EXPECT_EQ(indices[119], 76);
}

TEST_F(GLGrassCalls, AFailedMapIsLoggedAndTheDrawStillIssued) {
    grass->setThinning(0);
    Grass::Cell drawn = cell(4);
    grass->render_begin();
    // Set after the cell's upload and render_begin, so that the failure falls on filling the
    // indices during the draw.
    GLBufferRecorder::state.fail_map = true;
    LogRecorder log;
    EXPECT_EQ(grass->render(drawn, vec3(0.0f)), 2);
    EXPECT_EQ(log.texts("e"), Lines{"GLGrass::render(): can't map indices buffer\n"});
    // The draw is the last call and still asks for all 6 indices of the quad.
    EXPECT_EQ(takeCalls().back(),
              call("glDrawRangeElements", GL_TRIANGLES, 0, 4, 6, GL_UNSIGNED_SHORT, 0));
}

TEST_F(GLGrassCalls, TheLastFieldDeletesTheSharedIndices) {
    auto second = std::make_unique<GLGrass>();
    grass->render_begin();
    second->render_begin();
    // Neither field has a cell, so the number of buffers made so far is also the name of the
    // shared one.
    unsigned int indices = GLBufferRecorder::state.buffers;
    EXPECT_EQ(indices, 1u) << "one buffer for both fields";
    // One field is left, so the buffer must still be alive after this.
    second.reset();
    EXPECT_EQ(GLBufferRecorder::state.live_buffers.count(indices), 1u);
    grass.reset();
    EXPECT_EQ(GLBufferRecorder::state.live_buffers.count(indices), 0u);
}

TEST_F(GLGrassCalls, DestroyForgetsEverythingWithoutCalls) {
    cell(4);
    grass->render_begin();
    takeCalls();
    grass->destroy();
    EXPECT_EQ(grass->getMemoryUsage(), size_t(0));
    // The destructor runs after destroy and must find nothing left to delete, so the record stays
    // empty.
    grass.reset();
    EXPECT_EQ(takeCalls(), Lines{});
}

} // namespace
