// Making an engine interpreter with every script module registered so far (the core library,
// the engine's own functions and the modules' functions, constants and classes), next to a Lua
// 5.4 state that registers as many C functions, integers and class tables under the same names,
// measured in the same run. Both sides build their registry from nothing and free it again.
// The Lua side gets the names read from an engine interpreter once, before timing: a dotted
// name is a field of nested tables, a constant an integer field, a class a table of its
// constructors and own rows whose metatable reaches its base's table through __index.
//
// Calling rows: getID() and setEnabled(1) 10^7 times each from a script loop, through Node's
// own rows and through the rows WorldTransform inherits from Node, next to a Lua 5.4 loop that
// calls C functions through a userdata's __index table, and next to the same rows run from C++
// by ExternClass::run_function on a prepared stack (the binding without the machine). Aims: at
// most 2x Lua, at most 5x the C++ row, inherited rows at most 1.2x own rows.
//
// Object rows: setEnabled(0, s) and getWorldBoundCenter(s) 10^7 times each from a script loop
// through an ObjectMeshSkinned handle (rows Object's table answers for the type), through an
// Object handle of the same object, next to a Lua 5.4 loop calling a two-argument C function
// through a userdata and next to the rows run from C++ by the class table. Aims: at most 2x Lua,
// at most 5x the C++ row, the ObjectMeshSkinned handle at most 1.2x the Object handle.
//
// Vertex rows: setVertex(i, v, s) and getVertex(i, s) 10^6 times each from a script loop on a
// mesh of 4096 vertices, next to a Lua 5.4 loop calling C functions of the same arguments that
// write and read the vertex through the same members, and next to the rows run from C++ by the
// class table (with their checks of the surface, the vertex number and the value). Aims: at most
// 2x Lua, at most 5x the C++ row.
//
// Trigger callbacks: 10^3 enter events of one node into one world trigger, delivered
// as the world hands them over and run by the next entry function of the script, into a
// function of three arguments (the node and the two values), next to Lua 5.4 calling a Lua
// function 10^3 times from C with a userdata and two values (lua_pcall). Aim: at most 2x Lua.
//
// Render rows: engine.render.setHDRExposure(x) and getHDRExposure() 10^7 times each from a
// script loop, next to a Lua 5.4 loop calling C functions that store and load a float, and next
// to the library function run from C++ on a prepared stack. Aims: at most 2x Lua, at most 5x
// the C++ row. Material.setParameter by name at most 2x by number.
//
// Game rows: PathRoute.getPoint(1) on a route of three points and engine.game.getRandom(0, 10)
// 10^6 times each from a script loop, next to a Lua 5.4 loop calling C functions that return the
// point's three numbers through a userdata's __index table and draw an integer from the same
// game. Aim: at most 2x Lua.
//
// Body rows: BodyRigid.addForce(v) and getLinearVelocity() 10^7 times each from a script loop,
// next to a Lua 5.4 loop calling C functions that take and give the vector's three numbers
// through a userdata's __index table, and next to the rows run from C++ by the class table.
// Aims: at most 2x Lua, at most 5x the C++ row.
//
// Constructed objects: 10^5 `new ShapeSphere(r)` and `delete` of each from a script loop, next
// to the same through the ShapeSphere constructor row and the table's delete run from C++, and
// next to Lua 5.4 making as many full userdata that hold a new sphere and collecting them (a
// __gc metamethod deletes the sphere). Aims: at most 2x Lua, at most 3x the C++ row.
//
// Allocations (the engine allocator's count): setPosition and getPosition allocate nothing;
// getIntersectionNodes with 100 hits allocates only the growth of its output array, so nothing
// once the array has room.

#include "bench/BenchLuaRows.h"
#include "bench/BenchScriptNames.h"
#include "bench/BenchScriptRows.h"
#include "corelib/Memory.h"
#include "engine/EngineInterpreter.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyRigid.h"
#include "physics/collision/ShapeSphere.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/PathRoute.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"
#include "world/WorldSpacer.h"
#include "world/WorldTransform.h"
#include "world/WorldTrigger.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace BenchLuaRows;

const BoundNames &boundNames() {
    static const BoundNames names = [] {
        EngineInterpreter engine;
        return readBoundNames(engine.getInterpreter());
    }();
    return names;
}

void EngineInterpreterConstruction(benchmark::State &state) {
    for (auto _ : state) {
        EngineInterpreter engine;
        benchmark::DoNotOptimize(engine.getInterpreter());
    }
    const BoundNames &names = boundNames();
    state.counters["functions"] = double(names.functions.size());
    state.counters["constants"] = double(names.constants.size());
    state.counters["classes"] = double(names.classes.size());
    state.counters["rows"] = double(names.rows());
}
BENCHMARK(EngineInterpreterConstruction)->Unit(benchmark::kMicrosecond);

void Lua54Registration(benchmark::State &state) {
    const BoundNames &names = boundNames();
    for (auto _ : state) {
        lua_State *lua = luaL_newstate();
        luaRegister(lua, names);
        benchmark::DoNotOptimize(lua);
        lua_close(lua);
    }
}
BENCHMARK(Lua54Registration)->Unit(benchmark::kMicrosecond);

constexpr int VERTEX_ITERATIONS = 10; // 10^6

// Runs a scene's script loop of ROW_CALLS calls every round.
template <class Scene>
void scriptLoops(benchmark::State &state, const char *function) {
    Scene scene;
    for (auto _ : state)
        scene.loop(function);
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}

// A dummy and a world transform under ids the scripts name, and the loops that call the rows.
struct RowScene {
    RowScene() {
        useEngineAllocator();
        dummy.setID(7001);
        transform.setID(7002);
        std::string program = R"(
int loops(Node n, int count) { for(int i = 0; i < count; i++) ; return count; }
int getIDs(Node n, int count) { for(int i = 0; i < count; i++) n.getID(); return count; }
int setEnableds(Node n, int count) { for(int i = 0; i < count; i++) n.setEnabled(1); return count; }
int getIDsInherited(WorldTransform n, int count) {
	for(int i = 0; i < count; i++) n.getID();
	return count;
}
int setEnabledsInherited(WorldTransform n, int count) {
	for(int i = 0; i < count; i++) n.setEnabled(1);
	return count;
}
int positions(Node n, int count) {
	vec3 p = vec3(1.0f, 2.0f, 3.0f);
	for(int i = 0; i < count; i++) { n.setPosition(p); p = n.getPosition(); }
	return count;
}
)";
        if (engine.getInterpreter()->compile(program.c_str(), "rows.cpp") != 1)
            abort();
    }
    // Runs a loop of the script on the dummy (Node) or the transform (WorldTransform).
    void loop(const char *function, bool inherited) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        Node *node = inherited ? static_cast<Node *>(&transform) : &dummy;
        engine.getInterpreter()->runFunction(
            ret, function, 2, inherited ? "WorldTransform,*" : "Node,*", node, &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    NodeDummy dummy;
    WorldTransform transform;
    EngineInterpreter engine;
};

void RowFromScript(benchmark::State &state, const char *function, bool inherited) {
    RowScene scene;
    for (auto _ : state)
        scene.loop(function, inherited);
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK_CAPTURE(RowFromScript, empty_loop, "loops", false)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowFromScript, getID_Node, "getIDs", false)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowFromScript, getID_WorldTransform, "getIDsInherited", true)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowFromScript, setEnabled_Node, "setEnableds", false)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowFromScript, setEnabled_WorldTransform, "setEnabledsInherited", true)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// Runs a row of the class's table 10^5 times a round on a stack prepared as the machine leaves
// it: push(stack, i) pushes the arguments of call i last first, so that the first lies on top.
template <class Push>
void cppRowLoop(benchmark::State &state, EngineInterpreter &engine, const char *cls,
                void *object, const char *row, int num_args, Push push) {
    Interpreter *interpreter = engine.getInterpreter();
    Interpreter::Entry entry(interpreter);
    ExternClassBase *table = interpreter->getExternClass(cls);
    int index = table->get_function(row, num_args);
    ValueStack &stack = interpreter->getStack();
    for (auto _ : state) {
        for (int i = 0; i < ROW_CALLS; i++) {
            push(stack, i);
            table->run_function(object, index, stack);
            benchmark::DoNotOptimize(stack.pop());
        }
    }
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}

// A row of int arguments, the same in every call.
void cppRows(benchmark::State &state, EngineInterpreter &engine, const char *cls, void *object,
             const char *row, std::initializer_list<int> arguments) {
    cppRowLoop(state, engine, cls, object, row, int(arguments.size()),
               [arguments](ValueStack &stack, int) {
                   for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it)
                       stack.push().setInt(*it);
               });
}

// The same rows run by the class table.
void RowFromCpp(benchmark::State &state, const char *row, int argument) {
    RowScene scene;
    cppRows(state, scene.engine, "Node", &scene.dummy, row,
            argument < 0 ? std::initializer_list<int>{} : std::initializer_list<int>{argument});
}
BENCHMARK_CAPTURE(RowFromCpp, getID, "getID", -1)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowFromCpp, setEnabled, "setEnabled", 1)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// Lua 5.4: the node as a full userdata whose metatable's __index is the table of its methods.
int luaGetID(lua_State *lua) {
    lua_pushinteger(lua, luaSelf<Node>(lua)->getID());
    return 1;
}

int luaSetEnabled(lua_State *lua) {
    luaSelf<Node>(lua)->setEnabled(int(lua_tointeger(lua, 2)));
    return 0;
}

void RowFromLua(benchmark::State &state, const char *loop) {
    NodeDummy node;
    luaRows(state, static_cast<Node *>(&node), {{"getID", luaGetID}, {"setEnabled", luaSetEnabled}},
            loop, ROW_CALLS);
}
BENCHMARK_CAPTURE(RowFromLua, getID, "o:getID()")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowFromLua, setEnabled, "o:setEnabled(1)")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// A skinned mesh object of three one-triangle surfaces on one bone, read from a file written
// with the engine's own writer, and the loops that call its per-surface rows.
struct ObjectRowScene {
    ObjectRowScene() {
        useEngineAllocator();
        engine_globals.render_manager = &manager;
        MeshSkinned mesh;
        mesh.addBone("b0", -1);
        MeshSkinnedTransform frame = MeshSkinnedTransform::identity();
        mesh.addFrame(&frame);
        MeshSkinnedVertex vertices[3];
        for (int i = 0; i < 3; i++) {
            vertices[i].position = vec3(float(i & 1), float(i >> 1), 0.0f);
            vertices[i].normal = vec3(0.0f, 0.0f, 1.0f);
            vertices[i].num_weights = 1;
            vertices[i].weights[0] = {0, 1.0f};
        }
        int indices[3] = {0, 1, 2};
        for (const char *name : {"a", "b", "c"})
            mesh.addSurface(name, vertices, 3, indices, 3);
        if (!mesh.save(path.c_str()))
            abort();
        object = std::make_unique<ObjectMeshSkinned>(path.c_str());
        if (object->getNumSurfaces() != 3)
            abort();
        std::string program = R"(
int enables(ObjectMeshSkinned o, int count) {
	for(int i = 0; i < count; i++) o.setEnabled(0, 2);
	return count;
}
int centers(ObjectMeshSkinned o, int count) {
	for(int i = 0; i < count; i++) o.getWorldBoundCenter(2);
	return count;
}
int objectEnables(Object o, int count) {
	for(int i = 0; i < count; i++) o.setEnabled(0, 2);
	return count;
}
int objectCenters(Object o, int count) {
	for(int i = 0; i < count; i++) o.getWorldBoundCenter(2);
	return count;
}
)";
        if (engine.getInterpreter()->compile(program.c_str(), "objects.cpp") != 1)
            abort();
    }
    ~ObjectRowScene() {
        object.reset();
        std::filesystem::remove(path);
        engine_globals.render_manager = nullptr;
    }
    void loop(const char *function, const char *cls) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        engine.getInterpreter()->runFunction(ret, function, 2, (std::string(cls) + ",*").c_str(),
                                             static_cast<Object *>(object.get()), &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    std::string path = std::filesystem::temp_directory_path() / "bench_bindings_rows.smesh";
    NULLRenderManager manager;
    std::unique_ptr<ObjectMeshSkinned> object;
    EngineInterpreter engine;
};

void ObjectRowFromScript(benchmark::State &state, const char *function, const char *cls) {
    ObjectRowScene scene;
    for (auto _ : state)
        scene.loop(function, cls);
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK_CAPTURE(ObjectRowFromScript, setEnabled_ObjectMeshSkinned, "enables",
                  "ObjectMeshSkinned")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjectRowFromScript, setEnabled_Object, "objectEnables", "Object")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjectRowFromScript, getWorldBoundCenter_ObjectMeshSkinned, "centers",
                  "ObjectMeshSkinned")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjectRowFromScript, getWorldBoundCenter_Object, "objectCenters", "Object")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// The Object rows run by the skinned class's table.
void ObjectRowFromCpp(benchmark::State &state, const char *row, int num_args) {
    ObjectRowScene scene;
    cppRows(state, scene.engine, "ObjectMeshSkinned", scene.object.get(), row,
            num_args == 2 ? std::initializer_list<int>{0, 2} : std::initializer_list<int>{2});
}
BENCHMARK_CAPTURE(ObjectRowFromCpp, setEnabled, "setEnabled", 2)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjectRowFromCpp, getWorldBoundCenter, "getWorldBoundCenter", 1)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// Lua 5.4: the object as a full userdata whose methods take the surface.
int luaSetSurfaceEnabled(lua_State *lua) {
    luaSelf<Object>(lua)->setEnabled(int(lua_tointeger(lua, 2)), int(lua_tointeger(lua, 3)));
    return 0;
}

int luaGetWorldBoundCenter(lua_State *lua) {
    vec3 center =
        luaSelf<Object>(lua)->getSurfaceWorldBoundSphere(int(lua_tointeger(lua, 2))).getCenter();
    lua_pushnumber(lua, center.x);
    lua_pushnumber(lua, center.y);
    lua_pushnumber(lua, center.z);
    return 3;
}

void ObjectRowFromLua(benchmark::State &state, const char *loop) {
    ObjectRowScene scene;
    luaRows(state, static_cast<Object *>(scene.object.get()),
            {{"setEnabled", luaSetSurfaceEnabled}, {"getWorldBoundCenter", luaGetWorldBoundCenter}},
            loop, ROW_CALLS);
}
BENCHMARK_CAPTURE(ObjectRowFromLua, setEnabled, "o:setEnabled(0, 2)")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjectRowFromLua, getWorldBoundCenter, "o:getWorldBoundCenter(2)")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// A mesh object of one surface of 4096 vertices (a 64 x 64 grid), read from a file written with
// the engine's own writer, and the loops that write and read its vertices in turn.
struct VertexRowScene {
    static constexpr int GRID = 64;

    VertexRowScene() {
        useEngineAllocator();
        engine_globals.render_manager = &manager;
        std::vector<MeshVertex> vertices(GRID * GRID);
        for (int i = 0; i < GRID * GRID; i++)
            vertices[size_t(i)] = {vec3(float(i % GRID), float(i / GRID), 0.0f),
                                   vec3(0.0f, 0.0f, 1.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f),
                                   vec4(0.0f)};
        std::vector<int> indices;
        for (int y = 0; y + 1 < GRID; y++) {
            for (int x = 0; x + 1 < GRID; x++) {
                int corner = y * GRID + x;
                for (int k : {0, 1, GRID + 1, GRID + 1, GRID, 0})
                    indices.push_back(corner + k);
            }
        }
        Mesh mesh;
        if (mesh.addSurface("grid", vertices.data(), int(vertices.size()), indices.data(),
                            int(indices.size())) != 1 ||
            !mesh.save(path.c_str()))
            abort();
        object = std::make_unique<ObjectMesh>(path.c_str());
        if (object->getNumVertex(0) != GRID * GRID)
            abort();
        std::string program = R"(
int setVertices(ObjectMesh o, int count) {
	vec3 v = vec3(1.0f, 2.0f, 3.0f);
	for(int i = 0; i < count; i++) o.setVertex(i % 4096, v, 0);
	return count;
}
int getVertices(ObjectMesh o, int count) {
	for(int i = 0; i < count; i++) o.getVertex(i % 4096, 0);
	return count;
}
)";
        if (engine.getInterpreter()->compile(program.c_str(), "vertices.cpp") != 1)
            abort();
    }
    ~VertexRowScene() {
        object.reset();
        std::filesystem::remove(path);
        engine_globals.render_manager = nullptr;
    }
    void loop(const char *function) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        engine.getInterpreter()->runFunction(ret, function, 2, "ObjectMesh,*", object.get(),
                                             &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    std::string path = std::filesystem::temp_directory_path() / "bench_bindings_vertices.mesh";
    NULLRenderManager manager;
    std::unique_ptr<ObjectMesh> object;
    EngineInterpreter engine;
};

void VertexRowFromScript(benchmark::State &state, const char *function) {
    scriptLoops<VertexRowScene>(state, function);
}
BENCHMARK_CAPTURE(VertexRowFromScript, setVertex, "setVertices")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VertexRowFromScript, getVertex, "getVertices")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// The same rows run by the class table, the vertex number going round the surface.
void VertexRowFromCpp(benchmark::State &state, int set) {
    VertexRowScene scene;
    cppRowLoop(state, scene.engine, "ObjectMesh", scene.object.get(),
               set ? "setVertex" : "getVertex", set ? 3 : 2, [set](ValueStack &stack, int i) {
                   stack.push().setInt(0);
                   if (set)
                       stack.push().setVec3(vec3(1.0f, 2.0f, 3.0f));
                   stack.push().setInt(i % 4096);
               });
}
BENCHMARK_CAPTURE(VertexRowFromCpp, setVertex, 1)
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VertexRowFromCpp, getVertex, 0)
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// Lua 5.4: the object and the vertex as full userdata; setVertex takes the number, the vertex
// and the surface, getVertex answers the three coordinates.
int luaSetVertex(lua_State *lua) {
    const vec3 *value = static_cast<const vec3 *>(lua_touserdata(lua, 3));
    luaSelf<ObjectMesh>(lua)->setVertex(int(lua_tointeger(lua, 2)), *value,
                                        int(lua_tointeger(lua, 4)));
    return 0;
}

int luaGetVertex(lua_State *lua) {
    vec3 vertex =
        luaSelf<ObjectMesh>(lua)->getVertex(int(lua_tointeger(lua, 2)), int(lua_tointeger(lua, 3)));
    lua_pushnumber(lua, vertex.x);
    lua_pushnumber(lua, vertex.y);
    lua_pushnumber(lua, vertex.z);
    return 3;
}

void VertexRowFromLua(benchmark::State &state, const char *loop) {
    VertexRowScene scene;
    lua_State *lua = luaObjectState(scene.object.get(),
                                    {{"setVertex", luaSetVertex}, {"getVertex", luaGetVertex}});
    *static_cast<vec3 *>(lua_newuserdatauv(lua, sizeof(vec3), 0)) = vec3(1.0f, 2.0f, 3.0f);
    lua_setglobal(lua, "vertex");
    runLuaLoop(state, lua,
               "local o = object local v = vertex for i = 1, count do " + std::string(loop) +
                   " end",
               ROW_CALLS);
}
BENCHMARK_CAPTURE(VertexRowFromLua, setVertex, "o:setVertex(i % 4096, v, 0)")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VertexRowFromLua, getVertex, "o:getVertex(i % 4096, 0)")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// setPosition and getPosition from a script loop: the allocations of a loop of 10^5 calls of
// each beyond those of running the empty loop.
void PositionAllocations(benchmark::State &state) {
    RowScene scene;
    scene.loop("positions", false);
    scene.loop("loops", false);
    Memory::getNumFrameAllocations();
    for (auto _ : state) {
        scene.loop("loops", false);
        scene.loop("positions", false);
    }
    double both = double(Memory::getNumFrameAllocations());
    for (int i = 0; i < state.iterations(); i++)
        scene.loop("loops", false);
    double loops = double(Memory::getNumFrameAllocations());
    state.counters["allocations beyond the loop"] =
        (both - 2.0 * loops) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK(PositionAllocations)->Iterations(10)->Unit(benchmark::kMillisecond);

// 100 spacers inside a sphere query: the allocations of a query whose array already has room,
// and of the first one.
void IntersectionNodesAllocations(benchmark::State &state) {
    useEngineAllocator();
    WorldEngine world;
    std::vector<std::unique_ptr<WorldSpacer>> spacers;
    for (int i = 0; i < 100; i++) {
        spacers.push_back(std::make_unique<WorldSpacer>(vec3(0.5f)));
        spacers.back()->setTransform(translate(vec3(float(i % 10), float(i / 10), 0.0f)));
        spacers.back()->update_spatial();
    }
    world.world->updateSpatial();
    auto engine = std::make_unique<EngineInterpreter>();
    const char *program = "int list[0];\nint query() { return "
                          "engine.world.getIntersectionNodes(vec3(4.5f, 4.5f, 0.0f), 20.0f, -1, "
                          "list); }\n";
    Interpreter *interpreter = engine->getInterpreter();
    if (interpreter->compile(program, "query.cpp") != 1)
        abort();
    Variable ret;
    Memory::getNumFrameAllocations();
    interpreter->runFunction(ret, "query");
    if (ret.getInt() != 100)
        abort();
    state.counters["first call allocations"] = double(Memory::getNumFrameAllocations());
    for (auto _ : state)
        interpreter->runFunction(ret, "query");
    state.counters["allocations/call"] =
        double(Memory::getNumFrameAllocations()) / double(state.iterations());
    engine.reset();
}
BENCHMARK(IntersectionNodesAllocations)->Unit(benchmark::kMicrosecond);

} // namespace

constexpr int TRIGGER_EVENTS = 1000;

// A world trigger with an enter callback set by the script, and the node that enters it.
struct TriggerScene {
    TriggerScene() {
        std::string program = R"(
int entered = 0;
void onEnter(Node n, int a, int b) { entered += a; }
int attach(WorldTrigger t) { t.setEnterCallback("onEnter", 1, 2); return 1; }
int tick() { return 1; }
)";
        Interpreter *interpreter = engine.getInterpreter();
        Variable ret;
        if (interpreter->compile(program.c_str(), "trigger.cpp") != 1 ||
            interpreter->runFunction(ret, "attach", 1, "WorldTrigger", &trigger).getInt() != 1)
            abort();
    }
    // The world's hand-over of the events, then the script's next entry function runs them.
    void deliver() {
        WorldCallback *callback = trigger.getEnterCallback();
        for (int i = 0; i < TRIGGER_EVENTS; i++)
            callback->run(&node);
        engine.runFunction("tick", 1);
    }

    WorldTrigger trigger{vec3(1.0f)};
    NodeDummy node;
    EngineInterpreter engine;
};

void TriggerCallbacks(benchmark::State &state) {
    TriggerScene scene;
    for (auto _ : state)
        scene.deliver();
    Variable entered = scene.engine.getInterpreter()->getVariable("entered");
    if (entered.getInt() != int(state.iterations()) * TRIGGER_EVENTS)
        abort();
    state.SetItemsProcessed(state.iterations() * TRIGGER_EVENTS);
}
BENCHMARK(TriggerCallbacks)->Unit(benchmark::kMicrosecond);

void TriggerCallbacksLua54(benchmark::State &state) {
    NodeDummy node;
    lua_State *lua = luaL_newstate();
    if (luaL_dostring(lua, "entered = 0 function onEnter(n, a, b) entered = entered + a end") !=
        LUA_OK)
        abort();
    *static_cast<Node **>(lua_newuserdatauv(lua, sizeof(Node *), 0)) = &node;
    int userdata = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (int i = 0; i < TRIGGER_EVENTS; i++) {
            lua_getglobal(lua, "onEnter");
            lua_rawgeti(lua, LUA_REGISTRYINDEX, userdata);
            lua_pushinteger(lua, 1);
            lua_pushinteger(lua, 2);
            if (lua_pcall(lua, 3, 0, 0) != LUA_OK)
                abort();
        }
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * TRIGGER_EVENTS);
}
BENCHMARK(TriggerCallbacksLua54)->Unit(benchmark::kMicrosecond);

namespace {

// The null back end's render as the engine's, made before the interpreter that binds it, and
// a material with two parameters for the selector loops.
struct RenderScene {
    RenderScene() {
        useEngineAllocator();
        engine_globals.render_manager = &manager;
        render = std::make_unique<NULLRender>();
        engine_globals.render = render.get();
        engine = std::make_unique<EngineInterpreter>();
        material.addParameter("first", vec4(0.0f));
        material.addParameter("tint", vec4(1.0f));
        std::string program = R"(
int exposures(int count) {
	float x = 1.0f;
	for(int i = 0; i < count; i++) { engine.render.setHDRExposure(x); x = engine.render.getHDRExposure(); }
	return count;
}
int byNumber(Material m, int count) {
	vec4 v = vec4(0.5f);
	for(int i = 0; i < count; i++) m.setParameter(1, v);
	return count;
}
int byName(Material m, int count) {
	vec4 v = vec4(0.5f);
	for(int i = 0; i < count; i++) m.setParameter("tint", v);
	return count;
}
)";
        if (engine->getInterpreter()->compile(program.c_str(), "render.cpp") != 1)
            abort();
    }
    ~RenderScene() {
        engine.reset();
        engine_globals.render = nullptr;
        render.reset();
        engine_globals.render_manager = nullptr;
    }
    void loop(const char *function) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        Interpreter *interpreter = engine->getInterpreter();
        if (strcmp(function, "exposures") == 0)
            interpreter->runFunction(ret, function, 1, "*", &count);
        else
            interpreter->runFunction(ret, function, 2, "Material,*", &material, &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    NULLRenderManager manager;
    std::unique_ptr<NULLRender> render;
    std::unique_ptr<EngineInterpreter> engine;
    Material material;
};

void RenderRowsFromScript(benchmark::State &state, const char *function) {
    scriptLoops<RenderScene>(state, function);
}
BENCHMARK_CAPTURE(RenderRowsFromScript, HDRExposure_pair, "exposures")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderRowsFromScript, setParameter_by_number, "byNumber")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderRowsFromScript, setParameter_by_name, "byName")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// The pair run by its library bindings on a stack prepared as the machine leaves it.
void RenderRowsFromCpp(benchmark::State &state) {
    RenderScene scene;
    Interpreter *interpreter = scene.engine->getInterpreter();
    Interpreter::Entry entry(interpreter);
    ExternFunctionBase *set = interpreter->getExternFunction("engine.render.setHDRExposure", 1);
    ExternFunctionBase *get = interpreter->getExternFunction("engine.render.getHDRExposure", 0);
    ValueStack &stack = interpreter->getStack();
    float x = 1.0f;
    for (auto _ : state) {
        for (int i = 0; i < ROW_CALLS; i++) {
            stack.push().setFloat(x);
            set->run(stack);
            stack.pop();
            get->run(stack);
            x = stack.pop().getFloat();
        }
    }
    benchmark::DoNotOptimize(x);
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK(RenderRowsFromCpp)->Iterations(ROW_ITERATIONS)->Unit(benchmark::kMillisecond);

float lua_exposure = 1.0f;

int luaSetExposure(lua_State *lua) {
    lua_exposure = float(lua_tonumber(lua, 1));
    return 0;
}

int luaGetExposure(lua_State *lua) {
    lua_pushnumber(lua, lua_exposure);
    return 1;
}

void RenderRowsFromLua54(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    lua_pushcfunction(lua, luaSetExposure);
    lua_setglobal(lua, "setHDRExposure");
    lua_pushcfunction(lua, luaGetExposure);
    lua_setglobal(lua, "getHDRExposure");
    runLuaLoop(state, lua,
               "local x = 1.0 for i = 1, count do setHDRExposure(x) x = getHDRExposure() end",
               ROW_CALLS);
}
BENCHMARK(RenderRowsFromLua54)->Iterations(ROW_ITERATIONS)->Unit(benchmark::kMillisecond);

// A rigid body without an object (its forces wait for a step that never comes), and the loops
// that call two of its rows.
struct BodyRowScene {
    BodyRowScene() {
        useEngineAllocator();
        std::string program = R"(
int forces(BodyRigid b, int count) {
	vec3 f = vec3(1.0f, 2.0f, 3.0f);
	for(int i = 0; i < count; i++) b.addForce(f);
	return count;
}
int velocities(BodyRigid b, int count) {
	for(int i = 0; i < count; i++) b.getLinearVelocity();
	return count;
}
)";
        if (engine.getInterpreter()->compile(program.c_str(), "bodies.cpp") != 1)
            abort();
    }
    void loop(const char *function) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        engine.getInterpreter()->runFunction(ret, function, 2, "BodyRigid,*", &body, &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    BodyRigid body;
    EngineInterpreter engine;
};

void BodyRowFromScript(benchmark::State &state, const char *function) {
    scriptLoops<BodyRowScene>(state, function);
}
BENCHMARK_CAPTURE(BodyRowFromScript, addForce, "forces")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BodyRowFromScript, getLinearVelocity, "velocities")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// The same rows run by the rigid body's table (addForce with its finite check).
void BodyRowFromCpp(benchmark::State &state, int force) {
    BodyRowScene scene;
    if (force)
        cppRowLoop(state, scene.engine, "BodyRigid", &scene.body, "addForce", 1,
                   [](ValueStack &stack, int) { stack.push().setVec3(vec3(1.0f, 2.0f, 3.0f)); });
    else
        cppRowLoop(state, scene.engine, "BodyRigid", &scene.body, "getLinearVelocity", 0,
                   [](ValueStack &, int) {});
}
BENCHMARK_CAPTURE(BodyRowFromCpp, addForce, 1)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BodyRowFromCpp, getLinearVelocity, 0)
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// Lua 5.4: the body as a full userdata whose methods take and give three numbers.
int luaAddForce(lua_State *lua) {
    luaSelf<BodyRigid>(lua)->addForce(vec3(float(lua_tonumber(lua, 2)),
                                           float(lua_tonumber(lua, 3)),
                                           float(lua_tonumber(lua, 4))));
    return 0;
}

int luaGetLinearVelocity(lua_State *lua) {
    const vec3 &velocity = luaSelf<BodyRigid>(lua)->getLinearVelocity();
    lua_pushnumber(lua, velocity.x);
    lua_pushnumber(lua, velocity.y);
    lua_pushnumber(lua, velocity.z);
    return 3;
}

void BodyRowFromLua(benchmark::State &state, const char *loop) {
    BodyRigid body;
    luaRows(state, &body,
            {{"addForce", luaAddForce}, {"getLinearVelocity", luaGetLinearVelocity}}, loop,
            ROW_CALLS);
}
BENCHMARK_CAPTURE(BodyRowFromLua, addForce, "o:addForce(1.0, 2.0, 3.0)")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BodyRowFromLua, getLinearVelocity, "o:getLinearVelocity()")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// A route of three points through two sectors, and the game's draws, called from a script loop.
struct GameScene {
    GameScene() {
        useEngineAllocator();
        first.setWorldTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
        second.setWorldTransform(translate(vec3(3.5f, 0.0f, 1.0f)));
        world.world->updateSpatial();
        route.create2D(vec3(-1.0f, 1.0f, 0.0f), vec3(4.5f, -1.0f, 0.0f), 0);
        if (!route.isReached() || route.getNumPoints() < 3)
            abort();
        std::string program = R"(
int points(PathRoute r, int count) {
	vec3 p;
	for(int i = 0; i < count; i++) p = r.getPoint(1);
	return count;
}
int randoms(int count) {
	int sum = 0;
	for(int i = 0; i < count; i++) sum += engine.game.getRandom(0, 10);
	return count + sum * 0;
}
)";
        if (engine.getInterpreter()->compile(program.c_str(), "game.cpp") != 1)
            abort();
    }
    void loop(const char *function) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        Interpreter *interpreter = engine.getInterpreter();
        if (strcmp(function, "points") == 0)
            interpreter->runFunction(ret, function, 2, "PathRoute,*", &route, &count);
        else
            interpreter->runFunction(ret, function, 1, "*", &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    WorldEngine world;
    NavigationSector first{vec3(4.0f, 4.0f, 2.0f)};
    NavigationSector second{vec3(4.0f, 4.0f, 2.0f)};
    PathRoute route{0.1f};
    EngineInterpreter engine;
};

void GameRowsFromScript(benchmark::State &state, const char *function) {
    scriptLoops<GameScene>(state, function);
}
BENCHMARK_CAPTURE(GameRowsFromScript, getPoint, "points")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameRowsFromScript, getRandom, "randoms")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// Lua 5.4: the route as a full userdata whose getPoint returns the point's three numbers, and a
// global getRandom that draws an integer from the same game when its first argument is one.
int luaGetPoint(lua_State *lua) {
    vec3 p = luaSelf<PathRoute>(lua)->getPoint(int(lua_tointeger(lua, 2)));
    lua_pushnumber(lua, p.x);
    lua_pushnumber(lua, p.y);
    lua_pushnumber(lua, p.z);
    return 3;
}

int luaGetRandom(lua_State *lua) {
    if (!lua_isinteger(lua, 1))
        return luaL_error(lua, "unknown type of argument");
    int from = int(lua_tointeger(lua, 1)), to = int(lua_tointeger(lua, 2));
    lua_pushinteger(lua, engine_globals.game->getRandomInt(from, to));
    return 1;
}

void GameRowsFromLua54(benchmark::State &state, const char *loop) {
    WorldEngine world;
    NavigationSector first(vec3(4.0f, 4.0f, 2.0f)), second(vec3(4.0f, 4.0f, 2.0f));
    first.setWorldTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
    second.setWorldTransform(translate(vec3(3.5f, 0.0f, 1.0f)));
    world.world->updateSpatial();
    PathRoute route(0.1f);
    route.create2D(vec3(-1.0f, 1.0f, 0.0f), vec3(4.5f, -1.0f, 0.0f), 0);
    lua_State *lua = luaObjectState(&route, {{"getPoint", luaGetPoint}});
    lua_pushcfunction(lua, luaGetRandom);
    lua_setglobal(lua, "getRandom");
    runLuaLoop(state, lua, loop, ROW_CALLS);
}
BENCHMARK_CAPTURE(GameRowsFromLua54, getPoint,
                  "local o = object for i = 1, count do local x, y, z = o:getPoint(1) end")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameRowsFromLua54, getRandom,
                  "local sum = 0 for i = 1, count do sum = sum + getRandom(0, 10) end")
    ->Iterations(VERTEX_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

// The spheres made and deleted: a script loop, the constructor row and the table's delete from
// C++, Lua 5.4 userdata collected by their __gc.
void ConstructedFromScript(benchmark::State &state) {
    WorldEngine world;
    EngineInterpreter engine;
    const char *program = R"(
int spheres(int count) {
	for(int i = 0; i < count; i++) {
		ShapeSphere s = new ShapeSphere(0.5f);
		delete s;
	}
	return count;
}
)";
    if (engine.getInterpreter()->compile(program, "spheres.cpp") != 1)
        abort();
    for (auto _ : state) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        engine.getInterpreter()->runFunction(ret, "spheres", 1, "*", &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK(ConstructedFromScript)->Iterations(VERTEX_ITERATIONS)->Unit(benchmark::kMillisecond);

void ConstructedFromCpp(benchmark::State &state) {
    WorldEngine world;
    EngineInterpreter engine;
    Interpreter *interpreter = engine.getInterpreter();
    Interpreter::Entry entry(interpreter);
    ExternClassBase *table = interpreter->getExternClass("ShapeSphere");
    const int constructor = table->get_constructor(1);
    ValueStack &stack = interpreter->getStack();
    for (auto _ : state) {
        for (int i = 0; i < ROW_CALLS; i++) {
            stack.push().setFloat(0.5f);
            int id = table->run_constructor(constructor, stack);
            table->destructor(id, table->get_instance(id), interpreter);
        }
    }
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK(ConstructedFromCpp)->Iterations(VERTEX_ITERATIONS)->Unit(benchmark::kMillisecond);

int luaNewSphere(lua_State *lua) {
    auto **slot = static_cast<ShapeSphere **>(lua_newuserdatauv(lua, sizeof(ShapeSphere *), 0));
    *slot = new ShapeSphere(float(lua_tonumber(lua, 1)));
    luaL_setmetatable(lua, "ShapeSphere");
    return 1;
}

int luaDeleteSphere(lua_State *lua) {
    delete *static_cast<ShapeSphere **>(lua_touserdata(lua, 1));
    return 0;
}

void ConstructedFromLua54(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    luaL_openlibs(lua);
    luaL_newmetatable(lua, "ShapeSphere");
    lua_pushcfunction(lua, luaDeleteSphere);
    lua_setfield(lua, -2, "__gc");
    lua_pop(lua, 1);
    lua_pushcfunction(lua, luaNewSphere);
    lua_setglobal(lua, "ShapeSphere");
    runLuaLoop(state, lua,
               "for i = 1, count do local s = ShapeSphere(0.5) end collectgarbage()", ROW_CALLS);
}
BENCHMARK(ConstructedFromLua54)->Iterations(VERTEX_ITERATIONS)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
