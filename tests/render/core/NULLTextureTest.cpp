// The null back end's textures and render targets: their descriptions and memory (against an
// outside computation of the memory rule for every format, size, type, mipmap chain and sample
// count), the image type and format mapping, the fallback of a missing file, the own textures
// of render targets, their attachments and the viewport they set while enabled.

#include "render/core/NULLTexture.h"
#include "image/Image.h"
#include "render/core/NULLLayer.h"
#include "render/core/NULLTextureRender.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One texture of the memory table: how it is made, and its line for the oracle.
struct TextureMemoryCase {
    // Makes the texture in the object handed in and returns what the create method returned, where
    // 1 means success. A failed create therefore ends the memory test at that case.
    std::function<int(NULLTexture &)> create;
    // The same texture as one line of input for the script, ending in a newline. It also serves as
    // the failure message, so a failing case prints its own description.
    std::string line;
};

// The field order is a contract with the script: format name, width, height, depth, layers,
// mipmaps, flags. An RGBA8 cube of 16 x 16 without samples reads "RGBA8 16 16 1 6 1 0". Sizes that
// a shape does not use are written as 1, not 0.
std::string textureMemoryLine(const char *format, int width, int height, int depth, int layers,
                              int mipmaps, int flags) {
    std::ostringstream line;
    line << format << " " << width << " " << height << " " << depth << " " << layers << " "
         << mipmaps << " " << flags << "\n";
    return line.str();
}

// Builds each case as a pair, the call that makes a texture and the line describing it. The two
// halves are written separately, so a size changed in one must be changed in the other, or the
// expected memory belongs to a different texture.
std::vector<TextureMemoryCase> textureMemoryCases() {
    std::vector<TextureMemoryCase> cases;
    // The last entry sets two sample bits at once, so the table also covers how a combination is
    // counted. The flags go into the line as a plain number, which leaves the script to make the
    // same choice on its own.
    const int sample_flags[] = {0, Texture::MULTISAMPLE_2, Texture::MULTISAMPLE_16,
                                Texture::MULTISAMPLE_4 | Texture::MULTISAMPLE_8};
    // 37 x 13 is no multiple of 4, so formats stored in 4 x 4 blocks, such as DXT1, have to round
    // up: 10 x 4 blocks. 1 x 1 is the smallest texture and still needs a whole block.
    const int sizes[][2] = {{1, 1}, {37, 13}, {256, 128}};
    for (int format = 0; format < Texture::NUM_FORMATS; format++) {
        const char *name = Texture::getFormatName(format);
        for (const int *size : sizes) {
            const int width = size[0], height = size[1];
            for (int flags : sample_flags) {
                // The lambda captures by value because it runs after this function has returned,
                // when the loop variables no longer exist.
                cases.push_back(
                    {[=](NULLTexture &t) { return t.create2D(width, height, format, flags); },
                     textureMemoryLine(name, width, height, 1, 1, 1, flags)});
            }
        }
        cases.push_back({[=](NULLTexture &t) { return t.create3D(5, 7, 3, format, 0); },
                         textureMemoryLine(name, 5, 7, 3, 1, 1, 0)});
        // A cube is given no layer count by its caller; its six faces appear in the line as 6
        // layers with a depth of 1.
        cases.push_back({[=](NULLTexture &t) { return t.createCube(16, 16, format, 0); },
                         textureMemoryLine(name, 16, 16, 1, 6, 1, 0)});
        cases.push_back({[=](NULLTexture &t) { return t.create2DArray(8, 4, 5, format, 0); },
                         textureMemoryLine(name, 8, 4, 1, 5, 1, 0)});
    }
    // Mipmap chains come from images, of every image format: described, never filled.
    struct Shape {
        int type;
        int width, height, depth, layers, mipmaps;
    };
    // Most chains run down to 1 x 1, halving and rounding down: 37 x 13 gives widths 37, 18, 9, 4,
    // 2, 1, which is 6 levels. The array stops early, at 16, 8, 4, so a count taken from the size
    // instead of from the image would show up.
    const Shape shapes[] = {
        {Image::IMAGE_2D, 64, 16, 1, 1, 7},       {Image::IMAGE_2D, 37, 13, 1, 1, 6},
        {Image::IMAGE_3D, 16, 8, 4, 1, 5},        {Image::IMAGE_CUBE, 32, 32, 1, 6, 6},
        {Image::IMAGE_2D_ARRAY, 16, 16, 1, 3, 3},
    };
    for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++) {
        // The two enumerations agree below DXT1. From there on the texture value is one higher, so
        // the image's DXT1 is looked up as its own number plus 1. A format added to only one of
        // them shifts this mapping.
        int texture_format = format < Image::IMAGE_FORMAT_DXT1 ? format : format + 1;
        for (const Shape &s : shapes) {
            // The image is built inside the lambda, so it exists only while its own case runs and
            // the table holds no images.
            auto make = [=](NULLTexture &t) {
                Image image;
                switch (s.type) {
                case Image::IMAGE_2D:
                    image.create2D(s.width, s.height, format, s.mipmaps, 0, 0);
                    break;
                case Image::IMAGE_3D:
                    image.create3D(s.width, s.height, s.depth, format, s.mipmaps, 0, 0);
                    break;
                case Image::IMAGE_CUBE:
                    image.createCube(s.width, s.height, format, s.mipmaps, 0, 0);
                    break;
                // Takes the one shape type left over, IMAGE_2D_ARRAY. A new type in the shapes
                // table needs its own case, or it would be created as an array.
                default:
                    image.create2DArray(s.width, s.height, s.layers, format, s.mipmaps, 0, 0);
                }
                return t.create(image, Texture::MULTISAMPLE_8);
            };
            cases.push_back(
                {make, textureMemoryLine(Texture::getFormatName(texture_format), s.width, s.height,
                                         s.depth, s.layers, s.mipmaps, Texture::MULTISAMPLE_8)});
        }
    }
    return cases;
}

// Sends the whole table to the script in a single run, then reads back one number for each case.
// Nothing but the order ties a number to its case, so both loops must walk the same vector
// unchanged.
TEST(NULLTexture, MemoryFollowsTheRuleForEveryFormatAndShape) {
    std::vector<TextureMemoryCase> cases = textureMemoryCases();
    ProcessOptions options;
    for (const TextureMemoryCase &c : cases)
        options.input += c.line;
    ProcessResult result =
        runProgram({"/usr/bin/python3", std::string(VELORIN_SOURCE_DIR) +
                                            "/tests/render/core/scripts/texture_memory.py"},
                   options);
    // The script's output is the only source of expected values, so nothing can be compared after
    // a failed run; the output is printed to explain the failure.
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream expected(result.output);
    size_t checked = 0;
    for (const TextureMemoryCase &c : cases) {
        unsigned long long memory = 0;
        // Stops at a missing or unreadable number, because once an extraction has failed the
        // stream gives no further values.
        ASSERT_TRUE(expected >> memory) << c.line;
        // A new texture for each case, so that no memory counted for an earlier one can carry
        // over.
        NULLTexture texture;
        ASSERT_EQ(c.create(texture), 1) << c.line;
        EXPECT_EQ(texture.getMemoryUsage(), memory) << c.line;
        checked++;
    }
    // 40 texture formats with 3 sizes x 4 flags + 3 other shapes make 600 cases, and 34 image
    // formats with 5 shapes make 170, so 770 in all. Adding a format, size or shape means changing
    // this sum.
    EXPECT_EQ(checked, size_t(40 * 15 + 34 * 5));
}

struct ImageTypeCase {
    const char *name;
    std::function<void(Image &)> make;
    // A Texture constant, not the Image one, since it is compared with the texture's own type.
    int type;
    int width, height, depth, layers, mipmaps;
};

// An image's type, sizes, chain and layers carry over; its format becomes the texture format
// of the same name, which for the compressed ones is one number higher.
TEST(NULLTexture, ImagesGiveTheirTypeSizesAndFormat) {
    // The 3D and array images leave out the mipmap count and are expected to have 1 level; the 2D
    // and cube images ask for 3 and 5.
    const ImageTypeCase cases[] = {
        {"2D", [](Image &i) { i.create2D(32, 8, Image::IMAGE_FORMAT_DXT1, 3); },
         Texture::TEXTURE_2D, 32, 8, 1, 1, 3},
        {"3D", [](Image &i) { i.create3D(8, 4, 2, Image::IMAGE_FORMAT_DXT1); }, Texture::TEXTURE_3D,
         8, 4, 2, 1, 1},
        {"cube", [](Image &i) { i.createCube(16, 16, Image::IMAGE_FORMAT_DXT1, 5); },
         Texture::TEXTURE_CUBE, 16, 16, 1, 6, 5},
        {"2D array", [](Image &i) { i.create2DArray(4, 4, 7, Image::IMAGE_FORMAT_DXT1); },
         Texture::TEXTURE_2D_ARRAY, 4, 4, 1, 7, 1},
    };
    for (const ImageTypeCase &c : cases) {
        Image image;
        c.make(image);
        NULLTexture texture(image, Texture::FILTER_TRILINEAR);
        EXPECT_EQ(texture.getType(), c.type) << c.name;
        EXPECT_EQ(texture.getFormat(), Texture::FORMAT_DXT1) << c.name;
        EXPECT_STREQ(texture.getFormatName(), "DXT1") << c.name;
        EXPECT_EQ(texture.getWidth(), c.width) << c.name;
        EXPECT_EQ(texture.getHeight(), c.height) << c.name;
        EXPECT_EQ(texture.getDepth(), c.depth) << c.name;
        EXPECT_EQ(texture.getNumLayers(), c.layers) << c.name;
        EXPECT_EQ(texture.getNumMipmaps(), c.mipmaps) << c.name;
        EXPECT_EQ(texture.getFlags(), Texture::FILTER_TRILINEAR) << c.name;
    }
    // Comparing names instead of numbers checks the mapping without repeating its offset: a format
    // shifted by one would give its neighbour's name.
    for (int format = 0; format < Image::NUM_IMAGE_FORMATS; format++) {
        Image image;
        image.create2D(4, 4, format);
        NULLTexture texture(image, 0);
        EXPECT_STREQ(texture.getFormatName(), image.getFormatName());
    }
}

TEST(NULLTexture, AMissingFileBecomesATwoByTwoTexture) {
    LogRecorder log;
    NULLTexture texture;
    // The load reports success although the file does not exist, so a caller cannot tell the
    // fallback from the return value.
    EXPECT_EQ(texture.load((testing::TempDir() + "no_texture.png").c_str(), 0x1000), 1);
    EXPECT_EQ(texture.getType(), Texture::TEXTURE_2D);
    EXPECT_EQ(texture.getFormat(), Texture::FORMAT_RGBA8);
    EXPECT_EQ(texture.getWidth(), 2);
    EXPECT_EQ(texture.getHeight(), 2);
    // 2 x 2 pixels of 4 bytes each.
    EXPECT_EQ(texture.getMemoryUsage(), 16u);
    EXPECT_EQ(texture.getFlags(), 0x1000);

    Image image;
    image.create2D(6, 3, Image::IMAGE_FORMAT_RG16F);
    std::string path = testing::TempDir() + "null_texture.dds";
    // Without this file the next load would yield the 2 x 2 fallback, and the checks after it
    // would fail for the wrong reason.
    ASSERT_TRUE(image.save(path.c_str()));
    NULLTexture loaded(path.c_str(), 0);
    // Both the format and the width differ from the fallback's RGBA8 and 2, so these checks can
    // pass only if the file was really read.
    EXPECT_EQ(loaded.getFormat(), Texture::FORMAT_RG16F);
    EXPECT_EQ(loaded.getWidth(), 6);
}

// No pixels are kept: uploads are accepted, nothing reads back, rows are bottom-up.
TEST(NULLTexture, KeepsNoPixels) {
    NULLTexture texture(4, 4, Texture::FORMAT_RGBA8, 0);
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(texture.setImage(image), 1);
    Image read;
    EXPECT_EQ(texture.getImage(read), 0);
    EXPECT_FALSE(read.isLoaded());
    EXPECT_EQ(texture.isFlipped(), 0);
    texture.setFlags(0x2000);
    texture.setLod(3);
    EXPECT_EQ(texture.getFlags(), 0x2000);
    EXPECT_EQ(texture.getLod(), 3);
    // Clearing drops the memory count to 0 but leaves the width at 1, so code must not take a
    // width of 0 as the sign of an empty texture.
    texture.clear();
    EXPECT_EQ(texture.getMemoryUsage(), 0u);
    EXPECT_EQ(texture.getWidth(), 1);

    LogRecorder log;
    EXPECT_EQ(texture.create2D(0, 4, Texture::FORMAT_RGBA8, 0), 0);
    // The message gives three sizes even for a 2D texture, whose depth stands as 1. The comparison
    // is exact, so a second error or a changed wording fails it.
    EXPECT_EQ(log.errors, "NULLTexture::create2D(): bad texture size 0x4x1\n");
    EXPECT_EQ(texture.getMemoryUsage(), 0u);
    // A negative layer count is refused in the same way as a zero width.
    EXPECT_EQ(texture.create2DArray(4, 4, -2, Texture::FORMAT_RGBA8, 0), 0);
}

TEST(NULLTextureImage, ItsTextureIsANullTextureOfTheImage) {
    Image image;
    image.create2D(8, 2, Image::IMAGE_FORMAT_RGB8);
    NULLTextureImage held(image, Texture::CLAMP_X);
    Texture *texture = held.getTexture();
    ASSERT_NE(dynamic_cast<NULLTexture *>(texture), nullptr);
    EXPECT_EQ(texture->getWidth(), 8);
    EXPECT_EQ(texture->getFlags(), Texture::CLAMP_X);
}

struct OwnTexturesCase {
    const char *name;
    // Both the request for own textures and the formats to choose from, combined as bits.
    int flags;
    const char *color; // format name, "" for none
    const char *depth;
    // The flags expected on each own texture; 0 means that the case does not check them, not that
    // the texture has none.
    int texture_flags;
};

constexpr int TARGET_CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;

TEST(NULLTextureRender, OwnTexturesTakeTheFirstFormatAskedFor) {
    using TR = TextureRender;
    // Asks for both textures, but one is made only if a format is named too. With RGBA16F and
    // RGBA8 and no depth format, the depth texture stays null.
    const int own = TR::OWN_COLOR | TR::OWN_DEPTH;
    // The formats are bits, so the order in which a case writes them has no effect: RGBA16F |
    // RGBA8 still gives RGBA8. The target's own order of preference decides, with R5G6B5 before
    // RGBA32F and D16 before D24.
    const OwnTexturesCase cases[] = {
        {"none asked", TR::COLOR_RGBA8 | TR::DEPTH_24, "", "", 0},
        {"R5G6B5 first", own | TR::COLOR_R5G6B5 | TR::COLOR_RGBA32F | TR::DEPTH_16, "R5G6B5", "D16",
         TARGET_CLAMP | Texture::FILTER_POINT},
        {"RGBA8 over RGBA16F", own | TR::COLOR_RGBA16F | TR::COLOR_RGBA8, "RGBA8", "", 0},
        {"RGB10A2", TR::OWN_COLOR | TR::COLOR_RGB10A2, "RGB10A2", "", 0},
        {"RGBA16", TR::OWN_COLOR | TR::COLOR_RGBA16, "RGBA16", "", 0},
        {"RGBA32F, D24 with stencil", own | TR::COLOR_RGBA32F | TR::DEPTH_24 | TR::DEPTH_STENCIL,
         "RGBA32F", "D24S8", 0},
        {"RG11B10F has no own texture", own | TR::COLOR_RG11B10F | TR::DEPTH_24, "", "D24", 0},
        {"D32F", TR::OWN_DEPTH | TR::DEPTH_32F, "", "D32F", 0},
        {"D32F with stencil", TR::OWN_DEPTH | TR::DEPTH_32F | TR::DEPTH_STENCIL, "", "D32FS8", 0},
        {"D16 before D24", TR::OWN_DEPTH | TR::DEPTH_16 | TR::DEPTH_24, "", "D16", 0},
        {"unclamped, linear", own | TR::COLOR_RGBA8 | TR::NO_CLAMP | TR::LINEAR, "RGBA8", "",
         Texture::FILTER_LINEAR},
        {"linear", own | TR::COLOR_RGBA8 | TR::LINEAR, "RGBA8", "",
         TARGET_CLAMP | Texture::FILTER_LINEAR},
    };
    for (const OwnTexturesCase &c : cases) {
        NULLTextureRender target;
        ASSERT_EQ(target.create2D(64, 32, c.flags), 1);
        Texture *color = target.getColorTexture(0);
        Texture *depth = target.getDepthTexture();
        // The expected name is made a std::string so that the characters are compared, not two
        // pointers. A missing texture counts as an empty name.
        EXPECT_EQ(color ? color->getFormatName() : "", std::string(c.color)) << c.name;
        EXPECT_EQ(depth ? depth->getFormatName() : "", std::string(c.depth)) << c.name;
        if (c.texture_flags && color) {
            EXPECT_EQ(color->getFlags(), c.texture_flags) << c.name;
        }
        if (c.texture_flags && depth) {
            EXPECT_EQ(depth->getFlags(), c.texture_flags) << c.name;
        }
        if (color) {
            EXPECT_EQ(color->getWidth(), 64) << c.name;
            EXPECT_EQ(color->getHeight(), 32) << c.name;
        }
    }
}

// Own textures take the target's type, size, depth and layers.
TEST(NULLTextureRender, OwnTexturesTakeTheTargetsShape) {
    const int flags = TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8;
    NULLTextureRender target;
    // One target is created again and again with different shapes. The own texture is fetched anew
    // after each create, since a pointer from before may no longer be valid.
    target.create3D(8, 4, 2, flags);
    EXPECT_EQ(target.getColorTexture(0)->getType(), Texture::TEXTURE_3D);
    EXPECT_EQ(target.getColorTexture(0)->getDepth(), 2);
    target.createCube(16, 16, flags);
    EXPECT_EQ(target.getNumLayers(), 6);
    EXPECT_EQ(target.getColorTexture(0)->getType(), Texture::TEXTURE_CUBE);
    target.create2DArray(8, 8, 3, flags);
    EXPECT_EQ(target.getColorTexture(0)->getType(), Texture::TEXTURE_2D_ARRAY);
    EXPECT_EQ(target.getColorTexture(0)->getNumLayers(), 3);
    // The last of the three layers, as they count from 0.
    target.setLayer(2);
    EXPECT_EQ(target.getLayer(), 2);
    EXPECT_EQ(target.isCompleted(), 1);
}

TEST(NULLTextureRender, AttachmentsAndTheOwnTextures) {
    NULLTextureRender target;
    target.create2D(32, 32,
                    TextureRender::OWN_COLOR | TextureRender::OWN_DEPTH |
                        TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24);
    // Kept to compare pointers later: the very same textures must come back, not new ones of equal
    // shape.
    Texture *own_color = target.getColorTexture(0);
    Texture *own_depth = target.getDepthTexture();
    NULLTexture other(32, 32, Texture::FORMAT_RGBA16F, 0);
    target.setColorTexture(0, &other);
    target.setColorTexture(3, &other);
    // Slot 3 accepts a texture, slot 4 does not. Setting it has no effect, and reading it gives
    // null.
    target.setColorTexture(4, &other);
    target.setDepthTexture(&other);
    EXPECT_EQ(target.getColorTexture(0), &other);
    EXPECT_EQ(target.getColorTexture(3), &other);
    EXPECT_EQ(target.getColorTexture(4), nullptr);
    EXPECT_EQ(target.getDepthTexture(), &other);
    // Null puts the own textures back in colour 0 and depth, and empties the others.
    target.setColorTexture(0, nullptr);
    target.setColorTexture(3, nullptr);
    target.setDepthTexture(nullptr);
    EXPECT_EQ(target.getColorTexture(0), own_color);
    EXPECT_EQ(target.getColorTexture(3), nullptr);
    EXPECT_EQ(target.getDepthTexture(), own_depth);
    // A lost device takes the own textures, and they are no longer attached.
    target.setColorTexture(1, &other);
    target.destroy();
    EXPECT_EQ(target.getColorTexture(0), nullptr);
    EXPECT_EQ(target.getDepthTexture(), nullptr);
    EXPECT_EQ(target.getColorTexture(1), &other);
    target.clear();
    EXPECT_EQ(target.getColorTexture(1), nullptr);
    EXPECT_EQ(target.getFlags(), 0);
}

struct EnableCase {
    const char *name;
    int flags;
    int attach_width; // 0: nothing attached
    int attach_height;
    int width;
    int height;
    int samples;
};

// While enabled the viewport is the size of colour attachment 0 (or the target's), the samples
// the target's; disabling puts back the ones before.
TEST(NULLTextureRender, EnablingSetsTheViewportUntilDisabled) {
    // The target itself is 64 x 48 in each case, so 256 x 128 can come only from the attachment.
    // Without a sample flag the expected count is 0, not 1.
    const EnableCase cases[] = {
        {"an attachment of 256 x 128", 0, 256, 128, 256, 128, 0},
        {"no attachment", 0, 0, 0, 64, 48, 0},
        {"own colour texture", TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8, 0, 0, 64, 48,
         0},
        {"4 samples", TextureRender::MULTISAMPLE_4, 0, 0, 64, 48, 4},
    };
    for (const EnableCase &c : cases) {
        // Values that no case sets by enabling, with an offset from the origin and 8 samples, so a
        // restore that is skipped or incomplete is noticed.
        NULLLayer::setViewport(5, 6, 1280, 720);
        NULLLayer::setMultisample(8);
        NULLTextureRender target;
        target.create2D(64, 48, c.flags);
        // The texture exists in each case but is attached only when the case gives a width. The
        // size of 1 stands in for 0, which a texture refuses.
        NULLTexture attached(c.attach_width ? c.attach_width : 1,
                             c.attach_height ? c.attach_height : 1, Texture::FORMAT_RGBA8, 0);
        if (c.attach_width)
            target.setColorTexture(0, &attached);
        target.enable();
        EXPECT_EQ(target.isEnabled(), 1) << c.name;
        EXPECT_EQ(std::vector<int>(NULLLayer::getViewport(), NULLLayer::getViewport() + 4),
                  (std::vector<int>{0, 0, c.width, c.height}))
            << c.name;
        EXPECT_EQ(NULLLayer::getMultisample(), c.samples) << c.name;
        target.disable();
        EXPECT_EQ(target.isEnabled(), 0) << c.name;
        EXPECT_EQ(std::vector<int>(NULLLayer::getViewport(), NULLLayer::getViewport() + 4),
                  (std::vector<int>{5, 6, 1280, 720}))
            << c.name;
        EXPECT_EQ(NULLLayer::getMultisample(), 8) << c.name;
        // A second disable has nothing to put back.
        NULLLayer::setViewport(0, 0, 10, 10);
        target.disable();
        // Had the saved viewport been put back a second time, the width would be 1280 again.
        EXPECT_EQ(NULLLayer::getWidth(), 10) << c.name;
    }
    // The viewport and sample count belong to the layer as a whole, not to a target, so they are
    // reset here to keep them from reaching later tests.
    NULLLayer::reset();
}

} // namespace
