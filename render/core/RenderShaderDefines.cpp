// The GPU family of a description text, and the defines every shader is compiled with.

#include "render/core/Render.h"

#include "corelib/ConsoleVariable.h"
#include "platform/App.h"

#include <cstring>

// Also read by the render manager, which makes textures without sRGB while it is 0, and by the
// GUI's material sprite, which then draws through the gamma program.
ConsoleVariableBool render_use_srgb("render_use_srgb",
                                    "use srgb color correction toggle\n"
                                    "0 is not to use srgb color correction\n"
                                    "1 is to use srgb color correction\n",
                                    1, 0);

namespace {

// The variables in these unnamed namespaces are reached through VARIABLE_DEFINES alone: each one
// that is on adds its define to the shader text and its bit to shader_defines_key(). A new one
// needs a row in that table to have either effect.
ConsoleVariableBool render_use_rgb10a2("render_use_rgb10a2",
                                       "use rgb10a2 texture format toggle\n"
                                       "0 is not to use rgb10a2 texture format\n"
                                       "1 is to use rgb10a2 texture format\n",
                                       1, 1);
ConsoleVariableBool render_use_phong_rim("render_use_phong_rim",
                                         "use phong rim shading\n"
                                         "0 is not to use phong rim shading\n"
                                         "1 is to use phong rim shading\n",
                                         1, 1);
ConsoleVariableBool render_use_environment("render_use_environment",
                                           "use environment shading\n"
                                           "0 is not to use environment shading\n"
                                           "1 is to use environment shading\n",
                                           1, 1);
} // namespace

// Also read by the cloth body, which normalises its normals and tangents itself while it is 0.
ConsoleVariableBool render_use_normalization("render_use_normalization",
                                             "use tangent basis normalization\n"
                                             "0 is not to use tangent basis normalization\n"
                                             "1 is to use tangent basis normalization\n",
                                             1, 1);

namespace {

ConsoleVariableBool render_use_dual_quaternions("render_use_dual_quaternions",
                                                "use dual quaternion skinning\n"
                                                "0 is not to use dual quaternion skinning\n"
                                                "1 is to use dual quaternion skinning\n",
                                                1, 0);
ConsoleVariableBool render_use_directional_lightmaps("render_use_directional_lightmaps",
                                                     "use directional lightmaps\n"
                                                     "0 is not to use directional lightmaps\n"
                                                     "1 is to use directional lightmaps\n",
                                                     1, 1);
ConsoleVariableBool render_use_shadow_kernel("render_use_shadow_kernel",
                                             "use shadow percentage-closer filter kernel\n"
                                             "0 is not to use shadow kernel\n"
                                             "1 is to use shadow kernel\n",
                                             1, 1);
// The four show variables work at compile time like the use ones. Toggling one changes the define
// text and the key, so it shows only in shaders compiled with the new defines.
ConsoleVariableBool render_show_splits("render_show_splits",
                                       "show world shadow splits\n"
                                       "0 is not to show splits\n"
                                       "1 is to show splits\n",
                                       1, 0);
ConsoleVariableBool render_show_lights("render_show_lights",
                                       "show light area without attenuation\n"
                                       "0 is not to show lights area\n"
                                       "1 is to show lights area\n",
                                       1, 0);
ConsoleVariableBool render_show_penumbra("render_show_penumbra",
                                         "show light penumbra region\n"
                                         "0 is not to show lights penumbra region\n"
                                         "1 is to show lights penumbra region\n",
                                         1, 0);
ConsoleVariableBool render_show_occlusion("render_show_occlusion",
                                          "show screen space occlusion\n"
                                          "0 is not to show screen space occlusion\n"
                                          "1 is to show screen space occlusion\n",
                                          1, 0);

// One row of the family table: the display name and the comma-separated defines. The vendor define
// comes first and stands alone for an unknown model, so shader code can test for ATI in general or
// for ATI_R600 in particular.
struct GPUFamily {
    const char *name;
    const char *defines;
};

// Indexed directly by the GPU codes of Render, so the rows must stay in the order of that enum. A
// new code needs its row at the same place; a row left out would shift the later families and
// leave null pointers at the end.
const GPUFamily GPU_FAMILIES[Render::NUM_GPUS] = {
    {"Unknown", "UNKNOWN"},
    {"ATI Unknown", "ATI"},
    {"ATI R300", "ATI,ATI_R300"},
    {"ATI R400", "ATI,ATI_R400"},
    {"ATI R500", "ATI,ATI_R500"},
    {"ATI R600", "ATI,ATI_R600"},
    {"ATI R700", "ATI,ATI_R700"},
    {"ATI R800", "ATI,ATI_R800"},
    {"ATI R900", "ATI,ATI_R900"},
    {"NVIDIA Unknown", "NVIDIA"},
    {"NVIDIA NV40 (Curie)", "NVIDIA,NVIDIA_NV40"},
    {"NVIDIA NV50 (Tesla)", "NVIDIA,NVIDIA_NV50"},
    {"NVIDIA NV60 (Fermi)", "NVIDIA,NVIDIA_NV60"},
    {"NVIDIA NV70 (Kepler)", "NVIDIA,NVIDIA_NV70"},
    {"NVIDIA TEGRA 2", "NVIDIA,NVIDIA_TEGRA2"},
    {"NVIDIA TEGRA 3 (Kal-El)", "NVIDIA,NVIDIA_TEGRA3"},
    {"NVIDIA TEGRA 4 (Wayne)", "NVIDIA,NVIDIA_TEGRA4"},
    {"INTEL Unknown", "INTEL"},
    {"INTEL HD", "INTEL,INTEL_HD"},
    {"ARM Unknown", "ARM"},
    {"ARM Mali-400 MP", "ARM,ARM_MALI400"},
    {"IMGTEC Unknown", "IMGTEC"},
    {"IMGTEC PowerVR SGX 530", "IMGTEC,IMGTEC_SGX530"},
    {"IMGTEC PowerVR SGX 540", "IMGTEC,IMGTEC_SGX540"},
    {"QUALCOMM Unknown", "QUALCOMM"},
    {"QUALCOMM ADRENO 220", "QUALCOMM,QUALCOMM_ADRENO220"},
    {"QUALCOMM ADRENO 225", "QUALCOMM,QUALCOMM_ADRENO225"},
    {"QUALCOMM ADRENO 320", "QUALCOMM,QUALCOMM_ADRENO320"},
    {"QUALCOMM ADRENO 330", "QUALCOMM,QUALCOMM_ADRENO330"},
};

// Indexed by getShaders(). The levels add up: level 2 defines all three names, so a shader testing
// QUALITY_MEDIUM gets that code at medium and at high quality.
const char *const QUALITY_DEFINES[] = {
    ",QUALITY_LOW",
    ",QUALITY_LOW,QUALITY_MEDIUM",
    ",QUALITY_LOW,QUALITY_MEDIUM,QUALITY_HIGH",
};

// Ties a console variable to its define. The row holds the variable's address, not its value, so
// each walk of the table sees the current setting.
struct VariableDefine {
    const ConsoleVariable<int> *variable;
    // Starts with a comma because it is appended after the family defines, which are never empty.
    const char *define;
};

// The order matters twice: it is the order of the defines in the text, and a row's index sets its
// key bit, 8 plus the index. USE_SRGB is bit 8 and SHOW_OCCLUSION, the twelfth row, is bit 19.
const VariableDefine VARIABLE_DEFINES[] = {
    {&render_use_srgb, ",USE_SRGB"},
    {&render_use_rgb10a2, ",USE_RGB10A2"},
    {&render_use_phong_rim, ",USE_PHONG_RIM"},
    {&render_use_environment, ",USE_ENVIRONMENT"},
    {&render_use_normalization, ",USE_NORMALIZATION"},
    {&render_use_dual_quaternions, ",USE_DUAL_QUATERNIONS"},
    {&render_use_directional_lightmaps, ",USE_DIRECTIONAL_LIGHTMAPS"},
    {&render_use_shadow_kernel, ",USE_SHADOW_KERNEL"},
    {&render_show_splits, ",SHOW_SPLITS"},
    {&render_show_lights, ",SHOW_LIGHTS"},
    {&render_show_penumbra, ",SHOW_PENUMBRA"},
    {&render_show_occlusion, ",SHOW_OCCLUSION"},
};

// A number in the given ranges (first, last, code; inclusive) gives its code, else fallback.
struct CodeRange {
    int first;
    int last;
    int code;
};

// N is deduced from the array, so tables need no count or end marker. The first matching range
// wins; the ranges within each table here do not overlap, so their order is free.
template <int N>
int codeOf(int number, const CodeRange (&ranges)[N], int fallback) {
    for (const CodeRange &range : ranges) {
        if (number >= range.first && number <= range.last)
            return range.code;
    }
    return fallback;
}

// For model numbers that follow no ranges, where families interleave and have to be listed one by
// one.
template <int N>
int isOneOf(int number, const int (&values)[N]) {
    for (int value : values) {
        if (number == value)
            return 1;
    }
    return 0;
}

// A reading position in a lower-case description.
class Cursor {
public:
    // Keeps the pointer without copying the text, so the string must outlive the cursor. The
    // classifiers take their cursor by value, and moving it does not affect the caller's.
    explicit Cursor(const char *text) : text(text) {}

    // Moves past the word when the text continues with it.
    int accept(const char *word) {
        // The word is matched as a bare prefix with no check for a word end, so "hd" is accepted
        // in both "hd 5870" and "hd5870". On a mismatch the position stays put, which lets a
        // caller try one word after another. A text shorter than the word is a plain mismatch, as
        // strncmp stops at its end.
        size_t length = strlen(word);
        if (strncmp(text, word, length) != 0)
            return 0;
        text += length;
        return 1;
    }
    void skip(char c) {
        // Ends at the terminator too, as long as c is not the null character.
        while (*text == c)
            text++;
    }
    void skipBlanks() { skip(' '); }
    int isDigit() const { return String::isdigit(*text); }
    // The number here as the engine's string-to-integer conversion reads it.
    int number() const { return String::atoi(text); }

private:
    const char *text;
};

// Three naming schemes: a bare 9000 to 9999, an "x" number and an "hd" number. "radeon 9800" gives
// ATI_R300, "radeon x1950" ATI_R500 and "radeon hd 5870" ATI_R800. Another bare number, such as
// 8500, matches none of them and ends as ATI_UNKNOWN.
int radeon(Cursor p) {
    p.skipBlanks();
    if (p.isDigit() && p.number() >= 9000 && p.number() <= 9999)
        return Render::ATI_R300;
    if (p.accept("x")) {
        static const CodeRange X[] = {{300, 699, Render::ATI_R300},
                                      {700, 999, Render::ATI_R400},
                                      {1000, 2999, Render::ATI_R500}};
        return codeOf(p.number(), X, Render::ATI_UNKNOWN);
    }
    if (p.accept("hd")) {
        p.skipBlanks();
        static const CodeRange HD[] = {{2000, 3999, Render::ATI_R600},
                                       {4000, 4999, Render::ATI_R700},
                                       {5000, 6999, Render::ATI_R800},
                                       {7000, 8999, Render::ATI_R900}};
        return codeOf(p.number(), HD, Render::ATI_UNKNOWN);
    }
    return Render::ATI_UNKNOWN;
}

/* A model that the GTX/GTS or GT rule does not place is read again as a plain number at the
 * same position (after the prefix): "gtx 8800" is an 8800.
 */
int geforce(Cursor p) {
    static const CodeRange SERIES[] = {{200, 399, Render::NVIDIA_NV50},
                                       {400, 599, Render::NVIDIA_NV60},
                                       {600, 799, Render::NVIDIA_NV70}};
    // Differs from SERIES only in starting at 100: "gt 120" is NVIDIA_NV50, while "gts 150" finds
    // no range in SERIES or in MODELS and stays NVIDIA_UNKNOWN.
    static const CodeRange GT[] = {{100, 399, Render::NVIDIA_NV50},
                                   {400, 599, Render::NVIDIA_NV60},
                                   {600, 799, Render::NVIDIA_NV70}};
    static const CodeRange MODELS[] = {{200, 399, Render::NVIDIA_NV50},
                                       {400, 599, Render::NVIDIA_NV60},
                                       {600, 799, Render::NVIDIA_NV70},
                                       {6000, 7999, Render::NVIDIA_NV40},
                                       {8000, 9999, Render::NVIDIA_NV50}};
    p.skipBlanks();
    // The longer words must be tried before "gt": accepting "gt" first in "gtx 480" would leave "x
    // 480", where no number starts.
    if (p.accept("gtx") || p.accept("gts")) {
        p.skipBlanks();
        // The fallback is -1 and not NVIDIA_UNKNOWN so that a miss can be told from a result and
        // go on to MODELS. No family has that code, since the codes index GPU_FAMILIES.
        int code = codeOf(p.number(), SERIES, -1);
        if (code != -1)
            return code;
    } else {
        if (p.accept("gt")) {
            p.skipBlanks();
            int code = codeOf(p.number(), GT, -1);
            if (code != -1)
                return code;
        }
        // "go" is optional and only skipped: "geforce go 7400" is then read as 7400, which MODELS
        // places in NVIDIA_NV40.
        if (p.accept("go"))
            p.skipBlanks();
    }
    // Reached by plain numbers and by those the prefix rules did not place. For "gtx 8800" the
    // cursor still stands at 8800, giving NVIDIA_NV50.
    if (p.isDigit())
        return codeOf(p.number(), MODELS, Render::NVIDIA_UNKNOWN);
    return Render::NVIDIA_UNKNOWN;
}

// The same number can mean different families with and without "fx": "quadro fx 4000" is
// NVIDIA_NV40 and "quadro 4000" is NVIDIA_NV60. The numbers are listed singly because the families
// interleave, 560 being in NV40 and 570 in NV50.
int quadro(Cursor p) {
    static const int NV40[] = {350,  540,  550,  560,  1400, 1500, 3400,
                               3450, 3500, 4000, 4400, 4500, 5500};
    static const int NV50[] = {370,  380,  570,  580,  600,  1700, 1800,
                               2000, 3700, 3800, 4600, 4800, 5600, 5800};
    static const int NV60[] = {600, 2000, 4000, 5000, 6000, 7000};
    p.skipBlanks();
    if (p.accept("fx")) {
        p.skipBlanks();
        if (isOneOf(p.number(), NV40))
            return Render::NVIDIA_NV40;
        if (isOneOf(p.number(), NV50))
            return Render::NVIDIA_NV50;
    }
    // Must follow the "fx" tests, as 600, 2000 and 4000 are also in the lists above. An "fx"
    // number found in neither of those still comes here.
    if (p.isDigit() && isOneOf(p.number(), NV60))
        return Render::NVIDIA_NV60;
    return Render::NVIDIA_UNKNOWN;
}

// Handles descriptions with neither "geforce" nor "quadro", so only Tegra is told apart. "tegra"
// has to follow the vendor word directly, blanks aside.
int nvidia(Cursor p) {
    p.skipBlanks();
    if (p.accept("tegra")) {
        p.skipBlanks();
        if (p.isDigit()) {
            static const CodeRange TEGRA[] = {{2, 2, Render::NVIDIA_TEGRA2},
                                              {3, 3, Render::NVIDIA_TEGRA3},
                                              {4, 4, Render::NVIDIA_TEGRA4}};
            return codeOf(p.number(), TEGRA, Render::NVIDIA_UNKNOWN);
        }
    }
    return Render::NVIDIA_UNKNOWN;
}

// Accepts the mark in lower case because findGPU() lowers the whole text: "Intel(R) HD Graphics"
// arrives here as "(r) hd graphics" and gives INTEL_HD.
int intel(Cursor p) {
    p.skipBlanks();
    if (p.accept("(r)"))
        p.skipBlanks();
    return p.accept("hd") ? Render::INTEL_HD : Render::INTEL_UNKNOWN;
}

int mali(Cursor p) {
    p.skip('-');
    return p.number() == 400 ? Render::ARM_MALI400 : Render::ARM_UNKNOWN;
}

// "sgx" may be missing. Each range covers a whole ten, so "powervr sgx 543" counts as
// IMGTEC_SGX540.
int powervr(Cursor p) {
    p.skipBlanks();
    if (p.accept("sgx"))
        p.skipBlanks();
    if (p.isDigit()) {
        static const CodeRange SGX[] = {{530, 539, Render::IMGTEC_SGX530},
                                        {540, 549, Render::IMGTEC_SGX540}};
        return codeOf(p.number(), SGX, Render::IMGTEC_UNKNOWN);
    }
    return Render::IMGTEC_UNKNOWN;
}

// Only the four exact models are known; "adreno (tm) 320" gives QUALCOMM_ADRENO320 and "adreno
// 305" QUALCOMM_UNKNOWN.
int adreno(Cursor p) {
    p.skipBlanks();
    if (p.accept("(tm)"))
        p.skipBlanks();
    if (p.isDigit()) {
        static const CodeRange ADRENO[] = {{220, 220, Render::QUALCOMM_ADRENO220},
                                           {225, 225, Render::QUALCOMM_ADRENO225},
                                           {320, 320, Render::QUALCOMM_ADRENO320},
                                           {330, 330, Render::QUALCOMM_ADRENO330}};
        return codeOf(p.number(), ADRENO, Render::QUALCOMM_UNKNOWN);
    }
    return Render::QUALCOMM_UNKNOWN;
}

// The vendor words, looked for in this order; the first found decides.
struct Vendor {
    const char *word;
    // Gets the position just behind the word and returns a GPU code, at worst the vendor's unknown
    // one.
    int (*classify)(Cursor after);
};

// "nvidia" must come after "geforce" and "quadro". "nvidia geforce gtx 480" contains two of the
// words, and nvidia() would answer NVIDIA_UNKNOWN for it.
const Vendor VENDORS[] = {
    {"radeon", radeon}, {"geforce", geforce}, {"quadro", quadro},   {"nvidia", nvidia},
    {"intel", intel},   {"mali", mali},       {"powervr", powervr}, {"adreno", adreno},
};

} // namespace

// Lowers a copy of the description, finds the first vendor word anywhere in it and hands the rest
// to that classifier. "NVIDIA GeForce GTX 480" reaches geforce() as " gtx 480" and gives
// NVIDIA_NV60. The cursors point into the local copy, so none may be kept after the return.
int Render::findGPU(const char *description) {
    String text(description);
    text.lower();
    for (const Vendor &vendor : VENDORS) {
        const char *found = strstr(text.get(), vendor.word);
        if (found)
            return vendor.classify(Cursor(found + strlen(vendor.word)));
    }
    return GPU_UNKNOWN;
}

// The code must be a valid one, from 0 to NUM_GPUS - 1, such as findGPU() returns; it is used as
// an index without a check.
const char *Render::getGPUFamilyName(int code) {
    return GPU_FAMILIES[code].name;
}

int Render::isUnknownGPU(int code) {
    // True also when the vendor is known but the model is not. A new vendor needs its unknown code
    // added to this list.
    return code == GPU_UNKNOWN || code == ATI_UNKNOWN || code == NVIDIA_UNKNOWN ||
           code == INTEL_UNKNOWN || code == ARM_UNKNOWN || code == IMGTEC_UNKNOWN ||
           code == QUALCOMM_UNKNOWN;
}

// Appends to the given text. The first define brings no comma of its own, so a text that is not
// empty must already end in a separator. A result may begin
// "NVIDIA,NVIDIA_NV60,QUALITY_LOW,QUALITY_MEDIUM,MULTISAMPLE_4".
void Render::getShaderDefines(String &defines) const {
    defines += GPU_FAMILIES[gpu].defines;
    int shaders = getShaders();
    // A level outside the table adds no quality define at all.
    if (shaders >= 0 && shaders < int(sizeof(QUALITY_DEFINES) / sizeof(QUALITY_DEFINES[0])))
        defines += QUALITY_DEFINES[shaders];
    App *app = App::get();
    // Without an App the shaders are compiled as for no multisampling. Sample counts other than
    // these five add no define.
    switch (app ? app->getMultisample() : 0) {
    case 0:
        defines += ",MULTISAMPLE_0";
        break;
    case 2:
        defines += ",MULTISAMPLE_2";
        break;
    case 4:
        defines += ",MULTISAMPLE_4";
        break;
    case 8:
        defines += ",MULTISAMPLE_8";
        break;
    case 16:
        defines += ",MULTISAMPLE_16";
        break;
    }
    // The deferred defines depend on how many textures can be rendered at once: more than one for
    // colour, two for normals, three for parallax. Glow asks for colour only, so with four targets
    // and glow alone just HAS_DEFERRED_COLOR is set, while parallax sets all three.
    const struct {
        int on;
        const char *define;
    } features[] = {
        {getInstancing(), ",USE_INSTANCING"},
        {getTransforming(), ",USE_TRANSFORMING"},
        {getTessellation(), ",USE_TESSELLATION"},
        {getGeometryShader(), ",USE_GEOMETRY_SHADER"},
        {getTexture3D(), ",USE_TEXTURE_3D"},
        {getTextureArray(), ",USE_TEXTURE_ARRAY"},
        {getAlphaFade(), ",USE_ALPHA_FADE"},
        {getReflection(), ",USE_REFLECTION"},
        {getTranslucent(), ",USE_TRANSLUCENT"},
        {getDeferred(), ",USE_DEFERRED"},
        {getParallax(), ",USE_PARALLAX"},
        {getOcclusion(), ",USE_OCCLUSION"},
        {getMaxTextureRenders() > 1 &&
             (getDeferred() || getParallax() || getLightProb() || getOcclusion() || getGlow()),
         ",HAS_DEFERRED_COLOR"},
        {getMaxTextureRenders() > 2 &&
             (getDeferred() || getParallax() || getLightProb() || getOcclusion()),
         ",HAS_DEFERRED_NORMAL"},
        {getMaxTextureRenders() > 3 && getParallax(), ",HAS_DEFERRED_PARALLAX"},
    };
    for (const auto &feature : features) {
        if (feature.on)
            defines += feature.define;
    }
    for (const VariableDefine &item : VARIABLE_DEFINES) {
        if (*item.variable->get())
            defines += item.define;
    }
}

// Packs the sample count and the console variables into one number, so a change in them can be
// noticed without building the text. Four samples with only USE_SRGB and USE_SHADOW_KERNEL on give
// 4 + 256 + 32768 = 33028. The GPU family, the quality level and the feature getters are not part
// of it.
int Render::shader_defines_key() const {
    App *app = App::get();
    int key = app ? app->getMultisample() : 0;
    int bit = 1 << 8; // the samples take the low byte
    for (const VariableDefine &item : VARIABLE_DEFINES) {
        if (*item.variable->get())
            key |= bit;
        // Moves on for variables that are off as well, so each keeps its own bit. With an int of
        // 32 bits there is room for 23 rows below the sign bit.
        bit <<= 1;
    }
    return key;
}
