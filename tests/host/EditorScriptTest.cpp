// The editor script as the host runs it with the null back ends: each case under
// tests/editor/scripts loads an editor script by console commands beside a system script that
// logs its frame calls, and what the log receives from the start of the system script to the end
// of shutdown must equal its golden file (NAME.golden beside it). VELORIN_UPDATE_GOLDEN=1 writes
// the golden files instead. A load that fails shows the engine's message dialog on the GUI,
// which the plugin reports at shutdown.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The editor script NAME.cpp (the case's golden file is NAME.golden), the initial console
// command, 1 when the GUI ends with the "Can't load editor" dialog on it, a world script to
// load first and the files its reports write (under the data path, as every file the engine
// writes).
struct EditorCase {
    const char *name;
    const char *console_command;
    int dialogs;
    const char *world = nullptr;
    std::vector<std::string> files = {};
};

void PrintTo(const EditorCase &test, std::ostream *out) {
    *out << test.name;
}

void copyEditorScript(const HostFolder &folder, const std::string &name) {
    for (const char *extension : {".cpp", ".world"}) {
        std::string source = std::string(EDITOR_SCRIPTS_DIR) + "/" + name + extension;
        if (std::filesystem::exists(source))
            std::filesystem::copy_file(source, folder.path + "data/scripts/" + name + extension);
    }
}

size_t count(const std::string &text, const std::string &what) {
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        found++;
    return found;
}

class EditorScript : public testing::TestWithParam<EditorCase> {};

TEST_P(EditorScript, LogsItsGoldenOutput) {
    const EditorCase &test = GetParam();
    HostFolder folder;
    std::filesystem::create_directories(folder.path + "data/scripts");
    for (const char *script : {"system", test.name})
        copyEditorScript(folder, script);
    std::string command = test.console_command;
    if (test.world != nullptr) {
        copyEditorScript(folder, test.world);
        command = std::string("world_load scripts/") + test.world + " && " + command;
    }
    ProcessResult result = folder.run(
        {"-video_app", "null", "-sound_app", "null", "-extern_plugin", SCRIPT_PLUGIN,
         "-system_script", "scripts/system.cpp", "-editor_script",
         std::string("scripts/") + test.name + ".cpp", "-console_command", command});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(count(result.output, "plugin: dialog [Can't load editor]"), size_t(test.dialogs))
        << result.output;
    std::string golden_path = std::string(EDITOR_SCRIPTS_DIR) + "/" + test.name + ".golden";
    std::string log = scriptLog(folder);
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << log;
    EXPECT_EQ(log, readFile(golden_path));
    for (const std::string &file : test.files)
        EXPECT_FALSE(readFile(folder.path + "data/" + file).empty()) << file;
}

const EditorCase EDITOR_CASES[] = {
    // The frame's order: the editor's update before the system script's, its render after the
    // world's; answers of 0 in a frame are reported and the script stays loaded.
    {"frames", "editor_load", 0, "frames_world"},
    {"missing", "editor_load && editor_load && editor_quit && editor_quit", 0},
    // A failed load leaves nothing loaded: the second load starts afresh (and shows the same
    // dialog again).
    {"init_zero", "editor_load && editor_load", 1},
    {"update_zero", "editor_load", 1},
    {"thread_error", "editor_load", 0},
    // A reload while nothing is loaded only loads; while loaded, the old script shuts down
    // before the new one starts.
    {"reload", "editor_reload && editor_reload && editor_quit", 0},
    // The reports: warnings while nothing is loaded, then into the log and into files.
    {"reports",
     "editor_analyze && editor_disassemble && editor_memory_usage && editor_load && "
     "editor_analyze && editor_analyze analyze.txt && editor_disassemble disassemble.txt && "
     "editor_memory_usage usage.txt",
     0,
     nullptr,
     {"analyze.txt", "disassemble.txt", "usage.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, EditorScript, testing::ValuesIn(EDITOR_CASES),
                         [](const testing::TestParamInfo<EditorCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
