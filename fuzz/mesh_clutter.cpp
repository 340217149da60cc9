// Fuzz target of the mesh clutter: its world element, its saved state, and its mask image. The
// first byte chooses the reader (and for a mask, the file's extension); the rest is the text,
// the record or the image file. What loads generates the copies of one cell through the
// collision query: a mask of any type, format or size is used or refused with an error.
// Elements and states round-trip; the null back end holds the mesh "tuft.mesh".

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMeshClutter.h"
#include "platform/EngineGlobals.h"
#include "render/resources/Mesh.h"
#include "world/WorldManager.h"

#include <string>

namespace {

// The managers and the handle that keeps "tuft.mesh" in the cache live until the process ends.
void fuzzClutterGlobals() {
    NULLRenderManager &manager = fuzzRenderManager();
    static WorldManager images;
    static RenderSharedPtr<Mesh> *keeper = nullptr;
    engine_globals.world_manager = &images;
    if (keeper == nullptr) {
        Mesh *mesh = manager.createMesh();
        mesh->addBoxSurface(vec3(0.1f));
        keeper = new RenderSharedPtr<Mesh>(manager.loadMesh("tuft.mesh", mesh));
    }
}

// The copies of the first cell: one cell whatever the grid, so a record cannot ask for more
// than one cell's worth of work.
void fuzzClutterCell(ObjectMeshClutter &clutter) {
    MeshClutterParameters p;
    p.setSize(clutter.getSizeX(), clutter.getSizeY());
    p.setStep(clutter.getStep());
    MeshClutterGrid grid(p);
    BoundBox box(vec3(0.0f, 0.0f, -1e9f),
                 vec3(grid.getCellWidth() * 0.5f, grid.getCellHeight() * 0.5f, 1e9f));
    Vector<const MeshInstance *> out;
    int found = clutter.getCollisionTransforms(box, out);
    FUZZ_CHECK(found == (out.size() != 0));
    FUZZ_CHECK(clutter.getNumCells() <= 1);
}

std::string fuzzClutterElement(const ObjectMeshClutter &clutter) {
    Xml xml("node");
    FUZZ_CHECK(clutter.saveWorld(&xml));
    return xml.getSubTree().get();
}

void fuzzClutterXml(const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    std::string first;
    {
        ObjectMeshClutter clutter;
        if (!clutter.loadWorld(&xml))
            return;
        fuzzClutterCell(clutter);
        first = fuzzClutterElement(clutter);
    }
    // The first clutter is gone, so the second takes its node id back.
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectMeshClutter again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzClutterElement(again) == first);
}

void fuzzClutterState(const std::string &record) {
    ObjectMeshClutter clutter;
    fuzzStateRoundTrip(clutter, record, [&] { fuzzClutterCell(clutter); });
}

void fuzzClutterMask(unsigned char choice, const uint8_t *data, size_t size) {
    static const char *const EXTENSIONS[] = {"png", "tga", "dds", "ppm", "psd", "hdr", "jpg", "sgi"};
    TempFile file(data, size, EXTENSIONS[choice % 8]);
    ObjectMeshClutter clutter("tuft.mesh");
    clutter.setSizeX(4.0f);
    clutter.setSizeY(4.0f);
    clutter.setDensity(20.0f);
    clutter.setMaskImageName(file.get());
    fuzzClutterCell(clutter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzClutterGlobals();
    FuzzWorld world;
    FuzzInput input(data, size);
    unsigned char choice = input.byte();
    if (choice % 3 == 2) {
        fuzzClutterMask(choice / 3, input.remaining(), input.left());
        return 0;
    }
    // A mask name in a text or record would read any file: the world manager is away for them,
    // which leaves a named mask unresolved.
    WorldManager *images = engine_globals.world_manager;
    engine_globals.world_manager = nullptr;
    if (choice % 3 == 0)
        fuzzClutterXml(input.rest());
    else
        fuzzClutterState(input.rest());
    engine_globals.world_manager = images;
    return 0;
}
