// World scripts run by the host with the null back ends, beside a system script, with the console
// loading the world: the world module's class tables (tests/bindings/scripts/tables.cpp on
// tests/data/bindings/tables.world beside scripts/system.cpp, the world quit in the first frame)
// and the trigger callbacks (scripts/callbacks.cpp on callbacks.world beside
// scripts/callbacks_system.cpp). What the log receives from the start of the system script to
// the end of shutdown must equal the case's golden file (VELORIN_UPDATE_GOLDEN=1 writes it).
// The host runs under the sanitizers, so a node deleted twice or a handle that reads freed
// memory fails the run.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The host's log of the world script on its world beside the system script, with the console
// loading the world (and quitting it when asked), against the golden file.
void expectGoldenRun(const char *world_script, const char *system_script, const char *world,
                     const std::vector<const char *> &data, const char *console,
                     const char *golden) {
    HostFolder folder;
    std::filesystem::create_directories(folder.path + "data/bindings");
    std::string scripts = std::string(VELORIN_SOURCE_DIR) + "/tests/bindings/scripts/";
    std::string source = std::string(VELORIN_SOURCE_DIR) + "/tests/data/bindings/";
    for (const char *name : {world_script, system_script, "nodes.h"})
        std::filesystem::copy_file(scripts + name, folder.path + "data/bindings/" + name);
    std::filesystem::copy_file(source + world + ".world",
                               folder.path + "data/bindings/" + world + ".world");
    for (const char *name : data)
        std::filesystem::copy_file(source + name, folder.path + "data/bindings/" + name);
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "null", "-extern_plugin", SCRIPT_PLUGIN,
                    "-system_script", (std::string("bindings/") + system_script).c_str(),
                    "-console_command", console});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string golden_path = scripts + golden;
    std::string log = scriptLog(folder);
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << log;
    std::ifstream in(golden_path, std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, expected);
}

TEST(WorldScripts, TheClassTablesOfTheWorldScriptLogTheirGoldenOutput) {
    expectGoldenRun("tables.cpp", "system.cpp", "tables",
                    {"pair.node", "layer.node", "path.spline"},
                    "world_load bindings/tables && world_quit", "tables.golden");
}

// Trigger callbacks run in the interpreter whose script attached them: the system's enabled
// callback in the system script's next update, the world's position callback in the world's.
TEST(WorldScripts, TriggerCallbacksRunInTheInterpreterThatAttachedThem) {
    expectGoldenRun("callbacks.cpp", "callbacks_system.cpp", "callbacks", {},
                    "world_load bindings/callbacks", "callbacks.golden");
}

} // namespace
