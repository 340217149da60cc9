// JPEG files: pixels against djpeg on cjpeg's grey, colour, progressive and restart-marker
// files, from files and memory; saves byte for byte against cjpeg; CMYK and bad sources
// refused; files that end early; every truncation and byte flip of a small file.
#include "image/ImageFileJPEG.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the suite: two reference pictures are made once, and cjpeg() turns either of them
// into a JPEG under a name the test chooses. The pictures are found again by name alone, so
// rosePath() and greyPath() must give the same path on each call.
class ImageFileJPEGTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test, so the tests share the
    // two pictures and must only read them.
    static void SetUpTestSuite() {
        tool({"convert", "rose:", "ppm:" + rosePath()});
        tool({"convert", "rose:", "-colorspace", "gray", "pgm:" + greyPath()});
    }

    static std::string rosePath() { return tempPath("rose.ppm"); }
    static std::string greyPath() { return tempPath("grey.pgm"); }

    // A JPEG that cjpeg makes with the options from the picture.
    static std::string cjpeg(const std::string &name, std::vector<std::string> options,
                             const std::string &input) {
        // The options are taken by value and built into the whole command: {"-quality", "80"}
        // becomes cjpeg -quality 80 -outfile <path> <input>. The input stays last, since cjpeg
        // takes the argument after its switches as the file to read.
        std::string path = tempPath(name);
        options.insert(options.begin(), "cjpeg");
        options.insert(options.end(), {"-outfile", path, input});
        tool(options);
        return path;
    }
};

// The grey flag chooses both the source picture and the format the loader must report, R8 or RGB8.
struct Sample {
    const char *name;
    std::vector<std::string> options;
    bool grey;
};

const Sample SAMPLES[] = {
    {"grey.jpg", {}, true},
    {"colour.jpg", {"-quality", "80"}, false},
    {"progressive.jpg", {"-progressive"}, false},
    {"restart.jpg", {"-restart", "1", "-quality", "95"}, false},
    {"subsampled.jpg", {"-sample", "2x2", "-optimize"}, false},
};

TEST_F(ImageFileJPEGTest, PixelsEqualDjpegFromFileAndMemory) {
    for (const Sample &sample : SAMPLES) {
        SCOPED_TRACE(sample.name);
        std::string path = cjpeg(sample.name, sample.options, sample.grey ? greyPath() : rosePath());
        // djpeg writes PGM for a grey file and PPM for a colour one to its standard output, so one
        // parser serves both kinds.
        Pnm expected = parsePnm(tool({"djpeg", "-pnm", path}));
        // Stays alive for both loads of the sample, so the check for an empty log at the end
        // covers the file and the memory path.
        LogRecorder log;
        Image image;
        ASSERT_EQ(ImageFileJPEG::load(image, path.c_str()), 1);
        EXPECT_EQ(image.getFormat(), sample.grey ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_RGB8);
        EXPECT_EQ(image.getNumMipmaps(), 1);
        expectPixels(image, expected);

        Bytes bytes = readBytes(path);
        // A fresh image, so pixels left by the load from the file can't pass for those decoded
        // from memory.
        Image memory;
        ASSERT_EQ(ImageFileJPEG::load(memory, bytes.data(), bytes.size()), 1);
        expectPixels(memory, expected);
        EXPECT_EQ(log.errors, "");
        std::remove(path.c_str());
    }
}

TEST_F(ImageFileJPEGTest, SaveIsByteIdenticalToCjpeg) {
    struct Case {
        float quality;
        const char *cjpeg_quality;
        bool grey;
    };
    // 0.9f is stored as about 0.89999998, so a hundred times that, cut to a whole number, is 89
    // and not 90. The last two rows pin the limits: 0 is raised to 1, and 7.0 is lowered to 100.
    // At quality 1 the scaled quantization steps pass 255, so the reference needs -baseline, which
    // holds them to 8 bits.
    const Case cases[] = {{0.9f, "89", false}, {0.9f, "89", true}, {0.5f, "50", false},
                          {1.0f, "100", false}, {0.0f, "1", false}, {7.0f, "100", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << (c.grey ? " grey" : " colour"));
        std::string input = c.grey ? greyPath() : rosePath();
        // The picture goes in through our own loader, so the two encoders see the same pixels.
        std::string reference = cjpeg("reference.jpg", {"-quality", c.cjpeg_quality, "-baseline"}, input);
        Image image;
        Bytes input_bytes = readBytes(input);
        Pnm pnm = parsePnm(std::string(input_bytes.begin(), input_bytes.end()));
        ASSERT_EQ(image.create2D(pnm.width, pnm.height,
                                 c.grey ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_RGB8), 1);
        // A plain copy works only while the image keeps its rows unpadded and its channels in PNM
        // order; the colour picture is 70 x 46 x 3 = 9660 bytes.
        std::memcpy(image.getPixels(), pnm.data.data(), pnm.data.size());
        std::string path = tempPath("ours.jpg");
        ASSERT_EQ(ImageFileJPEG::save(image, path.c_str(), c.quality), 1);
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print both files byte by byte.
        EXPECT_TRUE(readBytes(path) == readBytes(reference));
        std::remove(path.c_str());
        std::remove(reference.c_str());
    }
}

TEST_F(ImageFileJPEGTest, CmykIsRefusedWithOneMessage) {
    std::string path = tempPath("cmyk.jpg");
    tool({"convert", "rose:", "-colorspace", "cmyk", path});
    LogRecorder log;
    Image image;
    EXPECT_EQ(ImageFileJPEG::load(image, path.c_str()), 0);
    // Equality, not a search: the refusal must not be followed by a second, general "can't load"
    // line.
    EXPECT_EQ(log.errors, "ImageFileJPEG::load(): unsupported format in \"" + path + "\" file\n");
    EXPECT_FALSE(image.isLoaded());
    log.clear();
    Bytes bytes = readBytes(path);
    EXPECT_EQ(ImageFileJPEG::load(image, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(log.errors, "ImageFileJPEG::load(): unsupported format\n");
    std::remove(path.c_str());
}

TEST_F(ImageFileJPEGTest, EarlyEndLoadsWithWarningAndEmptyInputFails) {
    std::string path = cjpeg("early.jpg", {}, rosePath());
    Bytes bytes = readBytes(path);
    // Half the file still holds the headers, so the size is known and decoding can start; the
    // missing rest is a warning, and load() returns 1.
    bytes.resize(bytes.size() / 2);
    writeBytes(path, bytes);
    LogRecorder log;
    Image image;
    EXPECT_EQ(ImageFileJPEG::load(image, path.c_str()), 1);
    EXPECT_TRUE(log.has("ImageFileJPEG::output_message(): Premature end of JPEG file\n")) << log.errors;
    EXPECT_EQ(image.getWidth(), 70);

    writeBytes(path, {});
    log.clear();
    // The image still holds the picture from the load above, so the isLoaded() check below shows
    // that a failed load clears it.
    EXPECT_EQ(ImageFileJPEG::load(image, path.c_str()), 0);
    EXPECT_EQ(log.errors, "ImageFileJPEG::output_message(): Empty input file\n"
                          "ImageFileJPEG::load(): can't load \"" + path + "\" file\n");
    EXPECT_FALSE(image.isLoaded());
    std::remove(path.c_str());
}

TEST_F(ImageFileJPEGTest, RefusalsAndTheirMessages) {
    LogRecorder log;
    Image image;
    // A start-of-image marker followed directly by end-of-image. Three bytes are refused as a
    // source by length alone; all four pass that check and fail in decoding, as there is no
    // picture between the markers.
    const unsigned char four[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(ImageFileJPEG::load(image, four, 3), 0);
    EXPECT_EQ(ImageFileJPEG::load(image, nullptr, 100), 0);
    EXPECT_EQ(log.errors, "ImageFileJPEG::load(): wrong source\nImageFileJPEG::load(): wrong source\n");
    log.clear();
    EXPECT_EQ(ImageFileJPEG::load(image, four, 4), 0);
    EXPECT_TRUE(log.has("ImageFileJPEG::load(): can't load image\n")) << log.errors;
    log.clear();
    EXPECT_EQ(ImageFileJPEG::load(image, "/nonexistent/a.jpg"), 0);
    EXPECT_EQ(log.errors, "ImageFileJPEG::load(): can't open \"/nonexistent/a.jpg\" file\n");

    // Each image can be refused for one reason only: the volume has a format that save() takes but
    // the wrong type, the RGBA image has the right type but the wrong format, and the RGB image is
    // fine but its directory doesn't exist.
    Image volume;
    ASSERT_EQ(volume.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGB8), 1);
    Image rgba;
    ASSERT_EQ(rgba.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8), 1);
    Image rgb;
    ASSERT_EQ(rgb.create2D(4, 4, Image::IMAGE_FORMAT_RGB8), 1);
    std::string path = tempPath("refused.jpg");
    log.clear();
    EXPECT_EQ(ImageFileJPEG::save(volume, path.c_str(), 0.9f), 0);
    EXPECT_EQ(ImageFileJPEG::save(rgba, path.c_str(), 0.9f), 0);
    EXPECT_EQ(ImageFileJPEG::save(rgb, "/nonexistent/a.jpg", 0.9f), 0);
    EXPECT_EQ(log.errors, "ImageFileJPEG::save(): bad image type 3D\n"
                          "ImageFileJPEG::save(): can't save RGBA8 format into the \"" + path +
                              "\" file\n"
                          "ImageFileJPEG::save(): can't create \"/nonexistent/a.jpg\" file\n");
    // The first two refusals must come before the output file gets any data.
    EXPECT_TRUE(readBytes(path).empty());
}

TEST_F(ImageFileJPEGTest, DamagedFilesLoadOrFailCleanly) {
    std::string path = tempPath("small.jpg");
    // 9 x 7 is no multiple of the 8 x 8 block, so decoding also has to cut off the parts of blocks
    // beyond the right and bottom edges.
    tool({"convert", "-size", "9x7", "gradient:red-blue", "-quality", "75", path});
    std::string progressive = tempPath("small_progressive.jpg");
    tool({"cjpeg", "-progressive", "-restart", "1", "-outfile", progressive, rosePath()});
    for (const std::string &sample : {path, progressive}) {
        // The lambda picks the memory form of the overloaded load() and gives it the two-argument
        // shape that walkDamage() calls.
        walkDamage(readBytes(sample), [](Image &image, const Bytes &bytes) {
            return ImageFileJPEG::load(image, bytes.data(), bytes.size());
        });
        std::remove(sample.c_str());
    }
}

} // namespace
