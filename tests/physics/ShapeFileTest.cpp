// The shape element and the saved state: what a default shape writes, round trips of every
// kind (the state bit for bit), the state's layout against Python's struct, and refused
// elements and records that change nothing.

#include "tests/physics/ShapeFixture.h"

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Every setting away from its default, with values that "%g" writes exactly.
void setEverything(Shape &shape) {
    shape.setEnabled(0);
    shape.setContinuous(0);
    shape.setName("wheel & axle");
    shape.setIntersectionMask(6);
    shape.setCollisionMask(-2);
    shape.setExclusionMask(0x10);
    shape.setMass(2.5f);
    shape.setFriction(0.125f);
    shape.setRestitution(0.75f);
    // A quarter turn about z with entries a float holds exactly.
    mat4 turned = translate(vec3(1.5f, -2.0f, 0.25f));
    turned.setColumn3(0, vec3(0.0f, 1.0f, 0.0f));
    turned.setColumn3(1, vec3(-1.0f, 0.0f, 0.0f));
    shape.setTransform(turned);
}

// The child elements of an element, by name.
std::vector<std::string> childNames(const Xml &xml) {
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++)
        names.push_back(xml.getChild(i)->getName().get());
    return names;
}

TEST(ShapeFile, DefaultElementsHoldTheSizesTypeIdAndPosition) {
    struct Case {
        int type;
        std::vector<std::string> children;
        std::vector<std::string> data;
    };
    const Case cases[] = {
        {Shape::SHAPE_SPHERE, {"radius", "transform"}, {"0", "0 0 0"}},
        {Shape::SHAPE_CAPSULE, {"radius", "height", "transform"}, {"0", "0", "0 0 0"}},
        {Shape::SHAPE_CYLINDER, {"radius", "height", "transform"}, {"0", "0", "0 0 0"}},
        {Shape::SHAPE_BOX, {"size", "transform"}, {"0 0 0", "0 0 0"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Shape> shape(Shape::createShape(c.type));
        Xml xml("shape");
        ASSERT_TRUE(shape->saveWorld(&xml));
        SCOPED_TRACE(shape->getTypeName());
        EXPECT_EQ(xml.getNumArgs(), 2);
        EXPECT_STREQ(xml.getArg("type").get(), shape->getTypeName());
        EXPECT_EQ(xml.getIntArg("id"), shape->getID());
        EXPECT_EQ(childNames(xml), c.children);
        for (size_t i = 0; i < c.children.size(); i++)
            EXPECT_STREQ(xml.getChild(int(i))->getData().get(), c.data[i].c_str());
        const Xml *transform = xml.getChild("transform");
        EXPECT_EQ(transform->getIntArg("identity"), 1);
        // A shape of a body leaves its placement to the body.
        CountingBody body;
        body.addShape(shape.get());
        Xml owned("shape");
        ASSERT_TRUE(shape->saveWorld(&owned));
        EXPECT_FALSE(owned.isChild("transform"));
        body.removeShape(shape.get());
    }
}

// Each setting away from its default writes its own key and nothing else.
TEST(ShapeFile, KeysOnlyWhereTheyDiffer) {
    struct Case {
        const char *key;
        void (*apply)(Shape &shape);
        const char *text; // the argument's value or the child's data
    };
    const Case cases[] = {
        {"enabled", [](Shape &s) { s.setEnabled(0); }, "0"},
        {"continuous", [](Shape &s) { s.setContinuous(0); }, "0"},
        {"name", [](Shape &s) { s.setName("n"); }, "n"},
        {"intersection_mask", [](Shape &s) { s.setIntersectionMask(0); }, "0"},
        {"collision_mask", [](Shape &s) { s.setCollisionMask(3); }, "3"},
        {"exclusion_mask", [](Shape &s) { s.setExclusionMask(1); }, "1"},
        {"mass", [](Shape &s) { s.setMass(0.0f); }, "0"},
        {"friction", [](Shape &s) { s.setFriction(1.0f); }, "1"},
        {"restitution", [](Shape &s) { s.setRestitution(0.0f); }, "0"},
    };
    for (const Case &c : cases) {
        ShapeSphere sphere(1.0f);
        c.apply(sphere);
        Xml xml("shape");
        ASSERT_TRUE(sphere.saveWorld(&xml));
        std::vector<std::string> children = childNames(xml);
        bool argument = xml.isArg(c.key);
        EXPECT_EQ(xml.getNumArgs(), 2 + argument) << c.key;
        EXPECT_EQ(children.size(), 3u - argument) << c.key;
        EXPECT_EQ(argument ? xml.getArg(c.key).get() : xml.getChild(c.key)->getData().get(),
                  std::string(c.text))
            << c.key;
    }
}

// Written, checked by xmllint, loaded into a new shape once the first is gone (its id is then
// free) and written again: the same text and the same shape.
TEST(ShapeFile, ElementRoundTripOfEveryKind) {
    for (int type : PRIMITIVE_TYPES) {
        for (int translation_only : {0, 1}) {
            std::unique_ptr<Shape> shape = makePrimitive(type, {0.5f, 3.25f, 1.75f});
            setEverything(*shape);
            if (translation_only)
                shape->setPosition(vec3(4.0f, 5.0f, -6.5f));
            SCOPED_TRACE(std::string(shape->getTypeName()) + (translation_only ? " at" : ""));
            std::string first = elementText(*shape);
            ProcessOptions lint_options;
            lint_options.input = first;
            lint_options.errors_too = true;
            ProcessResult lint = runProgram({"xmllint", "--noout", "--nonet", "-"}, lint_options);
            EXPECT_EQ(lint.status, 0) << lint.output;
            const int id = shape->getID();
            const std::string state = stateBytes(*shape);
            shape.reset();
            std::unique_ptr<Shape> loaded(Shape::createShape(type));
            ASSERT_TRUE(loadText(*loaded, first));
            EXPECT_EQ(loaded->getID(), id);
            EXPECT_EQ(elementText(*loaded), first);
            EXPECT_EQ(stateBytes(*loaded), state);
        }
    }
}

// A state restored onto a shape writes back the very bytes it was made of, with any floats.
TEST(ShapeFile, StateRoundTripIsBitExact) {
    std::mt19937 random(31);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (int type : PRIMITIVE_TYPES) {
        for (int placement = 0; placement < 3; placement++) {
            std::unique_ptr<Shape> shape =
                makePrimitive(type, {std::fabs(value(random)), std::fabs(value(random)),
                                     std::fabs(value(random))});
            setEverything(*shape);
            shape->setMass(std::fabs(value(random)));
            shape->setFriction(std::fabs(value(random)));
            mat4 transform;
            for (float &m : transform.mat)
                m = value(random);
            CountingBody body;
            if (placement == 0)
                shape->setTransform(transform);
            else if (placement == 1)
                shape->setPosition(transform.getColumn3(0));
            else
                body.addShape(shape.get());
            SCOPED_TRACE(std::string(shape->getTypeName()) + " placement " +
                         std::to_string(placement));
            const std::string saved = stateBytes(*shape);
            const int id = shape->getID();
            body.removeShape(shape.get());
            shape.reset();
            std::unique_ptr<Shape> restored(Shape::createShape(type));
            ASSERT_TRUE(restoreBytes(*restored, saved));
            EXPECT_EQ(restored->getID(), id);
            if (placement == 2) {
                // Without a placement of its own the shape stays where it was.
                EXPECT_TRUE(compare(restored->getTransform(), mat4_identity));
                body.addShape(restored.get());
            }
            EXPECT_EQ(stateBytes(*restored), saved);
            body.removeShape(restored.get());
        }
    }
}

// The record of a box, byte for byte as Python's struct module writes it.
TEST(ShapeFile, StateLayout) {
    ShapeBox box(vec3(1.0f, 2.0f, 3.0f));
    setEverything(box);
    box.setPosition(vec3(7.0f, 8.0f, 9.0f));
    ASSERT_TRUE(box.setID(0x1234567));
    std::string script =
        "import struct, sys\n"
        "name = b'wheel & axle\\0'\n"
        "record = struct.pack('<3f', 1, 2, 3) + struct.pack('<iBB', 0x1234567, 0, 0)\n"
        "record += struct.pack('<i', len(name)) + name + struct.pack('<3i3f', 6, -2, 16, 2.5,"
        " 0.125, 0.75)\n"
        "record += struct.pack('<BB3f', 1, 1, 7, 8, 9)\n"
        "sys.stdout.write(record.hex())\n";
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(python.status, 0) << python.output;
    std::string hex;
    for (unsigned char c : stateBytes(box)) {
        char digits[3];
        snprintf(digits, sizeof(digits), "%02x", c);
        hex += digits;
    }
    EXPECT_EQ(hex, python.output);
}

// The fields a refused element or record must leave as they were.
struct Snapshot {
    std::string state;
    int id;
    explicit Snapshot(const Shape &shape) : state(stateBytes(shape)), id(shape.getID()) {}
};

void expectUnchanged(const Shape &shape, const Snapshot &before, const std::string &title) {
    EXPECT_EQ(shape.getID(), before.id) << title;
    EXPECT_EQ(stateBytes(shape), before.state) << title;
}

// A record whose identifier another live shape holds is refused; the shape's own is taken.
TEST(ShapeFile, RestoringAnotherShapesIdentifierFails) {
    ShapeCapsule holder(1.0f, 1.0f);
    ShapeCapsule source(2.0f, 3.0f);
    setEverything(source);
    ASSERT_TRUE(source.setID(holder.getID() + 1) || source.setID(holder.getID() + 2));
    std::string saved = stateBytes(source);
    ASSERT_TRUE(restoreBytes(source, saved));
    ShapeCapsule target(0.5f, 0.5f);
    target.setMass(9.0f);
    Snapshot before(target);
    // The source's id, now held by the source itself.
    LogRecorder log;
    EXPECT_FALSE(restoreBytes(target, saved));
    EXPECT_EQ(log.errors, "Shape::restoreState(): can't restore shape identifier\n");
    expectUnchanged(target, before, "identifier");
    EXPECT_EQ(target.getRadius(), 0.5f);
}

// Short records, values that are not finite and a negative identifier are refused with a
// message and change nothing.
TEST(ShapeFile, DamagedStatesChangeNothing) {
    for (int type : PRIMITIVE_TYPES) {
        std::unique_ptr<Shape> source = makePrimitive(type, {1.0f, 2.0f, 3.0f});
        setEverything(*source);
        const std::string saved = stateBytes(*source);
        source.reset();
        std::unique_ptr<Shape> target = makePrimitive(type, {0.5f, 0.5f, 0.5f});
        Snapshot before(*target);
        SCOPED_TRACE(target->getTypeName());
        LogRecorder log;
        for (size_t size = 0; size < saved.size(); size++) {
            log.clear();
            EXPECT_FALSE(restoreBytes(*target, saved.substr(0, size))) << size;
            EXPECT_NE(log.errors.find("unexpected end of stream"), std::string::npos) << size;
            expectUnchanged(*target, before, "cut at " + std::to_string(size));
        }
        // A size, the mass and the transform's last float, each made infinite or NaN.
        int sizes = type == Shape::SHAPE_SPHERE ? 1 : (type == Shape::SHAPE_BOX ? 3 : 2);
        int name = 4 * sizes + 4 + 2 + 4 + int(strlen("wheel & axle")) + 1;
        for (size_t offset : {size_t(0), size_t(name + 12), saved.size() - 4}) {
            for (uint32_t bits : {0x7f800000u, 0x7fc00000u}) {
                std::string bad = saved;
                memcpy(&bad[offset], &bits, 4);
                log.clear();
                EXPECT_FALSE(restoreBytes(*target, bad)) << offset;
                EXPECT_NE(log.errors, "") << offset;
                expectUnchanged(*target, before, "bad float at " + std::to_string(offset));
            }
        }
        std::string negative = saved;
        int minus = -5;
        memcpy(&negative[4 * sizes], &minus, 4);
        EXPECT_FALSE(restoreBytes(*target, negative));
        expectUnchanged(*target, before, "negative id");
    }
}

// Elements with values that are not finite or a transform of the wrong length are refused and
// change nothing; a size of the wrong length keeps the size.
TEST(ShapeFile, DamagedElements) {
    struct Case {
        const char *text;
        int loads;
    };
    const Case cases[] = {
        {"<shape><size>1e40 1 1</size></shape>", 0},
        {"<shape><mass>1e39</mass></shape>", 0},
        {"<shape><friction>-1e39</friction></shape>", 0},
        {"<shape><transform identity=\"1\">0 0 1e39</transform></shape>", 0},
        {"<shape><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</transform></shape>", 0},
        {"<shape><transform identity=\"1\">1 2</transform></shape>", 0},
        {"<shape><size>1 2</size></shape>", 1},
        {"<shape><size>4 5 6</size><mass>3</mass></shape>", 1},
    };
    for (const Case &c : cases) {
        ShapeBox box(vec3(1.0f, 2.0f, 3.0f));
        box.setPosition(vec3(1.0f));
        Snapshot before(box);
        LogRecorder log;
        EXPECT_EQ(loadText(box, c.text), c.loads) << c.text;
        if (!c.loads) {
            EXPECT_NE(log.errors, "") << c.text;
            expectUnchanged(box, before, c.text);
        }
    }
    ShapeBox box(vec3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(loadText(box, "<shape><size>1 2</size></shape>"));
    EXPECT_EQ(box.getSize(), vec3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(loadText(box, "<shape><size>4 -5 6</size><mass>3</mass></shape>"));
    EXPECT_EQ(box.getSize(), vec3(4.0f, 0.0f, 6.0f));
    EXPECT_EQ(box.getMass(), 3.0f);
    // An id another shape holds is kept silently.
    ShapeSphere other;
    ASSERT_TRUE(loadText(box, "<shape id=\"" + std::to_string(other.getID()) + "\"/>"));
    EXPECT_NE(box.getID(), other.getID());
}

} // namespace
