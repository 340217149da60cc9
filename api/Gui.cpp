// Velorin::Gui over the engine's GUI roots, made by the running graphics back end.

#include "api/GuiInterface.h"
#include "gui/Widget.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"

namespace Velorin {

int GuiInterface::hasFocus() {
    ::Widget *focus = ::Gui::getFocus();
    return focus != nullptr && focus->getGui() == internal;
}

Gui::~Gui() = default;

// A GUI that the back end cannot make gives no handle.
Gui *Gui::create_gui(const char *name) {
    RenderManager *manager = engine_globals.render_manager;
    ::Gui *gui = manager ? manager->createGui(name) : nullptr;
    Velorin::Gui *handle = GuiInterface::own(gui);
    if (handle == nullptr)
        delete gui;
    return handle;
}

void Gui::release(Gui *gui) {
    delete gui;
}

int operator==(const Gui &g0, const Gui &g1) {
    return GuiInterface::same(g0, g1);
}

int operator!=(const Gui &g0, const Gui &g1) {
    return !GuiInterface::same(g0, g1);
}

} // namespace Velorin
