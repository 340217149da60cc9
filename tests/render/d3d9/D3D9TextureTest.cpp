// Direct3D 9 textures on a real device of Wine's: one row per image format read back after
// creation and sampled through the fixed-function layer against the OpenGL back end's texture
// of the same image and flags drawn by its own layer; the formats' edge cases, the sampler
// states, the kept staging texture counted through a hook of the device's method table, the
// copy of the render target, and the messages.

#include "render/d3d9/D3D9Texture.h"
#include "image/Image.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Ffp.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9TextureImage.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9FfpScene.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/D3D9TargetTest.h"
#include "tests/render/d3d9/D3D9TextureCreations.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/OpenGLFfp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int TARGET_SIZE = 256;
// Two 4 x 4 blocks each way, so the same size serves the block formats and the plain ones.
constexpr int IMAGE_SIZE = 8;

// Takes an array of exactly five characters, four and the terminator, so a code of another length
// does not compile.
constexpr D3DFORMAT vendorFormat(const char (&code)[5]) {
    return D3DFORMAT(MAKEFOURCC(code[0], code[1], code[2], code[3]));
}

// The suite shares a device of the target's size.
class D3D9Textures : public D3D9TargetTest<TARGET_SIZE, TARGET_SIZE> {
protected:
    // The texture bound on sampler 0, drawn over the whole target.
    std::vector<unsigned char> draw(const D3D9Texture &texture, const OpenGLFfpScene &scene) {
        // Bound only for the draw and unbound before returning, so that a texture the test
        // destroys next is not left on sampler 0. The pixels are returned as a copy, which later
        // draws into the same target don't change.
        texture.bindFragment(0);
        std::vector<unsigned char> pixels =
            drawD3D9FfpScene(device->device, Ffp::get(), TARGET_SIZE, TARGET_SIZE, scene);
        D3D9Texture::unbindFragment(0);
        return pixels;
    }
};

/* The images: random bytes for the integer and packed formats, random values in [0, 1] for the
 * half and float formats, random 8-bit pictures compressed for the block formats.
 */

Image randomImage(int format, unsigned seed) {
    // The seed makes the picture repeatable: one format and one seed give the same image on each
    // run of the same build, so a failure can be reproduced.
    std::mt19937 random(seed);
    Image image;
    auto fill = [&](Image &bytes) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (size_t i = 0; i < bytes.getSize(); i++)
            bytes.getPixels(0)[i] = (unsigned char)byte(random);
    };
    // The branches compare enumerators by order: R16F to RGBA32F must be one unbroken run of the
    // float formats, and DXT1 and everything above it must be block formats. A new image format
    // put in the wrong place would take the wrong branch.
    if (format >= Image::IMAGE_FORMAT_R16F && format <= Image::IMAGE_FORMAT_RGBA32F) {
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        // Filled as RGBA32F and then converted, because random bytes read as floats could be
        // infinities, NaNs or values far outside the range of a picture.
        image.create2D(IMAGE_SIZE, IMAGE_SIZE, Image::IMAGE_FORMAT_RGBA32F);
        for (int y = 0; y < IMAGE_SIZE; y++) {
            for (int x = 0; x < IMAGE_SIZE; x++)
                image.set2D(
                    x, y, Image::Pixel(value(random), value(random), value(random), value(random)));
        }
        image.convertToFormat(format);
    } else if (format >= Image::IMAGE_FORMAT_DXT1) {
        // Each block format is compressed from a picture with the channels it stores: one for
        // ATI1, two for ATI2, three for DXT1, and four for the rest.
        int base = format == Image::IMAGE_FORMAT_ATI1   ? Image::IMAGE_FORMAT_R8
                   : format == Image::IMAGE_FORMAT_ATI2 ? Image::IMAGE_FORMAT_RG8
                   : format == Image::IMAGE_FORMAT_DXT1 ? Image::IMAGE_FORMAT_RGB8
                                                        : Image::IMAGE_FORMAT_RGBA8;
        image.create2D(IMAGE_SIZE, IMAGE_SIZE, base);
        fill(image);
        image.compress(format);
    } else {
        image.create2D(IMAGE_SIZE, IMAGE_SIZE, format);
        fill(image);
    }
    return image;
}

// Channels compared in the pictures, those of the image: Direct3D 9 reads the channels a format
// lacks as 1 (the luminance formats repeat theirs), in the border colour too, OpenGL blue as 0
// and alpha as 1. OpenGL keeps R5G6B5 in five bits of green (GL_RGB5): red and blue only.
constexpr int R = 1, G = 2, B = 4, RG = 3, RGB = 7, RGBA = 15;

// One image format and what is expected of it. The read-back test uses the three formats after the
// image's, the sampling test the channel mask, and both use the flags.
struct FormatRow {
    const char *name;
    int image_format;
    int texture_format;
    D3DFORMAT d3d_format;
    // The image format getImage gives.
    int read_format;
    // A mask for maskedDifference, where bit n stands for byte n of an RGBA pixel: RG is 1 + 2 = 3
    // and compares the first two bytes, R | B is 5 and compares the first and the third.
    int channels;
    // What each back end needs to keep the blocks compressed.
    int d3d9_flags;
    // Differs from the Direct3D column for ATI1 and ATI2: there each format has a flag of its own,
    // while OpenGL takes one flag for both.
    int gl_flags;
};

constexpr int DXT = Texture::FORMAT_DXT;

// The d3d_format and read_format columns show where storage is wider than the image. RG8 and RGB8
// are both kept as X8R8G8B8 and still read back in their own format, while RGB16, RGB16F and
// RGB32F are kept with four channels and read back with four.
const FormatRow FORMAT_ROWS[] = {
    {"R8", Image::IMAGE_FORMAT_R8, Texture::FORMAT_R8, D3DFMT_L8, Image::IMAGE_FORMAT_R8, R, 0, 0},
    {"RG8", Image::IMAGE_FORMAT_RG8, Texture::FORMAT_RG8, D3DFMT_X8R8G8B8, Image::IMAGE_FORMAT_RG8,
     RG, 0, 0},
    {"RGB8", Image::IMAGE_FORMAT_RGB8, Texture::FORMAT_RGB8, D3DFMT_X8R8G8B8,
     Image::IMAGE_FORMAT_RGB8, RGB, 0, 0},
    {"RGBA8", Image::IMAGE_FORMAT_RGBA8, Texture::FORMAT_RGBA8, D3DFMT_A8R8G8B8,
     Image::IMAGE_FORMAT_RGBA8, RGBA, 0, 0},
    {"R16", Image::IMAGE_FORMAT_R16, Texture::FORMAT_R16, D3DFMT_L16, Image::IMAGE_FORMAT_R16, R, 0,
     0},
    {"RG16", Image::IMAGE_FORMAT_RG16, Texture::FORMAT_RG16, D3DFMT_G16R16,
     Image::IMAGE_FORMAT_RG16, RG, 0, 0},
    {"RGB16", Image::IMAGE_FORMAT_RGB16, Texture::FORMAT_RGB16, D3DFMT_A16B16G16R16,
     Image::IMAGE_FORMAT_RGBA16, RGB, 0, 0},
    {"RGBA16", Image::IMAGE_FORMAT_RGBA16, Texture::FORMAT_RGBA16, D3DFMT_A16B16G16R16,
     Image::IMAGE_FORMAT_RGBA16, RGBA, 0, 0},
    {"R16F", Image::IMAGE_FORMAT_R16F, Texture::FORMAT_R16F, D3DFMT_R16F, Image::IMAGE_FORMAT_R16F,
     R, 0, 0},
    {"RG16F", Image::IMAGE_FORMAT_RG16F, Texture::FORMAT_RG16F, D3DFMT_G16R16F,
     Image::IMAGE_FORMAT_RG16F, RG, 0, 0},
    {"RGB16F", Image::IMAGE_FORMAT_RGB16F, Texture::FORMAT_RGB16F, D3DFMT_A16B16G16R16F,
     Image::IMAGE_FORMAT_RGBA16F, RGB, 0, 0},
    {"RGBA16F", Image::IMAGE_FORMAT_RGBA16F, Texture::FORMAT_RGBA16F, D3DFMT_A16B16G16R16F,
     Image::IMAGE_FORMAT_RGBA16F, RGBA, 0, 0},
    {"R32F", Image::IMAGE_FORMAT_R32F, Texture::FORMAT_R32F, D3DFMT_R32F, Image::IMAGE_FORMAT_R32F,
     R, 0, 0},
    {"RG32F", Image::IMAGE_FORMAT_RG32F, Texture::FORMAT_RG32F, D3DFMT_G32R32F,
     Image::IMAGE_FORMAT_RG32F, RG, 0, 0},
    {"RGB32F", Image::IMAGE_FORMAT_RGB32F, Texture::FORMAT_RGB32F, D3DFMT_A32B32G32R32F,
     Image::IMAGE_FORMAT_RGBA32F, RGB, 0, 0},
    {"RGBA32F", Image::IMAGE_FORMAT_RGBA32F, Texture::FORMAT_RGBA32F, D3DFMT_A32B32G32R32F,
     Image::IMAGE_FORMAT_RGBA32F, RGBA, 0, 0},
    {"R5G6B5", Image::IMAGE_FORMAT_R5G6B5, Texture::FORMAT_R5G6B5, D3DFMT_R5G6B5,
     Image::IMAGE_FORMAT_R5G6B5, R | B, 0, 0},
    {"RGBA4", Image::IMAGE_FORMAT_RGBA4, Texture::FORMAT_RGBA4, D3DFMT_A4R4G4B4,
     Image::IMAGE_FORMAT_RGBA4, RGBA, 0, 0},
    {"RGB5A1", Image::IMAGE_FORMAT_RGB5A1, Texture::FORMAT_RGB5A1, D3DFMT_A1R5G5B5,
     Image::IMAGE_FORMAT_RGB5A1, RGBA, 0, 0},
    {"RGB10A2", Image::IMAGE_FORMAT_RGB10A2, Texture::FORMAT_RGB10A2, D3DFMT_A2B10G10R10,
     Image::IMAGE_FORMAT_RGB10A2, RGBA, 0, 0},
    {"DXT1", Image::IMAGE_FORMAT_DXT1, Texture::FORMAT_DXT1, D3DFMT_DXT1, Image::IMAGE_FORMAT_DXT1,
     RGB, DXT, DXT},
    {"DXT3", Image::IMAGE_FORMAT_DXT3, Texture::FORMAT_DXT3, D3DFMT_DXT3, Image::IMAGE_FORMAT_DXT3,
     RGBA, DXT, DXT},
    {"DXT5", Image::IMAGE_FORMAT_DXT5, Texture::FORMAT_DXT5, D3DFMT_DXT5, Image::IMAGE_FORMAT_DXT5,
     RGBA, DXT, DXT},
    {"ATI1", Image::IMAGE_FORMAT_ATI1, Texture::FORMAT_ATI1, vendorFormat("ATI1"),
     Image::IMAGE_FORMAT_ATI1, R, D3D9Texture::ATI1_COMPRESSED, Texture::FORMAT_ATI},
    {"ATI2", Image::IMAGE_FORMAT_ATI2, Texture::FORMAT_ATI2, vendorFormat("ATI2"),
     Image::IMAGE_FORMAT_ATI2, RG, D3D9Texture::ATI2_COMPRESSED, Texture::FORMAT_ATI},
};

// Takes everything from the first pixel to getSize(), so images are equal here only if their sizes
// agree too.
std::vector<unsigned char> imageBytes(const Image &image) {
    return std::vector<unsigned char>(image.getPixels(0), image.getPixels(0) + image.getSize());
}

TEST_F(D3D9Textures, EveryImageFormatReadsBackAsItWasGiven) {
    for (const FormatRow &row : FORMAT_ROWS) {
        // Seeded with the format's number, so every format has a picture of its own. The sampling
        // test adds 100 and so uses other pictures.
        Image image = randomImage(row.image_format, unsigned(row.image_format));
        // Checks the helper first: a conversion or compression that failed would otherwise test
        // another format under this row's name.
        ASSERT_EQ(image.getFormat(), row.image_format) << row.name;
        D3D9Texture texture(image,
                            D3D9Texture::USAGE_MANAGED | Texture::FILTER_POINT | row.d3d9_flags);
        EXPECT_EQ(texture.getFormat(), row.texture_format) << row.name;
        EXPECT_EQ(texture.getD3DFormat(), unsigned(row.d3d_format)) << row.name;
        Image read;
        ASSERT_EQ(texture.getImage(read), 1) << row.name;
        ASSERT_EQ(read.getFormat(), row.read_format) << row.name;
        // Only a copy is converted, and only for the rows read back wider than given. An RGB16
        // image becomes RGBA16 here, so the alpha that the texture filled in is compared with the
        // one the conversion fills in.
        Image expected(image);
        if (expected.getFormat() != row.read_format)
            ASSERT_EQ(expected.convertToFormat(row.read_format), 1) << row.name;
        EXPECT_EQ(imageBytes(read), imageBytes(expected)) << row.name;
    }
}

/* The pictures: the 8 x 8 image over the 256 x 256 target, its addressing modes showing,
 * through both back ends' fixed-function mode 0.
 */

int maskedDifference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                     int channels) {
    // More than two bytes can ever differ by, so pictures of different sizes fail under any limit.
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); i++) {
        // i % 4 is the channel. With a mask of 3, bytes 0 and 1 of each pixel are compared and
        // bytes 2 and 3 are passed over.
        if ((channels & (1 << (i % 4))) == 0)
            continue;
        int difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        most = difference > most ? difference : most;
    }
    // The largest single difference and not a sum, so the limit a caller gives holds for every
    // compared byte.
    return most;
}

constexpr int CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int BORDER = Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y | Texture::CLAMP_BORDER_Z;

// Each entry is drawn for each format. The last one sets clamp and border together on x, where
// clamp wins, so its black border shows only above and below the image.
const struct {
    const char *name;
    int flags;
} SAMPLINGS[] = {
    {"point, wrap", Texture::FILTER_POINT},
    {"linear, clamp", Texture::FILTER_LINEAR | CLAMP},
    {"linear, white border", Texture::FILTER_LINEAR | BORDER | Texture::BORDER_WHITE},
    {"point, black border, clamped x", Texture::FILTER_POINT | BORDER | Texture::CLAMP_X},
};

TEST_F(D3D9Textures, EveryImageFormatSamplesAsOpenGLDoes) {
    OpenGLFfpScene scene = stretchedQuadScene(TARGET_SIZE);
    for (const FormatRow &row : FORMAT_ROWS) {
        Image image = randomImage(row.image_format, unsigned(row.image_format) + 100);
        for (const auto &sampling : SAMPLINGS) {
            // The back ends get the same sampling flags and differ only in the flag that keeps
            // blocks compressed. A format missing that flag would be compared in decompressed
            // form.
            D3D9Texture texture(image, sampling.flags | row.d3d9_flags);
            ASSERT_NE(texture.getD3DTexture(), nullptr) << row.name;
            std::vector<unsigned char> d3d9 = draw(texture, scene);
            scene.image = &image;
            scene.image_flags = sampling.flags | row.gl_flags;
            std::vector<unsigned char> gl = drawOpenGLFfp(TARGET_SIZE, TARGET_SIZE, scene);
            // Checks that OpenGL gave a full picture; maskedDifference would report a short one
            // only as a difference of 256.
            ASSERT_EQ(gl.size(), size_t(TARGET_SIZE * TARGET_SIZE * 4));
            // Sampling OpenGL's GL_RGB5 storage next to a border rounds red and blue
            // differently, by one step.
            bool rounded =
                row.image_format == Image::IMAGE_FORMAT_R5G6B5 && (sampling.flags & BORDER) != 0;
            // Exact equality for all but R5G6B5 with a border, the one pair of format and sampling
            // that may be off by 1.
            EXPECT_LE(maskedDifference(d3d9, gl, row.channels), rounded ? 1 : 0)
                << row.name << ", " << sampling.name;
        }
    }
}

/* The formats' edge cases.
 */

UINT levelCount(const D3D9Texture &texture) {
    // For 2D textures only: the cast is not checked, so the caller must know the type.
    return static_cast<IDirect3DTexture9 *>(texture.getD3DTexture())->GetLevelCount();
}

TEST_F(D3D9Textures, ADxtImageWithoutTheDxtFlagIsStoredDecompressed) {
    Image image = randomImage(Image::IMAGE_FORMAT_DXT5, 5);
    D3D9Texture texture(image, Texture::FILTER_POINT);
    EXPECT_EQ(texture.getFormat(), Texture::FORMAT_RGBA8);
    EXPECT_EQ(texture.getD3DFormat(), unsigned(D3DFMT_A8R8G8B8));
    // The same image with the flag, to show that the flag and not the image decides on the
    // storage.
    D3D9Texture kept(image, Texture::FILTER_POINT | Texture::FORMAT_DXT);
    EXPECT_EQ(kept.getD3DFormat(), unsigned(D3DFMT_DXT5));
}

// The vendor's block formats take no level of 3 pixels or less: 16, 8 and 4 stay.
TEST_F(D3D9Textures, AnAti1ImageLosesItsSmallestLevels) {
    Image image;
    // Five levels are the full chain of 16, 8, 4, 2 and 1; the last two are the ones dropped.
    ASSERT_EQ(image.create2D(16, 16, Image::IMAGE_FORMAT_ATI1, 5), 1);
    D3D9Texture texture(image, Texture::FILTER_POINT | D3D9Texture::ATI1_COMPRESSED);
    ASSERT_NE(texture.getD3DTexture(), nullptr);
    EXPECT_EQ(levelCount(texture), 3u);
    // The texture's own count must follow the device's 3 and not the image's 5.
    EXPECT_EQ(texture.getNumMipmaps(), 3);
}

// A single-level image under a mipmapped filter gets its chain from the device, a 3D one from
// the CPU.
TEST_F(D3D9Textures, MipmappedFiltersMakeTheChain) {
    Image image = randomImage(Image::IMAGE_FORMAT_RGBA8, 7);
    D3D9Texture plain(image, Texture::FILTER_TRILINEAR);
    ASSERT_NE(plain.getD3DTexture(), nullptr);
    // Asks for the generation filter and not for the level count, because Direct3D 9 reports a
    // single level for a texture whose chain the device generates.
    EXPECT_NE(plain.getD3DTexture()->GetAutoGenFilterType(), D3DTEXF_NONE);
    Image volume;
    ASSERT_EQ(volume.create3D(8, 8, 8, Image::IMAGE_FORMAT_RGBA8), 1);
    D3D9Texture made(volume, Texture::FILTER_TRILINEAR);
    ASSERT_NE(made.getD3DTexture(), nullptr);
    // 8, 4, 2 and 1: these levels were filled by the program, so here the device does count them.
    EXPECT_EQ(made.getD3DTexture()->GetLevelCount(), 4u);
}

TEST_F(D3D9Textures, EmptyTexturesRefuseFormatsTheyCannotHave) {
    const struct {
        int format;
        int flags;
        const char *message;
    } rows[] = {
        {Texture::FORMAT_D32F, 0, "D3D9Texture::update_format(): unknown texture format 38\n"},
        {Texture::FORMAT_DXT1, 0, "D3D9Texture::update_format(): unknown texture format 21\n"},
        {Texture::FORMAT_RGBA8, Texture::FORMAT_SIGNED,
         "D3D9Texture::update_format(): can't create signed texture\n"},
        // Wine's device has no DF24.
        {D3D9Texture::FORMAT_D24_ATI, D3D9Texture::USAGE_RENDER,
         "D3D9Texture::create2D(): can't create D24_ATI 2D texture\n"},
    };
    for (const auto &row : rows) {
        // A new recorder for each row, so that the message of one row can't pass for another's.
        LogRecorder log;
        D3D9Texture texture;
        EXPECT_EQ(texture.create2D(16, 16, row.format, row.flags), 0) << row.message;
        EXPECT_TRUE(log.hasError(row.message)) << log.errors;
        // A refused creation must not leave a half-made texture behind.
        EXPECT_EQ(texture.getD3DTexture(), nullptr);
    }
}

TEST_F(D3D9Textures, EmptyTexturesOfEachType) {
    D3D9Texture plain(16, 8, Texture::FORMAT_RGBA16F, D3D9Texture::USAGE_RENDER);
    EXPECT_EQ(plain.getD3DFormat(), unsigned(D3DFMT_A16B16G16R16F));
    // Eight bytes a pixel for four half floats: 16 * 8 * 8 = 1024.
    EXPECT_EQ(plain.getMemoryUsage(), size_t(16 * 8 * 8));
    D3D9Texture volume;
    EXPECT_EQ(volume.create3D(8, 8, 4, Texture::FORMAT_R8, 0), 1);
    EXPECT_EQ(volume.getD3DTexture()->GetType(), D3DRTYPE_VOLUMETEXTURE);
    D3D9Texture cube;
    EXPECT_EQ(cube.createCube(8, 8, Texture::FORMAT_RGBA8, D3D9Texture::USAGE_RENDER), 1);
    EXPECT_EQ(cube.getNumLayers(), 6);
    // All six faces count: 8 * 8 pixels of 4 bytes are 256, times 6 makes 1536.
    EXPECT_EQ(cube.getMemoryUsage(), size_t(8 * 8 * 4 * 6));
    D3D9Texture depth(8, 8, Texture::FORMAT_D24S8, D3D9Texture::USAGE_RENDER);
    EXPECT_NE(depth.getD3DTexture(), nullptr);
    EXPECT_EQ(depth.isDepthFormat(), 1);
    D3D9Texture none;
    EXPECT_EQ(none.create2DArray(8, 8, 2, Texture::FORMAT_RGBA8, 0), 0);
}

TEST_F(D3D9Textures, TheVendorDepthFormatsCountAsDepthAndTakeMoreMemory) {
    D3D9Texture texture;
    LogRecorder log;
    // The result is deliberately not looked at, since a device need not offer these formats. The
    // names, the format questions and the memory are answered from the format kept in the object.
    texture.create2D(4, 4, D3D9Texture::FORMAT_D16_ATI, D3D9Texture::USAGE_RENDER);
    EXPECT_STREQ(texture.getFormatName(), "D16_ATI");
    EXPECT_EQ(texture.isDepthFormat(), 1);
    EXPECT_EQ(texture.isRawFormat(), 1);
    EXPECT_EQ(texture.isColorFormat(), 0);
    EXPECT_STREQ(texture.getPixelFormatName(), "D3DFMT_DF16_ATI");
    // Called by hand, so the count is worked out from the size and the format even when the device
    // made no texture.
    texture.update_memory();
    EXPECT_EQ(texture.getMemoryUsage(), size_t(4 * 4 * 2));
    texture.create2D(4, 4, D3D9Texture::FORMAT_D24_ATI, D3D9Texture::USAGE_RENDER);
    EXPECT_STREQ(texture.getFormatName(), "D24_ATI");
    texture.update_memory();
    // Twice the 16-bit format's: 4 bytes a pixel against 2, so 64 bytes against 32.
    EXPECT_EQ(texture.getMemoryUsage(), size_t(4 * 4 * 4));
}

/* Sampler states, read back from the device after bindFragment.
 */

DWORD samplerState(IDirect3DDevice9 *device, D3DSAMPLERSTATETYPE state) {
    DWORD value = 0;
    device->GetSamplerState(0, state, &value);
    return value;
}

TEST_F(D3D9Textures, FlagsBecomeSamplerStates) {
    const struct {
        const char *name;
        int flags;
        // Only the states a row is about. What the flags leave alone shows where it matters, such
        // as the w axis of the first row, which stays at wrap.
        std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> states;
    } rows[] = {
        {"clamp wins over border",
         Texture::CLAMP_X | Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y,
         {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
          {D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER},
          {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
          {D3DSAMP_BORDERCOLOR, 0}}},
        {"white border",
         Texture::CLAMP_BORDER_Z | Texture::BORDER_WHITE,
         {{D3DSAMP_ADDRESSW, D3DTADDRESS_BORDER}, {D3DSAMP_BORDERCOLOR, 0xffffffff}}},
        {"point ignores anisotropy",
         Texture::FILTER_POINT | Texture::ANISOTROPY_8,
         {{D3DSAMP_MIPFILTER, D3DTEXF_NONE},
          {D3DSAMP_MINFILTER, D3DTEXF_POINT},
          {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
          {D3DSAMP_MAXANISOTROPY, 1}}},
        {"bilinear",
         Texture::FILTER_BILINEAR,
         {{D3DSAMP_MIPFILTER, D3DTEXF_POINT}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}}},
        {"trilinear, anisotropic",
         Texture::FILTER_TRILINEAR | Texture::ANISOTROPY_4,
         {{D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
          {D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
          {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
          {D3DSAMP_MAXANISOTROPY, 4}}},
        {"sRGB and fetch 4",
         Texture::FORMAT_SRGB | D3D9Texture::USAGE_FETCH4,
         {{D3DSAMP_SRGBTEXTURE, 1}, {D3DSAMP_MIPMAPLODBIAS, MAKEFOURCC('G', 'E', 'T', '4')}}},
    };
    for (const auto &row : rows) {
        D3D9Texture texture(4, 4, Texture::FORMAT_RGBA8, row.flags);
        // The same level for every row, checked below as the sampler's highest mip level, so no
        // combination of flags may drop it.
        texture.setLod(2);
        texture.bindFragment(0);
        for (const auto &[state, value] : row.states)
            EXPECT_EQ(samplerState(device->device, state), value) << row.name << " " << state;
        EXPECT_EQ(samplerState(device->device, D3DSAMP_MAXMIPLEVEL), 2u);
        // GetTexture adds a reference, which has to be given back or the texture would outlive its
        // object.
        IDirect3DBaseTexture9 *bound = nullptr;
        device->device->GetTexture(0, &bound);
        EXPECT_EQ(bound, texture.getD3DTexture());
        if (bound)
            bound->Release();
        // Keeps the next row from passing on a binding left by this one.
        D3D9Texture::unbindFragment(0);
    }
}

TEST_F(D3D9Textures, VertexTexturesBindOnTheVertexSamplers) {
    D3D9Texture texture(4, 4, Texture::FORMAT_R32F, 0);
    // Vertex samplers have numbers of their own in Direct3D 9, apart from the pixel samplers:
    // index 1 here is D3DVERTEXTEXTURESAMPLER1 and not sampler 1.
    texture.bindVertex(1);
    IDirect3DBaseTexture9 *bound = nullptr;
    device->device->GetTexture(D3DVERTEXTEXTURESAMPLER1, &bound);
    EXPECT_EQ(bound, texture.getD3DTexture());
    if (bound)
        bound->Release();
    D3D9Texture::unbindVertex(1);
    // Overwrites the pointer whose reference was given back above. Null is expected, so there is
    // nothing to release this time.
    device->device->GetTexture(D3DVERTEXTEXTURESAMPLER1, &bound);
    EXPECT_EQ(bound, nullptr);
}

/* New contents in place: the staging texture is made once and kept.
 */

TEST_F(D3D9Textures, InPlaceUpdatesKeepOneStagingTexture) {
    // Must exist before the texture is made, because the staging texture of the first upload is
    // counted as well.
    D3D9TextureCreations creations(device->device);
    Image first = randomImage(Image::IMAGE_FORMAT_RGBA8, 11);
    Image second = randomImage(Image::IMAGE_FORMAT_RGBA8, 12);
    D3D9Texture texture(first, Texture::FILTER_POINT);
    EXPECT_EQ(creations.count(D3DPOOL_SYSTEMMEM), 1);
    IDirect3DBaseTexture9 *made = texture.getD3DTexture();
    EXPECT_EQ(texture.setImage(second), 1);
    EXPECT_EQ(texture.setImage(first), 1);
    // One was counted after the creation, and the two updates together add just one more. A
    // staging texture made anew for each update would give 3.
    EXPECT_EQ(creations.count(D3DPOOL_SYSTEMMEM), 2);
    // The same device texture as before the updates, so whoever holds the pointer sees the new
    // contents.
    EXPECT_EQ(texture.getD3DTexture(), made);
    // Another size makes the texture anew.
    Image larger;
    larger.create2D(16, 16, Image::IMAGE_FORMAT_RGBA8);
    // A change of size can't be done in place, but setImage still succeeds, and the texture takes
    // the image's new size.
    EXPECT_EQ(texture.setImage(larger), 1);
    EXPECT_EQ(texture.getWidth(), 16);
}

TEST_F(D3D9Textures, InPlaceUpdatesDrawTheNewImage) {
    OpenGLFfpScene scene = stretchedQuadScene(TARGET_SIZE);
    Image first = randomImage(Image::IMAGE_FORMAT_RGB8, 21);
    Image second = randomImage(Image::IMAGE_FORMAT_RGB8, 22);
    // The three kinds of storage a texture can be updated in. Each must end up showing the second
    // image with nothing left of the first.
    for (int usage : {0, int(D3D9Texture::USAGE_DYNAMIC), int(D3D9Texture::USAGE_MANAGED)}) {
        D3D9Texture texture(first, Texture::FILTER_POINT | usage);
        ASSERT_EQ(texture.setImage(second), 1) << usage;
        D3D9Texture fresh(second, Texture::FILTER_POINT);
        // Compared with a texture made straight from the second image, so the expected picture
        // comes from creation and not from the update under test.
        EXPECT_EQ(D3D9Surface::maxDifference(draw(texture, scene), draw(fresh, scene)), 0) << usage;
    }
}

TEST_F(D3D9Textures, SetImageRefusals) {
    // One recorder serves all the cases without a clear, which works because each expected message
    // has a different text.
    LogRecorder log;
    D3D9Texture texture(randomImage(Image::IMAGE_FORMAT_RGBA8, 31), Texture::FILTER_POINT);
    EXPECT_EQ(texture.setImage(Image()), 0);
    EXPECT_TRUE(log.hasError("D3D9Texture::setImage(): image is not loaded\n"));
    Image cube;
    cube.createCube(IMAGE_SIZE, IMAGE_SIZE, Image::IMAGE_FORMAT_RGBA8);
    Image volume;
    // Depth 1 makes the volume hold as many pixels as the texture, so it is the type that is
    // refused and not the size.
    volume.create3D(IMAGE_SIZE, IMAGE_SIZE, 1, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(texture.setImage(volume), 0);
    EXPECT_TRUE(log.hasError("D3D9Texture::setImage(): bad image type 3D for 2D texture\n"))
        << log.errors;
    Image etc;
    // The type and the size fit the texture here; only the format has no Direct3D counterpart.
    etc.create2D(IMAGE_SIZE, IMAGE_SIZE, Image::IMAGE_FORMAT_ETC1);
    EXPECT_EQ(texture.setImage(etc), 0);
    EXPECT_TRUE(log.hasError("D3D9Texture::update_format(): unknown image format ETC1\n"))
        << log.errors;
    Image layers;
    layers.create2DArray(IMAGE_SIZE, IMAGE_SIZE, 2, Image::IMAGE_FORMAT_RGBA8);
    D3D9Texture array;
    EXPECT_EQ(array.create(layers, 0), 0);
    EXPECT_TRUE(log.hasError("D3D9Texture::create(): unknown image type 2D_Array\n")) << log.errors;
    D3D9Texture cube_texture(cube, Texture::FILTER_POINT);
    Image read;
    // Reading back is refused for a cube even though it was created without trouble.
    EXPECT_EQ(cube_texture.getImage(read), 0);
    EXPECT_TRUE(log.hasError("D3D9Texture::getImage(): bad texture type Cube\n")) << log.errors;
}

// A file that does not load gives the 2 x 2 placeholder of zeros.
TEST_F(D3D9Textures, AMissingFileGivesTheZeroTexture) {
    LogRecorder log;
    D3D9Texture texture("no such file.png", D3D9Texture::USAGE_MANAGED | Texture::FILTER_POINT);
    ASSERT_NE(texture.getD3DTexture(), nullptr);
    EXPECT_EQ(texture.getWidth(), 2);
    Image read;
    ASSERT_EQ(texture.getImage(read), 1);
    // 2 x 2 pixels of 4 bytes make the 16 zeros.
    EXPECT_EQ(imageBytes(read), std::vector<unsigned char>(16, 0));
}

/* Copies of the render target: the texture read back equals the target's rectangle.
 */

TEST_F(D3D9Textures, Copy2DTakesTheRenderTargetsRectangle) {
    OpenGLFfpScene scene = stretchedQuadScene(TARGET_SIZE);
    D3D9Texture source(randomImage(Image::IMAGE_FORMAT_RGBA8, 41), Texture::FILTER_POINT);
    // Also leaves the picture in the bound target, which is where copy2D reads from, so nothing
    // may be drawn between this line and the copy.
    std::vector<unsigned char> drawn = draw(source, scene);
    D3D9Texture copy(64, 32, Texture::FORMAT_RGBA8, D3D9Texture::USAGE_RENDER);
    // The place in the texture comes first, then the place in the target, then the size: 32 x 16
    // pixels from (100, 50) of the target go to (8, 4) of the texture.
    copy.copy2D(8, 4, 100, 50, 32, 16);
    Image read;
    ASSERT_EQ(copy.getImage(read), 1);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 32; x++) {
            // Both rows count from the top. For x = 0 and y = 0 this is byte (50 * 256 + 100) * 4
            // = 51600 of the target against byte (4 * 64 + 8) * 4 = 1056 of the texture. Pixels
            // outside the rectangle are not compared, as nothing was written there.
            const unsigned char *expected = &drawn[(size_t(50 + y) * TARGET_SIZE + 100 + x) * 4];
            const unsigned char *got = read.getPixels(0) + (size_t(4 + y) * 64 + 8 + x) * 4;
            ASSERT_EQ(std::vector<unsigned char>(got, got + 4),
                      std::vector<unsigned char>(expected, expected + 4))
                << x << ", " << y;
        }
    }
    LogRecorder log;
    D3D9Texture cube;
    cube.createCube(8, 8, Texture::FORMAT_RGBA8, D3D9Texture::USAGE_RENDER);
    cube.copy2D(0, 0, 0, 0, -1, -1);
    EXPECT_TRUE(log.hasError("D3D9Texture::copy2D(): bad texture type Cube\n"));
    // A cube is refused by copy2D but accepted here, for its face 2: the log must stay free of
    // this method's name.
    cube.copyCube(2, 0, 0, 0, 0, -1, -1);
    EXPECT_FALSE(log.has("copyCube"));
}

// The back buffer has no alpha: the colour channels are compared.
TEST_F(D3D9Textures, Copy2DOfTheBackBufferEqualsOpenGLs) {
    OpenGLFfpScene scene = stretchedQuadScene(TARGET_SIZE);
    Image image = randomImage(Image::IMAGE_FORMAT_RGBA8, 42);
    D3D9Texture source(image, Texture::FILTER_POINT | Texture::CLAMP_BORDER_X);
    IDirect3DDevice9 *d = device->device;
    IDirect3DSurface9 *back = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Bound before the test's reference is dropped. The fixture's target is not bound again here;
    // the next SetUp binds its own.
    d->SetRenderTarget(0, back);
    back->Release();
    // SetUp cleared the fixture's target and not the back buffer, which may still hold an earlier
    // picture.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    draw(source, scene);
    D3D9Texture copy(TARGET_SIZE, TARGET_SIZE, Texture::FORMAT_RGBA8, D3D9Texture::USAGE_RENDER);
    // A size of -1 by -1 takes the whole target, as the comparison of the full picture below
    // shows.
    copy.copy2D(0, 0, 0, 0, -1, -1);
    Image read;
    ASSERT_EQ(copy.getImage(read), 1);
    scene.image = &image;
    // Taken from the texture and not written out again, so both pictures are sampled with the same
    // flags.
    scene.image_flags = source.getFlags();
    std::vector<unsigned char> gl = copyOpenGLFfp(TARGET_SIZE, TARGET_SIZE, scene);
    // Makes sure that OpenGL drew something, since two black pictures would be equal too.
    EXPECT_NE(gl, std::vector<unsigned char>(gl.size(), 0));
    EXPECT_EQ(maskedDifference(imageBytes(read), gl, RGB), 0);
}

TEST_F(D3D9Textures, TextureImagesMakeDirect3DTextures) {
    D3D9TextureImage holder;
    holder.setImage(randomImage(Image::IMAGE_FORMAT_RGBA8, 51), Texture::FILTER_POINT);
    // The holder gives out a base class pointer; the cast proves that this back end's kind of
    // texture was made.
    auto *texture = dynamic_cast<D3D9Texture *>(holder.getTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getD3DTexture(), nullptr);
    // The texture belongs to the holder, so the pointer above must not be used after this call.
    holder.destroyTexture();
}

TEST_F(D3D9Textures, PixelFormatNames) {
    D3D9Texture texture;
    EXPECT_STREQ(texture.getPixelFormatName(), "D3DFMT_UNKNOWN");
    // One object is used throughout: each creation replaces the texture before it, and the name
    // must follow the new format.
    texture.create2D(4, 4, Texture::FORMAT_RGB10A2, 0);
    EXPECT_STREQ(texture.getPixelFormatName(), "D3DFMT_A2B10G10R10");
    texture.create(randomImage(Image::IMAGE_FORMAT_ATI2, 61), D3D9Texture::ATI2_COMPRESSED);
    EXPECT_STREQ(texture.getPixelFormatName(), "D3DFMT_ATI2_ATI");
}

} // namespace
