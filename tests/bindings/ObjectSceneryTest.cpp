// The grass, particle, billboard, volume, GUI, water and sky classes from scripts: their edge
// cases (clones by class, counts before an add, a billboard moved apart from its set, a missing
// mask, the default skin, the volume's float rotation, the seed's 32 bits), the binding
// instances' conversions and declaration lines, the water's surface queries against its
// members, and the contacts of a fountain falling on a plane as the engine records them.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/ScriptValues.h"
#include "tests/objects/ParticleFountain.h"

#include "gui/Gui.h"
#include "math/Transform.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectWater.h"
#include "objects/ObjectWaterMesh.h"
#include "render/core/RenderHost.h"
#include "render/resources/Mesh.h"
#include "script/VariableToType.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class ObjectScenery : public BindingsFixture {
protected:
    void TearDown() override {
        script.reset();
        BindingsFixture::TearDown();
    }

    // The result of a script function, or its errors; the program is compiled first.
    std::string called(const std::string &program, const char *function) {
        log.clear();
        Interpreter *interpreter = script->getInterpreter();
        if (interpreter->compile(program.c_str(), "scenery.cpp") != 1)
            return "error: " + log.errors;
        Variable ret;
        interpreter->runFunction(ret, function);
        return log.errors.empty() ? typeInfo(ret) : "error: " + log.errors;
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
};

struct SceneryCase {
    const char *body;
    const char *expected;
};

TEST_F(ObjectScenery, EdgeCasesOfTheSceneryClasses) {
    const SceneryCase cases[] = {
        // A grass's clone is Object's; a particle system's is its own.
        {"ObjectGrass g = new ObjectGrass(); Object c = class_append(g.clone());\n"
         "string t = typeof(c) + c.getNumSurfaces(); delete c; return t;",
         "string: \"Object1\""},
        {"ObjectParticles p = new ObjectParticles(); ObjectParticles c = class_append(p.clone());\n"
         "c.addForce(); string t = typeof(c) + c.getNumForces(); delete c; return t;",
         "string: \"ObjectParticles1\""},
        // The adds answer the count from before them.
        {"ObjectBillboards b = new ObjectBillboards(); int first = b.addBillboard(1.0f, 1.0f);\n"
         "int second = b.addBillboard(1.0f, 2.0f); return string(first) + second + "
         "b.getNumBillboards();",
         "string: \"012\""},
        {"ObjectParticles p = new ObjectParticles(); int f = p.addForce(); int g = p.addForce();\n"
         "int d = p.addDeflector(); return string(f) + g + p.getNumForces() + d + "
         "p.getNumDeflectors();",
         "string: \"01201\""},
        // A billboard moves apart from the set, which moves as a node.
        {"ObjectBillboards b = new ObjectBillboards(); b.addBillboard(1.0f, 1.0f);\n"
         "b.addBillboard(1.0f, 1.0f); b.setPosition(1, vec3(5.0f)); b.setPosition(vec3(2.0f));\n"
         "return string(b.getPosition(1) == vec3(5.0f)) + (b.getPosition(0) == vec3(0.0f)) + "
         "(b.getPosition() == vec3(2.0f));",
         "string: \"111\""},
        // Without a mask the grass answers 0 and leaves the image.
        {"ObjectGrass g = new ObjectGrass(); Image i = new Image(); "
         "i.create2D(3, 2, IMAGE_FORMAT_R8);\nint r = g.getMaskImage(i); "
         "return string(r) + i.getWidth() + i.getHeight();",
         "string: \"032\""},
        // The volume's own rotation is a float: a quaternion is no float.
        {"ObjectVolumeProj v = new ObjectVolumeProj(1.0f, 2.0f, 30.0f); v.setRotation(45.0f);\n"
         "float r = v.getRotation(); v.setRotation(quat(0.0f, 0.0f, 1.0f, 30.0f)); return r;",
         "error: Variable::getFloatSafe(): can't convert quat to float\n"},
        {"ObjectVolumeProj v = new ObjectVolumeProj(1.0f, 2.0f, 30.0f); v.setRotation(45.0f);\n"
         "return v.getRotation();",
         "float: 45"},
        // An empty density image name is a success.
        {"ObjectSky s = new ObjectSky(); return s.setDensityImageName(\"\");", "int: 1"},
        // Every row without a result answers 0.
        {"ObjectSky s = new ObjectSky(); return s.setSize(vec3(1.0f));", "int: 0"},
    };
    for (const SceneryCase &c : cases)
        EXPECT_EQ(run(*script, c.body), c.expected) << c.body;
}

// The seed is the engine's unsigned 32 bits: -1 from a script is all of them set, and a seed of
// 2^31 or more reads back negative.
TEST_F(ObjectScenery, TheParticleSeedKeepsItsBits) {
    constexpr int PARTICLES_ID = 6201;
    ObjectParticles particles;
    ASSERT_EQ(particles.setID(PARTICLES_ID), 1);
    const std::string program =
        "ObjectParticles p = class_cast(\"ObjectParticles\", engine.world.getNode(" +
        std::to_string(PARTICLES_ID) +
        "));\nint set() { p.setSeed(-1); return 1; }\nint get() { return p.getSeed(); }\n";
    EXPECT_EQ(called(program, "set"), "int: 1");
    EXPECT_EQ(particles.getSeed(), 0xffffffffu);
    particles.setSeed(0x80000005u);
    EXPECT_EQ(called(program, "get"), "int: -2147483643");
}

// A GUI object made without a skin folder uses the engine's default one; the GUI mesh also loads
// the mesh it names; a water mesh whose file fails to load is still made.
TEST_F(ObjectScenery, ConstructorsTakeTheirDefaults) {
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/two.mesh"));
    const std::string program =
        "ObjectGui g; ObjectGuiMesh m; ObjectWaterMesh w;\n"
        "int gui() { g = new ObjectGui(2.0f, 1.0f); return g.getID(); }\n"
        "int guiMesh() { m = new ObjectGuiMesh(\"bindings/two.mesh\"); return m.getID(); }\n"
        "int water() { w = new ObjectWaterMesh(\"bindings/none.mesh\");\n"
        "\treturn w.load(\"bindings/none.mesh\") * 10 + (w.getID() != 0); }\n";
    Interpreter *interpreter = script->getInterpreter();
    ASSERT_EQ(interpreter->compile(program.c_str(), "scenery.cpp"), 1);
    auto made = [&](const char *function) {
        Variable id;
        interpreter->runFunction(id, function);
        return Node::getNode(id.getInt());
    };
    auto *gui = dynamic_cast<ObjectGui *>(made("gui"));
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(gui->getGui(), nullptr);
    EXPECT_STREQ(gui->getGui()->getPath(), "core/gui/");
    auto *gui_mesh = dynamic_cast<ObjectGuiMesh *>(made("guiMesh"));
    ASSERT_NE(gui_mesh, nullptr);
    ASSERT_NE(gui_mesh->getGui(), nullptr);
    EXPECT_STREQ(gui_mesh->getGui()->getPath(), "core/gui/");
    EXPECT_STREQ(gui_mesh->getMeshName(), "bindings/two.mesh");
    EXPECT_EQ(gui_mesh->getNumSurfaces(), 2);
    log.clear();
    Variable water;
    interpreter->runFunction(water, "water");
    EXPECT_EQ(typeInfo(water), "int: 1");
    EXPECT_NE(log.errors.find("bindings/none.mesh"), std::string::npos) << log.errors;
}

// The GUI a GUI object shows: one script object however often it is asked for, the object's and
// never the script's, and gone with the object.
TEST_F(ObjectScenery, GuiObjectsHandOutTheirGui) {
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/two.mesh"));
    const std::string globals = std::string("ObjectGui g = new ObjectGui(2.0f, 1.0f, \"") +
                                GUI_SKIN +
                                "\");\nObjectGuiMesh m = new ObjectGuiMesh(\"bindings/two.mesh\", "
                                "\"" +
                                GUI_SKIN + "\");\n";
    const SceneryCase cases[] = {
        {"Gui a = g.getGui(); Gui b = g.getGui(); Gui c = m.getGui();\n"
         "return string(a == b) + (a == c) + typeof(a) + (a.getWidth() == g.getScreenWidth());",
         "string: \"10Gui1\""},
        {"g.setScreenSize(320, 200); Gui a = g.getGui(); return a.getHeight();", "int: 200"},
        {"class_append(g.getGui()); return 0;",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"class_append(m.getGui()); return 0;",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"Gui a = g.getGui(); delete g; return a.getWidth();",
         "error: ExternClass::run_function(): object is NULL in \"class Gui *\" class\n"},
    };
    for (const SceneryCase &c : cases)
        EXPECT_EQ(run(*script, c.body, globals), c.expected) << c.body;
}

// What the binding instances convert: 16-bit indices, a float where an object pointer is asked;
// and the declaration lines they print.
TEST_F(ObjectScenery, BindingInstancesConvertAndDeclare) {
    const SceneryCase cases[] = {
        {"ObjectMeshDynamic d = new ObjectMeshDynamic(); d.addIndex(-1); d.addIndex(70000);\n"
         "return string(d.getIndex(0)) + \" \" + d.getIndex(1);",
         "string: \"65535 4464\""},
        {"ObjectMeshDynamic d = new ObjectMeshDynamic(); d.addIndex(3); d.setIndex(0, 65536);\n"
         "return d.getIndex(0);",
         "int: 0"},
        {"ObjectMesh m = new ObjectMesh(\"bindings/two.mesh\"); m.addMeshSurface(\"a\", 0.0f, 0);\n"
         "return 0;",
         "error: Variable::getExternClassObject(): can't convert float to class ObjectMesh *\n"},
    };
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/two.mesh"));
    for (const SceneryCase &c : cases)
        EXPECT_EQ(run(*script, c.body), c.expected) << c.body;
    std::vector<std::string> lines = infoLines(script->getInterpreter());
    for (const char *line :
         {"\tclass ObjectSky * clone();", "\tvoid addMeshSurface(variable,class ObjectMesh *,int);",
          "\tvoid addMeshSurface(variable,class ObjectMeshSkinned *,int);",
          "\tvoid addMeshFrame(class ObjectMeshSkinned *,int);"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// Both water classes at points above, on and below their waves, near and far from the object,
// answer from a script what their members answer.
TEST_F(ObjectScenery, WaterQueriesAnswerAsTheirMembers) {
    ObjectWater plane;
    ObjectWaterMesh mesh;
    ObjectWaterBase *waters[] = {&plane, &mesh};
    const vec4 waves[] = {vec4(1.0f, 0.0f, 0.5f, 0.25f), vec4(0.0f, 1.0f, 0.25f, 0.5f),
                          vec4(0.6f, 0.8f, 1.0f, 0.125f), vec4(-0.8f, 0.6f, 2.0f, 0.0625f)};
    for (int i = 0; i < 2; i++) {
        ObjectWaterBase *water = waters[i];
        for (int w = 0; w < 4; w++)
            water->setWave(w, waves[(w + i) % 4]);
        water->setWorldTransform(translate(vec3(2.0f * float(i), 1.0f, -0.5f)) *
                                 rotateZ(20.0f * float(i + 1)));
        ASSERT_EQ(water->setID(6301 + i), 1);
    }
    const vec3 points[] = {vec3(0.0f), vec3(1.5f, -2.0f, 1.0f), vec3(3.0f, 4.0f, -2.0f),
                           vec3(-7.25f, 0.5f, 0.125f), vec3(100.0f, -40.0f, 3.0f)};
    for (int i = 0; i < 2; i++) {
        const char *cls = i == 0 ? "ObjectWater" : "ObjectWaterMesh";
        std::string globals = std::string(cls) + " w = class_cast(\"" + cls +
                              "\", engine.world.getNode(" + std::to_string(6301 + i) + "));\n";
        for (const vec3 &p : points) {
            const std::string at = scriptLiteral(p);
            EXPECT_EQ(run(*script, std::string("return w.getHeight(") + at + ");", globals),
                      valueInfo(waters[i]->getHeight(p)))
                << cls << " " << at;
            EXPECT_EQ(run(*script, std::string("return w.getNormal(") + at + ");", globals),
                      valueInfo(waters[i]->getNormal(p)))
                << cls << " " << at;
        }
    }
}

// The game's frame time that a particle system advances by.
class SceneryClock : public RenderHost {
public:
    SceneryClock() { RenderHost::set(this); }
    ~SceneryClock() override { RenderHost::set(nullptr); }
    float getGameIFps() const override { return 0.1f; }
};

// A fountain falling on a plane of the world: the contacts a script reads are the engine's, and
// each names the plane.
TEST_F(ObjectScenery, ParticleContactsNameTheObjectsTheyHit) {
    SceneryClock clock;
    const vec3 n(0.0f, 0.0f, 1.0f);
    MeshVertex corners[4];
    for (int i = 0; i < 4; i++)
        corners[i] = {vec3(i == 1 || i == 2 ? 4.0f : -4.0f, i >= 2 ? 4.0f : -4.0f, 0.0f), n,
                      vec4(1.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f)};
    auto *quad = new Mesh();
    const int indices[] = {0, 1, 2, 2, 3, 0};
    ASSERT_EQ(quad->addSurface("plane", corners, 4, indices, 6), 1);
    ASSERT_EQ(engine.materials.load("bindings/objects.mat"), 1) << log.errors;
    ASSERT_EQ(engine.properties.load("bindings/objects.prop"), 1) << log.errors;
    ObjectMesh plane("bindings_contact_plane", quad);
    plane.setMaterial("objects_base", 0);
    plane.setProperty("objects_base", 0);
    plane.setCollider(1);
    ASSERT_EQ(plane.setID(6401), 1);
    ObjectParticles fountain;
    fountain.setWorldTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
    makeFountain(fountain);
    fountain.setCollision(1);
    ASSERT_EQ(fountain.setID(6402), 1);
    WorldSpatial::get()->update();
    for (int i = 0; i < 20 && fountain.getNumContacts() == 0; i++) {
        engine_globals.frame++;
        fountain.update(0.1f);
    }
    ASSERT_GT(fountain.getNumContacts(), 0);
    const std::string globals =
        "ObjectParticles p = class_cast(\"ObjectParticles\", engine.world.getNode(6402));\n";
    EXPECT_EQ(run(*script, "return p.getNumContacts();", globals),
              valueInfo(fountain.getNumContacts()));
    for (int i = 0; i < fountain.getNumContacts(); i++) {
        const std::string at = std::to_string(i);
        EXPECT_EQ(
            run(*script, "Object o = p.getContactObject(" + at + "); return o.getID();", globals),
            "int: 6401")
            << i;
        EXPECT_EQ(run(*script, "return p.getContactPoint(" + at + ");", globals),
                  valueInfo(fountain.getContactPoint(i)))
            << i;
        EXPECT_NEAR(fountain.getContactPoint(i).z, 0.0f, 0.05f) << i;
        EXPECT_EQ(run(*script, "return p.getContactNormal(" + at + ");", globals),
                  valueInfo(fountain.getContactNormal(i)))
            << i;
    }
}

} // namespace
