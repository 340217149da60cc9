// The clouds automaton: probability tables, the seven stages of a step, and the saved state.
#include "render/resources/Clouds.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "image/Image.h"
#include "math/VecBase.h"

#include <algorithm>
#include <climits>

namespace {

int bit(uint32_t word, int z) {
    return int((word >> z) & 1u);
}

int wrap(int v, int size) {
    v %= size;
    return v < 0 ? v + size : v;
}

}  // namespace

Clouds::Clouds() = default;

Clouds::~Clouds() = default;

void Clouds::clear() {
    width = height = depth = steps = count = stage = 0;
    humidity = 0.01f;
    transition = 0.005f;
    extinction = 0.1f;
    density_image.reset();
    density_offset = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    light_direction = vec4(0.0f, 0.0f, 1.0f, 0.0f);
    for (auto *grid : {&humidity_table, &extinction_table, &hum, &act, &cld}) {
        grid->clear();
        grid->shrink_to_fit();
    }
    accumulator = {};
    light = {};
    image.reset();
}

int Clouds::create(int width, int height, int depth, int steps) {
    clear();
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || depth < 4 || depth > 32 ||
        depth % 4 || steps <= 0) {
        Log::error("Clouds::create(): bad clouds size %dx%dx%d with %d steps\n", width, height,
                   depth, steps);
        return 0;
    }
    auto result = std::make_unique<Image>();
    if (!result->create3D(width, height, depth, Image::IMAGE_FORMAT_RG8))
        return 0;
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->steps = steps;
    create_tables();
    size_t cells = size_t(width) * height;
    for (auto *grid : {&hum, &act, &cld})
        grid->assign(cells * (steps + 1), 0u);
    accumulator.assign(cells * depth, 0);
    light.assign(cells / 4 * (depth / 2) * 2, 0);
    image = std::move(result);
    return 1;
}

// Level k gives layer i a humidity probability near k / 256 that falls towards the upper
// layers, and an extinction probability near k / 512 that rises towards them.
void Clouds::create_tables() {
    humidity_table.assign(TABLE_SIZE, 0u);
    extinction_table.assign(TABLE_SIZE, 0u);
    for (int i = 0; i < depth; i++) {
        float height_factor = float(i) / float(depth - 1);
        for (int k = 0; k < 256; k++) {
            float d = float(k) * height_factor;
            float e = d / 2.0f;
            for (int n = 0; n < 256; n++) {
                float f = random.getFloat(0.0f, d);
                float g = random.getFloat(0.0f, e);
                if (random.getInt(0, 256) < int(float(k) - f))
                    humidity_table[k * 256 + n] |= 1u << i;
                if (random.getInt(0, 256) < int(float(k / 2) + g))
                    extinction_table[k * 256 + n] |= 1u << i;
            }
        }
    }
}

void Clouds::setHumidity(float value) {
    humidity = clampRange(value, 0.0f, 1.0f);
}

void Clouds::setTransition(float value) {
    transition = clampRange(value, 0.0f, 1.0f);
}

void Clouds::setExtinction(float value) {
    extinction = clampRange(value, 0.0f, 1.0f);
}

void Clouds::setLightDirection(const vec4 &direction) {
    vec3 v(direction.x, direction.y, direction.z);
    v = v * normalizeFactor(length2(v));
    light_direction = vec4(v.x, v.y, v.z, direction.w);
}

int Clouds::setDensityImage(const Image &source) {
    density_image.reset();
    if (!source.isLoaded())
        return 1;
    if (source.getType() != Image::IMAGE_3D) {
        Log::error("Clouds::setDensityImage(): bad image type %s\n", source.getTypeName());
        return 0;
    }
    if (source.getFormat() != Image::IMAGE_FORMAT_RGB8) {
        Log::error("Clouds::setDensityImage(): bad image format %s\n", source.getFormatName());
        return 0;
    }
    density_image = std::make_unique<Image>(source);
    return 1;
}

/******************************************************************************\
*
* Update
*
\******************************************************************************/

int Clouds::update(float ifps) {
    if (!image) {
        Log::error("Clouds::update(): clouds is not created\n");
        return 0;
    }
    int k1 = (count + 1) % steps;
    switch (stage) {
    case 0:
        if (ifps > 0.0f)
            supply();
        break;
    case 1:
        count_clouds(k1, -1);
        break;
    case 2:
        if (ifps > 0.0f)
            automaton();
        break;
    case 3:
        count_clouds(k1, 1);
        break;
    case 4:
        density();
        break;
    case 5:
        lighting();
        break;
    default:
        count++;
        stage = 0;
        return 1;
    }
    stage++;
    return 0;
}

// Stage 0: random supply of humidity and activation and random extinction, into the scratch
// slice, driven by the density image's levels.
void Clouds::supply() {
    int k = count % steps;
    uint32_t *hum_t = slice(hum, steps), *act_t = slice(act, steps), *cld_t = slice(cld, steps);
    const uint32_t *hum_k = slice(hum, k), *act_k = slice(act, k), *cld_k = slice(cld, k);
    const Image *source = density_image.get();
    int iw = source ? source->getWidth() : 0, ih = source ? source->getHeight() : 0;
    for (int y = 0, i = 0; y < height; y++) {
        for (int x = 0; x < width; x++, i++) {
            int r = 127, g = 127, b = 127;
            if (source) {
                Image::Pixel p = source->get3D(x * iw / width + int(float(iw) * density_offset.x),
                                               y * ih / height + int(float(ih) * density_offset.y),
                                               int(density_offset.z));
                r = p.i[0], g = p.i[1], b = p.i[2];
            }
            unsigned u = unsigned(random.getInt(0, 1 << 24));
            hum_t[i] = humidity_table[int(float(r) * humidity) * 256 + (u & 0xff)] | hum_k[i];
            act_t[i] =
                humidity_table[int(float(g) * transition) * 256 + ((u >> 8) & 0xff)] | act_k[i];
            cld_t[i] = ~extinction_table[int(float(255 - b) * extinction) * 256 +
                                         ((u >> 16) & 0xff)] &
                       cld_k[i];
        }
    }
}

// Stages 1 and 3: the cloud bits of the slice counted over 2 x 2 x 2 blocks of columns and
// layers (wrapping in x and y), subtracted from or added to the accumulator.
void Clouds::count_clouds(int num, int sign) {
    const uint32_t *bits = slice(cld, num);
    for (int y = 0; y < height; y++) {
        int y1 = (y + 1) % height;
        for (int x = 0; x < width; x++) {
            int x1 = (x + 1) % width;
            const uint32_t words[4] = {bits[y * width + x], bits[y * width + x1],
                                       bits[y1 * width + x], bits[y1 * width + x1]};
            uint16_t *cell = accumulator.data() + (size_t(y) * width + x) * depth;
            for (int z = 0; z < depth; z++) {
                int n = 0;
                for (uint32_t w : words)
                    n += bit(w, z) + (z + 1 < depth ? bit(w, z + 1) : 0);
                cell[z] = uint16_t(cell[z] + sign * n);
            }
        }
    }
}

// Stage 2: one automaton step from the scratch slice into the next slice of the ring.
void Clouds::automaton() {
    int k1 = (count + 1) % steps;
    const uint32_t *hum_t = slice(hum, steps), *act_t = slice(act, steps),
                   *cld_t = slice(cld, steps);
    uint32_t *hum_n = slice(hum, k1), *act_n = slice(act, k1), *cld_n = slice(cld, k1);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int i = y * width + x;
            uint32_t h = act_t[i];
            uint32_t f = (h >> 1) | (h >> 2) | (h << 1);
            for (int d : {-2, -1, 1, 2}) {
                f |= act_t[y * width + wrap(x + d, width)];
                f |= act_t[wrap(y + d, height) * width + x];
            }
            hum_n[i] = hum_t[i] & ~h;
            act_n[i] = f & ~h & hum_t[i];
            cld_n[i] = cld_t[i] | h;
        }
    }
}

// Stage 4: the accumulated counts become the density bytes in the green channel.
void Clouds::density() {
    unsigned char *pixels = image->getPixels();
    for (int z = 0; z < depth; z++) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int a = accumulator[(size_t(y) * width + x) * depth + z];
                int value = steps == 64 ? (a < 510 ? a / 2 : 255) : std::min(a * 32 / steps, 255);
                pixels[((size_t(z) * height + y) * width + x) * 2 + 1] = (unsigned char)value;
            }
        }
    }
}

// Stage 5: transparency and transmittance towards the light at half resolution, into the red
// channel; the bottom and top layers of the density fade out.
void Clouds::lighting() {
    unsigned char *pixels = image->getPixels();
    int hw = width / 2, hh = height / 2, hd = depth / 2;
    auto texel = [&](int x, int y, int z) {
        return pixels + ((size_t(z) * height + y) * width + x) * 2;
    };
    auto cell = [&](int x, int y, int z) {
        return light.data() + ((size_t(z) * hh + y) * hw + x) * 2;
    };
    for (int z = 0; z < hd; z++) {
        for (int y = 0; y < hh; y++) {
            for (int x = 0; x < hw; x++) {
                int sum = 0;
                for (int i = 0; i < 8; i++)
                    sum += texel(x * 2 + (i & 1), y * 2 + (i >> 1 & 1), z * 2 + (i >> 2))[1];
                cell(x, y, z)[1] = (unsigned char)(255 - (sum >> 3));
            }
        }
    }
    int sx = 2 * int(light_direction.x * 256.0f);
    int sy = 2 * int(light_direction.y * 256.0f);
    int sz = 2 * int(light_direction.z * 256.0f);
    for (int z = 0; z < hd; z++) {
        for (int y = 0; y < hh; y++) {
            for (int x = 0; x < hw; x++) {
                int px = x * 256 + sx, py = y * 256 + sy, pz = z * 256 + sz;
                int t = 255;
                for (int sample = 0; sample < 6 && pz >= 0 && (pz >> 8) < hd; sample++) {
                    t = (t * cell(wrap(px >> 8, hw), wrap(py >> 8, hh), pz >> 8)[1]) >> 8;
                    px += sx, py += sy, pz += sz;
                }
                cell(x, y, z)[0] = (unsigned char)t;
            }
        }
    }
    for (int z = 0; z < depth; z++) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                unsigned char *p = texel(x, y, z);
                p[0] = cell(x / 2, y / 2, z / 2)[0];
                if (z == 0 || z == depth - 1)
                    p[1] = 0;
                else if (z == 1 || z == depth - 2)
                    p[1] /= 2;
            }
        }
    }
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int Clouds::saveState(Stream &stream) const {
    if (!image) {
        Log::error("Clouds::saveState(): clouds is not created\n");
        return 0;
    }
    int ok = stream.writeUInt(unsigned(random.getSeed()));
    for (int v : {width, height, depth, steps, count, stage})
        ok = ok && stream.writeInt(v);
    for (const auto *grid : {&hum, &act, &cld})
        ok = ok && stream.writeUIntArray(grid->data(), int(grid->size()));
    ok = ok && stream.writeUShortArray(accumulator.data(), int(accumulator.size()));
    size_t bytes = size_t(width) * height * depth * 2;
    return ok && stream.write(image->getPixels(), 1, bytes) == bytes;
}

int Clouds::restoreState(Stream &stream) {
    if (!image) {
        Log::error("Clouds::restoreState(): clouds is not created\n");
        return 0;
    }
    random.setSeed(int(stream.readUInt()));
    for (int v : {width, height, depth, steps}) {
        if (stream.readInt() != v) {
            Log::error("Clouds::restoreState(): bad clouds dimension\n");
            return 0;
        }
    }
    count = stream.readInt();
    stage = stream.readInt();
    int ok = count >= 0 && count < INT_MAX && stage >= 0 && stage <= 6;
    for (auto *grid : {&hum, &act, &cld})
        ok = ok && stream.readUIntArray(grid->data(), int(grid->size()));
    ok = ok && stream.readUShortArray(accumulator.data(), int(accumulator.size()));
    size_t bytes = size_t(width) * height * depth * 2;
    ok = ok && stream.read(image->getPixels(), 1, bytes) == bytes;
    if (!ok) {
        Log::error("Clouds::restoreState(): truncated or bad clouds state\n");
        count = stage = 0;
    }
    return ok;
}
