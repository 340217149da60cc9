// Literals evaluated at compile time, and the swizzle codes of component texts.

#include "script/Interpreter.h"

#include "script/ParseText.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

// Turns the text of one literal into a typed Variable, packs a component text into an int, and
// finds the slot of a value already in the constants table. parse_expression_constant removes the
// sign, picks a branch by the first characters and checks the literal's syntax before String
// converts it; a name goes on to parse_named_constant. get_swizzle stands apart and works on its
// text alone. find_constant puts a small int cache in front of search_constant, which extends a
// keyed index over constants when asked, so whoever appends a constant need not update the index.
// The checks rely on script_error not returning.
const char *const constant_prefix = "Interpreter::parse_expression_constant(): ";

bool constantIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// 'c' or '\c' as its int code.
int readCharacter(const char *s, const char *text) {
    // Pairs of the letter after the backslash and the character it stands for. The table holds a
    // zero byte as a value, so it is walked by its size; a string search would stop there.
    static const char escapes[] = "'\'0\0\\\\a\ab\bf\fn\nr\rt\tv\v";
    int code = static_cast<unsigned char>(s[1]);
    // Length of the literal with both quotes: 'a' takes 3 characters, '\n' takes 4. The closing
    // quote is then expected at s[size - 1].
    int size = 3;
    if (s[1] == '\\') {
        const char *found = nullptr;
        for (int i = 0; i < int(sizeof(escapes)) - 1; i += 2) {
            found = escapes[i] == s[2] ? escapes + i + 1 : found;
        }
        if (found == nullptr || s[2] == '\0') {
            script_error("%sbad character constant \"%s\"\n", constant_prefix, text);
        }
        // Reached with found set only because script_error does not come back; otherwise this
        // would read through null.
        code = *found;
        size = 4;
    }
    // The test of s[1] comes first, so that s[2] is not read past the end of a text that is a lone
    // quote.
    if (s[1] == '\0' || s[size - 1] != '\'' || !isBlankText(s + size)) {
        script_error("%sbad character constant \"%s\"\n", constant_prefix, text);
    }
    return code;
}

// Checks a floating literal character by character; answers whether it has the 'f' suffix.
bool checkFloat(const char *s, const char *text) {
    // Each flag is set once and then forbids what may not follow it; after the suffix every
    // further character is an error. In "1.5e-3f" the '.' sets dot, the 'e' accepts the '-' after
    // it, the '-' accepts the '3', and the 'f' sets suffix, so the answer is true.
    bool dot = false, exponent = false, suffix = false;
    const char *p = s;
    for (; *p != '\0' && !constantIsBlank(*p); p++) {
        char c = *p;
        auto fail = [&](const char *what) {
            script_error("%sbad float constant \"%s\" %s\n", constant_prefix, text, what);
        };
        if (String::isdigit(c)) {
            if (suffix) {
                fail("digit after 'f'");
            }
        } else if (c == '.') {
            if (dot) {
                fail("too many '.'");
            }
            if (exponent) {
                fail("'.' after 'e'");
            }
            if (suffix) {
                fail("'.' after 'f'");
            }
            dot = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent) {
                fail("too many 'e'");
            }
            if (suffix) {
                fail("'e' after 'f'");
            }
            // strchr also finds the terminating zero, so the end of the text needs its own test.
            if (p[1] == '\0' || std::strchr("-+0123456789", p[1]) == nullptr) {
                fail("error after 'e'");
            }
            exponent = true;
        } else if (c == '-' || c == '+') {
            if (suffix) {
                script_error("%sbad float constant \"%s\" '%c' after 'f'\n", constant_prefix, text,
                             c);
            }
            // A sign belongs only directly after the 'e'; the sign of the whole literal was
            // removed by the caller. Testing p == s first keeps p[-1] inside the text.
            if (p == s || (p[-1] != 'e' && p[-1] != 'E')) {
                script_error("%sbad float constant \"%s\" error before '%c'\n", constant_prefix,
                             text, c);
            }
            if (!String::isdigit(p[1])) {
                script_error("%sbad float constant \"%s\" error after '%c'\n", constant_prefix,
                             text, c);
            }
        } else if (c == 'f' || c == 'F') {
            if (suffix) {
                fail("too many 'f'");
            }
            suffix = true;
        } else {
            script_error("%sbad float constant \"%s\" unknown symbol '%c'\n", constant_prefix, text,
                         c);
        }
    }
    // The loop stops at the first blank, so "1.5 2" gets this far and is refused here.
    if (!isBlankText(p)) {
        script_error("%sbad float constant \"%s\"\n", constant_prefix, text);
    }
    return suffix;
}

// Decides by the first '.' or 'e' before a blank, without checking the rest. "1e5" and ".5" are
// floating; "1f" has neither mark, goes to the integer branch and is refused there.
bool isFloatLiteral(const char *s) {
    if (!String::isdigit(*s) && *s != '.') {
        return false;
    }
    for (; *s != '\0' && !constantIsBlank(*s); s++) {
        if (*s == '.' || *s == 'e' || *s == 'E') {
            return true;
        }
    }
    return false;
}

// Digits and an optional 'l' or 'L', then nothing but blanks; answers the suffix.
bool checkInteger(const char *s, const char *digits, const char *text, const char *kind) {
    // Without the zero test strchr would match the terminator and the loop would run past the end.
    while (*s != '\0' && std::strchr(digits, *s) != nullptr) {
        s++;
    }
    bool suffix = *s == 'l' || *s == 'L';
    if (!isBlankText(s + suffix)) {
        script_error(std::strcmp(kind, "hex") == 0 ? "%sbad hex constant \"%s\""
                                                   : "%sbad integer constant \"%s\"\n",
                     constant_prefix, text);
    }
    return suffix;
}

} // namespace

// The sign is set aside and applied to the finished value, so "- 5" is read as 5 and then negated,
// and a signed name works the same way. The messages quote text, the whole input, while the
// parsing goes on from s.
void Interpreter::parse_expression_constant(Variable &ret, const char *text) {
    const char *s = text + Parser::skipSpaces(text);
    bool negative = *s == '-';
    s += (*s == '-' || *s == '+');
    s += Parser::skipSpaces(s);
    if (*s == '\'') {
        ret.setInt(readCharacter(s, text));
    } else if (*s == '"') {
        String literal;
        if (!isBlankText(s + Parser::readBlock(s, literal, '"', '"'))) {
            script_error("%sbad constant \"%s\"\n", constant_prefix, text);
        }
        // Escapes are resolved after the block has been cut out, because the search for the
        // closing quote works on the raw text.
        ret.setString(String::stripslashes(literal.get()).get());
    } else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        bool wide = checkInteger(s + 2, "0123456789abcdefABCDEF", text, "hex");
        wide ? ret.setLong(String::atol(s)) : ret.setInt(String::atoi(s));
    } else if (isFloatLiteral(s)) {
        bool single = checkFloat(s, text);
        // no_double wins over warn_double: with both defined, 1.5 becomes a float and no error is
        // raised. With neither, 1.5 is a double and 1.5f a float.
        if (single || isDefine("no_double")) {
            ret.setFloat(String::atof(s));
        } else if (isDefine("warn_double")) {
            script_error("%sdouble constant \"%s\"\n", constant_prefix, text);
        } else {
            ret.setDouble(String::atod(s));
        }
    } else if (String::isdigit(*s)) {
        bool wide = checkInteger(s, "0123456789", text, "integer");
        // Only the suffix makes a long: 7 is an int, 7L a long, and 7L an int again under no_long,
        // which is tested before warn_long.
        if (!wide || isDefine("no_long")) {
            ret.setInt(String::atoi(s));
        } else if (isDefine("warn_long")) {
            script_error("%slong constant \"%s\"\n", constant_prefix, text);
        } else {
            ret.setLong(String::atol(s));
        }
    } else {
        parse_named_constant(ret, s, text);
    }
    if (negative) {
        ret.neg();
    }
}

// An extern variable's current value, or typeid(type).
void Interpreter::parse_named_constant(Variable &ret, const char *s, const char *text) {
    // The position in this table is the result of typeid, so the order matters: typeid(float)
    // gives 2 and typeid(vec3) gives 4. The loop below repeats the table's length.
    static const char *const type_names[] = {
        "int",   "long",  "float", "double", "vec3", "vec4",   "dvec3",      "dvec4",
        "ivec3", "ivec4", "mat4",  "dmat4",  "quat", "string", "user_class", "extern_class"};
    String name;
    if (!String::isalpha(*s) && *s != '_' && *s != ':') {
        script_error("%sbad constant \"%s\"\n", constant_prefix, text);
    }
    s += Parser::readName(s, name);
    // The extern variable is read during compilation. The name has to stand alone; with anything
    // after it, only typeid is still accepted.
    if (has_extern_variable(name.get()) && isBlankText(s)) {
        getExternVariable(get_extern_variable(name.get()))->get_value(ret);
        return;
    }
    if (name != "typeid") {
        script_error("%sbad constant \"%s\"\n", constant_prefix, text);
    }
    String type;
    s += Parser::skipSpaces(s);
    // Size stays 0 without a '(', which keeps the loop from running and leads to the error at the
    // end.
    int size = *s == '(' ? Parser::readBlock(s, type, '(', ')') : 0;
    String word = trimmedText(type.get());
    for (int code = 0; code < 16 && size > 0 && isBlankText(s + size); code++) {
        if (word == type_names[code]) {
            ret.setInt(code);
            return;
        }
    }
    script_error("%sbad typeid constant \"%s\"\n", constant_prefix, text);
}

// Up to four components; bits 0-5 the count, then 6 bits per selector (an element index, 16
// for the constant 0, 32 for the constant 1).
int Interpreter::get_swizzle(const char *text) {
    auto fail = [text] {
        script_error("Interpreter::get_swizzle(): unknown component \"%s\"\n", text);
    };
    int count = 0;
    int code = 0;
    auto add = [&](int selector) {
        if (count == 4) {
            fail();
        }
        // The first selector goes to bits 6-11, the next to 12-17, and a fourth ends at bit 29, so
        // the code stays a positive int. "xyz" gives 1 << 12 | 2 << 18 | 3, which is 528387.
        code |= selector << (6 + 6 * count++);
    };
    auto isDigit4 = [](char c) { return c >= '0' && c <= '3'; };
    for (const char *s = text; *s != '\0';) {
        // One '_' may precede each component, as in "_m01_m12".
        s += *s == '_';
        static const char components[] = "xyzwrgba01";
        const char *component = std::strchr(components, *s);
        // Tested before the single letters, since "row1" begins with 'r', a component of its own.
        if (std::strncmp(s, "col", 3) == 0 || std::strncmp(s, "row", 3) == 0) {
            if (!isDigit4(s[3])) {
                fail();
            }
            int line = s[3] - '0';
            // A '3' after the line digit limits it to three elements. "col13" adds 4, 5, 6; "row2"
            // adds 2, 6, 10, 14.
            int size = s[4] == '3' ? 3 : 4;
            for (int i = 0; i < size; i++) {
                add(s[0] == 'c' ? 4 * line + i : line + 4 * i);
            }
            s += size == 3 ? 5 : 4;
        } else if (*s == 'm' && isDigit4(s[1]) && isDigit4(s[2])) {
            // Row first, then column, with the columns stored one after another: "m12" is 1 + 4 *
            // 2 = 9.
            add((s[1] - '0') + 4 * (s[2] - '0'));
            // The zero test matters after a trailing '_': strchr would find the terminator and
            // index past the selectors.
            s += 3;
        } else if (*s != '\0' && component != nullptr) {
            static const int selectors[] = {0, 1, 2, 3, 0, 1, 2, 3, 16, 32};
            add(selectors[component - components]);
            s++;
        } else {
            fail();
        }
    }
    if (count == 0) {
        fail();
    }
    return code | count;
}

namespace {

// Float and double constants compare by their own type, so 0.0 and -0.0 share a slot and no
// tolerance merges two different literals.
bool sameConstant(const Variable &a, const Variable &b) {
    if (a.getType() != b.getType()) {
        return false;
    }
    if (a.getType() == Variable::FLOAT) {
        return a.getFloat() == b.getFloat();
    }
    if (a.getType() == Variable::DOUBLE) {
        return a.getDouble() == b.getDouble();
    }
    return a == b;
}

// Appends bytes as hex digits: map keys are texts that end at their first zero byte.
void appendHex(String &key, const void *data, int size) {
    static const char digits[] = "0123456789abcdef";
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    for (int i = 0; i < size; i++) {
        key.append(digits[bytes[i] >> 4]);
        key.append(digits[bytes[i] & 15]);
    }
}

// The index key of a constant that compares exactly: its type, then its value bytes (zero
// without its sign, as 0.0 equals -0.0). False for the types compared with a tolerance, and for
// NaN, which equals nothing.
bool exactKey(const Variable &value, String &key) {
    auto bytes = [&key, &value](const void *data, int size) {
        // The type letter keeps equal bytes of different types apart: int 0 and float 0.0 are both
        // four zero bytes.
        key.append(static_cast<char>('a' + value.getType()));
        appendHex(key, data, size);
        return true;
    };
    switch (value.getType()) {
    case Variable::INT: {
        int i = value.getInt();
        return bytes(&i, sizeof(i));
    }
    case Variable::LONG: {
        long long l = value.getLong();
        return bytes(&l, sizeof(l));
    }
    case Variable::FLOAT: {
        float f = value.getFloat() == 0.0f ? 0.0f : value.getFloat();
        // False only for NaN; the key then stays empty and the caller scans instead.
        return f == f && bytes(&f, sizeof(f));
    }
    case Variable::DOUBLE: {
        double d = value.getDouble() == 0.0 ? 0.0 : value.getDouble();
        return d == d && bytes(&d, sizeof(d));
    }
    case Variable::STRING:
        return bytes(value.getString().get(), value.getString().size());
    default:
        return false;
    }
}

} // namespace

// Each int maps to one cache slot by its low bits, which needs INT_CONSTANT_SLOTS to be a power of
// two. Ints that share a slot replace each other, hence the comparison of the stored value. A hit
// does not look at constants, so a cached entry must keep its index and value.
int Interpreter::find_constant(const Variable &value) {
    if (value.getType() != Variable::INT) {
        return search_constant(value);
    }
    IntConstant &slot = int_constants[value.getInt() & (INT_CONSTANT_SLOTS - 1)];
    if (slot.index != -1 && slot.value == value.getInt()) {
        return slot.index;
    }
    int index = search_constant(value);
    // A miss is not stored, as the value may be appended to constants later.
    if (index != -1) {
        slot = {value.getInt(), index};
    }
    return index;
}

// The index takes in the entries appended since the last search (the compiler's, the
// optimizer's and a restored state's alike), keeping the first index of each key.
int Interpreter::search_constant(const Variable &value) {
    StringStack<64> key;
    if (!exactKey(value, key)) {
        // Values without an exact key are compared one by one. NaN matches nothing here, so the
        // answer for it is -1.
        for (int i = 0; i < constants.size(); i++) {
            if (sameConstant(constants[i], value)) {
                return i;
            }
        }
        return -1;
    }
    // Entries below indexed_constants are not visited again, so changing or removing one would
    // leave the index stale. With 7, a vector and 7 appended, only the first 7 is entered, at its
    // own index.
    for (; indexed_constants < constants.size(); indexed_constants++) {
        StringStack<64> entry;
        if (exactKey(constants[indexed_constants], entry) && !constant_index.contains(entry)) {
            constant_index.append(entry)->data = indexed_constants;
        }
    }
    const auto *node = constant_index.find(key);
    return node != nullptr ? node->data : -1;
}
