// DDS files: ImageMagick's and nvcompress's files against oiiotool, nvassemble's cube maps
// against their faces, our files read by nvddsinfo and oiiotool, the header defaults and
// channel masks, loading from a level down, refusals, and damaged or short files.
#include "image/ImageFileDDS.h"

#include "image/Image.h"
#include "image/ImageFilePNG.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Word indices of a file's magic and header.
enum Word {
    // Counted in 32-bit words with the magic as word 0, so a byte offset is four times the index:
    // the width, word 4, lies at byte 16. Words 1 and 19 have no name here; DdsFile fills them
    // with the two fixed sizes, 124 and 32.
    FLAGS = 2,
    HEIGHT = 3,
    WIDTH = 4,
    DEPTH = 6,
    MIPMAPS = 7,
    FORMAT_FLAGS = 20,
    FOURCC = 21,
    BITS = 22,
    R_MASK = 23,
    G_MASK = 24,
    B_MASK = 25,
    A_MASK = 26,
    CAPS = 27,
    CAPS2 = 28,
    // 32 words are 128 bytes, the 4 of the magic plus the 124 of the header. The extension words,
    // or the pixels if there are none, begin there.
    HEADER_WORDS = 32,
};

// Packs the first character into the lowest byte, the order in which a little-endian file stores
// it: "DDS " becomes 0x20534444. The casts through uint8_t keep a negative char from spreading its
// sign over the higher bytes. The text must hold at least four characters.
constexpr uint32_t fourcc(const char *text) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// A plain file of width x height pixels: magic and header, optional extension words, data.
struct DdsFile {
    // Zeroed first, so a field that neither the constructor nor a test sets reads as 0: no mipmap
    // count, no depth, no FourCC, no caps2.
    uint32_t words[HEADER_WORDS] = {};
    // Stays empty unless the FourCC is DX10; those tests put five words here, the DXGI format
    // first, the resource dimension second and the layer count fourth.
    std::vector<uint32_t> extension;
    Bytes data;

    // Masks come in the order R, G, B, A, and those left out stay 0, so {0xFF} describes a
    // red-only pixel. More than four would run on into the CAPS word.
    DdsFile(int width, int height, uint32_t bits, std::vector<uint32_t> masks) {
        words[0] = fourcc("DDS ");
        words[1] = 124;
        // Claims neither mipmaps (0x20000) nor depth (0x800000); tests that need them set the bits
        // afterwards.
        words[FLAGS] = 0x100F;
        words[HEIGHT] = uint32_t(height);
        words[WIDTH] = uint32_t(width);
        words[19] = 32;
        words[FORMAT_FLAGS] = 0x40;
        words[BITS] = bits;
        for (size_t i = 0; i < masks.size(); i++)
            words[R_MASK + i] = masks[i];
        // Lacks the mipmap bits 0x8 and 0x400000 as well, so a file built here has one level until
        // a test adds the flag, both caps and a count.
        words[CAPS] = 0x1000;
    }

    // Lays the parts out as the file has them. With a five-word extension the pixels start at byte
    // 128 + 20 = 148. Words are copied in the host's byte order, which matches the file on a
    // little-endian machine.
    Bytes bytes() const {
        Bytes out(sizeof(words) + extension.size() * 4);
        std::memcpy(out.data(), words, sizeof(words));
        // An empty vector may return a null pointer from data(), which memcpy must not be given
        // even for zero bytes.
        if (!extension.empty())
            std::memcpy(out.data() + sizeof(words), extension.data(), extension.size() * 4);
        // The data is not checked against the header's size, which lets a test promise more pixels
        // than it delivers or add spare ones.
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Fills a buffer with a pattern that gives away misplaced bytes: 3, 10, 17 and so on modulo 256.
// As 7 is odd, no value returns within 256 bytes, so a shift by a few bytes, a pixel or a row
// can't compare equal.
Bytes counting(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; i++)
        data[i] = (unsigned char)(i * 7 + 3);
    return data;
}

// Holds no state of its own: the helpers are static and work through temporary files that they
// remove again. The reference pictures come from oiiotool by way of PNG files, so the loader under
// test is measured against a separate reader.
class ImageFileDDSTest : public testing::Test {
protected:
    // Writes the file and loads it: with skip >= 0 from that level down.
    static int load(Image &image, const Bytes &bytes, int skip = -1) {
        // The name is part of what the refusal test expects: it builds its messages from
        // tempPath("sample.dds"), so the two must change together.
        std::string path = tempPath("sample.dds");
        writeBytes(path, bytes);
        // A negative skip calls the loader without a level. Skip 0 does pass one, so the two ways
        // of loading the whole file can be tested apart.
        int ret = skip < 0 ? ImageFileDDS::load(image, path.c_str())
                           : ImageFileDDS::load(image, path.c_str(), skip);
        // Comes after a failed load too, so a refused file doesn't stay behind.
        std::remove(path.c_str());
        return ret;
    }

    // Runs oiiotool (never premultiplying) and loads the PNGs it wrote.
    static std::vector<Image> oiiotoolPngs(const std::vector<std::string> &operations,
                                           const std::vector<std::string> &pngs) {
        // By default oiiotool multiplies colours by alpha when it reads a file with straight
        // alpha; the values would then differ from the stored ones wherever alpha is below full.
        std::vector<std::string> args = {"oiiotool", "--no-autopremult"};
        args.insert(args.end(), operations.begin(), operations.end());
        tool(args);
        // Results keep the order of pngs, which lets callers index them by file or by channel.
        std::vector<Image> images(pngs.size());
        for (size_t i = 0; i < pngs.size(); i++) {
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // can't be used in a function that returns one. After a failure the image stays in the
            // list, and the callers' size checks come upon it.
            EXPECT_EQ(ImageFilePNG::load(images[i], pngs[i].c_str()), 1);
            std::remove(pngs[i].c_str());
        }
        return images;
    }

    // oiiotool's pictures of files, in one run of the tool (each start costs most of a
    // processor-second).
    static std::vector<Image> oiiotoolFiles(const std::vector<std::string> &paths) {
        std::vector<std::string> operations, pngs;
        for (const std::string &path : paths) {
            // The size is read before the push, so the first file gets oiio0.png and the second
            // oiio1.png.
            pngs.push_back(tempPath("oiio" + std::to_string(pngs.size()) + ".png"));
            // Naming a file makes it oiiotool's current image and -o writes the current image, so
            // each output belongs to the path just before it.
            operations.insert(operations.end(), {path, "-o", pngs.back()});
        }
        return oiiotoolPngs(operations, pngs);
    }

    static Image oiiotool(const std::string &path) { return oiiotoolFiles({path}).front(); }

    // oiiotool's picture of each channel of a level alone as grey (which keeps PNG's alpha rule
    // from changing the colours on the way), in one run of the tool.
    static std::vector<Image> oiiotoolChannels(const std::string &path, int level, int channels) {
        std::vector<std::string> operations = {path}, pngs;
        if (level)
            operations.insert(operations.end(), {"--selectmip", std::to_string(level)});
        for (int c = 0; c < channels; c++) {
            pngs.push_back(tempPath("oiio" + std::to_string(c) + ".png"));
            // --ch cuts the current image down to one channel, so it works on a duplicate, and
            // --pop then brings the whole level back for the next channel. Without the pair the
            // second round would look for channel 1 in a one-channel picture.
            operations.insert(operations.end(),
                              {"--dup", "--ch", std::to_string(c), "-o", pngs.back(), "--pop"});
        }
        return oiiotoolPngs(operations, pngs);
    }

    // Compares one level with a whole picture, so expected must have a single level, as the PNG
    // files do. A failed ASSERT leaves this helper but not the test that called it.
    static void expectLevel(const Image &image, int level, const Image &expected) {
        ASSERT_EQ(image.getWidth(level), expected.getWidth());
        ASSERT_EQ(image.getHeight(level), expected.getHeight());
        // Must hold before the memcmp, which reads expected.getSize() bytes from both sides.
        ASSERT_EQ(image.getMipmapSize(level), expected.getSize());
        EXPECT_EQ(std::memcmp(image.getPixels(level), expected.getPixels(), expected.getSize()), 0);
    }

    // An 8-bit level equals oiiotool's reading of the file, channel by channel.
    static void expectOiiotool(const Image &image, int level, const std::string &path) {
        // Bytes per pixel serve as the channel count, which is true of formats with one byte per
        // channel; 16-bit or packed formats must not come here.
        size_t channels = size_t(image.getPixelSize());
        std::vector<Image> greys = oiiotoolChannels(path, level, int(channels));
        for (size_t c = 0; c < channels; c++) {
            const Image &grey = greys[c];
            ASSERT_EQ(image.getWidth(level), grey.getWidth());
            ASSERT_EQ(image.getHeight(level), grey.getHeight());
            // Shows that the grey picture has one byte per pixel and that the indices below stay
            // inside the level: a 12x8 RG8 level has 192 bytes against 96 grey ones.
            ASSERT_EQ(image.getMipmapSize(level), grey.getSize() * channels);
            const unsigned char *pixels = image.getPixels(level);
            // Channel c of pixel i lies at i * channels + c, so green of RGB pixel 2 is byte 7.
            // ASSERT stops at the first difference instead of reporting each wrong pixel.
            for (size_t i = 0; i < grey.getSize(); i++)
                ASSERT_EQ(pixels[i * channels + c], grey.getPixels()[i])
                    << "level " << level << " channel " << c << " pixel " << i;
        }
    }
};

TEST_F(ImageFileDDSTest, ImageMagickPlainFilesEqualOiiotool) {
    struct Case {
        // Extra arguments for convert, split at white space below; an empty string adds none and
        // leaves the picture as it is.
        const char *setup;
        int format;
        int mipmaps;
    };
    // The resized case expects the full chain of 64x32, whose widths 64, 32, 16, 8, 4, 2, 1 make 7
    // levels. The alpha ramps run down the picture (j/h) or across it (i/w), so alpha read from
    // the wrong place shows.
    const Case cases[] = {
        {"", Image::IMAGE_FORMAT_RGB8, 1},
        {"-alpha set -channel A -fx j/h", Image::IMAGE_FORMAT_RGBA8, 1},
        {"-resize 64x32! -alpha set -channel A -fx i/w", Image::IMAGE_FORMAT_RGBA8, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        std::string path = tempPath("magick.dds");
        std::vector<std::string> args = {"convert", "rose:"};
        std::istringstream in(c.setup);
        for (std::string word; in >> word;)
            args.push_back(word);
        args.insert(args.end(), {"-define", "dds:compression=none", path});
        tool(args);
        LogRecorder log;
        Image image;
        ASSERT_EQ(ImageFileDDS::load(image, path.c_str()), 1) << log.errors;
        EXPECT_EQ(image.getFormat(), c.format);
        ASSERT_EQ(image.getNumMipmaps(), c.mipmaps);
        expectOiiotool(image, 0, path);
        // Level 5 of the 64x32 file is 2x1 pixels. Reaching it means adding up the sizes of five
        // levels, and it still has two pixels that can be told apart.
        if (c.mipmaps > 1)
            expectOiiotool(image, c.mipmaps - 2, path);
        std::remove(path.c_str());
    }
}

// Without a codec the blocks are compared as stored; our copy of each file must decode in
// oiiotool exactly as the original does.
TEST_F(ImageFileDDSTest, CompressedFilesKeepTheirBlocksAndResaveAsOiiotoolReadsThem) {
    struct Case {
        // Also steers the width check below, which takes a leading 'm' as a file made by convert.
        const char *name;
        std::vector<std::string> command; // the file is appended
        int format;
        int mipmaps;
    };
    std::string png = tempPath("rose.png");
    // PNG32 forces an alpha channel and the ramp i/w varies it from left to right, so the alpha
    // blocks of the formats that have them aren't all alike.
    tool({"convert", "rose:", "-alpha", "set", "-channel", "A", "-fx", "i/w", "PNG32:" + png});
    // The PNG is 70 pixels wide, and its full chain 70, 35, 17, 8, 4, 2, 1 has 7 levels; with
    // -nomips there is one. BC4 and BC5 are expected under the names ATI1 and ATI2.
    const Case cases[] = {
        {"magick_dxt1.dds", {"convert", "rose:", "-resize", "64x32!", "-define", "dds:compression=dxt1"},
         Image::IMAGE_FORMAT_DXT1, 7},
        {"magick_dxt5.dds", {"convert", png, "-define", "dds:compression=dxt5"},
         Image::IMAGE_FORMAT_DXT5, 1},
        {"bc1.dds", {"nvcompress", "-bc1", png}, Image::IMAGE_FORMAT_DXT1, 7},
        {"bc2.dds", {"nvcompress", "-nomips", "-bc2", png}, Image::IMAGE_FORMAT_DXT3, 1},
        {"bc3.dds", {"nvcompress", "-bc3", png}, Image::IMAGE_FORMAT_DXT5, 7},
        {"bc4.dds", {"nvcompress", "-bc4", png}, Image::IMAGE_FORMAT_ATI1, 7},
        {"bc5.dds", {"nvcompress", "-nomips", "-bc5", png}, Image::IMAGE_FORMAT_ATI2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tempPath(c.name);
        std::vector<std::string> args = c.command;
        args.push_back(path);
        tool(args);
        LogRecorder log;
        Image image;
        ASSERT_EQ(ImageFileDDS::load(image, path.c_str()), 1) << log.errors;
        EXPECT_EQ(image.getFormat(), c.format);
        // Of ImageMagick's two files just the one with mipmaps was resized to 64; the others keep
        // the width of 70.
        EXPECT_EQ(image.getWidth(), c.name[0] == 'm' && c.mipmaps > 1 ? 64 : 70);
        EXPECT_EQ(image.getNumMipmaps(), c.mipmaps);
        Bytes bytes = readBytes(path);
        // The file must be the header and the blocks with nothing between or after, so that one
        // memcmp covers all levels. At 70x46 the first DXT1 level is 18 x 12 blocks of 8 bytes,
        // 1728 in all, since partial blocks count as whole ones.
        ASSERT_EQ(bytes.size(), 128 + image.getSize());
        EXPECT_EQ(std::memcmp(bytes.data() + 128, image.getPixels(), image.getSize()), 0);

        std::string ours = tempPath("ours.dds");
        ASSERT_EQ(ImageFileDDS::save(image, ours.c_str()), 1);
        // The same decoder reads both files, so a difference can come only from the header or
        // blocks we wrote. The pictures return in the order asked for: the original first, ours
        // second.
        std::vector<Image> seen = oiiotoolFiles({path, ours});
        expectLevel(seen[1], 0, seen[0]);
        EXPECT_EQ(log.errors, "");
        std::remove(ours.c_str());
        std::remove(path.c_str());
    }
    std::remove(png.c_str());
}

// The order of the PNG names on nvassemble's command line is the face order that the loaded cube
// must show.
TEST_F(ImageFileDDSTest, NvassembleCubeFacesComeBackInOrder) {
    std::vector<std::string> args = {"nvassemble", "-cube"};
    std::vector<std::string> faces;
    for (int i = 0; i < 6; i++) {
        faces.push_back(tempPath("face" + std::to_string(i) + ".png"));
        // Each crop starts 9 pixels further right and 5 further down, the last at 45,25, so the
        // six faces come from different places and a swapped pair would not match. PNG32 keeps
        // them at four channels, the RGBA8 the cube must have.
        tool({"convert", "rose:", "-crop", "8x8+" + std::to_string(i * 9) + "+" + std::to_string(i * 5),
              "+repage", "-alpha", "set", "-define", "png:exclude-chunk=all", "PNG32:" + faces.back()});
        args.push_back(faces.back());
    }
    std::string path = tempPath("cube.dds");
    args.insert(args.end(), {"-o", path});
    tool(args);
    LogRecorder log;
    Image cube;
    ASSERT_EQ(ImageFileDDS::load(cube, path.c_str()), 1) << log.errors;
    ASSERT_EQ(cube.getType(), Image::IMAGE_CUBE);
    ASSERT_EQ(cube.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    // Looks at the first level of each face. The size check comes before the memcmp so that it
    // can't run past either picture.
    for (int i = 0; i < 6; i++) {
        Image face;
        ASSERT_EQ(ImageFilePNG::load(face, faces[size_t(i)].c_str()), 1);
        ASSERT_EQ(face.getSize(), cube.getMipmapSize(0));
        EXPECT_EQ(std::memcmp(cube.getPixels(i, 0), face.getPixels(), face.getSize()), 0) << i;
        std::remove(faces[size_t(i)].c_str());
    }
    std::remove(path.c_str());
}

// Every type and writable format: nvddsinfo reads the header as written, the file loads back
// byte for byte, and oiiotool sees the 8-bit 2D pictures as we do.
TEST_F(ImageFileDDSTest, SavesReadBackAndNvddsinfoReadsTheirHeaders) {
    struct Case {
        int type;
        int format;
        int mipmaps;
        // The header's flags as nvddsinfo prints them: 0x100F for plain pixels and 0x81007 for
        // blocks, plus 0x20000 with more than one level and 0x800000 for a volume. DXT5 with 4
        // levels thus gives 0x000A1007.
        const char *flags;
    };
    const Case cases[] = {
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG8, 4, "0x0002100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB8, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA8, 4, "0x0002100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R16, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG16, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA16, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA16F, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RG32F, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R5G6B5, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA4, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB5A1, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGB10A2, 1, "0x0000100F"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_DXT5, 4, "0x000A1007"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_PVR4, 1, "0x00081007"},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_RGBA8, 3, "0x0082100F"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_RGB8, 2, "0x0002100F"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_ETC1, 1, "0x00081007"},
        {Image::IMAGE_2D_ARRAY, Image::IMAGE_FORMAT_RGBA8, 2, "0x0002100F"},
        {Image::IMAGE_2D_ARRAY, Image::IMAGE_FORMAT_ATI2, 1, "0x00081007"},
    };
    // The 12x8 pictures aren't square, so width and height can't be exchanged unseen; a cube needs
    // square faces and takes 8x8. The volume has 4 slices and the array 3 layers.
    for (const Case &c : cases) {
        Image image;
        int ok = c.type == Image::IMAGE_3D     ? image.create3D(12, 8, 4, c.format, c.mipmaps)
                 : c.type == Image::IMAGE_CUBE ? image.createCube(8, 8, c.format, c.mipmaps)
                 : c.type == Image::IMAGE_2D_ARRAY
                     ? image.create2DArray(12, 8, 3, c.format, c.mipmaps)
                     : image.create2D(12, 8, c.format, c.mipmaps);
        ASSERT_EQ(ok, 1);
        // Set after the image is created, since the names are taken from it.
        SCOPED_TRACE(testing::Message() << image.getTypeName() << " " << image.getFormatName());
        // Any bytes will do, even for the float formats, because they are compared as bytes and
        // never as numbers.
        Bytes data = counting(image.getSize());
        std::memcpy(image.getPixels(), data.data(), data.size());
        std::string path = tempPath("saved.dds");
        LogRecorder log;
        ASSERT_EQ(ImageFileDDS::save(image, path.c_str()), 1);

        std::string info = tool({"nvddsinfo", path});
        EXPECT_NE(info.find(std::string("Flags: ") + c.flags), std::string::npos) << info;
        EXPECT_NE(info.find("Width: " + std::to_string(image.getWidth())), std::string::npos);
        // An image with a single level is written with a count of 0 and without the mipmap flag,
        // not with a count of 1.
        EXPECT_NE(info.find("Mipmap count: " + std::to_string(c.mipmaps > 1 ? c.mipmaps : 0)),
                  std::string::npos);
        // The plain header has no field for a layer count, so an array needs the DX10 extension
        // whatever its format.
        if (c.type == Image::IMAGE_2D_ARRAY) {
            EXPECT_NE(info.find("FourCC: 'DX10'"), std::string::npos);
        }

        Image back;
        ASSERT_EQ(ImageFileDDS::load(back, path.c_str()), 1);
        EXPECT_EQ(back.getType(), c.type);
        EXPECT_EQ(back.getFormat(), c.format);
        EXPECT_EQ(back.getNumLayers(), image.getNumLayers());
        ASSERT_EQ(back.getSize(), image.getSize());
        EXPECT_EQ(std::memcmp(back.getPixels(), data.data(), data.size()), 0);
        // Leans on the order of the format values, which must keep the formats that expectOiiotool
        // can take up to RGBA8.
        if (c.type == Image::IMAGE_2D && c.format <= Image::IMAGE_FORMAT_RGBA8)
            expectOiiotool(image, 0, path);
        EXPECT_EQ(log.errors, "");
        std::remove(path.c_str());
    }
}

// Our RGB10A2 keeps R in the low bits but declares R in the high ones, so other tools see R
// and B exchanged; pinned here as the file format defines it.
TEST_F(ImageFileDDSTest, Rgb10a2ShowsRAndBExchangedInOiiotool) {
    Image image;
    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGB10A2), 1);
    // Gives 0xC00003FF. The file's masks place B in the low ten bits, so another reader must find
    // B full and R zero.
    uint32_t word = 1023u | 0u << 10 | 0u << 20 | 3u << 30; // R full, G and B zero
    for (int i = 0; i < 16; i++)
        std::memcpy(image.getPixels() + 4 * i, &word, 4);
    std::string path = tempPath("rgb10a2.dds");
    ASSERT_EQ(ImageFileDDS::save(image, path.c_str()), 1);
    Image seen = oiiotool(path);
    ASSERT_TRUE(seen.isLoaded());
    // All 16 pixels are the same, so any one would serve.
    Image::Pixel p = seen.get2D(1, 1);
    // Ten bits don't fit an 8-bit PNG, and the tool may write either depth; full scale follows
    // from the format that came back.
    int full = seen.getFormat() >= Image::IMAGE_FORMAT_R16 ? 65535 : 255;
    EXPECT_EQ(p.i[0], 0);
    EXPECT_EQ(p.i[2], full);
    std::remove(path.c_str());
}

// The same image takes one file after another, so each load also has to replace the size, format
// and pixels of the one before.
TEST_F(ImageFileDDSTest, HeaderDefaultsAndMasks) {
    LogRecorder log;
    Image image;
    // Mipmap count 5 without its flag, or with the flag but without the mipmap caps: one level.
    DdsFile plain(16, 16, 8, {0xFF});
    // 512 bytes serve both readings of the file: one 16x16 level takes 256, and the chain of five
    // 256 + 64 + 16 + 4 + 1 = 341. Bytes left over at the end are no error.
    plain.data = counting(16 * 16 * 2);
    plain.words[MIPMAPS] = 5;
    ASSERT_EQ(load(image, plain.bytes()), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    plain.words[FLAGS] |= 0x20000;
    // Only one of the two caps bits so far; the count must still be ignored until 0x400000 joins
    // it.
    plain.words[CAPS] |= 0x8;
    ASSERT_EQ(load(image, plain.bytes()), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    plain.words[CAPS] |= 0x400000;
    ASSERT_EQ(load(image, plain.bytes()), 1);
    EXPECT_EQ(image.getNumMipmaps(), 5);
    // With the flag and the caps, a count of 0 is one level, as a missing flag is.
    plain.words[MIPMAPS] = 0;
    ASSERT_EQ(load(image, plain.bytes()), 1) << log.errors;
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 256),
              Bytes(plain.data.begin(), plain.data.begin() + 256));

    // 24-bit in either byte order.
    DdsFile rgb(2, 1, 24, {0xFF, 0xFF00, 0xFF0000});
    // Two pixels of three bytes, with the row not padded to a multiple of four.
    rgb.data = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(load(image, rgb.bytes()), 1);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    // Red now sits in the third byte of a pixel and blue in the first, so 1, 2, 3 must load as 3,
    // 2, 1 with green left in the middle.
    rgb.words[R_MASK] = 0xFF0000;
    rgb.words[B_MASK] = 0xFF;
    ASSERT_EQ(load(image, rgb.bytes()), 1);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 6), (Bytes{3, 2, 1, 6, 5, 4}));

    // 32-bit without alpha mask: alpha 255.
    DdsFile rgbx(1, 1, 32, {0xFF, 0xFF00, 0xFF0000, 0});
    // The fourth byte, 40, belongs to no mask and must not turn up as alpha.
    rgbx.data = {10, 20, 30, 40};
    ASSERT_EQ(load(image, rgbx.bytes()), 1);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 4), (Bytes{10, 20, 30, 255}));

    // Alpha-only 8-bit loads as R8.
    DdsFile alpha(1, 1, 8, {0, 0, 0, 0xFF});
    alpha.data = {77};
    ASSERT_EQ(load(image, alpha.bytes()), 1);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R8);
    EXPECT_EQ(image.getPixels()[0], 77);

    // RGB10A2 with R in the low bits: R and B exchanged into our layout.
    DdsFile packed(1, 1, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000});
    // Different small values per field make the exchange visible: R 5 and B 7 trade places while G
    // 6 and alpha 2 stay. Files that declare R in the high bits, as ours do, load without this
    // step.
    uint32_t word = 5u | 6u << 10 | 7u << 20 | 2u << 30;
    packed.data.resize(4);
    std::memcpy(packed.data.data(), &word, 4);
    ASSERT_EQ(load(image, packed.bytes()), 1);
    uint32_t loaded;
    std::memcpy(&loaded, image.getPixels(), 4);
    EXPECT_EQ(loaded, 7u | 6u << 10 | 5u << 20 | 2u << 30);

    // DX10 with DXGI 28 and one layer: a 2D RGBA8 image, bytes as stored.
    DdsFile dx10(1, 1, 0, {});
    // Tells the loader to go by the FourCC; the bit count and the masks are all 0 here and
    // describe nothing.
    dx10.words[FORMAT_FLAGS] = 0x4;
    dx10.words[FOURCC] = fourcc("DX10");
    dx10.extension = {28, 3, 0, 1, 0};
    dx10.data = {1, 2, 3, 4};
    ASSERT_EQ(load(image, dx10.bytes()), 1);
    EXPECT_EQ(image.getType(), Image::IMAGE_2D);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(log.errors, "");

    // Volumes through the depth flag and caps2.
    DdsFile volume(2, 2, 8, {0xFF});
    // The flag, the depth and the caps2 bit are set together; 2x2 pixels in 3 slices of R8 make
    // the 12 bytes of data.
    volume.words[FLAGS] |= 0x800000;
    volume.words[DEPTH] = 3;
    volume.words[CAPS2] = 0x200000;
    volume.data = counting(12);
    ASSERT_EQ(load(image, volume.bytes()), 1);
    EXPECT_EQ(image.getType(), Image::IMAGE_3D);
    EXPECT_EQ(image.getDepth(), 3);

    std::string path = tempPath("info.dds");
    writeBytes(path, volume.bytes());
    // The image still holds the volume's pixels from the load above. info() must drop them and
    // leave just the description: sizes and format, but nothing loaded.
    ASSERT_EQ(ImageFileDDS::info(image, path.c_str()), 1);
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.getDepth(), 3);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R8);
    std::remove(path.c_str());
}

TEST_F(ImageFileDDSTest, LoadFromALevelDown) {
    Image image;
    ASSERT_EQ(image.create2D(16, 8, Image::IMAGE_FORMAT_DXT1, 5), 1);
    Bytes data = counting(image.getSize());
    std::memcpy(image.getPixels(), data.data(), data.size());
    std::string path = tempPath("mips.dds");
    ASSERT_EQ(ImageFileDDS::save(image, path.c_str()), 1);
    // The levels take 64, 16, 8, 8 and 8 bytes, as even a 1x1 level fills a whole block. Skipping
    // 2 must therefore give the last 24 of the 104 bytes, from offset 80, as an image whose level
    // 0 is 4x2.
    for (int skip = 0; skip < 5; skip++) {
        SCOPED_TRACE(skip);
        Image part;
        ASSERT_EQ(ImageFileDDS::load(part, path.c_str(), skip), 1);
        EXPECT_EQ(part.getWidth(), image.getWidth(skip));
        EXPECT_EQ(part.getNumMipmaps(), 5 - skip);
        ASSERT_EQ(part.getSize(), image.getSize() - image.getOffset(skip));
        EXPECT_EQ(std::memcmp(part.getPixels(), data.data() + image.getOffset(skip), part.getSize()), 0);
    }
    LogRecorder log;
    Image part;
    // Skipping all five levels would leave none to load.
    EXPECT_EQ(ImageFileDDS::load(part, path.c_str(), 5), 0);
    Image cube;
    ASSERT_EQ(cube.createCube(4, 4, Image::IMAGE_FORMAT_R8, 3), 1);
    ASSERT_EQ(ImageFileDDS::save(cube, path.c_str()), 1);
    // A cube file stores the whole chain of one face before the next face, so the levels from 1
    // down are not one run of bytes, and skipping is refused although the cube has three levels.
    EXPECT_EQ(ImageFileDDS::load(part, path.c_str(), 1), 0);
    std::string message = "ImageFileDDS::load(): can't skip mipmaps in \"" + path + "\" file\n";
    EXPECT_EQ(log.errors, message + message);
    std::remove(path.c_str());
}

TEST_F(ImageFileDDSTest, RefusalsAndTheirMessages) {
    LogRecorder log;
    Image image;
    DdsFile dx10(4, 4, 0, {});
    dx10.words[FORMAT_FLAGS] = 0x4;
    dx10.words[FOURCC] = fourcc("DX10");
    // Dimension 4 must be refused although format 28 is one the loader accepts; the next file
    // returns to dimension 3 and changes the format, so each fails for one reason.
    dx10.extension = {28, 4, 0, 1, 0};
    std::string path = tempPath("sample.dds");
    EXPECT_EQ(load(image, dx10.bytes()), 0);
    dx10.extension = {29, 3, 0, 1, 0};
    EXPECT_EQ(load(image, dx10.bytes()), 0);
    // The blue mask starts at bit 20 instead of 16, which fits neither byte order of 24-bit
    // pixels. The log then lists the format fields to show what was found.
    DdsFile odd(4, 4, 24, {0xFF, 0xFF00, 0xFF00000});
    EXPECT_EQ(load(image, odd.bytes()), 0);
    Bytes wrong = odd.bytes();
    // Byte 3 is the top byte of the magic, hence 0x58534444. The masks are still the refused ones,
    // but the magic is checked first and is the one thing reported.
    wrong[3] = 'X';
    EXPECT_EQ(load(image, wrong), 0);
    // Comparing the whole log pins the order of the messages and that a refusal reports nothing
    // further.
    EXPECT_EQ(log.errors,
              "ImageFileDDS::read_header(): unsupported resource dimension 4 in \"" + path +
                  "\" file\n"
                  "ImageFileDDS::read_header(): unsupported format 29 in \"" + path + "\" file\n"
                  "ImageFileDDS::read_header(): unsupported format in \"" + path + "\" file\n"
                  "dwFlags 64\ndwFourCC 0\ndwRGBBitCount 24\ndwRBitMask 0x000000ff\n"
                  "dwGBitMask 0x0000ff00\ndwBBitMask 0x0ff00000\ndwABitMask 0x00000000\n"
                  "ImageFileDDS::read_header(): wrong magic 0x58534444 in \"" + path + "\" file\n");

    log.clear();
    // Returns which byte of the pixel a mask covers, 3 for 0xFF000000. A mask of 0 means the
    // channel is absent and gives -1 without a message, while one that isn't a whole byte is
    // logged and gives 0.
    EXPECT_EQ(ImageFileDDS::get_offset(0xFF0), 0);
    EXPECT_EQ(ImageFileDDS::get_offset(0), -1);
    EXPECT_EQ(ImageFileDDS::get_offset(0xFF000000), 3);
    EXPECT_EQ(ImageFileDDS::load(image, "/nonexistent/a.dds"), 0);
    EXPECT_EQ(ImageFileDDS::info(image, "/nonexistent/a.dds"), 0);
    Image rgb16;
    ASSERT_EQ(rgb16.create2D(4, 4, Image::IMAGE_FORMAT_RGB16), 1);
    Image array;
    // RGB8 can be saved as a plain 2D picture but not as an array: arrays go through DX10, and
    // DXGI has no 24-bit RGB format.
    ASSERT_EQ(array.create2DArray(4, 4, 2, Image::IMAGE_FORMAT_RGB8), 1);
    Image rgb;
    ASSERT_EQ(rgb.create2D(4, 4, Image::IMAGE_FORMAT_RGB8), 1);
    std::string saved = tempPath("refused.dds");
    EXPECT_EQ(ImageFileDDS::save(rgb16, saved.c_str()), 0);
    EXPECT_EQ(ImageFileDDS::save(array, saved.c_str()), 0);
    EXPECT_EQ(ImageFileDDS::save(rgb, "/nonexistent/a.dds"), 0);
    EXPECT_EQ(log.errors, "ImageFileDDS::get_offset(): unknown mask 0x00000ff0\n"
                          "ImageFileDDS::load(): can't open \"/nonexistent/a.dds\" file\n"
                          "ImageFileDDS::info(): can't open \"/nonexistent/a.dds\" file\n"
                          "ImageFileDDS::save(): can't save RGB16 format into the \"" + saved +
                              "\" file\n"
                          "ImageFileDDS::save(): can't save RGB8 format into the \"" + saved +
                              "\" file\n"
                          "ImageFileDDS::save(): can't create \"/nonexistent/a.dds\" file\n");
    // Neither refused save may leave anything at the path, so the format has to be rejected before
    // data is written.
    EXPECT_TRUE(readBytes(saved).empty());
}

// A header that promises more than the file holds fails before any storage is allocated, so
// huge sizes cost nothing; every truncation and byte flip of small files loads or fails cleanly.
TEST_F(ImageFileDDSTest, ShortAndDamagedFilesFailCleanly) {
    LogRecorder log;
    Image image;
    // 60000 x 60000 x 4 is 14.4 billion bytes, more than 32 bits can count, against 64 bytes of
    // data.
    DdsFile huge(60000, 60000, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000});
    huge.data = counting(64);
    EXPECT_EQ(load(image, huge.bytes()), 0);
    EXPECT_TRUE(log.has("file is shorter than its image")) << log.errors;
    EXPECT_FALSE(image.isLoaded());

    Image small;
    // Three levels of 32, 8 and 4 bytes make a file of 172 bytes. The walk loads the file again
    // for each damage, so the samples have to be small.
    ASSERT_EQ(small.create2D(4, 2, Image::IMAGE_FORMAT_RGBA8, 3), 1);
    std::string path = tempPath("small.dds");
    ASSERT_EQ(ImageFileDDS::save(small, path.c_str()), 1);
    // Must be read now, as the cube is saved to the same path next.
    Bytes sample = readBytes(path);
    Image cube;
    ASSERT_EQ(cube.createCube(2, 2, Image::IMAGE_FORMAT_DXT1, 2), 1);
    ASSERT_EQ(ImageFileDDS::save(cube, path.c_str()), 1);
    Bytes compressed = readBytes(path);
    for (const Bytes &bytes : {sample, compressed})
        walkDamage(bytes, [](Image &image, const Bytes &bytes) { return load(image, bytes); });
    // From level 1 down a damaged header can also leave fewer levels than the caller skips, which
    // a plain load never meets.
    for (size_t skip_from : {size_t(0), size_t(1)})
        walkDamage(sample, [&](Image &image, const Bytes &bytes) {
            return load(image, bytes, int(skip_from));
        });
    std::remove(path.c_str());
}

} // namespace
