// Fuzz target of a world clutter's element and saved state: the first byte picks which, the
// rest is the element's XML text or the state's bytes. "pebble.node" loads a small spacer, any
// other file is missing. A clutter that loads spawns its nearest cells around a camera (its
// density held to a few nodes per cell, so one input cannot ask for unbounded work); elements
// write the same text again, states round-trip, and every cell keeps a key of its grid and
// nodes that the clutter possesses.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "objects/WorldClutter.h"
#include "platform/EngineGlobals.h"
#include "world/WorldSpacer.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

class FuzzClutterWorld : public FuzzWorld {
public:
    Node *loadNode(const char *name) override {
        if (std::string(name) != "pebble.node")
            return nullptr;
        return new WorldSpacer(vec3(0.2f));
    }
};

void fuzzClutterCheck(const WorldClutter &clutter) {
    Vector<Node *> nodes;
    for (int key : clutter.getCellKeys()) {
        FUZZ_CHECK(key >= 0);
        clutter.getCellNodes(key, nodes);
        for (Node *node : nodes)
            FUZZ_CHECK(node != nullptr && node->getPossessor() == &clutter);
    }
}

// A few cells of at most 64 nodes each around a camera over the rectangle.
void fuzzClutterSpawn(WorldClutter &clutter) {
    MeshClutterParameters p;
    p.setSize(clutter.getSizeX(), clutter.getSizeY());
    p.setStep(clutter.getStep());
    MeshClutterGrid grid(p);
    float area = grid.getCellWidth() * grid.getCellHeight();
    if (!(clutter.getDensity() * area <= 64.0f))
        clutter.setDensity(area > 0.0f ? 64.0f / area : 0.0f);
    clutter.setSpawnRate(2);
    vec3 camera = clutter.getWorldTransform() * vec3(0.5f * clutter.getSizeX(), 0.0f, 0.0f);
    int before = clutter.getNumCells();
    for (int i = 0; i < 2; i++)
        clutter.spawnNodes(camera);
    FUZZ_CHECK(clutter.getNumCells() <= before + 4);
    fuzzClutterCheck(clutter);
}

std::string fuzzClutterElement(const WorldClutter &clutter) {
    Xml xml("node");
    FUZZ_CHECK(clutter.saveWorld(&xml));
    return xml.getSubTree().get();
}

void fuzzClutterXml(const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    auto clutter = std::make_unique<WorldClutter>();
    if (!clutter->loadWorld(&xml))
        return;
    fuzzClutterSpawn(*clutter);
    std::string first = fuzzClutterElement(*clutter);
    // The element names the clutter's id, which the next node can take once this one is gone.
    clutter.reset();
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    WorldClutter again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzClutterElement(again) == first);
}

void fuzzClutterState(const std::string &record) {
    WorldClutter clutter;
    if (fuzzStateRoundTrip(clutter, record, [&] { fuzzClutterCheck(clutter); }))
        fuzzClutterSpawn(clutter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzClutterWorld world;
    // A mask name in a text or record would read any file: without the world manager a named
    // mask stays unresolved.
    WorldManager *images = engine_globals.world_manager;
    engine_globals.world_manager = nullptr;
    FuzzInput input(data, size);
    int state = input.byte() & 1;
    std::string rest = input.rest();
    if (state)
        fuzzClutterState(rest);
    else
        fuzzClutterXml(rest);
    engine_globals.world_manager = images;
    return 0;
}
