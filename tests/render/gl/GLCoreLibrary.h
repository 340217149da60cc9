/* The engine's core material library, data/core/render.mat, the render room's mesh materials
 * of data/core_render/core_render.mat, one material per other drawn object type of
 * tests/render/gl/data/core_objects.mat, and the switch table's materials of
 * tests/data/lights/switches.mat (one per switch of the surface programs that a material asks
 * for), read from the source tree for the tests of the GLSL they name: the materials whose
 * programs are written, each loaded into a material of its own. The records' file names are
 * relative to the data folder.
 */

#pragma once

#include "corelib/ConsoleVariable.h"
#include "corelib/String.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

inline const std::string CORE_DATA_FOLDER = std::string(VELORIN_SOURCE_DIR) + "/data/";
inline const std::string CORE_OBJECTS_LIBRARY =
    std::string(VELORIN_SOURCE_DIR) + "/tests/render/gl/data/core_objects.mat";
inline const std::string CORE_SWITCHES_LIBRARY =
    std::string(VELORIN_SOURCE_DIR) + "/tests/data/lights/switches.mat";

// Every material of the library: the post materials, the transparent batches' copies and blurs,
// the query, and the deferred lights and probes.
constexpr size_t CORE_LIBRARY_MATERIAL_COUNT = 47;

// The room's materials drawn by the mesh surface programs, in every pass they have, and its
// decal's, which draws the same fragment programs after the decal pieces' vertex program.
inline const char *const CORE_ROOM_MATERIALS[] = {"core_render_stone", "core_render_mirror",
                                                  "core_render_glass", "core_render_lamp",
                                                  "core_render_stain"};

// The terrain, grass, billboards and particles, drawn by their own vertex programs and the mesh
// surfaces' fragment programs; the water and the volumes, by programs of their own.
constexpr size_t CORE_OBJECT_MATERIAL_COUNT = 6;

// Fresnel, rim, anisotropy, detail, the deferred material scales, parallax, vegetation
// animation and alpha fade, each in a material of its own, and grass for the spacers to cut.
constexpr size_t CORE_SWITCH_MATERIAL_COUNT = 9;

constexpr size_t CORE_MATERIAL_COUNT = CORE_LIBRARY_MATERIAL_COUNT +
                                       std::size(CORE_ROOM_MATERIALS) +
                                       CORE_OBJECT_MATERIAL_COUNT + CORE_SWITCH_MATERIAL_COUNT;

/* The data folder as the current directory while the object lives: the records name their
 * programs, and the programs the files they include, below it, as the engine runs there.
 */
class CoreDataFolder {
public:
    CoreDataFolder() : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(CORE_DATA_FOLDER);
    }
    ~CoreDataFolder() { std::filesystem::current_path(previous); }
    CoreDataFolder(const CoreDataFolder &) = delete;
    CoreDataFolder &operator=(const CoreDataFolder &) = delete;

private:
    std::filesystem::path previous;
};

/* The deferred depth as the deferred pass writes it into the render's RGBA8 buffer: the depth
 * over the far distance as 24 bits over red, green and blue, highest first; and the depth
 * those bits give back.
 */
inline uint32_t coreDepthBits(float depth) {
    return static_cast<uint32_t>(std::lround(std::clamp(double(depth), 0.0, 1.0) * 16777215.0));
}

inline std::array<unsigned char, 4> coreDepthTexel(float depth) {
    uint32_t bits = coreDepthBits(depth);
    return {static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits), 255};
}

inline float coreStoredDepth(float depth) {
    return float(double(coreDepthBits(depth)) / 16777215.0);
}

// The materials of the file that the filter keeps, appended.
template <class Keep>
void loadCoreLibrary(const std::string &file, Keep keep,
                     std::vector<std::unique_ptr<Material>> &out) {
    Xml library;
    EXPECT_EQ(library.load(file.c_str()), 1) << file;
    for (int i = 0; i < library.getNumChilds(); i++) {
        const Xml *xml = library.getChild(i);
        const std::string name = xml->getArg("name").get();
        if (!keep(name))
            continue;
        out.push_back(std::make_unique<Material>());
        EXPECT_EQ(out.back()->load(xml), 1) << name;
    }
}

inline bool isCoreRoomMaterial(const std::string &name) {
    return std::find(std::begin(CORE_ROOM_MATERIALS), std::end(CORE_ROOM_MATERIALS), name) !=
           std::end(CORE_ROOM_MATERIALS);
}

// The materials whose programs read the mesh programs' switches: the room's and the switch
// table's.
inline bool isCoreMeshMaterial(const std::string &name) {
    return isCoreRoomMaterial(name) || name.rfind("switches_", 0) == 0;
}

inline std::vector<std::unique_ptr<Material>> loadCoreMaterials() {
    std::vector<std::unique_ptr<Material>> materials;
    auto all = [](const std::string &) { return true; };
    loadCoreLibrary(CORE_DATA_FOLDER + "core/render.mat", all, materials);
    EXPECT_EQ(materials.size(), CORE_LIBRARY_MATERIAL_COUNT);
    loadCoreLibrary(CORE_DATA_FOLDER + "core_render/core_render.mat", isCoreRoomMaterial,
                    materials);
    loadCoreLibrary(CORE_OBJECTS_LIBRARY, all, materials);
    loadCoreLibrary(CORE_SWITCHES_LIBRARY, all, materials);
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

// A render whose shader quality, deferred switch and features are the test's to choose, and
// whose defines may carry more than its own (each with its leading comma).
template <class Base>
class CoreSwitchedRender : public Base {
public:
    int getShaders() const override { return quality; }
    int getDeferred() const override { return deferred; }
    int getInstancing() const override { return instancing; }
    int getTransforming() const override { return transforming; }
    void getShaderDefines(String &defines) const override {
        Base::getShaderDefines(defines);
        defines += more_defines.c_str();
    }

    int quality = 0;
    int deferred = 0;
    int instancing = 0;
    int transforming = 0;
    std::string more_defines;
};

// The back end's defines that choose a program's variant: scattering is drawn in one pass
// where blend func extended is in use.
inline const char *const CORE_BACK_END_DEFINES[] = {"", ",USE_ARB_BLEND_FUNC_EXTENDED"};

// The features that choose among the mesh programs' vertex stages: instanced rows, skinning by
// the shader or ahead of drawing, and the bone encoding of render_use_dual_quaternions.
struct CoreShaderSwitches {
    int instancing;
    int transforming;
    int dual_quaternions;
};

inline const CoreShaderSwitches CORE_SHADER_SWITCHES[] = {
    {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0},
};

// The render's console variables that put a define of their own into every program.
inline const char *const CORE_RENDER_SWITCHES[] = {
    "render_use_srgb",          "render_use_rgb10a2",       "render_use_phong_rim",
    "render_use_environment",   "render_use_normalization", "render_use_directional_lightmaps",
    "render_use_shadow_kernel", "render_show_splits",       "render_show_lights",
    "render_show_penumbra",     "render_show_occlusion"};

// Sets a console variable of the render, found by name, for its lifetime.
class CoreConsoleSwitch {
public:
    CoreConsoleSwitch(const char *name, int value) {
        for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
            if (std::strcmp(v->getName(), name) == 0)
                variable = dynamic_cast<ConsoleVariable<int> *>(v);
        }
        EXPECT_NE(variable, nullptr) << name;
        if (variable == nullptr)
            return;
        saved = *variable->get();
        variable->set(value);
    }
    ~CoreConsoleSwitch() {
        if (variable != nullptr)
            variable->set(saved);
    }
    CoreConsoleSwitch(const CoreConsoleSwitch &) = delete;
    CoreConsoleSwitch &operator=(const CoreConsoleSwitch &) = delete;

private:
    ConsoleVariable<int> *variable = nullptr;
    int saved = 0;
};
