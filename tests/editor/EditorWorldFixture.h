/* What the editor's world tests share: a temporary folder that is the current directory (node
 * files are named relative to it), the null back end's render manager, a material manager with
 * the library "editor.mat" loaded as a world library, the nodes' world (materials by name, node
 * files read and written as the world reads and writes them) and a host that records the splash
 * screen and can close the window after so many frames.
 *
 * The library's materials: "lit" is drawn by the ambient pass of the mesh, cluster, skinned, dynamic
 * and terrain objects, "deferred"
 * only into the deferred buffers and "refractive" only by the refraction pass.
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
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "world/MaterialManager.h"
#include "world/NodeWorld.h"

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

class EditorNodeWorld : public NodeWorld {
public:
    EditorNodeWorld() : previous(NodeWorld::get()) { NodeWorld::set(this); }
    ~EditorNodeWorld() override { NodeWorld::set(previous); }

    Property *findProperty(const char *) override { return nullptr; }
    Material *findMaterial(const char *name) override {
        MaterialManager *manager = engine_globals.material_manager;
        return manager != nullptr && name != nullptr ? manager->findMaterial(name) : nullptr;
    }
    int loadNodes(const char *name, Vector<Node *> &nodes) override {
        Xml xml;
        return xml.load(name) && Editor::loadNodes(&xml, nodes);
    }
    int saveNodes(const char *name, const Vector<Node *> &nodes) override {
        Xml xml("nodes");
        xml.setArg("version", "1.17");
        return Editor::saveNodes(&xml, nodes) && xml.save(name);
    }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

private:
    NodeWorld *previous;
};

inline const char *const EDITOR_MATERIALS = R"(<?xml version="1.0" encoding="utf-8"?>
<materials version="1.10">
	<material name="lit">
		<shader pass="ambient" object="mesh" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="mesh_cluster" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="mesh_skinned" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="mesh_dynamic" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="terrain" vertex="lit.vert" fragment="lit.frag"/>
	</material>
	<material name="deferred">
		<shader pass="deferred" object="mesh" vertex="lit.vert" fragment="lit.frag"/>
	</material>
	<material name="refractive">
		<shader pass="refraction" object="mesh" vertex="lit.vert" fragment="lit.frag"/>
	</material>
</materials>
)";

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
    static std::string fixture(const char *name) {
        return std::string(VELORIN_SOURCE_DIR) + "/tests/editor/data/" + name;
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
