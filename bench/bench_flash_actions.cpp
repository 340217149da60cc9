// The Flash player's interpreter on a loop of 10^6 iterations over registers (a sum and a
// counter: Push, Add2, StoreRegister, Less2, If back), run in a movie's root context, against
// the same loop in Lua 5.4 (local variables) in the same run.
#include "flash/FlashAction.h"
#include "flash/FlashContext.h"
#include "flash/FlashInterpreter.h"
#include "flash/FlashObject.h"
#include "flash/FlashParser.h"
#include "render/core/NULLFlash.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ITERATIONS = 1000000;

void add(std::vector<uint8_t> &bytes, std::initializer_list<int> values) {
    for (int value : values)
        bytes.push_back(uint8_t(value));
}

void pushInt(std::vector<uint8_t> &bytes, int value) {
    add(bytes, {0x96, 5, 0, 7, value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff,
                (value >> 24) & 0xff});
}

// A movie of one empty frame, then the loop as a DoAction's bytes after the 8-byte header.
std::string writeFile(const std::string &name, const std::vector<uint8_t> &data) {
    std::string path = "/tmp/velorin-bench-" + std::to_string(getpid()) + "-" + name;
    std::string bytes = "FWS";
    bytes += char(6);
    uint32_t length = uint32_t(8 + data.size());
    for (int i = 0; i < 4; i++)
        bytes += char(length >> (8 * i));
    bytes.append(data.begin(), data.end());
    FILE *file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
}

std::vector<uint8_t> loopActions() {
    std::vector<uint8_t> bytes;
    pushInt(bytes, 0);
    add(bytes, {0x87, 1, 0, 1, 0x87, 1, 0, 2, 0x17});
    // From here the body is 42 bytes, the If's offset back to its start.
    add(bytes, {0x96, 4, 0, 4, 2, 4, 1, 0x47, 0x87, 1, 0, 2, 0x17});
    add(bytes, {0x96, 7, 0, 4, 1, 7, 1, 0, 0, 0, 0x47, 0x87, 1, 0, 1});
    pushInt(bytes, ITERATIONS);
    add(bytes, {0x48, 0x9d, 2, 0, (-42) & 0xff, ((-42) >> 8) & 0xff, 0x96, 2, 0, 4, 2, 0});
    return bytes;
}

void BM_FlashLoop(benchmark::State &state) {
    std::string movie_file =
        writeFile("movie.swf", {0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00, 0x00, 0x18,
                                0x01, 0x00, 0x40, 0x00, 0x00, 0x00});
    std::string actions_file = writeFile("actions.swf", loopActions());
    NULLFlash flash;
    if (!flash.load(movie_file.c_str())) {
        state.SkipWithError("the movie does not load");
        return;
    }
    FlashParser parser;
    parser.load(actions_file.c_str());
    FlashRef<FlashActionList> actions(new FlashActionList(parser));
    remove(movie_file.c_str());
    remove(actions_file.c_str());
    FlashRef<FlashObject> root = flash.getRootObject();
    FlashContext *context = root->getContext();
    FlashVariable result;
    for (auto _ : state) {
        context->runActions(result, actions, root);
        benchmark::DoNotOptimize(actions->getRegisters()[2].getDouble());
    }
    state.counters["sum"] = actions->getRegisters()[2].getDoubleSafe();
}
BENCHMARK(BM_FlashLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLoop(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    std::string code = "local a, s = 0, 0 repeat s = s + a; a = a + 1 until not (a < " +
                       std::to_string(ITERATIONS) + ") return s";
    luaL_loadstring(lua, code.c_str());
    int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    double sum = 0.0;
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 1);
        sum = lua_tonumber(lua, -1);
        lua_pop(lua, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = sum;
    lua_close(lua);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
