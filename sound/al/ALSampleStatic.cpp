#include "sound/al/ALSampleStatic.h"

#include "sound/SoundBackEnd.h"
#include "sound/al/ALExt.h"
#include "sound/al/ALSampleFile.h"

#include <vector>

ALSampleStatic::ALSampleStatic(const char *name) {
    ALenum format = 0;
    std::unique_ptr<SoundFile> file = al_sample_open(name, "ALSampleStatic::ALSampleStatic", format);
    if (file == nullptr)
        return;
    if (!ALExt::checked([&] { al.alGenBuffers(1, &buffer); })) {
        buffer = 0;
        return;
    }
    length = sampleLength(*file);
    std::vector<char> data = readSampleData(*file);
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
