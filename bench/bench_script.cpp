// The script language next to Lua 5.4 and LuaJIT with its JIT off (its interpreter), measured
// in the same run on the same programs: bench/script/NAME.cpp for ours and NAME.lua for both
// Luas, each defining bench(n). Every timed call's result is checked against the program's
// checksum: an int result itself, a string result by a hash of its whole text. Last, the compile
// time of one large generated program in each language, and ours of one expression over its depth
// of nesting.
//
// Lua 5.4 is linked; LuaJIT speaks the Lua 5.1 interface under the same symbol names, so it is
// opened at run time with its own symbols first (RTLD_DEEPBIND) and called through pointers.

#include "corelib/Log.h"
#include "corelib/Memory.h"
#include "script/Interpreter.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Program {
    const char *name;
    int argument;
    long long checksum;
};

constexpr Program programs[] = {
    {"loop", 10000000, 30000000},    {"fib", 30, 832040},
    {"mandelbrot", 400, 63572},      {"sieve", 1000000, 78498},
    {"strings", 100000, 2168780112}, {"maps", 200000, 99900000},
    {"sort", 1000000, 578888},       {"methods", 10000000, 9999999},
    {"natives", 10000000, 17142858},
};

std::string readSource(const std::string &name) {
    std::ifstream file(std::string(VELORIN_SOURCE_DIR) + "/bench/script/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Silences the script errors of a failed run; the checksum reports them.
class QuietLog : public LogSink {
public:
    QuietLog() { Log::setMessageList(this); }
    ~QuietLog() override { Log::setMessageList(nullptr); }
    void message(const char *) override {}
    void warning(const char *) override {}
    void error(const char *) override {}
};

// The checksum of a string result: a polynomial hash of its bytes, modulo 2^32.
long long textChecksum(const char *text, size_t size) {
    uint32_t hash = 0;
    for (size_t i = 0; i < size; i++) {
        hash = hash * 31 + static_cast<unsigned char>(text[i]);
    }
    return hash;
}

void checkResult(benchmark::State &state, long long result, long long checksum) {
    if (result != checksum) {
        state.SkipWithError(
            ("checksum " + std::to_string(result) + ", expected " + std::to_string(checksum))
                .c_str());
    }
}

// optimize false: the code as compiled (the pragma "no_optimize"), to show what the optimizer
// gains.
void Script(benchmark::State &state, const Program &program, bool optimize) {
    QuietLog quiet;
    Interpreter interpreter;
    if (!optimize) {
        interpreter.addPragma("no_optimize");
    }
    std::string source = readSource(std::string(program.name) + ".cpp");
    if (!interpreter.compile(source.c_str(), program.name)) {
        state.SkipWithError("compile failed");
        return;
    }
    int id = interpreter.getFunction("bench", 1);
    int argument = program.argument;
    for (auto _ : state) {
        Variable ret;
        interpreter.runFunction(ret, id, 1, "int", &argument);
        long long result = ret.getType() == Variable::STRING
                               ? textChecksum(ret.getString().get(), ret.getString().size())
                               : ret.getInt();
        checkResult(state, result, program.checksum);
    }
}

long long luaResult(lua_State *lua) {
    if (lua_type(lua, -1) == LUA_TSTRING) {
        size_t size = 0;
        const char *text = lua_tolstring(lua, -1, &size);
        return textChecksum(text, size);
    }
    return static_cast<long long>(lua_tonumber(lua, -1));
}

void Lua54(benchmark::State &state, const Program &program) {
    lua_State *lua = luaL_newstate();
    luaL_openlibs(lua);
    std::string source = readSource(std::string(program.name) + ".lua");
    if (luaL_dostring(lua, source.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
    }
    for (auto _ : state) {
        lua_getglobal(lua, "bench");
        lua_pushinteger(lua, program.argument);
        lua_call(lua, 1, 1);
        checkResult(state, luaResult(lua), program.checksum);
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

// The part of LuaJIT's interface (Lua 5.1 with LuaJIT's mode switch) that the runs use.
class LuaJit {
public:
    LuaJit() {
        library = dlopen("libluajit-5.1.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (library == nullptr) {
            return;
        }
        bind(newstate, "luaL_newstate");
        bind(openlibs, "luaL_openlibs");
        bind(loadstring, "luaL_loadstring");
        bind(pcall, "lua_pcall");
        bind(getfield, "lua_getfield");
        bind(pushinteger, "lua_pushinteger");
        bind(tonumber, "lua_tonumber");
        bind(type, "lua_type");
        bind(tolstring, "lua_tolstring");
        bind(settop, "lua_settop");
        bind(close, "lua_close");
        bind(setmode, "luaJIT_setmode");
    }
    bool ok() const { return library != nullptr && setmode != nullptr; }

    // A state with the standard libraries and the JIT compiler off.
    void *open() {
        void *state = newstate();
        openlibs(state);
        constexpr int MODE_ENGINE = 0, MODE_OFF = 0;
        setmode(state, 0, MODE_ENGINE | MODE_OFF);
        return state;
    }

    static constexpr int GLOBALS = -10002; // LUA_GLOBALSINDEX of Lua 5.1
    void *(*newstate)() = nullptr;
    void (*openlibs)(void *) = nullptr;
    int (*loadstring)(void *, const char *) = nullptr;
    int (*pcall)(void *, int, int, int) = nullptr;
    void (*getfield)(void *, int, const char *) = nullptr;
    void (*pushinteger)(void *, std::ptrdiff_t) = nullptr;
    double (*tonumber)(void *, int) = nullptr;
    int (*type)(void *, int) = nullptr;
    const char *(*tolstring)(void *, int, size_t *) = nullptr;
    void (*settop)(void *, int) = nullptr;
    void (*close)(void *) = nullptr;
    int (*setmode)(void *, int, int) = nullptr;

private:
    template <class Function>
    void bind(Function &function, const char *name) {
        function = reinterpret_cast<Function>(dlsym(library, name));
    }
    void *library = nullptr; // never closed: LuaJIT stays loaded for the whole run
};

LuaJit &luajit() {
    static LuaJit instance;
    return instance;
}

void LuaJitOff(benchmark::State &state, const Program &program) {
    LuaJit &jit = luajit();
    if (!jit.ok()) {
        state.SkipWithError("libluajit-5.1.so.2 is not installed");
        return;
    }
    void *lua = jit.open();
    auto result = [&jit, lua]() -> long long {
        constexpr int STRING = 4; // LUA_TSTRING of Lua 5.1
        if (jit.type(lua, -1) == STRING) {
            size_t size = 0;
            const char *text = jit.tolstring(lua, -1, &size);
            return textChecksum(text, size);
        }
        return static_cast<long long>(jit.tonumber(lua, -1));
    };
    std::string source = readSource(std::string(program.name) + ".lua");
    if (jit.loadstring(lua, source.c_str()) != 0 || jit.pcall(lua, 0, 0, 0) != 0) {
        state.SkipWithError("LuaJIT failed to load the program");
    }
    for (auto _ : state) {
        jit.getfield(lua, LuaJit::GLOBALS, "bench");
        jit.pushinteger(lua, program.argument);
        jit.pcall(lua, 1, 1, 0);
        checkResult(state, result(), program.checksum);
        jit.settop(lua, 0);
    }
    jit.close(lua);
}

// A large program: count functions of eight lines, in each language.
constexpr int COMPILE_FUNCTIONS = 2000;

std::string generatedScript() {
    std::string text;
    for (int i = 0; i < COMPILE_FUNCTIONS; i++) {
        std::string n = std::to_string(i);
        text += "int f" + n + "(int a, int b) {\n    int s = a + " + n +
                ";\n    for (int j = 0; j < b; j++) {\n        if (s % 3 == 0) s += j * 2;\n"
                "        else s -= 1;\n    }\n    return s;\n}\n";
    }
    return text;
}

std::string generatedLua() {
    std::string text;
    for (int i = 0; i < COMPILE_FUNCTIONS; i++) {
        std::string n = std::to_string(i);
        text += "function f" + n + "(a, b)\n    local s = a + " + n +
                "\n    for j = 0, b - 1 do\n        if s % 3 == 0 then s = s + j * 2\n"
                "        else s = s - 1 end\n    end\n    return s\nend\n";
    }
    return text;
}

void ScriptCompile(benchmark::State &state) {
    std::string source = generatedScript();
    Interpreter interpreter;
    for (auto _ : state) {
        if (!interpreter.compile(source.c_str(), "generated.cpp")) {
            state.SkipWithError("compile failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * COMPILE_FUNCTIONS * 8);
}

void Lua54Compile(benchmark::State &state) {
    std::string source = generatedLua();
    lua_State *lua = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadstring(lua, source.c_str()) != LUA_OK) {
            state.SkipWithError("compile failed");
        }
        lua_settop(lua, 0);
    }
    state.SetItemsProcessed(state.iterations() * COMPILE_FUNCTIONS * 8);
    lua_close(lua);
}

void LuaJitOffCompile(benchmark::State &state) {
    LuaJit &jit = luajit();
    if (!jit.ok()) {
        state.SkipWithError("libluajit-5.1.so.2 is not installed");
        return;
    }
    std::string source = generatedLua();
    void *lua = jit.open();
    for (auto _ : state) {
        if (jit.loadstring(lua, source.c_str()) != 0) {
            state.SkipWithError("compile failed");
        }
        jit.settop(lua, 0);
    }
    state.SetItemsProcessed(state.iterations() * COMPILE_FUNCTIONS * 8);
    jit.close(lua);
}

// An expression of n nested parentheses around 1, or (with sums) 1 + (1 + (... 1)), compiled
// at run time as data may give it to Expression: the time grows in proportion to n.
std::string nestedExpression(int n, bool sums) {
    std::string text;
    for (int i = 0; i < n; i++) {
        text += sums ? "1 + (" : "(";
    }
    text += "1";
    text.append(static_cast<size_t>(n), ')');
    return text;
}

// The engine's allocator in force, as when the engine compiles an expression: glibc's malloc
// maps and unmaps the larger blocks of every compile afresh, which buries the growth under
// page faults.
class EngineAllocator {
public:
    EngineAllocator() { Memory::init(); }
    ~EngineAllocator() { Memory::shutdown(); }
    EngineAllocator(const EngineAllocator &) = delete;
    EngineAllocator &operator=(const EngineAllocator &) = delete;
};

void ExpressionNesting(benchmark::State &state, bool sums) {
    EngineAllocator allocator;
    QuietLog quiet;
    std::string text = nestedExpression(static_cast<int>(state.range(0)), sums);
    Interpreter interpreter;
    for (auto _ : state) {
        if (interpreter.addExpression(text.c_str()) < 0) {
            state.SkipWithError("compile failed");
        }
        // Compiled expressions stay until clear(): dropped outside the timing.
        state.PauseTiming();
        interpreter.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// Each program runs for at least two seconds, so the first call of a run (which grows the
// arrays of our programs once) weighs little.
constexpr double MIN_TIME = 2.0;

int main(int argc, char **argv) {
    // The Luas allocate through the C library, whose heap would hand its pages back to the system
    // between runs and fault them in again as the tables grow (the Lua side of maps then took 50
    // to 108 ms instead of 12 to 17); our interpreter's allocator keeps its pages. Both sides
    // keep theirs, whatever ran before in the process.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    for (const Program &program : programs) {
        std::string name = program.name;
        benchmark::RegisterBenchmark(("Script/" + name).c_str(), Script, program, true)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MIN_TIME);
        benchmark::RegisterBenchmark(("ScriptNoOptimize/" + name).c_str(), Script, program, false)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MIN_TIME);
        benchmark::RegisterBenchmark(("Lua54/" + name).c_str(), Lua54, program)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MIN_TIME);
        benchmark::RegisterBenchmark(("LuaJitOff/" + name).c_str(), LuaJitOff, program)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(MIN_TIME);
    }
    benchmark::RegisterBenchmark("Script/compile", ScriptCompile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Lua54/compile", Lua54Compile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LuaJitOff/compile", LuaJitOffCompile)
        ->Unit(benchmark::kMillisecond);
    for (bool sums : {false, true}) {
        benchmark::RegisterBenchmark(sums ? "Script/nested_sums" : "Script/nested_parentheses",
                                     ExpressionNesting, sums)
            ->RangeMultiplier(2)
            ->Range(1 << 10, 1 << 14)
            ->Unit(benchmark::kMicrosecond)
            ->Complexity(benchmark::oN);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
