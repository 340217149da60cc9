#include "sound/NULLSample.h"

#include "corelib/Log.h"
#include "sound/SoundFile.h"

#include <cstdint>
#include <memory>

namespace {

// Seconds of decoded sound in the file, or 0 with an error of the caller when it cannot be
// read. The bytes per second are an exact product: channels and frequency may be large.
float null_sample_length(const char *name, const char *caller) {
    std::unique_ptr<SoundFile> file(SoundFile::load(name));
    if (file == nullptr) {
        Log::error("%s(): can't load \"%s\" file\n", caller, name ? name : "");
        return 0.0f;
    }
    int64_t rate = int64_t(file->getFrequency()) * file->getChannels() * 2;
    if (rate <= 0)
        return 0.0f;
    return float(unsigned(file->getSize())) / float(rate);
}

} // namespace

NULLSampleStatic::NULLSampleStatic(const char *name)
    : length(null_sample_length(name, "NULLSampleStatic::NULLSampleStatic")) {}

NULLSampleStream::NULLSampleStream(const char *name)
    : length(null_sample_length(name, "NULLSampleStream::NULLSampleStream")) {}
