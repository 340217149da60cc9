// The shader passes over the library materials: what the splash shows, where a stop request
// ends a pass, and which shaders each pass leaves behind.

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "tests/world/MaterialManagerFixture.h"

namespace {

// Records what a pass shows; asks to stop once the given number of records is done.
class RecordingProgress : public MaterialShaderProgress {
public:
    // The default of -1 never stops a pass: the countdown starts below zero and moves further away
    // from it.
    explicit RecordingProgress(int stop_after = -1) : stop_after(stop_after) {}
    void setEnabled(int enabled) override { events.push_back(enabled ? "on" : "off"); }
    void render(int percent) override { events.push_back(std::to_string(percent)); }
    int isStopped(int escape) override {
        events.push_back(escape ? "escape?" : "done?");
        // Counts questions, not percentages. With 2, the first call leaves 1 and answers 0, and
        // the second leaves 0 and answers 1.
        return --stop_after == 0;
    }

    int stop_after;
    std::vector<std::string> events;
};

class MaterialManagerShadersTest : public MaterialManagerTest {
protected:
    void SetUp() override {
        // The base has to run first, since write() below uses a name relative to the folder it
        // enters.
        MaterialManagerTest::SetUp();
        // The global outlives this fixture while the render manager is a member of it, so the old
        // pointer is kept for TearDown() to put back.
        saved = engine_globals.render_manager;
        engine_globals.render_manager = &render_manager;
        std::string shader = "<shader pass=\"ambient\" object=\"mesh\" vertex=\"a.vert\"/>";
        // Three materials, with one, no and two shaders of their own. Progress is counted by
        // material, so the steps come out as 33, 66 and 100 whatever the number of shaders.
        write("lib", "<material name=\"one\">" + shader + "</material>" + material("child", "one") +
                         "<material name=\"two\">" + shader + shader + "</material>");
        ASSERT_EQ(manager.load("lib"), 1);
    }
    void TearDown() override {
        engine_globals.render_manager = saved;
        MaterialManagerTest::TearDown();
    }

    int shaderObjects() const {
        int count = 0;
        for (int i = 0; i < manager.getNumMaterials(0); i++)
            count += manager.getMaterial(0, i)->getNumShaderObjects();
        return count;
    }
    // Compiles directly through the materials, which gives a case its starting objects without
    // running one of the manager's passes.
    void compileAll() {
        for (int i = 0; i < manager.getNumMaterials(0); i++) {
            Material *material = manager.getMaterial(0, i);
            for (int num = 0; num < material->getNumShaders(); num++)
                material->compileShader(num);
        }
    }

    NULLRenderManager render_manager;
    RenderManager *saved = nullptr;
};

// One pass with its starting state: compiled says whether compileAll() runs first, and stop_after
// goes to RecordingProgress unchanged.
struct ShaderPassCase {
    const char *what;
    int compiled;
    int stop_after;
    void (MaterialManager::*pass)();
    std::vector<std::string> events;
    int objects_after;
};

TEST_F(MaterialManagerShadersTest, PassesShowProgressAndStopWhenAsked) {
    // A stopped pass must still end with "off". In "create stopped" the second question ends the
    // pass after 66, yet all three objects from compileAll() are expected to remain.
    const ShaderPassCase cases[] = {
        {"check", 0, -1, &MaterialManager::checkShaders,
         {"on", "0", "33", "escape?", "66", "escape?", "100", "escape?", "off"}, 0},
        {"check stopped", 0, 1, &MaterialManager::checkShaders,
         {"on", "0", "33", "escape?", "off"}, 0},
        {"create without shaders", 0, -1, &MaterialManager::createShaders, {}, 0},
        {"create", 1, -1, &MaterialManager::createShaders,
         {"on", "0", "33", "done?", "66", "done?", "100", "done?", "off"}, 3},
        {"create stopped", 1, 2, &MaterialManager::createShaders,
         {"on", "0", "33", "done?", "66", "done?", "off"}, 3},
        {"destroy", 1, -1, &MaterialManager::destroyShaders, {}, 0},
    };
    for (const ShaderPassCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one manager, so objects left by the case before would spoil the count.
        manager.destroyShaders();
        if (c.compiled)
            compileAll();
        RecordingProgress progress(c.stop_after);
        // Attached only after the preparation, so the record holds the events of the tested pass
        // alone.
        manager.setShaderProgress(&progress);
        (manager.*c.pass)();
        EXPECT_EQ(progress.events, c.events);
        EXPECT_EQ(shaderObjects(), c.objects_after);
    }
    // The last recorder went out of scope with the loop, while the manager lives on until the
    // fixture is destroyed.
    manager.setShaderProgress(nullptr);
}

} // namespace
