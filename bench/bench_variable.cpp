// Script value operators next to Lua 5.4's own dynamic values (lua_arith and lua_concat on its
// stack, through the C interface), measured in the same run. Both sides dispatch on the types
// of their operands at run time; the vector and matrix products have no Lua peer and run alone.

#include "math/MathConstants.h"
#include "script/Variable.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

namespace {

void VariableAddInt(benchmark::State &state) {
    Variable sum, one;
    sum.setInt(0);
    one.setInt(1);
    for (auto _ : state) {
        sum.add(one);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(VariableAddInt);

void VariableMulFloatByInt(benchmark::State &state) {
    Variable product, factor;
    product.setFloat(1.0f);
    factor.setInt(1);
    for (auto _ : state) {
        product.mul(factor);
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(VariableMulFloatByInt);

// The Lua stack keeps the running value on top; each step pushes the operand and combines.
void LuaArith(benchmark::State &state, int op, bool integer) {
    lua_State *lua = luaL_newstate();
    integer ? lua_pushinteger(lua, 0) : lua_pushnumber(lua, 1.0);
    for (auto _ : state) {
        lua_pushinteger(lua, 1);
        lua_arith(lua, op);
    }
    benchmark::DoNotOptimize(lua_tonumber(lua, -1));
    lua_close(lua);
}
BENCHMARK_CAPTURE(LuaArith, add_integer, LUA_OPADD, true);
BENCHMARK_CAPTURE(LuaArith, mul_float_by_integer, LUA_OPMUL, false);

void VariableCompareInts(benchmark::State &state) {
    Variable a, b;
    a.setInt(1);
    b.setLong(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a < b);
    }
}
BENCHMARK(VariableCompareInts);

void LuaCompare(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    lua_pushinteger(lua, 1);
    lua_pushnumber(lua, 2.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lua_compare(lua, -2, -1, LUA_OPLT));
    }
    lua_close(lua);
}
BENCHMARK(LuaCompare);

// A string that appends a number: the text is reused, so each step formats and appends.
void VariableAppendInt(benchmark::State &state) {
    Variable text, number;
    number.setInt(12345);
    for (auto _ : state) {
        text.setString("value: ");
        text.add(number);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(VariableAppendInt);

void LuaConcatInteger(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    for (auto _ : state) {
        lua_pushliteral(lua, "value: ");
        lua_pushinteger(lua, 12345);
        lua_concat(lua, 2);
        lua_pop(lua, 1);
    }
    lua_close(lua);
}
BENCHMARK(LuaConcatInteger);

void VariableVec3TimesMat4(benchmark::State &state) {
    Variable v, m;
    m.setMat4(mat4_identity);
    for (auto _ : state) {
        v.setVec3(vec3(1.0f, 2.0f, 3.0f));
        v.mul(m);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(VariableVec3TimesMat4);

void VariableMat4TimesMat4(benchmark::State &state) {
    Variable a, b;
    b.setMat4(mat4_identity);
    a.setMat4(mat4_identity);
    for (auto _ : state) {
        a.mul(b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(VariableMat4TimesMat4);

} // namespace

BENCHMARK_MAIN();
