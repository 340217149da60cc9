/* WidgetEditLine: one line of text that the user edits.
 *
 * The text is kept as code points (never a line break) and as UTF-8; the cursor and the
 * selection anchor are positions between the characters, from 0 to the length; the selection
 * runs from the anchor to the cursor, -1 is none. The line holds at most its capacity of
 * characters (1024 at first; setCapacity empties it). A password line shows every character
 * as U+25CF; a validator (GUI_VALIDATOR_*) filters typed, pasted and deleted characters.
 *
 * While focused and enabled it takes the keys: the cursor keys (with Shift: selecting), Home
 * and End, Return (GUI_PRESSED), Ctrl+C, Ctrl+X and Ctrl+V through the App's clipboard (never
 * copying a password out), Backspace, Delete and every printable character (when editable),
 * Up and Down for an attached spin box; getKeyActivity claims exactly those. The mouse places
 * the cursor at the nearest character boundary and a drag selects; the wheel steps an
 * attached spin box. The text scrolls sideways to keep the cursor in view.
 *
 * Attachments: Return, losing the focus and setText (while GUI_CHANGED is enabled) write the
 * number in the field into attached sliders and spin boxes; an attached spin box with
 * GUI_ALIGN_OVERLAP in the same container sits inside the right end of the field.
 *
 * Rules of use:
 * - getText returns UTF-8 that stays valid until the next change.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetSpinBox;

class WidgetEditLine : public Widget {
public:
    // The character that a password line shows for every character.
    static constexpr unsigned int PASSWORD_CHAR = 0x25CF;

    explicit WidgetEditLine(Gui *gui, const char *str = nullptr);

    void setEditable(int value) { editable = value; }
    int isEditable() const { return editable; }
    void setPassword(int value) { password = value; }
    int isPassword() const { return password; }
    void setValidator(int value) { validator = value; }
    int getValidator() const { return validator; }
    void setBackground(int value) { background = value; }
    int getBackground() const { return background; }
    // Negative counts give 0. Empties the field.
    void setCapacity(int count);
    int getCapacity() const { return capacity - 1; }
    void setCursor(int position);
    int getCursor() const { return cursor; }
    void setSelection(int position);
    int getSelection() const { return selection; }
    // The real characters also in password mode; empty without a selection.
    StringStack<256> getSelectionText() const;
    // Removes the selected characters, without an event.
    void clearSelectionText();
    // Line breaks are left out, the text is cut to the capacity; raises GUI_CHANGED.
    void setText(const char *str);
    const char *getText() const { return text.get(); }

    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;
    void run_callback(int event, Widget *widget) override;

private:
    int length() const { return int(characters.size()) - 1; }
    int has_selection() const { return selection != -1 && selection != cursor; }
    // The shown character at an index (the terminating 0 stays 0).
    unsigned int get_char(int index) const;
    // The width of the shown characters from..to.
    int get_chars_width(int from, int to) const;
    int get_border_width() const;
    int get_border_height() const;
    WidgetSpinBox *get_spinbox() const;
    void step_spinbox(int step);
    void update_attaches();
    void arrange_attaches();
    void update_scrolling();
    void update_cursor_at(int x);
    void update_buttons_left(int x, int y);
    void update_wheel();
    int key_move(unsigned int key, int shift);
    void key_command(unsigned int key, int ctrl);
    int takes_edit(unsigned int key, int ctrl) const;
    void key_edit(unsigned int key, int ctrl);
    void key_change(unsigned int key, int ctrl);
    // Inserts the code at the cursor when the capacity and the validator allow.
    void insert_char(unsigned int code);
    void remove_char(int index);
    void copy_selection();
    void rebuild_text();
    void render_background(float fade);
    void render_selection(float fade);
    // Draws the visible characters; the x where the text ends.
    int render_characters(float fade);
    void render_caret(float fade);
    void render_clip(int erase);

    String text;
    int editable = 1;
    int password = 0;
    int validator = 0;
    int background = 1;
    int text_origin = 0;
    // Entries of the code-point array, its terminator included.
    int capacity = 1;
    std::vector<unsigned int> characters{0};
    int cursor = 0;
    int cursor_x = 0;
    int selection = -1;
};
