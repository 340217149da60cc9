/* StreamInterface: the hidden implementation of every Velorin::Stream slot, over an engine
 * stream. FileInterface, SocketInterface and BufferInterface derive from it and from their
 * public class; as every Stream base is virtual, such an object holds one Stream part, whose
 * slots are these, and each adds the engine object typed as its own kind for its own slots.
 *
 * Rules of use:
 * - Layout after what the virtual base needs: owned (int, 1 when deleting the handle deletes the
 *   engine stream), internal (the engine stream).
 * - wrap hands out an engine stream the engine keeps (owned 0; null for null); every call makes
 *   a new handle. get unwraps a handle argument (null for null).
 * - Handles come from the engine allocator; creating one fails with null, never an exception.
 */

#pragma once

#include "corelib/Stream.h"

#include "Velorin/Stream.h"

namespace Velorin {

// The base is virtual so that FileInterface, which reaches Stream both through File and through
// this class, has a single Stream part and these overrides serve it.
class StreamInterface : public virtual Velorin::Stream {
public:
    // Leaves the handle without an engine stream; hold has to run before a forwarding slot is
    // called.
    StreamInterface() = default;
    ~StreamInterface() override;

    // Does not take over the stream, so the engine's object must outlive the handle, unless
    // grabOwnership is called on it later.
    static Velorin::Stream *wrap(::Stream *stream);
    // Takes a const handle but gives a stream that can be changed, as the const covers only the
    // handle. The result is still null for a handle that has no engine stream.
    static ::Stream *get(const Velorin::Stream *handle) {
        return handle ? static_cast<::Stream *>(handle->getInternal()) : nullptr;
    }

    void releaseOwnership() override;
    Velorin::Stream *getStream() override;
    // An override must return the address as a ::Stream pointer, since get casts the void pointer
    // back to exactly that type; the address of a derived object could differ.
    void *getInternal() const override;
    void grabOwnership() override;
    int isOpened() override;
    // Sizes here and in the next three slots are in bytes, unlike the int sizes of the array
    // slots, which count elements.
    size_t read(void *ptr, size_t size) override;
    size_t write(const void *ptr, size_t size) override;
    size_t readStream(Velorin::Stream &dest, size_t size) override;
    size_t writeStream(Velorin::Stream &src, size_t size) override;
    char readChar() override;
    int writeChar(char value) override;
    unsigned char readUChar() override;
    int writeUChar(unsigned char value) override;
    // Big slots use big-endian order and the plain ones little-endian: 258 is written as bytes 1,
    // 2 by the first and 2, 1 by the second. Data must be read back with the order it was written
    // in.
    short readShortBig() override;
    short readShort() override;
    int writeShortBig(short value) override;
    int writeShort(short value) override;
    // The size is a number of elements, so dest needs room for that many shorts, twice as many
    // bytes.
    int readShortArrayBig(short *dest, int size) override;
    int readShortArray(short *dest, int size) override;
    int writeShortArrayBig(const short *src, int size) override;
    int writeShortArray(const short *src, int size) override;
    unsigned short readUShortBig() override;
    unsigned short readUShort() override;
    int writeUShortBig(unsigned short value) override;
    int writeUShort(unsigned short value) override;
    int readUShortArrayBig(unsigned short *dest, int size) override;
    int readUShortArray(unsigned short *dest, int size) override;
    int writeUShortArrayBig(const unsigned short *src, int size) override;
    int writeUShortArray(const unsigned short *src, int size) override;
    int readIntBig() override;
    int readInt() override;
    int writeIntBig(int value) override;
    int writeInt(int value) override;
    int readIntArrayBig(int *dest, int size) override;
    int readIntArray(int *dest, int size) override;
    int writeIntArrayBig(const int *src, int size) override;
    int writeIntArray(const int *src, int size) override;
    unsigned int readUIntBig() override;
    unsigned int readUInt() override;
    int writeUIntBig(unsigned int value) override;
    int writeUInt(unsigned int value) override;
    int readUIntArrayBig(unsigned int *dest, int size) override;
    int readUIntArray(unsigned int *dest, int size) override;
    int writeUIntArrayBig(const unsigned int *src, int size) override;
    int writeUIntArray(const unsigned int *src, int size) override;
    // Long means long long here, 8 bytes on the usual platforms, and not the C++ long, which has 4
    // on Windows.
    long long readLongBig() override;
    long long readLong() override;
    int writeLongBig(long long value) override;
    int writeLong(long long value) override;
    int readLongArrayBig(long long *dest, int size) override;
    // Together with writeLongArray the only array slot without an engine method of its own; both
    // move the elements in the platform's byte order.
    int readLongArray(long long *dest, int size) override;
    int writeLongArrayBig(const long long *src, int size) override;
    int writeLongArray(const long long *src, int size) override;
    float readFloatBig() override;
    float readFloat() override;
    int writeFloatBig(float value) override;
    int writeFloat(float value) override;
    int readFloatArrayBig(float *dest, int size) override;
    int readFloatArray(float *dest, int size) override;
    int writeFloatArrayBig(const float *src, int size) override;
    int writeFloatArray(const float *src, int size) override;
    double readDoubleBig() override;
    double readDouble() override;
    int writeDoubleBig(double value) override;
    int writeDouble(double value) override;
    int readDoubleArrayBig(double *dest, int size) override;
    int readDoubleArray(double *dest, int size) override;
    int writeDoubleArrayBig(const double *src, int size) override;
    int writeDoubleArray(const double *src, int size) override;
    // The vector, matrix and quaternion reads return just the value. A caller that needs the
    // reader's result can use the array slot of the element type, such as readFloatArray with 2
    // for a vec2.
    vec2 readVec2Big() override;
    vec2 readVec2() override;
    int writeVec2Big(const vec2 &value) override;
    int writeVec2(const vec2 &value) override;
    vec3 readVec3Big() override;
    vec3 readVec3() override;
    int writeVec3Big(const vec3 &value) override;
    int writeVec3(const vec3 &value) override;
    vec4 readVec4Big() override;
    vec4 readVec4() override;
    int writeVec4Big(const vec4 &value) override;
    int writeVec4(const vec4 &value) override;
    dvec2 readDVec2Big() override;
    dvec2 readDVec2() override;
    int writeDVec2Big(const dvec2 &value) override;
    int writeDVec2(const dvec2 &value) override;
    dvec3 readDVec3Big() override;
    dvec3 readDVec3() override;
    int writeDVec3Big(const dvec3 &value) override;
    int writeDVec3(const dvec3 &value) override;
    dvec4 readDVec4Big() override;
    dvec4 readDVec4() override;
    int writeDVec4Big(const dvec4 &value) override;
    int writeDVec4(const dvec4 &value) override;
    ivec2 readIVec2Big() override;
    ivec2 readIVec2() override;
    int writeIVec2Big(const ivec2 &value) override;
    int writeIVec2(const ivec2 &value) override;
    ivec3 readIVec3Big() override;
    ivec3 readIVec3() override;
    int writeIVec3Big(const ivec3 &value) override;
    int writeIVec3(const ivec3 &value) override;
    ivec4 readIVec4Big() override;
    ivec4 readIVec4() override;
    int writeIVec4Big(const ivec4 &value) override;
    int writeIVec4(const ivec4 &value) override;
    // Elements go in the order they have in memory, with no transposing.
    mat4 readMat4Big() override;
    mat4 readMat4() override;
    int writeMat4Big(const mat4 &value) override;
    int writeMat4(const mat4 &value) override;
    // Holds 12 elements against the 16 of mat4, so one cannot be read back as the other, even
    // apart from the element type.
    dmat4 readDMat4Big() override;
    dmat4 readDMat4() override;
    int writeDMat4Big(const dmat4 &value) override;
    int writeDMat4(const dmat4 &value) override;
    // Takes the same four floats in a stream as a vec4; only the start value of a read differs.
    quat readQuatBig() override;
    quat readQuat() override;
    int writeQuatBig(const quat &value) override;
    int writeQuat(const quat &value) override;
    int readString(char *str, int size) override;
    String readString() override;
    int writeString(const char *str) override;

protected:
    // Called by wrap and by the constructors of the derived kinds, once for a new handle. It
    // overwrites without deleting a stream already held. A File, Buffer or Socket pointer becomes
    // a ::Stream pointer on the way in, which is the form that get relies on.
    void hold(::Stream *stream, int owns) {
        internal = stream;
        owned = owns;
    }

private:
    // Private, so a derived kind sets both through hold and keeps its own typed pointer. The
    // defaults let a handle that never held a stream be deleted without effect on the engine.
    int owned = 0;
    ::Stream *internal = nullptr;
};

} // namespace Velorin
