/*
 * Drives a terrain through its calls and reads back both its answers and the fields of its
 * surfaces, nodes and patches. Samples on a border are stored in more than one surface, so edits
 * there are checked in the surfaces that hold a copy; update() then carries edits into the bounds,
 * drops outdated geometry and frees idle data. Where a test needs geometry or buffers, it plants a
 * patch tree, made-up buffer ids and last-use frames by hand, and a recording terrain lists the
 * ids released. Object and chunk counters are static and shared by the terrains alive, so tests
 * that compare them depend on earlier terrains being gone.
 */
#include "render/resources/Terrain.h"

#include "image/Image.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainSurface.h"

#include "tests/render/resources/TerrainTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// result is both the expected return value of create() and the expected isLoaded(); error is the
// whole log text, empty when the size is accepted.
struct SizeCase {
    int size_x;
    int size_y;
    int result;
    const char *error;
};

TEST(TerrainTest, CreationChecksSizes) {
    // A side must be 256 * k + 1 samples with k at least 1, because neighbouring surfaces share
    // their border samples: 513 is 2 * 256 + 1, while 300 and 258 fit no k. 1073741825 is 4194304
    // * 256 + 1 and so has the right form, but is refused for its sheer size.
    const SizeCase cases[] = {
        {256, 256, 0, "Terrain::create(): bad terrain size 256x256 minimum terrain size is 257\n"},
        {513, -1, 0, "Terrain::create(): bad terrain size 513x-1 minimum terrain size is 257\n"},
        {300, 513, 0, "Terrain::create(): bad terrain size 300x513\n"},
        {513, 258, 0, "Terrain::create(): bad terrain size 513x258\n"},
        {1073741825, 1073741825, 0, "Terrain::create(): bad terrain size 1073741825x1073741825\n"},
        {513, 257, 1, ""},
        {257, 2049, 1, ""},
    };
    for (const SizeCase &c : cases) {
        // A new recorder for each case keeps the messages of one size out of the comparison for
        // the next.
        LogRecorder log;
        Terrain terrain;
        EXPECT_EQ(terrain.create(c.size_x, c.size_y, 2.0f, SCALE), c.result) << c.size_x;
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(terrain.isLoaded(), c.result);
        if (c.result) {
            EXPECT_EQ(terrain.getSurfacesX(), (c.size_x - 1) / 256);
            EXPECT_EQ(terrain.getSurfacesY(), (c.size_y - 1) / 256);
            EXPECT_EQ(terrain.getStep(), 2.0f);
            EXPECT_EQ(terrain.getHeight(), SCALE);
        } else {
            // A refused size must leave nothing half made: no samples, no surfaces, and a null
            // surface rather than a stale pointer.
            EXPECT_EQ(terrain.getSizeX(), 0);
            EXPECT_EQ(terrain.getSurfacesX(), 0);
            EXPECT_EQ(terrain.getSurface(0, 0), nullptr);
        }
    }
}

// Every leaf owns the surface stored at its (col, row), with a 257-sample range at col * 256;
// inner nodes split their range at the shared middle sample.
void checkTree(Terrain &terrain, const TerrainNode *node, int &nodes, int &leaves) {
    // Both counters run through the whole recursion by reference, so the caller can compare the
    // totals with the surface count and with the object pool.
    nodes++;
    EXPECT_EQ(node->level, 9);
    if (node->surface != nullptr) {
        leaves++;
        const TerrainSurface *s = node->surface;
        EXPECT_EQ(terrain.getSurface(node->col, node->row), s);
        EXPECT_EQ(s->node, node);
        EXPECT_EQ(node->x0, node->col * 256);
        EXPECT_EQ(node->y0, node->row * 256);
        // x1 and y1 lie one past the last sample: column 1 covers 256 to 513, and its first sample
        // 256 is also the last one of column 0.
        EXPECT_EQ(node->x1 - node->x0, 257);
        EXPECT_EQ(node->y1 - node->y0, 257);
        EXPECT_EQ(s->x0, node->x0);
        EXPECT_EQ(s->y1, node->y1);
        return;
    }
    int children = 0;
    for (const TerrainNode *child : node->children) {
        if (child == nullptr)
            continue;
        children++;
        EXPECT_EQ(child->parent, node);
        // A child touches at least one side of its parent's x range; when the parent is split
        // along y alone, it touches both.
        EXPECT_TRUE(child->x0 == node->x0 || child->x1 == node->x1);
        checkTree(terrain, child, nodes, leaves);
    }
    // A range one surface wide can be halved in one direction only, which gives two children;
    // otherwise there are four.
    EXPECT_TRUE(children == 2 || children == 4);
}

TEST(TerrainTest, BoundsTreeCoversEverySurfaceOnce) {
    // The 257 x 2049 terrain is 1 x 8 surfaces, so its tree halves along y alone: 1 + 2 + 4 + 8 =
    // 15 nodes, 8 of them leaves.
    const int sizes[][2] = {{257, 257}, {513, 257}, {1025, 513}, {257, 2049}, {4097, 1025}};
    for (const auto &size : sizes) {
        Terrain terrain(size[0], size[1], 1.0f, SCALE);
        int nodes = 0, leaves = 0;
        checkTree(terrain, terrain.getRoot(), nodes, leaves);
        EXPECT_EQ(leaves, terrain.getSurfacesX() * terrain.getSurfacesY());
        EXPECT_EQ(nodes, TerrainNode::count(terrain.getSurfacesX(), terrain.getSurfacesY()));
        // The pool counts objects of all terrains, so this equality also shows that the terrain of
        // the previous round gave its nodes back.
        EXPECT_EQ(TerrainNode::getNumObjects(), nodes);
        EXPECT_EQ(TerrainSurface::getNumObjects(), leaves);
    }
    // The last terrain of the loop is destroyed by now, and the pools must have returned their
    // chunks along with the objects.
    EXPECT_EQ(TerrainNode::getNumChunks(), 0);
    EXPECT_EQ(TerrainSurface::getNumChunks(), 0);
}

TEST(TerrainTest, NewSurfacesAndCoarseVertices) {
    Terrain terrain(513, 257, 2.0f, SCALE);
    const TerrainSurface *s = terrain.getSurface(1, 0);
    // -1 stands for no buffer and for heights that were not used in any frame; frame 0 is a real
    // frame, so 0 could not serve.
    EXPECT_EQ(s->patch_buffer, -1);
    EXPECT_EQ(s->surface_buffer, -1);
    EXPECT_EQ(s->heights_frame, -1);
    EXPECT_EQ(s->heights, nullptr);
    EXPECT_EQ(s->holes, nullptr);
    EXPECT_EQ(s->enabled, 1);
    EXPECT_EQ(s->modified, 0);
    EXPECT_EQ(s->built, 1);
    EXPECT_EQ(s->level, 9);
    // Surface (1, 0) starts at sample 256, which a step of 2 puts at x = 512. The box has no
    // thickness in z while no heights are loaded, yet the sphere below must still be valid.
    EXPECT_EQ(s->bound_box.getMin(), vec3(512.0f, 0.0f, 0.0f));
    EXPECT_EQ(s->bound_box.getMax(), vec3(1024.0f, 512.0f, 0.0f));
    EXPECT_TRUE(s->bound_sphere.isValid());
    for (int row = 0; row <= 1; row++) {
        // Coarse vertices sit on the surface corners, so there is one more per direction than
        // there are surfaces: 3 x 2 for 2 x 1 surfaces.
        for (int col = 0; col <= 2; col++) {
            const TerrainCoarseVertex &v = terrain.getCoarseVertex(col, row);
            EXPECT_EQ(v.x, col);
            EXPECT_EQ(v.y, row);
            EXPECT_EQ(v.height, 0);
            EXPECT_EQ(v.w, 1);
        }
    }
}

TEST(TerrainTest, FreshTerrainReadsMinusOneWithoutHoles) {
    Terrain terrain(513, 513, 1.0f, SCALE);
    for (int y = 0; y < 513; y += 37) {
        for (int x = 0; x < 513; x += 41) {
            // Height -1 marks a sample nobody has set. It cannot be confused with an edit, since
            // setHeight() clamps negative values to 0.
            EXPECT_EQ(terrain.getHeight(x, y), -1.0f);
            EXPECT_EQ(terrain.getHole(x, y), 0);
        }
    }
    // Reading may load heights but must not count as an edit, or the surface would be kept in
    // memory for good.
    EXPECT_EQ(terrain.getSurface(1, 1)->modified, 0);
    Terrain empty;
    EXPECT_EQ(empty.getHeight(0, 0), -1.0f);
    EXPECT_EQ(empty.getHole(0, 0), 0);
    // With no surfaces there is nothing to store into, so the call only has to return.
    empty.setHeight(0, 0, 1.0f);
}

TEST(TerrainTest, CornerWritesFourSurfacesAndCoarseVertex) {
    Terrain terrain(513, 513, 1.0f, SCALE);
    // Sample 256 is the last one of surface 0 and the first one of surface 1 in both directions,
    // so each of the four surfaces needs its own copy or the borders would crack.
    terrain.setHeight(256, 256, 50.0f);
    EXPECT_EQ(storedHeight(terrain, 0, 0, 256, 256), 50.0f);
    EXPECT_EQ(storedHeight(terrain, 1, 0, 256, 256), 50.0f);
    EXPECT_EQ(storedHeight(terrain, 0, 1, 256, 256), 50.0f);
    EXPECT_EQ(storedHeight(terrain, 1, 1, 256, 256), 50.0f);
    // 50 is half of SCALE: 0.5 * 65535 = 32767.5, and quantizing cuts off the fraction.
    EXPECT_EQ(terrain.getCoarseVertex(1, 1).height, 32767);
    for (int row = 0; row < 2; row++) {
        for (int col = 0; col < 2; col++) {
            EXPECT_EQ(terrain.getSurface(col, row)->modified, 1);
            EXPECT_EQ(terrain.getSurface(col, row)->node->bounds_dirty, 1);
        }
    }

    // The last sample column belongs to the last surface only.
    Terrain edge(513, 513, 1.0f, SCALE);
    // Column 512 divided by 256 gives 2, one past the last surface, so the edge sample has to be
    // stored at local column 256 of surface 1.
    edge.setHeight(512, 100, 7.0f);
    EXPECT_EQ(storedHeight(edge, 1, 0, 512, 100), 7.0f);
    EXPECT_EQ(edge.getSurface(1, 0)->modified, 1);
    EXPECT_EQ(edge.getSurface(0, 0)->modified, 0);
    EXPECT_EQ(edge.getSurface(1, 1)->modified, 0);
    EXPECT_EQ(edge.getHeight(512, 100), 7.0f);

    // A border sample that is no corner: two surfaces, no coarse vertex.
    edge.setHeight(256, 300, 9.0f);
    EXPECT_EQ(storedHeight(edge, 0, 1, 256, 300), 9.0f);
    EXPECT_EQ(storedHeight(edge, 1, 1, 256, 300), 9.0f);
    EXPECT_EQ(edge.getSurface(0, 0)->modified, 0);
    // Coarse vertex (1, 1) belongs to sample (256, 256); the edit at (256, 300) is on the same
    // column but must not move it.
    EXPECT_EQ(edge.getCoarseVertex(1, 1).height, 0);
}

TEST(TerrainTest, HeightsAreClampedToTheScale) {
    Terrain terrain(257, 257, 1.0f, SCALE);
    // Each pair is the height given and the height kept. Not a number has to become 0 explicitly,
    // because comparisons with it are false and a plain range check could let it through.
    const float cases[][2] = {
        {150.0f, SCALE}, {-3.0f, 0.0f}, {42.5f, 42.5f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), SCALE},
    };
    for (const auto &c : cases) {
        terrain.setHeight(0, 0, c[0]);
        EXPECT_EQ(terrain.getHeight(0, 0), c[1]) << c[0];
        // The coarse vertex is quantized from the clamped height, so a value such as 150 gives the
        // top step instead of overflowing the 16-bit range.
        EXPECT_EQ(terrain.getCoarseVertex(0, 0).height, Terrain::quantize(c[1], SCALE, 65535));
    }
    EXPECT_EQ(Terrain::quantize(SCALE, SCALE, 65535), 65535);
    // Half the scale is 16383.5 steps of 32767 and becomes 16383, which pins truncation rather
    // than rounding.
    EXPECT_EQ(Terrain::quantize(SCALE * 0.5f, SCALE, 32767), 16383);
}

// Setters ignore samples outside the terrain, getters read the nearest edge sample.
TEST(TerrainTest, IndicesOutsideTheTerrainTouchNothing) {
    Terrain terrain(513, 257, 1.0f, SCALE);
    // Besides the samples just past each side, the smallest and largest int check that the index
    // arithmetic does not wrap back into the terrain. The smallest is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const int outside[][2] = {{-1, 0}, {0, -1}, {513, 0}, {0, 257}, {-2147483647 - 1, 5},
                              {2147483647, 2147483647}};
    for (const auto &p : outside) {
        terrain.setHeight(p[0], p[1], 5.0f);
        terrain.setHole(p[0], p[1], 1);
    }
    // The modified flags show that no outside write was moved onto an edge sample.
    EXPECT_EQ(terrain.getSurface(0, 0)->modified, 0);
    EXPECT_EQ(terrain.getSurface(1, 0)->modified, 0);
    terrain.setHeight(0, 0, 3.0f);
    terrain.setHeight(512, 256, 4.0f);
    terrain.setHeight(512, 0, 6.0f);
    // Each index is clamped by itself: (-5, -5) reads (0, 0), (10000, 999) reads (512, 256), and
    // the last pair reads (512, 0).
    EXPECT_EQ(terrain.getHeight(-5, -5), 3.0f);
    EXPECT_EQ(terrain.getHeight(10000, 999), 4.0f);
    EXPECT_EQ(terrain.getHeight(2147483647, -2147483647 - 1), 6.0f);
    terrain.setHole(512, 256, 1);
    EXPECT_EQ(terrain.getHole(600, 300), 1);
    EXPECT_EQ(terrain.getSurface(-1, 0), nullptr);
    EXPECT_EQ(terrain.getSurface(2, 0), nullptr);
    // Surface indices are not clamped as sample indices are. Setters do nothing outside the grid,
    // and getters answer 0, -1 or invalid bounds.
    terrain.setSurfaceEnabled(2, 0, 0);
    terrain.setSurfaceFlatnessThreshold(0, 1, 3);
    EXPECT_EQ(terrain.isSurfaceEnabled(-1, 0), 0);
    EXPECT_EQ(terrain.getSurfaceFlatnessThreshold(0, 1), -1);
    EXPECT_FALSE(terrain.getSurfaceBoundBox(0, 5).isValid());
    EXPECT_FALSE(terrain.getSurfaceBoundSphere(9, 0).isValid());
}

TEST(TerrainTest, HolesOnBordersAndAllocation) {
    Terrain terrain(513, 513, 1.0f, SCALE);
    TerrainSurface *s = terrain.getSurface(0, 0);
    // Clearing a hole that does not exist must neither allocate the hole array nor mark the
    // surface as edited.
    terrain.setHole(10, 10, 0);
    EXPECT_EQ(s->holes, nullptr);
    EXPECT_EQ(s->modified, 0);
    terrain.setHole(256, 0, 3);  // stored as given, any non-zero byte is a hole
    EXPECT_EQ(terrain.getHole(256, 0), 3);
    // Holes are stored by rows of 257, so sample (256, 0) is entry 256 in the left surface and
    // entry 0 in the right one. Row 0 is no border towards surface (0, 1), which stays without an
    // array.
    EXPECT_EQ(s->holes[256], 3);
    EXPECT_EQ(terrain.getSurface(1, 0)->holes[0], 3);
    EXPECT_EQ(terrain.getSurface(0, 1)->holes, nullptr);
    EXPECT_EQ(s->modified, 1);
    EXPECT_EQ(s->built, 1);
    EXPECT_EQ(s->node->bounds_dirty, 1);  // still dirty from creation
    terrain.setHole(256, 0, 0);
    EXPECT_EQ(terrain.getHole(256, 0), 0);
    EXPECT_EQ(terrain.getHole(0, 0), 0);
}

TEST(TerrainTest, SetHeightsFromEachFormat) {
    Terrain terrain(513, 257, 1.0f, SCALE);
    // Pixel (0, 0) is 255 and pixel (2, 1) is 255 - 2 - 100 = 153. The expected heights repeat the
    // same float factors because they are compared exactly.
    Image r8 = makeImage(3, 2, Image::IMAGE_FORMAT_R8, [](int x, int y, int) {
        return 255 - x - 100 * y;
    });
    ASSERT_EQ(terrain.setHeights(10, 20, r8), 1);
    EXPECT_EQ(terrain.getHeight(10, 20), 255.0f * 0.003921569f * SCALE);
    EXPECT_EQ(terrain.getHeight(12, 21), 153.0f * 0.003921569f * SCALE);
    // One column right of the 3-pixel image: its surface now holds heights, but untouched samples
    // still read -1.
    EXPECT_EQ(terrain.getHeight(13, 21), -1.0f);

    // The first channel is the coarse part and the second the fine part: pixel 1 holds 129 and 64,
    // so 129 / 256 + 64 / 65536 = 0.5048828125 of the scale.
    Image rg8 = makeImage(2, 1, Image::IMAGE_FORMAT_RG8, [](int x, int, int c) {
        return c == 0 ? 128 + x : 64;
    });
    ASSERT_EQ(terrain.setHeights(0, 0, rg8), 1);
    EXPECT_EQ(terrain.getHeight(1, 0), (129.0f / 256.0f + 64.0f / 65536.0f) * SCALE);

    Image r16 = makeImage(1, 1, Image::IMAGE_FORMAT_R16, [](int, int, int) { return 65535; });
    ASSERT_EQ(terrain.setHeights(5, 5, r16), 1);
    EXPECT_EQ(terrain.getHeight(5, 5), 65535.0f * 1.5259022e-05f * SCALE);
}

// The image is clipped on every side; pixels outside the terrain change nothing.
TEST(TerrainTest, SetHeightsClipsTheImage) {
    // With a scale of 255 an 8-bit pixel comes back as its own number, up to float rounding.
    Terrain terrain(513, 257, 1.0f, 255.0f);
    Image image = makeImage(10, 10, Image::IMAGE_FORMAT_R8, [](int x, int y, int) {
        return 1 + x + 10 * y;
    });
    // Columns 508 to 512 and rows 0 to 6 survive, that is pixels i = 0..4 and j = 3..9. Sample
    // (508, 0) therefore gets pixel (0, 3), whose value is 31.
    ASSERT_EQ(terrain.setHeights(508, -3, image), 1);
    for (int j = 0; j < 10; j++) {
        for (int i = 0; i < 10; i++) {
            int x = 508 + i, y = j - 3;
            if (x < 513 && y >= 0) {
                EXPECT_NEAR(terrain.getHeight(x, y), 1 + i + 10 * j, 1e-3f);
            }
        }
    }
    EXPECT_EQ(terrain.getHeight(507, 0), -1.0f);
    // Adding the image size to such an origin would overflow an int. An image that misses the
    // terrain entirely still counts as success.
    EXPECT_EQ(terrain.setHeights(-2147483647 - 1, 2147483647, image), 1);
    EXPECT_EQ(terrain.setHoles(2147483647, -20, image), 1);
}

// Another format is refused without clearing the terrain or losing its edits.
TEST(TerrainTest, RefusedImagesKeepTheTerrain) {
    Terrain terrain(513, 257, 1.0f, SCALE);
    terrain.setHeight(3, 4, 5.0f);
    Image rgb = makeImage(2, 2, Image::IMAGE_FORMAT_RGB8, [](int, int, int) { return 1; });
    // The 16-bit format is valid for heights and refused for holes, so the two setters must each
    // check their own list of formats.
    Image r16 = makeImage(2, 2, Image::IMAGE_FORMAT_R16, [](int, int, int) { return 1; });
    Image none;
    struct Case {
        std::function<int()> call;
        const char *error;
    } cases[] = {
        {[&] { return terrain.setHeights(0, 0, rgb); },
         "Terrain::setHeights(): can't set heights from from RGB8 image\n"},
        {[&] { return terrain.setHoles(0, 0, r16); },
         "Terrain::setHoles(): can't set holes from from R16 image\n"},
        {[&] { return terrain.setHeights(0, 0, none); },
         "Terrain::setHeights(): image is not loaded\n"},
        {[&] { return terrain.setHoles(0, 0, none); },
         "Terrain::setHoles(): image is not loaded\n"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(log.errors, c.error);
        ASSERT_TRUE(terrain.isLoaded());
        EXPECT_EQ(terrain.getHeight(3, 4), 5.0f);
        // The edit made before the refused call must still be marked, or its height could be freed
        // as idle.
        EXPECT_EQ(terrain.getSurface(0, 0)->modified, 1);
    }
}

TEST(TerrainTest, SetHolesFromR8) {
    Terrain terrain(513, 257, 1.0f, SCALE);
    // The pixels are 0, 0, 34 and 51. Unlike setHole(), which keeps the byte given, the image
    // setter turns a non-zero pixel into 1.
    Image mask = makeImage(4, 1, Image::IMAGE_FORMAT_R8, [](int x, int, int) {
        return x == 1 ? 0 : 17 * x;
    });
    ASSERT_EQ(terrain.setHoles(254, 7, mask), 1);
    EXPECT_EQ(terrain.getHole(254, 7), 0);
    EXPECT_EQ(terrain.getHole(255, 7), 0);
    EXPECT_EQ(terrain.getHole(256, 7), 1);
    EXPECT_EQ(terrain.getHole(257, 7), 1);
    // Sample 256 lies on the border, so the right surface must hold the hole too, at row 7, column
    // 0 of its 257-wide array.
    EXPECT_EQ(terrain.getSurface(1, 0)->holes[7 * 257], 1);
}

TEST(TerrainTest, CreateFromImage) {
    LogRecorder log;
    Terrain terrain;
    Image none;
    EXPECT_EQ(terrain.create(none, 1.0f, SCALE), 0);
    EXPECT_EQ(log.errors, "Terrain::create(): image is not loaded\n");
    Image small = makeImage(300, 300, Image::IMAGE_FORMAT_R8, [](int, int, int) { return 0; });
    EXPECT_EQ(terrain.create(small, 1.0f, SCALE), 0);
    EXPECT_FALSE(terrain.isLoaded());
    Image good = makeImage(513, 257, Image::IMAGE_FORMAT_R8, [](int x, int y, int) {
        return (x + y) & 255;
    });
    Terrain made(good, 0.5f, 255.0f);
    ASSERT_TRUE(made.isLoaded());
    EXPECT_NEAR(made.getHeight(100, 20), 120.0f, 1e-3f);
    // The pixel is (512 + 256) & 255 = 0, so the far corner must read 0 and not the -1 of a sample
    // left unset.
    EXPECT_NEAR(made.getHeight(512, 256), (768 & 255), 1e-3f);
    // The size is valid here and the format alone is wrong. create() must then end with no
    // terrain, whereas a refused setHeights() keeps the one it has.
    Image rgb = makeImage(257, 257, Image::IMAGE_FORMAT_RGB8, [](int, int, int) { return 0; });
    EXPECT_EQ(terrain.create(rgb, 1.0f, SCALE), 0);
    EXPECT_FALSE(terrain.isLoaded());
}

TEST(TerrainTest, LodDistanceFlatnessAndSurfaceSettings) {
    RecordingTerrain terrain(513, 257, 1.0f, SCALE);
    EXPECT_EQ(terrain.getLodDistance(), 1e9f);
    terrain.setLodDistance(2.0f);
    // The thresholds are the distance times 1, 3, 7, 15, 63, 127, 255 and 511. The factor 31 is
    // skipped, so index 4 is 2 * 63 = 126 and not 62.
    const float expected[8] = {2, 6, 14, 30, 126, 254, 510, 1022};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(terrain.getLodThresholds()[i], expected[i]);
    terrain.setLodDistance(-1.0f);
    EXPECT_EQ(terrain.getLodDistance(), 0.0f);
    // Not a number must end as 0 like a negative distance, and the thresholds have to follow.
    terrain.setLodDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(terrain.getLodDistance(), 0.0f);
    EXPECT_EQ(terrain.getLodThresholds()[7], 0.0f);

    terrain.getSurface(0, 0)->patch_buffer = 7;
    terrain.getSurface(1, 0)->patch_buffer = 8;
    terrain.setFlatnessThreshold(-4);
    EXPECT_EQ(terrain.getFlatnessThreshold(), 0);
    terrain.setFlatnessThreshold(5);
    EXPECT_EQ(terrain.getFlatnessThreshold(), 5);
    // Two calls were made, yet each id is released once: a released slot is set to -1, so a later
    // call finds nothing to free.
    EXPECT_EQ(terrain.released, (std::vector<int>{7, 8}));
    EXPECT_EQ(terrain.getSurface(0, 0)->patch_buffer, -1);

    terrain.getSurface(1, 0)->patch_buffer = 9;
    EXPECT_EQ(terrain.getSurfaceFlatnessThreshold(1, 0), -1);
    terrain.setSurfaceFlatnessThreshold(1, 0, 3);
    EXPECT_EQ(terrain.getSurfaceFlatnessThreshold(1, 0), 3);
    // Any negative threshold is stored as -1, the value a surface has before one is set.
    terrain.setSurfaceFlatnessThreshold(1, 0, -7);
    EXPECT_EQ(terrain.getSurfaceFlatnessThreshold(1, 0), -1);
    EXPECT_EQ(terrain.released.back(), 9);

    EXPECT_EQ(terrain.isSurfaceEnabled(1, 0), 1);
    terrain.setSurfaceEnabled(1, 0, 0);
    EXPECT_EQ(terrain.isSurfaceEnabled(1, 0), 0);
    // 258 is 256 + 2, so the byte keeps 2. An even multiple of 256 would read as disabled.
    terrain.setSurfaceEnabled(1, 0, 258);  // stored as a byte
    EXPECT_EQ(terrain.isSurfaceEnabled(1, 0), 2);

    terrain.clear();
    EXPECT_EQ(terrain.getLodDistance(), 1e9f);
    EXPECT_EQ(terrain.getFlatnessThreshold(), 0);
    EXPECT_FALSE(terrain.getBoundBox().isValid());
}

TEST(TerrainTest, UpdateCarriesBoundsToTheRoot) {
    Terrain terrain(513, 513, 2.0f, SCALE);
    // Pixel 51 is 51 / 255, a fifth of the scale, which makes it the floor of surfaces that get no
    // lower edit.
    Image flat = makeImage(513, 513, Image::IMAGE_FORMAT_R8, [](int, int, int) { return 51; });
    terrain.setHeights(0, 0, flat);
    terrain.setHeight(400, 100, 90.0f);
    terrain.setHeight(20, 300, 1.0f);
    terrain.update();
    EXPECT_EQ(terrain.getFrame(), 1);
    const BoundBox &a = terrain.getSurfaceBoundBox(1, 0);
    // Sample (400, 100) lies in surface (1, 0) and raises its top to 90; the low sample (20, 300)
    // lies in surface (0, 1) and must not show up here.
    EXPECT_EQ(a.getMin(), vec3(512.0f, 0.0f, 51.0f * 0.003921569f * SCALE));
    EXPECT_EQ(a.getMax(), vec3(1024.0f, 512.0f, 90.0f));
    EXPECT_EQ(terrain.getSurfaceBoundBox(0, 1).getMin().z, 1.0f);
    EXPECT_EQ(terrain.getBoundBox().getMin(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(terrain.getBoundBox().getMax(), vec3(1024.0f, 1024.0f, 90.0f));
    // The sphere reaches from the box centre to a corner: half the diagonal of 1024 x 1024 x 89,
    // where 89 is 90 - 1.
    EXPECT_NEAR(terrain.getBoundSphere().getRadius(),
                0.5f * std::sqrt(1024.0f * 1024.0f * 2.0f + 89.0f * 89.0f), 1e-2f);
    EXPECT_EQ(terrain.getRoot()->bounds_dirty, 0);

    // The dirty flags were cleared by the first update, so this edit has to set them again up to
    // the root for the new top to arrive.
    terrain.setHeight(0, 0, 95.0f);
    terrain.update();
    EXPECT_EQ(terrain.getBoundBox().getMax().z, 95.0f);
}

// Heights stay 512 frames after their last use; edits keep them for good.
TEST(TerrainTest, ResidencyOfHeights) {
    Terrain terrain(513, 257, 1.0f, SCALE);
    terrain.getHeight(0, 0);
    terrain.setHeight(300, 0, 1.0f);
    TerrainSurface *idle = terrain.getSurface(0, 0);
    TerrainSurface *edited = terrain.getSurface(1, 0);
    // The heights were last used in frame 0. At frame 512 they are exactly 512 frames old and
    // stay; the next update makes it 513 and frees them.
    for (int i = 0; i < 512; i++)
        terrain.update();
    EXPECT_NE(idle->heights, nullptr);
    terrain.update();
    EXPECT_EQ(idle->heights, nullptr);
    EXPECT_NE(edited->heights, nullptr);
    EXPECT_EQ(terrain.getHeight(300, 0), 1.0f);
    EXPECT_EQ(idle->heights_frame, 0);
    // Reading a freed surface loads its heights again and stamps them with the current frame, 513.
    EXPECT_EQ(terrain.getHeight(0, 0), -1.0f);
    EXPECT_EQ(idle->heights_frame, 513);
}

// The patch tree splits a surface into 256 leaves of 17 x 17 samples, four levels deep.
TEST(TerrainTest, PatchTreeShapeAndBounds) {
    Terrain terrain(513, 257, 2.0f, SCALE);
    TerrainSurface *s = terrain.getSurface(1, 0);
    s->patch_root = TerrainPatch::create_tree(&terrain, s, s->patches);
    EXPECT_EQ(TerrainPatch::getNumObjects(), 1 + 4 + 16 + 64 + 256);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const TerrainPatch *p = s->patches[y * 16 + x];
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->isLeaf());
            EXPECT_EQ(p->x, x);
            EXPECT_EQ(p->y, y);
            EXPECT_EQ(p->x0, 16 * x);
            EXPECT_EQ(p->x1, 16 * x + 17);
            // Neighbouring patches share a sample as surfaces do: patch 0 covers samples 0 to 16
            // and patch 1 starts at 16.
            EXPECT_EQ(p->y0, 16 * y);
            EXPECT_EQ(p->level, 9);
            // Patch boxes are in terrain coordinates, not relative to the surface: column 3 starts
            // at 2 * (256 + 48) = 608.
            EXPECT_EQ(p->bound_box.getMin(), vec3(2.0f * (256 + 16 * x), 32.0f * y, 0.0f));
        }
    }
    Image flat = makeImage(513, 257, Image::IMAGE_FORMAT_R8, [](int, int, int) { return 0; });
    terrain.setHeights(0, 0, flat);
    terrain.setHeight(256 + 16 * 3, 16 * 2, 40.0f);  // corner of patches (2..3, 1..2)
    // Local row 250 is in patch row 15, since 250 / 16 = 15, and local column 5 is in patch column
    // 0.
    terrain.setHole(256 + 5, 250, 1);
    // Frame 0 makes the hand-made tree look recently used, so the coming update does not free it
    // as idle.
    s->patch_frame = s->surface_frame = 0;
    s->built = 1;  // keep the tree through this update
    terrain.update();
    ASSERT_NE(s->patch_root, nullptr);
    EXPECT_EQ(s->patches[1 * 16 + 2]->bound_box.getMax().z, 40.0f);
    EXPECT_EQ(s->patches[2 * 16 + 3]->bound_box.getMax().z, 40.0f);
    EXPECT_EQ(s->patches[2 * 16 + 4]->bound_box.getMax().z, 0.0f);
    EXPECT_EQ(s->bound_box.getMax().z, 40.0f);
    EXPECT_EQ(s->patches[15 * 16 + 0]->holes, 1);
    EXPECT_EQ(s->patches[15 * 16 + 1]->holes, 0);
    EXPECT_EQ(s->patch_root->holes, 1);

    terrain.setHole(256 + 5, 250, 0);
    s->built = 1;
    terrain.update();
    EXPECT_EQ(s->patch_root->holes, 0);
    // Once the last hole is cleared the update also frees the hole array, so null again means a
    // surface without holes.
    EXPECT_EQ(s->holes, nullptr);
}

// An edit drops the geometry at the next update; idle buffers go after 128 frames.
TEST(TerrainTest, ResidencyOfPatchTreesAndBuffers) {
    RecordingTerrain terrain(513, 257, 1.0f, SCALE);
    TerrainSurface *s = terrain.getSurface(0, 0);
    s->patch_root = TerrainPatch::create_tree(&terrain, s, s->patches);
    s->patch_buffer = 11;
    s->surface_buffer = 12;
    s->patch_frame = s->surface_frame = 0;
    terrain.setHeight(1, 1, 2.0f);
    terrain.update();
    EXPECT_EQ(s->patch_root, nullptr);
    EXPECT_EQ(s->patches[0], nullptr);
    // The patch buffer is released before the surface buffer; the list is compared in order.
    EXPECT_EQ(terrain.released, (std::vector<int>{11, 12}));
    EXPECT_EQ(s->built, 1);
    EXPECT_EQ(TerrainPatch::getNumObjects(), 0);

    s->patch_root = TerrainPatch::create_tree(&terrain, s, s->patches);
    s->patch_buffer = 13;
    s->surface_buffer = 14;
    // The frame counter stands at 1. After 128 updates it is 129 and the tree is 128 frames old,
    // which is still allowed. The next update drops the tree and buffer 13, and the one after it
    // drops buffer 14, used one frame later.
    s->patch_frame = 1;
    s->surface_frame = 2;
    for (int i = 0; i < 128; i++)
        terrain.update();
    EXPECT_NE(s->patch_root, nullptr);
    terrain.update();
    EXPECT_EQ(s->patch_root, nullptr);
    EXPECT_EQ(s->surface_buffer, 14);
    terrain.update();
    EXPECT_EQ(terrain.released, (std::vector<int>{11, 12, 13, 14}));
}

// The drawing slots of the base make and draw nothing; destroy forgets buffer ids.
TEST(TerrainTest, BaseSlotsAndDestroy) {
    RecordingTerrain terrain(513, 257, 1.0f, SCALE);
    Terrain &base = terrain;
    base.setPatches(1);
    EXPECT_EQ(base.isPatches(), 0);
    EXPECT_EQ(base.getMemoryUsage(), 0u);
    // The qualified name bypasses virtual dispatch and reaches the version in Terrain itself.
    EXPECT_EQ(base.Terrain::create_vertex_buffer("x", 1, 0), -1);
    EXPECT_EQ(base.render_patch_begin(), nullptr);
    base.render_patch_end(0, nullptr);
    EXPECT_EQ(base.get_patch_indices(), nullptr);
    EXPECT_EQ(base.get_patch_offset(3), 0);
    EXPECT_EQ(base.get_patch_num_indices(3), 0);
    base.render_surface_begin();
    base.render_surface(0, "\0\0\0\0");
    base.render_surface_end();
    base.bind_vertex_buffer(0);
    EXPECT_EQ(base.render_coarse_begin(0), nullptr);
    base.render_coarse_end(0, nullptr);
    EXPECT_EQ(base.getNumDips(), 0);
    EXPECT_EQ(base.getNumTriangles(), 0);
    EXPECT_EQ(base.getMaterial(), nullptr);

    terrain.getSurface(1, 0)->patch_buffer = 3;
    terrain.getSurface(1, 0)->surface_buffer = 4;
    terrain.destroy();
    // destroy() only sets the ids to -1 and releases none, as the empty list below shows; clear()
    // does release the ids it finds.
    EXPECT_EQ(terrain.getSurface(1, 0)->patch_buffer, -1);
    EXPECT_EQ(terrain.getSurface(1, 0)->surface_buffer, -1);
    EXPECT_TRUE(terrain.released.empty());
    terrain.getSurface(0, 0)->surface_buffer = 5;
    terrain.clear();
    EXPECT_EQ(terrain.released, (std::vector<int>{5}));
    terrain.destroy();
    // A cleared terrain has nothing to update, and its frame counter must stay at 0.
    terrain.update();
    EXPECT_EQ(terrain.getFrame(), 0);
}

TEST(TerrainTest, PoolsAreSharedByTerrains) {
    {
        Terrain a(513, 513, 1.0f, SCALE);
        Terrain b(1025, 257, 1.0f, SCALE);
        // 2 x 2 surfaces and 4 x 1 surfaces make 8 in one pool; clearing the first terrain must
        // leave the 4 of the second alone.
        EXPECT_EQ(TerrainSurface::getNumObjects(), 8);
        a.clear();
        EXPECT_EQ(TerrainSurface::getNumObjects(), 4);
    }
    EXPECT_EQ(TerrainSurface::getNumChunks(), 0);
    EXPECT_EQ(TerrainNode::getNumChunks(), 0);
}

}  // namespace
