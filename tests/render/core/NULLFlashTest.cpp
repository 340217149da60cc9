// The Flash player's drawing on the null back end, recorded by the fixed-function layer: the
// batches that shapes, morph shapes and masks make (vertices, indices, draw calls), the fill
// textures (atlas or own texture, clamp bits, gradient ramps), the threshold, hit tests and
// bounds, nine slices and the widget's scaling and mouse mapping.

#include "render/core/NULLFlash.h"

#include "flash/FlashCharacterMorph.h"
#include "flash/FlashHost.h"
#include "flash/FlashCharacterShape.h"
#include "flash/FlashInstance.h"
#include "flash/FlashShapeRecords.h"
#include "flash/FlashTessellator.h"
#include "flash/WidgetFlash.h"
#include "image/Image.h"
#include "render/core/NULLGui.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/NULLTexture.h"
#include "platform/EngineGlobals.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Counts the textures the renderer makes.
class CountingFlash : public NULLFlash {
public:
    explicit CountingFlash(const char *name) { load(name); }
    Texture *create_texture(const Image &image) override {
        textures++;
        return NULLFlash::create_texture(image);
    }
    int textures = 0;
};

// The python lines that every fixture shares: a 64 x 48 pixel movie of the tags.
const char *const FLASH_MOVIE = R"(
def save(name, tags, version=8):
    open(name, 'wb').write(w.movie([w.file_attributes()] + tags + [w.show_frame(), w.end()],
                                   version=version, frame=(0, 1280, 0, 960)))
def square(x0, y0, x1, y1, fill=1, line=None):
    return w.rectangle_records(x0, y0, x1, y1, fill1=fill, line=line)
)";

class NULLFlashDrawing : public testing::Test {
protected:
    static void SetUpTestSuite() { folder = new SwfFolder("null_flash"); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Writes the movie of the python tags expression and loads it.
    std::string write(const std::string &name, const std::string &tags) {
        folder->python(std::string(FLASH_MOVIE) + "save('" + name + ".swf', " + tags + ")\n");
        return folder->path(name + ".swf");
    }

    static int countIndices(const RecordingFfp &ffp, bool lines) {
        int count = 0;
        for (const RecordingFfp::Batch &batch : ffp.batches)
            count += batch.lines == lines ? int(batch.indices.size()) : 0;
        return count;
    }

    static SwfFolder *folder;
    LogRecorder log;
};

SwfFolder *NULLFlashDrawing::folder = nullptr;

// The batches of whole movies: merging, textures and the statistics.
TEST_F(NULLFlashDrawing, BatchesOfMovies) {
    struct Case {
        const char *name;
        std::string tags;
        int batches;   // recorded draw calls
        int lines;     // line index pairs
        int triangles; // triangles
        int textures;  // textures made
    };
    const std::string two_solids =
        "[w.define_shape(1, (0, 200, 0, 200), [w.solid((255, 0, 0))], [], square(0, 0, 200, 200), "
        "version=1), w.define_shape(2, (0, 200, 0, 200), [w.solid((0, 255, 0))], [], "
        "square(0, 0, 200, 200), version=1), w.place_object2(1, 1), "
        "w.place_object2(2, 2, matrix_bytes=w.matrix(translate=(400, 0)))]";
    const Case cases[] = {
        // Two solid fills in a row share one draw call and the white texture.
        {"two_solids", two_solids, 1, 0, 4, 1},
        // Lines only, without fill styles: one line batch of the four edges.
        {"lines_only",
         "[w.define_shape(1, (0, 200, 0, 200), [], [w.Line(20, (0, 0, 255))], "
         "square(0, 0, 200, 200, fill=None, line=1)), w.place_object2(1, 1)]",
         1, 4, 0, 1},
        // Without line styles no lines; the unused gradient style binds nothing.
        {"unused_style",
         "[w.define_shape(1, (0, 200, 0, 200), [w.solid((1, 2, 3)), "
         "w.linear([(0, (0, 0, 0)), (255, (255, 255, 255))])], [], square(0, 0, 200, 200), "
         "version=2), w.place_object2(1, 1)]",
         1, 0, 2, 1},
        // A fill and a stroke: the line batch follows the triangle batch.
        {"fill_and_line",
         "[w.define_shape(1, (0, 200, 0, 200), [w.solid((1, 2, 3))], [w.Line(20, (4, 5, 6))], "
         "square(0, 0, 200, 200, line=1)), w.place_object2(1, 1)]",
         2, 4, 2, 1},
        // A gradient between two solids: three batches, the white texture and one ramp.
        {"texture_changes",
         "[w.define_shape(1, (0, 200, 0, 200), [w.solid((1, 2, 3))], [], square(0, 0, 200, 200)),"
         " w.define_shape(2, (0, 200, 0, 200), [w.linear([(0, (0, 0, 0)), (255, (9, 9, 9))])], [],"
         " square(0, 0, 200, 200)), w.place_object2(1, 1), w.place_object2(2, 2), "
         "w.place_object2(3, 1, matrix_bytes=w.matrix(translate=(300, 0)))]",
         3, 0, 6, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingFlash movie(write(c.name, c.tags).c_str());
        ASSERT_TRUE(movie.isLoaded());
        RecordingFfp ffp;
        movie.render(0, 0, 0);
        EXPECT_EQ(int(ffp.batches.size()), c.batches);
        EXPECT_EQ(countIndices(ffp, true) / 2, c.lines);
        EXPECT_EQ(countIndices(ffp, false) / 3, c.triangles);
        EXPECT_EQ(movie.getNumDips(), c.batches);
        EXPECT_EQ(movie.getNumLines(), c.lines);
        EXPECT_EQ(movie.getNumTriangles(), c.triangles);
        EXPECT_EQ(movie.textures, c.textures);
        // A second render makes no texture again.
        movie.render(0, 0, 0);
        EXPECT_EQ(movie.textures, c.textures);
    }
    EXPECT_EQ(log.errors, "");
}

// Bitmap fills: the atlas for clipped fills of small bitmaps, the bitmap's own texture with
// the clamp bits cleared for a repeating fill; ramps; threshold.
TEST_F(NULLFlashDrawing, FillTexturesAndThreshold) {
    std::string path = write(
        "bitmaps", "[w.define_bits_lossless(i, 5, 4, 2, [[(255, i, 0, 0)] * 4] * 2, alpha=False) "
                   "for i in range(1, 6)]");
    NULLFlash movie(path.c_str());
    ASSERT_TRUE(movie.isLoaded());
    ASSERT_TRUE(movie.hasAtlas());
    RecordingFfp ffp;
    movie.bindBitmap(3, FlashFillStyle::TYPE_BITMAP_CLIP);
    Texture *atlas = movie.getCurrentTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas->getWidth(), 4);
    EXPECT_EQ(atlas->getFlags() & 0x70, 0x70);
    movie.bindBitmap(3, FlashFillStyle::TYPE_BITMAP_REPEAT);
    Texture *own = movie.getCurrentTexture();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, atlas);
    EXPECT_EQ(own->getWidth(), 4);
    EXPECT_EQ(own->getFlags() & 0x70, 0);
    EXPECT_EQ(own->getFlags() & ~0x70, 0x81000);
    // The texture matrix maps the bitmap's pixels onto 0..1.
    EXPECT_FLOAT_EQ(movie.getTextureMatrix().m00, 0.25f);
    EXPECT_FLOAT_EQ(movie.getTextureMatrix().m11, 0.5f);
    // A clipped fill of the same bitmap sets the clamp bits again; a missing bitmap draws white
    // through a zero texture matrix.
    movie.bindBitmap(3, FlashFillStyle::TYPE_BITMAP_CLIP_HARD);
    EXPECT_EQ(movie.getCurrentTexture(), atlas);
    movie.bindBitmap(99, FlashFillStyle::TYPE_BITMAP_REPEAT);
    EXPECT_FLOAT_EQ(movie.getTextureMatrix().m00, 0.0f);
    EXPECT_FLOAT_EQ(movie.getTextureMatrix().m33, 0.0f);

    Vector<FlashGradientRecord> records;
    records.append(FlashGradientRecord());
    records.append(FlashGradientRecord());
    records[0].ratio = 0;
    records[0].color = FlashColor(0, 0, 0, 255);
    records[1].ratio = 255;
    records[1].color = FlashColor(255, 128, 64, 255);
    movie.bindGradient(records, -1.0f, 0, FlashFillStyle::TYPE_FOCAL);
    // A focal point of -1 puts the focus at p = 0.
    EXPECT_FLOAT_EQ(movie.getTextureParams().x, 0.0f);
    EXPECT_FLOAT_EQ(movie.getTextureParams().y, 1.0f);
    movie.bindGradient(records, 0.5f, 0, FlashFillStyle::TYPE_LINEAR);
    EXPECT_FLOAT_EQ(movie.getTextureParams().x, 0.0f);
    EXPECT_FLOAT_EQ(movie.getTextureParams().y, 0.0f);
    // -16384 twips of gradient space at 0, 16384 at 1.
    EXPECT_FLOAT_EQ(movie.getTextureMatrix().m00 * -16384.0f + movie.getTextureMatrix().m03, 0.0f);
    EXPECT_FLOAT_EQ(movie.getTextureMatrix().m11 * 16384.0f + movie.getTextureMatrix().m13, 1.0f);

    // Ramps: both rows alike; 0..255 interpolates over all 64 pixels, monotonically, within a
    // step of the straight line; a first stop at 128 leaves 33 pixels of its colour.
    Image ramp;
    Flash::makeGradientImage(records, ramp);
    ASSERT_EQ(ramp.getWidth(), 64);
    ASSERT_EQ(ramp.getHeight(), 2);
    const unsigned char *p = ramp.getPixels();
    EXPECT_EQ(memcmp(p, p + 64 * 4, 64 * 4), 0);
    EXPECT_EQ(p[0], 0);
    for (int x = 1; x < 64; x++) {
        EXPECT_GT(p[x * 4], p[(x - 1) * 4]);
        EXPECT_NEAR(p[x * 4], 255.0 * x / 64.0, 1.0) << x;
        EXPECT_NEAR(p[x * 4 + 1], 128.0 * x / 64.0, 1.0) << x;
    }
    records[0].ratio = 128;
    Flash::makeGradientImage(records, ramp);
    p = ramp.getPixels();
    int run = 0;
    while (run < 64 && p[run * 4] == 0)
        run++;
    EXPECT_EQ(run, 33);
    EXPECT_NEAR(p[63 * 4], 255.0 * 31 / 32, 1.0);
    records.remove(1, 1);
    Flash::makeGradientImage(records, ramp);
    for (int i = 0; i < 64 * 2 * 4; i++)
        ASSERT_EQ(ramp.getPixels()[i], 0) << "one stop sets no pixel";

    // The threshold: 20 for the identity, the threshold scale in pixels, 32768 for a zero
    // column (no division by zero), 1 at least.
    struct Threshold {
        float scale_y;
        float threshold_scale;
        int expected;
    };
    const Threshold thresholds[] = {
        {1.0f, 1.0f, 20}, {2.0f, 1.0f, 10}, {0.0f, 1.0f, 32768}, {0.0f, 0.0f, 32768},
        {1e-6f, 1.0f, 32768}, {1000.0f, 1.0f, 1}, {1.0f, 4.0f, 80}, {1.0f, 0.0f, 1},
    };
    for (const Threshold &t : thresholds) {
        movie.setThresholdScale(t.threshold_scale);
        movie.pushMatrix();
        movie.mulMatrix(scale(1.0f, t.scale_y, 1.0f));
        EXPECT_EQ(movie.getThreshold(), t.expected) << t.scale_y << " " << t.threshold_scale;
        movie.popMatrix();
    }
    movie.flush();
    EXPECT_EQ(log.errors, "");
}

// Shapes: the edge cases of hit tests, bounds, grids and image shapes.
TEST_F(NULLFlashDrawing, ShapeCases) {
    std::string path = write(
        "shapes",
        "[w.define_bits_lossless(7, 5, 8, 8, [[(255, 10, 20, 30)] * 8] * 8), "
        "w.define_bits_lossless(8, 5, 8, 8, [[(255, 40, 50, 60)] * 8] * 8), "
        // 1: a triangle inside bounds 0..400 x 0..400
        "w.define_shape(1, (0, 400, 0, 400), [w.solid((1, 1, 1))], [], "
        "[('style', {'move': (0, 0), 'fill1': 1}), ('line', 400, 0), ('line', -400, 400), "
        "('line', 0, -400)]), "
        // 2: one bitmap rectangle (nine slices apply)
        "w.define_shape(2, (0, 800, 0, 600), [w.bitmap_fill(7, w.matrix(scale=(100, 75)))], [], "
        "square(0, 0, 800, 600), version=3), "
        // 3: two existing bitmap fills; 4: a curved edge; 5: a line style
        "w.define_shape(3, (0, 800, 0, 600), [w.bitmap_fill(7), w.bitmap_fill(8)], [], "
        "square(0, 0, 800, 600), version=3), "
        "w.define_shape(4, (0, 800, 0, 600), [w.bitmap_fill(7)], [], "
        "[('style', {'move': (0, 0), 'fill1': 1}), ('line', 800, 0), ('curve', 0, 300, 0, 300), "
        "('line', -800, 0), ('line', 0, -600)], version=3), "
        "w.define_shape(5, (0, 800, 0, 600), [w.bitmap_fill(7)], [w.Line(20, (1, 1, 1, 255))], "
        "square(0, 0, 800, 600, line=1), version=3)]");
    NULLFlash movie(path.c_str());
    ASSERT_TRUE(movie.isLoaded());
    auto *triangle = static_cast<FlashCharacterShape *>(movie.getCharacter(1));
    ASSERT_TRUE(triangle && triangle->getType() == FlashCharacter::TYPE_SHAPE);

    FlashInstance instance(1, 1);
    struct Hit {
        int x, y, inside;
    };
    // The maximum edges are outside; the bounds count, not the filled area.
    const Hit hits[] = {{0, 0, 1}, {399, 399, 1}, {400, 10, 0}, {10, 400, 0}, {-1, 10, 0},
                        {350, 350, 1}};
    for (const Hit &h : hits)
        EXPECT_EQ(triangle->hitTest(&instance, h.x, h.y), h.inside) << h.x << " " << h.y;
    // Through a matrix of zero scale nothing hits.
    instance.matrix.scale_x = 0.0f;
    EXPECT_EQ(triangle->hitTest(&instance, 0, 0), 0);
    // A quarter turn: the box of the turned corners.
    instance.matrix = FlashMatrix();
    instance.matrix.scale_x = instance.matrix.scale_y = 0.0f;
    instance.matrix.rotate_skew_0 = 1.0f;
    instance.matrix.rotate_skew_1 = -1.0f;
    instance.matrix.translate_x = 1000.0f;
    FlashRect bounds;
    triangle->getBounds(bounds, &instance);
    FlashRect turned(0, 0, 0, 0);
    mat4 m = instance.matrix.getMat4();
    vec4 corner = m * vec4(400.0f, 400.0f, 0.0f, 1.0f);
    EXPECT_TRUE(bounds == FlashRect(std::min(1000, int(corner.x)), std::max(1000, int(corner.x)),
                                    std::min(0, int(corner.y)), std::max(0, int(corner.y))))
        << bounds.xmin << " " << bounds.xmax << " " << bounds.ymin << " " << bounds.ymax;

    // Grids: only the bitmap rectangle draws nine slices (16 vertices, 18 triangles); the
    // others draw as without the grid, and so does an empty grid.
    const FlashRect grid(200, 600, 150, 450);
    instance.matrix = FlashMatrix();
    instance.matrix.scale_x = 3.0f;
    instance.matrix.scale_y = 2.0f;
    for (int id = 2; id <= 5; id++) {
        auto *shape = static_cast<FlashCharacterShape *>(movie.getCharacter(id));
        ASSERT_NE(shape, nullptr);
        VectorStack<int, 8> no_path;
        RecordingFfp sliced;
        shape->render(no_path, &instance, grid);
        movie.flush();
        RecordingFfp plain;
        shape->render(no_path, &instance);
        movie.flush();
        ASSERT_FALSE(sliced.batches.empty()) << id;
        if (id == 2) {
            ASSERT_EQ(sliced.batches.size(), 1u);
            const RecordingFfp::Batch &batch = sliced.batches[0];
            ASSERT_EQ(batch.vertices.size(), 16u);
            ASSERT_EQ(batch.indices.size(), 54u);
            // The corners keep their size on screen (200 and 150 twips: 10 and 7.5 pixels);
            // the whole spans the scaled size.
            auto x = [&](int v) { return batch.vertices[size_t(v)].position[0]; };
            auto y = [&](int v) { return batch.vertices[size_t(v)].position[1]; };
            EXPECT_NEAR(x(1) - x(0), 10.0f, 1e-3f);
            EXPECT_NEAR(x(3) - x(2), 10.0f, 1e-3f);
            EXPECT_NEAR(x(3) - x(0), 3.0f * 40.0f, 1e-3f);
            EXPECT_NEAR(y(4) - y(0), 7.5f, 1e-3f);
            EXPECT_NEAR(y(12) - y(0), 2.0f * 30.0f, 1e-3f);
            // Texture coordinates stay those of the unscaled shape: the bitmap's 8 texels
            // over 800 twips, a quarter of the way at the grid's left.
            EXPECT_NEAR(batch.vertices[1].texcoord[0] - batch.vertices[0].texcoord[0], 0.25f,
                        1e-4f);
            // Every cell: two triangles of distinct corners.
            for (size_t i = 0; i < batch.indices.size(); i += 3) {
                EXPECT_NE(batch.indices[i], batch.indices[i + 1]);
                EXPECT_NE(batch.indices[i + 1], batch.indices[i + 2]);
            }
        } else {
            ASSERT_EQ(sliced.batches.size(), plain.batches.size()) << id;
            for (size_t b = 0; b < plain.batches.size(); b++) {
                EXPECT_EQ(RecordingFfp::bytes(sliced.batches[b].vertices),
                          RecordingFfp::bytes(plain.batches[b].vertices))
                    << id;
                EXPECT_EQ(sliced.batches[b].indices, plain.batches[b].indices) << id;
            }
        }
    }
    {
        auto *shape = static_cast<FlashCharacterShape *>(movie.getCharacter(2));
        VectorStack<int, 8> no_path;
        RecordingFfp ffp;
        shape->render(no_path, &instance, FlashRect());
        movie.flush();
        ASSERT_EQ(ffp.batches.size(), 1u);
        EXPECT_NE(ffp.batches[0].vertices.size(), 16u);
    }

    // An image of 100 x 50 pixels as a shape: its bounds, one clipped bitmap fill and one
    // closed rectangle path that fills.
    // The movie's dictionary owns it.
    FlashCharacterShape &image = *new FlashCharacterShape(&movie, 999);
    image.setBitmap(100, 50, 7);
    EXPECT_TRUE(image.getShapeBounds() == FlashRect(0, 2000, 0, 1000));
    ASSERT_EQ(image.getFillStyles().size(), 1);
    EXPECT_EQ(image.getFillStyles()[0].type, 0x41);
    EXPECT_FLOAT_EQ(image.getFillStyles()[0].matrix.scale_x, 20.0f);
    ASSERT_EQ(image.getPaths().size(), 1);
    EXPECT_EQ(image.getPaths()[0].edges.size(), 5);
    {
        // The bitmap's own 8 x 8 pixels: texture coordinates 0..1 across.
        image.setBitmap(8, 8, 7);
        RecordingFfp ffp;
        VectorStack<int, 8> no_path;
        FlashInstance placed(1, 999);
        image.render(no_path, &placed);
        movie.flush();
        ASSERT_EQ(ffp.batches.size(), 1u);
        EXPECT_EQ(ffp.batches[0].indices.size(), 6u);
        float s_max = 0.0f;
        for (const Ffp::Vertex &v : ffp.batches[0].vertices)
            s_max = std::max(s_max, v.texcoord[0]);
        EXPECT_NEAR(s_max, 1.0f, 1e-5f);
    }
    EXPECT_EQ(log.errors, "");
}

// Morph shapes at their ratios, against shapes of the start and end records.
TEST_F(NULLFlashDrawing, MorphCases) {
    std::string path = write(
        "morphs",
        R"([w.define_morph_shape(1, (0, 400, 0, 400), (0, 800, 0, 800),
    [w.morph_solid((255, 0, 0, 255), (0, 0, 255, 255))], [],
    [('style', {'move': (0, 0), 'fill1': 1}), ('line', 400, 0), ('line', 0, 400),
     ('line', -400, 0), ('line', 0, -400)],
    [('move', 100, 100), ('line', 700, 0), ('line', 0, 700), ('line', -700, 0),
     ('line', 0, -700)]),
 w.define_shape(2, (0, 400, 0, 400), [w.solid((255, 0, 0, 255))], [],
    [('style', {'move': (0, 0), 'fill1': 1}), ('line', 400, 0), ('line', 0, 400),
     ('line', -400, 0), ('line', 0, -400)], version=3),
 w.define_shape(3, (0, 800, 0, 800), [w.solid((0, 0, 255, 255))], [],
    [('style', {'move': (100, 100), 'fill1': 1}), ('line', 700, 0), ('line', 0, 700),
     ('line', -700, 0), ('line', 0, -700)], version=3),
 # two contours, each square moving by its own offset
 w.define_morph_shape(4, (0, 1000, 0, 1000), (0, 2000, 0, 2000),
    [w.morph_solid((0, 255, 0, 255), (0, 255, 0, 255))], [],
    [('style', {'move': (0, 0), 'fill1': 1}), ('line', 200, 0), ('line', 0, 200),
     ('line', -200, 0), ('line', 0, -200),
     ('move', 600, 0), ('line', 200, 0), ('line', 0, 200), ('line', -200, 0), ('line', 0, -200)],
    [('move', 0, 1000), ('line', 200, 0), ('line', 0, 200), ('line', -200, 0), ('line', 0, -200),
     ('move', 1600, 1600), ('line', 200, 0), ('line', 0, 200), ('line', -200, 0),
     ('line', 0, -200)]),
 # a straight start edge paired with an end curve, stroked
 w.define_morph_shape(5, (0, 1000, 0, 1000), (0, 1000, 0, 1000), [],
    [w.MorphLine((20, 20), ((0, 0, 0, 255), (0, 0, 0, 255)))],
    [('style', {'move': (0, 0), 'line': 1}), ('line', 1000, 0)],
    [('move', 0, 0), ('curve', 500, 1000, 500, -1000)]),
 w.define_morph_shape(6, (0, 400, 0, 400), (0, 800, 0, 800),
    [w.morph_gradient(0x13, [((0, (0, 0, 0, 255)), (0, (0, 0, 0, 255))),
                             ((255, (255, 255, 255, 255)), (255, (255, 255, 255, 255)))])], [],
    [('style', {'move': (0, 0), 'fill1': 1}), ('line', 400, 0), ('line', 0, 400),
     ('line', -400, 0), ('line', 0, -400)],
    [('move', 0, 0), ('line', 800, 0), ('line', 0, 800), ('line', -800, 0), ('line', 0, -800)])]
)");
    NULLFlash movie(path.c_str());
    ASSERT_TRUE(movie.isLoaded());
    VectorStack<int, 8> no_path;
    auto draw = [&](int id, int ratio) {
        RecordingFfp ffp;
        FlashInstance instance(1, 1);
        instance.ratio = static_cast<unsigned short>(ratio);
        movie.getCharacter(id)->render(no_path, &instance);
        movie.flush();
        return ffp.batches;
    };
    // Ratio 0 is the start shape exactly, 65535 the end shape one twip short (and one more per
    // 65536 twips of difference).
    auto start = draw(1, 0), start_shape = draw(2, 0);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(start_shape.size(), 1u);
    EXPECT_EQ(RecordingFfp::bytes(start[0].vertices), RecordingFfp::bytes(start_shape[0].vertices));
    EXPECT_EQ(start[0].indices, start_shape[0].indices);
    auto end = draw(1, 65535), end_shape = draw(3, 0);
    ASSERT_EQ(end.size(), 1u);
    ASSERT_EQ(end[0].vertices.size(), end_shape[0].vertices.size());
    for (size_t i = 0; i < end[0].vertices.size(); i++) {
        for (int k = 0; k < 2; k++)
            EXPECT_NEAR(end[0].vertices[i].position[k], end_shape[0].vertices[i].position[k],
                        0.05f * (1.0f + 800.0f / 65536.0f) + 1e-4f);
    }
    EXPECT_EQ(end[0].vertices[0].color[2], 254); // 255 * 65535 >> 16
    // Halfway: the colour and the place between.
    auto middle = draw(1, 32768);
    EXPECT_EQ(middle[0].vertices[0].color[0], 127); // 255 - (255 * 32768 >> 16) rounded down
    EXPECT_EQ(middle[0].vertices[0].color[2], 127);
    // Two contours: each square halfway between its own start and end.
    auto both = draw(4, 32768);
    ASSERT_EQ(both.size(), 1u);
    float min_x[2] = {1e9f, 1e9f}, min_y[2] = {1e9f, 1e9f};
    for (const Ffp::Vertex &v : both[0].vertices) {
        int square = v.position[0] > 30.0f ? 1 : 0;
        min_x[square] = std::min(min_x[square], v.position[0]);
        min_y[square] = std::min(min_y[square], v.position[1]);
    }
    EXPECT_FLOAT_EQ(min_x[0], 0.0f);
    EXPECT_FLOAT_EQ(min_y[0], 25.0f);
    EXPECT_FLOAT_EQ(min_x[1], 55.0f);
    EXPECT_FLOAT_EQ(min_y[1], 40.0f);
    EXPECT_EQ(both[0].vertices.size(), 8u);
    // A straight edge paired with a curve is a curve whose control point moves from the
    // straight edge's end to the end curve's control point: straight at the start.
    auto straight = draw(5, 0), bent = draw(5, 32768);
    ASSERT_EQ(straight.size(), 1u);
    ASSERT_EQ(bent.size(), 1u);
    EXPECT_TRUE(straight[0].lines);
    for (const Ffp::Vertex &v : straight[0].vertices)
        EXPECT_FLOAT_EQ(v.position[1], 0.0f);
    EXPECT_GT(bent[0].indices.size(), 4u);
    float deepest = 0.0f;
    for (const Ffp::Vertex &v : bent[0].vertices)
        deepest = std::max(deepest, v.position[1]);
    // Halfway the control point lies between (1000, 0) and (500, 1000): 500 twips down, and
    // the curve reaches half of it (12.5 pixels) within the flattening tolerance.
    EXPECT_NEAR(deepest, 12.5f, 1.0f);
    // A morph gradient has no focal point, even for type 0x13: p is 0.5, q 1.
    auto gradient = draw(6, 1000);
    ASSERT_EQ(gradient.size(), 1u);
    EXPECT_FLOAT_EQ(gradient[0].vertices[0].texcoord[2], 0.5f);
    EXPECT_FLOAT_EQ(gradient[0].vertices[0].texcoord[3], 1.0f);
    // Hit tests and bounds at the ratio.
    auto *morph = static_cast<FlashCharacterMorph *>(movie.getCharacter(1));
    FlashInstance instance(1, 1);
    instance.ratio = 32768;
    EXPECT_TRUE(morph->getRatioBounds(32768) == FlashRect(0, 600, 0, 600));
    EXPECT_EQ(morph->hitTest(&instance, 599, 10), 1);
    EXPECT_EQ(morph->hitTest(&instance, 600, 10), 0);
    instance.matrix.translate_x = 100.0f;
    FlashRect bounds;
    morph->getBounds(bounds, &instance);
    EXPECT_TRUE(bounds == FlashRect(100, 700, 0, 600));
    EXPECT_EQ(log.errors, "");
}

// Strokes of more points than 16-bit indices reach draw in several batches, every edge once;
// every batch of a render stays within the layer's vertex limit.
TEST_F(NULLFlashDrawing, LongStrokesSplit) {
    std::string path = write(
        "long_stroke",
        "[w.define_shape(1, (0, 1000, 0, 1000), [], [w.Line(20, (0, 0, 0))], "
        "[('style', {'move': (0, 0), 'line': 1})] + [('curve', 1000, 60000, 1000, -60000)] * 300), "
        "w.place_object2(1, 1, matrix_bytes=w.matrix(scale=(100, 100)))]");
    NULLFlash movie(path.c_str());
    ASSERT_TRUE(movie.isLoaded());
    RecordingFfp ffp;
    movie.render(0, 0, 0);
    ASSERT_GE(ffp.batches.size(), 2u);
    size_t pairs = 0;
    for (const RecordingFfp::Batch &batch : ffp.batches) {
        EXPECT_TRUE(batch.lines);
        EXPECT_LE(batch.vertices.size(), size_t(Ffp::MAX_VERTICES));
        for (int index : batch.indices)
            ASSERT_LT(size_t(index), batch.vertices.size());
        pairs += batch.indices.size() / 2;
    }
    // Scaled by 100 the curves flatten at one twip: far more segments than one batch holds.
    int edges = movie.getTessellator()->getNumEdges();
    EXPECT_GT(edges, Ffp::MAX_VERTICES);
    EXPECT_EQ(pairs, size_t(edges));
    EXPECT_EQ(movie.getNumLines(), edges);
    EXPECT_EQ(movie.getNumDips(), int(ffp.batches.size()));
}

// The widget: a 550 x 400 movie in a widget of 1100 x 800 draws at twice the size in the
// Flash program and takes the mouse at (550, 400) as (275, 200); a double click counts as a
// press; expanding and overlapping keeps the size; a movie that did not load draws nothing
// and answers 0.
TEST_F(NULLFlashDrawing, Widget) {
    folder->python("open('wide.swf', 'wb').write(w.movie([w.define_shape(1, (0, 200, 0, 200), "
                   "[w.solid((255, 0, 0))], [], w.rectangle_records(0, 0, 200, 200)), "
                   "w.place_object2(1, 1), w.show_frame(), w.end()], version=6, "
                   "frame=(0, 11000, 0, 8000)))\n");
    NULLRenderManager manager;
    RenderManager *saved = engine_globals.render_manager;
    engine_globals.render_manager = &manager;
    {
        NULLGui gui;
        WidgetFlash widget(&gui, folder->path("wide.swf").c_str());
        ASSERT_TRUE(widget.isLoaded());
        EXPECT_EQ(widget.getType(), WIDGET_UNKNOWN);
        EXPECT_EQ(widget.getFlashWidth(), 550);
        EXPECT_EQ(widget.getFlashHeight(), 400);
        widget.setWidth(1100);
        widget.setHeight(800);
        widget.arrange();
        widget.updateMouse(550, 400);
        RecordingFfp ffp;
        ffp.enable(0);
        widget.render();
        ASSERT_EQ(ffp.batches.size(), 1u);
        EXPECT_EQ(ffp.batches[0].mode, WidgetFlash::FFP_MODE_FLASH);
        EXPECT_EQ(ffp.mode, 0);
        vec2 corner = RecordingFfp::placed(ffp.batches[0], ffp.batches[0].vertices[0]);
        float far_x = 0.0f;
        for (const Ffp::Vertex &v : ffp.batches[0].vertices)
            far_x = std::max(far_x, RecordingFfp::placed(ffp.batches[0], v).x);
        EXPECT_FLOAT_EQ(corner.x, 0.0f);
        EXPECT_FLOAT_EQ(far_x, 20.0f);
        EXPECT_EQ(widget.getFlash()->getMouseX(), 275 * 20);
        EXPECT_EQ(widget.getFlash()->getMouseY(), 200 * 20);
        EXPECT_EQ(widget.getNumDips(), 1);
        EXPECT_EQ(widget.getNumTriangles(), 2);
        // Without the layer enabled the movie draws with no mode change.
        ffp.disable();
        ffp.batches.clear();
        widget.render();
        ASSERT_EQ(ffp.batches.size(), 1u);
        EXPECT_EQ(ffp.batches[0].mode, -1);
        EXPECT_EQ(ffp.enabled, 0);

        // Sizes: at least 1 x 1; expanding only without overlapping.
        WidgetFlash small(&gui, folder->path("wide.swf").c_str());
        small.arrange();
        EXPECT_EQ(small.getWidth(), 1);
        EXPECT_EQ(small.getHeight(), 1);
        small.setFlags(GUI_ALIGN_EXPAND | GUI_ALIGN_OVERLAP);
        small.expand(300, 200);
        EXPECT_EQ(small.getWidth(), 1);
        small.setFlags(GUI_ALIGN_EXPAND);
        small.expand(300, 200);
        EXPECT_EQ(small.getWidth(), 300);
        EXPECT_EQ(small.getHeight(), 200);

        // A file that did not load: the widget exists, answers 0 and draws nothing.
        WidgetFlash missing(&gui, folder->path("missing.swf").c_str());
        EXPECT_EQ(missing.isLoaded(), 0);
        EXPECT_EQ(missing.getNumFrames(), 0);
        missing.arrange();
        missing.keyPress('a');
        ffp.batches.clear();
        missing.render();
        EXPECT_TRUE(ffp.batches.empty());
        log.clear();

        // A movie of zero width draws nothing and the mouse maps to 0.
        folder->python("open('flat.swf', 'wb').write(w.movie([w.show_frame(), w.end()], "
                       "version=6, frame=(0, 0, 0, 8000)))\n");
        WidgetFlash flat(&gui, folder->path("flat.swf").c_str());
        ASSERT_TRUE(flat.isLoaded());
        flat.setWidth(100);
        flat.setHeight(100);
        flat.updateMouse(50, 50);
        flat.render();
        EXPECT_TRUE(ffp.batches.empty());
        EXPECT_EQ(flat.getFlash()->getMouseX(), 0);
        // Keys reach the movie until its next update.
        widget.keyPress('k');
        EXPECT_EQ(widget.getFlash()->getNumKeys(), 1);
        widget.update(0.01f);
        EXPECT_EQ(widget.getFlash()->getNumKeys(), 0);
        widget.clear();
    }
    engine_globals.render_manager = saved;
}

} // namespace

namespace {

// The system interpreter alone, for the widget's movies.
class SystemFlashHost : public FlashHost {
public:
    Interpreter *getSystemInterpreter() const override { return system; }
    Interpreter *system = nullptr;
};

WidgetFlash *dropped_widget = nullptr;

/* While it exists: the render manager that makes the widgets' movies, and a system script
 * interpreter, reached by the movies' engine object, that has drop_widget(), which deletes
 * dropped_widget.
 */
class WidgetScripts {
public:
    explicit WidgetScripts(RenderManager *manager) : saved(engine_globals.render_manager) {
        engine_globals.render_manager = manager;
        system.addExternFunction("drop_widget", makeExternFunction(+[]() {
            delete dropped_widget;
            dropped_widget = nullptr;
        }));
        host.system = &system;
        FlashHost::set(&host);
    }
    ~WidgetScripts() {
        FlashHost::set(nullptr);
        engine_globals.render_manager = saved;
    }

    RenderManager *saved;
    Interpreter system;
    SystemFlashHost host;
};

// A movie whose root sets "n" and "t", a function "f" of two arguments, "frames" counting its
// updates, and calls engine.systemCall("drop") on each update after the first.
const char *const BRIDGE_MOVIE = R"(
r = A()
r.push('n', 3).op('SetVariable').push('t', 'text').op('SetVariable')
r.push('f').define_function('', ['p', 'q'], get(get(A(), 'p'), 'q').op('Add2', 'Return'))
r.op('SetVariable')
r.push('frames', 0).op('SetVariable')
body = counter(A(), 'frames')
when(body, 'frames', 2, lambda a: a.push('drop', 1, 'engine').op('GetVariable')
     .push('systemCall').op('CallMethod', 'Pop').push('after drop').op('Trace'), 'skip')
handler(r, 'this', 'onEnterFrame', body)
tags = [w.file_attributes(), w.do_action(r), w.show_frame(), w.end()]
open('bridge.swf', 'wb').write(w.movie(tags, version=8, frame=(0, 2000, 0, 2000)))
r = A().push('engine', 5).op('SetVariable')
tags = [w.file_attributes(), w.do_action(r), w.show_frame(), w.end()]
open('lost.swf', 'wb').write(w.movie(tags, version=8, frame=(0, 2000, 0, 2000)))
)";

TEST_F(NULLFlashDrawing, WidgetBridge) {
    folder->python(CLIP_SCRIPT_PREFIX + BRIDGE_MOVIE);
    NULLRenderManager manager;
    WidgetScripts scripts(&manager);
    Interpreter &system = scripts.system;
    ASSERT_EQ(system.compile("void drop() { drop_widget(); }", "system.cpp"), 1) << log.errors;
    {
        NULLGui gui;
        log.clear();
        Variable a, b;
        a.setString("x");
        b.setInt(4);
        WidgetFlash widget(&gui, folder->path("bridge.swf").c_str());
        widget.update(0.01f);
        EXPECT_EQ(widget.isVariable("n"), 1);
        StringStack<256> info;
        widget.getVariable("t").getTypeInfo(info);
        EXPECT_STREQ(info.get(), "string: \"text\"");
        widget.setVariable("n", b);
        widget.getVariable("n").getTypeInfo(info);
        EXPECT_STREQ(info.get(), "int: 4");
        EXPECT_EQ(widget.isFunction("f"), 1);
        EXPECT_EQ(widget.isArray("n"), 0);
        widget.runFunction("f", a, b).getTypeInfo(info);
        EXPECT_STREQ(info.get(), "string: \"x4\"");
        EXPECT_EQ(log.errors, "");

        // Without the engine object every call logs and answers 0.
        WidgetFlash missing(&gui, folder->path("missing.swf").c_str());
        WidgetFlash lost(&gui, folder->path("lost.swf").c_str());
        lost.update(0.01f);
        log.clear();
        std::string expected;
        for (WidgetFlash *w : {&missing, &lost}) {
            Variable answers[] = {w->getVariable("n"), w->runFunction("f"), w->runFunction("f", a),
                                  w->runFunction("f", a, a), w->runFunction("f", a, a, a),
                                  w->runFunction("f", a, a, a, a)};
            for (const Variable &answer : answers) {
                answer.getTypeInfo(info);
                EXPECT_STREQ(info.get(), "int: 0");
            }
            EXPECT_EQ(w->isVariable("n") + w->isArray("n") + w->isFunction("f"), 0);
            w->setVariable("n", b);
            w->setArray("n", 0);
            w->getArray("n", 0);
            for (const char *name : {"getVariable", "runFunction0", "runFunction1", "runFunction2",
                                     "runFunction3", "runFunction4", "isVariable", "isArray",
                                     "isFunction", "setVariable", "setArray", "getArray"})
                expected += std::string("WidgetFlash::") + name + "(): can't get engine object\n";
        }
        EXPECT_EQ(log.errors, expected);
        log.clear();

        // A script the movie calls deletes the widget while the movie runs: the run stops there
        // and the movie goes when it returns.
        for (int i = 0; i < 1000; i++) {
            dropped_widget = new WidgetFlash(&gui, folder->path("bridge.swf").c_str());
            dropped_widget->update(0.1f);
            dropped_widget->update(0.1f);
            ASSERT_EQ(dropped_widget, nullptr) << log.errors;
        }
        // And one that the engine side runs: it stops before its Return.
        ASSERT_EQ(system.compile("int drop() { drop_widget(); return 1; }", "system.cpp"), 1);
        folder->python(CLIP_SCRIPT_PREFIX +
                       "r = A().push('g').define_function('', [], A().push('drop', 1, 'engine')"
                       ".op('GetVariable').push('systemCall').op('CallMethod', 'Return'))"
                       ".op('SetVariable')\n"
                       "open('run.swf', 'wb').write(w.movie([w.file_attributes(), w.do_action(r),"
                       " w.show_frame(), w.end()], version=8, frame=(0, 2000, 0, 2000)))\n");
        dropped_widget = new WidgetFlash(&gui, folder->path("run.swf").c_str());
        dropped_widget->update(0.01f);
        dropped_widget->runFunction("g").getTypeInfo(info);
        EXPECT_STREQ(info.get(), "int: 0");
        EXPECT_EQ(dropped_widget, nullptr);
        EXPECT_EQ(log.errors, "");
    }
}

/* A menu that starts the game: its button's release action calls engine.systemCall("start"),
 * whose script deletes the widget (and so its movie) and then goes on with the movie's
 * interpreter still under it; "after start" would trace if the action went on past the call.
 */
const char *const MENU_MOVIE = R"(
start = trace(A(), 'release')
start.push('start', 1, 'engine').op('GetVariable').push('systemCall').op('CallMethod', 'Pop')
trace(start, 'after start')
conditions = [(w.COND_IDLE_TO_OVER_UP, trace(A(), 'roll over')),
              (w.COND_OVER_UP_TO_OVER_DOWN, trace(A(), 'press')),
              (w.COND_OVER_DOWN_TO_OVER_UP, start)]
button = w.define_button2(3, [w.button_record(w.BUTTON_UP, 2, 1, version=2),
                              w.button_record(w.BUTTON_HIT, 2, 2, version=2)], conditions)
r = A()
handler(r, 'this', 'onEnterFrame', trace(A(), '|'))
tags = [w.file_attributes(),
        w.define_shape(2, (0, 2000, 0, 2000), [w.solid((0, 0, 255))], [],
                       w.rectangle_records(0, 0, 2000, 2000)),
        button, w.place_object2(1, 3, name='b', matrix_bytes=w.matrix(translate=(2000, 1200))),
        w.do_action(r), w.show_frame(), w.end()]
open('menu.swf', 'wb').write(w.movie(tags, version=8, rate=10.0, frame=(0, 6400, 0, 4800)))
)";

// What the menu's scripts and its movie's end leave, in order.
std::vector<std::string> menu_events;
Flash *menu_movie = nullptr;

class MenuFlash : public NULLFlash {
public:
    explicit MenuFlash(const char *name) : NULLFlash(name) {}
    ~MenuFlash() override { menu_events.push_back("movie freed"); }
};

class MenuRenderManager : public NULLRenderManager {
protected:
    Flash *create_flash(const char *name) override { return new MenuFlash(name); }
};

TEST_F(NULLFlashDrawing, WidgetDeletedByItsButton) {
    folder->python(CLIP_SCRIPT_PREFIX + MENU_MOVIE);
    MenuRenderManager manager;
    WidgetScripts scripts(&manager);
    Interpreter &system = scripts.system;
    // Reads the movie, which must outlive the run that deleted its widget.
    system.addExternFunction("note", makeExternFunction(+[](const char *text) {
        menu_events.push_back(std::string(text) + " " + std::to_string(menu_movie->getNumFrames()));
    }));
    ASSERT_EQ(system.compile("void start() { note(\"start\"); drop_widget(); note(\"game\"); }",
                             "system.cpp"),
              1)
        << log.errors;
    // The pointer moves onto the button, presses and releases it; each step two frames.
    struct Step {
        int x, y, down;
    };
    const Step steps[] = {{300, 220, 0}, {150, 110, 0}, {150, 110, 1}, {150, 110, 0}};
    {
        NULLGui gui;
        for (int i = 0; i < 1000; i++) {
            log.clear();
            menu_events.clear();
            dropped_widget = new WidgetFlash(&gui, folder->path("menu.swf").c_str());
            menu_movie = dropped_widget->getFlash();
            dropped_widget->setWidth(320);
            dropped_widget->setHeight(240);
            int frames = 0;
            for (int s = 0; s < 4 && dropped_widget; s++) {
                for (int frame = 0; frame < 2 && dropped_widget; frame++) {
                    dropped_widget->updateMouse(steps[s].x, steps[s].y);
                    Gui::setMouseButton(steps[s].down);
                    dropped_widget->render();
                    dropped_widget->update(0.1f);
                    frames++;
                }
            }
            Gui::setMouseButton(0);
            ASSERT_EQ(dropped_widget, nullptr) << log.errors;
            // Released on the first frame of the last step; the movie went as its update ended.
            ASSERT_EQ(frames, 7);
            ASSERT_EQ(menu_events, (std::vector<std::string>{"start 1", "game 1", "movie freed"}));
            std::vector<std::string> actions;
            for (const std::string &line : clipLines(log.errors)) {
                if (line != "|")
                    actions.push_back(line);
            }
            ASSERT_EQ(actions, (std::vector<std::string>{"roll over", "press", "release"}))
                << log.errors;
        }
    }
}

} // namespace
