// Fuzz target of the elements of the dummy and spectator players: the first byte picks the
// kind, the rest is XML text. An element that loads is written back; a new player loads that
// and writes the very same text, and the loaded player moves once and is cloned.

#include "corelib/Xml.h"
#include "fuzz/FuzzPlayers.h"
#include "fuzz/FuzzWorld.h"

#include <memory>
#include <string>

namespace {

std::string playerText(const Player &player) {
    Xml xml("node");
    FUZZ_CHECK(player.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzPlayerControls controls;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
    std::string first;
    {
        std::unique_ptr<Player> player(fuzzPlayer(data[0]));
        if (!player->loadWorld(&xml))
            return 0;
        first = playerText(*player);
        fuzzUsePlayer(*player);
    }
    Xml written;
    FUZZ_CHECK(written.parse(first.c_str()));
    std::unique_ptr<Player> again(fuzzPlayer(data[0]));
    FUZZ_CHECK(again->loadWorld(&written));
    FUZZ_CHECK(playerText(*again) == first);
    return 0;
}
