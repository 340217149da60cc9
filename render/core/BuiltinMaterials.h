/* BuiltinMaterials: the built-in materials a pass owner draws with (the frame driver, the light
 * passes, the post effects), looked up by name at every use, since a library loaded later may
 * bring one or take it away.
 *
 * A missing material is reported once, naming it, and not again while it stays missing: a pass
 * that needs it every frame would otherwise repeat the same error every frame. Once it has been
 * found again, a later loss is reported anew. The frame goes on without the pass that needs it.
 *
 * Rules of use: one per owner, whose function name heads the messages; main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"

class Material;

class BuiltinMaterials {
public:
    // function: the reporting function's qualified name, as "RenderLights::get_material".
    explicit BuiltinMaterials(const char *function);

    // The material of that name, or null after reporting it missing (once).
    Material *find(const char *name);

private:
    const char *function;
    Vector<String> missing;
};
