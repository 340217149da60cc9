// The DXGI formats of texture and image formats, checked by a real device of Wine's: every empty
// form makes a texture with its resource view (and depth view), every image form a texture; what
// a texture of an image reads back is the image's format after its conversion; the signed
// formats are the SNORM ones by name.

#include "render/d3d11/D3D11TextureFormats.h"
#include "image/Image.h"
#include "render/resources/Texture.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"

namespace d3d11_texture_formats_test {

using namespace d3d11_shader_test;
using Formats = D3D11TextureFormats;
using TextureFormats = D3D11ShaderFixture;

// A 4x4 texture of the format bound as the bind flags say; null when the device refuses it.
ID3D11Texture2D *createTexture(ID3D11Device *device, int format, UINT bind) {
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    // The tables hold DXGI constants as plain ints, so the number is cast back to the enumeration
    // here and in the two view helpers below.
    desc.Format = DXGI_FORMAT(format);
    // A zeroed description has a sample count of 0, which CreateTexture2D refuses, so it must be
    // set even for a texture without multisampling.
    desc.SampleDesc.Count = 1;
    desc.BindFlags = bind;
    ID3D11Texture2D *texture = nullptr;
    // On success the caller owns the one reference and must release it.
    return SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &texture)) ? texture : nullptr;
}

// The view names its own format instead of inheriting the texture's: Direct3D 11 wants a typeless
// texture where both a depth view and a shader view look at it, and a typeless format can't be a
// view's.
bool createsResourceView(ID3D11Device *device, ID3D11Texture2D *texture, int format) {
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    // Left at 0 the level count would be invalid; the most detailed level stays 0 from the
    // initialiser.
    desc.Texture2D.MipLevels = 1;
    ID3D11ShaderResourceView *view = nullptr;
    if (FAILED(device->CreateShaderResourceView(texture, &desc, &view)))
        return false;
    // Creation is all that is asked, so the view goes at once and the texture keeps no extra
    // reference.
    view->Release();
    return true;
}

bool createsDepthView(ID3D11Device *device, ID3D11Texture2D *texture, int format) {
    D3D11_DEPTH_STENCIL_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT(format);
    desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    ID3D11DepthStencilView *view = nullptr;
    if (FAILED(device->CreateDepthStencilView(texture, &desc, &view)))
        return false;
    view->Release();
    return true;
}

TEST_F(TextureFormats, EveryEmptyFormButTheCompressedOnesMakesATextureAndItsViews) {
    // Both ends lie outside the table, -1 below and NUM_FORMATS above, so findEmpty must refuse
    // them as it does the compressed range.
    for (int format = -1; format <= Texture::NUM_FORMATS; format++) {
        SCOPED_TRACE(format);
        Formats::Empty empty = {};
        bool compressed = format >= Texture::FORMAT_DXT1 && format <= Texture::FORMAT_PVR4;
        bool known = format >= 0 && format < Texture::NUM_FORMATS && !compressed;
        // For a refused format a false result is the whole check; the loop then moves on without
        // reading the form.
        ASSERT_EQ(Formats::findEmpty(format, empty), known);
        if (!known)
            continue;
        // Relies on the order of the enumeration: from FORMAT_D16 up, the known formats are depth
        // ones.
        bool depth = format >= Texture::FORMAT_D16;
        EXPECT_EQ(empty.depth != 0, depth);
        // Zero passes because it marks a missing depth format; a zero texture format would still
        // fail at the creation below.
        for (int pixel : {empty.texture, empty.view, empty.depth})
            EXPECT_TRUE(pixel == 0 || Formats::getName(pixel)) << pixel;
        UINT bind = D3D11_BIND_SHADER_RESOURCE | (depth ? D3D11_BIND_DEPTH_STENCIL : 0);
        ID3D11Texture2D *texture = createTexture(device->device, empty.texture, bind);
        // Has to stop the test, since the view helpers and the Release below use the pointer.
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(createsResourceView(device->device, texture, empty.view));
        if (depth)
            EXPECT_TRUE(createsDepthView(device->device, texture, empty.depth));
        texture->Release();
    }
}

struct ImageCase {
    int image_format;
    int flags;
    const char *pixel_format;
};

TEST_F(TextureFormats, ImageFormsFollowTheirFlagsAndReadBackAsTheConvertedImage) {
    using I = Image;
    // The rows pin how flags combine: sRGB wins over signed for RGBA8, a float format ignores
    // signed, RGB8 widens to four channels, and RGB5A1 loses its sRGB flag along with its packed
    // layout.
    const ImageCase cases[] = {
        {I::IMAGE_FORMAT_RGBA8, Texture::FORMAT_SRGB | Texture::FORMAT_SIGNED,
         "DXGI_FORMAT_R8G8B8A8_UNORM_SRGB"},
        {I::IMAGE_FORMAT_RGB8, 0, "DXGI_FORMAT_R8G8B8A8_UNORM"},
        {I::IMAGE_FORMAT_RG16, Texture::FORMAT_SIGNED, "DXGI_FORMAT_R16G16_SNORM"},
        {I::IMAGE_FORMAT_R16F, Texture::FORMAT_SIGNED, "DXGI_FORMAT_R16_FLOAT"},
        {I::IMAGE_FORMAT_RGB5A1, Texture::FORMAT_SRGB, "DXGI_FORMAT_R8G8B8A8_UNORM"},
        {I::IMAGE_FORMAT_DXT5, 0, "DXGI_FORMAT_BC3_UNORM"},
        {I::IMAGE_FORMAT_DXT1, Texture::FORMAT_SRGB, "DXGI_FORMAT_BC1_UNORM_SRGB"},
        {I::IMAGE_FORMAT_ATI2, Texture::FORMAT_SIGNED, "DXGI_FORMAT_BC5_SNORM"},
    };
    for (const ImageCase &row : cases) {
        Formats::FromImage formats = {};
        ASSERT_TRUE(Formats::findImage(row.image_format, row.flags, formats));
        EXPECT_STREQ(Formats::getName(formats.pixel_format), row.pixel_format);
    }

    // Every form of every image format: the device takes it, and it reads back as the image
    // that was uploaded.
    for (int image = 0; image <= I::IMAGE_FORMAT_ATI2; image++) {
        // Each flag goes alone here; the pair together is covered by the first row above.
        for (int flags : {0, int(Texture::FORMAT_SRGB), int(Texture::FORMAT_SIGNED)}) {
            SCOPED_TRACE(std::to_string(image) + " " + std::to_string(flags));
            Formats::FromImage formats = {};
            ASSERT_TRUE(Formats::findImage(image, flags, formats));
            ID3D11Texture2D *texture =
                createTexture(device->device, formats.pixel_format, D3D11_BIND_SHADER_RESOURCE);
            EXPECT_NE(texture, nullptr);
            if (texture)
                texture->Release();
            // A negative convert means the image is uploaded as it is. RGB8 and RGB5A1 both reach
            // R8G8B8A8_UNORM in the rows above, and the lookup sees nothing but that DXGI format,
            // so the two can't both read back as themselves.
            EXPECT_EQ(Formats::findImageFormat(formats.pixel_format),
                      formats.convert >= 0 ? formats.convert : image);
        }
    }
    Formats::FromImage none = {};
    // ETC1 lies outside the range looped over above, where each format must be found.
    EXPECT_FALSE(Formats::findImage(I::IMAGE_FORMAT_ETC1, 0, none));
    EXPECT_FALSE(Formats::findImage(-1, 0, none));
}

TEST_F(TextureFormats, NamesAreTheConstantsAndTheSignedFormatsTheSnormOnes) {
    // UNKNOWN is 0 yet has a name, so a null name means "not in the table", not "zero".
    EXPECT_STREQ(Formats::getName(DXGI_FORMAT_UNKNOWN), "DXGI_FORMAT_UNKNOWN");
    EXPECT_STREQ(Formats::getName(DXGI_FORMAT_R32G32B32_FLOAT), "DXGI_FORMAT_R32G32B32_FLOAT");
    // A valid DXGI format that the table leaves out has no name.
    EXPECT_EQ(Formats::getName(DXGI_FORMAT_B8G8R8A8_UNORM), nullptr);
    int names = 0, signed_formats = 0;
    for (int format = 0; format < 256; format++) {
        const char *name = Formats::getName(format);
        if (name == nullptr)
            continue;
        names++;
        bool snorm = std::string(name).ends_with("_SNORM");
        EXPECT_EQ(Formats::isSigned(format), snorm) << name;
        signed_formats += snorm;
    }
    // The totals pin the size of the table, UNKNOWN included: a format added to it or dropped from
    // it must change 43, and a signed one 8 as well.
    EXPECT_EQ(names, 43);
    EXPECT_EQ(signed_formats, 8);
}

} // namespace d3d11_texture_formats_test
