/*
 * Fills in the description of a texture and has its memory worked out, without holding pixels.
 * There are two ways in: create takes everything from an image, and load ends there as well, while
 * the sized create functions all go through describe. Both ways clear the old description first
 * and check before they store, so a refused request leaves a cleared texture and gives 0.
 */
#include "render/core/NULLTexture.h"

#include "corelib/Log.h"
#include "image/Image.h"

namespace {

// The texture type of an image type; -1 for one it does not know.
int textureType(int image_type) {
    switch (image_type) {
    case Image::IMAGE_2D:
        return Texture::TEXTURE_2D;
    case Image::IMAGE_3D:
        return Texture::TEXTURE_3D;
    case Image::IMAGE_CUBE:
        return Texture::TEXTURE_CUBE;
    case Image::IMAGE_2D_ARRAY:
        return Texture::TEXTURE_2D_ARRAY;
    }
    return -1;
}

// The texture format of an image format; -1 for one it does not know.
int textureFormat(int image_format) {
    // In this range the two enumerations share their numbers, so the value passes through.
    if (image_format >= Image::IMAGE_FORMAT_R8 && image_format <= Image::IMAGE_FORMAT_RGB10A2)
        return image_format;
    // The distance from DXT1 is carried over: the image format two places after IMAGE_FORMAT_DXT1
    // becomes the texture format two places after FORMAT_DXT1. A new compressed format therefore
    // needs the same place in both lists.
    if (image_format >= Image::IMAGE_FORMAT_DXT1 && image_format <= Image::IMAGE_FORMAT_PVR4)
        return image_format - Image::IMAGE_FORMAT_DXT1 + Texture::FORMAT_DXT1;
    return -1;
}

} // namespace

NULLTexture::NULLTexture(const Image &image, int flags) {
    // The result is dropped, as a constructor cannot return it; a refused image leaves the new
    // object cleared.
    create(image, flags);
}

NULLTexture::NULLTexture(const char *name, int flags) {
    load(name, flags);
}

NULLTexture::NULLTexture(int width, int height, int format, int flags) {
    create2D(width, height, format, flags);
}

NULLTexture::~NULLTexture() {
    clear();
}

int NULLTexture::create(const Image &image, int new_flags) {
    clear();
    int new_type = textureType(image.getType());
    if (new_type == -1) {
        Log::error("NULLTexture::create(): unknown image type %s\n", image.getTypeName());
        return 0;
    }
    int new_format = textureFormat(image.getFormat());
    if (new_format == -1) {
        Log::error("NULLTexture::create(): unknown image format %s\n", image.getFormatName());
        return 0;
    }
    type = new_type;
    format = new_format;
    flags = new_flags;
    // The sizes are those of mipmap level 0, the largest.
    width = image.getWidth(0);
    height = image.getHeight(0);
    depth = image.getDepth(0);
    num_mipmaps = image.getNumMipmaps();
    num_layers = image.getNumLayers();
    // It takes no arguments and works from the fields, so it must follow all the assignments
    // above.
    update_memory();
    return 1;
}

int NULLTexture::describe(const char *function, int new_type, int new_width, int new_height,
                          int new_depth, int new_layers, int new_format, int new_flags) {
    clear();
    // A type without depth or layers passes 1 for them, so one test serves all four types. The
    // format is not checked here.
    if (new_width < 1 || new_height < 1 || new_depth < 1 || new_layers < 1) {
        // The third number is the one the type uses: an array of 256 x 256 with 0 layers is
        // reported as 256x256x0.
        Log::error("NULLTexture::%s(): bad texture size %dx%dx%d\n", function, new_width,
                   new_height, new_type == TEXTURE_2D_ARRAY ? new_layers : new_depth);
        return 0;
    }
    type = new_type;
    width = new_width;
    height = new_height;
    depth = new_depth;
    num_layers = new_layers;
    format = new_format;
    flags = new_flags;
    update_memory();
    return 1;
}

int NULLTexture::create2D(int new_width, int new_height, int new_format, int new_flags) {
    return describe("create2D", TEXTURE_2D, new_width, new_height, 1, 1, new_format, new_flags);
}

int NULLTexture::create3D(int new_width, int new_height, int new_depth, int new_format,
                          int new_flags) {
    return describe("create3D", TEXTURE_3D, new_width, new_height, new_depth, 1, new_format,
                    new_flags);
}

int NULLTexture::createCube(int new_width, int new_height, int new_format, int new_flags) {
    // The six faces are kept as the layer count.
    return describe("createCube", TEXTURE_CUBE, new_width, new_height, 1, 6, new_format, new_flags);
}

int NULLTexture::create2DArray(int new_width, int new_height, int new_layers, int new_format,
                               int new_flags) {
    return describe("create2DArray", TEXTURE_2D_ARRAY, new_width, new_height, 1, new_layers,
                    new_format, new_flags);
}

int NULLTexture::load(const char *name, int new_flags) {
    Image image;
    // The null test comes first, so the image is never asked to read a null name. The small
    // replacement goes through create like any image that was read, so the caller cannot tell a
    // missing file from the result.
    if (name == nullptr || !image.load(name))
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    return create(image, new_flags);
}

Texture *NULLTextureImage::create_texture() {
    return new NULLTexture();
}
