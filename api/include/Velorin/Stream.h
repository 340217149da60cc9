/* Velorin::Stream: the engine's binary stream, through which an application reads and writes the
 * engine's files (Velorin::File), sockets (Velorin::Socket) and memory buffers (Velorin::Buffer)
 * with the engine's own typed readers and writers.
 *
 * Byte order: the plain forms read and write little-endian, the Big forms big-endian. A single
 * reader returns its value, 0 when nothing could be read; writers and the array forms return 1
 * when everything was transferred, else 0. The vector and matrix readers start from zeros (mat4
 * and dmat4 from the identity, quat from (0, 0, 0, 1)) and overwrite what could be read: mat4 is
 * 16 floats column-major, dmat4 12 doubles (3 rows by 4 columns), quat x, y, z, w. A string is
 * stored as its length with the terminator (an int), then its bytes and the terminator.
 * read (ptr, size) and write (ptr, size) move bytes and return how many; readStream copies size
 * bytes from this stream into dest, writeStream from src into this one.
 *
 * Handles: File, Socket and Buffer derive virtually from Stream, so one object's File * and
 * Stream * point to different parts of it; convert with the language's conversions, never by
 * address. getStream makes a new Stream handle over the same engine stream that does not own it
 * (release it with Stream::release); two handles compare equal when they name one engine stream.
 *
 * Rules of use:
 * - readString () throws a const char * with the engine's message
 *   "Stream::readString(): can't read string\n" when the stored string is damaged or cut off;
 *   readString (str, size) reports the same with 0.
 * - A stream is used by one thread at a time; a handle must not outlive its engine stream.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Math.h"
#include "Velorin/String.h"

#include <stddef.h>

namespace Velorin {

class VELORIN_API Stream {
public:
    virtual ~Stream();

    // Deletes the handle (and the engine stream it owns); null does nothing.
    static void release(Stream *stream);

    virtual void releaseOwnership() = 0;
    virtual Stream *getStream() = 0;
    virtual void *getInternal() const = 0;
    virtual void grabOwnership() = 0;
    virtual int isOpened() = 0;
    virtual size_t read(void *ptr, size_t size) = 0;
    virtual size_t write(const void *ptr, size_t size) = 0;
    virtual size_t readStream(Stream &dest, size_t size) = 0;
    virtual size_t writeStream(Stream &src, size_t size) = 0;
    virtual char readChar() = 0;
    virtual int writeChar(char value) = 0;
    virtual unsigned char readUChar() = 0;
    virtual int writeUChar(unsigned char value) = 0;
    virtual short readShortBig() = 0;
    virtual short readShort() = 0;
    virtual int writeShortBig(short value) = 0;
    virtual int writeShort(short value) = 0;
    virtual int readShortArrayBig(short *dest, int size) = 0;
    virtual int readShortArray(short *dest, int size) = 0;
    virtual int writeShortArrayBig(const short *src, int size) = 0;
    virtual int writeShortArray(const short *src, int size) = 0;
    virtual unsigned short readUShortBig() = 0;
    virtual unsigned short readUShort() = 0;
    virtual int writeUShortBig(unsigned short value) = 0;
    virtual int writeUShort(unsigned short value) = 0;
    virtual int readUShortArrayBig(unsigned short *dest, int size) = 0;
    virtual int readUShortArray(unsigned short *dest, int size) = 0;
    virtual int writeUShortArrayBig(const unsigned short *src, int size) = 0;
    virtual int writeUShortArray(const unsigned short *src, int size) = 0;
    virtual int readIntBig() = 0;
    virtual int readInt() = 0;
    virtual int writeIntBig(int value) = 0;
    virtual int writeInt(int value) = 0;
    virtual int readIntArrayBig(int *dest, int size) = 0;
    virtual int readIntArray(int *dest, int size) = 0;
    virtual int writeIntArrayBig(const int *src, int size) = 0;
    virtual int writeIntArray(const int *src, int size) = 0;
    virtual unsigned int readUIntBig() = 0;
    virtual unsigned int readUInt() = 0;
    virtual int writeUIntBig(unsigned int value) = 0;
    virtual int writeUInt(unsigned int value) = 0;
    virtual int readUIntArrayBig(unsigned int *dest, int size) = 0;
    virtual int readUIntArray(unsigned int *dest, int size) = 0;
    virtual int writeUIntArrayBig(const unsigned int *src, int size) = 0;
    virtual int writeUIntArray(const unsigned int *src, int size) = 0;
    virtual long long readLongBig() = 0;
    virtual long long readLong() = 0;
    virtual int writeLongBig(long long value) = 0;
    virtual int writeLong(long long value) = 0;
    virtual int readLongArrayBig(long long *dest, int size) = 0;
    virtual int readLongArray(long long *dest, int size) = 0;
    virtual int writeLongArrayBig(const long long *src, int size) = 0;
    virtual int writeLongArray(const long long *src, int size) = 0;
    virtual float readFloatBig() = 0;
    virtual float readFloat() = 0;
    virtual int writeFloatBig(float value) = 0;
    virtual int writeFloat(float value) = 0;
    virtual int readFloatArrayBig(float *dest, int size) = 0;
    virtual int readFloatArray(float *dest, int size) = 0;
    virtual int writeFloatArrayBig(const float *src, int size) = 0;
    virtual int writeFloatArray(const float *src, int size) = 0;
    virtual double readDoubleBig() = 0;
    virtual double readDouble() = 0;
    virtual int writeDoubleBig(double value) = 0;
    virtual int writeDouble(double value) = 0;
    virtual int readDoubleArrayBig(double *dest, int size) = 0;
    virtual int readDoubleArray(double *dest, int size) = 0;
    virtual int writeDoubleArrayBig(const double *src, int size) = 0;
    virtual int writeDoubleArray(const double *src, int size) = 0;
    virtual vec2 readVec2Big() = 0;
    virtual vec2 readVec2() = 0;
    virtual int writeVec2Big(const vec2 &value) = 0;
    virtual int writeVec2(const vec2 &value) = 0;
    virtual vec3 readVec3Big() = 0;
    virtual vec3 readVec3() = 0;
    virtual int writeVec3Big(const vec3 &value) = 0;
    virtual int writeVec3(const vec3 &value) = 0;
    virtual vec4 readVec4Big() = 0;
    virtual vec4 readVec4() = 0;
    virtual int writeVec4Big(const vec4 &value) = 0;
    virtual int writeVec4(const vec4 &value) = 0;
    virtual dvec2 readDVec2Big() = 0;
    virtual dvec2 readDVec2() = 0;
    virtual int writeDVec2Big(const dvec2 &value) = 0;
    virtual int writeDVec2(const dvec2 &value) = 0;
    virtual dvec3 readDVec3Big() = 0;
    virtual dvec3 readDVec3() = 0;
    virtual int writeDVec3Big(const dvec3 &value) = 0;
    virtual int writeDVec3(const dvec3 &value) = 0;
    virtual dvec4 readDVec4Big() = 0;
    virtual dvec4 readDVec4() = 0;
    virtual int writeDVec4Big(const dvec4 &value) = 0;
    virtual int writeDVec4(const dvec4 &value) = 0;
    virtual ivec2 readIVec2Big() = 0;
    virtual ivec2 readIVec2() = 0;
    virtual int writeIVec2Big(const ivec2 &value) = 0;
    virtual int writeIVec2(const ivec2 &value) = 0;
    virtual ivec3 readIVec3Big() = 0;
    virtual ivec3 readIVec3() = 0;
    virtual int writeIVec3Big(const ivec3 &value) = 0;
    virtual int writeIVec3(const ivec3 &value) = 0;
    virtual ivec4 readIVec4Big() = 0;
    virtual ivec4 readIVec4() = 0;
    virtual int writeIVec4Big(const ivec4 &value) = 0;
    virtual int writeIVec4(const ivec4 &value) = 0;
    virtual mat4 readMat4Big() = 0;
    virtual mat4 readMat4() = 0;
    virtual int writeMat4Big(const mat4 &value) = 0;
    virtual int writeMat4(const mat4 &value) = 0;
    virtual dmat4 readDMat4Big() = 0;
    virtual dmat4 readDMat4() = 0;
    virtual int writeDMat4Big(const dmat4 &value) = 0;
    virtual int writeDMat4(const dmat4 &value) = 0;
    virtual quat readQuatBig() = 0;
    virtual quat readQuat() = 0;
    virtual int writeQuatBig(const quat &value) = 0;
    virtual int writeQuat(const quat &value) = 0;
    virtual int readString(char *str, int size) = 0;
    virtual String readString() = 0;
    virtual int writeString(const char *str) = 0;
};

VELORIN_API int operator==(const Stream &s0, const Stream &s1);
VELORIN_API int operator!=(const Stream &s0, const Stream &s1);

} // namespace Velorin
