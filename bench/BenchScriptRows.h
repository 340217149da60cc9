/* The loops that call bound rows 10^7 times per benchmark, for the benchmarks that compare a
 * script loop with a Lua 5.4 loop calling C functions under the same names.
 *
 * Rules of use: take useEngineAllocator() before making what the loop touches, so that the
 * engine's allocator counts from there; the Lua state given to runLuaLoop is closed by it.
 */

#pragma once

#include "corelib/Memory.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <cstdlib>
#include <string>

constexpr int ROW_CALLS = 100000;
constexpr int ROW_ITERATIONS = 100; // 10^7 calls per benchmark

// The engine allocator in force (as in the engine), counting from here on.
inline void useEngineAllocator() {
    static const int ready = Memory::init();
    benchmark::DoNotOptimize(ready);
    Memory::getNumFrameAllocations();
}

// Runs the body as a Lua function of count, ROW_CALLS per iteration, and closes the state.
inline void runLuaLoop(benchmark::State &state, lua_State *lua, const std::string &body) {
    std::string program = "function run(count) " + body + " return count end";
    if (luaL_dostring(lua, program.c_str()) != LUA_OK)
        abort();
    for (auto _ : state) {
        lua_getglobal(lua, "run");
        lua_pushinteger(lua, ROW_CALLS);
        if (lua_pcall(lua, 1, 1, 0) != LUA_OK || lua_tointeger(lua, -1) != ROW_CALLS)
            abort();
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * ROW_CALLS);
}
