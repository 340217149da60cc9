#include "pathfind/Obstacle.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"

#include <algorithm>
#include <cmath>

namespace {

// The most floats a size key holds (the box's three sides).
constexpr int OBSTACLE_KEY_MAX = 3;

int obstacle_all_finite(const float *values, int num) {
    return std::all_of(values, values + num, [](float value) { return std::isfinite(value); });
}

// The ring's points carry 0 in their fourth lane.
vec3 obstacle_point(const vec3 &p) {
    return vec3(p.x, p.y, p.z);
}

} // namespace

void Obstacle::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

float Obstacle::clamp_size(float value, float current) {
    if (!std::isfinite(value))
        return current;
    // -0 is stored as 0.
    return value > 0.0f ? std::min(value, NODE_BOX_SIZE_MAX) : 0.0f;
}

/******************************************************************************\
*
* Outlines
*
\******************************************************************************/

void Obstacle::ring_around(const vec3 *q, int num, const vec3 &a, const vec3 &b,
                           Vector<vec3> &ret) {
    float best = 1e9f;
    int k = -1;
    vec3 nearest = a;
    for (int i = 0; i < num; i++) {
        vec3 u, v;
        getClosestPointsOnSegments(a, b, q[i], q[(i + 1) % num], u, v);
        float distance2 = length2(u - v);
        if (distance2 < best) {
            best = distance2;
            k = i;
            nearest = u;
        }
    }
    ret.append(obstacle_point(nearest));
    // With no edge nearer than the first guess (or distances that are not finite) k stays -1
    // and the corners run from the first.
    for (int i = 1; i <= num; i++)
        ret.append(obstacle_point(q[(k + i + num) % num]));
    ret.append(obstacle_point(nearest));
}

void Obstacle::ring_circle(const vec3 &c, const vec3 &n, const vec3 &toward, float rho,
                           Vector<vec3> &ret) {
    float r = rho * 1.05f;
    vec3 u1 = normalize(cross(n, toward)) * r;
    vec3 u2 = normalize(cross(u1, n)) * r;
    // An octagon with a point on the side of toward, where the ring begins and ends.
    const vec3 corners[10] = {
        c + u2 * 1.07f,     c + u2 + u1 * 0.4f, c + u1 + u2 * 0.4f, c + u1 - u2 * 0.4f,
        c - u2 + u1 * 0.4f, c - u2 - u1 * 0.4f, c - u1 - u2 * 0.4f, c - u1 + u2 * 0.4f,
        c + u2 - u1 * 0.4f, c + u2 * 1.07f,
    };
    for (const vec3 &corner : corners)
        ret.append(obstacle_point(corner));
}

/******************************************************************************\
*
* Elements and states
*
\******************************************************************************/

int Obstacle::load_obstacle(const Xml *xml, const char *function, const SizeKey *keys, int num_keys,
                            float *values) {
    for (int k = 0; k < num_keys; values += keys[k++].num) {
        if (!xml->isChild(keys[k].name))
            continue;
        float read[OBSTACLE_KEY_MAX];
        if (!xml->getChild(keys[k].name)->getFloatArrayData(read, keys[k].num) ||
            !obstacle_all_finite(read, keys[k].num)) {
            Log::error("%s(): bad %s\n", function, keys[k].name);
            return 0;
        }
        std::copy(read, read + keys[k].num, values);
    }
    if (xml->isChild("obstacle_mask"))
        obstacle_mask = xml->getChild("obstacle_mask")->getIntData();
    return 1;
}

void Obstacle::save_obstacle(Xml *xml, const SizeKey *keys, int num_keys,
                             const float *values) const {
    for (int k = 0; k < num_keys; values += keys[k++].num) {
        if (keys[k].num == 1)
            xml->addChild(keys[k].name)->setFloatData(values[0]);
        else
            xml->addChild(keys[k].name)->setFloatArrayData(values, keys[k].num);
    }
    if (obstacle_mask != 1)
        xml->addChild("obstacle_mask")->setIntData(obstacle_mask);
}

int Obstacle::save_obstacle(Stream &stream, const float *values, int num) const {
    StateWriter out(stream);
    for (int i = 0; i < num; i++)
        out.f32(values[i]);
    out.i32(obstacle_mask);
    return out.ok;
}

int Obstacle::restore_obstacle(Stream &stream, const char *function, float *values, int num) {
    StateReader in(stream);
    float read[OBSTACLE_KEY_MAX * 2];
    int mask = 0;
    for (int i = 0; i < num; i++)
        in.f32(read[i]);
    in.i32(mask);
    if (!in.ok) {
        Log::error("%s(): unexpected end of stream\n", function);
        return 0;
    }
    if (!obstacle_all_finite(read, num)) {
        Log::error("%s(): bad size\n", function);
        return 0;
    }
    std::copy(read, read + num, values);
    obstacle_mask = mask;
    return 1;
}
