// The script class Image: PNG files saved and loaded by scripts checked with ImageMagick, the
// colour conversions of each format family, integer against filtered fetches, cube and array
// pixels, the image operations, and the script errors and logged refusals.

#include "ScriptFixture.h"

#include "tests/support/Process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The body is the tail of a script main() and must return a value itself. The expected text is
// compared whole, so the newline that ends an error is part of it.
struct ImageCase {
    const char *body;
    const char *expected;
};

class ScriptImage : public ScriptFixture {
protected:
    // main() with `image` made by create2D(width, height, format) before the body.
    std::string runWithImage(const char *create, const std::string &body) {
        // The script's "create literal is left open, so the caller's text begins with the rest of
        // the method name and closes the quote. 2D", 4, 4, IMAGE_FORMAT_RGBA8 becomes
        // image.call("create2D", 4, 4, IMAGE_FORMAT_RGBA8, 1, 1, 1). The trailing ones are written
        // out because a dynamic call gets no default arguments.
        return run(std::string("int main() { int image = new(\"Image\"); image.call(\"create") +
                   create + ", 1, 1, 1); " + body + " }");
    }

    // Each case compiles its own main() with a new image, so pixels written by one case never
    // reach the next. A mismatch does not stop the loop, hence the create text and the body in the
    // message.
    void check(const char *create, const ImageCase *cases, int count) {
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(runWithImage(create, cases[i].body), cases[i].expected)
                << create << ": " << cases[i].body;
        }
    }

    // The names are fixed, so a second run overwrites the files of the first, and two tests must
    // not use the same name.
    std::string path(const char *name) { return (fs::path(::testing::TempDir()) / name).string(); }
};

// Stream buffer iterators keep bytes that formatted input would skip as white space. A file that
// cannot be opened gives an empty vector, which then shows up as a mismatch in the caller's
// comparison.
std::vector<unsigned char> readBytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

// The first argument names the program, so the list must not be empty. A non-zero exit status
// fails the test with the program's output but does not stop it; the output is returned either
// way.
std::string tool(const std::vector<std::string> &args) {
    ProcessResult result = runProgram(args);
    EXPECT_EQ(result.status, 0) << args[0] << ": " << result.output;
    return result.output;
}

// Pixels set by a script, saved as PNG, are the pixels ImageMagick reads from the file.
TEST_F(ScriptImage, SavedPngIsWhatImageMagickReads) {
    std::string png = path("script8.png");
    // The path is spliced into the script between two raw literals and lands inside a script
    // string, so it must hold no double quote. Red varies with x, green with y and alpha falls
    // with x, so swapped axes or channels would change the bytes.
    std::string got = runWithImage("2D\", 3, 2, IMAGE_FORMAT_RGBA8", R"(
        forloop(int y = 0; 2) {
            forloop(int x = 0; 3) image.call("set2D", x, y, vec4(x * 0.5, y, 0.2, 1.0 - x * 0.25));
        }
        return image.call("save", ")" + png + R"(", 0.85);)");
    // An assertion rather than an expectation, as the steps below need the saved file.
    ASSERT_EQ(got, "int: 1");
    EXPECT_EQ(tool({"identify", "-format", "%w %h %z %[channels]", png}), "3 2 8 srgba");
    std::string raw = path("script8.rgba");
    // The raw output has no header: four bytes a pixel, row after row from the top, which the
    // table below follows.
    tool({"convert", png, "-depth", "8", "rgba:" + raw});
    // One line for each row, y = 0 first. Channels are scaled by 255 and truncated: 0.5 is 127.5
    // and gives 127, alpha 0.75 is 191.25 and gives 191, and 0.2 gives 51.
    std::vector<unsigned char> expected = {
        0, 0, 51, 255, 127, 0, 51, 191, 255, 0, 51, 127,
        0, 255, 51, 255, 127, 255, 51, 191, 255, 255, 51, 127,
    };
    EXPECT_EQ(readBytes(raw), expected);
}

// A 16-bit image keeps its 16 bits in the file: 0.5 is 32767, big-endian in ImageMagick's raw.
TEST_F(ScriptImage, SavedSixteenBitPngKeepsItsDepth) {
    std::string png = path("script16.png");
    // The vec4 carries an alpha that RGB16 has no channel for, and 1.5 lies above the range so
    // that clamping is seen in the file too.
    std::string got = runWithImage("2D\", 2, 1, IMAGE_FORMAT_RGB16", R"(
        image.call("set2D", 0, 0, vec4(0.5, 1.0, 0.0, 1.0));
        image.call("set2D", 1, 0, vec4(0.0, 0.25, 1.5, 1.0));
        return image.call("save", ")" + png + R"(", 0.85);)");
    ASSERT_EQ(got, "int: 1");
    // Three channels are expected here, srgb without the a, so the alpha passed to set2D must
    // leave no trace in the file.
    EXPECT_EQ(tool({"identify", "-format", "%w %h %z %[channels]", png}), "2 1 16 srgb");
    std::string raw = path("script16.rgb");
    // The byte order is set explicitly so that the expected bytes are the same on every machine.
    tool({"convert", png, "-depth", "16", "-endian", "MSB", "rgb:" + raw});
    // Six bytes a pixel. In the second pixel 0.25 * 65535 is 16383.75, truncated to 16383 or
    // 0x3fff, and 1.5 is clamped to 0xffff.
    std::vector<unsigned char> expected = {0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0x3f, 0xff, 0xff, 0xff};
    EXPECT_EQ(readBytes(raw), expected);
}

// ImageMagick writes the file; the script reads its pixels back as bytes.
TEST_F(ScriptImage, LoadsThePixelsImageMagickWrote) {
    std::string raw = path("magick.rgba");
    std::string png = path("magick.png");
    {
        // The inner block closes the stream, and so flushes the bytes to disk, before convert
        // opens the file.
        std::ofstream file(raw, std::ios::binary);
        const unsigned char bytes[] = {10, 20, 30, 255, 200, 100, 0, 128, 1, 2, 3, 4, 255, 255, 255, 0};
        file.write(reinterpret_cast<const char *>(bytes), sizeof(bytes));
    }
    // Raw input carries no size or depth, so both are given. The PNG32 prefix makes ImageMagick
    // write 8-bit RGBA whatever the pixels are; without it the encoder could choose a palette or
    // another smaller layout, and the format name checked below could differ.
    tool({"convert", "-size", "2x2", "-depth", "8", "rgba:" + raw, "PNG32:" + png});
    // The image comes from the constructor that takes a file name, so this uses run() and not
    // runWithImage(). Adding 0.5 before ivec4 cuts off the fraction rounds to the nearest byte: a
    // channel that comes back as 9.9999 still prints 10.
    std::string got = run(R"(
        int main() {
            int image = new("Image", ")" + png + R"(");
            string text = image.call("getFormatName") + " " + image.call("getWidth", 0) + "x" +
                image.call("getHeight", 0) + ":";
            forloop(int y = 0; 2) {
                forloop(int x = 0; 2) {
                    vec4 colour = image.call("get2D", x, y);
                    text += " " + string(ivec4(colour * 255.0 + vec4(0.5, 0.5, 0.5, 0.5)));
                }
            }
            return text;
        })");
    // The last pixel is white with alpha 0, which shows that loading keeps the colour of a fully
    // transparent pixel.
    EXPECT_EQ(got, "string: \"RGBA8 2x2: 10 20 30 255 200 100 0 128 1 2 3 4 255 255 255 0\"");
}

// Each family scales, truncates and clamps its own way; the channels a format lacks read as 0,
// its missing alpha as 1.
TEST_F(ScriptImage, ColoursConvertByFormatFamily) {
    // In RGBA8, 0.999 * 255 is 254.745, stored as 254 and read as 254 / 255 = 0.996078. In RGBA16,
    // 0.5 is stored as 32767 and read as 32767 / 65535 = 0.499992. The small green value of RG16F
    // is 2 to the power -24, the smallest half above zero, and must not be flushed to 0. RGBA32F
    // neither scales nor clamps.
    static const struct {
        const char *format;
        const char *colour;
        const char *expected;
    } cases[] = {
        {"RGBA8", "1.2, -0.5, 0.999, 0.5", "vec4: 1 0 0.996078 0.498039"},
        {"R8", "0.5, 1.0, 1.0, 0.2", "vec4: 0.498039 0 0 1"},
        {"RGBA16", "0.5, 1.0, 2.0, -1.0", "vec4: 0.499992 1 1 0"},
        {"RG16F", "-2.0, 0.000000059604645, 1.0, 0.0", "vec4: -2 5.96046e-08 0 1"},
        // Half channels truncate and stop at the largest half, 65504.
        {"RGBA16F", "1.0, 65504.0, 65536.0, 131072.0", "vec4: 1 65504 65504 65504"},
        {"RGBA16F", "0.1, -0.1, 1e9, -1e9", "vec4: 0.0999756 -0.0999756 65504 -65504"},
        {"RGBA32F", "0.1, -7.0, 1e30, 0.0", "vec4: 0.1 -7 1e+30 0"},
    };
    // The pixel is written and read with integer coordinates, so no filtering mixes in its
    // neighbours and the result shows the conversion alone.
    for (const auto &c : cases) {
        std::string create = std::string("2D\", 2, 2, IMAGE_FORMAT_") + c.format;
        std::string body = std::string("image.call(\"set2D\", 1, 1, vec4(") + c.colour +
                           ")); return image.call(\"get2D\", 1, 1);";
        EXPECT_EQ(runWithImage(create.c_str(), body), c.expected) << c.format << " " << c.colour;
    }
}

// The argument types choose the kind of fetch: integers address a pixel and wrap around the size,
// floats run from 0 to 1 between the centres of the first and last pixels and are filtered.
TEST_F(ScriptImage, CoordinatesWrapAndFloatsSampleCornerToCorner) {
    // The image is 4 by 3. Writing x = 4 wraps to x = 0, and (1.0f, 1.0f) is exactly pixel (3, 2).
    // At x = 0.25f the position is 0.25 * 3 = 0.75, so the white pixel 0 weighs a quarter: 63.75
    // of 255, which reads as 64 / 255 = 0.25098.
    static const ImageCase cases[] = {
        // Only x and y: black with alpha 1.
        {"image.call(\"set2D\", 1, 0, 0.0, 0.0, 0.0, 1.0); return image.call(\"get2D\", 1, 0);",
         "vec4: 0 0 0 1"},
        {"image.call(\"set2D\", 4, 1, 1.0, 0.0, 0.0, 1.0); return image.call(\"get2D\", 0, 1);",
         "vec4: 1 0 0 1"},
        {"image.call(\"set2D\", 3, 2, vec4(0.0, 1.0, 0.0, 1.0));"
         "return image.call(\"get2D\", 1.0f, 1.0f) == image.call(\"get2D\", 3, 2);",
         "int: 1"},
        {"image.call(\"set2D\", 0, 0, vec4(0.0, 0.0, 1.0, 1.0));"
         "return image.call(\"get2D\", 0.0f, 0.0f) == image.call(\"get2D\", 0, 0);",
         "int: 1"},
        {"image.call(\"set2D\", 0, 0, vec4(1.0, 1.0, 1.0, 1.0));"
         "return image.call(\"get2D\", 0.25f, 0.0f);",
         "vec4: 0.25098 0.25098 0.25098 0.25098"},
    };
    check("2D\", 4, 3, IMAGE_FORMAT_RGBA8", cases, std::size(cases));
    // With a depth of 2, z = 2 wraps to slice 0. A float z of 0.5 lies midway between the slices,
    // so half of the green and half of the alpha remain, 128 / 255 = 0.501961. Converting to 2D
    // stacks the two slices of height 2, which gives 2x4.
    static const ImageCase volume[] = {
        {"image.call(\"set3D\", 1, 1, 2, vec4(1.0, 0.0, 0.0, 1.0));"
         "return image.call(\"get3D\", 1, 1, 0);",
         "vec4: 1 0 0 1"},
        {"image.call(\"set3D\", 0, 0, 1, 0.0, 1.0, 0.0, 1.0);"
         "return image.call(\"get3D\", 0.0f, 0.0f, 0.5f);",
         "vec4: 0 0.501961 0 0.501961"},
        {"image.call(\"convertToType\", IMAGE_2D);"
         "return image.call(\"getTypeName\") + \" \" + image.call(\"getWidth\", 0) + \"x\" +"
         "image.call(\"getHeight\", 0);",
         "string: \"2D 2x4\""},
    };
    check("3D\", 2, 2, 2, IMAGE_FORMAT_RGBA8", volume, std::size(volume));
}

TEST_F(ScriptImage, CubeFacesAndArrayLayersHoldTheirOwnPixels) {
    // Each face is a single pixel whose red is its number over 5, so the red read back tells which
    // face was hit. A direction selects the face of its largest component, sign included, and need
    // not have unit length: (-1.0, 0.2, 0.1) reads face 1, red 0.2, and (0.0, 0.0, -2.0) reads
    // face 5, red 1. The second case filters inside a face that is still given as an integer.
    static const ImageCase cube[] = {
        {"forloop(int f = 0; 6) image.call(\"setCube\", 0, 0, f, f / 5.0, 0.0, 0.0, 1.0);"
         "return string(image.call(\"getCube\", vec3(-1.0, 0.2, 0.1))) + \" \" +"
         "string(image.call(\"getCube\", vec3(0.0, 0.0, -2.0))) + \" \" +"
         "string(image.call(\"getCube\", 0, 0, 3));",
         "string: \"0.2 0 0 1 1 0 0 1 0.6 0 0 1\""},
        {"image.call(\"setCube\", 0, 0, 2, vec4(0.0, 1.0, 0.0, 1.0));"
         "return image.call(\"getCube\", 0.0f, 0.0f, 2);",
         "vec4: 0 1 0 1"},
    };
    check("Cube\", 1, 1, IMAGE_FORMAT_RGBA8", cube, std::size(cube));
    // Blue is written to layer 1 only and layer 0 must stay zero at the same x and y. The layer
    // remains an integer when x and y are floats, so layers are not blended.
    static const ImageCase layers[] = {
        {"image.call(\"set2DArray\", 1, 0, 1, vec4(0.0, 0.0, 1.0, 1.0));"
         "return string(image.call(\"get2DArray\", 1, 0, 1)) + \" \" +"
         "string(image.call(\"get2DArray\", 1, 0, 0)) + \" \" +"
         "string(image.call(\"get2DArray\", 1.0f, 0.0f, 1));",
         "string: \"0 0 1 1 0 0 0 0 0 0 1 1\""},
        {"image.call(\"set2DArray\", 0, 0, 2, 1.0, 0.0, 0.0, 1.0); return image.call(\"getNumLayers\");",
         "int: 3"},
    };
    check("2DArray\", 2, 1, 3, IMAGE_FORMAT_RGBA8", layers, std::size(layers));
}

// Each case starts from a 4x4 RGBA8 image whose unwritten pixels read as 0. Several bodies join
// two answers into one value, so that one comparison checks both.
TEST_F(ScriptImage, OperationsReshapeAndConvert) {
    // Both flipX and one rotate step take the corner pixel (0, 0) to (3, 0). Going from 8 to 16
    // bits loses nothing, since 51 / 255 and 13107 / 65535 are both 0.2. After resize the width 2
    // plus isLoaded 1 gives 3. The mipmaps of 4x4 are 4, 2 and 1 wide, so 3 levels * 10 + width 1
    // gives 31.
    static const ImageCase cases[] = {
        {"image.call(\"set2D\", 0, 0, vec4(1.0, 0.0, 0.0, 1.0)); image.call(\"flipX\");"
         "return image.call(\"get2D\", 3, 0);",
         "vec4: 1 0 0 1"},
        {"image.call(\"set2D\", 0, 0, vec4(1.0, 0.0, 0.0, 1.0)); image.call(\"rotate\", 1);"
         "return image.call(\"get2D\", 3, 0);",
         "vec4: 1 0 0 1"},
        {"image.call(\"set2D\", 0, 0, vec4(0.2, 0.4, 0.6, 0.8));"
         "image.call(\"convertToFormat\", IMAGE_FORMAT_RGBA16);"
         "return image.call(\"getFormatName\") + \" \" + string(image.call(\"get2D\", 0, 0));",
         "string: \"RGBA16 0.2 0.4 0.6 0.8\""},
        {"image.call(\"resize\", 2, 2); return image.call(\"getWidth\", 0) + image.call(\"isLoaded\");",
         "int: 3"},
        {"image.call(\"createMipmaps\", IMAGE_FILTER_BOX, 1.0);"
         "return image.call(\"getNumMipmaps\") * 10 + image.call(\"getWidth\", 2);",
         "int: 31"},
        {"image.call(\"convertToType\", IMAGE_3D);"
         "return image.call(\"getTypeName\") + \" \" + image.call(\"getDepth\", 0);",
         "string: \"3D 1\""},
        // combine packs into 16 or 32 bits a pixel, decombine unpacks.
        {"image.call(\"combine\", -1); string text = image.call(\"getFormatName\");"
         "image.call(\"decombine\"); return text + \" \" + image.call(\"getFormatName\");",
         "string: \"RGB5A1 RGBA8\""},
        {"image.call(\"combine\", IMAGE_FORMAT_RGBA4); string text = image.call(\"getFormatName\");"
         "return text + \" \" + image.call(\"decombine\") + image.call(\"getFormatName\");",
         "string: \"RGBA4 1RGBA8\""},
        // Refused where nothing is packed: logged, the image unchanged.
        {"return image.call(\"decombine\");",
         "error: Image::decombine(): can't decombine RGBA8 image\n"},
        {"image.call(\"compress\", IMAGE_FORMAT_ETC5); string text = image.call(\"getFormatName\");"
         "image.call(\"decompress\"); return text + \" \" + image.call(\"isCompressedFormat\");",
         "string: \"ETC5 0\""},
        {"int other = new(\"Image\"); other.call(\"create2D\", 2, 3, IMAGE_FORMAT_R8, 1, 1, 1);"
         "image.call(\"copy\", other); int loaded = image.call(\"isLoaded\");"
         "string text = image.call(\"getFormatName\") + image.call(\"getHeight\", 0);"
         "image.call(\"copy\", 0);"
         "return text + loaded + image.call(\"isLoaded\") + image.call(\"getFormatName\");",
         "string: \"R8310RGBA8\""},
        {"image.call(\"set\", 3, 128); image.call(\"swap\", 0, 3); return image.call(\"get2D\", 2, 2);",
         "vec4: 0.501961 0 0 0"},
        {"int other = new(\"Image\"); other.call(\"create2D\", 4, 4, IMAGE_FORMAT_RGBA8, 1, 1, 1);"
         "other.call(\"set2D\", 1, 1, vec4(0.0, 1.0, 0.0, 1.0));"
         "image.call(\"copy\", other, 2, 2, 1, 1, 1, 1); return image.call(\"get2D\", 2, 2);",
         "vec4: 0 1 0 1"},
        {"int other = new(\"Image\"); other.call(\"create2D\", 4, 4, IMAGE_FORMAT_RGBA8, 1, 1, 1);"
         "other.call(\"set\", 1, 255); image.call(\"copy\", other, 0, 1);"
         "return image.call(\"get2D\", 3, 3);",
         "vec4: 1 0 0 0"},
    };
    // In the copy case R8310RGBA8 reads as format R8, height 3, loaded 1, then loaded 0 and format
    // RGBA8 once copy has been given 0. In the swap case channel 3 is filled with 128 and changes
    // places with channel 0, so red reads 128 / 255 = 0.501961. The copy with eight arguments
    // takes the target position first, then the source position, then the size. The last copy
    // takes channel 1 of the other image into channel 0.
    check("2D\", 4, 4, IMAGE_FORMAT_RGBA8", cases, std::size(cases));
}

// Given -1, combine picks the packed format from the image's own: RGB5A1 for RGBA8 in the test
// above, RGB10A2 for RGBA16 here. R8 has no packed counterpart.
TEST_F(ScriptImage, CombineOfEachCombinableFormat) {
    static const ImageCase rgb[] = {
        {"int done = image.call(\"combine\", IMAGE_FORMAT_R5G6B5);"
         "return image.call(\"getFormatName\") + \" \" + done;",
         "string: \"R5G6B5 1\""},
    };
    check("2D\", 4, 4, IMAGE_FORMAT_RGB8", rgb, std::size(rgb));
    // Ten bits leave a visible error: 0.2 becomes 205 of 1023, which unpacks to 13132 of 65535 and
    // prints 0.200381. Decombining goes to RGBA16, not RGBA8, as eight bits could not hold the
    // ten.
    static const ImageCase wide[] = {
        {"image.call(\"set2D\", 0, 0, vec4(0.2, 0.4, 0.6, 1.0)); image.call(\"combine\", -1);"
         "string text = image.call(\"getFormatName\"); image.call(\"decombine\");"
         "return text + \" \" + image.call(\"getFormatName\") + \" \" + image.call(\"get2D\", 0, 0);",
         "string: \"RGB10A2 RGBA16 0.200381 0.399802 0.600183 1\""},
    };
    check("2D\", 4, 4, IMAGE_FORMAT_RGBA16", wide, std::size(wide));
    // The logged error names the image's own format, since -1 asked for none in particular.
    static const ImageCase refused[] = {
        {"return image.call(\"combine\", -1);", "error: Image::combine(): can't combine R8 image\n"},
    };
    check("2D\", 4, 4, IMAGE_FORMAT_R8", refused, std::size(refused));
}

// Coordinates must be all int or all float. A mixture, a double such as 0.5 without the f, a long
// or an object ends the script with the types it was given.
TEST_F(ScriptImage, ScriptErrorsNameTheFormatOrTheCoordinateTypes) {
    // For cube faces and array layers the message lists only the types of x and y, so
    // getCube(0.5f, 0, 0) reports (float,int) although three arguments were passed. The type names
    // are the script's own, down to the class name Image for an object.
    static const ImageCase cases[] = {
        {"return image.call(\"get2D\", 0, 0.5f);",
         "error: Image::get2D(): unknown type of arguments (int,float)\n"},
        {"return image.call(\"get2D\", 0.5, 0.5);",
         "error: Image::get2D(): unknown type of arguments (double,double)\n"},
        {"return image.call(\"get3D\", 0, 0, 0.5f);",
         "error: Image::get3D(): unknown type of arguments (int,int,float)\n"},
        {"return image.call(\"getCube\", 0.5f, 0, 0);",
         "error: Image::getCube(): unknown type of arguments (float,int)\n"},
        {"return image.call(\"get2DArray\", long(0), 0, 0);",
         "error: Image::get2DArray(): unknown type of arguments (long,int)\n"},
        {"return image.call(\"get2D\", image, 0);",
         "error: Image::get2D(): unknown type of arguments (Image,int)\n"},
        {"return image.call(\"copy\", \"name\");",
         "error: Variable::getExternClassObject(): can't convert string to class Image *\n"},
        // Defaults are the compiler's: a dynamic call must give every argument.
        {"return image.call(\"save\", \"never.png\");",
         "error: Machine::do_callcfd(): can't find \"save\" function with 1 arguments\n"},
    };
    check("2D\", 2, 2, IMAGE_FORMAT_RGBA8", cases, std::size(cases));
    // A colour that a packed or compressed format cannot take is a script error.
    EXPECT_EQ(runWithImage("2D\", 4, 4, IMAGE_FORMAT_DXT1",
                           "image.call(\"set2D\", 0, 0, vec4(1.0, 1.0, 1.0, 1.0)); return 0;"),
              "error: Image::vec4_to_pixel(): unknown image format \"DXT1\"\n");
    // Reads and writes of a packed format fail alike, each naming its own conversion. The cube
    // calls are made on a 2D image and still report the format.
    static const ImageCase packed[] = {
        {"return image.call(\"get2D\", 0, 0);",
         "error: Image::pixel_to_vec4(): unknown image format \"R5G6B5\"\n"},
        {"return image.call(\"getCube\", vec3(1.0, 0.0, 0.0));",
         "error: Image::pixel_to_vec4(): unknown image format \"R5G6B5\"\n"},
        {"image.call(\"setCube\", 0, 0, 0, 1.0, 0.0, 0.0, 1.0); return 0;",
         "error: Image::vec4_to_pixel(): unknown image format \"R5G6B5\"\n"},
    };
    check("2D\", 2, 2, IMAGE_FORMAT_R5G6B5", packed, std::size(packed));
}

// The engine refuses what it cannot do and logs it; the script goes on with 0 or a zero pixel.
TEST_F(ScriptImage, RefusalsAreLoggedAndTheScriptGoesOn) {
    // An image made without create or load is a valid object with no pixels, so a fetch is logged
    // and not raised.
    EXPECT_EQ(run("int main() { int image = new(\"Image\"); return image.call(\"get2D\", 0, 0); }"),
              "error: Image::get(): image is not loaded\n");
    // Unlike x and y, a layer number does not wrap: 5 is refused.
    EXPECT_EQ(runWithImage("2D\", 2, 2, IMAGE_FORMAT_RGBA8",
                           "return image.call(\"get2DArray\", 0, 0, 5);"),
              "error: Image::get2DArray(): bad layer 5\n");
    // Faces are numbered 0 to 5, so 6 is the first bad one and is not wrapped to 0.
    EXPECT_EQ(runWithImage("Cube\", 2, 2, IMAGE_FORMAT_RGBA8",
                           "image.call(\"setCube\", 0, 0, 6, vec4(1.0, 1.0, 1.0, 1.0)); return 0;"),
              "error: Image::setCube(): bad face 6\n");
    EXPECT_EQ(run("int main() { int image = new(\"Image\"); return image.call(\"resize\", 2, 2); }"),
              "error: Image::resize(): image is not loaded\n");
    // A script's 0 for a file name names no file.
    EXPECT_EQ(runWithImage("2D\", 2, 2, IMAGE_FORMAT_RGBA8",
                           "return image.call(\"save\", 0, 0.5) + image.call(\"info\", 0) +"
                           "image.call(\"load\", 0);"),
              "error: ImageFile::save(): unknown format of \"\" file\n"
              "ImageFile::load(): unknown format of \"\" file\n");
    // A constructor whose load fails still leaves an object that answers isLoaded; the only error
    // logged is the one from the load.
    EXPECT_EQ(run("int main() { int image = new(\"Image\", 0); return image.call(\"isLoaded\"); }"),
              "error: ImageFile::load(): unknown format of \"\" file\n");
    // The extension decides which loader is used, so an unknown one is refused by name and the
    // file need not exist.
    std::string missing = path("missing.xyz");
    EXPECT_EQ(run("int main() { int image = new(\"Image\"); return image.call(\"load\", \"" +
                  missing + "\"); }"),
              "error: ImageFile::load(): unknown format of \"" + missing + "\" file\n");
    // The last program is still compiled, so its main() is run again to see the value that the
    // logged error hid. The log is cleared once more afterwards because the second run logs the
    // same refusal.
    log.clear();
    Variable ret;
    interpreter.runFunction(ret, "main");
    log.clear();
    EXPECT_EQ(result(ret), "int: 0");
}

} // namespace
