// The Flash player's tessellator on 500 closed shapes of 50 quadratic edges each (random
// radii around a centre, so no edge crosses another), every shape cleared, added (flattened)
// and triangulated as a render does, against the GLU tessellator (odd winding rule) on the
// same flattened contours in the same run.
#include "flash/FlashShapeRecords.h"
#include "flash/FlashTessellator.h"

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Builds one fixed set of closed curved shapes on first use and shares it between two timings. The
// first runs clear, addPath and triangulate on each shape and adds up the triangles in the
// resulting batches. The second flattens the shapes through the same addPath call before its timed
// loop, so that loop holds only GLU's work, with callbacks reporting into a counter passed as
// polygon data. The two counters differ in unit: triangles for one, emitted vertices for the
// other.
constexpr int NUM_SHAPES = 500;
constexpr int NUM_EDGES = 50;
constexpr int TOLERANCE = 20;

const std::vector<Vector<FlashEdge>> &shapes() {
    static const std::vector<Vector<FlashEdge>> all = [] {
        std::mt19937 engine(20261219);
        std::uniform_real_distribution<double> radius(2000.0, 4000.0);
        std::vector<Vector<FlashEdge>> out(NUM_SHAPES);
        for (Vector<FlashEdge> &path : out) {
            double r0 = radius(engine);
            auto at = [](double angle, double r) {
                // Radii from 2000 to 4000 around 5000 keep both coordinates between 1000 and 9000,
                // so the casts only drop the fraction of a positive number.
                return ivec2(static_cast<int>(5000 + r * std::cos(angle)),
                             static_cast<int>(5000 + r * std::sin(angle)));
            };
            FlashEdge move;
            move.anchor = move.control = at(0.0, r0);
            path.append(move);
            for (int i = 0; i < NUM_EDGES; i++) {
                // An edge spans 7.2 degrees: edge 0 has its control at 3.6 and its anchor at 7.2,
                // edge 1 at 10.8 and 14.4.
                double step = 2.0 * M_PI / NUM_EDGES;
                FlashEdge curve;
                curve.kind = FlashEdge::KIND_CURVE;
                curve.control = at((i + 0.5) * step, radius(engine));
                // The last edge ends on the start anchor itself, since a newly drawn radius would
                // leave the contour open.
                curve.anchor =
                    i + 1 == NUM_EDGES ? move.anchor : at((i + 1) * step, radius(engine));
                path.append(curve);
            }
        }
        return out;
    }();
    return all;
}

void BM_FlashTessellator(benchmark::State &state) {
    FlashTessellator t;
    long long triangles = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports one pass over the shapes whatever the number
        // of iterations.
        triangles = 0;
        for (const Vector<FlashEdge> &path : shapes()) {
            t.clear();
            t.addPath(path, -1, 0, TOLERANCE);
            t.triangulate();
            for (int b = 0; b < t.getNumBatches(); b++)
                triangles += t.getBatch(b).indices.size() / 3;
        }
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
}

// GLU's callbacks count the vertices it emits (triangles, strips and fans alike).
struct GluCount {
    long long vertices = 0;
    std::vector<GLdouble *> combined;
};

// The primitive type is dropped here, so the vertex count does not convert to triangles: a fan of
// 5 vertices is 3 triangles.
void APIENTRY gluBenchBegin(GLenum, void *) {}
void APIENTRY gluBenchEnd(void *) {}
void APIENTRY gluBenchVertex(void *, void *data) {
    static_cast<GluCount *>(data)->vertices++;
}
void APIENTRY gluBenchCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *data) {
    // GLU may hand this pointer to the vertex callback later in the same polygon, so it must
    // outlive the callback; the list keeps it for the delete after the timed loop.
    auto *vertex = new GLdouble[3]{coords[0], coords[1], coords[2]};
    static_cast<GluCount *>(data)->combined.push_back(vertex);
    *out = vertex;
}

void BM_GluTessellator(benchmark::State &state) {
    // The same flattened contours as the player's.
    std::vector<std::vector<GLdouble>> contours;
    FlashTessellator t;
    for (const Vector<FlashEdge> &path : shapes()) {
        t.clear();
        t.addPath(path, -1, 0, TOLERANCE);
        std::vector<GLdouble> points;
        // The last point is left out because the path ends where it starts and GLU closes a
        // contour by itself.
        for (int i = 0; i + 1 < t.getNumPoints(); i++) {
            points.push_back(t.getPoint(i).x);
            points.push_back(t.getPoint(i).y);
            points.push_back(0.0);
        }
        contours.push_back(points);
    }
    GLUtesselator *tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // All points have z = 0, so the normal is known; giving it spares GLU from working one out for
    // each polygon.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchCombine));
    GluCount count;
    for (auto _ : state) {
        count.vertices = 0;
        for (std::vector<GLdouble> &points : contours) {
            // The counter's address comes back as the last argument of every _DATA callback.
            gluTessBeginPolygon(tess, &count);
            gluTessBeginContour(tess);
            // GLU keeps the data pointers until the polygon ends, so the point arrays must not be
            // resized in between.
            for (size_t i = 0; i < points.size(); i += 3)
                gluTessVertex(tess, &points[i], &points[i]);
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
        }
        benchmark::DoNotOptimize(count.vertices);
    }
    gluDeleteTess(tess);
    for (GLdouble *vertex : count.combined)
        delete[] vertex;
    state.counters["vertices"] = static_cast<double>(count.vertices);
    state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
}

BENCHMARK(BM_FlashTessellator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GluTessellator)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
