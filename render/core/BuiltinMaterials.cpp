/*
 * Asks the render host anew on each call and uses the list of missing names to decide whether a
 * failed lookup is logged.
 */
#include "render/core/BuiltinMaterials.h"

#include "corelib/Log.h"
#include "render/core/RenderHost.h"

#include <cstring>

BuiltinMaterials::BuiltinMaterials(const char *function) : function(function) {}

Material *BuiltinMaterials::find(const char *name) {
    Material *material = RenderHost::get()->findMaterial(name);
    // Stays -1 while the name is not in the list, as 0 is a valid index.
    int reported = -1;
    for (int i = 0; i < missing.size(); i++) {
        if (std::strcmp(missing[i].get(), name) == 0)
            reported = i;
    }
    if (material != nullptr) {
        if (reported != -1)
            missing.remove(reported, 1);
        return material;
    }
    if (reported == -1) {
        Log::error("%s(): can't find \"%s\" material\n", function, name);
        missing.append(String(name));
    }
    return nullptr;
}
