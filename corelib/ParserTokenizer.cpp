// The tokenizer half of Parser: readers over a zero-terminated text that throw on a misfit.

#include "corelib/Log.h"
#include "corelib/Parser.h"

#include <cstdarg>
#include <cstring>

namespace {

int tokenIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int tokenIsNameStart(char c) {
    return String::isalpha(c) || c == '_' || c == ':' || c == '~';
}

int isNameByte(char c) {
    return tokenIsNameStart(c) || String::isdigit(c);
}

int isQuote(char c) {
    return c == '"' || c == '\'';
}

// Outside quotes, the bytes that a reader of a block passes over without a look at them: all
// but the end, quotes, brackets and the block's own delimiters (open may be 0, the end).
int isPlainBlockByte(char c, char open, char close) {
    switch (c) {
    case '\0':
    case '"':
    case '\'':
    case '(':
    case ')':
    case '{':
    case '}':
        return 0;
    default:
        return c != open && c != close;
    }
}

// The bracket counts of a block or a statement; a count below zero throws the reader's message.
struct Depth {
    const char *function;
    int parentheses = 0;
    int braces = 0;

    void count(char c) {
        if (c == '(') {
            parentheses++;
        } else if (c == ')' && --parentheses < 0) {
            fail('(', ')');
        } else if (c == '{') {
            braces++;
        } else if (c == '}') {
            // A brace cannot close over an open parenthesis.
            if (parentheses > 0)
                fail('(', ')');
            if (--braces < 0)
                fail('{', '}');
        }
    }
    int zero() const { return parentheses == 0 && braces == 0; }

    [[noreturn]] void fail(char open, char close) const {
        Parser::raise("%s: some errors with count of '%c' and '%c' symbols\n", function, open,
                      close);
    }
};

// Where a reader puts the bytes it passes over: a copy, or nowhere when only the length of a
// block or statement is wanted. A reader passes its bytes in order and without gaps, so the
// copy is one run of the text, taken when the reader is done; appending byte by byte grew the
// string at every byte.
struct CopyBytes {
    const char *from = nullptr;
    const char *to = nullptr;
    void append(const char *s, int size) {
        if (from == nullptr)
            from = s;
        to = s + size;
    }
    void copyTo(String &dest) const {
        if (from == nullptr)
            dest.clear();
        else
            dest.copy(from, static_cast<int>(to - from));
    }
};

struct DropBytes {
    void append(const char *, int) {}
};

// One byte of a quoted part: a backslash travels with a following backslash or quote. Clears
// quote at the closing quote.
template <class Bytes>
int copyQuotedByte(const char *s, char &quote, Bytes &dest) {
    if (s[0] == '\\' && (s[1] == '\\' || s[1] == quote)) {
        dest.append(s, 2);
        return 2;
    }
    if (s[0] == quote)
        quote = 0;
    dest.append(s, 1);
    return 1;
}

int readRun(const char *str, String &dest) {
    const char *s = str;
    while (*s && !tokenIsBlank(*s))
        s++;
    dest.copy(str, static_cast<int>(s - str));
    return static_cast<int>(s - str);
}

// A token whose bytes all belong to a set, for the number readers.
int readNumberToken(const char *str, String &dest, const char *function, const char *allowed) {
    int size = Parser::readToken(str, dest);
    if (dest.empty())
        Parser::raise("%s: can't read token\n", function);
    for (int i = 0; i < dest.size(); i++) {
        if (strchr(allowed, dest[i]) == nullptr)
            Parser::raise("%s: unknown symbol '%c' in \"%s\" string\n", function, dest[i],
                          dest.get());
    }
    return size;
}

char decodeEscape(char c) {
    switch (c) {
    case '"':
    case '\\':
        return c;
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

int isNumberByte(const char *s, const char *start) {
    if (String::isdigit(*s) || (*s && strchr(".xXabcdeflABCDEFL", *s)))
        return 1;
    return (*s == '-' || *s == '+') && s > start && (s[-1] == 'e' || s[-1] == 'E');
}

// The readers of a block and of a statement, copying what they pass over or not.
template <class Bytes>
int scanBlock(const char *str, Bytes &dest, char open, char close) {
    const char *s = str + Parser::skipSpaces(str);
    Depth depth{"Parser::readBlock()"};
    char quote = 0;
    int count = 0;
    if (open != 0 && *s == open) {
        s++;
        if (isQuote(open))
            quote = open;
        else
            depth.count(open);
        count = 1;
    }
    while (*s) {
        if (quote != 0) {
            // A quoted part closed by a quote that is also the block's close ends the block.
            if (*s == quote && quote == close) {
                s++;
                break;
            }
            s += copyQuotedByte(s, quote, dest);
            continue;
        }
        const char *run = s;
        while (isPlainBlockByte(*s, open, close))
            s++;
        if (s != run) {
            dest.append(run, static_cast<int>(s - run));
            continue;
        }
        char c = *s;
        if (isQuote(c)) {
            quote = c;
            dest.append(s++, 1);
            continue;
        }
        depth.count(c);
        if (open != 0 && close != 0 && !isQuote(open)) {
            if (c == open)
                count++;
            else if (c == close && --count < 0)
                depth.fail(open, close);
        }
        if (c == close && depth.zero() && count == 0) {
            s++;
            break;
        }
        dest.append(s++, 1);
    }
    return static_cast<int>(s - str);
}

template <class Bytes>
int scanArea(const char *str, Bytes &dest) {
    const char *s = str + Parser::skipSpaces(str);
    Depth depth{"Parser::readArea()"};
    char quote = 0;
    int braced = 0;
    while (*s) {
        if (quote != 0) {
            s += copyQuotedByte(s, quote, dest);
            continue;
        }
        char c = *s;
        dest.append(s++, 1);
        if (isQuote(c)) {
            quote = c;
            continue;
        }
        depth.count(c);
        braced |= c == '{';
        if ((c == '}' && braced && depth.braces == 0) || (c == ';' && depth.zero()))
            break;
    }
    return static_cast<int>(s - str);
}

} // namespace

// One message per thread, so that parsers on different threads never overwrite each other's.
void Parser::raise(const char *format, ...) {
    static thread_local String message;
    va_list args;
    va_start(args, format);
    message = String::vformat(format, args);
    va_end(args);
    throw static_cast<const char *>(message.get());
}

int Parser::skipSpaces(const char *str) {
    const char *s = str;
    while (tokenIsBlank(*s))
        s++;
    return static_cast<int>(s - str);
}

char Parser::getSymbol(const char *str) {
    return str[skipSpaces(str)];
}

int Parser::expectSymbol(const char *str, char c) {
    int size = skipSpaces(str);
    char have = str[size];
    if (c == 0) {
        if (have != 0)
            raise("Parser::expectSymbol(): bad '%c' symbol expecting end of string\n", have);
        return size;
    }
    if (have == 0)
        raise("Parser::expectSymbol(): end of string expecting '%c'\n", c);
    if (have != c)
        raise("Parser::expectSymbol(): bad '%c' symbol expecting '%c'\n", have, c);
    return size + 1;
}

int Parser::readToken(const char *str, String &dest) {
    int size = skipSpaces(str);
    return size + readRun(str + size, dest);
}

int Parser::expectToken(const char *str, const char *token) {
    StringStack<256> have;
    int size = readToken(str, have);
    if (have != token)
        raise("Parser::expectToken(): expecting \"%s\" but have \"%s\" token\n", token, have.get());
    return size;
}

int Parser::readLine(const char *str, String &dest) {
    dest.clear();
    const char *s = str;
    while (*s && *s != '\n') {
        if (s[0] == '\\' && s[1] == '\n') {
            s += 2;
            continue;
        }
        dest.append(*s++);
    }
    return static_cast<int>(s - str);
}

int Parser::readName(const char *str, String &dest) {
    const char *s = str + skipSpaces(str);
    if (*s == 0)
        raise("Parser::readName(): bad name\n");
    if (!tokenIsNameStart(*s))
        raise("Parser::readName(): bad name '%c'\n", *s);
    const char *start = s;
    while (isNameByte(*s))
        s++;
    dest.copy(start, static_cast<int>(s - start));
    return static_cast<int>(s - str);
}

int Parser::expectName(const char *str, const char *name) {
    StringStack<256> have;
    int size = readName(str, have);
    if (have != name)
        raise("Parser::expectName(): expecting \"%s\" but have \"%s\" name\n", name, have.get());
    return size;
}

int Parser::readString(const char *str, String &dest) {
    int size = skipSpaces(str);
    const char *s = str + size;
    if (*s != '"')
        return size + readRun(s, dest);
    dest.clear();
    for (s++; *s && *s != '"'; s++) {
        if (*s != '\\') {
            dest.append(*s);
            continue;
        }
        char decoded = decodeEscape(*++s);
        if (decoded == 0)
            raise("Parser::readString(): unknown token \"\\%c\"\n", *s);
        dest.append(decoded);
    }
    if (*s == '"')
        s++;
    return static_cast<int>(s - str);
}

int Parser::expectString(const char *str, const char *string) {
    StringStack<256> have;
    int size = readString(str, have);
    if (have != string)
        raise("Parser::expectString(): expecting \"%s\" but have \"%s\" string\n", string,
              have.get());
    return size;
}

int Parser::readConstant(const char *str, String &dest) {
    const char *s = str + skipSpaces(str);
    const char *start = s;
    if (*s == '\'') {
        int size = skip_char(s);
        if (size == 0)
            raise("Parser::readConstant(): bad character constant\n");
        s += size;
    } else {
        while (isNumberByte(s, start))
            s++;
    }
    dest.copy(start, static_cast<int>(s - start));
    return static_cast<int>(s - str);
}

int Parser::readInt(const char *str, int &value) {
    StringStack<256> token;
    int size = readNumberToken(str, token, "Parser::readInt()", "-+0123456789");
    value = String::atoi(token.get());
    return size;
}

int Parser::readFloat(const char *str, float &value) {
    StringStack<256> token;
    int size = readNumberToken(str, token, "Parser::readFloat()", ".-+0123456789fFeE");
    value = String::atof(token.get());
    return size;
}

int Parser::readInt(const char *str, int *values, int size) {
    int consumed = 0;
    for (int i = 0; i < size; i++)
        consumed += readInt(str + consumed, values[i]);
    return consumed;
}

int Parser::readFloat(const char *str, float *values, int size) {
    int consumed = 0;
    for (int i = 0; i < size; i++)
        consumed += readFloat(str + consumed, values[i]);
    return consumed;
}

int Parser::readBlock(const char *str, String &dest, char open, char close) {
    CopyBytes bytes;
    int size = scanBlock(str, bytes, open, close);
    bytes.copyTo(dest);
    return size;
}

int Parser::skipBlock(const char *str, char open, char close) {
    DropBytes bytes;
    return scanBlock(str, bytes, open, close);
}

int Parser::readArea(const char *str, String &dest) {
    CopyBytes bytes;
    int size = scanArea(str, bytes);
    bytes.copyTo(dest);
    return size;
}

int Parser::skipArea(const char *str) {
    DropBytes bytes;
    return scanArea(str, bytes);
}

/******************************************************************************\
*
* Quoted parts
*
\******************************************************************************/

int Parser::skip_string(const char *str) {
    if (*str != '"')
        return 0;
    const char *s = str + 1;
    while (*s && *s != '"')
        s += (s[0] == '\\' && (s[1] == '\\' || s[1] == '"')) ? 2 : 1;
    if (*s == '"')
        s++;
    return static_cast<int>(s - str);
}

// Apostrophe, an optional backslash, one byte, apostrophe; anything else is no constant.
int Parser::skip_char(const char *str) {
    if (str[0] != '\'')
        return 0;
    int size = str[1] == '\\' ? 2 : 1;
    if (str[size] == 0 || str[size + 1] != '\'')
        return 0;
    return size + 2;
}

int Parser::copy_quoted(const char *str, String &dest) {
    int size = *str == '"' ? skip_string(str) : skip_char(str);
    dest.append(str, size);
    return size;
}

int Parser::check_braces(const char *text) {
    int parentheses = 0;
    int braces = 0;
    for (const char *s = text; *s;) {
        s += strcspn(s, "\"'(){}");
        if (*s == 0)
            break;
        int quoted = *s == '"' ? skip_string(s) : skip_char(s);
        if (quoted > 0) {
            s += quoted;
            continue;
        }
        parentheses += (*s == '(') - (*s == ')');
        braces += (*s == '{') - (*s == '}');
        s++;
        if (parentheses < 0 || braces < 0)
            break;
    }
    if (parentheses != 0) {
        Log::error("Parser::check_braces(): some errors with count of '(' and ')' symbols\n");
        return 0;
    }
    if (braces != 0) {
        Log::error("Parser::check_braces(): some errors with count of '{' and '}' symbols\n");
        return 0;
    }
    return 1;
}
