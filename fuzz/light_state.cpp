// Fuzz target of the lights' saved states: the first byte picks the light type (probe, spot,
// omni, projector or world light), the rest is its record, which must survive the saved-state
// round trip. A light that restored gives its texture and a clone.

#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "world/Light.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    int type = Node::LIGHT_PROB + data[0] % (Node::LIGHT_WORLD - Node::LIGHT_PROB + 1);
    std::unique_ptr<Node> node(Node::createNode(type));
    FUZZ_CHECK(node != nullptr);
    Light *light = static_cast<Light *>(node.get());
    std::string record(reinterpret_cast<const char *>(data + 1), size - 1);
    if (!fuzzStateRoundTrip(*light, record, [&] { light->getTexture(); }))
        return 0;
    std::unique_ptr<Node> clone(light->clone());
    FUZZ_CHECK(clone != nullptr);
    return 0;
}
