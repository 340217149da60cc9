// Library "material" elements: reading, writing back as a fixed point checked by xmllint, and
// the single cases of the format.

#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/LogFiles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds plain pointers; the fixture's materials vector owns the objects. Tests add an entry after
// a material is loaded, and TearDown() must clear the map before the objects go.
std::map<std::string, Material *> loaded_materials;

// Serves as the lookup for parent names during loading. Null means that no such material is
// registered, which makes the load of a child fail. The name itself must not be null, because it
// is turned into a std::string for the search.
Material *findLoadedMaterial(const char *name) {
    auto it = loaded_materials.find(name);
    return it != loaded_materials.end() ? it->second : nullptr;
}

// Every child kind: states with conditions and items, shaders with variants and binds,
// textures of several kinds and wraps, parameters of every type but expression.
const char *const MATERIAL_CORPUS[] = {
    "<material name=\"base\"><blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/>"
    "<options order=\"2\" light_mask=\"5\" two_sided=\"1\" cast_shadow=\"0\"/>"
    "<state name=\"detail\" type=\"switch\" items=\"none,low,high\">1</state>"
    "<state name=\"glow\" hidden=\"1\" shared=\"1\">1</state>"
    "<shader pass=\"ambient\" object=\"mesh\" alpha_test_defines=\"0,ALPHA\" "
    "detail_defines=\"0,LOW,HIGH\" vertex=\"m.vert\" fragment=\"m.frag\"/>"
    "<shader pass=\"ambient\" defines=\"PLAIN\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
    "<shader pass=\"shadow\" object=\"mesh\" two_sided=\"1\" vertex=\"s.vert\"/>"
    "<bind object=\"mesh_skinned\" to=\"mesh\"/>"
    "<bind object=\"mesh_dynamic\" to=\"mesh\" defines=\"DYNAMIC\"/>"
    "<texture name=\"diffuse\" unit=\"0\" wrap=\"clamp,border_w\" filter=\"point\" "
    "format=\"srgb\">diffuse.png</texture>"
    "<texture name=\"normal\" shader=\"vertex\" pass=\"ambient,deferred\" detail=\"1,2\" "
    "wrap=\"clamp_x,border\" anisotropy=\"1\">normal.png</texture>"
    "<texture name=\"mirror\" type=\"reflection_2d\" materials=\"water,sky\"/>"
    "<parameter name=\"color\" type=\"color\">1 0.5 0.25 1</parameter>"
    "<parameter name=\"gloss\" type=\"slider\" min=\"-2\" max=\"4\" "
    "flags=\"log10,expand\">0.5</parameter>"
    "<parameter name=\"weights\" type=\"array\" shared=\"1\">1 2 3 4 5 6 7 8</parameter>"
    "</material>",
    "<material hidden=\"1\" editable=\"0\" name=\"child\" parent=\"base\">"
    "<options offset=\"7\" cast_shadow=\"1\"/><state name=\"detail\" hidden=\"1\">2</state>"
    "<state name=\"extra\" glow=\"0\">1</state>"
    "<shader pass=\"post\" extra_defines=\"0,EXTRA\" fragment=\"post.frag\"/>"
    "<bind object=\"mesh_cluster\" to=\"mesh\"/>"
    "<texture name=\"diffuse\">other.png</texture>"
    "<parameter name=\"gloss\">0.75</parameter>"
    "<parameter name=\"tint\">0 0 1 1</parameter></material>",
};

// Each test loads materials from text, registers by hand those that later ones should find as
// parents, and compares what they save. The fixture owns the materials and a scratch folder.
class MaterialLoad : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        Material::setFindMaterial(findLoadedMaterial);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = testing::TempDir() + "material_load_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The lookup is unhooked and the map emptied first, so nothing can reach a material that
        // is being destroyed. The materials then go last to first, which removes children before
        // the parents loaded ahead of them. The base class is torn down at the end, after the last
        // material is gone.
        Material::setFindMaterial(nullptr);
        loaded_materials.clear();
        while (!materials.empty())
            materials.pop_back();
        std::filesystem::remove_all(folder);
        NULLBackEndFixture::TearDown();
    }

    // The reference stays valid when further materials are loaded, because the vector moves only
    // the owning pointers and not the objects. The material is not registered here; a test that
    // needs it as a parent has to add it to loaded_materials itself.
    Material &loadText(const std::string &text) {
        Xml xml;
        EXPECT_TRUE(xml.parse(text.c_str())) << text;
        materials.push_back(std::make_unique<Material>());
        EXPECT_EQ(materials.back()->load(&xml), 1) << text;
        return *materials.back();
    }
    // Saves into a fresh element and returns its text, so two materials can be compared as
    // strings.
    static std::string saved(const Material &material) {
        Xml xml("material");
        EXPECT_EQ(material.save(&xml), 1);
        return xml.getSubTree().get();
    }
    std::string write(const std::string &name, const std::string &text) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the path is handed to another program.
        std::ofstream(folder + name) << text;
        return folder + name;
    }

    // In load order, with parents ahead of their children.
    std::vector<std::unique_ptr<Material>> materials;
    std::string folder;
};

} // namespace

// The library is read twice: the second reading of the saved elements saves the same text.
TEST_F(MaterialLoad, LoadSaveLoadIsAFixedPoint) {
    std::vector<std::string> first, second;
    // The order matters: the second text names "base" as its parent, so the first must be loaded
    // and registered by then.
    for (const char *text : MATERIAL_CORPUS) {
        Material &material = loadText(text);
        first.push_back(saved(material));
        loaded_materials[material.getName()] = &material;
    }
    // Without this, names would still lead to the materials of the first reading. Now the second
    // "child" can only find the second "base".
    loaded_materials.clear();
    for (const std::string &text : first) {
        Material &material = loadText(text);
        second.push_back(saved(material));
        loaded_materials[material.getName()] = &material;
    }
    // Saved text is compared with saved text. The corpus itself need not match, as saving may
    // order or spell things differently.
    EXPECT_EQ(first, second);
    EXPECT_EQ(log.errors.find("Material::load"), std::string::npos) << log.errors;

    std::string library[2];
    for (int i = 0; i < 2; i++) {
        library[i] = "<materials version=\"1.10\">";
        for (const std::string &text : i == 0 ? first : second)
            library[i] += text;
        library[i] += "</materials>\n";
    }
    std::string a = write("a.mat", library[0]), b = write("b.mat", library[1]);
    // Empty output means that xmllint had nothing to complain about in the first library.
    EXPECT_EQ(xmllint(a), "");
    // Canonical form evens out differences in notation, such as the order of attributes, so the
    // two files are compared by content.
    ProcessResult c14n[2] = {runProgram({"xmllint", "--nonet", "--c14n", a}),
                             runProgram({"xmllint", "--nonet", "--c14n", b})};
    EXPECT_EQ(c14n[0].status, 0);
    EXPECT_EQ(c14n[0].output, c14n[1].output);
    EXPECT_NE(first[0].find("object=\"mesh_dynamic\""), std::string::npos)
        << "bind copies are written as the records they are: " << first[0];
}

TEST_F(MaterialLoad, SingleCases) {
    Material &root = loadText("<material name=\"plain\"/>");
    // A material without a parent writes its blend functions even when both are "none".
    EXPECT_EQ(saved(root), "<material name=\"plain\"><blend src=\"none\" dest=\"none\"/>"
                           "</material>");
    loaded_materials["plain"] = &root;
    // Gives the parent a value that the child below overrides with the opposite one.
    root.setCastShadow(1);

    // Used both as input and as expected output. The child must write its one override and nothing
    // inherited, so no blend element appears, while getBlendSrcFunc() still answers with the
    // parent's value.
    const std::string only_shadow =
        "<material name=\"c\" parent=\"plain\"><options cast_shadow=\"0\"/></material>";
    Material &child = loadText(only_shadow);
    EXPECT_EQ(saved(child), only_shadow);
    EXPECT_EQ(child.getCastShadow(), 0);
    EXPECT_EQ(child.getBlendSrcFunc(), Material::BLEND_NONE);

    // Unit 16 is refused: the texture is dropped and an error logged, yet the rest of the material
    // still loads. Unit -1 is accepted, which leaves one texture.
    Material &textures =
        loadText("<material name=\"t\"><texture name=\"a\" unit=\"16\">a.png</texture>"
                 "<texture name=\"b\" unit=\"-1\">b.png</texture></material>");
    EXPECT_EQ(textures.getNumTextures(), 1);
    EXPECT_TRUE(log.has("Material::load(): unknown texture unit \"16\" in \"t\" material\n"));

    // No limits are given, so the slider must run from 0 to 1. Only the two listed flags may be
    // set, which leaves the expansion of the upper limit off.
    Material &slider = loadText("<material name=\"s\"><parameter name=\"g\" type=\"slider\" "
                                "flags=\"log10,min_expand\">0.5</parameter></material>");
    EXPECT_EQ(slider.getParameterValue(0), vec4(0.5f));
    EXPECT_EQ(slider.getParameterSliderMinValue(0), 0.0f);
    EXPECT_EQ(slider.getParameterSliderMaxValue(0), 1.0f);
    EXPECT_EQ(slider.getParameterSliderLog10(0), 1);
    EXPECT_EQ(slider.getParameterSliderMinExpand(0), 1);
    EXPECT_EQ(slider.getParameterSliderMaxExpand(0), 0);

    // The items are separated by spaces here, while the corpus uses commas. Value 2 selects the
    // last of the three.
    Material &state = loadText("<material name=\"w\"><state name=\"mode\" type=\"switch\" "
                               "items=\"a b c\">2</state></material>");
    EXPECT_EQ(state.getStateSwitchNumItems(0), 3);
    EXPECT_EQ(state.getStateValue(0), 2);

    // The condition lists nine values, 0 to 8, which is refused. The state is left out as a whole,
    // but loading the material still succeeds.
    Material &conditions = loadText(
        "<material name=\"n\"><state name=\"q\" two_sided=\"0,1,2,3,4,5,6,7,8\"/></material>");
    EXPECT_EQ(conditions.getNumStates(), 0);
    EXPECT_TRUE(log.has("Material::load_conditions(): can't load conditions values for "
                        "\"two_sided\" option in \"n\" material\n"));

    // Parsing is asserted because the loads below are meant to fail over the missing name and the
    // unknown parent, not over bad XML.
    Xml nameless;
    ASSERT_TRUE(nameless.parse("<material/>"));
    // The same object goes through both failing loads, so the second also shows that a failed load
    // can be followed by another call.
    Material failed;
    EXPECT_EQ(failed.load(&nameless), 0);
    Xml orphan;
    ASSERT_TRUE(orphan.parse("<material name=\"o\" parent=\"nobody\"/>"));
    EXPECT_EQ(failed.load(&orphan), 0);
    EXPECT_TRUE(log.has("Material::load(): can't find material name\n"));
    EXPECT_TRUE(log.has("Material::load(): can't find \"nobody\" parent material\n"));
}

// The flags that the reflection and procedural passes select surfaces by hold as soon as a
// material is read, inherited or cloned: the first frame that draws it renders its reflections.
TEST_F(MaterialLoad, ReflectionFlagsHoldFromTheStart) {
    // Limits the comparison to these three flags, so others that a material may carry do not
    // matter.
    const int derived =
        Material::FLAG_REFLECTION_2D | Material::FLAG_REFLECTION_CUBE | Material::FLAG_PROCEDURAL;
    // The state "shine" is 1, so "cube", which asks for 1, is active and "flat", which asks for 0,
    // is not. "scene" has no condition. The expected result is therefore the cube and procedural
    // flags without the 2D one.
    Material &mirror = loadText(
        "<material name=\"mirror\"><state name=\"shine\">1</state>"
        "<texture name=\"cube\" type=\"reflection_cube\" shine=\"1\"/>"
        "<texture name=\"flat\" type=\"reflection_2d\" shine=\"0\"/>"
        "<texture name=\"scene\" type=\"procedural\" materials=\"water\"/></material>");
    // Both results are owned here and destroyed when the test body ends, before TearDown()
    // releases the mirror they were made from.
    std::unique_ptr<Material> child(mirror.inherit());
    std::unique_ptr<Material> copy(mirror.clone("copy"));
    const Material *read[] = {&mirror, child.get(), copy.get()};
    // The flags are read without drawing a frame or calling any setter first, so they must already
    // have been worked out by load(), inherit() and clone().
    for (const Material *m : read)
        EXPECT_EQ(m->getFlags() & derived,
                  Material::FLAG_REFLECTION_CUBE | Material::FLAG_PROCEDURAL)
            << m->getName();
}
