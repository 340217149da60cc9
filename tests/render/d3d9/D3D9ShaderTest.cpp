// Direct3D 9 shaders through Wine's D3DX and a real device: the parameters' handles per stage,
// the values read back from the device's constants and the uploads counted through hooks of
// its method table, assembly texts, the shader cache by profile and text, and the failures of
// the compiler and the assembler.

#include "render/d3d9/D3D9Shader.h"
#include "render/d3d9/D3D9Bytecode.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/d3d9/D3D9CompileRecorder.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9ShaderConstants.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A transform and a tint in the vertex stage, a colour in the pixel stage; both stages in the
// subset that Wine's compiler translates (mul and arithmetic only).
const char TWO_STAGES[] = R"(
#ifdef VERTEX
float4x4 transform;
float4 tint;
struct Output {
    float4 position : POSITION;
    float4 texcoord : TEXCOORD0;
};
Output main(float4 position : POSITION, float4 texcoord : TEXCOORD0) {
    Output output;
    output.position = mul(transform, position);
    output.texcoord = texcoord * tint;
    return output;
}
#endif
#ifdef FRAGMENT
float4 tint;
float4 colour;
float4 main(float4 texcoord : TEXCOORD0) : COLOR {
    return colour * texcoord + tint;
}
#endif
)";

// Wine's compiler gives up on dot in shader model 3 after answering success.
const char ABORTING_FRAGMENT[] = R"(
#ifndef VERTEX
float4 colour;
float4 main(float4 texcoord : TEXCOORD0) : COLOR {
    return dot(colour, texcoord);
}
#endif
)";

const char BAD_ASSEMBLY[] = "ps.3.0\ndcl_texcoord0 v0\nmov oC0, v0 @\n";
// A vertex program that passes the position through. It has no constants and no pixel half, so it
// also serves as the shader that fills one stage and as raw material for the bytecode check.
const char GOOD_ASSEMBLY[] = "vs.3.0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";

/* The constant uploads counted through hooks of the device.
 */

using SetConstantFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, const float *, UINT);
// The device's own methods, which the counting functions forward to. They live at namespace scope
// because a hook's replacement is a plain function that gets no fixture pointer. SetUp must fill
// them before the first upload.
SetConstantFunc real_vertex_constants;
SetConstantFunc real_pixel_constants;
// Counts calls, not registers: one call that sends four registers adds one. SetUp zeroes both
// counters, so a test starts from nothing whatever ran before it.
int vertex_uploads;
int pixel_uploads;

// Stands in for a COM method, so it must keep WINAPI and take the device as an explicit first
// parameter. Another calling convention or parameter list would corrupt the call. The upload is
// still carried out, so values can be read back from the device.
HRESULT WINAPI countVertexConstants(IDirect3DDevice9 *device, UINT start, const float *data,
                                    UINT count) {
    vertex_uploads++;
    return real_vertex_constants(device, start, data, count);
}

// The pixel stage's twin. Separate counters let a test tell which stage received a value.
HRESULT WINAPI countPixelConstants(IDirect3DDevice9 *device, UINT start, const float *data,
                                   UINT count) {
    pixel_uploads++;
    return real_pixel_constants(device, start, data, count);
}

// Surrounds each test with a compile recorder, counting hooks on the device and a cache file of
// its own. The cache stays off until a test calls useCache, so by default a load reaches the
// compiler or the assembler.
class D3D9Shaders : public D3D9DeviceTest {
protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function. Without this check the
        // code below would go on to use a device that may not exist. GoogleTest then skips the
        // test body but still runs TearDown, where resetting null pointers does nothing.
        ASSERT_FALSE(HasFatalFailure());
        compiles = std::make_unique<D3D9CompileRecorder>();
        vertex_uploads = pixel_uploads = 0;
        vertex_hook = std::make_unique<MethodHook>(
            device->device, &IDirect3DDevice9::SetVertexShaderConstantF,
            reinterpret_cast<const void *>(&countVertexConstants), DEVICE9_METHODS);
        // Must follow the hook's construction directly: from then on an upload arrives in the
        // counting function, which calls through this pointer.
        real_vertex_constants = vertex_hook->original<SetConstantFunc>();
        pixel_hook = std::make_unique<MethodHook>(
            device->device, &IDirect3DDevice9::SetPixelShaderConstantF,
            reinterpret_cast<const void *>(&countPixelConstants), DEVICE9_METHODS);
        real_pixel_constants = pixel_hook->original<SetConstantFunc>();
        // The test's name is part of the file name, so tests run side by side do not share a
        // cache. Without TEST_TMPDIR the file goes to the current directory.
        const char *temporary = getenv("TEST_TMPDIR");
        cache = std::string(temporary ? temporary : ".") + "/shader_d3d9_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".cache";
        // A file left by an interrupted run would answer lookups and spoil the compile counts.
        remove(cache.c_str());
    }
    void TearDown() override {
        // The cache name is static state of Shader and outlives the fixture. It is cleared before
        // the file is removed, so that the next test does not inherit it.
        Shader::setCacheName(nullptr);
        remove(cache.c_str());
        // The hooks refer to the device, so they go before the base class tears it down, in the
        // reverse order of their making.
        pixel_hook.reset();
        vertex_hook.reset();
        compiles.reset();
        D3D9DeviceTest::TearDown();
    }

    // Affects loads made after the call. A test can therefore compile something first without
    // leaving an entry in the file.
    void useCache() { Shader::setCacheName(cache.c_str()); }

    // The stage's registers of the named constant as the device holds them.
    std::vector<float> readBack(D3D9Shader &shader, int stage, const char *name, int registers) {
        return readShaderConstants(device->device, shader, stage, name, registers);
    }

    std::string cache;
    std::unique_ptr<D3D9CompileRecorder> compiles;
    // Bound when the fixture is constructed, before SetUp creates the recorder. This works because
    // calls() is static and needs no instance.
    std::vector<D3D9CompileRecorder::Call> &compile_calls = D3D9CompileRecorder::calls();

private:
    std::unique_ptr<MethodHook> vertex_hook;
    std::unique_ptr<MethodHook> pixel_hook;
};

TEST_F(D3D9Shaders, OneSourceMakesBothStagesWithTheirParameters) {
    LogRecorder log;
    D3D9Shader shader(TWO_STAGES, nullptr);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{});
    EXPECT_NE(shader.getVertexShader(), nullptr);
    EXPECT_NE(shader.getFragmentShader(), nullptr);
    // One source gives two compiles, the vertex stage first; the indices 0 and 1 below rely on
    // that order.
    ASSERT_EQ(compile_calls.size(), 2u);
    EXPECT_EQ(compile_calls[0].profile, "vs_3_0");
    EXPECT_EQ(compile_calls[1].profile, "ps_3_0");
    EXPECT_EQ(compile_calls[0].flags, 0x5000u);
    EXPECT_EQ(shader.compile(), 1);

    int colour = shader.findParameter("colour");
    ASSERT_GE(colour, 0);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // No bind comes first: setting a parameter uploads to the device at once, and readBack then
    // asks the device rather than the shader.
    shader.setParameterFloat(colour, red, 4);
    EXPECT_EQ(vertex_uploads, 0) << "only the pixel stage has the colour";
    EXPECT_EQ(pixel_uploads, 1);
    EXPECT_EQ(readBack(shader, D3D9Shader::FRAGMENT, "colour", 1),
              std::vector<float>(red, red + 4));

    int tint = shader.findParameter("tint");
    ASSERT_GE(tint, 0);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // One index covers both stages when both declare the name. The single call raises the vertex
    // count from 0 to 1 and the pixel count from 1 to 2.
    shader.setParameterFloat(tint, grey, 4);
    EXPECT_EQ(vertex_uploads, 1);
    EXPECT_EQ(pixel_uploads, 2);
    EXPECT_EQ(readBack(shader, D3D9Shader::VERTEX, "tint", 1), std::vector<float>(grey, grey + 4));
    EXPECT_EQ(readBack(shader, D3D9Shader::FRAGMENT, "tint", 1),
              std::vector<float>(grey, grey + 4));
}

// The engine's matrices are column-major, and so is the program's packing: each of the four
// registers holds one column, the engine's floats in order (D3DX's untransposed set would
// swap rows and columns).
TEST_F(D3D9Shaders, AMatrixArrivesTransposed) {
    D3D9Shader shader(TWO_STAGES, nullptr);
    int transform = shader.findParameter("transform");
    ASSERT_GE(transform, 0);
    std::vector<float> matrix(16);
    // Sixteen different values make a swap visible. The first register must read 1, 2, 3, 4; with
    // rows and columns exchanged it would read 1, 5, 9, 13.
    for (int i = 0; i < 16; i++)
        matrix[size_t(i)] = float(i + 1);
    shader.setParameterFloat(transform, matrix.data(), 16);
    EXPECT_EQ(readBack(shader, D3D9Shader::VERTEX, "transform", 4), matrix);
    // The number of calls per matrix is left open, since four registers may go in one call or
    // several. The test asks just that an equal matrix costs the same again.
    int uploads = vertex_uploads;
    EXPECT_GT(uploads, 0);
    shader.setParameterFloat(transform, matrix.data(), 16);
    EXPECT_EQ(vertex_uploads, 2 * uploads) << "matrices are never compared";
}

TEST_F(D3D9Shaders, AnEqualValueIsSentOnceAndAgainAfterBind) {
    D3D9Shader shader(TWO_STAGES, nullptr);
    int colour = shader.findParameter("colour");
    ASSERT_GE(colour, 0);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    shader.setParameterFloat(colour, blue, 4);
    shader.setParameterFloat(colour, blue, 4);
    EXPECT_EQ(pixel_uploads, 1);
    // Constant registers belong to the device and are shared by its shaders, so a value sent
    // earlier may have been overwritten by the time of a bind. The equal value must therefore go
    // out again, raising the count from 1 to 2.
    shader.bind();
    shader.setParameterFloat(colour, blue, 4);
    EXPECT_EQ(pixel_uploads, 2);
    // Differs from blue in the fourth float alone, so a comparison that stopped after three would
    // wrongly skip this upload.
    const float other[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    shader.setParameterFloat(colour, other, 4);
    EXPECT_EQ(pixel_uploads, 3) << "the last word differs";
    // Indices no lookup gave are ignored.
    shader.setParameterFloat(-1, blue, 4);
    // -1 is what findParameter answers for an unknown name, so callers may pass its result on
    // unchecked. 99 lies past the pool's 64 entries.
    shader.setParameterFloat(99, blue, 4);
    EXPECT_EQ(pixel_uploads, 3);
}

// The length of the interface's method table, including the methods inherited from IUnknown and
// ID3DXBuffer.
constexpr int CONSTANT_TABLE_METHODS = 27;
using GetConstantFunc = D3DXHANDLE(WINAPI *)(ID3DXConstantTable *, D3DXHANDLE, const char *);
GetConstantFunc real_get_constant;
int constant_lookups;

// Counts a lookup by name and forwards it, under the same calling rules as the upload counters.
D3DXHANDLE WINAPI countGetConstant(ID3DXConstantTable *table, D3DXHANDLE parent, const char *name) {
    constant_lookups++;
    return real_get_constant(table, parent, name);
}

TEST_F(D3D9Shaders, AMisspeltNameIsMinusOneAndAskedOfTheTablesOnce) {
    D3D9Shader shader(TWO_STAGES, nullptr);
    // Declared after the shader and so destroyed before it: the hooks come off while the constant
    // tables still exist.
    std::vector<std::unique_ptr<MethodHook>> hooks;
    for (int stage : {D3D9Shader::VERTEX, D3D9Shader::FRAGMENT}) {
        ID3DXConstantTable *table = shader.getConstantTable(stage);
        ASSERT_NE(table, nullptr);
        hooks.push_back(std::make_unique<MethodHook>(
            table, &ID3DXConstantTable::GetConstantByName,
            reinterpret_cast<const void *>(&countGetConstant), CONSTANT_TABLE_METHODS));
        // Both tables are objects of one class: they share the original method.
        real_get_constant = hooks.back()->original<GetConstantFunc>();
    }
    // Zeroed once both hooks are in place, so the count covers just the findParameter calls below.
    constant_lookups = 0;
    EXPECT_EQ(shader.findParameter("colur"), -1);
    EXPECT_EQ(shader.findParameter("colur"), -1);
    // The second argument files the answer under index 7. getParameter then tells a name that was
    // looked up and not found (-1, index 7) from an index nothing was filed under (-2, index 8).
    EXPECT_EQ(shader.findParameter("colur", 7), -1);
    EXPECT_EQ(shader.getParameter(7), -1);
    EXPECT_EQ(shader.getParameter(8), -2);
    // Three calls over two stages would make six lookups if a miss were not remembered.
    EXPECT_EQ(constant_lookups, 2) << "one lookup in each stage's table";
}

TEST_F(D3D9Shaders, AnAssemblyTextIsAssembledNeverCompiledOrCached) {
    useCache();
    D3D9Shader shader;
    EXPECT_EQ(shader.loadVertex(GOOD_ASSEMBLY, nullptr), 1);
    EXPECT_NE(shader.getVertexShader(), nullptr);
    // Assembled code brings no constant table, so it has no parameters to find by name.
    EXPECT_EQ(shader.getConstantTable(D3D9Shader::VERTEX), nullptr);
    EXPECT_TRUE(compile_calls.empty());
    int size = 0;
    // Asks under the key a compiled text would have had. The caller owns the buffer load_cache
    // returns and frees it with operator delete, which accepts null as well.
    void *code = Shader::load_cache((std::string("vs_3_0") + GOOD_ASSEMBLY).c_str(), size);
    EXPECT_EQ(code, nullptr);
    ::operator delete(code);
}

TEST_F(D3D9Shaders, ATextIsCompiledOnceWhileTheCacheHoldsIt) {
    useCache();
    D3D9Shader first(TWO_STAGES, nullptr);
    ASSERT_EQ(compile_calls.size(), 2u);
    // The same text again: both stages come from the cache file and the count stays at 2.
    D3D9Shader second(TWO_STAGES, nullptr);
    EXPECT_EQ(compile_calls.size(), 2u);
    EXPECT_NE(second.getVertexShader(), nullptr);
    EXPECT_NE(second.getFragmentShader(), nullptr);
    EXPECT_GE(second.findParameter("colour"), 0) << "cached code keeps its constant table";
    int size = 0;
    // The key uses the text as the compiler received it, taken from the recorder, because the
    // loader may hand over something other than the source it was given.
    void *code =
        Shader::load_cache((compile_calls[0].profile + compile_calls[0].text).c_str(), size);
    EXPECT_NE(code, nullptr) << "the key is the profile followed by the text";
    ::operator delete(code);
}

// Code from D3DX's own assembler, whole and damaged in the ways a cache file can be.
TEST_F(D3D9Shaders, OnlyWholeProgramsOfTheStagePassTheCheck) {
    ID3DXBuffer *assembled = nullptr;
    ASSERT_EQ(d3d9.D3DXAssembleShader(GOOD_ASSEMBLY, UINT(strlen(GOOD_ASSEMBLY)), nullptr, nullptr,
                                      0, &assembled, nullptr),
              D3D_OK);
    const auto *bytes = static_cast<const unsigned char *>(assembled->GetBufferPointer());
    // Copied out because the buffer is released next and the rows below need variants of the
    // bytes.
    std::vector<unsigned char> code(bytes, bytes + assembled->GetBufferSize());
    assembled->Release();
    std::vector<unsigned char> longer = code;
    // Four bytes are one whole word, so the size stays a multiple of four and just the position of
    // the end token is wrong.
    longer.insert(longer.end(), 4, 0);
    std::vector<unsigned char> comment = code;
    // Overwrites the second word, right after the version. Read in little-endian order the bytes
    // give 0x7ffffffe: the low half 0xfffe marks a comment and the high half gives its length,
    // 0x7fff or 32767 words, far more than the program has. A check that skipped the comment
    // without comparing lengths would read past the buffer.
    comment[4] = 0xfe;
    comment[5] = 0xff;
    comment[6] = 0xff;
    comment[7] = 0x7f;
    // One input for the check: the bytes, whether they are to be taken as a pixel program, and the
    // answer expected.
    struct Row {
        const char *name;
        std::vector<unsigned char> code;
        int pixel;
        int whole;
    };
    const Row rows[] = {
        {"as assembled", code, 0, 1},
        {"as a pixel program", code, 1, 0},
        {"without its end token", {code.begin(), code.end() - 4}, 0, 0},
        {"cut inside a word", {code.begin(), code.end() - 1}, 0, 0},
        {"with a word after the end", longer, 0, 0},
        {"with a comment past the end", comment, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(D3D9Bytecode::check(row.code.data(), row.code.size(), row.pixel), row.whole)
            << row.name;
}

TEST_F(D3D9Shaders, ADamagedCacheEntryIsCompiledInstead) {
    const char text[] = "\nfloat4 main(float4 p : POSITION) : POSITION { return p; }\n";
    {
        // Loaded with the cache still off, just to learn the exact text that reaches the compiler;
        // the damaged entry has to be stored under that text's key.
        D3D9Shader first;
        first.loadVertex(text, nullptr);
    }
    ASSERT_EQ(compile_calls.size(), 1u);
    useCache();
    // A version word for vertex shader 3.0, then a mov that announces two operand words which do
    // not follow. There is no end token either.
    const unsigned int cut_short[] = {0xfffe0300, 0x02000001};
    Shader::save_cache(("vs_3_0" + compile_calls[0].text).c_str(), cut_short, sizeof(cut_short));
    D3D9Shader shader;
    EXPECT_EQ(shader.loadVertex(text, nullptr), 1);
    EXPECT_NE(shader.getVertexShader(), nullptr);
    // One compile from the first load and one from this load: the entry was found under its key,
    // refused, and replaced by a fresh compile.
    EXPECT_EQ(compile_calls.size(), 2u);
}

TEST_F(D3D9Shaders, AProfileDirectiveChoosesTheProfileAndLeavesTheText) {
    useCache();
    const std::string text =
        "\nprofile vs_2_0\nfloat4 main(float4 p : POSITION) : POSITION { return p; }\n";
    D3D9Shader shader;
    EXPECT_EQ(shader.loadVertex(text.c_str(), nullptr), 1);
    EXPECT_NE(shader.getVertexShader(), nullptr);
    ASSERT_EQ(compile_calls.size(), 1u);
    EXPECT_EQ(compile_calls[0].profile, "vs_2_0");
    // The directive is an instruction to the loader and not HLSL, so it has to be gone before the
    // compiler sees the text.
    EXPECT_EQ(compile_calls[0].text.find("profile"), std::string::npos);
    int size = 0;
    // The key carries the profile that was chosen, vs_2_0, and not the default vs_3_0. The same
    // body compiled for two profiles therefore gets two entries.
    void *code = Shader::load_cache(("vs_2_0" + compile_calls[0].text).c_str(), size);
    EXPECT_NE(code, nullptr);
    ::operator delete(code);
}

/* Failures: the compiler's or the assembler's text under the loader's name, with the defines
 * when there were any; the load still answers 1, the stage stays null and nothing is cached.
 */

TEST_F(D3D9Shaders, ACompileThatGaveUpIsAFailure) {
    useCache();
    struct Row {
        const char *defines;
        std::string head;
    };
    // With defines, a line naming them comes between the loader's message and the compiler's text.
    // Without them the compiler's text follows at once, which the second row shows by ending in
    // its first characters.
    const Row rows[] = {
        {"A,FRAGMENT",
         "D3D9Shader::loadFragment(): error in \"memory\" file\ndefines: A,FRAGMENT\n"},
        {nullptr, "D3D9Shader::loadFragment(): error in \"memory\" file\n<anonymous>:"},
    };
    for (const Row &row : rows) {
        // A new recorder for each row, so the count of one error below belongs to that row alone.
        LogRecorder log;
        D3D9Shader shader;
        EXPECT_EQ(shader.loadFragment(ABORTING_FRAGMENT, row.defines), 1);
        EXPECT_EQ(shader.getFragmentShader(), nullptr);
        EXPECT_EQ(shader.findParameter("colour"), -1);
        ASSERT_EQ(log.texts("e").size(), 1u);
        const std::string error = log.texts("e")[0];
        EXPECT_EQ(error.substr(0, row.head.size()), row.head);
        EXPECT_NE(error.find("Aborting"), std::string::npos) << error;
    }
    // One compile for each row; without it the loop below could pass on an empty list.
    ASSERT_EQ(compile_calls.size(), 2u);
    for (const D3D9CompileRecorder::Call &call : compile_calls) {
        int size = 0;
        void *code = Shader::load_cache((call.profile + call.text).c_str(), size);
        EXPECT_EQ(code, nullptr) << "the unusable code stays out of the cache";
        ::operator delete(code);
    }
}

// Sixty-five constants used by one program: the pool holds 64.
TEST_F(D3D9Shaders, TheSixtyFifthParameterIsNotEntered) {
    std::string text = "\n";
    std::string sum = "c0";
    // Runs from 0 to 64 inclusive, which makes 65 constants. Each one also enters the sum, because
    // the compiler leaves unused constants out of the table and c64 has to be a real one.
    for (int i = 0; i <= 64; i++) {
        text += "float4 c" + std::to_string(i) + ";\n";
        if (i > 0)
            sum += " + c" + std::to_string(i);
    }
    text += "float4 main() : COLOR { return " + sum + "; }\n";
    LogRecorder log;
    D3D9Shader shader;
    EXPECT_EQ(shader.loadFragment(text.c_str(), nullptr), 1);
    ASSERT_NE(shader.getFragmentShader(), nullptr);
    // Indices are handed out in the order names are first asked for, so c0 to c63 get 0 to 63 and
    // fill the pool.
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(shader.findParameter(("c" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(shader.findParameter("c64"), -1);
    // Asked twice on purpose: the log below must hold one message, so the refusal is remembered
    // and not reported again.
    EXPECT_EQ(shader.findParameter("c64"), -1);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"D3D9Shader::findParameter(): too many parameters\n"});
}

// The device's shaders follow bind, unbind and the switch between two shaders.
TEST_F(D3D9Shaders, SwitchesSetOnlyTheStagesEachShaderHas) {
    D3D9Shader both(TWO_STAGES, nullptr);
    D3D9Shader vertex_only;
    vertex_only.loadVertex(GOOD_ASSEMBLY, nullptr);
    // Without this check a failed load would leave null in both stages, and the comparison after
    // the switch could pass for the wrong reason.
    ASSERT_NE(vertex_only.getVertexShader(), nullptr);
    using Bound = std::pair<void *, void *>;
    // The device's getters add a reference to what they return. It is given back at once, since
    // the pointers are just compared and the shader objects keep the programs alive.
    auto current = [this] {
        IDirect3DVertexShader9 *vertex = nullptr;
        IDirect3DPixelShader9 *pixel = nullptr;
        device->device->GetVertexShader(&vertex);
        device->device->GetPixelShader(&pixel);
        if (vertex)
            vertex->Release();
        if (pixel)
            pixel->Release();
        return Bound(vertex, pixel);
    };
    both.bind();
    EXPECT_EQ(current(), Bound(both.getVertexShader(), both.getFragmentShader()));
    // The switch is a pair of calls, the old shader's unbindTo and then the new one's bindFrom,
    // each told of the other. Afterwards the pixel stage must be null, or the old pixel program
    // would go on running with the new vertex program.
    both.unbindTo(&vertex_only);
    vertex_only.bindFrom(&both);
    EXPECT_EQ(current(), Bound(vertex_only.getVertexShader(), nullptr));
    vertex_only.unbind();
    EXPECT_EQ(current(), Bound(nullptr, nullptr));
}

TEST_F(D3D9Shaders, ABadAssemblyTextIsLoggedThroughTheLoadersMessage) {
    LogRecorder log;
    D3D9Shader shader;
    // A text that fails to assemble still answers 1, just as a failed compile does; callers see
    // the failure in the null stage and the log.
    EXPECT_EQ(shader.loadFragment(BAD_ASSEMBLY, nullptr), 1);
    EXPECT_EQ(shader.getFragmentShader(), nullptr);
    ASSERT_EQ(log.texts("e").size(), 1u);
    const std::string head = "D3D9Shader::loadFragment(): error in \"memory\" file\n";
    const std::string error = log.texts("e")[0];
    EXPECT_EQ(error.substr(0, head.size()), head);
    EXPECT_NE(error.find("Line 3: Unexpected input"), std::string::npos) << error;
}

TEST_F(D3D9Shaders, AMissingFileAnswersZero) {
    LogRecorder log;
    D3D9Shader shader;
    // A file that cannot be found is the case that answers 0, and the compiler is not reached.
    EXPECT_EQ(shader.loadVertex("missing_shader_d3d9.hlsl", nullptr), 0);
    EXPECT_EQ(shader.getVertexShader(), nullptr);
    EXPECT_TRUE(compile_calls.empty());
}

} // namespace
