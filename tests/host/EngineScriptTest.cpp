// Scripts run by the host against the engine's script interface, with the null back ends. Each
// script under tests/host/scripts runs as the system script for five frames; what the log
// receives from the start of the system script to the end of shutdown must equal its golden
// file (NAME.golden beside it). VELORIN_UPDATE_GOLDEN=1 writes the golden files instead.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace {

// The system script NAME.cpp, the further scripts it needs, and the initial console command.
struct ScriptCase {
    const char *name;
    std::vector<std::string> scripts;
    const char *console_command;
};

// The log from the interpreter's version line to the memory report of shutdown, one entry per
// line, with the folder's path and the load times masked.
std::string scriptLog(const HostFolder &folder) {
    std::vector<std::string> entries = folder.logEntries();
    std::string text;
    bool inside = false;
    for (const std::string &entry : entries) {
        if (entry.rfind("m Memory usage: ", 0) == 0)
            break;
        if (inside)
            text += entry + "\n";
        inside |= entry == "m Version: 2.52\n";
    }
    text = std::regex_replace(text, std::regex(folder.path), "$$FOLDER/");
    return std::regex_replace(text, std::regex("\" [0-9]+ms"), "\" Nms");
}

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

TEST_P(EngineScript, LogsItsGoldenOutput) {
    const ScriptCase &test = GetParam();
    HostFolder folder;
    std::filesystem::create_directories(folder.path + "data/scripts");
    for (const std::string &script : test.scripts)
        std::filesystem::copy_file(std::string(SCRIPTS_DIR) + "/" + script + ".cpp",
                                   folder.path + "data/scripts/" + script + ".cpp");
    writePackages(folder);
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
        std::ofstream(golden_path, std::ios::binary) << log;
    EXPECT_EQ(log, readFile(golden_path));
}

const ScriptCase CASES[] = {
    {"api", {"api"}, ""},
    {"calls", {"calls", "world_calls"}, "world_load scripts/world_calls"},
    {"unloaded", {"unloaded"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Scripts, EngineScript, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<ScriptCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
