/* D3D11Texture: the Direct3D 11 form of a texture: one 2D, 3D, cube or 2D-array texture with its
 * shader-resource view and, as the flags ask, an unordered-access view and render-target or
 * depth-stencil views (the whole texture, and one per 3D slice, cube face or array layer), plus
 * the sampler state its flags select from the shared D3D11SamplerCache.
 *
 * Textures come from an Image (its pixels the initial contents) or empty, with a size and a
 * texture format (render targets, frame textures, compute outputs). The formats are
 * D3D11TextureFormats': an image is converted where Direct3D has no form of its own and
 * expanded for signed formats, DXT and ATI images stay compressed only with FORMAT_DXT and
 * FORMAT_ATI, and every other compressed image is decompressed. A single-level raw image under
 * bilinear or trilinear filtering gets its mipmap chain generated (box filter). The caller's
 * image is never changed: the conversions work on a copy.
 *
 * The Direct3D usage comes from the flags of this back end (USAGE_*): immutable, else dynamic
 * (CPU write), else staging (CPU read and write), else default. setImage of an image of the
 * texture's shape and format updates in place, directly for CPU-writable textures or through a
 * staging copy that is kept for later updates and read-backs; any other image re-creates the
 * texture. getImage reads level 0 of a 2D texture back, top row first (isFlipped).
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device.
 * - The sampler states belong to the cache: it is cleared by destroy (the device is going) and
 *   when the last texture goes.
 * - Failures log an error and return 0; the texture keeps what was made before the failure.
 * - Views are the texture's own and last until the next creation, clear or destroy.
 */

#pragma once

#include "render/resources/Texture.h"

#include <vector>

struct ID3D11Resource;
struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;
struct ID3D11UnorderedAccessView;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
struct ID3D11SamplerState;
struct D3D11_SUBRESOURCE_DATA;

class D3D11Texture : public Texture {
public:
    // The usage flags of this back end, above the Texture flags (ints, so that they combine
    // with those).
    static constexpr int USAGE_IMMUTABLE = 0x4000000;
    static constexpr int USAGE_DYNAMIC = 0x8000000;
    static constexpr int USAGE_STAGING = 0x10000000;
    static constexpr int USAGE_RENDER = 0x20000000;
    static constexpr int USAGE_UNORDERED_ACCESS = 0x40000000;

    D3D11Texture();
    D3D11Texture(const Image &image, int flags);
    D3D11Texture(const char *name, int flags);
    D3D11Texture(int width, int height, int format, int flags);
    ~D3D11Texture() override;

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
    // Releases the Direct3D objects and the shared sampler states; the description stays.
    void destroy() override;

    void setFlags(int flags) override;
    void setLod(int lod) override;

    // From the bound render target (colour formats) or depth target (depth formats); nothing
    // when that target is missing. copyCube writes level 0 of the face.
    void copy2D(int dst_x, int dst_y, int src_x, int src_y, int width, int height) override;
    void copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int width,
                  int height) override;

    int isFlipped() const override { return 1; }

    // The resource view and the sampler state on one stage's slot; unbind clears the view only.
    void bindVertex(int slot) const;
    void bindControl(int slot) const;
    void bindEvaluate(int slot) const;
    void bindGeometry(int slot) const;
    void bindFragment(int slot) const;
    void bindCompute(int slot) const;
    void unbindVertex(int slot) const;
    void unbindControl(int slot) const;
    void unbindEvaluate(int slot) const;
    void unbindGeometry(int slot) const;
    void unbindFragment(int slot) const;
    void unbindCompute(int slot) const;

    // The DXGI_FORMAT of the texture; 0 when none.
    int getPixelFormat() const { return pixel_format; }
    // The DXGI constant's name; empty after an error for a format outside the tables.
    const char *getPixelFormatName() const;
    ID3D11Resource *getTexture() const { return texture; }
    ID3D11ShaderResourceView *getShaderResourceView() const { return resource_view; }
    ID3D11UnorderedAccessView *getUnorderedAccessView() const { return access_view; }
    ID3D11RenderTargetView *getRenderTargetView() const { return target_view; }
    ID3D11DepthStencilView *getDepthStencilView() const { return depth_view; }
    // One slice, face or layer; null outside the views made.
    ID3D11RenderTargetView *getRenderTargetView(int index) const;
    ID3D11DepthStencilView *getDepthStencilView(int index) const;
    ID3D11Texture2D *getStagingTexture() const { return staging; }
    int getSamplerIndex() const { return sampler_index; }
    // Null while the flags were never set.
    ID3D11SamplerState *getSamplerState() const;

    // The textures alive in the process.
    static int getNumTextures();

private:
    void release();
    // Type, depth and layers of the texture an image makes; false for an unknown image type.
    bool choose_shape(const Image &image, int flags, int &new_type, int &new_depth,
                      int &new_layers) const;
    static bool decompress(Image &image, int flags);
    bool prepare(Image &image, int convert) const;
    // convert: the image format to convert to before upload, -1 for none.
    int update_format(const Image &image, int &convert);
    int update_format(int &view_format, int &depth_format);
    int create_from(const Image &image);
    bool create_texture(const D3D11_SUBRESOURCE_DATA *data, bool cube, int samples = 1,
                        unsigned int misc = 0);
    void report_refused(const char *function) const;
    void create_resource_view(int view_format);
    int create_empty(const char *function, int new_type, int width, int height, int depth,
                     int layers, int format, int flags);
    bool create_access_view(int view_format);
    // Slices of a 3D texture, faces or layers; 0 for 2D.
    int num_slices() const;
    ID3D11RenderTargetView *create_target_view(int view_format, int first, int count);
    ID3D11DepthStencilView *create_depth_view(int depth_format, int first, int count);
    void create_target_views(int view_format);
    void create_depth_views(int depth_format);
    bool is_multisampled() const { return samples > 1; }
    ID3D11Texture2D *get_staging(const char *function);
    int update_2D(const Image &image);
    int update_subresources(const Image &image);
    void copy(int subresource, int dst_x, int dst_y, int src_x, int src_y, int width, int height);
    void bind(int stage, int slot) const;
    void unbind(int stage, int slot) const;

    int pixel_format = 0;
    // 1 but for multisampled empty textures.
    int samples = 1;
    ID3D11Resource *texture = nullptr;
    ID3D11Texture2D *staging = nullptr;
    int sampler_index = -1;
    ID3D11ShaderResourceView *resource_view = nullptr;
    ID3D11UnorderedAccessView *access_view = nullptr;
    ID3D11RenderTargetView *target_view = nullptr;
    ID3D11DepthStencilView *depth_view = nullptr;
    std::vector<ID3D11RenderTargetView *> target_views;
    std::vector<ID3D11DepthStencilView *> depth_views;

    static int num_textures;
};
