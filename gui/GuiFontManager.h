/* GuiFontManager: the fonts that the rich text of the GUI names, from the GUI's font cache.
 *
 * The GUI's one shared rich-text layout resolves the names of <font face=...> through it: a
 * name gives Gui::loadFont of the Gui that the manager serves, so a font is made once for the
 * whole process and a name that failed stays failed.
 *
 * Rules of use: made with the first Gui of the process and deleted with the last; when the Gui
 * it serves goes while others live, it is handed to another (setGui). Main thread only.
 */

#pragma once

#include "gui/FontRich.h"

class Gui;

class GuiFontManager : public FontManagerBase {
public:
    explicit GuiFontManager(Gui *gui) : gui(gui) {}

    Font *getFont(const char *name) override;

    void setGui(Gui *value) { gui = value; }
    Gui *getGui() const { return gui; }

private:
    Gui *gui;
};
