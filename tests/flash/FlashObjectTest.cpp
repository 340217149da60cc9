// ActionScript's object model: display properties of placed clips by name and index, members
// and their lookup order through prototypes, children and dotted paths, accessors, texts and
// paths of clips, native functions and their adapters, and the objects' lifetimes.

#include "flash/Flash.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashFrame.h"
#include "flash/FlashFunction.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObject.h"
#include "flash/FlashParser.h"
#include "flash/FlashVariable.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string objectText(const FlashVariable &value) {
    return value.getStringSafe().get();
}

// A movie with a clip "a" at depth 1 holding a clip "b", and a shape at depth 2.
class FlashObjectTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new SwfFolder("flash_object");
        folder->python(R"(
inner = w.define_sprite(6, [w.show_frame(), w.end()])
outer = w.define_sprite(5, [w.place_object2(1, 6, name='b'), w.show_frame(), w.end()])
shape = w.define_shape(2, (0, 200, 0, 100), [w.solid((0, 0, 0))], [],
                       w.rectangle_records(0, 0, 200, 100))
tags = [inner, outer, shape, w.place_object2(1, 5, name='a'), w.place_object2(2, 2, name='s'),
        w.show_frame(), w.end()]
open('clips.swf', 'wb').write(w.movie(tags, version=6))
)");
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(movie.load(folder->path("clips.swf").c_str()));
        movie.update(0.01f);
        FlashFrame *frame = movie.getRootSprite()->getFrame(0);
        a = movie.getObject(frame->getInstance(1));
        shape = movie.getObject(frame->getInstance(2));
        FlashInstance *inner = static_cast<FlashCharacterSprite *>(movie.getCharacter(5))
                                   ->getFrame(0)
                                   ->getInstance(1);
        b = movie.getObject(inner);
        ASSERT_TRUE(a && b && shape);
    }
    void TearDown() override {
        a.release();
        b.release();
        shape.release();
        movie.clear();
    }

    static SwfFolder *folder;
    RecordingMovie movie;
    FlashRef<FlashObject> a, b, shape;
    LogRecorder log;
};

SwfFolder *FlashObjectTest::folder = nullptr;

// Writes, then reads of the display properties by name: names are matched after lower-casing,
// values of other kinds leave the matrix, alpha is kept 0..255 and read in percent.
TEST_F(FlashObjectTest, DisplayPropertiesByName) {
    struct Case {
        const char *write;
        FlashVariable value;
        const char *read;
        std::string expected;
    };
    const Case cases[] = {
        {"_X", FlashVariable(12.5), "_x", "12.5"},
        {"_y", FlashVariable(-3), "_Y", "-3"},
        {"_x", FlashVariable("far"), "_x", "12.5"},
        {"_xscale", FlashVariable(200), "_xscale", "200"},
        {"_yscale", FlashVariable(50.0f), "_yscale", "50"},
        {"_rotation", FlashVariable(90), "_rotation", "90"},
        {"_alpha", FlashVariable(150), "_alpha", "100"},
        {"_alpha", FlashVariable(-10), "_alpha", "0"},
        {"_alpha", FlashVariable(50), "_alpha", "49"},
        {"_visible", FlashVariable(false), "_visible", "false"},
        {"_name", FlashVariable("renamed"), "_name", "renamed"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(a->setMember(c.write, c.value), 1) << c.write;
        FlashVariable result;
        EXPECT_EQ(a->getMember(c.read, result), 1) << c.read;
        std::string got = objectText(result);
        if (c.expected.find_first_not_of("-0123456789.") == std::string::npos)
            EXPECT_NEAR(std::stod(got), std::stod(c.expected), 1e-4) << c.write;
        else
            EXPECT_EQ(got, c.expected) << c.write;
    }
    EXPECT_EQ(log.errors, "");
    FlashInstance *instance = a->getInstance();
    EXPECT_FLOAT_EQ(instance->matrix.translate_x, 250.0f);
    EXPECT_FLOAT_EQ(instance->matrix.translate_y, -60.0f);
    EXPECT_EQ(instance->cxform.mult_a, 127);
    EXPECT_EQ(instance->visible, 0);
    EXPECT_EQ(std::string(instance->name.get()), "renamed");
    // Two members that differ in case are two members.
    a->setMember("Speed", FlashVariable(1));
    a->setMember("speed", FlashVariable(2));
    FlashVariable upper, lower;
    a->getMember("Speed", upper);
    a->getMember("speed", lower);
    EXPECT_EQ(objectText(upper) + objectText(lower), "12");
}

// What the base's property operations refuse, and the messages.
TEST_F(FlashObjectTest, PropertiesThatTheBaseDoesNotServe) {
    FlashVariable result;
    EXPECT_EQ(shape->getProperty(FlashObject::PROPERTY_TOTALFRAMES, result), 0);
    EXPECT_TRUE(result.isUndefined());
    EXPECT_EQ(shape->setProperty(FlashObject::PROPERTY_TARGET, FlashVariable(1)), 0);
    EXPECT_EQ(shape->getProperty(15, result), 0);
    EXPECT_EQ(log.errors, "FlashObject::getProperty(): can't get 5 property\n"
                          "FlashObject::setProperty(): can't set 11 property\n"
                          "FlashObject::getProperty(): can't get 15 property\n");
    log.errors.clear();
    FlashRef<FlashObject> plain(new FlashObject(&movie));
    for (int index : {0, 6, 13, 21}) {
        EXPECT_EQ(plain->getProperty(index, result), 0);
        EXPECT_EQ(plain->setProperty(index, FlashVariable(1)), 0);
        EXPECT_EQ(log.errors,
                  "FlashObject::getProperty(): can't get " + std::to_string(index) +
                      " property, instance is NULL\n"
                      "FlashObject::setProperty(): can't set " +
                      std::to_string(index) + " property, instance is NULL\n");
        log.errors.clear();
    }
    EXPECT_EQ(plain->setMember("_x", FlashVariable(1)), 0);
}

// Texts, names, targets and parents of the clips.
TEST_F(FlashObjectTest, ClipsKnowTheirPaths) {
    FlashRef<FlashObject> root = movie.getRootObject();
    EXPECT_EQ(std::string(root->getText().get()), "_level0");
    EXPECT_EQ(std::string(a->getText().get()), "_level0.a");
    EXPECT_EQ(std::string(b->getText().get()), "_level0.a.b");
    struct Case {
        FlashObject *object;
        const char *member;
        std::string expected;
    };
    FlashRef<FlashObject> plain(new FlashObject(&movie));
    const Case cases[] = {
        {root.get(), "_target", "/"},          {a.get(), "_target", "/a"},
        {b.get(), "_target", "/a/b"},
        {b.get(), "_name", "b"},               {b.get(), "_parent", "_level0.a"},
        {root.get(), "_parent", "undefined"},
    };
    for (const Case &c : cases) {
        FlashVariable result;
        EXPECT_EQ(c.object->getMember(c.member, result), 1);
        EXPECT_EQ(objectText(result), c.expected) << c.member;
    }
    EXPECT_EQ(std::string(plain->getTarget().get()), ".");
    EXPECT_EQ(std::string(plain->getText().get()).rfind("object 0x", 0), 0u);
}

// Members: "prototype" set to a number clears the link; one prototype level is searched, a
// deeper one only when the level between holds the name; dotted paths walk objects.
TEST(FlashObjectMembers, LookupOrder) {
    LogRecorder log;
    FlashRef<FlashObject> object(new FlashObject(nullptr));
    FlashRef<FlashObject> first(new FlashObject(nullptr));
    FlashRef<FlashObject> second(new FlashObject(nullptr));
    object->setPrototype(first);
    first->setPrototype(second);
    second->setMember("deep", FlashVariable(2));
    first->setMember("near", FlashVariable(1));
    FlashVariable result;
    EXPECT_EQ(object->getMember("near", result), 1);
    EXPECT_EQ(objectText(result), "1");
    EXPECT_EQ(object->getMember("deep", result), 0);
    EXPECT_TRUE(result.isUndefined());
    first->setMember("deep", FlashVariable(3));
    EXPECT_EQ(object->getMember("deep", result), 1);
    EXPECT_EQ(objectText(result), "3");
    EXPECT_EQ(object->isPrototypeAncestor(second.get()), 1);
    EXPECT_EQ(object->isPrototypeAncestor(object.get()), 0);

    FlashRef<FlashObject> inner(new FlashObject(nullptr));
    inner->setMember("value", FlashVariable("x"));
    object->setMember("inner", FlashVariable(inner));
    EXPECT_EQ(object->getMember("inner.value", result), 1);
    EXPECT_EQ(objectText(result), "x");
    EXPECT_EQ(object->getMember("inner.missing", result), 0);
    EXPECT_EQ(object->getMember("near.value", result), 0);

    object->setMember("prototype", FlashVariable(5));
    EXPECT_FALSE(object->getPrototype());
    EXPECT_EQ(object->getMember("prototype", result), 1);
    EXPECT_EQ(objectText(result), "5");
    EXPECT_EQ(object->removeMember("prototype"), 1);
    EXPECT_EQ(object->removeMember("prototype"), 0);
    Vector<String> names;
    object->getMemberNames(names);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(std::string(names[0].get()), "inner");

    // A prototype cycle ends the walks; objects that hold themselves are cleared to be freed.
    second->setPrototype(first);
    EXPECT_EQ(first->isPrototypeAncestor(object.get()), 0);
    FlashRef<FlashObject> self_path(new FlashObject(nullptr));
    self_path->setMember("me", FlashVariable(self_path));
    // Dotted paths are read 256 objects deep at most.
    std::string path = "me";
    for (int i = 0; i < 2000; i++) {
        path += ".me";
        if (i == 200)
            EXPECT_EQ(self_path->getMember(path.c_str(), result), 1);
    }
    EXPECT_EQ(self_path->getMember(path.c_str(), result), 0);
    EXPECT_EQ(log.errors, "");
    for (FlashRef<FlashObject> *cyclic : {&first, &second, &self_path})
        (*cyclic)->clear();
}

// Natives: addProperty's table and count rule; an adapter of one argument called with two
// logs its own name and does not run its function; an unknown native logs.
int adapter_runs = 0;
void countRun(const FlashRef<FlashObject> &, const FlashVariable &) {
    adapter_runs++;
}

TEST(FlashObjectMembers, NativesAndTheirAdapters) {
    LogRecorder log;
    FlashRef<FlashObject> object(new FlashObject(nullptr));
    Vector<FlashVariable> arguments;
    arguments.append(FlashVariable("size"));
    arguments.append(FlashVariable());
    arguments.append(FlashVariable());
    FlashVariable result;
    object->runFunction(result, "addProperty", nullptr, arguments);
    EXPECT_EQ(objectText(result), "1");
    object->runFunction(result, "addProperty", nullptr, arguments);
    EXPECT_EQ(objectText(result), "0");
    object->runFunction(result, "addProperty", nullptr, FlashVariable("size"));
    EXPECT_EQ(objectText(result), "0");
    EXPECT_EQ(log.errors, "flash_object_add_property(): bad number of arguments\n");
    log.errors.clear();
    // An accessor without lists leaves the member to the ordinary lookup.
    object->setMember("size", FlashVariable(4));
    EXPECT_EQ(object->getMember("size", result), 1);
    EXPECT_EQ(objectText(result), "4");

    std::unique_ptr<FlashFunctionBase> function(makeFlashFunction<12>(&countRun));
    Vector<FlashVariable> two;
    two.append(FlashVariable(1));
    two.append(FlashVariable(2));
    function->call(result, object, nullptr, two);
    EXPECT_EQ(adapter_runs, 0);
    EXPECT_TRUE(result.isUndefined());
    two.resize(1);
    function->call(result, object, nullptr, two);
    EXPECT_EQ(adapter_runs, 1);
    object->runFunction(result, "missing", nullptr);
    EXPECT_EQ(log.errors, "FlashFunction12(): bad number of arguments\n"
                          "FlashObject::runFunction(): can't find \"missing\" function\n");
    // Plain objects share one table.
    FlashRef<FlashObject> other(new FlashObject(nullptr));
    EXPECT_EQ(other->getNatives(), object->getNatives());
}

// A plain object referenced once dies with that reference, and the values it held go with it.
TEST(FlashObjectMembers, ObjectsDieWithTheirLastReference) {
    FlashRef<FlashObject> held(new FlashObject(nullptr));
    {
        FlashRef<FlashObject> owner(new FlashObject(nullptr));
        owner->setMember("held", FlashVariable(held));
        owner->setPrototype(held);
        EXPECT_EQ(held.getCount(), 4);
    }
    EXPECT_EQ(held.getCount(), 1);
}

// registerClass: the asset's sprite takes the class; other assets and counts log.
TEST_F(FlashObjectTest, RegisterClassNeedsAnExportedSprite) {
    FlashRef<FlashObject> plain(new FlashObject(&movie));
    FlashVariable result;
    Vector<FlashVariable> arguments;
    arguments.append(FlashVariable("nothing"));
    arguments.append(FlashVariable(plain));
    plain->runFunction(result, "registerClass", nullptr, arguments);
    plain->runFunction(result, "registerClass", nullptr);
    EXPECT_EQ(log.errors, "flash_object_register_class() can't find \"nothing\" asset\n"
                          "flash_object_register_class(): bad number of arguments\n");
}

} // namespace
