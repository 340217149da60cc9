/* String: the engine's byte string, and the text functions that every subsystem uses.
 *
 * A String holds UTF-8 text that is always zero-terminated. It starts on a 4-byte store inside
 * the object, so texts of up to 3 bytes never allocate. The top bit of the capacity tells whether
 * the storage belongs to the string: inline stores and StringStack buffers are never freed by it.
 *
 * Growth rules are part of the contract, because callers size their buffers by them:
 * - appending one byte to a full string grows it to 2 x length + 3 bytes;
 * - appending n bytes to a full string grows it to 2 x (length + n) + 1 bytes;
 * - assigning a longer text allocates exactly length + 1 bytes; clearing keeps the storage.
 * Growth stops at the largest capacity the 31-bit field counts, so a text holds at most
 * MAX_SIZE bytes. Every size is checked before anything is written: an edit, copy or
 * allocation that would take a string past MAX_SIZE throws the const char * message "...:
 * string is too long" and leaves the string as it was. Scripts get it as their error; engine
 * code that does not catch it ends there (std::terminate), never with a buffer overrun.
 *
 * StringStack<N> is a String with an N-byte buffer inside the object. Every function that builds
 * a new text returns StringStack<256>, so typical results are made without touching the heap.
 *
 * The formatter and scanner are the engine's own: "%s" takes a plain text pointer and ignores
 * width and precision, an 'l' or 'L' among the flags marks a 64-bit integer, and an unknown
 * conversion ends the output. Comparisons treat bytes as unsigned; a null text pointer compares
 * false under every operator. Nothing here is thread-safe.
 */

#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

template <int N>
class StringStack;
class StringArray;

class String {
public:
    // The longest text: the capacity, terminator included, fits in 31 bits.
    static constexpr int MAX_SIZE = 0x7ffffffe;

    String();
    String(const char *str);
    String(const String &s);
    String(String &&s) noexcept;
    ~String();

    String &operator=(const char *str);
    String &operator=(const String &s);
    String &operator=(String &&s) noexcept;

    // Storage.
    void destroy();
    void clear();
    void allocate(int size);
    void reserve(int size);
    void resize(int size);

    void copy(const char *str, int size = -1);
    void copy(const String &s, int size = -1);

    // Access.
    int size() const { return length; }
    int empty() const { return length == 0; }
    const char *get() const { return data; }
    char *get() { return data; }
    char &operator[](int index) { return data[index]; }
    char operator[](int index) const { return data[index]; }
    // Bytes of storage, terminator included, and whether the string frees that storage.
    int getCapacity() const { return static_cast<int>(capacity & CAPACITY_MASK); }
    int isOwned() const { return (capacity & OWNED) != 0; }
    // Adopts size bytes of zero-terminated text that something else keeps and frees (an
    // arena): the string never frees it, edits that fit write into it, and growing moves the
    // text to storage of its own. The text must outlive the string's use of it.
    void useStorage(char *text, int size);

    // Editing. Positions lie within 0 .. size().
    void append(char c);
    void append(const char *str, int size = -1);
    void append(const String &s, int size = -1);
    void append(int pos, char c);
    void append(int pos, const char *str, int size = -1);
    void append(int pos, const String &s, int size = -1);
    String &operator+=(char c);
    String &operator+=(const char *str);
    String &operator+=(const String &s);
    void remove(int pos, int size);
    void removeLast();
    void lower();
    void upper();

    // Search: byte positions, -1 when absent.
    int find(char c) const;
    int find(const char *str) const;
    int find(const String &s) const;
    int rfind(char c) const;
    int rfind(const char *str) const;
    int rfind(const String &s) const;

    // Formatting and scanning of the string's own text.
    void printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char *format, va_list args);
    int scanf(const char *format, ...);
    int vscanf(const char *format, va_list args) const;

    static StringStack<256> format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
    static StringStack<256> vformat(const char *fmt, va_list args);
    static int sscanf(const char *str, const char *format, ...);
    static int vsscanf(const char *str, const char *format, va_list args);
    static StringStack<256> memory(size_t bytes);

    // ASCII character classes.
    static int isdigit(int code) { return code >= '0' && code <= '9'; }
    static int islower(int code) { return code >= 'a' && code <= 'z'; }
    static int isupper(int code) { return code >= 'A' && code <= 'Z'; }
    static int isalpha(int code) { return islower(code) || isupper(code); }

    // Number parsing: no errors, no overflow checks.
    static int atoi(const char *str);
    static long long atol(const char *str);
    static float atof(const char *str);
    static double atod(const char *str);

    // Text functions.
    static StringStack<256> lower(const char *str);
    static StringStack<256> upper(const char *str);
    static StringStack<256> trim(const char *str, const char *symbols = 0);
    static StringStack<256> replace(const char *str, const char *before, const char *after);
    static StringStack<256> substr(const char *str, int pos, int size = -1);
    static StringStack<256> addslashes(const char *str);
    static StringStack<256> stripslashes(const char *str);

    // Paths: forward slashes, directories end with a slash.
    static StringStack<256> dirname(const char *path);
    static StringStack<256> basename(const char *path);
    static StringStack<256> pathname(const char *path);
    static StringStack<256> absname(const char *path, const char *name);
    static StringStack<256> relname(const char *path, const char *name);
    static StringStack<256> extension(const char *name, const char *ext);

    // UTF-8. The wide forms work on 16-bit code units, as the window system's text does.
    static StringStack<256> unicodeToUtf8(const wchar_t *src);
    static StringStack<256> unicodeToUtf8(const unsigned int *src);
    static int utf8ToUnicode(const char *str, unsigned int &code);
    static int utf8ToUnicode(const char *src, unsigned int *dest, int size);
    static int utf8ToUnicode(const char *src, wchar_t *dest, int size);
    static int utf8strlen(const char *str);
    static StringStack<256> utf8substr(const char *str, int pos, int size = -1);

    // Three-way byte order (unsigned bytes), the key order of string-keyed maps.
    static int compare(const char *s0, const char *s1) { return strcmp(s0, s1); }
    static int compare(const String &s0, const String &s1) { return strcmp(s0.data, s1.data); }

    static StringArray split(const char *str, const char *delimiters);
    static int match(const char *pattern, const char *str);

    // The overlap-safe byte copy behind every edit.
    static void do_memcpy(char *dest, const char *src, int size);

protected:
    static constexpr unsigned int OWNED = 0x80000000u;
    static constexpr unsigned int CAPACITY_MASK = 0x7fffffffu;

    // Starts on storage that the string does not own (a StringStack buffer).
    String(char *store, int size);

    // Takes over the other string's owned storage; the other string is left on `store`.
    void take(String &other, char *store, int size);

    void do_copy(const char *str, int size);
    void do_append(int pos, char c);
    void do_append(int pos, const char *str, int size);

    int length;
    unsigned int capacity;
    char *data;
    char stack[4];

private:
    void replaceStorage(int size);
    void appendFormatted(const char *format, va_list args);
};

template <int N>
class StringStack : public String {
public:
    StringStack() : String(buffer, N) {}
    StringStack(const char *str) : String(buffer, N) { copy(str); }
    StringStack(const String &s) : String(buffer, N) { copy(s); }
    StringStack(const StringStack &s) : String(buffer, N) { copy(s); }
    StringStack(StringStack &&s) noexcept : String(buffer, N) { take(s, s.buffer, N); }

    StringStack &operator=(const StringStack &s) {
        String::operator=(s);
        return *this;
    }
    using String::operator=;

private:
    char buffer[N];
};

/* The tokens of a split text: token i is the zero-terminated text at buffer + offsets[i]. Up to
 * 256 bytes of text and 256 tokens live inside the object.
 */
class StringArray {
public:
    StringArray();
    StringArray(const StringArray &a);
    StringArray(StringArray &&a) noexcept;
    ~StringArray();
    StringArray &operator=(const StringArray &) = delete;

    int size() const { return count; }
    const char *operator[](int index) const { return buffer + offsets[index]; }

private:
    friend class String;

    void setText(int textSize);
    void appendOffset(int offset);
    void copyFrom(const StringArray &a);

    int textSize;
    char *buffer;
    char textStore[256];
    int count;
    int offsetsCapacity;
    int *offsets;
    int offsetsStore[256];
};

StringStack<256> operator+(const String &s0, const String &s1);
StringStack<256> operator+(const String &s0, const char *s1);
StringStack<256> operator+(const char *s0, const String &s1);

// Every operator answers false when a text pointer is null, != included.
#define STRING_COMPARISON(OP)                                                                      \
    inline bool operator OP(const String &s0, const String &s1) {                                  \
        return String::compare(s0.get(), s1.get()) OP 0;                                           \
    }                                                                                              \
    inline bool operator OP(const String &s0, const char *s1) {                                    \
        return s1 != nullptr && String::compare(s0.get(), s1) OP 0;                                \
    }                                                                                              \
    inline bool operator OP(const char *s0, const String &s1) {                                    \
        return s0 != nullptr && String::compare(s0, s1.get()) OP 0;                                \
    }

STRING_COMPARISON(==)
STRING_COMPARISON(!=)
STRING_COMPARISON(<)
STRING_COMPARISON(>)
STRING_COMPARISON(<=)
STRING_COMPARISON(>=)

#undef STRING_COMPARISON

inline void String::append(char c) {
    if (length + 1 < static_cast<int>(capacity & CAPACITY_MASK)) {
        data[length++] = c;
        data[length] = '\0';
    } else {
        do_append(length, c);
    }
}

inline String &String::operator+=(char c) {
    append(c);
    return *this;
}

inline void String::append(const char *str, int size) {
    if (str == nullptr) {
        return;
    }
    if (size == -1) {
        size = static_cast<int>(strlen(str));
    }
    // Appending at the end moves no tail: the common case of building a text. The room left is
    // compared rather than the sum, which could overflow; a negative size never fits.
    if (static_cast<unsigned int>(size) <
        static_cast<unsigned int>(static_cast<int>(capacity & CAPACITY_MASK) - length)) {
        memcpy(data + length, str, static_cast<size_t>(size));
        length += size;
        data[length] = '\0';
    } else {
        do_append(length, str, size);
    }
}

inline String &String::operator+=(const char *str) {
    append(str);
    return *this;
}
