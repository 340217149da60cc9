// Fuzz target of the saved states of the sound objects: the first byte picks the kind (a sound
// source, a reverb zone or an ambient source, by its remainder by 3), the rest is its record,
// which must survive the saved-state round trip; what restored plays a frame, weighs its fades
// and is cloned.

#include "fuzz/FuzzSound.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"

#include <string>

namespace {

template <class Type>
void sound_state_round_trip(const std::string &record) {
    Type object;
    if (fuzzStateRoundTrip(object, record, [] {}))
        fuzzUseSoundNode(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzSound sound;
    std::string record(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        sound_state_round_trip<SoundSource>(record);
        break;
    case 1:
        sound_state_round_trip<SoundReverb>(record);
        break;
    default:
        sound_state_round_trip<AmbientSource>(record);
        break;
    }
    return 0;
}
