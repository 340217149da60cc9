// The OpenGL fixed-function layer over the recording driver: the calls of program and buffer
// creation, the streaming rings (growth, offsets, orphaning, the 16-bit wrap), the transform's
// constant attributes and the failures, with every draw resolved into the vertices it reads.

#include "render/gl/GLFfp.h"

#include "render/gl/GLExt.h"
#include "tests/render/gl/GLFakeBuffers.h"
#include "tests/render/gl/GLRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using Calls = std::vector<std::string>;

// Runs GLFfp objects on the recording driver and checks the calls they make, the vertices their
// draws read and the errors they log. SetUp installs the fake objects anew for each test, so names
// and creation numbers start over. takeCalls hands over the calls made since it was last used, and
// callsOf does the same but keeps only one prefix. Tests therefore often take the calls once
// before the step they look at, to drop the earlier ones, and once after it. The ring, failure and
// mapping tests run from tables that hold inputs beside expected outcomes.
constexpr GLbitfield UNSYNCHRONIZED_WRITE = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// An unsynchronized mapping does not wait for draws that still read the buffer, so it suits only a
// range that no pending draw uses. When the ring starts over at 0 that no longer holds; the
// invalidate bit then lets the driver supply a new store while pending draws keep the old one.
constexpr GLbitfield ORPHANED = UNSYNCHRONIZED_WRITE | GL_MAP_INVALIDATE_BUFFER_BIT;

// A batch of count vertices, each telling its batch and number apart, drawn as lines
// (0, 1), (2, 3), ...
struct Batch {
    std::vector<Ffp::Vertex> vertices;
    std::vector<unsigned short> indices;
};

// x is the vertex's number and y the batch's tag, so a vertex read from the wrong place or the
// wrong batch differs. Indices wrap after 65535, which concerns only the batch of 65537 that is
// refused.
Batch makeBatch(int count, int tag) {
    Batch batch;
    for (int i = 0; i < count; i++) {
        batch.vertices.push_back(
            {{float(i), float(tag), 0.5f}, {0.25f, 0.5f, 0.0f, 1.0f}, {255, 0, 0, 255}});
        batch.indices.push_back((unsigned short)i);
    }
    return batch;
}

// Comparing bytes works because the vertex has no padding: 12 bytes of position, 16 of texture
// coordinates and 4 of colour make the 32 that the ring offsets use.
bool sameVertex(const Ffp::Vertex &a, const Ffp::Vertex &b) {
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// The vertices that the batch's indices pick, as a fresh ring would draw them.
bool drawsTheBatch(const std::vector<Ffp::Vertex> &drawn, const Batch &batch) {
    // Checked first because the loop walks both vectors by one counter.
    if (drawn.size() != batch.indices.size())
        return false;
    for (size_t i = 0; i < drawn.size(); i++) {
        if (!sameVertex(drawn[i], batch.vertices[batch.indices[i]]))
            return false;
    }
    return true;
}

class GLFfpRecording : public GLRecording {
protected:
    void SetUp() override {
        GLRecording::SetUp();
        FakeBuffers::install();
    }
    void draw(GLFfp &ffp, const Batch &batch) {
        ffp.renderLines(batch.vertices.data(), int(batch.vertices.size()), batch.indices.data(),
                        int(batch.indices.size()));
    }
    // The recorded calls whose names start with the prefix.
    Calls callsOf(const char *prefix) {
        // This empties the record, so calls without the prefix are lost to later checks.
        Calls all = takeCalls(), kept;
        std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                     [prefix](const std::string &line) { return line.rfind(prefix, 0) == 0; });
        return kept;
    }
};

// Nine shaders give eight programs: they share the vertex shader, and each has a fragment shader
// of its own. Nothing is created until the first enable, so the record is still empty after
// construction.
TEST_F(GLFfpRecording, FirstUseMakesNinePrograms) {
    GLFfp ffp;
    EXPECT_EQ(takeCalls(), Calls()) << "construction makes nothing";
    ffp.enable(0);
    Calls calls = takeCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string &c) { return c.rfind("glCreateShader", 0) == 0; }),
              9);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string &c) { return c.rfind("glLinkProgram", 0) == 0; }),
              8);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string &c) { return c.rfind("glDeleteShader", 0) == 0; }),
              9)
        << "the programs keep the shaders";
    for (int mode = 0; mode < GLFfp::NUM_MODES; mode++)
        EXPECT_NE(ffp.getProgram(mode), 0u) << mode;
    EXPECT_EQ(GLExt::getProgram(), ffp.getProgram(0));
}

TEST_F(GLFfpRecording, FirstBuffersHold1024VerticesAndIndices) {
    GLFfp ffp;
    ffp.enable(7);
    Calls data = callsOf("glBufferData");
    ASSERT_EQ(data.size(), 3u);
    // 1024 vertices of 32 bytes, then 1024 indices of 2 bytes, then the triangle's 3 vertices in
    // 96 bytes. The number after the size tells whether data came with the call: the rings start
    // without any, the triangle is filled at once.
    EXPECT_EQ(data[0], call("glBufferData", GL_ARRAY_BUFFER, 32768, 0, GL_STREAM_DRAW));
    EXPECT_EQ(data[1], call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 2048, 0, GL_STREAM_DRAW));
    EXPECT_EQ(data[2], call("glBufferData", GL_ARRAY_BUFFER, 96, 1, GL_STATIC_DRAW))
        << "the screen triangle";
}

// Modes and the program each makes current; outside 0-10 the current one stays.
TEST_F(GLFfpRecording, ModesPickTheirPrograms) {
    GLFfp ffp;
    ffp.enable(0);
    // Modes 1 to 4 share program 1, and from mode 5 on the index is the mode less 3, so mode 10
    // uses program 7.
    const int programs[GLFfp::NUM_MODES] = {0, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7};
    for (int mode = 0; mode < GLFfp::NUM_MODES; mode++)
        EXPECT_EQ(GLFfp::getProgramIndex(mode), programs[mode]) << mode;
    ffp.enable(3);
    EXPECT_EQ(GLExt::getProgram(), ffp.getProgram(1)) << "mode 3 uses the multisample program";
    // The nearest values on both sides and one far out. Program 1 stays current because mode 3 was
    // the last valid one.
    for (int mode : {-1, 11, 1000}) {
        ffp.enable(mode);
        EXPECT_EQ(GLExt::getProgram(), ffp.getProgram(1)) << mode;
    }
    ffp.disable();
    EXPECT_EQ(GLExt::getProgram(), 0u);
    EXPECT_FALSE(ffp.isEnabled());
}

// A ring case: the vertex counts of consecutive batches, where each lands and whether it
// orphaned the ring.
struct RingCase {
    // The three vectors have one entry per batch, and positions are counted in vertices, not
    // bytes.
    const char *name;
    std::vector<int> counts;
    std::vector<int> positions;
    std::vector<bool> orphaned;
};

class GLFfpRings : public GLFfpRecording, public testing::WithParamInterface<RingCase> {};

TEST_P(GLFfpRings, BatchesLandAndDrawTheirOwnVertices) {
    const RingCase &test = GetParam();
    GLFfp ffp;
    ffp.enable(7);
    // Drops the calls of the first enable, so that the loop sees those of the batches alone.
    takeCalls();
    for (size_t i = 0; i < test.counts.size(); i++) {
        Batch batch = makeBatch(test.counts[i], int(i));
        draw(ffp, batch);
        int count = test.counts[i], position = test.positions[i];
        Calls maps = callsOf("glMapBufferRange");
        // Vertices are mapped first, indices second. Only the first mapping is compared; wrong
        // index placement shows in the draw check below.
        ASSERT_EQ(maps.size(), 2u) << i;
        EXPECT_EQ(maps[0], call("glMapBufferRange", GL_ARRAY_BUFFER, position * 32, count * 32,
                                test.orphaned[i] ? ORPHANED : UNSYNCHRONIZED_WRITE))
            << test.name << " batch " << i;
        ASSERT_EQ(FakeBuffers::state.draws.size(), i + 1);
        EXPECT_TRUE(drawsTheBatch(FakeBuffers::state.draws[i], batch))
            << test.name << ": batch " << i << " draws vertices of another";
    }
}

// In the first ring of 1024 the fourth batch would end at 1200, so it starts over. A batch of 600
// makes the ring 2400 long, which leaves room for the second at 600. With 16384 the ring is 65536
// long and four batches fill it exactly. With 20000 it is 80000 long, yet the fourth batch would
// end at 80000, past what 16-bit indices reach, and goes back to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, GLFfpRings,
    testing::Values(
        RingCase{"three fit, the fourth orphans", {300, 300, 300, 300}, {0, 300, 600, 0},
                 {false, false, false, true}},
        RingCase{"a large batch grows the ring", {600, 600}, {0, 600}, {false, false}},
        RingCase{"batches of 16384 fill 65536", {16384, 16384, 16384, 16384, 16384},
                 {0, 16384, 32768, 49152, 0}, {false, false, false, false, true}},
        RingCase{"no batch ends past vertex 65536", {20000, 20000, 20000, 20000},
                 {0, 20000, 40000, 0}, {false, false, false, true}},
        RingCase{"a batch of 65536 vertices", {65536, 1}, {0, 0}, {false, true}}),
    [](const testing::TestParamInfo<RingCase> &info) { return "Case" + std::to_string(info.index); });

TEST_F(GLFfpRecording, GrowingReallocatesFourTimesTheBatch) {
    GLFfp ffp;
    ffp.enable(7);
    takeCalls();
    Batch batch = makeBatch(600, 0);
    // Twice as many indices as vertices, so a size taken from the wrong count would show: 4 * 600
    // = 2400 vertices and 4 * 1200 = 4800 indices. The added indices are 0, which is a valid
    // vertex.
    batch.indices.resize(1200, 0);
    draw(ffp, batch);
    EXPECT_EQ(callsOf("glBufferData"),
              (Calls{call("glBufferData", GL_ARRAY_BUFFER, 2400 * 32, 0, GL_STREAM_DRAW),
                     call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 4800 * 2, 0, GL_STREAM_DRAW)}));
}

TEST_F(GLFfpRecording, SecondBatchIndicesAreOffsetByItsPosition) {
    GLFfp ffp;
    ffp.enable(7);
    draw(ffp, makeBatch(300, 0));
    takeCalls();
    draw(ffp, makeBatch(300, 1));
    // The first batch took places 0 to 299 in both rings. The second therefore draws with start
    // 300 and end 300 + 300 = 600, and its indices begin at byte 300 * 2 = 600.
    EXPECT_EQ(callsOf("glDrawRangeElements"),
              Calls{call("glDrawRangeElements", GL_LINES, 300, 600, 300, GL_UNSIGNED_SHORT, 600)});
}

TEST_F(GLFfpRecording, BatchesWhileDisabledBindAndUnbindTheirArray) {
    GLFfp ffp;
    Batch batch = makeBatch(2, 0);
    ffp.renderTriangles(batch.vertices.data(), 2, batch.indices.data(), 2);
    Calls binds = callsOf("glBindVertexArray");
    ASSERT_GE(binds.size(), 2u);
    // Leaving 0 bound keeps later array calls by others from changing the layer's own array.
    EXPECT_EQ(binds.back(), call("glBindVertexArray", 0));
    EXPECT_EQ(FakeBuffers::state.draws.size(), 1u);
}

TEST_F(GLFfpRecording, EmptyBatchesDrawNothing) {
    GLFfp ffp;
    Batch batch = makeBatch(4, 0);
    ffp.renderLines(batch.vertices.data(), 0, batch.indices.data(), 4);
    ffp.renderTriangles(batch.vertices.data(), 4, batch.indices.data(), 0);
    // An empty batch does not even cause the programs and buffers to be made, whichever of the two
    // counts is 0.
    EXPECT_EQ(takeCalls(), Calls());
}

TEST_F(GLFfpRecording, OrthoMapsTheCornersAndGoesToTheRows) {
    GLFfp ffp;
    ffp.setOrtho(800, 600);
    EXPECT_EQ(callsOf("glVertexAttrib4f"), Calls()) << "not enabled: nothing uploaded";
    mat4 m;
    ffp.getTransform(m);
    // The top left pixel corner goes to clip (-1, 1) and the bottom right one to (1, -1): x gives
    // 800 * 2 / 800 - 1 = 1, y gives 600 * -2 / 600 + 1 = -1. The matrix was set while the layer
    // was disabled, so this also shows that it is kept.
    vec4 corners[2] = {vec4(0.0f, 0.0f, 0.0f, 1.0f), vec4(800.0f, 600.0f, 0.0f, 1.0f)};
    vec4 clips[2] = {vec4(-1.0f, 1.0f, 0.0f, 1.0f), vec4(1.0f, -1.0f, 0.0f, 1.0f)};
    for (int i = 0; i < 2; i++) {
        for (int row = 0; row < 4; row++)
            EXPECT_FLOAT_EQ(dot(m.getRow(row), corners[i]), clips[i][row]) << i << " " << row;
    }
    ffp.enable(7);
    takeCalls();
    ffp.setOrtho(800, 600);
    // Attributes 3 to 6 carry rows 0 to 3 of the matrix. The third row is all zero, so the clip
    // depth is 0 whatever z a vertex has.
    EXPECT_EQ(callsOf("glVertexAttrib4f"),
              (Calls{call("glVertexAttrib4f", 3, 2.0f / 800.0f, 0.0f, 0.0f, -1.0f),
                     call("glVertexAttrib4f", 4, 0.0f, -2.0f / 600.0f, 0.0f, 1.0f),
                     call("glVertexAttrib4f", 5, 0.0f, 0.0f, 0.0f, 0.0f),
                     call("glVertexAttrib4f", 6, 0.0f, 0.0f, 0.0f, 1.0f)}));
}

TEST_F(GLFfpRecording, ScreenTriangleRebindsTheBatchWhenEnabled) {
    GLFfp ffp;
    ffp.enable(7);
    Calls binds = callsOf("glBindVertexArray");
    ASSERT_FALSE(binds.empty());
    // The array's name depends on how many objects were made before it, so the expected text is
    // taken from the record.
    std::string batch_binding = binds.back();
    ffp.renderScreen();
    Calls calls = takeCalls();
    // Guards the fixed places read next. The first two calls are not compared; the draw has to be
    // third and the rebinding has to follow it directly.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[2], call("glDrawArrays", GL_TRIANGLES, 0, 3));
    EXPECT_EQ(calls[3], batch_binding) << "the batch array again";
    ffp.disable();
    takeCalls();
    ffp.renderScreen();
    EXPECT_EQ(takeCalls().back(), call("glBindVertexArray", 0));
}

// A failed compile or link, by creation number: what is logged and which programs stay 0.
struct FailureCase {
    std::vector<int> compiles;
    std::vector<int> links;
    const char *message;
    // Modes, not programs: one failed program can take several modes with it.
    std::vector<int> missing_modes;
};

class GLFfpFailures : public GLFfpRecording, public testing::WithParamInterface<FailureCase> {};

TEST_P(GLFfpFailures, AreLoggedAndLeaveProgramZero) {
    const FailureCase &test = GetParam();
    // Set before the first enable, since that is when the shaders and programs are made and get
    // their numbers.
    FakeBuffers::state.failed_compiles = {test.compiles.begin(), test.compiles.end()};
    FakeBuffers::state.failed_links = {test.links.begin(), test.links.end()};
    LogRecorder log;
    GLFfp ffp;
    ffp.enable(0);
    ASSERT_FALSE(log.errors.empty());
    EXPECT_EQ(log.texts("e")[0], test.message);
    for (int mode : test.missing_modes)
        EXPECT_EQ(ffp.getProgram(mode), 0u) << mode;
}

// Program 6 is the one at index 5, used by mode 8; program 2 is at index 1, shared by modes 1 to
// 4. The empty list in the first row means that the message alone is checked there.
INSTANTIATE_TEST_SUITE_P(
    Table, GLFfpFailures,
    testing::Values(FailureCase{{8}, {}, "GLFfp::create_shader(): can't create shader\nshader 8: "
                                         "syntax error\n",
                                {}},
                    FailureCase{{}, {6}, "GLFfp::create_programs(): can't link program\nprogram 6: "
                                         "no main\n",
                                {8}},
                    FailureCase{{}, {2}, "GLFfp::create_programs(): can't link program\nprogram 2: "
                                         "no main\n",
                                {1, 2, 3, 4}}));

// A failed mapping: the vertices' is logged and the batch still drawn, the indices' skips it.
struct MapFailureCase {
    GLenum target;
    const char *message;
    size_t draws;
};

class GLFfpMapFailures : public GLFfpRecording,
                         public testing::WithParamInterface<MapFailureCase> {};

TEST_P(GLFfpMapFailures, AreLoggedOnce) {
    const MapFailureCase &test = GetParam();
    FakeBuffers::state.failed_maps = {test.target};
    LogRecorder log;
    GLFfp ffp;
    ffp.enable(7);
    draw(ffp, makeBatch(4, 0));
    // Compares the whole list, so a second message would fail the test as well.
    EXPECT_EQ(log.texts("e"), Calls{test.message});
    EXPECT_EQ(FakeBuffers::state.draws.size(), test.draws);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GLFfpMapFailures,
    testing::Values(
        MapFailureCase{GL_ARRAY_BUFFER, "GLFfp::render(): can't map vertices buffer\n", 1},
        MapFailureCase{GL_ELEMENT_ARRAY_BUFFER, "GLFfp::render(): can't map indices buffer\n",
                       0}));

TEST_F(GLFfpRecording, MoreVerticesThanIndicesReachAreRefused) {
    LogRecorder log;
    GLFfp ffp;
    ffp.enable(7);
    takeCalls();
    // One vertex more than the largest batch in the ring table: 16-bit indices end at 65535 and so
    // reach 65536 vertices. The refusal has to come before anything is mapped.
    Batch batch = makeBatch(65537, 0);
    draw(ffp, batch);
    EXPECT_EQ(callsOf("glMapBufferRange"), Calls());
    EXPECT_EQ(log.texts("e"),
              Calls{"GLFfp::render(): 65537 vertices are more than 16-bit indices reach\n"});
}

TEST_F(GLFfpRecording, DestructionDeletesWhatExists) {
    {
        GLFfp ffp;
        ffp.enable(0);
        // Takes away the calls of creation, because glDeleteShader is among them and would count
        // under the prefix glDelete.
        takeCalls();
    }
    EXPECT_TRUE(FakeBuffers::state.programs.empty());
    EXPECT_EQ(callsOf("glDelete").size(), 8u + 2u + 3u) << "programs, arrays and buffers";
    // Entry 0 is the fake's record of state set with no array bound. It was never generated, so
    // the layer has nothing to delete for it.
    EXPECT_EQ(FakeBuffers::state.arrays.size(), 1u) << "only array 0 is left";
}

TEST_F(GLFfpRecording, DestructionOfAnUnusedLayerCallsNothing) {
    { GLFfp ffp; }
    // With nothing created there is nothing to delete, so the destructor must leave the driver
    // alone.
    EXPECT_EQ(takeCalls(), Calls());
}

} // namespace
