// OpenGL textures on Mesa's llvmpipe: every readable image format of every type comes back from
// getImage byte for byte with the internal format the driver reports; sampled through a shader,
// the pixels follow a numpy model of the sampler's filter and wrap rules; compressed textures
// sample as the image decompressed on the CPU.

#include "render/gl/GLTexture.h"

#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Random level bytes that every format stores as they are: float and half channels finite and
// normal, so no driver conversion can flush or quieten them.
void fillImage(Image &image, uint32_t seed) {
    std::mt19937 random(seed);
    unsigned char *data = image.getPixels(0, 0);
    size_t size = image.getSize();
    for (size_t k = 0; k < size; k++)
        data[k] = static_cast<unsigned char>(random());
    if (image.isHalfFormat()) {
        for (size_t k = 0; k + 1 < size; k += 2) {
            uint16_t value = static_cast<uint16_t>(data[k] | data[k + 1] << 8);
            value = static_cast<uint16_t>((value & 0x83FF) | (1 + random() % 30) << 10);
            memcpy(data + k, &value, 2);
        }
    } else if (image.isFloatFormat()) {
        for (size_t k = 0; k + 3 < size; k += 4) {
            uint32_t value;
            memcpy(&value, data + k, 4);
            value = (value & 0x807FFFFF) | (1 + random() % 254) << 23;
            memcpy(data + k, &value, 4);
        }
    }
}

int chainLength(int width, int height, int depth) {
    int levels = 1;
    for (int size = std::max({width, height, depth}); size > 1; size /= 2)
        levels++;
    return levels;
}

bool createImage(Image &image, int type, int format, bool chain) {
    switch (type) {
    case Image::IMAGE_2D:
        return image.create2D(8, 4, format, chain ? chainLength(8, 4, 1) : 1);
    case Image::IMAGE_3D:
        return image.create3D(8, 4, 3, format, chain ? chainLength(8, 4, 3) : 1);
    case Image::IMAGE_CUBE:
        return image.createCube(4, 4, format, chain ? chainLength(4, 4, 1) : 1);
    default:
        return image.create2DArray(8, 4, 3, format, chain ? chainLength(8, 4, 1) : 1);
    }
}

std::vector<unsigned char> levelZero(const Image &image) {
    std::vector<unsigned char> bytes;
    size_t size = image.getMipmapSize(0);
    for (int layer = 0; layer < image.getNumLayers(); layer++) {
        const unsigned char *pixels = image.getPixels(layer, 0);
        bytes.insert(bytes.end(), pixels, pixels + size);
    }
    return bytes;
}

// Level 0 as the texture can give it back: GL_RGB5, the storage of R5G6B5 images, keeps five
// bits of green, so the lowest of the six is left out of the comparison.
std::vector<unsigned char> comparable(const Image &image) {
    std::vector<unsigned char> bytes = levelZero(image);
    if (image.getFormat() == Image::IMAGE_FORMAT_R5G6B5) {
        for (size_t k = 0; k < bytes.size(); k += 2)
            bytes[k] &= 0xDF;
    }
    return bytes;
}

GLint reportedInternalFormat(const GLTexture &texture) {
    texture.bindActive(0);
    GLenum target = texture.getTarget() == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X
                                                               : texture.getTarget();
    GLint format = 0;
    gl.glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

using GLTextureLlvmpipe = GLRenderLlvmpipe;

TEST_F(GLTextureLlvmpipe, EveryReadableFormatAndTypeRoundTrips) {
    for (int format = Image::IMAGE_FORMAT_R8; format <= Image::IMAGE_FORMAT_RGB10A2; format++) {
        for (int flags : {0, int(Texture::FORMAT_SIGNED)}) {
            if (flags && format > Image::IMAGE_FORMAT_RGBA16)
                continue;
            for (int type = Image::IMAGE_2D; type <= Image::IMAGE_2D_ARRAY; type++) {
                for (bool chain : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "format " << format << " flags " << flags
                                                    << " type " << type << " chain " << chain);
                    Image image;
                    ASSERT_TRUE(createImage(image, type, format, chain));
                    fillImage(image, uint32_t(format * 64 + type * 2 + chain));
                    GLTexture texture;
                    ASSERT_EQ(texture.create(image, flags | Texture::FILTER_POINT), 1);
                    EXPECT_EQ(reportedInternalFormat(texture), GLint(texture.getInternalFormat()));

                    Image read;
                    ASSERT_EQ(texture.getImage(read), 1);
                    EXPECT_EQ(read.getType(), image.getType());
                    EXPECT_EQ(read.getFormat(), image.getFormat());
                    // Signed textures hold, and give back, the image moved to signed values.
                    Image expected(image);
                    if (flags)
                        ASSERT_EQ(expected.expand(), 1);
                    EXPECT_TRUE(comparable(read) == comparable(expected));
                    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
                }
            }
        }
    }
}

// Each fragment samples at texel coordinate x / 4 - 3.4375 of level 0 (likewise y), so the
// window spans the texture about twice with filter weights that 8 bits hold exactly.
const char *const SAMPLE_VERTEX = R"(#version 330
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// After the version line, and a line defining ARRAY for 2D-array textures (layer 0 sampled).
const char *const SAMPLE_FRAGMENT = R"(
#ifdef ARRAY
uniform sampler2DArray image;
#define COORDINATES(uv) vec3(uv, 0.0)
#else
uniform sampler2D image;
#define COORDINATES(uv) uv
#endif
uniform float lod;
uniform vec2 size;
out vec4 colour;
void main() {
    vec2 texel = floor(gl_FragCoord.xy) * 0.25 - 3.4375;
    colour = textureLod(image, COORDINATES(texel / size), lod);
}
)";

GLuint compile(GLenum kind, const char *source) {
    GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

GLuint linkSampler(const char *defines) {
    std::string fragment = std::string("#version 330\n") + defines + SAMPLE_FRAGMENT;
    GLuint program = gl.glCreateProgram();
    for (GLuint shader : {compile(GL_VERTEX_SHADER, SAMPLE_VERTEX),
                          compile(GL_FRAGMENT_SHADER, fragment.c_str())}) {
        gl.glAttachShader(program, shader);
        gl.glDeleteShader(shader); // freed with the program
    }
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE ? program : 0;
}

class GLTextureSampling : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        programs[0] = linkSampler("");
        programs[1] = linkSampler("#define ARRAY\n");
        ASSERT_NE(programs[0], 0u);
        ASSERT_NE(programs[1], 0u);
        gl.glGenVertexArrays(1, &vertex_array);
        gl.glBindVertexArray(vertex_array);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        GLExt::setViewport(0, 0, WIDTH, HEIGHT);
    }
    void TearDown() override {
        gl.glBindVertexArray(0);
        gl.glDeleteVertexArrays(1, &vertex_array);
        GLExt::setProgram(0);
        for (GLuint program : programs)
            gl.glDeleteProgram(program);
        GLRenderLlvmpipe::TearDown();
    }

    // The window's RGBA bytes, rows from the bottom, after drawing the texture at the lod.
    std::vector<unsigned char> draw(const GLTexture &texture, float lod) {
        GLuint program = programs[texture.getType() == Texture::TEXTURE_2D_ARRAY];
        GLExt::setProgram(program);
        texture.bindActive(0);
        gl.glUniform1i(gl.glGetUniformLocation(program, "image"), 0);
        gl.glUniform1f(gl.glGetUniformLocation(program, "lod"), lod);
        gl.glUniform2f(gl.glGetUniformLocation(program, "size"), float(texture.getWidth()),
                       float(texture.getHeight()));
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
        gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return pixels;
    }

    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 48;
    GLuint programs[2] = {}; // for 2D textures and 2D arrays
    GLuint vertex_array = 0;
};

// Reads two levels of 8 x 8 and 4 x 4 RGBA bytes as hex from stdin; prints one line per case
// "filter wrap" and the 64 x 48 RGBA bytes of the window (rows from the bottom) as hex.
const char *const SAMPLER_MODEL = R"(
import sys
import numpy as np
data = bytes.fromhex(sys.stdin.read().strip())
levels = [np.frombuffer(data[:256], np.uint8).reshape(8, 8, 4) / 255.0,
          np.frombuffer(data[256:], np.uint8).reshape(4, 4, 4) / 255.0]
y, x = np.mgrid[0:48, 0:64]
tx, ty = x * 0.25 - 3.4375, y * 0.25 - 3.4375  # texel coordinates of level 0
def fetch(level, i, j, wrap, border):
    n = level.shape[0]
    if wrap == 'repeat':
        return level[j % n, i % n]
    if wrap == 'clamp':
        return level[np.clip(j, 0, n - 1), np.clip(i, 0, n - 1)]
    inside = ((i >= 0) & (i < n) & (j >= 0) & (j < n))[..., None]
    return np.where(inside, level[np.clip(j, 0, n - 1), np.clip(i, 0, n - 1)], border)
def nearest(level, wrap, border):
    scale = level.shape[0] / 8.0
    return fetch(level, np.floor(tx * scale).astype(int), np.floor(ty * scale).astype(int),
                 wrap, border)
def linear(level, wrap, border):
    scale = level.shape[0] / 8.0
    u, v = tx * scale - 0.5, ty * scale - 0.5
    i, j = np.floor(u).astype(int), np.floor(v).astype(int)
    a, b = (u - i)[..., None], (v - j)[..., None]
    return ((1 - a) * (1 - b) * fetch(level, i, j, wrap, border) +
            a * (1 - b) * fetch(level, i + 1, j, wrap, border) +
            (1 - a) * b * fetch(level, i, j + 1, wrap, border) +
            a * b * fetch(level, i + 1, j + 1, wrap, border))
# Level of detail 0.75 minifies: nearest mipmap picks level 1, linear between them weighs 0.75.
filters = {
    'point': lambda w, c: nearest(levels[0], w, c),
    'linear': lambda w, c: linear(levels[0], w, c),
    'bilinear': lambda w, c: linear(levels[1], w, c),
    'trilinear': lambda w, c: 0.25 * linear(levels[0], w, c) + 0.75 * linear(levels[1], w, c),
}
borders = {'repeat': 0.0, 'clamp': 0.0, 'black': 0.0, 'white': 1.0}
for name, sample in filters.items():
    for wrap, value in borders.items():
        pixels = sample('border' if wrap in ('black', 'white') else wrap, np.full(4, value))
        print(name, wrap, np.rint(np.clip(pixels, 0, 1) * 255).astype(np.uint8).tobytes().hex())
)";

struct SamplerCase {
    const char *filter;
    const char *wrap;
    int flags;
};

// The texture is sampled in its first layer: a 2D image, or the +X face of a cube made a 2D
// array, which packs every level of the six faces.
class GLTextureSamplers : public GLTextureSampling, public testing::WithParamInterface<int> {};

TEST_P(GLTextureSamplers, FiltersAndWrapsFollowTheSamplerModel) {
    Image image;
    if (GetParam() == Image::IMAGE_CUBE)
        ASSERT_EQ(image.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 2), 1);
    else
        ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8, 2), 1);
    fillImage(image, 7);
    std::string input;
    for (int level = 0; level < 2; level++) {
        const unsigned char *pixels = image.getPixels(0, level);
        for (size_t k = 0; k < image.getMipmapSize(level); k++) {
            char hex[3];
            snprintf(hex, sizeof(hex), "%02x", pixels[k]);
            input += hex;
        }
    }
    ProcessOptions options;
    options.input = input;
    ProcessResult model = runProgram({"/usr/bin/python3", "-c", SAMPLER_MODEL}, options);
    ASSERT_EQ(model.status, 0) << model.output;

    const int border = Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y;
    const std::vector<std::pair<const char *, int>> filters = {
        {"point", Texture::FILTER_POINT},
        {"linear", Texture::FILTER_LINEAR},
        {"bilinear", Texture::FILTER_BILINEAR},
        {"trilinear", Texture::FILTER_TRILINEAR}};
    const std::vector<std::pair<const char *, int>> wraps = {
        {"repeat", 0},
        {"clamp", Texture::CLAMP_X | Texture::CLAMP_Y},
        {"black", border},
        {"white", border | Texture::BORDER_WHITE}};
    std::istringstream lines(model.output);
    std::string filter, wrap, hex;
    int cases = 0;
    GLTexture texture;
    ASSERT_EQ(texture.create(image, Texture::USAGE_ARRAY), 1);
    while (lines >> filter >> wrap >> hex) {
        int flags = 0;
        for (const auto &f : filters)
            flags |= filter == f.first ? f.second : 0;
        for (const auto &w : wraps)
            flags |= wrap == w.first ? w.second : 0;
        texture.setFlags(flags);
        std::vector<unsigned char> pixels = draw(texture, 0.75f);
        ASSERT_EQ(hex.size(), pixels.size() * 2);
        int worst = 0;
        for (size_t k = 0; k < pixels.size(); k++) {
            int expected = int(strtol(hex.substr(k * 2, 2).c_str(), nullptr, 16));
            worst = std::max(worst, std::abs(expected - int(pixels[k])));
        }
        EXPECT_LE(worst, 1) << filter << " " << wrap;
        cases++;
    }
    EXPECT_EQ(cases, 16);
}

INSTANTIATE_TEST_SUITE_P(Types, GLTextureSamplers,
                         testing::Values(int(Image::IMAGE_2D), int(Image::IMAGE_CUBE)),
                         [](const auto &info) {
                             return std::string(info.param == Image::IMAGE_2D ? "Image2D"
                                                                              : "CubeAsArray");
                         });

// Its mipmap count says three, but only level 0 exists: trilinear sampling must see that level
// as a texture of the first slice alone shows it, not the black of an incomplete texture.
TEST_F(GLTextureSampling, A3DImageAsArraySamplesItsOnlyLevel) {
    Image image;
    ASSERT_EQ(image.create3D(8, 8, 2, Image::IMAGE_FORMAT_RGBA8, 3), 1);
    fillImage(image, 11);
    GLTexture array;
    ASSERT_EQ(array.create(image, Texture::USAGE_ARRAY | Texture::FILTER_TRILINEAR), 1);
    Image slice;
    ASSERT_EQ(slice.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8), 1);
    memcpy(slice.getPixels(), image.getPixels(), slice.getSize());
    GLTexture plain;
    ASSERT_EQ(plain.create(slice, Texture::FILTER_LINEAR), 1);

    std::vector<unsigned char> sampled = draw(array, 0.75f);
    std::vector<unsigned char> expected = draw(plain, 0.75f);
    int worst = 0;
    for (size_t k = 0; k < sampled.size(); k++)
        worst = std::max(worst, std::abs(int(sampled[k]) - int(expected[k])));
    EXPECT_LE(worst, 1);
}

struct CompressedCase {
    const char *name;
    int base_format;
    int format;
    bool alpha; // whether the decompressed image's alpha is the texture's
};

class GLTextureCompressed : public GLTextureSampling,
                            public testing::WithParamInterface<CompressedCase> {};

TEST_P(GLTextureCompressed, SamplesAsTheImageDecompressed) {
    const CompressedCase &c = GetParam();
    Image image;
    ASSERT_EQ(image.create2D(8, 8, c.base_format), 1);
    fillImage(image, 3);
    ASSERT_EQ(image.compress(c.format), 1);
    ASSERT_EQ(image.getFormat(), c.format);
    GLTexture texture;
    ASSERT_EQ(
        texture.create(image, Texture::FORMAT_DXT | Texture::FORMAT_ATI | Texture::FILTER_POINT),
        1);
    EXPECT_EQ(texture.getPixelFormat(), 0u) << "kept compressed";
    std::vector<unsigned char> pixels = draw(texture, 0.0f);

    Image decompressed(image);
    ASSERT_EQ(decompressed.decompress(), 1);
    int worst = 0;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            // The texel each pixel samples, wrapped as the getter wraps.
            int tx = int(std::floor(x * 0.25 - 3.4375));
            int ty = int(std::floor(y * 0.25 - 3.4375));
            Image::Pixel p = decompressed.get2D(tx, ty);
            for (int channel = 0; channel < (c.alpha ? 4 : 3); channel++)
                worst = std::max(
                    worst, std::abs(p.i[channel] - pixels[(size_t(y) * WIDTH + x) * 4 + channel]));
        }
    }
    EXPECT_LE(worst, 2);
}

const CompressedCase COMPRESSED_CASES[] = {
    // DXT1 decompresses to RGB8; the texture's alpha comes from the block's mode.
    {"DXT1", Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_DXT1, false},
    {"DXT3", Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_DXT3, true},
    {"DXT5", Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_DXT5, true},
    {"ATI1", Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_ATI1, true},
    {"ATI2", Image::IMAGE_FORMAT_RG8, Image::IMAGE_FORMAT_ATI2, true},
};

INSTANTIATE_TEST_SUITE_P(Formats, GLTextureCompressed, testing::ValuesIn(COMPRESSED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
