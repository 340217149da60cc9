// The engine's own printf-style formatter and scanner, and number parsing.

#include "corelib/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// A set of ASCII bytes built at compile time: the formatter tests every format byte against
// one, which a strchr per byte made the largest cost of a short message.
class ByteSet {
public:
    constexpr explicit ByteSet(const char *bytes) {
        for (; *bytes; bytes++) {
            bits[*bytes >> 6] |= 1ull << (*bytes & 63);
        }
    }
    bool has(char c) const {
        unsigned int u = static_cast<unsigned char>(c);
        return u < 128 && (bits[u >> 6] >> (u & 63) & 1);
    }

private:
    unsigned long long bits[2] = {};
};

constexpr ByteSet FORMAT_FLAGS("0123456789.-+#lL ");
constexpr ByteSet INTEGER_CONVERSIONS("cdiouxX");
constexpr ByteSet FLOAT_CONVERSIONS("fFgGeEaA");
constexpr ByteSet PLAIN_INTEGER_CONVERSIONS("diux");
constexpr ByteSet PLAIN_FLOAT_CONVERSIONS("feg");
constexpr const char *SCAN_FLAGS = "0123456789.lL ";
constexpr int SCRATCH_SIZE = 1024;

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool formatIsBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One conversion handed to the C library: the flags without the engine's 'l'/'L' marks, then
// `lengthModifier` and the conversion byte.
struct Conversion {
    char spec[64];
    bool isLong = false;
    bool valid = true;

    Conversion(const char *flags, int count, const char *lengthModifier, char conversion) {
        int size = 0;
        spec[size++] = '%';
        for (int i = 0; i < count; i++) {
            if (flags[i] == 'l' || flags[i] == 'L') {
                isLong = true;
            } else if (size < static_cast<int>(sizeof(spec)) - 4) {
                spec[size++] = flags[i];
            } else {
                valid = false;
            }
        }
        size = capNumbers(size);
        if (isLong && lengthModifier[0] == 'l') {
            spec[size++] = 'l';
            spec[size++] = 'l';
        }
        spec[size++] = conversion;
        spec[size] = '\0';
    }

    // The C library pads to any width and precision it is given, though only 1023 bytes are
    // kept: a width above WIDTH_CAP and a precision above PRECISION_CAP are cut to them. A
    // rendering without its width holds at most 2048 digits after the point and 309 before it,
    // and a double's exact digits end before 1100, so the first 1023 bytes stay the same.
    static constexpr int WIDTH_CAP = 4096;
    static constexpr int PRECISION_CAP = 2048;

    int capNumbers(int size) {
        char capped[sizeof(spec)];
        int out = 0;
        for (int i = 0; i < size;) {
            bool precision = i > 0 && spec[i - 1] == '.';
            // Zeros in front of a width are flags.
            if (spec[i] < '0' || spec[i] > '9' || (!precision && spec[i] == '0')) {
                capped[out++] = spec[i++];
                continue;
            }
            int begin = i;
            long long number = 0;
            for (; i < size && spec[i] >= '0' && spec[i] <= '9'; i++) {
                number = std::min(number * 10 + (spec[i] - '0'), 1LL << 40);
            }
            int cap = precision ? PRECISION_CAP : WIDTH_CAP;
            if (number > cap) {
                out += snprintf(capped + out, sizeof(capped) - out, "%d", cap);
            } else {
                memcpy(capped + out, spec + begin, static_cast<size_t>(i - begin));
                out += i - begin;
            }
        }
        memcpy(spec, capped, static_cast<size_t>(out));
        return out;
    }
};

// Renders one value through the C library into `scratch`, which is limited to 1023 bytes, and
// appends it up to its first zero byte (so "%c" of 0 appends nothing).
template <typename Value>
void appendRendered(String &out, const Conversion &conversion, Value value) {
    char scratch[SCRATCH_SIZE];
    scratch[0] = '\0';
    if (conversion.valid && snprintf(scratch, sizeof(scratch), conversion.spec, value) < 0) {
        scratch[0] = '\0';
    }
    out.append(scratch);
}

// The common conversions written without the C library: flags that are only 'l'/'L' marks (or
// none) before an integer conversion, and no flags or only ".N" before a float one. These are
// exactly the cases std::to_chars renders as printf does; everything else goes to snprintf.
struct Plain {
    bool isLong = false;
    bool hasPrecision = false;
    int precision = 0;
    bool valid = true;

    Plain(const char *flags, int count) {
        int i = 0;
        for (; i < count && (flags[i] == 'l' || flags[i] == 'L'); i++) {
            isLong = true;
        }
        if (i == 0 && i < count && flags[i] == '.') {
            hasPrecision = true;
            // At most two digits keep every finite value well inside the snprintf scratch limit.
            i++;
            for (int digits = 0; i < count && digits < 2 && String::isdigit(flags[i]); i++, digits++) {
                precision = precision * 10 + flags[i] - '0';
            }
        }
        valid = i == count;
    }
};

template <typename Value>
void appendChars(String &out, Value value, int base = 10) {
    char digits[24];
    std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), value, base);
    out.append(digits, static_cast<int>(end.ptr - digits));
}

// Returns false when the conversion is not a plain one, leaving `args` untouched.
bool appendPlainInteger(String &out, const char *flags, int count, char conversion,
                        va_list &args) {
    Plain plain(flags, count);
    if (!plain.valid || plain.hasPrecision || !PLAIN_INTEGER_CONVERSIONS.has(conversion)) {
        return false;
    }
    int base = conversion == 'x' ? 16 : 10;
    bool isSigned = conversion == 'd' || conversion == 'i';
    if (plain.isLong) {
        long long value = va_arg(args, long long);
        if (isSigned) {
            appendChars(out, value);
        } else {
            appendChars(out, static_cast<unsigned long long>(value), base);
        }
    } else {
        int value = va_arg(args, int);
        if (isSigned) {
            appendChars(out, value);
        } else {
            appendChars(out, static_cast<unsigned int>(value), base);
        }
    }
    return true;
}

// Infinities and NaNs stay with snprintf, which spells their signs its own way.
bool appendPlainFloat(String &out, const char *flags, int count, char conversion, double value) {
    Plain plain(flags, count);
    if (!plain.valid || !std::isfinite(value) || !PLAIN_FLOAT_CONVERSIONS.has(conversion)) {
        return false;
    }
    std::chars_format style = conversion == 'f'   ? std::chars_format::fixed
                              : conversion == 'e' ? std::chars_format::scientific
                                                  : std::chars_format::general;
    int precision = plain.hasPrecision ? plain.precision : 6;
    // The widest result is a fixed 1.8e308: 309 digits, a sign, a point and the precision.
    char digits[400];
    std::to_chars_result end =
        std::to_chars(digits, digits + sizeof(digits), value, style, precision);
    if (end.ec != std::errc()) {
        return false;
    }
    out.append(digits, static_cast<int>(end.ptr - digits));
    return true;
}

void appendFloat(String &out, const char *flags, int count, char conversion, double value) {
    if (!appendPlainFloat(out, flags, count, conversion, value)) {
        appendRendered(out, Conversion(flags, count, "", conversion), value);
    }
}

void appendInteger(String &out, const char *flags, int count, char conversion, va_list &args) {
    if (appendPlainInteger(out, flags, count, conversion, args)) {
        return;
    }
    if (conversion == 'c') {
        Conversion plain(flags, count, "", conversion);
        int value = plain.isLong ? static_cast<int>(va_arg(args, long long)) : va_arg(args, int);
        appendRendered(out, plain, value);
        return;
    }
    Conversion integer(flags, count, "l", conversion);
    if (integer.isLong) {
        appendRendered(out, integer, va_arg(args, long long));
    } else {
        appendRendered(out, integer, va_arg(args, int));
    }
}

} // namespace

// Appends the formatted text; an unknown conversion or a format cut inside a conversion ends it.
void String::appendFormatted(const char *format, va_list args) {
    va_list list;
    va_copy(list, args);
    const char *f = format;
    while (*f) {
        if (*f != '%') {
            const char *run = f;
            while (*f && *f != '%') {
                f++;
            }
            append(run, static_cast<int>(f - run));
            continue;
        }
        const char *flags = ++f;
        while (FORMAT_FLAGS.has(*f)) {
            f++;
        }
        int count = static_cast<int>(f - flags);
        char conversion = *f;
        if (conversion == '\0') {
            break;
        }
        f++;
        if (INTEGER_CONVERSIONS.has(conversion)) {
            appendInteger(*this, flags, count, conversion, list);
        } else if (FLOAT_CONVERSIONS.has(conversion)) {
            appendFloat(*this, flags, count, conversion, va_arg(list, double));
        } else if (conversion == 's') {
            append(va_arg(list, const char *));
        } else if (conversion == 'p') {
            appendRendered(*this, Conversion(flags, count, "", conversion), va_arg(list, void *));
        } else if (conversion == '%') {
            append('%');
        } else {
            break;
        }
    }
    va_end(list);
}

void String::vprintf(const char *format, va_list args) {
    // Formatted into a separate string first: an argument may point into this one.
    StringStack<256> text;
    text.appendFormatted(format, args);
    copy(text);
}

void String::printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

StringStack<256> String::vformat(const char *fmt, va_list args) {
    StringStack<256> text;
    text.appendFormatted(fmt, args);
    return text;
}

StringStack<256> String::format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    StringStack<256> text = vformat(fmt, args);
    va_end(args);
    return text;
}

StringStack<256> String::memory(size_t bytes) {
    if (bytes < 1024) {
        return format("%dB", static_cast<int>(bytes));
    }
    if (bytes <= 0xFFFFF) {
        return format("%.1fKB", static_cast<double>(bytes) / 1024.0);
    }
    if (bytes <= 0x3FFFFFFF) {
        return format("%.1fMB", static_cast<double>(bytes) / 1048576.0);
    }
    return format("%.1fGB", static_cast<double>(bytes) / 1073741824.0);
}

namespace {

// Stores one scanned field through the destination pointer taken from `args`; returns false
// for a conversion the scanner does not know.
bool storeField(const char *field, char conversion, bool isLong, va_list &args) {
    if (strchr("dDiI", conversion)) {
        if (isLong) {
            *va_arg(args, long long *) = String::atol(field);
        } else {
            *va_arg(args, int *) = String::atoi(field);
        }
    } else if (strchr("xX", conversion)) {
        StringStack<256> hex("0x");
        hex += field;
        if (isLong) {
            *va_arg(args, long long *) = String::atol(hex.get());
        } else {
            *va_arg(args, int *) = String::atoi(hex.get());
        }
    } else if (strchr("fFgGeE", conversion)) {
        if (isLong) {
            *va_arg(args, double *) = String::atod(field);
        } else {
            *va_arg(args, float *) = String::atof(field);
        }
    } else if (strchr("sS", conversion)) {
        strcpy(va_arg(args, char *), field);
    } else {
        return false;
    }
    return true;
}

} // namespace

int String::vscanf(const char *format, va_list args) const {
    va_list list;
    va_copy(list, args);
    const char *in = data;
    const char *f = format;
    int stored = 0;
    while (*in) {
        if (*f == '\0') {
            break;
        }
        while (isScanSpace(*f)) {
            f++;
        }
        if (*f == '%') {
            while (isScanSpace(*in)) {
                in++;
            }
            if (*in == '\0') {
                break;
            }
            const char *flags = ++f;
            bool isLong = false;
            while (*f && strchr(SCAN_FLAGS, *f)) {
                isLong |= (*f == 'l' || *f == 'L');
                f++;
            }
            StringStack<64> spec;
            spec.copy(flags, static_cast<int>(f - flags));
            int width = atoi(spec.get());
            char conversion = *f;
            if (conversion == '\0') {
                break;
            }
            f++;
            if (conversion == 'c' || conversion == 'C') {
                *va_arg(list, char *) = *in++;
                stored++;
                continue;
            }
            char stop = *f;
            const char *begin = in;
            while (*in && !isScanSpace(*in) && *in != stop && (width <= 0 || in - begin < width)) {
                in++;
            }
            StringStack<256> field;
            field.copy(begin, static_cast<int>(in - begin));
            if (!storeField(field.get(), conversion, isLong, list)) {
                break;
            }
            stored++;
        } else {
            while (isScanSpace(*in)) {
                in++;
            }
            while (*f == *in && *in && !isScanSpace(*f)) {
                f++;
                in++;
            }
            if (*f != '%' && *f != *in) {
                break;
            }
        }
    }
    va_end(list);
    return stored;
}

int String::scanf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int stored = vscanf(format, args);
    va_end(args);
    return stored;
}

int String::vsscanf(const char *str, const char *format, va_list args) {
    StringStack<256> text(str);
    return text.vscanf(format, args);
}

int String::sscanf(const char *str, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int stored = vsscanf(str, format, args);
    va_end(args);
    return stored;
}

namespace {

// Integer parsing in wrap-around arithmetic: a leading "0x" or "0X" reads hexadecimal.
template <typename Unsigned>
Unsigned parseInteger(const char *str) {
    while (formatIsBlank(*str)) {
        str++;
    }
    bool negative = false;
    if (*str == '-' || *str == '+') {
        negative = (*str++ == '-');
    }
    Unsigned value = 0;
    if (str[0] == '0' && (str[1] == 'x' || str[1] == 'X')) {
        for (str += 2; hexDigit(*str) >= 0; str++) {
            value = value * 16 + static_cast<Unsigned>(hexDigit(*str));
        }
    } else {
        for (; String::isdigit(*str); str++) {
            value = value * 10 + static_cast<Unsigned>(*str - '0');
        }
    }
    return negative ? static_cast<Unsigned>(0) - value : value;
}

} // namespace

int String::atoi(const char *str) {
    return static_cast<int>(parseInteger<unsigned int>(str));
}

long long String::atol(const char *str) {
    return static_cast<long long>(parseInteger<unsigned long long>(str));
}

namespace {

// Numbers are read the same whatever locale the process has chosen; made once, never freed.
locale_t numberLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// A plain decimal of at most 15 digits without an exponent is its digits (an integer below
// 2^53, held exactly) over a power of ten that a double also holds exactly: the one correctly
// rounded division is then the nearest double, which is what the C library's conversion gives.
// Anything else is left to that conversion.
bool exactDecimal(const char *begin, const char *end, double &value) {
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    long long digits = 0;
    int count = 0;
    int fraction = -1;
    for (const char *s = begin; s < end; s++) {
        if (*s == '.') {
            fraction = 0;
            continue;
        }
        if (!String::isdigit(*s) || ++count > 15)
            return false;
        digits = digits * 10 + (*s - '0');
        if (fraction >= 0)
            fraction++;
    }
    if (count == 0)
        return false;
    value = static_cast<double>(digits) / powers[fraction > 0 ? fraction : 0];
    return true;
}

} // namespace

/* The number's text is picked out first (digits, a point and digits, an exponent of at least one
 * digit), so that nothing else the C library reads (hexadecimal, "inf", "nan") is taken; it is
 * then converted exactly, to the nearest double: digit sums and powers of ten would lose the
 * last bits, subnormal numbers and the neighbours of the smallest normal one in particular.
 */
double String::atod(const char *str) {
    while (formatIsBlank(*str)) {
        str++;
    }
    bool negative = false;
    if (*str == '-' || *str == '+') {
        negative = (*str++ == '-');
    }
    const char *end = str;
    while (isdigit(*end)) {
        end++;
    }
    if (*end == '.') {
        for (end++; isdigit(*end); end++) {
        }
    }
    if (*end == 'e' || *end == 'E') {
        const char *exponent = end + 1;
        if (*exponent == '-' || *exponent == '+') {
            exponent++;
        }
        if (isdigit(*exponent)) {
            for (end = exponent; isdigit(*end); end++) {
            }
        }
    }
    double value;
    if (!exactDecimal(str, end, value)) {
        StringStack<64> text;
        text.copy(str, int(end - str));
        locale_t locale = numberLocale();
        value = locale != locale_t(0) ? strtod_l(text.get(), nullptr, locale)
                                      : strtod(text.get(), nullptr);
    }
    return negative ? -value : value;
}

float String::atof(const char *str) {
    return static_cast<float>(atod(str));
}
