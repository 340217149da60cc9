// engine.materials and the class Material from scripts, over two small libraries
// (tests/data/bindings/materials_*.mat): the library rows against the manager's own answers,
// the edits and the saved file against a save from C++ (xmllint --c14n), handles to removed
// materials, the state and parameter selectors, parameter arrays and the checked rows.

#include "render/core/Material.h"
#include "tests/bindings/RenderFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Drives the script's view of the material manager and checks it against the C++ manager it is
// bound to. The fixture loads two libraries through a script call before each test, and the tests
// then run short script bodies whose result comes back as text: a type and value such as "int: 2",
// or "error: " and a message. Script and C++ act on the same manager, so an edit made in one is
// visible in the other. The tests rely on the base library being loaded just before the other, and
// on the fixed positions of its states, parameters and materials.
const char *const MATERIALS_BASE = "bindings/materials_base.mat";
const char *const MATERIALS_MORE = "bindings/materials_more.mat";

class MaterialScript : public RenderModuleFixture {
protected:
    // GoogleTest runs this before each test, so edits made by one test do not reach the next. Each
    // load answers 1, hence the sum of 2; a failed assert here keeps the test body from running.
    void SetUp() override {
        RenderModuleFixture::SetUp();
        ASSERT_EQ(call(std::string("return engine.materials.load(\"") + MATERIALS_BASE +
                       "\") + engine.materials.load(\"" + MATERIALS_MORE + "\");"),
                  "int: 2");
    }
    // Clears the libraries in the reverse of their load order, while the base fixture is still up.
    void TearDown() override {
        engine.materials.clear(MATERIALS_MORE);
        engine.materials.clear(MATERIALS_BASE);
        RenderModuleFixture::TearDown();
    }

    // main's result with m the named material.
    std::string onMaterial(const char *name, const std::string &body) {
        // The body is pasted after the declaration in the same function, so it must be whole
        // statements and return a value itself.
        return call(std::string("Material m = engine.materials.findMaterial(\"") + name + "\");" +
                    body);
    }

    // A reference, not a copy: the tests see through it what the scripts have just changed.
    MaterialManager &manager = engine.materials;
};

TEST_F(MaterialScript, LibraryRowsAnswerAsTheManager) {
    int more = manager.findLibrary(MATERIALS_MORE);
    // Stops here on -1, since both more and more - 1 are pasted into the expressions below.
    ASSERT_NE(more, -1);
    // The expected texts are taken from the manager while the table is built, before any of the
    // expressions run. That works because the expressions only query.
    const std::pair<std::string, std::string> cases[] = {
        {"getNumLibraries()", infoOf(manager.getNumLibraries())},
        {std::string("findLibrary(\"") + MATERIALS_MORE + "\")", infoOf(more)},
        {"getLibraryName(" + std::to_string(more) + ")", infoOf(manager.getLibraryName(more))},
        {"isLibraryEditable(0)", infoOf(manager.isLibraryEditable(0))},
        {"isLibrary(\"materials_base.mat\")", infoOf(manager.isLibrary("materials_base.mat"))},
        {"getNumMaterials(" + std::to_string(more - 1) + ")",
         infoOf(manager.getNumMaterials(more - 1))},
        {"getMaterialName(" + std::to_string(more - 1) + ", 1)",
         infoOf(manager.getMaterialName(more - 1, 1))},

        {"isMaterial(\"script_other\")", "int: 1"},

        {"findMaterialLibrary(\"script_other\")", infoOf(more)},
        {"findLibraryMaterial(" + std::to_string(more) + ", \"script_other\")", "int: 0"},
        {"getNumWorldLibraries()", infoOf(manager.getNumWorldLibraries())},
    };
    for (const auto &[expression, expected] : cases)
        EXPECT_EQ(call("return engine.materials." + expression + ";"), expected) << expression;
    // Handles can be reassigned: p starts as script_other and ends as its parent, script_base.
    // Material 1 of the base library is script_child.
    EXPECT_EQ(call("Material m = engine.materials.getMaterial(" + std::to_string(more - 1) +
                   ", 1); Material p = engine.materials.findMaterial(\"script_other\");"
                   "p = p.getParent(); return m.getName() + \" \" + p.getName();"),
              "string: \"script_child script_base\"");
}

// Canonical XML evens out attribute order and quoting, so equal strings mean equal content. EXPECT
// is used because ASSERT cannot return from a function with a result; after a failure the output
// is still handed back.
std::string canonicalXml(const std::string &path) {
    ProcessResult result = runProgram({"xmllint", "--c14n", path});
    EXPECT_EQ(result.status, 0) << path;
    return result.output;
}

TEST_F(MaterialScript, EditsAndTheSavedLibraryMatchTheManager) {
    // Five calls that each answer 1 add up to 5. The order matters: s_clone must exist before it
    // is moved, and the save comes last so that the file holds all the edits.
    EXPECT_EQ(call("int r = engine.materials.cloneMaterial(\"script_child\", 0, \"s_clone\");"
                   "r += engine.materials.inheritMaterial(\"script_base\", \"" +
                   std::string(MATERIALS_MORE) +
                   "\", \"s_inherit\");"
                   "r += engine.materials.moveMaterial(\"s_clone\", \"" +
                   MATERIALS_MORE +
                   "\", \"s_moved\");"
                   "r += engine.materials.removeMaterial(\"script_other\");"
                   "return r + engine.materials.save(\"" +
                   MATERIALS_MORE + "\");"),
              "int: 5");
    EXPECT_EQ(manager.findMaterialLibrary("s_inherit"), manager.findLibrary(MATERIALS_MORE));
    EXPECT_EQ(manager.findMaterialLibrary("s_moved"), manager.findLibrary(MATERIALS_MORE));
    EXPECT_EQ(manager.isMaterial("script_other"), 0);
    // Read before the C++ save below, which writes to the same path.
    std::string script_saved = canonicalXml(folder + MATERIALS_MORE);
    ASSERT_EQ(manager.save(MATERIALS_MORE), 1);
    EXPECT_EQ(canonicalXml(folder + MATERIALS_MORE), script_saved);
    // Two saves that both lost the edits would also be equal, so the moved material is looked for
    // by name.
    EXPECT_NE(script_saved.find("s_moved"), std::string::npos);
}

// The manager deletes the material behind the handle: the handle reads null, never the freed
// memory. Scripts only receive materials: class_append refuses them.
TEST_F(MaterialScript, HandlesOfRemovedMaterialsReadNullAndAreNeverAppended) {
    // m is fetched first by the pasted declaration, so it already refers to the material when the
    // removal happens.
    std::string removed = onMaterial("script_other", "engine.materials.removeMaterial("
                                                     "\"script_other\"); return m.getName();");
    EXPECT_NE(removed.find("object is NULL"), std::string::npos) << removed;
    // A name that finds no material gives the same null handle as a removed one.
    EXPECT_NE(onMaterial("nothing", "return m.getName();").find("object is NULL"),
              std::string::npos);
    EXPECT_EQ(onMaterial("script_base", "class_append(m); return 0;"),
              "error: Variable::appendExternClass(): object is owned by the engine\n");
}

TEST_F(MaterialScript, SelectorsTakeNamesAndNumbersAlike) {
    Material *base = manager.findMaterial("script_base");
    ASSERT_NE(base, nullptr);
    // The rows run in order on one material and keep their effects. Parameter 3 is read with its
    // five loaded values before a later row replaces them with two: a[4] is 17 18 19 20 and the
    // size 5, then b[1] is 2 2 2 2 and the size 2. Reading resizes the script's array, whatever it
    // held. Where selector and value are both bad, the value's error is the one reported.
    const std::pair<std::string, std::string> cases[] = {
        {"m.setState(\"mode\", 2); return m.getState(1);", "int: 2"},
        {"m.setState(1, 0); return m.getState(\"mode\");", "int: 0"},
        {"m.setState(1.5f, 0); return 0;",
         "error: material_set_state(): unknown type of argument (float)\n"},
        {"return m.getState(-1);", "error: material_get_state(): can't find \"int: -1\" state in "
                                   "\"script_base\" material\n"},
        {"return m.getState(m.getNumStates());",
         "error: material_get_state(): can't find \"int: " + std::to_string(base->getNumStates()) +
             "\" state in \"script_base\" material\n"},
        {"m.setState(1.5f, vec3_one); return 0;", "error: Variable::getIntSafe(): "},
        {"m.setParameter(\"tint\", vec4(0.0f, 0.0f, 1.0f, 1.0f)); return m.getParameter(0);",
         "vec4: 0 0 1 1"},
        {"return m.getParameter(\"nothing\");",
         "error: material_get_parameter(): can't find \"string: \"nothing\"\" parameter in "
         "\"script_base\" material\n"},
        {"m.setParameter(vec3_zero, vec4_one); return 0;",
         "error: material_set_parameter(): unknown type of argument (vec3)\n"},
        {"int a[] = (1, 2); m.getParameterArray(3, a); return typeinfo(a[4]) + \" \" + "
         "a.size();",
         "string: \"vec4: 17 18 19 20 5\""},
        {"int a[0]; m.getParameterArray(m.findParameter(\"offsets\"), a); return a.size();",
         "int: 5"},
        {"int a[] = (vec4_one, dvec4(2.0)); m.setParameterArray(3, a); int b[0];"
         "m.getParameterArray(3, b); return typeinfo(b[1]) + \" \" + b.size();",
         "string: \"vec4: 2 2 2 2 2\""},
        {"return m.getTextureType(m.findTexture(\"fade\"));", "int: 1"},
        {"return m.getStateSwitchItem(1, 2);", "string: \"high\""},
    };
    for (const auto &[body, expected] : cases) {
        std::string result = onMaterial("script_base", body);
        // Compares only the beginning, so a row may give just the start of a message, as the
        // getIntSafe one does.
        EXPECT_EQ(result.substr(0, expected.size()), expected) << body;
    }
}

TEST_F(MaterialScript, NumbersOutsideTheirListsAreScriptErrors) {
    // Most rows use -1 or the first number past the end: states are 0 to 1, so 2 is refused, and
    // parameters 0 to 3, so 4 is. z / z is 0 / 0, which gives NaN.
    const std::pair<std::string, std::string> cases[] = {
        {"m.getChild(-1);", "Material::getChild(): bad child -1"},
        {"m.getStateName(2);", "Material::getStateName(): bad state 2"},
        {"m.getStateSwitchItem(1, 3);", "Material::getStateSwitchItem(): bad item 3"},
        {"m.getTextureName(-1);", "Material::getTextureName(): bad texture -1"},
        {"m.setParameterSlider(4, 1.0f);", "Material::setParameterSlider(): bad parameter 4"},
        {"float z = 0.0f; m.setParameterSlider(2, z / z);",
         "Material::setParameterSlider(): argument 2 is not finite"},
        {"m.setImageTextureImage(0, 0);", "Material::setImageTextureImage(): image is NULL"},
        {"m.saveState(0);", "Material::saveState(): stream is NULL"},
        {"engine.materials.getLibraryName(-1);",
         "MaterialManager::getLibraryName(): bad library -1"},
        {"engine.materials.getMaterial(0, 99);", "MaterialManager::getMaterial(): bad material 99"},
        {"engine.materials.getMaterialName(99, 0);",
         "MaterialManager::getMaterialName(): bad library 99"},
        {"engine.materials.getWorldLibraryName(0);",
         "MaterialManager::getWorldLibraryName(): bad world library 0"},
    };
    // Had a call not raised its error, the added return would give "int: 0" and the comparison
    // would fail. Here the whole message must match.
    for (const auto &[body, error] : cases)
        EXPECT_EQ(onMaterial("script_base", body + "return 0;"), "error: " + error + "\n") << body;
}

// Arrays past the 16-bit count of a parameter's values are refused whole.
TEST_F(MaterialScript, ParameterArraysPastTheCountAreRefused) {
    // 32768 is one more than 32767, the largest signed 16-bit number.
    EXPECT_EQ(onMaterial("script_base", "int a[0]; a.resize(32768); m.setParameterArray(3, a);"
                                        "return 0;"),
              "error: Material::setParameterArray(): bad values count 32768\n");
    // The five values from the library are still there, so the refusal came before anything was
    // written.
    EXPECT_EQ(manager.findMaterial("script_base")->getParameterArrayValues(3)->size(), 5);
}

} // namespace
