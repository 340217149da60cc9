/* WidgetConsole: the drop-down console on the engine's GUI, the console's on-screen view.
 *
 * A panel over the top of the screen that slides down in 0.1 s when opened and up in 0.2 s
 * when closed. It shows the lines printed through the console's channels, each in its colour
 * slot, over a translucent background, with a scroll bar and a prompt whose edit line keeps a
 * history (UP, DOWN) and completes names (TAB cycles through the matches). While open it has
 * the keyboard; while closed it turns typed keys into the console's key bindings, unless
 * another widget takes the key or holds the permanent focus. The key of the console variable
 * console_key opens and closes it: lock 0 lets it open, lock 1 only with CTRL and ALT held, any
 * other lock never; a press too soon after the last change (0.1 s after a close, 0.2 s after
 * an open) is swallowed.
 *
 * Printed text breaks into lines at line feeds; a carriage return empties the current line; a
 * terminal colour sequence (ESC up to "m") takes no width; a sequence that decodes to 0 (an
 * overlong one) is left out, since it would end the line's text. A line wider than the text
 * column is broken after its last blank, tab or comma, else before the next character; a line
 * is broken only when it holds a character, so a column too narrow for anything still ends.
 *
 * Rules of use:
 * - Console::init creates it on the GUI in the console font and size and adds it as an
 *   overlapping child; the console deletes it, before the GUI goes.
 * - addLine may be called from any thread. On the thread that created the widget (the main
 *   thread) the text is laid out at once; from any other it waits in a queue under the lock
 *   word and is laid out by the next update. The lines, their widths in the font and the
 *   widgets are thus only ever touched on the main thread, and a line is never drawn
 *   half-added.
 * - Everything else runs on the main thread.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "engine/ConsoleView.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetScroll.h"
#include "math/Vec4.h"

#include <string>
#include <thread>
#include <vector>

class WidgetConsole : public Widget, public ConsoleView {
public:
    WidgetConsole(Gui *gui, const char *font, int size);
    ~WidgetConsole() override;

    // The console's view.
    void addLine(const char *text, int color) override;
    void clearLines() override;
    const char *getPrompt() const override { return prompt.getText(); }
    void setPrompt(const char *text) override { prompt.setText(text); }
    void addHistory(const char *line) override;
    int getNumHistory() const override { return history.size(); }
    const char *getHistory(int num) const override;
    void setColor(int color, const vec4 &value) override;
    const vec4 &getColor(int color) const;
    void setLock(int value) override;
    int getLock() const override { return lock; }
    void setActivity(int value) override;
    int getActivity() const override { return active; }

    // The text kept now, oldest first: each line's code points as UTF-8 and its colour slot.
    int getNumLines() const;
    std::string getLineText(int num) const;
    int getLineColor(int num) const;
    int getNumVisibleLines() const { return visible_lines; }
    int getFirstLine() const { return scroll.getValue(); }
    // The width that lines break at: the text column's.
    int getTextWidth() const { return text_column.getWidth(); }

    int isChild(const Widget *widget) const override;
    void expose(float time) override;
    void update(float ifps) override;
    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void arrange() override;
    using Widget::render;
    void render() override;

private:
    struct Line {
        std::vector<unsigned int> chars;
        int color;
        int width;
    };

    struct Printed {
        std::string text;
        int color;
    };

    // Adds text to the lines: main thread only.
    void append(const char *text, int color);
    void append_char(unsigned int code, int width);
    void break_line();
    int measure(const std::vector<unsigned int> &chars) const;
    // Lays out the lines that other threads printed.
    void flush_printed();
    void scroll_to_bottom();

    // The vertical position of a console of that height.
    int slide(int height) const;
    void toggle();
    void keep_focus();
    void run_binding(unsigned int key);
    void enter();
    void browse_history(int step);
    void complete();
    void show_candidate(int num);
    void forget_completion();

    WidgetHBox main_box;
    WidgetVBox text_column;
    WidgetHBox scroll_column;
    WidgetScroll scroll;
    WidgetVBox prompt_box;
    WidgetHBox prompt_row;
    WidgetLabel prompt;
    WidgetEditLine edit_line;

    std::vector<Line> lines;
    // Text printed by other threads, waiting for the next update.
    SpinLock printed_lock;
    std::vector<Printed> printed;
    std::thread::id main_thread;

    int lock = 0;
    float time = 0.4f;
    int active = 0;
    int visible_lines = 0;
    int history_position = 0;
    Vector<String> history;
    int completion = 0;
    Vector<String> candidates;
    vec4 colors[5];
    std::vector<unsigned int> drawn;
};
