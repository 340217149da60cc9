/* The engine's core material library, data/core/render.mat, read from the source tree for the
 * tests of the GLSL it names: the built-in materials whose programs are written, each loaded
 * into a material of its own. The record's file names are relative to the data folder.
 */

#pragma once

#include "corelib/Xml.h"
#include "render/core/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

inline const std::string CORE_DATA_FOLDER = std::string(VELORIN_SOURCE_DIR) + "/data/";

// The built-in materials whose programs are written; the light materials are not among them.
inline const std::vector<std::string> CORE_SHADED_MATERIALS = {
    "render_copy",       "render_background", "render_filter_hblur", "render_filter_vblur",
    "render_glow_hblur", "render_glow_vblur", "render_hdr_hblur",    "render_hdr_vblur",
    "render_hdr_average", "render_hdr_scale", "render_fade",         "render_query",
};

inline std::vector<std::unique_ptr<Material>> loadCoreMaterials() {
    Xml library;
    EXPECT_EQ(library.load((CORE_DATA_FOLDER + "core/render.mat").c_str()), 1);
    std::vector<std::unique_ptr<Material>> materials;
    for (int i = 0; i < library.getNumChilds(); i++) {
        const Xml *xml = library.getChild(i);
        const std::string name = xml->getArg("name").get();
        if (std::find(CORE_SHADED_MATERIALS.begin(), CORE_SHADED_MATERIALS.end(), name) ==
            CORE_SHADED_MATERIALS.end())
            continue;
        materials.push_back(std::make_unique<Material>());
        EXPECT_EQ(materials.back()->load(xml), 1) << name;
    }
    EXPECT_EQ(materials.size(), CORE_SHADED_MATERIALS.size());
    return materials;
}

// The material of that name among the loaded ones.
inline Material *findCoreMaterial(const std::vector<std::unique_ptr<Material>> &materials,
                                  const char *name) {
    for (const auto &material : materials) {
        if (std::string(material->getName()) == name)
            return material.get();
    }
    ADD_FAILURE() << "no material " << name;
    return nullptr;
}
