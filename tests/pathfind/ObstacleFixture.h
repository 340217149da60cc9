/* What the obstacle tests share: an obstacle of each kind made from three sizes, placements
 * without scale, the exact inside test of a grown obstacle, and the numpy and shapely oracles of
 * tests/pathfind/scripts.
 */

#pragma once

#include "math/Transform.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/ObstacleCapsule.h"
#include "pathfind/ObstacleSphere.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Sizes of an obstacle: the three sides of a box, or a radius a (and a capsule's height b).
struct ObstacleSizes {
    float a, b, c;
};

inline std::unique_ptr<Obstacle> makeObstacle(int type, const ObstacleSizes &s) {
    switch (type) {
    case Node::OBSTACLE_BOX:
        return std::make_unique<ObstacleBox>(vec3(s.a, s.b, s.c));
    case Node::OBSTACLE_SPHERE:
        return std::make_unique<ObstacleSphere>(s.a);
    default:
        return std::make_unique<ObstacleCapsule>(s.a, s.b);
    }
}

// The largest agent radius the random cases sweep with.
constexpr float OBSTACLE_MAX_RADIUS = 0.5f;

inline const int OBSTACLE_TYPES[] = {Node::OBSTACLE_BOX, Node::OBSTACLE_SPHERE,
                                     Node::OBSTACLE_CAPSULE};

// An obstacle with its world transform: a rotation about an axis, then a translation.
struct ObstaclePlacement {
    ObstacleSizes sizes;
    vec3 axis;
    float angle;
    vec3 position;

    mat4 transform() const { return translate(position) * rotate(axis, angle); }
};

inline const ObstaclePlacement OBSTACLE_PLACEMENTS[] = {
    {{1.0f, 2.0f, 1.5f}, vec3(0.0f, 0.0f, 1.0f), 0.0f, vec3(0.0f)},
    {{0.7f, 3.0f, 0.4f}, vec3(1.0f, 2.0f, -0.5f), 35.0f, vec3(2.0f, -1.0f, 4.0f)},
    {{2.5f, 0.5f, 4.0f}, vec3(-0.3f, 0.2f, 1.0f), 120.0f, vec3(-6.0f, 3.0f, 0.5f)},
};

// The grown obstacle's distance from its local origin that matters to each kind: half the box
// per axis plus the radius, the ball's radius, the capsule's radius about its axis segment.
inline vec3 grownHalfSize(const ObstacleBox &box, float radius) {
    return box.getSize() * 0.5f + vec3(radius);
}

// Whether the local point lies in the obstacle grown by radius, widened by offset (which may be
// negative), from the obstacle's sizes alone.
inline bool insideGrown(const Obstacle &obstacle, const vec3 &p, float radius, float offset) {
    switch (obstacle.getType()) {
    case Node::OBSTACLE_BOX: {
        vec3 e = grownHalfSize(static_cast<const ObstacleBox &>(obstacle), radius) + vec3(offset);
        return std::fabs(p.x) <= e.x && std::fabs(p.y) <= e.y && std::fabs(p.z) <= e.z;
    }
    case Node::OBSTACLE_SPHERE:
        return length(p) <=
               static_cast<const ObstacleSphere &>(obstacle).getRadius() + radius + offset;
    default: {
        const ObstacleCapsule &capsule = static_cast<const ObstacleCapsule &>(obstacle);
        float h = capsule.getHeight() * 0.5f;
        vec3 q = p - vec3(0.0f, 0.0f, std::clamp(p.z, -h, h));
        return length(q) <= capsule.getRadius() + radius + offset;
    }
    }
}

// The line an oracle reads for an obstacle: its kind and its own sizes ("box sx sy sz",
// "sphere r", "capsule r height").
inline std::string oracleObstacle(const Obstacle &obstacle) {
    std::ostringstream line;
    line.precision(9);
    switch (obstacle.getType()) {
    case Node::OBSTACLE_BOX: {
        const vec3 &s = static_cast<const ObstacleBox &>(obstacle).getSize();
        line << "box " << s.x << " " << s.y << " " << s.z;
        break;
    }
    case Node::OBSTACLE_SPHERE:
        line << "sphere " << static_cast<const ObstacleSphere &>(obstacle).getRadius();
        break;
    default: {
        const ObstacleCapsule &capsule = static_cast<const ObstacleCapsule &>(obstacle);
        line << "capsule " << capsule.getRadius() << " " << capsule.getHeight();
        break;
    }
    }
    return line.str();
}

inline void oracleVector(std::ostream &out, const vec3 &v) {
    out << " " << v.x << " " << v.y << " " << v.z;
}

// Runs tests/pathfind/scripts/NAME.py with /usr/bin/python3 on the input and gives the numbers
// it prints, in order.
inline std::vector<double> runObstacleOracle(const char *name, const std::string &input) {
    ProcessOptions options;
    options.input = input;
    std::string script =
        std::string(VELORIN_SOURCE_DIR) + "/tests/pathfind/scripts/" + name + ".py";
    ProcessResult python = runProgram({"/usr/bin/python3", script}, options);
    EXPECT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    std::vector<double> numbers;
    for (double value; lines >> value;)
        numbers.push_back(value);
    return numbers;
}
