/* Velorin::Gui: a GUI root of the application's own, or one the engine holds.
 *
 * create_gui makes a new GUI from the skin folder of that name through the running graphics
 * back end; the handle owns it and releasing the handle deletes it. A frame of it: enable
 * (width, height) starts its drawing in a pixel space of that size, update advances its time
 * and widgets, render takes the mouse of the frame (position, the engine's button mask, and
 * whether the cursor is shown, as the engine's own GUI takes it) and draws, disable ends the
 * drawing. destroy lets go of what it made on the graphics device (fonts and textures stay).
 * The input focus is one for all GUIs: hasFocus says whether the focused widget belongs to this
 * one, removeFocus takes the focus away from it then.
 *
 * Rules of use:
 * - create_gui needs a started engine; releasing owned handles is the application's, before
 *   Velorin::Engine::shutdown.
 * - == compares the GUIs behind two handles. Main thread only.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Gui {
public:
    static Gui *create_gui(const char *name);
    static void release(Gui *gui);

    virtual ~Gui();

    virtual void releaseOwnership() = 0;
    virtual void grabOwnership() = 0;
    virtual void enable(int width, int height) = 0;
    virtual void disable() = 0;
    virtual void destroy() = 0;
    virtual void update(float ifps) = 0;
    virtual void render(int mouse_x, int mouse_y, int mouse_button, int mouse_axis) = 0;
    virtual void setMouseCursor(int cursor) = 0;
    virtual int getMouseCursor() = 0;
    virtual int hasFocus() = 0;
    virtual void removeFocus() = 0;

protected:
    Gui() = default;
};

VELORIN_API int operator==(const Gui &g0, const Gui &g1);
VELORIN_API int operator!=(const Gui &g0, const Gui &g1);

} // namespace Velorin
