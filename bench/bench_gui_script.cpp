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

#include "bench/BenchLuaRows.h"
#include "bench/BenchScriptNames.h"
#include "bench/BenchScriptRows.h"
#include "bindings/gui/GuiInterpreter.h"
#include "corelib/Memory.h"
#include "engine/ScreenExterns.h"
#include "gui/Gui.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetVBox.h"
#include "platform/EngineGlobals.h"
#include "platform/EngineInterpreterBase.h"
#include "render/core/NULLRenderManager.h"
#include "script/Interpreter.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <memory>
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

} // namespace

BENCHMARK_MAIN();
