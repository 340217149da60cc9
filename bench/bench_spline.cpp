// Evaluating a spline of 1,000 frames at random times next to glm's mix, slerp and compose of
// the same two frames (the binary search and loop wrap are the spline's extra work), and the
// closest time to a point on 10,000 frames through the segment tree next to an exhaustive
// projection on every segment.
#include "math/Transform.h"
#include "render/resources/Spline.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A random walk: each frame moves at most one unit per axis from the one before. Frame i sits at
// time i, so n frames span times 0 to n - 1. The fixed seed gives both closest-time benchmarks the
// same path.
void fill(Spline &spline, int n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    spline.setNumFrames(n);
    vec3 position(0.0f);
    for (int i = 0; i < n; i++) {
        position = position + vec3(step(rng), step(rng), step(rng));
        spline.setFrameTime(i, float(i));
        spline.setFramePosition(i, position);
        // The fixed z of 1 keeps the axis from being a zero vector, whatever the two random parts
        // are.
        spline.setFrameRotation(i, quat(vec3(step(rng), step(rng), 1.0f), float(i)));
    }
}

// Times run from -range to 2 * range, so about two in three fall outside 0 to range and make the
// spline wrap them.
std::vector<float> randomTimes(float range) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> time(-range, 2.0f * range);
    // A power of two, so that callers can cycle through the values with & 1023; after index 1023
    // comes 0 again.
    std::vector<float> times(1024);
    for (float &t : times)
        t = time(rng);
    return times;
}

void BM_SplineGetTransform(benchmark::State &state) {
    Spline spline;
    fill(spline, 1000);
    std::vector<float> times = randomTimes(999.0f);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(spline.getTransform(times[i++ & 1023], 1));
}

void BM_GlmMixSlerpCompose(benchmark::State &state) {
    std::vector<float> ks = randomTimes(1.0f);
    glm::vec3 p0(1.0f, 2.0f, 3.0f), p1(4.0f, 5.0f, 6.0f), s0(1.0f), s1(2.0f);
    glm::quat q0 = glm::angleAxis(0.3f, glm::vec3(0.0f, 0.0f, 1.0f));
    glm::quat q1 = glm::angleAxis(1.3f, glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f)));
    size_t i = 0;
    for (auto _ : state) {
        // The raw values run from -1 to 2, so about a third clamp to 0 and a third to 1.
        float k = std::clamp(ks[i++ & 1023], 0.0f, 1.0f);
        glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::mix(p0, p1, k)) *
                      glm::mat4_cast(glm::slerp(q0, q1, k)) *
                      glm::scale(glm::mat4(1.0f), glm::mix(s0, s1, k));
        benchmark::DoNotOptimize(m);
    }
}

std::vector<vec3> randomPoints() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-40.0f, 40.0f);
    std::vector<vec3> points(1024);
    for (vec3 &p : points)
        p = vec3(coord(rng), coord(rng), coord(rng));
    return points;
}

void BM_SplineClosestTime(benchmark::State &state) {
    Spline spline;
    fill(spline, 10000);
    std::vector<vec3> points = randomPoints();
    // One query before the timed loop, so that work done just for the first call is not measured.
    spline.getClosestTime(points[0]);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(spline.getClosestTime(points[i++ & 1023]));
}

void BM_ExhaustiveClosestTime(benchmark::State &state) {
    Spline spline;
    fill(spline, 10000);
    std::vector<vec3> points = randomPoints();
    size_t i = 0;
    for (auto _ : state) {
        const vec3 &point = points[i++ & 1023];
        float best = 1e30f, result = 0.0f;
        for (int s = 0; s + 1 < spline.getNumFrames(); s++) {
            const vec3 &p0 = spline.getFramePosition(s);
            vec3 d = spline.getFramePosition(s + 1) - p0;
            // Projects the point on the segment, as a fraction of its length. From (0,0,0) to
            // (2,0,0), the point (3,1,0) gives 6 / 4 = 1.5, clamped to 1, the far end.
            float g = std::clamp(dot(d, point - p0) / length2(d), 0.0f, 1.0f);
            float distance = length2(p0 + d * g - point);
            if (distance < best) {
                best = distance;
                // Frame s is at time s, so a quarter of the way along segment 12 is time 12.25.
                // The strict comparison keeps the earlier segment on a tie.
                result = float(s) + g;
            }
        }
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

BENCHMARK(BM_SplineGetTransform);
BENCHMARK(BM_GlmMixSlerpCompose);
BENCHMARK(BM_SplineClosestTime);
BENCHMARK(BM_ExhaustiveClosestTime);

BENCHMARK_MAIN();
