// The OpenGL particle systems' calls on a recording driver: every system's vertices through one
// shared ring (growth, writes behind earlier draws, orphaning), draws in chunks of 65536
// vertices with base vertices, the quad index buffer's cap, and the shared objects' lifetime.

#include "render/gl/GLParticles.h"

#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using GLBufferRecorder::startingWith;
using GLRecorder::call;
using Lines = std::vector<std::string>;

// An unsynchronized map does not wait for draws still reading the buffer. That holds up only while
// each write lands on bytes no earlier draw uses, which is why the frames below must follow one
// another in the ring.
constexpr GLbitfield PARTICLES_WRITE = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Used when the ring starts over: the old contents are given up, so writing at byte 0 again does
// not disturb draws that still read them.
constexpr GLbitfield PARTICLES_ORPHANED = PARTICLES_WRITE | GL_MAP_INVALIDATE_BUFFER_BIT;

// A system whose particles a test places directly.
class PlacedGLParticles : public GLParticles {
public:
    // Replaces all particles with still ones in rows of 100, one unit apart: particle 250 lands at
    // (50, 2). The old position equals the new one, so none has moved.
    void place(int num) {
        particles.clear();
        for (int i = 0; i < num; i++) {
            Particle p = {};
            p.position = vec3(float(i % 100), float(i / 100), 0.0f);
            p.old_position = p.position;
            p.radius = 0.25f;
            p.life = 0.5f;
            p.life_scale = 65535.0f;
            particles.append(p);
        }
    }
};

mat4 particlesView() {
    mat4 m;
    m.setIdentity();
    return m;
}

// The system sits behind a pointer so that a test can end its life early and look at the calls
// that makes.
class GLParticlesCalls : public GLBufferRecording {
protected:
    void TearDown() override {
        // Has to go before the base tears the recording driver down, since the last system deletes
        // the shared objects.
        system.reset();
        GLBufferRecording::TearDown();
    }
    // Forgets earlier calls just before drawing, so the next takeCalls holds this frame alone.
    // Returns the triangles drawn, two per particle.
    int render(int num) {
        system->place(num);
        takeCalls();
        return system->render(particlesView(), vec3(0.0f, 0.0f, 10.0f));
    }

    // The stores given to the target, without the empty one made with the buffer.
    Lines stored(const Lines &calls, GLenum target, GLenum usage) {
        std::string prefix = "glBufferData(" + GLRecorder::argument(target);
        Lines found = startingWith(calls, prefix);
        // The store of size zero belongs to making the buffer, not to growth, and would show up
        // only in a system's first frame.
        std::erase(found, call("glBufferData", target, 0, 0, usage));
        return found;
    }

    std::unique_ptr<PlacedGLParticles> system = std::make_unique<PlacedGLParticles>();
};

// Each frame: particles drawn, then the vertex stores and maps, then the draws.
struct ParticlesFrame {
    int particles;
    Lines stores;
    Lines draws;
};

// Each particle is a quad of 4 vertices and 6 indices. 20000 of them need 80000 vertices: a first
// chunk of 65536 vertices, or 16384 quads and 98304 indices, and a second of 14464 vertices and
// 21696 indices.
TEST_F(GLParticlesCalls, FramesGoBehindEarlierDrawsInChunksOf65536Vertices) {
    // The first frame makes a ring of four times its 80000 vertices, 320000 of 16 bytes. The next
    // two start at 80000 and 160000 and reach 280000. Another 80000 would end at 360000, past the
    // ring, so the fourth frame renews the store at the same size and starts at 0, and the last
    // goes on from 80000.
    const ParticlesFrame frames[] = {
        {20000,
         {call("glBufferData", GL_ARRAY_BUFFER, 320000 * 16, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 80000 * 16, PARTICLES_WRITE)},
         {call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 65536, 98304, GL_UNSIGNED_SHORT,
               0, 0),
          call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 14464, 21696, GL_UNSIGNED_SHORT,
               0, 65536)}},
        {20000,
         {call("glMapBufferRange", GL_ARRAY_BUFFER, 80000 * 16, 80000 * 16, PARTICLES_WRITE)},
         {call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 65536, 98304, GL_UNSIGNED_SHORT,
               0, 80000),
          call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 14464, 21696, GL_UNSIGNED_SHORT,
               0, 145536)}},
        {30000,
         {call("glMapBufferRange", GL_ARRAY_BUFFER, 160000 * 16, 120000 * 16, PARTICLES_WRITE)},
         {call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 65536, 98304, GL_UNSIGNED_SHORT,
               0, 160000),
          call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 54464, 81696, GL_UNSIGNED_SHORT,
               0, 225536)}},
        {20000,
         {call("glBufferData", GL_ARRAY_BUFFER, 320000 * 16, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 80000 * 16, PARTICLES_ORPHANED)},
         {call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 65536, 98304, GL_UNSIGNED_SHORT,
               0, 0),
          call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 14464, 21696, GL_UNSIGNED_SHORT,
               0, 65536)}},
        {10,
         {call("glMapBufferRange", GL_ARRAY_BUFFER, 80000 * 16, 40 * 16, PARTICLES_WRITE)},
         {call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0, 40, 60, GL_UNSIGNED_SHORT, 0,
               80000)}},
    };
    for (const ParticlesFrame &frame : frames) {
        EXPECT_EQ(render(frame.particles), 2 * frame.particles);
        Lines calls = takeCalls();
        Lines stores = startingWith(calls, "glMapBufferRange");
        Lines data = stored(calls, GL_ARRAY_BUFFER, GL_STREAM_DRAW);
        // Stores and maps are picked out apart and joined with the stores in front, the way the
        // frames list them.
        stores.insert(stores.begin(), data.begin(), data.end());
        EXPECT_EQ(stores, frame.stores) << frame.particles;
        EXPECT_EQ(startingWith(calls, "glDraw"), frame.draws) << frame.particles;
        // No vertex array is left bound after a frame.
        EXPECT_EQ(calls.back(), call("glBindVertexArray", 0));
    }
}

TEST_F(GLParticlesCalls, TheRingHoldsTheVerticesTheBaseWrites) {
    render(3);
    // A second system with the same particles, view and camera computes the vertices in plain
    // memory, 3 particles at 4 vertices each.
    PlacedGLParticles copy;
    copy.place(3);
    std::vector<Particles::Vertex> expected(12);
    copy.createGeometry(expected.data(), particlesView(), vec3(0.0f, 0.0f, 10.0f));
    const auto &written = GLBufferRecorder::state.written;
    ASSERT_FALSE(written.empty());
    // The vertices must be the first range written; the size is checked before the bytes so that
    // the comparison cannot run past either side.
    ASSERT_EQ(written[0].size(), sizeof(Particles::Vertex) * 12);
    EXPECT_EQ(0, std::memcmp(written[0].data(), expected.data(), written[0].size()));
}

// Each step: particles drawn and the index buffer's size after it (0: not refilled).
struct ParticlesIndexStep {
    int particles;
    int stored;
};

TEST_F(GLParticlesCalls, TheQuadIndicesStopGrowingAt98304) {
    // Growth takes twice the indices needed: 10 particles need 60 and get 120, 1000 need 6000 and
    // get 12000. 9000 need 54000, and twice that is over the cap of 98304, the indices of one full
    // chunk. 30000 particles need no more, because each chunk uses the same indices with another
    // base vertex.
    const ParticlesIndexStep steps[] = {{10, 120}, {10, 0}, {1000, 12000}, {9000, 98304},
                                        {30000, 0}};
    for (const ParticlesIndexStep &step : steps) {
        render(step.particles);
        Lines stores = stored(takeCalls(), GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW);
        Lines expected;
        if (step.stored)
            expected.push_back(call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 2 * step.stored, 0,
                                    GL_STATIC_DRAW));
        EXPECT_EQ(stores, expected) << step.particles;
    }
    // The ring last grew to four times the 120000 vertices of 30000 particles.
    EXPECT_EQ(system->getMemoryUsage(), size_t(2 * 98304 + 16 * 480000));
}

// An empty system leaves the driver untouched, without so much as a binding.
TEST_F(GLParticlesCalls, NoParticlesDrawNothing) {
    EXPECT_EQ(render(0), 0);
    EXPECT_EQ(takeCalls(), Lines{});
}

TEST_F(GLParticlesCalls, AFailedVertexMapIsLoggedAndTheDrawStillRuns) {
    // Both maps fail, the vertices' and the indices', and each is logged. The frame goes on all
    // the same: it reports 4 triangles for 2 particles and issues its one draw.
    GLBufferRecorder::state.fail_map = true;
    LogRecorder log;
    EXPECT_EQ(render(2), 4);
    EXPECT_EQ(log.texts("e"), (Lines{"GLParticles::render(): can't map vertices buffer\n",
                                     "GLParticles::render(): can't map indices buffer\n"}));
    EXPECT_EQ(startingWith(takeCalls(), "glDraw").size(), 1u);
}

TEST_F(GLParticlesCalls, SystemsShareOneRingThatTheLastDeletes) {
    // Made while the fixture's system is alive, so it joins the shared objects that are already
    // there.
    auto second = std::make_unique<PlacedGLParticles>();
    render(5);
    second->place(5);
    takeCalls();
    second->render(particlesView(), vec3(0.0f));
    Lines calls = takeCalls();
    EXPECT_EQ(startingWith(calls, "glGen"), Lines{}) << "the second system makes nothing";
    // The first system's 5 particles took vertices 0 to 19, so the second one's frame starts at
    // base vertex 20 in the same ring.
    EXPECT_EQ(startingWith(calls, "glDraw").back(), call("glDrawRangeElementsBaseVertex", GL_TRIANGLES, 0,
                                               20, 30, GL_UNSIGNED_SHORT, 0, 20));
    // One user is left, so nothing may be deleted yet; the reset of the fixture's system below
    // takes the last one away and the buffers and vertex array with it.
    second.reset();
    EXPECT_EQ(takeCalls(), Lines{});
    system.reset();
    EXPECT_EQ(GLBufferRecorder::state.live_buffers.size(), 0u);
    EXPECT_EQ(GLBufferRecorder::state.live_arrays.size(), 0u);
}

TEST_F(GLParticlesCalls, DestroyForgetsTheSharedObjectsWithoutCalls) {
    render(5);
    system->destroy();
    EXPECT_EQ(system->getMemoryUsage(), size_t(0));
    takeCalls();
    // The names were dropped by destroy, so the last system finds nothing to delete when it goes.
    system.reset();
    EXPECT_EQ(takeCalls(), Lines{});
}

} // namespace
