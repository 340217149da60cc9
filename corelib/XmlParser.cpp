// Xml: the text parser, the entity coding, the text writers and path lookup.

#include "corelib/Xml.h"

#include "engine/Log.h"

#include <cstdarg>

namespace {

int isSpace(char c) {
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

// The close tag of name at str ("</name>", blanks allowed before '>'): its length, or 0.
int closeTagLength(const char *str, const String &name) {
    if (str[0] != '<' || str[1] != '/') {
        return 0;
    }
    StringStack<256> token;
    StringStack<256> closeName;
    int length = 2 + Xml::read_string(str + 2, token);
    Xml::decode_string(token.get(), token.size(), closeName);
    return closeName == name && str[length] == '>' ? length + 1 : 0;
}

} // namespace

/******************************************************************************\
*
* Tokens
*
\******************************************************************************/

// One message per thread, so that parsers on different threads never overwrite each other's.
void Xml::raise(const char *format, ...) {
    static thread_local String message;
    va_list args;
    va_start(args, format);
    message = String::vformat(format, args);
    va_end(args);
    throw static_cast<const char *>(message.get());
}

int Xml::skip_spaces(const char *str) {
    const char *s = str;
    while (isSpace(*s)) {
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
            raise("Xml::read_string(): unfinished quoted string \"%s\"\n", dest.get());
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
    while (*s != '\0' && strchr("<>/=", *s) == nullptr) {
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
            raise("Xml::read_args(): too many arguments\n");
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
        if (startsWith(s, "<?")) {
            s = passThrough(s + 2, "?>");
        } else if (startsWith(s, "<!--")) {
            s = passThrough(s + 4, "-->");
        } else if (startsWith(s, "<!") && !startsWith(s + 2, "[CDATA[")) {
            // A declaration may hold bracketed markup of its own: it ends at the '>' that
            // closes more than it opened.
            int count = 0;
            for (s += 2; count >= 0; s++) {
                if (*s == '\0') {
                    raise("Xml::skip_comments(): bad count of '<' and '>' symbols\n");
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

int Xml::do_parse(const char *str, int depth) {
    const char *s = str + skip_comments(str);
    if (*s == '\0') {
        return static_cast<int>(s - str);
    }
    if (*s != '<') {
        raise("Xml::do_parse(): unknown xml token '%c'\n", *s);
    }
    if (depth >= MAX_DEPTH) {
        raise("Xml::do_parse(): too deep nesting in \"%s\" node\n", name.get());
    }
    StringStack<256> token;
    s++;
    s += read_string(s, token);
    decode_string(token.get(), token.size(), name);
    s += read_args(s, args);
    if (s[0] == '/' && s[1] == '>') {
        s += 2;
        return static_cast<int>(s + skip_comments(s) - str);
    }
    if (s[0] == '>' && name == "br") {
        s++;
        return static_cast<int>(s + skip_comments(s) - str);
    }
    if (*s != '>') {
        raise("Xml::do_parse(): unfinished xml header in \"%s\" node\n", name.get());
    }
    s++;
    return static_cast<int>(s + parse_content(s, depth) - str);
}

// The content after the open tag, through the close tag.
int Xml::parse_content(const char *str, int depth) {
    const char *s = str;
    for (;;) {
        if (*s == '\0') {
            raise("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
        }
        if (s[0] == '<' && s[1] == '/') {
            StringStack<256> token;
            StringStack<256> closeName;
            s += 2;
            s += read_string(s, token);
            decode_string(token.get(), token.size(), closeName);
            if (closeName != name) {
                raise("Xml::do_parse(): bad xml close tag \"</%s>\" must be \"</%s>\"\n",
                      closeName.get(), name.get());
            }
            if (*s != '>') {
                raise("Xml::do_parse(): bad xml close tag \"</%s%c\"\n", name.get(), *s);
            }
            return static_cast<int>(s + 1 - str);
        }
        if (startsWith(s, "<![CDATA[")) {
            const char *begin = s + 9;
            const char *end = strstr(begin, "]]>");
            int length = static_cast<int>(end != nullptr ? end - begin : strlen(begin));
            data.copy(begin, length);
            flags |= FLAG_RAW;
            s = begin + length + (end != nullptr ? 3 : 0);
        } else if (startsWith(s, "<!")) {
            s += skip_comments(s);
        } else if (*s == '<') {
            // Attached before it is parsed, so that a failing child is freed with the tree.
            Xml *child = addChild(new Xml());
            s += child->do_parse(s, depth + 1);
        } else if (*s == '>') {
            raise("Xml::do_parse(): unknown xml token '%c'\n", '>');
        } else {
            const char *next = s + skip_comments(s);
            if (*next == '\0') {
                raise("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
            }
            if (*next == '<' || *next == '>') {
                s = next;
                continue;
            }
            return static_cast<int>(s + parse_text(s) - str);
        }
    }
}

// Text runs through the close tag of this node; markup inside it is text too.
int Xml::parse_text(const char *str) {
    for (const char *s = str; *s != '\0'; s++) {
        if (*s != '<') {
            continue;
        }
        int length = closeTagLength(s, name);
        if (length != 0) {
            decode_string(str, static_cast<int>(s - str), data);
            flags &= static_cast<unsigned char>(~FLAG_RAW);
            return static_cast<int>(s + length - str);
        }
    }
    raise("Xml::do_parse(): can't find close tag \"</%s>\"\n", name.get());
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

// Depth -1 writes compactly; any other depth writes the file layout.
void Xml::write(String &dest, int depth) const {
    const char *newline = depth >= 0 ? "\n" : "";
    flags |= FLAG_USED;
    for (int i = 0; i < depth; i++) {
        dest.append('\t');
    }
    dest.append('<');
    write_name(name, dest);
    for (const Arg &arg : args) {
        dest.append(' ');
        write_name(arg.name, dest);
        dest.append("=\"");
        encode_string(arg.value.get(), dest);
        dest.append('"');
        arg.used = 1;
    }
    if (childs.size() != 0) {
        dest.append('>');
        dest.append(newline);
        for (const Xml *child : childs) {
            child->write(dest, depth >= 0 ? depth + 1 : -1);
        }
        for (int i = 0; i < depth; i++) {
            dest.append('\t');
        }
        dest.append("</");
    } else if (data.empty()) {
        dest.append(name[0] == '!' ? ">" : "/>");
        dest.append(newline);
        return;
    } else if (flags & FLAG_RAW) {
        dest.append("><![CDATA[");
        dest.append(data);
        dest.append("]]></");
    } else {
        dest.append('>');
        encode_string(data.get(), dest);
        dest.append("</");
    }
    write_name(name, dest);
    dest.append('>');
    dest.append(newline);
}

// Names are read like unquoted values, so one that is empty or holds a byte that ends such a
// value is written quoted, and so is one that would open a processing instruction: otherwise
// it would read back as another name, or not at all.
void Xml::write_name(const String &name, String &dest) {
    int quoted = name.empty() || name[0] == '?' || strpbrk(name.get(), "/= \t\n\r") != nullptr;
    dest.append(quoted ? "\"" : "");
    encode_string(name.get(), dest);
    dest.append(quoted ? "\"" : "");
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
