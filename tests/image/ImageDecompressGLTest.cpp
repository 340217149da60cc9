// decompress and compress against outside codecs, on a photograph (ImageMagick's rose, with an
// alpha ramp): blocks that nvcompress (BC1 to BC5) and etc1tool (ETC1) write must decompress
// here as Mesa's desktop OpenGL decodes them, and every format that compress writes must decode
// in Mesa as decompress decodes it. ATC and PVRTC have no decoder outside ours, so they are held
// to a round trip within a bound on the error.
//
// DXT colours may differ by 2 (the published decoders widen 5 and 6 bits by replicating the top
// bits, decompress by q x 255 / 31 in integer division); see tolerance() for the rest.
#include "image/Image.h"
#include "image/ImageFileDDS.h"
#include "image/ImageFilePNG.h"
#include "tests/image/BlockFormats.h"
#include "tests/image/ImageFileTestUtil.h"
#include "tests/support/MesaContext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ROSE_SIDE = 128;

// The rose stretched to a square of ROSE_SIDE, its alpha rising from left to right, as a PNG.
std::string rosePng() {
    std::string png = tempPath("rose_square.png");
    tool({"convert", "rose:", "-resize", std::to_string(ROSE_SIDE) + "x" + std::to_string(ROSE_SIDE) + "!",
          "-alpha", "set", "-channel", "A", "-fx", "i/w", "PNG32:" + png});
    return png;
}

Image roseImage() {
    std::string png = rosePng();
    Image image;
    EXPECT_EQ(ImageFilePNG::load(image, png.c_str()), 1);
    std::remove(png.c_str());
    return image;
}

/* How a compressed format reaches Mesa: the GL format of its blocks, the RGBA channels those
 * decode (a bit per channel) and whether its 8-byte halves travel one by one as the alpha half
 * of that GL format: EAC1 and EAC2 go up as the alpha of ETC2+EAC blocks, since Mesa's R11 and
 * RG11 keep 11 bits where its 8-bit EAC alpha is the code of ours.
 */
struct Peer {
    int format;
    GLenum gl_format;
    int channels;
    bool as_alpha;
};

constexpr int RGB = 7, RGBA = 15, R = 1, RG = 3;

const Peer PEERS[] = {
    {Image::IMAGE_FORMAT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, RGBA, false},
    {Image::IMAGE_FORMAT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, RGBA, false},
    {Image::IMAGE_FORMAT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, RGBA, false},
    {Image::IMAGE_FORMAT_ATI1, GL_COMPRESSED_RED_RGTC1, R, false},
    {Image::IMAGE_FORMAT_ATI2, GL_COMPRESSED_RG_RGTC2, RG, false},
    {Image::IMAGE_FORMAT_ETC1, GL_COMPRESSED_RGB8_ETC2, RGB, false},
    {Image::IMAGE_FORMAT_ETC2, GL_COMPRESSED_RGB8_ETC2, RGB, false},
    {Image::IMAGE_FORMAT_ETC5, GL_COMPRESSED_RGBA8_ETC2_EAC, RGBA, false},
    {Image::IMAGE_FORMAT_EAC1, GL_COMPRESSED_RGBA8_ETC2_EAC, R, true},
    {Image::IMAGE_FORMAT_EAC2, GL_COMPRESSED_RGBA8_ETC2_EAC, RG, true},
};

const Peer &peerOf(int format) {
    for (const Peer &peer : PEERS)
        if (peer.format == format)
            return peer;
    ADD_FAILURE() << "no peer for format " << format;
    return PEERS[0];
}

bool isDxt(int format) {
    return format >= Image::IMAGE_FORMAT_DXT1 && format <= Image::IMAGE_FORMAT_DXT5;
}

/* How far channel c of pixel (x, y) may be from Mesa's. DXT colours: 2. Interpolated blocks
 * (the DXT5 alpha, ATI1 and ATI2): the two endpoints and the 0 and 255 of the six-value mode
 * exactly, the interpolated values within 1, since llvmpipe's sampler rounds them to nearest
 * where the published decoders (libsquish's, Mesa's own reference code, ours) truncate the
 * division by 7 or 5. The rest: exactly.
 */
int tolerance(const Image &image, int x, int y, int c) {
    int format = image.getFormat();
    if (isDxt(format) && c < 3)
        return 2;
    if (format != Image::IMAGE_FORMAT_DXT5 && format != Image::IMAGE_FORMAT_ATI1 &&
        format != Image::IMAGE_FORMAT_ATI2)
        return 0;
    int half = format == Image::IMAGE_FORMAT_ATI2 ? c : 0;
    size_t block = size_t(y / 4) * size_t(image.getWidth() / 4) + size_t(x / 4);
    const unsigned char *bytes =
        image.getPixels() + block * size_t(image.getBlockSize()) + size_t(8 * half);
    int index = BlockFormats::interpolatedIndex(bytes, y % 4 * 4 + x % 4);
    bool fixed = index < 2 || (bytes[0] <= bytes[1] && index >= 6);
    return fixed ? 0 : 1;
}

class ImageDecompressGL : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

    // Mesa's RGBA8 decoding of width x height pixels of blocks.
    std::vector<unsigned char> decodeMesa(GLenum gl_format, int width, int height,
                                          const std::vector<unsigned char> &blocks) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, gl_format, width, height, 0,
                               GLsizei(blocks.size()), blocks.data());
        std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glDeleteTextures(1, &texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return rgba;
    }

    // Mesa's decoding of level 0 of a compressed image, channel c of pixel i at 4 i + c; the
    // halves sent as alpha land in R and G.
    std::vector<unsigned char> decodeMesa(const Image &image) {
        const Peer &peer = peerOf(image.getFormat());
        int width = image.getWidth(), height = image.getHeight();
        const unsigned char *p = image.getPixels();
        std::vector<unsigned char> blocks(p, p + image.getMipmapSize(0));
        if (!peer.as_alpha)
            return decodeMesa(peer.gl_format, width, height, blocks);
        std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4, 0);
        int halves = image.getBlockSize() / 8;
        for (int half = 0; half < halves; half++) {
            std::vector<unsigned char> carried;
            for (size_t b = 0; b < blocks.size(); b += size_t(8 * halves)) {
                const unsigned char *bytes = &blocks[b + size_t(8 * half)];
                carried.insert(carried.end(), bytes, bytes + 8);
                carried.insert(carried.end(), 8, 0);
            }
            std::vector<unsigned char> alpha = decodeMesa(peer.gl_format, width, height, carried);
            for (size_t i = 0; i < rgba.size(); i += 4)
                rgba[i + size_t(half)] = alpha[i + 3];
        }
        return rgba;
    }

    // decompress of a copy of the image must give Mesa's pixels, channel by channel.
    void expectDecompressAsMesa(const Image &compressed) {
        std::vector<unsigned char> mesa = decodeMesa(compressed);
        Image ours = compressed;
        ASSERT_EQ(ours.decompress(), 1);
        int channels = peerOf(compressed.getFormat()).channels;
        int worst[4] = {}; // beyond the tolerance
        for (int y = 0; y < ours.getHeight(); y++)
            for (int x = 0; x < ours.getWidth(); x++) {
                Image::Pixel p = ours.get2D(x, y);
                for (int c = 0; c < 4; c++)
                    if (channels >> c & 1) {
                        int theirs =
                            mesa[(size_t(y) * size_t(ours.getWidth()) + size_t(x)) * 4 + size_t(c)];
                        worst[c] = std::max(worst[c], std::abs(p.i[c] - theirs) -
                                                          tolerance(compressed, x, y, c));
                    }
            }
        for (int c = 0; c < 4; c++)
            EXPECT_LE(worst[c], 0) << "channel " << c;
    }

    MesaContext context{MesaContext::OPENGL};
};

TEST_F(ImageDecompressGL, NvcompressBlocksDecompressAsMesaDecodes) {
    struct Case {
        const char *option;
        int format;
    };
    const Case cases[] = {
        {"-bc1", Image::IMAGE_FORMAT_DXT1}, {"-bc2", Image::IMAGE_FORMAT_DXT3},
        {"-bc3", Image::IMAGE_FORMAT_DXT5}, {"-bc4", Image::IMAGE_FORMAT_ATI1},
        {"-bc5", Image::IMAGE_FORMAT_ATI2},
    };
    std::string png = rosePng();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        std::string dds = tempPath(std::string("nv") + c.option + ".dds");
        tool({"nvcompress", "-nomips", c.option, png, dds});
        LogRecorder log;
        Image image;
        ASSERT_EQ(ImageFileDDS::load(image, dds.c_str()), 1) << log.errors;
        ASSERT_EQ(image.getFormat(), c.format);
        expectDecompressAsMesa(image);
        std::remove(dds.c_str());
    }
    std::remove(png.c_str());
}

// etc1tool writes a PKM file: "PKM 10", the format, the padded and the real sizes as big-endian
// 16-bit numbers, then the ETC1 blocks.
TEST_F(ImageDecompressGL, Etc1toolBlocksDecompressAsMesaDecodes) {
    std::string png = rosePng(), pkm = tempPath("rose.pkm");
    tool({"etc1tool", png, "--encode", "-o", pkm});
    Bytes bytes = readBytes(pkm);
    ASSERT_GE(bytes.size(), 16u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "PKM 10");
    Image image;
    ASSERT_EQ(image.create2D(ROSE_SIDE, ROSE_SIDE, Image::IMAGE_FORMAT_ETC1), 1);
    ASSERT_EQ(bytes.size(), 16 + image.getSize());
    std::memcpy(image.getPixels(), bytes.data() + 16, image.getSize());
    expectDecompressAsMesa(image);
    std::remove(pkm.c_str());
    std::remove(png.c_str());
}

// convertToFormat to each target Mesa can decode: the blocks decompress as Mesa decodes them.
TEST_F(ImageDecompressGL, CompressedTargetsDecodeInMesaAsDecompress) {
    Image rose = roseImage();
    ASSERT_TRUE(rose.isLoaded());
    for (const Peer &peer : PEERS) {
        SCOPED_TRACE(peer.format);
        Image image = rose;
        ASSERT_EQ(image.convertToFormat(peer.format), 1);
        expectDecompressAsMesa(image);
    }
}

// Peak signal to noise ratio in dB over the first channels of two RGBA8 images.
double psnr(const Image &a, const Image &b, int channels) {
    double sum = 0.0;
    size_t count = 0;
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++) {
            Image::Pixel p = a.get2D(x, y), q = b.get2D(x, y);
            for (int c = 0; c < channels; c++, count++)
                sum += double(p.i[c] - q.i[c]) * double(p.i[c] - q.i[c]);
        }
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / std::max(sum, 1.0));
}

// ATC and PVRTC: the rose back from each within a bound on its error. The bounds sit a few dB
// below what the encoders reach, far above what a broken block walk or channel order gives.
TEST(ImageCompressRoundTrip, AtcAndPvrtcKeepThePicture) {
    struct Case {
        int format;
        int channels;
        double minimum_psnr;
    };
    const Case cases[] = {
        {Image::IMAGE_FORMAT_ATC1, 3, 30.0},
        {Image::IMAGE_FORMAT_ATC3, 4, 30.0},
        {Image::IMAGE_FORMAT_ATC5, 4, 30.0},
        {Image::IMAGE_FORMAT_PVR4, 4, 26.0},
    };
    Image rose = roseImage();
    ASSERT_TRUE(rose.isLoaded());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        Image image = rose;
        ASSERT_EQ(image.convertToFormat(c.format), 1);
        ASSERT_EQ(image.convertToFormat(Image::IMAGE_FORMAT_RGBA8), 1);
        double ratio = psnr(rose, image, c.channels);
        EXPECT_GE(ratio, c.minimum_psnr);
    }
}

} // namespace
