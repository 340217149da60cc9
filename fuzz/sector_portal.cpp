// Fuzz target of world sectors and portals as world files and saved games bring them. The first
// byte chooses the node (even: a sector, odd: a portal) and the reader (below 128: the "node"
// element as XML text, else the saved state). What loads is written back; reading that twice
// more gives the very same element or state the second and third time.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"

#include <memory>
#include <string>

namespace {

std::unique_ptr<Node> sectorPortalMake(int portal) {
    if (portal)
        return std::make_unique<WorldPortal>();
    return std::make_unique<WorldSector>();
}

bool sectorPortalRestore(Node &node, const std::string &data, std::string &saved) {
    Buffer input;
    input.write(data.data(), 1, data.size());
    input.seekSet(0);
    if (!node.restoreState(input))
        return false;
    Buffer output;
    FUZZ_CHECK(node.saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

bool sectorPortalLoad(Node &node, const std::string &text, std::string &saved) {
    Xml xml;
    if (!xml.parse(text.c_str()) || !node.loadWorld(&xml))
        return false;
    Xml out("node");
    FUZZ_CHECK(node.saveWorld(&out));
    saved = out.getSubTree().get();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    unsigned char mode = input.byte();
    int portal = mode & 1;
    auto read = mode < 128 ? sectorPortalLoad : sectorPortalRestore;
    std::unique_ptr<Node> node = sectorPortalMake(portal);
    std::string first, second, third;
    if (!read(*node, input.rest(), first))
        return 0;
    node->update_transform();
    FUZZ_CHECK(read(*node, first, second));
    FUZZ_CHECK(read(*node, second, third));
    FUZZ_CHECK(second == third);
    return 0;
}
