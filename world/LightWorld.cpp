// The world light's element holds its scattering flag (always), shadow range, distribute and
// split count (when not 1000, 0.5 and 4); its state the scattering (uint8), shadow range and
// distribute (float32) and the split count (int8), then the light's block.

#include "world/LightWorld.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, LightWorld> light_world_creator(Node::LIGHT_WORLD);

// The view frustum's four side edges in view space: origins on the near plane, unit
// directions toward the far plane.
struct LightWorldEdges {
    vec3 origins[4];
    vec3 directions[4];

    explicit LightWorldEdges(const mat4 &projection) {
        mat4 iprojection;
        inverse(iprojection, projection);
        vec3 corners[8];
        for (int i = 0; i < 8; i++) {
            // Bits 0, 1 and 2 of i choose the x, y and z side, so corners i and i + 4 are the near
            // and far ends of one side edge: 1 is (1, -1, -1) and 5 is (1, -1, 1).
            vec3 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
            proj(corners[i], iprojection, ndc);
        }
        for (int i = 0; i < 4; i++) {
            origins[i] = corners[i];
            directions[i] = normalize(corners[i + 4] - corners[i]);
        }
    }

    // The sphere around the frustum part from distance near to far along the edges.
    BoundSphere part(float near, float far) const {
        vec3 points[8];
        for (int i = 0; i < 4; i++) {
            points[i] = origins[i] + directions[i] * near;
            points[i + 4] = origins[i] + directions[i] * far;
        }
        return BoundSphere(points, 8, 0);
    }
};

} // namespace

LightWorld::LightWorld() : Light(LIGHT_WORLD) {
    set_bounds(BoundBox(vec3(-1e9f), vec3(1e9f)), BoundSphere(vec3(0.0f), 1e9f));
}

LightWorld::LightWorld(const vec4 &color) : LightWorld() {
    setColor(color);
}

void LightWorld::setShadowRange(float range) {
    shadow_range = range > 0.0f ? range : 0.0f;
}

void LightWorld::setShadowDistribute(float distribute) {
    shadow_distribute = clampRange(distribute, 0.0f, 1.0f);
}

void LightWorld::setNumShadowSplits(int num) {
    num_shadow_splits = clampRange(num, 1, MAX_SHADOW_SPLITS);
}

// Needs near above 0. For near 1, far 100 and f 0.5 the logarithmic distance is 10 and the even
// one 50.5; a distribute of 0.5 gives 30.25. At f 0 and 1 both forms give near and far.
float LightWorld::getSplitDistance(float near, float far, float f) const {
    float logarithmic = near * std::pow(far / near, f);
    return logarithmic + (near + (far - near) * f - logarithmic) * shadow_distribute;
}

// Without a renderer the matrices keep their previous contents. The inverted modelview is the
// camera-to-world transform that the overload expects.
void LightWorld::update_splits() {
    Render *render = engine_globals.render;
    if (render == nullptr || render->getRenderer() == nullptr)
        return;
    RenderRenderer *renderer = render->getRenderer();
    mat4 imodelview;
    inverse(imodelview, renderer->getModelview());
    update_splits(renderer->getProjection(), imodelview, render->getShadowDistance(),
                  render->getShadowSizeWorld(getShadowSize()));
}

// A camera with a near distance of 0 would put every logarithmic split at 0: it counts as
// 1e-6. A degenerate split of radius 0 keeps its centre unsnapped.
void LightWorld::update_splits(const mat4 &camera_projection, const mat4 &camera_imodelview,
                               float shadow_distance, int shadow_map_size) {
    float znear = 0.0f, zfar = 0.0f;
    decomposeProjection(camera_projection, znear, zfar);
    float n = std::max(znear, 1e-6f);
    // Keeping the far end at 4n or more makes the split distances increase even when the shadow
    // distance is 0 or lies before the near plane: with n 0.1, a shadow distance of 50 gives 50
    // and one of 0 gives 0.4.
    float p = std::max(std::min(zfar, shadow_distance), 4.0f * n);
    const mat4 &transform = getWorldTransform();
    // Unit axes take the node's scale out, so the dot products below measure world distances along
    // the light's axes.
    vec3 x = normalize(transform.getColumn3(0));
    vec3 y = normalize(transform.getColumn3(1));
    vec3 z = normalize(transform.getColumn3(2));
    LightWorldEdges edges(camera_projection);
    float range = shadow_range;
    // The box is as wide as the sphere, whose radius depends on the projection and distances but
    // not on the camera's rotation, so its size holds still as the camera turns. With a range of
    // 1000 the eye sits 500 units up the light's z axis and the depth runs from 1 to 1000, which
    // puts the centre in the middle.
    auto fit = [&](const BoundSphere &sphere, const vec3 &center, mat4 &split_projection,
                   mat4 &split_modelview) {
        float r = sphere.getRadius();
        split_projection = ortho(-r, r, -r, r, 0.001f * range, range);
        split_modelview = lookAt(center + z * (range * 0.5f), center - z * (range * 0.5f), x);
    };
    BoundSphere whole = edges.part(n, p);
    // The sphere is found in view space; only its centre is moved to world space, the radius being
    // used as it is. This centre is not snapped.
    fit(whole, camera_imodelview * whole.getCenter(), projection, modelview);
    for (int k = 0; k < num_shadow_splits; k++) {
        // The far distance of split k is computed exactly like the near distance of split k + 1,
        // so neighbouring parts meet without a gap.
        float near = getSplitDistance(n, p, float(k) / num_shadow_splits);
        float far = getSplitDistance(n, p, float(k + 1) / num_shadow_splits);
        BoundSphere sphere = edges.part(near, far);
        vec3 center = camera_imodelview * sphere.getCenter();
        if (sphere.getRadius() > 0.0f) {
            // s is grid steps per world unit. A map size of 2048 and a radius of 64 give 8, a step
            // of 0.125: a coordinate of 10.3 becomes 82.4, rounds up to 83 and returns as 10.375.
            float s = (shadow_map_size / 4.0f) / sphere.getRadius();
            float a = std::ceil(dot(x, center) * s) / s;
            float b = std::ceil(dot(y, center) * s) / s;
            // Rebuilds the centre from its coordinates on the light's axes. The z coordinate stays
            // unsnapped, because a shift along the view direction does not move the texel grid.
            center = x * a + y * b + z * dot(z, center);
        }
        fit(sphere, center, split_projections[k], split_modelviews[k]);
    }
}

void LightWorld::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer) {
        const mat4 &transform = getWorldTransform();
        // Column 3 is the node's position and column 2 its z axis, which points against the
        // direction of the light.
        visualizer->renderDirection(transform.getColumn3(3), transform.getColumn3(2), getColor());
    }
}

// The split matrices are not copied: the clone needs its own update_splits before they are read.
Node *LightWorld::clone() const {
    LightWorld *light = new LightWorld(getColor());
    light->setScattering(scattering);
    light->setShadowRange(shadow_range);
    light->setShadowDistribute(shadow_distribute);
    light->setNumShadowSplits(num_shadow_splits);
    copyLight(light);
    return light;
}

// A missing element leaves the current value alone, so the elements that saveWorld omits come back
// correctly on a light still at its defaults.
int LightWorld::loadWorld(const Xml *xml) {
    if (xml->isChild("scattering"))
        setScattering(xml->getChild("scattering")->getBoolData());
    if (xml->isChild("shadow_range"))
        setShadowRange(xml->getChild("shadow_range")->getFloatData());
    if (xml->isChild("shadow_distribute"))
        setShadowDistribute(xml->getChild("shadow_distribute")->getFloatData());
    if (xml->isChild("num_shadow_splits"))
        setNumShadowSplits(xml->getChild("num_shadow_splits")->getIntData());
    return Light::loadWorld(xml);
}

int LightWorld::saveWorld(Xml *xml) const {
    xml->addChild("scattering")->setBoolData(scattering);
    // This literal and the two below must equal the member initialisers; if they differed, an
    // omitted value would load as something else.
    if (shadow_range != 1000.0f)
        xml->addChild("shadow_range")->setFloatData(shadow_range);
    if (shadow_distribute != 0.5f)
        xml->addChild("shadow_distribute")->setFloatData(shadow_distribute);
    if (num_shadow_splits != 4)
        xml->addChild("num_shadow_splits")->setIntData(num_shadow_splits);
    return Light::saveWorld(xml);
}

int LightWorld::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(scattering);
    out.f32(shadow_range);
    out.f32(shadow_distribute);
    out.byte(num_shadow_splits);
    return Light::saveState(stream);
}

int LightWorld::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char saved_scattering = 0, saved_splits = 0;
    float saved_range = 0.0f, saved_distribute = 0.0f;
    in.byte(saved_scattering);
    in.f32(saved_range);
    in.f32(saved_distribute);
    in.byte(saved_splits);
    // One check covers all four reads, and no setter has run yet, so a short stream leaves the
    // light unchanged.
    if (!in.ok) {
        Log::error("LightWorld::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setScattering(saved_scattering);
    setShadowRange(saved_range);
    setShadowDistribute(saved_distribute);
    // The byte is taken as signed before clamping: 200 becomes -56 and ends as 1 split, not 4.
    setNumShadowSplits(static_cast<signed char>(saved_splits));
    return Light::restoreState(stream);
}
