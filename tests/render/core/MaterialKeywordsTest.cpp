// The material keywordVocabularies: every keyword maps to its value and back, nothing else has a
// name, and names are matched exactly.

#include "render/core/Material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of a table: the spelling and the number it stands for in both directions.
struct KeywordCase {
    const char *name;
    int value;
};

// Pairs the two lookups of one vocabulary with its expected rows. The lookups are plain function
// pointers, so one loop can run the same checks over all vocabularies, and the title tells in a
// failure message which one was at fault.
struct KeywordVocabulary {
    const char *title;
    int (*find)(const char *);
    const char *(*get)(int);
    std::vector<KeywordCase> keywords;
};

// The tables as material files spell them, written out independently of the engine's tables.
const std::vector<KeywordVocabulary> &keywordVocabularies() {
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. The meaning of the numbers differs by table: options are bit numbers, while
    // wraps, filters and formats are flag values. Two wraps are sets of others: "clamp" is 0x10 +
    // 0x20 + 0x40 = 0x70, and "border" is 0x80 + 0x100 + 0x200 = 0x380, which leaves out
    // "border_w" at 0x400.
    static const std::vector<KeywordVocabulary> all = {
        {"options",
         Material::findOption,
         Material::getOptionName,
         {{"post_deferred", 6},
          {"post_refraction", 7},
          {"post_scattering", 8},
          {"depth_mask", 9},
          {"glow_mask", 10},
          {"parallax_mask", 11},
          {"alpha_test", 12},
          {"two_sided", 13},
          {"cast_shadow", 14},
          {"receive_shadow", 15},
          {"cast_world_shadow", 16},
          {"receive_world_shadow", 17},
          {"cast_translucent", 18},
          {"receive_translucent", 19}}},
        {"blend",
         Material::findBlendFunc,
         Material::getBlendFuncName,
         {{"none", 0},
          {"zero", 1},
          {"one", 2},
          {"src_color", 3},
          {"one_minus_src_color", 4},
          {"src_alpha", 5},
          {"one_minus_src_alpha", 6},
          {"dest_color", 7},
          {"one_minus_dest_color", 8},
          {"dest_alpha", 9},
          {"one_minus_dest_alpha", 10}}},
        {"state types",
         Material::findStateType,
         Material::getStateTypeName,
         {{"toggle", 0}, {"switch", 1}}},
        {"passes",
         Material::findPass,
         Material::getPassName,
         {{"wireframe", 0},
          {"deferred", 1},
          {"auxiliary", 2},
          {"refraction", 3},
          {"velocity", 4},
          {"ambient", 5},
          {"light_prob", 6},
          {"light_spot", 7},
          {"light_omni", 8},
          {"light_proj", 9},
          {"light_world", 10},
          {"translucent", 11},
          {"shadow", 12},
          {"post", 13}}},
        {"object types",
         Material::findObjectType,
         Material::getObjectTypeName,
         {{"mesh", 28},
          {"mesh_cluster", 29},
          {"mesh_clutter", 30},
          {"mesh_skinned", 31},
          {"mesh_dynamic", 32},
          {"terrain", 33},
          {"grass", 34},
          {"particles", 35},
          {"billboard", 36},
          {"billboards", 37},
          {"volume_box", 38},
          {"volume_sphere", 39},
          {"volume_omni", 40},
          {"volume_proj", 41},
          {"gui", 42},
          {"gui_mesh", 43},
          {"water", 44},
          {"water_mesh", 45},
          {"sky", 46}}},
        {"texture types",
         Material::findTextureType,
         Material::getTextureTypeName,
         {{"image", 0},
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
          {"procedural", 18}}},
        {"shader stages",
         Material::findShaderStage,
         Material::getShaderStageName,
         {{"vertex", 0},
          {"control", 1},
          {"evaluate", 2},
          {"geometry", 3},
          {"fragment", 4},
          {"compute", 5}}},
        {"texture formats",
         Material::findTextureFormat,
         Material::getTextureFormatName,
         {{"srgb", 1}, {"signed", 2}}},
        {"texture wraps",
         Material::findTextureWrap,
         Material::getTextureWrapName,
         {{"clamp_x", 0x10},
          {"clamp_y", 0x20},
          {"clamp_z", 0x40},
          {"clamp", 0x70},
          {"border_x", 0x80},
          {"border_y", 0x100},
          {"border_z", 0x200},
          {"border_w", 0x400},
          {"border", 0x380}}},
        {"texture filters",
         Material::findTextureFilter,
         Material::getTextureFilterName,
         {{"point", 0x800}, {"linear", 0x1000}, {"bilinear", 0x2000}}},
        {"parameter types",
         Material::findParameterType,
         Material::getParameterTypeName,
         {{"constant", 0}, {"color", 1}, {"slider", 2}, {"expression", 3}, {"array", 4}}},
    };
    return all;
}

// Gives null for a value without a keyword, which OnlyListedValuesHaveNames takes to mean that the
// engine must have no name for it either. No value is listed twice within a vocabulary, so the
// first match is the only one.
const KeywordCase *keywordCaseOf(const KeywordVocabulary &vocabulary, int value) {
    for (const KeywordCase &keyword : vocabulary.keywords) {
        if (keyword.value == value)
            return &keyword;
    }
    return nullptr;
}

} // namespace

// Checks only what is listed. A surplus name in the engine's tables goes unnoticed here and is
// caught by the next test.
TEST(MaterialKeywords, EveryKeywordRoundTripsBothWays) {
    for (const KeywordVocabulary &vocabulary : keywordVocabularies()) {
        for (const KeywordCase &keyword : vocabulary.keywords) {
            // Both directions are checked on their own, so a wrong row shows whether the number or
            // the spelling is off.
            EXPECT_EQ(vocabulary.find(keyword.name), keyword.value)
                << vocabulary.title << ": " << keyword.name;
            EXPECT_STREQ(vocabulary.get(keyword.value), keyword.name)
                << vocabulary.title << ": " << keyword.value;
        }
    }
}

// Every value of the flag word's range, and well around the small tables, is named only when
// it is listed: combinations of wrap bits and neighbouring values have no keyword.
TEST(MaterialKeywords, OnlyListedValuesHaveNames) {
    for (const KeywordVocabulary &vocabulary : keywordVocabularies()) {
        // Makes 65836 lookups per vocabulary, from -300 to 65535. Negative values and values far
        // past the end of a short table must yield null, so a getter has to check its range before
        // it indexes anything. In the wrap table 0x30, the sum of "clamp_x" and "clamp_y", must
        // also yield null.
        for (int value = -300; value < 0x10000; value++) {
            // Listed values are passed over, since the round trip above already covers them. The
            // message prints the name only when the check fails, and then it is not null.
            const KeywordCase *keyword = keywordCaseOf(vocabulary, value);
            const char *name = vocabulary.get(value);
            if (keyword == nullptr)
                EXPECT_EQ(name, nullptr) << vocabulary.title << ": " << value << " is " << name;
        }
    }
}

TEST(MaterialKeywords, NamesAreExact) {
    // Pairs a lookup with a text that it must reject.
    struct Case {
        int (*find)(const char *);
        const char *name;
    };
    // The rejected texts differ from real keywords in letter case, by a trailing space, by a
    // plural ending or by a missing suffix. "dummy" and "src1_color" resemble constants that
    // Material does have but that carry no keyword. An empty and a null name must be turned down
    // in the same way.
    const Case unknown[] = {
        {Material::findPass, "Deferred"},        {Material::findPass, "deferred "},
        {Material::findOption, "CAST_SHADOW"},   {Material::findObjectType, "dummy"},
        {Material::findObjectType, "meshes"},    {Material::findBlendFunc, "src1_color"},
        {Material::findTextureFormat, "plain"},  {Material::findTextureWrap, ""},
        {Material::findTextureFilter, "Linear"}, {Material::findStateType, nullptr},
        {Material::findParameterType, "vec4"},   {Material::findTextureType, "reflection"},
    };
    // -1 is the answer for an unknown name; 0 could not serve, because it is a valid value in
    // several tables. One case passes a null name, so the message puts a word in its place.
    for (const Case &c : unknown)
        EXPECT_EQ(c.find(c.name), -1) << (c.name ? c.name : "null");
}

TEST(MaterialKeywords, WrapSetsAndTheirSpelling) {
    int border = Material::findTextureWrap("border");
    EXPECT_EQ(border, 0x380);
    // 0x380 | 0x400 = 0x780. This set has no keyword of its own, so it takes two keywords to spell
    // it, as the next check confirms.
    EXPECT_EQ(border | Material::findTextureWrap("border_w"), 0x780);
    EXPECT_EQ(Material::getTextureWrapName(0x780), nullptr);
    // The three single axes together must give exactly the value of the combined keyword: 0x10 |
    // 0x20 | 0x40 = 0x70.
    EXPECT_EQ(Material::findTextureWrap("clamp_x") | Material::findTextureWrap("clamp_y") |
                  Material::findTextureWrap("clamp_z"),
              Material::findTextureWrap("clamp"));
    // These two constants exist in the engine but are not part of the vocabulary, so no name may
    // come back for them.
    EXPECT_EQ(Material::getObjectTypeName(Material::OBJECT_DUMMY), nullptr);
    EXPECT_EQ(Material::getBlendFuncName(Material::BLEND_SRC1_COLOR), nullptr);

    // Option keywords yield bit numbers, so each is shifted into place before it is merged:
    // "depth_mask" is bit 9 and adds 512. The eight bits 9, 10, 11, 14, 15, 16, 17 and 19 add up
    // to 773632.
    int defaults = 0;
    for (const char *name :
         {"depth_mask", "glow_mask", "parallax_mask", "cast_shadow", "receive_shadow",
          "cast_world_shadow", "receive_world_shadow", "receive_translucent"})
        defaults |= 1 << Material::findOption(name);
    EXPECT_EQ(defaults, Material::DEFAULT_OPTIONS);
    // The line above ties the constant to the names, and this one ties it to a number. If options
    // were renumbered, both sides above could move together and still agree, but this check would
    // fail.
    EXPECT_EQ(Material::DEFAULT_OPTIONS, 773632);
}
