/* Every material library of the data folder compiled and linked on Mesa's llvmpipe through its
 * materials as the engine compiles them, every two of the switches its records read taken
 * together in each of their settings, and nothing logged.
 *
 * The pairs of switches come from the material's cover (GLCorePairCover.h): every pair of
 * values of two of its dimensions is linked in at least one program. A program whose
 * preprocessed texts were linked already is not linked again.
 */

#include "render/gl/GLRender.h"
#include "render/gl/GLShader.h"
#include "render/resources/Shader.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/render/gl/GLCoreLlvmpipe.h"
#include "tests/render/gl/GLCorePairCover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

bool isDimensionDefine(const std::string &word) {
    for (const DefineDimension &dimension : CORE_DEFINE_DIMENSIONS) {
        for (const std::string &value : dimension) {
            const std::vector<std::string> words = splitDefines(value);
            if (std::find(words.begin(), words.end(), word) != words.end())
                return true;
        }
    }
    return false;
}

// The OpenGL render's defines with every define of a dimension taken out: what no setting
// changes.
std::string fixedDefines(const GLRender &render) {
    String all;
    render.GLRender::getShaderDefines(all);
    std::string fixed;
    for (const std::string &word : splitDefines(all.get())) {
        if (!isDimensionDefine(word))
            fixed += (fixed.empty() ? "" : ",") + word;
    }
    return fixed;
}

// A render whose define string is the test's.
class CoreDefinesRender : public GLRender {
public:
    void getShaderDefines(String &defines) const override { defines += chosen.c_str(); }

    std::string chosen;
};

class GLCoreDefinesLlvmpipe : public GLCoreLlvmpipe {
protected:
    void SetUp() override {
        GLCoreLlvmpipe::SetUp();
        auto made = std::make_unique<CoreDefinesRender>();
        render = made.get();
        gl_render = std::move(made);
        engine_globals.render = render;
        fixed = fixedDefines(*render);
    }

    // The stage's preprocessed text under the render defines of the choice and the record's.
    const std::string &stageText(const std::string &file, const std::string &record_defines,
                                 const std::vector<int> &choice) {
        std::string defines = chosenDefines(fixed, readDimensions(words.of(file)), choice);
        if (!record_defines.empty())
            defines += "," + record_defines;
        auto [entry, added] = stage_texts.try_emplace(file + '\n' + defines);
        if (added) {
            char *text = Shader::load(file.c_str(), defines.c_str());
            entry->second = text != nullptr ? text : "";
            delete[] text;
        }
        return entry->second;
    }

    // Links the record under the render defines of the choice unless its texts were linked
    // already; 1 when it linked.
    int compileOnce(Material &material, int i, const std::vector<int> &dimensions,
                    const std::vector<int> &choice) {
        const Material::ShaderRecord &record = *material.getShaderRecord(i);
        std::string program;
        for (const String &file : record.files) {
            if (!file.empty())
                program += stageText(file.get(), record.defines.get(), choice) + '\0';
        }
        if (!linked.insert(program).second)
            return 0;
        render->chosen = chosenDefines(fixed, dimensions, choice);
        material.compileShader(i);
        auto *shader = static_cast<GLShader *>(material.getShaderRecord(i)->shader);
        EXPECT_NE(shader->getProgramID(), 0u)
            << material.getName() << " " << i << ": " << render->chosen;
        material.destroyShader(i);
        return 1;
    }

    CoreDefinesRender *render = nullptr;
    std::string fixed;
    CoreSourceWords words;
    std::map<std::string, std::string> stage_texts;
    std::set<std::string> linked;
};

TEST_F(GLCoreDefinesLlvmpipe, EveryRecordOfTheDataLibrariesLinksWithEveryTwoOfItsSwitches) {
    const std::vector<std::string> libraries = dataLibraries();
    ASSERT_GE(libraries.size(), 2u);
    std::vector<std::unique_ptr<Material>> materials;
    for (const std::string &library : libraries)
        loadCoreLibrary(library, [](const std::string &) { return true; }, materials);
    log.clear();
    int records = 0, programs = 0;
    for (const auto &material : materials) {
        records += material->getNumShaders();
        for (const CorePairProgram &program : corePairPrograms(*material, words))
            programs += compileOnce(*material, program.record, program.dimensions, program.choice);
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    // The switches give most records more than one program.
    EXPECT_GT(programs, records / 2);
}

} // namespace
