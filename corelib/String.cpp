/*
 * Implements the storage, editing and searching of the byte string, plus the token array that
 * splitting fills. Edits that may grow the text come down to do_copy() or do_append(), which write
 * in place when the text and its terminator fit and otherwise build a new block, free the old one
 * if the OWNED bit is set, and switch over. Each keeps data[length] at zero, and the overlapping
 * moves inside a buffer go through do_memcpy(). The token array follows a similar plan: two inline
 * stores, one for text and one for offsets, each replaced by a heap block when outgrown.
 */
#include "corelib/String.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A doubled capacity, cut at the largest one the 31-bit field counts. Growth sizes are
// computed in 64 bits: a text past 1 GiB doubles beyond the range of int.
int grownCapacity(long long doubled) {
    // The cap is 0x7fffffff, the largest value that leaves the OWNED bit clear and still fits an
    // int.
    return static_cast<int>(std::min(doubled, static_cast<long long>(String::MAX_SIZE) + 1));
}

} // namespace

String::String() : length(0), capacity(sizeof(stack)), data(stack) {
    stack[0] = '\0';
}

// The capacity is stored without the OWNED bit, so neither the destructor nor a later growth calls
// delete[] on the caller's store.
String::String(char *store, int size)
    : length(0), capacity(static_cast<unsigned int>(size)), data(store) {
    store[0] = '\0';
}

String::String(const char *str) : String() {
    copy(str);
}

String::String(const String &s) : String() {
    copy(s);
}

// A heap block is taken over and s falls back to its own 4-byte store; this holds even when s is
// really a StringStack, whose larger buffer then stays unused.
String::String(String &&s) noexcept : String() {
    take(s, s.stack, sizeof(s.stack));
}

String::~String() {
    if (capacity & OWNED) {
        delete[] data;
    }
}

// Only an owned block can change hands: inline storage dies with its object and adopted text
// belongs to someone else, so both are copied. The two strings must be different objects, since
// this one's block is freed before the other's fields are read.
void String::take(String &other, char *store, int size) {
    if ((other.capacity & OWNED) == 0) {
        copy(other);
        return;
    }
    if (capacity & OWNED) {
        delete[] data;
    }
    length = other.length;
    capacity = other.capacity;
    data = other.data;
    other.length = 0;
    other.capacity = static_cast<unsigned int>(size);
    other.data = store;
    store[0] = '\0';
}

String &String::operator=(const char *str) {
    if (str != data) {
        copy(str);
    }
    return *this;
}

String &String::operator=(const String &s) {
    if (this != &s) {
        copy(s);
    }
    return *this;
}

// The heap text changes hands; an inline one is copied.
String &String::operator=(String &&s) noexcept {
    if (this != &s) {
        take(s, s.stack, sizeof(s.stack));
    }
    return *this;
}

// Unlike clear(), this gives the heap block back. A StringStack also ends up on the 4-byte store
// here, not on its N-byte buffer.
void String::destroy() {
    if (capacity & OWNED) {
        delete[] data;
    }
    length = 0;
    capacity = sizeof(stack);
    data = stack;
    stack[0] = '\0';
}

// The old block is freed first, so text must not point into it. With capacity size + 1 and no
// OWNED bit, the adopted text counts as exactly full: the next byte appended moves it to the heap.
void String::useStorage(char *text, int size) {
    if (capacity & OWNED) {
        delete[] data;
    }
    length = size;
    capacity = static_cast<unsigned int>(size + 1);
    data = text;
}

void String::clear() {
    length = 0;
    data[0] = '\0';
}

// Moves the text to new owned storage of `size` bytes (terminator included).
void String::replaceStorage(int size) {
    char *storage = new char[size];
    // length + 1 takes the terminator along, so the new size must be at least that. The old block
    // is freed only after this copy.
    do_memcpy(storage, data, length + 1);
    if (capacity & OWNED) {
        delete[] data;
    }
    data = storage;
    capacity = static_cast<unsigned int>(size) | OWNED;
}

// Grows to exactly size + 1 bytes and never shrinks. The check comes first because size + 1 would
// overflow for the largest int.
void String::allocate(int size) {
    if (size > MAX_SIZE) {
        throw "String::allocate(): string is too long\n";
    }
    if (getCapacity() < size + 1) {
        replaceStorage(size + 1);
    }
}

void String::reserve(int size) {
    if (size > MAX_SIZE) {
        throw "String::reserve(): string is too long\n";
    }
    if (getCapacity() < size + 1) {
        // Leaves room beyond the request: reserve(100) on a fresh string allocates 201 bytes.
        replaceStorage(grownCapacity(size * 2LL + 1));
    }
}

// Bytes between the old length and the new one are not initialised; the caller fills them. The
// size must not be negative.
void String::resize(int size) {
    allocate(size);
    length = size;
    data[size] = '\0';
}

// With an explicit size, str needs no terminator. A null str empties the string whatever the size.
void String::copy(const char *str, int size) {
    if (str == nullptr) {
        clear();
        return;
    }
    do_copy(str, size == -1 ? static_cast<int>(strlen(str)) : size);
}

void String::copy(const String &s, int size) {
    do_copy(s.data, size == -1 ? s.length : size);
}

// str may point into this string's own text: the in-place copy tolerates overlap, and the growing
// path reads str before freeing the old block.
void String::do_copy(const char *str, int size) {
    if (size > MAX_SIZE) {
        throw "String::copy(): string is too long\n";
    }
    // Strictly less, to leave a byte for the terminator: with the 4-byte store, 3 bytes stay
    // inline and 4 bytes allocate 5.
    if (size < getCapacity()) {
        do_memcpy(data, str, size);
    } else {
        char *storage = new char[size + 1];
        do_memcpy(storage, str, size);
        if (capacity & OWNED) {
            delete[] data;
        }
        data = storage;
        capacity = static_cast<unsigned int>(size + 1) | OWNED;
    }
    length = size;
    data[length] = '\0';
}

void String::do_append(int pos, char c) {
    if (length + 1 < getCapacity()) {
        // Shifts the tail and its terminator, length - pos + 1 bytes, up by one to open the gap.
        do_memcpy(data + pos + 1, data + pos, length - pos + 1);
        data[pos] = c;
    } else {
        if (length >= MAX_SIZE) {
            throw "String::append(): string is too long\n";
        }
        // A full 3-byte text on the inline store grows to 3 * 2 + 3 = 9 bytes.
        int size = grownCapacity(length * 2LL + 3);
        char *storage = new char[size];
        do_memcpy(storage, data, pos);
        storage[pos] = c;
        do_memcpy(storage + pos + 1, data + pos, length - pos + 1);
        if (capacity & OWNED) {
            delete[] data;
        }
        data = storage;
        capacity = static_cast<unsigned int>(size) | OWNED;
    }
    length++;
}

void String::do_append(int pos, const char *str, int size) {
    if (size <= 0) {
        return;
    }
    // The room left is compared rather than the sum, which could overflow.
    bool fits = size < getCapacity() - length;
    // Inserting a piece of our own text in place would shift it while it is being read.
    auto address = [](const char *p) { return reinterpret_cast<uintptr_t>(p); };
    // Example: inserting the "cd" of "abcd" at position 1 first shifts the text to "abcbcd", and
    // the source would now read "cb". Appending at the end moves only the terminator, and the
    // growing path reads from the untouched old block, so neither needs the detour. The copy lives
    // in another buffer, so the nested call does not come back here.
    if (address(str) >= address(data) && address(str) <= address(data + length) && pos < length &&
        fits) {
        StringStack<256> piece;
        piece.copy(str, size);
        do_append(pos, piece.get(), size);
        return;
    }
    if (fits) {
        do_memcpy(data + pos + size, data + pos, length - pos + 1);
        do_memcpy(data + pos, str, size);
    } else {
        // Subtracting keeps the test within int, where length + size could overflow.
        if (size > MAX_SIZE - length) {
            throw "String::append(): string is too long\n";
        }
        // Adding 10 bytes to a full 3-byte text allocates (3 + 10) * 2 + 1 = 27 bytes.
        int capacitySize = grownCapacity((static_cast<long long>(length) + size) * 2 + 1);
        char *storage = new char[capacitySize];
        do_memcpy(storage, data, pos);
        do_memcpy(storage + pos, str, size);
        do_memcpy(storage + pos + size, data + pos, length - pos + 1);
        if (capacity & OWNED) {
            delete[] data;
        }
        data = storage;
        capacity = static_cast<unsigned int>(capacitySize) | OWNED;
    }
    length += size;
}

void String::do_memcpy(char *dest, const char *src, int size) {
    if (size <= 0)
        return;
    // Only a move within one buffer overlaps; a copy between two takes memcpy, which sanitized
    // builds run at full speed where their memmove goes byte by byte.
    auto to = reinterpret_cast<std::uintptr_t>(dest);
    auto from = reinterpret_cast<std::uintptr_t>(src);
    if (to + size <= from || from + size <= to)
        memcpy(dest, src, static_cast<size_t>(size));
    else
        memmove(dest, src, static_cast<size_t>(size));
}

void String::append(const String &s, int size) {
    append(s.data, size == -1 ? s.length : size);
}

void String::append(int pos, char c) {
    do_append(pos, c);
}

void String::append(int pos, const char *str, int size) {
    if (str != nullptr) {
        do_append(pos, str, size == -1 ? static_cast<int>(strlen(str)) : size);
    }
}

void String::append(int pos, const String &s, int size) {
    do_append(pos, s.data, size == -1 ? s.length : size);
}

// Appending a string to itself works: the source length is read before the call, and a growing
// append copies from the old block before freeing it.
String &String::operator+=(const String &s) {
    append(s);
    return *this;
}

// The range must lie inside the text. remove(1, 2) on "abcdef" moves 6 - 1 - 2 + 1 = 4 bytes,
// "def" and the terminator, down to position 1, leaving "adef". The capacity stays as it was.
void String::remove(int pos, int size) {
    do_memcpy(data + pos, data + pos + size, length - pos - size + 1);
    length -= size;
}

// The text must not be empty, or the write lands in front of the storage.
void String::removeLast() {
    data[--length] = '\0';
}

// Only ASCII letters change; the bytes of multi-byte UTF-8 sequences lie outside 'A' to 'Z' and
// pass through.
void String::lower() {
    for (int i = 0; i < length; i++) {
        if (isupper(data[i])) {
            data[i] += 'a' - 'A';
        }
    }
}

void String::upper() {
    for (int i = 0; i < length; i++) {
        if (islower(data[i])) {
            data[i] -= 'a' - 'A';
        }
    }
}

int String::find(char c) const {
    const char *found = static_cast<const char *>(memchr(data, c, static_cast<size_t>(length)));
    return found ? static_cast<int>(found - data) : -1;
}

int String::rfind(char c) const {
    for (int i = length - 1; i >= 0; i--) {
        if (data[i] == c) {
            return i;
        }
    }
    return -1;
}

// strncmp() stops at the terminator, so comparing near the end does not run past the text. An
// empty str matches at 0, but in an empty text the loop never runs and the answer is -1.
int String::find(const char *str) const {
    if (str == nullptr) {
        return -1;
    }
    size_t size = strlen(str);
    for (int i = 0; i < length; i++) {
        if (strncmp(data + i, str, size) == 0) {
            return i;
        }
    }
    return -1;
}

int String::rfind(const char *str) const {
    if (str == nullptr) {
        return -1;
    }
    // Scans start positions from the last byte down, so "ab" in "abab" gives 2; an empty str gives
    // length - 1.
    size_t size = strlen(str);
    for (int i = length - 1; i >= 0; i--) {
        if (strncmp(data + i, str, size) == 0) {
            return i;
        }
    }
    return -1;
}

int String::find(const String &s) const {
    return find(s.get());
}

int String::rfind(const String &s) const {
    return rfind(s.get());
}

StringStack<256> operator+(const String &s0, const String &s1) {
    StringStack<256> result(s0);
    result += s1;
    return result;
}

StringStack<256> operator+(const String &s0, const char *s1) {
    StringStack<256> result(s0);
    result += s1;
    return result;
}

// A null s0 counts as empty text, so the result is just s1.
StringStack<256> operator+(const char *s0, const String &s1) {
    StringStack<256> result(s0);
    result += s1;
    return result;
}

StringArray::StringArray()
    : textSize(0), buffer(textStore), count(0), offsetsCapacity(256), offsets(offsetsStore) {
    textStore[0] = '\0';
}

StringArray::StringArray(const StringArray &a) : StringArray() {
    copyFrom(a);
}

// Text and offsets are handled separately, as either may have outgrown its inline store. Inline
// contents must be copied, since a pointer to them would dangle once a is gone. Tokens are
// offsets, not pointers, so they stay valid when the text changes address.
StringArray::StringArray(StringArray &&a) noexcept : StringArray() {
    if (a.buffer != a.textStore) {
        buffer = a.buffer;
        textSize = a.textSize;
        a.buffer = a.textStore;
        a.textSize = 0;
        a.textStore[0] = '\0';
    } else {
        textSize = a.textSize;
        memcpy(textStore, a.textStore, static_cast<size_t>(textSize) + 1);
    }
    if (a.offsets != a.offsetsStore) {
        offsets = a.offsets;
        offsetsCapacity = a.offsetsCapacity;
        a.offsets = a.offsetsStore;
        a.offsetsCapacity = 256;
    } else {
        memcpy(offsetsStore, a.offsetsStore, sizeof(int) * static_cast<size_t>(a.count));
    }
    count = a.count;
    a.count = 0;
}

StringArray::~StringArray() {
    if (buffer != textStore) {
        delete[] buffer;
    }
    if (offsets != offsetsStore) {
        delete[] offsets;
    }
}

// Expects a freshly constructed array: setText() does not free an earlier buffer, and
// appendOffset() adds to the offsets already there.
void StringArray::copyFrom(const StringArray &a) {
    setText(a.textSize);
    memcpy(buffer, a.buffer, static_cast<size_t>(textSize) + 1);
    for (int i = 0; i < a.count; i++) {
        appendOffset(a.offsets[i]);
    }
}

// Sizes the character buffer for a text of `size` bytes; its contents are left to the caller.
void StringArray::setText(int size) {
    textSize = size;
    // The terminator needs a byte too: 255 bytes of text stay inline, 256 go to a heap block of
    // 257.
    if (size >= static_cast<int>(sizeof(textStore))) {
        buffer = new char[size + 1];
    }
}

void StringArray::appendOffset(int offset) {
    if (count == offsetsCapacity) {
        // The first growth goes from 256 offsets to 256 * 2 + 2 = 514; the product is computed in
        // 64 bits and cut to the range of int.
        int grown = static_cast<int>(std::min(count * 2LL + 2, 0x7fffffffLL));
        int *storage = new int[grown];
        memcpy(storage, offsets, sizeof(int) * static_cast<size_t>(count));
        if (offsets != offsetsStore) {
            delete[] offsets;
        }
        offsets = storage;
        offsetsCapacity = grown;
    }
    offsets[count++] = offset;
}
