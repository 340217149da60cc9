/*
 * Turns an Image, or a bare size and format, into a Direct3D texture with its views and sampler
 * index, and moves pixels in and out of it. Both creation paths clear the object, fill in the
 * description fields, choose formats and then share create_texture, which reads those fields;
 * views come last because they need the texture. setImage writes into the existing texture while
 * shape and format still match, and otherwise creates it again. 2D contents go through a mapped
 * texture or a kept staging copy, other types through UpdateSubresource. Binding reaches the
 * shader stages through one table.
 */
#include "render/d3d11/D3D11Texture.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11SamplerCache.h"
#include "render/d3d11/D3D11TextureFormats.h"

#include <algorithm>
#include <cstring>

namespace {

// The order of the tests decides when several usage flags are set: immutable wins over dynamic,
// and dynamic over staging. With none of them the GPU owns the texture, and the CPU reaches it
// through copies.
D3D11_USAGE textureUsageOf(int flags) {
    if (flags & D3D11Texture::USAGE_IMMUTABLE)
        return D3D11_USAGE_IMMUTABLE;
    if (flags & D3D11Texture::USAGE_DYNAMIC)
        return D3D11_USAGE_DYNAMIC;
    if (flags & D3D11Texture::USAGE_STAGING)
        return D3D11_USAGE_STAGING;
    return D3D11_USAGE_DEFAULT;
}

// Default and immutable textures get no CPU access and dynamic ones can just be written. update_2D
// and getImage test these bits to decide whether to map the texture itself or go through the
// staging copy.
UINT textureAccessOf(D3D11_USAGE usage) {
    if (usage == D3D11_USAGE_DYNAMIC)
        return D3D11_CPU_ACCESS_WRITE;
    if (usage == D3D11_USAGE_STAGING)
        return D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    return 0;
}

// Staging textures are CPU copies that Direct3D binds nowhere.
UINT textureBindOf(int flags, bool depth) {
    // Direct3D refuses a staging resource that has any bind flag, so the render and unordered
    // access flags are ignored here.
    if (textureUsageOf(flags) == D3D11_USAGE_STAGING)
        return 0;
    UINT bind = D3D11_BIND_SHADER_RESOURCE;
    if (flags & D3D11Texture::USAGE_RENDER)
        bind |= depth ? D3D11_BIND_DEPTH_STENCIL : D3D11_BIND_RENDER_TARGET;
    if (flags & D3D11Texture::USAGE_UNORDERED_ACCESS)
        bind |= D3D11_BIND_UNORDERED_ACCESS;
    return bind;
}

// Tells whether a compressed image keeps its blocks under these flags. The first test relies on
// the DXT formats lying together in the enum from DXT1 to DXT5; a compressed format outside both
// families is not kept, so decompress unpacks it.
bool staysCompressed(int format, int flags) {
    if (format >= Image::IMAGE_FORMAT_DXT1 && format <= Image::IMAGE_FORMAT_DXT5)
        return flags & Texture::FORMAT_DXT;
    if (format == Image::IMAGE_FORMAT_ATI1 || format == Image::IMAGE_FORMAT_ATI2)
        return flags & Texture::FORMAT_ATI;
    return false;
}

bool filtersMipmaps(int flags) {
    return flags & (Texture::FILTER_BILINEAR | Texture::FILTER_TRILINEAR);
}

// Rows of pixels, or of 4x4 blocks for compressed formats.
int levelRowsOf(const Image &image, int level) {
    // Rounded up, because a partly filled block still takes a whole row: a compressed level 10
    // pixels high has (10 + 3) / 4 = 3 block rows, and one 2 pixels high has 1.
    int height = image.getHeight(level);
    return image.isCompressedFormat() ? (height + 3) / 4 : height;
}

D3D11_SUBRESOURCE_DATA subresourceOf(const Image &image, int layer, int level) {
    // The result points into the image's own pixels, so the image must outlive the Direct3D call
    // that reads it. The slice pitch, row bytes times rows, is also the step from one slice of a
    // 3D image to the next.
    UINT row = UINT(image.getRowSize(level));
    return {image.getPixels(layer, level), row, row * UINT(levelRowsOf(image, level))};
}

// Packed rows in and out of a mapped subresource, whose rows may be longer.
void copyRows(unsigned char *dst, size_t dst_pitch, const unsigned char *src, size_t src_pitch,
              size_t row, int rows) {
    // Row by row because the two pitches may differ: with 100-byte rows and a mapped pitch of 128,
    // row 2 is read at 200 and written at 256. The padding is left alone.
    for (int y = 0; y < rows; y++)
        memcpy(dst + size_t(y) * dst_pitch, src + size_t(y) * src_pitch, row);
}

using SetStageViews = void (*)(ID3D11DeviceContext *, UINT, ID3D11ShaderResourceView *const *);
using SetStageSampler = void (*)(int, ID3D11SamplerState *);

// Builds a function that calls the context method of one stage, so VS gives VSSetShaderResources.
// The lambda captures nothing, which lets it convert to the plain function pointer in the table.
#define STAGE_VIEWS(Stage)                                                                         \
    [](ID3D11DeviceContext *context, UINT slot, ID3D11ShaderResourceView *const *view) {           \
        context->Stage##SetShaderResources(slot, 1, view);                                         \
    }

// By D3D11Ext stage.
const struct {
    // bind and unbind index the table with the stage number, so the rows must keep the order of
    // the stage constants in D3D11Ext. Views go straight to the context, samplers through
    // D3D11Ext's setters.
    SetStageViews set_views;
    SetStageSampler set_sampler;
} TEXTURE_STAGES[D3D11Ext::NUM_STAGES] = {
    {STAGE_VIEWS(VS), &D3D11Ext::setVertexSampler},
    {STAGE_VIEWS(HS), &D3D11Ext::setControlSampler},
    {STAGE_VIEWS(DS), &D3D11Ext::setEvaluateSampler},
    {STAGE_VIEWS(GS), &D3D11Ext::setGeometrySampler},
    {STAGE_VIEWS(PS), &D3D11Ext::setFragmentSampler},
    {STAGE_VIEWS(CS), &D3D11Ext::setComputeSampler},
};

#undef STAGE_VIEWS

} // namespace

// Counts the live textures, so that the last one destroyed can empty the shared sampler cache.
int D3D11Texture::num_textures = 0;

// The other constructors delegate to this one, so a texture is counted once however it is made,
// which the decrement in the destructor relies on.
D3D11Texture::D3D11Texture() {
    num_textures++;
}

// A constructor cannot hand on create's result, so after a failure the caller has just the
// object's state and the log to go by.
D3D11Texture::D3D11Texture(const Image &image, int flags) : D3D11Texture() {
    create(image, flags);
}

D3D11Texture::D3D11Texture(const char *name, int flags) : D3D11Texture() {
    load(name, flags);
}

D3D11Texture::D3D11Texture(int width, int height, int format, int flags) : D3D11Texture() {
    create2D(width, height, format, flags);
}

D3D11Texture::~D3D11Texture() {
    clear();
    if (--num_textures == 0)
        D3D11SamplerCache::clear();
}

int D3D11Texture::getNumTextures() {
    return num_textures;
}

// Gives up the Direct3D objects but keeps size, type, flags and sampler index, which clear resets
// in addition. The vectors are emptied as well, so getRenderTargetView and getDepthStencilView
// return null afterwards.
void D3D11Texture::release() {
    releaseObject(resource_view);
    releaseObject(access_view);
    releaseObject(target_view);
    releaseObject(depth_view);
    for (ID3D11RenderTargetView *&view : target_views)
        releaseObject(view);
    for (ID3D11DepthStencilView *&view : depth_views)
        releaseObject(view);
    target_views.clear();
    depth_views.clear();
    releaseObject(staging);
    releaseObject(texture);
    pixel_format = 0;
    samples = 1;
}

void D3D11Texture::clear() {
    release();
    reset();
    // -1 makes getSamplerState return null until setFlags picks a sampler again.
    sampler_index = -1;
}

// Unlike clear, this keeps the description and the sampler index. It also empties the sampler
// cache, which is shared with the other textures.
void D3D11Texture::destroy() {
    release();
    D3D11SamplerCache::clear();
}

/* Formats.
 */

int D3D11Texture::update_format(const Image &image, int &convert) {
    // Reads flags, so create calls setFlags first. The members change after a successful lookup;
    // convert then holds the image format to convert to, or a negative number when the pixels can
    // go in as they are.
    D3D11TextureFormats::FromImage formats = {};
    if (!D3D11TextureFormats::findImage(image.getFormat(), flags, formats)) {
        Log::error("D3D11Texture::update_format(): unknown image format %s\n",
                   image.getFormatName());
        return 0;
    }
    format = formats.texture_format;
    pixel_format = formats.pixel_format;
    convert = formats.convert;
    return 1;
}

// For textures without an image: format and flags must already be set. Immutable ones are refused
// because Direct3D wants their contents at creation, and create_empty has none to give.
int D3D11Texture::update_format(int &view_format, int &depth_format) {
    D3D11TextureFormats::Empty formats = {};
    if (flags & FORMAT_SIGNED) {
        Log::error("D3D11Texture::update_format(): can't create signed texture\n");
        return 0;
    }
    if (flags & USAGE_IMMUTABLE) {
        Log::error("D3D11Texture::update_format(): can't create immutable texture\n");
        return 0;
    }
    if (!D3D11TextureFormats::findEmpty(format, formats)) {
        Log::error("D3D11Texture::update_format(): unknown texture format %d\n", format);
        return 0;
    }
    // Three formats, because a depth texture may have to be stored in one format, sampled through
    // a second and rendered to through a third. The texture's own goes into the member, the other
    // two back to the caller.
    pixel_format = formats.texture;
    view_format = formats.view;
    depth_format = formats.depth;
    return 1;
}

const char *D3D11Texture::getPixelFormatName() const {
    // An unknown format gives an empty string and not null, so the result can go straight into a
    // printf-style message.
    const char *name = D3D11TextureFormats::getName(pixel_format);
    if (name == nullptr) {
        Log::error("D3D11Texture::getPixelFormatName(): unknown pixel format %d\n", pixel_format);
        return "";
    }
    return name;
}

/* Textures of images.
 */

bool D3D11Texture::choose_shape(const Image &image, int new_flags, int &new_type, int &new_depth,
                                int &new_layers) const {
    // The results go to references and no member changes, so setImage can compare the new shape
    // with the current one before it decides anything.
    bool layered = new_flags & USAGE_ARRAY;
    new_depth = 1;
    new_layers = image.getNumLayers();
    switch (image.getType()) {
    case Image::IMAGE_2D:
        new_type = TEXTURE_2D;
        return true;
    case Image::IMAGE_3D:
        // A 3D image under USAGE_ARRAY turns its slices into layers: 64x64x16 becomes an array of
        // 16 layers with depth 1. Without the flag it stays a volume of depth 16.
        new_type = layered ? TEXTURE_2D_ARRAY : TEXTURE_3D;
        (layered ? new_layers : new_depth) = image.getDepth();
        return true;
    case Image::IMAGE_CUBE:
        // Under USAGE_ARRAY the faces become plain array layers, which also allows an unordered
        // access view; create_access_view refuses one for a cube.
        new_type = layered ? TEXTURE_2D_ARRAY : TEXTURE_CUBE;
        return true;
    case Image::IMAGE_2D_ARRAY:
        new_type = TEXTURE_2D_ARRAY;
        return true;
    default:
        return false;
    }
}

// Compressed images that the flags do not keep are decompressed first; a single-level image
// under mipmapped filtering gets its chain (not a 3D image made layers, whose layers are its
// slices); then the conversion to a format Direct3D takes, and the signed expansion.
bool D3D11Texture::prepare(Image &image, int convert) const {
    // type and pixel_format must already describe the new texture: create has set them, and
    // setImage calls this after it has found the types equal.
    bool layered_3D = image.getType() == Image::IMAGE_3D && type == TEXTURE_2D_ARRAY;
    if (!layered_3D && filtersMipmaps(flags) && image.getNumMipmaps() == 1 && image.isRawFormat() &&
        !image.isCombinedFormat() && !image.isHalfFormat() &&
        !image.createMipmaps(Image::IMAGE_FILTER_BOX, 1.0f))
        return false;
    // The chain is built before the conversion, so the new levels are converted along with the
    // first one.
    if (convert >= 0 && !image.convertToFormat(convert))
        return false;
    return !D3D11TextureFormats::isSigned(pixel_format) || image.expand();
}

// The flags come as a parameter because create calls this before setFlags has stored them. An
// image that is uncompressed, or may stay compressed, passes through unchanged.
bool D3D11Texture::decompress(Image &image, int new_flags) {
    if (image.isCompressedFormat() && !staysCompressed(image.getFormat(), new_flags))
        return image.decompress();
    return true;
}

// Starts by clearing, so the old texture is gone even when the new image turns out to be unusable.
// new_flags is a copy, which lets setImage pass the member flags although clear resets the
// description.
int D3D11Texture::create(const Image &source, int new_flags) {
    clear();
    if (!source.isLoaded()) {
        Log::error("D3D11Texture::create(): image is not loaded\n");
        return 0;
    }
    if (!choose_shape(source, new_flags, type, depth, num_layers)) {
        Log::error("D3D11Texture::create(): unknown image type %s\n", source.getTypeName());
        return 0;
    }
    width = source.getWidth();
    height = source.getHeight();
    // Decompression, mipmaps and conversion all rewrite pixels, so they work on a copy and the
    // caller's image stays as it was.
    Image image(source);
    if (!decompress(image, new_flags))
        return 0;
    // Has to come before update_format and prepare, which both read the member flags.
    setFlags(new_flags);
    int convert = -1;
    if (!update_format(image, convert) || !prepare(image, convert))
        return 0;
    bool layered_3D = image.getType() == Image::IMAGE_3D && type == TEXTURE_2D_ARRAY;
    // The levels of a 3D image also halve its depth, while array layers keep their number on every
    // level. The chain therefore does not fit an array, and just the first level is used.
    num_mipmaps = layered_3D ? 1 : image.getNumMipmaps();
    return create_from(image);
}

int D3D11Texture::create_from(const Image &image) {
    // Direct3D expects the initial data layer by layer with all levels of a layer together: two
    // layers of three levels give 0/0, 0/1, 0/2, 1/0, 1/1, 1/2 as layer/level.
    std::vector<D3D11_SUBRESOURCE_DATA> data;
    if (image.getType() == Image::IMAGE_3D && type == TEXTURE_2D_ARRAY) {
        // The slices of level 0 lie one behind another in memory, so a single description is
        // pushed once per layer and its pointer moved on by the slice pitch.
        D3D11_SUBRESOURCE_DATA slice = subresourceOf(image, 0, 0);
        for (int layer = 0; layer < num_layers; layer++) {
            data.push_back(slice);
            slice.pSysMem =
                static_cast<const unsigned char *>(slice.pSysMem) + slice.SysMemSlicePitch;
        }
    } else {
        for (int layer = 0; layer < image.getNumLayers(); layer++) {
            for (int level = 0; level < num_mipmaps; level++)
                data.push_back(subresourceOf(image, layer, level));
        }
    }
    if (!create_texture(data.data(), type == TEXTURE_CUBE)) {
        report_refused("create");
        return 0;
    }
    // A texture made from an image is sampled in the format it is stored in, so no separate view
    // format is needed as for empty textures.
    create_resource_view(pixel_format);
    update_memory();
    return 1;
}

// The texture of the description's fields, one sample for images; the description read back.
bool D3D11Texture::create_texture(const D3D11_SUBRESOURCE_DATA *data, bool cube, int new_samples,
                                  unsigned int misc) {
    // The callers must have set type, sizes, layers, levels, pixel_format and flags. False without
    // a device or when Direct3D refuses; texture is assigned after success, so on failure it stays
    // as release left it.
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr)
        return false;
    samples = new_samples;
    D3D11_USAGE usage = textureUsageOf(flags);
    // isDepthFormat looks at the format, so format has to be settled before this call; it decides
    // between a depth-stencil and a render-target binding.
    UINT bind = textureBindOf(flags, isDepthFormat());
    if (type == TEXTURE_3D) {
        D3D11_TEXTURE3D_DESC desc = {UINT(width),
                                     UINT(height),
                                     UINT(depth),
                                     UINT(num_mipmaps),
                                     DXGI_FORMAT(pixel_format),
                                     usage,
                                     bind,
                                     textureAccessOf(usage),
                                     misc};
        ID3D11Texture3D *created = nullptr;
        if (FAILED(device->CreateTexture3D(&desc, data, &created)))
            return false;
        // A level count of 0 asks Direct3D for the full chain, so the real number is read back.
        // Views and subresource numbers are computed from it: a 256x256x256 volume comes back with
        // 9 levels.
        created->GetDesc(&desc);
        num_mipmaps = int(desc.MipLevels);
        texture = created;
        return true;
    }
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = UINT(num_mipmaps);
    desc.ArraySize = UINT(num_layers);
    desc.Format = DXGI_FORMAT(pixel_format);
    desc.SampleDesc.Count = UINT(samples);
    desc.Usage = usage;
    desc.BindFlags = bind;
    desc.CPUAccessFlags = textureAccessOf(usage);
    // The cube flag makes Direct3D treat the array layers as faces and needs six of them;
    // createCube passes that number itself.
    desc.MiscFlags = misc | (cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0);
    ID3D11Texture2D *created = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, data, &created)))
        return false;
    created->GetDesc(&desc);
    num_mipmaps = int(desc.MipLevels);
    texture = created;
    return true;
}

// The caller passes its own public name, so the log shows which call failed. Each type prints the
// sizes that matter to it: depth for 3D, layers for an array.
void D3D11Texture::report_refused(const char *function) const {
    const char *name = getFormatName();
    switch (type) {
    case TEXTURE_3D:
        Log::error("D3D11Texture::%s(): can't create %s %dx%dx%d 3D texture\n", function, name,
                   width, height, depth);
        break;
    case TEXTURE_CUBE:
        Log::error("D3D11Texture::%s(): can't create %s %dx%d cube texture\n", function, name,
                   width, height);
        break;
    case TEXTURE_2D_ARRAY:
        Log::error("D3D11Texture::%s(): can't create %s %dx%dx%d 2D array texture\n", function,
                   name, width, height, num_layers);
        break;
    default:
        Log::error("D3D11Texture::%s(): can't create %s %dx%d 2D texture\n", function, name, width,
                   height);
        break;
    }
}

// A refused view stays null: the texture still samples or renders through the others.
void D3D11Texture::create_resource_view(int view_format) {
    // The zeroed description starts the view at level 0 and layer 0; the counts then cover the
    // whole texture.
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT(view_format);
    switch (type) {
    case TEXTURE_3D:
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        desc.Texture3D.MipLevels = UINT(num_mipmaps);
        break;
    case TEXTURE_CUBE:
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        desc.TextureCube.MipLevels = UINT(num_mipmaps);
        break;
    case TEXTURE_2D_ARRAY:
        // Multisampled textures have a single level, so their array view has no level count to
        // fill in.
        if (is_multisampled()) {
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY;
            desc.Texture2DMSArray.ArraySize = UINT(num_layers);
        } else {
            desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            desc.Texture2DArray.MipLevels = UINT(num_mipmaps);
            desc.Texture2DArray.ArraySize = UINT(num_layers);
        }
        break;
    default:
        desc.ViewDimension =
            is_multisampled() ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        // For a multisampled view this field is unused, because that view dimension takes no
        // parameters.
        desc.Texture2D.MipLevels = UINT(num_mipmaps);
        break;
    }
    // Staging textures come here as well. Without the shader resource binding Direct3D refuses
    // their view, and the null pointer records that.
    if (FAILED(D3D11Ext::getDevice()->CreateShaderResourceView(texture, &desc, &resource_view)))
        resource_view = nullptr;
}

int D3D11Texture::load(const char *name, int new_flags) {
    Image image;
    // An image that cannot be loaded is replaced by one of 2x2 pixels, so there is still something
    // to bind. The result therefore tells whether the texture was made, not whether the file was
    // read.
    if (!image.load(name))
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    return create(image, new_flags);
}

/* Empty textures.
 */

int D3D11Texture::create2D(int w, int h, int new_format, int new_flags) {
    return create_empty("create2D", TEXTURE_2D, w, h, 1, 1, new_format, new_flags);
}

int D3D11Texture::create3D(int w, int h, int d, int new_format, int new_flags) {
    return create_empty("create3D", TEXTURE_3D, w, h, d, 1, new_format, new_flags);
}

int D3D11Texture::createCube(int w, int h, int new_format, int new_flags) {
    // Six layers, one for each face; as a cube's num_layers this also sets how many single-face
    // views are made.
    return create_empty("createCube", TEXTURE_CUBE, w, h, 1, 6, new_format, new_flags);
}

int D3D11Texture::create2DArray(int w, int h, int layers, int new_format, int new_flags) {
    return create_empty("create2DArray", TEXTURE_2D_ARRAY, w, h, 1, layers, new_format, new_flags);
}

// The common path of the four calls above; function is the public name for the log. The fields are
// set after clear, which would wipe them, and before update_format and create_texture, which read
// them.
int D3D11Texture::create_empty(const char *function, int new_type, int w, int h, int d, int layers,
                               int new_format, int new_flags) {
    clear();
    type = new_type;
    width = w;
    height = h;
    depth = d;
    num_layers = layers;
    format = new_format;
    setFlags(new_flags);
    int view_format = 0, depth_format = 0;
    if (!update_format(view_format, depth_format))
        return 0;
    // Direct3D generates mipmaps through a render-target view, which depth formats lack.
    UINT misc = (flags & USAGE_RENDER) && filtersMipmaps(flags) && isColorFormat()
                    ? D3D11_RESOURCE_MISC_GENERATE_MIPS
                    : 0;
    // 3D textures cannot be multisampled. For the others a multisample setting of 0 is raised to
    // 1, the lowest count Direct3D accepts.
    int count = type == TEXTURE_3D ? 1 : std::max(getMultisample(), 1);
    if (!create_texture(nullptr, type == TEXTURE_CUBE, count, misc)) {
        report_refused(function);
        return 0;
    }
    create_resource_view(view_format);
    if ((flags & USAGE_UNORDERED_ACCESS) && !create_access_view(view_format))
        return 0;
    // Whole-texture and per-slice views are made now, in the format class the texture was bound
    // for: depth views for depth formats, target views for the rest.
    if (flags & USAGE_RENDER) {
        if (isDepthFormat())
            create_depth_views(depth_format);
        else
            create_target_views(view_format);
    }
    update_memory();
    return 1;
}

// False just for a cube, which makes create_empty fail. A view that Direct3D refuses stays null
// and the creation goes on.
bool D3D11Texture::create_access_view(int view_format) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT(view_format);
    switch (type) {
    case TEXTURE_CUBE:
        Log::error("D3D11Texture::createCube(): can't create unordered access view\n");
        return false;
    case TEXTURE_3D:
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
        // All depth slices of level 0; the level and the first slice are 0 from the zeroed
        // description.
        desc.Texture3D.WSize = UINT(depth);
        break;
    case TEXTURE_2D_ARRAY:
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.ArraySize = UINT(num_layers);
        break;
    default:
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        break;
    }
    if (FAILED(D3D11Ext::getDevice()->CreateUnorderedAccessView(texture, &desc, &access_view)))
        access_view = nullptr;
    return true;
}

// 0 tells the callers that a 2D texture gets no per-slice views. A cube gives its six layers, a
// volume of depth 16 gives 16.
int D3D11Texture::num_slices() const {
    if (type == TEXTURE_2D)
        return 0;
    return type == TEXTURE_3D ? depth : num_layers;
}

// count slices, faces or layers from first; the whole of a 2D texture.
ID3D11RenderTargetView *D3D11Texture::create_target_view(int view_format, int first, int count) {
    D3D11_RENDER_TARGET_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT(view_format);
    if (type == TEXTURE_3D) {
        desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE3D;
        desc.Texture3D.FirstWSlice = UINT(first);
        desc.Texture3D.WSize = UINT(count);
    } else if (type == TEXTURE_2D) {
        desc.ViewDimension =
            is_multisampled() ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
    } else if (is_multisampled()) {
        desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY;
        desc.Texture2DMSArray.FirstArraySlice = UINT(first);
        desc.Texture2DMSArray.ArraySize = UINT(count);
    } else {
        // Render targets have no cube dimension, so a cube is addressed as an array: face 4 alone
        // is first slice 4, size 1. The level stays 0.
        desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.FirstArraySlice = UINT(first);
        desc.Texture2DArray.ArraySize = UINT(count);
    }
    ID3D11RenderTargetView *view = nullptr;
    if (FAILED(D3D11Ext::getDevice()->CreateRenderTargetView(texture, &desc, &view)))
        return nullptr;
    return view;
}

ID3D11DepthStencilView *D3D11Texture::create_depth_view(int depth_format, int first, int count) {
    // Follows create_target_view, without the 3D case that depth views lack.
    D3D11_DEPTH_STENCIL_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT(depth_format);
    if (type == TEXTURE_2D) {
        desc.ViewDimension =
            is_multisampled() ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
    } else if (is_multisampled()) {
        desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY;
        desc.Texture2DMSArray.FirstArraySlice = UINT(first);
        desc.Texture2DMSArray.ArraySize = UINT(count);
    } else {
        desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.FirstArraySlice = UINT(first);
        desc.Texture2DArray.ArraySize = UINT(count);
    }
    ID3D11DepthStencilView *view = nullptr;
    if (FAILED(D3D11Ext::getDevice()->CreateDepthStencilView(texture, &desc, &view)))
        return nullptr;
    return view;
}

void D3D11Texture::create_target_views(int view_format) {
    int slices = num_slices();
    // One view over all slices for rendering to them together. The maximum turns a 2D texture's 0
    // into a count of 1, which its view dimension does not read.
    target_view = create_target_view(view_format, 0, std::max(slices, 1));
    // A refused view is stored as null, so that the position in the vector remains the slice
    // number.
    for (int slice = 0; slice < slices; slice++)
        target_views.push_back(create_target_view(view_format, slice, 1));
}

// Depth views have no 3D form.
void D3D11Texture::create_depth_views(int depth_format) {
    if (type == TEXTURE_3D)
        return;
    // As with colour targets: one view of the whole, then one for each face or layer, none of the
    // latter for a 2D texture.
    int slices = num_slices();
    depth_view = create_depth_view(depth_format, 0, std::max(slices, 1));
    for (int slice = 0; slice < slices; slice++)
        depth_views.push_back(create_depth_view(depth_format, slice, 1));
}

// The view of one slice, face or layer. Null for an index out of range, so for any index on a 2D
// texture, whose vector is empty. No reference is added for the caller.
ID3D11RenderTargetView *D3D11Texture::getRenderTargetView(int index) const {
    return index >= 0 && size_t(index) < target_views.size() ? target_views[size_t(index)]
                                                             : nullptr;
}

ID3D11DepthStencilView *D3D11Texture::getDepthStencilView(int index) const {
    return index >= 0 && size_t(index) < depth_views.size() ? depth_views[size_t(index)] : nullptr;
}

/* Contents.
 */

int D3D11Texture::setImage(const Image &source) {
    // Tested before anything is touched, so an unloaded image leaves the current texture as it is,
    // unlike in create.
    if (!source.isLoaded()) {
        Log::error("D3D11Texture::setImage(): image is not loaded\n");
        return 0;
    }
    Image image(source);
    int new_type = 0, new_depth = 1, new_layers = 1;
    // When the image cannot be unpacked or has an unknown shape, create takes over: it starts from
    // the untouched source and deals with the failure itself.
    if (!decompress(image, flags) || !choose_shape(image, flags, new_type, new_depth, new_layers))
        return create(source, flags);
    // update_format overwrites format and pixel_format. The old values serve to put the
    // description back on failure, and to check below whether the existing texture can hold the
    // new pixels.
    int old_format = format, old_pixel_format = pixel_format, convert = -1;
    if (!update_format(image, convert)) {
        format = old_format;
        pixel_format = old_pixel_format;
        return 0;
    }
    // Immutable textures take no update: they are made anew.
    bool same = texture && !(flags & USAGE_IMMUTABLE) && new_type == type &&
                image.getWidth() == width && image.getHeight() == height && new_depth == depth &&
                new_layers == num_layers && pixel_format == old_pixel_format &&
                prepare(image, convert) &&
                (type == TEXTURE_2D_ARRAY && image.getType() == Image::IMAGE_3D
                     ? num_mipmaps == 1
                     : image.getNumMipmaps() == num_mipmaps);
    // The source is passed and not the copy, because prepare may already have changed the copy's
    // levels or format.
    if (!same)
        return create(source, flags);
    return type == TEXTURE_2D ? update_2D(image) : update_subresources(image);
}

// Mapped level by level: the texture itself when it allows writing, else the staging copy,
// which then goes over the texture whole.
int D3D11Texture::update_2D(const Image &image) {
    // Three cases: a dynamic or staging texture is mapped directly, a default one is written
    // through the staging copy. Immutable textures do not get here, since setImage creates them
    // anew.
    D3D11_USAGE usage = textureUsageOf(flags);
    bool direct = textureAccessOf(usage) & D3D11_CPU_ACCESS_WRITE;
    ID3D11Resource *target = direct ? texture : get_staging("setImage");
    if (target == nullptr)
        return 0;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    // Only dynamic textures may be discarded; staging ones are written over.
    D3D11_MAP map =
        direct && usage == D3D11_USAGE_DYNAMIC ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE;
    for (int level = 0; level < num_mipmaps; level++) {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // A failure part way leaves a directly mapped texture with its earlier levels replaced.
        // Through the staging copy the texture keeps its old contents, because the copy comes
        // after the loop.
        if (FAILED(context->Map(target, UINT(level), map, 0, &mapped))) {
            Log::error("D3D11Texture::setImage(): can't map %dx%d 2D %s\n", width, height,
                       direct ? "texture" : "staging texture");
            return 0;
        }
        size_t row = image.getRowSize(level);
        copyRows(static_cast<unsigned char *>(mapped.pData), mapped.RowPitch,
                 image.getPixels(level), row, row, levelRowsOf(image, level));
        context->Unmap(target, UINT(level));
    }
    // CopyResource needs two resources of the same size, format and levels, which get_staging
    // ensures by starting from the texture's own description.
    if (!direct)
        context->CopyResource(texture, staging);
    return 1;
}

// 3D levels, the slices of a 3D image made layers, and the levels of every face or layer.
int D3D11Texture::update_subresources(const Image &image) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    // UpdateSubresource copies from the caller's memory and has no result to check, so this path
    // returns 1 whatever happens.
    auto update = [&](int subresource, const D3D11_SUBRESOURCE_DATA &data) {
        context->UpdateSubresource(texture, UINT(subresource), nullptr, data.pSysMem,
                                   data.SysMemPitch, data.SysMemSlicePitch);
    };
    if (image.getType() == Image::IMAGE_3D && type == TEXTURE_2D_ARRAY) {
        D3D11_SUBRESOURCE_DATA slice = subresourceOf(image, 0, 0);
        for (int layer = 0; layer < num_layers; layer++) {
            // setImage has made sure that num_mipmaps is 1 here, so the subresource number equals
            // the layer.
            update(layer * num_mipmaps, slice);
            slice.pSysMem =
                static_cast<const unsigned char *>(slice.pSysMem) + slice.SysMemSlicePitch;
        }
        return 1;
    }
    for (int layer = 0; layer < image.getNumLayers(); layer++) {
        // Direct3D numbers subresources layer by layer: with 7 levels, level 1 of face 2 is 2 * 7
        // + 1 = 15. A 3D image has one layer, so its number is the level.
        for (int level = 0; level < num_mipmaps; level++)
            update(layer * num_mipmaps + level, subresourceOf(image, layer, level));
    }
    return 1;
}

// Made from the texture's description on first need and kept; only 2D textures have one.
ID3D11Texture2D *D3D11Texture::get_staging(const char *function) {
    if (staging)
        return staging;
    D3D11_TEXTURE2D_DESC desc = {};
    // The cast holds because update_2D and getImage, the two callers, deal with 2D textures alone.
    if (texture)
        static_cast<ID3D11Texture2D *>(texture)->GetDesc(&desc);
    // Size, levels and format stay as read, so copies in both directions are accepted. Bindings
    // and misc flags must go: a staging resource may not have bindings, and mipmap generation
    // depends on them.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    desc.MiscFlags = 0;
    if (FAILED(D3D11Ext::getDevice()->CreateTexture2D(&desc, nullptr, &staging))) {
        Log::error("D3D11Texture::%s(): can't create %s %dx%d 2D staging texture\n", function,
                   getFormatName(), width, height);
        staging = nullptr;
    }
    return staging;
}

// Reads back level 0 of a 2D texture. The format is checked first because the image has to be
// created in a layout matching the stored pixels, so that rows can be copied without conversion.
int D3D11Texture::getImage(Image &image) {
    int image_format = D3D11TextureFormats::findImageFormat(pixel_format);
    if (image_format < 0) {
        Log::error("D3D11Texture::getImage(): bad texture format %s\n", getFormatName());
        return 0;
    }
    if (type != TEXTURE_2D) {
        Log::error("D3D11Texture::getImage(): bad texture type %s\n", getTypeName());
        return 0;
    }
    // A resolve would have to come first: the copy into the staging texture takes one sample.
    if (is_multisampled()) {
        Log::error("D3D11Texture::getImage(): can't read multisampled %dx%d 2D texture\n", width,
                   height);
        return 0;
    }
    if (!image.create2D(width, height, image_format, 1))
        return 0;
    // True for staging textures alone: dynamic ones can be written but not read by the CPU, so
    // they take the copy as well.
    bool direct = textureAccessOf(textureUsageOf(flags)) & D3D11_CPU_ACCESS_READ;
    ID3D11Resource *source = direct ? texture : get_staging("getImage");
    if (source == nullptr)
        return 0;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    // The copy must be queued before the map. Mapping for reading then waits until the GPU has
    // finished it, which makes this call slow in the middle of a frame.
    if (!direct)
        context->CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (FAILED(context->Map(source, 0, D3D11_MAP_READ, 0, &mapped))) {
        Log::error("D3D11Texture::getImage(): can't map %dx%d 2D %s\n", width, height,
                   direct ? "texture" : "staging texture");
        return 0;
    }
    size_t row = image.getRowSize(0);
    // The mapped rows may be padded, the image's are packed: the source steps by RowPitch, the
    // destination by row.
    copyRows(image.getPixels(0), row, static_cast<const unsigned char *>(mapped.pData),
             mapped.RowPitch, row, levelRowsOf(image, 0));
    context->Unmap(source, 0);
    // Direct3D 11 has no 24-bit colour format, so such a texture is stored in another one and the
    // image is brought back to three channels here.
    if (format == FORMAT_RGB8)
        return image.convertToFormat(Image::IMAGE_FORMAT_RGB8);
    return 1;
}

/* Copies from the bound targets.
 */

void D3D11Texture::copy2D(int dst_x, int dst_y, int src_x, int src_y, int w, int h) {
    if (type != TEXTURE_2D) {
        Log::error("D3D11Texture::copy2D(): bad texture type %s\n", getTypeName());
        return;
    }
    copy(0, dst_x, dst_y, src_x, src_y, w, h);
}

void D3D11Texture::copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int w, int h) {
    if (type != TEXTURE_CUBE) {
        Log::error("D3D11Texture::copyCube(): bad texture type %s\n", getTypeName());
        return;
    }
    if (face < 0 || face >= 6) {
        Log::error("D3D11Texture::copyCube(): bad face %d\n", face);
        return;
    }
    // Level 0 of the face: with 8 levels, face 3 starts at subresource 24.
    copy(face * num_mipmaps, dst_x, dst_y, src_x, src_y, w, h);
}

// Copies a rectangle from the currently bound target into one subresource. A negative w or h
// stands for the texture's own size: -1 on a texture 256 wide copies 256 columns. Nothing happens
// when no matching target is bound.
void D3D11Texture::copy(int subresource, int dst_x, int dst_y, int src_x, int src_y, int w, int h) {
    if (texture == nullptr)
        return;
    w = w < 0 ? width : w;
    h = h < 0 ? height : h;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    ID3D11RenderTargetView *target = nullptr;
    ID3D11DepthStencilView *depth_target = nullptr;
    // This call adds a reference to each view it returns, and GetResource below adds one to the
    // resource. All three must be released, or the targets would stay alive after their textures
    // are gone.
    context->OMGetRenderTargets(1, &target, &depth_target);
    // A depth texture takes its pixels from the bound depth target, any other from colour target
    // 0.
    ID3D11View *view = isDepthFormat() ? static_cast<ID3D11View *>(depth_target) : target;
    if (view) {
        ID3D11Resource *source = nullptr;
        view->GetResource(&source);
        // Right, bottom and back are exclusive: src_x 10 with w 20 covers columns 10 to 29, and 0
        // to 1 in depth is the single slice of a 2D source.
        const D3D11_BOX box = {UINT(src_x), UINT(src_y), 0, UINT(src_x + w), UINT(src_y + h), 1};
        context->CopySubresourceRegion(texture, UINT(subresource), UINT(dst_x), UINT(dst_y), 0,
                                       source, 0, &box);
        releaseObject(source);
    }
    releaseObject(target);
    releaseObject(depth_target);
}

/* Sampler state and binding.
 */

void D3D11Texture::setFlags(int new_flags) {
    // Flags and sampler index change together, so the sampler matches the filter and wrap flags
    // last set. The cache hands out an index, and getSamplerState fetches the state object anew at
    // each use.
    flags = new_flags;
    sampler_index = D3D11SamplerCache::getIndex(flags);
}

void D3D11Texture::setLod(int new_lod) {
    lod = new_lod;
}

ID3D11SamplerState *D3D11Texture::getSamplerState() const {
    // Null for a texture whose flags were not set since the last clear; Direct3D then samples with
    // its default state.
    return sampler_index < 0 ? nullptr : D3D11SamplerCache::get(sampler_index);
}

// Sets view and sampler at the same slot number. stage is a D3D11Ext stage constant. A null
// resource view is bound like any other, and the shader then reads zeros.
void D3D11Texture::bind(int stage, int slot) const {
    TEXTURE_STAGES[stage].set_views(D3D11Ext::getContext(), UINT(slot), &resource_view);
    TEXTURE_STAGES[stage].set_sampler(slot, getSamplerState());
}

// Clears the view alone and leaves the sampler in the slot. Needed before the texture becomes a
// render target, since Direct3D does not let a resource be read and written at once.
void D3D11Texture::unbind(int stage, int slot) const {
    ID3D11ShaderResourceView *none = nullptr;
    TEXTURE_STAGES[stage].set_views(D3D11Ext::getContext(), UINT(slot), &none);
}

// This and the calls below fix the stage, so callers need not know the stage constants.
void D3D11Texture::bindVertex(int slot) const {
    bind(D3D11Ext::STAGE_VERTEX, slot);
}

void D3D11Texture::bindControl(int slot) const {
    bind(D3D11Ext::STAGE_CONTROL, slot);
}

void D3D11Texture::bindEvaluate(int slot) const {
    bind(D3D11Ext::STAGE_EVALUATE, slot);
}

void D3D11Texture::bindGeometry(int slot) const {
    bind(D3D11Ext::STAGE_GEOMETRY, slot);
}

void D3D11Texture::bindFragment(int slot) const {
    bind(D3D11Ext::STAGE_FRAGMENT, slot);
}

void D3D11Texture::bindCompute(int slot) const {
    bind(D3D11Ext::STAGE_COMPUTE, slot);
}

void D3D11Texture::unbindVertex(int slot) const {
    unbind(D3D11Ext::STAGE_VERTEX, slot);
}

void D3D11Texture::unbindControl(int slot) const {
    unbind(D3D11Ext::STAGE_CONTROL, slot);
}

void D3D11Texture::unbindEvaluate(int slot) const {
    unbind(D3D11Ext::STAGE_EVALUATE, slot);
}

void D3D11Texture::unbindGeometry(int slot) const {
    unbind(D3D11Ext::STAGE_GEOMETRY, slot);
}

void D3D11Texture::unbindFragment(int slot) const {
    unbind(D3D11Ext::STAGE_FRAGMENT, slot);
}

void D3D11Texture::unbindCompute(int slot) const {
    unbind(D3D11Ext::STAGE_COMPUTE, slot);
}
