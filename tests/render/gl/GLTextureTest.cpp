// OpenGL textures over the recording driver: the storage each texture format and image format
// gets, the uploads and sampler state each creation makes, and unit 0 given back after every
// operation, failures included.

#include "render/gl/GLTexture.h"

#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLTextureImage.h"
#include "tests/render/gl/GLTextureRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using Lines = std::vector<std::string>;

constexpr GLuint FIRST = 0x100; // the first name the driver hands out

// These flags let block data reach the driver unchanged, DXT for the DXT formats and ATI for the
// ATI ones. Without the matching flag IMAGE_CASES expects the blocks to be decompressed into plain
// pixels.
const int DXT = Texture::FORMAT_DXT;
const int ATI = Texture::FORMAT_ATI;
const int SRGB = Texture::FORMAT_SRGB;
const int SIGNED = Texture::FORMAT_SIGNED;

// Runs GLTexture with no real driver: the calls are recorded as text lines, and a test compares
// those lines with the ones that call builds.
class GLTextureRecording : public GLRecording {
protected:
    void SetUp() override {
        GLRecording::SetUp();
        ASSERT_EQ(GLExt::init(), 1);
        GLRecorder::installTextures();
        // Drops whatever was recorded during set-up, so each test starts from an empty list.
        takeCalls();
    }

    // How many recorded calls start with the text.
    static long count(const Lines &calls, const std::string &start) {
        // rfind with position 0 tests the start of the line alone. The text glTexImage therefore
        // counts the 2D, 3D and multisample uploads but not glCompressedTexImage2D, which needs a
        // count of its own.
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string &line) { return line.rfind(start, 0) == 0; });
    }
    // Needs the whole line to be equal, so a single differing argument makes it false.
    static bool has(const Lines &calls, const std::string &line) {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
};

// A case with an error has zeros for all three GL enums, and a case without one has a null error.
struct StorageCase {
    const char *name;
    int format;
    int flags;
    GLenum internal_format, pixel_format, pixel_type; // 0 for a failure
    const char *error;
};

class GLTextureEmptyStorage : public GLTextureRecording,
                              public testing::WithParamInterface<StorageCase> {};

// One body serves successes and refusals: internal_format doubles as the expected result, and a
// refused texture must report 0 for all three enums instead of half-filled values.
TEST_P(GLTextureEmptyStorage, FollowsTheFormatTable) {
    const StorageCase &c = GetParam();
    LogRecorder log;
    GLTexture texture;
    EXPECT_EQ(texture.create2D(4, 4, c.format, c.flags), c.internal_format != 0);
    EXPECT_EQ(texture.getInternalFormat(), c.internal_format);
    EXPECT_EQ(texture.getPixelFormat(), c.pixel_format);
    EXPECT_EQ(texture.getPixelType(), c.pixel_type);
    // The null check comes first because a string can't be built from a null pointer.
    EXPECT_EQ(log.texts("e"), c.error ? Lines{c.error} : Lines{});
}

// The sRGB flag changes RGB8 and RGBA8, but R16 keeps GL_R16 under it. Compressed formats can't
// get empty storage, nor can a signed texture. The values -1 and NUM_FORMATS sit just outside the
// table at either end and must be refused by the range check, not looked up.
const StorageCase EMPTY_CASES[] = {
    {"R8", Texture::FORMAT_R8, 0, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr},
    {"RGB8", Texture::FORMAT_RGB8, 0, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, nullptr},
    {"RGB8_sRGB", Texture::FORMAT_RGB8, Texture::FORMAT_SRGB, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE,
     nullptr},
    {"RGBA8_sRGB", Texture::FORMAT_RGBA8, Texture::FORMAT_SRGB, GL_SRGB8_ALPHA8, GL_RGBA,
     GL_UNSIGNED_BYTE, nullptr},
    {"R16_sRGB", Texture::FORMAT_R16, Texture::FORMAT_SRGB, GL_R16, GL_RED, GL_UNSIGNED_SHORT,
     nullptr},
    {"RGBA16", Texture::FORMAT_RGBA16, 0, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, nullptr},
    {"RG16F", Texture::FORMAT_RG16F, 0, GL_RG16F, GL_RG, GL_HALF_FLOAT, nullptr},
    {"RGB32F", Texture::FORMAT_RGB32F, 0, GL_RGB32F, GL_RGB, GL_FLOAT, nullptr},
    {"R5G6B5", Texture::FORMAT_R5G6B5, 0, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr},
    {"RGBA4", Texture::FORMAT_RGBA4, 0, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, nullptr},
    {"RGB5A1", Texture::FORMAT_RGB5A1, 0, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
     nullptr},
    {"RGB10A2", Texture::FORMAT_RGB10A2, 0, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV,
     nullptr},
    {"RG11B10F", Texture::FORMAT_RG11B10F, 0, GL_R11F_G11F_B10F, GL_RGB,
     GL_UNSIGNED_INT_10F_11F_11F_REV, nullptr},
    {"D16", Texture::FORMAT_D16, 0, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
     nullptr},
    {"D24", Texture::FORMAT_D24, 0, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
     nullptr},
    {"D24S8", Texture::FORMAT_D24S8, 0, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     nullptr},
    {"D32F", Texture::FORMAT_D32F, 0, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr},
    {"D32FS8", Texture::FORMAT_D32FS8, 0, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
     GL_FLOAT_32_UNSIGNED_INT_24_8_REV, nullptr},
    {"DXT1", Texture::FORMAT_DXT1, 0, 0, 0, 0,
     "GLTexture::update_format(): unknown texture format 21\n"},
    {"PVR4", Texture::FORMAT_PVR4, 0, 0, 0, 0,
     "GLTexture::update_format(): unknown texture format 34\n"},
    {"Negative", -1, 0, 0, 0, 0, "GLTexture::update_format(): unknown texture format -1\n"},
    {"PastTheTable", Texture::NUM_FORMATS, 0, 0, 0, 0,
     "GLTexture::update_format(): unknown texture format 40\n"},
    {"Signed", Texture::FORMAT_RGBA8, Texture::FORMAT_SIGNED, 0, 0, 0,
     "GLTexture::update_format(): can't create signed texture\n"},
};

INSTANTIATE_TEST_SUITE_P(Formats, GLTextureEmptyStorage, testing::ValuesIn(EMPTY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// For an image whose blocks are kept, pixel_format and pixel_type are 0, since
// glCompressedTexImage2D takes neither.
struct ImageCase {
    const char *name;
    int image_format;
    int flags;
    int texture_format;
    GLenum internal_format, pixel_format, pixel_type;
};

class GLTextureImageStorage : public GLTextureRecording,
                              public testing::WithParamInterface<ImageCase> {};

TEST_P(GLTextureImageStorage, FollowsTheImageTable) {
    const ImageCase &c = GetParam();
    Image image;
    ASSERT_EQ(image.create2D(8, 8, c.image_format), 1);
    // A copy taken before the upload. Decompressing or converting must happen on the texture's
    // side, so the caller's format is compared with this afterwards.
    Image before(image);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, c.flags), 1);
    EXPECT_EQ(texture.getFormat(), c.texture_format);
    EXPECT_EQ(texture.getInternalFormat(), c.internal_format);
    EXPECT_EQ(texture.getPixelFormat(), c.pixel_format);
    EXPECT_EQ(texture.getPixelType(), c.pixel_type);
    EXPECT_EQ(image.getFormat(), before.getFormat()) << "the caller's image stays as it was";
}

// The texture format tells whether the blocks were kept. DXT5 without flags becomes RGBA8, DXT1
// with the ATI flag alone becomes RGB8 as that flag doesn't cover it, and ETC1 is unpacked even
// with both flags set. Unlike empty storage, an RGBA8 image under the sRGB flag stays GL_RGBA8.
// SIGNED picks the SNORM formats for integer channels and leaves RGBA16F alone.
const ImageCase IMAGE_CASES[] = {
    {"RGBA8_sRGB", Image::IMAGE_FORMAT_RGBA8, SRGB, Texture::FORMAT_RGBA8, GL_RGBA8, GL_RGBA,
     GL_UNSIGNED_BYTE},
    {"R8_Signed", Image::IMAGE_FORMAT_R8, SIGNED, Texture::FORMAT_R8, GL_R8_SNORM, GL_RED, GL_BYTE},
    {"RGB8_Signed", Image::IMAGE_FORMAT_RGB8, SIGNED, Texture::FORMAT_RGB8, GL_RGB8_SNORM, GL_RGB,
     GL_BYTE},
    {"RG16_Signed", Image::IMAGE_FORMAT_RG16, SIGNED, Texture::FORMAT_RG16, GL_RG16_SNORM, GL_RG,
     GL_SHORT},
    {"RGBA16", Image::IMAGE_FORMAT_RGBA16, 0, Texture::FORMAT_RGBA16, GL_RGBA16, GL_RGBA,
     GL_UNSIGNED_SHORT},
    {"RGBA16F_Signed", Image::IMAGE_FORMAT_RGBA16F, SIGNED, Texture::FORMAT_RGBA16F, GL_RGBA16F,
     GL_RGBA, GL_HALF_FLOAT},
    {"RGB10A2", Image::IMAGE_FORMAT_RGB10A2, 0, Texture::FORMAT_RGB10A2, GL_RGB10_A2, GL_RGBA,
     GL_UNSIGNED_INT_2_10_10_10_REV},
    {"DXT5", Image::IMAGE_FORMAT_DXT5, 0, Texture::FORMAT_RGBA8, GL_RGBA8, GL_RGBA,
     GL_UNSIGNED_BYTE},
    {"DXT5_Kept", Image::IMAGE_FORMAT_DXT5, DXT, Texture::FORMAT_DXT5,
     GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {"DXT5_Kept_sRGB", Image::IMAGE_FORMAT_DXT5, DXT | SRGB, Texture::FORMAT_DXT5, 0x8C4F, 0, 0},
    {"DXT1_Kept", Image::IMAGE_FORMAT_DXT1, DXT, Texture::FORMAT_DXT1,
     GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    {"DXT3_Kept_sRGB", Image::IMAGE_FORMAT_DXT3, DXT | SRGB, Texture::FORMAT_DXT3, 0x8C4E, 0, 0},
    {"DXT1_WithATI", Image::IMAGE_FORMAT_DXT1, ATI, Texture::FORMAT_RGB8, GL_RGB8, GL_RGB,
     GL_UNSIGNED_BYTE},
    {"ATI1_Kept", Image::IMAGE_FORMAT_ATI1, ATI, Texture::FORMAT_ATI1, GL_COMPRESSED_RED_RGTC1, 0,
     0},
    {"ATI2_Kept_Signed", Image::IMAGE_FORMAT_ATI2, ATI | SIGNED, Texture::FORMAT_ATI2,
     GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0},
    {"ATI2_Signed", Image::IMAGE_FORMAT_ATI2, SIGNED, Texture::FORMAT_RG8, GL_RG8_SNORM, GL_RG,
     GL_BYTE},
    {"ETC1", Image::IMAGE_FORMAT_ETC1, DXT | ATI, Texture::FORMAT_RGB8, GL_RGB8, GL_RGB,
     GL_UNSIGNED_BYTE},
};

INSTANTIATE_TEST_SUITE_P(Formats, GLTextureImageStorage, testing::ValuesIn(IMAGE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// make fills the image and returns 1 when it worked, so a case can prepare an image in whatever
// state it needs.
struct RefusedCase {
    const char *name;
    std::function<int(Image &)> make;
    int flags;
    const char *error; // the last one logged
};

class GLTextureRefused : public GLTextureRecording,
                         public testing::WithParamInterface<RefusedCase> {};

// Nothing is uploaded from an image that has no pixels, or whose blocks the flags forbid.
TEST_P(GLTextureRefused, UploadsNothing) {
    const RefusedCase &c = GetParam();
    Image image;
    // The image itself must be made without trouble; the refusal under test has to come from the
    // texture.
    ASSERT_EQ(c.make(image), 1);
    LogRecorder log;
    GLTexture texture;
    EXPECT_EQ(texture.create(image, c.flags), 0);
    // An ASSERT, because back on an empty list is undefined.
    ASSERT_FALSE(log.texts("e").empty());
    EXPECT_EQ(log.texts("e").back(), c.error);
    Lines calls = takeCalls();
    // Two prefixes are needed, as the compressed entry points don't start with glTexImage.
    EXPECT_EQ(count(calls, "glTexImage") + count(calls, "glCompressedTexImage"), 0);
}

// The DXT5 image comes with the ATI flag, which doesn't let its blocks through, so it has to be
// decompressed. That fails at 2x2, smaller than one 4x4 block, and the last error is the one from
// Image.
const RefusedCase REFUSED_CASES[] = {
    {"LayoutOnly",
     [](Image &image) { return image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8, 4, 0, 0); }, 0,
     "GLTexture::create(): image is not loaded\n"},
    {"BlocksThatCannotBeDecompressed",
     [](Image &image) { return image.create2D(2, 2, Image::IMAGE_FORMAT_DXT5); }, ATI,
     "Image::decompress(): can't decompress 2x2 image\n"},
};

INSTANTIATE_TEST_SUITE_P(Images, GLTextureRefused, testing::ValuesIn(REFUSED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The texture's type is still 2D although its GL target is the multisample one, hence the 2D in
// the message. glGetTexImage doesn't accept multisample targets, so the call must not be made.
TEST_F(GLTextureRecording, AMultisampledTextureIsNotReadBack) {
    GLTexture texture;
    ASSERT_EQ(texture.create2D(4, 4, Texture::FORMAT_RGBA8, Texture::MULTISAMPLE_4), 1);
    LogRecorder log;
    Image image;
    EXPECT_EQ(texture.getImage(image), 0);
    EXPECT_EQ(log.texts("e"), Lines{"GLTexture::getImage(): unknown texture type 2D\n"});
    EXPECT_EQ(count(takeCalls(), "glGetTexImage"), 0);
}

TEST_F(GLTextureRecording, CompressedImagesUploadTheirBlocksOrTheirPixels) {
    Image image;
    ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_DXT5, 2), 1);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, DXT), 1);
    Lines calls = takeCalls();
    // DXT5 takes 16 bytes for each 4x4 block: 8x8 pixels are four blocks, 64 bytes, and the 4x4
    // level is one block, 16 bytes. The final 1 means that pixels were passed.
    EXPECT_TRUE(has(calls, call("glCompressedTexImage2D", GL_TEXTURE_2D, 0,
                                GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, 8, 64, 1)));
    EXPECT_TRUE(has(calls, call("glCompressedTexImage2D", GL_TEXTURE_2D, 1,
                                GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 16, 1)));
    // The same image without the DXT flag must go up as decompressed RGBA8, with no compressed
    // call left.
    ASSERT_EQ(texture.create(image, 0), 1);
    calls = takeCalls();
    EXPECT_EQ(count(calls, "glCompressedTexImage2D"), 0);
    EXPECT_TRUE(has(calls, call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, GL_RGBA,
                                GL_UNSIGNED_BYTE, 1)));
    // Alignment 1 tells GL that rows follow each other without padding.
    EXPECT_TRUE(has(calls, call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1)));
    // Unit 0 was empty before the operation, so giving it back means binding 0, and that has to be
    // the last call made.
    EXPECT_EQ(calls.back(), call("glBindTexture", GL_TEXTURE_2D, 0)) << "unit 0 given back";
}

// The six faces become six layers of a 2D array. Each level goes up in one glTexImage3D call with
// depth 6, at 8x8 and then 4x4, and the maximum level is 2 - 1 = 1.
TEST_F(GLTextureRecording, ACubeImageAsArrayKeepsAllItsLevels) {
    Image image;
    ASSERT_EQ(image.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 2), 1);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, Texture::USAGE_ARRAY), 1);
    EXPECT_EQ(texture.getType(), Texture::TEXTURE_2D_ARRAY);
    EXPECT_EQ(texture.getTarget(), GLenum(GL_TEXTURE_2D_ARRAY));
    EXPECT_EQ(texture.getNumLayers(), 6);
    EXPECT_EQ(texture.getNumMipmaps(), 2);
    Lines calls = takeCalls();
    EXPECT_TRUE(has(calls, call("glTexImage3D", GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 8, 8, 6, GL_RGBA,
                                GL_UNSIGNED_BYTE, 1)));
    EXPECT_TRUE(has(calls, call("glTexImage3D", GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, 4, 4, 6, GL_RGBA,
                                GL_UNSIGNED_BYTE, 1)));
    EXPECT_TRUE(has(calls, call("glTexParameteri", GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 1)));
}

// The texture keeps the image's mipmap count but samples only the level it was given.
TEST_F(GLTextureRecording, A3DImageAsArrayTakesLevelZeroAndStopsThere) {
    Image image;
    // The smaller levels of a 3D image halve the depth too, 4 then 2 then 1, while an array has
    // the same number of layers at every level. Level 0 is therefore the one that fits, with its
    // four slices as layers.
    ASSERT_EQ(image.create3D(8, 8, 4, Image::IMAGE_FORMAT_RGBA8, 3), 1);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, Texture::USAGE_ARRAY | Texture::FILTER_TRILINEAR), 1);
    EXPECT_EQ(texture.getNumLayers(), 4);
    EXPECT_EQ(texture.getDepth(), 1);
    EXPECT_EQ(texture.getNumMipmaps(), 3);
    EXPECT_EQ(texture.getNumUploadedLevels(), 1);
    Lines calls = takeCalls();
    EXPECT_EQ(count(calls, "glTexImage3D"), 1);
    EXPECT_TRUE(has(calls, call("glTexImage3D", GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 8, 8, 4, GL_RGBA,
                                GL_UNSIGNED_BYTE, 1)));
    // Maximum level 0 keeps sampling off the levels that were never uploaded, even under the
    // trilinear filter, and no chain is generated in their place.
    EXPECT_TRUE(has(calls, call("glTexParameteri", GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0)));
    EXPECT_EQ(count(calls, "glGenerateMipmap"), 0);
}

struct MultisampleCase {
    const char *name;
    int flags;
    int samples;
};

class GLTextureMultisample : public GLTextureRecording,
                             public testing::WithParamInterface<MultisampleCase> {};

TEST_P(GLTextureMultisample, HasFixedSamplesAndNoSamplerState) {
    const MultisampleCase &c = GetParam();
    GLTexture plain, array;
    // A filter flag is passed on purpose: GL accepts no sampler parameters on multisample targets,
    // so it must not lead to a single glTexParameter call.
    ASSERT_EQ(plain.create2D(16, 8, Texture::FORMAT_RGBA8, c.flags | Texture::FILTER_LINEAR), 1);
    ASSERT_EQ(array.create2DArray(16, 8, 3, Texture::FORMAT_RGBA8, c.flags), 1);
    Lines calls = takeCalls();
    EXPECT_EQ(plain.getTarget(), GLenum(GL_TEXTURE_2D_MULTISAMPLE));
    EXPECT_EQ(array.getTarget(), GLenum(GL_TEXTURE_2D_MULTISAMPLE_ARRAY));
    EXPECT_TRUE(has(calls, call("glTexImage2DMultisample", GL_TEXTURE_2D_MULTISAMPLE, c.samples,
                                GL_RGBA8, 16, 8, GL_TRUE)));
    EXPECT_TRUE(has(calls, call("glTexImage3DMultisample", GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
                                c.samples, GL_RGBA8, 16, 8, 3, GL_TRUE)));
    EXPECT_EQ(count(calls, "glTexParameter"), 0);
}

// When several sample flags are set the smallest count is used, so 16 and 2 together give 2
// samples.
const MultisampleCase MULTISAMPLE_CASES[] = {
    {"Four", Texture::MULTISAMPLE_4, 4},
    {"LowestBitWins", Texture::MULTISAMPLE_16 | Texture::MULTISAMPLE_2, 2},
};

INSTANTIATE_TEST_SUITE_P(Samples, GLTextureMultisample, testing::ValuesIn(MULTISAMPLE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// levels is how many the image brings, and generated tells whether GL is expected to build the
// rest of the chain.
struct MipmapCase {
    const char *name;
    int flags;
    int levels;
    bool generated;
};

class GLTextureMipmaps : public GLTextureRecording,
                         public testing::WithParamInterface<MipmapCase> {};

TEST_P(GLTextureMipmaps, AreGeneratedOnlyForOneLevelUnderMipmappedFilters) {
    const MipmapCase &c = GetParam();
    Image image;
    ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8, c.levels), 1);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, c.flags), 1);
    Lines calls = takeCalls();
    // Each level of the image is uploaded once, so the number of calls equals the number of
    // levels.
    EXPECT_EQ(count(calls, "glTexImage2D"), c.levels);
    EXPECT_EQ(count(calls, "glGenerateMipmap"), c.generated ? 1 : 0);
    // A texture that brings its own levels is capped at the last one, levels - 1. A generated
    // chain must not be capped at level 0, or the levels GL just built could never be sampled.
    EXPECT_EQ(
        has(calls, call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, c.levels - 1)),
        !c.generated);
}

// A chain is built when a mipmapped filter meets a single level. With two levels the image's own
// are used, linear and point filters need none, and point wins when set together with bilinear.
const MipmapCase MIPMAP_CASES[] = {
    {"BilinearOneLevel", Texture::FILTER_BILINEAR, 1, true},
    {"TrilinearOneLevel", Texture::FILTER_TRILINEAR, 1, true},
    {"BilinearTwoLevels", Texture::FILTER_BILINEAR, 2, false},
    {"LinearOneLevel", Texture::FILTER_LINEAR, 1, false},
    {"PointBeforeBilinear", Texture::FILTER_POINT | Texture::FILTER_BILINEAR, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Filters, GLTextureMipmaps, testing::ValuesIn(MIPMAP_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// One sampler parameter: the border colour's four channels are all the value.
struct Parameter {
    // The value is a float so that one field can hold both numbers and enums. Enums of this size
    // are exact in a float: GL_REPEAT, 10497, comes back unchanged when cast to GLint.
    GLenum name;
    float value;
};

struct FlagsCase {
    const char *name;
    int type;
    int flags;
    std::vector<Parameter> parameters; // in the order they are set
};

// Builds the line the recorder would write for the parameter. The border colour goes through the
// vector call and anisotropy through the float one; wrap modes and filters use the integer call
// and are cast back first.
std::string parameterCall(GLenum target, const Parameter &p) {
    if (p.name == GL_TEXTURE_BORDER_COLOR)
        return call("glTexParameterfv", target, p.name, p.value, p.value, p.value, p.value);
    if (p.name == GL_TEXTURE_MAX_ANISOTROPY)
        return call("glTexParameterf", target, p.name, p.value);
    return call("glTexParameteri", target, p.name, GLint(p.value));
}

class GLTextureFlags : public GLTextureRecording, public testing::WithParamInterface<FlagsCase> {};

TEST_P(GLTextureFlags, SetWrapBorderFilterAndAnisotropy) {
    const FlagsCase &c = GetParam();
    GLTexture texture;
    if (c.type == Texture::TEXTURE_3D)
        ASSERT_EQ(texture.create3D(4, 4, 4, Texture::FORMAT_RGBA8, 0), 1);
    else
        ASSERT_EQ(texture.create2D(4, 4, Texture::FORMAT_RGBA8, 0), 1);
    // Creation sets sampler state as well, so its calls are dropped and what follows comes from
    // setFlags alone.
    takeCalls();
    texture.setFlags(c.flags);
    Lines set;
    // setFlags also has to bind the texture; keeping the parameter lines and dropping the rest
    // leaves a list that can be compared in order.
    for (const std::string &line : takeCalls()) {
        if (line.rfind("glTexParameter", 0) == 0)
            set.push_back(line);
    }
    Lines expected;
    for (const Parameter &p : c.parameters)
        expected.push_back(parameterCall(texture.getTarget(), p));
    EXPECT_EQ(set, expected);
    EXPECT_EQ(texture.getFlags(), c.flags);
}

// Wrap R is set for the 3D texture alone, so CLAMP_Z has no effect in the 2D case. CLAMP_X beats
// CLAMP_BORDER_X on the same axis, and ANISOTROPY_8 beats 16. Point beats linear and brings
// anisotropy down to 1. With no filter flag the two filters aren't touched, but wrap, border and
// anisotropy are still written.
const FlagsCase FLAGS_CASES[] = {
    {"NoneRepeatsAndLeavesTheFilters",
     Texture::TEXTURE_2D,
     0,
     {{GL_TEXTURE_WRAP_S, GL_REPEAT},
      {GL_TEXTURE_WRAP_T, GL_REPEAT},
      {GL_TEXTURE_BORDER_COLOR, 0.0f},
      {GL_TEXTURE_MAX_ANISOTROPY, 1.0f}}},
    {"ClampBorderWhiteTrilinear3D",
     Texture::TEXTURE_3D,
     Texture::CLAMP_X | Texture::CLAMP_BORDER_Y | Texture::CLAMP_BORDER_X | Texture::BORDER_WHITE |
         Texture::FILTER_TRILINEAR | Texture::ANISOTROPY_8 | Texture::ANISOTROPY_16,
     {{GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
      {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER},
      {GL_TEXTURE_WRAP_R, GL_REPEAT},
      {GL_TEXTURE_BORDER_COLOR, 1.0f},
      {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
      {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
      {GL_TEXTURE_MAX_ANISOTROPY, 8.0f}}},
    {"PointFirstAndWithoutAnisotropy",
     Texture::TEXTURE_2D,
     Texture::FILTER_POINT | Texture::FILTER_LINEAR | Texture::ANISOTROPY_16 | Texture::CLAMP_Z,
     {{GL_TEXTURE_WRAP_S, GL_REPEAT},
      {GL_TEXTURE_WRAP_T, GL_REPEAT},
      {GL_TEXTURE_BORDER_COLOR, 0.0f},
      {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
      {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
      {GL_TEXTURE_MAX_ANISOTROPY, 1.0f}}},
    {"BilinearAnisotropy2",
     Texture::TEXTURE_2D,
     Texture::FILTER_BILINEAR | Texture::ANISOTROPY_2 | Texture::CLAMP_Y,
     {{GL_TEXTURE_WRAP_S, GL_REPEAT},
      {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
      {GL_TEXTURE_BORDER_COLOR, 0.0f},
      {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
      {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
      {GL_TEXTURE_MAX_ANISOTROPY, 2.0f}}},
};

INSTANTIATE_TEST_SUITE_P(Flags, GLTextureFlags, testing::ValuesIn(FLAGS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A texture that can be created but whose pixels getImage must refuse to fetch.
struct ReadCase {
    const char *name;
    int format;
    int flags;
};

class GLTextureUnreadable : public GLTextureRecording,
                            public testing::WithParamInterface<ReadCase> {};

TEST_P(GLTextureUnreadable, RefusesWithItsFormatName) {
    const ReadCase &c = GetParam();
    GLTexture texture;
    ASSERT_EQ(texture.create2D(4, 4, c.format, c.flags), 1);
    // Started after creation, so the refusal must be the one error in the list.
    LogRecorder log;
    Image image;
    EXPECT_EQ(texture.getImage(image), 0);
    EXPECT_EQ(log.texts("e"), Lines{std::string("GLTexture::getImage(): unknown texture format ") +
                                    Texture::getFormatName(c.format) + "\n"});
    // A refused read must not leave the caller with an image that passes as loaded.
    EXPECT_EQ(image.isLoaded(), 0);
}

// The sRGB case is reported as RGBA8, because the name is looked up from the format without its
// flags.
const ReadCase READ_CASES[] = {
    {"D24", Texture::FORMAT_D24, 0},
    {"sRGB", Texture::FORMAT_RGBA8, Texture::FORMAT_SRGB},
    {"RG11B10F", Texture::FORMAT_RG11B10F, 0},
};

INSTANTIATE_TEST_SUITE_P(Formats, GLTextureUnreadable, testing::ValuesIn(READ_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The recording driver fills in no pixels, so the checks cover the image's layout and the calls
// made. Negative Z is the last of the six faces; finding it beside a count of six shows that the
// loop reached the end.
TEST_F(GLTextureRecording, GetImageReadsEachCubeFaceTightlyPacked) {
    GLTexture texture;
    ASSERT_EQ(texture.createCube(4, 4, Texture::FORMAT_RG16, 0), 1);
    takeCalls();
    Image image;
    ASSERT_EQ(texture.getImage(image), 1);
    EXPECT_EQ(image.getType(), Image::IMAGE_CUBE);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RG16);
    Lines calls = takeCalls();
    EXPECT_EQ(count(calls, "glGetTexImage"), 6);
    EXPECT_TRUE(has(
        calls, call("glGetTexImage", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RG, GL_UNSIGNED_SHORT)));
    // Pack alignment goes to 1 for the read, so rows are written without padding, and 4 is GL's
    // default, put back for later reads.
    EXPECT_TRUE(has(calls, call("glPixelStorei", GL_PACK_ALIGNMENT, 1)));
    EXPECT_TRUE(has(calls, call("glPixelStorei", GL_PACK_ALIGNMENT, 4)));
}

TEST_F(GLTextureRecording, AnUnmappableSetImageKeepsTheFormats) {
    Image image, etc;
    ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA16), 1);
    ASSERT_EQ(etc.create2D(8, 8, Image::IMAGE_FORMAT_ETC1), 1);
    GLTexture texture;
    // A signed RGBA16 texture has formats that differ from the unsigned ones, so a reset or a
    // partial overwrite by the failed call below would show.
    ASSERT_EQ(texture.create(image, SIGNED), 1);
    LogRecorder log;
    // create unpacks an ETC1 image, but setImage finds no format for it and fails. It must do so
    // before storing anything, so all four formats still describe the first image.
    EXPECT_EQ(texture.setImage(etc), 0);
    EXPECT_EQ(log.texts("e"), Lines{"GLTexture::update_format(): unknown image format ETC1\n"});
    EXPECT_EQ(texture.getFormat(), Texture::FORMAT_RGBA16);
    EXPECT_EQ(texture.getInternalFormat(), GLenum(GL_RGBA16_SNORM));
    EXPECT_EQ(texture.getPixelFormat(), GLenum(GL_RGBA));
    EXPECT_EQ(texture.getPixelType(), GLenum(GL_SHORT));
    // An image that was never filled is turned away by an earlier check, with its own message.
    EXPECT_EQ(texture.setImage(Image()), 0);
    EXPECT_EQ(log.texts("e").back(), "GLTexture::setImage(): image is not loaded\n");
}

TEST_F(GLTextureRecording, SetImageUploadsInPlaceOnlyWhenTheImageFits) {
    Image image;
    ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8), 1);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, 0), 1);
    takeCalls();
    // Same size and format as the storage, so the upload must reuse the texture name: nothing is
    // generated or deleted, which keeps the name valid for code that holds it.
    ASSERT_EQ(texture.setImage(image), 1);
    Lines calls = takeCalls();
    EXPECT_EQ(count(calls, "glGenTextures"), 0);
    EXPECT_EQ(count(calls, "glDeleteTextures"), 0);
    EXPECT_TRUE(has(calls, call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, GL_RGBA,
                                GL_UNSIGNED_BYTE, 1)));

    Image larger;
    ASSERT_EQ(larger.create2D(16, 8, Image::IMAGE_FORMAT_RGBA8), 1);
    ASSERT_EQ(texture.setImage(larger), 1);
    calls = takeCalls();
    // A 16x8 image doesn't fit 8x8 storage. The old name is deleted and the next one the driver
    // hands out is taken, so getTextureID changes with such a call.
    EXPECT_TRUE(has(calls, call("glDeleteTextures", 1, FIRST)));
    EXPECT_TRUE(has(calls, call("glGenTextures", FIRST + 1)));
    EXPECT_EQ(texture.getWidth(), 16);
}

// A new frame of one level under a mipmapped filter rebuilds the chain instead of leaving the
// old frame's smaller levels to be sampled.
TEST_F(GLTextureRecording, SetImageInPlaceRebuildsGeneratedMipmaps) {
    Image image;
    ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8), 1);
    GLTexture texture;
    ASSERT_EQ(texture.create(image, Texture::FILTER_TRILINEAR), 1);
    takeCalls();
    ASSERT_EQ(texture.setImage(image), 1);
    Lines calls = takeCalls();
    // No new name shows that the upload took the in-place path, the one where the chain could be
    // forgotten.
    EXPECT_EQ(count(calls, "glGenTextures"), 0);
    EXPECT_TRUE(has(calls, call("glGenerateMipmap", GL_TEXTURE_2D)));
}

// Multisampled storage has no levels to upload into or sample: an image replaces it with a
// texture of its own, and an image texture given a multisample flag still gets sampler state.
TEST_F(GLTextureRecording, MultisampleFlagsDoNotReachImageTextures) {
    Image image;
    ASSERT_EQ(image.create2D(16, 16, Image::IMAGE_FORMAT_RGBA8), 1);
    GLTexture texture;
    // The size and format match the image exactly, so the samples alone must be the reason for
    // replacing the storage.
    ASSERT_EQ(texture.create2D(16, 16, Texture::FORMAT_RGBA8, Texture::MULTISAMPLE_4), 1);
    takeCalls();
    ASSERT_EQ(texture.setImage(image), 1);
    Lines calls = takeCalls();
    // The name after FIRST proves that a second texture was made, since a texture's target can't
    // change once it has been bound.
    EXPECT_TRUE(has(calls, call("glGenTextures", FIRST + 1)));
    EXPECT_EQ(texture.getTarget(), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(count(calls, "glTexImage2DMultisample"), 0);
    EXPECT_TRUE(has(calls, call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, GL_RGBA,
                                GL_UNSIGNED_BYTE, 1)));

    // The multisample flag must not make this plain 2D texture count as multisampled, or its
    // filters would be skipped and GL's default, mipmapped minification would stay in force.
    ASSERT_EQ(texture.create(image, Texture::FILTER_LINEAR | Texture::MULTISAMPLE_4), 1);
    calls = takeCalls();
    EXPECT_TRUE(
        has(calls, call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)));
}

// Each operation, also a failing one, puts back what unit 0 held.
TEST_F(GLTextureRecording, EveryOperationGivesUnitZeroBack) {
    // Unit 0 holds a name and a target that none of the operations use, so both have to be
    // restored to pass. Unit 5 stands for the other units, which must not be disturbed.
    GLExt::setTexture(0, GL_TEXTURE_3D, 77);
    GLExt::setTexture(5, GL_TEXTURE_2D, 78);
    Image image, etc;
    ASSERT_EQ(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8), 1);
    ASSERT_EQ(etc.create2D(8, 8, Image::IMAGE_FORMAT_ETC1), 1);
    LogRecorder log;
    GLTexture texture;
    Image read;
    // These run in order on the same texture, so each starts from what the one before it left. The
    // ETC1 setImage and the signed create2D fail on purpose; results are ignored because the
    // binding is what counts here.
    const std::vector<std::function<void()>> operations = {
        [&] { texture.create(image, Texture::FILTER_TRILINEAR | Texture::DEPTH_COMPARE); },
        [&] { texture.setImage(image); },
        [&] { texture.setImage(etc); },
        [&] { texture.getImage(read); },
        [&] { texture.setFlags(Texture::FILTER_POINT); },
        [&] { texture.setLod(2); },
        [&] { texture.create2D(4, 4, Texture::FORMAT_RGBA8, Texture::FORMAT_SIGNED); },
        [&] { texture.create3D(4, 4, 4, Texture::FORMAT_D24, 0); },
        [&] { texture.createCube(4, 4, Texture::FORMAT_RGBA8, 0); },
        [&] { texture.create2DArray(4, 4, 2, Texture::FORMAT_R8, Texture::MULTISAMPLE_2); },
    };
    // Checked after every step, as a later operation could otherwise hide one that left its own
    // texture bound.
    for (size_t k = 0; k < operations.size(); k++) {
        operations[k]();
        EXPECT_EQ(GLExt::getTexture(0), 77u) << "operation " << k;
        EXPECT_EQ(GLExt::getTextureTarget(0), GLenum(GL_TEXTURE_3D)) << "operation " << k;
        EXPECT_EQ(GLExt::getTexture(5), 78u) << "operation " << k;
    }
}

TEST_F(GLTextureRecording, CopiesGoToLevelZeroOfTheRightType) {
    GLTexture plain, cube;
    ASSERT_EQ(plain.create2D(16, 8, Texture::FORMAT_RGBA8, 0), 1);
    ASSERT_EQ(cube.createCube(8, 8, Texture::FORMAT_RGBA8, 0), 1);
    takeCalls();
    LogRecorder log;
    // A size of -1 means the texture's own: plain copies 16x8, and the cube copy takes width 2 as
    // given and height 8 from the texture.
    plain.copy2D(1, 2, 3, 4, -1, -1);
    cube.copyCube(3, 0, 0, 5, 6, 2, -1);
    // Each copy suits one texture type. These two are crossed over, so they log an error and copy
    // nothing, leaving the count at the two valid calls.
    plain.copyCube(0, 0, 0, 0, 0, 1, 1);
    cube.copy2D(0, 0, 0, 0, 1, 1);
    Lines calls = takeCalls();
    EXPECT_TRUE(has(calls, call("glCopyTexSubImage2D", GL_TEXTURE_2D, 0, 1, 2, 3, 4, 16, 8)));
    // Face 3 in GL's order is negative Y, the same numbering that the cube layers of render
    // targets use.
    EXPECT_TRUE(has(
        calls, call("glCopyTexSubImage2D", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, 0, 0, 5, 6, 2, 8)));
    EXPECT_EQ(count(calls, "glCopyTexSubImage2D"), 2);
    // Unlike the operations that restore unit 0, a copy leaves the binding changed, so callers
    // can't count on their own texture still being there.
    EXPECT_EQ(GLExt::getTexture(0), cube.getTextureID()) << "a copy leaves its texture bound";
    EXPECT_EQ(log.texts("e"), (Lines{"GLTexture::copyCube(): bad texture type 2D\n",
                                     "GLTexture::copy2D(): bad texture type Cube\n"}));
}

TEST_F(GLTextureRecording, ClearDeletesAndDestroyOnlyForgets) {
    GLTexture texture;
    ASSERT_EQ(texture.create3D(4, 4, 2, Texture::FORMAT_R16F, Texture::FILTER_LINEAR), 1);
    takeCalls();
    texture.clear();
    // The whole list is compared, so clear may make this one call and no other.
    EXPECT_EQ(takeCalls(), Lines{call("glDeleteTextures", 1, FIRST)});
    // clear puts the object back to its starting values: no name or target, type 2D, format RGBA8
    // and no flags. It can then be created again, as below.
    EXPECT_EQ(texture.getTextureID(), 0u);
    EXPECT_EQ(texture.getTarget(), 0u);
    EXPECT_EQ(texture.getType(), Texture::TEXTURE_2D);
    EXPECT_EQ(texture.getFormat(), Texture::FORMAT_RGBA8);
    EXPECT_EQ(texture.getFlags(), 0);
    ASSERT_EQ(texture.create2D(4, 4, Texture::FORMAT_RGBA8, 0), 1);
    texture.destroy();
    takeCalls();
    EXPECT_EQ(texture.getTextureID(), 0u);
}

// bind may leave another unit active, bindActive never does; both unbind the cube map target.
TEST_F(GLTextureRecording, BindingGoesThroughTheCache) {
    GLTexture texture;
    ASSERT_EQ(texture.createCube(4, 4, Texture::FORMAT_RGBA8, 0), 1);
    takeCalls();
    // The first bind switches to unit 2 and binds. The second finds the texture already there and
    // records nothing.
    texture.bind(2);
    texture.bind(2);
    texture.bindActive(3);
    // Unit 2 still holds the texture, so there is no call and unit 3 stays active. That is why
    // unbindActive(2) has to switch back to unit 2 before it binds 0.
    texture.bind(2);
    texture.unbindActive(2);
    texture.unbind(3);
    EXPECT_EQ(
        takeCalls(),
        (Lines{
            call("glActiveTexture", GL_TEXTURE2), call("glBindTexture", GL_TEXTURE_CUBE_MAP, FIRST),
            call("glActiveTexture", GL_TEXTURE3), call("glBindTexture", GL_TEXTURE_CUBE_MAP, FIRST),
            call("glActiveTexture", GL_TEXTURE2), call("glBindTexture", GL_TEXTURE_CUBE_MAP, 0),
            call("glActiveTexture", GL_TEXTURE3), call("glBindTexture", GL_TEXTURE_CUBE_MAP, 0)}));
}

TEST_F(GLTextureRecording, InternalFormatNamesCoverTheDepthStencilFormat) {
    GLTexture texture;
    ASSERT_EQ(texture.create2D(4, 4, Texture::FORMAT_D32FS8, 0), 1);
    LogRecorder log;
    EXPECT_STREQ(texture.getInternalFormatName(), "GL_DEPTH32F_STENCIL8");
    // Clearing sets the internal format to 0, which has no name: the result is an empty string,
    // not null, and the error shows the value as four hex digits.
    texture.clear();
    EXPECT_STREQ(texture.getInternalFormatName(), "");
    EXPECT_EQ(log.texts("e"),
              Lines{"GLTexture::getInternalFormatName(): unknown texture internal format "
                    "0x0000\n"});
}

// Even when the file can't be read, the constructor must leave a texture with a real name and
// storage, so that code which binds it without asking still has something to draw with.
TEST_F(GLTextureRecording, LoadFallsBackToATwoByTwoPlaceholder) {
    // Catches the messages of the failed load; their text isn't compared.
    LogRecorder log;
    GLTexture texture("no/such/file.png", 0);
    EXPECT_EQ(texture.getWidth(), 2);
    EXPECT_EQ(texture.getHeight(), 2);
    EXPECT_EQ(texture.getInternalFormat(), GLenum(GL_RGBA8));
    EXPECT_NE(texture.getTextureID(), 0u);
}

TEST_F(GLTextureRecording, TheImageTextureMakesAGLTextureFromItsImage) {
    Image image;
    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RG8), 1);
    GLTextureImage texture_image;
    ASSERT_EQ(texture_image.setImage(image, Texture::FILTER_POINT), 1);
    // getTexture returns the base type, so the cast checks that the object really is a GLTexture.
    // For any other class it gives null, and the ASSERT stops the test before the pointer is used.
    auto *texture = dynamic_cast<GLTexture *>(texture_image.getTexture());
    ASSERT_NE(texture, nullptr);
    // The RG8 format comes from the image and the filter from the flags, so both arguments of
    // setImage must have reached the texture.
    EXPECT_EQ(texture->getInternalFormat(), GLenum(GL_RG8));
    EXPECT_EQ(texture->getFlags(), Texture::FILTER_POINT);
}

} // namespace
