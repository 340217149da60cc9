// Block decoders against real ones: Mesa's S3TC, RGTC, ETC1 and ETC2 decoders (llvmpipe, without a
// window) and libsquish.
//
// Random blocks of every mode go up as one compressed texture per format and come back texel by
// texel; our decoders must give the same pixels. Alpha, single-channel and ETC blocks match
// exactly. DXT colours may differ by 2: the published decoders widen 5 and 6 bits by replicating
// the top bits, ours by q x 255 / 31 in integer division, which can be one lower, and the
// difference carries into the interpolated colours. Then blocks our encoders write from a few kinds
// of pictures must decode in Mesa as they decode here.
#include "image/Image.h"
#include "image/ImageFormat.h"

#include "tests/image/BlockFormats.h"
#include "tests/support/MesaGL.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using BlockFormats::Format;

struct FormatPeer {
    const char *name;
    GLenum gl_format;
    int squish_flags; // 0: libsquish does not decode the format itself
};

const FormatPeer FORMAT_PEERS[] = {
    {"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, squish::kDxt1},
    {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, squish::kDxt3},
    {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5},
    {"ATI1", GL_COMPRESSED_RED_RGTC1_EXT, 0},
    {"ATI2", GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 0},
    {"ETC1", GL_ETC1_RGB8_OES, 0},
    {"ETC2", GL_COMPRESSED_RGB8_ETC2, 0},
    {"ETC5", GL_COMPRESSED_RGBA8_ETC2_EAC, 0},
};

// ATC has no decoder in Mesa or libsquish: its golden blocks are in ImageFormatAtcPvrTest.cpp.
const FormatPeer NO_PEER = {"", 0, 0};

const FormatPeer &formatPeerOf(const Format &format) {
    for (const FormatPeer &peer : FORMAT_PEERS)
        if (std::string(peer.name) == format.name)
            return peer;
    return NO_PEER;
}

/* How far a channel of one pixel may be from Mesa's. DXT colours: 2. Interpolated blocks: the
 * endpoints and the 0 and 255 of the six-value mode exactly, the interpolated values within 2:
 * llvmpipe interpolates in a fixed-point form of its own that lands one or two either side of
 * the published integer division (libsquish, below, holds them exactly). The rest: exactly.
 */
int tolerance(const Format &format, const unsigned char *block, int pixel, int channel) {
    int half = format.half_of[channel];
    const unsigned char *bytes = block + 8 * half;
    switch (format.halves[half]) {
    case BlockFormats::COLOUR:
        return channel < 3 ? 2 : 0;
    case BlockFormats::INTERPOLATED: {
        int index = BlockFormats::interpolatedIndex(bytes, pixel);
        bool fixed = index < 2 || (bytes[0] <= bytes[1] && index >= 6);
        return fixed ? 0 : 2;
    }
    default:
        return 0;
    }
}

// A texture of blocks laid out 64 blocks to a row.
constexpr int BLOCKS_PER_ROW = 64;

struct Level {
    int width, height;
};

Level levelOf(size_t blocks) {
    return {4 * BLOCKS_PER_ROW, 4 * int((blocks + BLOCKS_PER_ROW - 1) / BLOCKS_PER_ROW)};
}

// Our decoding of the blocks into RGBA8 pixels of the level's layout.
std::vector<unsigned char> decodeOurs(const Format &format,
                                      const std::vector<unsigned char> &blocks) {
    size_t count = blocks.size() / size_t(format.block_size);
    Level level = levelOf(count);
    size_t row = size_t(level.width) * 4;
    std::vector<unsigned char> rgba(row * size_t(level.height), 0);
    for (size_t i = 0; i < count; i++) {
        size_t x = i % BLOCKS_PER_ROW * 4, y = i / BLOCKS_PER_ROW * 4;
        format.decode(&rgba[y * row + x * 4], &blocks[i * size_t(format.block_size)], 4, 4, row);
    }
    return rgba;
}

class ImageFormatGL : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

    std::vector<unsigned char> decodeMesa(const Format &format,
                                          const std::vector<unsigned char> &blocks) {
        std::vector<unsigned char> padded = blocks;
        Level level = levelOf(blocks.size() / size_t(format.block_size));
        padded.resize(size_t(level.width / 4) * size_t(level.height / 4) *
                      size_t(format.block_size));
        GLuint texture;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, formatPeerOf(format).gl_format, level.width,
                               level.height, 0, GLsizei(padded.size()), padded.data());
        std::string log;
        if (GLenum error = glGetError())
            log = "upload: GL error " + std::to_string(error);
        std::vector<unsigned char> texels = fetchTexels(level.width, level.height, log);
        glDeleteTextures(1, &texture);
        EXPECT_EQ(log, "");
        return texels;
    }

    // Every decoded channel of ours within the format's tolerance of Mesa's.
    void expectMesaDecodes(const Format &format, const std::vector<unsigned char> &blocks) {
        std::vector<unsigned char> ours = decodeOurs(format, blocks);
        std::vector<unsigned char> mesa = decodeMesa(format, blocks);
        ASSERT_EQ(ours.size(), mesa.size());
        int width = levelOf(blocks.size() / size_t(format.block_size)).width;
        size_t count = blocks.size() / size_t(format.block_size);
        for (size_t i = 0; i < ours.size(); i++) {
            int channel = int(i % 4);
            size_t x = i / 4 % size_t(width), y = i / 4 / size_t(width);
            size_t block = y / 4 * BLOCKS_PER_ROW + x / 4;
            if (format.half_of[channel] < 0 || block >= count)
                continue;
            int pixel = int(y % 4 * 4 + x % 4);
            const unsigned char *bytes = &blocks[block * size_t(format.block_size)];
            ASSERT_LE(std::abs(ours[i] - mesa[i]), tolerance(format, bytes, pixel, channel))
                << format.name << " block " << block << " pixel " << pixel << " channel "
                << channel;
        }
    }

    MesaContext context;
};

// 16384 random blocks per format, about 10^5 in all, a third of them in each decoding mode.
TEST_F(ImageFormatGL, DecodersMatchMesaOnRandomBlocksOfEveryMode) {
    unsigned seed = 1;
    for (const Format &format : BlockFormats::all()) {
        if (!formatPeerOf(format).gl_format)
            continue;
        SCOPED_TRACE(format.name);
        expectMesaDecodes(format, BlockFormats::randomBlocks(format, 16384, seed++));
    }
}

/* libsquish decodes DXT1, DXT3 and DXT5 blocks to 4x4 RGBA pixels (not RGTC): colours within
 * 2, alpha exactly. Each interpolated half of ATI1 and ATI2 goes to it as a DXT5 alpha half.
 */
TEST(ImageFormatSquish, DecodersMatchLibsquish) {
    unsigned seed = 100;
    for (const Format &format : BlockFormats::all()) {
        if (!formatPeerOf(format).squish_flags &&
            (format.halves[0] != BlockFormats::INTERPOLATED || !formatPeerOf(format).gl_format))
            continue;
        SCOPED_TRACE(format.name);
        std::vector<unsigned char> blocks = BlockFormats::randomBlocks(format, 8192, seed++);
        for (size_t i = 0; i < blocks.size(); i += size_t(format.block_size)) {
            unsigned char ours[64] = {};
            format.decode(ours, &blocks[i], 4, 4, 16);
            for (int channel = 0; channel < 4; channel++) {
                int half = format.half_of[channel];
                if (half < 0)
                    continue;
                unsigned char theirs[64], block[16] = {};
                int flags = formatPeerOf(format).squish_flags, their_channel = channel;
                if (!flags) {
                    std::copy_n(&blocks[i + size_t(8 * half)], 8, block);
                    flags = squish::kDxt5;
                    their_channel = 3;
                } else {
                    std::copy_n(&blocks[i], format.block_size, block);
                }
                squish::Decompress(theirs, block, flags);
                int allowed = format.halves[half] == BlockFormats::COLOUR && channel < 3 ? 2 : 0;
                for (int k = 0; k < 16; k++)
                    ASSERT_LE(std::abs(ours[4 * k + channel] - theirs[4 * k + their_channel]),
                              allowed)
                        << "block " << i / size_t(format.block_size) << " pixel " << k
                        << " channel " << channel;
            }
        }
    }
}

// Pictures of a few kinds, RGBA8, width x height.
std::vector<unsigned char> picture(int kind, int width, int height, std::mt19937 &random) {
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    std::uniform_int_distribution<int> byte(0, 255);
    int levels[2][4];
    for (auto &level : levels)
        for (int &channel : level)
            channel = byte(random);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 4; c++) {
                int value = 0;
                switch (kind) {
                case 0: // noise
                    value = byte(random);
                    break;
                case 1: // smooth gradients, a different slope per channel
                    value = (x * (c + 1) * 3 + y * (4 - c) * 2) & 255;
                    break;
                case 2: // two values per channel, split by a diagonal edge
                    value = levels[(x + 2 * y) % 7 < 3][c];
                    break;
                case 3: // only 0 and 255
                    value = (x ^ y ^ c) & 1 ? 255 : 0;
                    break;
                default: // flat blocks
                    value = levels[0][c] + x / 4 + y / 4;
                    break;
                }
                rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
                    static_cast<unsigned char>(value);
            }
    return rgba;
}

TEST_F(ImageFormatGL, EncodedBlocksDecodeInMesaAsOurs) {
    constexpr int SIZE = 32;
    std::mt19937 random(7);
    for (const Format &format : BlockFormats::all())
        for (int kind = 0; kind < 5 && formatPeerOf(format).gl_format; kind++) {
            SCOPED_TRACE(std::string(format.name) + " picture " + std::to_string(kind));
            std::vector<unsigned char> rgba = picture(kind, SIZE, SIZE, random);
            std::vector<unsigned char> blocks;
            for (int by = 0; by < SIZE; by += 4)
                for (int bx = 0; bx < SIZE; bx += 4) {
                    unsigned char block[16];
                    format.encode(block, &rgba[(size_t(by) * SIZE + size_t(bx)) * 4], 4, 4,
                                  SIZE * 4);
                    blocks.insert(blocks.end(), block, block + format.block_size);
                }
            expectMesaDecodes(format, blocks);
        }
}

int formatId(const char *name) {
    Image image;
    for (int id = 0; id < Image::NUM_IMAGE_FORMATS; id++)
        if (image.create2D(4, 4, id, 1, 0, 0) && std::string(image.getFormatName()) == name)
            return id;
    return -1;
}

// Whole images through convertToFormat: the blocks compress writes decode in Mesa as
// decompress (and the widening back to RGBA8) decodes them.
TEST_F(ImageFormatGL, CompressedImagesDecodeInMesaAsDecompress) {
    constexpr int WIDTH = 4 * BLOCKS_PER_ROW, HEIGHT = 8;
    std::mt19937 random(11);
    for (const Format &format : BlockFormats::all()) {
        if (!formatPeerOf(format).gl_format)
            continue;
        SCOPED_TRACE(format.name);
        std::vector<unsigned char> rgba = picture(1, WIDTH, HEIGHT, random);
        Image image;
        ASSERT_TRUE(image.create2D(WIDTH, HEIGHT, Image::IMAGE_FORMAT_RGBA8));
        std::copy(rgba.begin(), rgba.end(), image.getPixels());
        ASSERT_TRUE(image.convertToFormat(formatId(format.name)));
        std::vector<unsigned char> blocks(image.getPixels(), image.getPixels() + image.getSize());
        std::vector<unsigned char> mesa = decodeMesa(format, blocks);
        ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGBA8));
        const unsigned char *ours = image.getPixels();
        for (size_t i = 0; i < image.getSize(); i++) {
            int channel = int(i % 4);
            if (format.half_of[channel] < 0)
                continue;
            size_t x = i / 4 % WIDTH, y = i / 4 / WIDTH;
            const unsigned char *block = &blocks[(y / 4 * BLOCKS_PER_ROW + x / 4) *
                                                 size_t(format.block_size)];
            ASSERT_LE(std::abs(ours[i] - mesa[i]),
                      tolerance(format, block, int(y % 4 * 4 + x % 4), channel))
                << "pixel " << x << "," << y << " channel " << channel;
        }
    }
}

/* ETC2 blocks of every mode that encode_etc2 writes, from the pictures above, decode in Mesa
 * as in ours; ETC1 blocks of the same pictures are only individual or differential.
 */
TEST_F(ImageFormatGL, EtcEncodersWriteBlocksOfEveryModeThatMesaDecodesAlike) {
    constexpr int SIZE = 32;
    std::mt19937 random(9);
    const Format *etc[2] = {};
    for (const Format &format : BlockFormats::all())
        if (format.halves[0] == BlockFormats::ETC1 || format.halves[0] == BlockFormats::ETC2)
            etc[format.halves[0] == BlockFormats::ETC2] = &format;
    ASSERT_TRUE(etc[0] && etc[1]);
    int modes[2][5] = {};
    for (int kind = 0; kind < 5; kind++) {
        std::vector<unsigned char> rgba = picture(kind, SIZE, SIZE, random);
        for (int k = 0; k < 2; k++) {
            std::vector<unsigned char> blocks;
            for (int by = 0; by < SIZE; by += 4)
                for (int bx = 0; bx < SIZE; bx += 4) {
                    unsigned char block[8];
                    etc[k]->encode(block, &rgba[(size_t(by) * SIZE + size_t(bx)) * 4], 4, 4,
                                   SIZE * 4);
                    modes[k][BlockFormats::etcMode(block)]++;
                    blocks.insert(blocks.end(), block, block + 8);
                }
            expectMesaDecodes(*etc[k], blocks);
        }
    }
    for (int mode = 0; mode < 5; mode++) {
        EXPECT_EQ(modes[0][mode] > 0, mode <= BlockFormats::ETC_DIFFERENTIAL) << mode;
        EXPECT_GT(modes[1][mode], 0) << mode;
    }
}

} // namespace
