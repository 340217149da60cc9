// Fuzz target of a mesh object's element: the mesh name and the surface elements. The null back
// end's cache holds one mesh made in memory under "box.mesh" (two surfaces, "box" and "sphere");
// any other name is a file the cache fails to read, which leaves the object without surfaces.
// An element that loads is written back, loads again into a new object with the same text, and
// its clone shares the mesh.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMesh.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include <memory>
#include <string>

namespace {

// The manager and the object that keeps "box.mesh" in its cache live until the process ends.
NULLRenderManager &fuzzMeshCache() {
    static NULLRenderManager manager;
    static ObjectMesh *keeper = nullptr;
    engine_globals.render_manager = &manager;
    if (keeper == nullptr) {
        Mesh *mesh = manager.createMesh();
        mesh->addBoxSurface(vec3(1.0f));
        mesh->addSphereSurface(0.5f, 4, 6);
        keeper = new ObjectMesh("box.mesh", mesh);
    }
    return manager;
}

int fuzzMeshInput(const uint8_t *data, size_t size);

std::string fuzzMeshElement(const Object &object) {
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

// Every name makes a cache entry: the ones nothing uses any more go after each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    NULLRenderManager &manager = fuzzMeshCache();
    int result = fuzzMeshInput(data, size);
    manager.purge();
    return result;
}

namespace {

int fuzzMeshInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string first;
    {
        ObjectMesh object;
        if (!object.loadWorld(&xml))
            return 0;
        FUZZ_CHECK(object.getNumSurfaces() == (object.getMesh() != nullptr
                                                   ? object.getMesh()->getNumSurfaces()
                                                   : 0));
        first = fuzzMeshElement(object);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectMesh again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzMeshElement(again) == first);
    std::unique_ptr<Node> clone(again.clone());
    auto *copy = static_cast<ObjectMesh *>(clone.get());
    FUZZ_CHECK(copy->getMesh() == again.getMesh());
    FUZZ_CHECK(copy->getNumSurfaces() == again.getNumSurfaces());
    return 0;
}

} // namespace
