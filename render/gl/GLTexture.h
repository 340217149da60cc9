/* GLTexture: the OpenGL form of a texture. It makes 2D, 3D, cube and 2D-array textures from an
 * Image, or empty ones for rendering (2D and 2D arrays also multisampled), applies the sampler
 * state of the texture flags, uploads new contents in place when they fit, reads level 0 back
 * into an Image, and binds itself to units for the render state.
 *
 * Formats: an empty texture takes its OpenGL storage from the texture format (sRGB for RGB8 and
 * RGBA8 with FORMAT_SRGB; no compressed or signed ones); a texture made from an image takes it
 * from the image format (signed normalised 8- and 16-bit and RGTC forms with FORMAT_SIGNED,
 * sRGB DXT with FORMAT_SRGB). DXT and ATI images stay compressed only with FORMAT_DXT and
 * FORMAT_ATI; every other compressed image is decompressed. The caller's image is never
 * changed: decompression and the signed expansion work on copies.
 *
 * Levels: a texture uploads every level of its image, except a 3D image made into a 2D array,
 * which gives level 0 only. The last level uploaded is the texture's maximum level, so that
 * mipmapped filtering never samples levels that were not given; a single-level image under
 * bilinear or trilinear filtering has its chain generated instead.
 *
 * Rules of use:
 * - Every operation that calls OpenGL borrows unit 0 through GLExt's binding cache and puts
 *   back what unit 0 held before returning, failures included; copy2D and copyCube leave the
 *   texture bound there.
 * - Failures log an error and return 0; a failed creation keeps its OpenGL name until the next
 *   creation or clear deletes it.
 * - bind and unbind go through GLExt's binding cache, which may leave another unit active;
 *   bindActive and unbindActive always leave their unit active.
 * - Main thread only, with the context current.
 */

#pragma once

#include "render/resources/Texture.h"

class GLTexture : public Texture {
public:
    GLTexture() = default;
    GLTexture(const Image &image, int flags);
    GLTexture(const char *name, int flags);
    GLTexture(int width, int height, int format, int flags);
    ~GLTexture() override;

    int create(const Image &image, int flags) override;
    int create2D(int width, int height, int format, int flags) override;
    int create3D(int width, int height, int depth, int format, int flags) override;
    int createCube(int width, int height, int format, int flags) override;
    int create2DArray(int width, int height, int layers, int format, int flags) override;
    // A file that does not load gives a 2 x 2 RGBA8 texture of zeros.
    int load(const char *name, int flags) override;
    int setImage(const Image &image) override;
    int getImage(Image &image) override;
    void clear() override;
    void destroy() override;

    void setFlags(int flags) override;
    void setLod(int lod) override;

    void copy2D(int dst_x, int dst_y, int src_x, int src_y, int width, int height) override;
    void copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int width,
                  int height) override;

    // Rows read back with getImage start at the bottom, as OpenGL stores them.
    int isFlipped() const override { return 0; }

    void bind(int unit) const;
    // Unit gets texture 0 of the target bound there (GLExt::setTexture).
    void unbind(int unit) const;
    void bindActive(int unit) const;
    void unbindActive(int unit) const;
    // Levels 1 on made again from level 0 when the flags filter through mipmaps; unit 0 is
    // given back.
    void updateMipmaps() const;
    int isMultisampled() const;

    unsigned int getTarget() const { return target; }
    unsigned int getInternalFormat() const { return internal_format; }
    unsigned int getPixelFormat() const { return pixel_format; }
    unsigned int getPixelType() const { return pixel_type; }
    unsigned int getTextureID() const { return texture; }
    // The levels the last image upload gave, 0 for an empty texture.
    int getNumUploadedLevels() const { return uploaded_levels; }
    // The OpenGL name of the internal format ("GL_RGBA8"); empty after an error for others.
    const char *getInternalFormatName() const;

protected:
    unsigned int target = 0;
    unsigned int internal_format = 0;
    unsigned int pixel_format = 0;
    unsigned int pixel_type = 0;
    unsigned int texture = 0;
    int uploaded_levels = 0;

private:
    // Type, target, depth and layers of a texture made from an image of that type.
    int choose_type(const Image &image, int flags);
    int create_empty(int type, int width, int height, int depth, int format, int flags);
    // The OpenGL formats for an empty texture of format and for an image.
    int update_format(int format, int flags);
    int update_format(const Image &image);
    // Uploads every level the texture takes into the texture bound on unit 0; the level count.
    int update_image(const Image &image);
    int upload_levels(const Image &image);
    void upload_2D(unsigned int image_target, int level, const Image &image, int layer) const;
    void upload_3D(int level, int width, int height, int depth, const void *pixels,
                   size_t size) const;
    // Every layer of one level packed into one buffer and uploaded as one 3D level.
    void upload_layers(int level, const Image &image) const;
    void allocate() const;
    void finish_levels(const Image &image, int levels);
    void set_depth_compare() const;
};
