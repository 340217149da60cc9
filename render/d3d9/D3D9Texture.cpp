/*
 * Builds Direct3D 9 textures (2D, volume and cube) from images or empty, refills them, reads them
 * back and binds them with their sampler states. An image is copied, decompressed if the flags
 * don't keep its compression, converted to Direct3D's channel order through a table, then written
 * by direct locks or through a system-memory texture and UpdateTexture. Flags are turned into a
 * cached sampler record that reaches the device at bindFragment. Creation has a fixed order:
 * clear, the flags, the format, then usage, levels and conversion, since each step reads what the
 * earlier ones stored. destroy gives up the device objects but keeps the description, while clear
 * resets both.
 */
#include "render/d3d9/D3D9Texture.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"

#include <cstdio>
#include <cstring>

namespace {

// Direct3D 9 names formats outside its own list by four characters packed into a D3DFORMAT, the
// first in the lowest byte: 'A', 'T', 'I', '1' gives 0x31495441.
constexpr D3DFORMAT fourcc(char a, char b, char c, char d) {
    return D3DFORMAT(MAKEFOURCC(a, b, c, d));
}

// ATI1 and ATI2 are block-compressed formats of one and two channels; DF16 and DF24 are depth
// formats that shaders can sample. Drivers offer them as extensions, so a device may refuse them.
const D3DFORMAT D3DFMT_ATI1 = fourcc('A', 'T', 'I', '1');
const D3DFORMAT D3DFMT_ATI2 = fourcc('A', 'T', 'I', '2');
const D3DFORMAT D3DFMT_DF16 = fourcc('D', 'F', '1', '6');
const D3DFORMAT D3DFMT_DF24 = fourcc('D', 'F', '2', '4');
// The vendor's mipmap-bias word that makes a depth texture fetch four samples at once.
const DWORD FOURCC_GET4 = MAKEFOURCC('G', 'E', 'T', '4');

// The type words of the messages and the resource types, by texture type (2D, 3D, cube).
const char *const TYPE_WORDS[] = {"2D", "3D", "cube"};
const D3DRESOURCETYPE RESOURCE_TYPES[] = {D3DRTYPE_TEXTURE, D3DRTYPE_VOLUMETEXTURE,
                                          D3DRTYPE_CUBETEXTURE};

// Empty textures: the D3DFORMAT of each texture format, 0 where there is none.
D3DFORMAT emptyFormat(int format) {
    // The position in the table is the texture format's value, so the order must follow that
    // enumeration. Three-channel formats share the four-channel entry: position 2 and position 1
    // both give D3DFMT_X8R8G8B8, position 6 and position 7 both D3DFMT_A16B16G16R16.
    static const D3DFORMAT FORMATS[] = {
        D3DFMT_L8,     D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_A8R8G8B8,
        D3DFMT_L16,    D3DFMT_G16R16,   D3DFMT_A16B16G16R16,  D3DFMT_A16B16G16R16,
        D3DFMT_R16F,   D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F, D3DFMT_A16B16G16R16F,
        D3DFMT_R32F,   D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F, D3DFMT_A32B32G32R32F,
        D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,      D3DFMT_A2B10G10R10,
    };
    if (format >= 0 && format < int(sizeof(FORMATS) / sizeof(FORMATS[0])))
        return FORMATS[format];
    // Formats past the table are depth formats or have no empty form. The compressed ones end in
    // the default, and update_format then refuses them because D3DFMT_UNKNOWN is 0.
    switch (format) {
    case Texture::FORMAT_D16:
        return D3DFMT_D16;
    case Texture::FORMAT_D24:
        return D3DFMT_D24X8;
    case Texture::FORMAT_D24S8:
        return D3DFMT_D24S8;
    case D3D9Texture::FORMAT_D16_ATI:
        return D3DFMT_DF16;
    case D3D9Texture::FORMAT_D24_ATI:
        return D3DFMT_DF24;
    default:
        return D3DFMT_UNKNOWN;
    }
}

// What an image becomes: the texture format, the D3DFORMAT and the image's conversion.
struct ImageFormat {
    int texture_format;
    D3DFORMAT d3d_format;
    // The image format it is widened to first, -1 for none.
    int widen;
    // The channels exchanged after, -1 for none.
    int swap_0, swap_1;
    // Channel 0 set to zero at the end.
    bool clear_0;
};

constexpr int NONE = -1;

// Indexed by the image format's value, so the rows must keep that order. For an RG8 pixel (r, g),
// widening gives (r, g, b, a), exchanging 0 and 2 gives (b, g, r, a), and clearing leaves (0, g,
// r, a), which is the blue, green, red byte order of X8R8G8B8. The 16-bit and float formats
// already have red first and need no exchange.
const ImageFormat IMAGE_FORMATS[] = {
    {Texture::FORMAT_R8, D3DFMT_L8, NONE, NONE, NONE, false},
    {Texture::FORMAT_RG8, D3DFMT_X8R8G8B8, Image::IMAGE_FORMAT_RGBA8, 0, 2, true},
    {Texture::FORMAT_RGB8, D3DFMT_X8R8G8B8, Image::IMAGE_FORMAT_RGBA8, 0, 2, false},
    {Texture::FORMAT_RGBA8, D3DFMT_A8R8G8B8, NONE, 0, 2, false},
    {Texture::FORMAT_R16, D3DFMT_L16, NONE, NONE, NONE, false},
    {Texture::FORMAT_RG16, D3DFMT_G16R16, NONE, NONE, NONE, false},
    {Texture::FORMAT_RGB16, D3DFMT_A16B16G16R16, Image::IMAGE_FORMAT_RGBA16, NONE, NONE, false},
    {Texture::FORMAT_RGBA16, D3DFMT_A16B16G16R16, NONE, NONE, NONE, false},
    {Texture::FORMAT_R16F, D3DFMT_R16F, NONE, NONE, NONE, false},
    {Texture::FORMAT_RG16F, D3DFMT_G16R16F, NONE, NONE, NONE, false},
    {Texture::FORMAT_RGB16F, D3DFMT_A16B16G16R16F, Image::IMAGE_FORMAT_RGBA16F, NONE, NONE, false},
    {Texture::FORMAT_RGBA16F, D3DFMT_A16B16G16R16F, NONE, NONE, NONE, false},
    {Texture::FORMAT_R32F, D3DFMT_R32F, NONE, NONE, NONE, false},
    {Texture::FORMAT_RG32F, D3DFMT_G32R32F, NONE, NONE, NONE, false},
    {Texture::FORMAT_RGB32F, D3DFMT_A32B32G32R32F, Image::IMAGE_FORMAT_RGBA32F, NONE, NONE, false},
    {Texture::FORMAT_RGBA32F, D3DFMT_A32B32G32R32F, NONE, NONE, NONE, false},
    {Texture::FORMAT_R5G6B5, D3DFMT_R5G6B5, NONE, NONE, NONE, false},
    {Texture::FORMAT_RGBA4, D3DFMT_A4R4G4B4, NONE, NONE, NONE, false},
    {Texture::FORMAT_RGB5A1, D3DFMT_A1R5G5B5, NONE, NONE, NONE, false},
    {Texture::FORMAT_RGB10A2, D3DFMT_A2B10G10R10, NONE, NONE, NONE, false},
    {Texture::FORMAT_DXT1, D3DFMT_DXT1, NONE, NONE, NONE, false},
    {Texture::FORMAT_DXT3, D3DFMT_DXT3, NONE, NONE, NONE, false},
    {Texture::FORMAT_DXT5, D3DFMT_DXT5, NONE, NONE, NONE, false},
    {Texture::FORMAT_ATI1, D3DFMT_ATI1, NONE, NONE, NONE, false},
    {Texture::FORMAT_ATI2, D3DFMT_ATI2, NONE, 0, 1, false},
};

// Null for a value outside the table. create and replace dereference the result unchecked because
// update_format has already looked up the same image format and failed on null.
const ImageFormat *imageFormat(int image_format) {
    if (image_format < 0 || image_format >= int(sizeof(IMAGE_FORMATS) / sizeof(IMAGE_FORMATS[0])))
        return nullptr;
    return &IMAGE_FORMATS[image_format];
}

// The order matters: channel 2 exists only after widening, and clearing before the exchange would
// wipe red instead of blue. A failure leaves the image partly converted, so the callers pass a
// private copy. Converting twice would exchange the channels back.
int convert(Image &image, const ImageFormat &to) {
    if (to.widen != NONE && !image.convertToFormat(to.widen))
        return 0;
    if (to.swap_0 != NONE && !image.swap(to.swap_0, to.swap_1))
        return 0;
    return !to.clear_0 || image.set(0, 0);
}

// The image format of a texture's contents when read back, -1 for none.
int readFormat(D3DFORMAT format) {
    // Depth formats are absent, so getImage refuses them. Both 8-bit four-byte formats map to
    // RGBA8, and the texture format later tells restoreChannels which of them was widened.
    static const struct {
        D3DFORMAT d3d_format;
        int image_format;
    } FORMATS[] = {
        {D3DFMT_A8R8G8B8, Image::IMAGE_FORMAT_RGBA8},
        {D3DFMT_X8R8G8B8, Image::IMAGE_FORMAT_RGBA8},
        {D3DFMT_R5G6B5, Image::IMAGE_FORMAT_R5G6B5},
        {D3DFMT_A1R5G5B5, Image::IMAGE_FORMAT_RGB5A1},
        {D3DFMT_A4R4G4B4, Image::IMAGE_FORMAT_RGBA4},
        {D3DFMT_A2B10G10R10, Image::IMAGE_FORMAT_RGB10A2},
        {D3DFMT_G16R16, Image::IMAGE_FORMAT_RG16},
        {D3DFMT_A16B16G16R16, Image::IMAGE_FORMAT_RGBA16},
        {D3DFMT_L8, Image::IMAGE_FORMAT_R8},
        {D3DFMT_L16, Image::IMAGE_FORMAT_R16},
        {D3DFMT_R16F, Image::IMAGE_FORMAT_R16F},
        {D3DFMT_G16R16F, Image::IMAGE_FORMAT_RG16F},
        {D3DFMT_A16B16G16R16F, Image::IMAGE_FORMAT_RGBA16F},
        {D3DFMT_R32F, Image::IMAGE_FORMAT_R32F},
        {D3DFMT_G32R32F, Image::IMAGE_FORMAT_RG32F},
        {D3DFMT_A32B32G32R32F, Image::IMAGE_FORMAT_RGBA32F},
        {D3DFMT_DXT1, Image::IMAGE_FORMAT_DXT1},
        {D3DFMT_DXT3, Image::IMAGE_FORMAT_DXT3},
        {D3DFMT_DXT5, Image::IMAGE_FORMAT_DXT5},
        {D3DFMT_ATI1, Image::IMAGE_FORMAT_ATI1},
        {D3DFMT_ATI2, Image::IMAGE_FORMAT_ATI2},
    };
    for (const auto &entry : FORMATS) {
        if (entry.d3d_format == format)
            return entry.image_format;
    }
    return NONE;
}

/* Read back, the contents go into the engine's channel order again: the 8-bit colour formats
 * exchange red and blue back and shed the channels they gained, ATI2 exchanges its channels
 * back.
 */
int restoreChannels(Image &image, int texture_format) {
    // For RG8 the exchange must come first: red sits in channel 2 and would be lost by narrowing
    // to two channels. For RGB8 channel 2 survives the narrowing, so the order is free there.
    // Wider formats keep their added channel: a FORMAT_RGB16 texture reads back as RGBA16.
    switch (texture_format) {
    case Texture::FORMAT_RG8:
        return image.swap(0, 2) && image.convertToFormat(Image::IMAGE_FORMAT_RG8);
    case Texture::FORMAT_RGB8:
        return image.convertToFormat(Image::IMAGE_FORMAT_RGB8) && image.swap(0, 2);
    case Texture::FORMAT_RGBA8:
        return image.swap(0, 2);
    case Texture::FORMAT_ATI2:
        return image.swap(0, 1);
    default:
        return 1;
    }
}

const struct {
    D3DFORMAT format;
    const char *name;
} PIXEL_FORMAT_NAMES[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},
    {D3DFMT_L8, "D3DFMT_L8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_L16, "D3DFMT_L16"},
    {D3DFMT_G16R16, "D3DFMT_G16R16"},
    {D3DFMT_A16B16G16R16, "D3DFMT_A16B16G16R16"},
    {D3DFMT_R16F, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F"},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10"},
    {D3DFMT_DXT1, "D3DFMT_DXT1"},
    {D3DFMT_DXT3, "D3DFMT_DXT3"},
    {D3DFMT_DXT5, "D3DFMT_DXT5"},
    {D3DFMT_ATI1, "D3DFMT_ATI1_ATI"},
    {D3DFMT_ATI2, "D3DFMT_ATI2_ATI"},
    {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},
    {D3DFMT_D24S8, "D3DFMT_D24S8"},
    {D3DFMT_DF16, "D3DFMT_DF16_ATI"},
    {D3DFMT_DF24, "D3DFMT_DF24_ATI"},
};

// Point and linear win over the mipmapping filters when several flags are set, which matches the
// first-match order of the filter table in setFlags. Both must agree, or mipmaps would be made for
// a sampler that ignores them.
bool isMipmapFilter(int flags) {
    for (int filter : {Texture::FILTER_POINT, Texture::FILTER_LINEAR}) {
        if (flags & filter)
            return false;
    }
    return flags & (Texture::FILTER_BILINEAR | Texture::FILTER_TRILINEAR);
}

// Each compressed family needs its own permission in the flags. A compressed image without it is
// decompressed by create before its format is looked up.
bool staysCompressed(const Image &image, int flags) {
    switch (image.getFormat()) {
    case Image::IMAGE_FORMAT_DXT1:
    case Image::IMAGE_FORMAT_DXT3:
    case Image::IMAGE_FORMAT_DXT5:
        return flags & Texture::FORMAT_DXT;
    case Image::IMAGE_FORMAT_ATI1:
        return flags & D3D9Texture::ATI1_COMPRESSED;
    case Image::IMAGE_FORMAT_ATI2:
        return flags & D3D9Texture::ATI2_COMPRESSED;
    default:
        return false;
    }
}

/* One level of one face of a texture of any type, locked: rows at a pitch, slices at another.
 */
class LockedLevel {
public:
    // A null region locks the whole level. The result structures start zeroed, so after a failed
    // lock bits is null and isLocked must be asked before write or read. The parameter hides the
    // member of the same name, hence this->level for the UINT one.
    LockedLevel(IDirect3DBaseTexture9 *texture, int type, int face, int level, DWORD flags)
        : texture(texture), type(type), face(face), level(UINT(level)) {
        if (type == Texture::TEXTURE_3D) {
            D3DLOCKED_BOX box = {};
            result = volume()->LockBox(this->level, &box, nullptr, flags);
            bits = static_cast<unsigned char *>(box.pBits);
            row_pitch = size_t(box.RowPitch);
            slice_pitch = size_t(box.SlicePitch);
            return;
        }
        D3DLOCKED_RECT rect = {};
        result = type == Texture::TEXTURE_CUBE
                     ? cube()->LockRect(D3DCUBEMAP_FACES(face), this->level, &rect, nullptr, flags)
                     : plain()->LockRect(this->level, &rect, nullptr, flags);
        bits = static_cast<unsigned char *>(rect.pBits);
        row_pitch = size_t(rect.Pitch);
    }
    // Unlocking at scope end keeps one level locked at a time and has all of them unlocked before
    // UpdateTexture runs. A failed lock must not be unlocked.
    ~LockedLevel() {
        if (!isLocked())
            return;
        if (type == Texture::TEXTURE_3D)
            volume()->UnlockBox(level);
        else if (type == Texture::TEXTURE_CUBE)
            cube()->UnlockRect(D3DCUBEMAP_FACES(face), level);
        else
            plain()->UnlockRect(level);
    }
    // A copy would unlock the same level a second time.
    LockedLevel(const LockedLevel &) = delete;
    LockedLevel &operator=(const LockedLevel &) = delete;

    // Direct3D's error line is logged when the lock failed.
    bool isLocked() const { return result == D3D_OK; }
    bool report() const { return !D3D9Ext::error(result); }

    // The image's rows of one level of one layer, copied in or out.
    void write(const Image &image, int layer, int image_level) {
        // The layer picks the image's cube face and the level its mipmap; the lock already fixed
        // the face and level on the texture's side.
        walk(image, image_level, [&](size_t offset, size_t row, size_t bytes) {
            memcpy(bits + row, image.getPixels(layer, image_level) + offset, bytes);
        });
    }
    void read(Image &image) const {
        walk(image, 0, [&](size_t offset, size_t row, size_t bytes) {
            memcpy(image.getPixels(0) + offset, bits + row, bytes);
        });
    }

private:
    // A compressed level goes as one block: the vendor formats' pitch is not their rows'.
    template <class Copy>
    void walk(const Image &image, int image_level, Copy copy) const {
        if (image.isCompressedFormat()) {
            copy(0, 0, image.getMipmapSize(image_level));
            return;
        }
        // The image's rows lie packed one after another while the locked ones follow Direct3D's
        // pitches. In a 16x16x4 RGBA8 level a row has 64 bytes, so row 3 of slice 2 comes from
        // offset (2 * 16 + 3) * 64 = 2240 and goes to 2 * slice_pitch + 3 * row_pitch. Copying by
        // the pitch instead would read past the image's row.
        size_t bytes = image.getRowSize(image_level);
        int rows = image.getHeight(image_level);
        size_t offset = 0;
        for (int z = 0; z < image.getDepth(image_level); z++) {
            for (int y = 0; y < rows; y++, offset += bytes)
                copy(offset, size_t(z) * slice_pitch + size_t(y) * row_pitch, bytes);
        }
    }
    IDirect3DTexture9 *plain() const { return static_cast<IDirect3DTexture9 *>(texture); }
    IDirect3DVolumeTexture9 *volume() const {
        return static_cast<IDirect3DVolumeTexture9 *>(texture);
    }
    IDirect3DCubeTexture9 *cube() const { return static_cast<IDirect3DCubeTexture9 *>(texture); }

    IDirect3DBaseTexture9 *texture;
    int type;
    int face;
    UINT level;
    HRESULT result = D3D_OK;
    unsigned char *bits = nullptr;
    size_t row_pitch = 0;
    size_t slice_pitch = 0;
};

// Every face of the first levels of the texture from the image; false after a failed lock.
bool writeLevels(IDirect3DBaseTexture9 *texture, int type, const Image &image, int levels,
                 DWORD lock_flags) {
    // The face number doubles as the image's layer, so a cube image must hold its faces in
    // Direct3D's order. The image also needs at least the given number of levels. A failed lock
    // stops the loop with the earlier levels already written.
    int faces = type == Texture::TEXTURE_CUBE ? 6 : 1;
    for (int face = 0; face < faces; face++) {
        for (int level = 0; level < levels; level++) {
            LockedLevel locked(texture, type, face, level, lock_flags);
            if (!locked.report())
                return false;
            locked.write(image, face, level);
        }
    }
    return true;
}

HRESULT makeTexture(int type, int width, int height, int depth, int levels, DWORD usage,
                    D3DFORMAT format, D3DPOOL pool, IDirect3DBaseTexture9 *&made) {
    // A missing device is turned into an error code, so callers handle it as they do a failed
    // creation.
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    // Each creation call wants the address of a pointer of its exact interface, which the base
    // pointer can't supply; the typed local is filled and then converted. Depth counts for volumes
    // alone, and a cube takes its edge from the width. A level count of 0 asks Direct3D for the
    // full chain, or for automatic mipmaps when the usage says so.
    HRESULT result;
    if (type == Texture::TEXTURE_3D) {
        IDirect3DVolumeTexture9 *volume = nullptr;
        result = device->CreateVolumeTexture(UINT(width), UINT(height), UINT(depth), UINT(levels),
                                             usage, format, pool, &volume, nullptr);
        made = volume;
    } else if (type == Texture::TEXTURE_CUBE) {
        IDirect3DCubeTexture9 *cube = nullptr;
        result = device->CreateCubeTexture(UINT(width), UINT(levels), usage, format, pool, &cube,
                                           nullptr);
        made = cube;
    } else {
        IDirect3DTexture9 *plain = nullptr;
        result = device->CreateTexture(UINT(width), UINT(height), UINT(levels), usage, format, pool,
                                       &plain, nullptr);
        made = plain;
    }
    return result;
}

int textureType(int image_type) {
    switch (image_type) {
    case Image::IMAGE_2D:
        return Texture::TEXTURE_2D;
    case Image::IMAGE_3D:
        return Texture::TEXTURE_3D;
    case Image::IMAGE_CUBE:
        return Texture::TEXTURE_CUBE;
    default:
        return NONE;
    }
}

} // namespace

// create begins with clear, which releases staging and texture, so both must be null before any
// constructor body runs.
D3D9Texture::D3D9Texture(const Image &image, int flags) {
    create(image, flags);
}

D3D9Texture::D3D9Texture(const char *name, int flags) {
    load(name, flags);
}

D3D9Texture::D3D9Texture(int width, int height, int format, int flags) {
    create2D(width, height, format, flags);
}

D3D9Texture::~D3D9Texture() {
    clear();
}

void D3D9Texture::release() {
    releaseObject(staging);
    releaseObject(texture);
}

// The creation functions call this first, so a texture object can be made again without leaking
// its old device objects. The flags are lost here too; callers that want to keep them pass them on
// by value.
void D3D9Texture::clear() {
    release();
    reset();
    d3d_format = 0;
    sampler = Sampler();
}

// Size, format, flags and sampler record stay. With no texture left, setImage takes its path
// through create and the surface getters return null.
void D3D9Texture::destroy() {
    release();
}

/* Formats.
 */

const char *D3D9Texture::getFormatName() const {
    if (format == FORMAT_D16_ATI)
        return "D16_ATI";
    if (format == FORMAT_D24_ATI)
        return "D24_ATI";
    return Texture::getFormatName();
}

int D3D9Texture::isRawFormat() const {
    return Texture::isRawFormat() || isDepthFormat();
}

int D3D9Texture::isDepthFormat() const {
    return Texture::isDepthFormat() || format == FORMAT_D16_ATI || format == FORMAT_D24_ATI;
}

// A cleared texture has d3d_format 0, which is D3DFMT_UNKNOWN and has a name in the table, so it
// is not reported as an error.
const char *D3D9Texture::getPixelFormatName() const {
    for (const auto &entry : PIXEL_FORMAT_NAMES) {
        if (DWORD(entry.format) == d3d_format)
            return entry.name;
    }
    Log::error("D3D9Texture::getPixelFormatName(): unknown pixel format %d\n", int(d3d_format));
    return "";
}

// Reads the flags, so setFlags must come before it. The format is stored ahead of the checks,
// which lets a later message name what was asked for.
int D3D9Texture::update_format(int new_format) {
    format = new_format;
    if (flags & FORMAT_SIGNED) {
        Log::error("D3D9Texture::update_format(): can't create signed texture\n");
        return 0;
    }
    d3d_format = DWORD(emptyFormat(new_format));
    if (d3d_format == D3DFMT_UNKNOWN) {
        Log::error("D3D9Texture::update_format(): unknown texture format %d\n", new_format);
        return 0;
    }
    return 1;
}

// Takes the format from the image as it stands, so it must run after decompression and before
// convert. An RGB8 image already widened to RGBA8 would be recorded as FORMAT_RGBA8, and reading
// back would then keep the added channel.
int D3D9Texture::update_format(const Image &image) {
    const ImageFormat *entry = imageFormat(image.getFormat());
    if (entry == nullptr) {
        Log::error("D3D9Texture::update_format(): unknown image format %s\n",
                   image.getFormatName());
        return 0;
    }
    format = entry->texture_format;
    d3d_format = DWORD(entry->d3d_format);
    return 1;
}

void D3D9Texture::update_memory() {
    if (format != FORMAT_D16_ATI && format != FORMAT_D24_ATI) {
        Texture::update_memory();
        return;
    }
    // The base knows no vendor format: counted as one byte per texel, then two or four.
    int vendor = format;
    // A single-level 512x512 texture counts 262144 bytes as FORMAT_R8, then 524288 as
    // FORMAT_D16_ATI or 1048576 as FORMAT_D24_ATI. The real format must be put back, since the
    // multiplier and later calls depend on it.
    format = FORMAT_R8;
    Texture::update_memory();
    format = vendor;
    memory *= vendor == FORMAT_D16_ATI ? 2 : 4;
}

/* Sampler states.
 */

void D3D9Texture::setFlags(int new_flags) {
    // Changes how the texture is sampled, from the next bindFragment on. The pool and usage of an
    // existing texture stay as they were made, so the usage flags must still describe it: fill and
    // read_level choose their path by them.
    flags = new_flags;
    const int clamps[3] = {CLAMP_X, CLAMP_Y, CLAMP_Z};
    const int borders[3] = {CLAMP_BORDER_X, CLAMP_BORDER_Y, CLAMP_BORDER_Z};
    for (int axis = 0; axis < 3; axis++) {
        // Clamp wins when an axis has both flags, and an axis with neither repeats.
        sampler.address[axis] = (flags & clamps[axis])    ? D3DTADDRESS_CLAMP
                                : (flags & borders[axis]) ? D3DTADDRESS_BORDER
                                                          : D3DTADDRESS_WRAP;
    }
    sampler.border = flags & BORDER_WHITE ? 0xffffffffu : 0u;
    sampler.bias = flags & USAGE_FETCH4 ? FOURCC_GET4 : 0u;
    sampler.srgb = flags & FORMAT_SRGB ? 1u : 0u;

    static const struct {
        int flag;
        D3DTEXTUREFILTERTYPE mip, min_mag;
    } FILTERS[] = {
        {FILTER_POINT, D3DTEXF_NONE, D3DTEXF_POINT},
        {FILTER_LINEAR, D3DTEXF_NONE, D3DTEXF_LINEAR},
        {FILTER_BILINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR},
        {FILTER_TRILINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    };
    // The first flag found in table order decides and the others are ignored; with none set, the
    // sampler keeps its filters. A mip filter of D3DTEXF_NONE samples the largest permitted level
    // alone.
    for (const auto &filter : FILTERS) {
        if ((flags & filter.flag) == 0)
            continue;
        sampler.mip = filter.mip;
        sampler.min = sampler.mag = filter.min_mag;
        // Point sampling never becomes anisotropic. Trilinear with a sample count of 4 gives
        // linear mip and magnification, anisotropic minification and a maximum of 4; a count of 0
        // leaves minification linear and the maximum at 1, the lowest Direct3D accepts.
        int samples = filter.flag == FILTER_POINT ? 0 : getSampleCount(flags, ANISOTROPY_2);
        sampler.anisotropy = samples ? unsigned(samples) : 1u;
        if (samples)
            sampler.min = D3DTEXF_ANISOTROPIC;
        return;
    }
}

// Takes effect at the next bindFragment as the index of the largest level sampled: with 2, a
// 256x256 texture is sampled from its 64x64 level down.
void D3D9Texture::setLod(int new_lod) {
    lod = new_lod;
}

// Sampler states belong to the unit and not to the texture in Direct3D 9, so they are set on each
// bind; otherwise the unit would keep those of the texture bound before. A null texture simply
// empties the unit.
void D3D9Texture::bindFragment(int unit) const {
    D3D9Ext::setSamplerAddress(unit, sampler.address[0], sampler.address[1], sampler.address[2],
                               sampler.border);
    D3D9Ext::setSamplerFilter(unit, sampler.mip, sampler.min, sampler.mag, sampler.anisotropy);
    D3D9Ext::setSamplerState(unit, D3DSAMP_MIPMAPLODBIAS, sampler.bias);
    D3D9Ext::setSamplerState(unit, D3DSAMP_MAXMIPLEVEL, unsigned(lod));
    D3D9Ext::setSamplerState(unit, D3DSAMP_SRGBTEXTURE, sampler.srgb);
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->SetTexture(DWORD(unit), texture);
}

void D3D9Texture::unbindFragment(int unit) {
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->SetTexture(DWORD(unit), nullptr);
}

// Vertex samplers have their own range of indices, so unit 1 becomes D3DVERTEXTEXTURESAMPLER0 + 1.
// No sampler states are set here, only the texture.
void D3D9Texture::bindVertex(int unit) const {
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + DWORD(unit), texture);
}

void D3D9Texture::unbindVertex(int unit) {
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + DWORD(unit), nullptr);
}

// Needs the flags and the format in place, since a rendered texture becomes a depth-stencil or a
// colour target by its format. Automatic mipmaps are asked for only when the filter reads them and
// the device can make them.
unsigned int D3D9Texture::usage() const {
    DWORD made = 0;
    if (flags & USAGE_DMAP)
        made |= D3DUSAGE_DMAP;
    if (flags & USAGE_DYNAMIC)
        made |= D3DUSAGE_DYNAMIC;
    if (flags & USAGE_RENDER) {
        made |= isDepthFormat() ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
        const D3DCAPS9 *caps = D3D9Ext::getCaps();
        if (isMipmapFilter(flags) && caps && (caps->Caps2 & D3DCAPS2_CANAUTOGENMIPMAP))
            made |= D3DUSAGE_AUTOGENMIPMAP;
    }
    return made;
}

/* Messages name the texture as "RGBA8 16x16 2D" or "RGBA8 16x16x4 3D".
 */
void D3D9Texture::log_failure(const char *function, const char *action, const char *what) const {
    char size[64];
    if (type == TEXTURE_3D)
        snprintf(size, sizeof(size), "%dx%dx%d", width, height, depth);
    else
        snprintf(size, sizeof(size), "%dx%d", width, height);
    // The type indexes the word table, so a value outside it gives an empty word.
    const char *word = type >= TEXTURE_2D && type <= TEXTURE_CUBE ? TYPE_WORDS[type] : "";
    Log::error("D3D9Texture::%s(): %s %s %s %s %s\n", function, action, getFormatName(), size, word,
               what);
}

/* Textures from images.
 */

int D3D9Texture::create(const Image &image, int new_flags) {
    clear();
    if (!image.isLoaded()) {
        Log::error("D3D9Texture::create(): image is not loaded\n");
        return 0;
    }
    type = textureType(image.getType());
    if (type == NONE) {
        // The type is used as a table index elsewhere, so NONE must not stay in it after the
        // failure.
        type = TEXTURE_2D;
        Log::error("D3D9Texture::create(): unknown image type %s\n", image.getTypeName());
        return 0;
    }
    width = image.getWidth();
    height = image.getHeight();
    depth = image.getDepth();
    num_layers = image.getNumLayers();
    num_mipmaps = image.getNumMipmaps();

    // The steps below change pixels, format and levels, so they work on a copy and the caller's
    // image stays as it was.
    Image source(image);
    if (source.isCompressedFormat() && !staysCompressed(source, new_flags) && !source.decompress())
        return 0;
    setFlags(new_flags);
    if (!update_format(source))
        return 0;
    // Direct3D restores managed textures itself after a lost device. Those in the default pool
    // must be released before the device is reset, which destroy does.
    D3DPOOL pool = flags & USAGE_MANAGED ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    unsigned int made_usage = usage();
    // Runs before the texture is made because it may add the automatic-mipmap usage, and before
    // convert because it may build the mipmaps that convert then has to change as well.
    int levels = choose_levels(source, made_usage);
    if (!convert(source, *imageFormat(source.getFormat())))
        return 0;
    if (D3D9Ext::error(makeTexture(type, width, height, depth, levels, made_usage,
                                   D3DFORMAT(d3d_format), pool, texture))) {
        log_failure("create", "can't create", "texture");
        return 0;
    }
    // When the device makes the levels, the count is 0 and only level 0 comes from the image, so 1
    // is recorded.
    num_mipmaps = levels ? levels : 1;
    int filled = fill("create", source, levels, 0);
    // Creation drops the system-memory copy whether filling worked or not. A later setImage makes
    // one again and keeps it for further updates until release.
    releaseObject(staging);
    if (!filled)
        return 0;
    update_memory();
    return 1;
}

int D3D9Texture::choose_levels(Image &image, unsigned int &made_usage) const {
    // An image with its own mipmaps keeps them. With one level and a mipmapping filter, the device
    // makes the rest if it can, returned as 0; otherwise they are built in the given image, which
    // this method therefore changes. If neither works, the single level remains.
    int levels = image.getNumMipmaps();
    if (isMipmapFilter(flags) && levels == 1) {
        const D3DCAPS9 *caps = D3D9Ext::getCaps();
        // Volumes get no capability bit, so the test below fails for them and their mipmaps are
        // built from the image.
        DWORD mipmap_cap = type == TEXTURE_2D     ? D3DPTEXTURECAPS_MIPMAP
                           : type == TEXTURE_CUBE ? D3DPTEXTURECAPS_MIPCUBEMAP
                                                  : 0;
        if (caps && (caps->TextureCaps & mipmap_cap) && (caps->Caps2 & D3DCAPS2_CANAUTOGENMIPMAP)) {
            made_usage |= D3DUSAGE_AUTOGENMIPMAP;
            return 0;
        }
        if (image.isRawFormat() && !image.isCombinedFormat() && !image.isHalfFormat() &&
            image.createMipmaps(Image::IMAGE_FILTER_BOX, 1.0f))
            levels = image.getNumMipmaps();
    }
    // The vendor's block formats take no level of 3 pixels or less.
    if (format == FORMAT_ATI1 || format == FORMAT_ATI2) {
        // A 16x16 image with five levels keeps 16, 8 and 4, so three; the 2 and 1 pixel levels are
        // dropped. A 2x2 image keeps none, and level 0 is used anyway because a texture needs one.
        int kept = 0;
        while (kept < levels && image.getWidth(kept) > 3 && image.getHeight(kept) > 3)
            kept++;
        levels = kept ? kept : 1;
    }
    return levels;
}

// Levels of 0 (made by the device) take level 0 alone.
int D3D9Texture::fill(const char *function, const Image &image, int levels,
                      unsigned int lock_flags) {
    int written = levels ? levels : 1;
    // Managed and dynamic textures can be locked directly. Other textures in the default pool
    // can't, so their contents go through a system-memory texture.
    if (flags & (USAGE_MANAGED | USAGE_DYNAMIC)) {
        if (!writeLevels(texture, type, image, written, lock_flags)) {
            log_failure(function, "can't lock", "texture");
            return 0;
        }
        return 1;
    }
    return fill_staging(function, image, written);
}

int D3D9Texture::fill_staging(const char *function, const Image &image, int levels) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    // UpdateTexture needs a source of the same type and format in system memory, so the copy
    // repeats the texture's description with no usage. An existing copy is reused, which holds
    // because replace fills the number of levels the texture already has.
    if (staging == nullptr &&
        D3D9Ext::error(makeTexture(type, width, height, depth, levels, 0, D3DFORMAT(d3d_format),
                                   D3DPOOL_SYSTEMMEM, staging))) {
        log_failure(function, "can't create", "system texture");
        return 0;
    }
    if (!writeLevels(staging, type, image, levels, 0)) {
        log_failure(function, "can't lock", "system texture");
        return 0;
    }
    // The copy's levels are unlocked by now. Locking them without flags marked them as changed,
    // and UpdateTexture transfers what is marked.
    if (device == nullptr || D3D9Ext::error(device->UpdateTexture(staging, texture))) {
        log_failure(function, "can't update", "texture");
        return 0;
    }
    return 1;
}

int D3D9Texture::load(const char *name, int new_flags) {
    Image image;
    // An image that can't be loaded is replaced by a 2x2 one, so the object still gets a usable
    // texture. The result is that of create: 1 does not prove that the named image was found.
    if (!image.load(name))
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    return create(image, new_flags);
}

/* Empty textures.
 */

int D3D9Texture::create2D(int new_width, int new_height, int new_format, int new_flags) {
    // The name passed along appears in the error messages, so a failure names the function the
    // caller used.
    return create_empty("create2D", TEXTURE_2D, new_width, new_height, 1, new_format, new_flags);
}

int D3D9Texture::create3D(int new_width, int new_height, int new_depth, int new_format,
                          int new_flags) {
    return create_empty("create3D", TEXTURE_3D, new_width, new_height, new_depth, new_format,
                        new_flags);
}

// The cube's edge is the width.
int D3D9Texture::createCube(int new_width, int new_height, int new_format, int new_flags) {
    return create_empty("createCube", TEXTURE_CUBE, new_width, new_height, 1, new_format,
                        new_flags);
}

int D3D9Texture::create_empty(const char *function, int new_type, int new_width, int new_height,
                              int new_depth, int new_format, int new_flags) {
    clear();
    type = new_type;
    width = new_width;
    height = new_height;
    depth = new_depth;
    num_layers = new_type == TEXTURE_CUBE ? 6 : 1;
    // The flags come before the format, which checks them for FORMAT_SIGNED, and both come before
    // usage, which reads them together.
    setFlags(new_flags);
    if (!update_format(new_format))
        return 0;
    IDirect3D9 *d3d = D3D9Ext::getD3D();
    const D3DCAPS9 *caps = D3D9Ext::getCaps();
    const D3DDISPLAYMODE *mode = D3D9Ext::getDisplayMode();
    unsigned int made_usage = usage();
    // The nulls are tested first because the call reads through all three pointers. Asking about
    // format, usage and type together catches, for example, a depth format that the adapter can't
    // use as a texture.
    if (d3d == nullptr || caps == nullptr || mode == nullptr ||
        D3D9Ext::error(d3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, mode->Format,
                                              made_usage, RESOURCE_TYPES[type],
                                              D3DFORMAT(d3d_format)))) {
        Log::error("D3D9Texture::%s(): can't create %s %s texture\n", function, getFormatName(),
                   TYPE_WORDS[type]);
        return 0;
    }
    // Made with one level in the default pool whatever the flags say, so destroy must release it
    // before a device reset and its contents are gone afterwards.
    if (D3D9Ext::error(makeTexture(type, width, height, depth, 1, made_usage, D3DFORMAT(d3d_format),
                                   D3DPOOL_DEFAULT, texture))) {
        log_failure(function, "can't create", "texture");
        return 0;
    }
    update_memory();
    return 1;
}

/* New contents.
 */

int D3D9Texture::setImage(const Image &image) {
    if (!image.isLoaded()) {
        Log::error("D3D9Texture::setImage(): image is not loaded\n");
        return 0;
    }
    // update_format overwrites the format, so the old one is saved for the comparison. A DXT1
    // image set on a texture that was decompressed to RGBA8 differs here and goes through create,
    // which decompresses it again. RG8 and RGB8 share X8R8G8B8: the texture is refilled, and the
    // new format tells getImage how to restore the channels.
    unsigned int old_format = d3d_format;
    if (!update_format(image))
        return 0;
    if (texture && image.getWidth() == width && image.getHeight() == height &&
        image.getDepth() == depth && d3d_format == old_format)
        return replace(image);
    return create(image, flags);
}

int D3D9Texture::replace(const Image &image) {
    // A 2D and a cube image can agree in width, height, depth and format, so the type has to be
    // compared separately.
    if (textureType(image.getType()) != type) {
        Log::error("D3D9Texture::setImage(): bad image type %s for %s texture\n",
                   image.getTypeName(), getTypeName());
        return 0;
    }
    Image source(image);
    // The texture exists already, so the usage choose_levels may add is of no interest; it is
    // called to fill up the missing mipmaps in the copy. For a five-level texture and a one-level
    // image it returns 5 after building them and the refill goes on, or 0 when the device would
    // make them, and then the texture is created anew. An automatic-mipmap texture reports one
    // level and skips the call.
    unsigned int unused_usage = 0;
    int levels = int(texture->GetLevelCount());
    if (source.getNumMipmaps() < levels && choose_levels(source, unused_usage) < levels)
        return create(image, flags);
    if (!convert(source, *imageFormat(source.getFormat())))
        return 0;
    // Only a dynamic texture may give up its old contents to a lock.
    unsigned int lock_flags = type == TEXTURE_2D && (flags & USAGE_DYNAMIC) ? D3DLOCK_DISCARD : 0;
    return fill("setImage", source, levels, lock_flags);
}

/* Reading back.
 */

int D3D9Texture::getImage(Image &image) {
    if (type != TEXTURE_2D) {
        Log::error("D3D9Texture::getImage(): bad texture type %s\n", getTypeName());
        return 0;
    }
    int image_format = readFormat(D3DFORMAT(d3d_format));
    if (image_format == NONE) {
        Log::error("D3D9Texture::getImage(): bad texture format %s\n", getFormatName());
        return 0;
    }
    // Filled and restored in a local image, so the caller's image is unchanged after any failure.
    // create2D comes first because read_level copies into pixels that must already have the right
    // size and format.
    Image read;
    if (!read.create2D(width, height, image_format) || !read_level(read) ||
        !restoreChannels(read, format))
        return 0;
    image = read;
    return 1;
}

int D3D9Texture::read_level(Image &image) const {
    if (texture == nullptr) {
        log_failure("getImage", "can't lock", "texture");
        return 0;
    }
    // Level 0 alone is read. The read-only lock does not mark it as changed, so a managed texture
    // is not uploaded again because of it.
    if ((flags & USAGE_RENDER) == 0) {
        LockedLevel locked(texture, type, 0, 0, D3DLOCK_READONLY);
        if (!locked.report()) {
            log_failure("getImage", "can't lock", "texture");
            return 0;
        }
        locked.read(image);
        return 1;
    }
    // A render target is read through a system-memory copy of its level 0.
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    IDirect3DSurface9 *copy = nullptr;
    // GetRenderTargetData demands a system-memory surface of the render target's exact size and
    // format.
    if (D3D9Ext::error(device->CreateOffscreenPlainSurface(
            UINT(width), UINT(height), D3DFORMAT(d3d_format), D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
        log_failure("getImage", "can't create offscreen surface for", "texture");
        return 0;
    }
    IDirect3DSurface9 *surface = getSurface2D();
    // A null surface ends the test before the device call; getSurface2D has logged its own reason
    // by then.
    int result = surface && !D3D9Ext::error(device->GetRenderTargetData(surface, copy));
    if (!result) {
        log_failure("getImage", "can't get render target data from", "texture");
    } else {
        D3DLOCKED_RECT rect = {};
        result = !D3D9Ext::error(copy->LockRect(&rect, nullptr, D3DLOCK_READONLY));
        if (result) {
            size_t row = image.getRowSize(0);
            // Rows are copied singly because the surface's pitch may exceed the image's row: 100
            // RGBA8 pixels take 400 bytes, while the pitch could be 512.
            for (int y = 0; y < height; y++)
                memcpy(image.getPixels(0) + size_t(y) * row,
                       static_cast<unsigned char *>(rect.pBits) + size_t(y) * size_t(rect.Pitch),
                       row);
            copy->UnlockRect();
        } else {
            log_failure("getImage", "can't lock", "offscreen surface");
        }
    }
    // Both success and failure arrive here, so each surface loses its reference once. A surface
    // kept alive would also hold its texture's memory.
    releaseObject(surface);
    copy->Release();
    return result;
}

/* Surfaces and copies.
 */

IDirect3DSurface9 *D3D9Texture::getSurface2D() const {
    if (type != TEXTURE_2D) {
        Log::error("D3D9Texture::getSurface2D(): bad texture type %s\n", getTypeName());
        return nullptr;
    }
    // GetSurfaceLevel adds a reference that passes to the caller, who must release it, as
    // read_level and copy_rect do. The surface is that of level 0.
    IDirect3DSurface9 *surface = nullptr;
    if (texture == nullptr ||
        D3D9Ext::error(static_cast<IDirect3DTexture9 *>(texture)->GetSurfaceLevel(0, &surface))) {
        Log::error("D3D9Texture::getSurface2D(): can't get %s %dx%d 2D surface\n", getFormatName(),
                   width, height);
        return nullptr;
    }
    return surface;
}

IDirect3DSurface9 *D3D9Texture::getSurfaceCube(int face) const {
    if (type != TEXTURE_CUBE) {
        Log::error("D3D9Texture::getSurfaceCube(): bad texture type %s\n", getTypeName());
        return nullptr;
    }
    IDirect3DSurface9 *surface = nullptr;
    // The face is checked before it is cast to the Direct3D enumeration, whose six faces run from
    // 0 to 5. As with the 2D surface, the caller owns the returned reference.
    if (texture == nullptr || face < 0 || face > 5 ||
        D3D9Ext::error(static_cast<IDirect3DCubeTexture9 *>(texture)->GetCubeMapSurface(
            D3DCUBEMAP_FACES(face), 0, &surface))) {
        Log::error("D3D9Texture::getSurfaceCube(): can't get %s %dx%d cube surface\n",
                   getFormatName(), width, height);
        return nullptr;
    }
    return surface;
}

void D3D9Texture::copy2D(int dst_x, int dst_y, int src_x, int src_y, int copy_width,
                         int copy_height) {
    if (type != TEXTURE_2D) {
        Log::error("D3D9Texture::copy2D(): bad texture type %s\n", getTypeName());
        return;
    }
    copy_rect("copy2D", getSurface2D(), dst_x, dst_y, src_x, src_y, copy_width, copy_height);
}

void D3D9Texture::copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int copy_width,
                           int copy_height) {
    if (type != TEXTURE_CUBE) {
        Log::error("D3D9Texture::copyCube(): bad texture type %s\n", getTypeName());
        return;
    }
    copy_rect("copyCube", getSurfaceCube(face), dst_x, dst_y, src_x, src_y, copy_width,
              copy_height);
}

// From render target 0, or the back buffer when there is none.
void D3D9Texture::copy_rect(const char *function, IDirect3DSurface9 *surface, int dst_x, int dst_y,
                            int src_x, int src_y, int copy_width, int copy_height) const {
    // Takes over the surface's reference and releases it at the end, so callers pass a getter's
    // result straight in. A null surface, as from a bad face, ends in the error message.
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    IDirect3DSurface9 *source = nullptr;
    if (device && FAILED(device->GetRenderTarget(0, &source)))
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &source);
    // A negative size means the texture's whole width or height.
    int w = copy_width < 0 ? width : copy_width;
    int h = copy_height < 0 ? height : copy_height;
    // The right and bottom edges are exclusive: from x 10 with a width of 64 the rectangle runs to
    // 74. Both rectangles have the same size, so StretchRect copies texels without scaling and
    // needs no filter.
    RECT from = {src_x, src_y, src_x + w, src_y + h};
    RECT to = {dst_x, dst_y, dst_x + w, dst_y + h};
    if (surface == nullptr || source == nullptr ||
        D3D9Ext::error(device->StretchRect(source, &from, surface, &to, D3DTEXF_NONE)))
        Log::error("D3D9Texture::%s(): can't stretch rect\n", function);
    releaseObject(source);
    releaseObject(surface);
}
