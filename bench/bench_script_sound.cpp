// Sound and controls rows from scripts: SoundSource.setGain(0.5) and ControlsDummy.getState(s)
// 10^6 times each from a script loop of an engine interpreter, on a source and a dummy the
// engine made, next to a Lua 5.4 loop calling C functions that do the same through a
// userdata's __index table (the source's setGain, the dummy's getState). Aim: at most 2x Lua.

#include "bench/BenchLuaRows.h"

#include "engine/EngineInterpreter.h"
#include "platform/EngineGlobals.h"
#include "players/Controls.h"
#include "script/Interpreter.h"
#include "sound/NULLSoundManager.h"
#include "sound/SoundSource.h"

#include <benchmark/benchmark.h>
#include <lua.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace BenchLuaRows;

constexpr int ROW_CALLS = 100000;
constexpr int ROW_ITERATIONS = 10; // 10^6 calls per benchmark

// A source on the null sound manager and a dummy with a state held, made before the
// interpreter, and the loops that call the rows.
struct SoundRowScene {
    SoundRowScene() {
        engine_globals.sound_manager = &manager;
        source = std::make_unique<SoundSource>("tone.wav", 0);
        dummy.setState(Controls::CONTROLS_STATE_FORWARD, 1);
        engine = std::make_unique<EngineInterpreter>();
        std::string program = R"(
int gains(SoundSource s, int count) {
	for(int i = 0; i < count; i++) s.setGain(0.5f);
	return count;
}
int states(ControlsDummy c, int count) {
	for(int i = 0; i < count; i++) c.getState(CONTROLS_STATE_FORWARD);
	return count;
}
)";
        if (engine->getInterpreter()->compile(program.c_str(), "rows.cpp") != 1)
            abort();
    }
    ~SoundRowScene() {
        engine.reset();
        source.reset();
        engine_globals.sound_manager = nullptr;
    }
    void loop(const char *function) {
        Variable ret, count;
        count.setInt(ROW_CALLS);
        Interpreter *interpreter = engine->getInterpreter();
        if (strcmp(function, "gains") == 0)
            interpreter->runFunction(ret, function, 2, "SoundSource,*",
                                     static_cast<Node *>(source.get()), &count);
        else
            interpreter->runFunction(ret, function, 2, "ControlsDummy,*", &dummy, &count);
        if (ret.getInt() != ROW_CALLS)
            abort();
    }

    NULLSoundManager manager;
    std::unique_ptr<SoundSource> source;
    ControlsDummy dummy;
    std::unique_ptr<EngineInterpreter> engine;
};

void RowsFromScript(benchmark::State &state, const char *function) {
    SoundRowScene scene;
    for (auto _ : state)
        scene.loop(function);
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
BENCHMARK_CAPTURE(RowsFromScript, SoundSource_setGain, "gains")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowsFromScript, ControlsDummy_getState, "states")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

int luaSetGain(lua_State *lua) {
    luaSelf<SoundSource>(lua)->setGain(float(lua_tonumber(lua, 2)));
    return 0;
}

int luaGetState(lua_State *lua) {
    lua_pushinteger(lua, luaSelf<Controls>(lua)->getState(int(lua_tointeger(lua, 2))));
    return 1;
}

// The state's number is a Lua global read in the loop, as the script reads its constant.
void RowsFromLua54(benchmark::State &state, const char *function) {
    SoundRowScene scene;
    if (strcmp(function, "gains") == 0) {
        luaRows(state, scene.source.get(), {{"setGain", luaSetGain}}, "o:setGain(0.5)", ROW_CALLS);
        return;
    }
    lua_State *lua =
        luaObjectState(static_cast<Controls *>(&scene.dummy), {{"getState", luaGetState}});
    lua_pushinteger(lua, Controls::CONTROLS_STATE_FORWARD);
    lua_setglobal(lua, "CONTROLS_STATE_FORWARD");
    runLuaLoop(state, lua,
               "local o = object for i = 1, count do o:getState(CONTROLS_STATE_FORWARD) end",
               ROW_CALLS);
}
BENCHMARK_CAPTURE(RowsFromLua54, setGain, "gains")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowsFromLua54, getState, "states")
    ->Iterations(ROW_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
