/* GuiShared: what every Gui of the process shares, kept by the Gui's own sources only.
 *
 * The focus, the mouse button and grab; the live Guis in pointer order; the caches of fonts,
 * textures (by file name, by embedded resource, and the reference count of each) and skins;
 * the transform stack; the rich-text and word-wrap layouts and the font manager. The first Gui
 * makes the three shared objects; the last one to go empties everything (releaseShared).
 *
 * Rules of use: included by gui/Gui*.cpp and gui/Widget*.cpp only. Main thread only.
 */

#pragma once

#include "gui/Gui.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class GuiFontManager;

struct GuiShared {
    Widget *focus = nullptr;
    int button = 0;
    int grab = 0;
    std::set<Gui *> guis;
    std::map<std::string, Font *> fonts;
    std::map<std::string, TextureImage *> textures;
    std::map<const char **, TextureImage *> resources;
    std::map<TextureImage *, int> references;
    std::map<std::string, Gui::Skin *> skins;
    std::vector<mat4> transforms;
    FontRich *font_rich = nullptr;
    FontWrap *font_wrap = nullptr;
    GuiFontManager *font_manager = nullptr;

    // Deletes every cached and shared object: the last Gui has gone.
    void release();
};

extern GuiShared gui_shared;
