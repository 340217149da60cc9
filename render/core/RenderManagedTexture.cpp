#include "render/core/RenderManagedTexture.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderManager.h"

#include <algorithm>
#include <cmath>

extern ConsoleVariableBool render_use_srgb;
namespace {

ConsoleVariableBool render_manager_create_textures("render_manager_create_textures",
                                                   "create textures at world loading\n"
                                                   "0 is not to create tetxures\n"
                                                   "1 is to create textures",
                                                   1, 0);
ConsoleVariableBool render_manager_create_dummy_textures("render_manager_create_dummy_textures",
                                                         "create dummy textures at world loading\n"
                                                         "0 is not to create dummy textures\n"
                                                         "1 is to create dummy textures\n",
                                                         1, 1);

constexpr int TEXTURE_PRIORITY = -3;
constexpr float STREAM_WEIGHT = 16384.0f;
// An entry not resolved for more than this many frames is idle: it may be evicted, and the
// editor no longer checks its file.
constexpr int TEXTURE_EVICT_FRAMES = 128;
constexpr int MIPMAP_FILTERS = Texture::FILTER_BILINEAR | Texture::FILTER_TRILINEAR;
constexpr int SRGB = 0x1;

int createTextures() {
    return *render_manager_create_textures.get();
}

// The texture quality, 0 low to 2 high; high without a render object.
int quality() {
    return engine_globals.render ? engine_globals.render->getTextures() : 2;
}

// A power of two has a single bit set, which size - 1 clears: 64 & 63 is 0, but 96 & 95 is 64. The
// test for size > 0 keeps out 0, which would pass the mask.
bool isPowerOfTwo(int size) {
    return size > 0 && (size & (size - 1)) == 0;
}

// The levels from which the larger side is at most 64 or the smaller at most 4.
int smallLevels(int width, int height) {
    // 1024 x 256 halves to 512 x 128, 256 x 64, 128 x 32 and 64 x 16, giving 4. 2048 x 16 stops at
    // 512 x 4, giving 2.
    int m = std::min(width, height);
    int M = std::max(width, height);
    int levels = 0;
    while (m > 4 && M > 64) {
        m /= 2;
        M /= 2;
        levels++;
    }
    return levels;
}

// The top levels the quality skips of a mipmapped 2D file whose larger side is size.
int skippedLevels(int size) {
    // At quality 0 sizes 1024, 512 and 256 start at 256, 128 and 128, while a 128 file keeps its
    // top level.
    switch (quality()) {
    case 0:
        return size >= 512 ? 2 : (size >= 256 ? 1 : 0);
    case 1:
        return size >= 256 ? 1 : 0;
    default:
        return 0;
    }
}

bool isMipmapped2D(const Image &image) {
    return image.getType() == Image::IMAGE_2D && image.getNumMipmaps() > 1;
}

// Keeps the file's bytes in memory while it is read more than once.
class CachedFile {
public:
    // Only the pointer is kept, so the name must outlive this object. added is set only when this
    // object put the file in the cache, so a file someone else has cached stays there afterwards.
    explicit CachedFile(const char *name) : name(name) {
        FileSystem *filesystem = FileSystem::get();
        added = filesystem && !filesystem->isCacheFile(name) && filesystem->addCacheFile(name);
    }
    ~CachedFile() {
        if (added)
            FileSystem::get()->removeCacheFile(name);
    }
    // A copy would take the file out of the cache a second time.
    CachedFile(const CachedFile &) = delete;
    CachedFile &operator=(const CachedFile &) = delete;

private:
    const char *name;
    bool added;
};

int64_t mtime(const char *name) {
    FileSystem *filesystem = FileSystem::get();
    return filesystem ? filesystem->getMTime(name) : 0;
}

} // namespace

/* What both entries share.
 */

// Every texel red with zero alpha.
void RenderTextureFile::placeholder_image(Image &image) {
    image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    image.set(0, 255);
}

// The sRGB bit is cleared last, so it goes whether the entry or the render object asked for it.
int RenderTextureFile::creation_flags() const {
    int made = flags | (engine_globals.render ? engine_globals.render->getTextureFlags() : 0);
    if (*render_use_srgb.get() == 0)
        made &= ~SRGB;
    return made;
}

// The file's time is asked for only after the cheap tests pass. Any difference counts, an older
// time too, and noting the new one keeps the same change from being reported twice.
int RenderTextureFile::changed(int loaded, int stamp, int turn) {
    if (!turn || !loaded || engine_globals.frame - stamp >= TEXTURE_EVICT_FRAMES ||
        !RenderHost::get()->isEditorLoaded())
        return 0;
    int64_t now = mtime(name.get());
    if (now == time)
        return 0;
    Log::message("Reloading \"%s\" texture\n", name.get());
    time = now;
    return 1;
}

Texture *RenderTextureFile::create_texture(Image &image) {
    if (!isPowerOfTwo(image.getWidth()) || !isPowerOfTwo(image.getHeight()))
        Log::warning("Texture \"%s\" has non power of two size %dx%d\n", name.get(),
                     image.getWidth(), image.getHeight());
    Render *render = engine_globals.render;
    // The substitution changes the caller's image and comes before the filter test, so that the
    // filter, and later load()'s level count, follow the image the texture is really made from.
    if (render && ((image.getType() == Image::IMAGE_3D && !render->getTexture3D()) ||
                   (image.getType() == Image::IMAGE_2D_ARRAY && !render->getTextureArray())))
        placeholder_image(image);
    // The entry's own flags change, so getFlags() reports linear filtering from here on.
    if (image.getNumMipmaps() == 1 && (flags & MIPMAP_FILTERS))
        flags = (flags & ~(MIPMAP_FILTERS | Texture::FILTER_POINT)) | Texture::FILTER_LINEAR;
    time = mtime(name.get());
    return engine_globals.render_manager->createTexture(image, creation_flags());
}

/* Texture files.
 */

RenderManagedTexture::RenderManagedTexture(const char *name, int flags)
    : RenderTextureFile(name, flags) {
    if (*render_manager_create_dummy_textures.get())
        makeDummy();
}

RenderManagedTexture::~RenderManagedTexture() {
    release();
}

void RenderManagedTexture::read_image(Image &image) const {
    CachedFile cached(name.get());
    // For a mipmapped 2D file the header alone decides how many levels to skip. A header that
    // can't be read falls through to the full load below, which ends in the placeholder.
    if (image.info(name.get()) && isMipmapped2D(image)) {
        int skip = skippedLevels(std::max(image.getWidth(), image.getHeight()));
        if (!image.load(name.get(), skip))
            placeholder_image(image);
        return;
    }
    if (!image.load(name.get())) {
        placeholder_image(image);
        return;
    }
    if (image.getNumMipmaps() <= 1)
        return;
    // Other mipmapped images are read whole and then shrunk: at quality 0 a cube map of 512 skips
    // 2 levels and becomes 128.
    int size = std::max(image.getWidth(), image.getHeight());
    int skip = skippedLevels(size);
    if (skip > 0)
        image.resize(image.getWidth() >> skip, image.getHeight() >> skip);
}

Texture *RenderManagedTexture::load() {
    Image image;
    read_image(image);
    Texture *texture = create_texture(image);
    bias = 0;
    if (dummy && texture) {
        bias = smallLevels(image.getWidth(), image.getHeight());
        texture->setLod(bias);
    }
    return texture;
}

Texture *RenderManagedTexture::create_dummy() {
    if (dummy || createTextures())
        return dummy;
    CachedFile cached(name.get());
    Image image;
    if (!image.info(name.get()) || !isMipmapped2D(image) || image.getWidth() < 128 ||
        image.getHeight() < 128)
        return nullptr;
    if (!image.load(name.get(), smallLevels(image.getWidth(), image.getHeight())))
        return nullptr;
    weight = float(image.getWidth()) * float(image.getHeight());
    time = mtime(name.get());
    // Goes straight to the render manager: the checks above already ensure a mipmapped 2D image,
    // and the warning about odd sizes is left to load().
    dummy = engine_globals.render_manager->createTexture(image, creation_flags());
    return dummy;
}

Texture *RenderManagedTexture::load_stream(int wait) {
    if (createTextures())
        return load();
    return RenderCacheFile::stream(name.get(), TEXTURE_PRIORITY, weight, wait) ? load() : nullptr;
}

// The pointer is cleared because release can run again, at the latest from the destructor.
void RenderManagedTexture::release() {
    delete dummy;
    dummy = nullptr;
    RenderManaged<Texture>::release();
    RenderCacheFile::remove(name.get());
}

// The texture is rebuilt from its file on next use.
void RenderManagedTexture::device_lost() {
    if (dummy)
        dummy->destroy();
    RenderManaged<Texture>::device_lost();
    if (dummy || isLoaded())
        release();
}

void RenderManagedTexture::reload() {
    if (dummy || isLoaded())
        release();
    if (*render_manager_create_dummy_textures.get())
        makeDummy();
}

size_t RenderManagedTexture::get_memory() const {
    return (dummy ? dummy->getMemoryUsage() : 0) + RenderManaged<Texture>::get_memory();
}

// Fades a loaded texture in by one level, evicts it when it is idle and the table is over
// budget (the stand-in stays), and in the editor reads a changed file again.
void RenderManagedTexture::update(uint64_t *total, uint64_t budget, int turn) {
    // A bias of 2 shows level 1 on this update and level 0, the full texture, on the next.
    if (isLoaded() && dummy && bias > 0)
        resource->setLod(--bias);
    // The total is shared by the whole pass. With a budget of 100 and a total of 130, evicting an
    // entry of 40 leaves 90, and the next idle entry stays.
    if (!createTextures() && isLoaded() && frame() - stamp > TEXTURE_EVICT_FRAMES &&
        *total > budget) {
        *total -= get_memory();
        RenderManaged<Texture>::release();
    }
    if (changed(isLoaded(), stamp, turn)) {
        release();
        makeDummy();
    }
}

/* Streamed texture files.
 */

RenderStreamTexture::~RenderStreamTexture() {
    release();
}

// The texture quality has no say here: the file is read with all its levels.
Texture *RenderStreamTexture::load() {
    Image image;
    if (!image.load(name.get()))
        placeholder_image(image);
    return create_texture(image);
}

Texture *RenderStreamTexture::load_stream(int wait) {
    return RenderCacheFile::stream(name.get(), TEXTURE_PRIORITY, STREAM_WEIGHT, wait) ? load()
                                                                                      : nullptr;
}

void RenderStreamTexture::release() {
    RenderStream<Texture>::release();
    RenderCacheFile::remove(name.get());
}

void RenderStreamTexture::device_lost() {
    if (!isLoaded())
        return;
    // resource is touched only past the loaded test above.
    resource->destroy();
    release();
}

void RenderStreamTexture::reload() {
    if (isLoaded())
        release();
}

// A changed file streams in again on the next resolve.
void RenderStreamTexture::update(uint64_t *total, uint64_t budget, int turn) {
    if (isLoaded() && frame() - stamp > TEXTURE_EVICT_FRAMES && *total > budget) {
        *total -= get_memory();
        RenderStream<Texture>::release();
    }
    if (changed(isLoaded(), stamp, turn))
        release();
}
