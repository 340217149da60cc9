// Fuzz target of the terrain object's node element: its distances and its terrain materials
// (material blocks, surface records with their lists and texture names) over a terrain of
// 2 x 2 surfaces that the target writes once. The element's own terrain name is replaced by
// that file, so inputs never name files. An element that loads is written back; once that
// object is gone the written element loads into a new one and writes the very same text, and
// its state and clone keep the terrain materials.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "render/resources/Terrain.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The terrain file and its one surface file, removed when the process ends.
class TerrainObjectFile {
public:
    TerrainObjectFile() {
        const char *dir = getenv("TMPDIR");
        name = std::string(dir && *dir ? dir : "/tmp") + "/velorin-fuzz-terrain-object-" +
               std::to_string(getpid()) + ".terrain";
        Terrain terrain(513, 513, 1.0f, 10.0f);
        FUZZ_CHECK(terrain.save(name.c_str()));
    }
    ~TerrainObjectFile() {
        remove(name.c_str());
        remove((name + "0000").c_str());
    }

    std::string name;
};

std::string terrainObjectSave(const ObjectTerrain &object) {
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TerrainObjectFile file;
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    while (xml.isChild("terrain"))
        delete xml.removeChild(xml.getChild("terrain"));
    xml.addChild("terrain")->setData(file.name.c_str());
    std::string first;
    {
        ObjectTerrain object;
        if (!object.loadWorld(&xml))
            return 0;
        FUZZ_CHECK(object.isLoaded());
        ObjectTerrainMaterial::Layer layers[ObjectTerrainMaterial::MAX_LAYERS];
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 2; x++)
                object.getTerrainMaterial()->getSurfaceLayers(x, y, layers);
        }
        first = terrainObjectSave(object);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectTerrain again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(terrainObjectSave(again) == first);
    std::unique_ptr<Node> clone(again.clone());
    auto *copy = static_cast<ObjectTerrain *>(clone.get());
    FUZZ_CHECK(copy->getTerrain() == again.getTerrain());
    FUZZ_CHECK(copy->getTerrainMaterial()->getNumMaterials() ==
               again.getTerrainMaterial()->getNumMaterials());
    Buffer state;
    if (again.getTerrainMaterial()->saveState(state)) {
        state.seekSet(0);
        FUZZ_CHECK(copy->getTerrainMaterial()->restoreState(state));
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 2; x++)
                FUZZ_CHECK(copy->getTerrainMaterial()->getNumSurfaceMaterials(x, y) ==
                           again.getTerrainMaterial()->getNumSurfaceMaterials(x, y));
        }
    }
    return 0;
}
