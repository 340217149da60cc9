// The render script module as an engine interpreter makes it: its block of extern_info against
// a golden file and its counts, the constants against the engine's own names for their values,
// the defines under the null back end, and the GPU vendor tests over the GPU constants.

#include "bindings/render/RenderInterpreter.h"
#include "render/core/Material.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/RenderFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

int countWith(const std::vector<std::string> &lines, const std::string &text) {
    int count = 0;
    for (const std::string &line : lines)
        count += line.find(text) != std::string::npos;
    return count;
}

std::string upper(const char *keyword) {
    std::string name;
    for (const char *c = keyword; *c; c++)
        name += char(toupper((unsigned char)*c));
    return name;
}

class RenderModule : public RenderModuleFixture {
protected:
    // The module's integer constants in order, with their values.
    std::vector<std::pair<std::string, int>> constants() {
        Interpreter *interpreter = script->getInterpreter();
        std::vector<std::pair<std::string, int>> found;
        for (const std::string &line : moduleBlock<RenderInterpreter>()) {
            if (line.rfind("int ", 0) != 0 || line.find('(') != std::string::npos)
                continue;
            std::string name = line.substr(4, line.size() - 5);
            Variable value;
            Interpreter::Entry entry(interpreter);
            interpreter->getExternVariable(name.c_str())->get_value(value);
            found.push_back({name, value.getInt()});
        }
        return found;
    }
};

TEST_F(RenderModule, ItsBlockIsGoldenWith98Constants396FunctionsAnd89MaterialRows) {
    std::vector<std::string> block = moduleBlock<RenderInterpreter>();
    expectGolden(block, "render_module.golden");
    int variables = 0;
    for (const std::string &line : block)
        variables += line.rfind("int ", 0) == 0 && line.find('(') == std::string::npos;
    EXPECT_EQ(variables, 98);
    EXPECT_EQ(countWith(block, " engine.render."), 326);
    EXPECT_EQ(countWith(block, " engine.visualizer."), 47);
    EXPECT_EQ(countWith(block, " engine.materials."), 23);
    EXPECT_EQ(classRows(block, "Material"), 89);

    // Every engine interpreter holds the block whole and in its order.
    std::vector<int> at = positions(infoLines(script->getInterpreter()), block);
    for (size_t i = 0; i < at.size(); i++) {
        ASSERT_NE(at[i], -1) << block[i];
        if (i > 0 && block[i].rfind("int ", 0) != 0)
            EXPECT_GT(at[i], at[i - 1]) << block[i];
    }
}

// The material constants carry the values the material library's keywords name.
TEST_F(RenderModule, MaterialConstantsAreTheValuesOfTheLibraryKeywords) {
    std::map<std::string, int> values;
    std::vector<int> textures;
    for (const auto &[name, value] : constants()) {
        values[name] = value;
        if (name.rfind("MATERIAL_TEXTURE_", 0) == 0)
            textures.push_back(value);
    }
    // In registration order, without alpha_fade (1) and deferred_ambient (7).
    EXPECT_EQ(textures,
              (std::vector<int>{0, 2, 9, 10, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18}));
    for (int type : textures)
        EXPECT_EQ(values["MATERIAL_TEXTURE_" + upper(Material::getTextureTypeName(type))], type);
    for (int func = Material::BLEND_NONE; func <= Material::BLEND_ONE_MINUS_DEST_ALPHA; func++)
        EXPECT_EQ(values["MATERIAL_BLEND_" + upper(Material::getBlendFuncName(func))], func);
    for (int type = Material::PARAMETER_CONSTANT; type <= Material::PARAMETER_ARRAY; type++)
        EXPECT_EQ(values["MATERIAL_PARAMETER_" + upper(Material::getParameterTypeName(type))],
                  type);
    for (int type = Material::STATE_TOGGLE; type <= Material::STATE_SWITCH; type++)
        EXPECT_EQ(values["MATERIAL_STATE_" + upper(Material::getStateTypeName(type))], type);
    EXPECT_EQ(values.count("MATERIAL_TEXTURE_ALPHA_FADE"), 0u);
    EXPECT_EQ(values.count("MATERIAL_TEXTURE_DEFERRED_AMBIENT"), 0u);
    EXPECT_EQ(values.size(), 98u);
}

// A render whose GPU is set by the test.
class GPURender : public NULLRender {
public:
    void setGPU(int code) { gpu = code; }
};

// Each vendor test answers 1 for exactly the GPU constants of its prefix.
TEST_F(RenderModule, VendorTestsFollowTheGPUConstantsOfTheirPrefix) {
    GPURender gpu_render;
    engine_globals.render = &gpu_render;
    EngineInterpreter gpu_script;
    const char *const vendors[] = {"ATI", "NVIDIA", "INTEL", "ARM", "IMGTEC", "QUALCOMM"};
    int tested = 0;
    for (const auto &[name, value] : constants()) {
        if (name.rfind("API_", 0) == 0 || name.rfind("RENDER_", 0) == 0 ||
            name.rfind("MATERIAL_", 0) == 0)
            continue;
        gpu_render.setGPU(value);
        tested++;
        std::string body = "return string(engine.render.getGPUName())";
        std::string expected = std::to_string(value);
        for (const char *vendor : vendors) {
            body += std::string(" + string(engine.render.is") + vendor + "())";
            expected += name.rfind(std::string(vendor) + "_", 0) == 0 ? "1" : "0";
        }
        EXPECT_EQ(run(gpu_script, body + ";"), "string: \"" + expected + "\"") << name;
    }
    EXPECT_EQ(tested, Render::NUM_GPUS);
    engine_globals.render = render.get();
}

// The defines stand whatever the back end; the null one answers API_NULL.
TEST_F(RenderModule, ScriptsSeeEveryBackEndDefineAndAskGetAPI) {
    Interpreter *interpreter = script->getInterpreter();
    std::string path = folder + "defines.cpp";
    std::ofstream(path) << "int main() { int n = 0;\n#ifdef HAS_OPENGL\nn += 1;\n#endif\n"
                           "#ifdef HAS_DIRECT3D9\nn += 10;\n#endif\n#ifdef HAS_DIRECT3D11\n"
                           "n += 100;\n#endif\nreturn n * 10 + engine.render.getAPI(); }\n";
    ASSERT_EQ(script->load(path.c_str(), nullptr), 1) << log.errors;
    Variable ret;
    interpreter->runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 1111);
    EXPECT_EQ(call("return API_NULL;"), "int: 1");
}

} // namespace
