// Xml: the text parser, the entity coding, the text writers and path lookup.

#include "corelib/Xml.h"

#include "corelib/Log.h"
#include "corelib/XmlArena.h"

#include <algorithm>
#include <cstdarg>

namespace {

int xmlIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int startsWith(const char *str, const char *prefix) {
    return strncmp(str, prefix, strlen(prefix)) == 0;
}

// The position just past the next occurrence of mark, or the end of the text.
const char *passThrough(const char *str, const char *mark) {
    const char *found = strstr(str, mark);
    return found != nullptr ? found + strlen(mark) : str + strlen(str);
}

struct Entity {
    const char *text;
    char value;
};

// Compared in this order; the first that matches wins.
const Entity entities[] = {
    {"lt;", '<'},  {"gt;", '>'},  {"amp;", '&'},  {"nbsp;", ' '}, {"quot;", '"'}, {"apos;", '\''},
    {"#34;", '"'}, {"#38;", '&'}, {"#39;", '\''}, {"#60;", '<'},  {"#62;", '>'},  {"#160;", ' '},
};

// Whether the text at str, of which size bytes belong to the field, begins an entity.
const Entity *findEntity(const char *str, int size) {
    for (const Entity &entity : entities) {
        int length = static_cast<int>(strlen(entity.text));
        if (length <= size && memcmp(str, entity.text, static_cast<size_t>(length)) == 0) {
            return &entity;
        }
    }
    return nullptr;
}

// The bytes that end an unquoted token (strcspn's set "<>/= \t\n\r" and the terminator).
struct TokenEnds {
    bool table[256] = {};

    constexpr TokenEnds() {
        for (unsigned char c : {'<', '>', '/', '=', ' ', '\t', '\n', '\r', '\0'}) {
            table[c] = true;
        }
    }
    bool operator()(char c) const { return table[static_cast<unsigned char>(c)]; }
};

constexpr TokenEnds isTokenEnd;

// The bytes that end an argument list: the terminator and strchr's set "<>/=".
bool endsArgs(char c) {
    return c == '\0' || c == '<' || c == '>' || c == '/' || c == '=';
}

const char *skipSpaces(const char *s) {
    while (xmlIsSpace(*s)) {
        s++;
    }
    return s;
}

// One token as Xml::read_string reads it, without copying: [begin, end) is its raw text and the
// return value the position after it and the blanks that follow.
const char *scanToken(const char *str, const char *&begin, const char *&end) {
    const char *s = skipSpaces(str);
    if (*s == '"') {
        begin = ++s;
        const char *quote = strchr(s, '"');
        if (quote == nullptr) {
            // Raises the reader's own error about the unfinished string.
            StringStack<256> token;
            Xml::read_string(str, token);
        }
        end = quote;
        s = quote + 1;
    } else {
        begin = s;
        while (!isTokenEnd(*s)) {
            s++;
        }
        end = s;
    }
    return skipSpaces(s);
}

// Whether the raw token decodes to `text` (size bytes); tokens without '&' compare directly.
bool decodesTo(const char *begin, const char *end, const char *text, int size) {
    int length = static_cast<int>(end - begin);
    if (memchr(begin, '&', static_cast<size_t>(length)) == nullptr) {
        return length == size && memcmp(begin, text, static_cast<size_t>(size)) == 0;
    }
    StringStack<256> decoded;
    Xml::decode_string(begin, length, decoded);
    return decoded.size() == size && memcmp(decoded.get(), text, static_cast<size_t>(size)) == 0;
}

// The close tag of name at str ("</name>", blanks allowed before '>'): its length, or 0.
int closeTagLength(const char *str, const String &name) {
    if (str[0] != '<' || str[1] != '/') {
        return 0;
    }
    const char *begin, *end;
    const char *s = scanToken(str + 2, begin, end);
    if (*s != '>' || !decodesTo(begin, end, name.get(), name.size())) {
        return 0;
    }
    return static_cast<int>(s + 1 - str);
}

} // namespace

/******************************************************************************\
*
* Tokens
*
\******************************************************************************/

// One message per thread, so that parsers on different threads never overwrite each other's.
const char *Xml::raised_message(const char *at, const char *format, va_list args) {
    static thread_local String message;
    message = String::vformat(format, args);
    raised_at() = at;
    return message.get();
}

void Xml::raise(const char *format, ...) {
    va_list args;
    va_start(args, format);
    const char *message = raised_message(nullptr, format, args);
    va_end(args);
    throw message;
}

void Xml::raise_at(const char *at, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const char *message = raised_message(at, format, args);
    va_end(args);
    throw message;
}

const char *&Xml::raised_at() {
    static thread_local const char *at = nullptr;
    return at;
}

int Xml::skip_spaces(const char *str) {
    const char *s = str;
    while (xmlIsSpace(*s)) {
        s++;
    }
    return static_cast<int>(s - str);
}

int Xml::read_string(const char *str, String &dest) {
    const char *s = str + skip_spaces(str);
    dest.clear();
    if (*s == '"') {
        const char *begin = ++s;
        while (*s != '\0' && *s != '"') {
            s++;
        }
        dest.append(begin, static_cast<int>(s - begin));
        if (*s == '\0') {
            raise_at(begin - 1, "Xml::read_string(): unfinished quoted string \"%s\"\n",
                     dest.get());
        }
        s++;
    } else {
        int length = static_cast<int>(strcspn(s, "<>/= \t\n\r"));
        dest.append(s, length);
        s += length;
    }
    s += skip_spaces(s);
    return static_cast<int>(s - str);
}

int Xml::read_args(const char *str, ShortVector<Arg> &dest) {
    dest.clear();
    if (str == nullptr) {
        return 0;
    }
    const char *s = str + skip_spaces(str);
    StringStack<256> token;
    while (!endsArgs(*s)) {
        Arg arg;
        s += read_string(s, token);
        decode_string(token.get(), token.size(), arg.name);
        if (*s == '=') {
            s++;
            s += read_string(s, token);
            decode_string(token.get(), token.size(), arg.value);
        }
        for (const Arg &other : dest) {
            if (other.name == arg.name) {
                Log::warning("Xml::read_args(): \"%s\" argument is already defined with \"%s\" "
                             "value\n",
                             arg.name.get(), other.value.get());
            }
        }
        // The argument list counts in 16 bits: a document cannot end the process by asking
        // for more.
        if (dest.size() == 32767) {
            raise_at(s, "Xml::read_args(): too many arguments\n");
        }
        dest.append(arg);
    }
    return static_cast<int>(s - str);
}

int Xml::read_token(const char *str, String &dest) {
    const char *s = str + skip_spaces(str);
    int length = static_cast<int>(strcspn(s, ", \t\n\r"));
    dest.clear();
    dest.append(s, length);
    s += length;
    s += skip_spaces(s);
    if (*s == ',') {
        s++;
        s += skip_spaces(s);
    }
    return static_cast<int>(s - str);
}

void Xml::encode_string(const char *str, String &dest) {
    while (*str != '\0') {
        int length = static_cast<int>(strcspn(str, "\"&'<>"));
        dest.append(str, length);
        str += length;
        switch (*str) {
        case '"':
            dest.append("&quot;");
            break;
        case '&':
            dest.append("&amp;");
            break;
        case '\'':
            dest.append("&apos;");
            break;
        case '<':
            dest.append("&lt;");
            break;
        case '>':
            dest.append("&gt;");
            break;
        default:
            return;
        }
        str++;
    }
}

void Xml::decode_string(const char *str, int size, String &dest) {
    dest.clear();
    const char *end = str + size;
    while (str < end) {
        const char *amp =
            static_cast<const char *>(memchr(str, '&', static_cast<size_t>(end - str)));
        if (amp == nullptr) {
            dest.append(str, static_cast<int>(end - str));
            return;
        }
        dest.append(str, static_cast<int>(amp - str));
        str = amp + 1;
        const Entity *entity = findEntity(str, static_cast<int>(end - str));
        if (entity != nullptr) {
            dest.append(entity->value);
            str += strlen(entity->text);
        } else if (str < end) {
            dest.append(*str++);
        }
    }
}

/******************************************************************************\
*
* Parsing
*
\******************************************************************************/

int Xml::skip_comments(const char *str) {
    const char *s = str;
    while (*s != '\0') {
        s += skip_spaces(s);
        // Most calls stop at an element or text: only "<?" and "<!" need a closer look.
        if (s[0] != '<' || (s[1] != '?' && s[1] != '!')) {
            break;
        }
        if (startsWith(s, "<?")) {
            s = passThrough(s + 2, "?>");
        } else if (startsWith(s, "<!--")) {
            s = passThrough(s + 4, "-->");
        } else if (startsWith(s, "<!") && !startsWith(s + 2, "[CDATA[")) {
            // A declaration may hold bracketed markup of its own: it ends at the '>' that
            // closes more than it opened.
            const char *declaration = s;
            int count = 0;
            for (s += 2; count >= 0; s++) {
                if (*s == '\0') {
                    raise_at(declaration,
                             "Xml::skip_comments(): bad count of '<' and '>' symbols\n");
                }
                count += (*s == '<') - (*s == '>');
            }
        } else {
            break;
        }
    }
    return static_cast<int>(s - str);
}

int Xml::parse(const char *str) {
    try {
        do_parse(str, 0);
    } catch (const char *error) {
        Log::error("%s", error);
        return 0;
    }
    return 1;
}

// What one parse shares across its nodes: the arena the texts go to, a scratch list of the
// arguments of the node being read, and a stack of the children read so far at each open level,
// so that every node's child list is allocated once, at its full size.
struct Xml::ParseContext {
    struct ArgText {
        const char *nameBegin, *nameEnd;
        const char *valueBegin, *valueEnd;
    };

    XmlArena &arena;
    Vector<ArgText> argTexts;
    Vector<Xml *> children;

    // The decoded token in dest: entities are decoded only where an '&' occurs, and texts
    // longer than a String holds inside itself go to the arena.
    void store(String &dest, const char *begin, const char *end, bool decode = true) {
        int size = static_cast<int>(end - begin);
        if (size == 0) {
            dest.clear();
        } else if (decode && memchr(begin, '&', static_cast<size_t>(size)) != nullptr) {
            StringStack<256> decoded;
            Xml::decode_string(begin, size, decoded);
            store(dest, decoded.get(), decoded.get() + decoded.size(), false);
        } else if (size <= 3) {
            dest.copy(begin, size);
        } else {
            char *text = arena.allocate(static_cast<size_t>(size) + 1);
            memcpy(text, begin, static_cast<size_t>(size));
            text[size] = '\0';
            dest.useStorage(text, size);
        }
    }
};

int Xml::do_parse(const char *str, int depth) {
    if (arena == nullptr) {
        arena = new XmlArena();
    }
    ParseContext context{*arena, {}, {}};
    return parse_node(str, depth, context);
}

int Xml::parse_node(const char *str, int depth, ParseContext &context) {
    const char *s = str + skip_comments(str);
    if (*s == '\0') {
        return static_cast<int>(s - str);
    }
    if (*s != '<') {
        raise_at(s, "Xml::do_parse(): unknown xml token '%c'\n", *s);
    }
    if (depth >= MAX_DEPTH) {
        raise_at(s, "Xml::do_parse(): too deep nesting in \"%s\" node\n", name.get());
    }
    const char *begin, *end;
    s = scanToken(s + 1, begin, end);
    context.store(name, begin, end);
    s += parse_args(s, context);
    if (s[0] == '/' && s[1] == '>') {
        s += 2;
        return static_cast<int>(s + skip_comments(s) - str);
    }
    if (s[0] == '>' && name == "br") {
        s++;
        return static_cast<int>(s + skip_comments(s) - str);
    }
    if (*s != '>') {
        raise_at(s, "Xml::do_parse(): unfinished xml header in \"%s\" node\n", name.get());
    }
    s++;
    return static_cast<int>(s + parse_content(s, depth, context) - str);
}

// read_args over the document: the same tokens, warnings, limit and error, with the argument
// list sized once and its texts in the arena. On an error the arguments read before it stay.
int Xml::parse_args(const char *str, ParseContext &context) {
    Vector<ParseContext::ArgText> &texts = context.argTexts;
    texts.clear();
    const char *s = skipSpaces(str);
    try {
        while (!endsArgs(*s)) {
            ParseContext::ArgText text = {};
            s = scanToken(s, text.nameBegin, text.nameEnd);
            if (*s == '=') {
                s = scanToken(s + 1, text.valueBegin, text.valueEnd);
            }
            // The argument list counts in 16 bits: a document cannot end the process by asking
            // for more.
            if (texts.size() == 32767) {
                raise_at(s, "Xml::read_args(): too many arguments\n");
            }
            texts.append(text);
        }
    } catch (const char *) {
        setArgs(context);
        throw;
    }
    setArgs(context);
    return static_cast<int>(s - str);
}

// The scanned arguments become the node's, with read_args' warning about each name defined
// twice.
void Xml::setArgs(ParseContext &context) {
    const Vector<ParseContext::ArgText> &texts = context.argTexts;
    releaseArgs();
    if (texts.size() != 0) {
        args.borrow(context.arena.construct<Arg>(texts.size()), texts.size());
        args.resize(texts.size());
    }
    for (int i = 0; i < texts.size(); i++) {
        Arg &arg = args[i];
        context.store(arg.name, texts[i].nameBegin, texts[i].nameEnd);
        context.store(arg.value, texts[i].valueBegin, texts[i].valueEnd);
        arg.used = 0;
        for (int j = 0; j < i; j++) {
            if (args[j].name[0] == arg.name[0] && args[j].name == arg.name) {
                Log::warning("Xml::read_args(): \"%s\" argument is already defined with \"%s\" "
                             "value\n",
                             arg.name.get(), args[j].value.get());
            }
        }
    }
}

// The content after the open tag, through the close tag. The children read wait on the
// context's stack and join the node together, also when an error ends the parse, so that a
// failing child is freed with the tree.
int Xml::parse_content(const char *str, int depth, ParseContext &context) {
    int first = context.children.size();
    int length;
    try {
        length = parse_children(str, depth, context);
    } catch (const char *) {
        adoptChildren(context, first);
        throw;
    }
    adoptChildren(context, first);
    return length;
}

// The child list goes to the arena at its full size; children that the node already had come
// first.
void Xml::adoptChildren(ParseContext &context, int first) {
    Vector<Xml *> &children = context.children;
    int count = childs.size() + children.size() - first;
    if (count == childs.size()) {
        return;
    }
    Xml **list = context.arena.construct<Xml *>(count);
    std::copy(childs.begin(), childs.end(), list);
    std::copy(children.begin() + first, children.end(), list + childs.size());
    childs.destroy();
    childs.borrow(list, count);
    childs.resize(count);
    children.resize(first);
}

int Xml::parse_children(const char *str, int depth, ParseContext &context) {
    const char *s = str;
    for (;;) {
        if (*s == '\0') {
            raise_at(s, "Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
        }
        if (s[0] == '<' && s[1] == '/') {
            const char *tag = s;
            const char *begin, *end;
            s = scanToken(s + 2, begin, end);
            if (!decodesTo(begin, end, name.get(), name.size())) {
                StringStack<256> closeName;
                decode_string(begin, static_cast<int>(end - begin), closeName);
                raise_at(tag, "Xml::do_parse(): bad xml close tag \"</%s>\" must be \"</%s>\"\n",
                         closeName.get(), name.get());
            }
            if (*s != '>') {
                raise_at(tag, "Xml::do_parse(): bad xml close tag \"</%s%c\"\n", name.get(), *s);
            }
            return static_cast<int>(s + 1 - str);
        }
        bool declaration = s[0] == '<' && s[1] == '!';
        if (declaration && startsWith(s, "<![CDATA[")) {
            const char *begin = s + 9;
            const char *end = strstr(begin, "]]>");
            if (end == nullptr) {
                end = begin + strlen(begin);
            }
            context.store(data, begin, end, false);
            flags |= FLAG_RAW;
            s = end + (*end != '\0' ? 3 : 0);
        } else if (declaration) {
            s += skip_comments(s);
        } else if (*s == '<') {
            Xml *child = new Xml();
            child->parent = this;
            context.children.append(child);
            s += child->parse_node(s, depth + 1, context);
        } else if (*s == '>') {
            raise_at(s, "Xml::do_parse(): unknown xml token '%c'\n", '>');
        } else {
            const char *next = s + skip_comments(s);
            if (*next == '\0') {
                raise_at(next, "Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
            }
            if (*next == '<' || *next == '>') {
                s = next;
                continue;
            }
            return static_cast<int>(s + parse_text(s, context) - str);
        }
    }
}

// Text runs through the close tag of this node; markup inside it is text too.
int Xml::parse_text(const char *str, ParseContext &context) {
    for (const char *s = strchr(str, '<'); s != nullptr; s = strchr(s + 1, '<')) {
        int length = closeTagLength(s, name);
        if (length != 0) {
            context.store(data, str, s);
            flags &= static_cast<unsigned char>(~FLAG_RAW);
            return static_cast<int>(s + length - str);
        }
    }
    raise_at(str + strlen(str), "Xml::do_parse(): can't find close tag \"</%s>\"\n",
             name.get());
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

// Collects the written text in a fixed buffer and hands it to the destination in large
// pieces: a document is thousands of small pieces, each of which would otherwise be an append.
class Xml::Writer {
public:
    explicit Writer(String &dest) : dest(dest) {}
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    ~Writer() { flush(); }

    void put(char c) {
        if (used == SIZE) {
            flush();
        }
        buffer[used++] = c;
    }
    void put(const char *str, int size) {
        if (used + size > SIZE) {
            flush();
            if (size > SIZE) {
                dest.append(str, size);
                return;
            }
        }
        memcpy(buffer + used, str, static_cast<size_t>(size));
        used += size;
    }
    void put(const char *str) { put(str, static_cast<int>(strlen(str))); }
    void put(const String &str) { put(str.get(), str.size()); }
    void tabs(int count) {
        for (int i = 0; i < count; i++) {
            put('\t');
        }
    }

    // As Xml::encode_string: runs without the five special bytes are copied whole.
    void encoded(const char *str) {
        for (;;) {
            const char *run = str;
            while (!isSpecial(*str)) {
                str++;
            }
            put(run, static_cast<int>(str - run));
            if (*str == '\0') {
                return;
            }
            put(entity(*str++));
        }
    }

private:
    static constexpr int SIZE = 16384;

    static bool isSpecial(char c) {
        return c == '\0' || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>';
    }
    static const char *entity(char c) {
        switch (c) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '\'':
            return "&apos;";
        case '<':
            return "&lt;";
        default:
            return "&gt;";
        }
    }
    void flush() {
        dest.append(buffer, used);
        used = 0;
    }

    String &dest;
    int used = 0;
    char buffer[SIZE];
};

// Depth -1 writes compactly; any other depth writes the file layout.
void Xml::write(String &dest, int depth) const {
    Writer out(dest);
    write(out, depth);
}

void Xml::write(Writer &out, int depth) const {
    const char *newline = depth >= 0 ? "\n" : "";
    flags |= FLAG_USED;
    out.tabs(depth);
    out.put('<');
    write_name(name, out);
    for (const Arg &arg : args) {
        out.put(' ');
        write_name(arg.name, out);
        out.put("=\"");
        out.encoded(arg.value.get());
        out.put('"');
        arg.used = 1;
    }
    if (childs.size() != 0) {
        out.put('>');
        out.put(newline);
        for (const Xml *child : childs) {
            child->write(out, depth >= 0 ? depth + 1 : -1);
        }
        out.tabs(depth);
        out.put("</");
    } else if (data.empty()) {
        out.put(name[0] == '!' ? ">" : "/>");
        out.put(newline);
        return;
    } else if (flags & FLAG_RAW) {
        out.put("><![CDATA[");
        out.put(data);
        out.put("]]></");
    } else {
        out.put('>');
        out.encoded(data.get());
        out.put("</");
    }
    write_name(name, out);
    out.put('>');
    out.put(newline);
}

// Names are read like unquoted values, so one that is empty or holds a byte that ends such a
// value is written quoted, and so is one that would open a processing instruction: otherwise
// it would read back as another name, or not at all.
void Xml::write_name(const String &name, Writer &out) {
    int quoted = name.empty() || name[0] == '?' || strpbrk(name.get(), "/= \t\n\r") != nullptr;
    if (quoted)
        out.put('"');
    out.encoded(name.get());
    if (quoted)
        out.put('"');
}

StringStack<256> Xml::subTree(const char *path, int depth, const char *op) {
    StringStack<256> ret;
    if (path == nullptr) {
        write(ret, depth);
        return ret;
    }
    Xml *xml = find(path);
    if (xml == nullptr) {
        Log::error("%s(): can't find \"%s\" xml path\n", op, path);
        return ret;
    }
    for (const Xml *child : xml->childs) {
        child->write(ret, depth);
    }
    ret.append(xml->getData());
    return ret;
}

StringStack<256> Xml::getSubTree(const char *path) {
    return subTree(path, -1, "Xml::getSubTree");
}

StringStack<256> Xml::getFormattedSubTree(const char *path) {
    return subTree(path, 0, "Xml::getFormattedSubTree");
}

/******************************************************************************\
*
* Path lookup
*
\******************************************************************************/

Xml *Xml::find(const char *path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (*path == '\0') {
        return this;
    }
    const char *s = path;
    int rooted = *s == '/';
    s += rooted;
    StringStack<256> pattern;
    ShortVector<Arg> conditions;
    // A path is a caller's text: one that cannot be read finds nothing.
    try {
        s += read_string(s, pattern);
        if (*s != '\0' && *s != '/') {
            s += read_args(s, conditions);
        }
    } catch (const char *) {
        return nullptr;
    }
    const char *rest = strchr(s, '/');
    return findMatching(pattern, conditions, rooted, rest != nullptr ? rest : s + strlen(s));
}

Xml *Xml::findMatching(const String &pattern, const ShortVector<Arg> &conditions, int rooted,
                       const char *rest) {
    for (Xml *child : childs) {
        if (child->matches(pattern, conditions)) {
            if (Xml *ret = child->find(rest)) {
                return ret;
            }
        }
    }
    if (rooted) {
        return nullptr;
    }
    for (Xml *child : childs) {
        if (Xml *ret = child->findMatching(pattern, conditions, rooted, rest)) {
            return ret;
        }
    }
    return nullptr;
}

int Xml::matches(const String &pattern, const ShortVector<Arg> &conditions) const {
    if (!String::match(pattern.get(), name.get())) {
        return 0;
    }
    for (const Arg &condition : conditions) {
        if (!isArg(condition.name.get()) || getArg(condition.name.get()) != condition.value) {
            return 0;
        }
    }
    return 1;
}
