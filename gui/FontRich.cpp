#include "gui/FontRich.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "gui/Font.h"
#include "gui/FontText.h"
#include "gui/Gui.h"
#include "platform/Ffp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Room in each parsing stack before it grows.
constexpr int RICH_STACK_SIZE = 64;
// The fixed-function program of untextured lines, and the one text is drawn with.
constexpr int RICH_LINES_MODE = 7;
constexpr int RICH_TEXT_MODE = 0;

// A markup error: its message aborts the text.
struct RichError {
    String message;
};

[[noreturn]] __attribute__((format(printf, 1, 2))) void richRaise(const char *format, ...) {
    RichError error;
    va_list args;
    va_start(args, format);
    error.message = String::vformat(format, args);
    va_end(args);
    throw error;
}

struct RichEntity {
    const char *name;
    unsigned int code;
};

// The name after '&', up to and including the ';'. A non-breaking space is an ordinary space
// that, like every entity, stays in its word.
const RichEntity RICH_ENTITIES[] = {
    {"lt;", '<'},    {"#60;", '<'},   {"gt;", '>'},    {"#62;", '>'},
    {"amp;", '&'},   {"#38;", '&'},   {"quot;", '"'},  {"#34;", '"'},
    {"apos;", '\''}, {"#39;", '\''},  {"nbsp;", ' '},  {"#160;", ' '},
};

const char *const RICH_ALIGNS[] = {"left", "right", "center", "justify"};

bool richBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of a font option's name.
bool richNameChar(char c) {
    return String::isalpha((unsigned char)c) || String::isdigit((unsigned char)c) || c == '_' ||
           c == ':' || c == '~';
}

// A size of the markup in its 16-bit field: NaN and negative sizes give 0.
short richSize(double size) {
    if (!(size > 0.0))
        return 0;
    return short(std::min(size, double(FontRich::MAX_SIZE)));
}

unsigned char richByte(float value) {
    const float scaled = value * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? (unsigned char)scaled : 0;
}

} // namespace

Font *FontManagerBase::getFont(const char *) {
    return nullptr;
}

/* The state of one parse: the reading position, the glyph state that every character takes,
 * the open word and line, the current alignment and table, and the stacks that closing tags
 * restore from.
 */
class FontRich::Parser {
public:
    Parser(FontRich &rich, Font *font, int size, float scale, const vec4 &color, const char *text);

    // Raises RichError on a markup error.
    void run();

private:
    void add(unsigned int code);
    void blanks();
    void entity();
    void tag();
    void unknown_tag();
    void paragraph();
    void open_block(const char *name);
    void table_tag();
    void font_tag();
    void font_size(const String &value);
    void shift(const char *name, int up);
    void close_tag();
    void pop_tag(const char *name);
    void close_word();
    void close_line();
    void create_line();
    void check_stacks() const;
    void apply_spacing(Font *font) const;
    vec4 get_color(const String &value) const;
    int accept(const char *prefix);
    void skip_blanks();
    int read_option(String &name, String &value);
    String read_string();
    String read_name();

    FontRich &rich;
    Font *base_font;
    float scale;
    float base_alpha;
    const char *s;
    Glyph glyph;
    int word_first = 0;
    int line_first = 0;
    int align = ALIGN_LEFT;
    Table table = {};
    Vector<const char *> tags;
    Vector<int> aligns;
    Vector<Glyph> glyph_stack;
    Vector<Table> table_stack;
};

FontRich::Parser::Parser(FontRich &rich, Font *font, int size, float scale, const vec4 &color,
                         const char *text)
    : rich(rich), base_font(font), scale(scale), base_alpha(color.w), s(text) {
    glyph = {0, font, color, short(size), 0, font->getHeight(size), 0, 0};
    table.x = table.y = -1;
    table.index = table.row = table.column = -1;
    tags.reserve(RICH_STACK_SIZE);
    aligns.reserve(RICH_STACK_SIZE);
    glyph_stack.reserve(RICH_STACK_SIZE);
    table_stack.reserve(RICH_STACK_SIZE);
}

void FontRich::Parser::run() {
    apply_spacing(base_font);
    while (*s) {
        if (*s == ' ') {
            blanks();
        } else if (richBlank(*s)) {
            s++;
        } else if (*s == '&') {
            s++;
            entity();
        } else if (*s == '<') {
            s++;
            close_word();
            tag();
        } else {
            unsigned int code = 0;
            s += String::utf8ToUnicode(s, code);
            add(code);
        }
    }
    close_word();
    close_line();
    check_stacks();
}

void FontRich::Parser::add(unsigned int code) {
    glyph.code = int(code);
    rich.glyphs.append(glyph);
}

// The spaces of a run of blanks open the next word.
void FontRich::Parser::blanks() {
    close_word();
    for (; richBlank(*s); s++) {
        if (*s == ' ')
            add(' ');
    }
}

void FontRich::Parser::entity() {
    const char *begin = s;
    while (*s && *s != ';' && *s != '<' && *s != '&' && !richBlank(*s))
        s++;
    if (*s == ';')
        s++;
    String name;
    name.copy(begin, int(s - begin));
    for (const RichEntity &entity : RICH_ENTITIES) {
        if (!strcmp(name.get(), entity.name)) {
            add(entity.code);
            return;
        }
    }
    richRaise("FontRich::parse(): unknown symbol \"&%s\"\n", name.get());
}

void FontRich::Parser::tag() {
    if (accept("br>") || accept("br/>")) {
        create_line();
    } else if (*s == 'p') {
        s++;
        paragraph();
    } else if (accept("center>")) {
        open_block("center");
        align = ALIGN_CENTER;
    } else if (accept("table")) {
        table_tag();
    } else if (accept("tr>")) {
        tags.append("tr");
        close_line();
        table.row = short(table.row + 1);
        table.column = -1;
    } else if (accept("td>")) {
        tags.append("td");
        close_line();
        table.column = short(table.column + 1);
    } else if (accept("font")) {
        font_tag();
    } else if (accept("sub>")) {
        shift("sub", 0);
    } else if (accept("sup>")) {
        shift("sup", 1);
    } else if (accept("i>")) {
        tags.append("i");
    } else if (accept("b>")) {
        tags.append("b");
    } else if (*s == '/') {
        s++;
        close_tag();
    } else {
        unknown_tag();
    }
}

void FontRich::Parser::unknown_tag() {
    const char *begin = s;
    while (*s && *s != '>' && !richBlank(*s))
        s++;
    String name;
    name.copy(begin, int(s - begin));
    richRaise("FontRich::parse(): unknown tag \"<%s>\"\n", name.get());
}

// Any tag whose name begins with p: what follows the p are its options.
void FontRich::Parser::paragraph() {
    open_block("p");
    align = ALIGN_LEFT;
    String name, value;
    while (int option = read_option(name, value)) {
        int found = -1;
        if (option == 2 && !strcmp(name.get(), "align")) {
            for (int i = 0; i < 4; i++) {
                if (!strcmp(value.get(), RICH_ALIGNS[i]))
                    found = i;
            }
            if (found < 0)
                richRaise("FontRich::parse(): unknown paragraph align \"%s\"\n", value.get());
            align = found;
        } else {
            richRaise("FontRich::parse(): unknown paragraph option \"%s\"\n", name.get());
        }
    }
}

void FontRich::Parser::open_block(const char *name) {
    tags.append(name);
    close_line();
    aligns.append(align);
}

// The new table starts from the current record (so a nested one keeps its parent's grid colour
// and spaces until its options change them).
void FontRich::Parser::table_tag() {
    tags.append("table");
    close_line();
    table_stack.append(table);
    if (rich.tables.size() >= MAX_TABLES)
        richRaise("FontRich::parse(): too many tables\n");
    table.align = short(align);
    table.index = short(rich.tables.size());
    table.row = table.column = -1;
    String name, value;
    while (int option = read_option(name, value)) {
        const char *key = name.get();
        if (option == 2 && !strcmp(key, "color")) {
            table.color = get_color(value);
        } else if (option == 2 && !strcmp(key, "space_x")) {
            table.space_x = String::atoi(value.get());
        } else if (option == 2 && !strcmp(key, "space_y")) {
            table.space_y = String::atoi(value.get());
        } else if (option == 2 && !strcmp(key, "space")) {
            table.space_x = table.space_y = String::atoi(value.get());
        } else {
            richRaise("FontRich::parse(): unknown table option \"%s\"\n", key);
        }
    }
    rich.tables.append(table);
}

// "/>" ends the tag and keeps its options for the rest of the text.
void FontRich::Parser::font_tag() {
    tags.append("font");
    glyph_stack.append(glyph);
    for (;;) {
        skip_blanks();
        if (accept("/>")) {
            tags.remove(tags.size() - 1, 1);
            glyph_stack.remove(glyph_stack.size() - 1, 1);
            return;
        }
        if (*s == '\0' || accept(">"))
            return;
        if (accept("face=")) {
            const String name = read_string();
            Font *font = rich.manager ? rich.manager->getFont(name.get()) : nullptr;
            glyph.font = font ? font : base_font;
            apply_spacing(glyph.font);
        } else if (accept("size=")) {
            font_size(read_string());
        } else if (accept("color=")) {
            glyph.color = get_color(read_string());
        } else {
            String name = read_name();
            if (!accept("="))
                richRaise("FontRich::parse(): unknown font option \"%s\"\n", name.get());
            read_string();
        }
    }
}

/* +n and -n change the size by n, a plain n sets it, both times the scale (truncated); %n
 * makes n percent of it. The result is clamped before it is converted, so that no value of
 * the markup can overflow the size.
 */
void FontRich::Parser::font_size(const String &value) {
    const char *text = value.get();
    double size = 0.0;
    if (*text == '+')
        size = glyph.size + std::trunc(double(scale * String::atof(text + 1)));
    else if (*text == '-')
        size = glyph.size - std::trunc(double(scale * String::atof(text + 1)));
    else if (*text == '%')
        size = double((long long)glyph.size * String::atoi(text + 1) / 100);
    else
        size = std::trunc(double(String::atof(text) * scale));
    glyph.size = richSize(size);
    glyph.line_height = base_font->getHeight(glyph.size);
}

// Half the size, an eighth of it down (sub) or five eighths up (sup).
void FontRich::Parser::shift(const char *name, int up) {
    tags.append(name);
    glyph_stack.append(glyph);
    const int size = glyph.size;
    const int offset = up ? size / -2 - size / 8 : size / 8;
    glyph.y = FontText::clamp_int((long long)glyph.y + offset);
    glyph.size = short(size / 2);
    glyph.line_height = base_font->getHeight(size / 2);
}

void FontRich::Parser::close_tag() {
    String name = read_name();
    if (*s != '>') {
        const char next[2] = {*s, '\0'};
        richRaise("FontRich::parse(): bad close tag \"</%s%s\"\n", name.get(), next);
    }
    s++;
    if (tags.size() == 0)
        richRaise("FontRich::parse(): tags stack underflow\n");
    pop_tag(name.get());
}

void FontRich::Parser::pop_tag(const char *name) {
    const char *top = *tags.last();
    if (strcmp(name, top))
        richRaise("FontRich::parse(): bad close tag \"</%s>\" must be \"</%s>\"\n", name, top);
    tags.remove(tags.size() - 1, 1);
    if (!strcmp(top, "p") || !strcmp(top, "center")) {
        close_line();
        if (aligns.size() == 0)
            richRaise("FontRich::parse(): aligns stack underflow\n");
        align = *aligns.last();
        aligns.remove(aligns.size() - 1, 1);
    } else if (!strcmp(top, "table")) {
        close_line();
        if (table_stack.size() == 0)
            richRaise("FontRich::parse(): tables stack underflow");
        table = *table_stack.last();
        table_stack.remove(table_stack.size() - 1, 1);
    } else if (!strcmp(top, "font") || !strcmp(top, "sub") || !strcmp(top, "sup")) {
        if (glyph_stack.size() == 0)
            richRaise("FontRich::parse(): glyphs stack underflow\n");
        glyph = *glyph_stack.last();
        glyph_stack.remove(glyph_stack.size() - 1, 1);
    }
}

void FontRich::Parser::close_word() {
    if (rich.glyphs.size() > word_first) {
        rich.words.append({word_first, rich.glyphs.size(), 0, 0, 0, 0});
        word_first = rich.glyphs.size();
    }
}

void FontRich::Parser::close_line() {
    if (rich.words.size() > line_first)
        create_line();
}

void FontRich::Parser::create_line() {
    if (table.index != -1) {
        if (table.row < 0)
            richRaise("FontRich::create_line(): bad table row\n");
        if (table.column < 0)
            richRaise("FontRich::create_line(): bad table column\n");
    }
    rich.lines.append({line_first, rich.words.size(), 0, 0, short(align), table.index, table.row,
                       table.column});
    line_first = rich.words.size();
}

void FontRich::Parser::check_stacks() const {
    if (tags.size())
        richRaise("FontRich::parse(): depth of tags stack is not zero\n");
    if (aligns.size())
        richRaise("FontRich::parse(): depth of aligns stack is not zero\n");
    if (table_stack.size())
        richRaise("FontRich::parse(): depth of tables stack is not zero\n");
    if (glyph_stack.size())
        richRaise("FontRich::parse(): depth of glyphs stack is not zero\n");
}

void FontRich::Parser::apply_spacing(Font *font) const {
    font->setOutline(rich.outline);
    font->setHSpacing(rich.hspacing);
    font->setVSpacing(rich.vspacing);
}

// A bad colour is no reason to drop the text: it is reported and drawn red.
vec4 FontRich::Parser::get_color(const String &value) const {
    vec4 color(1.0f, 0.0f, 0.0f, 1.0f);
    if (!Gui::parseColor(value.get(), color))
        Log::error("FontRich::get_color(): bad color format \"%s\"\n", value.get());
    return color * base_alpha;
}

int FontRich::Parser::accept(const char *prefix) {
    const size_t length = strlen(prefix);
    if (strncmp(s, prefix, length))
        return 0;
    s += length;
    return 1;
}

void FontRich::Parser::skip_blanks() {
    while (richBlank(*s))
        s++;
}

/* The next option of a paragraph or table tag: 0 at the tag's '>' (read) or the end of the
 * text, 1 for a name alone, 2 for name=value.
 */
int FontRich::Parser::read_option(String &name, String &value) {
    skip_blanks();
    if (*s == '\0' || accept(">"))
        return 0;
    const char *begin = s;
    while (*s && *s != '=' && *s != '>' && !richBlank(*s))
        s++;
    name.copy(begin, int(s - begin));
    if (!accept("="))
        return 1;
    value = read_string();
    return 2;
}

// A quoted value runs to the next quote without a backslash before it; a plain one up to '>'
// or a blank.
String FontRich::Parser::read_string() {
    String value;
    const char *begin = s;
    if (*s == '"') {
        begin = ++s;
        while (*s && !(*s == '"' && s[-1] != '\\'))
            s++;
        value.copy(begin, int(s - begin));
        if (*s == '\0')
            richRaise("FontRich::read_string(): unfinished quoted string \"%s\"", value.get());
        s++;
        return value;
    }
    while (*s && *s != '>' && !richBlank(*s))
        s++;
    value.copy(begin, int(s - begin));
    return value;
}

String FontRich::Parser::read_name() {
    const char *begin = s;
    while (richNameChar(*s))
        s++;
    String name;
    name.copy(begin, int(s - begin));
    return name;
}

/* FontRich.
 */

FontRich::FontRich(FontManagerBase *manager) : manager(manager) {}

FontRich::~FontRich() = default;

void FontRich::clear() {
    glyphs.clear();
    words.clear();
    lines.clear();
    tables.clear();
}

void FontRich::parse(Font *font, int size, float scale, int wrap, const vec4 &color,
                     const char *text, int &width, int &height) {
    clear();
    if (font == nullptr)
        return;
    size = std::clamp(size, 0, int(MAX_SIZE));
    try {
        Parser(*this, font, size, scale, color, text ? text : "").run();
    } catch (const RichError &error) {
        Log::error("%s", error.message.get());
        clear();
        return;
    }
    measure(font, size);
    int wrap_width = 0;
    if (wrap) {
        wrap_width = width;
        for (const Word &word : words)
            wrap_width = std::max(wrap_width, word.width);
        wrap_lines(wrap_width);
    }
    measure_tables();
    int total = wrap_width;
    for (const Line &line : lines)
        total = std::max(total, line.width);
    for (const Table &table : tables)
        total = std::max(total, table.width);
    align_tables(total);
    place_lines(total);
    place_glyphs(size, width, height);
}

// Advances, word and line sizes; an empty line is one line of the base font high.
void FontRich::measure(Font *base, int size) {
    for (Glyph &glyph : glyphs)
        glyph.advance = glyph.font->getWidth(glyph.size, unsigned(glyph.code));
    for (Word &word : words) {
        long long width = 0;
        int height = 0;
        for (int i = word.first; i < word.end; i++) {
            width += glyphs[i].advance;
            height = std::max(height, int(glyphs[i].size));
        }
        word.width = FontText::clamp_int(width);
        word.height = height;
    }
    const int empty = FontText::clamp_int((long long)base->getHeight(size) + vspacing);
    for (Line &line : lines) {
        long long width = 0, height = line.first == line.end ? empty : LLONG_MIN;
        for (int i = line.first; i < line.end; i++) {
            width += words[i].width;
            height = std::max(height, (long long)words[i].height + vspacing);
        }
        line.width = FontText::clamp_int(width);
        line.height = FontText::clamp_int(height);
    }
}

/* A line outside tables breaks before the word at which its width passes the wrapping width;
 * the rest goes on as the next line, without the spaces that opened that word.
 */
void FontRich::wrap_lines(int width) {
    Vector<Line> wrapped;
    wrapped.reserve(lines.size());
    for (const Line &line : lines) {
        Line rest = line;
        while (rest.table == -1) {
            long long sum = 0;
            int split = rest.first;
            while (split < rest.end && (sum += words[split].width) <= width)
                split++;
            if (split >= rest.end || split == rest.first)
                break;
            Line head = rest;
            head.end = split;
            wrapped.append(head);
            Word &word = words[split];
            while (word.first < word.end && glyphs[word.first].code == ' ')
                word.width -= glyphs[word.first++].advance;
            rest.first = split;
        }
        wrapped.append(rest);
    }
    lines = wrapped;
    for (Line &line : lines) {
        long long sum = 0;
        for (int i = line.first; i < line.end; i++)
            sum += words[i].width;
        line.width = FontText::clamp_int(sum);
    }
}

// Rows as tall and columns as wide as their largest cell line, plus the padding on both sides.
void FontRich::measure_tables() {
    for (Table &table : tables) {
        table.rows.clear();
        table.columns.clear();
    }
    for (const Line &line : lines) {
        if (line.table == -1)
            continue;
        Table &table = tables[line.table];
        while (table.rows.size() <= line.row)
            table.rows.append({0, 0});
        while (table.columns.size() <= line.column)
            table.columns.append({0, 0});
        Table::Row &row = table.rows[line.row];
        Table::Column &column = table.columns[line.column];
        row.height = std::max(row.height, line.height);
        column.width = std::max(column.width, line.width);
    }
    for (Table &table : tables) {
        long long y = 0, x = 0;
        for (Table::Row &row : table.rows) {
            row.height = FontText::clamp_int(row.height + 2LL * table.space_y);
            row.y = FontText::clamp_int(y);
            y += row.height;
        }
        for (Table::Column &column : table.columns) {
            column.width = FontText::clamp_int(column.width + 2LL * table.space_x);
            column.x = FontText::clamp_int(x);
            x += column.width;
        }
        table.height = FontText::clamp_int(y);
        table.width = FontText::clamp_int(x);
    }
}

// A justified table spreads the spare width over its columns, the first ones a pixel more.
void FontRich::align_tables(int total) {
    for (Table &table : tables) {
        const long long spare = (long long)total - table.width;
        table.x = 0;
        if (table.align == ALIGN_RIGHT)
            table.x = FontText::clamp_int(spare);
        else if (table.align == ALIGN_CENTER)
            table.x = FontText::clamp_int(spare / 2);
        const int count = table.columns.size();
        if (table.align != ALIGN_JUSTIFY || count == 0)
            continue;
        long long x = 0;
        for (int i = 0; i < count; i++) {
            Table::Column &column = table.columns[i];
            column.width = FontText::clamp_int(column.width + spare / count + (i < spare % count));
            column.x = FontText::clamp_int(x);
            x += column.width;
        }
        table.width = FontText::clamp_int(x);
    }
}

/* Lines stack from the top. The lines of a table row share the row's top (the lines of one
 * cell too): the running y moves past the row after its last line.
 */
void FontRich::place_lines(int total) {
    long long y = 0;
    for (int i = 0; i < lines.size(); i++) {
        const Line &line = lines[i];
        if (line.table == -1) {
            place_words(line, 0, y, total);
            y += line.height;
            continue;
        }
        Table &table = tables[line.table];
        if (table.y == -1)
            table.y = FontText::clamp_int(y);
        const Table::Column &column = table.columns[line.column];
        place_words(line, (long long)table.x + column.x + table.space_x, y + table.space_y,
                    FontText::clamp_int(column.width - 2LL * table.space_x));
        const bool last = i + 1 == lines.size() || lines[i + 1].table != line.table ||
                          lines[i + 1].row != line.row;
        if (last)
            y += table.rows[line.row].height;
    }
}

// A line's words from x within room pixels by its alignment; justified gaps take the spare
// pixels, the first gaps one more.
void FontRich::place_words(const Line &line, long long x, long long y, int room) {
    const int count = line.end - line.first;
    const long long spare = (long long)room - line.width;
    long long gap = 0, wider = 0;
    if (line.align == ALIGN_RIGHT) {
        x += spare;
    } else if (line.align == ALIGN_CENTER) {
        x += spare / 2;
    } else if (line.align == ALIGN_JUSTIFY && count >= 2) {
        gap = spare / (count - 1);
        wider = spare - gap * (count - 1);
    }
    for (int i = 0; i < count; i++) {
        Word &word = words[line.first + i];
        word.x = FontText::clamp_int(x);
        word.y = FontText::clamp_int(y);
        x += word.width + gap + (i < wider ? 1 : 0);
    }
}

/* Glyphs follow each other from their word's place, on the line's bottom as the word's first
 * glyph is; the text's extent is taken, then everything moves up by a quarter of the base
 * size less one pixel.
 */
void FontRich::place_glyphs(int size, int &width, int &height) {
    long long right = 0, bottom = 0;
    for (const Line &line : lines) {
        for (int w = line.first; w < line.end; w++) {
            const Word &word = words[w];
            if (word.first == word.end)
                continue;
            const long long dy = (long long)line.height + word.y - glyphs[word.first].line_height;
            long long x = word.x;
            for (int i = word.first; i < word.end; i++) {
                Glyph &glyph = glyphs[i];
                glyph.x = FontText::clamp_int(x);
                glyph.y = FontText::clamp_int(glyph.y + dy);
                x += glyph.advance;
            }
            right = std::max(right, (long long)word.x + word.width);
            bottom = std::max(bottom, dy + word.height);
        }
    }
    const int shift = 1 - size / 4;
    for (Glyph &glyph : glyphs)
        glyph.y = FontText::clamp_int((long long)glyph.y + shift);
    for (Table &table : tables) {
        right = std::max(right, (long long)table.x + table.width);
        bottom = std::max(bottom, (long long)table.y + table.height);
        table.y = FontText::clamp_int((long long)table.y + shift);
    }
    width = FontText::clamp_int(right);
    height = FontText::clamp_int(bottom);
}

void FontRich::render(int x, int y) {
    Ffp *ffp = Ffp::get();
    if (ffp && ffp->isEnabled()) {
        for (const Table &table : tables)
            render_grid(table, x, y);
    }
    Vector<unsigned int> codes;
    FontText::draw_runs(
        glyphs, codes,
        [](const Glyph &previous, const Glyph &glyph) {
            return glyph.font == previous.font && glyph.size == previous.size;
        },
        [&](const Glyph &first, const unsigned int *str) {
            first.font->setColor(first.color);
            first.font->render(FontText::clamp_int((long long)x + first.x),
                               FontText::clamp_int((long long)y + first.y), first.size, str);
        });
}

// A line above every row and below the last, left of every column and right of the last.
void FontRich::render_grid(const Table &table, int x, int y) const {
    const vec4 zero(0.0f);
    if (table.rows.size() == 0 || table.columns.size() == 0 ||
        FontText::same_color(table.color, zero))
        return;
    Ffp::Vertex vertex = {};
    const float color[4] = {table.color.x, table.color.y, table.color.z, table.color.w};
    for (int i = 0; i < 4; i++)
        vertex.color[i] = richByte(color[i]);
    auto line = [&](double x0, double y0, double x1, double y1) {
        // Indices are 16-bit: a grid of very many cells is drawn in several batches.
        if (Ffp::getNumVertices() + 2 > Ffp::MAX_VERTICES) {
            Ffp::endLines();
            Ffp::beginLines();
        }
        Ffp::addLineIndices(1);
        vertex.position[0] = float(x0);
        vertex.position[1] = float(y0);
        Ffp::addVertex(vertex);
        vertex.position[0] = float(x1);
        vertex.position[1] = float(y1);
        Ffp::addVertex(vertex);
    };
    Ffp *ffp = Ffp::get();
    ffp->disable();
    ffp->enable(RICH_LINES_MODE);
    Ffp::beginLines();
    const double left = double(x) + table.x, top = double(y) + table.y;
    const double right = left + table.width, bottom = top + table.height;
    double at = top + table.rows[0].y;
    line(left, at, right, at);
    for (const Table::Row &row : table.rows) {
        at += row.height;
        line(left, at, right, at);
    }
    at = left + table.columns[0].x;
    line(at, top, at, bottom);
    for (const Table::Column &column : table.columns) {
        at += column.width;
        line(at, top, at, bottom);
    }
    Ffp::endLines();
    ffp->disable();
    ffp->enable(RICH_TEXT_MODE);
}

void FontRich::modulateColor(const vec4 &color) {
    for (Glyph &glyph : glyphs)
        glyph.color = glyph.color * color;
}

void FontRich::setColor(const vec4 &color) {
    for (Glyph &glyph : glyphs)
        glyph.color = color;
}

// The box starts inverted at (1000000, 1000000) - (0, 0); one that nothing widened is empty.
void FontRich::getBounds(int &x, int &y, int &width, int &height) const {
    long long x0 = 1000000, y0 = 1000000, x1 = 0, y1 = 0;
    auto add = [&](long long left, long long top, long long w, long long h) {
        x0 = std::min(x0, left);
        y0 = std::min(y0, top);
        x1 = std::max(x1, left + w);
        y1 = std::max(y1, top + h);
    };
    for (const Glyph &glyph : glyphs)
        add(glyph.x, glyph.y, glyph.advance, glyph.line_height);
    for (const Table &table : tables)
        add(table.x, table.y, table.width, table.height);
    if (x0 > x1 || y0 > y1) {
        x = y = width = height = 0;
        return;
    }
    x = FontText::clamp_int(x0);
    y = FontText::clamp_int(y0);
    width = FontText::clamp_int(x1 - x0);
    height = FontText::clamp_int(y1 - y0);
}
