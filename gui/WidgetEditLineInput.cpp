// The edit line's mouse (cursor placing, drag selection, the wheel for an attached spin box),
// its sideways scrolling and its keys.

#include "gui/WidgetEditLine.h"

#include "gui/Gui.h"
#include "gui/WidgetKeys.h"
#include "platform/App.h"

#include <algorithm>
#include <cstdlib>

/* The mouse.
 */

void WidgetEditLine::updateMouse(int x, int y) {
    // The scroll is settled before the mouse is looked at, because update_cursor_at() measures
    // from text_origin. It runs even for a field that is disabled or has no focus.
    update_scrolling();
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    // Dropping the grab here means update_buttons_left() finds none, so this update cannot end in
    // the release branch and its GUI_CLICKED.
    if (update_double_click(x, y))
        Gui::setMouseGrab(0);
    update_buttons_left(x, y);
    update_wheel();
}

// Keeps the cursor inside the field: half an inset from the left, an inset from the right.
void WidgetEditLine::update_scrolling() {
    const int inset = get_text_inset();
    const int limit = getArrangedWidth() - inset - get_border_width();
    // With an inset of 8, a border of 4 and a width of 100 the limit is 88. An origin of 8 and 120
    // of text before the cursor give 8 - 4 + 120 = 124, so the origin moves by -36 to -28 and the
    // cursor sits at 88.
    cursor_x = text_origin - inset / 2 + get_chars_width(0, cursor);
    if (cursor_x < inset / 2) {
        text_origin += inset / 2 - cursor_x;
        cursor_x = inset / 2;
    }
    if (cursor_x > limit) {
        text_origin += limit - cursor_x;
        cursor_x = limit;
    }
    // The first character may not drift right of the inset, which would leave a gap before the
    // text. The cursor moves back by the same amount, so it stays on its character.
    if (text_origin > inset) {
        cursor_x -= text_origin - inset;
        text_origin = inset;
    }
}

// A press inside grabs the mouse (2); while it is held the cursor follows it, the anchor
// staying where the press was; the release inside is a click.
void WidgetEditLine::update_buttons_left(int x, int y) {
    int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    int grab = Gui::getMouseGrab();
    if (grab && left) {
        // The press itself only resets the selection and takes the grab; the cursor is first
        // placed by the next update with the button still down.
        update_cursor_at(x);
    } else if (grab) {
        if (grab == 2 && x >= 0 && x < getArrangedWidth() && y >= 0 && y < getArrangedHeight())
            runCallback(GUI_CLICKED);
        Gui::setMouseGrab(0);
    } else if (left) {
        selection = -1;
        Gui::setMouseGrab(2);
    }
}

// The first of the nearest boundaries between the characters.
void WidgetEditLine::update_cursor_at(int x) {
    int boundary = get_border_width() / 2 + text_origin;
    int nearest = 1000000;
    for (int i = 0; i <= length(); i++) {
        // The comparison is strict, so a tie keeps the earlier boundary: with boundaries at 10 and
        // 20, an x of 15 puts the cursor before the character.
        int distance = std::abs(x - boundary);
        if (distance < nearest) {
            nearest = distance;
            cursor = i;
        }
        boundary += get_glyph_width(get_char(i));
    }
    // Only the first call after a press finds -1, so later calls of the same drag move the cursor
    // and leave the anchor alone.
    if (selection == -1)
        selection = cursor;
}

void WidgetEditLine::update_wheel() {
    if (get_spinbox() == nullptr)
        return;
    for (auto [bit, step] : {std::pair{int(App::BUTTON_UP), 1}, {int(App::BUTTON_DOWN), -1}}) {
        // The mask is read anew for each direction, as the pass before may have changed it. The
        // bit is taken out before stepping, so one turn of the wheel is not handled twice; without
        // a spin box it stays set.
        int button = Gui::getMouseButton();
        if (button & bit) {
            Gui::setMouseButton(button & ~bit);
            step_spinbox(step);
        }
    }
}

/* The keys.
 */

int WidgetEditLine::getKeyActivity(unsigned int key) const {
    App *app = App::get();
    if (!isEnabled() || !isFocused())
        return Widget::getKeyActivity(key);
    switch (key) {
    case App::KEY_BACKSPACE:
    case App::KEY_RETURN:
    case App::KEY_DELETE:
    case App::KEY_HOME:
    case App::KEY_END:
    case App::KEY_LEFT:
    case App::KEY_RIGHT:
        return 1;
    case App::KEY_UP:
    case App::KEY_DOWN:
        return get_spinbox() != nullptr;
    default:
        break;
    }
    // The named keys the field uses are answered above, so this test has to come after the switch.
    if (WidgetKeys::isNamed(key))
        return 0;
    if (app && app->getKeyState(App::KEY_CTRL))
        return app->getKeyState('x') || app->getKeyState('c') || app->getKeyState('v');
    return !(app && app->getKeyState(App::KEY_ALT));
}

void WidgetEditLine::keyPress(unsigned int key) {
    App *app = App::get();
    if (!isEnabled() || !isFocused() || app == nullptr) {
        Widget::keyPress(key);
        return;
    }
    int shift = app->getKeyState(App::KEY_SHIFT) != 0;
    int ctrl = app->getKeyState(App::KEY_CTRL) != 0;
    int alt = app->getKeyState(App::KEY_ALT) != 0;
    if (isCallbackAccel(key, ctrl, alt, shift)) {
        Widget::keyPress(key);
        return;
    }
    // A cursor key is used up by key_move(), even when the cursor is already at the end it moves
    // towards.
    if (!key_move(key, shift))
        key_command(key, ctrl);
    // Ctrl keeps the selection so that it can still be copied, and Shift so that it can be
    // extended. The callback comes afterwards and sees the final state.
    if (key != App::KEY_SHIFT && !ctrl && !shift)
        selection = -1;
    runCallback(GUI_KEY_PRESSED);
    Widget::keyPress(key);
}

void WidgetEditLine::key_command(unsigned int key, int ctrl) {
    if (key == App::KEY_RETURN) {
        runCallback(GUI_PRESSED);
        update_attaches();
    } else if (ctrl && App::get()->clearKeyState('c')) {
        copy_selection();
    } else if (editable && takes_edit(key, ctrl)) {
        key_edit(key, ctrl);
    } else if (key == App::KEY_UP || key == App::KEY_DOWN) {
        step_spinbox(key == App::KEY_UP ? 1 : -1);
    }
}

int WidgetEditLine::key_move(unsigned int key, int shift) {
    if (key != App::KEY_LEFT && key != App::KEY_RIGHT && key != App::KEY_HOME &&
        key != App::KEY_END)
        return 0;
    // The anchor must be set before the cursor moves: Shift with Right at 3 gives an anchor of 3
    // and a cursor of 4.
    if (shift && !has_selection())
        selection = cursor;
    if (key == App::KEY_LEFT && cursor > 0)
        cursor--;
    else if (key == App::KEY_RIGHT && cursor < length())
        cursor++;
    else if (key == App::KEY_HOME)
        cursor = 0;
    else if (key == App::KEY_END)
        cursor = length();
    return 1;
}

// Ctrl with a letter arrives as a control character: cutting and pasting are told by the
// letter's key being held.
int WidgetEditLine::takes_edit(unsigned int key, int ctrl) const {
    App *app = App::get();
    return key == App::KEY_DELETE || key == App::KEY_BACKSPACE || WidgetKeys::isTyped(key) ||
           (ctrl && (app->getKeyState('x') || app->getKeyState('v')));
}

// A selection is replaced: it goes first (to the clipboard when cut), and a deleting key
// is then used up.
void WidgetEditLine::key_edit(unsigned int key, int ctrl) {
    int used = 0;
    if (has_selection()) {
        if (ctrl && App::get()->clearKeyState('x'))
            copy_selection();
        clearSelectionText();
        used = key == App::KEY_DELETE || key == App::KEY_BACKSPACE;
    }
    if (!used)
        key_change(key, ctrl);
    selection = -1;
    // The text is rebuilt before GUI_CHANGED, so a handler reads the new one. The callback also
    // runs when the key altered nothing, as Backspace does at position 0.
    rebuild_text();
    runCallback(GUI_CHANGED);
}

void WidgetEditLine::key_change(unsigned int key, int ctrl) {
    App *app = App::get();
    if (key == App::KEY_DELETE) {
        if (cursor < length() &&
            Gui::validate(validator, characters.data(), cursor, App::KEY_DELETE)) {
            text_origin += get_glyph_width(get_char(cursor + 1));
            remove_char(cursor);
        }
    } else if (key == App::KEY_BACKSPACE) {
        if (cursor > 0 && Gui::validate(validator, characters.data(), cursor, App::KEY_BACKSPACE)) {
            // The origin moves right by the width of the character that goes, so the cursor keeps
            // its place on the screen until update_scrolling() caps the origin.
            text_origin += get_glyph_width(get_char(cursor - 1));
            remove_char(--cursor);
        }
    } else if (ctrl && app->clearKeyState('v')) {
        const char *pasted = app->getClipboard();
        for (const char *s = pasted ? pasted : ""; *s;) {
            unsigned int code;
            s += String::utf8ToUnicode(s, code);
            // Line breaks are left out, so a pasted "a\r\nb" arrives as "ab". Each character
            // passes the validator by itself, and a refused one does not stop the rest.
            if (code != '\n' && code != '\r')
                insert_char(code);
        }
    } else if (WidgetKeys::isTyped(key)) {
        insert_char(key);
    }
}

void WidgetEditLine::insert_char(unsigned int code) {
    // A capacity of 5 admits 4 characters. The cursor advances only when the character is
    // accepted.
    if (length() < capacity - 1 && Gui::validate(validator, characters.data(), cursor, code))
        characters.insert(characters.begin() + cursor++, code);
}

// The index must be that of an existing character; both callers check the cursor first. The text
// is left to key_edit() to rebuild.
void WidgetEditLine::remove_char(int index) {
    characters.erase(characters.begin() + index);
}

// A password never leaves the field.
void WidgetEditLine::copy_selection() {
    // Cutting in a password field still removes the selection, since key_edit() clears it whether
    // or not it was copied.
    if (has_selection() && !password)
        App::get()->setClipboard(getSelectionText().get());
}
