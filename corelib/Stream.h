/* Stream: the engine's abstract byte stream, and every typed reader and writer built on it.
 *
 * A stream implements three operations (isOpened, read, write); Buffer, File and Socket are the
 * streams. Everything else here is written once on top of read and write, and fixes the byte
 * layout of the engine's binary formats, so none of it may change:
 * - Plain forms move values little-endian; forms ending in Big move them big-endian. Floats and
 *   doubles are IEEE 754. Sizes are exact: short 2, int 4, long long 8 bytes.
 * - A string is a 32-bit little-endian length that counts the terminator, then the bytes and
 *   the terminator; the empty text is the length 1 and one 0 byte.
 *
 * Rules of use:
 * - Single-value readers never fail loudly: missing bytes read as 0. When certainty matters,
 *   use the array forms, which return 1 only when every element arrived.
 * - readString() is the one reader that throws: a const char * with the message, which file
 *   readers catch at their entry point. readString(char *, int) reports failure with 0.
 * - The text readers return StreamString, which keeps texts below 1024 bytes inside the object.
 *   A text that would outgrow StreamString::MAX_SIZE bytes throws a const char * message too,
 *   before anything is written past its storage.
 */

#pragma once

#include <cstddef>

/* StreamString: the text the stream readers return by value. It starts on a 1024-byte store
 * inside the object; longer texts move to the heap. Always zero-terminated.
 */
class StreamString {
public:
    static constexpr int INLINE_SIZE = 1024;
    // The longest text: its capacity, terminator included, is an int.
    static constexpr int MAX_SIZE = 0x7ffffffe;

    StreamString();
    explicit StreamString(int size);
    StreamString(const StreamString &s);
    StreamString(StreamString &&s) noexcept;
    ~StreamString();
    StreamString &operator=(const StreamString &) = delete;

    int size() const { return length; }
    int getCapacity() const { return capacity; }
    const char *get() const { return data; }
    char *get() { return data; }
    char operator[](int index) const { return data[index]; }

    void append(char c);
    // Makes the text size bytes long, keeping what fits; new bytes are left for the caller.
    void resize(int size);

private:
    int isInline() const { return data == store; }
    void reallocate(int size);

    int length = 0;
    int capacity = INLINE_SIZE;
    char *data = store;
    char store[INLINE_SIZE];
};

class Stream {
public:
    virtual ~Stream();

    virtual int isOpened() = 0;
    // Both move whole elements and return how many were moved.
    virtual size_t read(void *ptr, size_t size, size_t nmemb) = 0;
    virtual size_t write(const void *ptr, size_t size, size_t nmemb) = 0;

    // Bytes.
    char readChar();
    unsigned char readUChar();
    int writeChar(char value);
    int writeUChar(unsigned char value);

    // Little-endian values.
    short readShort();
    unsigned short readUShort();
    int readInt();
    unsigned int readUInt();
    long long readLong();
    float readFloat();
    double readDouble();
    int writeShort(short value);
    int writeUShort(unsigned short value);
    int writeInt(int value);
    int writeUInt(unsigned int value);
    int writeLong(long long value);
    int writeFloat(float value);
    int writeDouble(double value);

    int readShortArray(short *dest, int n);
    int readUShortArray(unsigned short *dest, int n);
    int readIntArray(int *dest, int n);
    int readUIntArray(unsigned int *dest, int n);
    int readFloatArray(float *dest, int n);
    int readDoubleArray(double *dest, int n);
    int writeShortArray(const short *src, int n);
    int writeUShortArray(const unsigned short *src, int n);
    int writeIntArray(const int *src, int n);
    int writeUIntArray(const unsigned int *src, int n);
    int writeFloatArray(const float *src, int n);
    int writeDoubleArray(const double *src, int n);

    // Big-endian values.
    short readShortBig();
    unsigned short readUShortBig();
    int readIntBig();
    unsigned int readUIntBig();
    long long readLongBig();
    float readFloatBig();
    double readDoubleBig();
    int writeShortBig(short value);
    int writeUShortBig(unsigned short value);
    int writeIntBig(int value);
    int writeUIntBig(unsigned int value);
    int writeLongBig(long long value);
    int writeFloatBig(float value);
    int writeDoubleBig(double value);

    int readShortArrayBig(short *dest, int n);
    int readUShortArrayBig(unsigned short *dest, int n);
    int readIntArrayBig(int *dest, int n);
    int readUIntArrayBig(unsigned int *dest, int n);
    int readLongArrayBig(long long *dest, int n);
    int readFloatArrayBig(float *dest, int n);
    int readDoubleArrayBig(double *dest, int n);
    int writeShortArrayBig(const short *src, int n);
    int writeUShortArrayBig(const unsigned short *src, int n);
    int writeIntArrayBig(const int *src, int n);
    int writeUIntArrayBig(const unsigned int *src, int n);
    int writeLongArrayBig(const long long *src, int n);
    int writeFloatArrayBig(const float *src, int n);
    int writeDoubleArrayBig(const double *src, int n);

    // Length-prefixed strings.
    int writeString(const char *str);
    StreamString readString();
    int readString(char *str, int size);

    // Text: whitespace-separated tokens (double quotes group, a backslash keeps a quote inside),
    // lines with carriage returns dropped, and everything that is left.
    int readToken(char *str, int size);
    StreamString readToken();
    int gets(char *str, int size);
    StreamString readLine();
    StreamString readAll();
    int puts(const char *str);
    int printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Copies up to nmemb elements of size bytes between streams; returns the number read.
    size_t readStream(Stream &dest, size_t size, size_t nmemb);
    size_t writeStream(Stream &src, size_t size, size_t nmemb);

private:
    int getByte();
    template <class Type>
    Type readValue(bool big);
    template <class Type>
    int writeValue(Type value, bool big);
    template <class Type>
    int readArray(Type *dest, int n, bool big);
    template <class Type>
    int writeArray(const Type *src, int n);
    template <class Type>
    int writeArrayBig(const Type *src, int n);
    template <class Store>
    int readTokenInto(Store &store);
    template <class Store>
    int readLineInto(Store &store);
};
