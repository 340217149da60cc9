#include "sound/al/ALSampleStatic.h"

#include "sound/al/ALExt.h"
#include "sound/al/ALSampleFile.h"

#include <climits>
#include <vector>

namespace {

// Bytes asked of the reader at a time.
constexpr int READ_STEP = 262144;

// The whole decoded sound, read until the reader ends (or the byte count would overflow).
std::vector<char> read_all(SoundFile &file) {
    std::vector<char> data;
    while (int(data.size()) <= INT_MAX - READ_STEP) {
        size_t used = data.size();
        data.resize(used + READ_STEP);
        int got = file.read(data.data() + used, READ_STEP);
        data.resize(used + size_t(got > 0 ? got : 0));
        if (got <= 0)
            break;
    }
    return data;
}

} // namespace

ALSampleStatic::ALSampleStatic(const char *name) {
    ALenum format = 0;
    std::unique_ptr<SoundFile> file = al_sample_open(name, "ALSampleStatic::ALSampleStatic", format);
    if (file == nullptr)
        return;
    if (!ALExt::checked([&] { al.alGenBuffers(1, &buffer); })) {
        buffer = 0;
        return;
    }
    length = al_sample_length(*file);
    std::vector<char> data = read_all(*file);
    size = int(data.size());
    ALExt::checked(
        [&] { al.alBufferData(buffer, format, data.data(), size, file->getFrequency()); });
}

// A sample that outlives the device (the cache goes after the manager's shutdown) has lost its
// buffer with it.
ALSampleStatic::~ALSampleStatic() {
    if (buffer != 0 && ALExt::isInitialized() && al.alIsBuffer(buffer))
        ALExt::checked([&] { al.alDeleteBuffers(1, &buffer); });
}
