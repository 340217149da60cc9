// The preprocessor against gcc where the rules are C's, against tables where they are the
// engine's own, and the tokenizer readers.

#include "corelib/Log.h"
#include "corelib/Parser.h"
#include "tests/support/FileContents.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Null output becomes "<null>" so that failures read well in expectations.
std::string preprocess(Parser &parser, const char *text, const char *name = "test") {
    char *result = parser.preprocessor(text, name);
    std::string output = result ? result : "<null>";
    delete[] result;
    return output;
}

// gcc -E -P of a text.
std::string gccPreprocess(const std::string &text) {
    ProcessResult gcc = runProgram({"gcc", "-E", "-P", "-x", "c", "-"}, {.input = text});
    EXPECT_EQ(gcc.status, 0) << gcc.output;
    return gcc.output;
}

// The engine keeps the newlines of directives and dropped text, and gcc spaces tokens apart
// where ours stay joined: only the bytes that are not blanks must agree.
std::string withoutBlanks(const std::string &text) {
    std::string result;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            result += c;
    }
    return result;
}

// C's tokens of a text, one per line: names and numbers, whole string and character literals
// (the blanks inside them included) and punctuators, longest first. Blanks between tokens
// count only where they separate two tokens, so a text whose spacing makes other tokens (a
// stringized argument, "- -" against "--") compares unequal.
std::string tokens(const std::string &text) {
    static const char *const punctuators[] = {"...", "<<=", ">>=", "->", "++", "--", "<<", ">>",
                                              "<=",  ">=",  "==",  "!=", "&&", "||", "*=", "/=",
                                              "%=",  "+=",  "-=",  "&=", "^=", "|=", "##"};
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        size_t start = i;
        if (isspace(c)) {
            i++;
            continue;
        }
        if (isalnum(c) || c == '_') {
            bool number = isdigit(c);
            while (i < text.size() &&
                   (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                    (number && text[i] == '.')))
                i++;
        } else if (c == '"' || c == '\'') {
            for (i++; i < text.size() && text[i] != char(c); i++) {
                if (text[i] == '\\')
                    i++;
            }
            i++;
        } else {
            i++;
            for (const char *p : punctuators) {
                if (text.compare(start, strlen(p), p) == 0) {
                    i = start + strlen(p);
                    break;
                }
            }
        }
        result += text.substr(start, i - start) + "\n";
    }
    return result;
}

// An empty message means that nothing at all was reported.
void expectReported(const LogRecorder &reports, const char *message) {
    if (*message == '\0') {
        EXPECT_EQ(reports.errors + reports.warnings, "");
        return;
    }
    EXPECT_NE((reports.errors + reports.warnings).find(message), std::string::npos)
        << reports.errors << reports.warnings;
}

/******************************************************************************\
*
* Preprocessor: where the rules are C's
*
\******************************************************************************/

const char *const cCases[] = {
    "#define N 10\nint a[N];\n",
    "#define ADD(a, b) ((a) + (b))\nx = ADD(1, ADD(2, 3));\n",
    "#define A 1\n#define B A + A\ny = B;\n",
    "#define S(a) #a\ns = S(p q);\nt = S(\"q\");\n",
    "#define F(a, b) a ## b\nF(x, y);\n",
    "#define A B\n#define B A\nA; B;\n",
    "#define X 1\n#if X == 1\nyes\n#else\nno\n#endif\n",
    "#define X 3\n#if X >= 2 && X != 4\nyes\n#endif\n#if X < 3\nno\n#endif\n",
    "#if defined(X) || 0\nno\n#endif\n#define X\n#if defined(X)\nyes\n#endif\n",
    "#ifdef A\nno\n#ifdef B\nnone\n#endif\n#else\nyes\n#endif\n",
    "#ifndef A\n#define A 5\n#endif\na = A;\n",
    "#define A 1\n#undef A\nA;\n",
    "a /* one\ntwo */ b // three\nc;\n",
    "s = \"/* not */ // comment\";\nc = '\\'';\n",
    "#define LONG(a) a + \\\n  a\nl = LONG(2);\n",
    "\n\nline = __LINE__;\n",
    "#define MAX(a, b) ((a) > (b) ? (a) : (b))\nm = MAX(f(1, 2), \"x,y\");\n",
    "#if 0\n#if 1\nno\n#endif\n#elif 1\n#endif\nend;\n",
    "#if (1 == 1) && (2 > 1)\nyes\n#endif\n",
    "#define EMPTY\nx EMPTY y;\n",
    // Spacing that makes tokens: inside a stringized argument, and between pasted operators.
    "#define S(a) #a\ns = S(x \"y z\" 'w');\n",
    "#define CAT(a, b) a ## b\nv = CAT(-, -)x;\nu = CAT(<, <=) 2;\n",
};

class ParserGccTest : public testing::TestWithParam<const char *> {};

TEST_P(ParserGccTest, MatchesGcc) {
    Parser parser;
    LogRecorder reports;
    std::string ours = preprocess(parser, GetParam());
    EXPECT_EQ(reports.errors + reports.warnings, "");
    EXPECT_EQ(tokens(ours), tokens(gccPreprocess(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserGccTest, testing::ValuesIn(cCases));

/******************************************************************************\
*
* Preprocessor: the engine's own rules
*
\******************************************************************************/

struct Case {
    const char *text;
    const char *output;  // "<null>" for a failure
    const char *message; // a part of the error or warning text, or ""
};

const Case engineCases[] = {
    // Left to right without precedence: (1 || 0) && 0.
    {"#if 1 || 0 && 0\nT\n#else\nF\n#endif", "\nF\n", ""},
    {"#if 2 > 2\nT\n#else\nF\n#endif", "\nF\n", ""},
    {"#if 3 > 2\nT\n#else\nF\n#endif", "\nT\n", ""},
    // #ifdef and #elif test names, whatever their values.
    {"#define A\n#ifdef A && !B\nT\n#endif", "\n\nT\n", ""},
    {"#define A\n#define B\n#ifdef A&&B\nT\n#endif", "\n\n", ""},
    {"#define B 0\n#if 0\nX\n#elif B\nT\n#else\nF\n#endif", "\n\nT\n", ""},
    {"#define B 0\n#if 0\n#elif B == 0\n#endif", "<null>", "parse_ifdef(): can't parse"},
    // "##" directly after a name stays; '#' in plain text halves "##".
    {"#define G(a, b) a##b\nG(x, y);", "\nx##y;", ""},
    {"a ## b", "a # b", ""},
    // Pasted parameters are expanded first.
    {"#define CAT(a, b) a ## b\n#define ONE 1\nz = CAT(ONE, 2);", "\n\nz = 12;", ""},
    // An empty parameter list makes a macro without parameters.
    {"#define F() x\nF();", "\nx();", ""},
    // '(' after the name, even after a blank, starts a parameter list.
    {"#define P (1)\nP;", "\nP;", "bad name '1'"},
    // A macro as the last bytes of the text has no delimiter to end it.
    {"#define A 1\nA", "\nA", ""},
    {"#define F(a) a\nF;", "<null>", "Parser::expectSymbol(): bad ';' symbol expecting '('"},
    {"#define F(a, b) a\nF(x);", "<null>", "macro \"F\" requires 2 arguments"},
    {"__FILE__;", "\"test\";", ""},
    {"#!/bin/engine\nx", "\nx", ""},
    {"#include \"a.h\"", "<null>", "bad '\"' symbol expecting '<'"},
    {"#region Main\nx\n#endregion", "\nx\n", "extra tokens at end of #region directive\n\"Main\""},
    {"#undef A B\n", "\n", "extra tokens at end of #undef directive\n\"B\""},
    {"#if 0\n#foo\n#endif", "<null>", "unknown prepocessor directive #foo"},
    {"#endif", "<null>", "#endif is before #if"},
    {"#else", "<null>", "#else is before #if"},
    {"#elif A", "<null>", "#elif is before #if"},
    {"#if 1\nx", "<null>", "depth of stack is not zero"},
    {"#if\n#endif", "<null>", "bad #if argument"},
    {"#ifdef\n#endif", "<null>", "bad #ifdef argument"},
    {"a }\n{", "<null>", "check_braces(): some errors with count of '{' and '}'"},
    {"f(a));", "<null>", "wrong number of braces"},
    {"#if 0\n}\n#endif\n\"}\" '}'", "\n\"}\" '}'", ""},
    {"#error stop here", "<null>", "error: \"stop here\""},
    {"#warning careful\nx", "\nx", "warning: \"careful\""},
    {"#define A 1\n#define A 2\nA;", "\n\n2;", "\"A\" is already defined"},
    // Substitution is textual: a stringized argument keeps its inner and trailing blanks, and
    // an operator substituted next to another joins it (C would keep "- -").
    {"#define S(a) #a\nS(  p   q  );", "\n\"p   q  \";", ""},
    {"#define NEG -\nx = -NEG 1;", "\nx = -- 1;", ""},
    {"#define F(a) a\nw = F(+)+F(+);", "\nw = +++;", ""},
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << testing::PrintToString(c.text);
}

class ParserEngineTest : public testing::TestWithParam<Case> {};

TEST_P(ParserEngineTest, Output) {
    Parser parser;
    LogRecorder reports;
    EXPECT_EQ(preprocess(parser, GetParam().text), GetParam().output);
    expectReported(reports, GetParam().message);
    if (std::string(GetParam().output) == "<null>") {
        EXPECT_NE(reports.errors.find("can't load \"test\" file"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserEngineTest, testing::ValuesIn(engineCases));

TEST(ParserTest, LineTableSurvivesComments) {
    Parser parser;
    EXPECT_EQ(preprocess(parser, "A//c\nB/*x\ny*/C", "file"), "A\nBC");
    ASSERT_EQ(parser.getSources().size(), 1);
    const Vector<int> &lines = parser.getSources()[0].lines;
    EXPECT_EQ(std::vector<int>(lines.begin(), lines.end()), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(parser.getLineNumber(3), 3);
    EXPECT_STREQ(parser.getFileName(3), "file");
    EXPECT_EQ(parser.getLineNumber(4), -1);
    EXPECT_EQ(parser.getFileName(4), nullptr);
}

TEST(ParserTest, LineTableFollowsDroppedAndExpandedText) {
    Parser parser;
    const char *text = "#define F(a, b) a + b\n#if 0\nno\n#endif\nx = F(1,\n 2);\ny = __LINE__;";
    std::string output = preprocess(parser, text);
    EXPECT_EQ(output, "\n\nx = 1 + 2;\ny = 7;");
    int y = static_cast<int>(output.find('y'));
    EXPECT_EQ(parser.getLineNumber(y), 7);
    EXPECT_EQ(parser.getLineNumber(static_cast<int>(output.find('x'))), 5);
    EXPECT_STREQ(parser.getLine(output.c_str(), y).get(), "y = 7;");
}

TEST(ParserTest, IncludesMapBackToTheirFiles) {
    std::string dir = makeTempDir("parser");
    writeFile(dir + "b.h", "// b\nint b;\n");
    writeFile(dir + "a.h", "int a0;\n#include <" + dir + "b.h>\nint a1;\n");
    std::string text = "int m0;\n#include <" + dir + "a.h> \nint m1 = __LINE__;\n__FILE__\n";
    Parser parser;
    LogRecorder reports;
    std::string output = preprocess(parser, text.c_str(), "main");
    EXPECT_EQ(reports.errors, "");
    EXPECT_EQ(withoutBlanks(output), "intm0;inta0;intb;inta1;intm1=3;\"main\"");
    struct Where {
        const char *token;
        std::string file;
        int line;
    };
    const Where where[] = {{"m0", "main", 1},      {"a0", dir + "a.h", 1}, {"b;", dir + "b.h", 2},
                           {"a1", dir + "a.h", 3}, {"m1", "main", 3},      {"\"main\"", "main", 4}};
    for (const Where &w : where) {
        int offset = static_cast<int>(output.find(w.token));
        ASSERT_GE(offset, 0) << w.token;
        EXPECT_EQ(parser.getFileName(offset), w.file) << w.token;
        EXPECT_EQ(parser.getLineNumber(offset), w.line) << w.token;
    }
    EXPECT_EQ(parser.getSources().size(), 3);
}

TEST(ParserTest, IncludeByMacroAndLoad) {
    std::string dir = makeTempDir("parser");
    writeFile(dir + "inc.h", "#ifdef NDEBUG\nrelease\n#endif\n");
    writeFile(dir + "main.c", "#include <INC>\n");
    Parser parser;
    parser.setDefine("INC", (dir + "inc.h").c_str(), nullptr);
    char *text = parser.load((dir + "main.c").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(withoutBlanks(text), "release");
    delete[] text;
    LogRecorder reports;
    EXPECT_EQ(parser.load((dir + "missing.c").c_str()), nullptr);
    EXPECT_NE(reports.errors.find("Parser::load(): can't open"), std::string::npos);
}

TEST(ParserTest, IncludeCycleFailsWithFileAndLine) {
    std::string dir = makeTempDir("parser");
    writeFile(dir + "a.h", "int a;\n#include <" + dir + "b.h>\n");
    writeFile(dir + "b.h", "\n\n#include <" + dir + "a.h>\n");
    Parser parser;
    LogRecorder reports;
    EXPECT_EQ(parser.load((dir + "a.h").c_str()), nullptr);
    std::string expected =
        "recursive include of \"" + dir + "a.h\" file at \"" + dir + "b.h\" line 3";
    EXPECT_NE(reports.errors.find(expected), std::string::npos) << reports.errors;
    EXPECT_EQ(parser.getSources().size(), 0);
    // The parser stays usable.
    EXPECT_EQ(preprocess(parser, "x"), "x");
}

TEST(ParserTest, ArgumentTablesAreBounded) {
    std::string names;
    std::string values;
    for (int i = 0; i <= Parser::MAX_ARGUMENTS; i++) {
        names += (i ? ", a" : "a") + std::to_string(i);
        values += (i ? ", " : "") + std::to_string(i);
    }
    Parser parser;
    LogRecorder reports;
    parser.setDefine("F", "x", names.c_str());
    EXPECT_FALSE(parser.isDefine("F"));
    EXPECT_NE(reports.errors.find("more than 32 arguments"), std::string::npos);
    std::string text = "#define G(a) a\nG(" + values + ");";
    EXPECT_EQ(preprocess(parser, text.c_str()), "<null>");
    EXPECT_NE(reports.errors.find("macro \"G\" has more than 32 arguments"), std::string::npos);
}

// Macros that double at each level, and deeply nested conditions, end in the preprocessor's
// own errors instead of exhausting memory, time or the stack.
TEST(ParserTest, HostileSourcesAreBounded) {
    // "#define A0<head> <zero>", then each An<head> uses A(n-1)<use> twice.
    auto doubling = [](const char *head, const char *zero, const char *use, int levels) {
        std::string text = std::string("#define A0") + head + " " + zero + "\n";
        for (int i = 1; i <= levels; i++) {
            std::string previous = "A" + std::to_string(i - 1) + use;
            text += "#define A" + std::to_string(i) + head + " " + previous + " " + previous + "\n";
        }
        return text + "A" + std::to_string(levels) + use + "\n";
    };
    const std::string deepIf = "#if " + std::string(Parser::MAX_IF_DEPTH, '(') + "1" +
                               std::string(Parser::MAX_IF_DEPTH, ')') + "\nT\n#endif\n";
    const std::string tooDeepIf = "#if (" + deepIf.substr(4, deepIf.find('\n') - 4) + ")\nT\n#endif\n";
    std::string deepIfdef = "#ifdef X\nT\n#endif\n";
    for (int i = 0; i < Parser::MAX_IF_DEPTH; i++) {
        deepIfdef.insert(7, "!(");
        deepIfdef.insert(deepIfdef.find('\n'), ")");
    }
    const std::string tooDeepIfdef = "#ifdef (" + deepIfdef.substr(7, deepIfdef.find('\n') - 7) + ")\nT\n#endif\n";
    const struct {
        std::string text;
        const char *error; // a part of it; none for a text that preprocesses
    } cases[] = {
        {doubling("", "x", "", 10), nullptr},
        {doubling("", std::string(1000, 'x').c_str(), "", 20),
         "macro expansion is longer than 16777216 bytes"},
        {doubling("", "x", "", 30), "more than 131072 macro expansions"},
        {doubling("(x)", "", "(x)", 40), "more than 131072 macro expansions"},
        {deepIf, nullptr},
        {tooDeepIf, "parse_if(): more than 256 nested '(' symbols"},
        {deepIfdef, nullptr},
        {tooDeepIfdef, "parse_ifdef(): more than 256 nested '(' symbols"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        Parser parser;
        parser.setDefine("X", "1", nullptr);
        LogRecorder reports;
        std::string output = preprocess(parser, c.text.c_str());
        if (c.error == nullptr) {
            EXPECT_NE(output, "<null>");
            EXPECT_EQ(reports.errors, "");
        } else {
            EXPECT_EQ(output, "<null>");
            EXPECT_NE(reports.errors.find(c.error), std::string::npos) << reports.errors;
        }
    }
}

/******************************************************************************\
*
* #if expressions
*
\******************************************************************************/

struct Expression {
    const char *expression;
    int value;           // -1 for a failure
    const char *message; // a part of the error text
};

const Expression expressions[] = {
    {"5", 1, ""},
    {"0", 0, ""},
    {"0x10 == 16", 1, ""},
    {"X == 1 && defined(Y)", 0, ""},
    {"X == 1 && defined(X)", 1, ""},
    {"1 || 0 && 0", 0, ""},
    {"1 || (0 && 0)", 1, ""},
    {"EMPTY == 0", 1, ""},
    {"NEG < 0", 1, ""},
    {"2 > 1 == 1", 1, ""},
    {"Z", -1, "unknown token \"Z\" in \"Z\" expression"},
    {"!X", -1, "Parser::readName(): bad name '!'"},
    {"-1", -1, "Parser::readName(): bad name '-'"},
    {"&& 1", -1, "can't parse \"&& 1\" expression"},
    {"1 &&", -1, "can't parse \"1 &&\" expression"},
    {"1 1", -1, "can't parse \"1 1\" expression"},
    {"(1 == 1", -1, "parse_if(): some errors with count of '(' and ')' symbols"},
    {"defined X", -1, "expecting '('"},
};

class ParserIfTest : public testing::TestWithParam<Expression> {};

TEST_P(ParserIfTest, Value) {
    Parser parser;
    parser.setDefine("X", "1", nullptr);
    parser.setDefine("EMPTY", "", nullptr);
    parser.setDefine("NEG", "-3", nullptr);
    LogRecorder reports;
    std::string text = std::string("#if ") + GetParam().expression + "\nT\n#else\nF\n#endif";
    std::string output = preprocess(parser, text.c_str());
    const char *expected[] = {"<null>", "\nF\n", "\nT\n"};
    EXPECT_EQ(output, expected[GetParam().value + 1]);
    expectReported(reports, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserIfTest, testing::ValuesIn(expressions));

TEST(ParserTest, DefinesAndPragmas) {
    Parser parser;
    LogRecorder reports;
    parser.addDefines("A,,B=x y, C=");
    EXPECT_TRUE(parser.isDefine("A"));
    EXPECT_STREQ(parser.getDefine("B"), "x y");
    EXPECT_STREQ(parser.getDefine("C"), "");
    EXPECT_STREQ(parser.getDefine("D"), "");
    parser.addDefines("E, 1F, G");
    EXPECT_TRUE(parser.isDefine("E"));
    EXPECT_FALSE(parser.isDefine("G"));
    EXPECT_NE(reports.errors.find("Parser::readName(): bad name '1'"), std::string::npos);
    parser.removeDefine("A");
    parser.removeDefine("missing");
    EXPECT_FALSE(parser.isDefine("A"));
    parser.clearDefines();
    EXPECT_FALSE(parser.isDefine("B"));

    EXPECT_EQ(preprocess(parser, "#pragma once\n#if 0\n#pragma no\n#endif"), "\n");
    EXPECT_TRUE(parser.isPragma("once"));
    EXPECT_FALSE(parser.isPragma("no"));
    parser.removePragma("once");
    EXPECT_FALSE(parser.isPragma("once"));
    EXPECT_EQ(reports.warnings, "");
}

// A lookup rules out most words by their first byte: words that share it with a define, and
// the defines after a removal, a clear or a copy of the settings, still answer as the table.
TEST(ParserTest, DefinesSharingTheirFirstByte) {
    Parser parser;
    parser.addDefines("AB=1,AC=2");
    EXPECT_FALSE(parser.isDefine("A"));
    EXPECT_FALSE(parser.isDefine("ABC"));
    EXPECT_FALSE(parser.isDefine(""));
    EXPECT_STREQ(parser.getDefine("AC"), "2");
    parser.removeDefine("AB");
    EXPECT_FALSE(parser.isDefine("AB"));
    EXPECT_TRUE(parser.isDefine("AC"));
    Parser copy;
    copy.addDefines("Z");
    copy.copySettings(parser);
    EXPECT_FALSE(copy.isDefine("Z"));
    EXPECT_STREQ(copy.getDefine("AC"), "2");
    parser.clearDefines();
    parser.addDefines("b");
    EXPECT_FALSE(parser.isDefine("AC"));
    EXPECT_TRUE(parser.isDefine("b"));
}

/******************************************************************************\
*
* Tokenizer
*
\******************************************************************************/

struct Read {
    const char *name;
    std::function<int(const char *, String &)> read;
    const char *text;
    int consumed;       // -1 for a failure
    const char *result; // the token, or a part of the error text
};

const Read reads[] = {
    {"token", Parser::readToken, "  ab,c d", 6, "ab,c"},
    {"line", Parser::readLine, "a \\\nb\nc", 5, "a b"},
    {"name", Parser::readName, " A::b~x1 ", 8, "A::b~x1"},
    {"name", Parser::readName, "~A()", 2, "~A"},
    {"name", Parser::readName, " 1a", -1, "Parser::readName(): bad name '1'"},
    {"name", Parser::readName, "  ", -1, "Parser::readName(): bad name\n"},
    {"string", Parser::readString, " \"a\\\"b\\\\\\n\\t\" x", 13, "a\"b\\\n\t"},
    {"string", Parser::readString, "\"open", 5, "open"},
    {"string", Parser::readString, " plain text", 6, "plain"},
    {"string", Parser::readString, "\"\\q\"", -1, "Parser::readString(): unknown token \"\\q\""},
    {"constant", Parser::readConstant, " 1.5e-3f+", 8, "1.5e-3f"},
    {"constant", Parser::readConstant, "0x1Fu", 4, "0x1F"},
    {"constant", Parser::readConstant, "'\\n' x", 4, "'\\n'"},
    {"constant", Parser::readConstant, "'ab'", -1,
     "Parser::readConstant(): bad character constant"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '(', ')'); },
     " (a(b), \")\" ')') x", 16, "a(b), \")\" ')'"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '{', '}'); },
     "{a{b}c}d", 7, "a{b}c"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '(', ')'); },
     "() x", 2, ""},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '(', ')'); },
     "(ab 'c' d", 9, "ab 'c' d"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '"', '"'); },
     "\"a\\\"b\" c", 6, "a\\\"b"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '<', '>'); },
     "<a<b>c> d", 7, "a<b>c"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, 0, ','); },
     "f(a, b), c", 8, "f(a, b)"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '(', ')'); }, "(a})",
     -1, "Parser::readBlock(): some errors with count of '(' and ')' symbols"},
    {"block", [](const char *s, String &d) { return Parser::readBlock(s, d, '<', '>'); }, "a>>", -1,
     "Parser::readBlock(): some errors with count of '<' and '>' symbols"},
    {"area", Parser::readArea, " x = f(';'); y;", 12, "x = f(';');"},
    {"area", Parser::readArea, "if (a) { b; { c; } } d", 20, "if (a) { b; { c; } }"},
    {"area", Parser::readArea, "a); b", -1, "Parser::readArea(): some errors with count of '('"},
    {"area", Parser::readArea, "a }", -1, "Parser::readArea(): some errors with count of '{'"},
};

class ParserReadTest : public testing::TestWithParam<Read> {};

TEST_P(ParserReadTest, Reads) {
    const Read &read = GetParam();
    StringStack<256> dest;
    try {
        int consumed = read.read(read.text, dest);
        EXPECT_EQ(consumed, read.consumed) << read.name << " " << read.text;
        EXPECT_STREQ(dest.get(), read.result) << read.name << " " << read.text;
    } catch (const char *error) {
        EXPECT_EQ(read.consumed, -1) << read.name << " " << read.text << ": " << error;
        EXPECT_NE(std::string(error).find(read.result), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserReadTest, testing::ValuesIn(reads));

// A block (open and close) or, with open ';', a statement: what the uncopied reader consumes
// must be what the copying one consumes, and it must fail with the same message.
struct Skip {
    char open;
    char close;
    const char *text;
};

const Skip skips[] = {
    {'(', ')', " (a(b), \")\" ')') x"},
    {'{', '}', "{a{b}c}d"},
    {'"', '"', "\"a\\\"b\" c"},
    {'<', '>', "<a<b>c> d"},
    {0, ',', "f(a, b), c"},
    {'(', ')', "(a})"},
    {'<', '>', "a>>"},
    {'{', '}', "{ \"}\" }"},
    {'(', ')', "(\"a"},
    {';', 0, " x = f(';'); y;"},
    {';', 0, "if (a) { b; { c; } } d"},
    {';', 0, "a); b"},
    {';', 0, "a }"},
    {';', 0, "'x"},
};

std::string consumedOrError(const std::function<int()> &read) {
    try {
        return std::to_string(read());
    } catch (const char *error) {
        return error;
    }
}

class ParserSkipTest : public testing::TestWithParam<Skip> {};

TEST_P(ParserSkipTest, ConsumesWhatTheReaderConsumes) {
    const Skip &skip = GetParam();
    String copy;
    bool area = skip.open == ';';
    std::string read = consumedOrError([&] {
        return area ? Parser::readArea(skip.text, copy)
                    : Parser::readBlock(skip.text, copy, skip.open, skip.close);
    });
    std::string skipped = consumedOrError([&] {
        return area ? Parser::skipArea(skip.text)
                    : Parser::skipBlock(skip.text, skip.open, skip.close);
    });
    EXPECT_EQ(skipped, read) << skip.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserSkipTest, testing::ValuesIn(skips));

struct Expect {
    std::function<int(const char *)> expect;
    const char *text;
    int consumed;        // -1 for a failure
    const char *message; // a part of the error text
};

const Expect expects[] = {
    {[](const char *s) { return Parser::expectSymbol(s, ';'); }, "  ;x", 3, ""},
    {[](const char *s) { return Parser::expectSymbol(s, 0); }, "  ", 2, ""},
    {[](const char *s) { return Parser::expectSymbol(s, ';'); }, " ", -1,
     "Parser::expectSymbol(): end of string expecting ';'"},
    {[](const char *s) { return Parser::expectSymbol(s, ';'); }, "x", -1,
     "Parser::expectSymbol(): bad 'x' symbol expecting ';'"},
    {[](const char *s) { return Parser::expectSymbol(s, 0); }, " x", -1,
     "Parser::expectSymbol(): bad 'x' symbol expecting end of string"},
    {[](const char *s) { return Parser::expectToken(s, "a;"); }, " a; b", 3, ""},
    {[](const char *s) { return Parser::expectToken(s, "a"); }, "b", -1,
     "expecting \"a\" but have \"b\" token"},
    {[](const char *s) { return Parser::expectName(s, "a"); }, "b(", -1,
     "expecting \"a\" but have \"b\" name"},
    {[](const char *s) { return Parser::expectString(s, "a b"); }, "\"a b\"", 5, ""},
    {[](const char *s) { return Parser::expectString(s, "a"); }, "\"b\"", -1,
     "expecting \"a\" but have \"b\" string"},
    {[](const char *s) {
         int v;
         return Parser::readInt(s, v);
     },
     "1x", -1, "Parser::readInt(): unknown symbol 'x' in \"1x\" string"},
    {[](const char *s) {
         int v;
         return Parser::readInt(s, v);
     },
     "  ", -1, "Parser::readInt(): can't read token"},
    {[](const char *s) {
         float v;
         return Parser::readFloat(s, v);
     },
     "1.5q", -1, "Parser::readFloat(): unknown symbol 'q' in \"1.5q\" string"},
};

class ParserExpectTest : public testing::TestWithParam<Expect> {};

TEST_P(ParserExpectTest, Expects) {
    try {
        EXPECT_EQ(GetParam().expect(GetParam().text), GetParam().consumed) << GetParam().text;
    } catch (const char *error) {
        EXPECT_EQ(GetParam().consumed, -1) << GetParam().text << ": " << error;
        EXPECT_NE(std::string(error).find(GetParam().message), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserExpectTest, testing::ValuesIn(expects));

TEST(ParserTest, NumberLists) {
    int ints[3] = {};
    EXPECT_EQ(Parser::readInt(" 1 -2\n+3 x", ints, 3), 8);
    EXPECT_EQ(std::vector<int>(ints, ints + 3), (std::vector<int>{1, -2, 3}));
    float floats[2] = {};
    EXPECT_EQ(Parser::readFloat("1.5 -2e1f", floats, 2), 9);
    EXPECT_FLOAT_EQ(floats[0], 1.5f);
    EXPECT_FLOAT_EQ(floats[1], -20.0f);
    EXPECT_EQ(Parser::getSymbol(" \t\n x"), 'x');
    EXPECT_EQ(Parser::getSymbol("  "), 0);
    EXPECT_EQ(Parser::skipSpaces(" \r\n\tx "), 4);
}

} // namespace
