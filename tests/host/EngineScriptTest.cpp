// Scripts run by the host against the engine's script interface, with the null back ends. Each
// script under tests/host/scripts runs as the system script for five frames; what the log
// receives from the start of the system script to the end of shutdown must equal its golden
// file (NAME.golden beside it). VELORIN_UPDATE_GOLDEN=1 writes the golden files instead.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The system script NAME.cpp, the further scripts it needs, and the initial console command.
struct ScriptCase {
    const char *name;
    std::vector<std::string> scripts;
    const char *console_command;
};

// Two ZIP packages beside the host, the same entries in both.
void writePackages(const HostFolder &folder) {
    std::string script = "import zipfile\n"
                         "for name in ('pack.bin', 'pack.zip'):\n"
                         "    with zipfile.ZipFile('" + folder.path + "' + name, 'w') as z:\n"
                         "        z.writestr('inner/a.txt', 'a')\n"
                         "        z.writestr('b.txt', 'b')\n";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", script}).status, 0);
}

void PrintTo(const ScriptCase &test, std::ostream *out) {
    *out << test.name;
}

class EngineScript : public testing::TestWithParam<ScriptCase> {};

/* The engine.memory counters count the engine allocator's pool blocks, which builds that keep
 * the platform's malloc (the sanitizer build) never fill. The golden files hold that build's
 * lines; with the engine allocator in force the counters are live.
 */
struct AllocatorLine {
    const char *system;
    const char *engine;
};
const AllocatorLine ALLOCATOR_LINES[] = {
    {"m memory: 0 0 0\n", "m memory: 1 1 1\n"},
    {"m frame allocations: 0 1\n", "m frame allocations: 1 1\n"},
};

#ifdef VELORIN_SYSTEM_MALLOC
constexpr bool ENGINE_ALLOCATOR = false;
#else
constexpr bool ENGINE_ALLOCATOR = true;
#endif

// The golden text as this build logs it (to_engine), or a log as the golden file keeps it.
std::string replaced(std::string text, bool to_engine) {
    if (!ENGINE_ALLOCATOR)
        return text;
    for (const AllocatorLine &line : ALLOCATOR_LINES) {
        std::string from = to_engine ? line.system : line.engine;
        std::string to = to_engine ? line.engine : line.system;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), to);
    }
    return text;
}

// Copies the scripts into the folder's data, each world script with its world file.
void copyScripts(const HostFolder &folder, const std::vector<std::string> &scripts) {
    const std::filesystem::path from = SCRIPTS_DIR, into = folder.path + "data/scripts";
    std::filesystem::create_directories(into);
    for (const std::string &script : scripts) {
        for (const char *extension : {".cpp", ".world"}) {
            const std::string file = script + extension;
            if (std::filesystem::exists(from / file))
                std::filesystem::copy_file(from / file, into / file);
        }
    }
}

// Runs the case in the folder and compares the log with its golden file.
void expectGoldenLog(const HostFolder &folder, const ScriptCase &test) {
    copyScripts(folder, test.scripts);
    std::vector<std::string> args = {"-video_app",     "null",
                                     "-sound_app",     "null",
                                     "-extern_plugin", SCRIPT_PLUGIN,
                                     "-system_script", std::string("scripts/") + test.name + ".cpp"};
    if (test.console_command[0] != '\0') {
        args.push_back("-console_command");
        args.push_back(test.console_command);
    }
    ProcessResult result = folder.run(args);
    ASSERT_EQ(result.status, 0) << result.output;
    std::string golden_path = std::string(SCRIPTS_DIR) + "/" + test.name + ".golden";
    std::string log = scriptLog(folder);
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << replaced(log, false);
    EXPECT_EQ(log, replaced(readFile(golden_path), true));
}

TEST_P(EngineScript, LogsItsGoldenOutput) {
    HostFolder folder;
    writePackages(folder);
    expectGoldenLog(folder, GetParam());
}

const ScriptCase CASES[] = {
    {"api", {"api"}, ""},
    {"calls", {"calls", "world_calls"}, "world_load scripts/world_calls"},
    {"unloaded", {"unloaded"}, ""},
    {"gui_callbacks", {"gui_callbacks", "gui_world"}, "world_load scripts/gui_world"},
    {"console_commands",
     {"console_commands", "console_world"},
     "world_load scripts/console_world"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, EngineScript, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<ScriptCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

/* Saved states from the console. Restoring refuses names outside the save folder, missing and
 * damaged files and other versions before anything of the world changes; a sound file without a
 * script state reaches the world, which fails on it and comes back as it was, its score kept.
 */
TEST(EngineStates, SaveAndRestoreCommandsReportEveryFailureAndChangeNothing) {
    HostFolder folder;
    std::string make = "import struct, sys, zlib\n"
                       "def state(version, body):\n"
                       "    data = struct.pack('<i', len(version) + 1) + version + b'\\0' + body\n"
                       "    return data + struct.pack('<I', zlib.crc32(data))\n"
                       "game = struct.pack('<BfffIIB', 1, -1.0, 2.0, 5.0, 99, 7, 0)\n"
                       "good = state(b'0.4', game)\n"
                       "damaged = bytearray(good)\n"
                       "damaged[12] ^= 1\n"
                       "for name, data in (('quicksave', good), ('good', good),\n"
                       "                   ('damaged', bytes(damaged)),\n"
                       "                   ('oldversion', state(b'0.3', game))):\n"
                       "    open(sys.argv[1] + name + '.save', 'wb').write(data)\n";
    std::filesystem::create_directories(folder.path + "save");
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", make, folder.path + "save/"}).status, 0);
    std::string quicksave = readFile(folder.path + "save/quicksave.save");
    expectGoldenLog(folder, {"states",
                             {"states", "world_state"},
                             "state_save && world_load scripts/world_state && state_save && "
                             "state_save ../escape && state_restore ../escape && "
                             "state_restore missing && state_restore damaged && "
                             "state_restore oldversion && state_restore good && "
                             "system_analyze && system_memory_usage usage.txt"});
    EXPECT_NE(readFile(folder.path + "save/quicksave.save"), quicksave);
    EXPECT_EQ(readFile(folder.path + "save/quicksave.save_"), quicksave);
    EXPECT_FALSE(folder.exists("escape.save"));
    // A relative name is written under the data path, as every file the engine writes.
    EXPECT_EQ(readFile(folder.path + "data/usage.txt"), "this binary is built without debugging support\n");
}

} // namespace

namespace {

// The lines "world score N" of a run's log.
std::vector<std::string> scoreLines(const HostFolder &folder) {
    std::vector<std::string> lines;
    for (const std::string &entry : folder.logEntries()) {
        if (entry.find("world score") != std::string::npos)
            lines.push_back(entry);
    }
    return lines;
}

/* A state saved by one run and restored by the next, into another world: the restored world
 * goes on from the saved values and program. A copy with one flipped byte is refused first with
 * the CRC error and changes nothing.
 */
TEST(EngineStates, AStateSavedByOneRunGoesOnInTheNext) {
    HostFolder folder;
    copyScripts(folder, {"states", "world_state", "world_other"});
    auto run = [&folder](const char *commands) {
        ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null",
                                           "-extern_plugin", SCRIPT_PLUGIN, "-system_script",
                                           "scripts/states.cpp", "-console_command", commands});
        EXPECT_EQ(result.status, 0) << result.output;
        return result;
    };
    run("world_load scripts/world_state && state_save round");
    std::vector<std::string> saved = scoreLines(folder);
    ASSERT_EQ(saved, std::vector<std::string>{"m world score 8"});
    std::string state = readFile(folder.path + "save/round.save");
    ASSERT_GT(state.size(), 64u);
    state[state.size() / 2] ^= 0x10;
    folder.write("save/damaged.save", state);

    run("world_load scripts/world_other && state_restore damaged && state_restore round");
    EXPECT_EQ(scoreLines(folder), saved);
    std::string log;
    for (const std::string &entry : folder.logEntries())
        log += entry;
    EXPECT_NE(log.find("e Engine::state_restore(): CRC error in \"" + folder.path +
                       "save/damaged.save\" file"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("can't restore world state"), std::string::npos) << log;
}

} // namespace

namespace {

/* Sections that a script opens and never closes, under the engine's own sections: the profiler
 * reports the full stack and the ends without a section, and the counters of sections that
 * stay open are still there when their ends come, long after their last use. Then a statistic
 * of an int value with a float maximum, and one of a string value.
 */
TEST(EngineProfiler, ASectionLeftOpenForAHundredFramesEndsSafely) {
    HostFolder folder;
    std::filesystem::create_directories(folder.path + "data/scripts");
    std::filesystem::copy_file(std::string(SCRIPTS_DIR) + "/profiler_open.cpp",
                               folder.path + "data/scripts/profiler_open.cpp");
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null",
                                       "-extern_plugin", LONG_PLUGIN, "-system_script",
                                       "scripts/profiler_open.cpp", "-console_command",
                                       "show_profiler 2"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_EQ(inOrder(entries, {"e WidgetProfiler::begin(): stack overflow",
                                "e WidgetProfiler::end(): stack underflow",
                                "m ended all at 1", "m graph value 21.4286",
                                "e profiler_set_value(): unknown type of argument (string)"}),
              "");
}

} // namespace
