// The keywords by which material files, saved states and the renderer name the numbers stored
// in a material. Each vocabulary is a table of exact values; lookups compare names
// case-sensitively and accept only the values listed.

#include "render/core/Material.h"

#include <cstring>
#include <span>

namespace {

// One row of a vocabulary. The name is a string literal, so the pointers handed out by the lookups
// stay valid for the whole run.
struct MaterialKeyword {
    const char *name;
    int value;
};

// Returns -1 for a null or unknown name. That works as a signal because no table lists a negative
// value.
int material_keyword_value(std::span<const MaterialKeyword> table, const char *name) {
    if (name == nullptr)
        return -1;
    for (const MaterialKeyword &keyword : table) {
        if (strcmp(keyword.name, name) == 0)
            return keyword.value;
    }
    return -1;
}

// The value must equal a listed one; sets of flags are not taken apart. For the wraps, 0x70 gives
// "clamp", but 0x30, which is clamp_x and clamp_y together, gives null. Callers must be ready for
// null.
const char *material_keyword_name(std::span<const MaterialKeyword> table, int value) {
    for (const MaterialKeyword &keyword : table) {
        if (keyword.value == value)
            return keyword.name;
    }
    return nullptr;
}

// The numbers run from 6 to 19 without a gap, which the option loops rely on when they use each
// name unchecked. Saved states store the number and surface elements the name, so changing either
// breaks data already written.
constexpr MaterialKeyword MATERIAL_OPTIONS[] = {
    {"post_deferred", 6},     {"post_refraction", 7},      {"post_scattering", 8},
    {"depth_mask", 9},        {"glow_mask", 10},           {"parallax_mask", 11},
    {"alpha_test", 12},       {"two_sided", 13},           {"cast_shadow", 14},
    {"receive_shadow", 15},   {"cast_world_shadow", 16},   {"receive_world_shadow", 17},
    {"cast_translucent", 18}, {"receive_translucent", 19},
};

// Saved states hold these numbers as single bytes, so new functions belong at the end with new
// numbers.
constexpr MaterialKeyword MATERIAL_BLEND_FUNCS[] = {
    {"none", 0},
    {"zero", 1},
    {"one", 2},
    {"src_color", 3},
    {"one_minus_src_color", 4},
    {"src_alpha", 5},
    {"one_minus_src_alpha", 6},
    {"dest_color", 7},
    {"one_minus_dest_color", 8},
    {"dest_alpha", 9},
    {"one_minus_dest_alpha", 10},
};

// The number is the type byte of a saved state entry and selects the width of the value behind it.
constexpr MaterialKeyword MATERIAL_STATE_TYPES[] = {{"toggle", 0}, {"switch", 1}};

constexpr MaterialKeyword MATERIAL_PASSES[] = {
    {"wireframe", 0},  {"deferred", 1},   {"auxiliary", 2},    {"refraction", 3},
    {"velocity", 4},   {"ambient", 5},    {"light_prob", 6},   {"light_spot", 7},
    {"light_omni", 8}, {"light_proj", 9}, {"light_world", 10}, {"translucent", 11},
    {"shadow", 12},    {"post", 13},
};

// The dummy object (27) has no keyword.
constexpr MaterialKeyword MATERIAL_OBJECT_TYPES[] = {
    {"mesh", 28},         {"mesh_cluster", 29}, {"mesh_clutter", 30}, {"mesh_skinned", 31},
    {"mesh_dynamic", 32}, {"terrain", 33},      {"grass", 34},        {"particles", 35},
    {"billboard", 36},    {"billboards", 37},   {"volume_box", 38},   {"volume_sphere", 39},
    {"volume_omni", 40},  {"volume_proj", 41},  {"gui", 42},          {"gui_mesh", 43},
    {"water", 44},        {"water_mesh", 45},   {"sky", 46},
};

// Only "image" (0) is ever written to a saved state; the other types are not saved there.
constexpr MaterialKeyword MATERIAL_TEXTURE_TYPES[] = {
    {"image", 0},
    {"alpha_fade", 1},
    {"environment", 2},
    {"deferred_depth", 3},
    {"deferred_color", 4},
    {"deferred_normal", 5},
    {"deferred_parallax", 6},
    {"deferred_ambient", 7},
    {"deferred_light", 8},
    {"screen_depth", 9},
    {"screen_color", 10},
    {"light_image", 11},
    {"light_color", 12},
    {"light_depth", 13},
    {"light_noise", 14},
    {"light_vcube", 15},
    {"reflection_2d", 16},
    {"reflection_cube", 17},
    {"procedural", 18},
};

constexpr MaterialKeyword MATERIAL_SHADER_STAGES[] = {
    {"vertex", 0},   {"control", 1},  {"evaluate", 2},
    {"geometry", 3}, {"fragment", 4}, {"compute", 5},
};

// Plain (0) has no keyword.
constexpr MaterialKeyword MATERIAL_TEXTURE_FORMATS[] = {{"srgb", 1}, {"signed", 2}};

// Each axis has its own bit, and the short names stand for three of them: clamp is 0x10 + 0x20 +
// 0x40 = 0x70, and border is 0x80 + 0x100 + 0x200 = 0x380. border_w (0x400) is not part of
// "border".
constexpr MaterialKeyword MATERIAL_TEXTURE_WRAPS[] = {
    {"clamp_x", 0x10},   {"clamp_y", 0x20},   {"clamp_z", 0x40},
    {"clamp", 0x70},     {"border_x", 0x80},  {"border_y", 0x100},
    {"border_z", 0x200}, {"border_w", 0x400}, {"border", 0x380},
};

// These bits lie above the highest wrap bit, 0x400, so a filter and a wrap can be combined in one
// number without a clash.
constexpr MaterialKeyword MATERIAL_TEXTURE_FILTERS[] = {
    {"point", 0x800}, {"linear", 0x1000}, {"bilinear", 0x2000}};

// Constant and color must stay the two lowest numbers: restoring a saved parameter treats types up
// to color as interchangeable.
constexpr MaterialKeyword MATERIAL_PARAMETER_TYPES[] = {
    {"constant", 0}, {"color", 1}, {"slider", 2}, {"expression", 3}, {"array", 4}};

} // namespace

// Defines both directions of a vocabulary from one table, so a name and its number can't drift
// apart. The array passes its length along when it turns into a span, so a new row needs no count
// changed.
#define MATERIAL_KEYWORDS(FIND, GET, TABLE)                                                        \
    int Material::FIND(const char *name) {                                                         \
        return material_keyword_value(TABLE, name);                                                \
    }                                                                                              \
    const char *Material::GET(int value) {                                                         \
        return material_keyword_name(TABLE, value);                                                \
    }

// Each pair searches its own table only: findOption("two_sided") gives 13, while
// findPass("two_sided") gives -1.
MATERIAL_KEYWORDS(findOption, getOptionName, MATERIAL_OPTIONS)
MATERIAL_KEYWORDS(findBlendFunc, getBlendFuncName, MATERIAL_BLEND_FUNCS)
MATERIAL_KEYWORDS(findStateType, getStateTypeName, MATERIAL_STATE_TYPES)
MATERIAL_KEYWORDS(findPass, getPassName, MATERIAL_PASSES)
MATERIAL_KEYWORDS(findObjectType, getObjectTypeName, MATERIAL_OBJECT_TYPES)
MATERIAL_KEYWORDS(findTextureType, getTextureTypeName, MATERIAL_TEXTURE_TYPES)
MATERIAL_KEYWORDS(findShaderStage, getShaderStageName, MATERIAL_SHADER_STAGES)
MATERIAL_KEYWORDS(findTextureFormat, getTextureFormatName, MATERIAL_TEXTURE_FORMATS)
MATERIAL_KEYWORDS(findTextureWrap, getTextureWrapName, MATERIAL_TEXTURE_WRAPS)
MATERIAL_KEYWORDS(findTextureFilter, getTextureFilterName, MATERIAL_TEXTURE_FILTERS)
MATERIAL_KEYWORDS(findParameterType, getParameterTypeName, MATERIAL_PARAMETER_TYPES)

#undef MATERIAL_KEYWORDS
