/*
 * Draws an ellipsoid as a shared unit sphere, with the real shape reaching the shader through
 * parameters. Each change of the semi-axes ends in apply_radius, which clamps them and rebuilds
 * both bounds, so the three stay in step. A draw binds the surface's shader, tests the camera
 * against the ellipsoid, sends the parameters and draws the mesh. Files and states hold the radius
 * ahead of the Object data.
 */
#include "objects/ObjectVolumeSphere.h"
#include "objects/RenderSurface.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"
#include "world/NodeWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

FactoryCreator<Node, ObjectVolumeSphere> volume_sphere_creator(Node::OBJECT_VOLUME_SPHERE);

const MeshDynamicAttribute volume_sphere_format[] = {{0, MeshDynamic::TYPE_FLOAT, 3}};

// What divides by a semi-axis uses at least this.
constexpr float VOLUME_SPHERE_MIN_RADIUS = 1e-6f;

// Rings run from pole to pole, each a closed loop whose first and last vertex coincide.
ObjectVolumeSphere::UnitSphere volume_sphere_build() {
    constexpr float pi = std::numbers::pi_v<float>;
    ObjectVolumeSphere::UnitSphere sphere;
    // Band d joins ring d to ring d + 1, and a cell has the corners l, l + 1, l + 33 and l + 34.
    // The lower edge of band 0 and the upper edge of band 15 shrink to a pole, so the triangle on
    // that edge is left out. The highest index, 33 x 15 + 31 + 34 = 560, is the last of the 561
    // vertices.
    for (int d = 0; d < 16; d++) {
        for (int j = 0; j < 32; j++) {
            int l = 33 * d + j;
            if (d > 0) {
                for (int index : {l + 33, l + 1, l})
                    sphere.indices.append((unsigned short)index);
            }
            if (d < 15) {
                for (int index : {l + 1, l + 33, l + 34})
                    sphere.indices.append((unsigned short)index);
            }
        }
    }
    for (int i = 0; i <= 16; i++) {
        // Latitude runs from -pi / 2 at ring 0 through 0 at ring 8 to pi / 2 at ring 16.
        float a = float(i) * 0.0625f * pi - pi * 0.5f;
        for (int j = 0; j <= 32; j++) {
            float b = float(j) * 0.03125f * 2.0f * pi - pi * 0.5f;
            for (float value : {std::cos(b) * std::cos(a), -std::sin(b) * std::cos(a), std::sin(a)})
                sphere.positions.append(value);
        }
    }
    return sphere;
}

} // namespace

ObjectVolumeSphere::ObjectVolumeSphere() : ObjectVolumeSphere(vec3(1.0f)) {}

ObjectVolumeSphere::ObjectVolumeSphere(const vec3 &r) : ObjectVolume(OBJECT_VOLUME_SPHERE) {
    apply_radius(r);
}

Node *ObjectVolumeSphere::clone() const {
    return copy(new ObjectVolumeSphere(radius));
}

void ObjectVolumeSphere::setRadius(const vec3 &r) {
    if (node_box_size_check("ObjectVolumeSphere::setRadius", "radius", r))
        apply_radius(r);
}

// The constructors clamp what they are given rather than refuse it.
void ObjectVolumeSphere::apply_radius(const vec3 &r) {
    // The bounds come from the clamped value, not from r: semi-axes (1, 2, 3) give a sphere of
    // radius 3.
    radius = node_box_size_clamp(r);
    bound_box.set(-radius, radius);
    bound_sphere.set(vec3(0.0f), std::max({radius.x, radius.y, radius.z}));
    update_spatial();
}

// Rejection from the cube keeps the points uniform in the ball.
int ObjectVolumeSphere::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int) {
    vec3 p;
    do {
        for (int i = 0; i < 3; i++)
            p[i] = NodeWorld::randomFloat(-1.0f, 1.0f);
    } while (dot(p, p) >= 1.0f);
    // Scaling each axis by a constant keeps the density even, so the ellipsoid is filled uniformly
    // too.
    point = vec3(p.x * radius.x, p.y * radius.y, p.z * radius.z);
    normal = vec3(0.0f);
    velocity = vec3(0.0f);
    return 1;
}

int ObjectVolumeSphere::isInside(const vec3 &point, float znear) const {
    vec3 r = max(radius, vec3(VOLUME_SPHERE_MIN_RADIUS));
    vec3 q(point.x / r.x, point.y / r.y, point.z / r.z);
    // With semi-axes (2, 1, 1) and znear 0.1 the limit is 0.4 / 1 + 1 = 1.4: a camera at x = 2.5
    // gives length 1.25 and is inside, one at x = 3 gives 1.5 and is outside.
    return length(q) < znear * 4.0f / std::min({r.x, r.y, r.z}) + 1.0f;
}

const ObjectVolumeSphere::UnitSphere &ObjectVolumeSphere::getUnitSphere() {
    static const UnitSphere sphere = volume_sphere_build();
    return sphere;
}

RenderSurface *ObjectVolumeSphere::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    MeshDynamic *m = render != nullptr
                         ? shared_mesh("object_volume_sphere", 0, volume_sphere_format, 1)
                         : nullptr;
    if (m == nullptr)
        return surface->next;
    float fade = get_fade();
    if (fade < 1e-6f)
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    RenderState *state = render->getState();
    // Read before the inside case changes them and put back after the draw, so later surfaces do
    // not inherit its settings.
    int depth_func = state->getDepthFunc();
    int front_face = state->getFrontFace();
    vec3 camera = getIWorldTransform() * vec3(renderer->getCameraPosition());
    float w = 1.0f;
    if (isInside(camera, renderer->getZNear())) {
        // The back faces can lie behind scene geometry, where an ordinary depth test would drop
        // them.
        if (pass != Material::PASS_WIREFRAME)
            state->setDepthFunc(RenderState::DEPTH_ALWAYS);
        state->setFrontFace(RenderState::FRONT_INVERT);
        w = 0.0f;
    }
    set_parameters(camera, w, fade);

    // Every sphere volume draws the one unit sphere, built at the first draw.
    if (m->getNumVertex() == 0) {
        const UnitSphere &sphere = getUnitSphere();
        m->clearIndices();
        m->addVertexArray(sphere.positions.get(), sphere.positions.size() / 3);
        for (unsigned short index : sphere.indices)
            m->addIndex(index);
    }
    draw(m);
    state->setDepthFunc(depth_func);
    state->setFrontFace(front_face);
    return surface->next;
}

void ObjectVolumeSphere::set_parameters(const vec3 &camera, float w, float fade) const {
    RenderState *state = engine_globals.render->getState();
    set_parameter(state, "s_volume_radius", &radius.x, 3);
    const vec4 position(camera, w);
    set_parameter(state, "s_volume_icamera_position", &position.x, 4);
    // The ellipsoid's equation multiplied through by 2 * x2 * y2 * z2, so nothing is divided and a
    // zero semi-axis gives no infinity. Semi-axes (1, 2, 3) give (72, 18, 8, -72), and the surface
    // point (0, 2, 0) yields 18 x 4 - 72 = 0.
    float x2 = radius.x * radius.x, y2 = radius.y * radius.y, z2 = radius.z * radius.z;
    const vec4 intersection(2.0f * y2 * z2, 2.0f * x2 * z2, 2.0f * x2 * y2, -2.0f * x2 * y2 * z2);
    set_parameter(state, "s_volume_intersection", &intersection.x, 4);
    const vec4 plane(0.0f, 0.0f, 1.0f, radius.z);
    set_parameter(state, "s_volume_plane", &plane.x, 4);
    float fade2 = fade * fade;
    set_parameter(state, "s_volume_fade", &fade2, 1);
    state->flushShader();
}

int ObjectVolumeSphere::loadWorld(const Xml *xml) {
    vec3 r = radius;
    // A missing radius keeps the current one. The finite check is made here because setRadius
    // returns nothing, so its refusal could not fail the load.
    if (xml->isChild("radius") &&
        (!xml->getChild("radius")->getFloatArrayData(&r.x, 3) || !node_box_size_is_finite(r))) {
        Log::error("ObjectVolumeSphere::loadWorld(): bad radius\n");
        return 0;
    }
    setRadius(r);
    return Object::loadWorld(xml);
}

int ObjectVolumeSphere::saveWorld(Xml *xml) const {
    xml->addChild("radius")->setFloatArrayData(&radius.x, 3);
    return Object::saveWorld(xml);
}

int ObjectVolumeSphere::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(radius);
    if (!out.ok) {
        Log::error("ObjectVolumeSphere::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectVolumeSphere::restoreState(Stream &stream) {
    // Reads in the order saveState writes: the radius, then the Object data. A failed read or
    // check leaves the old radius in place.
    StateReader in(stream);
    vec3 r;
    in.v3(r);
    if (!in.ok) {
        Log::error("ObjectVolumeSphere::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!node_box_size_is_finite(r)) {
        Log::error("ObjectVolumeSphere::restoreState(): bad radius\n");
        return 0;
    }
    setRadius(r);
    return Object::restoreState(stream);
}
