/*
 * Loads a sound file and picks the OpenAL format for its channel count, so that both sample
 * classes refuse the same files with the same messages.
 */
#include "sound/al/ALSampleFile.h"

#include "corelib/Log.h"
#include "sound/al/ALExt.h"

namespace {

ALenum format_of(int channels) {
    switch (channels) {
    case 1:
        return AL_FORMAT_MONO16;
    case 2:
        return AL_FORMAT_STEREO16;
    case 4:
        return ALExt::getFormatQuad16();
    case 6:
        return ALExt::getFormat51Chn16();
    case 7:
        return ALExt::getFormat61Chn16();
    case 8:
        return ALExt::getFormat71Chn16();
    default:
        return 0;
    }
}

} // namespace

std::unique_ptr<SoundFile> al_sample_open(const char *name, const char *caller, ALenum &format) {
    std::unique_ptr<SoundFile> file(SoundFile::load(name));
    if (file == nullptr) {
        Log::error("%s(): can't load \"%s\" file\n", caller, name ? name : "");
        return nullptr;
    }
    format = format_of(file->getChannels());
    // 0 stands both for a count the switch does not list, such as 3, and for a multichannel format
    // the implementation lacks, so one test refuses both.
    if (format == 0) {
        Log::error("%s(): bad number of channels %d in \"%s\" file\n", caller, file->getChannels(),
                   name);
        return nullptr;
    }
    return file;
}

