// Shape: the factory and registry, the settings with their limits, the link to a body, the
// placement and its bounds, clones, and the stand-in world query.

#include "tests/physics/ShapeFixture.h"

#include "corelib/Buffer.h"
#include "corelib/DestroyListeners.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "render/resources/Mesh.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MeshObject.h"
#include "tests/support/VisualizerScene.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

// SizesKeepTheirLimits also takes entries by index, 0 for the NaN and 1 for positive infinity, so
// the order matters there.
const float NOT_FINITE[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

// Addresses a DestroyListeners listener heard of.
std::set<const void *> destroyed_shapes;

// The listener is a plain function with no state of its own, so it reports through the set at file
// level. It keeps the address as a key and never reads the object behind it.
void hear_shape(const void *object) {
    destroyed_shapes.insert(object);
}

// Compares corner by corner within 1e-5, since transforms round. The title and the axis tell apart
// failures of tests that call this several times.
void expectBox(const BoundBox &box, const vec3 &min, const vec3 &max, const char *title) {
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(box.getMin()[i], min[i], 1e-5f) << title << " axis " << i;
        EXPECT_NEAR(box.getMax()[i], max[i], 1e-5f) << title << " axis " << i;
    }
}

TEST(Shape, FactoryByIdAndName) {
    LogRecorder log;
    for (int type : PRIMITIVE_TYPES) {
        std::unique_ptr<Shape> by_id(Shape::createShape(type));
        ASSERT_NE(by_id, nullptr) << type;
        EXPECT_EQ(by_id->getType(), type);
        std::unique_ptr<Shape> by_name(Shape::createShape(Shape::getTypeName(type)));
        ASSERT_NE(by_name, nullptr) << type;
        EXPECT_EQ(by_name->getType(), type);
        EXPECT_STREQ(by_name->getTypeName(), Shape::getTypeName(type));
    }
    EXPECT_EQ(log.errors, "");
    struct Bad {
        int type;
        const char *message;
    };
    // Ids just below zero and at 5, which getTypeName() has no name for either. Creation returns
    // null and logs the offending id.
    for (Bad bad : {Bad{-1, "Shape::createShape(): unknown shape type -1\n"},
                    Bad{5, "Shape::createShape(): unknown shape type 5\n"}}) {
        // The whole log is compared below, so the message of the previous round has to go first.
        log.clear();
        EXPECT_EQ(Shape::createShape(bad.type), nullptr);
        EXPECT_EQ(log.errors, bad.message);
    }
    // Names match exactly: a lower case first letter, a trailing space or a missing prefix each
    // make the name unknown.
    for (const char *name : {"shapeSphere", "ShapeSphere ", "Sphere", ""}) {
        log.clear();
        EXPECT_EQ(Shape::createShape(name), nullptr) << name;
        EXPECT_EQ(log.errors,
                  std::string("Shape::createShape(): unknown shape type name \"") + name + "\"\n");
    }
    EXPECT_STREQ(Shape::getTypeName(Shape::SHAPE_CONVEX), "ShapeConvex");
    EXPECT_EQ(Shape::getTypeName(5), nullptr);
}

TEST(Shape, RegistryAndReferences) {
    LogRecorder log;
    auto shape = std::make_unique<ShapeBox>(vec3(1.0f));
    const int id = shape->getID();
    EXPECT_GE(id, 0);
    EXPECT_EQ(Shape::getShape(id), shape.get());
    EXPECT_TRUE(Shape::isShape(shape.get()));
    EXPECT_TRUE(Shape::isShape(id));
    EXPECT_FALSE(Shape::isShape(static_cast<const Shape *>(nullptr)));

    // One buffer holds a reference to a live shape, the other a null one. A null reference takes
    // one byte and a live one four more, so a change of the stored format shows up in the sizes.
    Buffer live, none;
    ASSERT_TRUE(Shape::saveReference(live, shape.get()));
    ASSERT_TRUE(Shape::saveReference(none, nullptr));
    EXPECT_EQ(live.getSize(), 5);
    EXPECT_EQ(none.getSize(), 1);
    // Saving leaves each buffer positioned behind its data, so both are rewound before the
    // references are read back.
    live.seekSet(0);
    none.seekSet(0);
    EXPECT_EQ(Shape::restoreReference(none), nullptr);
    EXPECT_EQ(Shape::restoreReference(live), shape.get());

    ASSERT_TRUE(DestroyListeners::add(hear_shape));
    DestroyListeners::watch(shape.get());
    // After the reset this pointer dangles. It serves only as an address to look up in the
    // listener's set and in the registry.
    const Shape *gone = shape.get();
    shape.reset();
    DestroyListeners::unwatch(gone);
    DestroyListeners::remove(hear_shape);
    EXPECT_TRUE(destroyed_shapes.count(gone));
    EXPECT_FALSE(Shape::isShape(gone));
    EXPECT_FALSE(Shape::isShape(id));
    EXPECT_EQ(log.errors, "");
    // The first restore has read past the reference, so the buffer is rewound to read it again.
    // The stored id now belongs to no shape, and the restore gives null instead of a stale
    // pointer.
    live.seekSet(0);
    EXPECT_EQ(Shape::restoreReference(live), nullptr);
    char message[64];
    // The id appears as eight hex digits: 26 would read 0x0000001a. The text takes 50 characters
    // and its terminator, which fits the 64 bytes.
    snprintf(message, sizeof(message), "Shape::getShape(): can't find 0x%08x shape id\n", id);
    // The log was not cleared during this test, so equality also shows that the earlier isShape()
    // calls on the dead shape logged nothing.
    EXPECT_EQ(log.errors, message);
}

// Every kind starts with the base defaults and sizes of zero.
TEST(Shape, NewShapesHaveTheDefaults) {
    for (int type : PRIMITIVE_TYPES) {
        std::unique_ptr<Shape> shape(Shape::createShape(type));
        SCOPED_TRACE(shape->getTypeName());
        EXPECT_TRUE(shape->isEnabled());
        EXPECT_TRUE(shape->isContinuous());
        EXPECT_STREQ(shape->getName(), "");
        EXPECT_EQ(shape->getBody(), nullptr);
        EXPECT_EQ(shape->getIntersectionMask(), 1);
        EXPECT_EQ(shape->getCollisionMask(), 1);
        EXPECT_EQ(shape->getExclusionMask(), 0);
        EXPECT_EQ(shape->getMass(), 1.0f);
        EXPECT_EQ(shape->getFriction(), 0.5f);
        EXPECT_EQ(shape->getRestitution(), 0.5f);
        EXPECT_TRUE(compare(shape->getTransform(), mat4_identity));
        EXPECT_EQ(shape->getVelocity(), vec3(0.0f));
        EXPECT_EQ(shape->getVolume(), 0.0f);
        EXPECT_EQ(shape->getArea(), vec3(0.0f));
        // Density is mass over volume, here 1 over 0, so a new shape has no finite density until
        // it gets a size.
        EXPECT_FALSE(std::isfinite(shape->getDensity()));
    }
}

TEST(Shape, SettersKeepTheirLimits) {
    // The volume is 0.5 * 1 * 1 = 0.5, so density and mass differ by a factor of two and can't be
    // mistaken for each other: density 2 gives mass 1, and mass 3 gives density 6.
    ShapeBox box(vec3(0.5f, 1.0f, 1.0f));
    // Pointers to members let one loop run every setter. The density rows read the mass back,
    // because setting a density acts by changing the mass.
    struct Case {
        const char *title;
        void (Shape::*set)(float);
        float (Shape::*get)() const;
        float value;
        float expected;
    };
    const Case cases[] = {
        {"mass below zero", &Shape::setMass, &Shape::getMass, -2.0f, 0.0f},
        {"mass", &Shape::setMass, &Shape::getMass, 3.5f, 3.5f},
        {"restitution above one", &Shape::setRestitution, &Shape::getRestitution, 3.0f, 1.0f},
        {"restitution below zero", &Shape::setRestitution, &Shape::getRestitution, -1.0f, 0.0f},
        {"friction below zero", &Shape::setFriction, &Shape::getFriction, -1.0f, 0.0f},
        {"friction", &Shape::setFriction, &Shape::getFriction, 2.0f, 2.0f},
        {"density on half a unit", &Shape::setDensity, &Shape::getMass, 2.0f, 1.0f},
        {"density below zero", &Shape::setDensity, &Shape::getMass, -2.0f, 0.0f},
    };
    // All rows share one box, so each starts from what the previous one left. The last leaves a
    // mass of zero, which is why the mass is set anew after the loop.
    for (const Case &c : cases) {
        (box.*c.set)(c.value);
        EXPECT_EQ((box.*c.get)(), c.expected) << c.title;
        // A value that is not finite keeps what the setter stored.
        for (float bad : NOT_FINITE) {
            (box.*c.set)(bad);
            // Infinity is ignored, not clamped: after restitution -1 has stored 0, positive
            // infinity leaves 0 and does not raise it to 1.
            EXPECT_EQ((box.*c.get)(), c.expected) << c.title << " then " << bad;
        }
    }
    box.setMass(3.0f);
    EXPECT_EQ(box.getDensity(), 6.0f);
    // A density whose mass a float cannot hold keeps the mass.
    box.setSize(vec3(1e9f));
    // The mass would be 1e20 times the volume, which passes the largest float, about 3.4e38, once
    // the volume exceeds about 3.4e18. The mass of 3 also has to survive the resize before it.
    box.setDensity(1e20f);
    EXPECT_EQ(box.getMass(), 3.0f);
}

TEST(Shape, SizesKeepTheirLimits) {
    ShapeBox box;
    box.setSize(vec3(-1.0f, 2.0f, 3.0f));
    EXPECT_EQ(box.getSize(), vec3(0.0f, 2.0f, 3.0f));
    // Each axis is judged alone: the NaN keeps the 0 from the call before, 1e30 is cut to
    // MAX_SIZE, and the infinity keeps 3 instead of being cut.
    box.setSize(vec3(NOT_FINITE[0], 1e30f, NOT_FINITE[1]));
    EXPECT_EQ(box.getSize(), vec3(0.0f, Shape::MAX_SIZE, 3.0f));
    EXPECT_TRUE(std::isfinite(box.getVolume()));
    // Inertia grows with the square of the sizes. A size of 1e30 kept as it is would give 1e60,
    // far beyond a float, so the size limit has to keep this finite.
    EXPECT_TRUE(std::isfinite(box.getInertia().m00));

    ShapeCapsule capsule(1.0f, 2.0f);
    ShapeCylinder cylinder(1.0f, 2.0f);
    ShapeSphere sphere(1.0f);
    // Both kinds take radius and height through their common base, so one loop covers them. The
    // bad values come first, while the sizes from the constructors are still there to be kept.
    for (ShapeAxial *axial : std::initializer_list<ShapeAxial *>{&capsule, &cylinder}) {
        for (float bad : NOT_FINITE) {
            axial->setRadius(bad);
            axial->setHeight(bad);
        }
        EXPECT_EQ(axial->getRadius(), 1.0f) << axial->getTypeName();
        EXPECT_EQ(axial->getHeight(), 2.0f) << axial->getTypeName();
        axial->setRadius(-3.0f);
        axial->setHeight(1e20f);
        EXPECT_EQ(axial->getRadius(), 0.0f) << axial->getTypeName();
        EXPECT_EQ(axial->getHeight(), Shape::MAX_SIZE) << axial->getTypeName();
        // The height is already at its limit, so now both sizes are huge. The square of 1e20 is
        // past a float by itself, so a finite volume means that the radius was limited too.
        axial->setRadius(1e20f);
        EXPECT_TRUE(std::isfinite(axial->getVolume())) << axial->getTypeName();
        EXPECT_TRUE(std::isfinite(axial->getInertia().m00)) << axial->getTypeName();
    }
    sphere.setRadius(NOT_FINITE[0]);
    EXPECT_EQ(sphere.getRadius(), 1.0f);
    sphere.setRadius(-1.0f);
    EXPECT_EQ(sphere.getRadius(), 0.0f);
    // The volume goes with the cube of the radius, and 1e60 would overflow, so the limit has to
    // act before the volume is computed.
    sphere.setRadius(1e20f);
    EXPECT_TRUE(std::isfinite(sphere.getVolume()));
}

TEST(Shape, NamesAreKeptUntilEmpty) {
    ShapeSphere sphere;
    sphere.setName("wheel");
    EXPECT_STREQ(sphere.getName(), "wheel");
    sphere.setName("");
    EXPECT_STREQ(sphere.getName(), "");
    sphere.setName("wheel");
    sphere.setName(nullptr);
    EXPECT_STREQ(sphere.getName(), "");
}

// A body lists its shapes, places them at its transform times their local one, and rebuilds
// its bounds, then its shapes, when a shape's enabled flag, mass, density or size changes.
TEST(Shape, BodiesHearOfTheirShapes) {
    // The body stands at x = 10, away from the origin, so that a shape placed without the body's
    // transform would show. Shapes attached here are made with plain new because a body deletes
    // those it still holds.
    CountingBody body;
    body.setTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
    auto *sphere = new ShapeSphere(&body, 1.0f);
    EXPECT_EQ(sphere->getBody(), &body);
    EXPECT_EQ(sphere->getTransform().getColumn3(3), vec3(10.0f, 0.0f, 0.0f));
    // Radius 1 around x = 10 spans 9 to 11.
    expectBox(body.getWorldBoundBox(), vec3(9.0f, -1.0f, -1.0f), vec3(11.0f, 1.0f, 1.0f),
              "one sphere");
    auto *box = new ShapeBox(vec3(2.0f));
    body.addShape(box, translate(vec3(0.0f, 5.0f, 0.0f)));
    EXPECT_EQ(box->getBody(), &body);
    EXPECT_EQ(box->getCenter(), vec3(10.0f, 5.0f, 0.0f));
    // The box has half size 1 and its centre at y = 5, so it lifts the top of the union to 6. The
    // other sides stay those of the sphere.
    expectBox(body.getWorldBoundBox(), vec3(9.0f, -1.0f, -1.0f), vec3(11.0f, 6.0f, 1.0f),
              "sphere and box");

    // Lambdas without captures convert to this plain function pointer. The notice count applies to
    // both counters of the body, bounds and shapes.
    struct Change {
        const char *title;
        void (*apply)(ShapeBox *box);
        int notices;
    };
    // The changes pile up on one box: it stays disabled after the first row and keeps size 4,
    // which the bounds check after the loop relies on.
    const Change changes[] = {
        {"enabled", [](ShapeBox *b) { b->setEnabled(0); }, 1},
        {"mass", [](ShapeBox *b) { b->setMass(2.0f); }, 1},
        {"density", [](ShapeBox *b) { b->setDensity(2.0f); }, 1},
        {"size", [](ShapeBox *b) { b->setSize(vec3(4.0f)); }, 1},
        {"friction", [](ShapeBox *b) { b->setFriction(2.0f); }, 0},
        {"restitution", [](ShapeBox *b) { b->setRestitution(0.1f); }, 0},
        {"masks", [](ShapeBox *b) { b->setCollisionMask(4); }, 0},
    };
    for (const Change &c : changes) {
        // The counters already hold the notices from attaching the shapes, so only the difference
        // across one change is compared.
        int bounds = body.bounds_changes, shapes = body.shapes_changes;
        c.apply(box);
        EXPECT_EQ(body.bounds_changes - bounds, c.notices) << c.title;
        EXPECT_EQ(body.shapes_changes - shapes, c.notices) << c.title;
    }
    // The body's box follows the new size, the disabled shape included.
    expectBox(body.getWorldBoundBox(), vec3(8.0f, -1.0f, -2.0f), vec3(12.0f, 7.0f, 2.0f),
              "after the changes");

    // Moving a shape to another body takes it off the first one.
    CountingBody other;
    sphere->setBody(&other);
    EXPECT_EQ(sphere->getBody(), &other);
    // Size 4 around (10, 5, 0) gives x 8 to 12, y 3 to 7 and z -2 to 2. The lower y bound was -1
    // while the sphere belonged to this body.
    expectBox(body.getWorldBoundBox(), vec3(8.0f, 3.0f, -2.0f), vec3(12.0f, 7.0f, 2.0f),
              "box alone");
    // Removing a shape unlinks it without deleting it, so the caller owns it again and deletes it
    // below. A body left without shapes has no valid bounds.
    body.removeShape(box);
    EXPECT_EQ(box->getBody(), nullptr);
    EXPECT_FALSE(body.getWorldBoundBox().isValid());
    delete box;
    // Deleting a shape takes it off its body, deleting a body deletes its shapes.
    auto *extra = new ShapeCapsule(&other, 1.0f, 1.0f);
    delete sphere;
    EXPECT_TRUE(Shape::isShape(extra));
    {
        // The shape moves from the other body to this one, which dies at the end of the block and
        // takes the shape with it. The pointer dangles afterwards and is only looked up in the
        // registry.
        auto owner = std::make_unique<CountingBody>();
        extra->setBody(owner.get());
    }
    EXPECT_FALSE(Shape::isShape(extra));
}

// A shape is enabled only while its own flag is set and its body, if any, is enabled.
TEST(Shape, EnabledFollowsTheBody) {
    CountingBody body;
    ShapeSphere sphere(1.0f);
    struct Case {
        int shape, attached, body, expected;
    };
    // The columns are the shape's flag, whether it is attached, the body's flag and the result. In
    // the first row the body is disabled but not attached, so it has no say.
    const Case cases[] = {
        {1, 0, 0, 1}, {0, 0, 1, 0}, {1, 1, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0},
    };
    for (const Case &c : cases) {
        sphere.setEnabled(c.shape);
        sphere.setBody(c.attached ? &body : nullptr);
        body.setEnabled(c.body);
        EXPECT_EQ(sphere.isEnabled(), c.expected)
            << c.shape << " " << c.attached << " " << c.body;
    }
    // The last row leaves the sphere attached. A body deletes the shapes it holds, and this one
    // lives on the stack, so it is taken off first.
    sphere.setBody(nullptr);
}

TEST(Shape, PlacementAndSweptBounds) {
    mat4 turned = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateZ(90.0f);
    for (int type : PRIMITIVE_TYPES) {
        std::unique_ptr<Shape> shape = makePrimitive(type, {1.0f, 2.0f, 2.0f});
        SCOPED_TRACE(shape->getTypeName());
        shape->setTransform(turned);
        // Only the sphere drops the rotation and keeps its flag.
        EXPECT_EQ(shape->isTranslationOnly(), type == Shape::SHAPE_SPHERE);
        EXPECT_EQ(shape->getTransform().getColumn3(3), vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(compare(shape->getTransform(), turned), type != Shape::SHAPE_SPHERE);
        // The sweep is velocity times duration: (3, -2, 0) * 0.5 = (1.5, -1, 0).
        shape->setVelocity(vec3(3.0f, -2.0f, 0.0f), 0.5f);
        // Both bounds are copied, because the same shape is placed again below and its own bounds
        // change with that.
        BoundBox tight = shape->getBoundBox();
        BoundSphere tight_sphere = shape->getBoundSphere();
        // Placing the shape again, even at the same transform, clears the velocity, and so gives
        // the bounds without the sweep for comparison.
        shape->setTransform(turned);
        EXPECT_EQ(shape->getVelocity(), vec3(0.0f));
        BoundBox still = shape->getBoundBox();
        // Only spheres and capsules stretch their bounds along the motion. A negative component
        // lowers the minimum and a positive one raises the maximum: y falls by 1 and x grows by
        // 1.5.
        int swept = type == Shape::SHAPE_SPHERE || type == Shape::SHAPE_CAPSULE;
        vec3 grow_min = swept ? vec3(0.0f, -1.0f, 0.0f) : vec3(0.0f);
        vec3 grow_max = swept ? vec3(1.5f, 0.0f, 0.0f) : vec3(0.0f);
        expectBox(tight, still.getMin() + grow_min, still.getMax() + grow_max, "swept");
        if (swept)
            EXPECT_EQ(tight_sphere.getCenter(), BoundSphere(tight).getCenter());
        // A position alone drops the rotation and sets the flag.
        shape->setVelocity(vec3(1.0f), 1.0f);
        shape->setPosition(vec3(4.0f, 5.0f, 6.0f));
        EXPECT_TRUE(shape->isTranslationOnly());
        EXPECT_TRUE(compare(shape->getTransform(), translate(vec3(4.0f, 5.0f, 6.0f))));
        EXPECT_EQ(shape->getVelocity(), vec3(0.0f));
    }
}

TEST(Shape, ClonesCopyTheBaseStateButNotTheIdBodyOrVelocity) {
    CountingBody body;
    for (int type : PRIMITIVE_TYPES) {
        std::unique_ptr<Shape> shape = makePrimitive(type, {0.5f, 1.5f, 2.5f});
        SCOPED_TRACE(shape->getTypeName());
        // Each setting gets a value other than the default, so that one left out of the copy would
        // show. The three sizes differ for the same reason.
        shape->setEnabled(0);
        shape->setContinuous(0);
        shape->setName("part");
        shape->setIntersectionMask(2);
        shape->setCollisionMask(3);
        shape->setExclusionMask(4);
        shape->setMass(5.0f);
        shape->setFriction(0.25f);
        shape->setRestitution(0.75f);
        body.addShape(shape.get(), translate(vec3(1.0f, 2.0f, 3.0f)) * rotateZ(30.0f));
        // Taken before the velocity is set, since that stretches the bounds of a sphere or a
        // capsule, while the copy starts at rest.
        const BoundBox still = shape->getBoundBox();
        shape->setVelocity(vec3(1.0f), 0.1f);
        std::unique_ptr<Shape> copy(shape->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getType(), type);
        EXPECT_NE(copy->getID(), shape->getID());
        EXPECT_EQ(copy->getBody(), nullptr);
        EXPECT_EQ(copy->getVelocity(), vec3(0.0f));
        EXPECT_FALSE(copy->isEnabled());
        EXPECT_FALSE(copy->isContinuous());
        EXPECT_STREQ(copy->getName(), "part");
        EXPECT_EQ(copy->getIntersectionMask(), 2);
        EXPECT_EQ(copy->getCollisionMask(), 3);
        EXPECT_EQ(copy->getExclusionMask(), 4);
        EXPECT_EQ(copy->getMass(), 5.0f);
        EXPECT_EQ(copy->getFriction(), 0.25f);
        EXPECT_EQ(copy->getRestitution(), 0.75f);
        EXPECT_EQ(copy->isTranslationOnly(), shape->isTranslationOnly());
        EXPECT_TRUE(compare(copy->getTransform(), shape->getTransform()));
        EXPECT_EQ(copy->getVolume(), shape->getVolume());
        expectBox(copy->getBoundBox(), still.getMin(), still.getMax(), "bounds");
        // The body outlives this round and deletes the shapes it holds, so the shape is unlinked,
        // leaving the unique pointer as its only owner.
        body.removeShape(shape.get());
    }
}

// Each kind draws its outline in the given colour, around its place and as large as it is.
TEST(Shape, DrawingsOutlineTheKinds) {
    VisualizerScene scene;
    const vec4 color(1.0f, 0.5f, 0.0f, 1.0f);
    struct Case {
        int type;
        vec3 extent;
    };
    // With a radius of 1 and a height of 3, the capsule's two end balls add a radius each, 3 + 2 =
    // 5 along z, while the cylinder stays at 3.
    const Case cases[] = {
        {Shape::SHAPE_SPHERE, vec3(2.0f)},
        {Shape::SHAPE_CAPSULE, vec3(2.0f, 2.0f, 5.0f)},
        {Shape::SHAPE_CYLINDER, vec3(2.0f, 2.0f, 3.0f)},
        {Shape::SHAPE_BOX, vec3(1.0f, 3.0f, 2.0f)},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Shape> shape = makePrimitive(c.type, {1.0f, 3.0f, 2.0f});
        shape->setPosition(vec3(1.0f, -2.0f, 0.5f));
        shape->renderVisualizer(color);
        VisualizerScene::Drawn drawn = scene.draw();
        // Lines and triangles are pooled, so the check holds whichever of the two a kind is drawn
        // with.
        std::vector<VisualizerScene::Point> points = drawn.lines;
        points.insert(points.end(), drawn.triangles.begin(), drawn.triangles.end());
        ASSERT_FALSE(points.empty()) << shape->getTypeName();
        // The shape stands off the origin, so an outline drawn without its transform would fail
        // here.
        EXPECT_TRUE(VisualizerScene::near(VisualizerScene::center(points), vec3(1.0f, -2.0f, 0.5f),
                                          1e-3f))
            << shape->getTypeName();
        EXPECT_TRUE(VisualizerScene::near(VisualizerScene::extent(points), c.extent, 1e-3f))
            << shape->getTypeName();
        EXPECT_EQ(VisualizerScene::colorOf(points[0]), VisualizerScene::bytes(color));
    }
}

} // namespace
