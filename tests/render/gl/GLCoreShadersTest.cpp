// The GLSL of the core material library checked by the reference compiler, glslangValidator:
// every stage file of every written record, run through the engine's preprocessor with the
// record's defines, is a version 1.50 shader of its stage.

#include "render/resources/Shader.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

// glslangValidator's names of the material's stages, in the material's stage order.
const char *const CORE_GLSLANG_STAGES[Material::NUM_STAGES] = {"vert", "tesc", "tese",
                                                               "geom", "frag", "comp"};

using GLCoreShaders = NULLBackEndFixture;

TEST_F(GLCoreShaders, EveryWrittenSourcePassesTheReferenceCompilerUnderItsDefines) {
    std::set<std::pair<std::string, std::string>> checked;
    for (const auto &material : loadCoreMaterials()) {
        for (int i = 0; i < material->getNumShaders(); i++) {
            const Material::ShaderRecord *record = material->getShaderRecord(i);
            for (int stage = 0; stage < Material::NUM_STAGES; stage++) {
                std::string file = record->files[stage].get();
                if (file.empty() || !checked.insert({file, record->defines.get()}).second)
                    continue;
                char *text = Shader::load((CORE_DATA_FOLDER + file).c_str(), record->defines.get());
                ASSERT_NE(text, nullptr) << file;
                std::string source = text;
                delete[] text;
                EXPECT_EQ(source.rfind("#version 150\n", 0), 0u) << file;
                ProcessResult result = runProgram(
                    {"glslangValidator", "--stdin", "-S", CORE_GLSLANG_STAGES[stage]},
                    {.input = source});
                EXPECT_EQ(result.status, 0) << file << " " << record->defines.get() << ":\n"
                                            << result.output;
            }
        }
    }
    // The screen triangle under the six define sets of the fragment sources it goes with, copy,
    // blur two ways, luminance three ways, fade, and the query's three files.
    EXPECT_EQ(checked.size(), 16u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

} // namespace
