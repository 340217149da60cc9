// The preprocessor half of Parser: comments, directives, macro expansion and the line table.
//
// The first pass copies the text without comments and notes where each newline stands. The
// second pass reads that copy once and writes the output; every newline note is placed at the
// output offset its position reaches, so the source record describes the final text however
// much was dropped, expanded or spliced in before it.

#include "corelib/Parser.h"
#include "corelib/Log.h"

#include <algorithm>
#include <cstring>

namespace {

// The bytes that end a word, looked up in a table: the preprocessor asks for every byte.
struct Delimiters {
    bool table[256] = {};
    Delimiters() {
        for (const char *c = " \t\n\r,.=:;()[]{}<>+-*/%!&|^\"'#"; *c != 0; c++)
            table[static_cast<unsigned char>(*c)] = true;
    }
};

const Delimiters delimiters;

int isDelimiter(char c) {
    return delimiters.table[static_cast<unsigned char>(c)];
}

// The bytes of a word from s on.
int wordSize(const char *s) {
    int size = 0;
    while (s[size] != 0 && !isDelimiter(s[size]))
        size++;
    return size;
}

// The delimiter at s and the plain delimiters after it: none of them but the first can end a
// word, nor starts a directive or a quoted part.
int delimiterSize(const char *s) {
    int size = 1;
    while (isDelimiter(s[size]) && s[size] != '#' && s[size] != '"' && s[size] != '\'')
        size++;
    return size;
}

int preprocessorIsNameStart(char c) {
    return String::isalpha(c) || c == '_' || c == ':' || c == '~';
}

int nameSize(const char *s) {
    int size = 0;
    while (preprocessorIsNameStart(s[size]) || String::isdigit(s[size]))
        size++;
    return size;
}

// The length of a parenthesised group starting at s, both parentheses included, or -1.
int groupSize(const char *s) {
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        depth += (s[i] == '(') - (s[i] == ')');
        if (depth == 0)
            return i + 1;
    }
    return -1;
}

const char *const operators[] = {"&&", "||", "==", "!=", "<=", ">=", "<", ">"};

const char *matchOperator(const char *s) {
    for (const char *op : operators) {
        if (strncmp(s, op, strlen(op)) == 0)
            return op;
    }
    return nullptr;
}

// Operators are told apart by their whole text: folding two characters into one number made
// '>' collide with '|'.
int combine(const char *op, int left, int right) {
    if (strcmp(op, "&&") == 0)
        return left && right;
    if (strcmp(op, "||") == 0)
        return left || right;
    if (strcmp(op, "==") == 0)
        return left == right;
    if (strcmp(op, "!=") == 0)
        return left != right;
    if (strcmp(op, "<=") == 0)
        return left <= right;
    if (strcmp(op, ">=") == 0)
        return left >= right;
    if (strcmp(op, "<") == 0)
        return left < right;
    return left > right;
}

void trimBlanks(String &dest) {
    while (!dest.empty() && (dest[dest.size() - 1] == ' ' || dest[dest.size() - 1] == '\t'))
        dest.removeLast();
}

void appendStringized(const String &argument, String &dest) {
    dest.append('"');
    for (int i = 0; i < argument.size(); i++) {
        if (argument[i] == '"')
            dest.append('\\');
        dest.append(argument[i]);
    }
    dest.append('"');
}

} // namespace

// The macros being expanded, innermost first: none of them expands again inside.
struct Parser::Expansion {
    const Define *define;
    const Expansion *parent;

    int contains(const Define *other) const {
        for (const Expansion *e = this; e; e = e->parent) {
            if (e->define == other)
                return 1;
        }
        return 0;
    }
};

struct Parser::Pass {
    struct Condition {
        int value;
        int taken;
    };

    const char *name;
    String input;
    // The input offsets of the newlines and the output offsets they are placed at.
    Vector<int> newlines;
    Vector<int> placed;
    // Input before pos is placed; the run bytes after it are copied but not yet moved into
    // the output, so that the words and delimiters of plain text move as one block.
    int pos = 0;
    int run = 0;
    String output;
    String word;
    int wordStart = 0;
    int directiveLine = 0;
    Vector<Condition> conditions;

    int size() const { return input.size(); }
    const char *at() const { return input.get() + pos + run; }
    int outputSize() const { return output.size() + run; }

    int active(int skipTop = 0) const {
        for (int i = 0; i < conditions.size() - skipTop; i++) {
            if (!conditions[i].value)
                return 0;
        }
        return 1;
    }

    // A newline counts to the line it opens.
    int lineAt(int offset) const {
        return 1 + static_cast<int>(std::upper_bound(newlines.begin(), newlines.end(), offset) -
                                    newlines.begin());
    }

    // Moves the copied run into the output, before anything else reads or changes it.
    void flush() {
        int size = run;
        run = 0;
        advance(size, 1);
    }
    void copy(int size) { run += size; }
    void drop(int size) {
        flush();
        advance(size, 0);
    }

private:
    // Places the newlines of the next size input bytes, copied or dropped.
    void advance(int size, int copied) {
        // Notes at the very end come from a comment that closes the text.
        int end = pos + size < input.size() ? pos + size : input.size() + 1;
        for (int i = placed.size(); i < newlines.size() && newlines[i] < end; i++)
            placed.append(output.size() + (copied ? newlines[i] - pos : 0));
        if (copied)
            output.append(at(), size);
        pos += size;
    }
};

/******************************************************************************\
*
* Preprocessing
*
\******************************************************************************/

char *Parser::preprocessor(const char *text, const char *name) {
    defineDirectly("__FILE__", String::format("\"%s\"", name).get());
    defineDirectly("__LINE__", "1");
    if (text[0] == '#' && text[1] == '!')
        text += strcspn(text, "\n");
    if (including.size() == 0) {
        expansions = 0;
        expanded = 0;
    }
    int record = sources.size();
    sources.append(Source());
    sources[record].name = name;
    including.append(String(name));
    Pass pass;
    pass.name = name;
    strip_comments(text, pass.input, pass.newlines);
    try {
        parse_text(pass);
        if (pass.conditions.size() != 0)
            raise("Parser::preprocessor(): depth of stack is not zero\n");
        if (!check_braces(pass.output.get()))
            raise("Parser::preprocessor(): wrong number of braces\n");
    } catch (const char *error) {
        Log::error("%sParser::preprocessor(): can't load \"%s\" file\n", error, name);
        sources.remove(record, sources.size() - record);
        including.remove(including.size() - 1, 1);
        return nullptr;
    }
    including.remove(including.size() - 1, 1);
    Vector<int> &lines = sources[record].lines;
    lines.clear();
    lines.append(0);
    lines.append(pass.placed);
    lines.append(pass.output.size());
    char *result = new char[static_cast<size_t>(pass.output.size()) + 1];
    memcpy(result, pass.output.get(), static_cast<size_t>(pass.output.size()) + 1);
    return result;
}

// Block comments keep their newlines in the line table only, so later lines keep their numbers.
void Parser::strip_comments(const char *text, String &dest, Vector<int> &newlines) {
    const char *s = text;
    while (*s) {
        if (s[0] == '/' && s[1] == '/') {
            s += strcspn(s, "\n");
        } else if (s[0] == '/' && s[1] == '*') {
            for (s += 2; *s && !(s[0] == '*' && s[1] == '/'); s++) {
                if (*s == '\n')
                    newlines.append(dest.size());
            }
            s += *s ? 2 : 0;
        } else if (*s == '\r') {
            s++;
        } else if (int plain = static_cast<int>(strcspn(s, "/\r\n\"")); plain > 0) {
            dest.append(s, plain);
            s += plain;
        } else {
            if (*s == '\n')
                newlines.append(dest.size());
            // Comment marks inside a string are text.
            int size = *s == '"' ? skip_string(s) : 1;
            for (int i = 1; i < size; i++) {
                if (s[i] == '\n')
                    newlines.append(dest.size() + i);
            }
            dest.append(s, size);
            s += size;
        }
    }
}

void Parser::parse_text(Pass &pass) {
    while (pass.pos + pass.run < pass.size()) {
        const char *s = pass.at();
        if (!pass.active()) {
            int quoted = *s == '"' ? skip_string(s) : skip_char(s);
            if (*s != '#') {
                pass.drop(quoted > 0 ? quoted : 1);
                continue;
            }
        } else if (isDelimiter(*s) && expand_word(pass)) {
            continue;
        }
        if (*s == '#') {
            if (s[1] != '#') {
                parse_directive(pass);
            } else if (pass.active()) {
                pass.copy(1);
                pass.drop(1);
            } else {
                pass.drop(2);
            }
            continue;
        }
        int quoted = *s == '"' ? skip_string(s) : skip_char(s);
        if (quoted > 0) {
            pass.copy(quoted);
            continue;
        }
        if (isDelimiter(*s)) {
            pass.copy(delimiterSize(s));
            continue;
        }
        if (pass.word.empty())
            pass.wordStart = pass.outputSize();
        int size = wordSize(s);
        pass.word.append(s, size);
        pass.copy(size);
    }
    pass.drop(0);
}

// At a delimiter: a macro word before it is replaced by its expansion. Returns 1 when an
// argument list was consumed, so that scanning resumes behind it.
int Parser::expand_word(Pass &pass) {
    const Define *define = pass.word.empty() ? nullptr : findDefine(pass.word.get());
    pass.word.clear();
    if (define == nullptr)
        return 0;
    pass.flush();
    defineDirectly("__LINE__", String::format("%d", pass.lineAt(pass.pos - 1)).get());
    pass.output.remove(pass.wordStart, pass.output.size() - pass.wordStart);
    int consumed = parse_define(*define, pass.at(), pass.output, nullptr);
    pass.drop(consumed);
    return consumed > 0;
}

void Parser::parse_directive(Pass &pass) {
    const char *start = pass.at();
    const char *s = start + 1;
    s += strspn(s, " \t");
    StringStack<256> word;
    word.copy(s, static_cast<int>(strcspn(s, " \t\n\r")));
    s += word.size();
    s += strspn(s, " \t\r");
    StringStack<256> text;
    s += readLine(s, text);
    pass.directiveLine = pass.lineAt(static_cast<int>(start - pass.input.get()));
    pass.drop(static_cast<int>(s - start));

    int consumed = text.size();
    if (word == "if" || word == "ifdef" || word == "ifndef" || word == "elif" || word == "else" ||
        word == "endif") {
        parse_conditional(pass, word, text);
        consumed = (word == "else" || word == "endif") ? 0 : consumed;
    } else if (word == "define") {
        parse_define_directive(pass, text.get());
    } else if (word == "undef") {
        StringStack<256> name;
        consumed = readName(text.get(), name);
        if (pass.active())
            removeDefine(name.get());
    } else if (word == "include") {
        consumed = parse_include(pass, text.get());
    } else if (word == "pragma") {
        if (pass.active())
            addPragma(text.get());
    } else if (word == "warning") {
        if (pass.active())
            Log::warning("Parser::preprocessor(): warning: \"%s\"\n", text.get());
    } else if (word == "error") {
        if (pass.active())
            raise("Parser::preprocessor(): error: \"%s\"\n", text.get());
    } else if (word == "region" || word == "endregion") {
        consumed = 0;
    } else {
        raise("Parser::preprocessor(): unknown prepocessor directive #%s\n", word.get());
    }
    const char *rest = text.get() + consumed;
    if (getSymbol(rest) != 0)
        Log::warning("Parser::preprocessor(): extra tokens at end of #%s directive\n\"%s\"\n",
                     word.get(), rest + skipSpaces(rest));
}

void Parser::parse_conditional(Pass &pass, const String &word, const String &text) {
    if (word != "else" && word != "endif" && getSymbol(text.get()) == 0)
        raise("Parser::preprocessor(): bad #%s argument\n", word.get());
    if (word == "if" || word == "ifdef" || word == "ifndef") {
        int active = pass.active();
        int value = 0;
        if (active && word == "if")
            value = parse_if(text.get());
        else if (active)
            value = parse_ifdef(text.get()) == (word == "ifdef");
        pass.conditions.append({value, active && value});
        return;
    }
    if (pass.conditions.size() == 0)
        raise("Parser::preprocessor(): #%s is before #if\n", word.get());
    if (word == "endif") {
        pass.conditions.remove(pass.conditions.size() - 1, 1);
        return;
    }
    Pass::Condition &top = *pass.conditions.last();
    int parentActive = pass.active(1);
    int value = word == "else" || (parentActive && parse_ifdef(text.get()));
    top.value = value && !top.taken;
    top.taken |= parentActive && top.value;
}

void Parser::parse_define_directive(Pass &pass, const char *text) {
    StringStack<256> name;
    StringStack<256> arguments;
    const char *s = text + readName(text, name);
    if (getSymbol(s) == '(')
        s += readBlock(s, arguments, '(', ')');
    s += skipSpaces(s);
    if (pass.active())
        setDefine(name.get(), s, arguments.get());
}

// Returns the bytes of the directive's text that it consumed.
int Parser::parse_include(Pass &pass, const char *text) {
    StringStack<256> file;
    expectSymbol(text, '<');
    int consumed = readBlock(text, file, '<', '>');
    if (!pass.active())
        return consumed;
    const Define *define = findDefine(file.get());
    if (define != nullptr)
        file = define->value;
    for (const String &name : including) {
        if (name == file)
            raise("Parser::preprocessor(): recursive include of \"%s\" file at \"%s\" line %d\n",
                  file.get(), pass.name, pass.directiveLine);
    }
    if (including.size() >= MAX_INCLUDE_DEPTH)
        raise("Parser::preprocessor(): more than %d nested includes at \"%s\" line %d\n",
              MAX_INCLUDE_DEPTH, pass.name, pass.directiveLine);
    int first = sources.size();
    char *inserted = load(file.get());
    if (inserted == nullptr)
        raise("Parser::preprocessor(): can't include \"%s\" file\n", file.get());
    defineDirectly("__FILE__", String::format("\"%s\"", pass.name).get());
    int offset = pass.output.size();
    pass.output.append(inserted);
    delete[] inserted;
    for (int i = first; i < sources.size(); i++) {
        for (int &line : sources[i].lines)
            line += offset;
    }
    return consumed;
}

/******************************************************************************\
*
* Expressions
*
\******************************************************************************/

// Left to right without precedence: operand (operator operand)*.
int Parser::parse_if(const char *expression, int depth) const {
    const char *s = expression;
    int value = 0;
    const char *op = nullptr;
    while (true) {
        s += skipSpaces(s);
        if (*s == 0 || matchOperator(s))
            raise("Parser::parse_if(): can't parse \"%s\" expression\n", expression);
        int operand = 0;
        s += read_if_operand(s, expression, operand, depth);
        value = op ? combine(op, value, operand) : operand;
        s += skipSpaces(s);
        if (*s == 0)
            return value;
        op = matchOperator(s);
        if (op == nullptr)
            raise("Parser::parse_if(): can't parse \"%s\" expression\n", expression);
        s += strlen(op);
    }
}

int Parser::read_if_operand(const char *s, const char *expression, int &value,
                            int depth) const {
    StringStack<256> token;
    if (*s == '(') {
        if (depth >= MAX_IF_DEPTH)
            raise("Parser::parse_if(): more than %d nested '(' symbols in \"%s\" expression\n",
                  MAX_IF_DEPTH, expression);
        int size = groupSize(s);
        if (size < 0)
            raise("Parser::parse_if(): some errors with count of '(' and ')' symbols in \"%s\" "
                  "expression\n",
                  expression);
        token.copy(s + 1, size - 2);
        value = parse_if(token.get(), depth + 1);
        return size;
    }
    if (String::isdigit(*s)) {
        int size = readConstant(s, token);
        value = String::atoi(token.get());
        return size;
    }
    int size = readName(s, token);
    if (token == "defined") {
        size += expectSymbol(s + size, '(');
        size += readName(s + size, token);
        size += expectSymbol(s + size, ')');
        value = isDefine(token.get());
        return size;
    }
    const Define *define = findDefine(token.get());
    if (define == nullptr)
        raise("Parser::parse_if(): unknown token \"%s\" in \"%s\" expression\n", token.get(),
              expression);
    value = String::atoi(define->value.get());
    return size;
}

// Defined names joined by && and ||, left to right; '!' negates, parentheses group.
int Parser::parse_ifdef(const char *expression, int depth) const {
    const char *s = expression;
    int value = 0;
    StringStack<256> op;
    while (true) {
        s += skipSpaces(s);
        if (*s == 0)
            raise("Parser::parse_ifdef(): can't parse \"%s\" expression\n", expression);
        int operand = 0;
        s += read_ifdef_operand(s, expression, operand, depth);
        value = op.empty() ? operand : (op == "&&" ? value && operand : value || operand);
        if (getSymbol(s) == 0)
            return value;
        s += readToken(s, op);
        if (op != "&&" && op != "||")
            raise("Parser::parse_ifdef(): can't parse \"%s\" expression\n", expression);
    }
}

int Parser::read_ifdef_operand(const char *s, const char *expression, int &value,
                               int depth) const {
    int negate = s[0] == '!' && s[1] == '(';
    StringStack<256> token;
    if (s[negate] == '(') {
        if (depth >= MAX_IF_DEPTH)
            raise("Parser::parse_ifdef(): more than %d nested '(' symbols in \"%s\" expression\n",
                  MAX_IF_DEPTH, expression);
        int size = groupSize(s + negate);
        if (size < 0)
            raise("Parser::parse_ifdef(): some errors with count of '(' and ')' symbols in "
                  "\"%s\" expression\n",
                  expression);
        token.copy(s + negate + 1, size - 2);
        value = parse_ifdef(token.get(), depth + 1) != negate;
        return negate + size;
    }
    int size = readToken(s, token);
    if (token == "&&" || token == "||")
        raise("Parser::parse_ifdef(): can't parse \"%s\" expression\n", expression);
    negate = token[0] == '!';
    value = isDefine(token.get() + negate) != negate;
    return size;
}

/******************************************************************************\
*
* Macro expansion
*
\******************************************************************************/

int Parser::parse_define(const Define &define, const char *text, String &dest,
                         const Expansion *parent) const {
    if (++expansions > MAX_EXPANSIONS)
        raise("Parser::preprocessor(): more than %d macro expansions\n", MAX_EXPANSIONS);
    Expansion self{&define, parent};
    if (define.arguments.size() == 0) {
        expand_text(define.value.get(), dest, &self);
        return 0;
    }
    expectSymbol(text, '(');
    StringStack<256> list;
    int consumed = readBlock(text, list, '(', ')');
    Vector<String> raw;
    Vector<String> expanded;
    for (const char *s = list.get();;) {
        StringStack<256> argument;
        s += readBlock(s, argument, 0, ',');
        if (argument.empty())
            break;
        if (raw.size() == MAX_ARGUMENTS)
            raise("Parser::parse_define(): macro \"%s\" has more than %d arguments\n",
                  define.name.get(), MAX_ARGUMENTS);
        raw.append(argument);
        expanded.append(String());
        expand_text(argument.get(), *expanded.last(), parent);
    }
    if (raw.size() != define.arguments.size())
        raise("Parser::parse_define(): macro \"%s\" requires %d arguments\n", define.name.get(),
              define.arguments.size());
    StringStack<256> body;
    substitute(define, raw, expanded, body);
    expand_text(body.get(), dest, &self);
    return consumed;
}

// Parameters by their arguments, '#' parameter stringized, "##" joining its neighbours.
void Parser::substitute(const Define &define, const Vector<String> &raw,
                        const Vector<String> &expanded, String &dest) const {
    const char *body = define.value.get();
    const char *s = body;
    int atStart = 1;
    while (*s) {
        if (atStart && s[0] == '#' && s[1] == '#') {
            trimBlanks(dest);
            s += 2;
            s += strspn(s, " \t");
            continue;
        }
        int quoted = atStart ? copy_quoted(s, dest) : 0;
        if (quoted > 0) {
            s += quoted;
            continue;
        }
        if (atStart && preprocessorIsNameStart(*s)) {
            int size = nameSize(s);
            StringStack<256> name;
            name.copy(s, size);
            int index = 0;
            while (index < define.arguments.size() && define.arguments[index] != name)
                index++;
            // A single '#' before a parameter stringizes it; "##" copied as written does not.
            int stringize = s > body && s[-1] == '#' && !(s - 1 > body && s[-2] == '#');
            if (index == define.arguments.size()) {
                dest.append(name);
            } else if (stringize) {
                dest.removeLast();
                appendStringized(raw[index], dest);
            } else {
                dest.append(expanded[index]);
            }
            s += size;
            atStart = 0;
            continue;
        }
        int pair = s[0] == '#' && s[1] == '#' ? 2 : 1;
        dest.append(s, pair);
        atStart = isDelimiter(*s);
        s += pair;
    }
}

// Every text expanded counts against the file's budget, whether or not it produces output.
void Parser::expand_text(const char *text, String &dest, const Expansion *parent) const {
    expanded += static_cast<long long>(strlen(text)) + 1;
    if (expanded > MAX_EXPANSION_SIZE)
        raise("Parser::preprocessor(): macro expansion is longer than %d bytes\n",
              MAX_EXPANSION_SIZE);
    const char *s = text;
    int atStart = 1;
    while (*s) {
        int quoted = atStart ? copy_quoted(s, dest) : 0;
        if (quoted > 0) {
            s += quoted;
            continue;
        }
        if (atStart && preprocessorIsNameStart(*s)) {
            int size = nameSize(s);
            StringStack<256> name;
            name.copy(s, size);
            s += size;
            const Define *define = findDefine(name.get());
            if (define == nullptr || (parent && parent->contains(define))) {
                dest.append(name);
                atStart = 0;
            } else {
                s += parse_define(*define, s, dest, parent);
            }
            continue;
        }
        atStart = isDelimiter(*s);
        dest.append(*s++);
    }
}
