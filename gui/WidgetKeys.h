/* WidgetKeys: how the text widgets tell the keys the App gives apart: the named keys (Escape to
 * F12, App::KEY_ESC .. App::KEY_F12), the characters typed (codes from 32, not named) and the
 * cursor keys.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "platform/App.h"

namespace WidgetKeys {

inline int isNamed(unsigned int key) {
    return key >= App::KEY_ESC && key <= App::KEY_F12;
}

inline int isTyped(unsigned int key) {
    return key >= 32 && !isNamed(key);
}

// Home, End, Page Up, Page Down and the four arrows.
inline int isCursor(unsigned int key) {
    return key == App::KEY_HOME || key == App::KEY_END || key == App::KEY_PGUP ||
           key == App::KEY_PGDOWN || (key >= App::KEY_LEFT && key <= App::KEY_DOWN);
}

} // namespace WidgetKeys
