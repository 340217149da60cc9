// The OpenGL billboard sets' calls on a recording driver: a set's static vertices uploaded only
// after a change, unsorted sets drawn from the shared quad indices, sorted ones from the shared
// streaming ring in back-to-front order, the shared buffers' lifetime, and a set past the 16-bit
// limit drawn cut to it.

#include "render/gl/GLBillboards.h"

#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GLBufferRecorder::startingWith;
using GLRecorder::call;
using Lines = std::vector<std::string>;

// Unsynchronized mapping does not wait for draws still reading the buffer, so each write has to
// land in a range that no pending draw uses.
constexpr GLbitfield BILLBOARDS_WRITE = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;

// A set that can be filled past the limit addBillboard keeps.
class FilledGLBillboards : public GLBillboards {
public:
    void fill(int num) {
        for (int i = 0; i < num; i++) {
            Billboard b = {};
            // Billboard i sits at x = i, so the distance order from a camera on the x axis is
            // known beforehand.
            b.position = vec3(float(i), 0.0f, 0.0f);
            b.width = b.height = 1.0f;
            billboards.append(b);
        }
        // The appends above bypass the class's own methods, so the set is marked as changed by
        // hand for the next render to upload it.
        dirty = 1;
    }
};

class GLBillboardsCalls : public GLBufferRecording {
protected:
    void TearDown() override {
        set.reset();
        GLBufferRecording::TearDown();
    }
    Lines vertexStores(const Lines &calls) {
        // The prefix stops after the target, so stores of every size match.
        Lines found = startingWith(calls, "glBufferData(" + GLRecorder::argument(GL_ARRAY_BUFFER));
        // Calls that give the target zero bytes and no data are left out; what remains are the
        // real uploads.
        std::erase(found, call("glBufferData", GL_ARRAY_BUFFER, 0, 0, GL_STATIC_DRAW));
        return found;
    }

    std::unique_ptr<FilledGLBillboards> set = std::make_unique<FilledGLBillboards>();
};

TEST_F(GLBillboardsCalls, AnUnchangedSetIsNotUploadedAgain) {
    set->fill(3);
    EXPECT_EQ(set->render(vec3(0.0f)), 6);
    Lines calls = takeCalls();
    // Each billboard takes 112 bytes for its 4 vertices and 6 indices for its 2 triangles: 3
    // billboards give 336 bytes, vertices 0 to 12, 18 indices and the 6 triangles that render()
    // returned.
    EXPECT_EQ(vertexStores(calls),
              Lines{call("glBufferData", GL_ARRAY_BUFFER, 3 * 112, 1, GL_STATIC_DRAW)});
    EXPECT_EQ(startingWith(calls, "glDraw"),
              Lines{call("glDrawRangeElements", GL_TRIANGLES, 0, 12, 18, GL_UNSIGNED_SHORT, 0)});
    set->render(vec3(0.0f));
    EXPECT_EQ(vertexStores(takeCalls()), Lines{});
    // Moving one billboard is enough to have the set stored again on the next render.
    set->setPosition(1, vec3(5.0f));
    set->render(vec3(0.0f));
    EXPECT_EQ(vertexStores(takeCalls()).size(), 1u);
}

TEST_F(GLBillboardsCalls, ASortedSetStreamsItsIndicesFarthestFirst) {
    set->fill(3);
    set->setDepthSort(1);
    const vec3 camera(10.0f, 0.0f, 0.0f);
    set->render(camera);
    set->render(camera);
    Lines calls = takeCalls();
    // 18 indices of 2 bytes make 36 bytes per draw. The second render writes behind the first, at
    // offset 36, even though neither the set nor the camera changed, and its draw reads from that
    // same offset.
    EXPECT_EQ(startingWith(calls, "glMapBufferRange"),
              (Lines{call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 36, BILLBOARDS_WRITE),
                     call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 36, 36, BILLBOARDS_WRITE)}));
    EXPECT_EQ(startingWith(calls, "glDraw"),
              (Lines{call("glDrawRangeElements", GL_TRIANGLES, 0, 12, 18, GL_UNSIGNED_SHORT, 0),
                     call("glDrawRangeElements", GL_TRIANGLES, 0, 12, 18, GL_UNSIGNED_SHORT, 36)}));
    const auto &written = GLBufferRecorder::state.written;
    ASSERT_EQ(written.size(), 2u);
    // Entry 1 holds what the second render wrote. From the camera at x = 10 the distances are 10,
    // 9 and 8, so back to front is here the order in which the billboards were added.
    const auto *indices = reinterpret_cast<const unsigned short *>(written[1].data());
    // Billboard 0 is the farthest from the camera, billboard 2 the nearest.
    const unsigned short expected[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(indices[i], expected[i]) << i;
    EXPECT_EQ(set->getMemoryUsage(), size_t(3 * 112 + 2 * 72));
}

TEST_F(GLBillboardsCalls, TheLastSetDeletesBothSharedIndexBuffers) {
    auto sorted = std::make_unique<FilledGLBillboards>();
    set->fill(2);
    sorted->fill(2);
    sorted->setDepthSort(1);
    set->render(vec3(0.0f));
    sorted->render(vec3(0.0f));
    auto &live = GLBufferRecorder::state.live_buffers;
    EXPECT_EQ(live.size(), 4u) << "two vertex buffers, the quad and the sorted indices";
    // Only the vertex buffer of this set goes. The sorted indices stay although no sorted set is
    // left, because the shared buffers last until the final set is gone.
    sorted.reset();
    EXPECT_EQ(live.size(), 3u);
    set.reset();
    EXPECT_EQ(live.size(), 0u);
    EXPECT_EQ(GLBufferRecorder::state.live_arrays.size(), 0u);
}

// Each case: the set's size and sort flag, then what a draw stores and draws.
struct OversizedSetCase {
    int billboards;
    int sorted;
    // The billboards that reach the driver, at most 16384: their 4 * 16384 = 65536 vertices are as
    // many as a 16-bit index can address.
    int drawn;
};

TEST_F(GLBillboardsCalls, ASetPastTheLimitDrawsItsFirst16384OnceReported) {
    const OversizedSetCase cases[] = {{16384, 1, 16384}, {16385, 0, 16384}, {20000, 1, 16384}};
    for (const OversizedSetCase &c : cases) {
        // Dropping the old set before making the next one leaves no set alive in between, so the
        // shared index buffers are deleted and each case starts without them.
        set.reset();
        set = std::make_unique<FilledGLBillboards>();
        set->fill(c.billboards);
        set->setDepthSort(c.sorted);
        LogRecorder log;
        EXPECT_EQ(set->render(vec3(0.0f)), 2 * c.drawn) << c.billboards;
        EXPECT_EQ(set->render(vec3(0.0f)), 2 * c.drawn) << c.billboards;
        Lines calls = takeCalls();
        EXPECT_EQ(vertexStores(calls), Lines{call("glBufferData", GL_ARRAY_BUFFER, 112 * c.drawn,
                                                  1, GL_STATIC_DRAW)});
        // back() is the second draw. At the limit a sorted set reads its second range, at 6 *
        // 16384 * 2 = 196608 bytes; past the limit the offset is 0 even with sorting on, as such a
        // set is drawn unsorted from the quad indices.
        EXPECT_EQ(startingWith(calls, "glDraw").back(),
                  call("glDrawRangeElements", GL_TRIANGLES, 0, 4 * c.drawn, 6 * c.drawn,
                       GL_UNSIGNED_SHORT, c.billboards > 16384 ? 0 : 6 * c.drawn * 2));
        // Two renders share this log, so a single entry shows that the report is not repeated per
        // frame.
        size_t reports = c.billboards > 16384 ? 1 : 0;
        EXPECT_EQ(log.texts("e").size(), reports) << c.billboards;
        // Every quad index stays within the drawn vertices.
        for (const auto &bytes : GLBufferRecorder::state.written) {
            const auto *indices = reinterpret_cast<const unsigned short *>(bytes.data());
            for (size_t i = 0; i < std::min<size_t>(bytes.size() / 2, 6 * size_t(c.drawn)); i++)
                ASSERT_LT(indices[i], 4 * c.drawn) << c.billboards << " " << i;
        }
        // takeCalls() does not empty this list, so the next case would otherwise go through these
        // buffers again.
        GLBufferRecorder::state.written.clear();
    }
}

TEST_F(GLBillboardsCalls, FailedMapsAreLoggedAndTheDrawStillIssued) {
    // Both index paths map a buffer: the unsorted set to fill the shared quad indices, the sorted
    // one to stream its own. They log the same message.
    for (int sorted : {0, 1}) {
        set.reset();
        set = std::make_unique<FilledGLBillboards>();
        set->fill(2);
        set->setDepthSort(sorted);
        GLBufferRecorder::state.fail_map = true;
        LogRecorder log;
        // The return value is the same as on success, 2 triangles for each of the 2 billboards, so
        // a caller can't tell from it that the map failed.
        EXPECT_EQ(set->render(vec3(0.0f)), 4);
        EXPECT_EQ(log.texts("e"), Lines{"GLBillboards::render(): can't map indices buffer\n"});
        EXPECT_EQ(startingWith(takeCalls(), "glDraw").size(), 1u) << sorted;
    }
}

TEST_F(GLBillboardsCalls, AnEmptySetDrawsNothingAndDestroyCallsNothing) {
    EXPECT_EQ(set->render(vec3(0.0f)), 0);
    set->fill(1);
    set->render(vec3(0.0f));
    takeCalls();
    // In the lifetime test above, releasing a set deletes its buffers. After destroy() neither
    // this call nor the release reaches the driver: the set forgets its objects instead of
    // deleting them.
    set->destroy();
    set.reset();
    EXPECT_EQ(takeCalls(), Lines{});
}

} // namespace
