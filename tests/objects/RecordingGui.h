/* A GUI for the GUI objects' tests: it keeps the pointer of every frame it was drawn with, its
 * updates and the transforms it handed its material, and draws nothing. The render manager
 * below makes one for every createGui, with the path it was given.
 */

#pragma once

#include "render/core/NULLRenderManager.h"
#include "tests/support/FixedFontGui.h"

#include <vector>

// The mouse of a frame: position, buttons, and whether the GUI draws its own cursor.
struct RecordedPointer {
    int x, y, buttons, show;
    bool operator==(const RecordedPointer &) const = default;
};

class RecordingGui : public FixedFontGui {
public:
    explicit RecordingGui(const char *skin) { path = skin; }

    void update(float ifps) override {
        updates.push_back(ifps);
        Gui::update(ifps);
    }
    void setMouse(int x, int y, int buttons, int show) override {
        pointers.push_back({x, y, buttons, show});
        Gui::setMouse(x, y, buttons, show);
    }

    std::vector<float> updates;
    std::vector<RecordedPointer> pointers;
};

class RecordingGuiManager : public NULLRenderManager {
public:
    std::vector<RecordingGui *> made;

protected:
    Gui *create_gui(const char *skin) override {
        made.push_back(new RecordingGui(skin));
        return made.back();
    }
};
