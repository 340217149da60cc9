// Fuzz target of a world cluster's element and saved state: the first byte picks which, the rest
// is the element's XML text or the state's bytes. "rock.node" loads a 2 x 2 x 2 spacer, any other
// file is missing. A cluster that loads is viewed (every instance it collects must be one of its
// own), saved, and read back into a fresh cluster once it is gone: an element writes the same
// text again, a state is read again.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "math/BoundFrustum.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "world/WorldCluster.h"
#include "world/WorldSpacer.h"

#include <memory>
#include <string>

namespace {

class FuzzClusterWorld : public FuzzWorld {
public:
    Node *loadNode(const char *name) override {
        if (std::string(name) != "rock.node")
            return nullptr;
        auto *rock = new WorldSpacer();
        rock->setSize(vec3(2.0f));
        return rock;
    }
};

void fuzzClusterView(WorldCluster &cluster) {
    BoundFrustum frustum(perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity);
    cluster.update(frustum, mat4_identity, 1e9f);
    for (int index : cluster.getVisibleNodes())
        FUZZ_CHECK(index >= 0 && index < cluster.getNumNodes());
    const Vector<ClusterTreeNode> &tree = cluster.getTree();
    FUZZ_CHECK((tree.size() == 0) == (cluster.getNumNodes() == 0));
}

std::string fuzzClusterElement(const WorldCluster &cluster) {
    Xml xml("node");
    FUZZ_CHECK(cluster.saveWorld(&xml));
    return xml.getSubTree().get();
}

void fuzzClusterXml(const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    auto cluster = std::make_unique<WorldCluster>();
    if (!cluster->loadWorld(&xml))
        return;
    fuzzClusterView(*cluster);
    std::string first = fuzzClusterElement(*cluster);
    // The element names the cluster's id, which the next node can take once this one is gone.
    cluster.reset();
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    WorldCluster again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzClusterElement(again) == first);
}

void fuzzClusterState(const std::string &bytes) {
    Buffer input;
    input.write(bytes.data(), 1, bytes.size());
    input.seekSet(0);
    auto cluster = std::make_unique<WorldCluster>();
    if (!cluster->restoreState(input))
        return;
    fuzzClusterView(*cluster);
    Buffer record;
    FUZZ_CHECK(cluster->saveState(record));
    // The saved nodes' ids are free again once they are gone. A clone's place is the product of
    // finite stored transforms, which may overflow to values a restore refuses: the record is
    // read again, but need not come back.
    cluster.reset();
    record.seekSet(0);
    WorldCluster again;
    again.restoreState(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzClusterWorld world;
    FuzzInput input(data, size);
    int state = input.byte() & 1;
    std::string rest = input.rest();
    if (state)
        fuzzClusterState(rest);
    else
        fuzzClusterXml(rest);
    return 0;
}
