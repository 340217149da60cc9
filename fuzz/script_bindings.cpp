// Fuzz target: short scripts of calls (fuzz/FuzzBindingCalls.h) on handles of every class that
// the script modules bind after the core library (the GUI module's Gui and widget classes, the
// world module's twenty node classes, the object module's Object and its twenty types, the
// render module's Material, the game module's Property, navigation, obstacle and route classes;
// later modules add theirs) and of the engine.gui, engine.world, engine.editor, engine.render,
// engine.visualizer, engine.materials, engine.game, engine.properties and engine.physics
// functions (the physics classes with them: bodies, shapes, joints, physicals), over a small
// world in the engine's World (four nodes and an object of each of the twenty types: a dummy, a
// two-surface mesh, a cluster of it, a clutter, a three-bone skinned mesh, a dynamic mesh and a
// terrain, each with a private copy of its mesh, a grass, a particle system of three forces and
// two deflectors, a billboard and a set of five, the four volumes, both GUI objects, both waters
// and a sky; a navigation sector, a navigation mesh and an obstacle of each kind) and a property
// library loaded afresh for each input, the null render manager (for the objects' meshes and the
// engine's Gui), the null back end's render and a visualizer. A handle is filled with
// engine.getGui, engine.properties.findProperty or engine.world.getNode (typed as the node's own
// class); the palette knows the names of the library's property, states and parameters. Between
// statements the engine may delete a node the scripts hold, or the interpreter may save its
// state and restore it. Every statement must end in a value or a script error with the value
// stack empty; no node lives on from one input to the next.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "engine/EngineInterpreter.h"
#include "fuzz/FuzzBindingCalls.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "fuzz/PropertySample.h"
#include "gui/Gui.h"
#include "math/Transform.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectSky.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"
#include "objects/ObjectWater.h"
#include "objects/ObjectWaterMesh.h"
#include "pathfind/NavigationMesh.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/ObstacleCapsule.h"
#include "pathfind/ObstacleSphere.h"
#include "physics/Body.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "render/core/Visualizer.h"
#include "script/Interpreter.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/pathfind/MeshFloors.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"
#include "world/PropertyManager.h"
#include "world/WorldSector.h"
#include "world/WorldTrigger.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_ID = 1001;
constexpr int NUM_NODES = 29;

// What the GUI and render modules bind: the engine's Gui, the null back end's render and a
// visualizer, made before the interpreter and never deleted.
struct RenderSide {
    RenderSide() {
        gui = fuzzRenderManager().createGui("core/gui/");
        engine_globals.gui = gui;
        render = new NULLRender();
        engine_globals.render = render;
        engine_globals.visualizer = &visualizer;
    }
    Gui *gui;
    NULLRender *render;
    Visualizer visualizer;
};

// The mesh files of the objects and the navigation mesh, and the property library, written once
// for the process and removed at its end.
struct MeshFiles {
    MeshFiles() {
        const char *dir = getenv("TMPDIR");
        std::string prefix =
            std::string(dir && *dir ? dir : "/tmp") + "/velorin-fuzz-" + std::to_string(getpid());
        mesh = prefix + "-two.mesh";
        skinned = prefix + "-three.smesh";
        floor = prefix + "-floor.mesh";
        properties = prefix + "-sample.prop";
        TriangleSoup soup;
        auto at = [&](int x, int y) { return soup.shared(vec3(float(x), float(y), 0.0f)); };
        soup.quad(at(0, 0), at(1, 0), at(1, 1), at(0, 1), true);
        soup.quad(at(1, 0), at(2, 0), at(2, 1), at(1, 1), false);
        FUZZ_CHECK(writeTwoSurfaceMesh(mesh.c_str()) && writeThreeBoneMesh(skinned.c_str()) &&
                   writeTriangleMesh(floor, soup));
        FILE *file = fopen(properties.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        fputs(PROPERTY_SAMPLE, file);
        fclose(file);
    }
    ~MeshFiles() {
        for (const std::string *name : {&mesh, &skinned, &floor, &properties})
            remove(name->c_str());
    }
    std::string mesh;
    std::string skinned;
    std::string floor;
    std::string properties;
};

MeshFiles &meshFiles() {
    static MeshFiles files;
    return files;
}

// The objects, each over a private copy of its mesh so that no input changes the next one's.
std::vector<Node *> fixtureObjects() {
    const MeshFiles &files = meshFiles();
    auto *cluster = new ObjectMeshCluster(files.mesh.c_str());
    Vector<mat4> instances;
    instances.append(mat4(1.0f));
    instances.append(translate(vec3(2.0f, 0.0f, 0.0f)));
    cluster->createMeshes(instances);
    auto *dynamic = new ObjectMeshDynamic();
    dynamic->addTriangles(1);
    for (const vec3 &v : {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)})
        dynamic->addVertex(v);
    auto *terrain = new ObjectTerrain();
    FUZZ_CHECK(terrain->create(257, 257, 2.0f, 50.0f) == 1);
    ObjectTerrainMaterial *materials = terrain->getTerrainMaterial();
    materials->addMaterial();
    materials->addSurfaceMaterial(0, 0, materials->addMaterial());
    auto *particles = new ObjectParticles();
    for (int i = 0; i < 3; i++)
        particles->addForce();
    particles->addDeflector();
    particles->addDeflector();
    auto *billboards = new ObjectBillboards();
    for (int i = 0; i < 5; i++)
        billboards->addBillboard(1.0f, 1.0f);
    auto *box = new ObstacleBox(vec3(0.5f));
    box->setWorldTransform(translate(vec3(0.5f, 0.5f, 0.0f)));
    return {new ObjectDummy(),
            new ObjectMesh(files.mesh.c_str(), 1),
            cluster,
            new ObjectMeshClutter(files.mesh.c_str()),
            new ObjectMeshSkinned(files.skinned.c_str(), 1),
            dynamic,
            terrain,
            new ObjectGrass(),
            particles,
            new ObjectBillboard(1.0f, 2.0f),
            billboards,
            new ObjectVolumeBox(vec3(1.0f)),
            new ObjectVolumeSphere(vec3(1.0f)),
            new ObjectVolumeProj(1.0f, 2.0f, 30.0f),
            new ObjectVolumeOmni(1.0f, 2.0f, 3.0f),
            new ObjectGui(2.0f, 1.0f),
            new ObjectGuiMesh(files.mesh.c_str(), nullptr),
            new ObjectWater(),
            new ObjectWaterMesh(),
            new ObjectSky(),
            new NavigationSector(vec3(4.0f)),
            new NavigationMesh(files.floor.c_str()),
            box,
            new ObstacleSphere(0.25f),
            new ObstacleCapsule(0.25f, 1.0f)};
}

// The small world: a root with a child, a sector, a trigger and the objects, under fixed ids.
class Fixture {
public:
    Fixture() {
        auto *root = new NodeDummy();
        auto *child = new NodeDummy();
        root->addChild(child);
        nodes = {root, child, new WorldSector(vec3(2.0f)), new WorldTrigger(vec3(1.0f))};
        for (Node *object : fixtureObjects())
            nodes.push_back(object);
        for (size_t i = 0; i < nodes.size(); i++)
            FUZZ_CHECK(nodes[i]->setID(FIRST_ID + int(i)) == 1);
    }
    ~Fixture() {
        for (size_t i = 0; i < nodes.size(); i++)
            deleteNode(int(i));
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    // The engine deletes one of the nodes, when it still lives (a script may have taken it).
    void deleteNode(int num) {
        if (Node::getInstance(FIRST_ID + num) == nodes[size_t(num)])
            delete nodes[size_t(num)];
    }
    int size() const { return int(nodes.size()); }
    // The script class a node is typed as when a script asks for it by its id.
    static const char *className(int num) {
        static const char *const names[] = {"Node",
                                            "Node",
                                            "WorldSector",
                                            "WorldTrigger",
                                            "ObjectDummy",
                                            "ObjectMesh",
                                            "ObjectMeshCluster",
                                            "ObjectMeshClutter",
                                            "ObjectMeshSkinned",
                                            "ObjectMeshDynamic",
                                            "ObjectTerrain",
                                            "ObjectGrass",
                                            "ObjectParticles",
                                            "ObjectBillboard",
                                            "ObjectBillboards",
                                            "ObjectVolumeBox",
                                            "ObjectVolumeSphere",
                                            "ObjectVolumeProj",
                                            "ObjectVolumeOmni",
                                            "ObjectGui",
                                            "ObjectGuiMesh",
                                            "ObjectWater",
                                            "ObjectWaterMesh",
                                            "ObjectSky",
                                            "NavigationSector",
                                            "NavigationMesh",
                                            "ObstacleBox",
                                            "ObstacleSphere",
                                            "ObstacleCapsule"};
        static_assert(std::size(names) == NUM_NODES);
        return names[num];
    }

private:
    std::vector<Node *> nodes;
};

// Bodies, shapes and joints that a script cloned or gave up have no owner left: they go after
// the nodes (whose objects own their bodies). A body takes its shapes and joints with it.
class LeftPhysics {
public:
    ~LeftPhysics() {
        leave<Body>();
        leave<Shape>();
        leave<Joint>();
    }

private:
    template <class T>
    static void leave() {
        while (Instance<T>::getNumInstances() > 0) {
            Vector<T *> objects;
            Instance<T>::getInstances(objects);
            delete objects[0];
        }
    }
};

// Nodes that a script gave up to the engine (class_remove) have no owner left: they go when the
// input is done, after the interpreter's clear and the small world.
class LeftNodes {
public:
    LeftNodes() { FUZZ_CHECK(Node::getNumNodes() == 0); }
    ~LeftNodes() {
        while (Node::getNumNodes() > 0) {
            Vector<Node *> nodes;
            Node::getNodes(nodes);
            delete nodes[0];
        }
    }
    LeftNodes(const LeftNodes &) = delete;
    LeftNodes &operator=(const LeftNodes &) = delete;
};

// A node of the world by its id, typed as its own class, or a missing or bad id.
std::string fixtureNode(FuzzInput &input) {
    static const char *const bad_ids[] = {"0", "-1", "2147483647"};
    if (!(input.byte() & 1))
        return "engine.world.getNode(" + std::string(bad_ids[input.byte() % 3]) + ")";
    int num = input.byte() % (NUM_NODES + 1);
    std::string get = "engine.world.getNode(" + std::to_string(FIRST_ID + num) + ")";
    if (num == NUM_NODES)
        return get;
    return "class_cast(\"" + std::string(Fixture::className(num)) + "\", " + get + ")";
}

// A handle names the engine's Gui, a property of the library or a node of the small world (or
// none, for a bad id).
std::string fillHandle(FuzzBindingCalls &calls, FuzzInput &input) {
    unsigned char choice = input.byte();
    if (choice & 2)
        return calls.handle() + " = engine.getGui()";
    std::string to = calls.handle();
    if (choice & 4)
        return to + " = engine.properties.findProperty(\"" + (input.byte() & 1 ? "wall" : "base") +
               "\")";
    return to + " = " + fixtureNode(input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzRenderManager();
    static WorldEngine world;
    static RenderSide render_side;
    static EngineInterpreter engine;
    Interpreter *interpreter = engine.getInterpreter();
    FuzzInput input(data, size);
    LeftPhysics left_physics;
    LeftNodes left;
    Fixture fixture;
    // The library each input starts from; what a script changed in it goes with the input.
    const char *library = meshFiles().properties.c_str();
    FUZZ_CHECK(world.properties.load(library) == 1);
    std::vector<std::string> statements;
    std::string program = FuzzBindingCalls::PROGRAM_HEAD;
    FuzzBindingCalls make(interpreter, input, "Gui",
                          {"engine.gui.", "engine.world.", "engine.editor.", "engine.render.",
                           "engine.visualizer.", "engine.materials.", "engine.game.",
                           "engine.properties.", "engine.physics."},
                          &fillHandle, {"mode", "friction", "wall"});
    FUZZ_CHECK(make.getNumFunctions() >= 536);
    make.addStatements(program, statements);
    if (interpreter->compile(program.c_str(), "bindings.cpp") != 1) {
        world.properties.clear(library);
        return 0;
    }
    for (size_t i = 0; i < statements.size(); i++) {
        Variable ret;
        interpreter->runFunction(ret, ("s" + std::to_string(i)).c_str());
        FUZZ_CHECK(interpreter->getStackDepth() == 0);
        unsigned char between = input.byte();
        if (between % 8 == 1)
            fixture.deleteNode(between / 8 % fixture.size());
        if (between % 8 == 2) {
            // One state is one save, as the world's states are.
            Editor::clearBuffers();
            Buffer state;
            if (engine.saveState(&state)) {
                state.seekSet(0);
                engine.restoreState(&state);
            }
        }
    }
    engine.clear();
    // The nodes the script made are gone with it, the world's lists and the editor's nodes with
    // the world's clear; the small world, the library and what the script gave up go with the
    // input.
    world.world->clear();
    world.properties.clear(library);
    return 0;
}
