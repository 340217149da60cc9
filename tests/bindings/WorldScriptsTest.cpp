// World scripts run by the host with the null back ends, beside a system script, with the console
// loading the world: the world module's class tables (tests/bindings/scripts/tables.cpp on
// tests/data/bindings/tables.world beside scripts/system.cpp, the world quit in the first frame),
// the trigger callbacks (scripts/callbacks.cpp on callbacks.world beside
// scripts/callbacks_system.cpp) and the game module (scripts/game.cpp on game.world beside
// scripts/quiet_system.cpp, its routes compared with the engine's on the same world). What the log
// receives from the start of the system script to the end of shutdown must equal the case's golden
// file (VELORIN_UPDATE_GOLDEN=1 writes it). The host runs under the sanitizers, so a node deleted
// twice or a handle that reads freed memory fails the run.

#include "pathfind/PathRoute.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host's log of the world script on its world beside the system script, with the console
// loading the world (and quitting it when asked), against the golden file.
std::string expectGoldenRun(const char *world_script, const char *system_script, const char *world,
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
    EXPECT_EQ(result.status, 0) << result.output;
    std::string golden_path = scripts + golden;
    std::string log = scriptLog(folder);
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << log;
    EXPECT_EQ(log, readText(golden_path));
    return log;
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

// The world script of game.world calls every function of the game and property libraries and
// every method of Property and the path-finding classes: its setters read back what they were
// given (clamps included), and the routes it logs are the ones the engine finds on the same
// world loaded here.
class GameWorldScript : public BindingsFixture {
protected:
    static vec3 vectorOf(const std::string &text) {
        vec3 v(0.0f);
        std::istringstream(text) >> v.x >> v.y >> v.z;
        return v;
    }
};

TEST_F(GameWorldScript, CallsEveryBindingAndFindsTheEnginesRoutes) {
    // Every constant, function and method of the module's block is called: "name(" for a
    // library function, ".name(" for a method, "new Class(" for a constructor.
    std::string source = readText(VELORIN_SOURCE_DIR "/tests/bindings/scripts/game.cpp");
    std::istringstream block(readText(VELORIN_SOURCE_DIR "/tests/bindings/game_module.golden"));
    const std::regex opening("class (\\w+)( : \\w+)? \\{"), name("([\\w.]+)[(;]");
    std::string within;
    int names = 0;
    for (std::string text; std::getline(block, text);) {
        std::smatch m;
        if (std::regex_match(text, m, opening)) {
            within = m[1];
            continue;
        }
        if (text == "};") {
            within.clear();
            continue;
        }
        ASSERT_TRUE(std::regex_search(text, m, name)) << text;
        std::string called = m[1];
        if (text.rfind("int PROPERTY_", 0) != 0)
            called = within.empty() ? called + "("
                                    : (called == within ? "new " + called : "." + called) + "(";
        EXPECT_NE(source.find(called), std::string::npos) << text;
        names++;
    }
    EXPECT_EQ(names, 193);

    std::string script_log =
        expectGoldenRun("game.cpp", "quiet_system.cpp", "game", {"objects.prop"},
                        "world_load bindings/game", "game.golden");
    std::smatch counts;
    ASSERT_TRUE(
        std::regex_search(script_log, counts, std::regex("round trips: (\\d+) of (\\d+) held")))
        << script_log;
    EXPECT_EQ(counts[1], counts[2]);

    std::ofstream("bindings/game.cpp") << "int init() { return 1; }\n";
    ASSERT_EQ(engine.world->loadWorld("bindings/game", nullptr), 1) << log.errors;
    const std::regex line("m route (2D|3D) (.*) > (.*) radius (\\S+): reached (\\d), (\\d+) "
                          "points: (.*)");
    int routes = 0;
    std::istringstream lines(script_log);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        SCOPED_TRACE(text);
        routes++;
        PathRoute route(std::stof(m[4]));
        if (m[1] == "2D")
            route.create2D(vectorOf(m[2]), vectorOf(m[3]), 0);
        else
            route.create3D(vectorOf(m[2]), vectorOf(m[3]), 0);
        EXPECT_EQ(route.isReached(), std::stoi(m[5]));
        ASSERT_EQ(route.getNumPoints(), std::stoi(m[6]));
        std::string points = m[7];
        for (int i = 0; i < route.getNumPoints(); i++) {
            size_t end = points.find(" | ");
            vec3 logged = vectorOf(points.substr(0, end));
            points = end == std::string::npos ? "" : points.substr(end + 3);
            vec3 own = route.getPoint(i);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(logged[k], own[k], 1e-4f * std::max(1.0f, std::fabs(own[k])))
                    << "point " << i;
        }
    }
    EXPECT_EQ(routes, 6);
}

} // namespace
