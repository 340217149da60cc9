/*
 * Keeps printed text as lines already broken to the column's width and draws the part that the
 * scroll bar points at. Text from the main thread is laid out at once, while other threads only
 * fill a queue that update empties. The fields active and time drive the rest: toggle, setActivity
 * and setLock change active and restart time, arrange turns both into the panel's position, and
 * keep_focus moves the keyboard focus to match. Typed keys go to the edit line, the history or the
 * completion while the console is open, and to the key bindings otherwise.
 */
#include "engine/WidgetConsole.h"

#include "corelib/ConsoleVariable.h"
#include "engine/Console.h"
#include "gui/Gui.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

ConsoleVariable<int> console_key("console_key", "console toggle key", 1, 96, 0, 255);

constexpr const char *CONSOLE_COLORS[5] = {"#000000aa", "#baddedff", "#ffa000ff", "#ff0000ff",
                                           "#baddedff"};

// Seconds that the console takes to slide down and up; a toggle within them is swallowed.
constexpr float CONSOLE_OPEN_TIME = 0.1f;
constexpr float CONSOLE_CLOSE_TIME = 0.2f;

constexpr unsigned int CONSOLE_ESCAPE = 27;

int consoleBreaksAfter(unsigned int code) {
    return code == ' ' || code == '\t' || code == ',';
}

} // namespace

WidgetConsole::WidgetConsole(Gui *gui, const char *font, int size)
    : Widget(WIDGET_UNKNOWN, gui), main_box(gui), text_column(gui), scroll_column(gui),
      scroll(gui, 1, 1), prompt_box(gui), prompt_row(gui), prompt(gui, "Velorin~#"), edit_line(gui),
      main_thread(std::this_thread::get_id()) {
    for (int i = 0; i < 5; i++)
        setColor(i, Gui::getColor(CONSOLE_COLORS[i]));
    // Line widths are measured in this widget's font, while the prompt and the edit line are drawn
    // by their own widgets, so all three need the same one.
    for (Widget *widget : {static_cast<Widget *>(this), static_cast<Widget *>(&prompt),
                           static_cast<Widget *>(&edit_line)}) {
        widget->setFont(font);
        widget->setFontSize(size);
    }
    scroll.setOrientation(GUI_VERTICAL);
    scroll.setStepSize(1);
    edit_line.setBackground(0);
    edit_line.setWidth(0);

    main_box.setFlags(GUI_ALIGN_EXPAND);
    main_box.addChild(&text_column, GUI_ALIGN_EXPAND);
    main_box.addChild(&scroll_column, GUI_ALIGN_RIGHT);
    scroll_column.addChild(&scroll, GUI_ALIGN_EXPAND);
    text_column.addChild(&prompt_box, GUI_ALIGN_BOTTOM);
    prompt_box.addChild(&prompt_row, GUI_ALIGN_EXPAND);
    prompt_row.addChild(&prompt, GUI_ALIGN_LEFT);
    prompt_row.addChild(&edit_line, GUI_ALIGN_EXPAND);
    // The boxes lie inside the console: they are enabled, raised and modal with it.
    main_box.setParent(this);
    // Gives the store its first, empty line before arrange counts the lines.
    clearLines();
    // The lines handed over at once break at the width of the GUI as it is now.
    arrange();
}

WidgetConsole::~WidgetConsole() {
    // main_box is a member and is destroyed with this object, so it is only detached here.
    detach(&main_box);
}

/* The line store.
 */

void WidgetConsole::addLine(const char *text, int color) {
    // The slot is later used as an index into colors without another check, so a bad one becomes
    // the text colour here.
    if (color < COLOR_BACKGROUND || color > COLOR_TEXT)
        color = COLOR_TEXT;
    if (std::this_thread::get_id() != main_thread) {
        SpinLockGuard guard(printed_lock);
        printed.push_back({text ? text : "", color});
        return;
    }
    // Text that other threads queued earlier goes in first, so it stays ahead of this line.
    flush_printed();
    append(text ? text : "", color);
    arrange();
    scroll_to_bottom();
}

void WidgetConsole::flush_printed() {
    std::vector<Printed> waiting;
    {
        SpinLockGuard guard(printed_lock);
        // The lock is held for the swap only; measuring and breaking the text happens after it, so
        // printing threads wait briefly.
        waiting.swap(printed);
    }
    if (waiting.empty())
        return;
    for (const Printed &line : waiting)
        append(line.text.c_str(), line.color);
    arrange();
    scroll_to_bottom();
}

void WidgetConsole::scroll_to_bottom() {
    // With 100 lines and 30 visible the first line shown is 70, so the last one, 99, is at the
    // bottom. Callers run arrange first, which brings visible_lines and the scroll bar's size up
    // to date.
    scroll.setValue(getNumLines() - visible_lines);
}

// Continues the last line, which stays open until a line feed: "ab\ncd" adds "ab" to it and leaves
// "cd" as the new open line. A line has one colour, so text added later recolours what is already
// there.
void WidgetConsole::append(const char *text, int color) {
    lines.back().color = color;
    int escape = 0;
    while (*text) {
        unsigned int code;
        text += String::utf8ToUnicode(text, code);
        if (code == 0)
            continue;
        // Inside a sequence everything before the "m" is stored with width 0, line feeds and
        // carriage returns included.
        if (escape && code != 'm') {
            append_char(code, 0);
            continue;
        }
        escape = 0;
        if (code == '\r') {
            lines.back().chars.clear();
            lines.back().width = 0;
        } else if (code == '\n') {
            lines.push_back({{}, color, 0});
        } else if (code == CONSOLE_ESCAPE) {
            escape = 1;
            append_char(code, 0);
        } else {
            // A line is broken only when it holds a character: an empty line that is already
            // too wide stays so, or a column narrower than any character would never end.
            while (!lines.back().chars.empty() && lines.back().width > getTextWidth())
                break_line();
            append_char(code, get_glyph_width(code));
        }
    }
}

void WidgetConsole::append_char(unsigned int code, int width) {
    lines.back().chars.push_back(code);
    lines.back().width += width;
}

// After the last blank, tab or comma before the final character, else at the end.
void WidgetConsole::break_line() {
    Line &line = lines.back();
    size_t cut = line.chars.size();
    // The line must not be empty, or the unsigned size minus 1 would wrap around; the loop in
    // append sees to that.
    for (size_t i = line.chars.size() - 1; i-- > 0;) {
        if (consoleBreaksAfter(line.chars[i])) {
            cut = i + 1;
            break;
        }
    }
    Line next{std::vector<unsigned int>(line.chars.begin() + long(cut), line.chars.end()),
              line.color, 0};
    line.chars.resize(cut);
    line.width = measure(line.chars);
    next.width = measure(next.chars);
    // Comes last, because growing the vector may move its elements and leave the reference line
    // dangling.
    lines.push_back(std::move(next));
}

// Follows the same sequence rule as append, so a width measured again agrees with one summed up
// character by character.
int WidgetConsole::measure(const std::vector<unsigned int> &chars) const {
    int width = 0, escape = 0;
    for (unsigned int code : chars) {
        if (code == CONSOLE_ESCAPE)
            escape = 1;
        else if (escape && code != 'm')
            continue;
        else
            escape = 0;
        if (!escape)
            width += get_glyph_width(code);
    }
    return width;
}

// One empty line always remains, because append and break_line work on lines.back() without asking
// whether there is one.
void WidgetConsole::clearLines() {
    lines.assign(1, {{}, COLOR_TEXT, 0});
    visible_lines = 0;
    scroll.setObjectSize(1);
    scroll.setValue(0);
}

int WidgetConsole::getNumLines() const {
    return int(lines.size());
}

std::string WidgetConsole::getLineText(int num) const {
    if (num < 0 || num >= int(lines.size()))
        return std::string();
    // A copy, so that the terminator does not end up in the stored line.
    std::vector<unsigned int> chars = lines[size_t(num)].chars;
    chars.push_back(0);
    return String::unicodeToUtf8(chars.data()).get();
}

int WidgetConsole::getLineColor(int num) const {
    return num >= 0 && num < int(lines.size()) ? lines[size_t(num)].color : -1;
}

/* Settings.
 */

void WidgetConsole::addHistory(const char *line) {
    history.append(String(line ? line : ""));
    // One past the newest entry, so the next UP shows the line just added.
    history_position = history.size();
}

const char *WidgetConsole::getHistory(int num) const {
    return num >= 0 && num < history.size() ? history[num].get() : "";
}

void WidgetConsole::setColor(int color, const vec4 &value) {
    if (color < COLOR_BACKGROUND || color > COLOR_TEXT)
        return;
    colors[color] = value;
    if (color == COLOR_TEXT) {
        setFontColor(value);
        prompt.setFontColor(value);
        edit_line.setFontColor(value);
    }
}

const vec4 &WidgetConsole::getColor(int color) const {
    return colors[std::clamp(color, int(COLOR_BACKGROUND), int(COLOR_TEXT))];
}

// Any value but 0 also closes an open console, which then slides up as usual; keep_focus gives the
// focus back afterwards.
void WidgetConsole::setLock(int value) {
    lock = value;
    if (lock && active) {
        active = 0;
        time = 0.0f;
    }
}

// Ignores the lock and the waiting times that toggle applies. A call that changes nothing does not
// restart the slide.
void WidgetConsole::setActivity(int value) {
    if (value && !active) {
        time = 0.0f;
        active = 1;
        setPermanentFocus();
        edit_line.setFocus();
    } else if (!value && active) {
        active = 0;
        time = 0.0f;
    }
}

/* The frame.
 */

int WidgetConsole::isChild(const Widget *widget) const {
    // main_box has this widget as its parent but was not added as a child, so it is asked
    // separately.
    return widget && (widget == this || main_box.isChild(widget));
}

void WidgetConsole::expose(float time) {
    // The parameter hides the member time, which is left alone here.
    main_box.expose(time);
    Widget::expose(time);
}

void WidgetConsole::update(float ifps) {
    // Advanced first, so that toggle and keep_focus judge by the time including this frame.
    time += ifps;
    main_box.update(ifps);
    flush_printed();
    toggle();
    if (active)
        raise(this);
    keep_focus();
}

void WidgetConsole::toggle() {
    Gui *gui = getGui();
    App *app = App::get();
    int key = *console_key.get();
    if (app == nullptr || gui->getMouseButton() || gui->getMouseGrab() || !app->getKeyState(key))
        return;
    int modifiers = app->getKeyState(App::KEY_CTRL) && app->getKeyState(App::KEY_ALT);
    if (!active && !(lock == 0 || (lock == 1 && modifiers)))
        return;
    // Cleared even when the press comes too soon, so one press is acted on once and not again in
    // the next update while the key is held.
    app->clearKeyState(key);
    if (!active && lock == 1) {
        app->clearKeyState(App::KEY_CTRL);
        app->clearKeyState(App::KEY_ALT);
    }
    // The wait before closing is the longer one, 0.2 s. The member time starts at 0.4, above both
    // limits, so a press right after creation already works.
    if (active && time > CONSOLE_CLOSE_TIME) {
        active = 0;
        time = 0.0f;
    } else if (!active && time > CONSOLE_OPEN_TIME) {
        active = 1;
        time = 0.0f;
    }
}

// A closed console gives the focus back once it is out of sight; an open one takes it back
// from any widget outside it.
void WidgetConsole::keep_focus() {
    Gui *gui = getGui();
    if (gui->getPermanentFocus() == this && !active && time > CONSOLE_CLOSE_TIME) {
        Widget *focus = gui->getFocus();
        // The inner widget lets go of the focus before the console gives up its permanent one, so
        // no hidden edit line goes on taking input.
        if (focus && focus != this && isChild(focus))
            focus->removeFocus();
        removeFocus();
    } else if (gui->getPermanentFocus() != this && active && !isChild(gui->getFocus())) {
        setPermanentFocus();
        edit_line.setFocus();
    }
}

void WidgetConsole::updateMouse(int x, int y) {
    store_mouse(x, y);
    // The wheel scrolls the lines wherever the pointer is, because the scroll bar gets the focus
    // first.
    if (active && (Gui::getMouseButton() & (App::BUTTON_UP | App::BUTTON_DOWN)))
        scroll.setFocus();
    main_box.updateMouse(x - main_box.getPositionX(), y - main_box.getPositionY());
}

int WidgetConsole::getKeyActivity(unsigned int) const {
    // The key does not matter: an open console claims them all, a closed one none.
    return active;
}

void WidgetConsole::arrange() {
    Gui *gui = getGui();
    // The boxes are arranged first, since the prompt's height is needed for the rest, and then
    // stretched to the final size.
    main_box.arrange();
    int prompt_height = prompt_box.getHeight();
    int text_height = gui->getHeight() - prompt_height;
    int font_size = std::max(getFontSize(), 1);
    // A GUI 820 high with a prompt of 20 and a font of 16 gives 800 * 3 / 4 / 16 = 37, plus 1
    // makes 38 lines, and a console 38 * 16 + 20 = 628 high. The font size is at least 1 here, so
    // the division cannot be by zero.
    visible_lines = text_height * 3 / 4 / font_size + 1;
    int height = font_size * visible_lines + prompt_height;
    setWidth(gui->getWidth());
    setHeight(height);
    main_box.expand(gui->getWidth(), height);
    scroll.setObjectSize(getNumLines());
    scroll.setFrameSize(visible_lines);

    setPosition(0, slide(height));
}

// Down in 0.1 s and up in 0.2 s, fast at first and slowing to a stop.
int WidgetConsole::slide(int height) const {
    double h = height, t = time;
    // A console 628 high stands at -628 when opening starts, at -314 after 0.025 s and at 0 from
    // 0.1 s on. Closing, it reaches -314 after 0.15 s and -628 at 0.2 s. The time limit also keeps
    // the square root below from getting a negative number.
    if (active)
        return time >= CONSOLE_OPEN_TIME ? 0 : int(std::sqrt(t * 10.0) * h - h);
    return time >= CONSOLE_CLOSE_TIME ? -height : int(-(1.0 - std::sqrt(1.0 - t * 5.0)) * h);
}

void WidgetConsole::render() {
    // Entirely above the screen, so there is nothing to draw.
    if (getPositionY() + getHeight() <= 0)
        return;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(nullptr);
    renderQuad(0, 0, getWidth(), getHeight(), colors[COLOR_BACKGROUND]);
    endTriangles();
    int x = main_box.getPositionX() + text_column.getPositionX();
    int font_size = getFontSize();
    int first = scroll.getValue();
    for (int i = 0; i < visible_lines && first + i < int(lines.size()); i++) {
        const Line &line = lines[size_t(first + i)];
        // The buffer is a member, so its memory is reused from line to line. Append stores no
        // zero, so the terminator pushed next is the only one and the whole line is drawn.
        drawn.assign(line.chars.begin(), line.chars.end());
        drawn.push_back(0);
        render_unicode(x, i * font_size, colors[line.color], drawn.data());
    }
    main_box.render();
    popTransform();
    Widget::render();
}

/* Keys.
 */

void WidgetConsole::keyPress(unsigned int key) {
    if (!active || getGui()->getPermanentFocus() != this) {
        run_binding(key);
        return;
    }
    edit_line.setFocus();
    switch (key) {
    case App::KEY_RETURN:
        enter();
        break;
    case App::KEY_TAB:
        complete();
        break;
    case App::KEY_PGUP:
        scroll.setValue(scroll.getValue() - visible_lines);
        break;
    case App::KEY_PGDOWN:
        scroll.setValue(scroll.getValue() + visible_lines);
        break;
    case App::KEY_UP:
        browse_history(-1);
        break;
    case App::KEY_DOWN:
        browse_history(1);
        break;
    default:
        main_box.keyPress(key);
        // Other keys may change the text, so the matches found for the old text are dropped.
        forget_completion();
        break;
    }
}

// A key that no other widget claims runs its binding, unless a widget outside the console
// holds the permanent focus (a dialog or a text field elsewhere).
void WidgetConsole::run_binding(unsigned int key) {
    Gui *gui = getGui();
    Widget *permanent = gui->getPermanentFocus();
    if (gui->getKeyActivity(key) || (permanent && permanent != this && !permanent->isChild(this)))
        return;
    if (Console *console = engine_globals.console)
        console->run_binding(int(key));
}

void WidgetConsole::enter() {
    String line = edit_line.getText();
    if (line.empty())
        return;
    // Only a repeat of the newest entry is left out: "a", "a" is kept once, "a", "b", "a" three
    // times.
    if (history.size() == 0 || strcmp(history.last()->get(), line.get()) != 0)
        history.append(line);
    history_position = history.size();
    if (Console *console = engine_globals.console)
        console->run(line.get());
    edit_line.setText("");
    forget_completion();
}

// A position equal to the size stands for the empty line after the newest entry. With 3 entries,
// UP goes from 3 to 2 and then 1, DOWN back to 2 and then to 3, which empties the edit line. UP at
// 0 changes nothing.
void WidgetConsole::browse_history(int step) {
    forget_completion();
    if (step < 0) {
        if (history_position <= 0)
            return;
        history_position = std::min(history_position, history.size()) - 1;
        edit_line.setText(history[history_position].get());
    } else if (history_position < history.size() - 1) {
        edit_line.setText(history[++history_position].get());
    } else {
        history_position = history.size();
        edit_line.setText("");
    }
}

void WidgetConsole::complete() {
    String text = edit_line.getText();
    // Entry 0 is the text as typed and the matches start at 1, so more than 2 entries mean at
    // least two matches. While the edit line still shows the current match, TAB moves to the next
    // and wraps to 1; any other text starts a new search.
    if (candidates.size() > 2 && strcmp(text.get(), candidates[completion].get()) == 0) {
        show_candidate(completion + 1 < candidates.size() ? completion + 1 : 1);
        return;
    }
    const char *word = text.get();
    for (const char *s = word; *s; s++) {
        if (*s == ' ' || *s == '\t')
            word = s + 1;
    }
    if (*word == '\0')
        return;
    Console *console = engine_globals.console;
    if (console == nullptr)
        return;
    int length = int(strlen(word));
    candidates.clear();
    candidates.append(text);
    console->message("%s %s\n", getPrompt(), text.get());
    Vector<String> names;
    console->complete(word, length, names);
    // Only the missing end is added: for "set con" the word is "con", its length 3, and the name
    // "console_key" gives "set console_key". This relies on each name starting with the word.
    for (int i = 0; i < names.size(); i++)
        candidates.append(text + (names[i].get() + length));
    // A single match is final, so it is put in without a selection and the next TAB searches
    // afresh.
    if (candidates.size() == 2) {
        edit_line.setText(candidates[1].get());
        forget_completion();
    } else if (candidates.size() > 2) {
        show_candidate(1);
    } else {
        forget_completion();
    }
}

// The candidate in the edit line, with the part it adds to the typed text selected.
void WidgetConsole::show_candidate(int num) {
    completion = num;
    edit_line.setText(candidates[num].get());
    // Both positions count characters, not bytes, so text beyond ASCII is selected correctly.
    edit_line.setCursor(String::utf8strlen(candidates[0].get()));
    edit_line.setSelection(String::utf8strlen(candidates[num].get()));
}

void WidgetConsole::forget_completion() {
    completion = 0;
    candidates.clear();
}
