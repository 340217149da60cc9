// Fuzz target of the elements of the sound nodes: the first byte picks the kind (even a sound
// source, odd a reverb zone), the rest is XML text, which must survive the element round trip;
// the node that loaded plays a frame, weighs its fades and is cloned.

#include "fuzz/FuzzElementRoundTrip.h"
#include "fuzz/FuzzSound.h"
#include "fuzz/FuzzWorld.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzSound sound;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    if (data[0] % 2)
        fuzzElementRoundTrip(
            text, [] { return new SoundReverb(); },
            [](SoundReverb &zone) { fuzzUseSoundNode(zone); });
    else
        fuzzElementRoundTrip(
            text, [] { return new SoundSource(); },
            [](SoundSource &source) { fuzzUseSoundNode(source); });
    return 0;
}
