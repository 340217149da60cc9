/* The App events that xdotool's keys and clicks give a window, one table for every form of the
 * window (the X11 one, and the Win32 one inside Wine). The calls are recorded in order as
 * "char N" (keyPressUnicode), "key N" (keyPress), "up N" (keyRelease), "press N" and
 * "release N" (buttons).
 *
 * A press gives the character (or the named key's code) and then the key; letters are lower
 * case whatever the shift state, while the character follows it. Alt goes through the same
 * handling; the Windows (super) keys have no code. xdotool lets go of the modifiers first.
 * Wheel turns are pressed and released in the same frame; the others on the button's release.
 */

#pragma once

#include <string>
#include <vector>

using WindowCalls = std::vector<std::string>;

struct WindowKeyCase {
    const char *keys;
    WindowCalls expected;
};

inline const WindowKeyCase WINDOW_KEY_CASES[] = {
    {"a", {"char 97", "key 97", "up 97"}},
    {"shift+a", {"char 270", "key 270", "char 65", "key 97", "up 270", "up 97"}},
    {"F1", {"char 277", "key 277", "up 277"}},
    {"Escape", {"char 256", "key 256", "up 256"}},
    {"Return", {"char 259", "key 259", "up 259"}},
    {"Page_Down", {"char 265", "key 265", "up 265"}},
    {"equal", {"char 61", "key 43", "up 43"}},
    {"space", {"char 32", "key 32", "up 32"}},
    {"alt+x", {"char 272", "key 272", "char 120", "key 120", "up 272", "up 120"}},
    {"super+b", {"char 98", "key 98", "up 98"}},
    {"Tab", {"char 257", "key 257", "up 257"}},
    {"BackSpace", {"char 258", "key 258", "up 258"}},
    {"Delete", {"char 260", "key 260", "up 260"}},
    {"F12", {"char 288", "key 288", "up 288"}},
    {"bracketleft", {"char 91", "key 91", "up 91"}},
    {"ctrl+c", {"char 271", "key 271", "char 3", "key 99", "up 271", "up 99"}},
};

struct WindowButtonCase {
    const char *button;
    WindowCalls expected;
};

inline const WindowButtonCase WINDOW_BUTTON_CASES[] = {
    {"1", {"press 1", "release 1"}},     {"2", {"press 2", "release 2"}},
    {"3", {"press 4", "release 4"}},     {"4", {"press 8", "release 8"}},
    {"5", {"press 16", "release 16"}},   {"8", {"press 64", "release 64"}},
    {"9", {"press 128", "release 128"}},
};
