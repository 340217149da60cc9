/* What the editor's world tests share: a temporary folder that is the current directory (node
 * files are named relative to it), the null back end's render manager, a material manager with
 * the library of EditorScene.h loaded as the world library "editor.mat", the nodes' world of
 * EditorScene.h and a host that records the splash screen and can close the window after so many
 * frames.
 *
 * Rules of use: one at a time; the globals, the host and the nodes' world it found come back
 * when it goes.
 */

#pragma once

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "editor/EditorHost.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "tests/editor/EditorScene.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "world/MaterialManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Records the splash screen's states and frames; the window closes once closed_after frames of
// progress were drawn (never while it is -1).
class SplashRecorder : public EditorHost {
public:
    SplashRecorder() : previous(EditorHost::get()) { EditorHost::set(this); }
    ~SplashRecorder() override { EditorHost::set(previous); }

    void setSplashEnabled(int enabled) override { states.push_back(enabled); }
    void renderSplash(int value) override { progress.push_back(value); }
    int isDone() override { return closed_after != -1 && int(progress.size()) > closed_after; }

    std::vector<int> states;
    std::vector<int> progress;
    int closed_after = -1;

private:
    EditorHost *previous;
};

class EditorWorldTest : public testing::Test {
protected:
    EditorWorldTest() : saved(engine_globals) {
        std::string pattern = testing::TempDir() + "velorin-editor-world-XXXXXX";
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        previous_path = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        engine_globals.render_manager = &manager;
        engine_globals.material_manager = &materials;
        std::ofstream("editor.mat") << EDITOR_MATERIALS;
        EXPECT_EQ(materials.addWorldLibrary("editor.mat"), 1);
        editor = std::make_unique<Editor>();
    }
    ~EditorWorldTest() override {
        editor.reset();
        materials.clearWorldLibraries();
        engine_globals = saved;
        std::filesystem::current_path(previous_path);
        std::filesystem::remove_all(folder);
    }

    static std::string readText(const std::string &name) {
        std::ifstream file(name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The file's canonical form as xmllint writes it.
    static std::string canonical(const std::string &name) {
        ProcessResult result = runProgram({"xmllint", "--c14n", "--nonet", name});
        EXPECT_EQ(result.status, 0) << name;
        return result.output;
    }
    // Appended to, not summed: GCC 12 warns falsely about the sum's copies at -O2.
    static std::string fixture(const char *name) {
        std::string path = VELORIN_SOURCE_DIR;
        path += "/tests/editor/data/";
        path += name;
        return path;
    }

    EngineGlobals saved;
    std::filesystem::path previous_path;
    std::string folder;
    NULLRenderManager manager;
    MaterialManager materials;
    EditorNodeWorld node_world;
    SplashRecorder host;
    std::unique_ptr<Editor> editor;
};
