#include "pathfind/ObstacleSphere.h"

#include "corelib/Factory.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <cmath>

namespace {

FactoryCreator<Node, ObstacleSphere> obstacle_sphere_creator(Node::OBSTACLE_SPHERE);

const Obstacle::SizeKey SPHERE_KEYS[] = {{"radius", 1}};

} // namespace

ObstacleSphere::ObstacleSphere() : ObstacleSphere(1.0f) {}

ObstacleSphere::ObstacleSphere(float radius) : Obstacle(OBSTACLE_SPHERE) {
    setRadius(radius);
}

void ObstacleSphere::setRadius(float value) {
    radius = clamp_size(value, radius);
    bound_box.set(vec3(-radius), vec3(radius));
    bound_sphere.set(vec3(0.0f), radius);
    bounds_changed();
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

// A segment shorter than 1e-3 never hits, even from inside; a start inside is the hit.
int ObstacleSphere::getIntersection(const vec3 &p0, const vec3 &p1, float agent,
                                    vec3 *point) const {
    vec3 d = p1 - p0;
    float dd = length2(d);
    if (dd < 1e-6f)
        return 0;
    float r = radius + agent;
    float pp = length2(p0);
    if (pp <= r * r) {
        if (point != nullptr)
            *point = p0;
        return 1;
    }
    float b = dot(p0, d);
    float discriminant = b * b - dd * (pp - r * r);
    if (discriminant < 1e-6f)
        return 0;
    float t = -(b + std::sqrt(discriminant)) / dd;
    if (t <= 0.0f || t >= 1.0f)
        return 0;
    if (point != nullptr)
        *point = p0 + d * t;
    return 1;
}

// In world space: the circle's centre is the node's translation moved onto the plane.
int ObstacleSphere::getOutline(const vec4 &plane, const vec3 &, const vec3 &to, float agent,
                               Vector<vec3> &ret) const {
    ret.clear();
    vec3 center = getWorldTransform().getColumn3(3);
    vec3 n(plane);
    float r = radius + agent;
    float distance = dot(n, center) + plane.w;
    float rho2 = r * r - distance * distance;
    if (rho2 < 1e-6f)
        return 0;
    vec3 toward = to - center;
    if (length2(toward) < 1e-6f)
        return 0;
    ring_circle(center - n * distance, n, toward, std::sqrt(rho2), ret);
    return 1;
}

/******************************************************************************\
*
* Drawing, copies, elements and states
*
\******************************************************************************/

void ObstacleSphere::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidSphere(radius, getWorldTransform(), vec4(1.0f, 0.0f, 0.0f, 0.25f));
}

Node *ObstacleSphere::clone() const {
    ObstacleSphere *sphere = new ObstacleSphere(radius);
    sphere->obstacle_mask = obstacle_mask;
    copy(sphere);
    return sphere;
}

int ObstacleSphere::loadWorld(const Xml *xml) {
    float r = radius;
    if (!load_obstacle(xml, "ObstacleSphere::loadWorld", SPHERE_KEYS, 1, &r))
        return 0;
    setRadius(r);
    return Node::loadWorld(xml);
}

int ObstacleSphere::saveWorld(Xml *xml) const {
    save_obstacle(xml, SPHERE_KEYS, 1, &radius);
    return Node::saveWorld(xml);
}

int ObstacleSphere::saveState(Stream &stream) const {
    return save_obstacle(stream, &radius, 1) && Node::saveState(stream);
}

int ObstacleSphere::restoreState(Stream &stream) {
    float r = 0.0f;
    if (!restore_obstacle(stream, "ObstacleSphere::restoreState", &r, 1))
        return 0;
    setRadius(r);
    return Node::restoreState(stream);
}
