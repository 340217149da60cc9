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
 * "_GlobalVERTEX.NAME" and "_GlobalFRAGMENT.NAME", but the transform and instance rows, which
 * are those of the blocks "transform_rows" and "instance_rows".
 */

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/resources/Shader.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/render/gl/GLCoreLlvmpipe.h"
#include "tests/render/gl/GLCorePairCover.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ranges>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int SIZE = 64;
constexpr int NUM_ATTRIBUTES = 6;
constexpr int GRID = 12;

// How the scene's vertices are laid out for the program's vertex stage; SCREEN is the post
// passes' triangle over the whole target, CAMERA the patch already in camera space, POINTS
// the bokeh's points, one a block of two by two texels, without vertex data.
enum class Layout { MESH, SKINNED, GRASS, SCREEN, CAMERA, POINTS };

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
// Before a geometry stage the vertex stage's outputs are the primitive's inputs.
const StageTools PRIMITIVE_TOOLS = {"VERTEX", "vert", "s_attribute_", "s_primitive_", 8};
const StageTools GEOMETRY_TOOLS = {"GEOMETRY", "geom", "s_primitive_", "s_texcoord_", 8};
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
 * buffer of its own. A texture whose size is asked for comes with a sampler of its own
 * ("SPIRV_Cross_DummySampler"); where the texture is also read through its slot's sampler, that
 * one stands for both (a comparison sampler answers size queries too).
 */
std::string engineForm(std::string text, const StageTools &tools) {
    text = std::regex_replace(text, std::regex("#(version|extension)"), "##$1");
    text = std::regex_replace(text, std::regex("\\b_Global\\b"), std::string("_Global") + tools.define);
    const std::regex sampled("SPIRV_Cross_Combined(s_texture_[0-9]+)s_sampler_[0-9]+");
    std::set<std::string> read;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), sampled);
         match != std::sregex_iterator(); ++match)
        read.insert((*match)[1]);
    const std::regex queried("uniform .*SPIRV_Cross_Combined(s_texture_[0-9]+)SPIRV_Cross_DummySampler;");
    std::istringstream lines(text);
    std::string kept, line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, queried) || !read.contains(match[1]))
            kept += line + "\n";
    }
    return std::regex_replace(
        kept, std::regex("SPIRV_Cross_Combined(s_texture_[0-9]+)(s_sampler_[0-9]+|SPIRV_Cross_DummySampler)"),
        "$1");
}

bool hasDefine(const std::string &defines, const std::string &word);

/* The Direct3D 9 forms (DIRECT3D9 among the defines) are shader model 2/3 texts: none of the
 * texture and sampler objects of shader model 4/5 or their methods, no constant buffers, no
 * integer vertex or instance numbers. glslang reads them with its shader model 2/3 syntax.
 */
const std::regex SHADER_MODEL_4_ONLY(R"(\b(Texture[A-Za-z0-9]*|Sampler[A-Za-z]*State|cbuffer|uint[1-4]?|SV_InstanceID|SV_VertexID)\b|\.(Sample[A-Za-z]*|Load|GetDimensions|Gather[A-Za-z]*)\s*\()");

std::vector<std::string> glslangArguments(const std::string &stage, const std::string &spirv,
                                          const std::string &hlsl, bool direct3d9) {
    std::vector<std::string> args = {"glslangValidator", "-D", "-S", stage, "-e", "main", "-V",
                                     "--auto-map-locations", "--auto-map-bindings", "-o", spirv, hlsl};
    if (direct3d9)
        args.insert(args.begin() + 2, "--hlsl-dx9-compatible");
    return args;
}

// Direct3D 9 gives a fragment the window position of its pixel's corner, half a pixel before
// the centre that OpenGL gives: the crossed Direct3D 9 form reads it so.
std::string direct3D9Pixels(const std::string &text) {
    return std::regex_replace(text, std::regex("\\bgl_FragCoord\\b"),
                              "(gl_FragCoord - vec4(0.5, 0.5, 0.0, 0.0))");
}

// The defines with the stage's word appended, as the engine loads a stage.
std::string withStage(const std::string &defines, const char *stage) {
    return defines + (defines.empty() ? "" : ",") + stage;
}

// A preprocessed stage through glslang and spirv-cross; "" on failure.
std::string crossText(const ToolFolder &folder, const std::string &text, const StageTools &tools,
                      const std::string &label, bool direct3d9) {
    std::string hlsl = folder.file(std::string(tools.glslang) + ".hlsl");
    std::string spirv = folder.file(std::string(tools.glslang) + ".spv");
    std::ofstream(hlsl) << text;
    ProcessResult compiled = runProgram(glslangArguments(tools.glslang, spirv, hlsl, direct3d9),
                                        {.errors_too = true});
    EXPECT_EQ(compiled.status, 0) << label << "\n" << compiled.output;
    if (compiled.status != 0)
        return "";
    std::vector<std::string> cross = {"spirv-cross", spirv, "--version", "150",
                                      "--no-420pack-extension"};
    std::vector<std::string> names = renames(tools);
    cross.insert(cross.end(), names.begin(), names.end());
    ProcessResult crossed = runProgram(cross);
    EXPECT_EQ(crossed.status, 0) << label << "\n" << crossed.output;
    if (crossed.status != 0)
        return "";
    std::string form = engineForm(crossed.output, tools);
    return direct3d9 && &tools == &FRAGMENT_TOOLS ? direct3D9Pixels(form) : form;
}

// The twin's stage through the engine's preprocessor, glslang and spirv-cross; "" on failure.
// A text crossed once for the same interface is not crossed again: rows share many stages.
std::string crossStage(const ToolFolder &folder, const std::string &original, const std::string &defines,
                       const StageTools &tools) {
    static std::map<std::string, std::string> crossed_texts;
    const std::string list = withStage(defines, tools.define);
    char *text = Shader::load(twinName(original).c_str(), list.c_str());
    EXPECT_NE(text, nullptr) << twinName(original);
    if (text == nullptr)
        return "";
    const std::string preprocessed = text;
    delete[] text;
    const bool direct3d9 = hasDefine(defines, "DIRECT3D9");
    std::smatch newer;
    EXPECT_FALSE(direct3d9 && std::regex_search(preprocessed, newer, SHADER_MODEL_4_ONLY))
        << twinName(original) << " " << list << ": " << newer.str() << " in the Direct3D 9 form";
    const std::string key = std::string(tools.inputs) + tools.outputs + tools.glslang +
                            (direct3d9 ? " 9" : "") + "\n" + preprocessed;
    if (auto found = crossed_texts.find(key); found != crossed_texts.end())
        return found->second;
    std::string crossed =
        crossText(folder, preprocessed, tools, twinName(original) + " " + list, direct3d9);
    if (!crossed.empty())
        crossed_texts.emplace(key, crossed);
    return crossed;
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

// The patch 3 units in front of the camera, as the volumes write their polygons: the point with
// a fade, the slice's texture coordinates (or a glow's point), and a glow's intensity and radius.
Attributes cameraAttributes(float u, float v) {
    std::array<float, 4> point = patchPoint(u, v);
    return {{{point[0], point[1], point[2] - 3.0f, 0.9f}, {u, v, 0.3f + 0.4f * u, 0.5f}, {1.2f, 6.0f, 0, 0}, {}, {}, {}}};
}

Attributes surfaceAttributes(float u, float v, Layout layout) {
    if (layout == Layout::CAMERA)
        return cameraAttributes(u, v);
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

// Texture coordinates 0 to 2 over the triangle put 0 to 1 over the target inside it, the
// positions already in clip space.
std::vector<float> screenVertices() {
    std::vector<float> vertices;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}})
        appendVertex(vertices, {{{x * 2.0f - 1.0f, y * 2.0f - 1.0f, 0.0f, 1.0f}, {x, y, 0.0f, 0.0f}, {}, {}, {}, {}}});
    return vertices;
}

std::vector<float> sceneVertices(Layout layout) {
    if (layout == Layout::SCREEN)
        return screenVertices();
    // The bokeh's points along a row of the 8 texels' image; the rows are instances.
    if (layout == Layout::POINTS)
        return std::vector<float>(size_t(4 * NUM_ATTRIBUTES * 4), 0.0f);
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
    // Towards the deferred normals of the pattern (all near -y) as well as the patch's.
    {"s_light_direction", 3, {0.3f, -0.5f, 0.8f}},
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
    // The post passes: exposures, blur and motion ranges, HDR streaks, occlusion and scattering.
    {"small_exposure", 4, {0.5f, 0.4f, 0.3f, 0.2f}},
    {"medium_exposure", 4, {0.3f, 0.35f, 0.4f, 0.3f}},
    {"large_exposure", 4, {0.2f, 0.25f, 0.2f, 0.4f}},
    {"projection", 4, {1.732f, 1.732f, 0.1f, -0.05f}},
    {"old_imodelview_x", 4, {0.99f, 0.1f, 0, 0.05f}},
    {"old_imodelview_y", 4, {-0.1f, 0.99f, 0, 0.02f}},
    {"old_imodelview_z", 4, {0, 0, 1, 0.01f}},
    {"modelviewprojection_x", 4, {0.87f, 0, -0.3f, 0.5f}},
    {"modelviewprojection_y", 4, {0, 0.87f, -0.3f, 0.5f}},
    {"modelviewprojection_w", 4, {0, 0, -1, 0.2f}},
    {"motion_blur_scale", 4, {0.5f, 0.1f, 0, 0}},
    {"far_blur_range", 4, {0.3f, 2.0f, 1.5f, 0.8f}},
    {"near_blur_range", 4, {0.6f, 3.0f, 1.0f, 0.7f}},
    {"blur_range", 4, {0.5f, 2.0f, 1.3f, 0}},
    {"blur_radius", 4, {3.0f, 0, 0, 0}},
    {"color", 4, {0.9f, 0.8f, 0.7f, 1.0f}},
    {"threshold", 4, {0.2f, 0.15f, 0.1f, 0.05f}},
    {"bright_exposure", 4, {1.2f, 1.1f, 1.0f, 1.0f}},
    {"direction", 4, {0.03f, 0.02f, 1.5f, 0}},
    {"texcoord", 4, {0.6f, 0.7f, 0.8f, 0}},
    {"attenuation", 4, {0.93f, 0, 0, 0}},
    {"radius", 4, {0.6f, 0, 0, 0}},
    {"dispersion", 4, {0.8f, 1.0f, 1.2f, 0}},
    {"length", 4, {0.4f, 0, 0, 0}},
    {"exposure", 4, {1.3f, 0, 0, 0}},
    {"interpolation", 4, {0.3f, 0, 0, 0}},
    {"min_luminance", 4, {0.1f, 0, 0, 0}},
    {"max_luminance", 4, {3.0f, 0, 0, 0}},
    {"parameters", 4, {0.05f, 0.2f, 1.0f, 4.0f}},
    {"ambient_emitter", 4, {1.0f, 0, 0, 0}},
    {"ambient_receiver", 4, {0.9f, 0, 0, 0}},
    {"ambient_scale", 4, {1.5f, 0, 0, 0}},
    {"ambient_power", 4, {1.2f, 0, 0, 0}},
    {"light_emitter", 4, {1.0f, 0.9f, 0.8f, 1.0f}},
    {"light_receiver", 4, {0.9f, 0.9f, 1.0f, 1.0f}},
    {"light_scale", 4, {1.5f, 1.4f, 1.3f, 1.0f}},
    {"light_power", 4, {1.1f, 1.1f, 1.1f, 1.0f}},
    {"power", 4, {0.8f, 0, 0, 0}},
    {"sun_color", 4, {1.0f, 0.9f, 0.7f, 1.0f}},
    {"sun_angle", 4, {50.0f, 2.0f, 0, 0}},
    {"up_direction", 4, {0, 1, 0, 0}},
    {"light_direction", 4, {0.3f, 0.5f, -0.8f, 0}},
    {"height_falloff", 4, {0.5f, 1.2f, 0.3f, 0}},
    {"greenstein", 4, {0.36f, 1.64f, 1.6f, 0}},
    {"ray_beta", 4, {0.5f, 1.0f, 2.0f, 0}},
    {"mie_beta", 4, {0.4f, 0.4f, 0.4f, 0}},
    {"ray_dash", 4, {0.3f, 0.6f, 1.2f, 0}},
    {"mie_dash", 4, {0.2f, 0.2f, 0.2f, 0}},
    // Two light probes of radius 3 and 2 (their axes over the square roots of the radii in the
    // coefficients' fourth components) among the deferred points.
    {"s_light_prob_parameters", 4,
     {0, 0, -2.5f, 9, 1, 1, 1, 0,
      0.6f, 0.5f, 0.4f, 0.577f, 0.1f, 0.2f, 0, 0, 0, 0.1f, 0.2f, 0, 0.2f, 0, 0.1f, 0,
      0.05f, 0.1f, 0, 0.577f, 0, 0.05f, 0.1f, 0, 0.1f, 0, 0.05f, 0,
      0.02f, 0.03f, 0.01f, 0, 0.01f, 0.02f, 0.03f, 0.577f,
      1.0f, 0.5f, -1.5f, 4, 1, 1, 1, 0,
      0.3f, 0.6f, 0.2f, 0.707f, 0.1f, 0, 0.2f, 0, 0.2f, 0.1f, 0, 0, 0, 0.2f, 0.1f, 0,
      0.1f, 0.05f, 0, 0.707f, 0.05f, 0, 0.1f, 0, 0, 0.1f, 0.05f, 0,
      0.03f, 0.01f, 0.02f, 0, 0.02f, 0.01f, 0, 0.707f}},
    {"s_light_prob_bounds", 2, {-6.0f, 0}},
    {"fresnel", 4, {0.2f, 0.8f, 3.0f, 0}},
    {"distance", 4, {4.0f, 0, 0, 0}},
    {"diffuse_scale", 4, {1.2f, 0, 0, 0}},
    {"specular_scale", 4, {0.8f, 0, 0, 0}},
    // Fog volumes: a box through the patch, an ellipsoid round it, their colour.
    {"volume_color", 4, {0.6f, 0.7f, 0.9f, 1.5f}},
    {"s_volume_fade", 1, {0.8f}},
    {"s_volume_texcoord", 16, {0.4f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0.4f, 0, 0.5f, 0.5f, 1.7f, 1}},
    {"s_volume_radius", 3, {0.9f, 0.8f, 1.0f}},
    {"s_volume_icamera_position", 4, {0.2f, -0.3f, 3.5f, 1}},
    {"s_volume_intersection", 4, {1.2f, 1.5f, 1.0f, -1.0f}},
    // Water: its plane below the camera, a projector whose rays run down the view, four waves.
    {"water_color", 4, {0.1f, 0.3f, 0.4f, 0.6f}},
    {"water_fog_color", 4, {0.1f, 0.2f, 0.3f, 0.7f}},
    {"s_water_normal", 3, {0, 0.3f, 0.95f}},
    {"s_water_tangent", 3, {1, 0, 0}},
    {"s_water_binormal", 3, {0, 0.95f, -0.3f}},
    {"s_water_plane", 4, {0, 0.3f, 1, 2.8f}},
    {"s_water_projection", 16, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, -1, -1, -2, 1}},
    {"s_water_waves", 4, {0.8f, 0.6f, 2.0f, 0.05f, 0.3f, -0.9f, 3.0f, 0.03f, -0.7f, 0.7f, 1.5f, 0.04f,
                          1, 0, 4, 0.02f}},
    {"s_water_time", 1, {0.7f}},
};

// The post passes' projection: the identity, which the screen triangle's original does not
// read; the Direct3D back ends give it mirrored where the input counts rows from the top.
const std::vector<float> SCREEN_PROJECTION = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const std::vector<float> MIRRORED_PROJECTION = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The whole-number parameters: one box spacer of two.
const std::vector<std::pair<const char *, std::vector<int>>> SCENE_INTEGERS = {
    {"s_spacer_num_spacers", {1, 2}},
    {"s_light_prob_num_parameters", {22}},
};

/* The textures on units 0 to 15, 8 x 8 texels of a pattern of the unit, filtered and repeated,
 * each unit of the kind the program reads there (a unit holds one texture in the engine's
 * cache): 2D, but the reflection and the omni lights' cubes and under LUT the colour table's
 * volume on 11. The deferred buffers (1 and 2, a terrain's 11 and 12) and the alpha-fade noise
 * (6) are read at the pixel, whose rows Direct3D counts from the top: their rows are alike, so
 * that the crossed program, run by OpenGL, reads what the original reads. Under SHADOW the
 * light's shadow map takes its unit (LIGHT_UNITS): depths compared less-or-equal, the omni
 * light's a cube (an array of its six faces under QUALITY_HIGH).
 */
constexpr int TEXTURE_SIZE = 8;
constexpr int NUM_UNITS = 16;

std::vector<unsigned char> texels(int unit, int face) {
    const bool rows_alike = unit == 1 || unit == 2 || unit == 6 || unit == 11 || unit == 12;
    // Unit 0's first two columns are white: a depth of 1 there, the sky of the post passes.
    const int white_columns = unit == 0 ? 2 : 0;
    std::vector<unsigned char> bytes;
    for (int y = 0; y < TEXTURE_SIZE; y++) {
        for (int x = 0; x < TEXTURE_SIZE; x++) {
            int row = rows_alike ? 0 : y;
            if (x < white_columns) {
                bytes.insert(bytes.end(), 4, 255);
                continue;
            }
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

// Where a program's light keeps its shadow map and its cubes: the surfaces' light passes have
// the map on 3, the lights over the deferred buffers further up.
struct LightUnits {
    const char *fragment; // the end of the original's name
    int shadow;
    std::array<int, 2> cubes; // -1: none
    bool omni;                // the map a cube, or the array of its faces under QUALITY_HIGH
};

const LightUnits LIGHT_UNITS[] = {
    {"mesh/light_omni.frag", 3, {1, 2}, true},
    {"lights/omni.frag", 5, {3, 4}, true},
    {"lights/proj.frag", 5, {-1, -1}, false},
    {"lights/world.frag", 4, {-1, -1}, false},
};

// A terrain's own textures take units 0 to 10: its light's follow from 13.
constexpr int TERRAIN_LIGHT_SHIFT = 12;

LightUnits lightUnits(const TwinCase &c) {
    for (LightUnits units : LIGHT_UNITS) {
        if (!std::string(c.fragment).ends_with(units.fragment))
            continue;
        if (hasDefine(c.defines, "TERRAIN") && std::string(units.fragment).starts_with("mesh/")) {
            units.shadow += TERRAIN_LIGHT_SHIFT;
            for (int &cube : units.cubes)
                cube += cube >= 0 ? TERRAIN_LIGHT_SHIFT : 0;
        }
        return units;
    }
    // The reflection cube on 3.
    return {"", 3, {3, -1}, false};
}

UnitKind unitKind(const TwinCase &c, int unit) {
    if (unit == 11 && hasDefine(c.defines, "LUT"))
        return {GL_TEXTURE_3D, false};
    const LightUnits units = lightUnits(c);
    if (unit == units.shadow && hasDefine(c.defines, "SHADOW")) {
        if (!units.omni)
            return {GL_TEXTURE_2D, true};
        return {hasDefine(c.defines, "QUALITY_HIGH") ? GLenum(GL_TEXTURE_2D_ARRAY)
                                                     : GLenum(GL_TEXTURE_CUBE_MAP),
                true};
    }
    if (unit == units.cubes[0] || unit == units.cubes[1])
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
        } else if (target == GL_TEXTURE_3D) {
            std::vector<unsigned char> bytes;
            for (int layer = 0; layer < TEXTURE_SIZE; layer++) {
                std::vector<unsigned char> slice = texels(unit, layer);
                bytes.insert(bytes.end(), slice.begin(), slice.end());
            }
            gl.glTexImage3D(target, 0, GL_RGBA8, TEXTURE_SIZE, TEXTURE_SIZE, TEXTURE_SIZE, 0, GL_RGBA,
                            GL_UNSIGNED_BYTE, bytes.data());
            gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_REPEAT);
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

// Each parameter under each of the prefixes its program may know it by; the post passes' own
// projection in place of the scene's.
void setSceneParameters(GLShader &shader, const std::vector<std::string> &prefixes, Layout layout,
                        const std::vector<float> &screen_projection) {
    std::vector<SceneParameter> parameters = SCENE_PARAMETERS;
    if (layout == Layout::SCREEN)
        parameters.push_back({"s_projection", 16, screen_projection});
    // The bokeh's blur up to four texels of the image, so that sprites reach beyond a pixel,
    // and their light bright enough that a few per cent of it are more than the tolerance.
    if (layout == Layout::POINTS) {
        parameters.push_back({"far_blur_range", 4, {0.0f, 4.0f, 1.0f, 4.0f}});
        parameters.push_back({"color", 4, {20.0f, 16.0f, 12.0f, 1.0f}});
    }
    for (const SceneParameter &parameter : parameters) {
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
constexpr const char *SCREEN_VERTEX = "core/shaders/screen.vert";
constexpr const char *POST_COPY = "core/shaders/post/copy.frag";
constexpr const char *POST_FADE = "core/shaders/post/fade.frag";
constexpr const char *POST_BLUR = "core/shaders/post/blur.frag";
constexpr const char *POST_BLOOM = "core/shaders/post/bloom.frag";
constexpr const char *POST_DEFERRED = "core/shaders/post/deferred.frag";
constexpr const char *POST_GLOW = "core/shaders/post/glow.frag";
constexpr const char *POST_REFRACTION = "core/shaders/post/refraction.frag";
constexpr const char *POST_OCCLUSION = "core/shaders/post/occlusion.frag";
constexpr const char *POST_SCATTERING = "core/shaders/post/scattering.frag";
constexpr const char *POST_VOLUMETRIC = "core/shaders/post/volumetric.frag";
constexpr const char *POST_DOF = "core/shaders/post/dof.frag";
constexpr const char *POST_HDR = "core/shaders/post/hdr.frag";
constexpr const char *BOKEH_POINTS = "core/shaders/post/hdr_bokeh.vert";
constexpr const char *BOKEH_DISC = "core/shaders/post/hdr_bokeh.frag";
constexpr const char *POST_LUMINANCE = "core/shaders/post/luminance.frag";
constexpr const char *POST_COMPOSITE = "core/shaders/post/composite.frag";
constexpr const char *LIGHTS_SPOT = "core/shaders/lights/spot.frag";
constexpr const char *LIGHTS_WORLD = "core/shaders/lights/world.frag";
constexpr const char *LIGHTS_PROJ = "core/shaders/lights/proj.frag";
constexpr const char *LIGHTS_OMNI = "core/shaders/lights/omni.frag";
constexpr const char *LIGHTS_PROB_TILE = "core/shaders/lights/prob.vert";
constexpr const char *LIGHTS_PROB = "core/shaders/lights/prob.frag";
constexpr const char *QUERY_BOX = "core/shaders/query/query.vert";
constexpr const char *QUERY_SHOWN = "core/shaders/query/ambient.frag";
constexpr const char *QUERY_COUNTED = "core/shaders/query/deferred.frag";
constexpr const char *WATER_PLANE = "core/shaders/water/water.vert";
constexpr const char *WATER_MESH = "core/shaders/water/water_mesh.vert";
constexpr const char *WATER = "core/shaders/water/water.frag";
constexpr const char *VOLUME_BOX = "core/shaders/volume/box.vert";
constexpr const char *VOLUME_BOX_FOG = "core/shaders/volume/box.frag";
constexpr const char *VOLUME_SPHERE = "core/shaders/volume/sphere.vert";
constexpr const char *VOLUME_SPHERE_FOG = "core/shaders/volume/sphere.frag";
constexpr const char *VOLUME_OMNI = "core/shaders/volume/omni.vert";
constexpr const char *VOLUME_OMNI_GLOW = "core/shaders/volume/omni.frag";
constexpr const char *VOLUME_PROJ = "core/shaders/volume/proj.vert";
constexpr const char *VOLUME_PROJ_BEAM = "core/shaders/volume/proj.frag";

std::vector<std::string> defineWords(const std::string &defines) {
    std::vector<std::string> words;
    for (auto word : std::views::split(defines, ','))
        words.emplace_back(word.begin(), word.end());
    std::erase(words, "");
    return words;
}

// The row's defines as OpenGL gives them to the original: without the Direct3D back ends' own
// words, under which the original's file gives its twin.
std::string openGLDefines(const std::string &defines) {
    std::string list;
    for (const std::string &word : defineWords(defines)) {
        if (word != "DIRECT3D9" && word != "DIRECT3D11")
            list += (list.empty() ? "" : ",") + word;
    }
    return list;
}

struct TwinException {
    const char *fragment; // "" for any
    const char *defines;  // the words a row has, "" for any
    const char *reason;
};

// The programs whose pictures are not compared, each crossed and linked all the same.
const TwinException TWIN_EXCEPTIONS[] = {
    {SHADOW_CAST, "", "it writes no colour: the shadow maps keep the depth the rasteriser writes"},
    {"", "MULTISAMPLE_2", "the deferred buffers are multisampled; the scene's units hold single-sample textures"},
    {"", "MULTISAMPLE_4", "the same"},
    {"", "MULTISAMPLE_8", "the same"},
    {"", "MULTISAMPLE_16", "the same"},
    {QUERY_COUNTED, "", "it writes black: the query counts the samples that pass the depth test"},
};

// The first entry of the list that the row falls under, null for none.
const TwinException *findEntry(std::span<const TwinException> list, const TwinCase &c) {
    for (const TwinException &exception : list) {
        const std::string fragment = exception.fragment;
        if ((fragment.empty() || fragment == c.fragment) &&
            std::ranges::all_of(defineWords(exception.defines),
                                [&](const std::string &word) { return hasDefine(c.defines, word); }))
            return &exception;
    }
    return nullptr;
}

const TwinException *findException(const TwinCase &c) {
    return findEntry(TWIN_EXCEPTIONS, c);
}

/* The instance numbers of a Direct3D 9 form as the Direct3D 9 meshes give them: a float for each
 * instance on a stream of its own, the crossed program's last input. Nothing for the other rows
 * and for the originals.
 */
class Direct3D9InstanceStream {
public:
    Direct3D9InstanceStream(GLuint program, const TwinCase &c, bool crossed) {
        if (!crossed || !hasDefine(c.defines, "DIRECT3D9") || !hasDefine(c.defines, "USE_INSTANCING"))
            return;
        for (int n = 15; n >= 0 && location < 0; n--)
            location = gl.glGetAttribLocation(program, ("s_attribute_" + std::to_string(n)).c_str());
        EXPECT_GE(location, 0);
        if (location < 0)
            return;
        std::vector<float> numbers(size_t(c.instances));
        std::iota(numbers.begin(), numbers.end(), 0.0f);
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(numbers.size() * sizeof(float)), numbers.data(),
                        GL_STATIC_DRAW);
        gl.glEnableVertexAttribArray(GLuint(location));
        gl.glVertexAttribPointer(GLuint(location), 1, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl.glVertexAttribDivisor(GLuint(location), 1);
    }
    ~Direct3D9InstanceStream() {
        if (buffer == 0)
            return;
        gl.glVertexAttribDivisor(GLuint(location), 0);
        gl.glDeleteBuffers(1, &buffer);
    }
    Direct3D9InstanceStream(const Direct3D9InstanceStream &) = delete;
    Direct3D9InstanceStream &operator=(const Direct3D9InstanceStream &) = delete;

private:
    GLint location = -1;
    GLuint buffer = 0;
};

// The crossed program's names of the parameters: spirv-cross puts an underscore before those
// GLSL keeps for itself ("length"). The transform and instance rows are the members of
// constant buffers of their own, whose blocks keep the buffers' names.
const std::vector<std::string> CROSSED_PREFIXES = {"_GlobalVERTEX.", "_GlobalFRAGMENT.",
                                                   "_GlobalFRAGMENT._", "transform_rows.",
                                                   "instance_rows."};

// The original's geometry stage: the vertex stage's name with ".geom", where that file is; ""
// for none.
std::string geometryOf(const TwinCase &c) {
    std::string name = c.vertex;
    name.replace(name.size() - std::string(".vert").size(), std::string::npos, ".geom");
    return std::filesystem::exists(name) ? name : "";
}

// Whether the program writes a second colour for dual-source blending.
bool dualSource(const TwinCase &c) {
    return hasDefine(c.defines, "USE_ARB_BLEND_FUNC_EXTENDED");
}

/* The crossed fragment stage's second output as OpenGL takes a second colour for dual-source
 * blending: the second input of the first target's blend, where Direct3D takes the second
 * target's output.
 */
std::string dualSourceForm(const std::string &text) {
    std::string form = std::regex_replace(
        text, std::regex("##version 150\n"),
        "##version 150\n##extension GL_ARB_blend_func_extended : enable\n"
        "##extension GL_ARB_explicit_attrib_location : require\n");
    form = std::regex_replace(form, std::regex("\nout vec4 s_frag_data_1;"),
                              "\nlayout(location = 0, index = 1) out vec4 s_frag_data_1;");
    EXPECT_NE(form.find("index = 1"), std::string::npos) << text;
    return form;
}

// A program of the stages' files or texts, the geometry stage's "" for none, each loaded under
// the defines and its stage's word as the engine loads a record, then linked.
std::unique_ptr<GLShader> linkProgram(const std::string &vertex, const std::string &geometry,
                                      const std::string &fragment, const std::string &defines) {
    auto shader = std::make_unique<GLShader>();
    shader->loadVertex(vertex.c_str(), withStage(defines, "VERTEX").c_str());
    if (!geometry.empty())
        shader->loadGeometry(geometry.c_str(), withStage(defines, "GEOMETRY").c_str());
    shader->loadFragment(fragment.c_str(), withStage(defines, "FRAGMENT").c_str());
    shader->compile();
    return shader;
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
    static std::vector<float> draw(const TwinCase &c, GLShader &shader, const std::vector<std::string> &prefixes,
                                   const std::vector<float> &screen_projection = SCREEN_PROJECTION) {
        const int count = targetCount(c);
        // The post passes keep values outside 0 to 1 (logarithms, high dynamic range): theirs
        // are read as floats, in the same steps of 1 / 255.
        const bool screen = c.layout == Layout::SCREEN || c.layout == Layout::POINTS;
        CorePassTarget target(SIZE, SIZE, screen ? GL_RGBA32F : GL_RGBA8);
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
        // A second output weighs what the target holds, as the engine blends it.
        const bool dual = dualSource(c);
        gl.glClearColor(dual ? 0.6f : 0.0f, dual ? 0.4f : 0.0f, dual ? 0.8f : 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        if (dual) {
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_ONE, GL_SRC1_COLOR);
        }
        SceneTextures textures(c);
        GLExt::setProgram(shader.getProgramID());
        setSceneParameters(shader, prefixes, c.layout, screen_projection);
        const std::vector<float> vertices = sceneVertices(c.layout);
        CoreVertexArray scene(vertices, NUM_ATTRIBUTES);
        Direct3D9InstanceStream instances(shader.getProgramID(), c, prefixes == CROSSED_PREFIXES);
        GLExt::setViewport(0, 0, SIZE, SIZE);
        gl.glBindVertexArray(scene.array);
        gl.glDrawArraysInstanced(c.layout == Layout::POINTS ? GL_POINTS : GL_TRIANGLES, 0,
                                 GLsizei(vertices.size() / (NUM_ATTRIBUTES * 4)), c.instances);
        gl.glDisable(GL_BLEND);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        std::vector<float> pictures;
        for (int i = 0; i < count; i++) {
            gl.glReadBuffer(buffers[i]);
            std::vector<float> picture = target.read(screen ? GL_FLOAT : GL_UNSIGNED_BYTE);
            if (screen)
                std::ranges::for_each(picture, [](float &value) { value *= 255.0f; });
            pictures.insert(pictures.end(), picture.begin(), picture.end());
        }
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glDeleteTextures(3, more.data());
        return pictures;
    }

    // The twin's stages crossed and linked, nothing logged; null on failure.
    std::unique_ptr<GLShader> crossedTwin(const TwinCase &c) {
        ToolFolder folder;
        const std::string geometry = geometryOf(c);
        std::string vertex = crossStage(folder, c.vertex, c.defines, geometry.empty() ? VERTEX_TOOLS : PRIMITIVE_TOOLS);
        std::string primitive = geometry.empty() ? "" : crossStage(folder, geometry, c.defines, GEOMETRY_TOOLS);
        std::string fragment = crossStage(folder, c.fragment, c.defines, FRAGMENT_TOOLS);
        if (vertex.empty() || fragment.empty() || primitive.empty() != geometry.empty())
            return nullptr;
        if (dualSource(c))
            fragment = dualSourceForm(fragment);
        std::unique_ptr<GLShader> crossed = linkProgram(vertex, primitive, fragment, "");
        EXPECT_NE(crossed->getProgramID(), 0u) << vertex << "\n" << primitive << "\n" << fragment;
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
        return crossed->getProgramID() != 0 ? std::move(crossed) : nullptr;
    }

    struct Pictures {
        std::vector<float> theirs, ours;
    };

    /* The original's picture and the crossed twin's; with "mirrored" the twin's under the
     * mirrored post projection, its winding turned as the engine turns it for such a pass.
     * None where a program fails (the failure recorded) or the picture is not compared.
     */
    std::optional<Pictures> drawBoth(const TwinCase &c, bool mirrored) {
        makeGL();
        log.clear();
        std::unique_ptr<GLShader> original = linkProgram(c.vertex, geometryOf(c), c.fragment, openGLDefines(c.defines));
        EXPECT_NE(original->getProgramID(), 0u);
        std::unique_ptr<GLShader> crossed = crossedTwin(c);
        if (original->getProgramID() == 0 || crossed == nullptr) {
            ADD_FAILURE() << "no program";
            return std::nullopt;
        }
        if (const TwinException *exception = findException(c)) {
            std::cout << c.fragment << ": picture not compared, " << exception->reason << "\n";
            return std::nullopt;
        }
        Pictures pictures;
        pictures.theirs = draw(c, *original, {""});
        gl.glFrontFace(mirrored ? GL_CW : GL_CCW);
        pictures.ours = draw(c, *crossed, CROSSED_PREFIXES, mirrored ? MIRRORED_PROJECTION : SCREEN_PROJECTION);
        gl.glFrontFace(GL_CCW);
        EXPECT_EQ(pictures.ours.size(), pictures.theirs.size());
        return pictures.ours.size() == pictures.theirs.size() ? std::optional(pictures) : std::nullopt;
    }

    /* The crossed twin's picture against the original's. The bokeh's twin puts its sprites
     * where Direct3D, whose textures count rows from the top, keeps the image's rows: drawn
     * by OpenGL its picture is the original's upside down.
     */
    void expectTheOriginalsPicture(const TwinCase &c) {
        std::optional<Pictures> pictures = drawBoth(c, false);
        if (!pictures)
            return;
        auto [close, covered] =
            c.layout == Layout::POINTS
                ? compare(pictures->ours, pictures->theirs, [](int row) { return SIZE - 1 - row; })
                : compare(pictures->ours, pictures->theirs, [](int row) { return row; });
        EXPECT_GE(close, int(std::ceil(0.995 * double(pictures->ours.size() / 4))));
        EXPECT_GE(covered, SIZE * SIZE / 16);
    }

    // How many pixels of ours are within 2 levels of theirs, row "row" of ours against row
    // "row_of(row)" of theirs, and how many of theirs are not black.
    static std::pair<int, int> compare(const std::vector<float> &ours, const std::vector<float> &theirs,
                                       int (*row_of)(int)) {
        int close = 0, covered = 0;
        for (size_t pixel = 0; pixel < ours.size(); pixel += 4) {
            const size_t row = pixel / (SIZE * 4), target = pixel / (SIZE * SIZE * 4);
            const size_t at = (target * SIZE + size_t(row_of(int(row % SIZE)))) * SIZE * 4 + pixel % (SIZE * 4);
            float difference = 0.0f, value = 0.0f;
            for (size_t channel = 0; channel < 4; channel++) {
                difference = std::max(difference, std::fabs(ours[pixel + channel] - theirs[at + channel]));
                value = std::max(value, std::fabs(theirs[at + channel]));
            }
            close += difference <= 2.0f;
            covered += value != 0.0f;
        }
        return {close, covered};
    }
};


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
    // The post passes over the screen triangle, under the defines their materials give.
    {SCREEN_VERTEX, POST_COPY, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_FADE, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_BLUR, "HORIZONTAL", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_BLUR, "VERTICAL", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_BLOOM, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_DEFERRED, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_GLOW, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_REFRACTION, "NO_DISPERSION", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_REFRACTION, "DISPERSION", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "SAMPLE", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "COLOR", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "AMBIENT", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "AMBIENT,QUALITY_MEDIUM", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "LIGHT,QUALITY_HIGH", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "HBLUR", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "VBLUR,SCREEN", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_SCATTERING, "NO_SUN,NO_INSCATTERING", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_SCATTERING, "SUN,INSCATTERING", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_SCATTERING, "NO_SUN,USE_ARB_BLEND_FUNC_EXTENDED", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_SCATTERING, "SUN,INSCATTERING,USE_ARB_BLEND_FUNC_EXTENDED", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_VOLUMETRIC, "SAMPLE", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_VOLUMETRIC, "SHADOW,QUALITY_HIGH", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_DOF, "SAMPLE", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_DOF, "HBLUR", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_DOF, "VBLUR", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_DOF, "HEXTRUDE", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_DOF, "VEXTRUDE", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_HDR, "SAMPLE,GLOW", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_HDR, "BRIGHT", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_HDR, "NORMALIZE,QUADRATIC", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_HDR, "CROSS", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_HDR, "SHAFT", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_HDR, "LENS,DISPERSION", Layout::SCREEN, 1},
    {BOKEH_POINTS, BOKEH_DISC, "", Layout::POINTS, 4},
    {SCREEN_VERTEX, POST_LUMINANCE, "AVERAGE,NO_QUADRATIC", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_LUMINANCE, "AVERAGE,QUADRATIC", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_LUMINANCE, "SCALE", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_LUMINANCE, "ADAPT,NO_QUADRATIC", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_LUMINANCE, "ADAPT,QUADRATIC", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_COMPOSITE, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_COMPOSITE, "AUXILIARY,REFRACTION,MOTION_BLUR_CAMERA,GLOW,DOF,HDR_BLOOM,LUT", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_COMPOSITE, "MOTION_BLUR_VELOCITY,HDR_LENS,USE_SRGB", Layout::SCREEN, 1},
    // The lights over the deferred buffers, with and without their shadows.
    {SCREEN_VERTEX, LIGHTS_SPOT, "", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_SPOT, "SHOW_LIGHTS", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_WORLD, "NO_SHADOW", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_WORLD, "SHADOW,USE_SHADOW_KERNEL,SHOW_SPLITS", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_PROJ, "NO_SHADOW", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_PROJ, "SHADOW,SHOW_PENUMBRA", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_OMNI, "NO_SHADOW", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_OMNI, "SHADOW", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_OMNI, "SHADOW,USE_SHADOW_KERNEL,QUALITY_HIGH", Layout::SCREEN, 1},
    {LIGHTS_PROB_TILE, LIGHTS_PROB, "NO_SPECULAR", Layout::SCREEN, 1},
    {LIGHTS_PROB_TILE, LIGHTS_PROB, "SPECULAR", Layout::SCREEN, 1},
    // The occlusion queries' box, over the whole target.
    {QUERY_BOX, QUERY_SHOWN, "", Layout::SCREEN, 1},
    {QUERY_BOX, QUERY_COUNTED, "", Layout::SCREEN, 1},
    // The sample's terrain, grass, billboards and particles in the passes their materials draw.
    {TERRAIN, DEFERRED, "SURFACE_MESH", Layout::MESH, 1},
    {TERRAIN, DEFERRED, "DISTANT", Layout::MESH, 1},
    {TERRAIN, AMBIENT, "OPAQUE,TERRAIN,SURFACE_MESH", Layout::MESH, 1},
    {TERRAIN, LIGHT_PROB, "DISTANT", Layout::MESH, 1},
    {TERRAIN, LIGHT_SPOT, "SURFACE_MESH", Layout::MESH, 1},
    {TERRAIN, LIGHT_SPOT, "DISTANT", Layout::MESH, 1},
    {TERRAIN, LIGHT_OMNI, "TERRAIN,SURFACE_MESH,SHADOW", Layout::MESH, 1},
    {TERRAIN, LIGHT_OMNI, "TERRAIN,DISTANT", Layout::MESH, 1},
    {TERRAIN, LIGHT_PROJ, "TERRAIN,SURFACE_MESH,SHADOW", Layout::MESH, 1},
    {TERRAIN, LIGHT_PROJ, "TERRAIN,DISTANT", Layout::MESH, 1},
    {TERRAIN, LIGHT_WORLD, "TERRAIN,SURFACE_MESH,SHADOW", Layout::MESH, 1},
    {TERRAIN, LIGHT_WORLD, "TERRAIN,DISTANT", Layout::MESH, 1},
    {TERRAIN, SHADOW_CAST, "SURFACE_MESH", Layout::MESH, 1},
    {TERRAIN, SHADOW_CAST, "DISTANT", Layout::MESH, 1},
    {GRASS, DEFERRED, "", Layout::GRASS, 1},
    {GRASS, AMBIENT, "OPAQUE", Layout::GRASS, 1},
    {GRASS, LIGHT_OMNI, "SHADOW", Layout::GRASS, 1},
    {GRASS, LIGHT_PROJ, "SHADOW", Layout::GRASS, 1},
    {GRASS, LIGHT_WORLD, "SHADOW", Layout::GRASS, 1},
    {GRASS, SHADOW_CAST, "", Layout::GRASS, 1},
    {BILLBOARDS, DEFERRED, "", Layout::MESH, 1},
    {BILLBOARDS, AMBIENT, "OPAQUE", Layout::MESH, 1},
    {BILLBOARDS, LIGHT_OMNI, "SHADOW", Layout::MESH, 1},
    {BILLBOARDS, LIGHT_PROJ, "SHADOW", Layout::MESH, 1},
    {BILLBOARDS, LIGHT_WORLD, "SHADOW", Layout::MESH, 1},
    {BILLBOARDS, SHADOW_CAST, "", Layout::MESH, 1},
    {GRASS, LIGHT_PROB, "", Layout::GRASS, 1},
    {BILLBOARDS, LIGHT_SPOT, "", Layout::MESH, 1},
    {PARTICLES, LIGHT_PROB, "FADE,DIFFUSE", Layout::MESH, 1},
    {PARTICLES, LIGHT_SPOT, "FADE,DIFFUSE", Layout::MESH, 1},
    {PARTICLES, LIGHT_OMNI, "FADE,DIFFUSE,SHADOW", Layout::MESH, 1},
    {PARTICLES, LIGHT_PROJ, "FADE,DIFFUSE,SHADOW", Layout::MESH, 1},
    {PARTICLES, LIGHT_WORLD, "FADE,DIFFUSE,SHADOW", Layout::MESH, 1},
    // The multisampled deferred buffers' reads, crossed and linked.
    {SCREEN_VERTEX, POST_DEFERRED, "MULTISAMPLE_4", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_OCCLUSION, "SAMPLE,MULTISAMPLE_4", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_COMPOSITE, "AUXILIARY,REFRACTION,MOTION_BLUR_VELOCITY,MULTISAMPLE_4", Layout::SCREEN, 1},
    {SCREEN_VERTEX, POST_SCATTERING, "SUN,INSCATTERING,MULTISAMPLE_4", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_SPOT, "MULTISAMPLE_4", Layout::SCREEN, 1},
    {SCREEN_VERTEX, LIGHTS_OMNI, "SHADOW,MULTISAMPLE_4", Layout::SCREEN, 1},
    {LIGHTS_PROB_TILE, LIGHTS_PROB, "SPECULAR,MULTISAMPLE_4", Layout::SCREEN, 1},
    {VOLUME_BOX, VOLUME_BOX_FOG, "MULTISAMPLE_4", Layout::CAMERA, 1},
    // Water and the fog volumes.
    {WATER_MESH, WATER, "SURFACE", Layout::MESH, 1},
    {WATER_MESH, WATER, "SURFACE,WAVES,USE_ENVIRONMENT", Layout::MESH, 1},
    {WATER_MESH, WATER, "VOLUME,WAVES", Layout::MESH, 1},
    {WATER_PLANE, WATER, "SURFACE", Layout::MESH, 1},
    {WATER_PLANE, WATER, "SURFACE,WAVES,USE_ENVIRONMENT", Layout::MESH, 1},
    {WATER_PLANE, WATER, "VOLUME,WAVES", Layout::CAMERA, 1},
    {VOLUME_BOX, VOLUME_BOX_FOG, "", Layout::CAMERA, 1},
    {VOLUME_SPHERE, VOLUME_SPHERE_FOG, "", Layout::MESH, 1},
    {VOLUME_OMNI, VOLUME_OMNI_GLOW, "", Layout::CAMERA, 1},
    {VOLUME_PROJ, VOLUME_PROJ_BEAM, "", Layout::CAMERA, 1},
    {VOLUME_PROJ, VOLUME_PROJ_BEAM, "DIFFUSE", Layout::CAMERA, 1},
};

TEST_P(GLHlslTwins, TheCrossedTwinDrawsTheOriginalsPicture) {
    expectTheOriginalsPicture(GetParam());
}

/* The screen triangle's twin under the mirrored projection the Direct3D back ends give a pass
 * whose input counts rows from the top: the picture is the original's upside down, so that
 * under Direct3D, whose targets count rows from the top too, each row of the target reads the
 * same row of the input and the pass keeps the rows where they were.
 */
class GLHlslScreenTwin : public GLHlslTwins {};

TEST_P(GLHlslScreenTwin, TheMirroredProjectionDrawsTheOriginalsPictureUpsideDown) {
    std::optional<Pictures> pictures = drawBoth(GetParam(), true);
    ASSERT_TRUE(pictures);
    auto [close, covered] = compare(pictures->ours, pictures->theirs, [](int row) { return SIZE - 1 - row; });
    EXPECT_EQ(close, SIZE * SIZE);
    EXPECT_GE(covered, SIZE * SIZE / 2);
    // The pattern's rows differ, so the upright picture is not the mirrored one.
    EXPECT_LT(compare(pictures->ours, pictures->theirs, [](int row) { return row; }).first, SIZE * SIZE / 2);
}

const TwinCase SCREEN_CASES[] = {{SCREEN_VERTEX, POST_COPY, "", Layout::SCREEN, 1}};

INSTANTIATE_TEST_SUITE_P(Screen, GLHlslScreenTwin, testing::ValuesIn(SCREEN_CASES));

INSTANTIATE_TEST_SUITE_P(Programs, GLHlslTwins, testing::ValuesIn(TWIN_CASES),
                         [](const testing::TestParamInfo<TwinCase> &info) {
                             return std::to_string(info.index);
                         });

/* The Direct3D 9 forms of the twins, with DIRECT3D9 before the row's defines as the Direct3D 9
 * render gives it to every material. Their differences are the textures the switches declare,
 * so each fragment program of the table draws in its row of the most switches that shader model
 * 2/3 can give, and a vertex program that none of those rows draws in its first such row. What
 * shader model 2/3 cannot give is left out here, with the reason.
 */
const char TEXTURE_SIZE_GAP[] = "the texel size: shader model 2/3 cannot ask a texture's size";

const TwinException DIRECT3D9_GAPS[] = {
    {"", "SHADOW", "comparison samplers: shader model 2/3 compares through the vendors' depth textures, which glslang's reads do not"},
    {"", "MULTISAMPLE_4", "Direct3D 9 reads no multisampled texture"},
    {"", "LIGHTMAP", TEXTURE_SIZE_GAP},
    {POST_BLUR, "", TEXTURE_SIZE_GAP},
    {POST_DOF, "HBLUR", TEXTURE_SIZE_GAP},
    {POST_DOF, "VBLUR", TEXTURE_SIZE_GAP},
    {POST_DOF, "HEXTRUDE", TEXTURE_SIZE_GAP},
    {POST_DOF, "VEXTRUDE", TEXTURE_SIZE_GAP},
    {POST_OCCLUSION, "HBLUR", TEXTURE_SIZE_GAP},
    {POST_OCCLUSION, "VBLUR", TEXTURE_SIZE_GAP},
    {POST_LUMINANCE, "SCALE", TEXTURE_SIZE_GAP},
    {BOKEH_DISC, "", "a geometry stage and the image's size: shader model 2/3 has neither"},
};

// The row's Direct3D 9 form, its defines kept for the run.
TwinCase direct3D9Form(const TwinCase &c) {
    static std::list<std::string> defines;
    TwinCase form = c;
    form.defines = defines.emplace_back(std::string("DIRECT3D9") + (*c.defines ? "," : "") + c.defines).c_str();
    return form;
}

std::vector<TwinCase> direct3D9Cases() {
    std::vector<TwinCase> cases;
    for (const TwinCase &c : TWIN_CASES) {
        if (findEntry(DIRECT3D9_GAPS, c) != nullptr)
            continue;
        auto same = std::ranges::find_if(
            cases, [&](const TwinCase &other) { return std::string(other.fragment) == c.fragment; });
        if (same == cases.end())
            cases.push_back(direct3D9Form(c));
        else if (defineWords(c.defines).size() >= defineWords(same->defines).size())
            *same = direct3D9Form(c); // the kept row's words count DIRECT3D9 too
    }
    for (const TwinCase &c : TWIN_CASES) {
        const bool drawn = std::ranges::any_of(
            cases, [&](const TwinCase &other) { return std::string(other.vertex) == c.vertex; });
        if (!drawn && findEntry(DIRECT3D9_GAPS, c) == nullptr)
            cases.push_back(direct3D9Form(c));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Direct3D9, GLHlslTwins, testing::ValuesIn(direct3D9Cases()),
                         [](const testing::TestParamInfo<TwinCase> &info) {
                             return std::to_string(info.index);
                         });

/* The table against the built-in and the sample materials: every pair of original programs
 * that one of their shader records names has rows, and every define word of such a record that
 * changes the pair's preprocessed text is in one of them, so a material's new switch or program
 * fails here until the table draws it. The sample's own programs have no twins. A record's
 * geometry stage is the one the check crosses with its vertex stage.
 */
const char *const TWIN_LIBRARIES[] = {"core/render.mat", "sample/sample.mat"};

// The record's vertex and fragment stages preprocessed under the defines, one after the other.
std::string originalTexts(const Material::ShaderRecord &record, const std::string &defines) {
    std::string texts;
    for (int stage : {Material::STAGE_VERTEX, Material::STAGE_FRAGMENT}) {
        char *text = Shader::load(record.files[stage].get(), defines.c_str());
        texts += text != nullptr ? text : "(none)";
        texts += '\n';
        delete[] text;
    }
    return texts;
}


// Whether a row draws the pair with the word ("" for any).
bool hasRow(const std::string &vertex, const std::string &fragment, const std::string &word) {
    return std::ranges::any_of(TWIN_CASES, [&](const TwinCase &c) {
        return c.vertex == vertex && c.fragment == fragment && (word.empty() || hasDefine(c.defines, word));
    });
}

// The pairs and words of the record that no row draws.
std::set<std::string> missingRows(const Material::ShaderRecord &record) {
    const std::string vertex = record.files[Material::STAGE_VERTEX].get();
    const std::string fragment = record.files[Material::STAGE_FRAGMENT].get();
    const std::string defines = record.defines.get();
    const std::vector<std::string> words = defineWords(defines);
    std::set<std::string> missing;
    if (!hasRow(vertex, fragment, ""))
        missing.insert(vertex + " + " + fragment);
    for (const std::string &word : words) {
        std::string without;
        for (const std::string &other : words)
            without += other == word ? "" : other + ",";
        if (!hasRow(vertex, fragment, word) && originalTexts(record, defines) != originalTexts(record, without))
            missing.insert(vertex + " + " + fragment + " with " + word);
    }
    return missing;
}

class GLHlslTwinsTable : public GLCoreLlvmpipe {};

TEST_F(GLHlslTwinsTable, EveryProgramAndSwitchOfTheMaterialsHasARow) {
    makeGL();
    std::vector<std::unique_ptr<Material>> materials;
    for (const char *library : TWIN_LIBRARIES)
        loadCoreLibrary(CORE_DATA_FOLDER + library, [](const std::string &) { return true; }, materials);
    std::set<std::string> missing;
    int records = 0;
    for (const auto &material : materials) {
        for (int i = 0; i < material->getNumShaders(); i++) {
            const Material::ShaderRecord &record = *material->getShaderRecord(i);
            const std::string fragment = record.files[Material::STAGE_FRAGMENT].get();
            if (!fragment.starts_with("core/shaders/"))
                continue;
            const TwinCase pair = {record.files[Material::STAGE_VERTEX].get(), fragment.c_str(), "",
                                   Layout::MESH, 1};
            EXPECT_EQ(record.files[Material::STAGE_GEOMETRY].get(), geometryOf(pair)) << fragment;
            missing.merge(missingRows(record));
            records++;
        }
    }
    for (const std::string &row : missing)
        ADD_FAILURE() << "no row draws " << row;
    // The post passes' variants, the lights, the queries and the sample's objects.
    EXPECT_GT(records, 350);
}

/* The arrays the render sends as one block each, which the Direct3D 11 shader writes over the
 * whole constant buffer that holds the array, from its start: in every stage of every row's
 * Direct3D 11 form, glslang's reflection of the twin finds each of them the only variable of
 * its constant buffer, at offset 0. A stage that declares neither is not reflected.
 */
const char *const WHOLE_BLOCK_ARRAYS[] = {"s_transform", "s_instances"};

struct ReflectedUniform {
    int offset, block;
};

struct ReflectedBlock {
    std::string name;
    int members;
};

struct StageReflection {
    std::map<std::string, ReflectedUniform> uniforms;
    std::map<int, ReflectedBlock> blocks; // by index
};

// The uniforms and blocks of glslangValidator's reflection listing (-q).
StageReflection parseStageReflection(const std::string &listing) {
    static const std::regex uniform(R"(^(\w+)(\[0\])?: offset (-?\d+),.* index (-?\d+),.*)");
    static const std::regex block(R"(^(\$?\w+): offset -1,.* index (\d+),.* numMembers (\d+).*)");
    StageReflection reflection;
    std::istringstream lines(listing);
    std::string line, section;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (line.ends_with("reflection:"))
            section = line;
        else if (section == "Uniform reflection:" && std::regex_match(line, match, uniform))
            reflection.uniforms[match[1]] = {std::stoi(match[3]), std::stoi(match[4])};
        else if (section == "Uniform block reflection:" && std::regex_match(line, match, block))
            reflection.blocks[std::stoi(match[2])] = {match[1], std::stoi(match[3])};
    }
    return reflection;
}

// What is wrong with the whole-block arrays of one preprocessed stage; nothing when they are
// alone in their buffers.
std::vector<std::string> wholeBlockFaults(const ToolFolder &folder, const std::string &text,
                                          const char *stage) {
    const std::string hlsl = folder.file(std::string("reflected.") + stage);
    std::ofstream(hlsl) << text;
    ProcessResult listed =
        runProgram({"glslangValidator", "-D", "-S", stage, "-e", "main", "-V", "-l", "-q",
                    "--reflect-all-block-variables", "-o", hlsl + ".spv", hlsl},
                   {.errors_too = true});
    if (listed.status != 0)
        return {"glslang: " + listed.output};
    const StageReflection reflection = parseStageReflection(listed.output);
    std::vector<std::string> faults;
    for (const char *name : WHOLE_BLOCK_ARRAYS) {
        if (!std::regex_search(text, std::regex(std::string("\\b") + name + "\\b")))
            continue;
        auto uniform = reflection.uniforms.find(name);
        if (uniform == reflection.uniforms.end()) {
            faults.push_back(std::string(name) + " is not in the reflection");
            continue;
        }
        auto block = reflection.blocks.find(uniform->second.block);
        const std::string buffer = block != reflection.blocks.end() ? block->second.name : "(none)";
        const int members = block != reflection.blocks.end() ? block->second.members : 0;
        if (members != 1 || uniform->second.offset != 0)
            faults.push_back(std::string(name) + " at offset " +
                             std::to_string(uniform->second.offset) + " of " + buffer +
                             ", which holds " + std::to_string(members) + " variables");
    }
    return faults;
}

// The twin of the original's stage through the engine's preprocessor; "(none)" when it fails.
std::string preprocessedTwin(const std::string &original, const std::string &defines) {
    char *text = Shader::load(twinName(original).c_str(), defines.c_str());
    const std::string preprocessed = text != nullptr ? text : "(none)";
    delete[] text;
    return preprocessed;
}

TEST_F(GLHlslTwinsTable, TheRowsSentAsOneBlockHaveAConstantBufferOfTheirOwn) {
    ToolFolder folder;
    std::set<std::string> reflected;
    int stages = 0;
    for (const TwinCase &c : TWIN_CASES) {
        for (auto [file, stage, glslang] :
             {std::tuple<std::string, const char *, const char *>{c.vertex, "VERTEX", "vert"},
              {geometryOf(c), "GEOMETRY", "geom"},
              {c.fragment, "FRAGMENT", "frag"}}) {
            if (file.empty())
                continue;
            const std::string text = preprocessedTwin(file, withStage(c.defines, stage));
            const bool sends = std::ranges::any_of(WHOLE_BLOCK_ARRAYS, [&](const char *name) {
                return text.find(name) != std::string::npos;
            });
            if (!sends || !reflected.insert(stage + text).second)
                continue;
            stages++;
            for (const std::string &fault : wholeBlockFaults(folder, text, glslang))
                ADD_FAILURE() << twinName(file) << " (" << withStage(c.defines, stage)
                              << "): " << fault;
        }
    }
    // The surfaces' vertex stages: meshes with and without instances, terrain, grass,
    // billboards, decals, water and the fog spheres.
    EXPECT_GT(stages, 20);
}

/* The materials' programs in the pairs of switches that the link test of the built-in programs
 * covers (GLCorePairCover.h), over every material library of the data folder: each pair's twin
 * is compiled by glslang with no error, crossed and linked, which finds a define declared under
 * one switch and used under another. The render's fixed words are left out, as no program reads
 * them. A row whose twin's preprocessed texts, stage after stage, are those of a row taken
 * already, here or in the table above, gives the same result and is taken once. The pictures
 * are compared by the table above, each switch of the materials on its own: drawing every pair
 * costs more than the suite can give.
 */
struct TwinPairRow {
    std::string vertex, fragment, defines;

    // The scene plays no part: nothing is drawn.
    TwinCase view() const { return {vertex.c_str(), fragment.c_str(), defines.c_str(), Layout::MESH, 1}; }
};

// The twin's preprocessed texts, stage after stage.
std::string twinTexts(const TwinCase &c) {
    std::string texts;
    const std::string geometry = geometryOf(c);
    for (auto [file, stage] : {std::pair<std::string, const char *>{c.vertex, "VERTEX"},
                               {geometry, "GEOMETRY"}, {c.fragment, "FRAGMENT"}}) {
        if (file.empty())
            continue;
        texts += preprocessedTwin(file, withStage(c.defines, stage));
        texts += '\0';
    }
    return texts;
}

// The rows of the material's cover whose programs have twins.
std::vector<TwinPairRow> pairRows(const Material &material, CoreSourceWords &words) {
    std::vector<TwinPairRow> rows;
    for (const CorePairProgram &program : corePairPrograms(material, words)) {
        const Material::ShaderRecord &record = *material.getShaderRecord(program.record);
        const std::string vertex = record.files[Material::STAGE_VERTEX].get();
        const std::string fragment = record.files[Material::STAGE_FRAGMENT].get();
        if (!vertex.starts_with("core/shaders/") || !fragment.starts_with("core/shaders/"))
            continue;
        std::string defines = chosenDefines("", program.dimensions, program.choice);
        defines += std::string(",") + record.defines.get();
        defines = std::regex_replace(defines, std::regex("^,+|,+$"), "");
        rows.push_back({vertex, fragment, defines});
    }
    return rows;
}

class GLHlslTwinPairs : public GLHlslTwins {};

TEST_F(GLHlslTwinPairs, EveryPairOfTheMaterialsSwitchesCrossesAndLinks) {
    makeGL();
    std::set<std::string> taken;
    for (const TwinCase &c : TWIN_CASES)
        taken.insert(twinTexts(c));
    std::vector<std::unique_ptr<Material>> materials;
    for (const std::string &library : dataLibraries())
        loadCoreLibrary(library, [](const std::string &) { return true; }, materials);
    CoreSourceWords words;
    size_t rows = 0, distinct = 0;
    for (const auto &material : materials) {
        for (const TwinPairRow &row : pairRows(*material, words)) {
            rows++;
            if (!taken.insert(twinTexts(row.view())).second)
                continue;
            distinct++;
            SCOPED_TRACE(testing::PrintToString(row.view()));
            log.clear();
            EXPECT_NE(crossedTwin(row.view()), nullptr);
        }
    }
    std::cout << rows << " rows, " << distinct << " not taken by another row\n";
    // Every built-in program's materials in their switches' pairs.
    EXPECT_GT(rows, 900u);
}

} // namespace
