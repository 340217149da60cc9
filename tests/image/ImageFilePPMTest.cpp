// PPM and PGM files: ImageMagick's raw files and pnmtoplainpnm's ASCII ones, 8 and 16 bits,
// against ImageMagick's decoding; scaling of ASCII and not of raw samples, comments, refusals
// and damaged files built by hand.
#include "image/ImageFilePPM.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the loader, which reads files, the form of a function on bytes, so that the tables of
// hand-made files and walkDamage() can both use it.
int loadPpmBytes(Image &image, const Bytes &bytes) {
    return loadFileBytes(ImageFilePPM::load, "bytes.pgm", image, bytes);
}

// A literal passed here becomes a std::string first and so ends at its first zero byte.
Bytes text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

TEST(ImageFilePPM, ToolFilesLoadAsMagickDecodes) {
    // The plain flag has the binary file from convert rewritten as ASCII before it is loaded.
    struct Case {
        const char *name;
        const char *setup;
        bool plain;
        int format;
    };
    const Case cases[] = {
        {"p6.ppm", "", false, Image::IMAGE_FORMAT_RGB8},
        {"p5.pgm", "-colorspace gray", false, Image::IMAGE_FORMAT_R8},
        {"p6_16.ppm", "-depth 16", false, Image::IMAGE_FORMAT_RGB16},
        {"p5_16.pgm", "-colorspace gray -depth 16", false, Image::IMAGE_FORMAT_R16},
        {"p3.ppm", "", true, Image::IMAGE_FORMAT_RGB8},
        {"p2.pgm", "-colorspace gray", true, Image::IMAGE_FORMAT_R8},
        {"p3_16.ppm", "-depth 16", true, Image::IMAGE_FORMAT_RGB16},
        {"p2_16.pgm", "-colorspace gray -depth 16", true, Image::IMAGE_FORMAT_R16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tempPath(c.name);
        std::vector<std::string> args = {"convert", "rose:"};
        std::istringstream in(c.setup);
        for (std::string word; in >> word;)
            args.push_back(word);
        args.push_back(path);
        tool(args);
        // The ASCII text replaces the binary file under the same name, so the loader and
        // ImageMagick below both read the ASCII form.
        if (c.plain) {
            std::string plain = tool({"pnmtoplainpnm", path});
            writeBytes(path, text(plain));
        }
        LogRecorder log;
        Image image;
        // Goes through Image::load() by file name, where the other tests call ImageFilePPM::load()
        // themselves.
        ASSERT_EQ(image.load(path.c_str()), 1) << log.errors;
        ASSERT_EQ(image.getFormat(), c.format);
        expectPixels(image, magickDecode(path));
        std::remove(path.c_str());
    }
}

TEST(ImageFilePPM, ScalingAndComments) {
    struct Case {
        const char *what;
        std::string file;
        int format;
        std::vector<int> samples;
    };
    // Raw samples keep their value whatever the maximum. ASCII samples are stretched to the full
    // range and cut, not rounded: 50 of 100 is 127.5 and gives 127, and 1 of 1000 is 65.535 and
    // gives 65. A maximum above 255 selects 16 bits. One white-space byte ends a raw header, so in
    // the last case the blank after the newline is already a sample, 32.
    const Case cases[] = {
        {"raw maximum 100 unscaled", "P5 2 1 100\n\x32\x64", Image::IMAGE_FORMAT_R8, {50, 100}},
        {"ASCII maximum 100 scaled", "P2 2 1 100\n50 100", Image::IMAGE_FORMAT_R8, {127, 255}},
        {"ASCII maximum 1000", "P2 2 1 1000\n1000 1", Image::IMAGE_FORMAT_R16, {65535, 65}},
        {"raw 16 bits big-endian", "P5 1 1 1000\n\x03\xE8", Image::IMAGE_FORMAT_R16, {1000}},
        {"comments after the magic and between the sizes",
         "P5\n# made by hand\n2 # width\n# more\n1 255\nAB",
         Image::IMAGE_FORMAT_R8,
         {65, 66}},
        {"digits then anything", "P3 1x 1y 255z\n1a 2b 3c", Image::IMAGE_FORMAT_RGB8, {1, 2, 3}},
        {"a blank sample", "P5 1 1 255\n ", Image::IMAGE_FORMAT_R8, {32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        Image image;
        ASSERT_EQ(loadPpmBytes(image, text(c.file)), 1) << log.errors;
        ASSERT_EQ(image.getFormat(), c.format);
        bool wide = c.format == Image::IMAGE_FORMAT_R16;
        for (size_t i = 0; i < c.samples.size(); i++) {
            const unsigned char *p = image.getPixels();
            // The image holds 16-bit samples low byte first, although the file has the high byte
            // first: 1000 is 03 E8 in the file and E8 03 here, read back as 232 | 3 << 8.
            int value = wide ? p[2 * i] | p[2 * i + 1] << 8 : p[i];
            EXPECT_EQ(value, c.samples[i]) << i;
        }
    }
}

TEST(ImageFilePPM, RefusalsLeaveTheImageCleared) {
    struct Case {
        const char *file;
        const char *error; // before " in \"...\" file"
    };
    // A number that can't be read shows as -1 in the message, so "P5" alone reports -1x-1 -1. The
    // short files miss their end narrowly: 11 of 12 bytes, 3 of 4, and 2 of 3 ASCII samples. The
    // 99999 x 99999 file must also end in an ordinary error, although it claims nearly 10^10
    // pixels.
    const Case cases[] = {
        {"P7 1 1 255\n", "wrong header \"P7\""},
        {"", "wrong header \"\""},
        {"P5", "wrong parameters -1x-1 -1"},
        {"P5 4", "wrong parameters 4x-1 -1"},
        {"P5 -2 2 255\n", "wrong parameters -2x2 255"},
        {"P2 1 1 0\n0", "wrong parameters 1x1 0"},
        {"P5 1 1 65536\n\0\0", "unsupported number of colors 65536"},
        {"P6 2 2 255\n01234567890", "unexpected end of"},
        {"P5 2 1 65535\n012", "unexpected end of"},
        {"P2 3 1 255\n1 2", "unexpected end of"},
        {"P2 99999 99999 255\n1 2", "unexpected end of"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        LogRecorder log;
        Image image;
        // The image starts out loaded, so the last check proves that the failing load cleared it.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(loadPpmBytes(image, text(c.file)), 0);
        EXPECT_TRUE(log.has(std::string("ImageFilePPM::load(): ") + c.error)) << log.errors;
        EXPECT_FALSE(image.isLoaded());
    }
}

TEST(ImageFilePPM, DamagedFilesFailWithAnError) {
    for (const char *sample : {"P2\n# grey\n3 2\n1000\n0 1 2\n300 400 1000\n",
                               "P6 2 1 65535\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"}) {
        Image image;
        // The undamaged sample has to load first; otherwise the walk would only repeat one
        // refusal. The second sample needs exactly its 12 bytes: 2 pixels of 3 channels with 2
        // bytes each.
        ASSERT_EQ(loadPpmBytes(image, text(sample)), 1);
        walkDamage(text(sample), loadPpmBytes);
    }
}

} // namespace
