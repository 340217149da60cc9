/*
 * Holds four sine waves and a spacer mask, and answers for the shape of the water they make. A
 * wave is a vec4: x and y give direction and wavenumber, z the angular frequency and w the height.
 * The setters change one property and adjust the others to fit, the queries sum the waves at a
 * point in the water's local space, and the drawing functions pass the same four vectors and the
 * same clock to the shaders. Loading and restoring read into local values and store them only when
 * all are good. Sums, signs and time must stay alike in the queries, the setters and the shaders.
 */
#include "objects/WaterWaves.h"

#include "corelib/Log.h"
#include "corelib/Vector.h"
#include "corelib/Xml.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "objects/Object.h"
#include "objects/ObjectXmlValues.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/StateStream.h"
#include "world/NodeWorld.h"
#include "world/WorldSpacers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float WATER_TWO_PI = 2.0f * std::numbers::pi_v<float>;

// Direction along y, speed 1 and length 1, since 2 pi / (2 pi * 1) is 1. The height is 0, so the
// water is flat until a height is set.
const vec4 water_default_wave(0.0f, 1.0f, WATER_TWO_PI, 0.0f);

// Divisions by a frequency or a length use at least this, so a still wave stays finite.
constexpr float WATER_EPSILON = 1e-6f;

// A zero vector scales by 1e9 instead of dividing by 0.
vec3 water_normalize(const vec3 &v) {
    // The limit is a length of 1e-9, where 1 / length is 1e9 as well, so the factor does not jump
    // there. A zero vector stays zero and gives no NaN.
    float squared = dot(v, v);
    return v * (squared < 1e-18f ? 1e9f : 1.0f / std::sqrt(squared));
}

int water_finite(const vec4 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// This is the length of the x and y part alone. The phase multiplies it by z, so the real
// wavenumber is z times this value, as the length functions use it.
float water_wavenumber(const vec4 &wave) {
    return std::sqrt(wave.x * wave.x + wave.y * wave.y);
}

// Shaders need not have every parameter: a location of -1 is passed over in silence. The value
// must point to count floats in a row.
void water_parameter(RenderState *state, const char *name, const float *value, int count) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloat(location, value, count);
}

// A material without the named state is left as it is.
void water_state(Material *material, const char *name, int value) {
    int num = material->findState(name);
    if (num != -1)
        material->setState(num, value);
}

// The position in the table is the wave's number, in loading and saving alike. Changing a key
// makes the waves of existing world files go unread.
const char *const water_wave_keys[WaterWaves::NUM_WAVES] = {"wave_0", "wave_1", "wave_2",
                                                             "wave_3"};

} // namespace

WaterWaves::WaterWaves(const char *owner) : owner(owner) {
    for (vec4 &wave : waves)
        wave = water_default_wave;
}

// Tells the caller whether it may index the array. A bad number is logged under the name of the
// calling function; setters then change nothing and getters return zero.
int WaterWaves::check(const char *function, int num) const {
    if (num >= 0 && num < NUM_WAVES)
        return 1;
    Log::error("%s::%s(): bad wave number %d\n", owner, function, num);
    return 0;
}

/******************************************************************************\
 *
 * Waves
 *
\******************************************************************************/

void WaterWaves::setWave(int num, const vec4 &wave) {
    if (check("setWave", num))
        waves[num] = wave;
}

vec4 WaterWaves::getWave(int num) const {
    return check("getWave", num) ? waves[num] : vec4(0.0f);
}

// The direction turns; the wavenumber stays.
void WaterWaves::setWaveAngle(int num, float angle) {
    if (!check("setWaveAngle", num))
        return;
    // The length is read before x and y are overwritten. With a wavenumber of 2, angle 0 gives (0,
    // 2) and a quarter turn gives (2, 0).
    float k = water_wavenumber(waves[num]);
    waves[num].x = k * std::sin(angle);
    waves[num].y = k * std::cos(angle);
}

float WaterWaves::getWaveAngle(int num) const {
    // The arguments are x then y, because the angle is measured from the y axis, as in
    // setWaveAngle. Results lie within half a turn either way: an angle of 1.5 pi comes back as
    // -0.5 pi.
    return check("getWaveAngle", num) ? std::atan2(waves[num].x, waves[num].y) : 0.0f;
}

// The wavenumber shrinks as the frequency grows, which keeps the length.
void WaterWaves::setWaveSpeed(int num, float speed) {
    if (!check("setWaveSpeed", num))
        return;
    vec4 &wave = waves[num];
    float omega = WATER_TWO_PI * speed;
    // The product of z and the wavenumber sets the length, so one falls as the other rises. From
    // the default wave, speed 2 makes z 4 pi, the ratio 0.5 and the wavenumber 0.5: the product is
    // still 2 pi and the length still 1.
    float ratio = wave.z / std::max(omega, WATER_EPSILON);
    wave.x *= ratio;
    wave.y *= ratio;
    wave.z = omega;
}

float WaterWaves::getWaveSpeed(int num) const {
    return check("getWaveSpeed", num) ? waves[num].z / (WATER_TWO_PI) : 0.0f;
}

void WaterWaves::setWaveLength(int num, float length) {
    if (!check("setWaveLength", num))
        return;
    vec4 &wave = waves[num];
    // The frequency stays, so only x and y are scaled. Going from length 1 to 4 gives a ratio of
    // 0.25, and a wavenumber of 1 becomes 0.25: 2 pi / (2 pi * 0.25) is 4.
    float current = WATER_TWO_PI / std::max(wave.z * water_wavenumber(wave), WATER_EPSILON);
    float ratio = current / std::max(length, WATER_EPSILON);
    wave.x *= ratio;
    wave.y *= ratio;
}

float WaterWaves::getWaveLength(int num) const {
    if (!check("getWaveLength", num))
        return 0.0f;
    // A wave with zero frequency or zero wavenumber reports a very large length, about 6.28
    // million, instead of dividing by zero.
    return WATER_TWO_PI / std::max(waves[num].z * water_wavenumber(waves[num]), WATER_EPSILON);
}

void WaterWaves::setWaveHeight(int num, float height) {
    if (check("setWaveHeight", num))
        waves[num].w = height;
}

float WaterWaves::getWaveHeight(int num) const {
    return check("getWaveHeight", num) ? waves[num].w : 0.0f;
}

// The farthest the waves can move the surface, reached when all the sines peak together. Absolute
// values are summed because a negative height moves the water just as far: 0.5 and -0.25 give
// 0.75, not 0.25.
float WaterWaves::getAmplitude() const {
    float sum = 0.0f;
    for (const vec4 &wave : waves)
        sum += std::fabs(wave.w);
    return sum;
}

/******************************************************************************\
 *
 * Surface
 *
\******************************************************************************/

float WaterWaves::getSurfaceHeight(float x, float y, float time) const {
    float height = 0.0f;
    // The frequency multiplies the time as well as the position, and y enters with a minus sign.
    // For a wave (0, 1, 2 pi, 0.5) at the origin and time 0.25 the phase is pi / 2, so the height
    // is 0.5.
    for (const vec4 &w : waves)
        height += w.w * std::sin(w.z * (w.x * x - w.y * y + time));
    return height;
}

vec3 WaterWaves::getSurfaceNormal(float x, float y, float time) const {
    vec3 normal(0.0f, 0.0f, 1.0f);
    for (const vec4 &w : waves) {
        // The derivative of the height along x is this slope times w.x; along y it is minus the
        // slope times w.y. The normal takes the negatives, hence the minus for x and the plus for
        // y. A change of sign in getSurfaceHeight must be made here too.
        float slope = w.w * w.z * std::cos(w.z * (w.x * x - w.y * y + time));
        normal.x -= slope * w.x;
        normal.y += slope * w.y;
    }
    return water_normalize(normal);
}

float WaterWaves::getHeight(const mat4 &iworld, const vec3 &point) const {
    vec3 local;
    mul(local, iworld, point);
    // Positive above the water and negative below it. The height is measured along the water's
    // local z axis and in local units, not along the wave's normal.
    return local.z - getSurfaceHeight(local.x, local.y, getTime());
}

vec3 WaterWaves::getNormal(const mat4 &world, const mat4 &iworld, const vec3 &point) const {
    vec3 local, normal;
    mul(local, iworld, point);
    // The waves are defined in local space, so the point goes in through the inverse transform and
    // the normal comes back through the rotation part of the world transform.
    mul3(normal, world, getSurfaceNormal(local.x, local.y, getTime()));
    return normal;
}

// The queries and the shader parameters both take their time here, which keeps what is computed in
// step with what is drawn.
float WaterWaves::getTime() {
    return RenderHost::get()->getGameTime();
}

// Planes move by the row vector times the inverse of the point transform.
vec4 WaterWaves::getViewPlane(const mat4 &world, const mat4 &imodelview) {
    vec3 n = water_normalize(world.getColumn3(2));
    // The plane runs through the object's origin at right angles to its z axis. For upright water
    // at height 5 it is (0, 0, 1, -5), and a point at height 7 gives 2, its distance above.
    vec4 plane(n, -dot(n, world.getColumn3(3))), view;
    mul(view, plane, imodelview);
    return view;
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

void WaterWaves::updateMaterials(Object *object) const {
    int active = getAmplitude() > WATER_EPSILON;
    // Both surfaces get the same wave switch, and their own number as the "surface" state. One
    // without a material is skipped, and the other is still set.
    for (int surface = 0; surface < 2; surface++) {
        Material *material = object->getMaterialInherit(surface);
        if (material == nullptr)
            continue;
        material->setPostDeferred(1);
        water_state(material, "waves", active);
        water_state(material, "surface", surface);
    }
}

void WaterWaves::setPlane(RenderState *state, const mat4 &modelview, const vec4 &plane) {
    // The modelview passed in must already hold the object's transform, since its third column is
    // used as the water's z axis in view space. The plane must be in view space too.
    vec3 normal = water_normalize(modelview.getColumn3(2));
    water_parameter(state, "s_water_normal", &normal.x, 3);
    water_parameter(state, "s_water_plane", &plane.x, 4);
}

void WaterWaves::setParameters(RenderState *state, const mat4 &modelview,
                               const vec4 &plane) const {
    // The normal set here, with the tangent and the binormal below, gives the shader the water's
    // three axes in view space.
    setPlane(state, modelview, plane);
    vec3 tangent = water_normalize(modelview.getColumn3(0));
    vec3 binormal = water_normalize(modelview.getColumn3(1));
    water_parameter(state, "s_water_tangent", &tangent.x, 3);
    water_parameter(state, "s_water_binormal", &binormal.x, 3);
    int location = state->findShaderParameter("s_water_waves");
    // The four waves go out as one array in the order they are stored, so the shader must expect
    // the same layout of components.
    if (location != -1)
        state->setShaderParameterFloatArray(location, &waves[0].x, 4, NUM_WAVES);
    float time = getTime();
    water_parameter(state, "s_water_time", &time, 1);
}

// The spacers whose bounds touch the camera's view; the nearest go to the shaders.
void WaterWaves::setSpacers(const BoundBox &world_box) const {
    Render *render = engine_globals.render;
    NodeWorld *world = NodeWorld::get();
    if (render == nullptr)
        return;
    RenderRenderer *renderer = render->getRenderer();
    BoundFrustum frustum(renderer->getFrustum(), renderer->getModelview());
    Vector<Node *> found, visible;
    // With no world the list stays empty, and the rest still runs, so the shaders are also given a
    // selection made from no spacers.
    if (world != nullptr)
        world->getIntersectionNodes(world_box, Node::WORLD_SPACER, found);
    for (Node *node : found) {
        const BoundSphere &bs = node->getWorldBoundSphere();
        // The box search ignores the camera. This test drops spacers whose bounding sphere is out
        // of view, so they don't take places from visible ones in the selection.
        if (frustum.inside(bs.getCenter(), bs.getRadius()))
            visible.append(node);
    }
    WorldSpacers spacers;
    const vec4 &camera = renderer->getCameraPosition();
    spacers.select(visible, spacer_mask, vec3(camera.x, camera.y, camera.z));
    spacers.setParameters(render->getState(), renderer->getModelview());
}

/******************************************************************************\
 *
 * Files and states
 *
\******************************************************************************/

int WaterWaves::loadWorld(const Xml *xml) {
    int mask = spacer_mask;
    vec4 read[NUM_WAVES];
    objectXmlInt(xml, "spacer_mask", mask);
    for (int i = 0; i < NUM_WAVES; i++) {
        // Starting from the present wave means a key that is missing or has too few numbers keeps
        // it.
        read[i] = waves[i];
        objectXmlVector(xml, water_wave_keys[i], read[i]);
        if (!water_finite(read[i])) {
            Log::error("%s::loadWorld(): bad %s\n", owner, water_wave_keys[i]);
            return 0;
        }
    }
    // Nothing is stored until every wave has passed, so a bad last wave leaves the mask and the
    // first three as they were.
    spacer_mask = mask;
    for (int i = 0; i < NUM_WAVES; i++)
        waves[i] = read[i];
    return 1;
}

void WaterWaves::saveWorld(Xml *xml) const {
    if (spacer_mask != 1)
        xml->addChild("spacer_mask")->setIntData(spacer_mask);
    // All the waves are written, even default ones, because a missing key would keep whatever wave
    // the loading object has.
    for (int i = 0; i < NUM_WAVES; i++)
        xml->addChild(water_wave_keys[i])->setFloatArrayData(&waves[i].x, 4);
}

void WaterWaves::saveState(StateWriter &out) const {
    // The mask comes first, then the waves, without a count or names. restoreState depends on this
    // order, and another NUM_WAVES would shift all that follows in the stream.
    out.i32(spacer_mask);
    for (const vec4 &wave : waves)
        out.v4(wave);
}

int WaterWaves::restoreState(StateReader &in) {
    int mask = 0;
    vec4 read[NUM_WAVES];
    in.i32(mask);
    for (vec4 &wave : read)
        in.v4(wave);
    // Tested before the values are looked at, since after a failed read they may not come from the
    // stream.
    if (!in.ok) {
        Log::error("%s::restoreState(): unexpected end of stream\n", owner);
        return 0;
    }
    for (const vec4 &wave : read) {
        if (!water_finite(wave)) {
            Log::error("%s::restoreState(): bad wave\n", owner);
            return 0;
        }
    }
    spacer_mask = mask;
    for (int i = 0; i < NUM_WAVES; i++)
        waves[i] = read[i];
    return 1;
}
