/* Reflection materials for the reflection tests and benchmark: the text of a material with the
 * states, parameters and texture that the reflection passes read, and an expression service
 * whose expressions are the numbers they are written as (the passes read the viewport mask
 * from its expression text).
 *
 * Rules of use: install NumberExpressions (Material::setExpressions) before loading a mirror
 * and remove it after the materials are gone.
 */

#pragma once

#include "math/Vec4.h"
#include "render/core/MaterialExpressions.h"

#include <cstdlib>
#include <string>
#include <vector>

class NumberExpressions : public MaterialExpressions {
public:
    int addMaterialExpression(const char *src) override {
        texts.push_back(src);
        return int(texts.size()) - 1;
    }
    vec4 runMaterialExpression(int id, Material *) override {
        return vec4(float(atof(texts[id].c_str())));
    }

private:
    std::vector<std::string> texts;
};

// A reflection of 256 texels, viewport mask 6, casting shadows.
struct MirrorSetup {
    const char *kind = "reflection_2d";
    int shared = 0;
    int two_sided = 0;
    int update = 0;
    const char *posts = "";
    const char *plane = "0 0 1 0";
    float znear = 0.5f;
    float zfar = 20.0f;
};

inline std::string mirrorMaterialText(const char *name, const MirrorSetup &m) {
    std::string kind_state =
        std::string(m.kind) == "reflection_2d"
            ? "<state name=\"reflection_two_sided\">" + std::to_string(m.two_sided) + "</state>"
            : "<state name=\"reflection_update\" type=\"switch\" items=\"0,1,2,3,4,5,6\">" +
                  std::to_string(m.update) + "</state>";
    return std::string("<material name=\"") + name + "\">" +
           "<state name=\"reflection_size\" type=\"switch\" items=\"128,256,512\">1</state>"
           "<state name=\"reflection_shared\">" +
           std::to_string(m.shared) +
           "</state>"
           "<state name=\"reflection_shadow\">1</state>" +
           kind_state +
           "<parameter name=\"reflection_mask\" type=\"expression\">6</parameter>"
           "<parameter name=\"reflection_plane\">" +
           m.plane +
           "</parameter>"
           "<parameter name=\"reflection_znear\">" +
           std::to_string(m.znear) +
           " 0 0 0</parameter>"
           "<parameter name=\"reflection_zfar\">" +
           std::to_string(m.zfar) +
           " 0 0 0</parameter>"
           "<parameter name=\"reflection_offset\">0 0 0 0</parameter>"
           "<texture name=\"mirror\" type=\"" +
           m.kind + "\" materials=\"" + m.posts + "\"/></material>";
}
