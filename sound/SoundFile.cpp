/*
 * Matches the name against each reader's extensions in turn and leaves the opening to
 * media_file_open; null is turned away first, so the matching and the log message get a real
 * string.
 */
#include "sound/SoundFile.h"

#include "corelib/Log.h"
#include "sound/MediaFile.h"
#include "sound/SoundFileVorbis.h"
#include "sound/SoundFileWav.h"

SoundFile::~SoundFile() = default;

SoundFile *SoundFile::load(const char *name) {
    if (name == nullptr)
        return nullptr;
    if (media_file_is(name, {".oga", ".OGA", ".ogv", ".OGV"}))
        return media_file_open<SoundFile, SoundFileVorbis>(name);
    if (media_file_is(name, {".wav", ".WAV"}))
        return media_file_open<SoundFile, SoundFileWav>(name);
    Log::error("SoundFile::load(): unknown type of \"%s\" file\n", name);
    return nullptr;
}
