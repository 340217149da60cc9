/* The Lua 5.4 side of the script rows' benchmarks: a loop of calls run as a Lua function, and
 * an engine object as a full userdata whose metatable's __index is the table of its methods
 * (C functions that call the object's own members).
 */

#pragma once

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace BenchLuaRows {

// Runs the body as a Lua function of count (returning count), `calls` per iteration, and closes
// the state.
inline void runLuaLoop(benchmark::State &state, lua_State *lua, const std::string &body,
                       int calls) {
    std::string program = "function run(count) " + body + " return count end";
    if (luaL_dostring(lua, program.c_str()) != LUA_OK)
        abort();
    for (auto _ : state) {
        lua_getglobal(lua, "run");
        lua_pushinteger(lua, calls);
        if (lua_pcall(lua, 1, 1, 0) != LUA_OK || lua_tointeger(lua, -1) != calls)
            abort();
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * calls);
}

struct LuaMethod {
    const char *name;
    lua_CFunction function;
};

// The object a method reached through o: the pointer the userdata holds.
template <class T>
T *luaSelf(lua_State *lua) {
    return *static_cast<T **>(lua_touserdata(lua, 1));
}

// A Lua state whose global "object" is the object as a full userdata, its metatable's __index
// the table of the methods.
inline lua_State *luaObjectState(void *object, std::initializer_list<LuaMethod> methods) {
    lua_State *lua = luaL_newstate();
    *static_cast<void **>(lua_newuserdatauv(lua, sizeof(void *), 0)) = object;
    lua_createtable(lua, 0, 1);
    lua_createtable(lua, 0, int(methods.size()));
    for (const LuaMethod &method : methods) {
        lua_pushcfunction(lua, method.function);
        lua_setfield(lua, -2, method.name);
    }
    lua_setfield(lua, -2, "__index");
    lua_setmetatable(lua, -2);
    lua_setglobal(lua, "object");
    return lua;
}

// Runs the loop `calls` times an iteration in Lua on the object's state, o the object in the
// loop, and closes the state.
inline void luaRows(benchmark::State &state, void *object, std::initializer_list<LuaMethod> methods,
                    const char *loop, int calls) {
    runLuaLoop(state, luaObjectState(object, methods),
               "local o = object for i = 1, count do " + std::string(loop) + " end", calls);
}

} // namespace BenchLuaRows
