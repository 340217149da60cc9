// Fuzz target of the elements of the dummy, spectator, persecutor and actor players: the first
// byte picks the kind, the rest is XML text, which must survive the element round trip; the
// loaded player moves once and is cloned.

#include "fuzz/FuzzElementRoundTrip.h"
#include "fuzz/FuzzPlayers.h"
#include "fuzz/FuzzWorld.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzPlayerControls controls;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    fuzzElementRoundTrip(
        text, [choice = data[0]] { return fuzzPlayer(choice); }, fuzzUsePlayer);
    return 0;
}
