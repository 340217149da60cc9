// The fixed-function layer's GLSL texts checked by the reference compiler, glslangValidator,
// as version 1.50 shaders of their stage: they must compile whatever the driver tolerates.

#include "render/gl/GLFfpShaders.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GLFfpShaders, EveryTextPassesTheReferenceCompiler) {
    for (int shader = 0; shader < GLFfpShaders::NUM_SHADERS; shader++) {
        const char *stage = shader == 0 ? "vert" : "frag";
        const char *source = GLFfpShaders::get(shader);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(std::string(source).rfind("#version 150\n", 0), 0u) << shader;
        ProcessResult result =
            runProgram({"glslangValidator", "--stdin", "-S", stage}, {.input = source});
        EXPECT_EQ(result.status, 0) << "shader " << shader << ":\n" << result.output;
    }
    EXPECT_EQ(GLFfpShaders::get(-1), nullptr);
    EXPECT_EQ(GLFfpShaders::get(GLFfpShaders::NUM_SHADERS), nullptr);
}

} // namespace
