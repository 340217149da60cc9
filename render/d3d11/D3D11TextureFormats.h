/* D3D11TextureFormats: the DXGI formats of the engine's texture and image formats, as the
 * Direct3D 11 textures choose them.
 *
 * An empty texture (a render target, a frame texture, a compute output) of a texture format gets
 * a texture format, the view format of its resource, access and target views and, for depth
 * formats, the view format of its depth views; the compressed formats have no empty form. RGB
 * formats and the 16-bit packed colours are stored with four channels.
 *
 * A texture made from an image gets the texture format of the image's format and a pixel format
 * from the plain, sRGB (Texture::FORMAT_SRGB) or signed (Texture::FORMAT_SIGNED; sRGB wins)
 * column, and the image format the image is converted to before upload where Direct3D has no
 * form of its own (RGB to RGBA, packed 16-bit colours to RGBA8). Pixels of a signed format are
 * expanded (Image::expand) before upload. ETC, EAC, ATC and PVR images have no Direct3D 11 form:
 * they are decompressed first.
 *
 * Rules of use: the formats are DXGI_FORMAT values as ints, so that headers without Wine's need
 * not include it; names are the DXGI constants' own texts.
 */

#pragma once

class D3D11TextureFormats {
public:
    struct Empty {
        int texture;
        int view;
        int depth; // 0 for colour formats
    };

    struct FromImage {
        int texture_format;
        int pixel_format;
        int convert; // the image format before upload; -1 to upload as it is
    };

    D3D11TextureFormats() = delete;

    // False for a format without an empty form.
    static bool findEmpty(int texture_format, Empty &formats);
    // False for an image format without a Direct3D 11 form.
    static bool findImage(int image_format, int flags, FromImage &formats);
    static bool isSigned(int pixel_format);
    // The image format of a texture's pixels read back; -1 for one that has none.
    static int findImageFormat(int pixel_format);
    // Null for a format outside the tables.
    static const char *getName(int pixel_format);
};
