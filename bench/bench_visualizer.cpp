// Debug drawing of 10^5 world-space triangles a frame: the visualizer queues them (camera-space
// corners, colour bytes, depth), sorts them farthest first and hands them to a fixed-function
// layer that only counts what it is given. The peer fills the same 32-byte vertices from the
// same points into a std::vector of records and orders them with std::sort on the depth.

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "platform/Ffp.h"
#include "render/core/Visualizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int TRIANGLES = 100000;

// Draw calls only add up their vertices and transforms are dropped, so the time measured is the
// visualizer's own work. The enabled flag is really kept, so isEnabled() answers with the last
// state set.
class CountingFfp : public Ffp {
public:
    long long vertices = 0;

    int isEnabled() const override { return enabled; }
    void enable(int) override { enabled = 1; }
    void disable() override { enabled = 0; }
    void setOrtho(int, int) override {}
    void setTransform(const mat4 &) override {}
    void getTransform(mat4 &transform) const override { transform = mat4_identity; }
    void renderLines(const Vertex *, int num_vertices, const unsigned short *, int) override {
        vertices += num_vertices;
    }
    void renderTriangles(const Vertex *, int num_vertices, const unsigned short *, int) override {
        vertices += num_vertices;
    }
    void renderScreen() override {}

private:
    int enabled = 0;
};

struct Scene {
    std::vector<vec3> points;
    mat4 modelview = lookAt(vec3(30.0f, -40.0f, 20.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    vec4 color = vec4(1.0f, 0.5f, 0.25f, 0.5f);

    Scene() {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        // Three points in a row form one triangle: triangle i uses points 3 * i to 3 * i + 2.
        for (int i = 0; i < TRIANGLES * 3; i++)
            points.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    }
};

const Scene &scene() {
    // Both benchmarks read this one constant scene, so they get the same triangles and view.
    static const Scene instance;
    return instance;
}

void BM_VisualizerTriangles(benchmark::State &state) {
    const Scene &s = scene();
    // Declared before the visualizer, so it is destroyed after it.
    CountingFfp ffp;
    Visualizer visualizer;
    visualizer.setEnabled(1);
    visualizer.setModelview(s.modelview);
    for (auto _ : state) {
        for (int i = 0; i < TRIANGLES; i++)
            visualizer.renderTriangle3D(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2],
                                        s.color);
        visualizer.render(4);
        // Empties the queue, so each iteration draws one frame of 100,000 triangles instead of
        // adding to the last.
        visualizer.clear();
    }
    benchmark::DoNotOptimize(ffp.vertices);
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_VisualizerTriangles)->Unit(benchmark::kMillisecond);

void BM_VectorSortTriangles(benchmark::State &state) {
    const Scene &s = scene();
    // The sort moves whole records, three vertices and a depth, rather than indices to them.
    struct Record {
        Ffp::Vertex vertices[3];
        float depth;
    };
    mat4 iview;
    inverse(iview, s.modelview);
    // The last column of the inverse view is the camera's place in the world, and row 2 of the
    // view is the axis pointing backwards from it.
    vec3 camera = iview.getColumn3(3), direction = s.modelview.getRow3(2);
    // The scene's colour times 255, cut to whole numbers: 0.5 gives 127 and 0.25 gives 63.
    const unsigned char color[4] = {255, 127, 63, 127};
    std::vector<Record> records;
    for (auto _ : state) {
        records.clear();
        for (int i = 0; i < TRIANGLES; i++) {
            Record record;
            for (int j = 0; j < 3; j++) {
                vec3 p = s.modelview * s.points[3 * i + j];
                record.vertices[j] = {{p.x, p.y, p.z},
                                      {0.0f, 0.0f, 0.0f, 0.0f},
                                      {color[0], color[1], color[2], color[3]}};
            }
            vec3 center =
                (s.points[3 * i] + s.points[3 * i + 1] + s.points[3 * i + 2]) * 0.33333334f;
            // Positive in front of the camera: with the camera at the origin and a backward axis
            // of (0,0,1), a centre at (0,0,-5) has depth 5.
            record.depth = dot(camera - center, direction);
            records.push_back(record);
        }
        // Larger depth first, the back-to-front order that blending needs. Triangles of equal
        // depth may come out in either order.
        std::sort(records.begin(), records.end(),
                  [](const Record &a, const Record &b) { return a.depth > b.depth; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_VectorSortTriangles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
