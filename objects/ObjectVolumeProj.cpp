/*
 * Draws a beam along the object's +z as a row of textured squares that turn towards the eye and
 * grow with distance. The growth factor and the slice count follow from size, radius, fov and
 * step, and both update_bounds and writeSlices walk the same series with them, so a change to one
 * walk has to be made in the other. Velocity and rotation only animate and twist the row and leave
 * the bounds alone. Drawing goes through the base class's merged path into a shared mesh, while
 * loading and restoring feed set_values, whose setters apply the clamps.
 */
#include "objects/ObjectVolumeProj.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/FastTrig.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

FactoryCreator<Node, ObjectVolumeProj> volume_proj_creator(Node::OBJECT_VOLUME_PROJ);

// Position and fade, then texture coordinate, relative distance and half size (four floats each).
const MeshDynamicAttribute volume_proj_format[] = {
    {0, MeshDynamic::TYPE_FLOAT, 4},
    {16, MeshDynamic::TYPE_FLOAT, 4},
};

constexpr float VOLUME_PROJ_DEG2RAD = 0.017453292f;

// A NaN falls to the low end.
float volume_proj_clamp(float value, float low,
                        float high = std::numeric_limits<float>::infinity()) {
    return value >= low ? std::min(value, high) : low;
}

// The element's keys, in the order of the state's values.
const char *const volume_proj_keys[6] = {"size", "radius", "fov", "step", "velocity", "rotation"};

} // namespace

ObjectVolumeProj::ObjectVolumeProj() : ObjectVolumeProj(0.01f, 1.0f, 60.0f) {}

ObjectVolumeProj::ObjectVolumeProj(float s, float r, float f) : ObjectVolume(OBJECT_VOLUME_PROJ) {
    size = volume_proj_clamp(s, 0.001f, NODE_BOX_SIZE_MAX);
    radius = volume_proj_clamp(r, 0.0f, NODE_BOX_SIZE_MAX);
    fov = volume_proj_clamp(f, 10.0f, 90.0f);
    update_bounds();
}

// The constructor takes only size, radius and fov, so the other three values are passed on through
// their setters.
Node *ObjectVolumeProj::clone() const {
    auto *proj = new ObjectVolumeProj(size, radius, fov);
    proj->setStep(step);
    proj->setVelocity(velocity);
    proj->setRotation(rotation);
    return copy(proj);
}

void ObjectVolumeProj::setSize(float s) {
    if (!node_value_check("ObjectVolumeProj::setSize", "size", s))
        return;
    size = volume_proj_clamp(s, 0.001f, NODE_BOX_SIZE_MAX);
    update_bounds();
}

void ObjectVolumeProj::setRadius(float r) {
    if (!node_value_check("ObjectVolumeProj::setRadius", "radius", r))
        return;
    radius = volume_proj_clamp(r, 0.0f, NODE_BOX_SIZE_MAX);
    update_bounds();
}

void ObjectVolumeProj::setFov(float f) {
    if (!node_value_check("ObjectVolumeProj::setFov", "fov", f))
        return;
    fov = volume_proj_clamp(f, 10.0f, 90.0f);
    update_bounds();
}

// Together with the lower limit on fov, the lower limit of 0.1 keeps the growth factor above 1, at
// least about 1.0087. The slice count divides by its logarithm and writeSlices by the factor minus
// 1.
void ObjectVolumeProj::setStep(float s) {
    if (!node_value_check("ObjectVolumeProj::setStep", "step", s))
        return;
    step = volume_proj_clamp(s, 0.1f, 1.0f);
    update_bounds();
}

void ObjectVolumeProj::setVelocity(float v) {
    if (node_value_check("ObjectVolumeProj::setVelocity", "velocity", v))
        velocity = v;
}

void ObjectVolumeProj::setRotation(float r) {
    if (node_value_check("ObjectVolumeProj::setRotation", "rotation", r))
        rotation = r;
}

// The ratio between one slice's half size and the previous one's. A slice of half size t is
// followed step x t further on, where the cone has widened by that distance times tan(fov / 2).
// With fov 90 and step 0.5 the factor is 1.5.
float ObjectVolumeProj::get_growth() const {
    return 1.0f + step * std::tan(fov * 0.5f * VOLUME_PROJ_DEG2RAD);
}

// The slices' sizes form a geometric series: n slices reach step x size x (c^n - 1) / (c - 1).
// In double precision, as radius / (step x size) may pass the float range.
int ObjectVolumeProj::getNumSlices() const {
    double c = get_growth();
    // Solves the series above for n at the distance radius. With size 1, step 0.5, factor 1.5 and
    // radius 5 it is log(6) / log(1.5) = 4.42, so 4 slices. A radius of 0 gives none.
    double n = std::log(1.0 - (1.0 - c) * (double(radius) / step) / size) / std::log(c);
    // The comparison is made in double precision before the cast, so a count too large for an int
    // becomes MAX_SLICES.
    return n < double(MAX_SLICES) ? int(n) : MAX_SLICES;
}

void ObjectVolumeProj::update_bounds() {
    // A beam with no slices still gets this box around its origin.
    bound_box.set(vec3(-size), vec3(size));
    float c = get_growth();
    float a = size, s = 0.0f;
    for (int k = getNumSlices(); k > 0; k--) {
        // Each pass adds a cube around the place a slice reaches at the end of its phase, which is
        // where writeSlices puts it for p = 1. With size 1, step 0.5 and factor 1.5, the first
        // cube has s = 0.5 and h = 1.5 and spans z from -1 to 2.
        s += a * step;
        float h = a * c;
        // A beam near the float range would grow the box to infinities whose centre is NaN.
        if (!std::isfinite(s + h))
            break;
        bound_box.expand(vec3(-h, -h, s - h));
        bound_box.expand(vec3(h, h, s + h));
        if (s + h > radius)
            break;
        a = h;
    }
    bound_sphere.set(bound_box);
    update_spatial();
}

void ObjectVolumeProj::update_transform() {
    update_sectors_sphere();
    update_triggers_sphere();
}

RenderSurface *ObjectVolumeProj::render(int pass, RenderSurface *surface) {
    return render_merged(pass, surface, "object_volume_proj", volume_proj_format, 2);
}

void ObjectVolumeProj::writeSlices(MeshDynamic *mesh) {
    float fade = get_fade();
    if (fade < 1e-6f)
        return;
    const int n = getNumSlices();
    const float c = get_growth();
    mat4 modelview;
    mul(modelview, engine_globals.render->getRenderer()->getModelview(), getWorldTransform());
    const vec3 origin = modelview.getColumn3(3);
    const vec3 z = normalize(modelview.getColumn3(2));
    // The phase moves every slice towards the next one's place; at 1 the stack looks as at 0.
    float p = 0.0f;
    if (n > 0) {
        // The phase advances by velocity / n per unit of game time, so with 4 slices and velocity
        // 1 a slice takes 4 units to reach the next place. Subtracting the floor also suits a
        // negative velocity: -0.25 becomes 0.75.
        float cycles = RenderHost::get()->getGameTime() * velocity / float(n);
        // A huge velocity passes the float range, whose phase would be NaN.
        p = std::isfinite(cycles) ? cycles - std::floor(cycles) : 0.0f;
    }
    // g is the share of the way to the next slice, 0 at p = 0 and 1 at p = 1, and gc works out as
    // c to the power p. Distance and size therefore follow the same cone between slices: with c =
    // 1.5 and p = 0.5, g is 0.449 and gc is 1.225.
    const float g = (std::pow(c, p) - 1.0f) / (c - 1.0f);
    const float gc = c * g + 1.0f - g;
    const float fade2 = fade * fade;
    const int before = mesh->getNumIndices() / 3;
    float t = size, s = 0.0f;
    for (int k = 0; k < n; k++) {
        float d = g * step * t + s;
        float v = gc * t;
        // The slice's far reach as a fraction of the radius. A radius of 0 gives no slices, so the
        // division is not reached with it.
        float e = std::clamp((d + v) / radius, 0.0f, 1.0f);
        vec3 q = origin + z * d;
        // The eye is the origin, so q is also the view ray to the slice's centre. Both axes are
        // perpendicular to it, which turns the square to the eye, and a is perpendicular to the
        // beam as well.
        vec3 a = normalize(cross(q, z));
        vec3 b = normalize(cross(a, q));
        float sn, cs;
        // The rotation is spread over the row: with 90 degrees and 4 slices, slice 2 at phase 0.5
        // is turned by 56.25. At p = 1 a slice has the angle the next one has at p = 0, so the
        // motion does not jump.
        fast_sincos((float(k) + p) * rotation * VOLUME_PROJ_DEG2RAD / float(n), sn, cs);
        const vec3 u1 = a - b, u2 = a + b;
        // Without rotation these are q plus or minus a and b, each times v: a square of half side
        // v.
        const vec3 corners[4] = {q + (u2 * sn - u1 * cs) * v, q - (u1 * sn + u2 * cs) * v,
                                 q + (u1 * cs - u2 * sn) * v, q + (u1 * sn + u2 * cs) * v};
        const float texcoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
        int base = mesh->getNumVertex();
        for (int index : {base, base + 1, base + 2, base + 2, base + 3, base})
            mesh->addIndex(index);
        for (int i = 0; i < 4; i++) {
            mesh->addVertexFloat(0, corners[i].x, corners[i].y, corners[i].z, fade2);
            mesh->setVertexFloat(1, texcoords[i][0], texcoords[i][1], e, v);
        }
        // The distance grows by the current slice's size, so it must be advanced before t is.
        s += t * step;
        t *= c;
        // May stop before n. In the example of 4 slices with radius 5, t + s is 2, 3.5 and then
        // 5.75, so 3 are drawn, while phase and rotation still divide by 4.
        if (t + s > radius)
            break;
    }
    num_triangles = mesh->getNumIndices() / 3 - before;
}

// The order of the values is that of volume_proj_keys, and of both the saved state and the world
// element. Callers check beforehand that all are finite, since a setter that refuses a value would
// leave a partly applied set.
void ObjectVolumeProj::set_values(const float (&values)[6]) {
    setSize(values[0]);
    setRadius(values[1]);
    setFov(values[2]);
    setStep(values[3]);
    setVelocity(values[4]);
    setRotation(values[5]);
}

// Keys that are absent keep the current values, and nothing is applied until every value present
// has been checked.
int ObjectVolumeProj::loadWorld(const Xml *xml) {
    float values[6] = {size, radius, fov, step, velocity, rotation};
    for (int i = 0; i < 6; i++) {
        if (!xml->isChild(volume_proj_keys[i]))
            continue;
        values[i] = xml->getChild(volume_proj_keys[i])->getFloatData();
        if (!std::isfinite(values[i])) {
            Log::error("ObjectVolumeProj::loadWorld(): bad %s\n", volume_proj_keys[i]);
            return 0;
        }
    }
    set_values(values);
    return Object::loadWorld(xml);
}

int ObjectVolumeProj::saveWorld(Xml *xml) const {
    const float values[6] = {size, radius, fov, step, velocity, rotation};
    for (int i = 0; i < 6; i++)
        xml->addChild(volume_proj_keys[i])->setFloatData(values[i]);
    return Object::saveWorld(xml);
}

int ObjectVolumeProj::saveState(Stream &stream) const {
    StateWriter out(stream);
    for (float value : {size, radius, fov, step, velocity, rotation})
        out.f32(value);
    if (!out.ok) {
        Log::error("ObjectVolumeProj::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// As in saveState, six floats in the same order come before the base class's state. They are
// collected and checked first, so a failure here changes none of the fields.
int ObjectVolumeProj::restoreState(Stream &stream) {
    StateReader in(stream);
    float values[6] = {};
    for (float &value : values)
        in.f32(value);
    if (!in.ok) {
        Log::error("ObjectVolumeProj::restoreState(): unexpected end of stream\n");
        return 0;
    }
    for (float value : values) {
        if (!std::isfinite(value)) {
            Log::error("ObjectVolumeProj::restoreState(): bad value\n");
            return 0;
        }
    }
    set_values(values);
    return Object::restoreState(stream);
}
