#include "corelib/Log.h"
#include "corelib/Memory.h"
#include "corelib/String.h"

#include "Velorin/Memory.h"
#include "Velorin/String.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A capacity counts in int, terminator included: the longest text is INT_MAX - 1 bytes.
constexpr long long MAX_CAPACITY = INT_MAX;

// Whether p points into the storage of a string.
bool isInside(const char *p, const char *data, int capacity) {
    auto address = [](const char *c) { return reinterpret_cast<uintptr_t>(c); };
    return address(p) >= address(data) && address(p) < address(data + capacity);
}

// The engine's text functions build their results in an engine string; an exported copy of it
// crosses the interface.
Velorin::String exported(const String &text) {
    Velorin::String result;
    result.append(text.get(), text.size());
    return result;
}

Velorin::String formatted(const char *format, va_list args) {
    return exported(String::vformat(format, args));
}

// Byte order of two texts of known lengths: the shorter of two with a common prefix is the
// smaller, as its terminator sorts below every byte.
int compareBytes(const char *s0, int length0, const char *s1, int length1) {
    int common = length0 < length1 ? length0 : length1;
    int order = memcmp(s0, s1, static_cast<size_t>(common));
    if (order != 0)
        return order;
    return length0 < length1 ? -1 : (length0 > length1 ? 1 : 0);
}

int textLength(const char *text) {
    return static_cast<int>(strlen(text));
}

} // namespace

namespace Velorin {

// Every append inserts through one of these two: the common case, a byte or a run at the end
// of a string with room, stays inline in the exported member; the rest takes insert.
__attribute__((always_inline)) inline void String::do_append(int pos, char c) {
    if (pos == length && length + 1 < capacity) {
        data[length++] = c;
        data[length] = '\0';
        return;
    }
    insert(pos, &c, 1);
}

// A run of this string's own storage stays where it is at the end (memmove, should it reach
// past the text).
__attribute__((always_inline)) inline void String::do_append(int pos, const char *str, int len) {
    if (pos == length && len > 0 && static_cast<long long>(length) + len < capacity) {
        memmove(data + length, str, static_cast<size_t>(len));
        length += len;
        data[length] = '\0';
        return;
    }
    insert(pos, str, len);
}

String::String() : length(0), capacity(sizeof(stack)), data(stack) {
    stack[0] = '\0';
}

String::String(const String &s) : String() {
    append(s);
}

String::String(const char *s) : String() {
    append(s);
}

String::String(const wchar_t *s) : String() {
    if (s != nullptr)
        append(::String::unicodeToUtf8(s).get());
}

String::String(const unsigned int *s) : String() {
    if (s != nullptr)
        append(::String::unicodeToUtf8(s).get());
}

String::~String() {
    if (data != stack)
        ::Memory::deallocate(data, static_cast<size_t>(capacity));
}

String &String::operator=(const String &s) {
    if (&s != this) {
        clear();
        append(s);
    }
    return *this;
}

String &String::operator=(const char *s) {
    if (s != data) {
        clear();
        append(s);
    }
    return *this;
}

void *String::operator new(size_t size) {
    return Memory::allocate(static_cast<unsigned int>(size));
}

void *String::operator new[](size_t size) {
    return Memory::allocate(static_cast<unsigned int>(size));
}

void String::operator delete(void *ptr, size_t size) {
    Memory::deallocate(ptr, static_cast<unsigned int>(size));
}

void String::operator delete[](void *ptr, size_t size) {
    Memory::deallocate(ptr, static_cast<unsigned int>(size));
}

void String::clear() {
    length = 0;
    data[0] = '\0';
}

void String::remove() {
    if (length > 0)
        data[--length] = '\0';
}

void String::remove(int pos, int len) {
    if (pos < 0 || len < 0 || static_cast<long long>(pos) + len > length)
        return;
    ::String::do_memcpy(data + pos, data + pos + len, length - pos - len + 1);
    length -= len;
}

void String::append(char c) {
    do_append(length, c);
}

void String::append(int pos, char c) {
    do_append(pos, c);
}

void String::append(const char *str, int len) {
    append(length, str, len);
}

void String::append(int pos, const char *str, int len) {
    if (str != nullptr)
        do_append(pos, str, len == -1 ? static_cast<int>(strlen(str)) : len);
}

void String::append(const String &str, int len) {
    do_append(length, str.data, len == -1 ? str.length : len);
}

void String::append(int pos, const String &str, int len) {
    do_append(pos, str.data, len == -1 ? str.length : len);
}

String &String::operator+=(char c) {
    do_append(length, c);
    return *this;
}

String &String::operator+=(const char *str) {
    append(length, str, -1);
    return *this;
}

String &String::operator+=(const String &str) {
    do_append(length, str.data, str.length);
    return *this;
}

/* Moves the text into a new block: the doubled capacity, cut at the largest an int counts.
 * Sizes are computed in 64 bits, where doubling a text of more than 1 GiB still fits; a text
 * that needs more than an int counts takes the allocator's out-of-memory path. The old block
 * goes only after the copy.
 */
void String::grow(long long needed, long long doubled) {
    long long size = doubled < MAX_CAPACITY ? doubled : MAX_CAPACITY;
    void *block = needed <= size ? ::operator new(static_cast<size_t>(size), std::nothrow) : nullptr;
    if (block == nullptr)
        ::Log::fatal("Velorin::String::append(): can't allocate %lld bytes\n", needed);
    memcpy(block, data, static_cast<size_t>(length) + 1);
    if (data != stack)
        ::Memory::deallocate(data, static_cast<size_t>(capacity));
    data = static_cast<char *>(block);
    capacity = static_cast<int>(size);
}

// Growth by one byte gives 2 x length + 3, as a run of one byte does: 2 x (length + 1) + 1.
void String::insert(int pos, const char *str, int len) {
    if (pos < 0 || pos > length || len <= 0)
        return;
    if (isInside(str, data, capacity)) {
        // A run taken from this string's own storage would move with the text: it is copied
        // out first.
        String run;
        run.insert(0, str, len);
        insert(pos, run.data, len);
        return;
    }
    long long total = static_cast<long long>(length) + len;
    if (total >= capacity)
        grow(total + 1, 2 * total + 1);
    ::String::do_memcpy(data + pos + len, data + pos, length - pos + 1);
    memcpy(data + pos, str, static_cast<size_t>(len));
    length = static_cast<int>(total);
}

const char *String::get() const {
    return data;
}

int String::size() const {
    return length;
}

char &String::operator[](int index) {
    return data[index];
}

char String::operator[](int index) const {
    return data[index];
}

int String::getInt() const {
    return ::String::atoi(data);
}

long long String::getLong() const {
    return ::String::atol(data);
}

float String::getFloat() const {
    return ::String::atof(data);
}

double String::getDouble() const {
    return ::String::atod(data);
}

void String::printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

// Formatted before the old text goes, so the arguments may name this string's own text.
void String::vprintf(const char *format, va_list args) {
    StringStack<256> text = ::String::vformat(format, args);
    clear();
    append(text.get(), text.size());
}

String String::format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    String text = formatted(format, args);
    va_end(args);
    return text;
}

String String::format(const char *format, va_list args) {
    return formatted(format, args);
}

int String::scanf(const char *format, ...) const {
    va_list args;
    va_start(args, format);
    int count = vscanf(format, args);
    va_end(args);
    return count;
}

int String::vscanf(const char *format, va_list args) const {
    StringStack<256> text(data);
    return text.vscanf(format, args);
}

String String::trim(const char *symbols) const {
    return exported(::String::trim(data, symbols));
}

String String::replace(const char *before, const char *after) const {
    return exported(::String::replace(data, before, after));
}

String String::basename() const {
    return exported(::String::basename(data));
}

String String::pathname() const {
    return exported(::String::pathname(data));
}

int String::utf8ToUnicode(unsigned int *dest, int size) const {
    return size < 1 ? 0 : ::String::utf8ToUnicode(data, dest, size);
}

int String::utf8ToUnicode(wchar_t *dest, int size) const {
    return size < 1 ? 0 : ::String::utf8ToUnicode(data, dest, size);
}

int operator==(const String &s0, const String &s1) {
    return compareBytes(s0.get(), s0.size(), s1.get(), s1.size()) == 0;
}

int operator==(const String &s0, const char *s1) {
    return s1 != nullptr && compareBytes(s0.get(), s0.size(), s1, textLength(s1)) == 0;
}

int operator==(const char *s0, const String &s1) {
    return s0 != nullptr && compareBytes(s0, textLength(s0), s1.get(), s1.size()) == 0;
}

int operator!=(const String &s0, const String &s1) {
    return compareBytes(s0.get(), s0.size(), s1.get(), s1.size()) != 0;
}

int operator!=(const String &s0, const char *s1) {
    return s1 != nullptr && compareBytes(s0.get(), s0.size(), s1, textLength(s1)) != 0;
}

int operator!=(const char *s0, const String &s1) {
    return s0 != nullptr && compareBytes(s0, textLength(s0), s1.get(), s1.size()) != 0;
}

int operator<(const String &s0, const String &s1) {
    return compareBytes(s0.get(), s0.size(), s1.get(), s1.size()) < 0;
}

int operator<(const String &s0, const char *s1) {
    return s1 != nullptr && compareBytes(s0.get(), s0.size(), s1, textLength(s1)) < 0;
}

int operator<(const char *s0, const String &s1) {
    return s0 != nullptr && compareBytes(s0, textLength(s0), s1.get(), s1.size()) < 0;
}

int operator>(const String &s0, const String &s1) {
    return compareBytes(s0.get(), s0.size(), s1.get(), s1.size()) > 0;
}

int operator>(const String &s0, const char *s1) {
    return s1 != nullptr && compareBytes(s0.get(), s0.size(), s1, textLength(s1)) > 0;
}

int operator>(const char *s0, const String &s1) {
    return s0 != nullptr && compareBytes(s0, textLength(s0), s1.get(), s1.size()) > 0;
}

int operator<=(const String &s0, const String &s1) {
    return compareBytes(s0.get(), s0.size(), s1.get(), s1.size()) <= 0;
}

int operator<=(const String &s0, const char *s1) {
    return s1 != nullptr && compareBytes(s0.get(), s0.size(), s1, textLength(s1)) <= 0;
}

int operator<=(const char *s0, const String &s1) {
    return s0 != nullptr && compareBytes(s0, textLength(s0), s1.get(), s1.size()) <= 0;
}

int operator>=(const String &s0, const String &s1) {
    return compareBytes(s0.get(), s0.size(), s1.get(), s1.size()) >= 0;
}

int operator>=(const String &s0, const char *s1) {
    return s1 != nullptr && compareBytes(s0.get(), s0.size(), s1, textLength(s1)) >= 0;
}

int operator>=(const char *s0, const String &s1) {
    return s0 != nullptr && compareBytes(s0, textLength(s0), s1.get(), s1.size()) >= 0;
}

String operator+(const String &s0, const String &s1) {
    String result(s0);
    result += s1;
    return result;
}

String operator+(const String &s0, const char *s1) {
    String result(s0);
    result += s1;
    return result;
}

String operator+(const char *s0, const String &s1) {
    String result(s0);
    result += s1;
    return result;
}

} // namespace Velorin
