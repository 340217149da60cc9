// Registering the GUI script module into an interpreter (the console, splash and profiler
// libraries, the GUI constants, engine.gui and the GUI classes, as many as are bound so far),
// next to a Lua 5.4 state that registers as many C functions, integers and class tables under
// the same names, measured in the same run. Only the registration is timed on both sides: the
// interpreter, with the core library and the engine libraries the module registers into, and
// the Lua state are made before and freed after. The Lua side gets the names from the module's
// own registration, read once before timing. Aim: at most 3x Lua.

#include "bench/BenchScriptNames.h"
#include "bindings/gui/GuiInterpreter.h"
#include "engine/ScreenExterns.h"
#include "platform/EngineInterpreterBase.h"
#include "script/Interpreter.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <memory>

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

} // namespace

BENCHMARK_MAIN();
