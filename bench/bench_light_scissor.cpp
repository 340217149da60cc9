// Light scissor rectangles of 1024 spot spheres and omni ellipsoids per iteration, next to the
// brute-force bound a renderer could use instead: 64 surface points of each volume projected
// with glm and their screen bounds taken.
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/LightScissor.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Times two ways of bounding the same lights on screen, summing the rectangle areas so that the
// work has a result. One Scene, built from a constant seed on first use, holds each light in two
// forms: radius and transform for LightScissor, and one glm matrix for the sampled bound.
// runScissor and runSampled walk the same lists, so both methods see equal input. Lights are
// placed directly in camera space, hence no view matrix.
constexpr int LIGHT_COUNT = 1024;
constexpr int PEER_SAMPLES = 64;

struct Light {
    vec3 radius;
    mat4 transform;
    glm::mat4 scaled;
};

struct Scene {
    mat4 projection = perspective(70.0f, 16.0f / 9.0f, 0.1f, 500.0f);
    glm::mat4 glm_projection;
    std::vector<Light> spheres, ellipsoids;
    std::vector<glm::vec4> unit_sphere;

    Scene() {
        glm_projection = toGlm(projection);
        std::mt19937 engine(20261217);
        std::uniform_real_distribution<float> side(-1.2f, 1.2f), depth(2.0f, 60.0f),
            size(0.5f, 8.0f), angle(0.0f, 360.0f);
        for (int i = 0; i < LIGHT_COUNT; i++) {
            float z = -depth(engine);
            // Scaling the sideways offset by depth keeps the same angular spread at any distance:
            // at z = -10 the centre lies within 12 units of the axis in x and in y. Sizes reach 8
            // while depths start at 2, so a volume can enclose the camera.
            mat4 at = translate(vec3(side(engine) * z, side(engine) * z, z));
            float r = size(engine);
            spheres.push_back(light(vec3(r), at));
            mat4 turned = at * rotateY(angle(engine)) * rotateX(angle(engine));
            ellipsoids.push_back(light(vec3(size(engine), size(engine), size(engine)), turned));
        }
        // Golden-angle spiral: evenly spread points of the unit sphere.
        for (int i = 0; i < PEER_SAMPLES; i++) {
            // Mid-slab heights keep the points off the poles: y runs from 0.984375 down to
            // -0.984375, and s is about 0.176 at both ends.
            float y = 1.0f - 2.0f * (i + 0.5f) / PEER_SAMPLES, s = std::sqrt(1.0f - y * y);
            float a = 2.39996323f * i;
            unit_sphere.emplace_back(s * std::cos(a), y, s * std::sin(a), 1.0f);
        }
    }

    static glm::mat4 toGlm(const mat4 &m) {
        glm::mat4 g;
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++)
                g[c][r] = m.element(r, c);
        return g;
    }

    static Light light(const vec3 &radius, const mat4 &transform) {
        glm::mat4 scale(1.0f);
        for (int i = 0; i < 3; i++)
            scale[i][i] = radius[i];
        // The radii apply first, in the light's own axes, so the product carries the unit sphere
        // onto the volume's surface.
        return {radius, transform, toGlm(transform) * scale};
    }
};

const Scene &scene() {
    static const Scene s;
    return s;
}

template <class Narrow>
void runScissor(benchmark::State &state, const std::vector<Light> &lights, Narrow narrow) {
    LightScissor scissor;
    scissor.set(scene().projection, mat4_identity);
    for (auto _ : state) {
        float area = 0.0f;
        for (const Light &light : lights) {
            // Without this a light would start from the rectangle narrowed for the previous one.
            scissor.reset();
            if (narrow(scissor, light))
                area += scissor.getWidth() * scissor.getHeight();
        }
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lights.size()));
}

void runSampled(benchmark::State &state, const std::vector<Light> &lights) {
    const Scene &s = scene();
    for (auto _ : state) {
        float area = 0.0f;
        for (const Light &light : lights) {
            glm::mat4 m = s.glm_projection * light.scaled;
            glm::vec2 lo(1e9f), hi(-1e9f);
            for (const glm::vec4 &p : s.unit_sphere) {
                glm::vec4 q = m * p;
                // A point behind the camera has negative w; dividing by the magnitude keeps it on
                // its own side: x = 2 with w = -1 gives 2, where plain division would mirror it to
                // -2.
                glm::vec2 v = glm::vec2(q) / std::fabs(q.w);
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            // A volume wholly off one side collapses to no area: 1.3 to 1.8 becomes 1 to 1.
            lo = glm::clamp(lo, -1.0f, 1.0f);
            hi = glm::clamp(hi, -1.0f, 1.0f);
            area += std::max(hi.x - lo.x, 0.0f) * std::max(hi.y - lo.y, 0.0f);
        }
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lights.size()));
}

void ScissorSphere(benchmark::State &state) {
    // The sphere list stores one radius in all three components, so x is enough.
    runScissor(state, scene().spheres,
               [](LightScissor &s, const Light &l) { return s.sphere(l.radius.x, l.transform); });
}

void ScissorEllipsoid(benchmark::State &state) {
    runScissor(state, scene().ellipsoids,
               [](LightScissor &s, const Light &l) { return s.ellipsoid(l.radius, l.transform); });
}

void GlmSampledSphere(benchmark::State &state) {
    runSampled(state, scene().spheres);
}

void GlmSampledEllipsoid(benchmark::State &state) {
    runSampled(state, scene().ellipsoids);
}

BENCHMARK(ScissorSphere);
BENCHMARK(GlmSampledSphere);
BENCHMARK(ScissorEllipsoid);
BENCHMARK(GlmSampledEllipsoid);

} // namespace

BENCHMARK_MAIN();
