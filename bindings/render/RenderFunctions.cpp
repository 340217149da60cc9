// The engine.render functions: the back end's identity, capabilities and quality, rendering into
// images and of procedural materials, the setting pairs and the settings files, in their
// registration order.

#include "bindings/render/RenderInterpreter.h"
#include "bindings/render/RenderPairs.h"

#include "bindings/world/LibraryRows.h"
#include "bindings/world/ScriptArrays.h"
#include "corelib/VectorStack.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "script/ScriptError.h"

#include <type_traits>

namespace {

// For the free functions, which reach the back end through the global instead of being called on
// it as member rows are. The caller's name goes into the message, and callers use the result
// without a null test.
Render *scriptRender(const char *caller) {
    if (engine_globals.render == nullptr)
        script_error("%s(): render is NULL\n", caller);
    return engine_globals.render;
}

// clang-format off
#define FLOAT_PAIR(NAME) {#NAME, RenderPairRow::GET, RenderFloatPair{&Render::set##NAME, &Render::get##NAME}}
// The name is both stringified and pasted, so INT_PAIR(HDRCrossShafts) yields "HDRCrossShafts",
// setHDRCrossShafts and getHDRCrossShafts, and a name without such members does not compile.
#define INT_PAIR(NAME) {#NAME, RenderPairRow::GET, RenderIntPair{&Render::set##NAME, &Render::get##NAME}}
// A flag is stored as an int pair like the one above. Only the getter differs, both in the member
// taken and in the IS mark that makes addPair build an "is" name.
#define FLAG_PAIR(NAME) {#NAME, RenderPairRow::IS, RenderIntPair{&Render::set##NAME, &Render::is##NAME}}
#define VEC3_PAIR(NAME) {#NAME, RenderPairRow::GET, RenderVec3Pair{&Render::set##NAME, &Render::get##NAME}}
#define VEC4_PAIR(NAME) {#NAME, RenderPairRow::GET, RenderVec4Pair{&Render::set##NAME, &Render::get##NAME}}
// File and names pairs have types of their own although addPair registers both in the same way as
// ints. The type stays visible to whoever walks the table through renderPairs.
#define FILE_PAIR(NAME) {#NAME, RenderPairRow::GET, RenderFilePair{&Render::set##NAME, &Render::get##NAME}}
#define NAMES_PAIR(NAME) {#NAME, RenderPairRow::GET, RenderNamesPair{&Render::set##NAME, &Render::get##NAME}}
// clang-format on

const RenderPairRow PAIRS[] = {
    FLAG_PAIR(Enabled),
    FLOAT_PAIR(DistanceScale),
    FLOAT_PAIR(LightDistance),
    FLOAT_PAIR(DecalDistance),
    FLOAT_PAIR(ObjectDistance),
    FLOAT_PAIR(ClutterDistance),
    FLOAT_PAIR(ShadowDistance),
    FLOAT_PAIR(ReflectionDistance),
    FLOAT_PAIR(StereoSeparation),
    FLOAT_PAIR(StereoDistance),
    FLOAT_PAIR(TessellationScale),
    FLOAT_PAIR(TessellationFactor),
    FLOAT_PAIR(TessellationDistance),
    FLOAT_PAIR(AnimationStem),
    FLOAT_PAIR(AnimationLeaf),
    FLOAT_PAIR(AnimationScale),
    VEC3_PAIR(AnimationWind),
    VEC4_PAIR(AmbientColor),
    VEC4_PAIR(ReflectionColor),
    VEC4_PAIR(BackgroundColor),
    FILE_PAIR(EnvironmentTextureName),
    {"EnvironmentCoefficients", RenderPairRow::GET,
     RenderArrayPair{&render_set_environment_coefficients, &render_get_environment_coefficients}},
    FLOAT_PAIR(EnvironmentExposure),
    INT_PAIR(LightProbMask),
    FLOAT_PAIR(LightProbDistance),
    FLOAT_PAIR(LightProbAttenuation),
    FLOAT_PAIR(LightProbFresnelBias),
    FLOAT_PAIR(LightProbFresnelPower),
    FLOAT_PAIR(LightProbDiffuseScale),
    FLOAT_PAIR(LightProbSpecularScale),
    FLOAT_PAIR(OcclusionAmbientScreenRadius),
    FLOAT_PAIR(OcclusionAmbientSampleRadius),
    FLOAT_PAIR(OcclusionAmbientPerspective),
    FLOAT_PAIR(OcclusionAmbientAttenuation),
    FLOAT_PAIR(OcclusionAmbientThreshold),
    FLOAT_PAIR(OcclusionAmbientEmitter),
    FLOAT_PAIR(OcclusionAmbientReceiver),
    FLOAT_PAIR(OcclusionAmbientScale),
    FLOAT_PAIR(OcclusionAmbientPower),
    FLOAT_PAIR(OcclusionLightScreenRadius),
    FLOAT_PAIR(OcclusionLightSampleRadius),
    FLOAT_PAIR(OcclusionLightPerspective),
    FLOAT_PAIR(OcclusionLightAttenuation),
    FLOAT_PAIR(OcclusionLightThreshold),
    FLOAT_PAIR(OcclusionLightEmitter),
    FLOAT_PAIR(OcclusionLightReceiver),
    FLOAT_PAIR(OcclusionLightScale),
    FLOAT_PAIR(OcclusionLightPower),
    VEC3_PAIR(RefractionDispersion),
    FLOAT_PAIR(MotionBlurLinearScale),
    FLOAT_PAIR(MotionBlurAngularScale),
    FLOAT_PAIR(MotionBlurVelocityScale),
    FLOAT_PAIR(MotionBlurMaxVelocity),
    VEC4_PAIR(ScatteringSunColor),
    VEC4_PAIR(ScatteringRayColor),
    VEC4_PAIR(ScatteringMieColor),
    FLOAT_PAIR(ScatteringInnerAngle),
    FLOAT_PAIR(ScatteringOuterAngle),
    FLOAT_PAIR(ScatteringRefractive),
    FLOAT_PAIR(ScatteringDensity),
    FLOAT_PAIR(ScatteringDepolarization),
    FLOAT_PAIR(ScatteringTurbidity),
    VEC3_PAIR(ScatteringDirection),
    FLOAT_PAIR(ScatteringGround),
    FLOAT_PAIR(ScatteringAreal),
    FLOAT_PAIR(ScatteringRayHeight),
    FLOAT_PAIR(ScatteringMieHeight),
    FLOAT_PAIR(ScatteringGreenstein),
    FLOAT_PAIR(ScatteringAngularity),
    FLOAT_PAIR(ScatteringThreshold),
    FLOAT_PAIR(ScatteringEnergy),
    FLOAT_PAIR(ScatteringPower),
    FLOAT_PAIR(ScatteringSun),
    FLOAT_PAIR(ScatteringRay),
    FLOAT_PAIR(ScatteringMie),
    FLOAT_PAIR(VolumetricExposure),
    FLOAT_PAIR(VolumetricLength),
    FLOAT_PAIR(VolumetricAttenuation),
    FLOAT_PAIR(GlowThreshold),
    FLOAT_PAIR(GlowSmallExposure),
    FLOAT_PAIR(GlowMediumExposure),
    FLOAT_PAIR(GlowLargeExposure),
    FLOAT_PAIR(DOFFocalDistance),
    FLOAT_PAIR(DOFFarBlurRange),
    FLOAT_PAIR(DOFFarBlurRadius),
    FLOAT_PAIR(DOFFarBlurPower),
    FLOAT_PAIR(DOFFarFocalRange),
    FLOAT_PAIR(DOFFarFocalScale),
    FLOAT_PAIR(DOFFarFocalPower),
    FLOAT_PAIR(DOFNearBlurRange),
    FLOAT_PAIR(DOFNearBlurRadius),
    FLOAT_PAIR(DOFNearBlurPower),
    FLOAT_PAIR(DOFNearFocalRange),
    FLOAT_PAIR(DOFNearFocalScale),
    FLOAT_PAIR(DOFNearFocalPower),
    FLOAT_PAIR(HDRExposure),
    FLOAT_PAIR(HDRAdaptation),
    FLOAT_PAIR(HDRMinLuminance),
    FLOAT_PAIR(HDRMaxLuminance),
    FLOAT_PAIR(HDRThreshold),
    FLOAT_PAIR(HDRSmallExposure),
    FLOAT_PAIR(HDRMediumExposure),
    FLOAT_PAIR(HDRLargeExposure),
    FLOAT_PAIR(HDRBrightExposure),
    FLAG_PAIR(HDRCrossEnabled),
    VEC4_PAIR(HDRCrossColor),
    FLOAT_PAIR(HDRCrossScale),
    INT_PAIR(HDRCrossShafts),
    FLOAT_PAIR(HDRCrossLength),
    FLOAT_PAIR(HDRCrossAngle),
    FLOAT_PAIR(HDRCrossThreshold),
    FLAG_PAIR(HDRBokehEnabled),
    VEC4_PAIR(HDRBokehColor),
    FLOAT_PAIR(HDRBokehScale),
    FLOAT_PAIR(HDRBokehFarSize),
    FLOAT_PAIR(HDRBokehFarPower),
    FLOAT_PAIR(HDRBokehNearSize),
    FLOAT_PAIR(HDRBokehNearPower),
    FLOAT_PAIR(HDRBokehThreshold),
    FILE_PAIR(HDRBokehTextureName),
    FLAG_PAIR(HDRShaftEnabled),
    VEC4_PAIR(HDRShaftColor),
    FLOAT_PAIR(HDRShaftScale),
    FLOAT_PAIR(HDRShaftLength),
    FLOAT_PAIR(HDRShaftAttenuation),
    FLOAT_PAIR(HDRShaftThreshold),
    FLAG_PAIR(HDRLensEnabled),
    VEC4_PAIR(HDRLensColor),
    FLOAT_PAIR(HDRLensScale),
    FLOAT_PAIR(HDRLensLength),
    FLOAT_PAIR(HDRLensRadius),
    FLOAT_PAIR(HDRLensThreshold),
    VEC3_PAIR(HDRLensDispersion),
    FILE_PAIR(HDRLensTextureName),
    FLOAT_PAIR(ColorBrightness),
    FLOAT_PAIR(ColorContrast),
    FLOAT_PAIR(ColorSaturation),
    FLOAT_PAIR(ColorGamma),
    FILE_PAIR(ColorTextureName),
    {"ColorTextureImage", RenderPairRow::GET,
     RenderImagePair{&Render::setColorTextureImage, &Render::getColorTextureImage}},
    NAMES_PAIR(RenderMaterials),
    NAMES_PAIR(CompositeMaterial),
    NAMES_PAIR(PostMaterials),
    VEC4_PAIR(FadeColor),
};

#undef FLOAT_PAIR
#undef INT_PAIR
#undef FLAG_PAIR
#undef VEC3_PAIR
#undef VEC4_PAIR
#undef FILE_PAIR
#undef NAMES_PAIR

// The block of single functions that reach the back end's own answers, after the three
// rendering rows.
struct RenderQuery {
    // The name is written out by hand, apart from the member beside it, because the entries mix
    // "get" and "is" prefixes. The two must be kept in step when a row is added.
    const char *name;
    int (Render::*get)() const;
};

// Entries are registered in this order, one row each, so a new one in the middle shifts all
// functions behind it, including the whole block of setting pairs.
const RenderQuery QUERIES[] = {
    {"getAPI", &Render::getAPI},
    {"getGPUName", &Render::getGPUName},
    {"getGPUMemory", &Render::getGPUMemory},
    {"isATI", &Render::isATI},
    {"isNVIDIA", &Render::isNVIDIA},
    {"isINTEL", &Render::isINTEL},
    {"isARM", &Render::isARM},
    {"isIMGTEC", &Render::isIMGTEC},
    {"isQUALCOMM", &Render::isQUALCOMM},
    {"getInstancing", &Render::getInstancing},
    {"getTransforming", &Render::getTransforming},
    {"getTessellation", &Render::getTessellation},
    {"getGeometryShader", &Render::getGeometryShader},
    {"getTexture3D", &Render::getTexture3D},
    {"getTextureArray", &Render::getTextureArray},
    {"getShaders", &Render::getShaders},
    {"getTextures", &Render::getTextures},
    {"getStereo", &Render::getStereo},
    {"getAlphaFade", &Render::getAlphaFade},
    {"getReflection", &Render::getReflection},
    {"getTranslucent", &Render::getTranslucent},
    {"getDeferred", &Render::getDeferred},
    {"getParallax", &Render::getParallax},
    {"getLightProb", &Render::getLightProb},
    {"getOcclusion", &Render::getOcclusion},
    {"getAuxiliary", &Render::getAuxiliary},
    {"getRefraction", &Render::getRefraction},
    {"getMotionBlur", &Render::getMotionBlur},
    {"getScattering", &Render::getScattering},
    {"getVolumetric", &Render::getVolumetric},
    {"getGlow", &Render::getGlow},
    {"getDOF", &Render::getDOF},
    {"getHDR", &Render::getHDR},
};

// The materials of the array, nulls left out; no call for none.
void render_procedurals(int array) {
    // The back end is asked for only when something is left to render. An empty array, or one
    // holding nothing but nulls, therefore returns quietly even while there is no render, and one
    // real material is enough to raise the error.
    VectorStack<Material *, 128> materials;
    readObjects(array, materials);
    if (materials.size() != 0)
        scriptRender("render_procedurals")->renderProcedurals(materials);
}

// Registers the setter and then the getter of one table row. Accessors is the pair type held by
// the row, and if constexpr compiles only the matching branch, which is needed because the pairs
// hold functions of different kinds and signatures.
template <class Accessors>
void addPair(LibraryRows<Render> &rows, const RenderPairRow &row, const Accessors &pair) {
    // Both names are kept in local strings so that their characters stay valid through the calls
    // below. The row HDRLensEnabled, marked IS, gives setHDRLensEnabled and isHDRLensEnabled;
    // HDRLensScale, marked GET, gives setHDRLensScale and getHDRLensScale.
    String set = String::format("set%s", row.name);
    String get = String::format("%s%s", row.getter == RenderPairRow::IS ? "is" : "get", row.name);
    if constexpr (std::is_same_v<Accessors, RenderArrayPair>) {
        // The array pair holds free functions, not members of Render, so it goes in as wrappers.
        // Both directions take the script array as their argument, hence [] on the getter too.
        rows.wrapper(set.get(), pair.set, "[]");
        rows.wrapper(get.get(), pair.get, "[]");
    } else if constexpr (std::is_same_v<Accessors, RenderImagePair>) {
        // The getter also takes the image as argument 1 instead of returning one, so it needs the
        // same object check as the setter.
        rows.member(set.get(), pair.set, ExternCheck::object(1, "image"));
        rows.member(get.get(), pair.get, ExternCheck::object(1, "image"));
    } else if constexpr (std::is_same_v<Accessors, RenderFloatPair> ||
                         std::is_same_v<Accessors, RenderVec3Pair> ||
                         std::is_same_v<Accessors, RenderVec4Pair>) {
        // Float and vector setters refuse NaN and infinity before the setting is reached. The
        // getters take no arguments and need no check.
        rows.member(set.get(), pair.set, ExternCheck::finite());
        rows.member(get.get(), pair.get);
    } else {
        // Int, flag, file and names pairs end here. A pair type added later also falls into this
        // branch unless it gets its own, so one that carries floats must be added to the condition
        // above to keep its finite check.
        rows.member(set.get(), pair.set);
        rows.member(get.get(), pair.get);
    }
}

// The off-screen target is as large as the script asks: the sizes stay within the back end's
// texture limit before anything is made of them.
void addRenderingRows(LibraryRows<Render> &rows) {
    // Check positions count the script's arguments from 1: the image is the third, width and
    // height are the fourth and fifth. Each side is held to the limit by itself, so with a limit
    // of 4096 a size of 4096 by 5000 is refused for its height.
    rows.member("renderImage2D", &Render::renderImage2D, ExternCheck::finite(),
                ExternCheck::object(3, "image"),
                ExternCheck::count(4, "width", &Render::getMaxTextureSize),
                ExternCheck::count(5, "height", &Render::getMaxTextureSize));
    // A cube has square faces, so a single size as argument 4 stands for both sides and one count
    // check is enough.
    rows.member("renderImageCube", &Render::renderImageCube, ExternCheck::finite(),
                ExternCheck::object(3, "image"),
                ExternCheck::count(4, "size", &Render::getMaxTextureSize));
    // A wrapper, because the argument is a script array that has to be turned into a list of
    // materials before the back end can use it.
    rows.wrapper("renderProcedurals", &render_procedurals, "[]");
}

} // namespace

// The span points at the constant table itself, which lasts as long as the program, so callers may
// keep it. They see the same rows in the same order as the script functions registered below.
std::span<const RenderPairRow> renderPairs() {
    return PAIRS;
}

void render_set_environment_coefficients(int array) {
    const char *caller = "render_set_environment_coefficients";
    vec4 coefficients[9];
    // The array is resolved and read before the render is looked up, so when both are bad the
    // script hears about the array first. The setter is reached only with all nine places handed
    // through readCoefficients.
    readCoefficients(coefficientArray(array, caller), coefficients);
    scriptRender(caller)->setEnvironmentCoefficients(coefficients);
}

// Elements past the ninth, and objects the array held, are released.
void render_get_environment_coefficients(int array) {
    // The argument is evaluated before fillCoefficients starts, so a missing render raises its
    // error while the script's array still has its old contents.
    fillCoefficients(
        array, scriptRender("render_get_environment_coefficients")->getEnvironmentCoefficients());
}

void addRenderFunctions(Interpreter *interpreter) {
    interpreter->addExternLibrary("engine.render");
    // The rows share one library name, one class name and one render pointer, so the calls below
    // pass only what differs from row to row.
    LibraryRows<Render> rows(interpreter, "engine.render", "Render", engine_globals.render);
    addRenderingRows(rows);
    // The queries follow the three rendering rows directly and take no checks, as none of them has
    // an argument.
    for (const RenderQuery &query : QUERIES)
        rows.member(query.name, query.get);
    // std::visit hands addPair the pair in its real type, which is what lets it choose its branch
    // at compile time. Each row adds two functions, so inserting one into PAIRS moves everything
    // after it by two, down to the settings calls that close the list.
    for (const RenderPairRow &row : PAIRS)
        std::visit([&](const auto &pair) { addPair(rows, row, pair); }, row.accessors);
    rows.member("loadSettings", &Render::loadSettings);
    rows.member("saveSettings", &Render::saveSettings);
}
