/* StateWriter and StateReader: the typed little-endian transfers behind the saved states of
 * render resources (particles, billboards) and of world nodes. A record is written and read
 * field by field through one description shared by both directions, so saving and restoring
 * cannot drift apart.
 *
 * Rules of use:
 * - Both remember the first failure in ok and transfer nothing after it; check ok once at the
 *   end instead of after every field.
 * - A reader leaves every field after a short read as it was: read into temporaries and apply
 *   them only when ok, so a damaged record changes nothing.
 * - count() refuses negative counts; allocate from a count only as records actually arrive.
 */
#pragma once

#include "corelib/Stream.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

// Writes every field it is handed; remembers whether a write failed.
class StateWriter {
public:
    explicit StateWriter(Stream &stream) : stream(stream) {}

    void u32(unsigned int value) { ok = ok && stream.writeUInt(value); }
    void u16(unsigned short value) { ok = ok && stream.writeUShort(value); }
    void i32(int value) { ok = ok && stream.writeInt(value); }
    void f32(float value) { ok = ok && stream.writeFloat(value); }
    void byte(int value) { ok = ok && stream.writeUChar((unsigned char)value); }
    void v3(const vec3 &v) { ok = ok && stream.writeFloatArray(&v.x, 3); }
    void v4(const vec4 &v) { ok = ok && stream.writeFloatArray(&v.x, 4); }
    void m4(const mat4 &m) { ok = ok && stream.writeFloatArray(m.mat, 16); }
    void text(const char *value) { ok = ok && stream.writeString(value); }

    bool ok = true;

private:
    Stream &stream;
};

// Reads into every field it is handed; after the first short read it reads nothing more and
// leaves the remaining fields as they were.
class StateReader {
public:
    explicit StateReader(Stream &stream) : stream(stream) {}

    void u32(unsigned int &value) { ok = ok && stream.readUIntArray(&value, 1); }
    void u16(unsigned short &value) { ok = ok && stream.readUShortArray(&value, 1); }
    void i32(int &value) { ok = ok && stream.readIntArray(&value, 1); }
    void f32(float &value) { ok = ok && stream.readFloatArray(&value, 1); }
    void byte(unsigned char &value) { ok = ok && stream.read(&value, 1, 1) == 1; }
    void byte(int &value) {
        unsigned char b = 0;
        byte(b);
        if (ok)
            value = b;
    }
    void v3(vec3 &v) { ok = ok && stream.readFloatArray(&v.x, 3); }
    void v4(vec4 &v) { ok = ok && stream.readFloatArray(&v.x, 4); }
    void m4(mat4 &m) { ok = ok && stream.readFloatArray(m.mat, 16); }
    // A string that is cut off or lacks its terminator counts as a short read.
    void text(String &value) {
        if (!ok)
            return;
        try {
            value = stream.readString().get();
        } catch (const char *) {
            ok = false;
        }
    }
    // A count that cannot be negative; nothing is allocated from it.
    void count(int &value) {
        i32(value);
        ok = ok && value >= 0;
    }

    bool ok = true;

private:
    Stream &stream;
};

template <class Type, class Transfer>
void writeList(StateWriter &out, const Vector<Type> &list, Transfer transfer) {
    out.i32(list.size());
    for (const Type &item : list)
        transfer(item, out);
}

// The list grows with the records actually read, so a count larger than the record holds
// fails at the end of the bytes instead of allocating from the count.
template <class Type, class Transfer>
void readList(StateReader &in, Vector<Type> &list, Transfer transfer) {
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        Type item = {};
        transfer(item, in);
        list.append(item);
    }
}
