// Fuzz target of the WAV reader (see FuzzSoundFile.h): the first byte is the choice, the rest the
// file. What a WAV file holds is checked against the file: its data is whole frames and reads
// give exactly the bytes it claims.

#include "fuzz/FuzzSoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    unsigned char choice = input.byte();
    FuzzSoundRead sound = fuzzSoundFile(input.rest(), choice, "wav", true);
    if (sound.loaded) {
        FUZZ_CHECK(sound.size > 0 && sound.size % (2 * sound.channels) == 0);
        FUZZ_CHECK(sound.decoded == sound.size);
    }
    return 0;
}
