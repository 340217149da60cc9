/* What the convex shape tests share: hulls of boxes, of n-sided prisms (a cylinder's stand-in)
 * and of random clouds, placed where a test wants them, and the face of a hull whose outward
 * normal is given (hull builders choose their own face order).
 */

#pragma once

#include "physics/collision/ShapeConvex.h"
#include "tests/physics/ShapeFixture.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// The hull of the points at the place (not continuous), built without thinning.
inline std::unique_ptr<ShapeConvex> hullOf(const std::vector<vec3> &points, const mat4 &transform) {
    auto hull = std::make_unique<ShapeConvex>();
    EXPECT_EQ(hull->setVertex(points.data(), int(points.size()), 0.0f), 1);
    hull->setTransform(transform);
    hull->setContinuous(0);
    return hull;
}

// The corners of a box of the sizes centred on the origin.
inline std::vector<vec3> boxPoints(const vec3 &size) {
    std::vector<vec3> points;
    for (int i = 0; i < 8; i++)
        points.push_back(vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f) *
                         size);
    return points;
}

// A prism of n sides around the z axis, of the radius and height, centred on the origin.
inline std::vector<vec3> prismPoints(int sides, float radius, float height) {
    std::vector<vec3> points;
    for (int k = 0; k < sides; k++) {
        float angle = 6.2831853f * float(k) / float(sides);
        for (float z : {-0.5f * height, 0.5f * height})
            points.push_back(vec3(radius * std::cos(angle), radius * std::sin(angle), z));
    }
    return points;
}

// Points scattered in a ball of the radius, a third of them on its sphere.
inline std::vector<vec3> cloudPoints(std::mt19937 &random, int num, float radius) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<vec3> points;
    while (int(points.size()) < num) {
        vec3 p(unit(random), unit(random), unit(random));
        float l = length(p);
        if (l > 1.0f || l < 0.1f)
            continue;
        points.push_back(points.size() % 3 == 0 ? p * (radius / l) : p * radius);
    }
    return points;
}

// The face whose world normal lies along the direction, -1 when none does.
inline int faceAlong(const ShapeConvex &hull, const vec3 &normal) {
    for (int f = 0; f < hull.getNumFaces(); f++) {
        if (dot(vec3(hull.getWorldPlane(f)), normal) > 0.9999f)
            return f;
    }
    return -1;
}
