// PSD files: ImageMagick's raw and RLE files of grey, RGB and RGBA pictures, 8 and 16 bits,
// against ImageMagick's decoding of their merged picture; our saves read back by ImageMagick;
// multichannel files built by hand; refusals; damaged files.
#include "image/ImageFilePSD.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A header, three sections of the given lengths (filled with 0x55), the compression word and
// what follows it.
Bytes psd(int channels, unsigned height, unsigned width, int depth, int mode, int compression,
          const Bytes &rest, unsigned section = 0) {
    // The header takes 26 bytes, with the channel count at 12, height before width, depth at 22
    // and mode at 24. Three empty sections add 12 bytes and the compression word 2, so the picture
    // starts at byte 40, a number the tests below rely on.
    Bytes bytes = {'8', 'B', 'P', 'S'};
    put16(bytes, 1);
    bytes.insert(bytes.end(), 6, 0);
    put16(bytes, unsigned(channels));
    put32(bytes, height);
    put32(bytes, width);
    put16(bytes, unsigned(depth));
    put16(bytes, unsigned(mode));
    // Each section is its length followed by that many filler bytes. A loader that skips the wrong
    // distance lands in the filler or in a length field and reads the wrong compression word.
    for (int i = 0; i < 3; i++) {
        put32(bytes, section);
        bytes.insert(bytes.end(), section, 0x55);
    }
    put16(bytes, unsigned(compression));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// The merged picture as stored: ImageMagick would otherwise take its colours as blended over
// white where alpha is below 1 and undo that.
const std::vector<std::string> UNBLENDED = {"-define", "psd:alpha-unblend=off"};

// Has the shape walkDamage() calls, so the damage test passes it directly.
int loadPsdBytes(Image &image, const Bytes &bytes) {
    return loadFileBytes(ImageFilePSD::load, "bytes.psd", image, bytes);
}

TEST(ImageFilePSD, MagickFilesLoadAsMagickDecodes) {
    struct Case {
        const char *setup;
        int format;
    };
    // RLE appears with 8 bits only, because the loader refuses it for 16-bit files, as the
    // refusals below show.
    const Case cases[] = {
        {"-compress None", Image::IMAGE_FORMAT_RGB8},
        {"-compress RLE", Image::IMAGE_FORMAT_RGB8},
        {"-colorspace gray -compress None", Image::IMAGE_FORMAT_R8},
        {"-colorspace gray -compress RLE", Image::IMAGE_FORMAT_R8},
        {"-alpha set -channel A -fx i/w +channel -compress None", Image::IMAGE_FORMAT_RGBA8},
        {"-alpha set -channel A -fx i/w +channel -compress RLE", Image::IMAGE_FORMAT_RGBA8},
        {"-depth 16 -compress None", Image::IMAGE_FORMAT_RGB16},
        {"-colorspace gray -depth 16 -compress None", Image::IMAGE_FORMAT_R16},
        {"-alpha set -channel A -fx j/h +channel -depth 16 -compress None",
         Image::IMAGE_FORMAT_RGBA16},
    };
    std::string path = tempPath("magick.psd");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        std::vector<std::string> args = {"convert", "rose:"};
        std::istringstream in(c.setup);
        for (std::string word; in >> word;)
            args.push_back(word);
        args.push_back(path);
        tool(args);
        LogRecorder log;
        Image image;
        ASSERT_EQ(image.load(path.c_str()), 1) << log.errors;
        ASSERT_EQ(image.getFormat(), c.format);
        // Bytes per pixel over bytes per sample: RGB16 has 6 / 2 = 3.
        int channels = image.getPixelSize() / (image.isUShortFormat() ? 2 : 1);
        // "[0]" takes the first picture ImageMagick finds in the file, the merged one. Its
        // decoding is cut to the channels our image has, so that both sides have the same layout.
        expectPixels(image, firstChannels(magickDecode(path + "[0]", UNBLENDED), channels));
    }
    std::remove(path.c_str());
}

/* Our files read back unchanged, and in ImageMagick as the image: a fourth channel of an RGB
 * file without layers is an extra channel to ImageMagick (as to Photoshop), not transparency,
 * so ImageMagick shows the colour channels.
 */
TEST(ImageFilePSD, SavesReadBackInMagick) {
    std::string png = tempPath("rose.png"), path = tempPath("saved.psd");
    // The source is RGBA with alpha rising down the rows; each format in the loop is converted
    // from it, so the alpha formats get a channel that varies.
    tool({"convert", "rose:", "-alpha", "set", "-channel", "A", "-fx", "j/h", "PNG32:" + png});
    for (int format :
         {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8,
          Image::IMAGE_FORMAT_R16, Image::IMAGE_FORMAT_RGB16, Image::IMAGE_FORMAT_RGBA16}) {
        SCOPED_TRACE(format);
        Image image;
        ASSERT_EQ(image.load(png.c_str()), 1);
        ASSERT_EQ(image.convertToFormat(format), 1);
        LogRecorder log;
        ASSERT_EQ(image.save(path.c_str()), 1) << log.errors;
        Bytes bytes = readBytes(path);
        // 40 bytes come before the pixels, so this size also shows that the planes are saved
        // uncompressed.
        ASSERT_EQ(bytes.size(), 40 + image.getSize());
        int channels = image.getPixelSize() / (image.isUShortFormat() ? 2 : 1);
        // Byte 25 is the low half of the mode: 1 for grey, 3 for RGB.
        EXPECT_EQ(bytes[25], channels < 3 ? 1 : 3);
        // The conversion works on a copy, as the image itself is still compared with the reloaded
        // file below.
        Image shown = image;
        // Subtracting 1 relies on the enum placing RGB8 directly before RGBA8 and RGB16 directly
        // before RGBA16.
        if (channels == 4) {
            ASSERT_EQ(shown.convertToFormat(format - 1), 1);
        }
        expectPixels(shown, firstChannels(magickDecode(path + "[0]"), std::min(channels, 3)));
        Image again;
        ASSERT_EQ(again.load(path.c_str()), 1);
        ASSERT_EQ(again.getFormat(), format);
        EXPECT_EQ(std::memcmp(again.getPixels(), image.getPixels(), image.getSize()), 0);
    }
    std::remove(png.c_str());
    std::remove(path.c_str());
}

// Mode 7 with 5 channels: a 3D R8 image of depth 5, from PackBits planes that cross rows and
// skipped sections; saved back as mode 7 with 5 channels.
TEST(ImageFilePSD, MultichannelFilesAreVolumes) {
    Bytes rest(size_t(2 * 5 * 2), 0); // row byte counts, unused
    // The first run covers all 3 pixels of the top row and one of the next, so a plane must be
    // unpacked as a whole and not row by row. Channel 2 unpacks to 20, 20, 20, 20, 3, 4.
    for (int c = 0; c < 5; c++) {
        // 3 x 2 plane: a run of 4 (-3), a -128 that is skipped, two literals (1)
        rest.insert(rest.end(), {0xFD, (unsigned char)(10 * c), 0x80, 0x01, (unsigned char)(c + 1),
                                 (unsigned char)(c + 2)});
    }
    Image image;
    LogRecorder log;
    // psd() takes the height first, so this is 3 wide and 2 high. Each of the three skipped
    // sections holds 3 bytes.
    ASSERT_EQ(loadPsdBytes(image, psd(5, 2, 3, 8, 7, 1, rest, 3)), 1) << log.errors;
    ASSERT_EQ(image.getType(), Image::IMAGE_3D);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R8);
    ASSERT_EQ(image.getDepth(), 5);
    // Each channel becomes one depth slice of 3 x 2 = 6 bytes, and the slices follow one another
    // without gaps.
    for (int c = 0; c < 5; c++)
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(image.getPixels()[c * 6 + i], i < 4 ? 10 * c : c + i - 3) << c << " " << i;

    std::string path = tempPath("volume.psd");
    ASSERT_EQ(ImageFilePSD::save(image, path.c_str()), 1);
    Bytes saved = readBytes(path);
    // Five planes of 6 bytes after the 40 bytes before the pixels: the volume is written
    // uncompressed, although it was loaded from PackBits.
    ASSERT_EQ(saved.size(), 40u + 30u);
    EXPECT_EQ(saved[13], 5);
    EXPECT_EQ(saved[25], 7);
    Image again;
    ASSERT_EQ(ImageFilePSD::load(again, path.c_str()), 1);
    EXPECT_EQ(again.getDepth(), 5);
    EXPECT_EQ(std::memcmp(again.getPixels(), image.getPixels(), image.getSize()), 0);
    std::remove(path.c_str());
}

TEST(ImageFilePSD, RefusalsLeaveTheImageCleared) {
    struct Case {
        const char *what;
        Bytes bytes;
        const char *error; // before " in \"...\" file"
    };
    Bytes wrong = psd(1, 1, 1, 8, 1, 0, {0});
    wrong[0] = '7';
    Bytes version = psd(1, 1, 1, 8, 1, 0, {0});
    // The version is stored high byte first at offsets 4 and 5, so this makes it 2.
    version[5] = 2;
    // The whole file would have 52 bytes. Cut to 40, it keeps the header, the first section, the
    // length of the second and only 2 of its 4 bytes.
    Bytes section = psd(1, 1, 1, 8, 1, 0, {}, 4);
    section.resize(40);
    // The 25 zero bytes are one short of a header and report the end of the file, not a wrong
    // signature, so the length is checked first. The short plane has 11 of 12 bytes. For "huge",
    // the row counts alone would take 3 * 60000 * 2 = 360000 bytes. In PackBits 0xFE repeats a
    // byte 3 times and 0x02 copies 3 bytes, both too many for a plane of 2; the last case unpacks
    // 3 of 16 pixels.
    const Case cases[] = {
        {"signature", wrong, "wrong signature"},
        {"version", version, "wrong version 2"},
        {"depth", psd(1, 1, 1, 1, 1, 0, {0}), "unsupported depth 1"},
        {"mode", psd(4, 1, 1, 8, 4, 0, {0, 0, 0, 0}), "unsupported color mode 4"},
        {"channels", psd(5, 1, 1, 8, 3, 0, Bytes(5, 0)), "unsupported number of channels 5"},
        {"16-bit PackBits", psd(1, 1, 1, 16, 1, 1, {0, 0, 1, 0, 0}),
         "unsupported 16 bits compression"},
        {"header", Bytes(25, 0), "unexpected end of"},
        {"section", section, "unexpected end of"},
        {"short plane", psd(3, 2, 2, 8, 3, 0, Bytes(11, 0)), "unexpected end of"},
        {"huge", psd(3, 60000, 60000, 8, 3, 1, Bytes(1000, 0)), "unexpected end of"},
        {"run past the plane", psd(1, 1, 2, 8, 1, 1, {0, 2, 0xFE, 7}),
         "PackBits run passing the end of a plane"},
        {"literal past the plane", psd(1, 1, 2, 8, 1, 1, {0, 4, 0x02, 1, 2, 3}),
         "PackBits run passing the end of a plane"},
        {"runs end early", psd(1, 4, 4, 8, 1, 1, {0, 2, 0, 2, 0, 2, 0, 2, 0xFE, 1}),
         "unexpected end of data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        Image image;
        // Loaded beforehand, so that the isLoaded() check sees the failure clear the image.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(loadPsdBytes(image, c.bytes), 0);
        EXPECT_TRUE(log.has(std::string("ImageFilePSD::load(): ") + c.error)) << log.errors;
        EXPECT_FALSE(image.isLoaded());
    }
}

TEST(ImageFilePSD, SaveRefusals) {
    LogRecorder log;
    Image image;
    ASSERT_TRUE(image.createCube(4, 4, Image::IMAGE_FORMAT_R8));
    EXPECT_EQ(ImageFilePSD::save(image, "a.psd"), 0);
    // A volume is taken as a type, since the R8 one above is saved; here the RGB8 format is what
    // gets refused.
    ASSERT_TRUE(image.create3D(4, 4, 2, Image::IMAGE_FORMAT_RGB8));
    EXPECT_EQ(ImageFilePSD::save(image, "a.psd"), 0);
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R32F));
    EXPECT_EQ(ImageFilePSD::save(image, "a.psd"), 0);
    // This image could be saved, so only the missing directory is left to fail. The log is
    // compared once, after all four saves, which also fixes the order of the messages.
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
    EXPECT_EQ(ImageFilePSD::save(image, "/nonexistent/a.psd"), 0);
    EXPECT_EQ(log.errors, "ImageFilePSD::save(): bad image type Cube\n"
                          "ImageFilePSD::save(): can't save RGB8 format into the \"a.psd\" file\n"
                          "ImageFilePSD::save(): can't save R32F format into the \"a.psd\" file\n"
                          "ImageFilePSD::save(): can't create \"/nonexistent/a.psd\" file\n");
}

TEST(ImageFilePSD, DamagedFilesFailWithAnError) {
    // Two planes of 3 x 2 after 8 bytes of row counts. 0xFB repeats 9 six times and fills the
    // first; the second is made of literal groups of 2, 3 and 1 bytes, so the damage reaches both
    // kinds of run and their length bytes.
    Bytes packed = psd(2, 2, 3, 8, 1, 1,
                       {0, 2, 0, 2, 0, 2, 0, 2, 0xFB, 9, 0x01, 1, 2, 0x02, 3, 4, 5, 0x00, 6});
    // 3 channels of 2 pixels with 2 bytes each make exactly 12 bytes, so any truncation cuts into
    // something the loader needs. The 2-byte sections add lengths that damage can falsify.
    Bytes raw = psd(3, 1, 2, 16, 3, 0, Bytes(12, 0x31), 2);
    for (const Bytes &sample : {packed, raw}) {
        Image image;
        // Shows that the sample is valid before damage, so that failures in the walk come from the
        // damage itself.
        ASSERT_EQ(loadPsdBytes(image, sample), 1);
        walkDamage(sample, loadPsdBytes);
    }
}

} // namespace
