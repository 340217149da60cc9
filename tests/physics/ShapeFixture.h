/* What the shape tests share: a body that counts the notices of its shapes, a table that makes a
 * shape of every primitive kind with given sizes, the numpy oracles of tests/physics/scripts, the
 * element and state round trips, a fixture whose tests see the collider tables filled as a
 * physics scene fills them, and the expected contacts of the colliders' case tables.
 */

#pragma once

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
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
#include <utility>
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

// A shape of the kind made with the arguments, at the place, tested where it is (not continuous).
template <class Kind, class... Args>
std::unique_ptr<Kind> placedShape(const mat4 &transform, Args &&...args) {
    auto shape = std::make_unique<Kind>(std::forward<Args>(args)...);
    shape->setTransform(transform);
    shape->setContinuous(0);
    return shape;
}

// A capsule of the radius whose segment runs from end0 to end1.
inline std::unique_ptr<ShapeCapsule> capsuleBetween(const vec3 &end0, const vec3 &end1,
                                                    float radius) {
    mat4 transform;
    orthoBasis(normalize(end1 - end0), transform);
    transform.setColumn3(3, (end0 + end1) * 0.5f);
    return placedShape<ShapeCapsule>(transform, radius, length(end1 - end0));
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

// A shape's element as text, its saved state as bytes (of anything saved, bodies and nodes too),
// and the way back from both.
inline std::string elementText(const Shape &shape) {
    Xml xml("shape");
    EXPECT_TRUE(shape.saveWorld(&xml));
    return xml.getSubTree().get();
}

template <class Saved>
std::string stateBytes(const Saved &shape) {
    Buffer out;
    EXPECT_TRUE(shape.saveState(out));
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

template <class Saved>
int restoreBytes(Saved &shape, const std::string &bytes) {
    Buffer in;
    in.write(bytes.data(), 1, bytes.size());
    in.seekSet(0);
    return shape.restoreState(in);
}

inline int loadText(Shape &shape, const std::string &text) {
    Xml xml;
    EXPECT_TRUE(xml.parse(text.c_str())) << text;
    return shape.loadWorld(&xml);
}

// The tables hold every registered collide function during the test, as in a physics scene.
class CollidersTest : public ::testing::Test {
protected:
    void SetUp() override { init_colliders(); }
    void TearDown() override { clear_colliders(); }
};

inline const vec3 UNIT_X(1.0f, 0.0f, 0.0f), UNIT_Y(0.0f, 1.0f, 0.0f), UNIT_Z(0.0f, 0.0f, 1.0f);

inline void expectNearVector(const vec3 &a, const vec3 &b, float tolerance,
                             const std::string &title) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(a[i], b[i], tolerance) << title << " component " << i;
}

// What one contact must be; count 0 means none at all.
// {0} expects no contact.
struct ExpectedContact {
    int count = 0;
    vec3 point = vec3(0.0f);
    vec3 normal = vec3(0.0f);
    float time = 0.0f;
    float depth = 0.0f;
    int id = 0;
};

inline void expectContact(const Vector<ShapeContact> &contacts, int index, const ExpectedContact &e,
                          const std::string &title) {
    ASSERT_GT(contacts.size(), index) << title;
    const ShapeContact &c = contacts[index];
    expectNearVector(c.point, e.point, 1e-5f, title + " point");
    expectNearVector(c.normal, e.normal, 1e-5f, title + " normal");
    EXPECT_NEAR(c.time, e.time, 1e-6f) << title;
    EXPECT_NEAR(c.depth, e.depth, 1e-5f) << title;
    EXPECT_EQ(c.id, e.id) << title;
}

// The list holds the expected contact alone, or nothing when its count is 0.
inline void expectOnly(const Vector<ShapeContact> &contacts, const ExpectedContact &e,
                       const std::string &title) {
    ASSERT_EQ(contacts.size(), e.count) << title;
    if (e.count)
        expectContact(contacts, 0, e, title);
}
