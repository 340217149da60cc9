// Fuzz target of the Ogg Vorbis reader (see FuzzSoundFile.h), over vorbisfile and the engine's
// file callbacks: the first byte is the choice, the second seals the Ogg pages when odd
// (FuzzOgg.h), the rest is the file.

#include "fuzz/FuzzOgg.h"
#include "fuzz/FuzzSoundFile.h"

// vorbisfile 1.3.7 leaks some of its own and libvorbis's allocations when the headers of a
// stream are bad (libvorbis's frames often end the stack); the reader clears what vorbisfile
// gives it back.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    unsigned char choice = input.byte();
    std::string bytes = fuzzOggFile(input);
    fuzzSoundFile(bytes, choice, "oga", false);
    return 0;
}
