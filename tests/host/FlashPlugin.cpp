// A plugin for the host's Flash widget test: it puts a WidgetFlash of the movie that
// VELORIN_FLASH_MOVIE names on the engine's GUI at (0, 0), as large as the window (its size
// asked for, 1100 x 800 by default), and logs "flash: ready W H" at the first update where the
// movie is loaded (its size in pixels), "flash: frames N" once ten frames were drawn since,
// and "flash: mouse X Y" whenever the mouse that the movie's last render took (movie pixels)
// changes.

#include "corelib/Log.h"
#include "Velorin/Engine.h"
#include "engine/Plugin.h"
#include "flash/Flash.h"
#include "flash/WidgetFlash.h"
#include "gui/Gui.h"
#include "platform/EngineGlobals.h"

#include <cstdlib>
#include <memory>

namespace {

class FlashPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override {
        const char *name = getenv("VELORIN_FLASH_MOVIE");
        widget = std::make_unique<WidgetFlash>(engine_globals.gui, name ? name : "");
        widget->setWidth(1100);
        widget->setHeight(800);
        engine_globals.gui->addChild(widget.get(), GUI_ALIGN_OVERLAP);
        return 1;
    }
    int shutdown() override {
        widget.reset();
        return 1;
    }
    void destroy() override {}
    void update() override {
        if (!widget->isLoaded())
            return;
        if (frames == 0)
            Log::message("flash: ready %d %d\n", widget->getFlashWidth(), widget->getFlashHeight());
        if (++frames == 10)
            Log::message("flash: frames 10\n");
        Flash *movie = widget->getFlash();
        int x = movie->getMouseX() / 20, y = movie->getMouseY() / 20;
        if (frames > 1 && (x != mouse_x || y != mouse_y))
            Log::message("flash: mouse %d %d\n", x, y);
        mouse_x = x;
        mouse_y = y;
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {}

private:
    std::unique_ptr<WidgetFlash> widget;
    int frames = 0;
    int mouse_x = -1, mouse_y = -1;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new FlashPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
