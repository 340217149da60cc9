/*
 * Edits and draws text of several lines, each kept as a row of Unicode codes ending in 0, with the
 * joined UTF-8 text rebuilt from them after a change. At least one line always remains, and the
 * selection is the span between a fixed anchor and the moving cursor. Mouse and keys move the
 * cursor or change the lines; a key is offered to the accelerators, then to cursor movement,
 * copying and editing in that order. Up and Down may leave the cursor's column beyond a shorter
 * line's end, so code that indexes with it trims it first. Moves raise show_cursor, which the next
 * drawing answers and resets.
 */
#include "gui/WidgetEditText.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "gui/WidgetKeys.h"
#include "platform/App.h"

#include <algorithm>
#include <climits>

namespace {

// The band render () draws: everything.
constexpr int EDIT_TEXT_EVERYWHERE = 1000000;
constexpr int EDIT_TEXT_WHEEL_LINES = 3;
constexpr int EDIT_TEXT_PAGE_LINES = 8;
constexpr unsigned int EDIT_TEXT_ESC = 27;

// The characters that end a token; the terminating 0 too.
int editTextDelimiter(unsigned int code) {
    switch (code) {
    // Counting the terminator as a delimiter lets render_line() flush a line's last token without
    // a separate step after its loop.
    case 0:
    case ' ':
    case '\t':
    case ',':
    case '.':
    case '=':
    case ':':
    case ';':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '<':
    case '>':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '!':
    case '&':
    case '|':
    case '^':
    case '"':
    case '\'':
        return 1;
    default:
        return 0;
    }
}

// The red, green and blue of an escape's number; 0 for a number of no colour.
int editTextEscapeColor(int number, vec4 &color) {
    static const float colors[8][3] = {
        {0.278f, 0.278f, 0.278f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, 1.0f},       {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
    };
    // A refused number leaves the colour untouched. An accepted one picks its row by number - 30,
    // so 31 takes row 1, red, and the alpha passed in is kept.
    if (number < 30 || number > 37)
        return 0;
    const float *rgb = colors[number - 30];
    color = vec4(rgb[0], rgb[1], rgb[2], color.w);
    return 1;
}

int editTextKeyHeld(int key) {
    App *app = App::get();
    return app && app->getKeyState(key);
}

} // namespace

WidgetEditText::WidgetEditText(Gui *gui, const char *str) : Widget(WIDGET_EDITTEXT, gui) {
    setWidth(getFontSize() * 4);
    setHeight(getFontSize() * 4);
    // Even a null str brings the lines, cursor and selection to their starting state here, and
    // GUI_CHANGED is run.
    setText(str);
}

/* The text.
 */

void WidgetEditText::rebuild_text() {
    std::string joined;
    for (size_t i = 0; i < lines.size(); i++) {
        // The break goes between lines and not after the last, so "a" and "b" become "a\nb", which
        // setText() splits back into the same two lines.
        if (i > 0)
            joined += '\n';
        joined += String::unicodeToUtf8(lines[i].data()).get();
    }
    text = joined.c_str();
}

// The line becomes the text without its line breaks.
void WidgetEditText::set_line(int line, const char *str) {
    // The line must exist, which the caller checks. Cursor, selection and joined text are left to
    // the caller as well.
    Line &codes = lines[size_t(line)];
    codes.clear();
    for (const char *s = str ? str : ""; *s;) {
        unsigned int code = 0;
        s += String::utf8ToUnicode(s, code);
        if (code != '\r' && code != '\n' && code != 0)
            codes.push_back(code);
    }
    codes.push_back(0);
}

void WidgetEditText::setText(const char *str) {
    // Line{0} is a line holding just its terminator, so new codes go in before end() - 1. A break
    // at the end of str leaves an empty last line.
    lines.assign(1, Line{0});
    for (const char *s = str ? str : ""; *s;) {
        unsigned int code = 0;
        s += String::utf8ToUnicode(s, code);
        if (code == '\n')
            lines.push_back(Line{0});
        else if (code != '\r' && code != 0)
            lines.back().insert(lines.back().end() - 1, code);
    }
    clear_selection();
    show_cursor = 0;
    cursor_position = cursor_line = 0;
    // The joined text is replaced only once str has been read to its end, so str may point into
    // the old text.
    rebuild_text();
    runCallback(GUI_CHANGED);
}

StringStack<256> WidgetEditText::getLineText(int line) const {
    if (line < 0 || line >= int(lines.size()))
        return StringStack<256>();
    return String::unicodeToUtf8(lines[size_t(line)].data());
}

void WidgetEditText::setLineText(int line, const char *str) {
    if (line < 0 || line >= int(lines.size()))
        return;
    set_line(line, str);
    // A shortened line may end before the cursor or the anchor: a position of 10 on a line now 4
    // long becomes 4. An anchor of -1 stays -1. No GUI_CHANGED is run here.
    if (cursor_line == line)
        cursor_position = std::min(cursor_position, length(line));
    if (selection_line == line)
        selection_position = std::min(selection_position, length(line));
    rebuild_text();
}

int WidgetEditText::addLine(const char *str) {
    lines.push_back(Line{0});
    setLineText(int(lines.size()) - 1, str);
    return int(lines.size()) - 1;
}

void WidgetEditText::removeLine(int line) {
    if (line < 0 || line >= int(lines.size()))
        return;
    // The last remaining line is emptied instead of erased, since the cursor always needs a line
    // to stand on.
    if (lines.size() < 2)
        lines[0].assign(1, 0);
    else
        lines.erase(lines.begin() + line);
    const int last = int(lines.size()) - 1;
    cursor_line = std::min(cursor_line, last);
    cursor_position = std::min(cursor_position, length(cursor_line));
    selection_line = std::min(selection_line, last);
    selection_position = std::min(selection_position, length(selection_line));
    rebuild_text();
}

/* Cursor and selection.
 */

void WidgetEditText::setCursor(int position, int line) {
    cursor_line = std::clamp(line, 0, int(lines.size()) - 1);
    cursor_position = std::clamp(position, 0, length(cursor_line));
    clear_selection();
    show_cursor = 1;
}

void WidgetEditText::setSelection(int position, int line) {
    // The cursor is the other end of the selection. Call setCursor() first, as it clears what is
    // set here; a position of -1 or less means no selection.
    selection_line = std::clamp(line, 0, int(lines.size()) - 1);
    selection_position = position < -1 ? -1 : std::min(position, length(selection_line));
}

void WidgetEditText::clear_selection() {
    selection_position = -1;
    selection_line = 0;
}

int WidgetEditText::has_selection() const {
    // An anchor that coincides with the cursor counts as no selection, and the drag and Shift
    // handling rely on this to place it again.
    return selection_position != -1 &&
           (selection_position != cursor_position || selection_line != cursor_line);
}

void WidgetEditText::get_selection(int &first_position, int &first_line, int &last_position,
                                   int &last_line) const {
    int a = std::min(selection_position, length(selection_line));
    int b = std::min(cursor_position, length(cursor_line));
    first_line = selection_line;
    last_line = cursor_line;
    if (cursor_line < selection_line || (cursor_line == selection_line && b < a)) {
        std::swap(a, b);
        std::swap(first_line, last_line);
    }
    first_position = a;
    last_position = b;
}

StringStack<256> WidgetEditText::getSelectionText() const {
    if (!has_selection())
        return StringStack<256>();
    int p0, l0, p1, l1;
    get_selection(p0, l0, p1, l1);
    std::vector<unsigned int> codes;
    for (int line = l0; line <= l1; line++) {
        const Line &chars = lines[size_t(line)];
        // The first line is taken from p0 and the last up to, but without, p1; lines between are
        // taken whole. When both ends share a line, both limits apply to it.
        const int from = line == l0 ? p0 : 0, to = line == l1 ? p1 : length(line);
        if (line > l0)
            codes.push_back('\n');
        codes.insert(codes.end(), chars.begin() + from, chars.begin() + to);
    }
    codes.push_back(0);
    return String::unicodeToUtf8(codes.data());
}

void WidgetEditText::clearSelectionText() {
    if (!has_selection())
        return;
    int p0, l0, p1, l1;
    get_selection(p0, l0, p1, l1);
    Line &first = lines[size_t(l0)];
    const Line &last = lines[size_t(l1)];
    if (l0 == l1) {
        first.erase(first.begin() + p0, first.begin() + p1);
    } else {
        // The first line keeps its head and terminator and gets the last line's tail before that
        // terminator. "abcd", "xx", "wxyz" cut from 2 on the first to 1 on the last becomes
        // "abxyz". The tail must be copied before the erase below destroys the last line.
        first.erase(first.begin() + p0, first.end() - 1);
        first.insert(first.end() - 1, last.begin() + p1, last.end() - 1);
        lines.erase(lines.begin() + l0 + 1, lines.begin() + l1 + 1);
    }
    cursor_line = l0;
    cursor_position = p0;
    clear_selection();
    rebuild_text();
}

/* Token colours.
 */

void WidgetEditText::setTokenColor(const char *name, const vec4 &color) {
    // Names are matched against whole tokens, and render_line() splits at delimiters, so "a.b" is
    // drawn as two tokens with a dot between them.
    if (name)
        token_colors[name] = color;
}

void WidgetEditText::setTokensColor(const char *names, const vec4 &color) {
    if (names == nullptr)
        return;
    StringArray parts = String::split(names, ",");
    for (int i = 0; i < parts.size(); i++)
        setTokenColor(parts[i], color);
}

vec4 WidgetEditText::getTokenColor(const char *name) const {
    // Looking up with find() adds no entry for an unknown name. The fallback here is the Gui's
    // default colour, while drawing falls back to the running colour.
    auto found = name ? token_colors.find(name) : token_colors.end();
    if (found != token_colors.end())
        return found->second;
    return getGui() ? getGui()->getDefaultColor() : vec4(0.0f);
}

/* Columns: the advances of the characters before, a tab moving to the next multiple of its
 * own width (a tab of no width, as with a spacing that cancels the space, stays where it is).
 */

int WidgetEditText::get_line_height() const {
    // Never below 1, because the mouse and the drawing divide by it.
    return std::max(getFontSize(), 1);
}

int WidgetEditText::get_column_x(int line, int column) const {
    const Line &chars = lines[size_t(line)];
    const int tab = get_glyph_width('\t');
    long long x = 0;
    for (int i = 0; i < column && i < length(line); i++) {
        // With a tab of 32, an x of 40 moves to (40 / 32 + 1) * 32 = 64, and an x of exactly 64
        // moves on to 96. render_line() applies the same rule, and the two must agree for caret
        // and text to line up.
        if (chars[size_t(i)] == '\t')
            x = tab > 0 ? (x / tab + 1) * tab : x;
        else
            x += get_glyph_width(chars[size_t(i)]);
    }
    // The sum is kept in 64 bits and limited only here, so a very long line cannot overflow it.
    return int(std::clamp(x, (long long)INT_MIN, (long long)INT_MAX));
}

// The first of equally near columns wins.
int WidgetEditText::get_nearest_column(int line, int x) const {
    int best = 0;
    long long distance = LLONG_MAX;
    // The column after the last character is a candidate too. With columns at 0, 10 and 20, an x
    // of 15 gives column 1, and an x left of the line gives 0.
    for (int column = 0; column <= length(line); column++) {
        const long long d = std::llabs((long long)get_column_x(line, column) - x);
        if (d < distance) {
            distance = d;
            best = column;
        }
    }
    return best;
}

/* Layout: the widest line and the lines' height, at least the size set.
 */

void WidgetEditText::arrange() {
    int width = 0;
    for (const Line &line : lines) {
        int w = 0, h = 0;
        get_unicode_size(line.data(), w, h);
        width = std::max(width, w);
    }
    // Widened before multiplying, so many lines cannot overflow an int; the result is cut to
    // INT_MAX before the cast back.
    const long long height = (long long)get_line_height() * (long long)lines.size();
    resize(std::max(getRequestedWidth(), width),
           int(std::max<long long>(getRequestedHeight(), std::min<long long>(height, INT_MAX))));
}

void WidgetEditText::expand(int width, int height) {
    // Expanding can only enlarge the arranged size, and an overlapping widget is left as it is.
    if ((getFlags() & GUI_ALIGN_EXPAND) && !(getFlags() & GUI_ALIGN_OVERLAP))
        resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

/* The mouse. Grab 2: a left press inside the editor.
 */

void WidgetEditText::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    const int button = Gui::getMouseButton();
    if ((button & App::BUTTON_DCLICK) && x >= 0 && x < getArrangedWidth() && y >= 0 &&
        y < getArrangedHeight()) {
        // The double click is turned into a left press and the grab dropped, so the code below
        // starts afresh: it clears the selection and takes grab 2. That is why button and grab are
        // read again after this block.
        Gui::setMouseButton((button & ~App::BUTTON_DCLICK) | App::BUTTON_LEFT);
        runCallback(GUI_DOUBLE_CLICKED);
        Gui::setMouseGrab(0);
    }
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    const int grab = Gui::getMouseGrab();
    if (grab != 0 && left) {
        cursor_line = std::clamp(y / get_line_height(), 0, int(lines.size()) - 1);
        cursor_position = get_nearest_column(cursor_line, x);
        // The press cleared the selection, so the first held update puts the anchor at the cursor.
        // On later updates the cursor has moved before this test, which then finds a selection and
        // leaves the anchor in place.
        if (!has_selection()) {
            selection_position = cursor_position;
            selection_line = cursor_line;
        }
        show_cursor = 1;
    } else if (grab != 0) {
        if (grab == 2 && x >= 0 && x < getArrangedWidth() && y >= 0 && y < getArrangedHeight())
            runCallback(GUI_CLICKED);
        Gui::setMouseGrab(0);
    } else if (left) {
        clear_selection();
        Gui::setMouseGrab(2);
    }
    // The wheel is ignored while a press is held, including one begun in this same update.
    if (Gui::getMouseGrab() != 0)
        return;
    const int wheel = Gui::getMouseButton();
    if (wheel & (App::BUTTON_UP | App::BUTTON_DOWN)) {
        // The wheel moves the cursor by lines, and show_cursor makes the view follow. The column
        // stays as it is, and the bits are taken out so that the same turn is not used again.
        const int last = int(lines.size()) - 1;
        if (wheel & App::BUTTON_UP)
            cursor_line = std::max(cursor_line - EDIT_TEXT_WHEEL_LINES, 0);
        if (wheel & App::BUTTON_DOWN)
            cursor_line = std::min(cursor_line + EDIT_TEXT_WHEEL_LINES, last);
        Gui::setMouseButton(wheel & ~(App::BUTTON_UP | App::BUTTON_DOWN));
        clear_selection();
        show_cursor = 1;
    }
}

/* The keys.
 */

int WidgetEditText::getKeyActivity(unsigned int key) const {
    if (!isEnabled() || !isFocused())
        return Widget::getKeyActivity(key);
    // These have to be answered before the test below, which turns away the remaining named keys.
    if (key == App::KEY_BACKSPACE || key == App::KEY_RETURN || key == App::KEY_DELETE ||
        WidgetKeys::isCursor(key))
        return 1;
    if (WidgetKeys::isNamed(key))
        return 0;
    if (editTextKeyHeld(App::KEY_CTRL))
        return editTextKeyHeld('x') || editTextKeyHeld('c') || editTextKeyHeld('v');
    return !editTextKeyHeld(App::KEY_ALT);
}

void WidgetEditText::keyPress(unsigned int key) {
    App *app = App::get();
    if (!isEnabled() || !isFocused() || app == nullptr) {
        Widget::keyPress(key);
        return;
    }
    const int shift = app->getKeyState(App::KEY_SHIFT) != 0;
    const int ctrl = app->getKeyState(App::KEY_CTRL) != 0;
    const int alt = app->getKeyState(App::KEY_ALT) != 0;
    if (isCallbackAccel(key, ctrl, alt, shift)) {
        Widget::keyPress(key);
        return;
    }
    // A cursor key needs nothing more here; the empty branch leads to the common end, where the
    // selection is dropped unless Shift or Ctrl is held.
    if (key_move(key, shift)) {
    } else if (ctrl && (app->clearKeyState(App::KEY_INSERT) || app->clearKeyState('c'))) {
        if (has_selection())
            app->setClipboard(getSelectionText().get());
    } else if (editable && takes_edit(key, ctrl)) {
        key_edit(key, ctrl);
    }
    if (key != App::KEY_SHIFT && !ctrl && !shift)
        clear_selection();
    runCallback(GUI_KEY_PRESSED);
    Widget::keyPress(key);
}

// The cursor keys; with Shift a selection starts where the cursor was.
int WidgetEditText::key_move(unsigned int key, int shift) {
    const int last = int(lines.size()) - 1;
    if (!WidgetKeys::isCursor(key))
        return 0;
    // Set before the cursor moves, and only when nothing is selected, so that further moves with
    // Shift extend the same selection.
    if (shift && !has_selection()) {
        selection_position = cursor_position;
        selection_line = cursor_line;
    }
    switch (key) {
    case App::KEY_LEFT:
        cursor_position = std::min(cursor_position, length(cursor_line));
        if (cursor_position > 0) {
            cursor_position--;
        } else if (cursor_line > 0) {
            cursor_line--;
            cursor_position = length(cursor_line);
        }
        break;
    case App::KEY_RIGHT:
        // A column beyond the end counts as the end here, so Right goes on to the next line's
        // start.
        if (cursor_position < length(cursor_line)) {
            cursor_position++;
        } else if (cursor_line < last) {
            cursor_line++;
            cursor_position = 0;
        }
        break;
    case App::KEY_HOME:
        cursor_position = 0;
        break;
    case App::KEY_END:
        cursor_position = length(cursor_line);
        break;
    default: {
        const int step = key == App::KEY_UP       ? -1
                         : key == App::KEY_DOWN   ? 1
                         : key == App::KEY_PGUP   ? -EDIT_TEXT_PAGE_LINES
                                                  : EDIT_TEXT_PAGE_LINES;
        cursor_line = std::clamp(cursor_line + step, 0, last);
        break;
    }
    }
    show_cursor = 1;
    return 1;
}

// Ctrl with a letter arrives as a control character: cutting and pasting are told by the
// letter's key being held.
int WidgetEditText::takes_edit(unsigned int key, int ctrl) const {
    // Whether the text may be edited is checked by keyPress() before this is asked.
    return key == App::KEY_DELETE || key == App::KEY_BACKSPACE || key == App::KEY_RETURN ||
           key == App::KEY_TAB || WidgetKeys::isTyped(key) ||
           (ctrl && (editTextKeyHeld('x') || editTextKeyHeld('v')));
}

void WidgetEditText::insert(unsigned int code) {
    // The position must already lie within the line; key_edit() trims it before anything is
    // inserted. The joined text is not rebuilt here.
    Line &line = lines[size_t(cursor_line)];
    line.insert(line.begin() + cursor_position++, code);
}

// The rest of the line after the cursor becomes the next line, after the line's leading
// blanks and tabs when asked.
void WidgetEditText::split_line(int keep_indent) {
    Line &line = lines[size_t(cursor_line)];
    Line next;
    if (keep_indent) {
        // The terminator is neither blank nor tab, so it stops the loop on a line of nothing else.
        for (size_t i = 0; line[i] == ' ' || line[i] == '\t'; i++)
            next.push_back(line[i]);
    }
    const int indent = int(next.size());
    // The terminator is copied along with the rest, and the erase below spares the old one, so
    // both lines end in 0. With the indent kept, "  ab|cd" becomes "  ab" and "  cd" with the
    // cursor at 2.
    next.insert(next.end(), line.begin() + cursor_position, line.end());
    line.erase(line.begin() + cursor_position, line.end() - 1);
    // This may move the lines in memory, so the reference taken above must not be used after it.
    lines.insert(lines.begin() + cursor_line + 1, std::move(next));
    cursor_line++;
    cursor_position = indent;
}

void WidgetEditText::paste(const char *str) {
    for (const char *s = str ? str : ""; *s;) {
        unsigned int code = 0;
        s += String::utf8ToUnicode(s, code);
        // No indent is added, since pasted lines bring their own. Pasting "a\nb" into "x|y" gives
        // "xa" and "by", with the cursor after the b.
        if (code == '\n')
            split_line(0);
        else if (code != '\r' && code != 0)
            insert(code);
    }
}

// A selection is replaced: it goes first (to the clipboard when cut), and a deleting key is
// then used up.
void WidgetEditText::key_edit(unsigned int key, int ctrl) {
    App *app = App::get();
    int used = 0;
    if (has_selection()) {
        // The clipboard has to be filled before the selection is removed below.
        if (ctrl && app->clearKeyState('x'))
            app->setClipboard(getSelectionText().get());
        clearSelectionText();
        used = key == App::KEY_DELETE || key == App::KEY_BACKSPACE;
        show_cursor = 1;
    }
    // An untrimmed column would put the iterators below beyond the line. The line and the last
    // index are taken only now, because removing a selection can erase lines.
    cursor_position = std::min(cursor_position, length(cursor_line));
    Line &line = lines[size_t(cursor_line)];
    const int last = int(lines.size()) - 1;
    if (used) {
    } else if (key == App::KEY_DELETE) {
        if (cursor_position < length(cursor_line)) {
            line.erase(line.begin() + cursor_position);
        } else if (cursor_line < last) {
            // Delete at a line's end joins the next line to it. The codes are copied without their
            // terminator before that line is erased.
            const Line &next = lines[size_t(cursor_line) + 1];
            line.insert(line.end() - 1, next.begin(), next.end() - 1);
            lines.erase(lines.begin() + cursor_line + 1);
        }
        show_cursor = 1;
    } else if (key == App::KEY_BACKSPACE) {
        if (cursor_position > 0) {
            line.erase(line.begin() + --cursor_position);
        } else if (cursor_line > 0) {
            Line &previous = lines[size_t(cursor_line) - 1];
            // The old length of the line above is where the cursor lands: joining "de" to "abc"
            // puts it at 3. It has to be read before the insert lengthens that line.
            const int joined = int(previous.size()) - 1;
            previous.insert(previous.end() - 1, line.begin(), line.end() - 1);
            lines.erase(lines.begin() + cursor_line);
            cursor_line--;
            cursor_position = joined;
        }
        show_cursor = 1;
    } else if (ctrl && app->clearKeyState('v')) {
        // Pasted breaks insert lines, which can leave the reference to the current line dangling;
        // nothing below uses it.
        paste(app->getClipboard());
        show_cursor = 1;
    } else if (key == App::KEY_RETURN) {
        split_line(1);
        show_cursor = 1;
    } else if (key == App::KEY_TAB) {
        // Taken here, so that the focus stays.
        app->clearKeyState(App::KEY_TAB);
        insert('\t');
        show_cursor = 1;
    } else if (WidgetKeys::isTyped(key)) {
        insert(key);
        show_cursor = 1;
    }
    clear_selection();
    // The text is rebuilt before the callback, so a handler reads the new one. GUI_CHANGED also
    // follows an edit key that changed nothing, such as Delete at the very end.
    rebuild_text();
    runCallback(GUI_CHANGED);
}

/* Drawing: the background, the selection, the lines of the band token by token, the caret,
 * and the request to show the cursor.
 */

void WidgetEditText::render() {
    render(-EDIT_TEXT_EVERYWHERE, -EDIT_TEXT_EVERYWHERE, EDIT_TEXT_EVERYWHERE,
           EDIT_TEXT_EVERYWHERE);
}

void WidgetEditText::render(int, int y0, int, int y1) {
    const int width = getArrangedWidth(), height = getArrangedHeight();
    const int h = get_line_height(), inset = get_text_inset();
    const float focus = get_focus_animation();
    const vec4 color = get_color(1);
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    if (background) {
        beginTriangles(get_skin_texture(Gui::SKIN_EDITOR));
        // The texture's left half is shown without focus and its right half with full focus, the
        // window sliding between them as the animation runs.
        renderQuad(0, 0, focus * 0.5f, 0.0f, width, height, focus * 0.5f + 0.5f, 1.0f, color);
        endTriangles();
    }
    if (has_selection())
        render_selection(width, h, focus);
    const vec4 text_color = get_font_color(focus, 1);
    vec4 running = text_color;
    const int first = std::max(0, (y0 - h) / h);
    const int end = std::min((y1 + h) / h, int(lines.size()));
    // The running colour is passed by reference, so an escape's colour carries over to the
    // following lines until another changes it.
    for (int line = first; line < end; line++)
        render_line(line, line * h, running, text_color);
    // Trimmed in a copy, so drawing the caret does not lose the column that Up and Down keep.
    const int column = std::min(cursor_position, length(cursor_line));
    // The upper limit is kept at 0 or more, because std::clamp requires its limits in order even
    // when the widget is narrower than half an inset.
    const int cx = std::clamp(get_column_x(cursor_line, column) - inset / 2, 0,
                              std::max(width - inset / 2, 0));
    const int cy = cursor_line * h;
    if (isEnabled() && isFocused() && editable) {
        vec4 caret = text_color;
        // The alpha is multiplied by 0 or 1 in turn, so the caret blinks: a time of 0.4 gives 1
        // and shows it, 0.7 gives 2 % 2 = 0 and hides it.
        caret.w *= float(int(3.0f * getGui()->getTime()) % 2);
        static const unsigned int bar[2] = {'|', 0};
        render_unicode(cx + (inset - get_glyph_width('|')) / 2, cy, caret, bar);
    }
    // The corners of a box around the caret are requested, an inset to each side and one line
    // high. The flag is then reset, so the view is not pulled back to the cursor at each drawing.
    if (show_cursor) {
        showPosition(this, cx - inset, cy, 1, 1);
        showPosition(this, cx + inset, cy, 1, 1);
        showPosition(this, cx - inset, cy + h, 1, 1);
        showPosition(this, cx + inset, cy + h, 1, 1);
        show_cursor = 0;
    }
    popTransform();
    Widget::render();
}

// The ends, kept inside their lines, stay so.
void WidgetEditText::render_selection(int width, int h, float focus) {
    cursor_position = std::min(cursor_position, length(cursor_line));
    selection_position = std::min(selection_position, length(selection_line));
    if (!has_selection())
        return;
    int p0, l0, p1, l1;
    get_selection(p0, l0, p1, l1);
    const vec4 color = get_button_color(focus, 1);
    beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
    if (l0 == l1) {
        renderQuad(get_column_x(l0, p0), l0 * h, 0.0f, 0.0f, get_column_x(l0, p1), (l0 + 1) * h,
                   0.5f, 1.0f, color);
    } else {
        // A selection starting at the end of a line that has text marks nothing there, as the quad
        // begins and ends at the width. An empty line is marked across its whole width.
        const int start = p0 > 0 && p0 == length(l0) ? width : get_column_x(l0, p0);
        renderQuad(start, l0 * h, 0.0f, 0.0f, width, (l0 + 1) * h, 0.5f, 1.0f, color);
        for (int line = l0 + 1; line < l1; line++)
            renderQuad(0, line * h, 0.0f, 0.0f, width, (line + 1) * h, 0.5f, 1.0f, color);
        // A last line selected to its end is marked to the full width. Otherwise the texture is
        // cut in proportion: a right edge of 50 in a width of 200 gives 0.125, the same scale as
        // the full rows.
        const int right = p1 == length(l1) ? width : get_column_x(l1, p1);
        const float s1 = width > 0 ? float(right) * 0.5f / float(width) : 0.0f;
        renderQuad(0, l1 * h, 0.0f, 0.0f, right, (l1 + 1) * h, s1, 1.0f, color);
    }
    endTriangles();
}

/* One line, character by character with its terminating 0: delimiters flush the token before
 * them and draw alone; an escape flushes too and changes the running colour; other characters
 * gather into the token, drawn in its own colour when it has one.
 */
void WidgetEditText::render_line(int line, int y, vec4 &running, const vec4 &text_color) {
    const Line &chars = lines[size_t(line)];
    const int tab = get_glyph_width('\t');
    std::vector<unsigned int> token;
    std::string name;
    long long x = 0;
    auto flush = [&]() {
        if (token.empty())
            return;
        // The name must be looked up before it is cleared below, and the token needs its
        // terminator before it can be drawn or measured.
        auto found = token_colors.find(name);
        token.push_back(0);
        int w = 0, h = 0;
        render_unicode(int(x), y, found != token_colors.end() ? found->second : running,
                       token.data());
        get_unicode_size(token.data(), w, h);
        x += w;
        token.clear();
        name.clear();
    };
    for (size_t i = 0; i < chars.size(); i++) {
        const unsigned int code = chars[i];
        if (editTextDelimiter(code)) {
            flush();
            const unsigned int alone[2] = {code, 0};
            // The terminator gets here as well, to flush the last token, but is not drawn.
            if (code != 0)
                render_unicode(int(x), y, running, alone);
            if (code == '\t')
                x = tab > 0 ? (x / tab + 1) * tab : x;
            else
                x += get_glyph_width(code);
        } else if (code == EDIT_TEXT_ESC && i + 1 < chars.size() && chars[i + 1] == '[') {
            flush();
            long long number = 0;
            // Starts after the escape character and the '[', and stops before the terminator. The
            // number is held at INT_MAX, so a long run of digits cannot overflow.
            for (i += 2; i < chars.size() - 1 && chars[i] >= '0' && chars[i] <= '9'; i++)
                number = std::min(number * 10 + (chars[i] - '0'), (long long)INT_MAX);
            // Only the first number counts: in an escape reading "[31;1m" it is 31, and the rest
            // up to the 'm' is passed over. The outer loop's own step then moves beyond the 'm'.
            while (i < chars.size() - 1 && chars[i] != 'm')
                i++;
            // Zero, or no digits at all, returns to the text's own colour; an unknown number is
            // logged and leaves the running colour as it was.
            if (number == 0)
                running = text_color;
            else if (!editTextEscapeColor(int(number), running))
                Log::error("WidgetEditText::render(): unknown color code %d\n", int(number));
            // The terminating 0 is still to come: the escape ends at the line's last character.
            if (i == chars.size() - 1)
                i--;
        } else {
            // The codes are kept for drawing and the bytes in name for the colour lookup; both are
            // emptied together by flush().
            token.push_back(code);
            name += char(code & 0xff);
        }
    }
}
