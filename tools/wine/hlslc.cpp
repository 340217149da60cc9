/* hlslc: checks the engine's authored Direct3D texts with the platform's own HLSL compilers,
 * the Direct3D counterpart of checking GLSL with a reference compiler. It runs inside Wine
 * (tools/wine/hlslc, through the launcher) and binds d3dcompiler_42.dll and d3dx9_42.dll.
 *
 *   hlslc.so FILE|FOLDER...   each file (each file below a folder, in name order) is compiled
 *                             per stage as the back ends load it: the engine's preprocessor with
 *                             the stage's define, its "profile" directive or the stage's default
 *                             profile. Texts below a "d3d9" folder go to D3DXCompileShader
 *                             (vertex and fragment, "vs_3_0"/"ps_3_0"), the others to
 *                             D3DCompile (six stages, feature level 11.0). A stage whose text is
 *                             empty is skipped. Any text from a compiler fails the run, on a
 *                             success code too (the shader model 2/3 compiler reports features
 *                             it can't build that way), and so does a shader model 2/3 text that
 *                             samples a texture: that compiler drops the sample.
 *   hlslc.so --d3d9 FILE|FOLDER...
 *                             the same, every text as the Direct3D 9 back end loads it: the
 *                             stage's define after "DIRECT3D9" and the shader model 2/3
 *                             compiler, wherever the file is.
 *   hlslc.so --features       compiles one small program per feature of the platform's HLSL
 *                             subset and prints "feature | profile | verdict" lines: "yes", or
 *                             "no: " and the compiler's first line ("no (success code): " when
 *                             it claimed success). The run fails only when a compiler is missing.
 *
 * Exit status: 0 when everything compiled, 1 after an error, 2 for a missing compiler.
 */

#include "corelib/String.h"
#include "platform/Win32Bridge.h"
#include "render/resources/Shader.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <d3dcompiler.h>
#include <d3dx9shader.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Flags for every D3DCompile call, shared by the authored texts and the feature table, so both
// modes judge a program under the same settings. The Direct3D 9 compiler has its own set of flags,
// hence the second constant.
constexpr UINT D3D11_FLAGS = 0x4810;
constexpr DWORD D3D9_FLAGS = 0x5000;

// The two entry points that compile() chooses between. They are null until bindCompilers() fills
// them, and compile() calls them without a test.
struct Compilers {
    decltype(&::D3DCompile) compile11 = nullptr;
    decltype(&::D3DXCompileShader) compile9 = nullptr;
};

Compilers compilers;

// Returns 1 only when both compilers are bound. Even a run whose texts all go to one of them needs
// the other, since the profile that decides is known only after a text has been loaded.
int bindCompilers() {
    Win32Bridge::Module d3d11 = Win32Bridge::load("d3dcompiler_42.dll");
    Win32Bridge::Module d3d9 = Win32Bridge::load("d3dx9_42.dll");
    if (d3d11)
        compilers.compile11 =
            reinterpret_cast<decltype(&::D3DCompile)>(Win32Bridge::find(d3d11, "D3DCompile"));
    if (d3d9)
        compilers.compile9 = reinterpret_cast<decltype(&::D3DXCompileShader)>(
            Win32Bridge::find(d3d9, "D3DXCompileShader"));
    if (compilers.compile11 == nullptr || compilers.compile9 == nullptr) {
        fprintf(stderr, "hlslc: can't bind D3DCompile and D3DXCompileShader\n");
        return 0;
    }
    return 1;
}

// True for the six-character profiles of shader model 3 and below: "ps_3_0" has '3' at index 3 and
// passes, "vs_4_0" has '4' and doesn't. The length test comes first, which keeps the index in
// range and sends long names such as "vs_4_0_level_9_3" to D3DCompile.
bool isShaderModel3(const std::string &profile) {
    return profile.size() == 6 && profile[3] <= '3';
}

// Copies up to the first NUL, or size bytes if there is none, so the result stays valid after the
// compiler's buffer is released.
std::string bufferText(const void *data, size_t size) {
    const char *text = static_cast<const char *>(data);
    return std::string(text, strnlen(text, size));
}

// The two fields are independent: a compiler can answer success and still leave messages.
// checkStage() treats that as an error, while printFeatures() gives it a verdict of its own.
struct Result {
    bool compiled;    // the compiler answered success
    std::string text; // its messages, warnings included
};

// The profile alone picks the compiler, not the folder the text came from. A text below "d3d9"
// whose "profile" directive names "ps_4_0" therefore goes to D3DCompile. The bytecode is thrown
// away; only its existence counts.
Result compile(const std::string &text, const std::string &profile) {
    Result result = {false, ""};
    if (isShaderModel3(profile)) {
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        // No macros and no include handler are passed, so the text must arrive with its includes
        // and stage defines already resolved. The last null declines the constant table.
        HRESULT status =
            compilers.compile9(text.data(), UINT(text.size()), nullptr, nullptr, "main",
                               profile.c_str(), D3D9_FLAGS, &code, &errors, nullptr);
        result.compiled = SUCCEEDED(status) && code != nullptr;
        // The messages are copied before the buffer that owns them is released below.
        if (errors)
            result.text = bufferText(errors->GetBufferPointer(), errors->GetBufferSize());
        if (code)
            code->Release();
        if (errors)
            errors->Release();
        return result;
    }
    ID3DBlob *code = nullptr, *errors = nullptr;
    // The text no longer corresponds line by line to one file on disk, so a fixed "memory" serves
    // as the source name in the compiler's messages. checkStage() prints the real file name in
    // front of them.
    HRESULT status = compilers.compile11(text.data(), text.size(), "memory", nullptr, nullptr,
                                         "main", profile.c_str(), D3D11_FLAGS, 0, &code, &errors);
    result.compiled = SUCCEEDED(status) && code != nullptr;
    if (errors)
        result.text = bufferText(errors->GetBufferPointer(), errors->GetBufferSize());
    if (code)
        code->Release();
    if (errors)
        errors->Release();
    return result;
}

/* Authored texts.
 */

struct Stage {
    // Passed to Shader::load to select this stage's part of the text, and printed in the report to
    // name the stage.
    const char *define;
    // Used when the text has no "profile" directive of its own.
    const char *profile11;
    const char *profile9; // null: the stage has no shader model 2/3 form
};

// Every file is tried against these rows in this order, which is also the order of its lines in
// the report. Only VERTEX and FRAGMENT have a Direct3D 9 profile, so a Direct3D 9 text is checked
// for at most two stages.
const Stage STAGES[] = {
    {"VERTEX", "vs_5_0", "vs_3_0"},   {"CONTROL", "hs_5_0", nullptr},
    {"EVALUATE", "ds_5_0", nullptr},  {"GEOMETRY", "gs_5_0", nullptr},
    {"FRAGMENT", "ps_5_0", "ps_3_0"}, {"COMPUTE", "cs_5_0", nullptr},
};

// A plain substring search, so the short names cover the longer ones: ".Sample" also finds
// ".SampleLevel", and "tex2D" also finds "tex2Dlod". A match inside a comment or another
// identifier counts too.
bool samplesTexture(const std::string &text) {
    for (const char *call : {".Sample", "tex1D", "tex2D", "tex3D", "texCUBE"}) {
        if (text.find(call) != std::string::npos)
            return true;
    }
    return false;
}

// 0 when the stage compiled or had no text.
int checkStage(const std::string &file, const Stage &stage, bool d3d9, bool d3d9_defines) {
    // Four of the six stages end here for a Direct3D 9 text. They count as passed and print
    // nothing.
    const char *own = d3d9 ? stage.profile9 : stage.profile11;
    if (own == nullptr)
        return 0;
    // With --d3d9 the vertex stage loads with "DIRECT3D9,VERTEX", otherwise with "VERTEX". A text
    // that is taken for Direct3D 9 only because of its folder gets the stage's define alone.
    const std::string defines = std::string(d3d9_defines ? "DIRECT3D9," : "") + stage.define;
    // The returned array belongs to this function and is freed with delete[] once it has been
    // copied. A null result fails the stage without a line of its own in the report.
    char *loaded = Shader::load(file.c_str(), defines.c_str());
    if (loaded == nullptr)
        return 1;
    String profile;
    // A directive in the text wins over the stage's default. Through compile() it can also change
    // which of the two compilers is used.
    if (!Shader::get_parameter("profile", loaded, profile))
        profile = own;
    String exported;
    Shader::get_parameter("export", loaded, exported);
    // The copy is taken after both parameter lookups, so it holds the buffer as they leave it. The
    // empty test below and the compiler both work on this copy; moving it up could change what
    // they see.
    std::string text = loaded;
    delete[] loaded;
    // One file may serve only some of the stages. For the others nothing is left after
    // preprocessing, and that is no error.
    if (text.empty())
        return 0;
    Result result = compile(text, profile.get());
    // An empty string means the stage passed. The reasons are tried in order: the compiler's own
    // messages, then a failure that came without any, then a sampled texture, so the compiler's
    // words are never replaced by the two texts written here.
    std::string why = result.text;
    if (why.empty() && !result.compiled)
        why = "the compiler failed without a message\n";
    // Looks at the profile finally chosen, not at the d3d9 flag, because the dropped sample
    // belongs to the compiler. The compiler reports nothing in this case, so without the search
    // such a text would count as correct.
    if (why.empty() && isShaderModel3(profile.get()) && samplesTexture(text))
        why = "samples a texture, which the shader model 2/3 compiler drops\n";
    if (why.empty()) {
        printf("ok %s %s %s\n", file.c_str(), stage.define, profile.get());
        return 0;
    }
    // No newline is added after the reason: the two texts set above end with their own.
    printf("error %s %s %s\n%s", file.c_str(), stage.define, profile.get(), why.c_str());
    return 1;
}

// Empty after the error for a path that is neither file nor folder.
std::vector<std::string> listFiles(const std::string &path) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    // Passed to the queries below so that a path that can't be examined gives false instead of an
    // exception. Its value is not looked at.
    std::error_code error;
    // A file named directly is taken whatever its extension, as is every regular file found below
    // a folder.
    if (fs::is_regular_file(path, error))
        return {path};
    if (!fs::is_directory(path, error)) {
        printf("error %s\nno such file or folder\n", path.c_str());
        return {};
    }
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(path, error)) {
        if (entry.is_regular_file(error))
            files.push_back(entry.path().string());
    }
    // Directory iteration has no defined order; sorting makes the report the same from run to run.
    // Only the files of one argument are sorted, and the arguments keep the order of the command
    // line.
    std::sort(files.begin(), files.end());
    return files;
}

int checkFiles(int argc, char **argv) {
    int failed = 0, count = 0;
    // The option is recognised only as the first argument. In any later place it is treated as a
    // path.
    const bool d3d9_defines = argc > 1 && strcmp(argv[1], "--d3d9") == 0;
    for (int i = d3d9_defines ? 2 : 1; i < argc; i++) {
        std::vector<std::string> files = listFiles(argv[i]);
        // An empty list has two meanings. For a path that doesn't exist it is an error, which
        // listFiles() has already printed; for a folder without files it is not, and the directory
        // test keeps the status at 0.
        failed |= files.empty() && !std::filesystem::is_directory(argv[i]);
        for (const std::string &file : files) {
            // The second test covers a relative path that starts with the folder:
            // "fx/d3d9/sky.hlsl" passes the first, "d3d9/sky.hlsl" the second, and
            // "old_d3d9/sky.hlsl" neither. Only the path as listed is searched, so a "d3d9" folder
            // above the working directory doesn't count when the argument is relative.
            bool d3d9 = d3d9_defines || file.find("/d3d9/") != std::string::npos ||
                        file.rfind("d3d9/", 0) == 0;
            // checkStage() runs for every stage even after an error, so one run reports all the
            // broken stages of a file.
            for (const Stage &stage : STAGES)
                failed |= checkStage(file, stage, d3d9, d3d9_defines);
            // Counts files, not stages: a file that gave six report lines adds one, and so does a
            // file that gave none.
            count++;
        }
    }
    printf("hlslc: %d files, %s\n", count, failed ? "errors" : "no errors");
    return failed;
}

/* The feature table: one program per feature of the subset.
 */

struct Feature {
    // The name is only a label for the printed table. The text is a whole HLSL program whose entry
    // point is "main", as compile() expects.
    std::string name;
    std::string profile;
    std::string text;
};

// The signature shared by all programs made with pixel(). It is the reason their bodies can use p
// and uv undeclared and have to return something that converts to float4.
const char PIXEL_HEAD[] = "float4 main(float4 p : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET";

// Puts the declarations at global scope, in front of main, and the body inside it. For "discard"
// the declarations are empty, so the program is a blank line, the head and "{ if (p.x > 4)
// discard; return p; }".
Feature pixel(const std::string &name, const std::string &declarations, const std::string &body) {
    return {name, "ps_5_0", declarations + "\n" + PIXEL_HEAD + " { " + body + " }\n"};
}

// Unlike pixel(), takes the complete program, because the inputs of main differ from one vertex
// feature to the next.
Feature vertex(const std::string &name, const std::string &text) {
    return {name, "vs_5_0", text};
}

// These programs go to the compiler as they stand, without the engine's preprocessor, so each must
// be plain HLSL. Their order here is the order of the printed table.
std::vector<Feature> features() {
    // The declarations behind most of the Texture2D entries; their bodies rely on the names t and
    // s.
    const std::string texture = "Texture2D t; SamplerState s;";
    // Each program is kept as small as its feature allows, so that a "no" points to that feature
    // and not to something else in the text. The profile also routes the entry: the SM2 and SM3
    // programs reach D3DXCompileShader through it, all the others D3DCompile.
    std::vector<Feature> list = {
        vertex("cbuffer + mul(float4x4, v)",
               "cbuffer c { float4x4 m; };\n"
               "float4 main(float4 p : POSITION) : SV_POSITION { return mul(m, p); }\n"),
        pixel("Texture2D.Sample", texture, "return t.Sample(s, uv);"),
        pixel("Texture2D.SampleLevel", texture, "return t.SampleLevel(s, uv, 0);"),
        pixel("Texture2D.SampleBias", texture, "return t.SampleBias(s, uv, 1);"),
        pixel("Texture2D.SampleGrad", texture, "return t.SampleGrad(s, uv, uv, uv);"),
        pixel("Texture2D.Sample with offset", texture, "return t.Sample(s, uv, int2(1, 1));"),
        pixel("Texture2D.GetDimensions", texture,
              "uint w, h; t.GetDimensions(w, h); return float4(w, h, 0, 1);"),
        pixel("Texture2D.Load", "Texture2D t;", "return t.Load(int3(p.xy, 0));"),
        pixel("Texture2D.Gather", texture, "return t.Gather(s, uv);"),
        pixel("TextureCube.Sample", "TextureCube t; SamplerState s;", "return t.Sample(s, p.xyz);"),
        pixel("Texture2DArray.Sample", "Texture2DArray t; SamplerState s;",
              "return t.Sample(s, p.xyz);"),
        pixel("Texture3D.Sample", "Texture3D t; SamplerState s;", "return t.Sample(s, p.xyz);"),
        pixel("SamplerComparisonState.SampleCmp", "Texture2D t; SamplerComparisonState s;",
              "return t.SampleCmp(s, uv, 0.5);"),
        pixel("Texture2DMS.Load", "Texture2DMS<float4, 4> t;", "return t.Load(int2(p.xy), 0);"),
        pixel("for loop, constant bound", "",
              "float4 r = 0; for (int i = 0; i < 4; i++) r += p; return r;"),
        pixel("nested loops", "",
              "float4 r = 0; for (int i = 0; i < 2; i++) for (int j = 0; j < 2; j++) r += p; "
              "return r;"),
        pixel("do-while", "",
              "float4 r = 0; int i = 0; do { r += p; i++; } while (i < 3); return r;"),
        pixel("[unroll] for", "",
              "float4 r = 0; [unroll] for (int i = 0; i < 4; i++) r += p; return r;"),
        pixel("while + break", "",
              "float4 r = 0; while (true) { r += p; if (r.x > 4) break; } return r;"),
        pixel("continue", "",
              "float4 r = 0; for (int i = 0; i < 4; i++) { if (i == 2) continue; r += p; } "
              "return r;"),
        pixel("if / else", "", "if (p.x > 4) return p; else return -p;"),
        pixel("cbuffer array, runtime index", "cbuffer c { float4 a[4]; int n; };", "return a[n];"),
        pixel("static const array, const index",
              "static const float4 a[2] = {1, 2, 3, 4, 5, 6, 7, 8};", "return a[1] * p;"),
        pixel("user function", "float4 f(float4 v) { return v * 2; }", "return f(p);"),
        pixel("ternary ?:", "", "return p.x > 4 ? p : -p;"),
        pixel("discard", "", "if (p.x > 4) discard; return p;"),
        pixel("clip()", "", "clip(p.x - 4); return p;"),
        pixel("intrinsics of the subset", "",
              "float4 n = normalize(p); float3 c = cross(n.xyz, p.xyz); "
              "return saturate(abs(min(max(clamp(lerp(n, p, 0.5), 0, 1), n), p))) * "
              "pow(length(p), 2) * dot(p, n) * floor(p) * round(p) * ldexp(p, 1) + c.xyzz;"),
        vertex("SV_VertexID", "float4 main(uint v : SV_VertexID) : SV_POSITION "
                              "{ return float4(v, 0, 0, 1); }\n"),
        vertex("SV_InstanceID", "float4 main(uint i : SV_InstanceID) : SV_POSITION "
                                "{ return float4(i, 0, 0, 1); }\n"),
        {"SV_IsFrontFace", "ps_5_0",
         "float4 main(bool f : SV_IsFrontFace) : SV_TARGET { if (f) return 1; return 0; }\n"},
        {"SV_Depth", "ps_5_0",
         "float4 main(float4 p : SV_POSITION, out float d : SV_Depth) : SV_TARGET "
         "{ d = 0.5; return p; }\n"},
        {"four SV_Target outputs", "ps_5_0",
         "void main(float4 p : SV_POSITION, out float4 a : SV_Target0, out float4 b : SV_Target1, "
         "out float4 c : SV_Target2, out float4 d : SV_Target3) { a = p; b = p; c = p; d = p; }\n"},
        {"nointerpolation", "ps_5_0",
         "float4 main(nointerpolation float4 c : COLOR0) : SV_TARGET { return c; }\n"},
        pixel("packoffset", "cbuffer c { float4 a : packoffset(c1); };", "return a;"),
        pixel("min16float", "", "min16float4 h = p; return h;"),
        {"vs_4_0 profile", "vs_4_0",
         "float4 main(float4 p : POSITION) : SV_POSITION { return p; }\n"},
        {"ps_4_1 profile", "ps_4_1", "float4 main() : SV_TARGET { return 1; }\n"},
        {"vs_4_0_level_9_3 profile", "vs_4_0_level_9_3",
         "float4 main(float4 p : POSITION) : SV_POSITION { return p; }\n"},
        {"ps_4_0_level_9_1 profile", "ps_4_0_level_9_1",
         "float4 main() : SV_TARGET { return 1; }\n"},
        {"empty compute program", "cs_5_0", "[numthreads(1, 1, 1)] void main() { }\n"},
        {"compute with RWByteAddressBuffer", "cs_5_0",
         "RWByteAddressBuffer b; [numthreads(1, 1, 1)] void main() { b.Store(0, 1); }\n"},
        {"geometry program", "gs_4_0",
         "struct V { float4 p : SV_POSITION; };\n[maxvertexcount(1)] void main(point V i[1], "
         "inout PointStream<V> o) { o.Append(i[0]); }\n"},
        {"hull program", "hs_5_0",
         "struct P { float e[3] : SV_TessFactor; float i : SV_InsideTessFactor; };\n"
         "P c(InputPatch<float4, 3> q) { P r; r.e[0] = r.e[1] = r.e[2] = r.i = 1; return r; }\n"
         "[domain(\"tri\")] [partitioning(\"integer\")] [outputtopology(\"triangle_cw\")] "
         "[outputcontrolpoints(3)] [patchconstantfunc(\"c\")]\n"
         "float4 main(InputPatch<float4, 3> q, uint i : SV_OutputControlPointID) : POSITION "
         "{ return q[i]; }\n"},
        {"SM3: float4x4 + mul", "vs_3_0",
         "float4x4 m;\nfloat4 main(float4 p : POSITION) : POSITION { return mul(m, p); }\n"},
        {"SM3: sampler2D + tex2D", "ps_3_0",
         "sampler2D s;\nfloat4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv); }\n"},
        {"SM3: dot", "ps_3_0", "float4 main(float4 c : COLOR0) : COLOR { return dot(c, c); }\n"},
        {"SM3: if / else", "ps_3_0",
         "float4 main(float4 c : COLOR0) : COLOR { if (c.x > 0.5) return c; return -c; }\n"},
        {"SM3: four COLOR outputs", "ps_3_0",
         "void main(float4 c : COLOR0, out float4 a : COLOR0, out float4 b : COLOR1, "
         "out float4 d : COLOR2, out float4 e : COLOR3) { a = c; b = c; d = c; e = c; }\n"},
        {"SM3: SV_POSITION out", "vs_3_0",
         "float4x4 m;\nfloat4 main(float4 p : POSITION) : SV_POSITION { return mul(m, p); }\n"},
        {"SM3: SV_POSITION in, SV_TARGET out", "ps_3_0",
         "float4 main(float4 p : SV_POSITION) : SV_TARGET { return p * 0.5; }\n"},
        {"SM2: vs_2_0", "vs_2_0",
         "float4x4 m;\nfloat4 main(float4 p : POSITION) : POSITION { return mul(m, p); }\n"},
    };
    // Intrinsics outside the subset, each alone.
    const char *missing[] = {"sqrt",  "rsqrt", "rcp", "exp", "exp2",  "log",
                             "log2",  "sin",   "cos", "tan", "frac",  "ceil",
                             "trunc", "sign",  "ddx", "ddy", "fwidth"};
    // These take one argument, so one pattern serves them all: "sqrt" becomes the body "return
    // sqrt(p);". A function with another number of arguments would fail for its call, not for lack
    // of support, and belongs in the loop below or in the table.
    for (const char *name : missing)
        list.push_back(
            pixel(std::string("intrinsic ") + name, "", std::string("return ") + name + "(p);"));
    // The two-argument functions, called with p twice. "distance" gives a single number, which
    // HLSL spreads over the four components of the returned float4.
    for (const char *name : {"atan2", "fmod", "step", "distance", "reflect"})
        list.push_back(
            pixel(std::string("intrinsic ") + name, "", std::string("return ") + name + "(p, p);"));
    return list;
}

// Keeps a verdict on one row of the table. Without a newline find() gives npos and substr()
// returns the whole text; an empty text stays empty.
std::string firstLine(const std::string &text) {
    return text.substr(0, text.find('\n'));
}

// Reports what the compilers say and nothing more. The texture search of checkStage() isn't
// applied, so the verdict for "SM3: sampler2D + tex2D" rests on the compiler's answer alone.
int printFeatures() {
    for (const Feature &feature : features()) {
        Result result = compile(feature.text, feature.profile);
        std::string verdict = "yes";
        // Failure is tested first, so the "success code" form appears only when bytecode was
        // produced along with a message. A failure without a message prints "no: " with nothing
        // after it.
        if (!result.compiled)
            verdict = "no: " + firstLine(result.text);
        else if (!result.text.empty())
            verdict = "no (success code): " + firstLine(result.text);
        printf("%s | %s | %s\n", feature.name.c_str(), feature.profile.c_str(), verdict.c_str());
    }
    return 0;
}

} // namespace

// Exported unmangled from the shared object, so that it can be looked up by this name.
extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    // Comes before the arguments are looked at, because both modes end in compile(), which needs
    // the bound functions.
    if (!bindCompilers())
        return 2;
    // Only a lone "--features" selects the table. With anything after it, the word goes to
    // checkFiles() and is treated as a path.
    if (argc == 2 && strcmp(argv[1], "--features") == 0)
        return printFeatures();
    return checkFiles(argc, argv);
}
