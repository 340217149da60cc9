#include "pathfind/ObstacleBox.h"

#include "corelib/Factory.h"
#include "math/PlanarHull.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "world/NodeBoxSize.h"

#include <cmath>

namespace {

FactoryCreator<Node, ObstacleBox> obstacle_box_creator(Node::OBSTACLE_BOX);

const Obstacle::SizeKey BOX_KEYS[] = {{"size", 3}};

// The twelve edges by their corners; corner i lies at +x with bit 0 of i, +y with bit 1 and +z
// with bit 2. The order fixes the order of the crossings handed to the hull.
constexpr int BOX_EDGES[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                  {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};

} // namespace

ObstacleBox::ObstacleBox() : ObstacleBox(vec3(1.0f)) {}

ObstacleBox::ObstacleBox(const vec3 &size) : Obstacle(OBSTACLE_BOX) {
    setSize(size);
}

void ObstacleBox::setSize(const vec3 &s) {
    for (int i = 0; i < 3; i++)
        size[i] = clamp_size(s[i], size[i]);
    bound_box.set(size * -0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
    bounds_changed();
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

int ObstacleBox::getIntersection(const vec3 &p0, const vec3 &p1, float radius, vec3 *point) const {
    vec3 e = size * 0.5f + vec3(radius);
    vec3 d = p1 - p0;
    // Outside a slab and moving away from it: never inside the box.
    for (int a = 0; a < 3; a++) {
        if (std::fabs(p0[a]) > e[a] && p0[a] * d[a] > 0.0f)
            return 0;
    }
    if (std::fabs(p0.x) <= e.x && std::fabs(p0.y) <= e.y && std::fabs(p0.z) <= e.z) {
        if (point != nullptr)
            *point = p0;
        return 1;
    }
    // The face of each slab facing the start; a zero direction on an axis gives an infinite or
    // NaN time, which no comparison accepts.
    for (int a = 0; a < 3; a++) {
        float t = (std::fabs(p0[a]) - e[a]) / std::fabs(d[a]);
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        int b = (a + 1) % 3, c = (a + 2) % 3;
        if (std::fabs(p0[b] + t * d[b]) < e[b] && std::fabs(p0[c] + t * d[c]) < e[c]) {
            if (point != nullptr)
                *point = p0 + d * t;
            return 1;
        }
    }
    return 0;
}

// The section is found in the box's frame, the ring carried back into the world.
int ObstacleBox::getOutline(const vec4 &plane, const vec3 &from, const vec3 &to, float radius,
                            Vector<vec3> &ret) const {
    ret.clear();
    vec3 e = (size * 0.5f + vec3(radius)) * 1.05f;
    const mat4 &world = getWorldTransform();
    vec4 local = plane * world;
    vec3 n(local);
    vec3 corners[8];
    float s[8];
    for (int i = 0; i < 8; i++) {
        corners[i] = vec3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z);
        s[i] = dot(n, corners[i]) + local.w;
    }
    // A corner on the plane adds no point of its own: the edges through it cross elsewhere.
    vec3 crossings[12];
    int num = 0;
    for (const auto &edge : BOX_EDGES) {
        float si = s[edge[0]], sj = s[edge[1]];
        if (si * sj < 0.0f)
            crossings[num++] = lerp(corners[edge[0]], corners[edge[1]], -si / (sj - si));
    }
    PlanarHull hull;
    hull.create(crossings, num, n);
    if (hull.vertices.size() < 3)
        return 0;
    const mat4 &iworld = getIWorldTransform();
    ring_around(hull.vertices.get(), hull.vertices.size(), iworld * from, iworld * to, ret);
    // The product carries 1 in the fourth lane; the ring's points carry 0 there.
    for (vec3 &p : ret) {
        vec3 q = world * p;
        p = vec3(q.x, q.y, q.z);
    }
    return 1;
}

/******************************************************************************\
*
* Drawing, copies, elements and states
*
\******************************************************************************/

void ObstacleBox::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(size, getWorldTransform(), vec4(1.0f, 0.0f, 0.0f, 0.25f));
}

Node *ObstacleBox::clone() const {
    ObstacleBox *box = new ObstacleBox(size);
    box->obstacle_mask = obstacle_mask;
    copy(box);
    return box;
}

int ObstacleBox::loadWorld(const Xml *xml) {
    vec3 s = size;
    if (!load_obstacle(xml, "ObstacleBox::loadWorld", BOX_KEYS, 1, &s.x))
        return 0;
    setSize(s);
    return Node::loadWorld(xml);
}

int ObstacleBox::saveWorld(Xml *xml) const {
    save_obstacle(xml, BOX_KEYS, 1, &size.x);
    return Node::saveWorld(xml);
}

int ObstacleBox::saveState(Stream &stream) const {
    return save_obstacle(stream, &size.x, 3) && Node::saveState(stream);
}

int ObstacleBox::restoreState(Stream &stream) {
    vec3 s;
    if (!restore_obstacle(stream, "ObstacleBox::restoreState", &s.x, 3))
        return 0;
    setSize(s);
    return Node::restoreState(stream);
}
