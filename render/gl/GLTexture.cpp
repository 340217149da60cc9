/*
 * Builds OpenGL textures from images or bare dimensions, and keeps their formats, sampler state
 * and contents in step. The image path settles type and target, then flags, then formats, and then
 * uploads the levels and limits or generates the mipmap chain; the empty path takes its formats
 * from a table and allocates level 0 without data. Both start with clear and use the same target,
 * format and name members, which the helpers read instead of taking them as arguments. The upload,
 * allocation and parameter helpers act on whatever is bound on the active unit, so their callers
 * first hold a UnitZero scope.
 */
#include "render/gl/GLTexture.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <cstring>
#include <vector>

// The sRGB forms of S3TC come with an extension of their own, outside the core header.
#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif

namespace {

// The three format arguments of a glTexImage call. A blank table entry has internal_format 0,
// which update_format takes as the mark of a format without empty storage. setImage also uses the
// struct to remember the formats in force before an update.
struct Storage {
    GLenum internal_format;
    GLenum pixel_format;
    GLenum pixel_type;
};

// By texture format; the compressed formats have no empty storage.
const Storage STORAGE[Texture::NUM_FORMATS] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_R16, GL_RED, GL_UNSIGNED_SHORT},
    {GL_RG16, GL_RG, GL_UNSIGNED_SHORT},
    {GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT},
    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
    // The compressed formats, DXT1 to PVR4, have no empty storage.
    // clang-format off
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    // clang-format on
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
};

// The signed forms of the 8- and 16-bit images R8 to RGBA16.
const GLenum SNORM[8] = {GL_R8_SNORM,  GL_RG8_SNORM,  GL_RGB8_SNORM,  GL_RGBA8_SNORM,
                         GL_R16_SNORM, GL_RG16_SNORM, GL_RGB16_SNORM, GL_RGBA16_SNORM};
// Indexed by image format minus IMAGE_FORMAT_DXT1, so the order here and in DXT_SRGB must follow
// the image ids.
const GLenum DXT[3] = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                       GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
const GLenum DXT_SRGB[3] = {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT,
                            GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
                            GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT};
// Indexed by image format minus IMAGE_FORMAT_ATI1: the one-channel form first, the two-channel
// form second. RGTC_SIGNED keeps the same order.
const GLenum RGTC[2] = {GL_COMPRESSED_RED_RGTC1, GL_COMPRESSED_RG_RGTC2};
const GLenum RGTC_SIGNED[2] = {GL_COMPRESSED_SIGNED_RED_RGTC1, GL_COMPRESSED_SIGNED_RG_RGTC2};

// Indexed by the texture type, so the order must match the TEXTURE_ constants. Multisampled
// targets are not here; create_empty puts them in afterwards.
const GLenum TARGETS[4] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY};

// The # operator takes the argument unexpanded, so the string holds the spelling GL_R8 while the
// first member holds its number.
#define FORMAT_NAME(name)                                                                          \
    { name, #name }
// Searched from the front by getInternalFormatName. An internal format newly added to the tables
// above needs an entry here too, or its lookup logs an error and gives an empty name.
const struct {
    GLenum format;
    const char *name;
} INTERNAL_FORMAT_NAMES[] = {
    FORMAT_NAME(GL_R8),
    FORMAT_NAME(GL_RG8),
    FORMAT_NAME(GL_RGB8),
    FORMAT_NAME(GL_RGBA8),
    FORMAT_NAME(GL_SRGB8),
    FORMAT_NAME(GL_SRGB8_ALPHA8),
    FORMAT_NAME(GL_R8_SNORM),
    FORMAT_NAME(GL_RG8_SNORM),
    FORMAT_NAME(GL_RGB8_SNORM),
    FORMAT_NAME(GL_RGBA8_SNORM),
    FORMAT_NAME(GL_R16_SNORM),
    FORMAT_NAME(GL_RG16_SNORM),
    FORMAT_NAME(GL_RGB16_SNORM),
    FORMAT_NAME(GL_RGBA16_SNORM),
    FORMAT_NAME(GL_R16),
    FORMAT_NAME(GL_RG16),
    FORMAT_NAME(GL_RGB16),
    FORMAT_NAME(GL_RGBA16),
    FORMAT_NAME(GL_R16F),
    FORMAT_NAME(GL_RG16F),
    FORMAT_NAME(GL_RGB16F),
    FORMAT_NAME(GL_RGBA16F),
    FORMAT_NAME(GL_R32F),
    FORMAT_NAME(GL_RG32F),
    FORMAT_NAME(GL_RGB32F),
    FORMAT_NAME(GL_RGBA32F),
    FORMAT_NAME(GL_RGB5),
    FORMAT_NAME(GL_RGBA4),
    FORMAT_NAME(GL_RGB5_A1),
    FORMAT_NAME(GL_RGB10_A2),
    FORMAT_NAME(GL_R11F_G11F_B10F),
    FORMAT_NAME(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
    FORMAT_NAME(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
    FORMAT_NAME(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    FORMAT_NAME(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT),
    FORMAT_NAME(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT),
    FORMAT_NAME(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT),
    FORMAT_NAME(GL_COMPRESSED_RED_RGTC1),
    FORMAT_NAME(GL_COMPRESSED_SIGNED_RED_RGTC1),
    FORMAT_NAME(GL_COMPRESSED_RG_RGTC2),
    FORMAT_NAME(GL_COMPRESSED_SIGNED_RG_RGTC2),
    FORMAT_NAME(GL_DEPTH_COMPONENT16),
    FORMAT_NAME(GL_DEPTH_COMPONENT24),
    FORMAT_NAME(GL_DEPTH24_STENCIL8),
    FORMAT_NAME(GL_DEPTH_COMPONENT32F),
    // Depth textures with stencil of the D32FS8 format get this one.
    FORMAT_NAME(GL_DEPTH32F_STENCIL8),
};
#undef FORMAT_NAME

// OpenGL has no mipmapped magnification filter, so the bilinear and trilinear rows differ from the
// linear one in min_filter alone.
struct Filter {
    int flag;
    GLenum min_filter;
    GLenum mag_filter;
};

// In order of precedence: the first flag set chooses.
const Filter FILTERS[] = {
    {Texture::FILTER_POINT, GL_NEAREST, GL_NEAREST},
    {Texture::FILTER_LINEAR, GL_LINEAR, GL_LINEAR},
    {Texture::FILTER_BILINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
    {Texture::FILTER_TRILINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
};

// Null when no filter flag is set; setFlags then leaves the filters of the texture as they are.
const Filter *filterOf(int flags) {
    for (const Filter &filter : FILTERS) {
        if (flags & filter.flag)
            return &filter;
    }
    return nullptr;
}

// Asks for the filter that wins, not for the bare bits: flags with both FILTER_POINT and
// FILTER_TRILINEAR sample with GL_NEAREST, so they need no mipmap chain and give false.
bool isMipmapFilter(int flags) {
    const Filter *filter = filterOf(flags);
    return filter != nullptr &&
           (filter->flag == Texture::FILTER_BILINEAR || filter->flag == Texture::FILTER_TRILINEAR);
}

// Clamping to the edge wins over the border when both flags are set; with neither the axis
// repeats. The caller passes the two flags of one axis.
GLint wrapMode(int flags, int clamp, int border) {
    if (flags & clamp)
        return GL_CLAMP_TO_EDGE;
    return (flags & border) ? GL_CLAMP_TO_BORDER : GL_REPEAT;
}

// Tells update_image whether the pixels must go through expand before the upload. It looks at the
// OpenGL format, so update_format has to run first.
bool isSignedFormat(GLenum internal_format) {
    for (GLenum format : SNORM) {
        if (format == internal_format)
            return true;
    }
    return internal_format == RGTC_SIGNED[0] || internal_format == RGTC_SIGNED[1];
}

// Whether a compressed image can be uploaded as it is under these flags.
bool staysCompressed(const Image &image, int flags) {
    int format = image.getFormat();
    if (format >= Image::IMAGE_FORMAT_DXT1 && format <= Image::IMAGE_FORMAT_DXT5)
        return flags & Texture::FORMAT_DXT;
    if (format == Image::IMAGE_FORMAT_ATI1 || format == Image::IMAGE_FORMAT_ATI2)
        return flags & Texture::FORMAT_ATI;
    // Any other compressed format has no OpenGL form in update_format, so create must decompress
    // it.
    return false;
}

/* Unit 0 lent to one texture for an update: what it held comes back when the scope ends, on
 * every return path.
 */
class UnitZero {
public:
    // The initialisers run before the body, so the old binding is read from GLExt before this
    // texture replaces it. bindTexture also leaves unit 0 active, which the glTex calls in the
    // scope depend on.
    UnitZero(GLenum target, GLuint texture)
        : saved_target(GLExt::getTextureTarget(0)), saved_texture(GLExt::getTexture(0)) {
        GLExt::bindTexture(0, target, texture);
    }
    // The target is restored with the name, since unit 0 may have held a texture of another kind,
    // such as a cube map.
    ~UnitZero() { GLExt::setTexture(0, saved_target, saved_texture); }
    // A copy would restore the unit a second time, perhaps after someone else has bound to it.
    UnitZero(const UnitZero &) = delete;
    UnitZero &operator=(const UnitZero &) = delete;

private:
    GLenum saved_target;
    GLuint saved_texture;
};

// Tightly packed rows for the pixel transfers of one scope.
class PackedRows {
public:
    // With OpenGL's initial alignment of 4, an RGB8 row 3 pixels wide would be taken as 12 bytes
    // instead of its 9, and each later row would be read from the wrong place.
    explicit PackedRows(GLenum name) : name(name) { gl.glPixelStorei(name, 1); }
    // Goes back to 4, OpenGL's initial value, not to what was set before. Two scopes of the same
    // name must therefore not nest: the end of the inner one would undo the outer one.
    ~PackedRows() { gl.glPixelStorei(name, 4); }
    PackedRows(const PackedRows &) = delete;
    PackedRows &operator=(const PackedRows &) = delete;

private:
    // GL_UNPACK_ALIGNMENT for uploads or GL_PACK_ALIGNMENT for reading back.
    GLenum name;
};

} // namespace

// The constructors drop the result of the creation; a caller that has to know of a failure can
// default-construct and call create itself.
GLTexture::GLTexture(const Image &image, int flags) {
    create(image, flags);
}

GLTexture::GLTexture(const char *name, int flags) {
    load(name, flags);
}

GLTexture::GLTexture(int width, int height, int format, int flags) {
    create2D(width, height, format, flags);
}

// In a destructor the call reaches this class's own clear, whatever a derived class overrides.
GLTexture::~GLTexture() {
    clear();
}

/* Creation from an image.
 */

int GLTexture::create(const Image &image, int new_flags) {
    // The old texture goes before the image is checked, so a failed creation never leaves the
    // former contents in place.
    clear();
    // An image that only describes its layout has no pixels to upload from.
    if (!image.isLoaded()) {
        Log::error("GLTexture::create(): image is not loaded\n");
        return 0;
    }
    // This only reserves a name. The first bind fixes its target for good, so choose_type must set
    // target before setFlags binds the texture.
    gl.glGenTextures(1, &texture);
    width = image.getWidth();
    height = image.getHeight();
    depth = image.getDepth();
    num_mipmaps = image.getNumMipmaps();
    num_layers = image.getNumLayers();
    if (!choose_type(image, new_flags))
        return 0;

    const Image *source = &image;
    // Declared at function scope because source may point to it until the last upload.
    Image decompressed;
    if (image.isCompressedFormat() && !staysCompressed(image, new_flags)) {
        decompressed = image;
        if (!decompressed.decompress())
            return 0;
        source = &decompressed;
    }
    // Must come before update_format, which reads the signed and sRGB choices from the flags
    // member, and after choose_type, which sets the target bound here.
    setFlags(new_flags);
    // Works from source, not image: after decompression the texture gets the plain format of the
    // copy.
    if (!update_format(*source))
        return 0;

    // setFlags has already given unit 0 back, so the texture is bound again here, for the upload
    // and for the parameter calls of finish_levels and set_depth_compare.
    UnitZero unit(target, texture);
    int levels = update_image(*source);
    if (levels == 0)
        return 0;
    finish_levels(*source, levels);
    set_depth_compare();
    update_memory();
    return 1;
}

// Expects depth and num_layers as create took them from the image, and changes them just where a
// volume becomes an array.
int GLTexture::choose_type(const Image &image, int new_flags) {
    bool as_array = new_flags & USAGE_ARRAY;
    switch (image.getType()) {
    case Image::IMAGE_2D:
        type = TEXTURE_2D;
        break;
    case Image::IMAGE_3D:
        type = as_array ? TEXTURE_2D_ARRAY : TEXTURE_3D;
        if (as_array) {
            // The slices become layers, and the count must be saved before depth is overwritten: a
            // 64 x 64 x 16 volume ends with num_layers 16 and depth 1.
            num_layers = depth;
            depth = 1;
        }
        break;
    case Image::IMAGE_CUBE:
        // The faces become plain layers; num_layers keeps the image's own count.
        type = as_array ? TEXTURE_2D_ARRAY : TEXTURE_CUBE;
        break;
    case Image::IMAGE_2D_ARRAY:
        type = TEXTURE_2D_ARRAY;
        break;
    default:
        Log::error("GLTexture::create(): unknown image type %s\n", image.getTypeName());
        return 0;
    }
    target = TARGETS[type];
    return 1;
}

/* Empty textures.
 */

int GLTexture::create2D(int new_width, int new_height, int new_format, int new_flags) {
    return create_empty(TEXTURE_2D, new_width, new_height, 1, new_format, new_flags);
}

int GLTexture::create3D(int new_width, int new_height, int new_depth, int new_format,
                        int new_flags) {
    return create_empty(TEXTURE_3D, new_width, new_height, new_depth, new_format, new_flags);
}

int GLTexture::createCube(int new_width, int new_height, int new_format, int new_flags) {
    return create_empty(TEXTURE_CUBE, new_width, new_height, 1, new_format, new_flags);
}

int GLTexture::create2DArray(int new_width, int new_height, int layers, int new_format,
                             int new_flags) {
    return create_empty(TEXTURE_2D_ARRAY, new_width, new_height, layers, new_format, new_flags);
}

// For a 2D array the depth is its layer count.
int GLTexture::create_empty(int new_type, int new_width, int new_height, int new_depth,
                            int new_format, int new_flags) {
    // Must precede the assignments below, since it resets the same members.
    clear();
    type = new_type;
    format = new_format;
    width = new_width;
    height = new_height;
    depth = new_type == TEXTURE_3D ? new_depth : 1;
    // A cube counts its faces as layers. createCube gives depth 1 and 6 layers, create2DArray with
    // 8 layers gives depth 1 and num_layers 8, and create3D with depth 32 gives depth 32 and one
    // layer.
    num_layers = new_type == TEXTURE_CUBE ? 6 : new_type == TEXTURE_2D_ARRAY ? new_depth : 1;
    target = TARGETS[type];
    // Only 2D textures and 2D arrays have multisampled forms.
    bool multisample = getSampleCount(new_flags, MULTISAMPLE_2) != 0;
    // Only target changes; type still says 2D or 2D array, which is why isMultisampled looks at
    // target.
    if (multisample && type == TEXTURE_2D)
        target = GL_TEXTURE_2D_MULTISAMPLE;
    else if (multisample && type == TEXTURE_2D_ARRAY)
        target = GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    gl.glGenTextures(1, &texture);
    // target is final by now, as the bind in here may be the first one for the new name. For a
    // multisampled texture the call just stores the flags.
    setFlags(new_flags);
    if (!update_format(new_format, new_flags))
        return 0;

    UnitZero unit(target, texture);
    allocate();
    set_depth_compare();
    update_memory();
    return 1;
}

// Reserves level 0 alone and leaves its contents undefined. Under a mipmapped filter the smaller
// levels come from updateMipmaps, once level 0 has been drawn.
void GLTexture::allocate() const {
    int samples = getMultisample();
    switch (target) {
    case GL_TEXTURE_2D_MULTISAMPLE:
        // GL_TRUE asks for fixed sample locations, which OpenGL requires of a multisampled texture
        // that shares a framebuffer with renderbuffers.
        gl.glTexImage2DMultisample(target, samples, internal_format, width, height, GL_TRUE);
        break;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        gl.glTexImage3DMultisample(target, samples, internal_format, width, height, num_layers,
                                   GL_TRUE);
        break;
    case GL_TEXTURE_CUBE_MAP:
        // The six face targets are consecutive values starting at positive X, so the face number
        // can be added.
        for (int face = 0; face < 6; face++)
            gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal_format, width,
                            height, 0, pixel_format, pixel_type, nullptr);
        break;
    case GL_TEXTURE_2D:
        gl.glTexImage2D(target, 0, internal_format, width, height, 0, pixel_format, pixel_type,
                        nullptr);
        break;
    default:
        // Serves 3D textures and 2D arrays alike, because one factor is 1: a volume 32 deep gives
        // 32 * 1, an array of 8 layers gives 1 * 8.
        gl.glTexImage3D(target, 0, internal_format, width, height, depth * num_layers, 0,
                        pixel_format, pixel_type, nullptr);
    }
}

int GLTexture::load(const char *name, int new_flags) {
    Image image;
    if (!image.load(name))
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    return create(image, new_flags);
}

/* Formats.
 */

int GLTexture::update_format(int new_format, int new_flags) {
    if (new_flags & FORMAT_SIGNED) {
        Log::error("GLTexture::update_format(): can't create signed texture\n");
        return 0;
    }
    // The range tests must come first, as the last test indexes the table with new_format.
    if (new_format < 0 || new_format >= NUM_FORMATS || STORAGE[new_format].internal_format == 0) {
        Log::error("GLTexture::update_format(): unknown texture format %d\n", new_format);
        return 0;
    }
    const Storage &storage = STORAGE[new_format];
    internal_format = storage.internal_format;
    pixel_format = storage.pixel_format;
    pixel_type = storage.pixel_type;
    // sRGB changes how the stored values are decoded, not how pixels are passed, so pixel_format
    // and pixel_type stay. Formats other than these two ignore the flag.
    if (new_flags & FORMAT_SRGB) {
        if (new_format == FORMAT_RGB8)
            internal_format = GL_SRGB8;
        else if (new_format == FORMAT_RGBA8)
            internal_format = GL_SRGB8_ALPHA8;
    }
    return 1;
}

int GLTexture::update_format(const Image &image) {
    int image_format = image.getFormat();
    bool is_signed = flags & FORMAT_SIGNED;
    // The table lookup gets 0 for flags on purpose: passing FORMAT_SIGNED would make it refuse,
    // and the signed form is chosen just below.
    if (image_format >= Image::IMAGE_FORMAT_R8 && image_format <= Image::IMAGE_FORMAT_RGB10A2) {
        // The texture numbering follows the image's up to RGB10A2.
        update_format(image_format, 0);
        // Only the 8- and 16-bit normalised formats have signed forms. RGBA8, at index 3, becomes
        // GL_RGBA8_SNORM read as GL_BYTE; R16, at index 4, becomes GL_R16_SNORM read as GL_SHORT.
        // Float images stay as looked up.
        if (is_signed && image_format <= Image::IMAGE_FORMAT_RGBA16) {
            internal_format = SNORM[image_format];
            pixel_type = image_format <= Image::IMAGE_FORMAT_RGBA8 ? GL_BYTE : GL_SHORT;
        }
    } else if (image_format >= Image::IMAGE_FORMAT_DXT1 &&
               image_format <= Image::IMAGE_FORMAT_DXT5) {
        int k = image_format - Image::IMAGE_FORMAT_DXT1;
        internal_format = (flags & FORMAT_SRGB) ? DXT_SRGB[k] : DXT[k];
        // A pixel_format of 0 marks compressed data; upload_2D and upload_3D choose the
        // glCompressedTexImage calls by it.
        pixel_format = pixel_type = 0;
    } else if (image_format == Image::IMAGE_FORMAT_ATI1 ||
               image_format == Image::IMAGE_FORMAT_ATI2) {
        int k = image_format - Image::IMAGE_FORMAT_ATI1;
        internal_format = is_signed ? RGTC_SIGNED[k] : RGTC[k];
        pixel_format = pixel_type = 0;
    } else {
        Log::error("GLTexture::update_format(): unknown image format %s\n", image.getFormatName());
        return 0;
    }
    // The compressed texture formats sit one above their image ids, after RG11B10F.
    format = image.isCompressedFormat() ? image_format + 1 : image_format;
    return 1;
}

// The strings are literals, so the pointer stays valid after the texture is gone. A cleared
// texture has internal format 0, which is not in the table and ends in the error.
const char *GLTexture::getInternalFormatName() const {
    for (const auto &entry : INTERNAL_FORMAT_NAMES) {
        if (entry.format == internal_format)
            return entry.name;
    }
    Log::error("GLTexture::getInternalFormatName(): unknown texture internal format 0x%04x\n",
               internal_format);
    return "";
}

/* Uploads.
 */

int GLTexture::update_image(const Image &image) {
    // source moves to the copy only for signed formats, so other uploads avoid copying the pixels.
    const Image *source = &image;
    Image expanded;
    if (isSignedFormat(internal_format)) {
        expanded = image;
        if (!expanded.expand())
            return 0;
        source = &expanded;
    }
    PackedRows rows(GL_UNPACK_ALIGNMENT);
    return upload_levels(*source);
}

// Returns the number of levels uploaded, which finish_levels turns into the maximum level, or 0
// when the image's type does not suit the texture's.
int GLTexture::upload_levels(const Image &image) {
    int image_type = image.getType();
    int levels = image.getNumMipmaps();
    if (type == TEXTURE_2D && image_type == Image::IMAGE_2D) {
        for (int level = 0; level < levels; level++)
            upload_2D(target, level, image, 0);
    } else if (type == TEXTURE_3D && image_type == Image::IMAGE_3D) {
        for (int level = 0; level < levels; level++)
            upload_3D(level, image.getWidth(level), image.getHeight(level), image.getDepth(level),
                      image.getPixels(0, level), image.getMipmapSize(level));
    } else if (type == TEXTURE_CUBE && image_type == Image::IMAGE_CUBE) {
        for (int face = 0; face < 6; face++) {
            for (int level = 0; level < levels; level++)
                upload_2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, image, face);
        }
    } else if (type == TEXTURE_2D_ARRAY && image_type == Image::IMAGE_3D) {
        // The slices of the first level become the layers; smaller levels have fewer slices.
        upload_3D(0, image.getWidth(), image.getHeight(), image.getDepth(), image.getPixels(0, 0),
                  image.getMipmapSize(0));
        // Every level of an array must have the same number of layers, but level 1 of a volume
        // with 16 slices has 8. The count of 1 makes finish_levels stop sampling at level 0.
        levels = 1;
    } else if (type == TEXTURE_2D_ARRAY &&
               (image_type == Image::IMAGE_CUBE || image_type == Image::IMAGE_2D_ARRAY)) {
        for (int level = 0; level < levels; level++)
            upload_layers(level, image);
    } else {
        Log::error("GLTexture::update_image(): unknown texture type %s\n", getTypeName());
        return 0;
    }
    return levels;
}

// image_target differs from target for cube maps, where each face is uploaded under its own
// target.
void GLTexture::upload_2D(unsigned int image_target, int level, const Image &image,
                          int layer) const {
    int w = image.getWidth(level);
    int h = image.getHeight(level);
    const unsigned char *pixels = image.getPixels(layer, level);
    if (pixel_format == 0)
        gl.glCompressedTexImage2D(image_target, level, internal_format, w, h, 0,
                                  GLsizei(image.getMipmapSize(level)), pixels);
    else
        gl.glTexImage2D(image_target, level, GLint(internal_format), w, h, 0, pixel_format,
                        pixel_type, pixels);
}

// d is the depth of a volume or the layer count of an array. size matters for compressed data
// alone; otherwise OpenGL works it out from the dimensions and the pixel format.
void GLTexture::upload_3D(int level, int w, int h, int d, const void *pixels, size_t size) const {
    if (pixel_format == 0)
        gl.glCompressedTexImage3D(target, level, internal_format, w, h, d, 0, GLsizei(size),
                                  pixels);
    else
        gl.glTexImage3D(target, level, GLint(internal_format), w, h, d, 0, pixel_format, pixel_type,
                        pixels);
}

void GLTexture::upload_layers(int level, const Image &image) const {
    int layers = image.getNumLayers();
    size_t size = image.getMipmapSize(level);
    // One call uploads the whole level, so its layers must lie back to back. For six 256 x 256
    // RGBA8 layers of 262144 bytes, layer 2 starts at byte 524288. OpenGL has taken the data when
    // the call returns, so the buffer can go with the scope.
    std::vector<unsigned char> buffer(size * size_t(layers));
    for (int layer = 0; layer < layers; layer++)
        memcpy(buffer.data() + size * size_t(layer), image.getPixels(layer, level), size);
    upload_3D(level, image.getWidth(level), image.getHeight(level), layers, buffer.data(),
              buffer.size());
}

// A single-level image under a mipmapped filter gets its chain made here; otherwise sampling
// stops at the last level given, as a texture with missing levels would sample black.
void GLTexture::finish_levels(const Image &image, int levels) {
    // Counts what the image gave, so it stays 1 when a chain is generated. Four uploaded levels
    // set the maximum level to 3.
    uploaded_levels = levels;
    // Asks the image, not levels: a volume with several levels made into an array uploads just
    // one, yet gets a maximum level of 0 and no generated chain.
    if (image.getNumMipmaps() == 1 && isMipmapFilter(flags))
        gl.glGenerateMipmap(target);
    else
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
}

// The caller must have the texture bound on the active unit. Multisampled textures take no sampler
// parameters, so they are left out.
void GLTexture::set_depth_compare() const {
    if (!(flags & DEPTH_COMPARE) || isMultisampled())
        return;
    // A shadow sampler then returns the result of comparing its reference with the stored depth:
    // it passes where the reference is less than or equal.
    gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// Call it after drawing into level 0, since the smaller levels do not follow by themselves.
// Without a mipmapped filter they would never be sampled, so nothing is done.
void GLTexture::updateMipmaps() const {
    if (texture == 0 || isMultisampled() || !isMipmapFilter(flags))
        return;
    UnitZero unit(target, texture);
    gl.glGenerateMipmap(target);
}

int GLTexture::isMultisampled() const {
    return target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

/* Contents.
 */

int GLTexture::setImage(const Image &image) {
    if (!image.isLoaded()) {
        Log::error("GLTexture::setImage(): image is not loaded\n");
        return 0;
    }
    // update_format overwrites these members, and the old values are needed twice: to restore them
    // when the image has no usable format, and to see below whether the internal format changed.
    Storage saved = {internal_format, pixel_format, pixel_type};
    int saved_format = format;
    if (!update_format(image)) {
        internal_format = saved.internal_format;
        pixel_format = saved.pixel_format;
        pixel_type = saved.pixel_type;
        format = saved_format;
        return 0;
    }
    // A multisampled texture has no levels to upload into: it is made anew from the image.
    bool fits = texture != 0 && !isMultisampled() && width == image.getWidth() &&
                height == image.getHeight() && depth == image.getDepth() &&
                num_layers == image.getNumLayers() && internal_format == saved.internal_format;
    // flags goes by value, so the clear inside create cannot disturb it. A DXT image given without
    // FORMAT_DXT comes here as well: its compressed format never equals the plain one stored after
    // decompression, and create decompresses it again.
    if (!fits)
        return create(image, flags);
    // From here the levels are specified again in the same object, so its name and sampler
    // settings stay valid for whoever holds them.
    UnitZero unit(target, texture);
    if (int levels = update_image(image))
        finish_levels(image, levels);
    return 1;
}

int GLTexture::getImage(Image &image) {
    // Compressed, depth and R11F_G11F_B10F textures fall outside the range. The sRGB forms are
    // shut out by internal format, as their texture format is the same as that of plain RGB8 or
    // RGBA8.
    bool readable = internal_format != 0 && format >= FORMAT_R8 && format <= FORMAT_RGB10A2 &&
                    internal_format != GL_SRGB8 && internal_format != GL_SRGB8_ALPHA8;
    if (!readable) {
        Log::error("GLTexture::getImage(): unknown texture format %s\n", getFormatName());
        return 0;
    }
    // The texture numbering follows the image's for the readable formats.
    int created = 0;
    // Tests target rather than type, so multisampled textures, which glGetTexImage cannot read,
    // end in the error branch.
    if (target == GL_TEXTURE_2D)
        created = image.create2D(width, height, format);
    else if (target == GL_TEXTURE_3D)
        created = image.create3D(width, height, depth, format);
    else if (target == GL_TEXTURE_CUBE_MAP)
        created = image.createCube(width, height, format);
    else if (target == GL_TEXTURE_2D_ARRAY)
        created = image.create2DArray(width, height, num_layers, format);
    else
        Log::error("GLTexture::getImage(): unknown texture type %s\n", getTypeName());
    if (!created)
        return 0;

    UnitZero unit(target, texture);
    // The new image is tightly packed, so reading with 4-byte alignment could write padding past
    // the ends of its rows.
    PackedRows rows(GL_PACK_ALIGNMENT);
    // glGetTexImage reads one cube face per call, while a volume or an array arrives whole in the
    // single call below.
    if (target == GL_TEXTURE_CUBE_MAP) {
        for (int face = 0; face < 6; face++)
            gl.glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, pixel_format, pixel_type,
                             image.getPixels(face, 0));
    } else {
        gl.glGetTexImage(target, 0, pixel_format, pixel_type, image.getPixels());
    }
    return 1;
}

// Can be repeated: texture is 0 after the first call, so nothing is deleted twice.
void GLTexture::clear() {
    if (texture != 0)
        GLExt::deleteTexture(texture);
    reset();
    target = internal_format = pixel_format = pixel_type = texture = 0;
    uploaded_levels = 0;
}

// Drops the name without calling OpenGL, so a later clear or destructor deletes nothing. Size,
// flags and formats remain, and the next setImage sees texture 0 and creates the texture anew.
void GLTexture::destroy() {
    texture = 0;
}

/* Sampler state.
 */

void GLTexture::setFlags(int new_flags) {
    // Stored before the early return, because creation and the multisampled forms rely on the
    // member even when no sampler state can be set.
    flags = new_flags;
    if (texture == 0 || isMultisampled())
        return;
    UnitZero unit(target, texture);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode(flags, CLAMP_X, CLAMP_BORDER_X));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode(flags, CLAMP_Y, CLAMP_BORDER_Y));
    // Only a volume is addressed along a third axis; the third coordinate of an array picks a
    // layer and does not wrap.
    if (type == TEXTURE_3D)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode(flags, CLAMP_Z, CLAMP_BORDER_Z));
    static const GLfloat WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat BLACK[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Takes effect just on axes whose wrap mode is GL_CLAMP_TO_BORDER.
    gl.glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, (flags & BORDER_WHITE) ? WHITE : BLACK);
    if (const Filter *filter = filterOf(flags)) {
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(filter->min_filter));
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(filter->mag_filter));
    }
    int anisotropy = getSampleCount(flags, ANISOTROPY_2);
    // 1 means no anisotropic filtering, and OpenGL rejects anything lower, so the 0 for no flag
    // cannot be passed on. Point filtering turns it off as well, to keep its hard texels.
    if (anisotropy == 0 || (flags & FILTER_POINT))
        anisotropy = 1;
    gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY, GLfloat(anisotropy));
}

void GLTexture::setLod(int new_lod) {
    lod = new_lod;
    if (texture == 0 || isMultisampled())
        return;
    UnitZero unit(target, texture);
    // Sets the finest level that may be sampled: with lod 2, a 1024 x 1024 texture is sampled from
    // its 256 x 256 level at best.
    gl.glTexParameterf(target, GL_TEXTURE_MIN_LOD, GLfloat(lod));
}

/* Copies from the read buffer.
 */

void GLTexture::copy2D(int dst_x, int dst_y, int src_x, int src_y, int w, int h) {
    if (type != TEXTURE_2D) {
        Log::error("GLTexture::copy2D(): bad texture type %s\n", getTypeName());
        return;
    }
    GLExt::bindTexture(0, target, texture);
    // A negative size means the full width or height of level 0. The rectangle must lie inside the
    // texture, so such a size goes with a destination offset of 0 on that axis.
    gl.glCopyTexSubImage2D(target, 0, dst_x, dst_y, src_x, src_y, w < 0 ? width : w,
                           h < 0 ? height : h);
}

void GLTexture::copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int w, int h) {
    if (type != TEXTURE_CUBE) {
        Log::error("GLTexture::copyCube(): bad texture type %s\n", getTypeName());
        return;
    }
    GLExt::bindTexture(0, target, texture);
    // face must be 0 to 5, as it is added to the positive X target; negative sizes work as in
    // copy2D.
    gl.glCopyTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, dst_x, dst_y, src_x, src_y,
                           w < 0 ? width : w, h < 0 ? height : h);
}

/* Binding.
 */

void GLTexture::bind(int unit) const {
    GLExt::setTexture(unit, target, texture);
}

void GLTexture::unbind(int unit) const {
    GLExt::setTexture(unit, GL_TEXTURE_2D, 0);
}

void GLTexture::bindActive(int unit) const {
    // For callers that go on with glTex calls, which act on the active unit; bind is enough when
    // the texture is just to be sampled.
    GLExt::bindTexture(unit, target, texture);
}

void GLTexture::unbindActive(int unit) const {
    GLExt::bindTexture(unit, GL_TEXTURE_2D, 0);
}
