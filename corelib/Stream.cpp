#include "corelib/Stream.h"

#include "corelib/DestroyListeners.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

// The plain forms copy values as they lie in memory, which is the file order only here.
static_assert(std::endian::native == std::endian::little);

namespace {

const char *const READ_STRING_ERROR = "Stream::readString(): can't read string\n";
const char *const TEXT_TOO_LONG_ERROR = "StreamString::resize(): string is too long\n";

// Transfers of up to this many bytes go through the stack.
constexpr size_t STREAM_STACK_SIZE = 4096;

template <class Type>
void swapBytes(Type &value) {
    unsigned char *bytes = reinterpret_cast<unsigned char *>(&value);
    std::reverse(bytes, bytes + sizeof(Type));
}

int streamIsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the bounded text readers store: at most size - 1 bytes and a terminator.
struct BoundedText {
    char *str;
    int size;
    int length = 0;

    int full() const { return length >= size - 1; }
    void append(char c) { str[length++] = c; }
    int finish() {
        str[length] = '\0';
        return length;
    }
};

// Where the unbounded text readers store.
struct GrowingText {
    StreamString &str;

    int full() const { return 0; }
    void append(char c) { str.append(c); }
    int finish() { return str.size(); }
};

} // namespace

/******************************************************************************\
*
* StreamString
*
\******************************************************************************/

StreamString::StreamString() {
    store[0] = '\0';
}

StreamString::StreamString(int size) : StreamString() {
    resize(size);
}

StreamString::StreamString(const StreamString &s) : StreamString(s.length) {
    memcpy(data, s.data, length);
}

StreamString::StreamString(StreamString &&s) noexcept {
    if (s.isInline()) {
        memcpy(store, s.store, s.length + 1);
    } else {
        data = s.data;
        capacity = s.capacity;
        s.data = s.store;
        s.capacity = INLINE_SIZE;
    }
    length = s.length;
    s.length = 0;
    s.data[0] = '\0';
}

StreamString::~StreamString() {
    if (!isInline()) {
        delete[] data;
    }
}

void StreamString::append(char c) {
    if (length + 1 >= capacity) {
        if (length >= MAX_SIZE) {
            throw TEXT_TOO_LONG_ERROR;
        }
        reallocate(static_cast<int>(std::min(2LL * (length + 2), MAX_SIZE + 1LL)));
    }
    data[length++] = c;
    data[length] = '\0';
}

void StreamString::resize(int size) {
    size = std::max(size, 0);
    if (size > MAX_SIZE) {
        throw TEXT_TOO_LONG_ERROR;
    }
    if (size + 1 > capacity) {
        reallocate(size + 1);
    }
    length = size;
    data[length] = '\0';
}

void StreamString::reallocate(int size) {
    char *storage = new char[size];
    memcpy(storage, data, length + 1);
    if (!isInline()) {
        delete[] data;
    }
    data = storage;
    capacity = size;
}

// Scripts may hold streams that the engine deletes: a File, Socket or Buffer tells them here.
Stream::~Stream() {
    DestroyListeners::notify(this);
}

/******************************************************************************\
*
* Values
*
\******************************************************************************/

int Stream::getByte() {
    unsigned char c;
    return read(&c, 1, 1) == 1 ? c : -1;
}

template <class Type>
Type Stream::readValue(bool big) {
    Type value{};
    read(&value, sizeof(Type), 1);
    if (big) {
        swapBytes(value);
    }
    return value;
}

template <class Type>
int Stream::writeValue(Type value, bool big) {
    if (big) {
        swapBytes(value);
    }
    return write(&value, sizeof(Type), 1) == 1;
}

template <class Type>
int Stream::readArray(Type *dest, int n, bool big) {
    if (n <= 0) {
        return 1;
    }
    size_t count = read(dest, sizeof(Type), static_cast<size_t>(n));
    if (big) {
        std::for_each(dest, dest + count, swapBytes<Type>);
    }
    return count == static_cast<size_t>(n);
}

template <class Type>
int Stream::writeArray(const Type *src, int n) {
    if (n <= 0) {
        return 1;
    }
    return write(src, sizeof(Type), static_cast<size_t>(n)) == static_cast<size_t>(n);
}

template <class Type>
int Stream::writeArrayBig(const Type *src, int n) {
    for (int i = 0; i < n; i++) {
        if (!writeValue(src[i], true)) {
            return 0;
        }
    }
    return 1;
}

char Stream::readChar() {
    return readValue<char>(false);
}
unsigned char Stream::readUChar() {
    return readValue<unsigned char>(false);
}
int Stream::writeChar(char value) {
    return writeValue(value, false);
}
int Stream::writeUChar(unsigned char value) {
    return writeValue(value, false);
}

short Stream::readShort() {
    return readValue<short>(false);
}
unsigned short Stream::readUShort() {
    return readValue<unsigned short>(false);
}
int Stream::readInt() {
    return readValue<int>(false);
}
unsigned int Stream::readUInt() {
    return readValue<unsigned int>(false);
}
long long Stream::readLong() {
    return readValue<long long>(false);
}
float Stream::readFloat() {
    return readValue<float>(false);
}
double Stream::readDouble() {
    return readValue<double>(false);
}
int Stream::writeShort(short value) {
    return writeValue(value, false);
}
int Stream::writeUShort(unsigned short value) {
    return writeValue(value, false);
}
int Stream::writeInt(int value) {
    return writeValue(value, false);
}
int Stream::writeUInt(unsigned int value) {
    return writeValue(value, false);
}
int Stream::writeLong(long long value) {
    return writeValue(value, false);
}
int Stream::writeFloat(float value) {
    return writeValue(value, false);
}
int Stream::writeDouble(double value) {
    return writeValue(value, false);
}

int Stream::readShortArray(short *dest, int n) {
    return readArray(dest, n, false);
}
int Stream::readUShortArray(unsigned short *dest, int n) {
    return readArray(dest, n, false);
}
int Stream::readIntArray(int *dest, int n) {
    return readArray(dest, n, false);
}
int Stream::readUIntArray(unsigned int *dest, int n) {
    return readArray(dest, n, false);
}
int Stream::readFloatArray(float *dest, int n) {
    return readArray(dest, n, false);
}
int Stream::readDoubleArray(double *dest, int n) {
    return readArray(dest, n, false);
}
int Stream::writeShortArray(const short *src, int n) {
    return writeArray(src, n);
}
int Stream::writeUShortArray(const unsigned short *src, int n) {
    return writeArray(src, n);
}
int Stream::writeIntArray(const int *src, int n) {
    return writeArray(src, n);
}
int Stream::writeUIntArray(const unsigned int *src, int n) {
    return writeArray(src, n);
}
int Stream::writeFloatArray(const float *src, int n) {
    return writeArray(src, n);
}
int Stream::writeDoubleArray(const double *src, int n) {
    return writeArray(src, n);
}

short Stream::readShortBig() {
    return readValue<short>(true);
}
unsigned short Stream::readUShortBig() {
    return readValue<unsigned short>(true);
}
int Stream::readIntBig() {
    return readValue<int>(true);
}
unsigned int Stream::readUIntBig() {
    return readValue<unsigned int>(true);
}
long long Stream::readLongBig() {
    return readValue<long long>(true);
}
float Stream::readFloatBig() {
    return readValue<float>(true);
}
double Stream::readDoubleBig() {
    return readValue<double>(true);
}
int Stream::writeShortBig(short value) {
    return writeValue(value, true);
}
int Stream::writeUShortBig(unsigned short value) {
    return writeValue(value, true);
}
int Stream::writeIntBig(int value) {
    return writeValue(value, true);
}
int Stream::writeUIntBig(unsigned int value) {
    return writeValue(value, true);
}
int Stream::writeLongBig(long long value) {
    return writeValue(value, true);
}
int Stream::writeFloatBig(float value) {
    return writeValue(value, true);
}
int Stream::writeDoubleBig(double value) {
    return writeValue(value, true);
}

int Stream::readShortArrayBig(short *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::readUShortArrayBig(unsigned short *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::readIntArrayBig(int *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::readUIntArrayBig(unsigned int *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::readLongArrayBig(long long *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::readFloatArrayBig(float *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::readDoubleArrayBig(double *dest, int n) {
    return readArray(dest, n, true);
}
int Stream::writeShortArrayBig(const short *src, int n) {
    return writeArrayBig(src, n);
}
int Stream::writeUShortArrayBig(const unsigned short *src, int n) {
    return writeArrayBig(src, n);
}
int Stream::writeIntArrayBig(const int *src, int n) {
    return writeArrayBig(src, n);
}
int Stream::writeUIntArrayBig(const unsigned int *src, int n) {
    return writeArrayBig(src, n);
}
int Stream::writeLongArrayBig(const long long *src, int n) {
    return writeArrayBig(src, n);
}
int Stream::writeFloatArrayBig(const float *src, int n) {
    return writeArrayBig(src, n);
}
int Stream::writeDoubleArrayBig(const double *src, int n) {
    return writeArrayBig(src, n);
}

/******************************************************************************\
*
* Strings
*
\******************************************************************************/

int Stream::writeString(const char *str) {
    int size = static_cast<int>(strlen(str)) + 1;
    int ret = writeInt(size);
    return (write(str, 1, static_cast<size_t>(size)) == static_cast<size_t>(size)) && ret;
}

// The stored length is not trusted with an allocation: the text grows as its bytes actually
// arrive, each read at most doubling it, so a damaged length fails at the end of the data.
StreamString Stream::readString() {
    int size = readInt();
    if (size <= 0) {
        throw READ_STRING_ERROR;
    }
    StreamString ret;
    int received = 0;
    while (received < size) {
        int chunk = std::min(size - received, std::max(received, StreamString::INLINE_SIZE));
        // The last byte read lands on the terminator's place.
        ret.resize(received + chunk - 1);
        if (read(ret.get() + received, 1, static_cast<size_t>(chunk)) !=
            static_cast<size_t>(chunk)) {
            throw READ_STRING_ERROR;
        }
        received += chunk;
    }
    if (ret[size - 1] != '\0') {
        throw READ_STRING_ERROR;
    }
    return ret;
}

int Stream::readString(char *str, int size) {
    int length = readInt();
    if (length < 1 || length > size) {
        return 0;
    }
    size_t got = read(str, 1, static_cast<size_t>(length));
    return got == static_cast<size_t>(length) && str[length - 1] == '\0';
}

/******************************************************************************\
*
* Text
*
\******************************************************************************/

template <class Store>
int Stream::readTokenInto(Store &store) {
    int c = getByte();
    while (c != -1 && streamIsSpace(c)) {
        c = getByte();
    }
    if (c == '"') {
        int prev = c;
        while (!store.full() && (c = getByte()) != -1 && (c != '"' || prev == '\\')) {
            store.append(static_cast<char>(c));
            prev = c;
        }
    } else {
        while (c != -1 && !streamIsSpace(c)) {
            store.append(static_cast<char>(c));
            c = store.full() ? -1 : getByte();
        }
    }
    return store.finish();
}

template <class Store>
int Stream::readLineInto(Store &store) {
    int c;
    while (!store.full() && (c = getByte()) != -1) {
        if (c == '\r') {
            continue;
        }
        store.append(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
    }
    return store.finish();
}

int Stream::readToken(char *str, int size) {
    if (size < 2) {
        if (size == 1) {
            str[0] = '\0';
        }
        return 0;
    }
    BoundedText store{str, size};
    return readTokenInto(store);
}

StreamString Stream::readToken() {
    StreamString ret;
    GrowingText store{ret};
    readTokenInto(store);
    return ret;
}

int Stream::gets(char *str, int size) {
    if (size < 1) {
        return 0;
    }
    BoundedText store{str, size};
    return readLineInto(store);
}

StreamString Stream::readLine() {
    StreamString ret;
    GrowingText store{ret};
    readLineInto(store);
    return ret;
}

StreamString Stream::readAll() {
    StreamString ret;
    char chunk[STREAM_STACK_SIZE];
    size_t got;
    while ((got = read(chunk, 1, sizeof(chunk))) > 0) {
        int length = ret.size();
        if (got > static_cast<size_t>(StreamString::MAX_SIZE - length)) {
            throw TEXT_TOO_LONG_ERROR;
        }
        ret.resize(length + static_cast<int>(got));
        memcpy(ret.get() + length, chunk, got);
    }
    return ret;
}

int Stream::puts(const char *str) {
    size_t length = strlen(str);
    return write(str, 1, length) == length;
}

int Stream::printf(const char *format, ...) {
    char buffer[STREAM_STACK_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return puts(buffer);
}

/******************************************************************************\
*
* Copies
*
\******************************************************************************/

size_t Stream::readStream(Stream &dest, size_t size, size_t nmemb) {
    size_t bytes;
    if (size == 0 || __builtin_mul_overflow(size, nmemb, &bytes)) {
        return 0;
    }
    unsigned char stack[STREAM_STACK_SIZE];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char *buffer = stack;
    if (bytes > STREAM_STACK_SIZE) {
        heap.reset(new unsigned char[bytes]);
        buffer = heap.get();
    }
    size_t count = read(buffer, size, nmemb);
    dest.write(buffer, size, count);
    return count;
}

size_t Stream::writeStream(Stream &src, size_t size, size_t nmemb) {
    return src.readStream(*this, size, nmemb);
}
