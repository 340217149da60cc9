/* FuzzMaterial: the library material that the material targets read children of, made once:
 * named "base", with a toggle and a switch state, a constant, a slider and an array parameter,
 * an image texture and a shader, and found by that name while the process runs. The engine's
 * null render manager is published first: materials name their textures through it, and
 * without one every texture of an input was refused before it was read.
 */
#pragma once

#include "corelib/Xml.h"
#include "fuzz/FuzzRenderManager.h"
#include "render/core/Material.h"

#include <cstring>

class FuzzMaterial {
public:
    static Material &base() {
        fuzzRenderManager();
        static FuzzMaterial fuzz;
        return fuzz.material;
    }

private:
    FuzzMaterial() {
        Xml xml;
        xml.parse("<material name=\"base\"><state name=\"glow\">1</state>"
                  "<state name=\"detail\" type=\"switch\" items=\"a,b,c\">1</state>"
                  "<shader pass=\"ambient\" detail_defines=\"0,B\" vertex=\"a.vert\"/>"
                  "<texture name=\"diffuse\">diffuse.png</texture>"
                  "<parameter name=\"color\">1 1 1 1</parameter>"
                  "<parameter name=\"gloss\" type=\"slider\">0.5</parameter>"
                  "<parameter name=\"weights\" type=\"array\">1 2 3 4</parameter></material>");
        material.load(&xml);
        Material::setFindMaterial(find);
    }
    static Material *find(const char *name) {
        return std::strcmp(name, "base") == 0 ? &base() : nullptr;
    }

    Material material;
};
