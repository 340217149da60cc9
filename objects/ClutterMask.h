/* ClutterMask: the grey-scale mask image file of a clutter, streamed through the world manager
 * (engine_globals.world_manager).
 *
 * Rules of use:
 * - A usable mask is a loaded R8 2D image; check refuses any other with an error logged under
 *   the caller's name and the file name. The owner clears the name after a refusal, outside
 *   any lock of its own: setName releases the stream.
 * - getShared gives the image every user of the file shares: writing it changes theirs too.
 * - Without a world manager a name is kept but resolves to no image.
 */

#pragma once

#include "corelib/String.h"
#include "world/WorldManager.h"

class Image;

class ClutterMask {
public:
    // Releases the old file's stream and takes the new one's; null or empty names none.
    void setName(const char *name);
    const char *getName() const { return name.get(); }
    int isNamed() const { return !name.empty(); }

    // The shared image fetched at once; null without one.
    Image *getShared() const { return stream.get(); }
    // The usable image, fetched at once when force is set, else only once the file system has
    // read it (missing until then); refused for an image that is not a loaded R8 2D image.
    const Image *check(const char *caller, int force, int &missing, int &refused) const;
    // Asks for the file in the background, so that it is there when a view wants it.
    void prefetch() const;

private:
    String name;
    WorldStreamPtr<Image> stream;
};
