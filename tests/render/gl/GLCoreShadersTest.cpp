// The GLSL of the core material library checked by the reference compiler, glslangValidator:
// every stage file of every written record, run through the engine's preprocessor with the
// render's defines of shader qualities 0 to 2 under each switch of the mesh programs and the
// record's defines, with and without the OpenGL back end's variant defines, is a version 1.50
// shader of its stage; and every material parameter that one of its programs declares as a
// uniform reaches the program (it is shared).

#include "render/core/NULLRender.h"
#include "render/resources/Shader.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The file name suffix by which glslangValidator knows the stage, in the material's stage order.
const char *const CORE_GLSLANG_STAGES[Material::NUM_STAGES] = {".vert", ".tesc", ".tese",
                                                               ".geom", ".frag", ".comp"};

using GLCoreShaders = NULLBackEndFixture;

// The record's stage files preprocessed under its defines now, each text not seen yet written
// to a file of its stage, named on the compiler's command line.
void addCoreStageTexts(const Material::ShaderRecord &record, std::set<std::string> &texts,
                       std::vector<std::string> &command) {
    String defines = Material::getShaderDefines(record);
    for (int stage = 0; stage < Material::NUM_STAGES; stage++) {
        std::string file = record.files[stage].get();
        if (file.empty())
            continue;
        char *text = Shader::load(file.c_str(), defines.get());
        ASSERT_NE(text, nullptr) << file;
        std::string source = text;
        delete[] text;
        EXPECT_EQ(source.rfind("#version 150\n", 0), 0u) << file;
        if (!texts.insert(source).second)
            continue;
        command.push_back(testing::TempDir() + "velorin-core-" + std::to_string(texts.size()) +
                          CORE_GLSLANG_STAGES[stage]);
        std::ofstream(command.back()) << source;
    }
}

// Each distinct preprocessed text once, in a file of its stage, checked in one run of the
// compiler (the composite alone has 288 of them). Only the room's mesh programs read the
// switches: the library's are taken under the first, with and without the back end's defines.
TEST_F(GLCoreShaders, EveryWrittenSourcePassesTheReferenceCompilerUnderItsDefines) {
    CoreDataFolder data_folder;
    CoreSwitchedRender<NULLRender> render;
    engine_globals.render = &render;
    std::vector<std::unique_ptr<Material>> materials = loadCoreMaterials();
    // The switch table's images lie in its own folder, not below this data folder: what the
    // load says of them is not this test's.
    log.clear();
    std::set<std::string> texts;
    std::vector<std::string> command = {"glslangValidator"};
    for (const CoreShaderSwitches &switches : CORE_SHADER_SWITCHES) {
        CoreConsoleSwitch dual("render_use_dual_quaternions", switches.dual_quaternions);
        render.instancing = switches.instancing;
        render.transforming = switches.transforming;
        for (render.quality = 0; render.quality <= 2; render.quality++) {
            for (const auto &material : materials) {
                bool library = !isCoreMeshMaterial(material->getName());
                if (&switches != CORE_SHADER_SWITCHES && library)
                    continue;
                size_t variants = library ? std::size(CORE_BACK_END_DEFINES) : 1;
                for (size_t variant = 0; variant < variants; variant++) {
                    render.more_defines = CORE_BACK_END_DEFINES[variant];
                    for (int i = 0; i < material->getNumShaders(); i++)
                        addCoreStageTexts(*material->getShaderRecord(i), texts, command);
                }
            }
        }
    }
    ProcessResult result = runProgram(command);
    EXPECT_EQ(result.status, 0) << result.output;
    for (size_t i = 1; i < command.size(); i++)
        std::remove(command[i].c_str());
    materials.clear();
    engine_globals.render = nullptr;
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The names a record's stage files declare as uniforms, read from the files as written.
std::set<std::string> coreRecordUniforms(const Material::ShaderRecord &record) {
    static const std::regex uniform(R"(uniform\s+\w+\s+(\w+))");
    std::set<std::string> names;
    for (int stage = 0; stage < Material::NUM_STAGES; stage++) {
        std::string file = record.files[stage].get();
        if (file.empty())
            continue;
        std::stringstream text;
        text << std::ifstream(CORE_DATA_FOLDER + file).rdbuf();
        std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), uniform), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

// The renderer sends a material's shared parameters only: one a program reads but that is not
// shared stays 0 in the program whatever the passes set.
TEST_F(GLCoreShaders, EveryParameterAProgramDeclaresIsShared) {
    CoreSwitchedRender<NULLRender> render;
    engine_globals.render = &render;
    std::vector<std::unique_ptr<Material>> materials = loadCoreMaterials();
    for (const auto &material : materials) {
        std::set<std::string> declared;
        for (int i = 0; i < material->getNumShaders(); i++)
            declared.merge(coreRecordUniforms(*material->getShaderRecord(i)));
        const Vector<unsigned char> &shared = material->getSharedParameters();
        for (int num = 0; num < material->getNumParameters(); num++) {
            if (!declared.count(material->getParameterName(num)))
                continue;
            EXPECT_NE(std::find(shared.begin(), shared.end(), num), shared.end())
                << material->getName() << " " << material->getParameterName(num);
        }
    }
    materials.clear();
    engine_globals.render = nullptr;
}

} // namespace
