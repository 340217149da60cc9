/*
 * Keeps a mask's name and its image stream in step and sorts the image into usable, missing or
 * refused. setName swaps the stream, prefetch starts the read, and check later takes the result.
 */
#include "objects/ClutterMask.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"

void ClutterMask::setName(const char *value) {
    // Cleared before the tests below, so an empty name or an absent manager leaves no stream of
    // the previous file behind.
    stream.clear();
    name = value != nullptr ? value : "";
    WorldManager *manager = engine_globals.world_manager;
    if (!name.empty() && manager != nullptr)
        stream = manager->loadStreamImage(name.get());
}

const Image *ClutterMask::check(const char *caller, int force, int &missing, int &refused) const {
    missing = refused = 0;
    if (name.empty())
        return nullptr;
    const Image *image = force ? stream.get() : stream.getAsync();
    // Missing is not logged: without force the file may still be loading, and a later call can
    // succeed.
    missing = image == nullptr;
    if (missing)
        return nullptr;
    refused = 1;
    if (!image->isLoaded())
        Log::error("%s(): can't load \"%s\" file\n", caller, name.get());
    else if (image->getType() != Image::IMAGE_2D)
        Log::error("%s(): bad image type \"%s\" in \"%s\" file\n", caller, image->getTypeName(),
                   name.get());
    else if (image->getFormat() != Image::IMAGE_FORMAT_R8)
        Log::error("%s(): bad image format \"%s\" in \"%s\" file\n", caller, image->getFormatName(),
                   name.get());
    else
        refused = 0;
    return refused ? nullptr : image;
}

void ClutterMask::prefetch() const {
    if (!name.empty())
        stream.getAsync();
}
