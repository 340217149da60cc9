// The light probes: tiles of probes over the deferred buffers, and the probe environment of a
// forward surface.

#include "render/core/RenderLights.h"

#include "math/Projection.h"
#include "platform/Ffp.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderRendererSlots.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderSort.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "world/Node.h"

#include <algorithm>
#include <cmath>

using namespace render_slots;

namespace {

constexpr int PROB_COLUMNS = 8;
constexpr int PROB_ROWS = 6;
// Sixteen probes fill the shader's array.
constexpr int PROB_BATCH_ENTRIES = 16 * RenderLights::PROB_ENTRIES;

constexpr float PROB_EPSILON = 1e-6f;

int is_black(const vec3 &color) {
    return std::fabs(color.x) <= PROB_EPSILON && std::fabs(color.y) <= PROB_EPSILON &&
           std::fabs(color.z) <= PROB_EPSILON;
}

// Probes of (nearly) one size belong together: their weights add up before they blend.
int same_size(const vec3 &a, const vec3 &b) {
    return std::fabs(a.x - b.x) < PROB_EPSILON && std::fabs(a.y - b.y) < PROB_EPSILON &&
           std::fabs(a.z - b.z) < PROB_EPSILON;
}

// A clip-space point carried into camera space.
vec3 unproject(const mat4 &iprojection, float x, float y, float z) {
    vec4 p;
    mul(p, iprojection, vec4(x, y, z, 1.0f));
    return vec3(p) * (1.0f / p.w);
}

void set_material_vector(Material *material, const char *name, const vec4 &value) {
    int num = material->findParameter(name);
    if (num != -1)
        material->setParameterValue(num, value);
}

} // namespace

/* Tiles.
 */

// The view's tiles on the near plane: one corner and the steps of a column and a row.
struct RenderLights::ProbTiles {
    vec3 origin;
    float dx;
    float dy;
    float znear;
    float zfar;
    int ortho;
};

void RenderLights::set_light_prob_material(Material *material,
                                           const RenderDeferredTextures *deferred) {
    post->set_projection_parameter(material, deferred->depth);
    float bias = render->getLightProbFresnelBias();
    set_material_vector(material, "fresnel",
                        vec4(bias, 1.0f - bias, render->getLightProbFresnelPower(), 0.0f));
    set_material_vector(material, "distance", vec4(render->getLightProbDistance()));
    set_material_vector(material, "attenuation", vec4(render->getLightProbAttenuation()));
    set_material_vector(material, "diffuse_scale", vec4(render->getLightProbDiffuseScale()));
    set_material_vector(material, "specular_scale", vec4(render->getLightProbSpecularScale()));
}

// A flipped depth texture is read upside down, so the tiles' rows run the other way.
void RenderLights::get_light_prob_tiles(int flipped, ProbTiles &tiles) const {
    const mat4 &projection = renderer->getProjection();
    mat4 iprojection;
    inverse(iprojection, projection);
    vec3 c0 = unproject(iprojection, -1.0f, -1.0f, -1.0f);
    vec3 c1 = unproject(iprojection, 1.0f, -1.0f, -1.0f);
    vec3 c2 = unproject(iprojection, -1.0f, 1.0f, -1.0f);
    if (flipped)
        std::swap(c0.y, c2.y);
    tiles.origin = c0;
    tiles.dx = (c1.x - c0.x) / float(PROB_COLUMNS);
    tiles.dy = (c2.y - c0.y) / float(PROB_ROWS);
    tiles.znear = -c0.z;
    tiles.zfar = render->getLightProbDistance();
    tiles.ortho = projection.m32 == 0.0f;
}

/* The probes are applied after the view's lights, added over the light texture. The tiles'
 * volumes reach from the near plane to the probe distance, beyond which the shader adds
 * nothing.
 */
void RenderLights::renderLightProbs(const RenderDeferredTextures *deferred,
                                    const Vector<Node *> &excluded) {
    Material *material = get_material("render_light_prob");
    if (material == nullptr)
        return;
    float specular_scale = render->getLightProbSpecularScale();
    if (render->getLightProbDiffuseScale() <= PROB_EPSILON && specular_scale <= PROB_EPSILON)
        return;
    int specular = material->findState("specular");
    if (specular != -1)
        material->setState(specular, specular_scale > PROB_EPSILON);
    Shader *shader = material->getAmbientShader(Material::PASS_LIGHT_PROB);
    if (shader == nullptr)
        return;
    set_light_prob_material(material, deferred);
    int flipped = deferred->depth != nullptr && deferred->depth->isFlipped();
    ProbTiles tiles;
    get_light_prob_tiles(flipped, tiles);
    vec3 camera = vec3(renderer->getCameraPosition());
    renderer->pushView();
    renderer->saveCamera();
    float f = flipped ? 1.0f : -1.0f;
    renderer->setProjection(ortho(-1.0f, 1.0f, f, -f, -1.0f, 1.0f));
    renderer->restoreCamera();
    state->setBufferMask(0, 15);
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    state->setDepthFunc(RenderState::DEPTH_NONE);
    state->setMaterialTextures(Material::PASS_LIGHT_PROB, material);
    render->addMaterials(1);
    renderer->setShader(Material::PASS_LIGHT_PROB, shader);
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
    for (int r = 0; r < PROB_ROWS; r++) {
        for (int c = 0; c < PROB_COLUMNS; c++)
            render_light_prob_tile(tiles, c, r, camera, excluded);
    }
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    renderer->popView();
}

void RenderLights::render_light_prob_tile(const ProbTiles &tiles, int c, int r, const vec3 &camera,
                                          const Vector<Node *> &excluded) {
    float x0 = tiles.origin.x + tiles.dx * c;
    float y0 = tiles.origin.y + tiles.dy * r;
    float x1 = x0 + tiles.dx;
    float y1 = y0 + tiles.dy;
    mat4 projection = tiles.ortho ? ortho(x0, x1, y0, y1, tiles.znear, tiles.zfar)
                                  : frustum(x0, x1, y0, y1, tiles.znear, tiles.zfar);
    RenderSceneHost *host = RenderSceneHost::get();
    host->getIntersectionLightProbs(BoundFrustum(projection, renderer->getModelview()), prob_nodes);
    sort_light_probs(camera);
    prob_entries.clear();
    int mask = render->getLightProbMask();
    for (Node *node : prob_nodes) {
        Light *light = host->getLight(node);
        if (excluded.find(node) == excluded.end() && (mask & host->getLightMask(light)) &&
            !is_black(host->getLightColor(light)))
            append_light_prob_entries(node);
    }
    if (prob_entries.size() == 0)
        return;
    float w = 2.0f / float(PROB_COLUMNS);
    float h = 2.0f / float(PROB_ROWS);
    float x = float(c) * w - 1.0f;
    float y = float(r) * h - 1.0f;
    render_light_prob_rect(x, y, x + w, y + h, prob_entries);
}

// Nearest first by the distance from the camera to each probe's bound sphere.
void RenderLights::sort_light_probs(const vec3 &camera) {
    RenderSceneHost *host = RenderSceneHost::get();
    int n = prob_nodes.size();
    prob_keys.resize(n);
    for (int i = 0; i < n; i++) {
        BoundSphere bs = host->getWorldBoundSphere(prob_nodes[i]);
        prob_keys[i] = length(bs.getCenter() - camera) - bs.getRadius();
    }
    quick_sort(prob_keys.get(), prob_nodes.get(), n, [](float a, float b) { return a < b; });
}

/* A probe's entries are in camera space. Each axis is the unit axis over the square root of its
 * radius: an offset's dot product with it, times its length, is the offset along the axis in
 * radii, with no division in the shader.
 */
void RenderLights::append_light_prob_entries(Node *node) {
    RenderSceneHost *host = RenderSceneHost::get();
    const LightProb *prob = host->getLightProb(node);
    mat4 transform;
    mul(transform, renderer->getModelview(), host->getWorldTransform(node));
    vec3 radius = host->getLightProbRadius(prob);
    float m = std::max(radius.x, std::max(radius.y, radius.z));
    prob_entries.append(vec4(transform.getColumn3(3), m * m));
    prob_entries.append(vec4(1.0f / host->getLightProbAttenuation(prob)));
    float axes[9];
    for (int i = 0; i < 3; i++) {
        vec3 axis = transform.getColumn3(i);
        axis *= inverse_root(length2(axis)) * inverse_root(radius[i]);
        for (int j = 0; j < 3; j++)
            axes[i * 3 + j] = axis[j];
    }
    vec3 color = host->getLightColor(host->getLight(node));
    const vec4 *coefficients = host->getLightProbCoefficients(prob);
    for (int k = 0; k < 9; k++)
        prob_entries.append(vec4(vec3(coefficients[k]) * color, axes[k]));
}

/* The depth range a batch reaches lets the shader drop the pixels in front of and behind all
 * its probes; each probe reaches its largest radius from its centre.
 */
void RenderLights::render_light_prob_rect(float x0, float y0, float x1, float y1,
                                          const Vector<vec4> &entries) {
    int bounds = state->findShaderParameter("s_light_prob_bounds", SLOT_LIGHT_PROB_BOUNDS);
    int parameters_location =
        state->findShaderParameter("s_light_prob_parameters", SLOT_LIGHT_PROB_PARAMETERS);
    int num_parameters =
        state->findShaderParameter("s_light_prob_num_parameters", SLOT_LIGHT_PROB_NUM_PARAMETERS);
    for (int begin = 0; begin < entries.size(); begin += PROB_BATCH_ENTRIES) {
        int num = std::min(PROB_BATCH_ENTRIES, entries.size() - begin);
        const vec4 *batch = &entries[begin];
        set_light_prob_bounds(bounds, batch, num);
        if (num_parameters != -1)
            state->setShaderParameterInt(num_parameters, num);
        if (parameters_location != -1)
            state->setShaderParameterFloatArray(parameters_location, &batch->x, 4, num);
        state->flushShader();
        render_light_prob_quad(x0, y0, x1, y1);
    }
}

void RenderLights::set_light_prob_bounds(int location, const vec4 *batch, int num) {
    if (location == -1)
        return;
    float zmin = 1e9f, zmax = -1e9f;
    for (int i = 0; i < num; i += PROB_ENTRIES) {
        float reach = std::sqrt(std::max(batch[i].w, 0.0f));
        zmin = std::min(zmin, batch[i].z - reach);
        zmax = std::max(zmax, batch[i].z + reach);
    }
    state->setShaderParameterVec2(location, zmin, zmax);
}

void RenderLights::render_light_prob_quad(float x0, float y0, float x1, float y1, float dx,
                                          float dy) {
    Ffp::beginTriangles();
    Ffp::addQuadIndices(1);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const float *p : corners) {
        Ffp::addVertex(p[0] + dx, p[1] + dy, 0.0f);
        Ffp::setTexCoord(p[0], p[1], 0.0f, 1.0f);
    }
    Ffp::endTriangles();
    render->addTriangles(2);
    render->addDips(1);
}

/* Forward surfaces.
 */

/* Larger probes come first and smaller ones are blended over them by their weight, capped at 1,
 * so a small probe inside a large one takes over near its centre. Probes of one size add up
 * first: two overlapping probes of a grid share their border instead of covering each other.
 */
int RenderLights::set_light_prob_surface(RenderSurface *surface) {
    parameters.diffuse[0] = 1.0f;
    parameters.specular[0] = 1.0f;
    parameters.power[0] = 1.0f;
    // A surface without a material is never drawn, so no probe lights it.
    if (surface->material == nullptr)
        return 0;
    RenderSceneHost *host = RenderSceneHost::get();
    BoundSphere bs = surface->type == Node::OBJECT_PARTICLES
                         ? BoundSphere(surface->transform->getColumn3(3), 1e-6f)
                         : host->getSurfaceWorldBoundSphere(surface->object, surface->surface);
    host->getIntersectionLightProbs(bs, prob_nodes);
    int surface_mask = host->getSurfaceLightMask(surface->object, surface->surface);
    int material_mask = surface->material->getLightMask();
    prob_list.clear();
    for (Node *node : prob_nodes) {
        Light *light = host->getLight(node);
        int mask = host->getLightMask(light);
        if ((mask & surface_mask) && (mask & material_mask) &&
            (host->getLightViewportMask(light) & viewport_mask))
            prob_list.append(host->getLightProb(node));
    }
    if (prob_list.size() == 0)
        return 0;
    RenderScene::sortLightProbs(prob_list);
    return blend_light_probs(bs.getCenter()) >= PROB_EPSILON;
}

// The environment of the sorted probes at the point; the total weight.
float RenderLights::blend_light_probs(const vec3 &point) {
    RenderSceneHost *host = RenderSceneHost::get();
    vec4 *environment = parameters.environment;
    vec4 sum[NUM_ENVIRONMENT] = {};
    std::fill(environment, environment + NUM_ENVIRONMENT, vec4(0.0f));
    float total = 0.0f;
    float weight = 0.0f;
    int n = prob_list.size();
    for (int i = 0; i < n; i++) {
        vec3 radius = host->getLightProbRadius(prob_list[i]);
        weight += host->addLightProbContribution(prob_list[i], sum, point);
        if (i + 1 < n && same_size(radius, host->getLightProbRadius(prob_list[i + 1])))
            continue;
        if (weight > PROB_EPSILON) {
            float k = std::min(weight, 1.0f);
            for (int j = 0; j < NUM_ENVIRONMENT; j++)
                environment[j] = environment[j] * (1.0f - k) + sum[j] * (k / weight);
        }
        std::fill(sum, sum + NUM_ENVIRONMENT, vec4(0.0f));
        total += weight;
        weight = 0.0f;
    }
    return total;
}

/* Each surface is drawn alone, so that the shader that is current when the object draws carries
 * this surface's environment even when the object keeps the shader of the surface before.
 */
void RenderLights::render_light_prob_surfaces(Vector<RenderSurface *> &surfaces, int opacity) {
    state->setBufferMask(0, 15);
    state->setDepthFunc(opacity ? RenderState::DEPTH_EQUAL : RenderState::DEPTH_LEQUAL);
    state->setCullFace(RenderState::CULL_BACK);
    renderer->resetShader();
    for (RenderSurface *s : surfaces) {
        if (s->getShader(Material::PASS_LIGHT_PROB) == nullptr || !set_light_prob_surface(s))
            continue;
        render_light_prob_surface(s);
    }
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    state->setCullFace(RenderState::CULL_BACK);
    state->setPolygonOffset(0.0f, 0.0f, nullptr);
}

void RenderLights::render_light_prob_surface(RenderSurface *s) {
    const int pass = Material::PASS_LIGHT_PROB;
    RenderSceneHost *host = RenderSceneHost::get();
    renderer->setMaterialBlend(pass, s->material);
    renderer->setMaterialPolygonOffset(pass, s->material);
    s->previous = nullptr;
    s->next = nullptr;
    setShaderLightParameters(pass);
    state->flushShader();
    host->renderSurface(s->object, pass, s);
    if (!s->material->getTwoSided())
        return;
    state->setCullFace(RenderState::CULL_FRONT);
    renderer->setShaderPolygonFront();
    state->flushShader();
    host->renderSurface(s->object, pass, s);
    state->setCullFace(RenderState::CULL_BACK);
}
