// The world module's class tables run by the host with the null back ends: the world script
// tests/bindings/scripts/tables.cpp on tests/data/bindings/tables.world, beside the system
// script scripts/system.cpp, with the console loading the world and quitting it in the first
// frame. What the log receives from the start of the system script to the end of shutdown must
// equal scripts/tables.golden (VELORIN_UPDATE_GOLDEN=1 writes it); the host runs under the
// sanitizers, so a node deleted twice or a handle that reads freed memory fails the run.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(WorldScripts, TheClassTablesOfTheWorldScriptLogTheirGoldenOutput) {
    HostFolder folder;
    std::filesystem::create_directories(folder.path + "data/bindings");
    std::string scripts = std::string(VELORIN_SOURCE_DIR) + "/tests/bindings/scripts/";
    std::string data = std::string(VELORIN_SOURCE_DIR) + "/tests/data/bindings/";
    for (const char *name : {"tables.cpp", "system.cpp", "nodes.h"})
        std::filesystem::copy_file(scripts + name, folder.path + "data/bindings/" + name);
    for (const char *name : {"tables.world", "pair.node", "layer.node", "path.spline"})
        std::filesystem::copy_file(data + name, folder.path + "data/bindings/" + name);
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "null", "-extern_plugin", SCRIPT_PLUGIN,
                    "-system_script", "bindings/system.cpp", "-console_command",
                    "world_load bindings/tables && world_quit"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string golden_path = scripts + "tables.golden";
    std::string log = scriptLog(folder);
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << log;
    std::ifstream golden(golden_path, std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(golden)),
                         std::istreambuf_iterator<char>());
    EXPECT_EQ(log, expected);
}

} // namespace
