/* RenderManagedTexture and RenderStreamTexture: the entries of the render manager's two
 * texture caches.
 *
 * - A texture file's entry shows a stand-in made from the file's own lower mipmap levels (from
 *   the first whose larger side is at most 64 or whose smaller side is at most 4) while the file
 *   streams in; the loaded texture then starts at the stand-in's resolution and gains one level
 *   per update (bias) until it shows all. Only mipmapped 2D files of at least 128 x 128 get a
 *   stand-in; the others load at once. The texture quality skips top levels of mipmapped 2D
 *   files and shrinks other mipmapped images after loading.
 * - A streamed texture file has no stand-in: its resolve gives null until the file has arrived.
 * - A file that cannot be read, or whose type the back end cannot hold, gives a 2 x 2 red
 *   texture with zero alpha; a single-level file turns a mipmapped filter into linear filtering.
 * - While the editor is loaded, a texture in use whose file has changed since it was read is
 *   released when its turn of the eviction pass comes: a texture file's entry shows its new
 *   stand-in at once, a streamed one streams the file again on its next resolve.
 *
 * Rules of use: as for every cache entry (RenderManaged.h); textures come from the engine's
 * render manager and read the engine's render object for the quality and the capabilities.
 */

#pragma once

#include "corelib/String.h"
#include "render/core/RenderManaged.h"
#include "render/resources/Texture.h"

#include <cstdint>

class Image;

// What both texture entries do with a file once its image is read.
class RenderTextureFile {
public:
    RenderTextureFile(const char *name, int flags) : name(name), flags(flags) {}

    const char *getName() const { return name.get(); }
    int getFlags() const { return flags; }

protected:
    // Warns about a size that is not a power of two, substitutes the placeholder image for a
    // type the back end cannot hold, fixes the filter of a single-level file, notes the file's
    // time and makes the texture.
    Texture *create_texture(Image &image);
    // The flags a texture of this entry is made with.
    int creation_flags() const;
    // 1, after the message, when the editor is loaded, the entry is loaded and was used in the
    // last 128 frames, it is its turn and the file's time has changed; the new time is noted.
    int changed(int loaded, int stamp, int turn);
    static void placeholder_image(Image &image);

    String name;
    int flags;
    int64_t time = 0;
};

class RenderManagedTexture : public RenderManaged<Texture>, public RenderTextureFile {
public:
    RenderManagedTexture(const char *name, int flags);
    ~RenderManagedTexture() override;

    Texture *getDummy() const { return dummy; }
    int getBias() const { return bias; }

    Texture *load() override;
    Texture *create_dummy() override;
    Texture *load_stream(int wait) override;
    void release() override;
    void device_lost() override;
    void reload() override;
    void update(uint64_t *total, uint64_t budget, int turn) override;
    size_t get_memory() const override;

private:
    // Reads the file from the level the texture quality starts at.
    void read_image(Image &image) const;

    int bias = 0;
    float weight = 0.0f;
    Texture *dummy = nullptr;
};

class RenderStreamTexture : public RenderStream<Texture>, public RenderTextureFile {
public:
    RenderStreamTexture(const char *name, int flags) : RenderTextureFile(name, flags) {}
    ~RenderStreamTexture() override;

    Texture *load() override;
    Texture *load_stream(int wait) override;
    void release() override;
    void device_lost() override;
    void reload() override;
    void update(uint64_t *total, uint64_t budget, int turn) override;
};
