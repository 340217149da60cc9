// ETC encoders: the modes they write, the tie rules of their searches, and ETC1 quality next to
// Android's etc1tool on the same pictures. Agreement of the decoder with Mesa's is in
// ImageFormatGLTest.cpp.
#include "image/ImageFormat.h"

#include "tests/image/BlockFormats.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using BlockFormats::etcMode;
using Block = std::array<unsigned char, 8>;
using Pixels = std::array<unsigned char, 48>; // one block, RGB, row-major

Block encode(bool etc2, const Pixels &pixels) {
    Block block;
    (etc2 ? ImageFormat::encode_etc2 : ImageFormat::encode_etc1)(block.data(), pixels.data(), 4, 4,
                                                                 3, 12, ImageFormat::WEIGHTS);
    return block;
}

// The weighted squared error of a block against the pixels it was encoded from.
int blockError(const Pixels &pixels, const Block &block) {
    Pixels decoded;
    ImageFormat::decode_etc2(decoded.data(), block.data(), 4, 4, 3, 12);
    static constexpr int WEIGHT[3] = {30, 59, 11};
    int sum = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        int d = pixels[i] - decoded[i];
        sum += WEIGHT[i % 3] * d * d;
    }
    return sum;
}

// Blocks of four kinds in turn: noise, planes, two colours, two clusters of two shades.
Pixels randomBlock(int n, std::mt19937 &random) {
    unsigned char colours[4][3];
    for (auto &colour : colours)
        for (unsigned char &channel : colour)
            channel = static_cast<unsigned char>(random());
    Pixels pixels;
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) {
            int x = i % 4, y = i / 4, value = 0;
            switch (n % 4) {
            case 0:
                value = int(random() & 255);
                break;
            case 1:
                value = colours[0][c] / 2 + x * (colours[1][c] / 16 - 8) +
                        y * (colours[2][c] / 16 - 8) + 64;
                break;
            case 2:
                value = colours[random() & 1][c];
                break;
            default:
                value = colours[random() & 3][c] / 4 + colours[(i * 3) % 2][c] / 2;
                break;
            }
            pixels[size_t(3 * i + c)] = static_cast<unsigned char>(std::clamp(value, 0, 255));
        }
    return pixels;
}

/* ETC1 blocks are individual or differential; ETC2 blocks take every mode and are never worse
 * than the ETC1 block of the same pixels (a T, H or planar block replaces it only when
 * better). A block whose free bits left its mode ambiguous would decode in another mode and
 * show as a much larger error.
 */
TEST(ImageFormatEtc, EncodersWriteTheirModesAndEtc2NeverLoses) {
    std::mt19937 random(3);
    int modes[5] = {};
    for (int n = 0; n < 400; n++) {
        Pixels pixels = randomBlock(n, random);
        Block etc1 = encode(false, pixels), etc2 = encode(true, pixels);
        ASSERT_LE(etcMode(etc1.data()), BlockFormats::ETC_DIFFERENTIAL) << n;
        ASSERT_LE(blockError(pixels, etc2), blockError(pixels, etc1)) << n;
        modes[etcMode(etc2.data())]++;
    }
    for (int mode = 0; mode < 5; mode++)
        EXPECT_GT(modes[mode], 0) << "mode " << mode;
}

Pixels fromLevels(const int levels[16][3]) {
    Pixels pixels;
    for (int i = 0; i < 48; i++)
        pixels[size_t(i)] = static_cast<unsigned char>(levels[i / 3][i % 3]);
    return pixels;
}

TEST(ImageFormatEtc, TiesKeepTheEarlierCandidateAndPreferH) {
    // Uniform: all four pairings score alike, so the first, differential top/bottom, stays
    // (differential and flip bits set) and the T and H searches find no pair to try.
    int uniform[16][3];
    for (auto &pixel : uniform)
        pixel[0] = 100, pixel[1] = 150, pixel[2] = 200;
    for (bool etc2 : {false, true}) {
        Block block = encode(etc2, fromLevels(uniform));
        EXPECT_EQ(block[3] & 3, 3) << etc2;
    }

    // Two colours that 4 bits hold exactly: the first T candidate (distance index 0) decodes
    // them without error, and the later ones that do as well do not replace it.
    int two[16][3];
    for (int i = 0; i < 16; i++) {
        bool first = (i * 5) % 3 == 0;
        two[i][0] = first ? 0x22 : 0xcc, two[i][1] = first ? 0x33 : 0x11,
        two[i][2] = first ? 0xee : 0x44;
    }
    Block t = encode(true, fromLevels(two));
    EXPECT_EQ(etcMode(t.data()), BlockFormats::ETC_T);
    EXPECT_EQ(blockError(fromLevels(two), t), 0);
    EXPECT_EQ((t[3] >> 2 & 3) << 1 | (t[3] & 1), 0); // the distance index

    // Black, white and light grey: black and white as the T and H colours give both palettes
    // the same error at every distance (H's extra entry near black is nearest to nothing), and
    // H takes the tie.
    int grey[16][3];
    for (int i = 0; i < 16; i++) {
        static constexpr int LEVELS[3] = {0, 255, 230};
        grey[i][0] = grey[i][1] = grey[i][2] = LEVELS[(i * 5) % 3];
    }
    EXPECT_EQ(etcMode(encode(true, fromLevels(grey)).data()), BlockFormats::ETC_H);
}

// An individual pairing must be strictly better than both differential ones: two halves whose
// colours differ too much for a differential pair take it.
TEST(ImageFormatEtc, IndividualPairingOnlyWhenDifferentialCannotFollow) {
    int halves[16][3];
    for (int i = 0; i < 16; i++) {
        bool left = i % 4 < 2;
        halves[i][0] = left ? 20 : 230, halves[i][1] = left ? 200 : 30, halves[i][2] = 128;
    }
    Block block = encode(false, fromLevels(halves));
    EXPECT_EQ(etcMode(block.data()), BlockFormats::ETC_INDIVIDUAL);
    EXPECT_EQ(block[3] & 1, 0); // left/right: no flip
}

// Pictures for the quality comparison, RGB8.
struct Picture {
    const char *name;
    int size;
    std::vector<unsigned char> rgb;
};

std::vector<Picture> pictures() {
    constexpr int SIZE = 32;
    std::mt19937 random(2024);
    std::normal_distribution<double> grain(0.0, 6.0);
    Picture photo = {"photo", SIZE, {}}, gradient = {"gradient", SIZE, {}};
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            double shade = 110.0 + 60.0 * std::sin(x * 0.1) * std::cos(y * 0.074);
            bool disc = (x - 20) * (x - 20) + (y - 35) * (y - 35) < 225;
            double colour[3] = {shade + 40.0, shade, shade * 0.7};
            if (disc)
                colour[0] = 220.0, colour[1] = 60.0 + 2 * y, colour[2] = 40.0;
            for (double channel : colour)
                photo.rgb.push_back(
                    static_cast<unsigned char>(std::clamp(channel + grain(random), 0.0, 255.0)));
            for (int value : {x * 4, y * 4, (x + y) * 2})
                gradient.rgb.push_back(static_cast<unsigned char>(std::min(value, 255)));
        }
    return {photo, gradient};
}

double psnr(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); i++)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    double mse = sum / double(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Our decoding of a picture's blocks (row-major block order).
std::vector<unsigned char> decodeLevel(const std::vector<unsigned char> &blocks, int size) {
    std::vector<unsigned char> rgb(size_t(size * size * 3));
    size_t row = size_t(size) * 3;
    for (int b = 0; b < size * size / 16; b++) {
        int bx = b % (size / 4) * 4, by = b / (size / 4) * 4;
        ImageFormat::decode_etc1(&rgb[size_t(by) * row + size_t(bx) * 3], &blocks[size_t(8 * b)], 4,
                                 4, 3, row);
    }
    return rgb;
}

// Writes an RGB8 PNG with python's zlib: etc1tool reads only PNG.
const char *PNG_WRITER = R"py(import struct, sys, zlib
size = int(sys.argv[3])
raw = open(sys.argv[1], 'rb').read()
rows = b''.join(b'\0' + raw[y * size * 3:(y + 1) * size * 3] for y in range(size))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
)py";

/* The same pictures through encode_etc1 and through etc1tool --encodeNoHeader, both decoded
 * by our decoder (which equals Mesa's): the PSNR of each is printed, ours may trail by at most
 * 1 dB.
 */
TEST(ImageFormatEtc, Etc1QualityNextToEtc1tool) {
    std::string base = testing::TempDir() + "etc1_" + std::to_string(getpid());
    std::ofstream(base + ".py") << PNG_WRITER;
    for (const Picture &picture : pictures()) {
        SCOPED_TRACE(picture.name);
        std::vector<unsigned char> ours;
        size_t row = size_t(picture.size) * 3;
        for (int by = 0; by < picture.size; by += 4)
            for (int bx = 0; bx < picture.size; bx += 4) {
                unsigned char block[8];
                ImageFormat::encode_etc1(block, &picture.rgb[size_t(by) * row + size_t(bx) * 3], 4,
                                         4, 3, row, ImageFormat::WEIGHTS);
                ours.insert(ours.end(), block, block + 8);
            }
        std::ofstream(base + ".rgb", std::ios::binary)
            .write(reinterpret_cast<const char *>(picture.rgb.data()),
                   std::streamsize(picture.rgb.size()));
        ASSERT_EQ(processes::run({"python3", base + ".py", base + ".rgb", base + ".png",
                                  std::to_string(picture.size)}),
                  0);
        ASSERT_EQ(
            processes::run({"etc1tool", base + ".png", "--encodeNoHeader", "-o", base + ".etc"}), 0)
            << "etc1tool must be installed";
        std::ifstream file(base + ".etc", std::ios::binary);
        std::vector<unsigned char> theirs((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
        ASSERT_EQ(theirs.size(), ours.size());
        double our_psnr = psnr(picture.rgb, decodeLevel(ours, picture.size));
        double their_psnr = psnr(picture.rgb, decodeLevel(theirs, picture.size));
        std::printf("ETC1 %s: encode_etc1 %.2f dB, etc1tool %.2f dB\n", picture.name, our_psnr,
                    their_psnr);
        EXPECT_GE(our_psnr, their_psnr - 1.0);
    }
    for (const char *suffix : {".py", ".rgb", ".png", ".etc"})
        std::remove((base + suffix).c_str());
}

} // namespace
