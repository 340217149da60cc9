// Fuzz target of the Ogg Vorbis reader (see FuzzSoundFile.h), over vorbisfile and the engine's
// file callbacks.

#include "fuzz/FuzzSoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzSoundFile(data, size, "oga");
    return 0;
}
