/* What the shape tests share: a body that counts the notices of its shapes, a test kind with the
 * convex hull's type id (which has no shape class of its own yet), a table that makes a shape of
 * every primitive kind with given sizes, the numpy oracles of tests/physics/scripts, and a fixture
 * whose tests see the collider tables filled as a physics scene fills them.
 */

#pragma once

#include "physics/Body.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A body that only keeps its shapes and counts what they tell it.
class CountingBody : public Body {
public:
    CountingBody() : Body(BODY_DUMMY) {}

    Body *clone(Object *) const override { return nullptr; }
    void update_shapes() override { shapes_changes++; }
    void update_bounds() override {
        Body::update_bounds();
        bounds_changes++;
    }

    int shapes_changes = 0;
    int bounds_changes = 0;
};

// A shape of type 4 for the collider tables: a point at its translation.
class ShapeTestConvex : public Shape {
public:
    ShapeTestConvex() : Shape(SHAPE_CONVEX) {}

    vec3 getArea() const override { return vec3(0.0f); }
    float getVolume() const override { return 0.0f; }
    mat3 getInertia() const override { return mat3(); }
    vec3 getCenterOfMass() const override { return vec3(0.0f); }
    void renderVisualizer(const vec4 &) const override {}

protected:
    float getReach(const vec3 &) const override { return 0.0f; }
};

// Sizes of a primitive: the radius and height of a sphere, capsule or cylinder (the sphere uses
// the radius only), or the three sides of a box.
struct ShapeSizes {
    float a, b, c;
};

inline std::unique_ptr<Shape> makePrimitive(int type, const ShapeSizes &s) {
    switch (type) {
    case Shape::SHAPE_SPHERE:
        return std::make_unique<ShapeSphere>(s.a);
    case Shape::SHAPE_CAPSULE:
        return std::make_unique<ShapeCapsule>(s.a, s.b);
    case Shape::SHAPE_CYLINDER:
        return std::make_unique<ShapeCylinder>(s.a, s.b);
    default:
        return std::make_unique<ShapeBox>(vec3(s.a, s.b, s.c));
    }
}

inline const int PRIMITIVE_TYPES[] = {Shape::SHAPE_SPHERE, Shape::SHAPE_CAPSULE,
                                      Shape::SHAPE_CYLINDER, Shape::SHAPE_BOX};

// Runs tests/physics/scripts/NAME.py with /usr/bin/python3 on the input and gives the numbers it
// prints, in order.
inline std::vector<double> runShapeOracle(const char *name, const std::string &input) {
    ProcessOptions options;
    options.input = input;
    std::string script = std::string(VELORIN_SOURCE_DIR) + "/tests/physics/scripts/" + name + ".py";
    ProcessResult python = runProgram({"/usr/bin/python3", script}, options);
    EXPECT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    std::vector<double> numbers;
    for (double value; lines >> value;)
        numbers.push_back(value);
    return numbers;
}

// The tables hold every registered collide function during the test, as in a physics scene.
class CollidersTest : public ::testing::Test {
protected:
    void SetUp() override { init_colliders(); }
    void TearDown() override { clear_colliders(); }
};

inline void expectNearVector(const vec3 &a, const vec3 &b, float tolerance,
                             const std::string &title) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(a[i], b[i], tolerance) << title << " component " << i;
}
