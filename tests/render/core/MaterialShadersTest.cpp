// Shader records read from "shader" and "bind" elements, the lookup per pass and object type
// and its shared cache, and compiling with the define string.

#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "render/core/NULLShader.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Object type numbers in the form getShader takes. The tests pass them for the elements whose
// object attribute says mesh, mesh_skinned or terrain, so they must stay equal to Material's own
// numbering or the lookups ask for another type.
constexpr int SHADERS_MESH = 28;
constexpr int SHADERS_MESH_SKINNED = 31;
constexpr int SHADERS_TERRAIN = 33;

// A null shader that keeps the define strings its stages were loaded with and compiles as told.
class DefinesShader : public NULLShader {
public:
    explicit DefinesShader(int compiles) : compiles(compiles) {}
    // Succeeds whatever the path, so names such as a.vert need no file behind them. Each call adds
    // one entry, so the size of loaded also tells how often the shader was loaded; only the vertex
    // stage is recorded.
    int loadVertex(const char *, const char *defines) override {
        loaded.push_back(defines);
        return 1;
    }
    // The answer was copied from the manager at construction. Changing the manager's value later
    // leaves shaders that already exist as they were.
    int compile() override { return compiles; }

    std::vector<std::string> loaded;
    int compiles;
};

class DefinesManager : public NULLRenderManager {
public:
    // Read at each create_shader call, so a test can switch between compiling and failing shaders
    // halfway through.
    int compiles = 1;

protected:
    // Every shader from this manager is a DefinesShader, which is what makes the static_casts in
    // the tests valid.
    Shader *create_shader() override { return new DefinesShader(compiles); }
};

class MaterialShaders : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        // Set after the base SetUp so that nothing done there can replace it. The manager is a
        // fixture member and so outlives the materials declared inside a test body.
        engine_globals.render_manager = &defines_manager;
    }

    // Reads a material named "m" with a switch state "s" (0) and the elements of the text.
    static void load(Material &material, const std::string &text, const char *parent = nullptr) {
        // The state gives s_defines something to name, and in a material without a parent it is
        // the only one, hence index 0 in setState. A failed ASSERT leaves only this helper; the
        // calling test goes on.
        Xml xml;
        std::string parent_arg = parent ? std::string(" parent=\"") + parent + "\"" : "";
        ASSERT_TRUE(
            xml.parse(("<material name=\"m\"" + parent_arg +
                       "><state name=\"s\" type=\"switch\">0</state>" + text + "</material>")
                          .c_str()));
        ASSERT_EQ(material.load(&xml), 1);
    }
    // One string per record in record order, so comparing the result checks the number of records
    // and their order as well as their text.
    static std::vector<std::string> defines(const Material &material) {
        std::vector<std::string> result;
        for (int i = 0; i < material.getNumShaders(); i++)
            result.push_back(material.getShaderRecord(i)->defines.get());
        return result;
    }
    // The record whose shader the lookup answered, -1 for null.
    static int chosen(Material &material, int pass, int type) {
        // The lookup has to come before the scan: a record's shader is created on first demand,
        // and until then its pointer can't match.
        Shader *shader = material.getShader(pass, type);
        if (shader == nullptr)
            return -1;
        for (int i = 0; i < material.getNumShaders(); i++) {
            if (material.getShaderRecord(i)->shader == shader)
                return i;
        }
        // A shader was answered but belongs to none of this material's records, for instance one
        // from a parent's cache. It is kept apart from -1 so that such a mix-up shows as a wrong
        // number and not as a missing shader.
        return -2;
    }

    DefinesManager defines_manager;
};

struct ShaderCase {
    const char *name;
    const char *elements;
    std::vector<std::string> defines;
    // Runs after the defines were compared and gets a mutable material, since most of the
    // interesting answers appear only after an option or state changes.
    std::function<void(Material &)> check;
};

} // namespace

TEST_F(MaterialShaders, RecordsAndLookup) {
    const int ambient = Material::PASS_AMBIENT;
    const ShaderCase cases[] = {
        {"a variant list gives the listed value priority; a later element serves the rest",
         "<shader pass=\"ambient\" alpha_test_defines=\"0 ALPHA\" vertex=\"a.vert\"/>"
         "<shader pass=\"ambient\" vertex=\"b.vert\"/>",
         {",ALPHA", ""},
         [&](Material &m) {
             // The word 0 makes no record for alpha test 0, so record 0 holds only for alpha test
             // 1. With the option still off, the unconditional record 1 answers.
             EXPECT_EQ(chosen(m, ambient, Material::OBJECT_DUMMY), 1);
             // Both records match now and the earlier one wins. The answer just cached for alpha
             // test 0 must not be given again.
             m.setAlphaTest(1);
             EXPECT_EQ(chosen(m, ambient, Material::OBJECT_DUMMY), 0);
         }},
        {"two lists of two turn like an odometer, the last fastest",
         "<shader pass=\"ambient\" defines=\"BASE\" two_sided_defines=\"A,B\" s_defines=\"C,D\" "
         "vertex=\"a.vert\"/>",
         {"BASE,A,C", "BASE,A,D", "BASE,B,C", "BASE,B,D"},
         [&](Material &m) {
             for (int two_sided = 0; two_sided < 2; two_sided++) {
                 for (int s = 0; s < 2; s++) {
                     m.setTwoSided(two_sided);
                     m.setState(0, s);
                     // Two records per two_sided value: two_sided 1 with s 0 gives 1 * 2 + 0 = 2,
                     // the record "BASE,B,C".
                     EXPECT_EQ(chosen(m, ambient, Material::OBJECT_DUMMY), two_sided * 2 + s);
                 }
             }
         }},
        {"a shader without object serves the ambient lookup only",
         "<shader pass=\"ambient\" vertex=\"a.vert\"/>",
         {""},
         [&](Material &m) {
             EXPECT_EQ(m.getShader(ambient, SHADERS_MESH), nullptr);
             EXPECT_EQ(chosen(m, ambient, Material::OBJECT_DUMMY), 0);
             // The two calls must return the same object; getAmbientShader is the lookup for
             // OBJECT_DUMMY.
             EXPECT_EQ(m.getAmbientShader(ambient), m.getShader(ambient, Material::OBJECT_DUMMY));
         }},
        {"a bind entry sends skinned meshes to the mesh lists",
         "<shader pass=\"ambient\" object=\"mesh\" vertex=\"a.vert\"/>"
         "<bind object=\"mesh_skinned\" to=\"mesh\"/>",
         {""},
         [&](Material &m) { EXPECT_EQ(chosen(m, ambient, SHADERS_MESH_SKINNED), 0); }},
        {"a bind with defines copies the target's records with the defines added",
         "<shader pass=\"ambient\" object=\"mesh\" defines=\"M\" vertex=\"a.vert\"/>"
         "<bind object=\"mesh_skinned\" to=\"mesh\" defines=\"SKIN\"/>",
         {"M", "M,SKIN"},
         [&](Material &m) { EXPECT_EQ(chosen(m, ambient, SHADERS_MESH_SKINNED), 1); }},
        {"a list of only 0 words makes no records",
         "<shader pass=\"ambient\" alpha_test_defines=\"0,0\" vertex=\"a.vert\"/>",
         {},
         [&](Material &m) { EXPECT_EQ(m.getShader(ambient, Material::OBJECT_DUMMY), nullptr); }},
        {"a record without stage files answers null",
         "<shader pass=\"ambient\"/>",
         {""},
         [&](Material &m) { EXPECT_EQ(m.getShader(ambient, Material::OBJECT_DUMMY), nullptr); }},
        {"unknown keywords drop the element",
         "<shader pass=\"nowhere\" vertex=\"a.vert\"/><shader pass=\"ambient\" object=\"tree\"/>"
         "<bind object=\"mesh\" to=\"tree\"/><shader pass=\"post\" "
         "two_sided=\"0,1,2,3,4,5,6,7,8\"/>",
         {},
         [&](Material &m) {
             // The post element lists nine values for two_sided and is refused as a whole. Had it
             // been kept without its condition, there would be a record and the comparison with
             // the empty list would fail.
             EXPECT_EQ(m.getShader(Material::PASS_POST, Material::OBJECT_DUMMY), nullptr);
         }},
    };
    for (const ShaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        Material material;
        load(material, c.elements);
        EXPECT_EQ(defines(material), c.defines);
        c.check(material);
    }
    // The log gathers the messages of all cases, so they are checked once after the loop. The name
    // "m" in them comes from load.
    EXPECT_TRUE(log.has("unknown shader pass type \"nowhere\" in \"m\" material"));
    EXPECT_TRUE(log.has("unknown shader object type \"tree\" in \"m\" material"));
    EXPECT_TRUE(log.has("unknown binding object type \"tree\" in \"m\" material"));
    EXPECT_TRUE(log.has("can't load conditions values for \"two_sided\" option in \"m\" material"));
}

// The finder callbacks are lambdas without captures and can reach a test's local material only
// through a global. Each test sets it before installing its callback.
Material *shaders_parent = nullptr;

// A child that overrides nothing reads its parent's cache; one with shader lists of its own
// keeps a cache of its own, though it overrides nothing either.
TEST_F(MaterialShaders, ChildrenShareTheCacheOnlyWhileTheyAnswerAlike) {
    const int ambient = Material::PASS_AMBIENT;
    Material parent;
    // The word 0 makes no record, so record 0 serves s = 1 and record 1 serves the rest. Flipping
    // s therefore changes which shader the parent answers.
    load(parent, "<shader pass=\"ambient\" s_defines=\"0,X\" vertex=\"x.vert\"/>"
                 "<shader pass=\"ambient\" vertex=\"p.vert\"/>");
    shaders_parent = &parent;
    // Needed only while load resolves the parent attribute. It ignores the name it is given and
    // returns shaders_parent every time.
    Material::setFindMaterial([](const char *) { return shaders_parent; });
    Material *plain = parent.inherit();
    Material own;
    load(own, "<shader pass=\"ambient\" vertex=\"c.vert\"/>", "m");
    // The parent's s is 0 as well, so own differs from it by its shader list and not by a state
    // value.
    own.setState(own.findState("s"), 0);
    Material::setFindMaterial(nullptr);
    ASSERT_EQ(own.getParent(), &parent);

    EXPECT_EQ(chosen(parent, ambient, Material::OBJECT_DUMMY), 1);
    // Checked before the comparison below, which two null pointers would also pass.
    EXPECT_NE(plain->getAmbientShader(ambient), nullptr);
    EXPECT_EQ(plain->getAmbientShader(ambient), parent.getShaderRecord(1)->shader);
    // The scan looks through own's records only, so a shader taken from the parent's cache would
    // come out as -2.
    EXPECT_EQ(chosen(own, ambient, Material::OBJECT_DUMMY), 0)
        << "a child with lists of its own keeps its own cache";

    parent.setState(0, 1);
    // Asked through plain before the parent is asked again, so no lookup on the parent can have
    // refreshed the cache first.
    EXPECT_EQ(plain->getAmbientShader(ambient), parent.getShaderRecord(0)->shader)
        << "setState empties the shared cache";
    EXPECT_EQ(chosen(parent, ambient, Material::OBJECT_DUMMY), 0);

    // Gives own an override before it gets a child. That child has no lists, so it must answer
    // with own's record 0 and not with one of the grandparent's.
    own.setLightReceiveShadow(Material::PASS_LIGHT_OMNI, 0);
    Material *forced_child = own.inherit();
    EXPECT_EQ(forced_child->getAmbientShader(ambient), own.getShaderRecord(0)->shader);
    // Children go before the materials they inherit from: forced_child before own is cleared,
    // plain before parent leaves scope.
    delete forced_child;
    own.clear();
    delete plain;
}

TEST_F(MaterialShaders, CompilingAndCounting) {
    Material material;
    load(material, "<shader pass=\"ambient\" defines=\"A\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
                   "<shader pass=\"shadow\" object=\"mesh\" vertex=\"b.vert\"/>");
    ASSERT_EQ(material.getNumShaders(), 2);
    // Loading makes records only; the shader objects come with the first lookup or an explicit
    // compile.
    EXPECT_EQ(material.getNumShaderObjects(), 0);

    Shader *ambient = material.getAmbientShader(Material::PASS_AMBIENT);
    ASSERT_NE(ambient, nullptr);
    // The stage receives ",A" for the record's "A".
    EXPECT_EQ(static_cast<DefinesShader *>(ambient)->loaded, std::vector<std::string>{",A"});
    EXPECT_EQ(material.getShaderRecord(0)->num_stages, 2);
    EXPECT_EQ(material.getNumShaderObjects(), 1);

    // Must precede compileShader(1), because a shader takes the value when it is created. The
    // ambient shader already exists and keeps its 1.
    defines_manager.compiles = 0;
    material.compileShader(1);
    EXPECT_EQ(material.getNumShaderObjects(), 2);
    EXPECT_TRUE(log.has("Material::create_shader(): can't compile \"b.vert\" vertex shader\n"
                        "defines: \n"));
    EXPECT_EQ(material.getShader(Material::PASS_SHADOW, SHADERS_MESH),
              material.getShaderRecord(1)->shader)
        << "a shader that loaded but failed to compile is still answered";

    material.recompileShader(0);
    // Recompiling loads into the same object, so the old pointer is still valid here and its list
    // has grown from one entry to two.
    EXPECT_EQ(static_cast<DefinesShader *>(ambient)->loaded.size(), 2u);
    // Deletes the object, so ambient must not be dereferenced from here on.
    material.destroyShader(0);
    EXPECT_EQ(material.getNumShaderObjects(), 1);
    EXPECT_EQ(material.getShaderRecord(0)->shader, nullptr);
    // The allocator may hand the freed shader's address to the next one, so the cache is judged
    // by what it answers: the record's new shader, loaded once, never the deleted one.
    Shader *again = material.getAmbientShader(Material::PASS_AMBIENT);
    EXPECT_EQ(again, material.getShaderRecord(0)->shader) << "the cache forgets a deleted shader";
    // The manager still makes shaders that fail to compile, so this one is answered in spite of
    // its failure too.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<DefinesShader *>(again)->loaded, std::vector<std::string>{",A"});
    EXPECT_EQ(material.getNumShaderObjects(), 2);

    shaders_parent = &material;
    Material::setFindMaterial([](const char *) { return shaders_parent; });
    Material child;
    load(child, "<shader pass=\"post\" vertex=\"c.vert\"/>", "m");
    Material::setFindMaterial(nullptr);
    // Makes the child create a shader of its own, so that the count of 0 below shows something was
    // destroyed.
    EXPECT_NE(child.getAmbientShader(Material::PASS_POST), nullptr);
    // Called on the parent, yet the child's shaders go as well.
    material.destroyShaders();
    EXPECT_EQ(material.getNumShaderObjects(), 0);
    EXPECT_EQ(child.getNumShaderObjects(), 0);

    // With two records 5 is out of range: the call is logged and nothing is compiled.
    material.compileShader(5);
    EXPECT_TRUE(log.has("Material::compileShader(): bad shader number 5"));
}

// A terrain draws each of its three stages with the program its material answers for the
// stage's value of the "surface" state; a value without a record leaves that stage undrawn. The
// terrain materials the engine ships and tests draw with answer every stage in every pass they
// name.
TEST_F(MaterialShaders, ShippedTerrainMaterialsAnswerEveryStage) {
    const int passes[] = {Material::PASS_DEFERRED,    Material::PASS_AMBIENT,
                          Material::PASS_LIGHT_PROB,  Material::PASS_LIGHT_SPOT,
                          Material::PASS_LIGHT_OMNI,  Material::PASS_LIGHT_PROJ,
                          Material::PASS_LIGHT_WORLD, Material::PASS_SHADOW};
    const struct {
        const char *library, *material;
    } cases[] = {{"/data/sample/sample.mat", "sample_terrain"},
                 {"/tests/render/gl/data/core_objects.mat", "core_objects_terrain"}};
    for (const auto &c : cases) {
        Xml library;
        ASSERT_EQ(library.load((std::string(VELORIN_SOURCE_DIR) + c.library).c_str()), 1);
        // Points into library, which therefore has to stay in scope until the material is loaded.
        const Xml *xml = nullptr;
        for (int i = 0; i < library.getNumChilds() && xml == nullptr; i++) {
            if (library.getChild(i)->getArg("name") == c.material)
                xml = library.getChild(i);
        }
        ASSERT_NE(xml, nullptr) << c.material;
        Material material;
        ASSERT_EQ(material.load(xml), 1);
        int surface = material.findState("surface");
        // findState answers -1 for a missing state, which would otherwise go into setState as an
        // index.
        ASSERT_NE(surface, -1) << c.material;
        for (int stage = 0; stage < 3; stage++) {
            // Set before the passes are tried, since the state value decides which record matches.
            // Each material gets 3 * 8 = 24 lookups.
            material.setState(surface, stage);
            for (int pass : passes)
                EXPECT_NE(material.getShader(pass, SHADERS_TERRAIN), nullptr)
                    << c.material << " stage " << stage << " pass " << pass;
        }
    }
}
