// The ".spline" file: magic "sp02", the number of frames, then one record per frame: a 16-bit
// field mask, the time, and the fields the mask names (position floats, rotation components
// quantised to 16 bits, scale floats). An absent field keeps the previous frame's value.
#include "render/resources/Spline.h"

#include "corelib/Clamp.h"
#include "corelib/File.h"
#include "corelib/Log.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int SPLINE_MAGIC = 0x32307073;

// The smallest frame record: the mask and the time.
constexpr int MIN_RECORD_BYTES = 6;
constexpr unsigned ALL_FIELDS = 0xFFFF;
constexpr unsigned ROTATION_BITS = 0x78;
// 1/65535 as the unpacking multiplies by it.
constexpr float ROTATION_SCALE = std::bit_cast<float>(0x37800080u);

// A null name (a script's 0) is none.
int is_spline_name(const char *name) {
    const char *dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    return dot && (std::strcmp(dot, ".spline") == 0 || std::strcmp(dot, ".SPLINE") == 0);
}

unsigned short pack_rotation(float c) {
    return (unsigned short)clampRange(std::trunc((c + 1.0f) * 0.5f * 65535.0f), 0.0f, 65535.0f);
}

float unpack_rotation(unsigned short u) {
    return float(u) * ROTATION_SCALE * 2.0f - 1.0f;
}

// The ten stored fields of a frame in mask-bit order.
float *field(SplineFrame &f, int bit) {
    if (bit < 3)
        return &f.position[bit];
    if (bit < 7)
        return &f.rotation[bit - 3];
    return &f.scale[bit - 7];
}

float field(const SplineFrame &f, int bit) {
    return *field(const_cast<SplineFrame &>(f), bit);
}

int is_rotation(int bit) {
    return (ROTATION_BITS >> bit) & 1;
}

// The mask of the fields that differ from the previous frame by 1e-6 or more (or not a number).
unsigned changed_fields(const SplineFrame &f, const SplineFrame &previous) {
    unsigned flags = 0;
    for (int bit = 0; bit < 10; bit++) {
        if (!(std::fabs(field(f, bit) - field(previous, bit)) < 1e-6f))
            flags |= 1u << bit;
    }
    return flags;
}

}  // namespace

int Spline::load(const char *name) {
    clear();
    if (!is_spline_name(name)) {
        Log::error("Spline::load(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    return load_spline(name);
}

int Spline::save(const char *name) const {
    if (!is_spline_name(name)) {
        Log::error("Spline::save(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    return save_spline(name);
}

int Spline::load_spline(const char *name) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Spline::load_spline(): can't open \"%s\" file\n", name);
        return 0;
    }
    int magic = 0;
    if (!file.readIntArray(&magic, 1) || magic != SPLINE_MAGIC) {
        Log::error("Spline::load_spline(): wrong magic 0x%x in \"%s\" file\n", unsigned(magic),
                   name);
        return 0;
    }
    if (!read_frames(file)) {
        Log::error("Spline::load_spline(): bad or truncated frames in \"%s\" file\n", name);
        clear();
        return 0;
    }
    return 1;
}

// Checks the count against the bytes left before sizing the lists; every read must arrive.
int Spline::read_frames(File &file) {
    int n = 0;
    if (!file.readIntArray(&n, 1) || n < 0 ||
        (long long)n * MIN_RECORD_BYTES > (long long)file.getSize() - file.tell())
        return 0;
    times.assign(size_t(n), 0.0f);
    frames.assign(size_t(n), SplineFrame());
    for (int i = 0; i < n; i++) {
        SplineFrame &f = frames[i];
        if (i > 0)
            f = frames[i - 1];
        unsigned short flags = 0;
        if (!file.readUShortArray(&flags, 1) || !file.readFloatArray(&times[i], 1))
            return 0;
        for (int bit = 0; bit < 10; bit++) {
            if (!(flags & (1u << bit)))
                continue;
            if (is_rotation(bit)) {
                unsigned short u = 0;
                if (!file.readUShortArray(&u, 1))
                    return 0;
                *field(f, bit) = unpack_rotation(u);
            } else if (!file.readFloatArray(field(f, bit), 1)) {
                return 0;
            }
        }
        if (flags & ROTATION_BITS)
            f.rotation = normalize(f.rotation);
    }
    return 1;
}

int Spline::save_spline(const char *name) const {
    File file;
    if (!file.open(name, "wb")) {
        Log::error("Spline::save_spline(): can't create \"%s\" file\n", name);
        return 0;
    }
    int ok = write_frames(file) && file.flush() == 0;
    file.close();
    if (!ok) {
        Log::error("Spline::save_spline(): can't write \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

int Spline::write_frames(File &file) const {
    int ok = file.writeInt(SPLINE_MAGIC) && file.writeInt(getNumFrames());
    for (int i = 0; ok && i < getNumFrames(); i++) {
        const SplineFrame &f = frames[i];
        unsigned flags = i == 0 ? ALL_FIELDS : changed_fields(f, frames[i - 1]);
        ok &= file.writeUShort((unsigned short)flags) && file.writeFloat(times[i]);
        for (int bit = 0; ok && bit < 10; bit++) {
            if (!(flags & (1u << bit)))
                continue;
            if (is_rotation(bit))
                ok &= file.writeUShort(pack_rotation(field(f, bit)));
            else
                ok &= file.writeFloat(field(f, bit));
        }
    }
    return ok;
}
