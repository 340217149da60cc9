// The shader base: preprocessing (against gcc -E -P where C's rules apply), directives, export,
// float-suffix stripping (against glslangValidator), the by-name setters and identifiers.
#include "render/resources/Shader.h"

#include "corelib/String.h"
#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A back end that records what the by-name setters pass on; "known" is its only parameter.
class RecordingShader : public Shader {
public:
    // The life-cycle overrides are empty stubs, since the tests here only need an object that can
    // be constructed.
    int compile() override { return 1; }
    void clear() override {}
    void destroy() override {}
    int findParameter(const char *name, int) override { return findParameter(name); }
    // The -1 is the "not found" answer that makes the by-name setters report. The 7 differs from
    // the other numbers the test passes (1, 5, 6, 4, 2, 16), so a swapped argument shows up in the
    // record.
    int findParameter(const char *name) override { return strcmp(name, "known") ? -1 : 7; }
    int getParameter(int) override { return -1; }
    // Declaring these overrides hides the base's by-name overloads of the same names; the using
    // declarations below bring them back, and without them a call with a string name would not
    // compile.
    void setParameterBool(int index, int value) override { record("bool", index, value); }
    void setParameterInt(int index, const int *value, int size) override {
        // Only the first element is recorded, so the array behind the pointer needs just one valid
        // value, whatever size says.
        record("int", index, value[0], size);
    }
    void setParameterFloat(int index, const float *value, int size) override {
        // The cast makes std::to_string give "6"; a float would be written as "6.000000".
        record("float", index, int(value[0]), size);
    }
    void setParameterFloatArray(int index, const float *value, int size, int count) override {
        record("array", index, int(value[0]), size, count);
    }
    void setParameter(int index, const void *value, int bytes) override {
        // The block is read as an int, so callers must pass memory that holds at least one.
        record("block", index, *static_cast<const int *>(value), bytes);
    }
    using Shader::setParameter;
    using Shader::setParameterBool;
    using Shader::setParameterFloat;
    using Shader::setParameterFloatArray;
    using Shader::setParameterInt;

    // One entry per call, in call order: the kind, then the numbers separated by blanks, for
    // example "array 7 6 4 2" for index 7, first value 6, size 4, count 2.
    std::vector<std::string> calls;

private:
    template <class... Values>
    void record(const char *what, Values... values) {
        // The fold over the comma operator appends the values from left to right, so the text
        // keeps the argument order.
        std::string call = what;
        ((call += " " + std::to_string(values)), ...);
        calls.push_back(call);
    }
};

std::string loaded(const char *name, const char *defines) {
    // The caller owns the returned array and frees it with delete[]. A null result becomes
    // "<null>", because a std::string must not be built from a null pointer and a failure can then
    // be compared like any other text.
    char *text = Shader::load(name, defines);
    std::string ret = text ? text : "<null>";
    delete[] text;
    return ret;
}

// Tokens separated by single blanks: gcc and the engine lay out lines and spaces differently.
std::string tokens(const std::string &text) {
    std::string ret;
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find_first_of(" \t\r\n", i);
        if (end == std::string::npos)
            end = text.size();
        // Two separators in a row give an empty token, which is skipped. For "a \nb" the ends
        // found are 1, 2 and 4 (the text's size), so the empty stretch at index 2 adds nothing and
        // the result is "a b".
        if (end > i)
            ret += (ret.empty() ? "" : " ") + text.substr(i, end - i);
        i = end + 1;
    }
    return ret;
}

std::string stripped(std::string text) {
    // The suffixes are removed in place, which shortens the C string but not the std::string's
    // size. Returning c_str() cuts the copy at the new terminator; returning text itself would
    // keep leftover characters behind it.
    Shader::strip_float_suffixes(text.data());
    return text.c_str();
}

} // namespace

TEST(Shader, IdentifiersRunFromOneCounter) {
    // The three are constructed in the order of their declarators. Comparing with a's number
    // rather than a fixed one keeps the test independent of shaders created by earlier tests.
    RecordingShader a, b, c;
    EXPECT_EQ(b.getID(), a.getID() + 1);
    EXPECT_EQ(c.getID(), a.getID() + 2);
}

TEST(Shader, BaseStagesLoadNothing) {
    RecordingShader shader;
    using Loader = int (Shader::*)(const char *, const char *);
    // RecordingShader overrides none of these six loaders, so each call through the pointer runs
    // the base's version.
    for (Loader loader : {&Shader::loadVertex, &Shader::loadControl, &Shader::loadEvaluate,
                          &Shader::loadGeometry, &Shader::loadFragment, &Shader::loadCompute})
        EXPECT_EQ((shader.*loader)("x.shader", nullptr), 0);
}

TEST(Shader, PreprocessingMatchesGccWhereCRulesApply) {
    struct Case {
        const char *source;
        const char *defines;
        // The same definitions in two notations: the engine takes one comma-separated string
        // ("X=1,Y"), gcc takes separate options ("-DX=1 -DY").
        const char *gcc_defines;
    } cases[] = {
        {"#define SCALE 2.0\nfloat f = SCALE * x; // comment\n/* block\n */ int y;\n", nullptr,
         ""},
        {"#ifdef FAST\nfast();\n#else\nslow();\n#endif\n#ifndef FAST\nnone();\n#endif\n", "FAST",
         "-DFAST"},
        {"#define MUL(a, b) ((a) * (b))\nv = MUL(x + 1, y);\n#undef MUL\nMUL;\n", nullptr, ""},
        {"#if LEVEL > 2\nhigh\n#else\nlow\n#endif\n#if LEVEL == 2\ntwo\n#endif\n", "LEVEL=2",
         "-DLEVEL=2"},
        {"#define A B\n#define B 42\nint v = A;\nconst char *s = \"A\";\n", "X=1,Y",
         "-DX=1 -DY"},
        {"#define CAT(a, b) a ## b\n#define STR(a) #a\nCAT(tex, 2D) STR(name);\n", nullptr, ""},
    };
    int number = 0;
    for (const Case &c : cases) {
        std::string path = tempPath("pre" + std::to_string(number++) + ".shader");
        writeBytes(path, std::vector<unsigned char>(c.source, c.source + strlen(c.source)));
        std::vector<std::string> gcc_args = {"gcc", "-E", "-P", "-x", "c"};
        // Extraction splits at blanks, so an empty string adds no argument at all.
        std::istringstream defines(c.gcc_defines);
        for (std::string define; defines >> define;)
            gcc_args.push_back(define);
        gcc_args.push_back(path);
        ProcessResult gcc = runProgram(gcc_args, {.errors_too = true});
        ASSERT_EQ(gcc.status, 0) << gcc.output;
        // A recorder per case keeps the errors of one source from being counted against the next.
        LogRecorder log;
        EXPECT_EQ(tokens(loaded(path.c_str(), c.defines)), tokens(gcc.output)) << c.source;
        EXPECT_EQ(log.errors, "");
        std::remove(path.c_str());
    }
}

TEST(Shader, LoadCutsLeadingBlanks) {
    // This compares the raw text, not tokens(), which would hide the layout: the leading blanks
    // and the whole #define line must leave nothing behind.
    EXPECT_EQ(loaded(" \t\r\n\n#define X 1\nX\n", nullptr), "1\n");
}

TEST(Shader, InlineSourceIsNamedMemoryAndNeverOpened) {
    // A line break in the name is what marks it as source text instead of a path.
    EXPECT_STREQ(Shader::get_file_name("a\nb"), "memory");
    EXPECT_STREQ(Shader::get_file_name("shaders/a.shader"), "shaders/a.shader");
    LogRecorder log;
    // The text is not a file of any name; an unbalanced brace makes the preprocessor report.
    EXPECT_EQ(loaded("void main() {\n", nullptr), "<null>");
    EXPECT_TRUE(log.has("can't load \"memory\" file")) << log.errors;
}

TEST(Shader, LoadOfAMissingFileFails) {
    LogRecorder log;
    EXPECT_EQ(loaded("no/such.shader", nullptr), "<null>");
    EXPECT_EQ(log.errors, "Shader::load(): can't open \"no/such.shader\" file\n");
    log.clear();
    // On Linux a directory can be opened for reading and fails only when read, so it needs its own
    // check beside the missing file.
    EXPECT_EQ(loaded("/tmp", nullptr), "<null>");
    EXPECT_EQ(log.errors, "Shader::load(): can't open \"/tmp\" file\n");
}

TEST(Shader, GetParameterReadsAndRemovesDirectives) {
    struct Case {
        const char *text;
        int found;
        const char *value;
        const char *rest;
        const char *error;
    } cases[] = {
        {"export out.shader\nbody", 1, "out.shader", "\nbody", ""},
        {"a;\n\texport \t out.txt rest", 1, "out.txt", "a;\n\t rest", ""},
        {"myexport out.shader\n", 0, "", "myexport out.shader\n", ""},
        {"export\nout.shader\n", 0, "", "export\nout.shader\n", ""},
        {"body\nexport   \nmore", 0, "", "body\nexport   \nmore",
         "Shader::get_parameter(): can't read \"export\" parameter\n"},
        {"myexport x\nexport y", 1, "y", "myexport x\n", ""},
    };
    // A directive needs a blank right after its name and no word character before it. With
    // "export\n" it is not a directive, so there is no error; "export   \n" is one without a
    // value, so it is reported and the text stays as it was. On success the name, the blanks and
    // the value go, while the tab before and " rest" after remain.
    for (const Case &c : cases) {
        std::string text = c.text;
        // The old content shows that a found value replaces the string instead of being added to
        // it.
        String value("stale");
        LogRecorder log;
        EXPECT_EQ(Shader::get_parameter("export", text.data(), value), c.found) << c.text;
        if (c.found) {
            EXPECT_STREQ(value.get(), c.value) << c.text;
        }
        EXPECT_STREQ(text.c_str(), c.rest) << c.text;
        EXPECT_EQ(log.errors, c.error) << c.text;
    }
}

TEST(Shader, SaveWritesBelowTheCachePathOnly) {
    std::string folder = tempPath("export/");
    std::filesystem::create_directories(folder + "sub");
    // The folder's own slash is added when missing.
    Shader::setCachePath(folder.substr(0, folder.size() - 1).c_str());
    EXPECT_EQ(Shader::getCachePath(), folder);
    {
        LogRecorder log;
        // The folder "sub" was created above; save() does not create folders itself, as the
        // "missing/" case at the end shows.
        EXPECT_EQ(Shader::save("sub/out.shader", "text\n"), 1);
        EXPECT_EQ(log.messages, "Saving \"" + folder + "sub/out.shader\"\n");
        std::vector<unsigned char> bytes = readBytes(folder + "sub/out.shader");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "text\n");
    }
    // Absolute names, empty names and names with ".." are refused, also with backslashes and even
    // when the path would end up inside the folder again, as "sub\..\out.shader" would.
    for (const char *name : {"/tmp/out.shader", "../out.shader", "sub/../../out.shader",
                             "sub\\..\\out.shader", ""}) {
        LogRecorder log;
        EXPECT_EQ(Shader::save(name, "text"), 0) << name;
        EXPECT_EQ(log.errors, "Shader::save(): bad \"" + std::string(name) + "\" file name\n");
    }
    LogRecorder log;
    EXPECT_EQ(Shader::save("missing/out.shader", "text"), 0);
    EXPECT_TRUE(log.has("Shader::save(): can't open")) << log.errors;
    // The cache path is static and would outlive this test, so it is reset before the folder it
    // names is removed.
    Shader::setCachePath(nullptr);
    std::filesystem::remove_all(folder);
}

TEST(Shader, FloatSuffixesAreStripped) {
    struct Case {
        const char *text;
        const char *result;
    } cases[] = {
        {"1.5f 2e3F 1.f 3", "1.5 2e3 1.f 3"},
        {"0.25e-2f 7E+1F 1.5e3f 2.0F", "0.25e-2 7E+1 1.5e3 2.0"},
        {"2ef 2e-f 1.5ef x1f vec4 0x1f", "2ef 2e-f 1.5ef x1f vec4 0x1f"},
        {"texture2D(s, v * 4.0f)", "texture2D(s, v * 4.0)"},
        {"", ""},
    };
    // The suffix goes only after a digit of a decimal number with a point or a complete exponent.
    // "1.f" keeps it because a point precedes it, "2ef" and "2e-f" because the exponent has no
    // digits, and "x1f" and "0x1f" because they are an identifier and a hexadecimal number.
    for (const Case &c : cases)
        EXPECT_EQ(stripped(c.text), c.result) << c.text;
}

TEST(Shader, StrippedSourcesPassGlslangAsGlsl110) {
    const char *source = "#version 110\n"
                         "void main() {\n"
                         "    float a = 1.5f;\n"
                         "    float b = 2e3F;\n"
                         "    gl_FragColor = vec4(a, b, 0.5, 3);\n"
                         "}\n";
    // glslangValidator picks the shader stage from the file extension, so the name must end in
    // .frag.
    std::string path = tempPath("suffix.frag");
    writeBytes(path, std::vector<unsigned char>(source, source + strlen(source)));
    ProcessResult before = runProgram({"glslangValidator", path}, {.errors_too = true});
    // The unstripped source has to fail for the suffix first; otherwise the success afterwards
    // would prove nothing.
    EXPECT_NE(before.status, 0);
    EXPECT_NE(before.output.find("floating-point suffix"), std::string::npos) << before.output;
    std::string text = stripped(source);
    writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    ProcessResult after = runProgram({"glslangValidator", path}, {.errors_too = true});
    EXPECT_EQ(after.status, 0) << after.output;
    std::remove(path.c_str());
}

TEST(Shader, ByNameSettersFindTheIndexOrReport) {
    RecordingShader shader;
    // The recorder reads just the first element, so one-element arrays are enough even for calls
    // that announce 4 by 2 floats or 16 bytes.
    auto setAll = [&shader](const char *name) {
        int ints[] = {5};
        float floats[] = {6.0f};
        shader.setParameterBool(name, 1);
        shader.setParameterInt(name, ints, 1);
        shader.setParameterFloat(name, floats, 1);
        shader.setParameterFloatArray(name, floats, 4, 2);
        shader.setParameter(name, ints, 16);
    };
    {
        LogRecorder log;
        setAll("known");
        EXPECT_EQ(log.errors, "");
    }
    EXPECT_EQ(shader.calls, (std::vector<std::string>{"bool 7 1", "int 7 5 1", "float 7 6 1",
                                                      "array 7 6 4 2", "block 7 5 16"}));
    shader.calls.clear();
    LogRecorder log;
    setAll("other");
    EXPECT_TRUE(shader.calls.empty());
    // Each message names its own setter, and the empty call list shows that an unknown name stops
    // before the back end is reached.
    EXPECT_EQ(log.errors, "Shader::setParameterBool(): can't find \"other\" parameter\n"
                          "Shader::setParameterInt(): can't find \"other\" parameter\n"
                          "Shader::setParameterFloat(): can't find \"other\" parameter\n"
                          "Shader::setParameterFloatArray(): can't find \"other\" parameter\n"
                          "Shader::setParameter(): can't find \"other\" parameter\n");
}
