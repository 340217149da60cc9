/*
 * Counts the users of each private material in one map keyed by pointer; an entry lives from own
 * until the release that brings its count to zero, and that release deletes the material too.
 */
#include "objects/DecalMaterialHolds.h"

#include "corelib/Map.h"
#include "render/core/Material.h"

namespace {

// A function-local static is built on first use, so a call made during static initialisation still
// finds a constructed map.
Map<const Material *, int> &decal_material_holds() {
    static Map<const Material *, int> holds;
    return holds;
}

} // namespace

// A second own of the same pointer changes nothing, so the owner's hold is not counted twice.
void DecalMaterialHolds::own(Material *material) {
    if (material != nullptr && !isOwned(material))
        decal_material_holds().append(material)->data = 1;
}

void DecalMaterialHolds::hold(Material *material) {
    if (auto *node = decal_material_holds().find(material))
        node->data++;
}

void DecalMaterialHolds::release(Material *material) {
    // After own and one hold the count is 2: the first release leaves 1 and returns, the second
    // reaches 0 and goes on to delete.
    auto *node = decal_material_holds().find(material);
    if (node == nullptr || --node->data > 0)
        return;
    // The entry goes first, so isOwned already answers 0 while the material's destructor runs.
    delete decal_material_holds().remove(material);
    delete material;
}

int DecalMaterialHolds::isOwned(const Material *material) {
    return decal_material_holds().find(material) != nullptr;
}

int DecalMaterialHolds::getNumHolds(const Material *material) {
    auto *node = decal_material_holds().find(material);
    return node != nullptr ? node->data : 0;
}
