// The object module from scripts: its class tables and constants against the engine's enums,
// the constructors, every per-surface pair of Object's rows on each surface of a three-surface
// object (set from a script and read through the engine member, and the reverse), the checked
// surface numbers, materials and properties by name with their copies, the detailed
// intersection, the wrappers of the object types, and objects that scripts make, save, restore
// and lose to the engine.

#include "tests/bindings/BindingsFixture.h"

#include "corelib/Buffer.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "render/core/Material.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/MeshSkinned.h"
#include "render/resources/Particles.h"
#include "render/resources/Terrain.h"
#include "bindings/object/ObjectWrappers.h"
#include "script/ExternClass.h"
#include "script/VariableToType.h"
#include "world/Property.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Scripts find the two fixture objects by these numbers through engine.world.getNode, so they must
// differ from each other and from the terrain's 6003 further down.
constexpr int SURFACES_ID = 6001;
constexpr int SECOND_SURFACES_ID = 6002;

// The classes in registration order.
const char *const OBJECT_CLASSES[] = {
    "Object",           "ObjectDummy",        "ObjectMesh",       "ObjectMeshCluster",
    "ObjectMeshClutter", "ObjectMeshSkinned", "ObjectMeshDynamic", "ObjectTerrain",
    "ObjectGrass",      "ObjectParticles",    "ObjectBillboard",  "ObjectBillboards",
    "ObjectVolumeBox",  "ObjectVolumeSphere", "ObjectVolumeProj", "ObjectVolumeOmni",
    "ObjectGui",        "ObjectGuiMesh",      "ObjectWater",      "ObjectWaterMesh",
    "ObjectSky",
};

// A dynamic mesh of three one-triangle surfaces, "body", "glass" and "wheel", side by side in
// the z = 0 plane.
ObjectMeshDynamic *threeSurfaces() {
    // The caller owns the object. The fixture keeps two of them and deletes them in TearDown.
    auto *object = new ObjectMeshDynamic();
    object->addTriangles(0);
    const char *const names[] = {"body", "glass", "wheel"};
    for (int s = 0; s < 3; s++) {
        // The surfaces are centred at x = 0, 3 and 6 and reach one unit to each side, so surface 0
        // covers -1 to 1 and surface 1 covers 2 to 4. The gaps let a segment through one surface
        // miss the others.
        float x = 3.0f * float(s);
        object->addVertex(vec3(x - 1.0f, -1.0f, 0.0f));
        object->addVertex(vec3(x + 1.0f, -1.0f, 0.0f));
        object->addVertex(vec3(x, 1.0f, 0.0f));
        // Indices count over the whole mesh, not within a surface: surface 1 gets 3, 4 and 5.
        // MeshClassRows reads this back as begin 3 and end 6.
        for (int i = 0; i < 3; i++)
            object->addIndex(3 * s + i);
        // The name comes after the surface's indices, because a surface takes the indices added
        // since the one before it.
        object->addSurface(names[s]);
    }
    // Normals and bounds depend on the vertices, so they are worked out once all three surfaces
    // are in place.
    object->updateNormals();
    object->updateBounds();
    return object;
}

// Holds two identical objects with known ids and a script interpreter of its own for each test.
// The helpers build a small program around a body, run it and hand back the result as text, while
// the tests look at the same objects through the C++ pointers.
class ObjectClass : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        // A failed assertion leaves SetUp here with both object pointers still null, which the
        // deletes in TearDown accept.
        ASSERT_EQ(engine.materials.load("bindings/objects.mat"), 1) << log.errors;
        ASSERT_EQ(engine.properties.load("bindings/objects.prop"), 1) << log.errors;
        object = threeSurfaces();
        other = threeSurfaces();
        ASSERT_EQ(object->setID(SURFACES_ID), 1);
        ASSERT_EQ(other->setID(SECOND_SURFACES_ID), 1);
        // Messages from loading and building must not show up in the first case, since the tests
        // compare the error log word for word.
        log.clear();
    }
    void TearDown() override {
        // The interpreter goes first, while the objects its variables refer to still exist, and
        // the base fixture goes last because the objects live in its engine. A test that deletes
        // an object itself must set the pointer to null, or it would be deleted twice here.
        script.reset();
        delete object;
        delete other;
        BindingsFixture::TearDown();
    }

    Interpreter *interpreter() { return script->getInterpreter(); }
    // main's result with o the object held as the class, other the second object as Object.
    std::string runWith(const std::string &body, const std::string &cls = "ObjectMeshDynamic",
                        const std::string &more = "") {
        // The text in more goes in front of o, so declarations and script functions given there
        // are known to the rest of the program. With the defaults the line reads ObjectMeshDynamic
        // o = class_cast("ObjectMeshDynamic", engine.world.getNode(6001)).
        std::string globals = more + cls + " o = class_cast(\"" + cls + "\", engine.world.getNode(" +
                              std::to_string(SURFACES_ID) + "));\n";
        // This is a plain text search, so a body that only names the material "objects_other" also
        // gets the second object declared. That costs one unused global and changes no result.
        if (body.find("other") != std::string::npos)
            globals += "Object other = class_cast(\"Object\", engine.world.getNode(" +
                       std::to_string(SECOND_SURFACES_ID) + "));\n";
        // The result is text in the form "int: 1" or "string: ...", or "error: " followed by the
        // logged messages, so one comparison covers both the value and the failure.
        return run(*script, body, globals);
    }
    // main's result itself.
    Variable runValue(const std::string &body) {
        log.clear();
        Variable ret;
        std::string program = "int main() { " + body + " }";
        if (interpreter()->compile(program.c_str(), "case.cpp") == 1)
            interpreter()->runFunction(ret, "main");
        EXPECT_EQ(log.errors, "") << body;
        return ret;
    }
    // The engine object of a script value, or null.
    void *objectOf(const Variable &value) {
        // Only a value of an extern class carries a class id to look the table up with, so
        // numbers, strings and the rest stop here.
        if (value.getType() != Variable::EXTERN_CLASS)
            return nullptr;
        return interpreter()
            ->getExternClass(value.getClassId())
            ->get_object(value.getObjectId(), value.getSerial());
    }
    // The number of rows a class holds of its own, before its base's.
    int ownRows(const char *cls) {
        // A class's function count includes the rows it takes over from its base, so the base's
        // count is subtracted. Object is measured against Node and the other classes against
        // Object. As a class's own rows come first, indices from 0 up to this count walk just
        // those rows.
        ExternClassBase *table = interpreter()->getExternClass(cls);
        const char *base = std::string(cls) == "Object" ? "Node" : "Object";
        return table->get_num_functions() - interpreter()->getExternClass(base)->get_num_functions();
    }

    // Held by pointer so that TearDown can destroy it before the objects. The test framework
    // builds a new fixture for each test, so no compiled program or global carries over from one
    // test to the next.
    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
    // Owned by the fixture; null once a test has deleted it to see what the script's handles do.
    ObjectMeshDynamic *object = nullptr;
    ObjectMeshDynamic *other = nullptr;
};

TEST_F(ObjectClass, TablesHoldTheClassesConstructorsAndConstants) {
    int constructors = 0;
    // Ids have to rise strictly along the list, which pins the registration order. Starting at -1
    // lets the first class have id 0.
    int previous = -1;
    for (const char *cls : OBJECT_CLASSES) {
        int id = interpreter()->getExternClassID(cls);
        EXPECT_GT(id, previous) << cls;
        previous = id;
        ExternClassBase *table = interpreter()->getExternClass(cls);
        // An assertion, not an expectation, because the table is used through this pointer right
        // below.
        ASSERT_NE(table, nullptr) << cls;
        constructors += table->get_num_constructors();
        const char *base = std::string(cls) == "Object" ? "Node" : "Object";
        // A base lookup that answers null would mean that the class isn't tied to its base, and a
        // script could not use it as an Object or a Node.
        EXPECT_NE(table->get_base_class(interpreter()->getExternClass(base)->get_type_info()),
                  nullptr)
            << cls;
    }
    // Twenty of the 21 classes can be made by a script and Object can't. ObjectTerrain and
    // ObjectWaterMesh have two constructors and the others one, which gives 18 + 4 = 22.
    EXPECT_EQ(constructors, 22);
    EXPECT_EQ(ownRows("Object"), 85);
    // These are exact counts, so a row added to or taken from a binding has to be matched here. A
    // row lost by accident shows up as a count that is one short.
    const std::pair<const char *, int> rows[] = {
        {"ObjectDummy", 1},        {"ObjectMesh", 16},        {"ObjectMeshCluster", 12},
        {"ObjectMeshClutter", 48}, {"ObjectMeshSkinned", 83}, {"ObjectMeshDynamic", 43},
        {"ObjectTerrain", 91},
    };
    for (const auto &[cls, count] : rows)
        EXPECT_EQ(ownRows(cls), count) << cls;
    // Scripts can hold an Object but not create one, which is why the saved state test leaves this
    // class out of its list.
    EXPECT_EQ(interpreter()->getExternClass("Object")->get_num_constructors(), 0);

    const std::pair<const char *, int> constants[] = {
        {"OBJECT_MESH_DYNAMIC_MODE_POINTS", ObjectMeshDynamic::MODE_POINTS},
        {"OBJECT_MESH_DYNAMIC_MODE_LINES", ObjectMeshDynamic::MODE_LINES},
        {"OBJECT_MESH_DYNAMIC_MODE_TRIANGLES", ObjectMeshDynamic::MODE_TRIANGLES},
        {"OBJECT_TERRAIN_MATERIAL_NONE", ObjectTerrainMaterial::DETAIL_NONE},
        {"OBJECT_TERRAIN_MATERIAL_OVERLAY", ObjectTerrainMaterial::DETAIL_OVERLAY},
        {"OBJECT_TERRAIN_MATERIAL_OVERLAP", ObjectTerrainMaterial::DETAIL_OVERLAP},
        {"OBJECT_PARTICLES_TYPE_BILLBOARD", OBJECT_PARTICLES_TYPE_BILLBOARD},
        {"OBJECT_PARTICLES_TYPE_FLAT", OBJECT_PARTICLES_TYPE_FLAT},
        {"OBJECT_PARTICLES_TYPE_POINT", OBJECT_PARTICLES_TYPE_POINT},
        {"OBJECT_PARTICLES_TYPE_LENGTH", OBJECT_PARTICLES_TYPE_LENGTH},
        {"OBJECT_PARTICLES_TYPE_RANDOM", OBJECT_PARTICLES_TYPE_RANDOM},
        {"OBJECT_PARTICLES_TYPE_ROUTE", OBJECT_PARTICLES_TYPE_ROUTE},
        {"OBJECT_PARTICLES_TYPE_CHAIN", OBJECT_PARTICLES_TYPE_CHAIN},
        {"OBJECT_PARTICLES_EMITTER_POINT", OBJECT_PARTICLES_EMITTER_POINT},
        {"OBJECT_PARTICLES_EMITTER_SPHERE", OBJECT_PARTICLES_EMITTER_SPHERE},
        {"OBJECT_PARTICLES_EMITTER_CYLINDER", OBJECT_PARTICLES_EMITTER_CYLINDER},
        {"OBJECT_PARTICLES_EMITTER_BOX", OBJECT_PARTICLES_EMITTER_BOX},
        {"OBJECT_PARTICLES_EMITTER_RANDOM", OBJECT_PARTICLES_EMITTER_RANDOM},
        {"OBJECT_PARTICLES_EMITTER_SPARK", OBJECT_PARTICLES_EMITTER_SPARK},
        {"OBJECT_PARTICLES_DEFLECTOR_REFLECTOR", OBJECT_PARTICLES_DEFLECTOR_REFLECTOR},
        {"OBJECT_PARTICLES_DEFLECTOR_CLIPPER", OBJECT_PARTICLES_DEFLECTOR_CLIPPER},
    };
    // One script expression joins all the constants with a space after each one. It starts from a
    // string, so each + appends text instead of adding numbers: values 0 and 1 would give "0 1 ".
    // The expected text is built in the same loop and so keeps the same order.
    std::string body = "return \"\"", expected = "string: \"";
    for (const auto &[name, value] : constants) {
        body += std::string(" + ") + name + " + \" \"";
        expected += std::to_string(value) + " ";
    }
    EXPECT_EQ(run(*script, body + ";"), expected + "\"");
}

// A constructor is chosen by its count first, else the first one with defaults.
TEST_F(ObjectClass, ConstructorsAreChosenByTheirArguments) {
    // The number of arguments a script gives and the number the chosen constructor declares. The
    // second is larger when defaults fill the rest.
    struct Choice {
        const char *cls;
        int given;
        int taken;
    };
    // ObjectTerrain and ObjectWaterMesh have a form without arguments and one with a single
    // argument, so 0 and 1 must each find their exact match. ObjectGui given 2 arguments has no
    // exact match and falls to its constructor of 3, whose last one has a default.
    const Choice choices[] = {
        {"ObjectMesh", 1, 2},     {"ObjectMeshSkinned", 1, 2}, {"ObjectTerrain", 0, 0},
        {"ObjectTerrain", 1, 1},  {"ObjectGui", 2, 3},         {"ObjectGuiMesh", 1, 2},
        {"ObjectWaterMesh", 0, 0}, {"ObjectWaterMesh", 1, 1},  {"ObjectMeshDynamic", 0, 1},
    };
    for (const Choice &c : choices) {
        ExternClassBase *table = interpreter()->getExternClass(c.cls);
        EXPECT_EQ(table->get_constructor_num_args(table->get_constructor(c.given)), c.taken)
            << c.cls << " " << c.given;
    }
    // The dynamic mesh's value: a usage mode, or a file loaded into a new object.
    for (const auto &[value, mode] : std::vector<std::pair<const char *, int>>{
             {"", 0}, {"1.9", 1}, {"2", 2}, {"\"bindings/missing.mesh\"", 0}}) {
        // Cleared in each round, so that the message about the missing file can come only from the
        // value being tried.
        log.clear();
        Variable made;
        // An empty value gives a call without arguments and so the default mode 0. The number 1.9
        // is cut to 1, not rounded to 2. A quoted value is taken as a file name and leaves the
        // mode at 0.
        std::string program = std::string("int main() { return new ObjectMeshDynamic(") + value +
                              "); }";
        ASSERT_EQ(interpreter()->compile(program.c_str(), "case.cpp"), 1);
        interpreter()->runFunction(made, "main");
        // The table hands back an untyped pointer. The cast holds because the program's new
        // expression names exactly this class.
        auto *dynamic = static_cast<ObjectMeshDynamic *>(objectOf(made));
        // An object has to come back even when the file can't be read: the failed load leaves an
        // empty mesh and a message, not a null.
        ASSERT_NE(dynamic, nullptr) << value;
        EXPECT_EQ(dynamic->getMeshDynamic()->getMode(), mode) << value;
        EXPECT_EQ(dynamic->getNumVertex(), 0) << value;
        // The message must be there for the quoted value and absent for the numbers. For the empty
        // value the first character is the terminating zero, so the comparison is still well
        // defined.
        EXPECT_EQ(log.errors.find("bindings/missing.mesh") != std::string::npos,
                  value[0] == '"')
            << log.errors;
    }
    // A value that is not a string is read as an int, and a vec3 has no such conversion, so the
    // constructor call ends in an error.
    EXPECT_EQ(run(*script, "ObjectMeshDynamic d = new ObjectMeshDynamic(vec3(1.0f)); return 0;"),
              "error: Variable::getIntSafe(): can't convert vec3 to int\n");
}

// One per-surface pair: the value the script sets on a surface and the one the engine member
// then writes, each read back on the other side.
struct SurfacePair {
    // The name is the part after "set", and getter is filled in only where the reading function is
    // not called "get" plus that name. Both values are held as double so that int and float
    // members fit one table. They differ from each other, so a stale value from the first half of
    // the test can't pass in the second.
    const char *name;
    const char *getter;
    std::function<void(Object *, double, int)> set;
    std::function<double(const Object *, int)> get;
    double a;
    double b;
};

// The parameter types of the member pointers pick the form with a surface number when a name such
// as setEnabled has several. The lambdas copy the pointers, so the pair stays valid after this
// function returns, and an int passes through double without loss.
SurfacePair intPair(const char *name, const char *getter, void (Object::*set)(int, int),
                    int (Object::*get)(int) const, int a, int b) {
    return {name, getter, [set](Object *o, double v, int s) { (o->*set)(int(v), s); },
            [get](const Object *o, int s) { return double((o->*get)(s)); }, double(a),
            double(b)};
}

// The float members all follow the "get" naming, so no getter is passed. Test values should be
// exact in binary, as 12.5 and 40.25 are, because the results are compared with plain equality.
SurfacePair floatPair(const char *name, void (Object::*set)(float, int),
                      float (Object::*get)(int) const, float a, float b) {
    return {name, nullptr, [set](Object *o, double v, int s) { (o->*set)(float(v), s); },
            [get](const Object *o, int s) { return double((o->*get)(s)); }, double(a),
            double(b)};
}

std::vector<SurfacePair> surfacePairs() {
    using O = Object;
    // In each pair the script sets the first value and the engine member the second. The parent
    // uses 2 and -1, the two ends of the range accepted for three surfaces. The masks 0x5a and
    // 0x3c have several bits set and differ in some of them, so a mask squeezed to 0 or 1, or
    // mixed up with a flag, would be noticed.
    return {
        intPair("Enabled", "isEnabled", &O::setEnabled, &O::isEnabled, 0, 1),
        intPair("Folded", "isFolded", &O::setFolded, &O::isFolded, 1, 0),
        intPair("Parent", nullptr, &O::setParent, &O::getParent, 2, -1),
        intPair("CastShadow", nullptr, &O::setCastShadow, &O::getCastShadow, 0, 1),
        intPair("ReceiveShadow", nullptr, &O::setReceiveShadow, &O::getReceiveShadow, 0, 1),
        intPair("CastWorldShadow", nullptr, &O::setCastWorldShadow, &O::getCastWorldShadow, 0, 1),
        intPair("ReceiveWorldShadow", nullptr, &O::setReceiveWorldShadow,
                &O::getReceiveWorldShadow, 0, 1),
        intPair("Intersection", nullptr, &O::setIntersection, &O::getIntersection, 0, 1),
        intPair("Collision", nullptr, &O::setCollision, &O::getCollision, 0, 1),
        intPair("Decal", nullptr, &O::setDecal, &O::getDecal, 0, 1),
        intPair("LightMask", nullptr, &O::setLightMask, &O::getLightMask, 0x5a, 0x3c),
        intPair("DecalMask", nullptr, &O::setDecalMask, &O::getDecalMask, 0x5a, 0x3c),
        intPair("ViewportMask", nullptr, &O::setViewportMask, &O::getViewportMask, 0x5a, 0x3c),
        intPair("IntersectionMask", nullptr, &O::setIntersectionMask, &O::getIntersectionMask,
                0x5a, 0x3c),
        intPair("CollisionMask", nullptr, &O::setCollisionMask, &O::getCollisionMask, 0x5a, 0x3c),
        intPair("MinParent", nullptr, &O::setMinParent, &O::getMinParent, 3, 2),
        intPair("MaxParent", nullptr, &O::setMaxParent, &O::getMaxParent, 3, 2),
        intPair("MaxShadowSplit", nullptr, &O::setMaxShadowSplit, &O::getMaxShadowSplit, 2, 3),
        floatPair("MinVisibleDistance", &O::setMinVisibleDistance, &O::getMinVisibleDistance,
                  12.5f, 40.25f),
        floatPair("MinFadeDistance", &O::setMinFadeDistance, &O::getMinFadeDistance, 12.5f,
                  40.25f),
        floatPair("MaxVisibleDistance", &O::setMaxVisibleDistance, &O::getMaxVisibleDistance,
                  12.5f, 40.25f),
        floatPair("MaxFadeDistance", &O::setMaxFadeDistance, &O::getMaxFadeDistance, 12.5f,
                  40.25f),
    };
}

// A script literal of the pair's type.
std::string literal(const SurfacePair &pair, double v) {
    // The type is read from the name: a pair with "Distance" in it is written as a float, 12.5
    // becoming "12.500000f", and any other as an int. A float pair under another name would be cut
    // to an int here.
    bool floating = std::string(pair.name).find("Distance") != std::string::npos;
    return floating ? std::to_string(float(v)) + "f" : std::to_string(int(v));
}

std::string getterOf(const SurfacePair &pair) {
    // Gives "isEnabled" for Enabled, which names its getter, and "getParent" for Parent, which
    // doesn't.
    return pair.getter != nullptr ? pair.getter : std::string("get") + pair.name;
}

TEST_F(ObjectClass, EverySurfacePairRoundTripsOnEachSurface) {
    std::vector<SurfacePair> pairs = surfacePairs();
    // Every two-argument setter of Object's own rows with a getter has a case, but for the
    // material and the property (their own tests).
    ExternClassBase *table = interpreter()->getExternClass("Object");
    // The count comes from the live function table, so a new two-argument setter on Object fails
    // this test until a pair is added for it. Node's setEnabled with one argument and
    // setMaterialState with three are passed over by the argument count.
    int setters = 0;
    for (int i = 0; i < ownRows("Object"); i++) {
        std::string row = table->get_function_name(i).get();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the row's name begins with "set".
        if (row.rfind("set", 0) == 0 && table->get_function_num_args(i) == 2 &&
            row != "setMaterial" && row != "setProperty")
            setters++;
    }
    EXPECT_EQ(setters, int(pairs.size()));
    for (const SurfacePair &pair : pairs) {
        for (int s = 0; s < 3; s++) {
            SCOPED_TRACE(std::string(pair.name) + " on surface " + std::to_string(s));
            // All three surfaces are read before the script runs, so the check below can tell the
            // one that had to change from the two that had to stay. Earlier rounds leave their
            // values behind, so the starting values are not the defaults.
            double before[3];
            for (int k = 0; k < 3; k++)
                before[k] = pair.get(object, k);
            // For the parent pair on surface 1 this writes o.setParent(2, 1); return 0;
            std::string set = "o.set" + std::string(pair.name) + "(" + literal(pair, pair.a) +
                              ", " + std::to_string(s) + "); return 0;";
            ASSERT_EQ(runWith(set), "int: 0");
            // Surface s must hold the new value and the others what they held before. A setter
            // that ignored its surface number would fail here.
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(pair.get(object, k), k == s ? pair.a : before[k]) << "surface " << k;
            // Now the other direction: the engine member writes the second value and a new script
            // program reads it.
            pair.set(object, pair.b, s);
            // The value itself is kept rather than its text, so that it can be compared as a
            // number whatever its type. The lambda returns a value, and the framework's fatal
            // assertions work only in functions returning void, hence the expectation on the
            // compile.
            Variable got = [&] {
                log.clear();
                Variable ret;
                std::string program = "ObjectMeshDynamic o = class_cast(\"ObjectMeshDynamic\", "
                                      "engine.world.getNode(" +
                                      std::to_string(SURFACES_ID) + "));\nint main() { return o." +
                                      getterOf(pair) + "(" + std::to_string(s) + "); }";
                EXPECT_EQ(interpreter()->compile(program.c_str(), "case.cpp"), 1);
                interpreter()->runFunction(ret, "main");
                return ret;
            }();
            EXPECT_EQ(log.errors, "");
            // Getters of the distance pairs return a float and the others an int. Both widen to
            // double without loss, so the comparison can be exact.
            double value = got.getType() == Variable::FLOAT ? got.getFloat() : got.getInt();
            EXPECT_EQ(value, pair.b);
        }
    }
}

TEST_F(ObjectClass, SurfaceNumbersOutsideTheObjectAreRefused) {
    for (const SurfacePair &pair : surfacePairs()) {
        // The nearest numbers outside the valid range 0 to 2. A check written with > instead of >=
        // would let 3 through.
        for (int s : {-1, 3}) {
            std::string set = "set" + std::string(pair.name);
            // The value passed is a good one, so the surface number is the only thing left to
            // refuse. The message has to name the function as the script called it.
            EXPECT_EQ(runWith("o." + set + "(" + literal(pair, pair.a) + ", " +
                              std::to_string(s) + "); return 0;"),
                      "error: Object::" + set + "(): bad surface number " + std::to_string(s) +
                          "\n");
            EXPECT_EQ(runWith("return o." + getterOf(pair) + "(" + std::to_string(s) + ");"),
                      "error: Object::" + getterOf(pair) + "(): bad surface number " +
                          std::to_string(s) + "\n");
        }
    }
    struct Case {
        const char *body;
        const char *expected;
    };
    // The parents 3 and -2 lie just outside the accepted range, since -1 is a legal parent and 2
    // is the last surface. In the fade distance case the surface is good and as_float produces a
    // number that is not finite, so the value check has to answer.
    const Case cases[] = {
        {"o.setParent(3, 0); return 0;", "error: Object::setParent(): bad surface parent 3\n"},
        {"o.setParent(-2, 0); return 0;", "error: Object::setParent(): bad surface parent -2\n"},
        {"o.setMaterial(\"objects_base\", 3); return 0;",
         "error: Object::setMaterial(): bad surface number 3\n"},
        {"o.setProperty(\"objects_base\", -1); return 0;",
         "error: Object::setProperty(): bad surface number -1\n"},
        {"o.setMaxFadeDistance(as_float(2143289344), 0); return 0;",
         "error: Object::setMaxFadeDistance(): argument 1 is not finite\n"},
        {"return o.getMaterialState(\"detail\", 3);",
         "error: Object::getMaterialState(): bad surface number 3\n"},
        {"return o.getBoundRadius(-1);", "error: Object::getBoundRadius(): bad surface number -1\n"},
        {"return o.getWorldBoundMin(3);",
         "error: Object::getWorldBoundMin(): bad surface number 3\n"},
        {"return o.getSurfaceName(3);", "error: Object::getSurfaceName(): bad surface number 3\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runWith(c.body), c.expected) << c.body;
}

// The Node rows of the same names without the surface still answer beside the surface forms.
TEST_F(ObjectClass, NodeFormsStillAnswer) {
    struct Case {
        const char *body;
        const char *expected;
    };
    // Two answers are packed into one number as tens and units. With surface 2 disabled the node
    // still reads 1 and the surface 0, giving 10. "glass" is surface 1 and an unknown name gives
    // -1, so 1 * 10 - 1 = 9. "wheel31" is the name, three surfaces and one triangle. The cases
    // share one object, so surface 2 stays disabled after the second one.
    const Case cases[] = {
        {"o.setEnabled(0); int e = o.isEnabled(); o.setEnabled(1); return e * 10 + o.isEnabled();",
         "int: 1"},
        {"o.setEnabled(0, 2); return o.isEnabled() * 10 + o.isEnabled(2);", "int: 10"},
        {"o.setFolded(1); return o.isFolded() * 10 + o.isFolded(0);", "int: 10"},
        {"return typeof(o.getParent()) + o.getParent(1);", "string: \"Node-1\""},
        {"return o.getBoundRadius() >= o.getBoundRadius(0);", "int: 1"},
        {"return o.findSurface(\"glass\") * 10 + o.findSurface(\"none\");", "int: 9"},
        {"return o.getSurfaceName(2) + o.getNumSurfaces() + o.getNumTriangles(1);",
         "string: \"wheel31\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runWith(c.body), c.expected) << c.body;
    // The qualified name reaches Node's own flag. The script left the node enabled and surface 2
    // disabled, which shows that the two flags are stored apart.
    EXPECT_EQ(object->Node::isEnabled(), 1);
    EXPECT_EQ(object->isEnabled(2), 0);
}

// Both objects share the library material and property on every surface; each case runs a
// script and then checks the engine side.
TEST_F(ObjectClass, MaterialsAndPropertiesByName) {
    // The check looks at the engine objects after the script has run. It is empty where the
    // script's own result already says everything.
    struct Case {
        const char *body;
        const char *expected;
        std::function<void()> check;
    };
    // The tests compare these pointers, not names, to tell the library's material and property
    // from a surface's own copy.
    Material *shared = engine.materials.findMaterial("objects_base");
    Property *base = engine.properties.findProperty("objects_base");
    // Must hold before the cases run: if the lookup gave null, a surface without a material would
    // compare equal to it and pass.
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(base, nullptr);
    // True when the object's three surfaces use the library material itself: the same pointer, and
    // the inherited flag 0, which becomes 1 once a surface has its own copy.
    auto sharedEverywhere = [&](Object *o) {
        for (int s = 0; s < 3; s++) {
            EXPECT_EQ(o->getMaterial(s), shared) << s;
            EXPECT_EQ(o->isMaterialInherited(s), 0) << s;
        }
    };
    // A changed value gives the surface its own copy, and setting the library's value again drops
    // it. A state name that doesn't exist still leaves a copy behind, because the copy is made
    // before the name is looked up. An unknown material leaves the surfaces alone in the pattern
    // form but clears the surface in the number form.
    const Case cases[] = {
        {"o.setMaterialState(\"detail\", 2, 0); return o.getMaterialState(\"detail\", 0);",
         "int: 2",
         [&] {
             // Surface 0 now has a copy whose parent is the library material. The library's own
             // state still reads 0 and the second object, which shares it, sees no change.
             EXPECT_EQ(object->isMaterialInherited(0), 1);
             EXPECT_EQ(object->getMaterial(0)->getParent(), shared);
             EXPECT_EQ(shared->getStateValue(shared->findState("detail")), 0);
             sharedEverywhere(other);
         }},
        {"o.setMaterialState(\"detail\", 2, 0); o.setMaterialState(\"detail\", 0, 0); return 0;",
         "int: 0", [&] { sharedEverywhere(object); }},
        {"o.setMaterialParameter(\"tint\", vec4(0.5f), 1); "
         "o.setMaterialParameter(\"tint\", vec4(1.0f), 1); return o.isMaterialInherited(1);",
         "int: 0", [&] { sharedEverywhere(object); }},
        {"o.setMaterialTexture(\"diffuse\", \"bindings/objects_other.png\", 2); return "
         "o.getMaterialTexture(\"diffuse\", 2) + other.getMaterialTexture(\"diffuse\", 2);",
         "string: \"bindings/objects_other.pngbindings/objects_base.png\"",
         [&] { EXPECT_EQ(object->isMaterialInherited(2), 1); }},
        {"return o.getMaterialState(\"detail\", 1) + o.isMaterialInherited(1);", "int: 0",
         [&] { sharedEverywhere(object); }},
        {"o.setMaterial(\"objects_other\", \"*\"); return o.getMaterialName(2);",
         "string: \"objects_other\"",
         [&] {
             // A string in second place is a pattern over surface names. "*" takes all three,
             // while "gl*|wheel" in the next case takes "glass" and "wheel" and leaves "body" on
             // its old material.
             for (int s = 0; s < 3; s++)
                 EXPECT_EQ(object->getMaterial(s),
                           engine.materials.findMaterial("objects_other"));
         }},
        {"o.setMaterial(\"objects_other\", \"gl*|wheel\"); return o.getMaterialName(0);",
         "string: \"objects_base\"",
         [&] { EXPECT_EQ(object->getMaterial(1), object->getMaterial(2)); }},
        {"o.setMaterial(\"nothing\", \"*\"); return 0;",
         "error: Object::setMaterial(): can't find \"nothing\" material\n",
         [&] { sharedEverywhere(object); }},
        {"o.setMaterial(\"nothing\", 0); return 0;",
         "error: Object::setMaterial(): can't find \"nothing\" material\n",
         [&] { EXPECT_EQ(object->getMaterial(0), nullptr); }},
        {"o.setMaterial(\"objects_other\", 1.0f); return 0;",
         "error: object_set_material(): unknown type of argument (float)\n",
         [&] { sharedEverywhere(object); }},
        {"o.setProperty(\"objects_wall\", other); return 0;",
         "error: object_set_property(): unknown type of argument (Object)\n", nullptr},
        {"o.setMaterialState(\"missing\", 1, 0); return 0;",
         "error: object_set_material_state(): can't find \"missing\" state in \"objects_base\" "
         "material\n",
         [&] { EXPECT_EQ(object->isMaterialInherited(0), 1); }},
        {"return o.getMaterialParameter(\"missing\", 0);",
         "error: object_get_material_parameter(): can't find \"missing\" parameter in "
         "\"objects_base\" material\n",
         nullptr},
        {"o.setMaterial(0, 0); return o.getMaterialState(\"detail\", 0);",
         "error: object_get_material_state(): material is NULL\n", nullptr},
        {"o.setPropertyState(\"lit\", 0, 0); return o.getPropertyState(\"lit\", 0) * 10 + "
         "other.getPropertyState(\"lit\", 0);",
         "int: 1",
         [&] {
             // Properties copy on change as materials do. The script's result 0 * 10 + 1 says that
             // surface 0 of this object reads 0 while the other object still reads 1.
             EXPECT_EQ(object->isPropertyInherited(0), 1);
             EXPECT_EQ(object->getProperty(0)->getParent(), base);
         }},
        {"o.setPropertyState(\"lit\", 0, 0); o.setPropertyState(\"lit\", 1, 0); return 0;",
         "int: 0",
         [&] {
             // Going back to the library's value removes the copy, so the surface points at the
             // library property again and not at an equal twin.
             EXPECT_EQ(object->isPropertyInherited(0), 0);
             EXPECT_EQ(object->getProperty(0), base);
         }},
        {"o.setPropertyParameter(\"friction\", 1, 0); return 0;",
         "error: object_set_property_parameter(): can't set \"friction\" parameter from \"int\" "
         "variable\n",
         nullptr},
        {"o.setPropertyParameter(\"friction\", 1.0f, 0); return o.getPropertyParameter("
         "\"friction\", 0);",
         "float: 1", nullptr},
        {"o.setPropertyParameter(\"friction\", as_float(2143289344), 0); return 0;",
         "error: Object::setPropertyParameter(): argument 2 is not finite\n", nullptr},
        {"return typeof(o.getPropertyParameter(\"tint\", 1)) + "
         "typeof(o.getPropertyParameter(\"visible\", 1));",
         "string: \"vec4int\"", nullptr},
        {"o.setProperty(\"objects_wall\", \"body\"); return o.getPropertyName(0) + "
         "o.getPropertyName(1);",
         "string: \"objects_wallobjects_base\"", nullptr},
        {"o.setProperty(\"nothing\", 2); return 0;",
         "error: Object::setProperty(): can't find \"nothing\" property\n",
         [&] { EXPECT_EQ(object->getProperty(2), nullptr); }},
    };
    for (const Case &c : cases) {
        // Earlier cases leave copies, other materials or null on the surfaces, so each case starts
        // by putting both objects back on the library's material and property. Without this the
        // result of a case would depend on its place in the table.
        for (Object *o : {static_cast<Object *>(object), static_cast<Object *>(other)}) {
            o->setMaterial("objects_base", "*");
            o->setProperty("objects_base", "*");
        }
        EXPECT_EQ(runWith(c.body), c.expected) << c.body;
        // Calling an empty std::function throws, so the cases written with nullptr are skipped.
        if (c.check)
            c.check();
    }
}

// Each parameter type takes a value of its own type only.
TEST_F(ObjectClass, PropertyParametersTakeTheirOwnTypes) {
    // The two arrays run in step: the script literal at an index has the type name at the same
    // index, so "1.0f" is a float and "1.0" a double.
    const char *const values[] = {"1", "1.0f", "1.0", "\"text\"", "vec3(1.0f)", "vec4(1.0f)"};
    const char *const types[] = {"int", "float", "double", "string", "vec3", "vec4"};
    // The accepted number is an index into the two arrays above.
    struct Parameter {
        const char *name;
        int accepted;
    };
    // Friction, for example, has index 1 and takes 1.0f, but neither the int 1 nor the double 1.0.
    // There is no widening between number types.
    const Parameter parameters[] = {
        {"count", 0},   {"friction", 1}, {"mass", 2},   {"visible", 0}, {"shape", 0},
        {"texture", 3}, {"tint", 5},     {"offset", 4}, {"plane", 5},
    };
    for (const Parameter &p : parameters) {
        // Each of the nine parameters meets all six values: one has to be stored and read back
        // with its own type, and the other five have to be refused with both names in the message.
        for (int v = 0; v < 6; v++) {
            // Puts surface 0 back on the library's property, so a value accepted in an earlier
            // round can't affect this one.
            object->setProperty("objects_base", 0);
            std::string expected =
                v == p.accepted ? "string: \"" + std::string(types[v]) + "\""
                                : "error: object_set_property_parameter(): can't set \"" +
                                      std::string(p.name) + "\" parameter from \"" + types[v] +
                                      "\" variable\n";
            EXPECT_EQ(runWith(std::string("o.setPropertyParameter(\"") + p.name + "\", " +
                              values[v] + ", 0); return typeof(o.getPropertyParameter(\"" +
                              p.name + "\", 0));"),
                      expected)
                << p.name << " " << values[v];
        }
    }
}

// The detailed form answers what the object's own test answers; a miss empties the array.
TEST_F(ObjectClass, DetailedIntersectionFillsOrEmptiesItsArray) {
    // Script text that goes in front of o: an array to be filled and a function that joins the
    // type and value of its elements, each followed by a bar. The expected text below is built
    // with the same separators.
    const std::string list = "int list[0];\nstring values(int a[]) { string s = \"\";\n"
                             "for(int i = 0; i < a.size(); i++) s += typeinfo(a[i]) + \"|\";\n"
                             "return s; }\n";
    vec3 point, normal;
    vec4 texcoord;
    int triangle = -1;
    // At y = -0.5 the triangle of surface 0 reaches from x = -0.75 to 0.75, so x = 0.25 lies
    // inside it, and the segment crosses its plane at z = 0. Surface 1 begins at x = 2 and is
    // missed.
    const vec3 p0(0.25f, -0.5f, -1.0f), p1(0.25f, -0.5f, 1.0f);
    // The engine's own answer is taken first and becomes the expectation for the script, so no hit
    // values are written by hand.
    ASSERT_EQ(object->getIntersection(p0, p1, point, normal, texcoord, triangle, 0), 1);
    std::string expected;
    Variable value;
    // The order is part of what is tested: point, normal, texture coordinate, triangle.
    value.setVec3(point);
    expected += typeInfo(value) + "|";
    value.setVec3(normal);
    expected += typeInfo(value) + "|";
    value.setVec4(texcoord);
    expected += typeInfo(value) + "|";
    value.setInt(triangle);
    expected += typeInfo(value) + "|";
    // The same segment as p0 and p1 in script form. The two must be changed together, or the
    // script would be compared with the answer for another line.
    const std::string segment = "vec3(0.25f, -0.5f, -1.0f), vec3(0.25f, -0.5f, 1.0f)";
    // The 7 put in beforehand must be gone afterwards. If the call only appended, the text would
    // begin with it and hold five elements instead of four.
    EXPECT_EQ(runWith("list.append(7); int hit = o.getIntersection(" + segment +
                          ", 0, list);\nreturn string(hit) + values(list);",
                      "ObjectMeshDynamic", list),
              "string: \"1" + expected + "\"");
    // Surface 1 is missed, so the hit is 0 and the array, which held the 7, has size 0. The short
    // form without an array still finds surface 0, which gives "001".
    EXPECT_EQ(runWith("list.append(7); int hit = o.getIntersection(" + segment +
                          ", 1, list);\nreturn string(hit) + list.size() + o.getIntersection(" +
                          segment + ", 0);",
                      "ObjectMeshDynamic", list),
              "string: \"001\"");
    EXPECT_EQ(runWith("return o.getIntersection(vec3(as_float(2143289344)), vec3(1.0f), 0);"),
              "error: Object::getIntersection(): argument 1 is not finite\n");
}

// The object types' wrappers: a null source mesh, the cluster's matrices read before it
// changes.
TEST_F(ObjectClass, MeshWrappersCheckTheirArguments) {
    struct Case {
        const char *body;
        const char *expected;
    };
    // The first two cases expect two messages: the failed load when the object is made, then the
    // refusal of the null source mesh. The object exists in spite of the missing file, or the
    // second call could not be reached. In the cluster cases one bad element, an int or a matrix
    // that is not finite, stops the whole call.
    const Case cases[] = {
        {"ObjectMesh m = new ObjectMesh(\"bindings/none.mesh\");\n"
         "m.addMeshSurface(\"copy\", 0, 0); return 0;",
         "error: Mesh::info_mesh(): can't open \"bindings/none.mesh\" file\n"
         "ObjectMesh::addMeshSurface(): mesh is NULL\n"},
        {"ObjectMeshSkinned m = new ObjectMeshSkinned(\"bindings/none\");\n"
         "m.addMeshSurface(0, 0, 0); return 0;",
         "error: MeshSkinned::load(): unknown format of \"bindings/none\" file\n"
         "ObjectMeshSkinned::addMeshSurface(): mesh is NULL\n"},
        {"ObjectMeshCluster c = new ObjectMeshCluster(\"bindings/none\");\n"
         "mat4 a[] = (translate(vec3(1.0f)), 5); c.createMeshes(a); return 0;",
         "error: Variable::getMat4Safe(): can't convert int to mat4\n"},
        {"ObjectMeshCluster c = new ObjectMeshCluster(\"bindings/none\");\n"
         "mat4 a[] = (translate(vec3(as_float(2143289344)))); c.createMeshes(a); return 0;",
         "error: ObjectMeshCluster::createMeshes(): matrix 0 is not finite\n"},
    };
    // These programs make their own objects, so they run without the global o that runWith would
    // add.
    for (const Case &c : cases)
        EXPECT_EQ(run(*script, c.body), c.expected) << c.body;
}

// The terrain's queries: the first argument's type chooses the form, the tiles are checked and
// the detailed intersection answers what the terrain does.
TEST_F(ObjectClass, TerrainFormsFollowTheFirstArgument) {
    constexpr int TERRAIN_ID = 6003;
    auto terrain = std::make_unique<ObjectTerrain>();
    // The arguments are the samples in x and y, the distance of 2 between samples and the height
    // range of 100.
    ASSERT_EQ(terrain->create(1025, 1025, 2.0f, 100.0f), 1);
    ASSERT_EQ(terrain->setID(TERRAIN_ID), 1);
    // With a step of 2 the point (10.0, 20.0) falls on sample (5, 10), while the integers (10, 20)
    // name a sample directly. Different heights at the two samples make it visible which form a
    // call has taken.
    terrain->setHeight(10, 20, 25.0f);
    terrain->setHeight(5, 10, 75.0f);
    terrain->getTerrain()->update();
    // The number of tiles along x is also the first tile number out of range, as tiles count from
    // 0.
    const std::string columns = std::to_string(terrain->getSurfacesX());
    // Turns an engine result into the text that a script result of the same type would give, so
    // the table can take its expectations from the terrain instead of from written numbers.
    auto value = [](auto native) {
        Variable v;
        TypeToVariable<decltype(native)>::set(v, native);
        return typeInfo(v);
    };
    struct Case {
        std::string call;
        std::string expected;
    };
    // An int in first place chooses samples and a float chooses positions; the second argument is
    // converted to suit. So getHeight(10, 20.5f) reads sample (10, 20), the fraction being
    // dropped. A long, a double or a vec3 in first place matches neither form and is refused.
    const Case cases[] = {
        {"getHeight(10, 20)", value(terrain->getHeight(10, 20))},
        {"getHeight(10.0f, 20)", value(terrain->getHeight(10.0f, 20.0f))},
        {"getHeight(10, 20.5f)", value(terrain->getHeight(10, 20))},
        {"getNormal(10.0f, 20.0f)", value(terrain->getNormal(10.0f, 20.0f))},
        {"getHole(10, 20)", value(terrain->getHole(10, 20))},
        {"getHeight(10l, 20)",
         "error: object_terrain_get_height(): unknown type of argument (long)\n"},
        {"getHole(10.0, 20)", "error: object_terrain_get_hole(): unknown type of argument "
                              "(double)\n"},
        {"getNormal(vec3(1.0f), 20)",
         "error: object_terrain_get_normal(): unknown type of argument (vec3)\n"},
        {"getSurfaceBoundRadius(1, 1)", value(terrain->getSurfaceBoundRadius(1, 1))},
        {"getSurfaceBoundMin(" + columns + ", 0)",
         "error: ObjectTerrain::getSurfaceBoundMin(): bad surface x " + columns + "\n"},
        {"getSurfaceBoundCenter(0, -1)",
         "error: ObjectTerrain::getSurfaceBoundCenter(): bad surface y -1\n"},
    };
    // Guards the table itself: if both forms gave the same height, the cases could not show which
    // one had been used.
    EXPECT_NE(cases[0].expected, cases[1].expected);
    const std::string globals = "ObjectTerrain t = class_cast(\"ObjectTerrain\", "
                                "engine.world.getNode(" + std::to_string(TERRAIN_ID) + "));\n";
    for (const Case &c : cases)
        EXPECT_EQ(run(*script, "return t." + c.call + ";", globals), c.expected)
            << c.call;
    ObjectHit hit;
    // A line straight down over the point whose height was raised, from well above the terrain to
    // below it. The engine's answer is kept for the comparison with the script.
    ASSERT_EQ(terrain->getIntersection(vec3(10.0f, 20.0f, 200.0f), vec3(10.0f, 20.0f, -10.0f),
                                       hit.point, hit.normal, hit.texcoord, hit.triangle, 0, 1),
              1);
    const std::string list = globals + "int list[0];\n";
    // "14" is the hit 1 followed by the array size 4, so the element added beforehand was dropped.
    // The first element is the point and the last the triangle number.
    EXPECT_EQ(run(*script,
                  "list.append(1); int found = t.getIntersection(vec3(10.0f, 20.0f, 200.0f), "
                  "vec3(10.0f, 20.0f, -10.0f), 0, 1, list);\n"
                  "return string(found) + list.size() + typeinfo(list[0]) + typeinfo(list[3]);",
                  list),
              "string: \"14" + value(hit.point) + "int: 0\"");
    // At x = -50 the line passes beside the terrain. The result is 0 and the array, which held one
    // element, is empty.
    EXPECT_EQ(run(*script,
                  "list.append(1); int found = t.getIntersection(vec3(-50.0f, 20.0f, 200.0f), "
                  "vec3(-50.0f, 20.0f, -10.0f), 0, 1, list);\n"
                  "return string(found) + list.size();",
                  list),
              "string: \"00\"");
}

// Objects of every type made by a script come back from a saved state as new objects with the
// same state (saving again gives the same bytes); a world object comes back by its id.
TEST_F(ObjectClass, ScriptMadeObjectsOfEveryTypeSurviveASavedState) {
    std::string body;
    for (const char *cls : OBJECT_CLASSES) {
        std::string name = cls;
        // Object has no constructor for scripts, so a new expression for it could not work.
        if (name == "Object")
            continue;
        // Gives each class the arguments its constructor requires. The classes that load a file
        // get a name that can't be opened, which still makes an object and keeps the test free of
        // data files.
        std::string arguments = name == "ObjectBillboard"                        ? "1.0f, 2.0f"
                                : name == "ObjectVolumeBox" || name == "ObjectVolumeSphere"
                                    ? "vec3(1.0f)"
                                : name == "ObjectVolumeProj" || name == "ObjectVolumeOmni"
                                    ? "1.0f, 2.0f, 30.0f"
                                : name == "ObjectGui"                              ? "1.0f, 1.0f"
                                : name == "ObjectGuiMesh" || name == "ObjectMesh" ||
                                        name == "ObjectMeshSkinned" ||
                                        name == "ObjectMeshCluster" ||
                                        name == "ObjectMeshClutter"
                                    ? "\"bindings/none\""
                                    : "";
        body += "made.append(new " + name + "(" + arguments + "));\n";
    }
    // Leaving out Object, index 3 of the class list is ObjectMeshClutter, and its name gives the
    // state something that is not a default. The variable held refers to an object that the script
    // did not make, so it takes the other path through saving.
    std::string program = "Node made[0];\nObject held;\nint make() {\n" + body +
                          "made[3].setName(\"clutter\");\nheld = class_cast(\"Object\", "
                          "engine.world.getNode(" + std::to_string(SURFACES_ID) + "));\n"
                          "return made.size(); }\n"
                          "int held_surfaces() { return held.getNumSurfaces(); }\n";
    ASSERT_EQ(interpreter()->compile(program.c_str(), "case.cpp"), 1);
    Variable made;
    interpreter()->runFunction(made, "make");
    // The 21 classes less Object. A constructor that failed would end the function before it could
    // return this number.
    ASSERT_EQ(made.getInt(), 20);
    // Making the objects logged messages about files that can't be opened. They are expected and
    // are removed so that the messages below belong to saving and restoring.
    log.clear();
    Buffer first, second;
    ASSERT_EQ(script->saveState(&first), 1) << log.errors;
    // Writing left the position at the end of the buffer, and restoring has to read from the
    // start.
    first.seekSet(0);
    ASSERT_EQ(script->restoreState(&first), 1) << log.errors;
    // Saved from the restored objects, not the first ones, so equal bytes mean that the state went
    // through the round trip unchanged.
    ASSERT_EQ(script->saveState(&second), 1) << log.errors;
    EXPECT_EQ(first.getSize(), second.getSize());
    EXPECT_EQ(memcmp(first.getData(), second.getData(), size_t(first.getSize())), 0);
    // The world object comes back by its id.
    EXPECT_EQ(script->runFunction("held_surfaces", 0), 3) << log.errors;
}

// A world object that a script holds reads null once the engine deletes it, through every
// class the script holds it as.
TEST_F(ObjectClass, HandlesOfObjectsTheEngineDeletes) {
    // Three globals hold the same object under three types. They are set when the program starts
    // and never again, so after the deletion they are old handles and not new lookups.
    std::string program = "ObjectMeshDynamic o = class_cast(\"ObjectMeshDynamic\", "
                          "engine.world.getNode(" + std::to_string(SURFACES_ID) + "));\n"
                          "Object as_object = o;\nNode as_node = o;\n"
                          "int count() { return o.getNumSurfaces(); }\n"
                          "int object() { return as_object.getNumSurfaces(); }\n"
                          "int node() { return as_node.getID(); }\n";
    ASSERT_EQ(interpreter()->compile(program.c_str(), "case.cpp"), 1);
    // Runs a function of the program already compiled, leaving its globals as they are. The run
    // helper would not do here, because a new program would look the object up again.
    auto call = [&](const char *name) {
        log.clear();
        Variable ret;
        interpreter()->runFunction(ret, name);
        return log.errors.empty() ? typeInfo(ret) : "error: " + log.errors;
    };
    // Shows that the handles work before the deletion, so the errors afterwards can come only from
    // the object being gone.
    EXPECT_EQ(call("count"), "int: 3");
    EXPECT_EQ(call("node"), "int: " + std::to_string(SURFACES_ID));
    // Deleted from the engine's side, without telling the script. Setting the pointer to null
    // keeps TearDown from deleting it again.
    delete object;
    object = nullptr;
    // Only the beginning of the message is compared, as the text goes on after it.
    for (const char *name : {"count", "object", "node"})
        EXPECT_EQ(call(name).rfind("error: ExternClass::run_function(): object is NULL", 0), 0u)
            << name << ": " << call(name);
}

// The rows of the dummy, mesh, cluster, clutter and dynamic mesh classes: 16-bit indices,
// checked surfaces, meshes and counts, finite values, distances held at 0, clones typed as their
// class.
TEST_F(ObjectClass, MeshClassRows) {
    struct Case {
        const char *body;
        const char *expected;
    };
    // Indices keep their low 16 bits: 70000 - 65536 = 4464 and 65537 becomes 1, while 65535 still
    // fits. Surface 1 has begin 3, end 6 and mode 2, so 300 + 60 + 2 = 362. 16384 quads need 65536
    // vertices, one above the limit. A vertex count of 2147483647 at 64 bytes each is 137438953408
    // bytes, which is more than an int can hold, so the size has to be worked out in a wider type.
    const Case cases[] = {
        {"o.addIndex(70000); return o.getIndex(o.getNumIndices() - 1);", "int: 4464"},
        {"o.addIndex(65535); return o.getIndex(o.getNumIndices() - 1);", "int: 65535"},
        {"o.setIndex(0, 65537); return o.getIndex(0);", "int: 1"},
        {"return o.getSurfaceBegin(1) * 100 + o.getSurfaceEnd(1) * 10 + o.getSurfaceMode(1);",
         "int: 362"},
        {"return o.getSurfaceEnd(3);",
         "error: ObjectMeshDynamic::getSurfaceEnd(): bad surface number 3\n"},
        {"o.allocateIndices(-1); return 0;",
         "error: ObjectMeshDynamic::allocateIndices(): bad index count -1\n"},
        {"o.setVertex(0, vec3(as_float(2143289344))); return 0;",
         "error: ObjectMeshDynamic::setVertex(): argument 2 is not finite\n"},
        {"o.addQuads(16384); return o.getNumVertex();",
         "error: ObjectMeshDynamic::addQuads(): more than 65535 vertices\n"},
        {"o.addTriangles(-1); return 0;",
         "error: ObjectMeshDynamic::addTriangles(): bad triangle count -1\n"},
        {"o.allocateVertex(-1); return 0;",
         "error: ObjectMeshDynamic::allocateVertex(): bad vertex count -1\n"},
        {"o.allocateVertex(2147483647); return 0;",
         "error: ObjectMeshDynamic::allocateVertex(): can't allocate 137438953408 bytes\n"},
        {"ObjectMeshDynamic c = class_append(o.clone()); string t = typeof(c) + "
         "c.getNumSurfaces(); delete c; return t;",
         "string: \"ObjectMeshDynamic3\""},
        {"ObjectDummy d = new ObjectDummy(); ObjectDummy c = class_append(d.clone());\n"
         "string t = typeof(c); delete c; delete d; return t;",
         "string: \"ObjectDummy\""},
        {"ObjectMeshCluster c = new ObjectMeshCluster(\"bindings/none\");\n"
         "c.setVisibleDistance(-4.0f); c.setFadeDistance(3.5f); c.setShadowRadius(2.0f);\n"
         "mat4 a[] = (translate(vec3(1.0f)), translate(vec3(2.0f))); c.createMeshes(a);\n"
         "return string(c.getVisibleDistance()) + \" \" + c.getFadeDistance() + \" \" + "
         "c.getShadowRadius() + \" \" + c.getNumMeshes() + \" \" + "
         "(c.getMeshTransform(1) == translate(vec3(2.0f)));",
         "string: \"0 3.5 2 2 1\""},
        {"ObjectMeshCluster c = new ObjectMeshCluster(\"bindings/none\");\n"
         "return c.getMeshTransform(0);",
         "error: ObjectMeshCluster::getMeshTransform(): bad mesh 0\n"},
        {"ObjectMeshClutter c = new ObjectMeshClutter(\"bindings/none\");\n"
         "c.setSeed(7); c.setDensity(2.5f); c.setMinScale(0.5f, 0.25f);\n"
         "c.setRotation(vec3(1.0f), vec3(2.0f)); c.setIntersection(0);\n"
         "return string(c.getSeed()) + \" \" + c.getDensity() + \" \" + c.getMinScaleMean() + "
         "\" \" + c.getMinScaleSpread() + \" \" + (c.getRotationSpread() == vec3(2.0f)) + "
         "c.getIntersection();",
         "string: \"7 2.5 0.5 0.25 10\""},
        {"ObjectMeshClutter c = new ObjectMeshClutter(\"bindings/none\");\n"
         "c.setStep(as_float(2143289344)); return 0;",
         "error: ObjectMeshClutter::setStep(): argument 1 is not finite\n"},
        // A mesh of its own is loaded whole at once; a shared one reads its header first.
        {"ObjectMesh m = new ObjectMesh(\"bindings/none.mesh\", 1); return 0;",
         "error: Mesh::load_mesh(): can't open \"bindings/none.mesh\" file\n"},
        {"ObjectMesh m = new ObjectMesh(\"bindings/none.mesh\"); return 0;",
         "error: Mesh::info_mesh(): can't open \"bindings/none.mesh\" file\n"},
    };
    // The cases run in order on the same o, so indices added by one are still there in the next.
    // The later ones, for the other classes, make their own objects.
    for (const Case &c : cases)
        EXPECT_EQ(runWith(c.body), c.expected) << c.body;
}

// A skinned mesh of two one-triangle surfaces on the bones "root" and "tip" (its child), its
// bind frame and a second frame with the tip raised.
std::string writeSkinnedMesh(const char *path) {
    MeshSkinned mesh;
    // Bones are numbered in the order they are added and a parent is given by number: -1 for the
    // root, 0 for the tip below it.
    mesh.addBone("root", -1);
    mesh.addBone("tip", 0);
    // One transform for each bone, in bone order.
    MeshSkinnedTransform frame[2] = {MeshSkinnedTransform::identity(),
                                     MeshSkinnedTransform::identity()};
    frame[1].position.x = 1.0f;
    mesh.addFrame(frame);
    // Only y changes, so in the second frame the tip stands at x = 1, y = 1 while the root stays
    // where it was.
    frame[1].position.y = 1.0f;
    mesh.addFrame(frame);
    MeshSkinnedVertex vertices[3];
    for (int i = 0; i < 3; i++) {
        // The low bit of i gives x and the next bit y, so the corners are (0, 0), (1, 0) and (0,
        // 1). The same low bit chooses the bone below, so the middle vertex follows the tip and
        // the other two the root.
        vertices[i].position = vec3(float(i & 1), float(i >> 1), 0.0f);
        vertices[i].normal = vec3(0.0f, 0.0f, 1.0f);
        vertices[i].num_weights = 1;
        vertices[i].weights[0] = {i & 1, 1.0f};
    }
    int indices[3] = {0, 1, 2};
    // Both surfaces are built from the same arrays, so they differ only in name and number.
    mesh.addSurface("a", vertices, 3, indices, 3);
    mesh.addSurface("b", vertices, 3, indices, 3);
    // An expectation and not an assertion, because this function returns a value.
    EXPECT_EQ(mesh.save(path), 1);
    return path;
}

TEST_F(ObjectClass, SkinnedMeshRows) {
    // The file has to be on disk before the first case, since the program of each case loads it by
    // name.
    writeSkinnedMesh("bindings/chain.smesh");
    struct Case {
        const char *body;
        const char *expected;
    };
    // Two bones, the tip at number 1 and its parent 0 give 200 + 10 + 0 = 210. The weight 0.75
    // plus two weights in use gives 2.75. Without a range the frame limits both read -1, so -10 -
    // 1 = -11. A new mesh has one layer, so layer 1 is the first bad one, and the first buffer
    // added is number 0, so number 1 is refused.
    const Case cases[] = {
        {"m.setBones(1, ivec4(1, 0, 1, 0), 0); return m.getBones(1, 0);", "ivec4: 1 0 1 0"},
        {"m.setNumWeights(1, 2, 1); m.setWeights(1, vec4(0.25f, 0.75f, 0.0f, 0.0f), 1);\n"
         "vec4 w = m.getWeights(1, 1); return w.y + m.getNumWeights(1, 1);",
         "float: 2.75"},
        {"m.addMeshFrame(0, 0); return 0;",
         "error: ObjectMeshSkinned::addMeshFrame(): mesh is NULL\n"},
        {"return m.getNumBones() * 100 + m.findBone(\"tip\") * 10 + m.getBoneParent(1);",
         "int: 210"},
        {"int b = m.addBuffer(); m.getBuffer(b); m.mulBuffer(b, b, b); return m.getNumBuffers();",
         "int: 1"},
        {"m.setNumBuffers(-1); return 0;",
         "error: ObjectMeshSkinned::setNumBuffers(): bad buffer count -1\n"},
        {"m.setBoneTransform(1, translate(vec3(as_float(2143289344)))); return 0;",
         "error: ObjectMeshSkinned::setBoneTransform(): argument 2 is not finite\n"},
        {"m.setFrame(1.0f); return m.getFrameFrom() * 10 + m.getFrameTo();", "int: -11"},
        {"return m.getBoneTransform(2);",
         "error: ObjectMeshSkinned::getBoneTransform(): bad bone number 2\n"},
        {"return m.getBoneName(-1);", "error: ObjectMeshSkinned::getBoneName(): bad bone number -1\n"},
        {"m.copyBuffer(0, 0); return 0;",
         "error: ObjectMeshSkinned::copyBuffer(): bad buffer number 0\n"},
        {"int b = m.addBuffer(); m.setBuffer(b); m.lerpBuffer(b, b, 1, 0.5f); return 0;",
         "error: ObjectMeshSkinned::lerpBuffer(): bad buffer number 1\n"},
        {"m.setLayer(m.getNumLayers()); return 0;",
         "error: ObjectMeshSkinned::setLayer(): bad layer number 1\n"},
        {"m.setNumLayers(2147483647); return 0;",
         "error: ObjectMeshSkinned::setNumLayers(): can't allocate 137438953408 bytes\n"},
        {"ObjectMeshSkinned c = class_append(m.clone()); string t = typeof(c) + c.getNumSurfaces();"
         "\ndelete c; return t;",
         "string: \"ObjectMeshSkinned2\""},
    };
    const std::string globals =
        "ObjectMeshSkinned m = new ObjectMeshSkinned(\"bindings/chain.smesh\");\n";
    // Each case compiles a program with its own m, so changes to bones, weights or buffers don't
    // reach the next case.
    for (const Case &c : cases)
        EXPECT_EQ(run(*script, c.body, globals), c.expected) << c.body;
}

// The terrain's own rows: the height field made by the script, its materials (whose
// getMaterialName hides Object's of the same count) and per-surface settings, clone.
TEST_F(ObjectClass, TerrainClassRows) {
    struct Case {
        const char *body;
        const char *expected;
    };
    // "11025" is the result 1 of create followed by the size 1025. "rock210" is the name, detail
    // mode 2, one material and material number 0 on the tile. A terrain without a height field has
    // no tiles, so even tile 0 is refused. With 1025 samples the tiles along y are 0 to 3 and the
    // samples 0 to 1024, so tile 4 and sample 1025 are the first outside.
    const Case cases[] = {
        {"return string(t.create(1025, 1025, 2.0f, 100.0f)) + t.getSizeX() + \" \" + "
         "t.getStep() + \" \" + t.getHeight() + \" \" + t.isLoaded();",
         "string: \"11025 2 100 1\""},
        {"t.create(1025, 1025, 2.0f, 100.0f); int m = t.addMaterial(); "
         "t.setMaterialName(m, \"rock\");\nt.setMaterialDetail(m, "
         "OBJECT_TERRAIN_MATERIAL_OVERLAP); t.addSurfaceMaterial(1, 1, m);\n"
         "return t.getMaterialName(0) + t.getMaterialDetail(0) + t.getNumMaterials() + "
         "t.getSurfaceMaterial(1, 1, 0);",
         "string: \"rock210\""},
        {"t.create(1025, 1025, 2.0f, 100.0f); t.setSurfaceTriplanar(1, 0, 1); "
         "t.setSurfaceEnabled(0, 1, 0);\nreturn t.isSurfaceTriplanar(1, 0) * 10 + "
         "t.isSurfaceEnabled(0, 1);",
         "int: 10"},
        {"t.setVisibleDistance(-3.0f); t.setShadowRadius(4.5f); return "
         "string(t.getVisibleDistance()) + \" \" + t.getShadowRadius();",
         "string: \"0 4.5\""},
        {"return t.isSurfaceEnabled(0, 0);", "error: ObjectTerrain::isSurfaceEnabled(): bad "
                                             "surface x 0\n"},
        {"t.create(1025, 1025, 2.0f, 100.0f); t.setSurfaceTriplanar(0, 4, 1); return 0;",
         "error: ObjectTerrain::setSurfaceTriplanar(): bad surface y 4\n"},
        {"t.create(1025, 1025, 2.0f, 100.0f); t.setHeight(1025, 0, 1.0f); return 0;",
         "error: ObjectTerrain::setHeight(): bad sample x 1025\n"},
        {"t.create(1025, 1025, 2.0f, 100.0f); return t.getHeights(0, 0, 4, 4, 0);",
         "error: ObjectTerrain::getHeights(): image is NULL\n"},
        {"return t.create(-1, 1025, 2.0f, 100.0f);",
         "error: ObjectTerrain::create(): bad size x count -1\n"},
        {"t.setMaterialTransform(t.addMaterial(), vec4(as_float(2143289344))); return 0;",
         "error: ObjectTerrain::setMaterialTransform(): argument 2 is not finite\n"},
        {"t.create(1025, 1025, 2.0f, 100.0f); ObjectTerrain c = class_append(t.clone());\n"
         "string r = typeof(c) + c.getSizeY(); delete c; return r;",
         "string: \"ObjectTerrain1025\""},
    };
    // A new terrain without a height field is made for each case, which is why the cases that need
    // one call create first.
    for (const Case &c : cases)
        EXPECT_EQ(run(*script, c.body, "ObjectTerrain t = new ObjectTerrain();\n"), c.expected)
            << c.body;
}

// The constructor that the script class Body calls. The object made is a BodyDummy, handed out as
// a pointer to its base so that it fits the class's table.
Body *makeBody() {
    return new BodyDummy();
}

// A body that a script made and gave to an object belongs to the object: it goes with the
// object, the script's handle then reads null, and the script's table does not delete it again.
TEST_F(ObjectClass, AScriptMadeBodyGoesWithItsObject) {
    // A small class table for this test alone: one constructor, and one function that gives the
    // script something to call on the handle.
    auto *type = new ExternClass<Body>();
    type->addConstructor(&makeBody);
    type->addFunction("getName", &Body::getName);
    EngineInterpreter::addExternClass("Body", type);
    {
        // An interpreter of its own, created after the class is registered; the fixture's was made
        // before that. The inner scope ends its life before the class table is deleted below,
        // while it may still need the table to let go of its variables.
        EngineInterpreter holder;
        std::string program = "Body made;\nObject o = class_cast(\"Object\", "
                              "engine.world.getNode(" + std::to_string(SURFACES_ID) + "));\n"
                              "int give() { made = new Body(); o.setBody(made); "
                              "return o.getBody() == made; }\n"
                              "int use() { made.getName(); return 1; }\n";
        ASSERT_EQ(holder.getInterpreter()->compile(program.c_str(), "body.cpp"), 1);
        // The script makes the body, gives it to the object and finds the same one through
        // getBody, so the result is 1.
        EXPECT_EQ(holder.runFunction("give", 0), 1) << log.errors;
        ASSERT_NE(object->getBody(), nullptr);
        // Takes the body along. The script's variable made still refers to it and is tried next.
        delete object;
        object = nullptr;
        log.clear();
        // The call through the dead handle ends the function with an error before its return 1, so
        // the answer is 0.
        EXPECT_EQ(holder.runFunction("use", 0), 0);
        EXPECT_TRUE(log.has("object is NULL")) << log.errors;
    }
    // Removing the class hands its table back to the caller, which deletes it. The name is then
    // free again for other tests in the same process.
    delete EngineInterpreter::removeExternClass("Body");
}

} // namespace
