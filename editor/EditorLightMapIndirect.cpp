// EditorLightMap's indirect pass: the light of the world's light probes around each texel,
// darkened by the ambient occlusion of random rays over the hemisphere.
//
// Probes are blended from the largest to the smallest: probes of one size are averaged by their
// weights, and each smaller group is laid over what the larger ones gave in proportion to its
// weight, up to replacing it at full weight. Probes whose centre lies behind the surface are
// left out. The directions are taken to world space through the object's upper 3 x 3 and made
// unit again, so a scaled object bakes what the unscaled one at the same place bakes.
//
// Each texel seeds its own generator from its place in the tile, so the rays, and the image, do
// not depend on which part or thread bakes it.

#include "editor/EditorLightMapJob.h"

#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "math/BoundSphere.h"
#include "math/Random.h"
#include "objects/Object.h"
#include "world/LightProb.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <algorithm>

namespace {

constexpr int NUM_COEFFICIENTS = LightProb::NUM_COEFFICIENTS;

// The four directions a texel is lit along: N and the three basis directions.
constexpr int NUM_DIRECTIONS = 4;

// The probes' nine coefficients in a direction, the polynomial taking the direction as given.
vec3 indirectEvaluate(const vec4 *c, const vec3 &d) {
    vec4 sum = c[0] - c[1] * d.y + c[2] * d.z + c[3] * d.x + c[4] * (d.x * d.y) +
               c[5] * (d.y * d.z) + c[6] * (d.x * d.z) + c[7] * (3.0f * d.z * d.z - 1.0f) +
               c[8] * (d.x * d.x - d.y * d.y);
    return vec3(sum.x, sum.y, sum.z);
}

vec3 indirectInterpolate(const vec3 &a, const vec3 &b, const vec3 &c, float u, float v) {
    return a + (b - a) * u + (c - a) * v;
}

// What one texel's shading works with, in world space.
struct IndirectTexel {
    vec3 point;
    vec3 directions[NUM_DIRECTIONS];
    vec3 tangent;
    vec3 binormal;
};

class EditorLightMapIndirectRender : public EditorLightMapState {
public:
    void shade(const EditorLightMapTexel &texel, const EditorLightMapVertex *const *v);

    int samples = 0;
    float distance = 0.0f;

private:
    IndirectTexel make_texel(const EditorLightMapTexel &texel,
                             const EditorLightMapVertex *const *v) const;
    void blend(const IndirectTexel &t, vec4 *result) const;
    void occlusion(int x, int y, const IndirectTexel &t, float *occluded) const;
};

IndirectTexel EditorLightMapIndirectRender::make_texel(const EditorLightMapTexel &texel,
                                                       const EditorLightMapVertex *const *v) const {
    const EditorLightMapVertex &a = *v[0], &b = *v[1], &c = *v[2];
    float u = texel.c, w = texel.e;
    auto world = [&](const vec3 &da, const vec3 &db, const vec3 &dc) {
        vec3 local = editorLightMapNormalize(indirectInterpolate(da, db, dc, u, w));
        vec3 turned;
        mul3(turned, rotation, local);
        return editorLightMapNormalize(turned);
    };
    IndirectTexel t;
    vec3 position = indirectInterpolate(a.position, b.position, c.position, u, w);
    t.directions[0] = world(a.normal, b.normal, c.normal);
    for (int i = 0; i < 3; i++)
        t.directions[i + 1] = world(a.basis[i], b.basis[i], c.basis[i]);
    t.tangent = world(a.tangent, b.tangent, c.tangent);
    t.binormal = world(a.binormal, b.binormal, c.binormal);
    t.point = transform * position + t.directions[0] * 0.001f;
    return t;
}

void EditorLightMapIndirectRender::blend(const IndirectTexel &t, vec4 *result) const {
    VectorStack<Node *, 128> found;
    WorldQueries(WorldSpatial::get()).getIntersectionLightProbs(BoundSphere(t.point, 1e-6f), found);
    const vec3 &normal = t.directions[0];
    float offset = -dot(normal, t.point);
    VectorStack<const LightProb *, 128> probes;
    for (Node *node : found) {
        const LightProb *probe = static_cast<const LightProb *>(node);
        if (dot(normal, probe->getWorldBoundSphere().getCenter()) + offset >= 0.0f)
            probes.append(probe);
    }
    // Larger probes first; equal keys keep the query's order, so the sums do not depend on
    // the sort.
    auto key = [](const LightProb *probe) {
        const vec3 &r = probe->getRadius();
        return -(r.x + r.y + r.z);
    };
    std::stable_sort(probes.begin(), probes.end(),
                     [&](const LightProb *a, const LightProb *b) { return key(a) < key(b); });
    vec4 group[NUM_COEFFICIENTS] = {};
    float weight = 0.0f;
    for (int i = 0; i < probes.size(); i++) {
        weight += probes[i]->addContribution(group, t.point);
        if (i + 1 < probes.size()) {
            vec3 d = probes[i + 1]->getRadius() - probes[i]->getRadius();
            if (std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f && std::fabs(d.z) <= 1e-6f)
                continue;
        }
        if (weight > 1e-6f) {
            float blend = std::min(weight, 1.0f), scale = blend / weight;
            for (int k = 0; k < NUM_COEFFICIENTS; k++) {
                vec4 mixed = result[k] * (1.0f - blend) + group[k] * scale;
                result[k] = vec4(mixed.x, mixed.y, mixed.z, result[k].w);
            }
        }
        std::fill(group, group + NUM_COEFFICIENTS, vec4(0.0f));
        weight = 0.0f;
    }
}

// The share of each direction's hemisphere that the rays found blocked within the distance.
void EditorLightMapIndirectRender::occlusion(int x, int y, const IndirectTexel &t,
                                             float *occluded) const {
    float weights[NUM_DIRECTIONS] = {};
    std::fill(occluded, occluded + NUM_DIRECTIONS, 0.0f);
    if (!(distance > 1e-6f))
        return;
    Random random(int(unsigned(x) * 1664525u + unsigned(y) * 1013904223u));
    WorldQueries queries(WorldSpatial::get());
    for (int i = 0; i < samples; i++) {
        float phi = random.getFloat(0.0f, 6.2831855f);
        float h = random.getFloat(0.0f, 1.0f);
        vec3 side = t.tangent * std::cos(phi) + t.binormal * std::sin(phi);
        vec3 direction =
            editorLightMapNormalize(t.directions[0] * h + side * std::sqrt(1.0f - h * h));
        int surface = -1;
        int hit = queries.getIntersection(t.point, t.point + direction * distance, -1, nullptr,
                                          &surface) != nullptr;
        for (int d = 0; d < NUM_DIRECTIONS; d++) {
            float w = editorLightMapSaturate(dot(direction, t.directions[d]));
            weights[d] += w;
            if (hit)
                occluded[d] += w;
        }
    }
    for (int d = 0; d < NUM_DIRECTIONS; d++) {
        if (weights[d] > 0.0f)
            occluded[d] /= weights[d];
    }
}

void EditorLightMapIndirectRender::shade(const EditorLightMapTexel &texel,
                                         const EditorLightMapVertex *const *v) {
    IndirectTexel t = make_texel(texel, v);
    vec4 result[NUM_COEFFICIENTS] = {};
    blend(t, result);
    float occluded[NUM_DIRECTIONS];
    occlusion(texel.x, texel.y, t, occluded);
    vec3 colors[NUM_DIRECTIONS];
    for (int d = 0; d < NUM_DIRECTIONS; d++)
        colors[d] = indirectEvaluate(result, t.directions[d]) * (1.0f - occluded[d]);
    frame->write(texel.x, texel.y, colors);
}

} // namespace

int EditorLightMap::renderIndirect(Object *object, const Vector<int> &surfaces, int samples,
                                   float distance, int width, int height, Image &image) {
    if (!editorLightMapCreate(object, width, height, image))
        return 1;
    EditorLightMapFrame frame(image, width / 2, height / 2);
    EditorLightMapIndirectRender states[8];
    for (EditorLightMapIndirectRender &state : states) {
        state.frame = &frame;
        state.samples = samples;
        state.distance = distance;
    }
    editorLightMapRun(object, surfaces, frame, states);
    return 1;
}

int Editor::renderLightMapIndirect(Object *object, const Vector<int> &surfaces, int samples,
                                   float distance, int width, int height, Image &image) {
    if (!EditorLightMap::checkArguments("renderLightMapIndirect", object, surfaces, width, height))
        return 0;
    EditorLightMap light_map;
    return light_map.renderIndirect(object, surfaces, samples, distance, width, height, image);
}
