// The OpenGL terrain's calls on a recording driver: the vertex buffer pool (reuse by size and
// kind within 32 frames, deletion after 33), the stitched index lists shared by every terrain,
// patch batches streamed behind earlier ones with base vertices and orphaned when full, coarse
// batches, and batches that draw nothing.

#include "render/gl/GLTerrain.h"

#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/TerrainRenderList.h"
#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using GLBufferRecorder::startingWith;
using GLRecorder::call;
using Lines = std::vector<std::string>;

// Unsynchronized mapping doesn't wait for draws still reading the buffer, so it is only correct on
// a range that no earlier batch has used.
constexpr GLbitfield TERRAIN_WRITE = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Goes with a fresh glBufferData at offset 0: the old storage stays with the draws that use it,
// and the new one is written from the start.
constexpr GLbitfield TERRAIN_ORPHANED = TERRAIN_WRITE | GL_MAP_INVALIDATE_BUFFER_BIT;
// A vertex takes 16 bytes, two attributes of four unsigned shorts, so a patch takes 289 * 16 =
// 4624 bytes.
constexpr int TERRAIN_PATCH_BYTES = 17 * 17 * 16;

class GLTerrainCalls : public GLBufferRecording {
protected:
    // The calls made by create() are dropped at the end, so each test starts with an empty
    // recording.
    void SetUp() override {
        GLBufferRecording::SetUp();
        terrain = std::make_unique<GLTerrain>();
        ASSERT_TRUE(terrain->create(257, 257, 1.0f, 10.0f));
        takeCalls();
    }
    void TearDown() override {
        // The terrain goes before the base fixture is torn down, so its destructor still runs
        // against the recording driver. Tests may have reset it already, which makes this a no-op.
        terrain.reset();
        GLBufferRecording::TearDown();
    }
    // The size is in bytes and the contents are filler, since the tests look at layouts, sizes and
    // ids. Returns the id that the release and render calls take.
    int patchBuffer(int size = TERRAIN_PATCH_BYTES, int coarse = 0) {
        std::vector<unsigned char> data(size_t(size), 7);
        return terrain->create_vertex_buffer(data.data(), size, coarse);
    }

    std::unique_ptr<GLTerrain> terrain;
};

TEST_F(GLTerrainCalls, PatchAndCoarseBuffersHaveTheirLayouts) {
    patchBuffer();
    patchBuffer(8 * 4, 1);
    // Patch vertices have a 16-byte stride with the second attribute at byte 8; coarse vertices
    // have one attribute and an 8-byte stride, so 8 * 4 bytes make four of them.
    EXPECT_EQ(startingWith(takeCalls(), "glVertexAttribPointer"),
              (Lines{call("glVertexAttribPointer", 0, 4, GL_UNSIGNED_SHORT, 0, 16, 0),
                     call("glVertexAttribPointer", 1, 4, GL_UNSIGNED_SHORT, 0, 16, 8),
                     call("glVertexAttribPointer", 0, 4, GL_UNSIGNED_SHORT, 0, 8, 0)}));
    EXPECT_EQ(terrain->getMemoryUsage(), size_t(TERRAIN_PATCH_BYTES + 32));
}

// Each case: frames between the release and the next request, whether the request reuses the
// released buffer, and whether the frames deleted it.
struct TerrainPoolCase {
    int frames;
    int size;
    int coarse;
    bool reused;
    bool deleted;
};

TEST_F(GLTerrainCalls, AReleasedBufferIsReusedWithin32FramesAndDeletedAfter33) {
    // The first three rows vary only the age: 32 updates still keep the buffer and the 33rd
    // deletes it. The last two ask one frame later for another size or another kind, so the
    // released buffer is neither reused nor deleted.
    const TerrainPoolCase cases[] = {
        {0, TERRAIN_PATCH_BYTES, 0, true, false},
        {32, TERRAIN_PATCH_BYTES, 0, true, false},
        {33, TERRAIN_PATCH_BYTES, 0, false, true},
        {1, TERRAIN_PATCH_BYTES + 16, 0, false, false},
        {1, TERRAIN_PATCH_BYTES, 1, false, false},
    };
    for (const TerrainPoolCase &c : cases) {
        // Each case starts from a cleared terrain, so a buffer pooled by the case before can't
        // answer this one's request.
        terrain->clear();
        ASSERT_TRUE(terrain->create(257, 257, 1.0f, 10.0f));
        int id = patchBuffer();
        terrain->release_vertex_buffer(id);
        takeCalls();
        for (int i = 0; i < c.frames; i++)
            terrain->update();
        Lines deletions = startingWith(takeCalls(), "glDelete");
        // A deletion takes two calls, as a vertex buffer has a vertex array of its own.
        EXPECT_EQ(deletions.size(), c.deleted ? 2u : 0u) << c.frames;
        int again = patchBuffer(c.size, c.coarse);
        Lines calls = takeCalls();
        EXPECT_EQ(startingWith(calls, "glGen").empty(), c.reused) << c.frames;
        // The id comes back in two ways: with the pooled buffer, or as the slot a deletion freed,
        // which then gets new GL objects. While the released buffer stays pooled but doesn't
        // match, the request gets another id.
        EXPECT_EQ(again == id, c.reused || c.deleted) << c.frames;
        // Reuse spares the glGen calls but not the upload: the new data is sent once in every
        // case.
        EXPECT_EQ(startingWith(calls, "glBufferData").size(), 1u) << c.frames;
    }
}

TEST_F(GLTerrainCalls, TerrainsShareTheStitchedListsTheLastDeletes) {
    auto second = std::make_unique<GLTerrain>();
    terrain->render_surface_begin();
    second->render_surface_begin();
    // Both begins are recorded together, so the single glGenBuffers below shows that the second
    // terrain created nothing.
    Lines calls = takeCalls();
    ASSERT_EQ(startingWith(calls, "glGenBuffers"), Lines{call("glGenBuffers", 1)});
    ASSERT_NE(terrain->get_patch_indices(), nullptr);
    EXPECT_EQ(second->get_patch_indices(), terrain->get_patch_indices());
    // Every code's list lies inside the table, whose size the buffer was given.
    int total = 0;
    // The largest end of a list, offset plus count, is the table's length in indices; at two bytes
    // each it must equal the size uploaded.
    for (int code = 0; code < 3125; code++)
        total = std::max(total, terrain->get_patch_offset(code) +
                                    terrain->get_patch_num_indices(code));
    EXPECT_EQ(startingWith(calls, "glBufferData"),
              Lines{call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 2 * total, 1, GL_STATIC_DRAW)});
    // Codes run from 0 to 3124, five digits of base 5; one outside that range has an empty list.
    EXPECT_EQ(terrain->get_patch_num_indices(3125), 0);
    EXPECT_EQ(terrain->get_patch_num_indices(-1), 0);
    // Buffer 1 is the shared table, the only one made here. It outlives the second terrain because
    // the first still uses it, and goes with that one.
    second.reset();
    EXPECT_EQ(GLBufferRecorder::state.live_buffers.count(1), 1u);
    terrain.reset();
    EXPECT_EQ(GLBufferRecorder::state.live_buffers.size(), 0u);
}

TEST_F(GLTerrainCalls, ASurfaceDrawsItsCodesStitchedList) {
    int id = patchBuffer();
    terrain->render_surface_begin();
    takeCalls();
    // The first level is the lowest base 5 digit, so this code is 1 + 0 * 5 + 2 * 25 = 51.
    const char code[5] = {1, 0, 2, 0, 0};
    int set = Terrain::get_patch_code(code);
    terrain->render_surface(id, code);
    // Buffer 1 is the patch's vertices and buffer 2 the shared lists, named in order of creation.
    // The draw's last argument is a byte offset, twice the list's index offset.
    EXPECT_EQ(takeCalls(),
              (Lines{call("glBindVertexArray", 1), call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                     call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 2),
                     call("glDrawElements", GL_TRIANGLES, terrain->get_patch_num_indices(set),
                          GL_UNSIGNED_SHORT, 2 * terrain->get_patch_offset(set))}));
    // An id that was never handed out is ignored before anything is bound.
    terrain->render_surface(id + 5, code);
    EXPECT_EQ(takeCalls(), Lines{});
}

// Each batch: indices written, base vertex, then the expected map and draw.
struct TerrainBatchStep {
    int indices;
    int base;
    Lines calls;
};

TEST_F(GLTerrainCalls, PatchBatchesGoBehindEarlierOnesAndOrphanAtTheEnd) {
    // The stream holds 4194304 bytes, or 2097152 indices. The first two batches fill it exactly,
    // 1500000 + 597152, without orphaning; the next three indices no longer fit, so the storage is
    // replaced and writing restarts at 0.
    const TerrainBatchStep steps[] = {
        {1500000, 0,
         {call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 3000000, TERRAIN_WRITE),
          call("glDrawElementsBaseVertex", GL_TRIANGLES, 1500000, GL_UNSIGNED_SHORT, 0, 0)}},
        {597152, 40000,
         {call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 3000000, 1194304, TERRAIN_WRITE),
          call("glDrawElementsBaseVertex", GL_TRIANGLES, 597152, GL_UNSIGNED_SHORT, 3000000,
               40000)}},
        {3, 17,
         {call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 4194304, 0, GL_STREAM_DRAW),
          call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 6, TERRAIN_ORPHANED),
          call("glDrawElementsBaseVertex", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0, 17)}},
        {0, 0, {}},
    };
    for (const TerrainBatchStep &step : steps) {
        unsigned short *scratch = terrain->render_patch_begin();
        // The remainder keeps every index within one patch's 289 vertices; the base vertex is
        // added by the draw, not written into the indices.
        for (int i = 0; i < step.indices; i++)
            scratch[i] = (unsigned short)(i % 289);
        // Only the calls of render_patch_end() are compared, so whatever begin called is dropped.
        takeCalls();
        // The batch's length is passed as the pointer past its last index, so a pointer equal to
        // the scratch start means an empty batch.
        terrain->render_patch_end(step.base, scratch + step.indices);
        Lines calls = takeCalls();
        Lines found = startingWith(calls, "glBufferData");
        // Calls are gathered by name, so the comparison covers their arguments but not the order
        // between upload, map and draw.
        for (const char *name : {"glMapBufferRange", "glDraw"}) {
            Lines more = startingWith(calls, name);
            found.insert(found.end(), more.begin(), more.end());
        }
        EXPECT_EQ(found, step.calls) << step.indices;
        // An empty batch writes nothing, so the last written block would still be the previous
        // batch's.
        if (step.indices) {
            ASSERT_EQ(GLBufferRecorder::state.written.back().size(), size_t(2 * step.indices));
            EXPECT_EQ(0, std::memcmp(GLBufferRecorder::state.written.back().data(), scratch,
                                     size_t(2 * step.indices)));
        }
    }
    EXPECT_EQ(terrain->getNumDips(), 3);
    // 597152 is not a multiple of three, but dividing each batch (500000 + 199050 + 1) or the sum
    // gives the same 699051.
    EXPECT_EQ(terrain->getNumTriangles(), (1500000 + 597152 + 3) / 3);
}

// Patches of the one surface by the first vertex in its patch buffer, in drawing order, and
// the batches they make: each batch's patches, the first one's vertex being the base.
struct TerrainBatchCase {
    std::vector<int> patches;
    std::vector<std::vector<int>> batches;
};

TEST_F(GLTerrainCalls, APatchFarPastTheBatchBaseStartsANewBatch) {
    // Every patch of a gentle slope in view, from high above.
    for (int y = 0; y < 257; y++)
        for (int x = 0; x < 257; x++)
            terrain->setHeight(x, y, 1.0f + 0.01f * float(x));
    terrain->update();
    TerrainRenderList visible;
    // The orthographic box reaches 300 units each way from the centre at 128, well past the grid's
    // 0 to 256, so no patch is culled at the sides.
    terrain->findVisible(visible, vec3(128.0f, 128.0f, 50.0f), 1e9f,
                         BoundFrustum(ortho(-300.0f, 300.0f, -300.0f, 300.0f, 1.0f, 1e5f),
                                      lookAt(vec3(128.0f, 128.0f, 5e4f), vec3(128.0f, 128.0f, 0.0f),
                                             vec3(0.0f, 1.0f, 0.0f))));
    std::map<int, TerrainPatchItem> by_offset;
    for (const TerrainPatchItem &item : visible.patches)
        by_offset[item.offset] = item;
    // 257 vertices a side make 16 x 16 patches of 16 cells. Their vertices start 289 apart, up to
    // 289 * 255 = 73695, which 16-bit indices can't reach without a base vertex.
    ASSERT_EQ(by_offset.size(), 256u);
    terrain->render_surface_begin();
    // A patch's index count depends on the level code that findVisible() gave it, so it is looked
    // up rather than assumed.
    auto count = [&](int offset) {
        return terrain->get_patch_num_indices(Terrain::get_patch_code(by_offset[offset].code));
    };
    const int far = 289 * 139; // 40171 vertices
    // A batch's base is its first patch's vertex. A patch 289 past it joins the batch, one 40171
    // past it doesn't, and one before it can't, as the unsigned indices have no way to go below
    // the base.
    const TerrainBatchCase cases[] = {
        {{0, 289}, {{0, 289}}},
        {{0, far}, {{0}, {far}}},
        {{far, 0}, {{far}, {0}}},
        {{far, far + 289, 289}, {{far, far + 289}, {289}}},
    };
    long long at = 0; // the stream's write offset
    for (const TerrainBatchCase &c : cases) {
        TerrainRenderList list;
        for (int offset : c.patches)
            list.patches.push_back(by_offset[offset]);
        Lines expected;
        for (const std::vector<int> &batch : c.batches) {
            int indices = 0;
            for (int offset : batch)
                indices += count(offset);
            // The stream isn't rewound between lists, so offsets carry on over batches and cases;
            // they are counted in indices and doubled to bytes.
            expected.push_back(call("glDrawElementsBaseVertex", GL_TRIANGLES, indices,
                                    GL_UNSIGNED_SHORT, 2 * at, batch[0]));
            at += indices;
        }
        takeCalls();
        terrain->renderPatches(list);
        EXPECT_EQ(startingWith(takeCalls(), "glDraw"), expected) << c.patches.back();
    }
}

TEST_F(GLTerrainCalls, FailedMapsAreLoggedAndDrawNothing) {
    int coarse = patchBuffer(8 * 4, 1);
    unsigned short *patches = terrain->render_patch_begin();
    unsigned int *cells = terrain->render_coarse_begin(coarse);
    takeCalls();
    // Set only after both begins, so the failure hits the maps that the two ends make.
    GLBufferRecorder::state.fail_map = true;
    LogRecorder log;
    // Both batches are non-empty, since an empty one would return without trying to map.
    terrain->render_patch_end(0, patches + 3);
    terrain->render_coarse_end(coarse, cells + 6);
    EXPECT_EQ(log.texts("e"),
              (Lines{"GLTerrain::render_patch_end(): can't map patch indices buffer\n",
                     "GLTerrain::render_coarse_end(): can't map coarse indices buffer\n"}));
    Lines calls = takeCalls();
    EXPECT_EQ(startingWith(calls, "glDraw"), Lines{});
    // The vertex array is unbound even when the map fails; left bound, it would take up later
    // element buffer bindings.
    EXPECT_EQ(calls.back(), call("glBindVertexArray", 0));
}

TEST_F(GLTerrainCalls, TheCoarseBatchIs32BitAndGrowsToFourTimesTheGrid) {
    int coarse = patchBuffer(8 * 4, 1);
    takeCalls();
    unsigned int *cells = terrain->render_coarse_begin(coarse);
    // One surface: three indices of need, twelve of capacity.
    EXPECT_EQ(startingWith(takeCalls(), "glBufferData"),
              Lines{call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 48, 0, GL_STREAM_DRAW)});
    const unsigned int quad[] = {0, 1, 3, 3, 2, 0};
    std::memcpy(cells, quad, sizeof(quad));
    terrain->render_coarse_end(coarse, cells + 6);
    // The second batch of six 32-bit indices starts at byte 24 and fills the 48-byte buffer
    // exactly, so it needs no new storage.
    terrain->render_coarse_end(coarse, terrain->render_coarse_begin(coarse) + 6);
    Lines calls = takeCalls();
    EXPECT_EQ(startingWith(calls, "glDraw"),
              (Lines{call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_INT, 0),
                     call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_INT, 24)}));
    EXPECT_EQ(calls.back(), call("glBindVertexArray", 0));
    terrain->render_coarse_end(coarse, terrain->render_coarse_begin(coarse));
    EXPECT_EQ(startingWith(takeCalls(), "glDraw"), Lines{}) << "an empty batch";
    // The total is the four coarse vertices' 32 bytes plus the index stream's 48.
    EXPECT_EQ(terrain->getMemoryUsage(), size_t(32 + 48));
}

TEST_F(GLTerrainCalls, TessellationDrawsPatches) {
    // The switch changes only the primitive: the indices, their type and the base vertex are
    // passed as for triangles.
    terrain->setPatches(1);
    EXPECT_EQ(terrain->isPatches(), 1);
    unsigned short *scratch = terrain->render_patch_begin();
    terrain->render_patch_end(0, scratch + 3);
    EXPECT_EQ(startingWith(takeCalls(), "glDraw"), Lines{call("glDrawElementsBaseVertex", GL_PATCHES, 3,
                                                    GL_UNSIGNED_SHORT, 0, 0)});
}

TEST_F(GLTerrainCalls, DestroyForgetsEverythingWithoutCalls) {
    patchBuffer();
    terrain->render_surface_begin();
    terrain->render_patch_begin();
    takeCalls();
    // destroy() drops the GL names without deleting them, so the destructor below finds nothing
    // left to delete. This differs from resetting a live terrain, which deletes its buffers.
    terrain->destroy();
    EXPECT_EQ(terrain->get_patch_indices(), nullptr);
    EXPECT_EQ(terrain->getMemoryUsage(), size_t(0));
    terrain.reset();
    EXPECT_EQ(takeCalls(), Lines{});
}

} // namespace
