// PNG files: every colour type and depth that ImageMagick and pnmtopng write, against
// pngtopam, from files and memory; transparency chunks, interlacing and gamma; saves that
// pngcheck accepts and that read back unchanged; refusals; sizes the data cannot hold; every
// truncation and byte flip of small files.
#include "image/ImageFilePNG.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Ancillary chunks off: ImageMagick would otherwise add gAMA, and the reference tool applies
// no gamma.
const std::string NO_CHUNKS = "png:exclude-chunk=all";

// Builds a convert command without running it. magick("-colors 2", "3", 1) gives convert rose:
// -colors 2, then the defines for no extra chunks, colour type 3 and bit depth 1, and "@" at the
// end; make() later puts the real path there.
std::vector<std::string> magick(const std::string &setup, const std::string &type, int depth,
                                const std::string &prefix = "") {
    std::vector<std::string> args = {"convert", "rose:"};
    // The setup is split at white space, so a single argument in it can't contain a space.
    std::istringstream in(setup);
    for (std::string word; in >> word;)
        args.push_back(word);
    args.insert(args.end(), {"-define", NO_CHUNKS});
    // With an empty type the depth is ignored, and the prefix decides the layout instead: "PNG24:"
    // leads to the last argument "PNG24:@".
    if (!type.empty())
        args.insert(args.end(), {"-define", "png:color-type=" + type, "-define",
                                 "png:bit-depth=" + std::to_string(depth)});
    args.push_back(prefix + "@");
    return args;
}

// One file to make and what loading it must give. The alpha flag says whether the reference
// decoder is asked for an alpha channel, so it has to agree with the channels of the format.
struct PngSample {
    const char *name;
    std::vector<std::string> command; // "@" stands for the output file
    int format;
    bool alpha;
};

const std::string GREY = "-colorspace gray";
// The fx expression makes alpha a ramp across the columns: i/w is 0 at the left edge and 0.5 at
// column 35 of 70. The ramp in ALPHA runs down the rows instead. Alpha that changes from pixel to
// pixel shows up a misplaced channel, which a constant would hide.
const std::string GREY_ALPHA = "-colorspace gray -alpha set -channel A -fx i/w";
const std::string ALPHA = "-alpha set -channel A -fx j/h";

// "@" at the end of an argument stands for the output file, "<name" for one of the suite's
// pictures; pnmtopng makes the transparency and interlaced samples from them.
std::vector<PngSample> pngSamples() {
    // The formats state the loader's rules: greys below 8 bits widen to R8, palettes expand to
    // RGB8, and a transparent colour adds an alpha channel, making RGBA8 or RG8. Other tests pick
    // samples by position, 3 for g8.png and 17 for pti.png, so new entries belong at the end.
    return {
        {"g1.png", magick(GREY, "0", 1), Image::IMAGE_FORMAT_R8, false},
        {"g2.png", magick(GREY, "0", 2), Image::IMAGE_FORMAT_R8, false},
        {"g4.png", magick(GREY, "0", 4), Image::IMAGE_FORMAT_R8, false},
        {"g8.png", magick(GREY, "0", 8), Image::IMAGE_FORMAT_R8, false},
        {"g16.png", magick(GREY, "0", 16), Image::IMAGE_FORMAT_R16, false},
        {"ga8.png", magick(GREY_ALPHA, "4", 8), Image::IMAGE_FORMAT_RG8, true},
        {"ga16.png", magick(GREY_ALPHA, "4", 16), Image::IMAGE_FORMAT_RG16, true},
        {"rgb8.png", magick("", "", 0, "PNG24:"), Image::IMAGE_FORMAT_RGB8, false},
        {"rgb16.png", magick("", "", 0, "PNG48:"), Image::IMAGE_FORMAT_RGB16, false},
        {"rgba8.png", magick(ALPHA, "", 0, "PNG32:"), Image::IMAGE_FORMAT_RGBA8, true},
        {"rgba16.png", magick(ALPHA, "", 0, "PNG64:"), Image::IMAGE_FORMAT_RGBA16, true},
        {"p1.png", magick("-colors 2", "3", 1), Image::IMAGE_FORMAT_RGB8, false},
        {"p2.png", magick("-colors 4", "3", 2), Image::IMAGE_FORMAT_RGB8, false},
        {"p4.png", magick("-colors 16", "3", 4), Image::IMAGE_FORMAT_RGB8, false},
        {"p8.png", magick("", "", 0, "PNG8:"), Image::IMAGE_FORMAT_RGB8, false},
        {"ri.png", {"pnmtopng", "-interlace", "<rose"}, Image::IMAGE_FORMAT_RGB8, false},
        {"pt.png", {"pnmtopng", "-transparent", "=rgb:33/33/2d", "<q16"},
         Image::IMAGE_FORMAT_RGBA8, true},
        {"pti.png", {"pnmtopng", "-interlace", "-transparent", "=rgb:33/33/2d", "<q16"},
         Image::IMAGE_FORMAT_RGBA8, true},
        {"rgbt.png", {"pnmtopng", "-transparent", "=rgb:33/33/2d", "<rose"},
         Image::IMAGE_FORMAT_RGBA8, true},
        {"gt.png", {"pnmtopng", "-transparent", "=rgb:80/80/80", "<grey"},
         Image::IMAGE_FORMAT_RG8, true},
    };
}

// Fixture that pairs two steps: make() writes a sample's file, and reference() has pngtopam decode
// that same file, so the loader is compared with another decoder rather than with the picture the
// file came from.
class ImageFilePNGTest : public testing::Test {
protected:
    // Makes the three pictures once for the suite. Their names are the ones that follow "<" in the
    // sample commands and must change together with them.
    static void SetUpTestSuite() {
        tool({"convert", "rose:", "ppm:" + input("rose")});
        tool({"convert", "rose:", "-colorspace", "gray", "pgm:" + input("grey")});
        // 16 colours, the first of which (pixel 0, 0) is 0x33332d.
        tool({"convert", "rose:", "-colors", "16", "ppm:" + input("q16")});
    }

    static std::string input(const std::string &name) { return tempPath(name + ".pnm"); }

    // Runs the sample's command; pnmtopng writes to its standard output.
    static std::string make(const PngSample &sample) {
        std::string path = tempPath(sample.name);
        std::vector<std::string> args;
        // Each argument is copied before its placeholder is filled in, which leaves the sample's
        // command untouched. No argument may be empty, because back() needs a last character.
        for (std::string arg : sample.command) {
            // "<rose" becomes the path of the rose picture, and "PNG24:@" becomes "PNG24:"
            // followed by the output path. An argument that starts with "<" isn't examined for
            // "@".
            if (arg[0] == '<')
                arg = input(arg.substr(1));
            else if (arg.back() == '@')
                arg = arg.substr(0, arg.size() - 1) + path;
            args.push_back(arg);
        }
        std::string output = tool(args);
        // The output string is copied by its iterators and not as a C string, so zero bytes inside
        // the PNG don't end it early. convert has already written its own file by this point.
        if (args[0] == "pnmtopng")
            writeBytes(path, Bytes(output.begin(), output.end()));
        return path;
    }

    // pngtopam's picture, widened to 8 bits where the file has fewer.
    static Pnm reference(const std::string &path, bool alpha) {
        std::vector<std::string> args = {"pngtopam"};
        if (alpha)
            args.push_back("-alphapam");
        args.push_back(path);
        Pnm pnm = parsePnm(tool(args));
        // Multiplying before dividing keeps the result exact, as 255 is a multiple of 1, 3 and 15:
        // with 4 bits, 7 becomes 7 * 255 / 15 = 119, and with 2 bits, 2 becomes 170. Samples of 16
        // bits have a maximum of 65535 and are left alone.
        if (pnm.maxval < 255) {
            for (unsigned char &c : pnm.data)
                c = (unsigned char)(c * 255 / pnm.maxval);
            pnm.maxval = 255;
        }
        return pnm;
    }
};

TEST_F(ImageFilePNGTest, EveryTypeAndDepthEqualsPngtopam) {
    for (const PngSample &sample : pngSamples()) {
        SCOPED_TRACE(sample.name);
        std::string path = make(sample);
        Pnm expected = reference(path, sample.alpha);
        LogRecorder log;
        Image image;
        ASSERT_EQ(ImageFilePNG::load(image, path.c_str()), 1) << log.errors;
        EXPECT_EQ(image.getFormat(), sample.format);
        expectPixels(image, expected);
        Bytes bytes = readBytes(path);
        // Decoded into a second image, so the result from the file can't stand in for a memory
        // load that stores nothing.
        Image memory;
        ASSERT_EQ(ImageFilePNG::load(memory, bytes.data(), bytes.size()), 1);
        expectPixels(memory, expected);
        EXPECT_EQ(log.errors, "");
        std::remove(path.c_str());
    }
}

TEST_F(ImageFilePNGTest, SavesPassPngcheckAndReadBack) {
    // Four 8-bit formats and four 16-bit ones. The channel count below relies on the enum giving
    // the 16-bit formats values from R16 up, above the 8-bit ones.
    const int formats[] = {Image::IMAGE_FORMAT_R8,  Image::IMAGE_FORMAT_RG8,
                           Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8,
                           Image::IMAGE_FORMAT_R16, Image::IMAGE_FORMAT_RG16,
                           Image::IMAGE_FORMAT_RGB16, Image::IMAGE_FORMAT_RGBA16};
    for (int format : formats) {
        Image image;
        ASSERT_EQ(image.create2D(13, 7, format), 1);
        SCOPED_TRACE(image.getFormatName());
        size_t size = image.getSize();
        // Neighbouring bytes differ by 37 or 38 modulo 256, so swapped channels or swapped halves
        // of a 16-bit sample change the picture. Byte 6 is 222 + 1 = 223; byte 7 is 259 + 1 = 260,
        // stored as 4.
        for (size_t i = 0; i < size; i++)
            image.getPixels()[i] = (unsigned char)(i * 37 + i / 5);
        std::string path = tempPath("saved.png");
        LogRecorder log;
        ASSERT_EQ(ImageFilePNG::save(image, path.c_str()), 1);
        // Outside tools look at the file before our own loader does: an error that save() and
        // load() share would still read back unchanged.
        tool({"pngcheck", "-q", path});
        // Bytes per pixel over bytes per sample: RGBA16 has 8 / 2 = 4 channels. Two or four
        // channels mean that the last one is alpha, which pngtopam gives only on request.
        int channels = image.getPixelSize() / (format >= Image::IMAGE_FORMAT_R16 ? 2 : 1);
        expectPixels(image, reference(path, channels == 2 || channels == 4));
        Image back;
        ASSERT_EQ(ImageFilePNG::load(back, path.c_str()), 1);
        EXPECT_EQ(back.getFormat(), format);
        EXPECT_EQ(std::memcmp(back.getPixels(), image.getPixels(), size), 0);
        EXPECT_EQ(log.errors, "");
        std::remove(path.c_str());
    }
}

TEST_F(ImageFilePNGTest, GammaChunkCorrectsForScreenGamma) {
    std::string path = tempPath("gamma.png");
    std::string output = tool({"pnmtopng", "-gamma", "1.0", input("grey")});
    writeBytes(path, Bytes(output.begin(), output.end()));
    // pngtopam applies no gamma, so these are the samples as stored, and the loop below applies
    // the correction to them.
    Pnm plain = reference(path, false);
    Image image;
    ASSERT_EQ(ImageFilePNG::load(image, path.c_str()), 1);
    // Must hold before the loop, which matches one byte of the image to one byte of the reference.
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R8);
    for (size_t i = 0; i < plain.data.size(); i++) {
        // A file gamma of 1.0 and a screen gamma of 2.2 give the exponent 1 / (1.0 * 2.2). A
        // stored 64 should load as about 136. The tolerance of 1 leaves room for rounding.
        double expected = 255.0 * std::pow(plain.data[i] / 255.0, 1.0 / 2.2);
        ASSERT_NEAR(image.getPixels()[i], expected, 1.0) << i;
    }
    std::remove(path.c_str());
}

TEST_F(ImageFilePNGTest, RefusalsAndTheirMessages) {
    // Sample 3 is g8.png, a plain 8-bit grey file.
    std::string path = make(pngSamples()[3]);
    Bytes bytes = readBytes(path);
    LogRecorder log;
    Image image;
    // A PNG signature has 8 bytes. With 7 the source is refused outright; with 8, further down,
    // the signature is accepted and the data then ends before the first chunk.
    EXPECT_EQ(ImageFilePNG::load(image, bytes.data(), 7), 0);
    EXPECT_EQ(ImageFilePNG::load(image, nullptr, 100), 0);
    EXPECT_EQ(log.errors, "ImageFilePNG::load(): wrong source\nImageFilePNG::load(): wrong source\n");
    log.clear();
    EXPECT_EQ(ImageFilePNG::load(image, bytes.data(), 8), 0);
    EXPECT_EQ(log.errors, "ImageFilePNG::error(): data ends early\nImageFilePNG::load(): can't load image\n");
    log.clear();
    // Ten bytes, long enough to pass the length check, so the signature is what refuses them.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    EXPECT_EQ(ImageFilePNG::load(image, jpeg.data(), jpeg.size()), 0);
    EXPECT_EQ(log.errors, "ImageFilePNG::load(): wrong signature\n");
    std::string jpeg_path = tempPath("not.png");
    writeBytes(jpeg_path, jpeg);
    log.clear();
    EXPECT_EQ(ImageFilePNG::load(image, jpeg_path.c_str()), 0);
    EXPECT_EQ(ImageFilePNG::load(image, "/nonexistent/a.png"), 0);
    EXPECT_EQ(log.errors, "ImageFilePNG::load(): wrong signature in \"" + jpeg_path + "\" file\n"
                          "ImageFilePNG::load(): can't open \"/nonexistent/a.png\" file\n");

    bytes.resize(bytes.size() / 2);
    writeBytes(path, bytes);
    log.clear();
    EXPECT_EQ(ImageFilePNG::load(image, path.c_str()), 0);
    EXPECT_TRUE(log.has("ImageFilePNG::load(): can't load \"" + path + "\" file\n")) << log.errors;
    EXPECT_FALSE(image.isLoaded());

    // The cube has a format that save() takes but the wrong type, the second image has the right
    // type but half-float samples, and the third is fine but goes to a directory that doesn't
    // exist.
    Image cube;
    ASSERT_EQ(cube.createCube(4, 4, Image::IMAGE_FORMAT_RGB8), 1);
    Image half;
    ASSERT_EQ(half.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16F), 1);
    Image rgb;
    ASSERT_EQ(rgb.create2D(4, 4, Image::IMAGE_FORMAT_RGB8), 1);
    // The path still holds the halved file from above. It has to go before the saves, or the check
    // that nothing was written would find its bytes.
    std::remove(path.c_str());
    log.clear();
    EXPECT_EQ(ImageFilePNG::save(cube, path.c_str()), 0);
    EXPECT_EQ(ImageFilePNG::save(half, path.c_str()), 0);
    EXPECT_EQ(ImageFilePNG::save(rgb, "/nonexistent/a.png"), 0);
    EXPECT_EQ(log.errors, "ImageFilePNG::save(): bad image type Cube\n"
                          "ImageFilePNG::save(): can't save RGBA16F format into the \"" + path +
                              "\" file\n"
                          "ImageFilePNG::save(): can't create \"/nonexistent/a.png\" file\n");
    EXPECT_TRUE(readBytes(path).empty());
    std::remove(jpeg_path.c_str());
}

// A file that claims 100000 x 100000 RGBA pixels in a few bytes of data is refused before any
// pixel storage is allocated.
TEST_F(ImageFilePNGTest, SizeTheDataCannotHoldIsRefused) {
    std::string path = tempPath("huge.png");
    // The script computes correct chunk checksums, so the size is what has to stop the load. The
    // pixels would need 100000 rows of 1 + 400000 bytes, about 40 GB, while the data unpacks to
    // 100000 bytes. Doubled backslashes pass through C++ for Python to read, and the path arrives
    // as sys.argv[1].
    tool({"python3", "-c",
          "import struct, sys, zlib\n"
          "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + "
          "struct.pack('>I', zlib.crc32(t + d))\n"
          "ihdr = struct.pack('>IIBBBBB', 100000, 100000, 8, 6, 0, 0, 0)\n"
          "data = zlib.compress(bytes(100000))\n"
          "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', ihdr) + "
          "chunk(b'IDAT', data) + chunk(b'IEND', b''))\n",
          path});
    LogRecorder log;
    Image image;
    EXPECT_EQ(ImageFilePNG::load(image, path.c_str()), 0);
    EXPECT_EQ(log.errors, "ImageFilePNG::error(): image larger than its data\n"
                          "ImageFilePNG::load(): can't load \"" + path + "\" file\n");
    std::remove(path.c_str());
}

TEST_F(ImageFilePNGTest, DamagedFilesLoadOrFailCleanly) {
    std::string grey = tempPath("small16.png");
    tool({"convert", "-size", "5x3", "gradient:", "-define", NO_CHUNKS, "-define",
          "png:color-type=0", "-define", "png:bit-depth=16", grey});
    // Sample 17 is pti.png, which takes the damage through interlacing and transparency; the other
    // file covers 16-bit grey.
    Bytes small = readBytes(make(pngSamples()[17]));
    for (const Bytes &sample : {readBytes(grey), small}) {
        walkDamage(sample, [](Image &image, const Bytes &bytes) {
            return ImageFilePNG::load(image, bytes.data(), bytes.size());
        });
    }
    std::remove(grey.c_str());
}

} // namespace
