/*
 * Implements the script string object: its text is held as an array of Unicode code points closed
 * by a zero, so lengths and indices count code points and not UTF-8 bytes. UTF-8 is decoded when
 * an object is built from text and encoded again by getText. The natives work on the code points
 * of the object they are called on, leave that object unchanged and hand back new objects or plain
 * values. String objects share one table of natives, which each constructor path acquires once and
 * the destructor releases.
 */
#include "flash/FlashObjectString.h"

#include "flash/FlashFunction.h"
#include "flash/FlashObjectArray.h"

#include <algorithm>
#include <cstring>

namespace {

// Longest separator that split compares, in code points; a longer one is cut to its first 1023.
constexpr int MAX_SEPARATOR = 1023;

// The cast is unchecked: self must really be a FlashObjectString, as it is when a native is called
// on the string that carries the table.
const FlashObjectString *flashString(const FlashRef<FlashObject> &self) {
    return static_cast<const FlashObjectString *>(self.get());
}

// The constructor copies the codes, so the pointer may lead into another string's array or to a
// local variable. A null pointer goes with size 0 and gives the empty string.
FlashVariable flashNewString(const FlashRef<FlashObject> &self, const unsigned int *codes,
                             int size) {
    return FlashVariable(
        FlashRef<FlashObject>(new FlashObjectString(self->getMovie(), codes, size)));
}

// The code points from..to - 1 of the string, those below 0 and past its end skipped.
FlashVariable flashStringRange(const FlashRef<FlashObject> &self, long long from, long long to) {
    const FlashObjectString *string = flashString(self);
    // The bounds are 64-bit because a start plus a count can exceed an int: substr(2, 2147483647)
    // on "hello" asks for 2..2147483649, which is cut to 2..5 and gives "llo".
    long long begin = std::max(from, 0LL);
    long long end = std::min<long long>(to, string->getLength());
    // Reversed ranges and ranges wholly outside the string end here as the empty string, so the
    // size passed below is positive and fits an int.
    if (end <= begin)
        return flashNewString(self, nullptr, 0);
    return flashNewString(self, string->getCodes() + begin, int(end - begin));
}

// Appends to what the vector already holds, so callers pass an empty one. Decoding stops at the
// first zero byte.
void flashCodes(const String &text, Vector<unsigned int> &codes) {
    const char *s = text.get();
    while (*s) {
        unsigned int code = 0;
        s += String::utf8ToUnicode(s, code);
        codes.append(code);
    }
}

// Collects code points in piece until the separator matches, then turns the piece into an array
// element. "a-b-c" split by "-" with limit 2 emits "a" and "b", and the loop ends before "c" is
// read. A limit of 0 or less gives an empty array.
FlashVariable flash_string_split(const FlashRef<FlashObject> &self, FlashContext *,
                                 const Vector<FlashVariable> &arguments) {
    if (arguments.size() < 1) {
        Log::error("flash_string_split(): bad number of arguments\n");
        return FlashVariable();
    }
    VectorStack<unsigned int, 64> separator;
    flashCodes(arguments[0].getStringSafe(), separator);
    separator.resize(std::min(separator.size(), MAX_SEPARATOR));
    int limit = arguments.size() >= 2 ? arguments[1].getIntSafe() : 1000000;
    const FlashObjectString *string = flashString(self);
    const unsigned int *codes = string->getCodes();
    int length = string->getLength(), n = separator.size();
    FlashObjectArray *array = new FlashObjectArray(self->getMovie(), nullptr);
    // The reference holds the array from here on, while it is filled and returned.
    FlashRef<FlashObject> result(array);
    VectorStack<unsigned int, 64> piece;
    auto emit = [&] {
        // unicodeToUtf8 gets no length and reads up to a zero, so the piece is terminated before
        // the conversion and emptied after it.
        piece.append(0);
        array->append(FlashVariable(String::unicodeToUtf8(piece.get())));
        piece.clear();
    };
    for (int p = 0; p < length && array->getLength() < limit;) {
        // The length test must come first: it keeps std::equal from reading past the end of the
        // codes.
        bool match = p + n <= length &&
                     std::equal(separator.begin(), separator.end(), codes + p);
        // An empty separator matches everywhere and moves p by 0. Requiring a non-empty piece
        // makes the next turn take a character, so the loop advances and "abc" becomes "a", "b",
        // "c".
        if (match && piece.size() > 0) {
            emit();
            p += n;
        } else {
            piece.append(codes[p++]);
        }
    }
    // The end of the text closes the last piece, which no separator follows.
    if (piece.size() > 0 && array->getLength() < limit)
        emit();
    return FlashVariable(result);
}

// Negative positions count from the end: slice(-3, -1) on "hello" becomes 2..4 and gives "ll".
FlashVariable flash_string_slice(const FlashRef<FlashObject> &self, FlashContext *,
                                 const Vector<FlashVariable> &arguments) {
    if (arguments.size() < 1) {
        Log::error("flash_string_slice(): bad number of arguments\n");
        return FlashVariable();
    }
    long long length = flashString(self)->getLength();
    long long start = arguments[0].getIntSafe(), end = length;
    if (start < 0)
        start += length;
    if (arguments.size() >= 2) {
        end = arguments[1].getIntSafe();
        if (end < 0)
            end += length;
    }
    return flashStringRange(self, start, end);
}

FlashVariable flash_string_substr(const FlashRef<FlashObject> &self, FlashContext *,
                                  const Vector<FlashVariable> &arguments) {
    if (arguments.size() < 1) {
        Log::error("flash_string_substr(): bad number of arguments\n");
        return FlashVariable();
    }
    long long length = flashString(self)->getLength();
    long long start = arguments[0].getIntSafe();
    if (start < 0)
        start += length;
    // The second argument is a count, not a position: substr(1, 3) on "hello" covers 1..4 and
    // gives "ell". A negative count puts the end before the start and yields the empty string.
    long long end = arguments.size() >= 2 ? start + arguments[1].getIntSafe() : length;
    return flashStringRange(self, start, end);
}

// Without arguments the result is a new object with the same text.
FlashVariable flash_string_concat(const FlashRef<FlashObject> &self, FlashContext *,
                                  const Vector<FlashVariable> &arguments) {
    StringStack<256> text = self->getText();
    for (const FlashVariable &argument : arguments)
        text += argument.getStringSafe();
    return FlashVariable(FlashRef<FlashObject>(new FlashObjectString(self->getMovie(), text)));
}

FlashVariable flash_string_char_at(const FlashRef<FlashObject> &self, FlashContext *,
                                   const FlashVariable &argument) {
    int index = argument.getIntSafe();
    if (index < 0 || index >= flashString(self)->getLength())
        return flashNewString(self, nullptr, 0);
    return flashNewString(self, flashString(self)->getCodes() + index, 1);
}

// Outside the string the result is a default-constructed variable, where charAt gives an empty
// string.
FlashVariable flash_string_char_code_at(const FlashRef<FlashObject> &self, FlashContext *,
                                        const FlashVariable &argument) {
    int index = argument.getIntSafe();
    if (index < 0 || index >= flashString(self)->getLength())
        return FlashVariable();
    return FlashVariable(int(flashString(self)->getCodes()[index]));
}

FlashVariable flash_string_from_char_code(const FlashRef<FlashObject> &self, FlashContext *,
                                          const FlashVariable &argument) {
    unsigned int code = unsigned(argument.getIntSafe());
    // Code 0 makes an empty string, since a stored zero would be taken for the terminator. Self
    // only supplies the movie.
    return flashNewString(self, &code, code != 0 ? 1 : 0);
}

// A copy with the letters a..z mapped by the difference to A..Z (or back).
template <char From, char To>
FlashVariable flashStringCase(const FlashRef<FlashObject> &self, FlashContext *) {
    const FlashObjectString *string = flashString(self);
    Vector<unsigned int> codes;
    for (int i = 0; i < string->getLength(); i++) {
        unsigned int code = string->getCodes()[i];
        // Only the 26 ASCII letters change: for toUpperCase 'b' is 98 - 97 + 65 = 66, 'B'.
        // Accented letters and other code points are copied as they are.
        codes.append(code >= unsigned(From) && code < unsigned(From + 26) ? code - From + To : code);
    }
    return flashNewString(self, codes.get(), codes.size());
}

void buildStringNatives(FlashNatives &table) {
    table.add("split", makeFlashFunction<72>(&flash_string_split));
    table.add("slice", makeFlashFunction<72>(&flash_string_slice));
    table.add("substr", makeFlashFunction<72>(&flash_string_substr));
    table.add("substring", makeFlashFunction<72>(&flash_string_substr));
    table.add("concat", makeFlashFunction<72>(&flash_string_concat));
    table.add("charAt", makeFlashFunction<71>(&flash_string_char_at));
    table.add("charCodeAt", makeFlashFunction<71>(&flash_string_char_code_at));
    table.add("fromCharCode", makeFlashFunction<71>(&flash_string_from_char_code));
    table.add("toUpperCase", makeFlashFunction<70>(&flashStringCase<'a', 'A'>));
    table.add("toLowerCase", makeFlashFunction<70>(&flashStringCase<'A', 'a'>));
}

FlashSharedNatives string_natives(&buildStringNatives);

} // namespace

FlashObjectString::FlashObjectString(Flash *movie, const String &text)
    : FlashObject(TYPE_STRING, movie) {
    setNatives(string_natives.acquire());
    Vector<unsigned int> decoded;
    flashCodes(text, decoded);
    setCodes(decoded.get(), decoded.size());
}

// Delegates to the text constructor, so the natives are acquired once; without arguments the
// string is empty.
FlashObjectString::FlashObjectString(Flash *movie, const Vector<FlashVariable> &arguments)
    : FlashObjectString(movie, arguments.size() >= 1 ? String(arguments[0].getStringSafe())
                                                     : String()) {}

FlashObjectString::FlashObjectString(Flash *movie, const unsigned int *data, int size)
    : FlashObject(TYPE_STRING, movie) {
    setNatives(string_natives.acquire());
    setCodes(data, size);
}

FlashObjectString::~FlashObjectString() {
    // The table is detached before the release, so the object doesn't keep a pointer to a table it
    // has given up.
    setNatives(nullptr);
    string_natives.release();
}

// Data must not point into this object's own codes, because the resize may move them before the
// copy.
void FlashObjectString::setCodes(const unsigned int *data, int size) {
    codes.resize(size + 1);
    if (size > 0)
        std::memcpy(codes.get(), data, size_t(size) * sizeof(unsigned int));
    // getText passes no length and depends on this terminator, also for the empty string.
    codes[size] = 0;
}

StringStack<256> FlashObjectString::getText() const {
    return String::unicodeToUtf8(codes.get());
}

int FlashObjectString::getMember(const char *name, FlashVariable &result) {
    // Answered before the base lookup, so an ordinary member of that name can't hide the real
    // length on reading.
    if (strcmp(name, "length") == 0) {
        result = FlashVariable(getLength());
        return 1;
    }
    return FlashObject::getMember(name, result);
}
