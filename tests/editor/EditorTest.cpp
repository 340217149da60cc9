// The editor object in this process, on a recording host in place of the engine's: its console
// commands, the editor script's life (each way a load fails, the frame's calls, quitting and
// the reports), the editor player (its old view, its update without a script, forgotten when it
// is deleted, also while another thread reads it) and the node registry with its ownership.

#include "corelib/DestroyListeners.h"
#include "editor/Editor.h"
#include "editor/EditorHost.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "players/PlayerDummy.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingConsole.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

/* A host whose interpreter is a stand-in: each call is noted ("run update 1" for a function
 * with hooks, "callbacks", "waits", "analyze FILE", ...) and answers what the test set for it
 * (1 by default; a function the table leaves out answers -1, as a missing one does).
 */
class RecordingEditorHost : public EditorHost {
public:
    RecordingEditorHost() { EditorHost::set(this); }
    ~RecordingEditorHost() override { EditorHost::set(nullptr); }

    EngineInterpreter *createInterpreter() override {
        calls.push_back("create");
        return reinterpret_cast<EngineInterpreter *>(&made);
    }
    void deleteInterpreter(EngineInterpreter *interpreter) override {
        EXPECT_EQ(interpreter, reinterpret_cast<EngineInterpreter *>(&made));
        calls.push_back("delete");
    }
    int loadScript(EngineInterpreter *, const char *path, const char *cache) override {
        calls.push_back(std::string("load ") + path + " " + cache);
        return loads;
    }
    int runFunction(EngineInterpreter *, const char *name, int hooks) override {
        calls.push_back("run " + std::string(name) + " " + std::to_string(hooks));
        auto it = results.find(name);
        return it != results.end() ? it->second : -1;
    }
    int runCallbacks(EngineInterpreter *) override {
        calls.push_back("callbacks");
        return callbacks;
    }
    int runWaits(EngineInterpreter *) override {
        calls.push_back("waits");
        return waits;
    }
    void getAnalyze(EngineInterpreter *, const char *path) override { report("analyze", path); }
    void getDisassemble(EngineInterpreter *, const char *path) override {
        report("disassemble", path);
    }
    void getMemoryUsage(EngineInterpreter *, const char *path) override {
        report("usage", path);
    }
    void dialogError(const char *title) override { calls.push_back(std::string("dialog ") + title); }
    void beginFrame() override { calls.push_back("begin"); }
    void endFrame() override { calls.push_back("end"); }

    std::vector<std::string> taken() {
        std::vector<std::string> ret;
        ret.swap(calls);
        return ret;
    }

    int loads = 1;
    std::map<std::string, int> results = {{"init", 1}, {"update", 1}, {"render", 1},
                                          {"shutdown", 1}};
    int callbacks = 1;
    int waits = 1;
    std::vector<std::string> calls;

private:
    void report(const char *what, const char *path) {
        calls.push_back(std::string(what) + " " + (path ? path : "(log)"));
    }
    int made = 0;
};

class EditorTest : public testing::Test {
protected:
    EditorTest() : saved(engine_globals) {
        engine_globals.ifps = 0.25f;
        script.set("scripts/tools.cpp");
        editor = std::make_unique<Editor>();
        host.taken();
    }
    ~EditorTest() override {
        editor.reset();
        script.set(old_script.c_str());
        engine_globals = saved;
    }

    EngineGlobals saved;
    LogRecorder log;
    RecordingConsole console;
    RecordingEditorHost host;
    ConsoleVariableString &script = consoleVariable<ConsoleVariableString>("editor_script");
    std::string old_script = script.get()->get();
    std::unique_ptr<Editor> editor;
};

TEST_F(EditorTest, ItRegistersItsSixCommandsInOrder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"editor_quit", "quit editor"},
        {"editor_load", "load editor"},
        {"editor_reload", "reload editor"},
        {"editor_analyze", "performance analyzer of editor script"},
        {"editor_disassemble", "disassemble editor"},
        {"editor_memory_usage", "memory usage of editor"},
    };
    ASSERT_EQ(console.order.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(console.order[i], expected[i].first);
        EXPECT_EQ(console.commands.at(expected[i].first).help, expected[i].second);
    }
    // Deleting the editor withdraws them.
    editor.reset();
    EXPECT_TRUE(console.commands.empty());
}

TEST_F(EditorTest, AFreshEditorNeedsAReloadOnce) {
    EXPECT_EQ(editor->needReload(), 1);
    EXPECT_EQ(editor->needReload(), 0);
    editor->reload();
    EXPECT_EQ(editor->needReload(), 1);
    EXPECT_EQ(editor->needReload(), 0);
}

// Each way a load can fail: the step that failed, its message, the dialog and no interpreter
// left; the next load starts afresh.
TEST_F(EditorTest, AFailedLoadLeavesNothingLoaded) {
    struct Case {
        const char *name;
        std::function<void(RecordingEditorHost &)> set;
        std::vector<std::string> calls;
        const char *error;
    };
    const std::vector<std::string> load = {"begin", "create", "load scripts/tools.cpp editor.cache"};
    auto then = [&load](std::vector<std::string> rest) {
        std::vector<std::string> all = load;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const std::string failed = "dialog Can't load editor";
    const Case cases[] = {
        {"script", [](RecordingEditorHost &h) { h.loads = 0; },
         then({failed, "end", "delete"}),
         "Editor::editor_load(): can't load \"scripts/tools.cpp\" editor script\n"},
        {"init", [](RecordingEditorHost &h) { h.results["init"] = 0; },
         then({"run init 1", failed, "end", "delete"}),
         "Editor:editor_load(): editor init function return 0 in \"scripts/tools.cpp\" file\n"},
        {"update", [](RecordingEditorHost &h) { h.results["update"] = 0; },
         then({"run init 1", "run update 1", failed, "end", "delete"}),
         "Editor::editor_load(): editor update function return 0 in \"scripts/tools.cpp\" file\n"},
        {"callbacks", [](RecordingEditorHost &h) { h.callbacks = 0; },
         then({"run init 1", "run update 1", "callbacks", failed, "end", "delete"}),
         "Editor::editor_load(): editor update function return 0 in \"scripts/tools.cpp\" file\n"},
        {"waits", [](RecordingEditorHost &h) { h.waits = 0; },
         then({"run init 1", "run update 1", "callbacks", "waits", failed, "end", "delete"}),
         "Editor::editor_load(): editor update function return 0 in \"scripts/tools.cpp\" file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEditorHost fresh;
        c.set(fresh);
        for (int attempt = 0; attempt < 2; attempt++) {
            log.clear();
            console.run({"editor_load"});
            EXPECT_EQ(fresh.taken(), c.calls);
            EXPECT_EQ(log.texts("we"), std::vector<std::string>{c.error});
            EXPECT_FALSE(editor->isLoaded());
            EXPECT_EQ(editor->getInterpreter(), nullptr);
        }
    }
}

// Missing functions count as successes; a loaded editor's frame calls, its failures reported
// while it stays loaded, quitting and the warnings of an editor with nothing loaded.
TEST_F(EditorTest, TheScriptsLifeAndFrames) {
    host.results = {};
    console.run({"editor_load"});
    EXPECT_EQ(host.taken(), (std::vector<std::string>{
                                "begin", "create", "load scripts/tools.cpp editor.cache",
                                "run init 1", "run update 1", "callbacks", "waits", "end"}));
    ASSERT_TRUE(editor->isLoaded());
    EXPECT_NE(editor->getInterpreter(), nullptr);
    console.run({"editor_load"});
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"Editor::editor_load(): editor is already loaded\n"});
    EXPECT_TRUE(host.taken().empty());

    host.results = {{"update", 0}, {"render", 0}};
    log.clear();
    editor->update();
    editor->render();
    EXPECT_EQ(host.taken(),
              (std::vector<std::string>{"run update 1", "run render 0"}));
    EXPECT_EQ(log.texts("we"), (std::vector<std::string>{
                                   "Editor::update(): editor update function return 0\n",
                                   "Editor::render(): editor render function return 0\n"}));
    host.results = {};
    host.waits = 0;
    log.clear();
    editor->update();
    EXPECT_EQ(host.taken(), (std::vector<std::string>{"run update 1", "callbacks", "waits"}));
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"Editor::update(): editor update function return 0\n"});
    EXPECT_TRUE(editor->isLoaded());

    host.results = {{"shutdown", 0}};
    log.clear();
    console.run({"editor_quit"});
    EXPECT_EQ(host.taken(), (std::vector<std::string>{"run shutdown 1", "delete"}));
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"Editor::editor_quit(): editor shutdown function return 0\n"});
    EXPECT_FALSE(editor->isLoaded());
    log.clear();
    for (const char *command :
         {"editor_quit", "editor_analyze", "editor_disassemble", "editor_memory_usage"})
        console.run({command});
    EXPECT_EQ(log.texts("we"), (std::vector<std::string>{
                                   "Editor::editor_quit(): editor is not loaded\n",
                                   "Editor::editor_analyze(): editor is not loaded\n",
                                   "Editor::editor_disassemble(): editor is not loaded\n",
                                   "Editor::editor_memory_usage(): editor is not loaded\n"}));
    // Nothing loaded: the frame calls nothing, and neither does the engine's shutdown.
    editor->update();
    editor->render();
    editor->shutdown();
    EXPECT_TRUE(host.taken().empty());
}

TEST_F(EditorTest, ReloadQuitsFirstOnlyWhenLoaded) {
    const std::vector<std::string> load = {"begin",       "create",      "load scripts/tools.cpp editor.cache",
                                           "run init 1",  "run update 1", "callbacks",
                                           "waits",       "end"};
    console.run({"editor_reload"});
    EXPECT_EQ(host.taken(), load);
    console.run({"editor_reload"});
    std::vector<std::string> reload = {"run shutdown 1", "delete"};
    reload.insert(reload.end(), load.begin(), load.end());
    EXPECT_EQ(host.taken(), reload);
    EXPECT_TRUE(log.texts("we").empty());
    // The engine's shutdown unloads too, and the destructor finds nothing left to do.
    editor->shutdown();
    EXPECT_EQ(host.taken(), (std::vector<std::string>{"run shutdown 1", "delete"}));
    editor.reset();
    EXPECT_TRUE(host.taken().empty());
}

TEST_F(EditorTest, ReportsGoToTheNamedFileOrTheLog) {
    console.run({"editor_load"});
    host.taken();
    console.run({"editor_analyze"});
    console.run({"editor_analyze", "a.txt", "ignored"});
    console.run({"editor_disassemble", "d.txt"});
    console.run({"editor_memory_usage"});
    EXPECT_EQ(host.taken(), (std::vector<std::string>{"analyze (log)", "analyze a.txt",
                                                      "disassemble d.txt", "usage (log)"}));
}

// A player whose controls step and flush are counted.
class CountingPlayer : public PlayerDummy {
public:
    void updateControls(float ifps) override {
        steps++;
        last_ifps = ifps;
        PlayerDummy::updateControls(ifps);
    }
    void flushTransform() override {
        flushes++;
        PlayerDummy::flushTransform();
    }
    int steps = 0;
    int flushes = 0;
    float last_ifps = 0.0f;
};

TEST_F(EditorTest, TheEditorPlayerTakesItsViewAndIsDrivenWithoutAScript) {
    CountingPlayer player;
    player.setOldModelview(translate(vec3(9.0f)));
    player.setModelview(translate(vec3(1.0f, 2.0f, 3.0f)));
    editor->setPlayer(&player);
    EXPECT_EQ(editor->getPlayer(), &player);
    EXPECT_EQ(player.getOldModelview(), player.getModelview());
    // Set again, the same player keeps the old view it has by now.
    player.setOldModelview(translate(vec3(9.0f)));
    editor->setPlayer(&player);
    EXPECT_EQ(player.getOldModelview(), translate(vec3(9.0f)));
    // No script is loaded: the player is driven all the same, once a frame, with its time.
    editor->update();
    engine_globals.frame++;
    editor->update();
    EXPECT_EQ(player.steps, 2);
    EXPECT_EQ(player.flushes, 2);
    EXPECT_EQ(player.last_ifps, 0.25f);
    editor->setPlayer(nullptr);
    engine_globals.frame++;
    editor->update();
    EXPECT_EQ(player.steps, 2);
    // Clearing the world forgets the player.
    editor->setPlayer(&player);
    editor->clearWorld();
    EXPECT_EQ(editor->getPlayer(), nullptr);
}

// A player deleted while it is the editor's is forgotten on its way out: nothing reads it
// afterwards, however the deleting and the reading threads meet.
TEST_F(EditorTest, ADeletedPlayerIsForgottenWhileAnotherThreadReadsIt) {
    auto *player = new PlayerDummy();
    editor->setPlayer(player);
    delete player;
    EXPECT_EQ(editor->getPlayer(), nullptr);
    editor->update();

    std::atomic<bool> done = false;
    std::atomic<long> seen = 0;
    // The sound thread's side: under the lock it reads the player's view.
    std::thread reader([&] {
        while (!done.load()) {
            SpinLockGuard guard(host.getPlayerLock());
            if (Player *p = editor->getPlayer())
                seen += p->getModelview().getColumn3(3).x >= 0.0f;
        }
    });
    for (int i = 0; i < 2000; i++) {
        auto *next = new PlayerDummy();
        next->setModelview(translate(vec3(float(i), 0.0f, 0.0f)));
        editor->setPlayer(next);
        if (i % 2 == 0)
            editor->setPlayer(nullptr);
        delete next;
        EXPECT_EQ(editor->getPlayer(), nullptr);
    }
    done = true;
    reader.join();
    EXPECT_GE(seen.load(), 0);
}

// A node whose deletion is noted.
class NotedNode : public NodeDummy {
public:
    explicit NotedNode(std::vector<Node *> &deleted) : deleted(deleted) {}
    ~NotedNode() override { deleted.push_back(this); }

private:
    std::vector<Node *> &deleted;
};

TEST_F(EditorTest, TheRegistryOwnsItsNodes) {
    std::vector<Node *> deleted;
    auto *parent = new NotedNode(deleted);
    auto *child = new NotedNode(deleted);
    auto *other = new NotedNode(deleted);
    parent->addChild(child);
    parent->setName("twin");
    other->setName("twin");
    editor->needReload();

    ASSERT_EQ(editor->addNode(child), 1);
    // A parent whose child is listed: the parent goes in, the child's second entry is refused.
    log.clear();
    EXPECT_EQ(editor->addNode(parent), 1);
    EXPECT_EQ(log.texts("we").size(), 1u);
    EXPECT_EQ(editor->addNode(other), 1);
    EXPECT_EQ(editor->getNumNodes(), 3);
    EXPECT_EQ(editor->needReload(), 1);
    // The first of two names; a missing name logs and gives null.
    EXPECT_EQ(editor->findNode("twin"), 1);
    EXPECT_EQ(editor->getNodeByName("twin"), parent);
    EXPECT_EQ(editor->getNodeByName("none"), nullptr);
    // Indices outside the registry give null.
    EXPECT_EQ(editor->getNode(3), nullptr);
    EXPECT_EQ(editor->getNode(-1), nullptr);
    EXPECT_EQ(editor->getNodeName(7), nullptr);

    // Swapping with a node not listed names both and changes nothing.
    NodeDummy stranger;
    log.clear();
    EXPECT_EQ(editor->swapNodes(parent, &stranger), 0);
    EXPECT_EQ(log.texts("we").size(), 1u);
    EXPECT_EQ(editor->getNode(1), parent);
    EXPECT_EQ(editor->needReload(), 1);

    // Removing the parent deletes it and leaves its child listed, without a parent.
    EXPECT_EQ(editor->removeNode(parent), 1);
    EXPECT_EQ(deleted, std::vector<Node *>{parent});
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(editor->isNode(child), 1);
    // Released, a node stays alive and is no longer the registry's.
    EXPECT_EQ(editor->releaseNode(other), 1);
    EXPECT_EQ(editor->releaseNode(other), 0);
    EXPECT_EQ(editor->needReload(), 1);
    // A node deleted elsewhere leaves the registry: nothing is deleted twice.
    auto *gone = new NotedNode(deleted);
    editor->addNode(gone);
    delete gone;
    EXPECT_EQ(editor->isNode(gone), 0);
    EXPECT_EQ(editor->getNumNodes(), 1);
    // Clearing deletes what is listed, once.
    deleted.clear();
    editor->clearWorld();
    EXPECT_EQ(deleted, std::vector<Node *>{child});
    EXPECT_EQ(editor->getNumNodes(), 0);
    delete other;
}

} // namespace
