// A plugin for the host tests: it prints every call it receives on standard output as
// "plugin: <call>", reports PLUGIN_VERSION, and with QUIT_AFTER quits the engine in the update
// of that frame. At init it prints the engine's command line as the engine stored it; at
// shutdown, the title of the engine's message dialog when the GUI shows it.

#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "Velorin/Engine.h"
#include "engine/Plugin.h"
#include "gui/Gui.h"
#include "gui/WidgetDialog.h"

#include <cstdio>

namespace {

void say(const char *call) {
    printf("plugin: %s\n", call);
    fflush(stdout);
}

class TestPlugin : public Plugin {
public:
    ~TestPlugin() override { say("release"); }
    int getVersion() override {
        say("version");
        return PLUGIN_VERSION;
    }
    int init() override {
        say("init");
        Velorin::Engine *engine = Velorin::Engine::get();
        for (int i = 0; i < engine->getNumArgs(); i++)
            printf("plugin: arg %d [%s]\n", i, engine->getArg(i));
        fflush(stdout);
        return 1;
    }
    int shutdown() override {
        say("shutdown");
        Gui *gui = engine_globals.gui;
        for (int i = 0; gui && i < gui->getNumChilds(); i++) {
            if (auto *dialog = dynamic_cast<WidgetDialogMessage *>(gui->getChild(i)))
                printf("plugin: dialog [%s]\n", dialog->getText());
        }
        fflush(stdout);
        return 1;
    }
    void destroy() override { say("destroy"); }
    void update() override {
        say("update");
        if (++frames == QUIT_AFTER)
            App::get()->quit();
    }
    void render() override { say("render"); }
    void gui() override { say("gui"); }
    void physics() override { say("physics"); }
    void swap() override { say("swap"); }

private:
    int frames = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    say("create");
    return new TestPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
