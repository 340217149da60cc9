/* GuiInterface: the hidden class of Velorin::Gui, over an engine GUI root.
 *
 * wrap gives a handle over a GUI the engine keeps (it never owns it), own one that deletes its
 * GUI when released. hasFocus and removeFocus read and clear the focus that all GUIs share.
 *
 * Rules of use: see api/Handle.h. Main thread only.
 */

#pragma once

#include "api/Handle.h"
#include "gui/Gui.h"

#include "Velorin/Gui.h"

namespace Velorin {

class GuiInterface : public Handle<GuiInterface, Velorin::Gui, ::Gui> {
public:
    void enable(int width, int height) override { internal->beginFrame(width, height); }
    void disable() override { internal->endFrame(); }
    void destroy() override { internal->destroy(0); }
    void update(float ifps) override { internal->update(ifps); }
    void render(int mouse_x, int mouse_y, int mouse_button, int mouse_axis) override {
        internal->render(mouse_x, mouse_y, mouse_button, mouse_axis);
    }
    void setMouseCursor(int cursor) override { internal->setMouseCursor(cursor); }
    int getMouseCursor() override { return internal->getMouseCursor(); }
    int hasFocus() override;
    void removeFocus() override {
        if (hasFocus())
            ::Gui::setFocus(nullptr);
    }
};

} // namespace Velorin
