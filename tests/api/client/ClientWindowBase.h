/* ClientWindowBase: the part of an application window that the client's windows share, the
 * states of the mouse buttons (a mask of the engine's button bits) and of the keys (by the
 * engine's key codes; codes outside 0..511 read as released and are not stored).
 */

#pragma once

#include "Velorin/App.h"

class ClientWindowBase : public Velorin::App {
public:
    static constexpr int NUM_KEYS = 512;

    void setMouseButton(int value) override { buttons = value; }
    int getMouseButton() override { return buttons; }
    int getMouseButtonState(int button) override { return (buttons & button) != 0; }
    int clearMouseButtonState(int button) override {
        int was = (buttons & button) != 0;
        buttons &= ~button;
        return was;
    }
    void setKeyState(int key, int state) override {
        if (key >= 0 && key < NUM_KEYS)
            keys[key] = state;
    }
    int getKeyState(int key) override { return key >= 0 && key < NUM_KEYS ? keys[key] : 0; }
    int clearKeyState(int key) override {
        int was = getKeyState(key);
        setKeyState(key, 0);
        return was;
    }

protected:
    int buttons = 0;

private:
    int keys[NUM_KEYS] = {};
};
