/* NULLTexture and NULLTextureImage: the textures of the null back end.
 *
 * A null texture keeps its description (type, format, flags, level of detail, size, mipmaps,
 * layers) and the memory a device would give it, but no pixels: setImage accepts and keeps
 * nothing, getImage reads nothing back, copies copy nothing. Made from an image it takes the
 * image's type, sizes, mipmaps and layers, and the texture format of the image's format (the
 * compressed ones are one number higher among the texture formats, which have RG11B10F between
 * RGB10A2 and DXT1). A file that cannot be read becomes a 2 x 2 RGBA8 texture.
 *
 * Rules of use: made by the null factory; a size below 1 is refused (logged, the texture is
 * cleared and create gives 0). Main thread only.
 */

#pragma once

#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"

class NULLTexture : public Texture {
public:
    NULLTexture() = default;
    NULLTexture(const Image &image, int flags);
    NULLTexture(const char *name, int flags);
    NULLTexture(int width, int height, int format, int flags);
    ~NULLTexture() override;

    int create(const Image &image, int flags) override;
    int create2D(int width, int height, int format, int flags) override;
    int create3D(int width, int height, int depth, int format, int flags) override;
    int createCube(int width, int height, int format, int flags) override;
    int create2DArray(int width, int height, int layers, int format, int flags) override;
    int load(const char *name, int flags) override;
    int setImage(const Image &) override { return 1; }
    int getImage(Image &) override { return 0; }
    void clear() override { reset(); }
    void destroy() override {}

    void setFlags(int value) override { flags = value; }
    void setLod(int value) override { lod = value; }
    void copy2D(int, int, int, int, int, int) override {}
    void copyCube(int, int, int, int, int, int, int) override {}
    int isFlipped() const override { return 0; }

private:
    // The description of a texture without an image; 0 after the error for a size below 1.
    int describe(const char *function, int new_type, int new_width, int new_height, int new_depth,
                 int new_layers, int new_format, int new_flags);
};

class NULLTextureImage : public TextureImage {
public:
    NULLTextureImage() = default;
    NULLTextureImage(const Image &image, int flags) { setImage(image, flags); }

protected:
    Texture *create_texture() override;
};
