// The physics script module as an engine interpreter makes it: its block of extern_info against
// the interface typed out below and the constants against the engine's type numbers;
// engine.physics read and written against the engine's Physics both ways; the constructors'
// cases with the joints' anchors and axes against GLM; the rows bound to virtual operations;
// script-made physics objects and references through a saved state (the references read by
// Python's struct); handles of objects the engine deletes.

#include "bindings/physics/PhysicsInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "corelib/Buffer.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyCloth.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/BodyRope.h"
#include "physics/Physical.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/JointFixed.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/JointParticles.h"
#include "physics/collision/JointRail.h"
#include "physics/collision/JointSuspension.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeContact.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeSphere.h"
#include "script/TypeInfo.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/StateRecords.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The module's interface, in registration order: constants, functions, then each class with
// its base, constructors and the rows bound so far.
std::vector<std::string> physicsInterface() {
    // The order of the pushes is part of the expectation: the test compares by index, so a row
    // added to the module must be added here at the same place, or every line after it is reported
    // as different.
    std::vector<std::string> lines;
    // Only the names and the type int are typed out here; a declaration line carries no value. The
    // values are checked separately in the test, through the engine's getTypeName functions.
    for (const char *name : {"BODY_DUMMY", "BODY_RIGID", "BODY_RAGDOLL", "BODY_FRACTURE",
                             "BODY_ROPE", "BODY_CLOTH", "BODY_WATER", "BODY_RAIL", "SHAPE_SPHERE",
                             "SHAPE_CAPSULE", "SHAPE_CYLINDER", "SHAPE_BOX", "SHAPE_CONVEX",
                             "JOINT_FIXED", "JOINT_BALL", "JOINT_HINGE", "JOINT_PRISMATIC",
                             "JOINT_CYLINDRICAL", "JOINT_SUSPENSION", "JOINT_WHEEL",
                             "JOINT_PARTICLES", "JOINT_RAIL"})
        lines.push_back(std::string("int ") + name + ";");
    // Function rows carry this prefix and class rows do not, so the test can count the functions
    // by searching the block for it.
    const std::string p = "engine.physics.";
    lines.push_back("int " + p + "isBody(variable);");
    lines.push_back("class Body * " + p + "getBody(int);");
    lines.push_back("int " + p + "isShape(variable);");
    lines.push_back("class Shape * " + p + "getShape(int);");
    lines.push_back("int " + p + "isJoint(variable);");
    lines.push_back("class Joint * " + p + "getJoint(int);");
    lines.push_back("void " + p + "setEnabled(int);");
    lines.push_back("int " + p + "isEnabled();");
    // Setter first, then getter, as they are registered. pair("float", "IFps") gives "void
    // engine.physics.setIFps(float);" and "float engine.physics.getIFps();". Enabled is typed out
    // above because its getter is isEnabled, and Frame below because it has a getter only.
    auto pair = [&](const char *type, const char *name) {
        lines.push_back("void " + p + "set" + name + "(" + type + ");");
        lines.push_back(std::string(type) + " " + p + "get" + name + "();");
    };
    pair("float", "IFps");
    pair("float", "Scale");
    pair("float", "Time");
    lines.push_back("int " + p + "getFrame();");
    pair("float", "Distance");
    pair("int", "NumIterations");
    for (const char *name :
         {"LinearDamping", "AngularDamping", "MaxLinearVelocity", "MaxAngularVelocity",
          "FrozenLinearVelocity", "FrozenAngularVelocity"})
        pair("float", name);
    pair("int", "NumFrozenFrames");
    pair("float", "PenetrationFactor");
    pair("float", "PenetrationTolerance");
    pair("vec3", "Gravity");
    for (const char *line :
         {"void addUpdateNode(class Node *);", "void addUpdateNodes(int);",
          "class Object * getIntersection(vec3,vec3,int,int);", "int saveScene();",
          "int restoreScene(int);",
          "int removeScene(int);", "int loadSettings(string);", "int saveSettings(string);"}) {
        std::string text = line;
        // The name starts after the last space before the opening parenthesis. Searching back from
        // the parenthesis matters: in "void addUpdateNode(class Node *);" the last space of the
        // whole line lies inside the arguments. "int saveScene();" gives 4, so the line becomes
        // "int engine.physics.saveScene();".
        size_t name = text.rfind(' ', text.find('(')) + 1;
        lines.push_back(text.substr(0, name) + p + text.substr(name));
    }
    // A null base gives a plain "class Shape {"; otherwise the base follows a colon. The closing
    // "};" is left to the caller, since the rows in between differ from class to class.
    auto open = [&](const std::string &name, const char *base) {
        lines.push_back("class " + name + (base ? std::string(" : ") + base : "") + " {");
    };
    // The body classes, whose rows the golden file holds (their names and order are checked
    // against the class lists in PhysicsBodyClassTest).
    std::istringstream bodies(readGolden(std::string(VELORIN_SOURCE_DIR) +
                                         "/tests/bindings/physics_body_classes.golden"));
    // getline drops the line ends, so the golden lines have the same form as the strings built
    // here. The lines are taken as they stand, braces and tabs included, and have to sit between
    // the functions and Shape to keep the registration order.
    for (std::string line; std::getline(bodies, line);)
        lines.push_back(line);
    open("Shape", nullptr);
    for (const char *line : {"\tvec3 getArea();", "\tfloat getVolume();", "\tstruct mat3 getInertia();",
                             "\tvec3 getCenterOfMass();", "\tvoid renderVisualizer(vec4);",
                             "\tclass Shape * clone();", "};"})
        lines.push_back(line);
    // Writes a whole class whose only rows are its constructors and a clone returning the class
    // itself. An empty string in the list stands for the constructor without arguments: {"",
    // "vec3"} under ShapeBox gives "ShapeBox();" and then "ShapeBox(vec3);".
    auto kind = [&](const std::string &name, const char *base,
                    std::vector<std::string> constructors) {
        open(name, base);
        for (const std::string &arguments : constructors)
            lines.push_back("\t" + name + "(" + arguments + ");");
        lines.push_back("\tclass " + name + " * clone();");
        lines.push_back("};");
    };
    kind("ShapeSphere", "Shape", {"", "float", "class Body *,float"});
    kind("ShapeCapsule", "Shape", {"", "float,float", "class Body *,float,float"});
    kind("ShapeCylinder", "Shape", {"", "float,float", "class Body *,float,float"});
    kind("ShapeBox", "Shape", {"", "vec3", "class Body *,vec3"});
    kind("ShapeConvex", "Shape", {"", "class Object *,int", "class Body *,class Object *,int"});
    open("Joint", nullptr);
    for (const char *line : {"\tvoid renderVisualizer(vec4);", "\tclass Joint * clone();", "};"})
        lines.push_back(line);
    // The joints built on this pair of bodies differ only in the vectors that follow it: a lone
    // anchor for the fixed and rail joints, up to three vectors for the suspension and the wheel.
    const std::string two = "class Body *,class Body *";
    kind("JointFixed", "Joint", {"", two, two + ",vec3"});
    kind("JointBall", "Joint", {"", two, two + ",vec3", two + ",vec3,vec3"});
    for (const char *name : {"JointHinge", "JointPrismatic", "JointCylindrical"})
        kind(name, "Joint", {"", two, two + ",vec3,vec3"});
    kind("JointSuspension", "Joint", {"", two, two + ",vec3,vec3,vec3"});
    kind("JointWheel", "Joint", {"", two, two + ",vec3,vec3,vec3"});
    kind("JointParticles", "Joint", {"", two, two + ",vec3,vec3"});
    kind("JointRail", "Joint", {"", two, two + ",vec3"});
    // Physical is opened and closed with no rows of its own. Its base Node is not declared in this
    // block; it comes from the world module, which must therefore be registered first.
    open("Physical", "Node");
    lines.push_back("};");
    kind("PhysicalWind", "Physical", {"vec3"});
    kind("PhysicalForce", "Physical", {"float"});
    kind("PhysicalWater", "Physical", {"vec3"});
    kind("PhysicalTrigger", "Physical", {"int,vec3"});
    return lines;
}

} // namespace

// Adds to the shared fixture a way to evaluate one script expression over C++ objects and get back
// the C++ object behind the result, so that the tests can question it through the engine's own
// methods.
class PhysicsModule : public BindingsFixture {
protected:
    // Runs "int make(Body b0, Body b1, Object o) { return <expression>; }" with the C++ values
    // and gives the result's object as T (null after an error).
    template <class T>
    T *made(EngineInterpreter &script, const std::string &expression, Body *b0 = nullptr,
            Body *b1 = nullptr, Object *object = nullptr) {
        // Cleared first, so that errors found after the call belong to this expression alone. On a
        // null result the log still holds the reason, which the callers print or compare.
        log.clear();
        Interpreter *interpreter = script.getInterpreter();
        // The whole program is one line, which is why errors raised in the expression are reported
        // at "made.cpp:1". The three parameters are declared even when the expression uses none of
        // them, so one call form serves every expression.
        std::string program = "int make(Body b0, Body b1, Object o) { return " + expression +
                              "; }\n";
        if (interpreter->compile(program.c_str(), "made.cpp") != 1)
            return nullptr;
        Variable ret;
        // The type string must match the parameters of make() in number and order. The pointers
        // travel untyped behind it, so the string is what tells the script which class each one
        // is.
        interpreter->runFunction(ret, "make", 3, "Body,Body,Object", b0, b1, object);
        // Success is judged by the log and not by the returned value: an expression that logs an
        // error counts as refused even if it produced an object.
        if (!log.errors.empty())
            return nullptr;
        Interpreter::Entry entry(interpreter);
        // T must be the class the expression really makes, because the static_cast checks nothing
        // itself. The object still belongs to the script: a later made() or script.clear() deletes
        // it, so the pointer should be used before the next call.
        return static_cast<T *>(ret.getExternClassObject(::typeInfo<T *>()));
    }
};

// The block the module adds to a bare interpreter after the world module's, line by line; the
// constants equal the engine's type numbers; the class declarations name their bases.
TEST_F(PhysicsModule, TheInterfaceIsTheModulesAndTheConstantsTheEnginesTypes) {
    // The world module is given as the one already present, because the physics block refers to
    // Node, Object and mat3, which it does not declare itself.
    std::vector<std::string> block = moduleBlock<PhysicsInterpreter, WorldInterpreter>();
    const std::vector<std::string> expected = physicsInterface();
    // A wrong size does not stop the test. The loop below runs over the shorter of the two lists,
    // so the first differing line is still shown and points to the row that is missing or extra.
    EXPECT_EQ(block.size(), expected.size());
    for (size_t i = 0; i < std::min(block.size(), expected.size()); i++)
        EXPECT_EQ(block[i], expected[i]) << "line " << i;
    int functions = 0, constructors = 0;
    for (const std::string &line : block)
        functions += line.find("engine.physics.") != std::string::npos;
    for (const char *name :
         {"BodyDummy", "BodyRigid", "BodyRagDoll", "BodyFracture", "BodyRope", "BodyCloth",
          "BodyWater", "BodyRail", "ShapeSphere", "ShapeCapsule", "ShapeCylinder", "ShapeBox", "ShapeConvex",
          "JointFixed", "JointBall", "JointHinge", "JointPrismatic", "JointCylindrical",
          "JointSuspension", "JointWheel", "JointParticles", "JointRail", "PhysicalWind", "PhysicalForce", "PhysicalWater", "PhysicalTrigger"})
        constructors += classRows(block, name, true);
    // From the interface above: 6 lookups, 2 for enabled, 6 for IFps, Scale and Time, 1 for the
    // frame, 4 for distance and iterations, 12 for the damping and velocity limits, 2 for frozen
    // frames, 4 for penetration, 2 for gravity and 8 for nodes, intersection, scenes and settings.
    EXPECT_EQ(functions, 47);
    // The five shapes have 3 constructors each (15), the joints 3 each except JointBall with 4
    // (28), and the four physicals 1 each (4), which makes 47. The remaining 16 are those of the
    // eight body classes in the golden file.
    EXPECT_EQ(constructors, 63);

    // Each constant names the type whose engine name is its class's: the engine's own names of
    // its type numbers are the oracle.
    const struct {
        const char *constant;
        const char *type;
        const char *(*name_of)(int type);
    } constants[] = {
        {"BODY_DUMMY", "BodyDummy", &Body::getTypeName},
        {"BODY_RIGID", "BodyRigid", &Body::getTypeName},
        {"BODY_RAGDOLL", "BodyRagDoll", &Body::getTypeName},
        {"BODY_FRACTURE", "BodyFracture", &Body::getTypeName},
        {"BODY_ROPE", "BodyRope", &Body::getTypeName},
        {"BODY_CLOTH", "BodyCloth", &Body::getTypeName},
        {"BODY_WATER", "BodyWater", &Body::getTypeName},
        {"BODY_RAIL", "BodyRail", &Body::getTypeName},
        {"SHAPE_SPHERE", "ShapeSphere", &Shape::getTypeName},
        {"SHAPE_CAPSULE", "ShapeCapsule", &Shape::getTypeName},
        {"SHAPE_CYLINDER", "ShapeCylinder", &Shape::getTypeName},
        {"SHAPE_BOX", "ShapeBox", &Shape::getTypeName},
        {"SHAPE_CONVEX", "ShapeConvex", &Shape::getTypeName},
        {"JOINT_FIXED", "JointFixed", &Joint::getTypeName},
        {"JOINT_BALL", "JointBall", &Joint::getTypeName},
        {"JOINT_HINGE", "JointHinge", &Joint::getTypeName},
        {"JOINT_PRISMATIC", "JointPrismatic", &Joint::getTypeName},
        {"JOINT_CYLINDRICAL", "JointCylindrical", &Joint::getTypeName},
        {"JOINT_SUSPENSION", "JointSuspension", &Joint::getTypeName},
        {"JOINT_WHEEL", "JointWheel", &Joint::getTypeName},
        {"JOINT_PARTICLES", "JointParticles", &Joint::getTypeName},
        {"JOINT_RAIL", "JointRail", &Joint::getTypeName},
    };
    EngineInterpreter script;
    for (const auto &c : constants) {
        // run() gives the value with its type in front, such as "int: 3"; the five characters of
        // "int: " are cut off before the conversion.
        std::string value = run(script, std::string("return ") + c.constant + ";");
        // This has to be an ASSERT: if the constant were unknown, value would hold an error text
        // and std::stoi would throw on it instead of giving a readable failure.
        ASSERT_EQ(value.rfind("int: ", 0), 0u) << c.constant << ": " << value;
        const char *name = c.name_of(std::stoi(value.substr(5)));
        EXPECT_STREQ(name, c.type) << c.constant;
    }
    // Node is two steps up from PhysicalWind, by way of Physical. The answer 1 shows that the base
    // chain continues across the two modules, from a physics class into the world module's class.
    EXPECT_EQ(run(script, "return is_base_class(\"Node\", new PhysicalWind(vec3(1.0f)));"),
              "int: 1");
}

// Each setting written by the script reads back in C++, and one written in C++ reads back in the
// script; the snapshot functions answer as the engine's own calls do on the same ids.
TEST_F(PhysicsModule, EnginePhysicsReadsAndWritesTheEnginesPhysics) {
    Physics &physics = engine.physics;
    // One setting seen from both sides. The script's value is kept as source text, because it is
    // used twice: as the argument of the setter and as an expression evaluated alone for the
    // expected value.
    struct Setting {
        const char *name;
        const char *script_value;
        std::function<std::string()> engine_get;
        std::function<void()> engine_set;
    };
    auto floats = [&](const char *name, const char *script_value, float engine_value,
                      void (Physics::*set)(float), float (Physics::*get)() const) {
        // get, set and engine_value are captured by value because they are parameters that end
        // when this helper returns, while the functions are called later from the table. physics
        // is captured by reference and names the fixture's engine object, which outlives the
        // table.
        return Setting{name, script_value, [&physics, get] { return infoOf((physics.*get)()); },
                       [&physics, set, engine_value] { (physics.*set)(engine_value); }};
    };
    auto ints = [&](const char *name, const char *script_value, int engine_value,
                    void (Physics::*set)(int), int (Physics::*get)() const) {
        return Setting{name, script_value, [&physics, get] { return infoOf((physics.*get)()); },
                       [&physics, set, engine_value] { (physics.*set)(engine_value); }};
    };
    // The script's value and the engine's differ in every row. A script getter that only repeated
    // what the script had written would thus fail once the engine has set the other value.
    const std::vector<Setting> settings = {
        ints("Enabled", "0", 1, &Physics::setEnabled, &Physics::isEnabled),
        floats("IFps", "0.02f", 0.025f, &Physics::setIFps, &Physics::getIFps),
        floats("Scale", "0.5f", 2.0f, &Physics::setScale, &Physics::getScale),
        floats("Time", "3.5f", 1.25f, &Physics::setTime, &Physics::getTime),
        floats("Distance", "50.0f", 75.0f, &Physics::setDistance, &Physics::getDistance),
        ints("NumIterations", "4", 6, &Physics::setNumIterations, &Physics::getNumIterations),
        floats("LinearDamping", "0.25f", 0.5f, &Physics::setLinearDamping,
               &Physics::getLinearDamping),
        floats("AngularDamping", "0.75f", 0.125f, &Physics::setAngularDamping,
               &Physics::getAngularDamping),
        floats("MaxLinearVelocity", "10.0f", 20.0f, &Physics::setMaxLinearVelocity,
               &Physics::getMaxLinearVelocity),
        floats("MaxAngularVelocity", "12.0f", 24.0f, &Physics::setMaxAngularVelocity,
               &Physics::getMaxAngularVelocity),
        floats("FrozenLinearVelocity", "0.1f", 0.2f, &Physics::setFrozenLinearVelocity,
               &Physics::getFrozenLinearVelocity),
        floats("FrozenAngularVelocity", "0.3f", 0.4f, &Physics::setFrozenAngularVelocity,
               &Physics::getFrozenAngularVelocity),
        ints("NumFrozenFrames", "7", 9, &Physics::setNumFrozenFrames,
             &Physics::getNumFrozenFrames),
        floats("PenetrationFactor", "0.3f", 0.6f, &Physics::setPenetrationFactor,
               &Physics::getPenetrationFactor),
        floats("PenetrationTolerance", "0.01f", 0.02f, &Physics::setPenetrationTolerance,
               &Physics::getPenetrationTolerance),
        {"Gravity", "vec3(1.0f, -2.0f, -5.0f)",
         [&physics] { return infoOf(physics.getGravity()); },
         [&physics] { physics.setGravity(vec3(0.5f, 0.25f, -9.0f)); }},
    };
    EngineInterpreter script;
    for (const Setting &s : settings) {
        const std::string name = s.name;
        // Enabled is the one setting in the table whose getter is not spelled "get" plus the name.
        const std::string get = name == "Enabled" ? "isEnabled" : "get" + name;
        std::string written =
            run(script, "engine.physics.set" + name + "(" + s.script_value + "); return 0;");
        EXPECT_EQ(written, "int: 0") << s.name;
        // The expected text comes from the script evaluating the same literal, so both sides are
        // rounded and printed alike: 0.02f is compared as the float it becomes, not as the decimal
        // typed in the table.
        EXPECT_EQ(s.engine_get(), run(script, "return " + std::string(s.script_value) + ";"))
            << s.name << " reached the engine";
        s.engine_set();
        EXPECT_EQ(run(script, "return engine.physics." + get + "();"), s.engine_get())
            << s.name << " read from the engine";
    }
    // The interface has no setFrame, so the frame number can only be checked in one direction.
    physics.setFrame(12);
    EXPECT_EQ(run(script, "return engine.physics.getFrame();"), "int: 12");
    // The setter must refuse the value and name the position of the offending argument. The
    // expected text is the whole log output, so a second message would fail the comparison too.
    EXPECT_EQ(run(script, "engine.physics.setIFps(as_float(2143289344)); return 0;"),
              "error: Physics::setIFps(): argument 1 is not finite\n");
    // One bad component is enough to refuse a vector: here only the second of three is not finite,
    // and the message still names argument 1, the vector as a whole.
    EXPECT_EQ(run(script, "engine.physics.setGravity(vec3(0.0f, rcp(0.0f), 0.0f)); return 0;"),
              "error: Physics::setGravity(): argument 1 is not finite\n");

    // Snapshots: ids the script makes are the engine's, and the other way round.
    std::string made = run(script, "return engine.physics.saveScene();");
    ASSERT_EQ(made.rfind("int: ", 0), 0u) << made;
    const int id = std::stoi(made.substr(5));
    // The id made by the script is accepted by the engine directly, which shows that the row
    // returns the engine's own number and not one kept by the script.
    EXPECT_EQ(physics.restoreScene(id), 1);
    EXPECT_EQ(run(script, "return engine.physics.removeScene(" + std::to_string(id) + ");"),
              infoOf(1));
    // The removed id is tried from both sides and must give the same message. run() puts "error: "
    // in front of the log text, while log.errors holds the bare line.
    const std::string gone =
        "PhysicsScene::restoreScene(): can't find " + std::to_string(id) + " scene id\n";
    EXPECT_EQ(run(script, "return engine.physics.restoreScene(" + std::to_string(id) + ");"),
              "error: " + gone);
    // Emptied so that log.errors afterwards holds just the line of the C++ call, even if the
    // script's failed call left one behind.
    log.clear();
    EXPECT_EQ(physics.restoreScene(id), 0);
    EXPECT_EQ(log.errors, gone);
    const int engine_id = physics.saveScene();
    EXPECT_EQ(run(script, "return engine.physics.restoreScene(" + std::to_string(engine_id) + ");"),
              "int: 1");
    EXPECT_EQ(run(script, "return engine.physics.removeScene(" + std::to_string(engine_id) + ");"),
              "int: 1");
    // The script has already removed this snapshot, so the engine finds nothing to remove and
    // answers 0.
    EXPECT_EQ(physics.removeScene(engine_id), 0);
}

namespace {

glm::vec3 glmOf(const vec3 &v) {
    return glm::vec3(v.x, v.y, v.z);
}

// Within rounding of the engine's normalisation.
void expectNear(const vec3 &v, const glm::vec3 &expected, const std::string &what) {
    // An absolute tolerance for each component, which suits the unit axes and small coordinates
    // used here but would be too tight for positions far from the origin.
    EXPECT_NEAR(v.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, expected.z, 1e-5f) << what;
}

// A rigid body on an object at a point; the object owns it.
struct PlacedBody {
    // The body refers back to the object member by address, so a PlacedBody has to stay where it
    // was built. Tests that need to delete one early keep it in a unique_ptr.
    explicit PlacedBody(const vec3 &at) {
        // The object is moved before the body is made because a new body takes its transform from
        // its object, as the constructors test expects of a rigid body made by a script.
        object.setWorldTransform(translate(at));
        body = new BodyRigid(&object);
    }
    // Where the joints take the body to be: its world centre of mass.
    glm::vec3 position() const { return glmOf(body->getWorldCenterOfMass()); }

    ObjectDummy object;
    // Not deleted here: it goes with the object, together with the shapes and joints attached to
    // it, and is dangling once the object is gone.
    BodyRigid *body;
};

} // namespace

// The constructors' cases: what each makes of its arguments, the shapes and joints listed by
// the bodies given, the joints' anchors and axes derived from the bodies' centres (GLM's cross
// products of the centres read in C++), and the constructors that do not exist or refuse.
TEST_F(PhysicsModule, ConstructorsMakeWhatTheirArgumentsSay) {
    PlacedBody origin(vec3(0.0f)), east(vec3(2.0f, 0.0f, 0.0f)), up(vec3(0.0f, 0.0f, 2.0f));
    EngineInterpreter script;

    ShapeSphere *sphere = made<ShapeSphere>(script, "new ShapeSphere(0.5f)");
    ASSERT_NE(sphere, nullptr) << log.errors;
    EXPECT_EQ(sphere->getRadius(), 0.5f);
    EXPECT_EQ(sphere->getBody(), nullptr);
    sphere = made<ShapeSphere>(script, "new ShapeSphere(b0, 0.5f)", origin.body);
    ASSERT_NE(sphere, nullptr) << log.errors;
    EXPECT_EQ(sphere->getBody(), origin.body);
    // Exactly one: the sphere made earlier without a body must not have been listed anywhere.
    EXPECT_EQ(origin.body->getNumShapes(), 1);
    EXPECT_EQ(origin.body->getShape(0), sphere);
    // A negative radius is not refused like a value that is not finite. It is raised to 0 without
    // a log line, since made() would return null if anything had been logged.
    sphere = made<ShapeSphere>(script, "new ShapeSphere(-1.0f)");
    ASSERT_NE(sphere, nullptr) << log.errors;
    EXPECT_EQ(sphere->getRadius(), 0.0f);
    ShapeBox *box = made<ShapeBox>(script, "new ShapeBox(b0, vec3(1.0f, 2.0f, 3.0f))", east.body);
    ASSERT_NE(box, nullptr) << log.errors;
    EXPECT_EQ(box->getSize(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(box->getBody(), east.body);
    // Two arguments select the constructor taking an object and a surface-like int; with a null
    // object the result is a hull without vertices, not an error.
    ShapeConvex *hull = made<ShapeConvex>(script, "new ShapeConvex(0, 0)");
    ASSERT_NE(hull, nullptr) << log.errors;
    EXPECT_EQ(hull->getNumVertex(), 0);

    ObjectDummy bare;
    bare.setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    BodyRigid *rigid = made<BodyRigid>(script, "new BodyRigid(o)", nullptr, nullptr, &bare);
    ASSERT_NE(rigid, nullptr) << log.errors;
    EXPECT_EQ(bare.getBody(), rigid);
    EXPECT_EQ(rigid->getObject(), &bare);
    // The body must stand where its object stands from the moment it is made, with no later
    // synchronising step.
    EXPECT_EQ(rigid->getTransform(), bare.getWorldTransform());
    rigid = made<BodyRigid>(script, "new BodyRigid(0)");
    ASSERT_NE(rigid, nullptr) << log.errors;
    EXPECT_EQ(rigid->getObject(), nullptr);
    BodyCloth *cloth = made<BodyCloth>(script, "new BodyCloth()");
    ASSERT_NE(cloth, nullptr) << log.errors;
    EXPECT_EQ(cloth->getType(), Body::BODY_CLOTH);

    const glm::vec3 d_east = east.position() - origin.position();
    JointHinge *hinge = made<JointHinge>(script, "new JointHinge(b0, b1)", origin.body, east.body);
    ASSERT_NE(hinge, nullptr) << log.errors;
    // Without a given anchor the hinge sits midway between the centres: for bodies at (0, 0, 0)
    // and (2, 0, 0) that is (1, 0, 0).
    expectNear(hinge->getWorldAnchor(), (origin.position() + east.position()) * 0.5f, "anchor");
    // With d = (2, 0, 0), the product d x z is (0, -2, 0), so the axis is (0, -1, 0):
    // perpendicular to the line between the bodies and to the vertical.
    expectNear(hinge->getWorldAxis(), glm::normalize(glm::cross(d_east, glm::vec3(0, 0, 1))),
               "hinge axis d x z");
    EXPECT_EQ(origin.body->getNumJoints(), 1);
    EXPECT_EQ(east.body->getJoint(0), hinge);
    const glm::vec3 d_up = up.position() - origin.position();
    hinge = made<JointHinge>(script, "new JointHinge(b0, b1)", origin.body, up.body);
    ASSERT_NE(hinge, nullptr) << log.errors;
    // Makes sure that the special case is really reached: d is vertical here, so its product with
    // z has no length and could not be normalised.
    EXPECT_LT(glm::length(glm::cross(d_up, glm::vec3(0, 0, 1))), 1e-3f);
    // The x axis takes the place of z. With d = (0, 0, 2), d x x is (0, 2, 0) and the axis becomes
    // (0, 1, 0).
    expectNear(hinge->getWorldAxis(), glm::normalize(glm::cross(d_up, glm::vec3(1, 0, 0))),
               "hinge axis d x x");
    JointBall *ball = made<JointBall>(script, "new JointBall(0, 0)");
    ASSERT_NE(ball, nullptr) << log.errors;
    // With neither body there are no centres to derive anything from, so the joint takes the
    // origin as its anchor and z as its axis.
    expectNear(ball->getWorldAnchor(), glm::vec3(0.0f), "ball anchor");
    expectNear(ball->getWorldAxis(), glm::vec3(0, 0, 1), "ball axis");
    ball = made<JointBall>(script, "new JointBall(b0, b1, vec3(0.5f, 1.0f, 0.0f))", origin.body,
                           east.body);
    ASSERT_NE(ball, nullptr) << log.errors;
    expectNear(ball->getWorldAnchor(), glm::vec3(0.5f, 1.0f, 0.0f), "given anchor");
    // Giving the anchor does not change how the axis is found: it is still the direction from the
    // first body to the second, here (1, 0, 0).
    expectNear(ball->getWorldAxis(), glm::normalize(d_east), "ball axis d");
    JointSuspension *suspension =
        made<JointSuspension>(script, "new JointSuspension(b0, b1)", origin.body, up.body);
    ASSERT_NE(suspension, nullptr) << log.errors;
    // The default anchor depends on the joint: midway for the hinge, at the second body for the
    // suspension, and at the first body for the particles and rail joints below.
    expectNear(suspension->getWorldAnchor(), up.position(), "suspension anchor at body 1");
    JointParticles *particles =
        made<JointParticles>(script, "new JointParticles(b0, b1)", east.body, up.body);
    ASSERT_NE(particles, nullptr) << log.errors;
    expectNear(particles->getWorldAnchor(), east.position(), "particles anchor at body 0");
    EXPECT_EQ(particles->getSize(), vec3(1.0f));
    JointRail *rail = made<JointRail>(script, "new JointRail(b0, b1)", east.body, up.body);
    ASSERT_NE(rail, nullptr) << log.errors;
    expectNear(rail->getWorldAnchor(), east.position(), "rail anchor at body 0");
    JointFixed *fixed = made<JointFixed>(script, "new JointFixed(b0, b1, vec3(1.0f))",
                                         origin.body, up.body);
    ASSERT_NE(fixed, nullptr) << log.errors;
    expectNear(fixed->getWorldAnchor(), glm::vec3(1.0f), "fixed anchor");
    // Five joints have been made on this body in turn, yet one is left: each further made() has
    // released the joint of the call before. The last one goes with the clear that follows.
    EXPECT_EQ(up.body->getNumJoints(), 1);
    script.clear();
    EXPECT_EQ(up.body->getNumJoints(), 0) << "the script's joint went with the clear";
    PhysicalTrigger *trigger =
        made<PhysicalTrigger>(script, "new PhysicalTrigger(SHAPE_BOX, vec3(1.0f, 2.0f, 3.0f))");
    ASSERT_NE(trigger, nullptr) << log.errors;
    EXPECT_EQ(trigger->getShapeType(), Shape::SHAPE_BOX);
    EXPECT_EQ(trigger->getSize(), vec3(1.0f, 2.0f, 3.0f));
    PhysicalForce *force = made<PhysicalForce>(script, "new PhysicalForce(4.0f)");
    ASSERT_NE(force, nullptr) << log.errors;
    EXPECT_EQ(force->getRadius(), 4.0f);

    // The force made above is a node that the script still holds. Without this clear, the first
    // refused expression would release it and the node count would drop below the number taken on
    // the next line.
    script.clear();
    const int nodes = Node::getNumNodes();
    // These rows fail in three ways: no constructor has that number of arguments, an argument has
    // a bad value, or it cannot be converted. The constructor is found by the number of arguments,
    // so ShapeBox(b0) meets the one taking a vec3 and fails on converting the body. Argument
    // numbers count the bodies too, hence 3 for the capsule's last value.
    const struct {
        const char *expression;
        const char *error;
    } refused[] = {
        {"new ShapeBox(b0, vec3(1.0f), 1)",
         "made.cpp:1: ExternClass::get_constructor(): can't find constructor with 3 arguments\n"},
        {"new Body()",
         "made.cpp:1: ExternClass::get_constructor(): can't find constructor with 0 arguments\n"},
        {"new Joint()",
         "made.cpp:1: ExternClass::get_constructor(): can't find constructor with 0 arguments\n"},
        {"new PhysicalTrigger(4, vec3(1.0f))",
         "PhysicalTrigger::setShapeType(): bad shape type 4\n"},
        {"new PhysicalTrigger(-1, vec3(1.0f))",
         "PhysicalTrigger::setShapeType(): bad shape type -1\n"},
        {"new PhysicalTrigger(0, vec3(rcp(0.0f)))",
         "PhysicalTrigger::PhysicalTrigger(): argument 2 is not finite\n"},
        {"new ShapeSphere(as_float(2143289344))",
         "ShapeSphere::ShapeSphere(): argument 1 is not finite\n"},
        {"new ShapeCapsule(b0, 1.0f, rcp(0.0f))",
         "ShapeCapsule::ShapeCapsule(): argument 3 is not finite\n"},
        {"new JointHinge(b0, b1, vec3(0.0f), vec3(0.0f, as_float(2143289344), 0.0f))",
         "JointHinge::JointHinge(): argument 4 is not finite\n"},
        {"new PhysicalWind(vec3(rcp(0.0f)))",
         "PhysicalWind::PhysicalWind(): argument 1 is not finite\n"},
        {"new ShapeBox(b0)",
         "Variable::getVec3Safe(): can't convert extern class to vec3\n"},
    };
    for (const auto &c : refused) {
        // Shape is only a nominal T, as the rows also make joints and physicals. It does not
        // matter while they are refused, because made() returns before it converts the result.
        EXPECT_EQ(made<Shape>(script, c.expression, origin.body, east.body), nullptr);
        // The full text is compared, so a refusal has to log exactly one line; a constructor that
        // complained and then went on to a second complaint would fail here.
        EXPECT_EQ(log.errors, c.error) << c.expression;
    }
    EXPECT_EQ(Node::getNumNodes(), nodes) << "no refused physical was made";
}

// Rows registered once on a base answer for the object's own class: a rigid body's contacts
// through a Body handle, a sphere's volume through a Shape handle; every class's clone is typed
// by the class it is called through, and a body's clone for an object attaches to it.
// class_cast follows the object's real class.
TEST_F(PhysicsModule, VirtualRowsAnswerForTheObjectsOwnClass) {
    PlacedBody ball(vec3(0.0f, 0.0f, 1.0f));
    // Handed to the body and not deleted here; the body's shapes go when the body does.
    auto *sphere = new ShapeSphere(ball.body, 0.5f);
    Vector<ShapeContact> contacts;
    contacts.append(ShapeContact{7, -1, 0.0f, 0.05f, vec3(0.0f, 0.0f, 0.5f),
                                 vec3(0.0f, 0.0f, 1.0f), sphere, nullptr, nullptr});
    // The contact is put into the body directly, so the script has one to read without a
    // simulation step having to run.
    ball.body->add_contacts(contacts);
    ASSERT_EQ(ball.body->getNumContacts(), 1);
    EngineInterpreter script;
    const std::string id = std::to_string(ball.body->getID());
    // The handle is declared as Body although the object is a BodyRigid, so each call below goes
    // through a row registered on the base.
    const std::string held = "Body b = engine.physics.getBody(" + id + "); ";
    // The parts join into one string: "Body" from typeof, 1 contact, and 7, the id given to the
    // contact above, which makes "Body17". typeof tells the class of the handle, not that of the
    // object.
    EXPECT_EQ(run(script, held + "return typeof(b) + b.getNumContacts() + b.getContactID(0);"),
              "string: \"Body17\"");
    EXPECT_EQ(run(script, held + "return b.getContactDepth(0);"),
              infoOf(ball.body->getContactDepth(0)));
    EXPECT_EQ(run(script, held + "Shape s = b.getContactShape0(0); return s.getVolume();"),
              infoOf(sphere->getVolume()));
    EXPECT_EQ(run(script, held + "return typeof(class_cast(\"BodyRigid\", b));"),
              "string: \"BodyRigid\"");
    // The cast looks at the object itself: the same handle that converts to BodyRigid above is
    // refused as BodyRope.
    EXPECT_EQ(run(script, held + "return typeof(class_cast(\"BodyRope\", b));"),
              "error: Variable::setExternClassType(): can't convert Body to BodyRope\n");
    // An id that names nothing is an error and not a silent null. The message prints it in
    // hexadecimal, padded to eight digits.
    EXPECT_EQ(run(script, "return engine.physics.getBody(0x1234);"),
              "error: Body::getBody(): can't find 0x00001234 body id\n");
    EXPECT_EQ(run(script, "return engine.physics.getShape(0x1234);"),
              "error: Shape::getShape(): can't find 0x00001234 shape id\n");
    EXPECT_EQ(run(script, "return engine.physics.getJoint(0x1234);"),
              "error: Joint::getJoint(): can't find 0x00001234 joint id\n");

    const char *const made[] = {
        "BodyDummy()", "BodyRigid()", "BodyRagDoll()", "BodyFracture()", "BodyRope()",
        "BodyCloth()", "BodyWater()", "BodyRail()", "ShapeSphere(1.0f)", "ShapeCapsule(1.0f, 2.0f)",
        "ShapeCylinder(1.0f, 2.0f)", "ShapeBox(vec3(1.0f))", "ShapeConvex()", "JointFixed()",
        "JointBall()", "JointHinge()", "JointPrismatic()", "JointCylindrical()",
        "JointSuspension()", "JointWheel()", "JointParticles()", "JointRail()",
        "PhysicalWind(vec3(1.0f))", "PhysicalForce(1.0f)",
        "PhysicalWater(vec3(1.0f))", "PhysicalTrigger(0, vec3(1.0f))",
    };
    // The loop variable is a std::string made from each literal, so that find and substr can be
    // used on it.
    for (const std::string constructor : made) {
        // Leaves the class name: "ShapeCapsule(1.0f, 2.0f)" becomes "ShapeCapsule", which then
        // types both variables and is the expected answer of typeof.
        const std::string name = constructor.substr(0, constructor.find('('));
        // A rail's clone loads its spline file again: this one has none.
        const std::string logged =
            name == "BodyRail" ? "error: Spline::load(): unknown format of \"\" file\n" : "";
        // For a rail the error text is the whole expected result, because run() reports the log in
        // place of the returned value.
        EXPECT_EQ(run(script, name + " a = new " + constructor + "; " + name + " c = a.clone(); " +
                                  "return typeof(class_append(c));"),
                  logged.empty() ? "string: \"" + name + "\"" : logged);
    }
    const struct {
        const char *base;
        const char *kind;
    } through_bases[] = {
        {"Body", "BodyRope()"}, {"Shape", "ShapeSphere(1.0f)"}, {"Joint", "JointHinge()"}};
    // The counterpart of the loop above: a rope cloned through a Body handle comes back typed
    // Body, because the type of the result belongs to the row that was called and not to the
    // object.
    for (const auto &c : through_bases)
        EXPECT_EQ(run(script, std::string(c.base) + " a = class_cast(\"" + c.base + "\", new " +
                                  c.kind + "); " + c.base +
                                  " c = a.clone(); return typeof(class_append(c));"),
                  std::string("string: \"") + c.base + "\"");
    ObjectDummy bare;
    // This case needs an object from C++ as a parameter, so it is compiled and called by hand. The
    // clone's result is dropped in the script; only its attachment to the object keeps it
    // reachable.
    const std::string clone_for =
        "int make(Object o) { BodyRigid b = new BodyRigid(); b.clone(o); return 1; }";
    ASSERT_EQ(script.getInterpreter()->compile(clone_for.c_str(), "clone.cpp"), 1);
    Variable ret;
    script.getInterpreter()->runFunction(ret, "make", 1, "Object", &bare);
    ASSERT_NE(bare.getBody(), nullptr) << log.errors;
    EXPECT_EQ(bare.getBody()->getType(), Body::BODY_RIGID);
    EXPECT_EQ(bare.getBody()->getObject(), &bare);
    // The clear ends the script's own objects, b among them. The clone has to survive it, since an
    // object's body lives as long as its object.
    script.clear();
    EXPECT_NE(bare.getBody(), nullptr) << "the clone is the object's, not the script's";
}

namespace {

// A script that makes one object of each family and refers to the world's.
const char *const PHYSICS_HOLDER = R"(
BodyRigid made_body;
BodyRope made_rope;
BodyWater made_water;
ShapeSphere made_shape;
JointBall made_joint;
PhysicalWind made_wind;
Body world_body;
Joint world_joint;
Joint lonely_joint;
Shape world_shape;

int make(Body body, Joint joint, Joint lonely, Shape shape) {
	made_body = new BodyRigid();
	made_rope = new BodyRope();
	made_water = new BodyWater();
	made_shape = new ShapeSphere(0.25f);
	made_joint = new JointBall();
	made_wind = new PhysicalWind(vec3(1.0f, 2.0f, 3.0f));
	world_body = body;
	world_joint = joint;
	lonely_joint = lonely;
	world_shape = shape;
	return 1;
}
int live() {
	return is_base_class("BodyRigid", made_body) + is_base_class("BodyRope", made_rope) * 2 +
		is_base_class("ShapeSphere", made_shape) * 4 + is_base_class("JointBall", made_joint) * 8 +
		is_base_class("PhysicalWind", made_wind) * 16 + is_base_class("Body", world_body) * 32 +
		is_base_class("Joint", world_joint) * 64 + is_base_class("Joint", lonely_joint) * 128 +
		is_base_class("Shape", world_shape) * 256 + is_base_class("BodyWater", made_water) * 512;
}
)";

// The references one class table saved, as Python's struct reads its records.
std::string savedReferences(EngineInterpreter &script, const char *table) {
    // table is the class a variable is declared with. The holder's made_joint is a JointBall, so
    // it does not appear under "Joint", where only world_joint and lonely_joint are expected.
    Interpreter *interpreter = script.getInterpreter();
    Buffer section;
    interpreter->extern_class(interpreter->getExternClassID(table))
        ->save_objects(&section, interpreter);
    // The bytes go to the reader through its standard input. Using a separate program means that
    // the record layout is not checked with the same code that wrote it. The test needs python3 at
    // this path.
    ProcessResult read = runProgram({"/usr/bin/python3", "-c", recordReader(REFERENCE_RECORDS)},
                                    {.input = bytesOf(section)});
    EXPECT_EQ(read.status, 0) << read.output;
    return read.output;
}

} // namespace

/* Script-made bodies, shapes, joints and physicals come back from a saved state whole, and it
 * saves again byte for byte; the world's body, shape and joint are named by id ("3, 1, id"), a
 * joint with one body as absent ("3, 0"). Restored when the joint has lost a body (and gone
 * with it) and the body has vanished, those references are null, with the lookups' log lines.
 */
TEST_F(PhysicsModule, TheSavedStateKeepsMadeObjectsAndNamesTheWorldsByID) {
    // Held by pointer so that each can be deleted in the middle of the test, which is how the
    // world loses them before the last restore.
    auto world = std::make_unique<PlacedBody>(vec3(1.0f, 0.0f, 0.0f));
    auto partner = std::make_unique<PlacedBody>(vec3(3.0f, 0.0f, 0.0f));
    // The shape and the two joints belong to the bodies from here on. These pointers must not be
    // used after the bodies are reset below.
    auto *shape = new ShapeBox(world->body, vec3(1.0f));
    auto *joint = new JointBall(world->body, partner->body);
    auto *lonely = new JointHinge(world->body, nullptr);
    Buffer with_lonely, saved;
    {
        EngineInterpreter first;
        ASSERT_EQ(first.getInterpreter()->compile(PHYSICS_HOLDER, "holder.cpp"), 1)
            << log.errors;
        Variable ret;
        first.getInterpreter()->runFunction(ret, "make", 4, "Body,Joint,Joint,Shape",
                                            world->body, joint, lonely, shape);
        ASSERT_EQ(ret.getInt(), 1) << log.errors;
        // live() adds a different power of two for each of its ten variables, from 1 to 512, so
        // 1023 means that all ten hold an object of the right class, and a smaller number tells
        // which one does not.
        ASSERT_EQ(first.runFunction("live", 0), 1023) << log.errors;
        ASSERT_EQ(first.saveState(&with_lonely), 1) << log.errors;
        EXPECT_EQ(savedReferences(first, "Body"), std::to_string(world->body->getID()) + "\n");
        EXPECT_EQ(savedReferences(first, "Shape"), std::to_string(shape->getID()) + "\n");
        // world_joint has two bodies and is saved by its id; lonely_joint has one and is saved as
        // absent, although the script held a working handle to it.
        EXPECT_EQ(savedReferences(first, "Joint"),
                  std::to_string(joint->getID()) + "\nabsent\n");
    }
    {
        // Without the joint of one body, whose record would come back as an empty one.
        EngineInterpreter first;
        ASSERT_EQ(first.getInterpreter()->compile(PHYSICS_HOLDER, "holder.cpp"), 1);
        Variable ret;
        first.getInterpreter()->runFunction(ret, "make", 4, "Body,Joint,Joint,Shape",
                                            world->body, joint, nullptr, shape);
        ASSERT_EQ(first.saveState(&saved), 1) << log.errors;
    }
    {
        EngineInterpreter second;
        // Saving leaves the buffer's position at its end, so it has to be rewound before it is
        // read.
        with_lonely.seekSet(0);
        ASSERT_EQ(second.restoreState(&with_lonely), 1) << log.errors;
        // 128 is the weight of lonely_joint in live(). The other nine variables come back, which
        // gives 895.
        EXPECT_EQ(second.runFunction("live", 0), 1023 - 128) << "the joint with one body is null";
    }
    {
        EngineInterpreter second;
        saved.seekSet(0);
        ASSERT_EQ(second.restoreState(&saved), 1) << log.errors;
        Buffer again;
        ASSERT_EQ(second.saveState(&again), 1) << log.errors;
        // -1 means that no byte differs. The comparison uses the state saved with a null
        // lonely_joint, since a reference that changes to null on the way would not be written the
        // same way again.
        EXPECT_EQ(firstDifference(bytesOf(again), bytesOf(saved)), -1);
        EXPECT_EQ(second.runFunction("live", 0), 1023 - 128);
        EXPECT_EQ(log.errors, "");
    }
    // The ids are read now because the next two lines delete the objects behind these pointers,
    // while the expected log lines still need the numbers.
    const int joint_id = joint->getID(), body_id = world->body->getID(), shape_id = shape->getID();
    // Deleting the partner takes the joint with it, also out of the body that remains; deleting
    // the world's body then takes the shape. After this none of the three saved ids can be found.
    partner.reset();
    world.reset();
    saved.seekSet(0);
    EngineInterpreter third;
    ASSERT_EQ(third.restoreState(&saved), 1) << log.errors;
    // The script's own objects are rebuilt from the state and do not depend on the world: 1 + 2 +
    // 4 + 8 + 16 is 31, and the water body adds 512. The weights 32, 64, 128 and 256 of the
    // world's references are missing.
    EXPECT_EQ(third.runFunction("live", 0), 31 + 512);
    // The three lines take 47, 50 and 50 characters with eight-digit ids, so 147 and the final
    // zero fit into 160. A longer message would be cut by snprintf and the comparison would fail.
    char lines[160];
    snprintf(lines, sizeof(lines),
             "Body::getBody(): can't find 0x%08x body id\n"
             "Shape::getShape(): can't find 0x%08x shape id\n"
             "Joint::getJoint(): can't find 0x%08x joint id\n",
             body_id, shape_id, joint_id);
    // The lookups are expected in the order body, shape, joint, which is not the order of the
    // script's variables. lonely_joint was saved as null and so adds no line of its own.
    EXPECT_EQ(log.errors, lines);
}

// The world deletes an object with its body, a shape the script made on it and a joint the
// script made for it, while the script holds all three: every handle reads as null, and the
// script's clear deletes none of them again.
TEST_F(PhysicsModule, ObjectsTheEngineDeletesLeaveTheScriptsHandlesNull) {
    auto placed = std::make_unique<PlacedBody>(vec3(0.0f));
    const char *const holder = R"(
Body held;
ShapeSphere shape;
JointBall joint;
int make(Body body) {
	held = body;
	shape = new ShapeSphere(body, 0.5f);
	joint = new JointBall(body, 0);
	return held.getNumContacts() + 1;
}
int useBody() { return held.getNumContacts(); }
int useShape() { return shape.getVolume(); }
int useJoint() { joint.clone(); return 1; }
)";
    EngineInterpreter script;
    ASSERT_EQ(script.getInterpreter()->compile(holder, "holder.cpp"), 1) << log.errors;
    Variable ret;
    script.getInterpreter()->runFunction(ret, "make", 1, "Body", placed->body);
    // make() returns the number of contacts plus 1. There are none, so 1 shows that the handle
    // worked while the body was alive; a failed call would give something else.
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    ASSERT_EQ(placed->body->getNumShapes(), 1);
    ASSERT_EQ(placed->body->getNumJoints(), 1);
    // Taken after the script has made its shape and joint, so that both are included and the
    // deletion below must lower each count by exactly one.
    const int shapes = Shape::getNumInstances(), joints = Joint::getNumJoints();
    // The script is not told by the test; its three handles have to learn of the deletion from the
    // engine's side.
    placed.reset();
    EXPECT_EQ(Shape::getNumInstances(), shapes - 1);
    EXPECT_EQ(Joint::getNumJoints(), joints - 1);
    const struct {
        const char *function;
        const char *table;
    } uses[] = {{"useBody", "Body"}, {"useShape", "ShapeSphere"}, {"useJoint", "JointBall"}};
    for (const auto &use : uses) {
        log.clear();
        // A failed call stops the function, and runFunction gives 0. The log is checked as well,
        // since for useBody 0 would also be the answer of a body without contacts.
        EXPECT_EQ(script.runFunction(use.function, 0), 0);
        // The message names the class the variable was declared with, so the sphere is reported as
        // ShapeSphere and not as Shape.
        EXPECT_EQ(log.errors, std::string("ExternClass::run_function(): object is NULL in \"class ") +
                                  use.table + " *\" class\n")
            << use.function;
    }
    // The shape and joint were made by the script but have already gone with the body. Unchanged
    // counts show that the clear did not delete them a second time.
    script.clear();
    EXPECT_EQ(Shape::getNumInstances(), shapes - 1);
    EXPECT_EQ(Joint::getNumJoints(), joints - 1);
}

// The module's own state: six counts of 0 without callbacks (24 bytes); a count it has no
// records for, or a state cut short, fails in the section where it stops, with its log line.
TEST_F(PhysicsModule, TheModulesStateIsSixCounts) {
    BareOwner owner;
    // The world module is made before the physics one, whose classes build on Node, and by the
    // order of declaration it is destroyed after it.
    WorldInterpreter world(&owner);
    PhysicsInterpreter physics(&owner);
    Buffer saved;
    ASSERT_EQ(physics.saveState(&saved), 1);
    EXPECT_EQ(bytesOf(saved), std::string(24, '\0'));
    saved.seekSet(0);
    EXPECT_EQ(physics.restoreState(&saved), 1);
    // The first state has the right length but claims one record in its first count. The second
    // has 10 bytes: two counts of 4 are read and the third finds only 2 bytes left. The third has
    // five zero counts and a sixth with all bits set. So failures at the start, the middle and the
    // end are each named by their section.
    const struct {
        std::string bytes;
        const char *section;
    } refused[] = {
        {std::string("\1\0\0\0", 4) + std::string(20, '\0'), "body frozen"},
        {std::string(10, '\0'), "body contact"},
        {std::string(20, '\0') + "\377\377\377\377", "physical trigger leave"},
    };
    for (const auto &c : refused) {
        Buffer state;
        state.write(c.bytes.data(), 1, c.bytes.size());
        state.seekSet(0);
        log.clear();
        EXPECT_EQ(physics.restoreState(&state), 0) << c.section;
        EXPECT_EQ(log.errors, std::string("PhysicsInterpreter::restoreState(): can't restore ") +
                                  c.section + " callback state\n");
    }
}
