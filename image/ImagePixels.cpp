// Image: pixel access at integer coordinates, filtered sampling and the conversion of pixels to
// and from four floats.
#include "image/Image.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "math/Half.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The alpha lane that a read gives a format without an alpha channel: the format's 1.0.
int opaqueAlpha(int format) {
    if (format < Image::IMAGE_FORMAT_R16)
        return 255;
    if (format < Image::IMAGE_FORMAT_R16F)
        return 65535;
    if (format < Image::IMAGE_FORMAT_R32F)
        return float_to_half(1.0f);
    return std::bit_cast<int>(1.0f);
}

// Pixel index of (x, y) of level 0 after offset; x and y wrap as unsigned 32-bit numbers.
size_t pixelIndex(uint32_t x, uint32_t y, size_t offset, int width, int height) {
    return offset + size_t(y % uint32_t(height)) * size_t(width) + size_t(x % uint32_t(width));
}

// A floored sample coordinate as the int that the wrapping reduces. Beyond the int range no
// texel is meaningful; clamping keeps the conversion defined.
int toCoordinate(float floored) {
    if (floored <= float(INT_MIN))
        return INT_MIN;
    if (floored >= float(INT_MAX))
        return INT_MAX;
    return int(floored);
}

vec4 lanes(const Image::Pixel &p, bool is_float) {
    if (is_float)
        return vec4(p.f[0], p.f[1], p.f[2], p.f[3]);
    return vec4(float(p.i[0]), float(p.i[1]), float(p.i[2]), float(p.i[3]));
}

// Scaled and truncated toward zero, clamped to 0..maximum; NaN gives 0.
int toUnsigned(float value, float scale, int maximum) {
    return int(clampRange(value * scale, 0.0f, float(maximum)));
}

// Script conversions report failure by throwing the message, which the caller's entry point
// catches and logs.
[[noreturn]] void raise(const char *format, const char *name) {
    static thread_local String message;
    message = String::format(format, name);
    throw static_cast<const char *>(message.get());
}

} // namespace

/******************************************************************************\
 *
 * The three primitives
 *
\******************************************************************************/

void Image::set(int x, int y, size_t offset, const Pixel &p) {
    if (!data) {
        Log::error("Image::set(): image is not loaded\n");
        return;
    }
    if (format > IMAGE_FORMAT_RGBA32F) {
        Log::error("Image::set(): can't set pixel to %s image\n", getFormatName());
        return;
    }
    int size = getComponentSize();
    int channels = getNumChannels();
    unsigned char *dest =
        data + pixelIndex(uint32_t(x), uint32_t(y), offset, width, height) * size_t(getPixelSize());
    for (int c = 0; c < channels; c++) {
        // The low bits of each component, stored little-endian.
        uint32_t value = uint32_t(p.i[c]);
        memcpy(dest + c * size, &value, size_t(size));
    }
}

void Image::get(int x, int y, size_t offset, Pixel &p) const {
    if (canGet("Image::get"))
        read(pixelIndex(uint32_t(x), uint32_t(y), offset, width, height), p);
}

void Image::get(int x, int y, size_t offset, Pixel &p00, Pixel &p10, Pixel &p01, Pixel &p11) const {
    if (!canGet("Image::get"))
        return;
    uint32_t x0 = uint32_t(x), y0 = uint32_t(y);
    read(pixelIndex(x0, y0, offset, width, height), p00);
    read(pixelIndex(x0 + 1, y0, offset, width, height), p10);
    read(pixelIndex(x0, y0 + 1, offset, width, height), p01);
    read(pixelIndex(x0 + 1, y0 + 1, offset, width, height), p11);
}

int Image::canGet(const char *function) const {
    if (!data) {
        Log::error("%s(): image is not loaded\n", function);
        return 0;
    }
    if (format > IMAGE_FORMAT_RGBA32F) {
        Log::error("%s(): can't get pixel from %s image\n", function, getFormatName());
        return 0;
    }
    return 1;
}

void Image::read(size_t index, Pixel &p) const {
    int size = getComponentSize();
    int channels = getNumChannels();
    const unsigned char *src = data + index * size_t(getPixelSize());
    p = Pixel(0, 0, 0, opaqueAlpha(format));
    for (int c = 0; c < channels; c++) {
        uint32_t value = 0;
        memcpy(&value, src + c * size, size_t(size));
        p.i[c] = int(value);
    }
}

/******************************************************************************\
 *
 * Pixel access
 *
\******************************************************************************/

// The pixel count of one layer's whole mipmap chain, times the layer.
size_t Image::getLayerOffset(int layer) const {
    size_t pixels = 0;
    for (int level = 0; level < mipmaps; level++)
        pixels += size_t(getWidth(level)) * size_t(getHeight(level));
    return size_t(layer) * pixels;
}

size_t Image::getSliceOffset(uint32_t z) const {
    return size_t(z % uint32_t(depth)) * size_t(height) * size_t(width);
}

int Image::checkLayer(const char *function, int layer) const {
    if (layer < 0 || layer >= layers) {
        Log::error("%s(): bad %s %d\n", function, type == IMAGE_CUBE ? "face" : "layer", layer);
        return 0;
    }
    return 1;
}

void Image::set2D(int x, int y, const Pixel &p) {
    set(x, y, 0, p);
}

void Image::set2D(int x, int y, int r, int g, int b, int a) {
    set2D(x, y, Pixel(r, g, b, a));
}

Image::Pixel Image::get2D(int x, int y) const {
    Pixel p;
    get(x, y, 0, p);
    return p;
}

void Image::set3D(int x, int y, int z, const Pixel &p) {
    set(x, y, getSliceOffset(uint32_t(z)), p);
}

void Image::set3D(int x, int y, int z, int r, int g, int b, int a) {
    set3D(x, y, z, Pixel(r, g, b, a));
}

Image::Pixel Image::get3D(int x, int y, int z) const {
    Pixel p;
    get(x, y, getSliceOffset(uint32_t(z)), p);
    return p;
}

void Image::setLayer(const char *function, int x, int y, int layer, const Pixel &p) {
    if (checkLayer(function, layer))
        set(x, y, getLayerOffset(layer), p);
}

Image::Pixel Image::getLayer(const char *function, int x, int y, int layer) const {
    Pixel p;
    if (checkLayer(function, layer))
        get(x, y, getLayerOffset(layer), p);
    return p;
}

void Image::setCube(int x, int y, int face, const Pixel &p) {
    setLayer("Image::setCube", x, y, face, p);
}

void Image::setCube(int x, int y, int face, int r, int g, int b, int a) {
    setCube(x, y, face, Pixel(r, g, b, a));
}

Image::Pixel Image::getCube(int x, int y, int face) const {
    return getLayer("Image::getCube", x, y, face);
}

void Image::set2DArray(int x, int y, int layer, const Pixel &p) {
    setLayer("Image::set2DArray", x, y, layer, p);
}

void Image::set2DArray(int x, int y, int layer, int r, int g, int b, int a) {
    set2DArray(x, y, layer, Pixel(r, g, b, a));
}

Image::Pixel Image::get2DArray(int x, int y, int layer) const {
    return getLayer("Image::get2DArray", x, y, layer);
}

/******************************************************************************\
 *
 * Sampling
 *
\******************************************************************************/

// Sampling needs coordinates that stay finite once scaled to texels.
int Image::checkSample(const char *function, float x, float y, float z) const {
    if (!canGet(function))
        return 0;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        Log::error("%s(): bad coordinates\n", function);
        return 0;
    }
    return 1;
}

// Integer formats come back rounded to nearest, ties to even (the default rounding mode).
Image::Pixel Image::toPixel(const vec4 &value) const {
    if (isFloatFormat())
        return Pixel(value.x, value.y, value.z, value.w);
    return Pixel(int(std::lrint(value.x)), int(std::lrint(value.y)), int(std::lrint(value.z)),
                 int(std::lrint(value.w)));
}

Image::Pixel Image::sample(float u, float v, size_t offset) const {
    float x = float(width - 1) * u;
    float y = float(height - 1) * v;
    float x0 = std::floor(x);
    float y0 = std::floor(y);
    float fx = x - x0;
    float fy = y - y0;
    Pixel p00, p10, p01, p11;
    get(toCoordinate(x0), toCoordinate(y0), offset, p00, p10, p01, p11);
    bool is_float = isFloatFormat();
    vec4 c00 = lanes(p00, is_float), c10 = lanes(p10, is_float);
    vec4 c01 = lanes(p01, is_float), c11 = lanes(p11, is_float);
    float w00 = (1.0f - fx) * (1.0f - fy);
    float w10 = fx * (1.0f - fy);
    float w01 = (1.0f - fx) * fy;
    float w11 = fx * fy;
    vec4 result;
    for (int c = 0; c < 4; c++)
        result[c] = w00 * c00[c] + w10 * c10[c] + w01 * c01[c] + w11 * c11[c];
    return toPixel(result);
}

Image::Pixel Image::get2D(float u, float v) const {
    if (!checkSample("Image::get2D", float(width - 1) * u, float(height - 1) * v, 0.0f))
        return Pixel();
    return sample(u, v, 0);
}

Image::Pixel Image::getCube(float u, float v, int face) const {
    if (!checkSample("Image::getCube", float(width - 1) * u, float(height - 1) * v, 0.0f) ||
        !checkLayer("Image::getCube", face))
        return Pixel();
    return sample(u, v, getLayerOffset(face));
}

Image::Pixel Image::get2DArray(float u, float v, int layer) const {
    if (!checkSample("Image::get2DArray", float(width - 1) * u, float(height - 1) * v, 0.0f) ||
        !checkLayer("Image::get2DArray", layer))
        return Pixel();
    return sample(u, v, getLayerOffset(layer));
}

// Each slice's sample is rounded before the two are blended.
Image::Pixel Image::get3D(float u, float v, float w) const {
    float z = float(depth - 1) * w;
    if (!checkSample("Image::get3D", float(width - 1) * u, float(height - 1) * v, z))
        return Pixel();
    float z0 = std::floor(z);
    float fz = z - z0;
    uint32_t slice = uint32_t(toCoordinate(z0));
    bool is_float = isFloatFormat();
    vec4 s0 = lanes(sample(u, v, getSliceOffset(slice)), is_float);
    vec4 s1 = lanes(sample(u, v, getSliceOffset(slice + 1)), is_float);
    vec4 result;
    for (int c = 0; c < 4; c++)
        result[c] = fz * s1[c] + (1.0f - fz) * s0[c];
    return toPixel(result);
}

/* The face is the one the direction's largest component points at; a tie between x and y goes
 * to the y faces and a tie with z to the z faces. Each face's (u, v) runs along the axes that
 * the graphics APIs use for cube maps, so a cube uploaded face by face samples the same.
 */
Image::Pixel Image::getCube(const vec3 &direction) const {
    float x = direction.x, y = direction.y, z = direction.z;
    if (!checkSample("Image::getCube", x, y, z))
        return Pixel();
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax == 0.0f && ay == 0.0f && az == 0.0f)
        return Pixel();
    int face;
    float u, v;
    if (ay < ax && ax > az) {
        face = x > 0.0f ? 0 : 1;
        u = ((face == 0 ? -z : z) / ax + 1.0f) * 0.5f;
        v = (1.0f - y / ax) * 0.5f;
    } else if (ay >= ax && ay > az) {
        face = y > 0.0f ? 2 : 3;
        u = (x / ay + 1.0f) * 0.5f;
        v = ((face == 2 ? z : -z) / ay + 1.0f) * 0.5f;
    } else {
        face = z > 0.0f ? 4 : 5;
        u = ((face == 4 ? x : -x) / az + 1.0f) * 0.5f;
        v = (1.0f - y / az) * 0.5f;
    }
    if (!checkLayer("Image::getCube", face))
        return Pixel();
    return sample(u, v, getLayerOffset(face));
}

/******************************************************************************\
 *
 * Pixels as four floats
 *
\******************************************************************************/

Image::Pixel Image::vec4_to_pixel(const vec4 &colour) const {
    if (isCombinedFormat() || isCompressedFormat())
        raise("Image::vec4_to_pixel(): unknown image format \"%s\"\n", getFormatName());
    Pixel p;
    for (int c = 0; c < 4; c++) {
        if (isUShortFormat())
            p.i[c] = toUnsigned(colour[c], 65535.0f, 65535);
        else if (isHalfFormat())
            p.i[c] = float_to_half(colour[c]);
        else if (isFloatFormat())
            p.f[c] = colour[c];
        else
            p.i[c] = toUnsigned(colour[c], 255.0f, 255);
    }
    return p;
}

vec4 Image::pixel_to_vec4(const Pixel &p) const {
    if (isCombinedFormat() || isCompressedFormat())
        raise("Image::pixel_to_vec4(): unknown image format \"%s\"\n", getFormatName());
    vec4 colour;
    for (int c = 0; c < 4; c++) {
        if (isUShortFormat())
            colour[c] = float(p.i[c]) * (1.0f / 65535.0f);
        else if (isHalfFormat())
            colour[c] = half_to_float(uint16_t(p.i[c]));
        else if (isFloatFormat())
            colour[c] = p.f[c];
        else
            colour[c] = float(p.i[c]) * (1.0f / 255.0f);
    }
    return colour;
}
