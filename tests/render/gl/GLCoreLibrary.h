/* The engine's core material library, data/core/render.mat, read from the source tree for the
 * tests of the GLSL it names: the built-in materials whose programs are written, each loaded
 * into a material of its own. The record's file names are relative to the data folder.
 */

#pragma once

#include "corelib/Xml.h"
#include "render/core/Material.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline const std::string CORE_DATA_FOLDER = std::string(VELORIN_SOURCE_DIR) + "/data/";

// Every material of the library: the post materials, the transparent batches' copies and blurs,
// the query, and the deferred lights and probes.
constexpr size_t CORE_MATERIAL_COUNT = 47;

inline std::vector<std::unique_ptr<Material>> loadCoreMaterials() {
    Xml library;
    EXPECT_EQ(library.load((CORE_DATA_FOLDER + "core/render.mat").c_str()), 1);
    std::vector<std::unique_ptr<Material>> materials;
    for (int i = 0; i < library.getNumChilds(); i++) {
        const Xml *xml = library.getChild(i);
        const std::string name = xml->getArg("name").get();
        materials.push_back(std::make_unique<Material>());
        EXPECT_EQ(materials.back()->load(xml), 1) << name;
    }
    EXPECT_EQ(materials.size(), CORE_MATERIAL_COUNT);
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
