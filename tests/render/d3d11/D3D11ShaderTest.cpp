// Direct3D 11 shaders through Wine's real compiler and device: stages from one source, the
// shader cache by profile and text, the "profile" and "export" directives, and the failure
// paths of the compiler, the device and the embedded compute programs.

#include "corelib/Resource.h"
#include "render/d3d11/D3D11Reflection.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/render/d3d11/DxbcAssembler.h"
#include "tests/support/WineProgram.h"

#include <fstream>
#include <sstream>

namespace {

using namespace d3d11_shader_test;

// The fixture of tools/wine/hlslc: a vertex and a fragment stage under their defines.
const char TWO_STAGES[] = VELORIN_SOURCE_DIR "/tests/data/hlslc/d3d11/colour.hlsl";

// One main that both vs_5_0 and vs_4_0 accept, so the tests can load it at either feature level
// and under a profile directive.
const char VERTEX_TEXT[] = "\nfloat4 main(float4 p : POSITION) : SV_POSITION { return p; }\n";

using Shaders = D3D11ShaderFixture;

// Opened in binary so the bytes compare exactly with the compiler's text. A file that can't be
// opened gives an empty string, which fails the comparison with a compiled text.
std::string readFileContents(const std::string &name) {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// With null defines the constructor tries each stage under that stage's own define. Only the
// vertex and fragment attempts reach the compiler; the other four stages stay null without a
// report.
TEST_F(Shaders, OneSourceMakesItsTwoStagesAndSkipsTheOthersQuietly) {
    LogRecorder log;
    D3D11Shader shader(TWO_STAGES, nullptr);
    EXPECT_NE(shader.getVertexShader(), nullptr);
    EXPECT_NE(shader.getFragmentShader(), nullptr);
    EXPECT_EQ(shader.getControlShader(), nullptr);
    EXPECT_EQ(shader.getEvaluateShader(), nullptr);
    EXPECT_EQ(shader.getGeometryShader(), nullptr);
    EXPECT_EQ(shader.getComputeShader(), nullptr);
    EXPECT_EQ(log.reports, std::vector<std::string>{});
    // An assertion rather than an expectation, because the code below indexes both calls.
    ASSERT_EQ(compileCalls().size(), 2u);
    for (const CompileCall &call : compileCalls()) {
        EXPECT_EQ(call.source_name, TWO_STAGES);
        // The same flags that compiled() passes, so code made there matches what the loader would
        // make.
        EXPECT_EQ(call.flags, 0x4810u);
    }
    EXPECT_EQ(compileCalls()[0].profile, "vs_5_0");
    EXPECT_EQ(compileCalls()[1].profile, "ps_5_0");
    EXPECT_GE(shader.findParameter("transform"), 0);
    EXPECT_GE(shader.findParameter("colour"), 0);
    // Answers 1 after a load and on a shader that never loaded anything.
    EXPECT_EQ(shader.compile(), 1);
    D3D11Shader empty;
    EXPECT_EQ(empty.compile(), 1);
}

// Two shaders from one file would need four compilations; the count stays at 2 because the second
// shader finds both stages in the cache. After clear() the single-stage loaders are given the
// defines the constructor adds by itself, so they arrive at the same keys and the count still
// doesn't move.
TEST_F(Shaders, ATextIsCompiledOnceWhileTheCacheHoldsIt) {
    useCache();
    D3D11Shader first(TWO_STAGES, nullptr);
    D3D11Shader second(TWO_STAGES, nullptr);
    EXPECT_EQ(compileCalls().size(), 2u);
    second.clear();
    EXPECT_EQ(second.getVertexShader(), nullptr);
    // clear() drops the parameters along with the stages, so the lookup at the end can only
    // succeed through what the cached code brought back.
    EXPECT_EQ(second.findParameter("colour"), -1);
    EXPECT_EQ(second.loadVertex(TWO_STAGES, "VERTEX"), 1);
    EXPECT_EQ(second.loadFragment(TWO_STAGES, "FRAGMENT"), 1);
    EXPECT_EQ(compileCalls().size(), 2u);
    EXPECT_NE(second.getVertexShader(), nullptr);
    EXPECT_NE(second.getFragmentShader(), nullptr);
    EXPECT_GE(second.findParameter("colour"), 0) << "cached code keeps its constant buffers";
}

// The key is the profile followed by the text the compiler was given.
bool cacheHolds(const CompileCall &call) {
    int size = 0;
    // The caller owns the returned buffer. A missing entry gives null, which operator delete
    // accepts.
    void *code = Shader::load_cache((call.profile + call.text).c_str(), size);
    ::operator delete(code);
    return code != nullptr && size > 0;
}

// Four loads, three compilations. At level 11_0 the plain text compiles as vs_5_0 and the directed
// one as vs_4_0. At 10_0 the plain text needs a new vs_4_0 entry, while the directed one finds the
// entry made at 11_0, since its profile doesn't follow the level.
TEST_F(Shaders, EachFeatureLevelKeepsItsOwnEntryAndAProfileDirectiveOnlyOne) {
    useCache();
    const std::string directed = std::string("\nprofile vs_4_0") + VERTEX_TEXT;
    // The order fixes the indices checked below: call 0 is the plain text at 11_0, call 1 the
    // directed text, call 2 the plain text at 10_0.
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0}) {
        adopt(level);
        D3D11Shader shader;
        EXPECT_EQ(shader.loadVertex(VERTEX_TEXT, nullptr), 1);
        EXPECT_NE(shader.getVertexShader(), nullptr);
        EXPECT_EQ(shader.loadVertex(directed.c_str(), nullptr), 1);
        EXPECT_NE(shader.getVertexShader(), nullptr);
    }
    ASSERT_EQ(compileCalls().size(), 3u);
    EXPECT_EQ(compileCalls()[0].profile, "vs_5_0");
    EXPECT_EQ(compileCalls()[1].profile, "vs_4_0");
    EXPECT_EQ(compileCalls()[2].profile, "vs_4_0");
    // The directive is taken out before compiling. What is left must still differ from the plain
    // text: with equal texts, calls 1 and 2 would share one vs_4_0 key and the count would be 2.
    EXPECT_EQ(compileCalls()[1].text.find("profile"), std::string::npos);
    EXPECT_EQ(compileCalls()[1].text.find("vs_4_0"), std::string::npos);
    // The same text under two profiles makes two entries, which is why the profile is part of the
    // key.
    EXPECT_EQ(compileCalls()[0].text, compileCalls()[2].text);
    for (const CompileCall &call : compileCalls())
        EXPECT_TRUE(cacheHolds(call)) << call.profile;
}

// The name in the directive is relative and lands in the cache path, which is set to the fixture's
// folder first. The folder is joined to the name with nothing between them, so it has to end in a
// separator.
TEST_F(Shaders, AnExportDirectiveWritesTheTextWithoutItsDirectives) {
    Shader::setCachePath(folder.c_str());
    const std::string exported = folder + "exported.hlsl";
    // A file left by an earlier run could otherwise satisfy the comparison below even if nothing
    // was written.
    remove(exported.c_str());
    LogRecorder log;
    D3D11Shader shader;
    std::string text = std::string("\nexport exported.hlsl\nprofile vs_4_0") + VERTEX_TEXT;
    EXPECT_EQ(shader.loadVertex(text.c_str(), nullptr), 1);
    EXPECT_NE(shader.getVertexShader(), nullptr);
    EXPECT_EQ(log.texts("m"), std::vector<std::string>{"Saving \"" + exported + "\"\n"});
    ASSERT_EQ(compileCalls().size(), 1u);
    // The file holds exactly what the compiler was given, after both the export and the profile
    // directive were removed.
    EXPECT_EQ(readFileContents(exported), compileCalls()[0].text);
    // The exported file's name contains this word too, so the check covers the directive and its
    // argument.
    EXPECT_EQ(compileCalls()[0].text.find("export"), std::string::npos);
    remove(exported.c_str());
}

/* Failures: the compiler's text under the loader's name, with the defines when there were any;
 * the load still answers 1 and the stage stays null.
 */

const char DISCARDING[] =
    "\nfloat4 main(float4 p : SV_POSITION) : SV_TARGET { if (p.x > 4) discard; return p; }\n";
// main exists only under FRAGMENT, so the text also shows that the stage's define reached the
// compiler: without it there would be no main and no complaint about the discard.
const char DISCARDING_FRAGMENT[] = R"(
#ifdef FRAGMENT
float4 main(float4 p : SV_POSITION) : SV_TARGET { if (p.x > 4) discard; return p; }
#endif
)";

// Both texts rely on the compiler refusing the discard statement. If it ever accepts it, the stage
// is no longer null and another failing text is needed here.
TEST_F(Shaders, ACompileErrorIsLoggedWithTheDefinesAndLeavesTheStageNull) {
    struct Row {
        const char *text;
        const char *defines;
        std::string head;
    };
    // The heads differ in one line: with defines a "defines:" line stands between the loader's
    // line and the compiler's "memory:", with null defines it is left out altogether.
    const Row rows[] = {
        {DISCARDING_FRAGMENT, "A,FRAGMENT",
         "D3D11Shader::loadFragment(): error in \"memory\" file\ndefines: A,FRAGMENT\nmemory:"},
        {DISCARDING, nullptr, "D3D11Shader::loadFragment(): error in \"memory\" file\nmemory:"},
    };
    for (const Row &row : rows) {
        LogRecorder log;
        D3D11Shader shader;
        EXPECT_EQ(shader.loadFragment(row.text, row.defines), 1);
        EXPECT_EQ(shader.getFragmentShader(), nullptr);
        ASSERT_EQ(log.texts("e").size(), 1u);
        // The head is compared exactly, but the compiler's own wording only by the word DISCARD,
        // so a change in the rest of its message doesn't matter.
        const std::string error = log.texts("e")[0];
        EXPECT_EQ(error.substr(0, row.head.size()), row.head);
        EXPECT_NE(error.find("DISCARD"), std::string::npos) << error;
    }
    LogRecorder log;
    // The constructor is given only "A" and adds the stage's define itself, so the log shows
    // "A,FRAGMENT", the same list the first row passed by hand.
    D3D11Shader shader(DISCARDING_FRAGMENT, "A");
    EXPECT_EQ(shader.getFragmentShader(), nullptr);
    EXPECT_TRUE(log.has("defines: A,FRAGMENT\n"));
}

// Tessellation stages begin with feature level 11_0, so at 10_0 the control stage has no profile.
// The loader still calls the compiler, with an empty profile, and reports the refusal like any
// other compile error: it answers 1 and leaves the stage null.
TEST_F(Shaders, AStageWithoutAProfileAtItsLevelFailsThroughTheCompiler) {
    adopt(D3D_FEATURE_LEVEL_10_0);
    LogRecorder log;
    D3D11Shader shader;
    EXPECT_EQ(shader.loadControl(VERTEX_TEXT, nullptr), 1);
    EXPECT_EQ(shader.getControlShader(), nullptr);
    ASSERT_EQ(compileCalls().size(), 1u);
    EXPECT_EQ(compileCalls()[0].profile, "");
    ASSERT_EQ(log.texts("e").size(), 1u);
    const std::string head = "D3D11Shader::loadControl(): error in \"memory\" file\n";
    EXPECT_EQ(log.texts("e")[0].substr(0, head.size()), head);
    EXPECT_GT(log.texts("e")[0].size(), head.size()) << "the compiler gives no text: ours says why";
}

// Unlike a compile error, which answers 1, a file that can't be opened answers 0, and the compiler
// isn't called at all.
TEST_F(Shaders, AMissingFileIsLoggedAndAnswersZero) {
    LogRecorder log;
    D3D11Shader shader;
    const std::string name = folder + "missing.hlsl";
    EXPECT_EQ(shader.loadVertex(name.c_str(), nullptr), 0);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"Shader::load(): can't open \"" + name + "\" file\n"});
    EXPECT_TRUE(compileCalls().empty());
}

// Vertex code is accepted as a geometry stage with stream output (it streams what it outputs).
TEST_F(Shaders, VertexCodeAsAGeometryStageStreamsItsOutput) {
    // The directive is what makes vertex code possible here: it replaces the geometry profile that
    // the loader would otherwise choose for this stage.
    const std::string text =
        "\nprofile vs_5_0\nfloat4 main(float4 p : POSITION) : SV_POSITION { return p; }\n";
    // Stream 0 takes all four components of SV_POSITION into output slot 0: 4 floats of 4 bytes,
    // which is the stride of 16 passed below.
    D3D11_SO_DECLARATION_ENTRY entry = {0, "SV_POSITION", 0, 0, 4, 0};
    D3D11Shader streaming;
    EXPECT_EQ(streaming.loadGeometry(text.c_str(), &entry, 1, 16, nullptr), 1);
    EXPECT_NE(streaming.getGeometryShader(), nullptr);
    D3D11Shader plain;
    // Without a stream output declaration only the answer is checked, not whether a stage was
    // made.
    EXPECT_EQ(plain.loadGeometry(text.c_str(), nullptr), 1);
}

/* Embedded compute programs: resource text of the engine's form made from compiled code. */

std::vector<std::string> resourceLines(const std::vector<unsigned char> &code) {
    // Resource::save() returns a C declaration that the caller frees with delete[]. A null result
    // is read as empty text and gives no lines.
    char *declaration = Resource::save("program", code.data(), int(code.size()));
    std::vector<std::string> lines;
    std::istringstream quoted(declaration ? declaration : "");
    std::string part;
    // Splitting at the quotes puts the string contents at the odd positions: "ab", "cd" splits
    // into nothing, ab, a comma, cd, and pieces 1 and 3 are kept. This holds as long as the
    // strings contain no quotes of their own.
    for (int i = 0; std::getline(quoted, part, '"'); i++) {
        if (i % 2 == 1)
            lines.push_back(part);
    }
    delete[] declaration;
    return lines;
}

// Goes to the real compiler directly, so these compilations don't appear in compileCalls() and
// don't disturb the counts of the tests. The error text is not asked for; a failure gives an empty
// vector, which the callers assert against.
std::vector<unsigned char> compiled(const char *text, const char *profile) {
    ID3DBlob *code = nullptr;
    realCompile()(text, strlen(text), "memory", nullptr, nullptr, "main", profile, 0x4810, 0, &code,
                  nullptr);
    if (code == nullptr)
        return {};
    // The pointer belongs to the blob, so the bytes are copied before Release().
    const auto *bytes = static_cast<const unsigned char *>(code->GetBufferPointer());
    std::vector<unsigned char> result(bytes, bytes + code->GetBufferSize());
    code->Release();
    return result;
}

// Three outcomes: compute code is created; vertex code reads well as a resource but the device
// refuses it as a compute shader; a spoiled line already fails in the resource reader.
TEST_F(Shaders, AnEmbeddedComputeProgramIsCreatedOrItsFailureLogged) {
    std::vector<unsigned char> compute =
        compiled("[numthreads(1, 1, 1)] void main() { }", "cs_5_0");
    std::vector<unsigned char> vertex = compiled(VERTEX_TEXT, "vs_5_0");
    ASSERT_FALSE(compute.empty());
    ASSERT_FALSE(vertex.empty());
    std::vector<std::string> damaged = resourceLines(compute);
    ASSERT_GE(damaged.size(), 2u);
    // Changes one character inside the second string, hence the assertion that there are at least
    // two.
    damaged[1][3] = '*';
    struct Row {
        std::vector<std::string> lines;
        int result;
        std::vector<std::string> errors;
    };
    const Row rows[] = {
        {resourceLines(compute), 1, {}},
        {resourceLines(vertex), 0, {"D3D11Shader::loadCompute(): can't create compute shader\n"}},
        {damaged, 0, {"D3D11Shader::loadCompute(): can't load resource\n"}},
    };
    for (const Row &row : rows) {
        std::vector<const char *> resource;
        for (const std::string &line : row.lines)
            resource.push_back(line.c_str());
        LogRecorder log;
        D3D11Shader shader;
        EXPECT_EQ(shader.loadCompute(resource.data()), row.result);
        EXPECT_EQ(shader.getComputeShader() != nullptr, row.result == 1);
        // The resource reader says first what was wrong with it.
        std::vector<std::string> errors = log.texts("e");
        // Keeps only the last report, the loader's own. The size check also keeps end() - 1 from
        // being formed on an empty list, as in the row that succeeds.
        if (errors.size() > 1)
            errors.erase(errors.begin(), errors.end() - 1);
        EXPECT_EQ(errors, row.errors);
    }
    // Embedded programs are already compiled, so loading them never reaches the compiler.
    EXPECT_TRUE(compileCalls().empty());
}

/* Reflection written by tools/dxbc: the constant buffer of a shader-model 5.0 compute program
 * (40-byte variable records) and of a 4.0 vertex program (24-byte ones) as the reader sees
 * it, and the compute program's parameters made from it.
 */
TEST_F(Shaders, AnAssembledProgramsReflectionGivesItsParameters) {
    struct Variable {
        std::string name;
        unsigned int offset, size, flags;
    };
    struct Row {
        const char *file;
        unsigned int buffer_size;
        std::vector<Variable> variables;
    };
    // Sizes follow constant buffer packing in 16-byte registers. In the first, count takes 4
    // bytes, the array starts at the next register, 16, and its 6 rows of 16 bytes end at 112. In
    // the second, 64 + 4 + 8 = 76 is rounded up to 80.
    const Row rows[] = {
        {"skinning.asm", 112, {{"count", 0, 4, 2}, {"rows", 16, 96, 2}}},
        {"arithmetic.asm",
         80,
         {{"transform", 0, 64, 2}, {"scale", 64, 4, 2}, {"unused", 68, 8, 0}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        std::string code = assembleDxbcFile(row.file);
        D3D11Reflection reflection;
        ASSERT_EQ(reflection.read(code.data(), code.size()), 1);
        ASSERT_EQ(reflection.buffers.size(), 1);
        EXPECT_EQ(reflection.buffers[0].kind, unsigned(D3D11Reflection::CONSTANT_BUFFER));
        EXPECT_EQ(reflection.buffers[0].size, row.buffer_size);
        std::vector<Variable> read;
        for (const D3D11Reflection::Variable &variable : reflection.variables)
            read.push_back({variable.name, variable.offset, variable.size, variable.flags});
        // Asserted before the loop, which indexes both lists by the same i.
        ASSERT_EQ(read.size(), row.variables.size());
        for (size_t i = 0; i < read.size(); i++) {
            EXPECT_EQ(read[i].name, row.variables[i].name);
            EXPECT_EQ(read[i].offset, row.variables[i].offset) << read[i].name;
            EXPECT_EQ(read[i].size, row.variables[i].size) << read[i].name;
            EXPECT_EQ(read[i].flags, row.variables[i].flags) << read[i].name;
        }
    }

    std::vector<unsigned char> compute;
    for (char c : assembleDxbcFile("skinning.asm"))
        compute.push_back((unsigned char)c);
    std::vector<std::string> lines = resourceLines(compute);
    std::vector<const char *> resource;
    for (const std::string &line : lines)
        resource.push_back(line.c_str());
    D3D11Shader shader;
    ASSERT_EQ(shader.loadCompute(resource.data()), 1);
    int count = shader.findParameter("count");
    int bone_rows = shader.findParameter("rows");
    EXPECT_GE(count, 0);
    EXPECT_GE(bone_rows, 0);
    EXPECT_NE(count, bone_rows);
    // This name belongs to the other program, so finding it would mean parameters from the wrong
    // reflection.
    EXPECT_EQ(shader.findParameter("transform"), -1);
    const float values[24] = {1.0f};
    // 6 elements of 4 floats are the 24 values, or 96 bytes, the whole size reflected for this
    // array.
    shader.setParameterFloatArray(bone_rows, values, 4, 6);
    // The mask has one bit per stage; setting a compute parameter marks the compute stage and no
    // other.
    EXPECT_EQ(shader.getDirtyStages(), 1 << D3D11Shader::COMPUTE);
}

/* A cache entry cut in half is refused by the device or by the reflection reader; the text is
 * compiled again and the stage has its constant buffers.
 */
TEST_F(Shaders, ADamagedCacheEntryIsCompiledAgain) {
    const char *text = "\ncbuffer b { float4 colour; };\n"
                       "float4 main() : SV_TARGET { return colour; }\n";
    {
        // Loaded only to learn the exact profile and text the compiler receives, since the cache
        // key is made of them. It runs before useCache().
        D3D11Shader probe;
        probe.loadFragment(text, nullptr);
    }
    ASSERT_EQ(compileCalls().size(), 1u);
    const CompileCall call = compileCalls()[0];
    std::vector<unsigned char> code = compiled(call.text.c_str(), "ps_5_0");
    ASSERT_FALSE(code.empty());
    useCache();
    // Stores half of valid code under the very key the next load will look up.
    Shader::save_cache((call.profile + call.text).c_str(), code.data(), int(code.size() / 2));
    LogRecorder log;
    D3D11Shader shader;
    EXPECT_EQ(shader.loadFragment(text, nullptr), 1);
    // One call from the probe and one from the repeated compilation; compiled() isn't counted. A
    // total of 1 would mean that the cut entry was accepted.
    EXPECT_EQ(compileCalls().size(), 2u);
    EXPECT_NE(shader.getFragmentShader(), nullptr);
    EXPECT_GE(shader.findParameter("colour"), 0);
}

/* The platform's compiler ends the whole process on this text, which no caller can catch:
 * authored texts go through tools/wine/hlslc first. A compiler that no longer aborts shows here.
 */
TEST(D3D11ShaderCompiler, OneTextEndsTheProcessThatCompilesIt) {
    // Runs the test below by its name in a process of its own, so the abort ends only the child.
    // Renaming that test means changing this string too.
    ProcessResult child = WineProgram::runChild("WineChildD3D11Compiler.AbortingText", "");
    EXPECT_NE(child.status, 0) << "the compiler took the text:\n" << child.output;
    // Looks for the function named in the compiler's message, so a child that fails for some other
    // reason doesn't pass for the expected abort.
    EXPECT_NE(child.output.find("hlsl_types_are_equal"), std::string::npos) << child.output;
}

// Meant to run as the child of the test above: in the main process the abort would take the
// remaining tests with it.
TEST(WineChildD3D11Compiler, AbortingText) {
    ASSERT_EQ(D3D11Wrapper::init(), 1);
    const char text[] = "cbuffer c { float4 arr[4]; };\n"
                        "float4 main(float4 p : POSITION0, uint i : SV_InstanceID, "
                        "uint v : SV_VertexID) : SV_POSITION { return p + arr[i] + v; }\n";
    ID3DBlob *code = nullptr, *errors = nullptr;
    // The size leaves out the terminating zero. The releases and shutdown() below are reached only
    // if the compiler returns, and the parent then reports the normal exit as a failure.
    d3d11.D3DCompile(text, sizeof(text) - 1, "memory", nullptr, nullptr, "main", "vs_5_0", 0x4810,
                     0, &code, &errors);
    if (code)
        code->Release();
    if (errors)
        errors->Release();
    D3D11Wrapper::shutdown();
}

} // namespace
