// One frame of a 550 x 400 movie of 200 shapes (closed outlines of 20 quadratic edges around
// a centre, random radii, so no edge crosses another; solid fills of their own colours) on
// the null back end: the movie's render flattens, triangulates and batches every shape into
// the fixed-function layer, which draws nothing. Against cairo 1.16 filling the same paths
// (the quadratic edges as cubics, the same placements and colours) into a 550 x 400 image
// in the same run, antialiased as cairo draws by default and aliased.
#include "flash/Flash.h"
#include "flash/FlashCharacterShape.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "platform/Ffp.h"
#include "render/core/NULLFlash.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Must equal the count in the script's range(200), since the items processed are computed from it.
constexpr int NUM_SHAPES = 200;

// Collects batches and draws nothing.
class SilentFfp : public Ffp {
public:
    int isEnabled() const override { return 1; }
    void enable(int) override {}
    void disable() override {}
    void setOrtho(int, int) override {}
    void setTransform(const mat4 &) override {}
    // Transforms handed to setTransform are dropped, so the identity is reported whatever was set.
    void getTransform(mat4 &transform) const override { transform.setIdentity(); }
    void renderLines(const Vertex *, int, const unsigned short *, int) override {}
    void renderTriangles(const Vertex *, int, const unsigned short *, int num_indices) override {
        // Batches are indexed triangle lists, three indices to a triangle.
        triangles += num_indices / 3;
    }
    void renderScreen() override {}
    long long triangles = 0;
};

// Coordinates are in twips, 20 to a pixel, so the 11000 x 8000 frame is 550 x 400 pixels. Radii
// stay below 900 and centres lie at least 900 from each border, which keeps every shape inside the
// frame. A curve record holds the control point relative to the start, then the end relative to
// the control point; the index modulo n brings the last edge back to the first point. The fixed
// seed makes the same movie on each run.
const char *const FRAME_MOVIE = R"(
import math, random, sys
sys.path.insert(0, sys.argv[1] + '/tests/support')
import swf_writer as w
rng = random.Random(20261219)
tags = [w.file_attributes()]
for i in range(200):
    def at(angle, r):
        return (int(r * math.cos(angle)), int(r * math.sin(angle)))
    n, step = 20, 2 * math.pi / 20
    points = [at(k * step, rng.uniform(500, 900)) for k in range(n)]
    controls = [at((k + 0.5) * step, rng.uniform(500, 900)) for k in range(n)]
    records = [('style', {'move': points[0], 'fill1': 1})]
    for k in range(n):
        p, c, q = points[k], controls[k], points[(k + 1) % n]
        records.append(('curve', c[0] - p[0], c[1] - p[1], q[0] - c[0], q[1] - c[1]))
    color = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
    tags.append(w.define_shape(i + 1, (-900, 900, -900, 900), [w.solid(color)], [], records))
    tags.append(w.place_object2(i + 1, i + 1, matrix_bytes=w.matrix(
        translate=(rng.randrange(900, 10100), rng.randrange(900, 7100)))))
open(sys.argv[2], 'wb').write(w.movie(tags + [w.show_frame(), w.end()], version=8,
                                      frame=(0, 11000, 0, 8000)))
)";

NULLFlash &movie() {
    // The static's initializer runs once, so both benchmarks draw the same loaded movie.
    static std::unique_ptr<NULLFlash> flash = [] {
        std::string path = "/tmp/bench_flash_frame_" + std::to_string(getpid()) + ".swf";
        // The shell expands the quoted variable into a single argument and does not parse the
        // result again, so the script's own quotes need no escaping. The source folder arrives as
        // sys.argv[1] and the output path as sys.argv[2].
        std::string command = "/usr/bin/python3 -c \"$BENCH_FLASH_MOVIE\" " VELORIN_SOURCE_DIR
                              " " + path;
        // Set before the command starts, because the child process inherits the environment as it
        // is at that moment.
        setenv("BENCH_FLASH_MOVIE", FRAME_MOVIE, 1);
        if (std::system(command.c_str()) != 0)
            abort();
        auto out = std::make_unique<NULLFlash>(path.c_str());
        // The file is removed before the load is checked, so a movie that fails to load leaves
        // nothing behind.
        unlink(path.c_str());
        if (!out->isLoaded())
            abort();
        return out;
    }();
    return *flash;
}

void BM_FlashFrame(benchmark::State &state) {
    NULLFlash &flash = movie();
    SilentFfp ffp;
    for (auto _ : state) {
        // Reset for each frame, so the counter reported after the loop is one frame's triangles
        // and not the sum over all iterations.
        ffp.triangles = 0;
        flash.render(0, 0, 0);
        benchmark::DoNotOptimize(ffp.triangles);
    }
    state.counters["triangles"] = static_cast<double>(ffp.triangles);
    state.counters["draw_calls"] = flash.getNumDips();
    state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
}

void BM_CairoFrame(benchmark::State &state) {
    NULLFlash &flash = movie();
    // The image is not cleared between iterations; each frame paints its opaque shapes over the
    // previous one.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 550, 400);
    cairo_t *cr = cairo_create(surface);
    // One twentieth turns twips into pixels, 11000 becoming 550, so the movie's coordinates can be
    // used unchanged below.
    cairo_scale(cr, 0.05, 0.05);
    cairo_set_antialias(cr, state.range(0) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    const FlashFrame *frame = flash.getRootSprite()->getFrame(0);
    for (auto _ : state) {
        for (const auto &node : frame->getInstances()) {
            const FlashInstance *instance = node.data;
            // The cast holds because the generated movie defines only shapes, and each placement
            // names one of them.
            auto *shape = static_cast<FlashCharacterShape *>(flash.getCharacter(instance->character));
            // One colour is enough, as the script gives each shape a single solid fill.
            const FlashColor &c = shape->getFillStyles()[0].color;
            // The saved state keeps the scale and antialiasing; restoring it drops this shape's
            // translation before the next one is placed.
            cairo_save(cr);
            cairo_translate(cr, instance->matrix.translate_x, instance->matrix.translate_y);
            for (const FlashPath &path : shape->getPaths()) {
                const Vector<FlashEdge> &edges = path.edges;
                // The first edge serves only as the starting point. Each later edge runs from the
                // previous anchor to its own, so a path must have at least one edge.
                cairo_move_to(cr, edges[0].anchor.x, edges[0].anchor.y);
                for (int k = 1; k < edges.size(); k++) {
                    double x0 = edges[k - 1].anchor.x, y0 = edges[k - 1].anchor.y;
                    double cx = edges[k].control.x, cy = edges[k].control.y;
                    double x1 = edges[k].anchor.x, y1 = edges[k].anchor.y;
                    // A quadratic curve is exactly a cubic whose control points lie two thirds of
                    // the way from each end to the quadratic's control point. With x0 = 0, cx = 30
                    // and x1 = 30 they are 20 and 30, and both forms pass through 22.5 at the
                    // middle.
                    cairo_curve_to(cr, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0),
                                   x1 + 2.0 / 3.0 * (cx - x1), y1 + 2.0 / 3.0 * (cy - y1), x1, y1);
                }
                cairo_close_path(cr);
            }
            cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
            // All paths of the shape are filled together, and the fill also empties the current
            // path, so the next shape starts with none.
            cairo_fill(cr);
            cairo_restore(cr);
        }
        // Cairo requires a flush before the pixels are read directly, so that pending drawing has
        // reached the image.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
}

} // namespace

BENCHMARK(BM_FlashFrame)->Unit(benchmark::kMillisecond);
// Argument 1 is the antialiased run and 0 the aliased one.
BENCHMARK(BM_CairoFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
