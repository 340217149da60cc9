/* Keys for the text widget tests: a key code with what is held meanwhile in a headless window,
 * S shift, C ctrl, A alt, T tab, I insert, lower-case letters those keys.
 */

#pragma once

#include "gui/Widget.h"
#include "platform/AppWindow.h"

struct GuiKey {
    unsigned int key;
    const char *held = "";
};

inline int guiHeldKey(char c) {
    switch (c) {
    case 'S':
        return App::KEY_SHIFT;
    case 'C':
        return App::KEY_CTRL;
    case 'A':
        return App::KEY_ALT;
    case 'T':
        return App::KEY_TAB;
    case 'I':
        return App::KEY_INSERT;
    default:
        return c;
    }
}

// Sets or clears the held keys.
inline void guiHoldKeys(AppWindow &app, const char *held, int state) {
    for (const char *c = held; *c; c++)
        app.setKeyState(guiHeldKey(*c), state);
}

// The key pressed on the widget while its held keys are down.
inline void guiPressKey(AppWindow &app, Widget &widget, const GuiKey &key) {
    guiHoldKeys(app, key.held, 1);
    widget.keyPress(key.key);
    guiHoldKeys(app, key.held, 0);
}
