/* The Direct3D twins of the built-in programs (data/core/shaders/hlsl/) against their GLSL
 * originals on Mesa's llvmpipe. For each program and define combination of the table, each
 * stage of the twin is preprocessed by the engine's preprocessor, compiled by glslang's HLSL
 * front end (glslangValidator -D, HLSL's rules) for its stage with no error, and crossed back to
 * GLSL by spirv-cross; the crossed program then draws the test scene in place of the original,
 * with the same parameters by name, and the two pictures agree within 2 levels on 99.5 % of
 * the pixels, the picture not empty. The programs whose pictures are not compared are in a table
 * of their own with the reason; they are crossed and linked all the same.
 *
 * The crossed texts are bound as the engine binds its own programs: the vertex inputs renamed
 * after their locations to "s_attribute_N", the varyings to "s_texcoord_N", the fragment output
 * to "s_frag_color", each texture and its sampler to the "s_texture_N" sampler of its slot.
 * Their parameters are members of each stage's uniform block of the HLSL globals,
 * "_GlobalVERTEX.NAME" and "_GlobalFRAGMENT.NAME".
 */

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/resources/Shader.h"
#include "tests/render/gl/GLCoreLlvmpipe.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 64;
constexpr int NUM_ATTRIBUTES = 6;
constexpr int GRID = 12;

// How the scene's vertices are laid out for the program's vertex stage.
enum class Layout { MESH, SKINNED, GRASS };

struct TwinCase {
    const char *vertex;   // the original's file below the data folder
    const char *fragment; // the same
    const char *defines;
    Layout layout;
    int instances;
};

void PrintTo(const TwinCase &c, std::ostream *out) {
    *out << c.vertex << " + " << c.fragment << " (" << c.defines << ")";
}

// The twin of an original: the same name below the HLSL folder.
std::string twinName(const std::string &original) {
    const std::string root = "core/shaders/";
    return root + "hlsl/" + original.substr(root.size());
}

// A folder of its own for the tools' files, gone with the object.
class ToolFolder {
public:
    ToolFolder()
        : path(std::filesystem::temp_directory_path() /
               ("velorin_hlsl_twins_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ToolFolder() { std::filesystem::remove_all(path); }
    ToolFolder(const ToolFolder &) = delete;
    ToolFolder &operator=(const ToolFolder &) = delete;

    std::string file(const std::string &name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

struct StageTools {
    const char *define;  // the engine's stage word
    const char *glslang; // glslangValidator's stage name
    const char *inputs;  // the crossed inputs' names, after their locations
    const char *outputs; // the crossed outputs' names, after their locations
    int num_outputs;
};

const StageTools VERTEX_TOOLS = {"VERTEX", "vert", "s_attribute_", "s_texcoord_", 8};
const StageTools FRAGMENT_TOOLS = {"FRAGMENT", "frag", "s_texcoord_", "s_frag_data_", 4};

// The spirv-cross arguments that rename a stage's interface to the engine's names; a fragment
// program's first output is "s_frag_color", which the engine binds to the first target as it
// does "s_frag_data_0".
std::vector<std::string> renames(const StageTools &tools) {
    std::vector<std::string> args;
    for (int location = 0; location < 8; location++) {
        args.insert(args.end(), {"--rename-interface-variable", "in", std::to_string(location),
                                 tools.inputs + std::to_string(location)});
    }
    for (int location = 0; location < tools.num_outputs; location++) {
        std::string name = &tools == &FRAGMENT_TOOLS && location == 0
                               ? std::string("s_frag_color")
                               : tools.outputs + std::to_string(location);
        args.insert(args.end(),
                    {"--rename-interface-variable", "out", std::to_string(location), name});
    }
    return args;
}

/* The crossed text as the engine's preprocessor passes it on: its version and extension lines
 * kept, every texture read through the sampler of its slot, the block of its globals named
 * after the stage ("_GlobalVERTEX", "_GlobalFRAGMENT"), as each Direct3D stage has a constant
 * buffer of its own.
 */
std::string engineForm(std::string text, const StageTools &tools) {
    text = std::regex_replace(text, std::regex("#(version|extension)"), "##$1");
    text = std::regex_replace(text, std::regex("\\b_Global\\b"), std::string("_Global") + tools.define);
    return std::regex_replace(text, std::regex("SPIRV_Cross_Combined(s_texture_[0-9]+)s_sampler_[0-9]+"),
                              "$1");
}

// The twin's stage through the engine's preprocessor, glslang and spirv-cross; "" on failure.
std::string crossStage(const ToolFolder &folder, const std::string &original, const char *defines,
                       const StageTools &tools) {
    std::string list = std::string(defines) + (*defines ? "," : "") + tools.define;
    char *text = Shader::load(twinName(original).c_str(), list.c_str());
    EXPECT_NE(text, nullptr) << twinName(original);
    if (text == nullptr)
        return "";
    std::string hlsl = folder.file(std::string(tools.glslang) + ".hlsl");
    std::string spirv = folder.file(std::string(tools.glslang) + ".spv");
    std::ofstream(hlsl) << text;
    delete[] text;
    ProcessResult compiled = runProgram({"glslangValidator", "-D", "-S", tools.glslang, "-e", "main",
                                         "-V", "--auto-map-locations", "--auto-map-bindings", "-o",
                                         spirv, hlsl},
                                        {.errors_too = true});
    EXPECT_EQ(compiled.status, 0) << twinName(original) << " " << list << "\n" << compiled.output;
    if (compiled.status != 0)
        return "";
    std::vector<std::string> cross = {"spirv-cross", spirv, "--version", "150",
                                      "--no-420pack-extension"};
    std::vector<std::string> names = renames(tools);
    cross.insert(cross.end(), names.begin(), names.end());
    ProcessResult crossed = runProgram(cross);
    EXPECT_EQ(crossed.status, 0) << twinName(original) << "\n" << crossed.output;
    return crossed.status == 0 ? engineForm(crossed.output, tools) : "";
}

/* The scene: a bent patch of GRID x GRID quads, seen turned and from above, with six attributes
 * of four floats per vertex in the layout its vertex program reads. Skinned vertices go to
 * three bones weighed by their place across the patch; grass stands a blade on each quad.
 */
std::array<float, 4> patchPoint(float u, float v) {
    float x = u * 2.0f - 1.0f, y = v * 2.0f - 1.0f;
    return {x, y, 0.3f * std::sin(2.0f * x) * std::cos(1.5f * y), 1.0f};
}

std::array<float, 4> patchNormal(float u, float v) {
    float x = u * 2.0f - 1.0f, y = v * 2.0f - 1.0f;
    float dx = 0.6f * std::cos(2.0f * x) * std::cos(1.5f * y);
    float dy = -0.45f * std::sin(2.0f * x) * std::sin(1.5f * y);
    float length = std::sqrt(dx * dx + dy * dy + 1.0f);
    return {-dx / length, -dy / length, 1.0f / length, 0.0f};
}

using Attributes = std::array<std::array<float, 4>, NUM_ATTRIBUTES>;

// A blade at the quad's centre (u, v), its corner (cu, cv): place and size, the ground normal
// and the width, the facing and the height (packed from -1 to 1 into 0 to 1), the corner with
// its layer and texture bytes.
Attributes bladeAttributes(float u, float v, float cu, float cv) {
    std::array<float, 4> point = patchPoint(u, v);
    float angle = 7.0f * u + 3.0f * v;
    return {{{point[0], point[1], point[2], 0.3f},
             {0.55f, 0.52f, 0.99f, 0.8f},
             {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle), 0.5f, 1.0f},
             {cu, cv, 1.0f / 255.0f, 2.0f / 255.0f},
             {},
             {}}};
}

Attributes surfaceAttributes(float u, float v, Layout layout) {
    std::array<float, 4> point = patchPoint(u, v), normal = patchNormal(u, v);
    std::array<float, 4> texcoord = {u * 2.0f, v * 2.0f, u, 1.0f + v};
    std::array<float, 4> with_z = {normal[0], normal[1], normal[2], point[2]};
    std::array<float, 4> tangent = {normal[2], 0.0f, -normal[0], u < 0.5f ? 1.0f : -1.0f};
    if (layout == Layout::MESH)
        return {{point, texcoord, with_z, tangent, {}, {}}};
    float a = 1.0f - u, b = u * (1.0f - v);
    return {{{point[0], point[1], 0, 0}, {0, 2, 4, 0}, {a * 0.6f, b, 1.0f - a * 0.6f - b, 0},
             texcoord, with_z, tangent}};
}

void appendVertex(std::vector<float> &vertices, const Attributes &attributes) {
    for (const std::array<float, 4> &attribute : attributes)
        vertices.insert(vertices.end(), attribute.begin(), attribute.end());
}

std::vector<float> sceneVertices(Layout layout) {
    std::vector<float> vertices;
    const float step = 1.0f / GRID;
    for (int j = 0; j < GRID; j++) {
        for (int i = 0; i < GRID; i++) {
            float u = i * step, v = j * step;
            for (auto [du, dv] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
                appendVertex(vertices, layout == Layout::GRASS
                                           ? bladeAttributes(u + 0.5f * step, v + 0.5f * step,
                                                             float(du), float(dv))
                                           : surfaceAttributes(u + du * step, v + dv * step, layout));
            }
        }
    }
    return vertices;
}

struct SceneParameter {
    const char *name;
    int size; // floats an element: 1 to 4, 16 for a matrix
    std::vector<float> value;
};

// A perspective of 60 degrees (column by column), the patch turned about x and y and 3 units in
// front of the camera, the second instance beside the first.
const std::vector<SceneParameter> SCENE_PARAMETERS = {
    {"s_projection", 16, {1.732f, 0, 0, 0, 0, 1.732f, 0, 0, 0, 0, -1.002f, -1, 0, 0, -0.2002f, 0}},
    {"s_transform", 4, {0.8f, 0.1f, 0.59f, 0.2f, 0.2f, 0.94f, -0.44f, -0.1f, -0.56f, 0.47f, 0.68f, -3.0f}},
    {"s_instances", 4, {0.8f, 0.1f, 0.59f, -0.6f, 0.2f, 0.94f, -0.44f, -0.1f, -0.56f, 0.47f, 0.68f, -3.5f,
                     0.7f, -0.2f, 0.3f, 0.8f, 0.3f, 0.6f, -0.7f, 0.2f, 0.1f, 0.8f, 0.6f, -3.2f}},
    {"s_polygon_front", 1, {1}},
    {"s_imodelview", 16, {0.96f, 0, -0.28f, 0, 0, 1, 0, 0, 0.28f, 0, 0.96f, 0, 1.5f, 2.0f, -0.5f, 1}},
    // Bones: translation with scale in w, then rotation; the second instance's after the first's.
    {"s_mesh_bones", 4, {0, 0, 0, 1, 0, 0, 0, 1, 0.2f, 0.1f, 0, 1.1f, 0.1f, 0.2f, 0, 0.97f,
                      -0.1f, 0.2f, 0.1f, 0.9f, 0, -0.3f, 0.1f, 0.95f, 0.1f, 0, 0, 1, 0, 0, 0.2f, 0.98f,
                      0, 0.1f, 0, 1, 0.1f, 0, 0, 0.99f, 0, 0, 0.1f, 0.8f, -0.2f, 0.1f, 0, 0.97f}},
    {"s_mesh_num_bones", 1, {6}},
    {"s_material_animation_stem", 4, {0.7f, 0.2f, 1.5f, 0.9f}},
    {"s_material_animation_leaf", 3, {1.3f, 0.05f, 2.1f}},
    {"s_material_animation_wind", 3, {0.8f, 0.1f, -0.3f}},
    {"s_solid_color", 4, {0.25f, 0.5f, 0.75f, 1.0f}},
    {"glow_scale", 4, {0.9f, 0.3f, 0.6f, 0.8f}},
    {"refraction_scale", 4, {0.7f, 0, 0, 0}},
    {"s_ambient_color", 4, {0.2f, 0.25f, 0.3f, 1.0f}},
    {"s_environment", 4, {0.3f, 0.3f, 0.35f, 0, 0.1f, 0.05f, 0, 0, 0.05f, 0.1f, 0.15f, 0,
                          -0.05f, 0.02f, 0.1f, 0, 0.03f, 0, 0.02f, 0, 0, 0.04f, 0.01f, 0,
                          0.02f, 0.02f, 0, 0, 0.01f, 0.03f, 0.02f, 0, 0.04f, 0, 0.01f, 0}},
    {"s_material_detail", 3, {0.8f, 0, 0}},
    {"s_material_fresnel", 3, {0.2f, 0.8f, 3.0f}},
    {"s_viewport", 4, {SIZE, SIZE, 1.0f / SIZE, 1.0f / SIZE}},
    {"s_material_deferred", 2, {1.4f, 2.0f}},
    {"parallax_scale", 4, {0.08f, 0, 0, 0}},
    // The surface 2.5 from the camera, four fifths through its fade in: the noise keeps some of
    // its pixels.
    {"s_surface_distances", 4, {2.0f, 10.0f, 1.6f, 1.0f}},
    {"s_surface_bound_sphere", 4, {1.5f, 2.0f, 2.5f, 0.5f}},
    // Lights in camera space, around the patch.
    {"s_light_positions", 4, {0.5f, 0.5f, -2.0f, 0, -1.0f, 0.2f, -2.5f, 0, 0.2f, -0.8f, -2.2f, 0,
                              0, 0, 0, 0}},
    {"s_light_colors", 4, {1.0f, 0.8f, 0.6f, 1, 0.3f, 0.6f, 1.0f, 1, 0.5f, 1.0f, 0.4f, 1, 0, 0, 0, 0}},
    {"s_light_iradiuses", 4, {0.4f, 0.5f, 0.6f, 1.0f}},
    {"s_light_attenuations", 4, {1.0f, 1.5f, 0.8f, 1.0f}},
    {"s_material_shadings", 4, {1.0f, 0.5f, 16.0f, 0, 0.8f, 0.7f, 8.0f, 0, 1.2f, 0.3f, 32.0f, 0,
                                1, 1, 1, 0}},
    {"s_light_environment", 4, {0.6f, 0.5f, 0.4f, 0, 0.2f, 0.1f, 0.05f, 0, 0.1f, 0.2f, 0.3f, 0,
                                -0.1f, 0.05f, 0.2f, 0, 0.05f, 0.1f, 0, 0, 0.02f, -0.05f, 0.1f, 0,
                                0.1f, 0.05f, 0.02f, 0, 0.03f, 0.02f, 0.01f, 0, 0.05f, 0, 0.05f, 0}},
    {"s_material_anisotropy", 4, {2.0f, 0.5f, 0.5f, 0.6f}},
    {"s_material_phong_rim", 2, {0.6f, 0.8f}},
    {"s_terrain_parameters", 4, {1.0f, 0.8f, 0.7f, 0.9f}},
    {"s_terrain_normal", 3, {0.2f, 0.3f, 0.9f}},
    {"s_terrain_position", 2, {0.002f, -0.001f}},
    {"s_terrain_texcoord", 3, {0.4f, 0, 0}},
    {"s_particles_transform", 4, {0.8f, 0.1f, 0.59f, 0.1f, 0.2f, 0.94f, -0.44f, 0.1f, -0.56f, 0.47f,
                                  0.68f, -3.2f}},
    {"s_particles_fade", 1, {0.6f}},
    {"s_grass_position", 3, {0.05f, -0.05f, 0.1f}},
    {"s_grass_texcoord", 4, {0.5f, 0.25f, 0, 0}},
    {"s_grass_lightmap", 4, {0.5f, -0.5f, 0.5f, 0.5f}},
    // A box spacer and a round one among the blades' roots (camera space).
    {"s_spacer_parameters", 4, {1.25f, 1.25f, 1.25f, 1.5f, 1.6f, 1.6f, 1.6f, 2.0f}},
    {"s_spacer_transforms", 4, {0.2f, -0.1f, 0, 1, 0, 0, 0, 0, 1, 0, 1, -3.0f,
                                -0.4f, 0.3f, 0, 1, 0, 0, 0, 0, 1, 0, 1, -3.2f}},
    {"s_sky_tangent", 3, {1, 0, 0}},
    {"s_sky_binormal", 3, {0, 0.2f, -0.98f}},
    {"sky_horizon_color", 4, {0.8f, 0.7f, 0.5f, 1}},
    {"sky_zenith_color", 4, {0.1f, 0.3f, 0.9f, 1}},
    {"s_light_direction", 3, {0.3f, 0.5f, 0.8f}},
    {"s_light_color", 4, {1.0f, 0.9f, 0.8f, 1.0f}},
    {"s_material_shading", 3, {1.0f, 0.6f, 12.0f}},
    {"s_light_position", 3, {0.3f, 0.4f, -1.8f}},
    {"s_light_iradius", 4, {0.5f, 0.6f, 0.4f, 1.0f}},
    {"s_light_transform", 16, {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 0.3f, 0.4f, -1.8f, 1}},
    // The patch onto [0, 1] of the light's map and of its frustum, depths around one half.
    {"s_light_projection", 16, {0.3f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, -0.25f, 0, 0.5f, 0.5f, -0.3f, 1}},
    {"s_light_shadow_projection", 16, {0.3f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, -0.25f, 0, 0.5f, 0.5f, -0.3f, 1}},
    // The first split takes the patch's middle, the second the rest.
    {"s_light_shadow_projections", 16, {0.3f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, -0.25f, 0, 0.25f, 0.25f, -0.3f, 1,
                                        0.12f, 0, 0, 0, 0, 0.12f, 0, 0, 0, 0, -0.2f, 0, 0.75f, 0.25f, -0.2f, 1,
                                        0.12f, 0, 0, 0, 0, 0.12f, 0, 0, 0, 0, -0.2f, 0, 0.25f, 0.75f, -0.2f, 1,
                                        0.12f, 0, 0, 0, 0, 0.12f, 0, 0, 0, 0, -0.2f, 0, 0.75f, 0.75f, -0.2f, 1}},
    {"s_light_shadow_iradius", 4, {0.5f, 0.3f, 0, 0.03f}},
    {"s_light_shadow_depth_bias", 3, {0.01f, 0, 0}},
    {"s_light_shadow_offset", 3, {0.1f, 0.2f, -2.5f}},
    {"s_light_shadow_depth_range", 2, {1.0f, 1.4f}},
    {"s_depth_range", 4, {0.1f, 5.0f, 10.0f, 0.2f}},
};

// The whole-number parameters: one box spacer of two.
const std::vector<std::pair<const char *, std::vector<int>>> SCENE_INTEGERS = {
    {"s_spacer_num_spacers", {1, 2}},
};

/* The textures on units 0 to 7, 8 x 8 texels of a pattern of the unit, filtered and repeated,
 * each unit of the kind the program reads there (a unit holds one texture in the engine's
 * cache): 2D, but the reflection cube on 3 and the omni light's cubes on 1 and 2. The deferred
 * buffers (1 and 2) and the alpha-fade noise (6) are read at the pixel, whose rows Direct3D
 * counts from the top: their rows are alike, so that the crossed program, run by OpenGL, reads
 * what the original reads. Under SHADOW unit 3 holds the light's shadow map instead: depths
 * compared less-or-equal, the omni light's a cube (an array of its six faces under
 * QUALITY_HIGH).
 */
constexpr int TEXTURE_SIZE = 8;
constexpr int NUM_UNITS = 8;

std::vector<unsigned char> texels(int unit, int face) {
    const bool rows_alike = unit == 1 || unit == 2 || unit == 6;
    std::vector<unsigned char> bytes;
    for (int y = 0; y < TEXTURE_SIZE; y++) {
        for (int x = 0; x < TEXTURE_SIZE; x++) {
            int row = rows_alike ? 0 : y;
            for (int channel = 0; channel < 4; channel++) {
                bytes.push_back(static_cast<unsigned char>(
                    (x * 37 + row * 71 + channel * 53 + unit * 29 + face * 17) * 7 % 256));
            }
        }
    }
    return bytes;
}

// The pattern's red bytes as depths, 0 to 1, face after face.
std::vector<float> depths(int faces) {
    std::vector<float> values;
    for (int face = 0; face < faces; face++) {
        std::vector<unsigned char> bytes = texels(3, face);
        for (size_t i = 0; i < bytes.size(); i += 4)
            values.push_back(float(bytes[i]) / 255.0f);
    }
    return values;
}

bool hasDefine(const std::string &defines, const std::string &word) {
    return ("," + defines + ",").find("," + word + ",") != std::string::npos;
}

struct UnitKind {
    GLenum target;
    bool depth;
};

UnitKind unitKind(const TwinCase &c, int unit) {
    const bool omni = std::string(c.fragment).find("light_omni") != std::string::npos;
    if (unit == 3 && hasDefine(c.defines, "SHADOW")) {
        if (!omni)
            return {GL_TEXTURE_2D, true};
        return {hasDefine(c.defines, "QUALITY_HIGH") ? GLenum(GL_TEXTURE_2D_ARRAY)
                                                     : GLenum(GL_TEXTURE_CUBE_MAP),
                true};
    }
    if (unit == 3 || (omni && (unit == 1 || unit == 2)))
        return {GL_TEXTURE_CUBE_MAP, false};
    return {GL_TEXTURE_2D, false};
}

class SceneTextures {
public:
    explicit SceneTextures(const TwinCase &c) {
        gl.glGenTextures(NUM_UNITS, textures.data());
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int unit = 0; unit < NUM_UNITS; unit++) {
            kinds[size_t(unit)] = unitKind(c, unit);
            fill(unit, kinds[size_t(unit)]);
        }
    }
    ~SceneTextures() {
        for (int unit = 0; unit < NUM_UNITS; unit++)
            GLExt::setTexture(unit, kinds[size_t(unit)].target, 0);
        gl.glDeleteTextures(NUM_UNITS, textures.data());
    }
    SceneTextures(const SceneTextures &) = delete;
    SceneTextures &operator=(const SceneTextures &) = delete;

private:
    void fill(int unit, UnitKind kind) {
        const GLenum target = kind.target;
        GLExt::setTexture(unit, target, textures[size_t(unit)]);
        if (kind.depth) {
            int layers = target == GL_TEXTURE_2D ? 1 : 6;
            std::vector<float> values = depths(layers);
            if (target == GL_TEXTURE_2D_ARRAY) {
                gl.glTexImage3D(target, 0, GL_DEPTH_COMPONENT24, TEXTURE_SIZE, TEXTURE_SIZE, 6, 0,
                                GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
            } else {
                for (int face = 0; face < layers; face++)
                    image(face, target, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT,
                          values.data() + face * TEXTURE_SIZE * TEXTURE_SIZE);
            }
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        } else {
            for (int face = 0; face < (target == GL_TEXTURE_2D ? 1 : 6); face++)
                image(face, target, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texels(unit, face).data());
        }
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    static void image(int face, GLenum target, GLint internal, GLenum format, GLenum type,
                      const void *data) {
        GLenum image = target == GL_TEXTURE_2D ? target : GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        gl.glTexImage2D(image, 0, internal, TEXTURE_SIZE, TEXTURE_SIZE, 0, format, type, data);
    }

    std::array<GLuint, NUM_UNITS> textures = {};
    std::array<UnitKind, NUM_UNITS> kinds = {};
};

// Each parameter under each of the prefixes its program may know it by.
void setSceneParameters(GLShader &shader, const std::vector<std::string> &prefixes) {
    for (const SceneParameter &parameter : SCENE_PARAMETERS) {
        for (const std::string &prefix : prefixes) {
            int index = shader.findParameter((prefix + parameter.name).c_str());
            if (index >= 0)
                shader.setParameterFloatArray(index, parameter.value.data(), parameter.size,
                                              int(parameter.value.size()) / parameter.size);
        }
    }
    for (const auto &[name, value] : SCENE_INTEGERS) {
        for (const std::string &prefix : prefixes) {
            int index = shader.findParameter((prefix + name).c_str());
            if (index >= 0)
                shader.setParameterInt(index, value.data(), int(value.size()));
        }
    }
    shader.flush();
}

class GLHlslTwins : public GLCoreLlvmpipe, public testing::WithParamInterface<TwinCase> {
protected:
    // The scene drawn by the program into a cleared target of its own; its bytes.
    // The targets the program writes: the deferred buffers three or four, others one.
    static int targetCount(const TwinCase &c) {
        if (std::string(c.fragment).find("mesh/deferred.frag") == std::string::npos)
            return 1;
        return hasDefine(c.defines, "HAS_DEFERRED_PARALLAX") ? 4 : 3;
    }

    // The scene drawn by the program into the cleared targets it writes, of their own; their
    // bytes one after the other.
    std::vector<float> draw(GLShader &shader, const std::vector<std::string> &prefixes) {
        const TwinCase &c = GetParam();
        const int count = targetCount(c);
        CorePassTarget target(SIZE, SIZE, GL_RGBA8);
        std::array<GLuint, 3> more = {};
        gl.glGenTextures(3, more.data());
        for (int i = 0; i < 3; i++) {
            GLExt::setTexture(0, GL_TEXTURE_2D, more[size_t(i)]);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT1 + i), GL_TEXTURE_2D,
                                      more[size_t(i)], 0);
        }
        GLExt::setTexture(0, GL_TEXTURE_2D, 0);
        const GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3};
        gl.glDrawBuffers(count, buffers);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        SceneTextures textures(c);
        GLExt::setProgram(shader.getProgramID());
        setSceneParameters(shader, prefixes);
        const std::vector<float> vertices = sceneVertices(c.layout);
        CoreVertexArray scene(vertices, NUM_ATTRIBUTES);
        GLExt::setViewport(0, 0, SIZE, SIZE);
        gl.glBindVertexArray(scene.array);
        gl.glDrawArraysInstanced(GL_TRIANGLES, 0, GLsizei(vertices.size() / (NUM_ATTRIBUTES * 4)),
                                 c.instances);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        std::vector<float> pictures;
        for (int i = 0; i < count; i++) {
            gl.glReadBuffer(buffers[i]);
            std::vector<float> picture = target.read(GL_UNSIGNED_BYTE);
            pictures.insert(pictures.end(), picture.begin(), picture.end());
        }
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glDeleteTextures(3, more.data());
        return pictures;
    }
};

// The programs by their original files.
constexpr const char *MESH = "core/shaders/mesh/mesh.vert";
constexpr const char *TERRAIN = "core/shaders/terrain/terrain.vert";
constexpr const char *GRASS = "core/shaders/grass/grass.vert";
constexpr const char *PARTICLES = "core/shaders/particles/particles.vert";
constexpr const char *BILLBOARDS = "core/shaders/billboards/billboards.vert";
constexpr const char *DECAL = "core/shaders/decal/decal.vert";
constexpr const char *SKY = "core/shaders/sky/sky.vert";
constexpr const char *SKY_COLOR = "core/shaders/sky/sky.frag";
constexpr const char *REFRACTION = "core/shaders/mesh/refraction.frag";
constexpr const char *WIREFRAME = "core/shaders/mesh/wireframe.frag";
constexpr const char *AUXILIARY = "core/shaders/mesh/auxiliary.frag";
constexpr const char *AMBIENT = "core/shaders/mesh/ambient.frag";
constexpr const char *LIGHT_SPOT = "core/shaders/mesh/light_spot.frag";
constexpr const char *LIGHT_PROB = "core/shaders/mesh/light_prob.frag";
constexpr const char *LIGHT_WORLD = "core/shaders/mesh/light_world.frag";
constexpr const char *LIGHT_PROJ = "core/shaders/mesh/light_proj.frag";
constexpr const char *LIGHT_OMNI = "core/shaders/mesh/light_omni.frag";
constexpr const char *SHADOW_CAST = "core/shaders/mesh/shadow.frag";
constexpr const char *DEFERRED = "core/shaders/mesh/deferred.frag";

struct TwinException {
    const char *fragment;
    const char *defines;
    const char *reason;
};

// The programs whose pictures are not compared, each crossed and linked all the same.
const TwinException TWIN_EXCEPTIONS[] = {
    {SHADOW_CAST, "", "it writes no colour: the shadow maps keep the depth the rasteriser writes"},
};

const TwinException *findException(const TwinCase &c) {
    for (const TwinException &exception : TWIN_EXCEPTIONS) {
        if (std::string(exception.fragment) == c.fragment && std::string(exception.defines) == c.defines)
            return &exception;
    }
    return nullptr;
}

// Every mesh switch the vertex stage reads, with the fragment programs that show its normals
// (refraction) and its coverage.
const TwinCase TWIN_CASES[] = {
    {MESH, REFRACTION, "", Layout::MESH, 1},
    {MESH, REFRACTION, "USE_INSTANCING", Layout::MESH, 2},
    {MESH, REFRACTION, "ANIMATION", Layout::MESH, 1},
    {MESH, REFRACTION, "SKINNED", Layout::SKINNED, 1},
    {MESH, REFRACTION, "SKINNED,USE_TRANSFORMING", Layout::MESH, 1},
    {MESH, REFRACTION, "SKINNED,USE_DUAL_QUATERNIONS", Layout::SKINNED, 1},
    {MESH, REFRACTION, "SKINNED,USE_INSTANCING,ANISOTROPY", Layout::SKINNED, 2},
    {MESH, WIREFRAME, "", Layout::MESH, 1},
    {MESH, AUXILIARY, "USE_INSTANCING", Layout::MESH, 2},
    {MESH, SHADOW_CAST, "", Layout::MESH, 1},
    // The deferred buffers, all four targets compared.
    {MESH, DEFERRED, "DIFFUSE", Layout::MESH, 1},
    {MESH, DEFERRED, "DIFFUSE,EMISSION,USE_NORMALIZATION", Layout::MESH, 1},
    {MESH, DEFERRED, "DIFFUSE,PARALLAX,USE_PARALLAX,HAS_DEFERRED_PARALLAX", Layout::MESH, 1},
    {MESH, DEFERRED, "DIFFUSE,HAS_DEFERRED_PARALLAX", Layout::MESH, 1},
    // The ambient pass under each of the surface's switches.
    {MESH, AMBIENT, "DIFFUSE", Layout::MESH, 1},
    {MESH, AMBIENT, "DIFFUSE,DETAIL,LIGHTMAP", Layout::MESH, 1},
    {MESH, AMBIENT, "LIGHTMAP,USE_DIRECTIONAL_LIGHTMAPS,FADE", Layout::MESH, 1},
    {MESH, AMBIENT, "DIFFUSE,USE_ENVIRONMENT,FRESNEL,USE_NORMALIZATION", Layout::MESH, 1},
    {MESH, AMBIENT, "DIFFUSE,REFLECTION,FRESNEL", Layout::MESH, 1},
    {MESH, AMBIENT, "DIFFUSE,OPAQUE,USE_ENVIRONMENT", Layout::MESH, 1},
    {MESH, AMBIENT, "OPAQUE,SHOW_OCCLUSION", Layout::MESH, 1},
    {MESH, AMBIENT, "DIFFUSE,PARALLAX,USE_PARALLAX,ANISOTROPY", Layout::MESH, 1},
    {MESH, AMBIENT, "DIFFUSE,ALPHA_FADE,USE_ALPHA_FADE", Layout::MESH, 1},
    // The light passes without shadows, under the lighting switches.
    {MESH, LIGHT_SPOT, "DIFFUSE", Layout::MESH, 1},
    {MESH, LIGHT_SPOT, "DIFFUSE,ANISOTROPY,USE_NORMALIZATION", Layout::MESH, 1},
    {MESH, LIGHT_SPOT, "PHONG_RIM,USE_PHONG_RIM,SHOW_LIGHTS", Layout::MESH, 1},
    {MESH, LIGHT_PROB, "DIFFUSE", Layout::MESH, 1},
    {MESH, LIGHT_PROB, "USE_NORMALIZATION,DETAIL", Layout::MESH, 1},
    // The other objects' vertex programs under the surface programs they draw with.
    {TERRAIN, AMBIENT, "DIFFUSE,LIGHTMAP", Layout::MESH, 1},
    {TERRAIN, LIGHT_PROB, "DIFFUSE,SURFACE_MESH", Layout::MESH, 1},
    {TERRAIN, AMBIENT, "DIFFUSE,DISTANT", Layout::MESH, 1},
    {GRASS, AMBIENT, "DIFFUSE,LIGHTMAP", Layout::GRASS, 1},
    {GRASS, LIGHT_SPOT, "DIFFUSE,ANIMATION", Layout::GRASS, 1},
    {PARTICLES, AMBIENT, "DIFFUSE,FADE", Layout::MESH, 1},
    {BILLBOARDS, LIGHT_PROB, "DIFFUSE", Layout::MESH, 1},
    {DECAL, LIGHT_SPOT, "DECAL,DIFFUSE", Layout::MESH, 1},
    {DECAL, LIGHT_SPOT, "DECAL,DIFFUSE,ANISOTROPY", Layout::MESH, 1},
    {SKY, SKY_COLOR, "", Layout::MESH, 1},
    // The single lights, with and without their shadows.
    {MESH, LIGHT_WORLD, "DIFFUSE", Layout::MESH, 1},
    {MESH, LIGHT_WORLD, "DIFFUSE,SHADOW", Layout::MESH, 1},
    {MESH, LIGHT_WORLD, "SHADOW,USE_SHADOW_KERNEL,SHOW_SPLITS", Layout::MESH, 1},
    {MESH, LIGHT_WORLD, "SHADOW,USE_SHADOW_KERNEL,SHOW_PENUMBRA", Layout::MESH, 1},
    {MESH, LIGHT_PROJ, "DIFFUSE", Layout::MESH, 1},
    {MESH, LIGHT_PROJ, "DIFFUSE,SHADOW,USE_SHADOW_KERNEL", Layout::MESH, 1},
    {MESH, LIGHT_OMNI, "DIFFUSE", Layout::MESH, 1},
    {MESH, LIGHT_OMNI, "DIFFUSE,SHADOW", Layout::MESH, 1},
    {MESH, LIGHT_OMNI, "SHADOW,USE_SHADOW_KERNEL,QUALITY_HIGH", Layout::MESH, 1},
};

TEST_P(GLHlslTwins, TheCrossedTwinDrawsTheOriginalsPicture) {
    const TwinCase &c = GetParam();
    makeGL();
    log.clear();
    GLShader original(c.vertex, c.fragment, c.defines);
    ASSERT_NE(original.getProgramID(), 0u);
    ToolFolder folder;
    std::string vertex = crossStage(folder, c.vertex, c.defines, VERTEX_TOOLS);
    std::string fragment = crossStage(folder, c.fragment, c.defines, FRAGMENT_TOOLS);
    ASSERT_FALSE(vertex.empty() || fragment.empty());
    GLShader crossed(vertex.c_str(), fragment.c_str(), nullptr);
    ASSERT_NE(crossed.getProgramID(), 0u) << vertex << "\n" << fragment;
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    if (const TwinException *exception = findException(c)) {
        std::cout << c.fragment << ": picture not compared, " << exception->reason << "\n";
        return;
    }

    std::vector<float> theirs = draw(original, {""});
    std::vector<float> ours = draw(crossed, {"_GlobalVERTEX.", "_GlobalFRAGMENT."});
    ASSERT_EQ(ours.size(), theirs.size());
    int close = 0, covered = 0;
    for (size_t pixel = 0; pixel < ours.size(); pixel += 4) {
        float difference = 0.0f, value = 0.0f;
        for (size_t channel = pixel; channel < pixel + 4; channel++) {
            difference = std::max(difference, std::fabs(ours[channel] - theirs[channel]));
            value = std::max(value, theirs[channel]);
        }
        close += difference <= 2.0f;
        covered += value > 0.0f;
    }
    EXPECT_GE(close, int(std::ceil(0.995 * double(ours.size() / 4))));
    EXPECT_GE(covered, SIZE * SIZE / 16);
}

INSTANTIATE_TEST_SUITE_P(Programs, GLHlslTwins, testing::ValuesIn(TWIN_CASES),
                         [](const testing::TestParamInfo<TwinCase> &info) {
                             return std::to_string(info.index);
                         });

} // namespace
