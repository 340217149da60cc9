/* The fuzz targets' use of a sound file reader: a choice byte sets the size of the reads and a
 * time to seek to; the bytes are the file, named with the reader's extension. A file that loads
 * has a sane layout, never reads more than a read asks for, and decodes a bounded amount; where
 * the reader computes the position itself (bounded_tell), a seek keeps it inside the sound.
 * (vorbisfile's position after a seek in a damaged stream can be anything.)
 *
 * Rules of use: for the sound_wav and sound_vorbis targets.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "sound/SoundFile.h"

#include <memory>
#include <string>

// More than any seed decodes; a decoder that gives more is stopped there.
constexpr long long FUZZ_SOUND_BYTES = 64 << 20;

inline long long fuzzSoundReadAll(SoundFile &file, std::string &buffer) {
    long long total = 0;
    while (total < FUZZ_SOUND_BYTES) {
        int read = file.read(buffer.data(), int(buffer.size()));
        FUZZ_CHECK(read >= 0 && read <= int(buffer.size()));
        if (read == 0)
            break;
        total += read;
    }
    return total;
}

// What a file that loaded claimed and gave.
struct FuzzSoundRead {
    int loaded = 0;
    int size = 0;
    int channels = 0;
    long long decoded = 0;
};

inline FuzzSoundRead fuzzSoundFile(const std::string &bytes, unsigned char choice,
                               const char *extension, bool bounded_tell) {
    TempFile file(bytes.data(), bytes.size(), extension);
    std::unique_ptr<SoundFile> sound(SoundFile::load(file.get()));
    FuzzSoundRead result;
    if (!sound)
        return result;
    FUZZ_CHECK(sound->getChannels() > 0 && sound->getFrequency() > 0 && sound->getSize() >= 0);
    std::string buffer(1 + (choice & 15) * 797, '\0');
    result = {1, sound->getSize(), sound->getChannels(), fuzzSoundReadAll(*sound, buffer)};
    float length = float(sound->getSize()) / (2.0f * sound->getChannels() * sound->getFrequency());
    if (sound->seek(length * float(choice >> 4) / 15.0f)) {
        float tell = sound->tell();
        FUZZ_CHECK(!bounded_tell || (tell >= 0.0f && tell <= length * 1.001f + 0.1f));
        fuzzSoundReadAll(*sound, buffer);
    }
    return result;
}
