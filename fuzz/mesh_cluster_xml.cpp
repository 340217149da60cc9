// Fuzz target of a mesh cluster's element: the mesh name, the distances and the "position"
// lists. The null back end's cache holds one mesh made in memory under "box.mesh"; any other
// name is a file the cache fails to read, which leaves the cluster without surfaces or bounds.
// An element that loads has one copy per position, a tree whose leaves cover the copies, and
// writes back an element that loads again to the same text.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "render/resources/Mesh.h"

#include <string>

namespace {

// The manager and the object that keeps "box.mesh" in its cache live until the process ends.
NULLRenderManager &fuzzClusterCache() {
    NULLRenderManager &manager = fuzzRenderManager();
    static ObjectMesh *keeper = nullptr;
    if (keeper == nullptr) {
        Mesh *mesh = manager.createMesh();
        mesh->addBoxSurface(vec3(1.0f));
        keeper = new ObjectMesh("box.mesh", mesh);
    }
    return manager;
}

int fuzzClusterInput(const uint8_t *data, size_t size);

std::string fuzzClusterElement(const ObjectMeshCluster &cluster) {
    Xml xml("node");
    FUZZ_CHECK(cluster.saveWorld(&xml));
    return xml.getSubTree().get();
}

int fuzzClusterPositions(const Xml &xml) {
    int count = 0;
    for (int i = 0; i < xml.getNumChilds(); i++)
        count += xml.getChild(i)->getName() == "position";
    return count;
}

// Leaves in storage order cover [0, copies) without gaps.
void fuzzClusterCheckTree(const ObjectMeshCluster &cluster) {
    const Vector<ClusterTreeNode> &tree = cluster.getTree();
    FUZZ_CHECK((tree.size() == 0) == (cluster.getNumMeshes() == 0));
    int covered = 0;
    for (const ClusterTreeNode &node : tree) {
        if (node.left != -1)
            continue;
        FUZZ_CHECK(node.first == covered && node.last > node.first);
        covered = node.last;
    }
    FUZZ_CHECK(covered == cluster.getNumMeshes());
}

} // namespace

// Every name makes a cache entry: the ones nothing uses any more go after each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    NULLRenderManager &manager = fuzzClusterCache();
    int result = fuzzClusterInput(data, size);
    manager.purge();
    return result;
}

namespace {

int fuzzClusterInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string first;
    {
        ObjectMeshCluster cluster;
        if (!cluster.loadWorld(&xml))
            return 0;
        FUZZ_CHECK(cluster.getNumMeshes() == fuzzClusterPositions(xml));
        fuzzClusterCheckTree(cluster);
        first = fuzzClusterElement(cluster);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectMeshCluster again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzClusterElement(again) == first);
    return 0;
}

} // namespace
