// Direct3D 11 shader parameters on real bytecode of Wine's compiler: the reflection of its
// constant buffers at shader models 5.0 and 4.0, one parameter per name over the stages, and the
// writes into the buffers' shadows as the uploads at the context show them.

#include "render/d3d11/D3D11Reflection.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"

#include <functional>

namespace {

using namespace d3d11_shader_test;

// Compiles through the saved entry point rather than the recorder, so these calls never appear in
// compileCalls. It works only inside a fixture test, after SetUp has stored that entry point.
// Failure gives an empty vector, which callers can assert on.
std::vector<unsigned char> compileText(const std::string &text, const char *profile) {
    ID3DBlob *code = nullptr;
    realCompile()(text.data(), text.size(), "memory", nullptr, nullptr, "main", profile, 0x4810, 0,
                  &code, nullptr);
    if (code == nullptr)
        return {};
    // The bytes are copied out because the pointer is good only while the blob lives.
    const auto *bytes = static_cast<const unsigned char *>(code->GetBufferPointer());
    std::vector<unsigned char> result(bytes, bytes + code->GetBufferSize());
    code->Release();
    return result;
}

// An expected or reflected variable with offset and size in bytes. The defaulted comparison lets
// whole vectors be checked with one EXPECT_EQ.
struct Variable {
    std::string name;
    unsigned int offset;
    unsigned int size;
    bool used;
    bool operator==(const Variable &) const = default;
};

// All buffers share one list of variables, and each owns the run of count entries from first. The
// buffer index isn't checked, so a test asserts the number of buffers beforehand.
std::vector<Variable> variablesOf(const D3D11Reflection &reflection, int buffer) {
    std::vector<Variable> variables;
    const D3D11Reflection::Buffer &record = reflection.buffers[buffer];
    for (int i = 0; i < record.count; i++) {
        const D3D11Reflection::Variable &v = reflection.variables[record.first + i];
        variables.push_back({v.name, v.offset, v.size, (v.flags & D3D11Reflection::USED) != 0});
    }
    return variables;
}

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatching variables in
// a readable form.
void PrintTo(const Variable &v, std::ostream *out) {
    *out << "{" << v.name << ", " << v.offset << ", " << v.size << ", " << v.used << "}";
}

// HLSL packs buffer a into 160 bytes: transform at 0, unused at 64, tint at 80, and k at 96 rather
// than 92, since an array starts on a 16-byte boundary. Everything but unused is read by main, so
// that one variable must come back without the used flag.
const char TWO_BUFFERS[] = R"(
cbuffer a { float4x4 transform; float4 unused; float3 tint; float4 k[4]; };
cbuffer b { float4 other; };
float4 main(float4 p : POSITION) : SV_POSITION {
    return mul(transform, p) + tint.xyzz + k[0] + k[1] + k[2] + k[3] + other;
}
)";

using Parameters = D3D11ShaderFixture;

// First checks the reflection's table alone, then sets the same variables through a shader and
// finds them at those offsets in the uploads, so a misread offset fails in both halves.
TEST_F(Parameters, ShaderModelFiveRecordsGiveEachUsedVariableItsPlace) {
    std::vector<unsigned char> code = compileText(TWO_BUFFERS, "vs_5_0");
    ASSERT_FALSE(code.empty());
    D3D11Reflection reflection;
    ASSERT_EQ(reflection.read(code.data(), code.size()), 1);
    ASSERT_EQ(reflection.buffers.size(), 2);
    EXPECT_EQ(reflection.buffers[0].size, 160u);
    EXPECT_EQ(variablesOf(reflection, 0), (std::vector<Variable>{{"transform", 0, 64, true},
                                                                 {"unused", 64, 16, false},
                                                                 {"tint", 80, 12, true},
                                                                 {"k", 96, 64, true}}));
    EXPECT_EQ(variablesOf(reflection, 1), (std::vector<Variable>{{"other", 0, 16, true}}));

    // The same places through the shader: each value lands where the entry says.
    D3D11Shader shader;
    ASSERT_EQ(shader.loadVertex(TWO_BUFFERS, nullptr), 1);
    // Reflection lists the variable, but as the code doesn't use it, the shader makes no parameter
    // of it.
    EXPECT_EQ(shader.findParameter("unused"), -1);
    std::vector<float> values(16);
    for (int i = 0; i < 16; i++)
        values[size_t(i)] = float(i + 1);
    shader.setParameterFloat("transform", values.data(), 16);
    shader.setParameterFloat("tint", values.data(), 3);
    shader.setParameterFloatArray("k", values.data(), 4, 4);
    shader.setParameterFloat("other", values.data(), 4);
    // Dirtiness is kept by stage, not by buffer: two buffers were written, yet only the vertex
    // stage's bit, 1, is set.
    EXPECT_EQ(shader.getDirtyStages(), 1);
    shader.flush();
    EXPECT_EQ(shader.getDirtyStages(), 0);
    // The returned pointers have already given up their references and serve here just as keys
    // into the recorded uploads.
    std::vector<ID3D11Buffer *> bound = boundBuffers(shader, D3D11Shader::VERTEX, 2);
    std::vector<unsigned int> a = uploads()[bound[0]], b = uploads()[bound[1]];
    ASSERT_EQ(a.size(), 40u);
    ASSERT_EQ(b.size(), 4u);
    // Values are compared as bit patterns, because the filler 0xffffffff is a NaN when read as a
    // float and would not equal even itself.
    auto word = [&](int i) {
        unsigned int w;
        memcpy(&w, &values[size_t(i)], 4);
        return w;
    };
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(a[size_t(i)], word(i)) << "transform " << i;
        // k starts at byte 96, which is word 24.
        EXPECT_EQ(a[size_t(24 + i)], word(i)) << "k " << i;
    }
    // Bytes 64 to 79 are words 16 to 19; nothing wrote them, so they show the shadow's initial
    // fill.
    for (int i = 16; i < 20; i++)
        EXPECT_EQ(a[size_t(i)], 0xffffffffu) << "unused " << i;
    // tint covers words 20 to 22. Word 23 is padding before k and must keep its fill, which shows
    // that a float3 write doesn't spill into a fourth word.
    EXPECT_EQ(std::vector<unsigned int>(a.begin() + 20, a.begin() + 24),
              (std::vector<unsigned int>{word(0), word(1), word(2), 0xffffffffu}));
    EXPECT_EQ(b, (std::vector<unsigned int>{word(0), word(1), word(2), word(3)}));
}

// Variable records are shorter in shader model 4 bytecode than in model 5. With three variables, a
// wrong step between records would garble the second and third. The float third shares a 16-byte
// register with second, hence its offset of 24.
TEST_F(Parameters, ShaderModelFourRecordsAreReadTwentyFourBytesApart) {
    const char *text =
        "\nprofile ps_4_0\ncbuffer c { float4 first; float2 second; float third; };\n"
        "float4 main() : SV_TARGET { return first + second.xyxy + third; }\n";
    // Starts the text at its second newline, which cuts off the profile line: that line is for
    // D3D11Shader, and the compiler itself would reject it. The shader below gets the full text.
    std::vector<unsigned char> code = compileText(strchr(text + 1, '\n'), "ps_4_0");
    D3D11Reflection reflection;
    ASSERT_EQ(reflection.read(code.data(), code.size()), 1);
    ASSERT_EQ(reflection.buffers.size(), 1);
    EXPECT_EQ(variablesOf(reflection, 0),
              (std::vector<Variable>{
                  {"first", 0, 16, true}, {"second", 16, 8, true}, {"third", 24, 4, true}}));
    D3D11Shader shader;
    shader.loadFragment(text, nullptr);
    ASSERT_NE(shader.getFragmentShader(), nullptr);
    EXPECT_EQ(shader.findParameter("third"), 2);
}

// Setting a shared name once must reach the buffer of each stage that has it, at that stage's own
// offset: word 0 in the vertex buffer, word 4 in the fragment buffer.
TEST_F(Parameters, ANameInTwoStagesIsOneParameterWithAnEntryInEach) {
    const char *text = R"(
#ifdef VERTEX
cbuffer v { float4 tint; };
float4 main(float4 p : POSITION) : SV_POSITION { return p * tint; }
#endif
#ifdef FRAGMENT
cbuffer f { float4 pad; float4 tint; };
float4 main() : SV_TARGET { return pad + tint; }
#endif
)";
    D3D11Shader shader(text, nullptr);
    int index = shader.findParameter("tint");
    // The vertex stage enters tint first, so pad gets index 1 although it leads the fragment
    // buffer, where tint only adds an entry to the existing parameter.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(shader.findParameter("pad"), 1);
    const float values[4] = {1, 2, 3, 4};
    shader.setParameterFloat(index, values, 4);
    // 1 is the vertex stage's bit and 16 the fragment stage's.
    EXPECT_EQ(shader.getDirtyStages(), 1 | 16);
    shader.flush();
    EXPECT_EQ(uploadCount(), 2);
    std::vector<unsigned int> vertex = uploads()[boundBuffers(shader, D3D11Shader::VERTEX, 1)[0]];
    std::vector<unsigned int> fragment =
        uploads()[boundBuffers(shader, D3D11Shader::FRAGMENT, 1)[0]];
    ASSERT_EQ(vertex.size(), 4u);
    ASSERT_EQ(fragment.size(), 8u);
    EXPECT_EQ(memcmp(vertex.data(), values, 16), 0);
    EXPECT_EQ(memcmp(fragment.data() + 4, values, 16), 0);
    // pad was never set, so the fragment buffer still opens with the fill.
    EXPECT_EQ(fragment[0], 0xffffffffu);

    // A stage loaded after a value was set takes that value when it is set again.
    D3D11Shader late;
    late.loadVertex(text, "VERTEX");
    late.setParameterFloat("tint", values, 4);
    late.flush();
    late.loadFragment(text, "FRAGMENT");
    // The vertex shadow already holds these values and stays clean. The new fragment buffer
    // doesn't, so only bit 16 is set.
    late.setParameterFloat("tint", values, 4);
    EXPECT_EQ(late.getDirtyStages(), 16);
}

/* The writes: each row acts on a fresh shader of one fragment buffer
 * {float4 pad (word 0); float4 colour (4); float3 arr[4] (8, 15 words); float4x4 m (24)}, then
 * the dirty stages are read and the shader flushed; the last upload's words are compared.
 */

const char WRITES[] = R"(
cbuffer c { float4 pad; float4 colour; float3 arr[4]; float4x4 m; };
float4 main() : SV_TARGET {
    return pad + colour + arr[0].xyzz + arr[1].xyzz + arr[2].xyzz + arr[3].xyzz + mul(m, pad);
}
)";

// The word found wherever no write has reached the shadow.
constexpr unsigned int UNSET = 0xffffffff;

// Words of the values 1, 2, 3, ... as floats.
unsigned int valueWord(int i) {
    // Index i gives the bits of i + 1, the same numbering as the values array, so valueWord(3) is
    // the float 4.
    float value = float(i + 1);
    unsigned int word;
    memcpy(&word, &value, 4);
    return word;
}

// The words listed are a sample, mostly the edges of a write and their neighbours; words left out
// are not checked.
struct WriteRow {
    const char *name;
    std::function<void(D3D11Shader &, const float *)> act;
    int dirty;                                       // after the action, before the flush
    int uploads;                                     // by the action and the flush together
    std::vector<std::pair<int, unsigned int>> words; // of the last upload
};

// All rows load the same source with the cache on, so each gets a fresh shader and shadow while
// the compiler runs just once.
TEST_F(Parameters, WritesCompareChangeAndUploadAsTheRowsSay) {
    useCache();
    float values[64];
    for (int i = 0; i < 64; i++)
        values[i] = float(i + 1);
    // In the float3 row each element takes four words, so the elements start at words 8, 12, 16
    // and 20. Element 1 begins with the fourth float, value 4, at word 12. Words 11 and 23 are
    // padding and stay unset. A fifth element would start at word 24, inside m, so it must be
    // dropped.
    const WriteRow rows[] = {
        {"a float4 at word 4",
         [](D3D11Shader &s, const float *v) { s.setParameterFloat("colour", v, 4); },
         16,
         1,
         {{3, UNSET}, {4, valueWord(0)}, {7, valueWord(3)}, {8, UNSET}}},
        {"equal four floats twice",
         [](D3D11Shader &s, const float *v) {
             s.setParameterFloat("colour", v, 4);
             // Uploads and clears the dirty bit, so a bit seen after the second call could only
             // come from that call. Equal values leave it at 0, and the total stays at one upload.
             s.flush();
             s.setParameterFloat("colour", v, 4);
         },
         0,
         1,
         {{4, valueWord(0)}}},
        {"a matrix equal to the last compared in the shadow",
         [](D3D11Shader &s, const float *v) {
             s.setParameterFloat("m", v, 16);
             s.flush();
             s.setParameterFloat("m", v, 16);
         },
         0,
         1,
         {{24, valueWord(0)}, {39, valueWord(15)}}},
        {"five float3 elements for an array of four",
         [](D3D11Shader &s, const float *v) { s.setParameterFloatArray("arr", v, 3, 5); },
         16,
         1,
         {{8, valueWord(0)},
          {10, valueWord(2)},
          {11, UNSET},
          {12, valueWord(3)},
          {16, valueWord(6)},
          {20, valueWord(9)},
          {22, valueWord(11)},
          {23, UNSET},
          {24, UNSET}}},
        {"eight floats for a float4 stop at its end",
         [](D3D11Shader &s, const float *v) { s.setParameterFloat("colour", v, 8); },
         16,
         1,
         {{7, valueWord(3)}, {8, UNSET}}},
        {"a whole buffer, then another variable uploads the shadow",
         [](D3D11Shader &s, const float *v) {
             // 160 bytes is the whole buffer, whichever variable is named. This block is uploaded
             // without entering the shadow: after pad is set, the second upload carries pad and
             // otherwise only fill, so word 4 is unset again.
             s.setParameter("colour", v, 160);
             s.setParameterFloat("pad", v, 4);
         },
         16,
         2,
         {{0, valueWord(0)}, {3, valueWord(3)}, {4, UNSET}, {39, UNSET}}},
        {"a short block takes its bytes and the shadow's",
         [](D3D11Shader &s, const float *v) {
             s.setParameterFloat("m", v, 16);
             // Eight bytes fill words 0 and 1 of pad and leave word 2 alone. The matrix still
             // waiting in the shadow goes out in the same single upload.
             s.setParameter("pad", v, 8);
         },
         16,
         1,
         {{0, valueWord(0)}, {1, valueWord(1)}, {2, UNSET}, {24, valueWord(0)}}},
    };
    for (const WriteRow &row : rows) {
        SCOPED_TRACE(row.name);
        D3D11Shader shader;
        shader.loadFragment(WRITES, nullptr);
        ASSERT_NE(shader.getFragmentShader(), nullptr);
        // Cleared after the load, so that the counts cover only the row's action and the flush.
        uploads().clear();
        uploadCount() = 0;
        row.act(shader, values);
        // Has to be read before the flush, which resets it.
        EXPECT_EQ(shader.getDirtyStages(), row.dirty);
        shader.flush();
        EXPECT_EQ(uploadCount(), row.uploads);
        std::vector<unsigned int> words =
            uploads()[boundBuffers(shader, D3D11Shader::FRAGMENT, 1)[0]];
        // 160 bytes: 4 words of pad, 4 of colour, 16 of the padded arr and 16 of m.
        ASSERT_EQ(words.size(), 40u);
        for (const auto &[at, expected] : row.words)
            EXPECT_EQ(words[size_t(at)], expected) << "word " << at;
    }
    // One compile for all rows: the first fills the cache file, which SetUp had removed, and the
    // later shaders are served from it.
    EXPECT_EQ(compileCalls().size(), 1u);
}

// A lookup may name a slot that stores its result, found or not. An unfilled slot reads -2, while
// -1 means a lookup was made and the name was absent.
TEST_F(Parameters, LookupsRememberAbsentNamesAndSlotsKeepIndices) {
    D3D11Shader shader;
    EXPECT_EQ(shader.getParameter(7), -2);
    EXPECT_EQ(shader.findParameter("colour", 7), -1) << "nothing loaded yet";
    shader.loadFragment(WRITES, nullptr);
    // colour exists by now, but slot 7 answers with its stored -1; the lookup without a slot below
    // finds index 1.
    EXPECT_EQ(shader.findParameter("colour", 7), -1) << "the slot keeps what it found";
    EXPECT_EQ(shader.findParameter("colour"), 1) << "a remembered absence gives way to the code";
    EXPECT_EQ(shader.findParameter("m", 8), 3);
    EXPECT_EQ(shader.getParameter(8), 3);
    EXPECT_EQ(shader.findParameter("missing"), -1);
    // Recording starts after the failed lookup above, so the one expected message belongs to the
    // set call.
    LogRecorder log;
    const float value = 1;
    shader.setParameterFloat("missing", &value, 1);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{
                  "Shader::setParameterFloat(): can't find \"missing\" parameter\n"});
    // Forgets names and slots alike: slot 8 reads as unfilled again, not as absent.
    shader.clear();
    EXPECT_EQ(shader.getParameter(8), -2);
    EXPECT_EQ(shader.findParameter("m"), -1);
}

// 65 variables in one buffer: the 65th name is not entered, once reported.
TEST_F(Parameters, ASixtyFifthNameIsNotEnteredAndReportedOnce) {
    // Every variable goes into the sum, because one the code doesn't use would get no parameter
    // and the limit would not be reached.
    std::string declarations, sum = "0";
    for (int i = 0; i < 65; i++) {
        declarations += "float4 p" + std::to_string(i) + "; ";
        sum += " + p" + std::to_string(i);
    }
    const std::string text =
        "\ncbuffer c { " + declarations + "};\nfloat4 main() : SV_TARGET { return " + sum + "; }\n";
    LogRecorder log;
    D3D11Shader shader;
    shader.loadFragment(text.c_str(), nullptr);
    // The second load meets the same limit and must add no second message.
    shader.loadFragment(text.c_str(), nullptr);
    ASSERT_NE(shader.getFragmentShader(), nullptr);
    // Names run from p0, so p63 is the 64th and last to be entered.
    EXPECT_EQ(shader.findParameter("p63"), 63);
    EXPECT_EQ(shader.findParameter("p64"), -1);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"D3D11Shader::create_buffers(): too many parameters\n"});
}

} // namespace
