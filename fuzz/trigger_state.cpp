// Fuzz target of the saved states of spacers, world triggers and switchers, and of the world
// trigger's hierarchy record. The first byte picks the node type and whether the rest is its
// state record (which must survive the saved-state round trip) or a trigger's hierarchy record,
// read among four live nodes with the ids 1 to 4 (two dummies, a trigger and a spacer). A record
// that restores saves and restores again to the same bytes, and the sets name only those nodes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "world/NodeDummy.h"
#include "world/WorldSpacer.h"
#include "world/WorldTrigger.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::string trigger_hierarchy(const WorldTrigger &trigger) {
    Buffer out;
    FUZZ_CHECK(trigger.saveHierarchy(out));
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

int trigger_restore_hierarchy(WorldTrigger &trigger, const std::string &record) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    return trigger.restoreHierarchy(in);
}

void trigger_check_set(const Vector<Node *> &set, const std::vector<std::unique_ptr<Node>> &nodes) {
    for (const Node *node : set) {
        int found = 0;
        for (const std::unique_ptr<Node> &live : nodes)
            found += live.get() == node;
        FUZZ_CHECK(found == 1);
    }
}

void trigger_fuzz_hierarchy(const std::string &record) {
    std::vector<std::unique_ptr<Node>> nodes;
    nodes.push_back(std::make_unique<NodeDummy>());
    nodes.push_back(std::make_unique<NodeDummy>());
    nodes.push_back(std::make_unique<WorldTrigger>());
    nodes.push_back(std::make_unique<WorldSpacer>());
    for (size_t i = 0; i < nodes.size(); i++)
        FUZZ_CHECK(nodes[i]->setID(int(i) + 1));
    WorldTrigger &trigger = static_cast<WorldTrigger &>(*nodes[2]);
    if (trigger_restore_hierarchy(trigger, record)) {
        trigger_check_set(trigger.getTargetNodes(), nodes);
        trigger_check_set(trigger.getExcludeNodes(), nodes);
        std::string first = trigger_hierarchy(trigger);
        FUZZ_CHECK(trigger_restore_hierarchy(trigger, first));
        FUZZ_CHECK(trigger_hierarchy(trigger) == first);
    }
    // The trigger goes first and lets its children go; the others then leave its sets.
    nodes[2].reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static const int trigger_state_types[] = {Node::WORLD_SPACER, Node::WORLD_TRIGGER,
                                              Node::WORLD_SWITCHER};
    FuzzWorld world;
    std::string record(reinterpret_cast<const char *>(data + 1), size - 1);
    if (data[0] & 0x80) {
        trigger_fuzz_hierarchy(record);
        return 0;
    }
    std::unique_ptr<Node> node(Node::createNode(trigger_state_types[data[0] % 3]));
    FUZZ_CHECK(node != nullptr);
    if (!fuzzStateRoundTrip(*node, record, [] {}))
        return 0;
    node->setTransform(node->getTransform());
    std::unique_ptr<Node> clone(node->clone());
    FUZZ_CHECK(clone != nullptr);
    return 0;
}
