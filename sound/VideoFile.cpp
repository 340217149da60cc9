/*
 * Chooses a video reader by the extension of the name; a name of another type is logged and gives
 * null.
 */
#include "sound/VideoFile.h"

#include "corelib/Log.h"
#include "sound/MediaFile.h"
#include "sound/VideoFileTheora.h"

VideoFile::~VideoFile() = default;

VideoFile *VideoFile::load(const char *name) {
    if (name == nullptr)
        return nullptr;
    if (media_file_is(name, {".ogv", ".OGV"}))
        return media_file_open<VideoFile, VideoFileTheora>(name);
    Log::error("VideoFile::load(): unknown type of \"%s\" file\n", name);
    return nullptr;
}
