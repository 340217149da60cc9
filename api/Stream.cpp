/* Velorin::Stream over the engine's streams: StreamInterface's slots forward to the engine's typed
 * readers and writers; the vector and matrix slots go through its array readers and writers.
 */

#include "api/StreamInterface.h"

#include <cstring>
#include <new>

namespace Velorin {

// Virtual, as StreamInterface overrides it, so a delete through a Stream pointer runs the hidden
// class's destructor, which settles what happens to the engine stream.
Stream::~Stream() = default;

// The release functions of File, Buffer and Socket end here too. Null has no effect, as deleting a
// null pointer does nothing.
void Stream::release(Stream *stream) {
    delete stream;
}

// Compares the engine streams behind the handles, not the handles or the contents: two handles
// that wrap made for one stream give 1 although their addresses differ.
int operator==(const Stream &s0, const Stream &s1) {
    return StreamInterface::get(&s0) == StreamInterface::get(&s1);
}

int operator!=(const Stream &s0, const Stream &s1) {
    return !(s0 == s1);
}

// Runs after the destructor of a derived kind. That class's typed pointer names the same object as
// internal, so it must not delete it as well.
StreamInterface::~StreamInterface() {
    if (owned && internal)
        delete internal;
}

Stream *StreamInterface::wrap(::Stream *stream) {
    if (stream == nullptr)
        return nullptr;
    // The handle is a plain stream handle whatever the kind of the engine object; the create
    // functions of File, Buffer and Socket that take a Stream make one with the slots of that
    // kind.
    StreamInterface *handle = new (std::nothrow) StreamInterface();
    if (handle != nullptr)
        handle->hold(stream, 0);
    return handle;
}

// The handle keeps its pointer and its slots go on working, but the engine stream now has to be
// deleted elsewhere, and not before the handle's last use.
void StreamInterface::releaseOwnership() {
    owned = 0;
}
// The new handle does not own the stream, so it is usable only while the engine stream lives:
// deleting an owning original ends it for both.
Stream *StreamInterface::getStream() {
    return wrap(internal);
}
void *StreamInterface::getInternal() const {
    return internal;
}
// Handles do not know of each other, so at most one over the same engine stream may own it; two
// owners would both delete it.
void StreamInterface::grabOwnership() {
    owned = 1;
}
int StreamInterface::isOpened() {
    return internal->isOpened();
}
// Asks for size elements of one byte, so the count of elements that comes back is a count of
// bytes.
size_t StreamInterface::read(void *ptr, size_t size) {
    return internal->read(ptr, 1, size);
}
size_t StreamInterface::write(const void *ptr, size_t size) {
    return internal->write(ptr, 1, size);
}
// The engine takes its own stream type by reference, so dest is unwrapped first and must have an
// engine stream behind it.
size_t StreamInterface::readStream(Stream &dest, size_t size) {
    return internal->readStream(*get(&dest), 1, size);
}
size_t StreamInterface::writeStream(Stream &src, size_t size) {
    return internal->writeStream(*get(&src), 1, size);
}
char StreamInterface::readChar() {
    return internal->readChar();
}
int StreamInterface::writeChar(char value) {
    return internal->writeChar(value);
}
unsigned char StreamInterface::readUChar() {
    return internal->readUChar();
}
int StreamInterface::writeUChar(unsigned char value) {
    return internal->writeUChar(value);
}

// The eight slots of one element type, each the engine method of the same name.
#define VELORIN_STREAM_SCALAR(Name, Type)                                                        \
    Type StreamInterface::read##Name##Big() { return internal->read##Name##Big(); }             \
    Type StreamInterface::read##Name() { return internal->read##Name(); }                       \
    int StreamInterface::write##Name##Big(Type value) {                                         \
        return internal->write##Name##Big(value);                                               \
    }                                                                                            \
    int StreamInterface::write##Name(Type value) { return internal->write##Name(value); }       \
    int StreamInterface::read##Name##ArrayBig(Type *dest, int size) {                           \
        return internal->read##Name##ArrayBig(dest, size);                                      \
    }                                                                                            \
    int StreamInterface::write##Name##ArrayBig(const Type *src, int size) {                     \
        return internal->write##Name##ArrayBig(src, size);                                      \
    }
// Kept apart from the macro above because long long cannot use it: the engine has no method for
// these two slots to forward to.
#define VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(Name, Type)                                           \
    int StreamInterface::read##Name##Array(Type *dest, int size) {                              \
        return internal->read##Name##Array(dest, size);                                         \
    }                                                                                            \
    int StreamInterface::write##Name##Array(const Type *src, int size) {                        \
        return internal->write##Name##Array(src, size);                                         \
    }

// The name is pasted into both the slot and the engine method, so Short gives readShort calling
// readShort. Long is absent from the second list and gets its plain array slots by hand below.
VELORIN_STREAM_SCALAR(Short, short)
VELORIN_STREAM_SCALAR(UShort, unsigned short)
VELORIN_STREAM_SCALAR(Int, int)
VELORIN_STREAM_SCALAR(UInt, unsigned int)
VELORIN_STREAM_SCALAR(Long, long long)
VELORIN_STREAM_SCALAR(Float, float)
VELORIN_STREAM_SCALAR(Double, double)
VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(Short, short)
VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(UShort, unsigned short)
VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(Int, int)
VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(UInt, unsigned int)
VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(Float, float)
VELORIN_STREAM_SCALAR_PLAIN_ARRAYS(Double, double)

// The engine stream has no little-endian long arrays: whole 8-byte elements through read and
// write, the platform's order being little-endian.
int StreamInterface::readLongArray(long long *dest, int size) {
    // Nothing to read counts as success. The test must come before the cast, as a negative size
    // turned into size_t would become a huge count.
    if (size <= 0)
        return 1;
    // Gives 1 only when every element arrived: 3 of 4 gives 0.
    return internal->read(dest, sizeof(long long), size_t(size)) == size_t(size);
}
int StreamInterface::writeLongArray(const long long *src, int size) {
    // The same rule as for reading: an empty or negative size succeeds without touching the
    // stream.
    if (size <= 0)
        return 1;
    return internal->write(src, sizeof(long long), size_t(size)) == size_t(size);
}

namespace {

// The elements of a vector or matrix type: its element type, count and the engine's array
// methods (plain and Big) for it. Values read start from the type's default.
template <class Element>
struct StreamArrays;

// The general template has no body, so a vector type with an element type other than the three
// given here fails to compile.
template <>
struct StreamArrays<float> {
    static int read(::Stream *s, float *d, int n, bool big) {
        return big ? s->readFloatArrayBig(d, n) : s->readFloatArray(d, n);
    }
    static int write(::Stream *s, const float *d, int n, bool big) {
        return big ? s->writeFloatArrayBig(d, n) : s->writeFloatArray(d, n);
    }
};
template <>
struct StreamArrays<double> {
    static int read(::Stream *s, double *d, int n, bool big) {
        return big ? s->readDoubleArrayBig(d, n) : s->readDoubleArray(d, n);
    }
    static int write(::Stream *s, const double *d, int n, bool big) {
        return big ? s->writeDoubleArrayBig(d, n) : s->writeDoubleArray(d, n);
    }
};
template <>
struct StreamArrays<int> {
    static int read(::Stream *s, int *d, int n, bool big) {
        return big ? s->readIntArrayBig(d, n) : s->readIntArray(d, n);
    }
    static int write(::Stream *s, const int *d, int n, bool big) {
        return big ? s->writeIntArrayBig(d, n) : s->writeIntArray(d, n);
    }
};

// Every exported vector and matrix type is a plain block of n elements, in the stream's order.
template <class Element, int n, class Type>
Type readElements(::Stream *stream, bool big, Type value = Type()) {
    // Stops the build if the type has padding or another element count, either of which would make
    // the copies below wrong: three floats must be 12 bytes, so a vec3 padded to 16 is refused.
    static_assert(sizeof(Type) == sizeof(Element) * n);
    Element elements[n];
    // Loads the start value first, so elements that the reader leaves untouched come back with it
    // and not as uninitialised memory.
    std::memcpy(elements, &value, sizeof(elements));
    // The reader's result is not passed on, as the slot's return value is the vector itself.
    StreamArrays<Element>::read(stream, elements, n, big);
    std::memcpy(&value, elements, sizeof(elements));
    return value;
}

template <class Element, int n, class Type>
int writeElements(::Stream *stream, const Type &value, bool big) {
    static_assert(sizeof(Type) == sizeof(Element) * n);
    // Copying into a true array gives the engine an Element pointer without treating the vector
    // object as an array.
    Element elements[n];
    std::memcpy(elements, &value, sizeof(elements));
    return StreamArrays<Element>::write(stream, elements, n, big);
}

// Start value for quaternion reads; it differs from a default quat only in setting w to 1.
quat quatIdentity() {
    quat q;
    q.w = 1.0f;
    return q;
}

} // namespace

// Start is an expression placed in both read slots, so it is evaluated afresh on each read. The
// write slots leave Type to be deduced from the value.
#define VELORIN_STREAM_VECTOR(Name, Type, Element, n, Start)                                    \
    Type StreamInterface::read##Name##Big() {                                                    \
        return readElements<Element, n, Type>(internal, true, Start);                           \
    }                                                                                            \
    Type StreamInterface::read##Name() {                                                        \
        return readElements<Element, n, Type>(internal, false, Start);                          \
    }                                                                                            \
    int StreamInterface::write##Name##Big(const Type &value) {                                  \
        return writeElements<Element, n>(internal, value, true);                                \
    }                                                                                            \
    int StreamInterface::write##Name(const Type &value) {                                       \
        return writeElements<Element, n>(internal, value, false);                               \
    }

// The number is a count of elements, not bytes: Mat4 moves 16 floats, 64 bytes, and DMat4 12
// doubles, 96 bytes. It must agree with the type's size or the assertion fails.
VELORIN_STREAM_VECTOR(Vec2, vec2, float, 2, vec2())
VELORIN_STREAM_VECTOR(Vec3, vec3, float, 3, vec3())
VELORIN_STREAM_VECTOR(Vec4, vec4, float, 4, vec4())
VELORIN_STREAM_VECTOR(DVec2, dvec2, double, 2, dvec2())
VELORIN_STREAM_VECTOR(DVec3, dvec3, double, 3, dvec3())
VELORIN_STREAM_VECTOR(DVec4, dvec4, double, 4, dvec4())
VELORIN_STREAM_VECTOR(IVec2, ivec2, int, 2, ivec2())
VELORIN_STREAM_VECTOR(IVec3, ivec3, int, 3, ivec3())
VELORIN_STREAM_VECTOR(IVec4, ivec4, int, 4, ivec4())
VELORIN_STREAM_VECTOR(Mat4, mat4, float, 16, mat4())
VELORIN_STREAM_VECTOR(DMat4, dmat4, double, 12, dmat4())
VELORIN_STREAM_VECTOR(Quat, quat, float, 4, quatIdentity())

int StreamInterface::readString(char *str, int size) {
    return internal->readString(str, size);
}
String StreamInterface::readString() {
    // The engine's string type stays inside; the exported String is built from its character
    // pointer.
    return String(internal->readString().get());
}
int StreamInterface::writeString(const char *str) {
    return internal->writeString(str);
}

} // namespace Velorin
