// Registering the GUI script module into an interpreter (the console, splash and profiler
// libraries, the GUI constants, engine.gui and the GUI classes, as many as are bound so far),
// next to a Lua 5.4 state that registers as many C functions, integers and class tables under
// the same names, measured in the same run. Only the registration is timed on both sides: the
// interpreter, with the core library and the engine libraries the module registers into, and
// the Lua state are made before and freed after. The Lua side gets the names from the module's
// own registration, read once before timing. Aim: at most 3x Lua.
//
// Inherited rows: getWidth() 10^7 times from a script loop through a WidgetHBox (the row two
// base links away, in Widget), next to a Lua 5.4 loop calling a C method through a chain of
// two __index tables of that depth. Aim: at most 1.5x Lua.
//
// Callbacks: 10^4 boxes each with a GUI_CLICKED callback of one stored value, all raised, queued
// by the Gui's frame and run by the script's next hooked entry, every frame; next to Lua 5.4
// calling a Lua function with the value through lua_pcall for each event. Aim: at most 2x Lua,
// and no allocation after the first frame (the engine allocator's count).
//
// Canvas hit tests: 10^4 getPolygonIntersection calls from a script over a canvas of 10^3
// eight-point polygons (orders 0 to 3), next to Boost.Geometry's within over the same fan
// triangles in C++, keeping the highest order and id the same way. Aim: at most 3x Boost.
//
// Layer transforms: 10^6 setLayerTransform/getLayerTransform pairs from a script loop, with no
// allocation (the engine allocator's count), next to Lua 5.4 with a 16-float userdata and C
// accessors. Aim: at most 2x Lua.
//
// Edit line texts: 10^6 getText calls from a script loop on an edit line of 64 characters (each
// copied into a script string), next to Lua 5.4 calling a C method that pushes the same text
// with lua_pushlstring. Aim: at most 2x Lua.
//
// Tree ids: getItems of a tree box of 10^4 items into a script array, 100 times from a script
// loop, next to a Lua 5.4 C function filling a 10^4-element table with lua_rawseti from the
// same tree. Aim: at most 2x Lua.

#include "bench/BenchLuaRows.h"
#include "bench/BenchScriptNames.h"
#include "bench/BenchScriptRows.h"
#include "corelib/VectorStack.h"
#include "bindings/gui/GuiInterpreter.h"
#include "corelib/Memory.h"
#include "engine/ScreenExterns.h"
#include "gui/Gui.h"
#include "gui/WidgetCanvas.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetVBox.h"
#include "platform/EngineGlobals.h"
#include "platform/EngineInterpreterBase.h"
#include "render/core/NULLRenderManager.h"
#include "script/Interpreter.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// A script interpreter with the engine's libraries that the module's rows extend.
class BareOwner : public EngineInterpreterOwner {
public:
    BareOwner() { interpreter.addExternLibrary("engine"); }
    Interpreter *getInterpreter() const override { return &interpreter; }
    void begin() override {}
    void end() override {}

    mutable Interpreter interpreter;
};

const BoundNames &moduleNames() {
    static const BoundNames names = [] {
        BareOwner owner;
        BoundNames before = readBoundNames(&owner.interpreter);
        GuiInterpreter module(&owner, &addScreenExterns);
        return boundNamesAfter(readBoundNames(&owner.interpreter), before);
    }();
    return names;
}

using Clock = std::chrono::steady_clock;

void GuiModuleRegistration(benchmark::State &state) {
    for (auto _ : state) {
        auto owner = std::make_unique<BareOwner>();
        Clock::time_point start = Clock::now();
        GuiInterpreter module(owner.get(), &addScreenExterns);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(owner->getInterpreter());
    }
    const BoundNames &names = moduleNames();
    state.counters["functions"] = double(names.functions.size());
    state.counters["constants"] = double(names.constants.size());
    state.counters["classes"] = double(names.classes.size());
    state.counters["rows"] = double(names.rows());
}
BENCHMARK(GuiModuleRegistration)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Lua54GuiRegistration(benchmark::State &state) {
    const BoundNames &names = moduleNames();
    for (auto _ : state) {
        lua_State *lua = luaL_newstate();
        Clock::time_point start = Clock::now();
        luaRegister(lua, names);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(lua);
        lua_close(lua);
    }
}
BENCHMARK(Lua54GuiRegistration)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The engine's Gui of the null back end and a module in a bare interpreter, with a program.
struct GuiScene {
    explicit GuiScene(const char *program) {
        useEngineAllocator();
        gui.reset(manager.createGui("core/gui/"));
        engine_globals.gui = gui.get();
        module = std::make_unique<GuiInterpreter>(&owner);
        if (owner.interpreter.compile(program, "gui.cpp") != 1)
            abort();
    }
    ~GuiScene() {
        owner.interpreter.clear();
        module.reset();
        engine_globals.gui = nullptr;
    }

    NULLRenderManager manager;
    std::unique_ptr<Gui> gui;
    BareOwner owner;
    std::unique_ptr<GuiInterpreter> module;
};

void InheritedRowFromScript(benchmark::State &state) {
    GuiScene scene("int widths(WidgetHBox w, int count) {\n"
                   "\tfor(int i = 0; i < count; i++) w.getWidth();\n\treturn count;\n}\n");
    WidgetHBox box(scene.gui.get());
    box.setWidth(7);
    Variable ret, count;
    count.setInt(ROW_CALLS);
    for (auto _ : state) {
        scene.owner.interpreter.runFunction(ret, "widths", 2, "WidgetHBox,*", &box, &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK(InheritedRowFromScript)->Iterations(ROW_ITERATIONS)->Unit(benchmark::kMillisecond);

int luaGetWidth(lua_State *lua) {
    Widget *widget = *static_cast<Widget **>(lua_touserdata(lua, 1));
    lua_pushinteger(lua, widget->getWidth());
    return 1;
}

// The box a userdata whose metatable's __index is HBox's table, whose metatable's __index is
// VBox's, whose metatable's __index is Widget's, which holds getWidth.
void InheritedRowFromLua54(benchmark::State &state) {
    GuiScene scene("int none() { return 0; }\n");
    WidgetHBox box(scene.gui.get());
    box.setWidth(7);
    lua_State *lua = luaL_newstate();
    lua_createtable(lua, 0, 1);
    lua_pushcfunction(lua, luaGetWidth);
    lua_setfield(lua, -2, "getWidth");
    for (int level = 0; level < 2; level++) {
        lua_createtable(lua, 0, 0);
        lua_createtable(lua, 0, 1);
        lua_pushvalue(lua, -3);
        lua_setfield(lua, -2, "__index");
        lua_setmetatable(lua, -2);
        lua_remove(lua, -2);
    }
    *static_cast<Widget **>(lua_newuserdatauv(lua, sizeof(Widget *), 0)) = &box;
    lua_createtable(lua, 0, 1);
    lua_pushvalue(lua, -3);
    lua_setfield(lua, -2, "__index");
    lua_setmetatable(lua, -2);
    lua_setglobal(lua, "box");
    lua_pop(lua, 1);
    BenchLuaRows::runLuaLoop(state, lua, "local b = box for i = 1, count do b:getWidth() end",
                             ROW_CALLS);
}
BENCHMARK(InheritedRowFromLua54)->Iterations(ROW_ITERATIONS)->Unit(benchmark::kMillisecond);

constexpr int CALLBACK_EVENTS = 10000;

void CallbacksPerFrame(benchmark::State &state) {
    GuiScene scene(R"(
int clicks = 0;
void clicked(int value) { clicks += value; }
int tick() { return 1; }
int arm(WidgetVBox box) { box.setCallback(GUI_CLICKED, "clicked", 1); return 1; }
)");
    std::vector<std::unique_ptr<WidgetVBox>> boxes;
    Interpreter &interpreter = scene.owner.interpreter;
    for (int i = 0; i < CALLBACK_EVENTS; i++) {
        boxes.push_back(std::make_unique<WidgetVBox>(scene.gui.get()));
        Variable ret;
        scene.module->begin();
        interpreter.runFunction(ret, "arm", 1, "WidgetVBox", boxes.back().get());
        scene.module->end();
    }
    auto frame = [&] {
        for (const auto &box : boxes)
            box->runCallback(GUI_CLICKED);
        scene.gui->render(0, 0, 0, 0);
        scene.module->begin();
        scene.module->run_callbacks();
        scene.module->end();
    };
    frame();
    Memory::getNumFrameAllocations();
    for (auto _ : state)
        frame();
    state.counters["allocations/frame"] =
        double(Memory::getNumFrameAllocations()) / double(state.iterations());
    if (interpreter.getVariable("clicks").getInt() !=
        (int(state.iterations()) + 1) * CALLBACK_EVENTS)
        abort();
    state.SetItemsProcessed(state.iterations() * CALLBACK_EVENTS);
    boxes.clear();
}
BENCHMARK(CallbacksPerFrame)->Unit(benchmark::kMillisecond);

void CallbacksPerFrameLua54(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    if (luaL_dostring(lua, "clicks = 0 function clicked(value) clicks = clicks + value end") !=
        LUA_OK)
        abort();
    for (auto _ : state) {
        for (int i = 0; i < CALLBACK_EVENTS; i++) {
            lua_getglobal(lua, "clicked");
            lua_pushinteger(lua, 1);
            if (lua_pcall(lua, 1, 0, 0) != LUA_OK)
                abort();
        }
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * CALLBACK_EVENTS);
}
BENCHMARK(CallbacksPerFrameLua54)->Unit(benchmark::kMillisecond);

constexpr int CANVAS_POLYGONS = 1000;
constexpr int CANVAS_QUERIES = 10000;

// The polygons: octagons of random centres, radii and orders over a 256 x 256 square.
struct CanvasOctagon {
    float x, y, radius;
    int order;
    float point(int i, int axis) const {
        float angle = float(i) * 0.785398163f;
        return axis == 0 ? x + radius * std::cos(angle) : y + radius * std::sin(angle);
    }
};

const std::vector<CanvasOctagon> &canvasOctagons() {
    static const std::vector<CanvasOctagon> octagons = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(0.0f, 256.0f), size(4.0f, 24.0f);
        std::vector<CanvasOctagon> list;
        for (int i = 0; i < CANVAS_POLYGONS; i++)
            list.push_back({place(random), place(random), size(random), int(random() % 4)});
        return list;
    }();
    return octagons;
}

// The query points, the same on both sides: (i * 37 % 256, i * 91 % 256).
int canvasQuerySum(const std::vector<int> &ids) {
    int sum = 0;
    for (int id : ids)
        sum += id;
    return sum;
}

// Runs function(widget, calls) of the scene's script once an iteration; its last result.
template <class W>
int runWidgetLoop(benchmark::State &state, GuiScene &scene, const char *function,
                  const char *types, W *widget, int calls) {
    Variable ret, count;
    count.setInt(calls);
    for (auto _ : state) {
        scene.owner.interpreter.runFunction(ret, function, 2, types, widget, &count);
        benchmark::DoNotOptimize(ret.getInt());
    }
    state.SetItemsProcessed(state.iterations() * calls);
    return ret.getInt();
}

void PolygonIntersectionFromScript(benchmark::State &state) {
    GuiScene scene("int hits(WidgetCanvas c, int count) {\n"
                   "\tint sum = 0;\n"
                   "\tfor(int i = 0; i < count; i++) sum += c.getPolygonIntersection(i * 37 % 256, "
                   "i * 91 % 256);\n\treturn sum;\n}\n");
    WidgetCanvas canvas(scene.gui.get());
    for (const CanvasOctagon &octagon : canvasOctagons()) {
        int id = canvas.addPolygon(octagon.order);
        for (int i = 0; i < 8; i++)
            canvas.addPolygonPoint(id, vec3(octagon.point(i, 0), octagon.point(i, 1), 0.0f));
    }
    state.counters["id sum"] =
        double(runWidgetLoop(state, scene, "hits", "WidgetCanvas,*", &canvas, CANVAS_QUERIES));
}
BENCHMARK(PolygonIntersectionFromScript)->Unit(benchmark::kMillisecond);

void PolygonIntersectionBoost(benchmark::State &state) {
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<float>;
    using Triangle = bg::model::polygon<Point, false, false>;
    std::vector<std::vector<Triangle>> fans;
    for (const CanvasOctagon &octagon : canvasOctagons()) {
        std::vector<Triangle> fan;
        for (int i = 2; i < 8; i++) {
            Triangle triangle;
            for (int corner : {0, i - 1, i})
                bg::append(triangle.outer(),
                           Point(octagon.point(corner, 0), octagon.point(corner, 1)));
            bg::correct(triangle);
            fan.push_back(triangle);
        }
        fans.push_back(fan);
    }
    const std::vector<CanvasOctagon> &octagons = canvasOctagons();
    std::vector<int> ids(CANVAS_QUERIES);
    for (auto _ : state) {
        for (int q = 0; q < CANVAS_QUERIES; q++) {
            Point point(float(q * 37 % 256), float(q * 91 % 256));
            int best = 0, result = -1;
            for (int id = 0; id < CANVAS_POLYGONS; id++) {
                if (octagons[size_t(id)].order < best)
                    continue;
                for (const Triangle &triangle : fans[size_t(id)]) {
                    if (bg::within(point, triangle)) {
                        best = octagons[size_t(id)].order;
                        result = id;
                        break;
                    }
                }
            }
            ids[size_t(q)] = result;
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["id sum"] = double(canvasQuerySum(ids));
    state.SetItemsProcessed(state.iterations() * CANVAS_QUERIES);
}
BENCHMARK(PolygonIntersectionBoost)->Unit(benchmark::kMillisecond);

constexpr int TRANSFORM_PAIRS = 1000000;

void LayerTransformFromScript(benchmark::State &state) {
    GuiScene scene("int pairs(WidgetSprite s, int count) {\n"
                   "\tmat4 m = translate(1.0f, 2.0f, 3.0f);\n"
                   "\tfor(int i = 0; i < count; i++) { s.setLayerTransform(0, m); "
                   "m = s.getLayerTransform(0); }\n\treturn count;\n}\n");
    WidgetSprite sprite(scene.gui.get());
    Variable ret, count;
    count.setInt(TRANSFORM_PAIRS);
    scene.owner.interpreter.runFunction(ret, "pairs", 2, "WidgetSprite,*", &sprite, &count);
    Memory::getNumFrameAllocations();
    for (auto _ : state) {
        scene.owner.interpreter.runFunction(ret, "pairs", 2, "WidgetSprite,*", &sprite, &count);
        if (ret.getInt() != TRANSFORM_PAIRS)
            abort();
    }
    // The run's own few (its entry and arguments), none a pair's.
    state.counters["allocations/pair"] =
        double(Memory::getNumFrameAllocations()) / double(state.iterations() * TRANSFORM_PAIRS);
    state.SetItemsProcessed(state.iterations() * TRANSFORM_PAIRS);
}
BENCHMARK(LayerTransformFromScript)->Iterations(5)->Unit(benchmark::kMillisecond);

int luaSetLayerTransform(lua_State *lua) {
    auto *sprite = BenchLuaRows::luaSelf<WidgetSprite>(lua);
    mat4 m;
    std::memcpy(m.mat, lua_touserdata(lua, 3), sizeof(m.mat));
    sprite->setLayerTransform(int(lua_tointeger(lua, 2)), m);
    return 0;
}

int luaGetLayerTransform(lua_State *lua) {
    auto *sprite = BenchLuaRows::luaSelf<WidgetSprite>(lua);
    mat4 m = sprite->getLayerTransform(int(lua_tointeger(lua, 2)));
    std::memcpy(lua_newuserdatauv(lua, sizeof(m.mat), 0), m.mat, sizeof(m.mat));
    return 1;
}

void LayerTransformFromLua54(benchmark::State &state) {
    GuiScene scene("int none() { return 0; }\n");
    WidgetSprite sprite(scene.gui.get());
    sprite.setLayerTransform(0, mat4_identity);
    lua_State *lua =
        BenchLuaRows::luaObjectState(&sprite, {{"setLayerTransform", luaSetLayerTransform},
                                               {"getLayerTransform", luaGetLayerTransform}});
    BenchLuaRows::runLuaLoop(state, lua,
                             "local o = object local m = o:getLayerTransform(0) "
                             "for i = 1, count do o:setLayerTransform(0, m) "
                             "m = o:getLayerTransform(0) end",
                             TRANSFORM_PAIRS);
}
BENCHMARK(LayerTransformFromLua54)->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr int TREE_ITEMS = 10000;
constexpr int TREE_CALLS = 100;

void fillTree(WidgetTreeBox &tree) {
    for (int i = 0; i < TREE_ITEMS; i++)
        tree.addItem("item");
}

void TreeItemsFromScript(benchmark::State &state) {
    GuiScene scene("int fill(WidgetTreeBox t, int count) {\n"
                   "\tint ids[] = (0);\n"
                   "\tfor(int i = 0; i < count; i++) t.getItems(ids);\n"
                   "\treturn ids[9999];\n}\n");
    WidgetTreeBox tree(scene.gui.get());
    fillTree(tree);
    if (runWidgetLoop(state, scene, "fill", "WidgetTreeBox,*", &tree, TREE_CALLS) !=
        TREE_ITEMS - 1)
        abort();
}
BENCHMARK(TreeItemsFromScript)->Unit(benchmark::kMillisecond);

int luaGetItems(lua_State *lua) {
    auto *tree = BenchLuaRows::luaSelf<WidgetTreeBox>(lua);
    VectorStack<int, 128> ids;
    tree->getItems(ids);
    for (int i = 0; i < ids.size(); i++) {
        lua_pushinteger(lua, ids[i]);
        lua_rawseti(lua, 2, i + 1);
    }
    return 0;
}

void TreeItemsFromLua54(benchmark::State &state) {
    GuiScene scene("int none() { return 0; }\n");
    WidgetTreeBox tree(scene.gui.get());
    fillTree(tree);
    lua_State *lua = BenchLuaRows::luaObjectState(&tree, {{"getItems", luaGetItems}});
    BenchLuaRows::runLuaLoop(state, lua,
                             "local o = object local ids = {} "
                             "for i = 1, count do o:getItems(ids) end "
                             "if ids[10000] ~= 9999 then error('ids') end",
                             TREE_CALLS);
}
BENCHMARK(TreeItemsFromLua54)->Unit(benchmark::kMillisecond);

constexpr int TEXT_CALLS = 1000000;
constexpr const char *TEXT_64 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-+";

void EditLineTextFromScript(benchmark::State &state) {
    GuiScene scene("int texts(WidgetEditLine e, int count) {\n"
                   "\tstring s;\n\tfor(int i = 0; i < count; i++) s = e.getText();\n"
                   "\treturn count;\n}\n");
    WidgetEditLine line(scene.gui.get(), TEXT_64);
    Variable ret, count;
    count.setInt(TEXT_CALLS);
    for (auto _ : state) {
        scene.owner.interpreter.runFunction(ret, "texts", 2, "WidgetEditLine,*", &line, &count);
        if (ret.getInt() != TEXT_CALLS)
            abort();
    }
    state.SetItemsProcessed(state.iterations() * TEXT_CALLS);
}
BENCHMARK(EditLineTextFromScript)->Iterations(5)->Unit(benchmark::kMillisecond);

int luaGetText(lua_State *lua) {
    const char *text = BenchLuaRows::luaSelf<WidgetEditLine>(lua)->getText();
    lua_pushlstring(lua, text, std::strlen(text));
    return 1;
}

void EditLineTextFromLua54(benchmark::State &state) {
    GuiScene scene("int none() { return 0; }\n");
    WidgetEditLine line(scene.gui.get(), TEXT_64);
    BenchLuaRows::luaRows(state, &line, {{"getText", luaGetText}}, "local s = o:getText()",
                          TEXT_CALLS);
}
BENCHMARK(EditLineTextFromLua54)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
