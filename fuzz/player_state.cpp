// Fuzz target of the saved states of the dummy, spectator, persecutor and actor players: the
// first byte picks the kind, the rest is its record, which must survive the saved-state round
// trip; a player that restored moves once and is cloned.

#include "fuzz/FuzzPlayers.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzPlayerControls controls;
    std::unique_ptr<Player> player(fuzzPlayer(data[0]));
    std::string record(reinterpret_cast<const char *>(data + 1), size - 1);
    if (fuzzStateRoundTrip(*player, record, [] {}))
        fuzzUsePlayer(*player);
    return 0;
}
