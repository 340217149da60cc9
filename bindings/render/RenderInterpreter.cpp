// The render script module: its registrations in their order and its constants.

#include "bindings/render/RenderInterpreter.h"

#include "render/core/Material.h"
#include "render/core/Render.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"

namespace {

// The graphics APIs, the GPU identifiers by vendor, then the render modes.
const ExternConstantRow renderConstants[] = {
    {"API_UNKNOWN", Render::API_UNKNOWN},
    {"API_NULL", Render::API_NULL},
    {"API_OPENGL", Render::API_OPENGL},
    {"API_OPENGLES", Render::API_OPENGLES},
    {"API_DIRECT3D9", Render::API_DIRECT3D9},
    {"API_DIRECT3D11", Render::API_DIRECT3D11},
    {"API_DIRECT3D119", Render::API_DIRECT3D119},
    {"API_PLAYSTATION3", Render::API_PLAYSTATION3},
    {"GPU_UNKNOWN", Render::GPU_UNKNOWN},
    {"ATI_UNKNOWN", Render::ATI_UNKNOWN},
    {"ATI_R300", Render::ATI_R300},
    {"ATI_R400", Render::ATI_R400},
    {"ATI_R500", Render::ATI_R500},
    {"ATI_R600", Render::ATI_R600},
    {"ATI_R700", Render::ATI_R700},
    {"ATI_R800", Render::ATI_R800},
    {"ATI_R900", Render::ATI_R900},
    {"NVIDIA_UNKNOWN", Render::NVIDIA_UNKNOWN},
    {"NVIDIA_NV40", Render::NVIDIA_NV40},
    {"NVIDIA_NV50", Render::NVIDIA_NV50},
    {"NVIDIA_NV60", Render::NVIDIA_NV60},
    {"NVIDIA_NV70", Render::NVIDIA_NV70},
    {"NVIDIA_TEGRA2", Render::NVIDIA_TEGRA2},
    {"NVIDIA_TEGRA3", Render::NVIDIA_TEGRA3},
    {"NVIDIA_TEGRA4", Render::NVIDIA_TEGRA4},
    {"INTEL_UNKNOWN", Render::INTEL_UNKNOWN},
    {"INTEL_HD", Render::INTEL_HD},
    {"ARM_UNKNOWN", Render::ARM_UNKNOWN},
    {"ARM_MALI400", Render::ARM_MALI400},
    {"IMGTEC_UNKNOWN", Render::IMGTEC_UNKNOWN},
    {"IMGTEC_SGX530", Render::IMGTEC_SGX530},
    {"IMGTEC_SGX540", Render::IMGTEC_SGX540},
    {"QUALCOMM_UNKNOWN", Render::QUALCOMM_UNKNOWN},
    {"QUALCOMM_ADRENO220", Render::QUALCOMM_ADRENO220},
    {"QUALCOMM_ADRENO225", Render::QUALCOMM_ADRENO225},
    {"QUALCOMM_ADRENO320", Render::QUALCOMM_ADRENO320},
    {"QUALCOMM_ADRENO330", Render::QUALCOMM_ADRENO330},
    {"RENDER_QUALITY_LOW", Render::QUALITY_LOW},
    {"RENDER_QUALITY_MEDIUM", Render::QUALITY_MEDIUM},
    {"RENDER_QUALITY_HIGH", Render::QUALITY_HIGH},
    {"RENDER_STEREO_DISABLED", Render::STEREO_DISABLED},
    {"RENDER_STEREO_ENABLED", Render::STEREO_ENABLED},
    {"RENDER_STEREO_HORIZONTAL", Render::STEREO_HORIZONTAL},
    {"RENDER_STEREO_VERTICAL", Render::STEREO_VERTICAL},
    {"RENDER_DEFERRED_DISABLED", Render::DEFERRED_DISABLED},
    {"RENDER_DEFERRED_LIGHTING", Render::DEFERRED_LIGHTING},
    {"RENDER_DEFERRED_SHADING", Render::DEFERRED_SHADING},
    {"RENDER_OCCLUSION_DISABLED", Render::OCCLUSION_DISABLED},
    {"RENDER_OCCLUSION_AMBIENT", Render::OCCLUSION_AMBIENT},
    {"RENDER_OCCLUSION_LIGHT", Render::OCCLUSION_LIGHT},
    {"RENDER_OCCLUSION_AMBIENT_LIGHT", Render::OCCLUSION_AMBIENT_LIGHT},
    {"RENDER_HDR_DISABLED", Render::HDR_DISABLED},
    {"RENDER_HDR_LOGARITHMIC", Render::HDR_LOGARITHMIC},
    {"RENDER_HDR_QUADRATIC", Render::HDR_QUADRATIC},
};

// Blend functions, downsize modes, state, texture and parameter types. The texture types
// stand in this order, not by value, and the alpha-fade and deferred-ambient textures (1
// and 7) have none: scripts never meet them as a type of their own.
const ExternConstantRow materialConstants[] = {
    {"MATERIAL_BLEND_NONE", Material::BLEND_NONE},
    {"MATERIAL_BLEND_ZERO", Material::BLEND_ZERO},
    {"MATERIAL_BLEND_ONE", Material::BLEND_ONE},
    {"MATERIAL_BLEND_SRC_COLOR", Material::BLEND_SRC_COLOR},
    {"MATERIAL_BLEND_ONE_MINUS_SRC_COLOR", Material::BLEND_ONE_MINUS_SRC_COLOR},
    {"MATERIAL_BLEND_SRC_ALPHA", Material::BLEND_SRC_ALPHA},
    {"MATERIAL_BLEND_ONE_MINUS_SRC_ALPHA", Material::BLEND_ONE_MINUS_SRC_ALPHA},
    {"MATERIAL_BLEND_DEST_COLOR", Material::BLEND_DEST_COLOR},
    {"MATERIAL_BLEND_ONE_MINUS_DEST_COLOR", Material::BLEND_ONE_MINUS_DEST_COLOR},
    {"MATERIAL_BLEND_DEST_ALPHA", Material::BLEND_DEST_ALPHA},
    {"MATERIAL_BLEND_ONE_MINUS_DEST_ALPHA", Material::BLEND_ONE_MINUS_DEST_ALPHA},
    {"MATERIAL_BLEND_SRC1_COLOR", Material::BLEND_SRC1_COLOR},
    {"MATERIAL_BLEND_ONE_MINUS_SRC1_COLOR", Material::BLEND_ONE_MINUS_SRC1_COLOR},
    {"MATERIAL_BLEND_SRC1_ALPHA", Material::BLEND_SRC1_ALPHA},
    {"MATERIAL_BLEND_ONE_MINUS_SRC1_ALPHA", Material::BLEND_ONE_MINUS_SRC1_ALPHA},
    {"MATERIAL_DOWNSIZE_NONE", Material::DOWNSIZE_NONE},
    {"MATERIAL_DOWNSIZE_SCALE", Material::DOWNSIZE_SCALE},
    {"MATERIAL_DOWNSIZE_FILTER", Material::DOWNSIZE_FILTER},
    {"MATERIAL_DOWNSIZE_BACKGROUND_SCALE", Material::DOWNSIZE_BACKGROUND_SCALE},
    {"MATERIAL_DOWNSIZE_BACKGROUND_FILTER", Material::DOWNSIZE_BACKGROUND_FILTER},
    {"MATERIAL_STATE_TOGGLE", Material::STATE_TOGGLE},
    {"MATERIAL_STATE_SWITCH", Material::STATE_SWITCH},
    {"MATERIAL_TEXTURE_IMAGE", Material::TEXTURE_IMAGE},
    {"MATERIAL_TEXTURE_ENVIRONMENT", Material::TEXTURE_ENVIRONMENT},
    {"MATERIAL_TEXTURE_SCREEN_DEPTH", Material::TEXTURE_SCREEN_DEPTH},
    {"MATERIAL_TEXTURE_SCREEN_COLOR", Material::TEXTURE_SCREEN_COLOR},
    {"MATERIAL_TEXTURE_DEFERRED_DEPTH", Material::TEXTURE_DEFERRED_DEPTH},
    {"MATERIAL_TEXTURE_DEFERRED_COLOR", Material::TEXTURE_DEFERRED_COLOR},
    {"MATERIAL_TEXTURE_DEFERRED_NORMAL", Material::TEXTURE_DEFERRED_NORMAL},
    {"MATERIAL_TEXTURE_DEFERRED_PARALLAX", Material::TEXTURE_DEFERRED_PARALLAX},
    {"MATERIAL_TEXTURE_DEFERRED_LIGHT", Material::TEXTURE_DEFERRED_LIGHT},
    {"MATERIAL_TEXTURE_LIGHT_IMAGE", Material::TEXTURE_LIGHT_IMAGE},
    {"MATERIAL_TEXTURE_LIGHT_COLOR", Material::TEXTURE_LIGHT_COLOR},
    {"MATERIAL_TEXTURE_LIGHT_DEPTH", Material::TEXTURE_LIGHT_DEPTH},
    {"MATERIAL_TEXTURE_LIGHT_NOISE", Material::TEXTURE_LIGHT_NOISE},
    {"MATERIAL_TEXTURE_LIGHT_VCUBE", Material::TEXTURE_LIGHT_VCUBE},
    {"MATERIAL_TEXTURE_REFLECTION_2D", Material::TEXTURE_REFLECTION_2D},
    {"MATERIAL_TEXTURE_REFLECTION_CUBE", Material::TEXTURE_REFLECTION_CUBE},
    {"MATERIAL_TEXTURE_PROCEDURAL", Material::TEXTURE_PROCEDURAL},
    {"MATERIAL_PARAMETER_CONSTANT", Material::PARAMETER_CONSTANT},
    {"MATERIAL_PARAMETER_COLOR", Material::PARAMETER_COLOR},
    {"MATERIAL_PARAMETER_SLIDER", Material::PARAMETER_SLIDER},
    {"MATERIAL_PARAMETER_EXPRESSION", Material::PARAMETER_EXPRESSION},
    {"MATERIAL_PARAMETER_ARRAY", Material::PARAMETER_ARRAY},
};

} // namespace

// Construction is the whole registration step. The base is initialised with the owner first, since
// add_externs reads the owner member inherited from it. The constants, functions and class are in
// the interpreter as soon as the module exists, while the defines wait for a separate call to
// add_defines.
RenderInterpreter::RenderInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    // add_externs is private and not virtual, so the constructor runs exactly this version of it.
    add_externs();
}

// Runs once per module. Places are counted in the order of these calls, so a row added to one
// block moves what comes after it. By the header's counts the blocks before the class take 54,
// 326, 47, 23 and 44 rows: the first material constant is row 451 and the last is row 494. One
// more render constant would make them 452 and 495, although nobody touched the material table.
void RenderInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    addExternConstants(interpreter, renderConstants);
    // These three calls are given no engine object. addVisualizerFunctions, for one, reads
    // engine_globals.visualizer itself, so the globals have to be filled in before the module is
    // constructed.
    addRenderFunctions(interpreter);
    addVisualizerFunctions(interpreter);
    addMaterialsFunctions(interpreter);
    // The material constants have a table of their own because their place is here, behind the
    // function libraries. Merging their 44 rows into renderConstants would leave names and values
    // the same for scripts but push the 396 functions in between back by 44 places.
    addExternConstants(interpreter, materialConstants);
    // With the class at the end, rows added to Material leave the places of the constants and
    // functions above unchanged.
    addMaterialClass(interpreter);
}

// Kept apart from add_externs because the two run at different times: the externs are registered
// once, at construction, and the defines are set again for each script load. A new HAS_ name
// belongs here, a new constant in one of the tables.
void RenderInterpreter::add_defines() {
    Interpreter *interpreter = owner->getInterpreter();
    // Three passes, one setDefine call each, with a name and no value. The names are string
    // literals, which last as long as the program, so the pointers stay valid after the loop's
    // temporary list is gone.
    for (const char *name : {"HAS_OPENGL", "HAS_DIRECT3D9", "HAS_DIRECT3D11"})
        interpreter->setDefine(name);
}
