/* WidgetEditText: the multi-line text editor.
 *
 * The text is kept as lines of code points (always at least one line) and, joined with "\n",
 * as UTF-8. The cursor and the selection anchor are (column, line) places; the selection runs
 * from the anchor to the cursor, an anchor column of -1 is none. Tabs advance to the next
 * multiple of the tab's own width; Return starts the new line with the indentation of the
 * one it splits; Tab types a tab instead of moving the focus; Backspace and Delete at a line's
 * ends join lines. Ctrl+C (or Ctrl+Insert) copies the selection, Ctrl+X cuts it and Ctrl+V
 * pastes, a "\n" of the clipboard breaking the line; a read-only editor still moves, selects
 * and copies. The mouse places the cursor at the nearest column and a drag selects; the wheel
 * moves the cursor three lines.
 *
 * Syntax colouring: a line is cut into tokens at 26 delimiters (blank, tab and the
 * punctuation , . = : ; ( ) [ ] { } < > + - * / % ! & | ^ " '); a token whose text has a
 * colour of its own (setTokenColor) draws in it, everything else in the running colour. ESC
 * [ n m switches the running colour (0 the text colour, 30 grey, 31 to 37 red, green, yellow,
 * blue, magenta, cyan, white), which lasts into the following lines of the draw. An escape
 * shows nothing but counts in the columns.
 *
 * Like the list box it sizes itself to its text (at least the size set, four font sizes by
 * default), draws the band a scroll box asks for and asks the scroll box to show the cursor
 * after it moved. Lines are a font size high, at least 1 pixel. Edits by keys raise GUI_CHANGED
 * and GUI_KEY_PRESSED; a click GUI_CLICKED, a double click GUI_DOUBLE_CLICKED.
 *
 * Rules of use: line numbers and columns passed in are kept inside the text. Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Widget.h"

#include <string>
#include <unordered_map>
#include <vector>

class WidgetEditText : public Widget {
public:
    explicit WidgetEditText(Gui *gui, const char *str = nullptr);

    void setEditable(int value) { editable = value; }
    int isEditable() const { return editable; }
    void setBackground(int value) { background = value; }
    int getBackground() const { return background; }

    // Carriage returns are left out, a line feed starts a line; the cursor goes to the start
    // and nothing is selected; raises GUI_CHANGED.
    void setText(const char *str);
    const char *getText() const { return text.get(); }
    int getNumLines() const { return int(lines.size()); }
    // Empty for a line that does not exist.
    StringStack<256> getLineText(int line) const;
    // Line breaks are left out; the cursor and the anchor stay inside the line. No event.
    void setLineText(int line, const char *str);
    // Returns the new line's number.
    int addLine(const char *str = nullptr);
    // The only line is emptied instead. No event.
    void removeLine(int line);

    // Clears the selection and asks to show the cursor.
    void setCursor(int position, int line);
    int getCursorPosition() const { return cursor_position; }
    int getCursorLine() const { return cursor_line; }
    // The anchor; a position of -1 is no selection.
    void setSelection(int position, int line);
    int getSelectionPosition() const { return selection_position; }
    int getSelectionLine() const { return selection_line; }
    // The selected text, its lines joined with "\n"; empty without a selection.
    StringStack<256> getSelectionText() const;
    // Removes the selected text and puts the cursor where it began. No event.
    void clearSelectionText();

    void setTokenColor(const char *name, const vec4 &color);
    // Every name of the comma-separated list.
    void setTokensColor(const char *names, const vec4 &color);
    // The Gui's default colour for a token without one.
    vec4 getTokenColor(const char *name) const;

    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void arrange() override;
    void expand(int width, int height) override;
    void render() override;
    void render(int x0, int y0, int x1, int y1) override;

private:
    // A line's code points, terminated by a 0 that does not count in its length.
    using Line = std::vector<unsigned int>;

    int length(int line) const { return int(lines[size_t(line)].size()) - 1; }
    int get_line_height() const;
    // The x of a column of a line by the advances and the tab stops.
    int get_column_x(int line, int column) const;
    int get_nearest_column(int line, int x) const;
    int has_selection() const;
    // The selection's two ends, the earlier first, each inside its line.
    void get_selection(int &first_position, int &first_line, int &last_position,
                       int &last_line) const;
    void clear_selection();
    void rebuild_text();
    void set_line(int line, const char *str);
    void insert(unsigned int code);
    void split_line(int keep_indent);

    int key_move(unsigned int key, int shift);
    int takes_edit(unsigned int key, int ctrl) const;
    void key_edit(unsigned int key, int ctrl);
    void paste(const char *str);

    void render_selection(int width, int h, float focus);
    void render_line(int line, int y, vec4 &running, const vec4 &text_color);

    String text;
    int editable = 1;
    int background = 1;
    std::unordered_map<std::string, vec4> token_colors;
    std::vector<Line> lines;
    int show_cursor = 0;
    int cursor_position = 0;
    int cursor_line = 0;
    int selection_position = -1;
    int selection_line = 0;
};
