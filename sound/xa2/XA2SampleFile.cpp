/*
 * Loads a sound file, refuses channel counts and rates outside the accepted ranges, and describes
 * the samples as 16-bit PCM for a source voice; the caller's name only labels the log lines.
 */
#include "sound/xa2/XA2SampleFile.h"

#include "corelib/Log.h"

namespace {

constexpr int XA2_MAX_CHANNELS = 8;

} // namespace

std::unique_ptr<SoundFile> xa2_sample_open(const char *name, const char *caller,
                                           FAudioWaveFormatEx &format) {
    // Cleared first, so each failing return leaves a zeroed format.
    format = {};
    std::unique_ptr<SoundFile> file(SoundFile::load(name));
    if (file == nullptr) {
        Log::error("%s(): can't load \"%s\" file\n", caller, name ? name : "");
        return nullptr;
    }
    int channels = file->getChannels();
    int rate = file->getFrequency();
    if (channels < 1 || channels > XA2_MAX_CHANNELS) {
        Log::error("%s(): bad number of channels %d in \"%s\" file\n", caller, channels, name);
        return nullptr;
    }
    if (rate < FAUDIO_MIN_SAMPLE_RATE || rate > FAUDIO_MAX_SAMPLE_RATE) {
        Log::error("%s(): bad frequency %d in \"%s\" file\n", caller, rate, name);
        return nullptr;
    }
    format.wFormatTag = FAUDIO_FORMAT_PCM;
    format.nChannels = uint16_t(channels);
    format.nSamplesPerSec = uint32_t(rate);
    // Two bytes per sample: stereo at 44100 gives blocks of 4 bytes and 176400 bytes a second.
    format.nAvgBytesPerSec = uint32_t(rate * channels * 2);
    format.nBlockAlign = uint16_t(channels * 2);
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    return file;
}
