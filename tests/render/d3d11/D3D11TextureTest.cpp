// Direct3D 11 textures on a real device of Wine's: every image format uploaded and read back
// byte for byte (as the image library converts, expands and decompresses it), the description
// and view cases as the device describes them, the shared sampler states, contents updated in
// place or re-created, the failure messages, and a texture made again after the device's
// objects were lost.

#include "render/d3d11/D3D11SamplerCache.h"
#include "render/d3d11/D3D11TextureImage.h"
#include "tests/render/d3d11/D3D11SamplerCreations.h"
#include "tests/render/d3d11/D3D11TextureFixture.h"

#include <string>

namespace d3d11_texture_test {

using I = Image;
using T = Texture;
using Textures = D3D11TextureFixture;

// Both flags that let compressed pixels through, so an image in a DXT or ATI format reaches the
// device undecoded under this mask.
constexpr int KEEP = T::FORMAT_DXT | T::FORMAT_ATI;

// Depends on the order of the image format enum: the formats numbered up to RGBA16 pass by one
// comparison, and the two ATI formats are named apart. A format inserted below RGBA16 would count
// as having a signed form.
bool hasSignedForm(int format) {
    return format <= I::IMAGE_FORMAT_RGBA16 || format == I::IMAGE_FORMAT_ATI1 ||
           format == I::IMAGE_FORMAT_ATI2;
}

// The four-channel form Direct3D stores an image format in; -1 for those it takes as they are.
int storedForm(int format) {
    // The forms with three channels and the packed ones widen to four channels of a component size
    // that holds them, such as RGB16 to RGBA16 and R5G6B5 to RGBA8.
    switch (format) {
    case I::IMAGE_FORMAT_RGB8:
    case I::IMAGE_FORMAT_R5G6B5:
    case I::IMAGE_FORMAT_RGBA4:
    case I::IMAGE_FORMAT_RGB5A1:
        return I::IMAGE_FORMAT_RGBA8;
    case I::IMAGE_FORMAT_RGB16:
        return I::IMAGE_FORMAT_RGBA16;
    case I::IMAGE_FORMAT_RGB16F:
        return I::IMAGE_FORMAT_RGBA16F;
    case I::IMAGE_FORMAT_RGB32F:
        return I::IMAGE_FORMAT_RGBA32F;
    default:
        return -1;
    }
}

// What getImage gives for an image and flags, by the image library's own operations.
Image expectedImage(const Image &source, int flags) {
    // Works on a copy, because the same source is uploaded and compared again under the next
    // flags.
    Image expected(source);
    // The DXT comparison is also true for uncompressed formats with lower numbers, so the result
    // has meaning only together with isCompressedFormat() below. A compressed format numbered
    // between DXT5 and ATI1 is kept by neither flag and is decompressed.
    bool kept = ((flags & T::FORMAT_DXT) && source.getFormat() <= I::IMAGE_FORMAT_DXT5) ||
                ((flags & T::FORMAT_ATI) && source.getFormat() >= I::IMAGE_FORMAT_ATI1);
    if (source.isCompressedFormat() && !kept)
        expected.decompress();
    // Taken after decompression but before widening, since the sign and RGB8 decisions below
    // depend on this format and not on the stored one. An RGB8 image under FORMAT_SIGNED is
    // widened to RGBA8, expanded, then narrowed to RGB8 again.
    int format = expected.getFormat();
    if (storedForm(format) >= 0)
        expected.convertToFormat(storedForm(format));
    // FORMAT_SRGB wins when both flags are set, and the pixels then stay unexpanded.
    if ((flags & T::FORMAT_SIGNED) && !(flags & T::FORMAT_SRGB) && hasSignedForm(format))
        expected.expand();
    // RGB8 is the one widened format that comes back in its own form; the others, such as R5G6B5
    // or RGB16F, are expected in the four-channel form that was stored.
    if (format == I::IMAGE_FORMAT_RGB8)
        expected.convertToFormat(I::IMAGE_FORMAT_RGB8);
    return expected;
}

// The expectation comes from expectedImage(), so a change to how a texture converts its pixels has
// to be made there too. Formats are walked by number from 0 to ATI2, and one appended after ATI2
// would not be covered until the bound moves.
TEST_F(Textures, EveryImageFormatReadsBackAsUploadedUnderEachFlag) {
    for (int format = 0; format <= I::IMAGE_FORMAT_ATI2; format++) {
        Image source = makeImage(format);
        ASSERT_TRUE(source.isLoaded()) << format;
        // No flags, each colour interpretation alone, and then compressed storage. Under the first
        // three, compressed formats go through decompression; under KEEP the DXT and ATI ones are
        // compared as blocks.
        for (int flags : {0, int(T::FORMAT_SRGB), int(T::FORMAT_SIGNED), KEEP}) {
            SCOPED_TRACE(std::string(source.getFormatName()) + " " + std::to_string(flags));
            D3D11Texture texture(source, flags);
            ASSERT_NE(texture.getTexture(), nullptr);
            EXPECT_STRNE(texture.getPixelFormatName(), "");
            Image read;
            ASSERT_EQ(texture.getImage(read), 1);
            EXPECT_TRUE(samePixels(read, expectedImage(source, flags)));
        }
    }
}

// Pairs what the device stores with what the texture reports. The two can differ: an RGB8 image is
// held as R8G8B8A8 while getFormat() still answers FORMAT_RGB8.
struct NameCase {
    int image_format;
    int flags;
    const char *pixel_format;
    int texture_format;
};

TEST_F(Textures, ImageFormatsTakeTheirColumnsAndOtherCompressedOnesAreDecompressed) {
    // The rows cover sRGB taking precedence over signed, DXT5 with and without the flag that keeps
    // it, and a signed ATI2 that becomes SNORM. ETC1 is decompressed even under KEEP and then
    // follows the RGB8 path, so it reports RGB8 in four-channel storage.
    const NameCase cases[] = {
        {I::IMAGE_FORMAT_RGBA8, T::FORMAT_SRGB | T::FORMAT_SIGNED,
         "DXGI_FORMAT_R8G8B8A8_UNORM_SRGB", T::FORMAT_RGBA8},
        {I::IMAGE_FORMAT_RGB8, 0, "DXGI_FORMAT_R8G8B8A8_UNORM", T::FORMAT_RGB8},
        {I::IMAGE_FORMAT_DXT5, 0, "DXGI_FORMAT_R8G8B8A8_UNORM", T::FORMAT_RGBA8},
        {I::IMAGE_FORMAT_DXT5, T::FORMAT_DXT, "DXGI_FORMAT_BC3_UNORM", T::FORMAT_DXT5},
        {I::IMAGE_FORMAT_DXT1, T::FORMAT_DXT | T::FORMAT_SRGB, "DXGI_FORMAT_BC1_UNORM_SRGB",
         T::FORMAT_DXT1},
        {I::IMAGE_FORMAT_ATI2, T::FORMAT_ATI | T::FORMAT_SIGNED, "DXGI_FORMAT_BC5_SNORM",
         T::FORMAT_ATI2},
        {I::IMAGE_FORMAT_ETC1, KEEP, "DXGI_FORMAT_R8G8B8A8_UNORM", T::FORMAT_RGB8},
        {I::IMAGE_FORMAT_R5G6B5, 0, "DXGI_FORMAT_R8G8B8A8_UNORM", T::FORMAT_R5G6B5},
    };
    for (const NameCase &row : cases) {
        Image image = makeImage(row.image_format);
        ASSERT_TRUE(image.isLoaded());
        D3D11Texture texture(image, row.flags);
        EXPECT_STREQ(texture.getPixelFormatName(), row.pixel_format) << image.getFormatName();
        EXPECT_EQ(texture.getFormat(), row.texture_format) << image.getFormatName();
        // The caller's image is left as it was.
        EXPECT_EQ(image.getFormat(), row.image_format);
    }
    // A texture without contents still gives a printable name and not a null pointer.
    D3D11Texture empty;
    EXPECT_STREQ(empty.getPixelFormatName(), "DXGI_FORMAT_UNKNOWN");
}

TEST_F(Textures, AOneLevelImageUnderBilinearFilteringGetsTheImageLibrarysChain) {
    // The image has one level; the texture has to build the rest itself because the filter asks
    // for mipmaps. The box filter chain made below from a copy is the reference.
    Image image = makeImage(I::IMAGE_FORMAT_RGBA8);
    D3D11Texture texture(image, T::FILTER_BILINEAR);
    Image chain(image);
    ASSERT_EQ(chain.createMipmaps(I::IMAGE_FILTER_BOX, 1.0f), 1);
    // Both counts are asserted before the loop, which reads levels 0 to 3 from the texture and
    // from the chain.
    ASSERT_EQ(texture.getNumMipmaps(), 4);
    ASSERT_EQ(chain.getNumMipmaps(), 4);
    for (int level = 0; level < 4; level++) {
        const unsigned char *pixels = chain.getPixels(level);
        EXPECT_EQ(readSubresource(texture.getTexture(), level, chain.getWidth(level),
                                  chain.getHeight(level), chain.getRowSize(level)),
                  std::vector<unsigned char>(pixels, pixels + chain.getMipmapSize(level)))
            << level;
    }
    // Half float and packed 16-bit images stay at one level even under trilinear filtering, so a
    // mipmap filter flag doesn't guarantee a chain.
    for (int format : {I::IMAGE_FORMAT_RGBA16F, I::IMAGE_FORMAT_R5G6B5}) {
        D3D11Texture flat(makeImage(format), T::FILTER_TRILINEAR);
        EXPECT_EQ(flat.getNumMipmaps(), 1) << format;
    }
}

TEST_F(Textures, ALayered3DImageIsAnArrayOfItsSlices) {
    Image volume;
    // Each slice gets one texel of its own, such as 210, 248, 7 at z = 7, so swapped or repeated
    // slices show up in the comparison. The largest red value, 7 * 30 = 210, still fits a byte.
    ASSERT_EQ(volume.create3D(4, 4, 8, I::IMAGE_FORMAT_RGBA8), 1);
    for (int z = 0; z < 8; z++)
        volume.set3D(1, 2, z, z * 30, 255 - z, z, 255);
    // USAGE_ARRAY turns the depth of 8 into 8 layers and leaves a depth of 1. The trilinear flag
    // adds no levels here.
    D3D11Texture texture(volume, T::USAGE_ARRAY | T::FILTER_TRILINEAR);
    EXPECT_EQ(texture.getType(), T::TEXTURE_2D_ARRAY);
    EXPECT_EQ(texture.getNumLayers(), 8);
    EXPECT_EQ(texture.getDepth(), 1);
    EXPECT_EQ(texture.getNumMipmaps(), 1);
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
    texture.getShaderResourceView()->GetDesc(&view);
    EXPECT_EQ(view.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(view.Texture2DArray.ArraySize, 8u);
    const size_t slice = 4 * 4 * 4;
    // Direct3D numbers subresources as level + layer * levels. With a single level the index is
    // the layer itself, so z addresses the slice directly.
    for (int z = 0; z < 8; z++) {
        const unsigned char *pixels = volume.getPixels() + z * slice;
        EXPECT_EQ(readSubresource(texture.getTexture(), z, 4, 4, 16),
                  std::vector<unsigned char>(pixels, pixels + slice))
            << z;
    }
    // Without USAGE_ARRAY the same image becomes a volume, with its 8 slices counted as depth.
    D3D11Texture volume_texture(volume, 0);
    EXPECT_EQ(volume_texture.getType(), T::TEXTURE_3D);
    EXPECT_EQ(volume_texture.getDepth(), 8);
}

TEST_F(Textures, EmptyTexturesHaveTheViewsTheirFlagsAskFor) {
    // USAGE_RENDER on a depth format yields a depth stencil view in place of a render target view.
    D3D11Texture depth(16, 16, T::FORMAT_D24S8, D3D11Texture::USAGE_RENDER);
    ASSERT_NE(depth.getDepthStencilView(), nullptr);
    EXPECT_EQ(depth.getRenderTargetView(), nullptr);
    D3D11_DEPTH_STENCIL_VIEW_DESC depth_desc = {};
    depth.getDepthStencilView()->GetDesc(&depth_desc);
    EXPECT_EQ(depth_desc.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
    D3D11_SHADER_RESOURCE_VIEW_DESC resource_desc = {};
    depth.getShaderResourceView()->GetDesc(&resource_desc);
    // A shader can't read through the D24_UNORM_S8_UINT format, so the resource view names the
    // depth bits with their own format while the depth view above keeps the combined one.
    EXPECT_EQ(resource_desc.Format, DXGI_FORMAT_R24_UNORM_X8_TYPELESS);

    D3D11Texture array;
    ASSERT_EQ(array.create2DArray(8, 8, 4, T::FORMAT_RGBA8, D3D11Texture::USAGE_UNORDERED_ACCESS),
              1);
    ASSERT_NE(array.getUnorderedAccessView(), nullptr);
    D3D11_UNORDERED_ACCESS_VIEW_DESC access_desc = {};
    array.getUnorderedAccessView()->GetDesc(&access_desc);
    EXPECT_EQ(access_desc.ViewDimension, D3D11_UAV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(access_desc.Texture2DArray.ArraySize, 4u);

    D3D11Texture cube;
    // The view without an index spans all six faces for layered rendering, and the indexed ones
    // cover one face each. An index past the last face gives null.
    ASSERT_EQ(cube.createCube(8, 8, T::FORMAT_RGBA8, D3D11Texture::USAGE_RENDER), 1);
    D3D11_RENDER_TARGET_VIEW_DESC target_desc = {};
    cube.getRenderTargetView()->GetDesc(&target_desc);
    EXPECT_EQ(target_desc.Texture2DArray.ArraySize, 6u);
    for (int face = 0; face < 6; face++) {
        ASSERT_NE(cube.getRenderTargetView(face), nullptr);
        cube.getRenderTargetView(face)->GetDesc(&target_desc);
        EXPECT_EQ(target_desc.Texture2DArray.FirstArraySlice, UINT(face));
        EXPECT_EQ(target_desc.Texture2DArray.ArraySize, 1u);
    }
    EXPECT_EQ(cube.getRenderTargetView(6), nullptr);

    D3D11Texture volume;
    // For a volume the view index picks a depth slice, which Direct3D describes by FirstWSlice and
    // not by an array slice.
    ASSERT_EQ(volume.create3D(8, 8, 4, T::FORMAT_RGBA16F, D3D11Texture::USAGE_RENDER), 1);
    volume.getRenderTargetView(3)->GetDesc(&target_desc);
    EXPECT_EQ(target_desc.ViewDimension, D3D11_RTV_DIMENSION_TEXTURE3D);
    EXPECT_EQ(target_desc.Texture3D.FirstWSlice, 3u);
    // RGBA16F takes 8 bytes a texel, so 8 * 8 * 4 texels make 2048 bytes.
    EXPECT_EQ(volume.getMemoryUsage(), size_t(8 * 8 * 4 * 8));
}

// A create2D() call that has to return 0, and the exact error text it logs, line end included.
struct RefusalCase {
    int format;
    int flags;
    const char *message;
};

TEST_F(Textures, RefusedEmptyTexturesSayWhy) {
    // An empty texture has no initial pixels, which Direct3D requires for an immutable resource.
    // Block compressed and signed formats are refused for empty textures as well, though both work
    // when the texture is made from an image.
    const RefusalCase cases[] = {
        {T::FORMAT_DXT1, 0, "D3D11Texture::update_format(): unknown texture format 21\n"},
        {T::FORMAT_RGBA8, T::FORMAT_SIGNED,
         "D3D11Texture::update_format(): can't create signed texture\n"},
        {T::FORMAT_RGBA8, D3D11Texture::USAGE_IMMUTABLE,
         "D3D11Texture::update_format(): can't create immutable texture\n"},
    };
    for (const RefusalCase &row : cases) {
        // A fresh recorder for each row, so a message from an earlier row can't satisfy this one.
        LogRecorder log;
        D3D11Texture texture;
        EXPECT_EQ(texture.create2D(8, 8, row.format, row.flags), 0);
        EXPECT_TRUE(log.hasError(row.message)) << log.errors;
        EXPECT_EQ(texture.getTexture(), nullptr);
    }
    LogRecorder log;
    D3D11Texture cube;
    // The call fails at the unordered access view, when the cube and its resource view already
    // exist. They stay in place, so a return value of 0 doesn't mean that the object is empty,
    // unlike the refusals above.
    EXPECT_EQ(cube.createCube(8, 8, T::FORMAT_RGBA8, D3D11Texture::USAGE_UNORDERED_ACCESS), 0);
    EXPECT_TRUE(log.hasError("D3D11Texture::createCube(): can't create unordered access view\n"));
    EXPECT_NE(cube.getShaderResourceView(), nullptr);
    Image image;
    EXPECT_EQ(cube.getImage(image), 0);
    EXPECT_TRUE(log.hasError("D3D11Texture::getImage(): bad texture type Cube\n")) << log.errors;
    // Creation succeeds and only reading back is refused: Direct3D has no multisampled staging
    // textures, and a plain copy needs equal sample counts.
    D3D11Texture multisampled(8, 8, T::FORMAT_RGBA8, D3D11Texture::USAGE_RENDER | T::MULTISAMPLE_4);
    ASSERT_NE(multisampled.getTexture(), nullptr);
    EXPECT_EQ(multisampled.getImage(image), 0);
    EXPECT_TRUE(log.hasError("D3D11Texture::getImage(): can't read multisampled 8x8 2D texture\n"));
}

TEST_F(Textures, TexturesOfEqualFlagsShareOneSamplerStateUntilDestroy) {
    // Empties the cache first, because a state left by another test would be reused and the
    // creation count would come out too low.
    D3D11SamplerCache::clear();
    d3d11_sampler_test::SamplerCreations created(device->device);
    const int flags = T::CLAMP_X | T::CLAMP_BORDER_Y | T::FILTER_LINEAR;
    Image image = makeImage(I::IMAGE_FORMAT_RGBA8);
    D3D11Texture first(image, flags), second(image, flags);
    EXPECT_EQ(first.getSamplerIndex(), 84);
    ASSERT_NE(first.getSamplerState(), nullptr);
    EXPECT_EQ(first.getSamplerState(), second.getSamplerState());
    // Two textures asked for a state and the device made one: the second request found the first
    // one's state in the cache.
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(D3D11Texture::getNumTextures(), 2);

    // Destroying one texture empties the whole shared cache, even though the other is still alive.
    // The first texture then gets a newly created state on its next request, hence the count of 2.
    // A state pointer must therefore be fetched again after any destroy().
    second.destroy();
    EXPECT_EQ(D3D11SamplerCache::getCount(), 0);
    EXPECT_EQ(second.getTexture(), nullptr);
    // destroy() drops the device objects but keeps the size and flags that describe the texture.
    EXPECT_EQ(second.getWidth(), IMAGE_SIZE);
    EXPECT_EQ(second.getFlags(), flags);
    EXPECT_NE(first.getSamplerState(), nullptr);
    EXPECT_EQ(created.count(), 2);

    D3D11Texture unset;
    EXPECT_EQ(unset.getSamplerIndex(), -1);
    EXPECT_EQ(unset.getSamplerState(), nullptr);
}

TEST_F(Textures, TheLastTextureReleasesTheSharedSamplers) {
    {
        // The inner scope ends the texture's life before the cache is counted again, so its
        // destructor is what empties the cache.
        D3D11Texture texture(makeImage(I::IMAGE_FORMAT_R8), T::FILTER_POINT);
        ASSERT_NE(texture.getSamplerState(), nullptr);
        EXPECT_GE(D3D11SamplerCache::getCount(), 1);
    }
    EXPECT_EQ(D3D11SamplerCache::getCount(), 0);
}

// One way of storing the texture, and whether setImage() needs a helper texture to write to it.
struct UpdateCase {
    int flags;
    bool staging; // the update goes through the kept staging texture
};

TEST_F(Textures, SetImageUpdatesInPlaceOrMakesTheTextureAnew) {
    // A default texture can't be mapped for writing here and goes through a staging copy; dynamic
    // and staging ones take the pixels without one, so getStagingTexture() stays null for them.
    const UpdateCase cases[] = {
        {0, true},
        {D3D11Texture::USAGE_DYNAMIC, false},
        {D3D11Texture::USAGE_STAGING, false},
    };
    Image first = makeImage(I::IMAGE_FORMAT_RGBA8);
    Image second(first);
    // The flip keeps size and format and changes the pixels, which is the case that can be updated
    // without a new resource.
    ASSERT_EQ(second.flipX(), 1);
    for (const UpdateCase &row : cases) {
        SCOPED_TRACE(row.flags);
        D3D11Texture texture(first, row.flags);
        ID3D11Resource *created = texture.getTexture();
        ASSERT_EQ(texture.setImage(second), 1);
        // An unchanged resource pointer shows that the update was done in place, so views made
        // earlier remain valid.
        EXPECT_EQ(texture.getTexture(), created);
        EXPECT_EQ(texture.getStagingTexture() != nullptr, row.staging);
        Image read;
        ASSERT_EQ(texture.getImage(read), 1);
        EXPECT_TRUE(samePixels(read, second));
        ID3D11Texture2D *staging = texture.getStagingTexture();
        ASSERT_EQ(texture.setImage(first), 1);
        // A second update reuses the same staging texture; for the other two rows both pointers
        // are null.
        EXPECT_EQ(texture.getStagingTexture(), staging);
        ASSERT_EQ(texture.getImage(read), 1);
        EXPECT_TRUE(samePixels(read, first));
    }
    D3D11Texture texture(first, 0);
    // A different size can't fit the existing resource. The new width and pixels are checked and
    // not the pointer, as a new resource may be given the address of a released one.
    Image larger = makeImage(I::IMAGE_FORMAT_RGBA8, 16);
    ASSERT_EQ(texture.setImage(larger), 1);
    EXPECT_EQ(texture.getWidth(), 16);
    Image read;
    ASSERT_EQ(texture.getImage(read), 1);
    EXPECT_TRUE(samePixels(read, larger));
    // A compressed image that the flags decompress updates the decompressed texture in place.
    D3D11Texture decompressed(makeImage(I::IMAGE_FORMAT_DXT1), 0);
    ID3D11Resource *created = decompressed.getTexture();
    ASSERT_EQ(decompressed.setImage(makeImage(I::IMAGE_FORMAT_DXT1)), 1);
    EXPECT_EQ(decompressed.getTexture(), created);

    // An immutable texture is made anew with the new pixels.
    D3D11Texture immutable(first, D3D11Texture::USAGE_IMMUTABLE);
    ASSERT_EQ(immutable.setImage(second), 1);
    ASSERT_EQ(immutable.getImage(read), 1);
    EXPECT_TRUE(samePixels(read, second));

    LogRecorder log;
    // An unloaded image is refused with an error.
    EXPECT_EQ(texture.setImage(Image()), 0);
    EXPECT_TRUE(log.hasError("D3D11Texture::setImage(): image is not loaded\n"));
}

TEST_F(Textures, CubesAndArraysUpdateEveryLayer) {
    Image cube;
    ASSERT_EQ(cube.createCube(4, 4, I::IMAGE_FORMAT_RG8), 1);
    // Created before the faces are written, so the values found later can have arrived only
    // through setImage().
    D3D11Texture texture(cube, 0);
    ASSERT_EQ(texture.getType(), T::TEXTURE_CUBE);
    ID3D11Resource *created = texture.getTexture();
    for (int face = 0; face < 6; face++)
        cube.setCube(2, 1, face, face * 40, 200 - face, 0, 0);
    ASSERT_EQ(texture.setImage(cube), 1);
    EXPECT_EQ(texture.getTexture(), created);
    for (int face = 0; face < 6; face++) {
        const unsigned char *pixels = cube.getPixels(face, 0);
        // RG8 takes 2 bytes a texel: a row of 4 is 8 bytes and a face of 4 rows is 32. With one
        // level, the face number is the subresource index.
        EXPECT_EQ(readSubresource(texture.getTexture(), face, 4, 4, 8),
                  std::vector<unsigned char>(pixels, pixels + 32))
            << face;
    }
}

TEST_F(Textures, AMissingFileLoadsTheZeroPlaceholder) {
    LogRecorder log;
    // A failed load logs an error but still leaves a usable 2x2 texture, so a caller can't detect
    // the failure by a null resource.
    D3D11Texture texture("no such texture.png", 0);
    ASSERT_NE(texture.getTexture(), nullptr);
    EXPECT_EQ(texture.getWidth(), 2);
    EXPECT_EQ(texture.getHeight(), 2);
    Image read, zero;
    zero.create2D(2, 2, I::IMAGE_FORMAT_RGBA8);
    ASSERT_EQ(texture.getImage(read), 1);
    EXPECT_TRUE(samePixels(read, zero));
    EXPECT_FALSE(log.errors.empty());
}

TEST_F(Textures, ATextureImageDrawsTheSamePixelsAfterTheDeviceObjectsWereLost) {
    Sampler sampler;
    ASSERT_TRUE(sampler.isCreated());
    D3D11TextureImage held;
    // The holder is given the image together with its flags, and so can build the texture again
    // later without the caller's help.
    held.setImage(makeImage(I::IMAGE_FORMAT_RGBA8), T::FILTER_LINEAR | T::CLAMP_X);
    Texture *texture = held.getTexture();
    ASSERT_NE(texture, nullptr);
    std::vector<unsigned char> before = sampler.draw(*static_cast<D3D11Texture *>(texture));
    // Rules out an empty result, since two failed draws would otherwise compare as equal.
    ASSERT_EQ(before.size(), size_t(SIZE) * SIZE * 4);
    held.destroyTexture();
    EXPECT_EQ(D3D11SamplerCache::getCount(), 0);
    // The earlier pointer ended with destroyTexture(), so the texture has to be asked for again;
    // this request creates it from the held image.
    texture = held.getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(sampler.draw(*static_cast<D3D11Texture *>(texture)), before);
    EXPECT_GE(D3D11SamplerCache::getCount(), 1);
}

} // namespace d3d11_texture_test
