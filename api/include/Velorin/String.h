/* Velorin::String: the byte string in which text crosses the exported interface.
 *
 * An application embeds it by value; every operation runs the library's code. The text is UTF-8
 * and always zero-terminated. Up to 3 bytes live inside the object; longer texts take a block of
 * the engine allocator, which the string owns exactly when its data is not the inline store.
 * Growth: one byte added to a full string grows it to 2 x length + 3 bytes, n bytes to
 * 2 x (length + n) + 1, clearing keeps the storage. Formatting, scanning, trimming, replacing,
 * paths, numbers and UTF-8 are the engine's own string functions.
 *
 * Comparisons order bytes as unsigned; the shorter of two strings with a common prefix is the
 * smaller. A null text operand makes every comparison 0: neither equal, different nor ordered.
 *
 * Rules of use:
 * - Positions and lengths outside the string are ignored: remove and a positional append then
 *   do nothing. operator[] does not check its index.
 * - A string holds at most 2^31 - 2 bytes: growing past that ends the process as running out
 *   of memory does.
 * - The wchar_t forms work on 16-bit code units, as the engine's text does: a code point above
 *   0xFFFF decodes as U+25A1 and a unit encodes as at most 3 bytes; the unsigned int forms
 *   carry any code point.
 * - Not thread-safe.
 */

#pragma once

#include "Velorin/Export.h"

#include <cstdarg>
#include <cstddef>

namespace Velorin {

class VELORIN_API String {
public:
    String();
    String(const String &s);
    String(const char *s);
    String(const wchar_t *s);
    String(const unsigned int *s);
    ~String();

    String &operator=(const String &s);
    String &operator=(const char *s);

    // Strings made with new live in the engine allocator.
    static void *operator new(size_t size);
    static void *operator new[](size_t size);
    static void operator delete(void *ptr, size_t size);
    static void operator delete[](void *ptr, size_t size);

    void clear();
    // Drops the last byte.
    void remove();
    void remove(int pos, int len);

    // A length of -1 takes the text up to its terminator (or the whole string); a null text
    // adds nothing.
    void append(char c);
    void append(int pos, char c);
    void append(const char *str, int len = -1);
    void append(int pos, const char *str, int len = -1);
    void append(const String &str, int len = -1);
    void append(int pos, const String &str, int len = -1);

    String &operator+=(char c);
    String &operator+=(const char *str);
    String &operator+=(const String &str);

    const char *get() const;
    int size() const;
    char &operator[](int index);
    char operator[](int index) const;

    // Leading blanks and tabs skipped, an optional sign, decimal or 0x hexadecimal, no overflow
    // check; 0 when no number starts the text.
    int getInt() const;
    long long getLong() const;
    float getFloat() const;
    double getDouble() const;

    // Replace the text by the formatted one.
    void printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char *format, va_list args);
    static String format(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static String format(const char *format, va_list args);
    // Calls with arguments take the variadic form: an argument 0 or nullptr would otherwise
    // convert to va_list and choose the form above.
    template <class... Args>
    static String format(const char *fmt, Args... args) {
        String (*formatted)(const char *, ...) = &String::format;
        return formatted(fmt, args...);
    }
    // The number of items converted.
    int scanf(const char *format, ...) const;
    int vscanf(const char *format, va_list args) const;

    // New strings; this one is left as it is. A null symbols trims blanks.
    String trim(const char *symbols = nullptr) const;
    String replace(const char *before, const char *after) const;
    String basename() const;
    String pathname() const;

    // Decodes at most size - 1 characters into dest and terminates them with 0; returns the
    // number of characters. Nothing is written when size is below 1.
    int utf8ToUnicode(unsigned int *dest, int size) const;
    int utf8ToUnicode(wchar_t *dest, int size) const;

private:
    VELORIN_LOCAL void do_append(int pos, char c);
    VELORIN_LOCAL void do_append(int pos, const char *str, int len);
    VELORIN_LOCAL void insert(int pos, const char *str, int len);
    VELORIN_LOCAL void grow(long long needed, long long doubled);

    int length;
    int capacity;
    char *data;
    char stack[4];
};

VELORIN_API int operator==(const String &s0, const String &s1);
VELORIN_API int operator==(const String &s0, const char *s1);
VELORIN_API int operator==(const char *s0, const String &s1);
VELORIN_API int operator!=(const String &s0, const String &s1);
VELORIN_API int operator!=(const String &s0, const char *s1);
VELORIN_API int operator!=(const char *s0, const String &s1);
VELORIN_API int operator<(const String &s0, const String &s1);
VELORIN_API int operator<(const String &s0, const char *s1);
VELORIN_API int operator<(const char *s0, const String &s1);
VELORIN_API int operator>(const String &s0, const String &s1);
VELORIN_API int operator>(const String &s0, const char *s1);
VELORIN_API int operator>(const char *s0, const String &s1);
VELORIN_API int operator<=(const String &s0, const String &s1);
VELORIN_API int operator<=(const String &s0, const char *s1);
VELORIN_API int operator<=(const char *s0, const String &s1);
VELORIN_API int operator>=(const String &s0, const String &s1);
VELORIN_API int operator>=(const String &s0, const char *s1);
VELORIN_API int operator>=(const char *s0, const String &s1);

VELORIN_API String operator+(const String &s0, const String &s1);
VELORIN_API String operator+(const String &s0, const char *s1);
VELORIN_API String operator+(const char *s0, const String &s1);

} // namespace Velorin
