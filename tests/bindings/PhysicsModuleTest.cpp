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
#include <string>
#include <vector>

namespace {

// The module's interface, in registration order: constants, functions, then each class with
// its base, constructors and the rows bound so far.
std::vector<std::string> physicsInterface() {
    std::vector<std::string> lines;
    for (const char *name : {"BODY_DUMMY", "BODY_RIGID", "BODY_RAGDOLL", "BODY_FRACTURE",
                             "BODY_ROPE", "BODY_CLOTH", "BODY_WATER", "BODY_RAIL", "SHAPE_SPHERE",
                             "SHAPE_CAPSULE", "SHAPE_CYLINDER", "SHAPE_BOX", "SHAPE_CONVEX",
                             "JOINT_FIXED", "JOINT_BALL", "JOINT_HINGE", "JOINT_PRISMATIC",
                             "JOINT_CYLINDRICAL", "JOINT_SUSPENSION", "JOINT_WHEEL",
                             "JOINT_PARTICLES", "JOINT_RAIL"})
        lines.push_back(std::string("int ") + name + ";");
    const std::string p = "engine.physics.";
    lines.push_back("class Body * " + p + "getBody(int);");
    lines.push_back("class Shape * " + p + "getShape(int);");
    lines.push_back("class Joint * " + p + "getJoint(int);");
    lines.push_back("void " + p + "setEnabled(int);");
    lines.push_back("int " + p + "isEnabled();");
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
         {"void addUpdateNode(class Node *);", "int saveScene();", "int restoreScene(int);",
          "int removeScene(int);", "int loadSettings(string);", "int saveSettings(string);"}) {
        std::string text = line;
        size_t name = text.find(' ') + 1;
        lines.push_back(text.substr(0, name) + p + text.substr(name));
    }
    auto open = [&](const std::string &name, const char *base) {
        lines.push_back("class " + name + (base ? std::string(" : ") + base : "") + " {");
    };
    open("Body", nullptr);
    for (const char *line :
         {"\tint isChild(class Body const *);", "\tint getNumChilds();", "\tint findChild(string);",
          "\tclass Body * getChild(int);", "\tint getNumContacts();", "\tint getContactID(int);",
          "\tvec3 getContactPoint(int);", "\tvec3 getContactNormal(int);",
          "\tvec3 getContactVelocity(int);", "\tfloat getContactImpulse(int);",
          "\tfloat getContactTime(int);", "\tfloat getContactDepth(int);",
          "\tfloat getContactFriction(int);", "\tfloat getContactRestitution(int);",
          "\tclass Body * getContactBody0(int);", "\tclass Body * getContactBody1(int);",
          "\tclass Shape * getContactShape0(int);", "\tclass Shape * getContactShape1(int);",
          "\tclass Object * getContactObject(int);", "\tint getContactSurface(int);",
          "\tvoid renderShapes();", "\tvoid renderJoints();", "\tvoid renderContacts();",
          "\tvoid renderVisualizer();", "\tclass Body * clone(class Object *);", "};"})
        lines.push_back(line);
    auto body = [&](const std::string &name, const char *base) {
        open(name, base);
        lines.push_back("\t" + name + "();");
        lines.push_back("\t" + name + "(class Object *);");
        lines.push_back("\tclass " + name + " * clone(class Object *);");
        lines.push_back("};");
    };
    body("BodyDummy", "Body");
    body("BodyRigid", "Body");
    body("BodyRagDoll", "Body");
    body("BodyFracture", "Body");
    open("BodyParticles", "Body");
    lines.push_back("};");
    body("BodyRope", "BodyParticles");
    body("BodyCloth", "BodyParticles");
    body("BodyRail", "Body");
    open("Shape", nullptr);
    for (const char *line : {"\tvec3 getArea();", "\tfloat getVolume();", "\tstruct mat3 getInertia();",
                             "\tvec3 getCenterOfMass();", "\tvoid renderVisualizer(vec4);",
                             "\tclass Shape * clone();", "};"})
        lines.push_back(line);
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
    const std::string two = "class Body *,class Body *";
    kind("JointFixed", "Joint", {"", two, two + ",vec3"});
    kind("JointBall", "Joint", {"", two, two + ",vec3", two + ",vec3,vec3"});
    for (const char *name : {"JointHinge", "JointPrismatic", "JointCylindrical"})
        kind(name, "Joint", {"", two, two + ",vec3,vec3"});
    kind("JointSuspension", "Joint", {"", two, two + ",vec3,vec3,vec3"});
    open("Physical", "Node");
    lines.push_back("};");
    kind("PhysicalWind", "Physical", {"vec3"});
    kind("PhysicalForce", "Physical", {"float"});
    kind("PhysicalWater", "Physical", {"vec3"});
    kind("PhysicalTrigger", "Physical", {"int,vec3"});
    return lines;
}

} // namespace

class PhysicsModule : public BindingsFixture {
protected:
    // Runs "int make(Body b0, Body b1, Object o) { return <expression>; }" with the C++ values
    // and gives the result's object as T (null after an error).
    template <class T>
    T *made(EngineInterpreter &script, const std::string &expression, Body *b0 = nullptr,
            Body *b1 = nullptr, Object *object = nullptr) {
        log.clear();
        Interpreter *interpreter = script.getInterpreter();
        std::string program = "int make(Body b0, Body b1, Object o) { return " + expression +
                              "; }\n";
        if (interpreter->compile(program.c_str(), "made.cpp") != 1)
            return nullptr;
        Variable ret;
        interpreter->runFunction(ret, "make", 3, "Body,Body,Object", b0, b1, object);
        if (!log.errors.empty())
            return nullptr;
        Interpreter::Entry entry(interpreter);
        return static_cast<T *>(ret.getExternClassObject(typeInfo<T *>()));
    }
};

// The block the module adds to a bare interpreter after the world module's, line by line; the
// constants equal the engine's type numbers; the class declarations name their bases.
TEST_F(PhysicsModule, TheInterfaceIsTheModulesAndTheConstantsTheEnginesTypes) {
    std::vector<std::string> block = moduleBlock<PhysicsInterpreter, WorldInterpreter>();
    const std::vector<std::string> expected = physicsInterface();
    EXPECT_EQ(block.size(), expected.size());
    for (size_t i = 0; i < std::min(block.size(), expected.size()); i++)
        EXPECT_EQ(block[i], expected[i]) << "line " << i;
    int functions = 0, constructors = 0;
    for (const std::string &line : block)
        functions += line.find("engine.physics.") != std::string::npos;
    for (const char *name :
         {"BodyDummy", "BodyRigid", "BodyRagDoll", "BodyFracture", "BodyRope", "BodyCloth",
          "BodyRail", "ShapeSphere", "ShapeCapsule", "ShapeCylinder", "ShapeBox", "ShapeConvex",
          "JointFixed", "JointBall", "JointHinge", "JointPrismatic", "JointCylindrical",
          "JointSuspension", "PhysicalWind", "PhysicalForce", "PhysicalWater", "PhysicalTrigger"})
        constructors += classRows(block, name, true);
    EXPECT_EQ(functions, 42);
    EXPECT_EQ(constructors, 7 * 2 + 5 * 3 + 3 + 4 + 3 * 3 + 3 + 4);

    const struct {
        const char *name;
        int value;
    } constants[] = {
        {"BODY_DUMMY", Body::BODY_DUMMY},
        {"BODY_RIGID", Body::BODY_RIGID},
        {"BODY_RAGDOLL", Body::BODY_RAG_DOLL},
        {"BODY_FRACTURE", Body::BODY_FRACTURE},
        {"BODY_ROPE", Body::BODY_ROPE},
        {"BODY_CLOTH", Body::BODY_CLOTH},
        {"BODY_WATER", Body::BODY_WATER},
        {"BODY_RAIL", Body::BODY_RAIL},
        {"SHAPE_SPHERE", Shape::SHAPE_SPHERE},
        {"SHAPE_CAPSULE", Shape::SHAPE_CAPSULE},
        {"SHAPE_CYLINDER", Shape::SHAPE_CYLINDER},
        {"SHAPE_BOX", Shape::SHAPE_BOX},
        {"SHAPE_CONVEX", Shape::SHAPE_CONVEX},
        {"JOINT_FIXED", Joint::JOINT_FIXED},
        {"JOINT_BALL", Joint::JOINT_BALL},
        {"JOINT_HINGE", Joint::JOINT_HINGE},
        {"JOINT_PRISMATIC", Joint::JOINT_PRISMATIC},
        {"JOINT_CYLINDRICAL", Joint::JOINT_CYLINDRICAL},
        {"JOINT_SUSPENSION", Joint::JOINT_SUSPENSION},
        {"JOINT_WHEEL", Joint::JOINT_WHEEL},
        {"JOINT_PARTICLES", Joint::JOINT_PARTICLES},
        {"JOINT_RAIL", Joint::JOINT_RAIL},
    };
    EngineInterpreter script;
    for (const auto &constant : constants)
        EXPECT_EQ(run(script, std::string("return ") + constant.name + ";"),
                  "int: " + std::to_string(constant.value))
            << constant.name;
    EXPECT_EQ(run(script, "return is_base_class(\"Node\", new PhysicalWind(vec3(1.0f)));"),
              "int: 1");
}

// Each setting written by the script reads back in C++, and one written in C++ reads back in the
// script; the snapshot functions answer as the engine's own calls do on the same ids.
TEST_F(PhysicsModule, EnginePhysicsReadsAndWritesTheEnginesPhysics) {
    Physics &physics = engine.physics;
    struct Setting {
        const char *name;
        const char *script_value;
        std::function<std::string()> engine_get;
        std::function<void()> engine_set;
    };
    auto floats = [&](const char *name, const char *script_value, float engine_value,
                      void (Physics::*set)(float), float (Physics::*get)() const) {
        return Setting{name, script_value, [&physics, get] { return infoOf((physics.*get)()); },
                       [&physics, set, engine_value] { (physics.*set)(engine_value); }};
    };
    auto ints = [&](const char *name, const char *script_value, int engine_value,
                    void (Physics::*set)(int), int (Physics::*get)() const) {
        return Setting{name, script_value, [&physics, get] { return infoOf((physics.*get)()); },
                       [&physics, set, engine_value] { (physics.*set)(engine_value); }};
    };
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
        const std::string get = name == "Enabled" ? "isEnabled" : "get" + name;
        std::string written =
            run(script, "engine.physics.set" + name + "(" + s.script_value + "); return 0;");
        EXPECT_EQ(written, "int: 0") << s.name;
        EXPECT_EQ(s.engine_get(), run(script, "return " + std::string(s.script_value) + ";"))
            << s.name << " reached the engine";
        s.engine_set();
        EXPECT_EQ(run(script, "return engine.physics." + get + "();"), s.engine_get())
            << s.name << " read from the engine";
    }
    physics.setFrame(12);
    EXPECT_EQ(run(script, "return engine.physics.getFrame();"), "int: 12");
    EXPECT_EQ(run(script, "engine.physics.setIFps(as_float(2143289344)); return 0;"),
              "error: Physics::setIFps(): argument 1 is not finite\n");
    EXPECT_EQ(run(script, "engine.physics.setGravity(vec3(0.0f, rcp(0.0f), 0.0f)); return 0;"),
              "error: Physics::setGravity(): argument 1 is not finite\n");

    // Snapshots: ids the script makes are the engine's, and the other way round.
    std::string made = run(script, "return engine.physics.saveScene();");
    ASSERT_EQ(made.rfind("int: ", 0), 0u) << made;
    const int id = std::stoi(made.substr(5));
    EXPECT_EQ(physics.restoreScene(id), 1);
    EXPECT_EQ(run(script, "return engine.physics.removeScene(" + std::to_string(id) + ");"),
              infoOf(1));
    const std::string gone =
        "PhysicsScene::restoreScene(): can't find " + std::to_string(id) + " scene id\n";
    EXPECT_EQ(run(script, "return engine.physics.restoreScene(" + std::to_string(id) + ");"),
              "error: " + gone);
    log.clear();
    EXPECT_EQ(physics.restoreScene(id), 0);
    EXPECT_EQ(log.errors, gone);
    const int engine_id = physics.saveScene();
    EXPECT_EQ(run(script, "return engine.physics.restoreScene(" + std::to_string(engine_id) + ");"),
              "int: 1");
    EXPECT_EQ(run(script, "return engine.physics.removeScene(" + std::to_string(engine_id) + ");"),
              "int: 1");
    EXPECT_EQ(physics.removeScene(engine_id), 0);
}
