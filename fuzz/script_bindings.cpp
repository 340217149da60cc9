// Fuzz target: short scripts of calls on handles of every class that the script modules bind
// after the core library (the GUI module's Gui, the world module's twenty node classes, the
// object module's Object and its twenty types, the render module's Material; later modules add
// theirs) and of the engine.gui, engine.world, engine.editor, engine.render, engine.visualizer
// and engine.materials functions, over a small world in the engine's World (four nodes and an
// object of each of the twenty types: a dummy, a two-surface mesh, a cluster of it, a clutter, a
// three-bone skinned mesh, a dynamic mesh and a terrain, each with a private copy of its mesh, a
// grass, a particle system of three forces and two deflectors, a billboard and a set of five,
// the four volumes, both GUI objects, both waters and a sky), the null render manager (for the
// objects' meshes and the engine's Gui), the null back end's render and a visualizer. The bytes
// choose statements, each a function of its own so that a script error ends only that
// statement: constructors, class_cast, class_append, class_remove, class_manage, delete,
// engine.world.getNode (typed as the node's own class), engine.getGui, each row of every class
// and each library function, with arguments from a palette of 0, 1, 2, 3, -1, 2^31-1, NaN,
// infinity, strings, vectors, matrices and handles (of other classes, deleted, stale).
// Between statements the engine may delete a node the scripts hold, or the interpreter may save
// its state and restore it. Every statement must end in a value or a script error with the
// value stack empty; no node lives on from one input to the next. A statement reads its bytes in
// the order its text names them (the handle assigned to before the value), whatever order a
// compiler evaluates operands in, so that an input means the same in every build.
//
// Rows that read or write files (texture names, settings files, fonts, skins and GUI resource
// files among them) or compile code at run time are skipped, as ScriptFuzzText.h skips such
// texts: the bindings are the subject, not this machine's files.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "engine/EngineInterpreter.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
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
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "render/core/Visualizer.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"
#include "world/WorldSector.h"
#include "world/WorldTrigger.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int NUM_HANDLES = 8;
constexpr int FIRST_ID = 1001;
constexpr int NUM_NODES = 24;

const char *const ARGUMENTS[] = {
    "0",
    "-1",
    "2147483647",
    "as_float(2143289344)",
    "rcp(0.0f)",
    "-rcp(0.0f)",
    "\"text\"",
    "1.5f",
    "vec3(1.0f, -2.0f, 0.5f)",
    "vec3(as_float(2143289344))",
    "mat4(1.0f)",
    "quat(0.0f, 0.0f, 1.0f, 30.0f)",
    "3",
    "1",
    "2",
};

// Words of row names whose rows touch files or run code built at run time.
const char *const SKIPPED_WORDS[] = {"save",       "load", "file",   "image",    "call",
                                     "expression", "dir",  "system", "addworld", "texturename",
                                     "settings",   "font", "skin",   "resource"};

bool skippedRow(const std::string &name) {
    std::string lower;
    for (char c : name)
        lower += char(tolower((unsigned char)c));
    for (const char *word : SKIPPED_WORDS) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

bool boundLibrary(const std::string &name) {
    for (const char *library : {"engine.gui.", "engine.world.", "engine.editor.", "engine.render.",
                                "engine.visualizer.", "engine.materials."}) {
        if (name.rfind(library, 0) == 0)
            return true;
    }
    return false;
}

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

// The mesh files of the objects, written once for the process and removed at its end.
struct MeshFiles {
    MeshFiles() {
        const char *dir = getenv("TMPDIR");
        std::string prefix =
            std::string(dir && *dir ? dir : "/tmp") + "/velorin-fuzz-" + std::to_string(getpid());
        mesh = prefix + "-two.mesh";
        skinned = prefix + "-three.smesh";
        FUZZ_CHECK(writeTwoSurfaceMesh(mesh.c_str()) && writeThreeBoneMesh(skinned.c_str()));
    }
    ~MeshFiles() {
        remove(mesh.c_str());
        remove(skinned.c_str());
    }
    std::string mesh;
    std::string skinned;
};

// The objects, each over a private copy of its mesh so that no input changes the next one's.
std::vector<Node *> fixtureObjects() {
    static MeshFiles files;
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
            new ObjectSky()};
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
    const char *className(int num) const {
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
                                            "ObjectSky"};
        static_assert(std::size(names) == NUM_NODES);
        return names[num];
    }

private:
    std::vector<Node *> nodes;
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

// The script text of one statement chosen by the bytes, or empty.
class Statements {
public:
    Statements(Interpreter *interpreter, FuzzInput &input, const Fixture &fixture)
        : interpreter(interpreter), input(input), fixture(fixture) {
        first_class = interpreter->getExternClassID("Gui");
        FUZZ_CHECK(first_class != -1);
        read_functions();
    }

    std::string next() {
        switch (input.byte() % 8) {
        case 0:
            return construct();
        case 1: {
            std::string to = handle();
            std::string name = className(input.byte());
            return to + " = class_cast(\"" + name + "\", " + handle() + ")";
        }
        case 2:
            return "class_append(" + handle() + ")";
        case 3:
            return input.byte() & 1 ? "class_remove(" + handle() + ")"
                                    : "class_manage(" + handle() + ")";
        case 4:
            return "delete " + handle();
        case 5: {
            if (input.byte() & 2)
                return handle() + " = engine.getGui()";
            std::string to = handle();
            return to + " = " + node();
        }
        case 6:
            return library();
        default:
            return call();
        }
    }

private:
    struct Function {
        std::string name;
        int num_args;
    };

    // The engine's library functions, from the declaration lines of extern_info
    // ("class Node * engine.world.getNode(int);").
    void read_functions() {
        String text;
        interpreter->getExternInfo(text);
        std::istringstream lines(text.get());
        for (std::string line; std::getline(lines, line);) {
            size_t open = line.find('(');
            size_t start = line.rfind(' ', open);
            if (open == std::string::npos || start == std::string::npos)
                continue;
            std::string name = line.substr(start + 1, open - start - 1);
            if (!boundLibrary(name))
                continue;
            std::string args = line.substr(open + 1, line.find(')') - open - 1);
            int count = args.empty() ? 0 : 1 + int(std::count(args.begin(), args.end(), ','));
            functions.push_back({name, count});
        }
        FUZZ_CHECK(functions.size() >= 446);
    }
    std::string library() {
        const Function &function = functions[input.byte() % functions.size()];
        if (skippedRow(function.name.substr(function.name.rfind('.') + 1)))
            return "";
        ExternFunctionBase *bound =
            interpreter->getExternFunction(function.name.c_str(), function.num_args);
        return function.name + "(" + arguments(function.num_args, bound->get_args().get()) + ")";
    }
    ExternClassBase *table(unsigned char choice, std::string &name) {
        int count = interpreter->getNumExternClasses() - first_class;
        int id = first_class + choice % count;
        name = interpreter->getExternClassName(id).get();
        return interpreter->extern_class(id);
    }
    std::string className(unsigned char choice) {
        std::string name;
        table(choice, name);
        return name;
    }
    std::string handle() { return "h[" + std::to_string(input.byte() % NUM_HANDLES) + "]"; }
    // A node of the world by its id, as its own class, or a missing or bad id.
    std::string node() {
        if (!(input.byte() & 1))
            return "engine.world.getNode(" + std::string(ARGUMENTS[input.byte() % 3]) + ")";
        int num = input.byte() % (NUM_NODES + 1);
        std::string get = "engine.world.getNode(" + std::to_string(FIRST_ID + num) + ")";
        if (num == NUM_NODES)
            return get;
        return "class_cast(\"" + std::string(fixture.className(num)) + "\", " + get + ")";
    }
    std::string argument() {
        unsigned char choice = input.byte();
        if (choice % 4 == 0)
            return handle();
        return ARGUMENTS[choice % std::size(ARGUMENTS)];
    }
    // The arguments of a row or constructor; "[]" fields take the script's array.
    std::string arguments(int count, const char *fields) {
        std::vector<std::string> split(1);
        for (const char *c = fields; *c; c++) {
            if (*c == ',')
                split.emplace_back();
            else
                split.back() += *c;
        }
        std::string text;
        for (int i = 0; i < count; i++) {
            bool array = i < int(split.size()) && split[size_t(i)] == "[]";
            text += (i ? ", " : "") + (array ? std::string("list") : argument());
        }
        return text;
    }
    std::string construct() {
        std::string name;
        ExternClassBase *registry = table(input.byte(), name);
        if (registry->get_num_constructors() == 0)
            return "";
        int index = input.byte() % registry->get_num_constructors();
        std::string to = handle();
        return to + " = new " + name + "(" +
               arguments(registry->get_constructor_num_args(index),
                         registry->get_constructor_args(index).get()) +
               ")";
    }
    std::string call() {
        std::string name;
        ExternClassBase *registry = table(input.byte(), name);
        if (registry->get_num_functions() == 0)
            return "";
        int index = input.byte() % registry->get_num_functions();
        std::string row = registry->get_function_name(index).get();
        if (skippedRow(row))
            return "";
        std::string object = handle();
        return name + " x = " + object + "; x." + row + "(" +
               arguments(registry->get_function_num_args(index),
                         registry->get_function_args(index).get()) +
               ")";
    }

    Interpreter *interpreter;
    FuzzInput &input;
    const Fixture &fixture;
    int first_class;
    std::vector<Function> functions;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzRenderManager();
    static WorldEngine world;
    static RenderSide render_side;
    static EngineInterpreter engine;
    Interpreter *interpreter = engine.getInterpreter();
    FuzzInput input(data, size);
    LeftNodes left;
    Fixture fixture;
    std::vector<std::string> statements;
    std::string program = "int h[] = (0, 0, 0, 0, 0, 0, 0, 0);\nint list[0];\n"
                          "int listSize() { return list.size(); }\n";
    Statements make(interpreter, input, fixture);
    for (int i = 0; i < 24 && input.left() > 0; i++) {
        std::string statement = make.next();
        if (statement.empty())
            continue;
        program +=
            "int s" + std::to_string(statements.size()) + "() { " + statement + "; return 1; }\n";
        statements.push_back(statement);
    }
    if (interpreter->compile(program.c_str(), "bindings.cpp") != 1)
        return 0;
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
    // the world's clear; the small world and what the script gave up go with the input.
    world.world->clear();
    return 0;
}
