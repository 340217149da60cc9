// A plugin for the host test of the application controls: it reports what the controls hold
// after each frame and acts when one of six auxiliary states rises (the test binds them in the
// configuration and holds their keys down until the action is reported):
// - AUX_0 shows the splash until a file named "splash_done" appears in the working folder,
//   pumping the window's events as a loading script would (reporting when the window holds
//   the key w down);
// - AUX_1 gives an edit line of the GUI the focus, or takes it back (reporting its text);
// - AUX_2 turns the controls' mouse on;
// - AUX_3 starts the interactive rebinding of state 5; the end of it is reported with the name;
// - AUX_4 quits;
// - AUX_5 has the window grab the mouse.
// Reports, after each frame ("controls: ..."): "ready" once, "state N V" for each of the states
// 0 to 15 that changed, "console A" when the console opens or closes and "console 1 settled"
// once it has been open for longer than its key is swallowed (0.3 s of frame times), "mouse DX
// DY" and "cursor X Y" for a frame with a delta, and one line for each action above.

#include "corelib/Log.h"
#include "Velorin/Engine.h"
#include "engine/Console.h"
#include "engine/Plugin.h"
#include "engine/Splash.h"
#include "gui/Gui.h"
#include "gui/WidgetEditLine.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "render/core/Render.h"

#include <unistd.h>

#include <chrono>

namespace {

class ControlsPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override { return 1; }
    int shutdown() override {
        delete line;
        line = nullptr;
        return 1;
    }
    void destroy() override {}
    void update() override {
        ControlsApp *controls = engine_globals.controls;
        if (pressed(0))
            showSplash();
        if (pressed(1))
            switchLine();
        if (pressed(2)) {
            controls->setMouseEnabled(1);
            Log::message("controls: mouse on\n");
        }
        if (pressed(5)) {
            App::get()->setMouseGrab(1);
            Log::message("controls: grab on\n");
        }
        if (pressed(3)) {
            controls->getStateEvent(5);
            Log::message("controls: rebinding\n");
        }
        if (controls->isStateEvent())
            Log::message("controls: rebound %s\n", controls->getStateName(5).get());
        if (pressed(4))
            App::get()->quit();
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {
        ControlsApp *controls = engine_globals.controls;
        if (!ready) {
            ready = 1;
            Log::message("controls: ready\n");
        }
        for (int state = 0; state < Controls::CONTROLS_STATE_AUX_0; state++) {
            int value = controls->getState(state);
            if (value != states[state])
                Log::message("controls: state %d %d\n", state, value);
            states[state] = value;
        }
        reportConsole();
        if (controls->getMouseDX() != 0.0f || controls->getMouseDY() != 0.0f) {
            Log::message("controls: mouse %.9g %.9g\n", controls->getMouseDX(),
                         controls->getMouseDY());
            Log::message("controls: cursor %d %d\n", App::get()->getMouseX(),
                         App::get()->getMouseY());
        }
    }

private:
    // The console swallows its key for a moment after it opened: the test presses it again only
    // once that has passed, by the frame times the console adds up too.
    void reportConsole() {
        int open = engine_globals.console->getActivity();
        if (open != console) {
            Log::message("controls: console %d\n", open);
            console = open;
            console_time = 0.0f;
            settled = 0;
        }
        console_time += engine_globals.ifps;
        if (open && !settled && console_time > 0.3f) {
            Log::message("controls: console 1 settled\n");
            settled = 1;
        }
    }

    // Whether the auxiliary state rose since the last frame (a held key acts once).
    int pressed(int action) {
        int value = engine_globals.controls->getState(Controls::CONTROLS_STATE_AUX_0 + action);
        int rose = value && !actions[action];
        actions[action] = value;
        return rose;
    }

    // As a loading script does: the splash presents frames of its own, with no engine frame
    // open, for at most a minute.
    static void showSplash() {
        Splash *splash = engine_globals.splash;
        splash->setEnabled(1);
        engine_globals.render->endFrame();
        Log::message("controls: splash\n");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int saw = 0;
        while (access("splash_done", F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
            splash->renderInterface();
            if (!saw && App::get()->getKeyState('w'))
                Log::message("controls: splash saw w\n");
            saw = saw || App::get()->getKeyState('w');
            usleep(20000);
        }
        splash->setEnabled(0);
        engine_globals.render->beginFrame();
        Log::message("controls: splash done\n");
    }

    void switchLine() {
        Gui *gui = engine_globals.gui;
        if (line == nullptr) {
            line = new WidgetEditLine(gui);
            gui->addChild(line, GUI_ALIGN_OVERLAP);
        }
        if (gui->getFocus() == line) {
            gui->setFocus(nullptr);
            Log::message("controls: line off \"%s\"\n", line->getText());
        } else {
            gui->setFocus(line);
            Log::message("controls: line on\n");
        }
    }

    int ready = 0;
    int states[Controls::CONTROLS_STATE_AUX_0] = {};
    int console = 0;
    float console_time = 0.0f;
    int settled = 1;
    int actions[6] = {};
    WidgetEditLine *line = nullptr;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new ControlsPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
