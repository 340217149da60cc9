// The virtual machine next to Lua 5.4's (through its C interface), measured in the same run:
// a counting loop over the function's own variables (locals in Lua), a doubly recursive
// Fibonacci whose calls save and restore the callee's static locals, and a loop of calls of a
// bound native function (a C function in Lua, reached through a local). The machine's code is
// assembled by hand, the form the compiler will give it.

#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <initializer_list>

namespace {

constexpr int LOOP_COUNT = 1000000;
constexpr int FIB_ARGUMENT = 20;
constexpr int CALL_COUNT = 10000000;

class Program {
public:
    Program() : entry(&interpreter), global(interpreter.new_program()) {}

    int here() { return interpreter.getCode().size(); }
    int emit(int opcode, std::initializer_list<int> operands = {}) {
        int address = here();
        interpreter.getCode().append(opcode);
        for (int operand : operands) {
            interpreter.getCode().append(operand);
        }
        return address;
    }
    int constant(int v) {
        Variable value;
        value.setInt(v);
        return global->addConstant(value);
    }
    int run(int address) {
        Variable ret;
        interpreter.run_code(address, ret);
        return ret.getInt();
    }

    Interpreter interpreter;
    Interpreter::Entry entry;
    NameSpace *global;
};

// s = 0; for (i = 0; i < count; i++) s += term(i); return s; where term(i) is i, or the result
// of a bound function of i when one is given. Runs it in the benchmark's loop.
void countingLoop(benchmark::State &state, int count, ExternFunctionBase *term) {
    Program p;
    int s = p.global->addVariable(Variable::INT, -1, "s");
    int i = p.global->addVariable(Variable::INT, -1, "i");
    int start = p.emit(Opcode::MOV_VC, {s, p.constant(0)});
    p.emit(Opcode::MOV_VC, {i, p.constant(0)});
    int body = p.emit(Opcode::PUSH_V, {i});
    if (term != nullptr) {
        p.interpreter.addExternFunction("term", term);
        p.emit(Opcode::CALLEF, {p.interpreter.get_extern_function("term", 1)});
    }
    p.emit(Opcode::ADD_V, {s});
    p.emit(Opcode::POP_V, {s});
    p.emit(Opcode::FOR_C, {i, p.constant(count), -1, body});
    p.emit(Opcode::PUSH_V, {s});
    p.emit(Opcode::RET);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.run(start));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void MachineLoop(benchmark::State &state) {
    countingLoop(state, LOOP_COUNT, nullptr);
}
BENCHMARK(MachineLoop)->Unit(benchmark::kMillisecond);

// fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
void MachineFib(benchmark::State &state) {
    Program p;
    int fib = p.global->addFunction("fib", 1);
    NameSpace::FunctionDecl &f = p.global->getFunction(fib >> 16);
    f.scope = new NameSpace(p.global);
    NameSpace::ArgumentDecl argument;
    argument.id = f.scope->addVariable(Variable::INT, -1, "n");
    f.arguments.append(argument);
    int n = argument.id;
    f.entry = p.emit(Opcode::POP_V, {n});
    p.global->getFunctionAddresses()[fib >> 16] = f.entry;
    int test = p.emit(Opcode::JGE_VC, {n, p.constant(2), 0});
    p.emit(Opcode::PUSH_V, {n});
    p.emit(Opcode::RET);
    p.interpreter.getCode()[test + 3] = p.here();
    p.emit(Opcode::PUSH_V, {n});
    p.emit(Opcode::SUB_C, {p.constant(1)});
    p.emit(Opcode::CALLF, {fib});
    p.emit(Opcode::PUSH_V, {n});
    p.emit(Opcode::SUB_C, {p.constant(2)});
    p.emit(Opcode::CALLF, {fib});
    p.emit(Opcode::ADD);
    p.emit(Opcode::RET);
    int start = p.emit(Opcode::PUSH_C, {p.constant(FIB_ARGUMENT)});
    p.emit(Opcode::CALLF, {fib});
    p.emit(Opcode::RET);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.run(start));
    }
}
BENCHMARK(MachineFib)->Unit(benchmark::kMillisecond);

int nativeAbs(int v) {
    return v < 0 ? -v : v;
}

// s += abs(i), abs a bound native function.
void MachineExternCall(benchmark::State &state) {
    countingLoop(state, CALL_COUNT, makeExternFunction(&nativeAbs));
}
BENCHMARK(MachineExternCall)->Unit(benchmark::kMillisecond);

int luaAbs(lua_State *lua) {
    lua_Integer v = luaL_checkinteger(lua, 1);
    lua_pushinteger(lua, v < 0 ? -v : v);
    return 1;
}

void LuaProgram(benchmark::State &state, const char *source, const char *function, int argument,
                int items) {
    lua_State *lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "cabs", luaAbs);
    luaL_dostring(lua, source);
    for (auto _ : state) {
        lua_getglobal(lua, function);
        lua_pushinteger(lua, argument);
        lua_call(lua, 1, 1);
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        lua_pop(lua, 1);
    }
    state.SetItemsProcessed(state.iterations() * items);
    lua_close(lua);
}

// The machine's s and i are its function's own variables: Lua's are locals (registers) too, in
// the same while loop; then Lua's numeric for.
const char *const lua_loop = "function loop(n) local s, i = 0, 0 while i < n do s = s + i "
                             "i = i + 1 end return s end";
const char *const lua_for_loop = "function for_loop(n) local s = 0 for i = 0, n - 1 do "
                                 "s = s + i end return s end";
const char *const lua_fib = "local function fib(n) if n < 2 then return n end "
                            "return fib(n - 1) + fib(n - 2) end function bench_fib(n) "
                            "return fib(n) end";
BENCHMARK_CAPTURE(LuaProgram, loop, lua_loop, "loop", LOOP_COUNT, LOOP_COUNT)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, for_loop, lua_for_loop, "for_loop", LOOP_COUNT, LOOP_COUNT)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, fib, lua_fib, "bench_fib", FIB_ARGUMENT, 0)
    ->Unit(benchmark::kMillisecond);
// The bound native through a local, as the machine calls its binding by its index.
const char *const lua_call = "function call(n) local f = cabs local s, i = 0, 0 while i < n do "
                             "s = s + f(i) i = i + 1 end return s end";
BENCHMARK_CAPTURE(LuaProgram, call, lua_call, "call", CALL_COUNT, CALL_COUNT)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
