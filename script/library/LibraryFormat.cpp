// The script formatter (format, printf, throw) and scanner (sscanf).

#include "script/library/LibraryFormat.h"

#include "script/ScriptError.h"

#include <cstring>

namespace {

// The further arguments of the running call: the count its caller passed, then the values.
class FurtherArguments {
public:
    // The count lies on top of the values, so it is popped first and the depth it is checked
    // against covers only what lies below it. For printf("%d %s", 5, "a") the pops give 2, then 5,
    // then "a". A count that is negative or larger than the remaining depth is an error before any
    // value is touched.
    FurtherArguments(ValueStack &stack, const char *format) : stack(stack), format(format) {
        left = stack.pop().getIntSafe();
        if (left < 0 || left > stack.getDepth()) {
            script_error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n", text());
        }
    }
    FurtherArguments(const FurtherArguments &) = delete;
    FurtherArguments &operator=(const FurtherArguments &) = delete;

    // Lowering left together with each pop keeps it equal to the values of this call still on the
    // stack, which dropRest relies on. The result refers to the popped value itself, so the
    // callers read it before popping again.
    Variable &next() {
        if (left == 0) {
            script_error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n", text());
        }
        left--;
        return stack.pop();
    }
    // The values no conversion asked for.
    void dropRest() {
        // pop gives a reference, so storing an int replaces a string or object that would
        // otherwise stay in the popped value.
        for (; left > 0; left--) {
            stack.pop().setInt(0);
        }
    }

private:
    // The constructor may report an error while format is still null, since formatScriptText tests
    // it only later.
    const char *text() const { return format != nullptr ? format : ""; }

    ValueStack &stack;
    const char *format;
    int left = 0;
};

// strchr also finds the terminator of set, so without the first test '\0' would belong to every
// set and the flag loops would run past the end of a format.
bool isIn(const char *set, char c) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// One conversion: spec holds '%', the flags and the letter.
void formatValue(String &result, const String &spec, bool wide, const char *format,
                 FurtherArguments &args) {
    // spec holds at least '%' and a letter here, because formatText rules out the end of the
    // format first.
    char letter = spec[spec.size() - 1];
    if (isIn("cdiouxX", letter)) {
        Variable &value = args.next();
        result += wide ? String::format(spec.get(), value.getLongSafe())
                       : String::format(spec.get(), value.getIntSafe());
    } else if (isIn("fgGeE", letter)) {
        result += String::format(spec.get(), args.next().getDoubleSafe());
    } else if (letter == 's') {
        const char *text = args.next().getStringSafe();
        // The string is appended directly and spec is not applied, so "%5s" with "ab" gives just
        // "ab".
        result += text != nullptr ? text : "";
    } else if (letter == '%') {
        result += '%';
    } else {
        script_error("InterpreterFormatFunction(): unknown format \"%s\" in \"%s\" string\n",
                     spec.get(), format);
    }
}

void formatText(String &result, const char *format, FurtherArguments &args) {
    for (const char *s = format; *s != '\0'; s++) {
        if (*s != '%') {
            result += *s;
            continue;
        }
        StringStack<64> spec("%");
        bool wide = false;
        // For "%-5.2lf" this gathers "%-5.2l", sets wide and stops on 'f'. The letter is then
        // added below, and the outer loop steps past it.
        for (s++; isIn("0123456789.-+#lL ", *s); s++) {
            wide |= *s == 'l' || *s == 'L';
            spec += *s;
        }
        // Must come before the letter is used: on the terminator, the step of the outer loop would
        // leave the string.
        if (*s == '\0') {
            script_error("InterpreterFormatFunction(): bad format \"%s\" in \"%s\" string\n",
                         spec.get(), format);
        }
        spec += *s;
        formatValue(result, spec, wide, format, args);
    }
}

// ---- The scanner ----

bool isScanSpace(char c) {
    return isIn(" \t\n\r", c);
}

const char *skipScanSpaces(const char *s) {
    while (isScanSpace(*s)) {
        s++;
    }
    return s;
}

// A token of the input: up to white space, the end, or stop; at most width bytes (0: no limit).
const char *readToken(const char *s, char stop, int width, String &token) {
    const char *start = s;
    // With "12,34" and stop ',' the token is "12"; with "1234" and width 2 it is also "12". A stop
    // of '\0' sets no extra limit, and a token is empty when s already stands at stop.
    while (*s != '\0' && !isScanSpace(*s) && *s != stop && (width == 0 || s - start < width)) {
        s++;
    }
    token.copy(start, static_cast<int>(s - start));
    return s;
}

void appendScanned(Vector<Variable> &values, char letter, bool wide, const String &token,
                   const char *format) {
    Variable value;
    if (isIn("dDiIxX", letter)) {
        // For x the digits get a prefix, so "ff" is parsed as "0xff"; the other integer letters
        // parse the token unchanged.
        StringStack<256> number(isIn("xX", letter) ? "0x" : "");
        number += token;
        wide ? value.setLong(String::atol(number.get())) : value.setInt(String::atoi(number.get()));
    } else if (isIn("fFgGeE", letter)) {
        wide ? value.setDouble(String::atod(token.get()))
             : value.setFloat(String::atof(token.get()));
    } else if (isIn("sS", letter)) {
        value.setString(token.get());
    } else {
        script_error("sscanf(): unknown format \"%c\" in \"%s\" string\n", letter, format);
    }
    values.append(value);
}

// One conversion at the '%' of f; answers the format after its letter, or null to stop.
const char *scanConversion(const char *&s, const char *f, const char *format,
                           Vector<Variable> &values) {
    // Input that ends here, or after its white space, stops the scan without appending a value.
    // The skip applies to every conversion, %c included.
    if (*s == '\0' || *(s = skipScanSpaces(s)) == '\0') {
        return nullptr;
    }
    StringStack<64> flags;
    bool wide = false;
    for (f++; isIn("0123456789.lL ", *f); f++) {
        wide |= *f == 'l' || *f == 'L';
        flags += *f;
    }
    char letter = *f;
    if (letter == 'c' || letter == 'C') {
        Variable code;
        // Takes exactly one byte, whatever the width, as a signed code: byte 233 gives -23. The
        // test above ensures that s is not at the end.
        code.setInt(static_cast<signed char>(*s++));
        values.append(code);
        return f + 1;
    }
    StringStack<256> token;
    // The format character after the letter ends the token: "%d:%d" on "10:20" reads "10" and
    // leaves s at ':'. f[1] is read only if there is a letter; a format that ends after its flags
    // gets the error in appendScanned instead.
    s = readToken(s, letter != '\0' ? f[1] : '\0', String::atoi(flags.get()), token);
    appendScanned(values, letter, wide, token, format);
    return f + 1;
}

} // namespace

// format must not point into result, which is emptied before format is read.
void formatScriptText(String &result, const char *format, ValueStack &stack) {
    result.clear();
    FurtherArguments args(stack, format);
    if (format != nullptr) {
        formatText(result, format, args);
    }
    // Runs for a null format too, so the further arguments leave the stack although no text was
    // made.
    args.dropRest();
}

int scanScriptText(const char *str, const char *format, Vector<Variable> &values) {
    values.clear();
    if (str == nullptr || *str == '\0' || format == nullptr) {
        return 0;
    }
    const char *s = str;
    const char *f = format;
    // With "%d,%d" on "3, 4" the first pass reads 3 up to the comma, the second matches the comma,
    // and the third skips the blank and reads 4. The answer is 2.
    while (*f != '\0') {
        f = skipScanSpaces(f);
        if (*f == '%') {
            f = scanConversion(s, f, format, values);
            if (f == nullptr) {
                break;
            }
        } else if (*f != '\0') {
            s = skipScanSpaces(s);
            for (; *f != '\0' && *f == *s && !isScanSpace(*f); f++, s++) {
            }
            // Literal text has to lead up to a conversion or leave both strings on the same
            // character. Otherwise the scan stops, keeping the values read so far.
            if (*f != '%' && *f != *s) {
                break;
            }
        }
        // Input used up ends the scan, so the count can be lower than the number of conversions in
        // the format.
        if (*s == '\0') {
            break;
        }
    }
    return values.size();
}
