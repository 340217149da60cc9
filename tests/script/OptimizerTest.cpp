// The optimizer: folds that give what running gives (type included), the fusions that keep
// NaN comparisons right, inlining and prologue removal (never for reference arguments), and
// code addresses that still land on instructions after the NOP words are gone.

#include "Mnemonics.h"

#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// An interpreter with the core library, as scripts see it.
struct Script {
    explicit Script(bool optimize) {
        if (!optimize) {
            interpreter.addPragma("no_optimize");
        }
    }
    bool compile(const std::string &source) {
        return interpreter.compile(source.c_str(), "optimizer.cpp") == 1;
    }
    // f's result as "type value", or "error" when running it fails.
    std::string run(const char *function) {
        LogRecorder log;
        Variable ret;
        interpreter.runFunction(ret, function);
        if (!log.errors.empty()) {
            return "error";
        }
        String info;
        ret.getTypeInfo(info);
        return info.get();
    }
    Interpreter interpreter;
};

// f() of source gives int result optimized and as compiled, and the optimized code holds code.
void expectResultAndCode(const std::string &source, int result, const char *code) {
    Script plain(false), optimized(true);
    ASSERT_TRUE(plain.compile(source)) << source;
    ASSERT_TRUE(optimized.compile(source)) << source;
    std::string expected = "int: " + std::to_string(result);
    EXPECT_EQ(plain.run("f"), expected) << source;
    EXPECT_EQ(optimized.run("f"), expected) << source;
    EXPECT_NE(mnemonics(optimized.interpreter).find(code), std::string::npos)
        << source << ": " << mnemonics(optimized.interpreter);
}

TEST(OptimizerTest, FoldsGiveExactlyWhatRunningGives) {
    struct Case {
        const char *expression;
        const char *code; // the optimized body of f
    } cases[] = {
        {"2 + 3 * 4", "PUSH_C RET"},
        {"~5L", "PUSH_C RET"},
        {"-(2.5)", "PUSH_C RET"},
        {"-(-2147483647 - 1)", "PUSH_C RET"},
        {"1 << 33", "PUSH_C RET"},
        {"7 / 2.0", "PUSH_C RET"},
        {"\"ab\" + 1", "PUSH_C RET"},
        {"2 == 2.0000001", "PUSH_C RET"},
        {"sin(0.5)", "PUSH_C RET"},
        {"vec3(1, 2, 3) * 2", "PUSH_C RET"},
        {"min(2, 3.5)", "PUSH_C RET"},
        // The machine's own int and double paths agree with the operators the folds use.
        {"46341 * 46341", "PUSH_C RET"},
        {"-7 / 2 * 10 + -7 % 3", "PUSH_C RET"},
        {"(-2147483647 - 1) % -1", "PUSH_C RET"},
        {"7 % -3 + 7 / -1", "PUSH_C RET"},
        {"1 / 3.0 * 3 - 1", "PUSH_C RET"},
        {"0.1 + 0.2 == 0.3", "PUSH_C RET"},
        {"(3 < 2.5) + (2.5 <= 2.5) * 2 + (1e300 * 1e300 > 0) * 4", "PUSH_C RET"},
        {"(-2147483647 - 1) / -1", "PUSH_C DIV_C RET"},
        // What running refuses stays, so the error happens when (and if) it runs.
        {"!0.5", "PUSH_C NOT RET"},
        {"~1.5", "PUSH_C COMPL RET"},
        {"7 / 0", "PUSH_C DIV_C RET"},
        {"vec3(1, 2, 3) + 1", "PUSH_C ADD_C RET"},
        // Not pure: called every time.
        {"rand(1, 2) * 0", "PUSH_C PUSH_C CALLEF MUL_C RET"},
    };
    for (const Case &c : cases) {
        std::string source = std::string("int f() { return ") + c.expression + "; }";
        Script plain(false), optimized(true);
        ASSERT_TRUE(plain.compile(source)) << c.expression;
        ASSERT_TRUE(optimized.compile(source)) << c.expression;
        EXPECT_EQ(mnemonics(optimized.interpreter),
                  std::string("JMP ") + c.code + " PUSH_C RET PUSH_C RET")
            << c.expression;
        EXPECT_EQ(optimized.run("f"), plain.run("f")) << c.expression;
    }
}

TEST(OptimizerTest, ConstantConditionsBecomeJumpsOrNothing) {
    struct Case {
        const char *statement;
        const char *code;
    } cases[] = {
        {"if (1) a = 1; else a = 2;", "MOV_VC JMP MOV_VC"},
        {"if (0) a = 1; else a = 2;", "JMP MOV_VC JMP MOV_VC"},
        // The branch that && leaves is a jump target: it is kept.
        {"if (2 > 1 && 0) a = 1;", "PUSH_C JMP PUSH_C JZ MOV_VC"},
        {"while (0) a++;", "JMP INC_V"},
    };
    for (const Case &c : cases) {
        Script script(true);
        ASSERT_TRUE(script.compile(std::string("int a; ") + c.statement)) << c.statement;
        EXPECT_EQ(mnemonics(script.interpreter), std::string(c.code) + " PUSH_C RET")
            << c.statement;
    }
}

// v += e adds in place when e only reads values and calls pure built-ins, in one instruction
// for a variable or a constant; a call of script code on the right side keeps the copy of the
// old value (g sets a, and the sum uses the value before the call).
TEST(OptimizerTest, AdditionsToVariablesWorkInPlace) {
    struct Case {
        const char *statement;
        const char *code;
        int result;
    } cases[] = {
        {"a += b;", "ADD_VV", 12},
        {"a += 2;", "ADD_VC", 7},
        {"a += b * 3 + abs(b);", "PUSH_VT PUSH_MUL_VC PUSH_V CALLEF ADD ADD_VT", 33},
        {"a += g();", "PUSH_V CALLF ADD MOV_VS", 6},
        {"a += a;", "ADD_VV", 10},
    };
    for (const Case &c : cases) {
        std::string source = "int a; int b = 7; int g() { a = 100; return b / 7; } "
                             "int f() { a = 5; ";
        source.append(c.statement).append(" return a; }");
        expectResultAndCode(source, c.result, c.code);
    }
}

// A for or while loop tests its condition before the first turn and at the bottom of each turn;
// a counter stepped by one up to a limit closes its loop with one instruction. continue, short
// circuits and a limit changed by the body behave as before, optimized or not.
TEST(OptimizerTest, LoopsTestAtTheBottomAndCountersCloseInOneInstruction) {
    struct Case {
        const char *source;
        int result;
        const char *code; // an instruction the optimized code holds, or empty
    } cases[] = {
        {"int n = 5; int f() { int s = 0; for (int i = 0; i < n; i++) s += i; return s; }", 10,
         "FOR_V"},
        {"int f() { int s = 0; for (int i = 0; i < 5; i++) { if (i == 2) continue; s += i; } "
         "return s; }",
         8, "FOR_C"},
        {"int n; int f() { int s = 7; for (int i = 0; i < n; i++) s = 0; return s; }", 7, ""},
        {"int f() { int n = 3; int s = 0; for (int i = 0; i < n; i++) { if (i == 0) n = 5; s++; "
         "} return s; }",
         5, ""},
        {"int c; int t() { c++; return 1; } int f() { int i = 0; while (i < 3 && t()) i++; "
         "return i * 10 + c; }",
         33, ""},
        {"int f() { int i = 0; int s = 0; while (i < 6) { i++; if (i % 2) continue; s += i; } "
         "return s; }",
         12, ""},
        {"int f() { int s = 0; for (int i = 0;; i++) { if (i > 3) break; s += i; } return s; }", 6,
         ""},
        {"int n = 5; int f() { int s = 0; for (int i = 0; i <= n; i++) s += i; return s; }", 15,
         "FOR_LE_V"},
        {"int f() { int s = 0; for (int i = 0; i <= 5; i++) { if (i == 2) continue; s += i; } "
         "return s; }",
         13, "FOR_LE_C"},
        {"int n = 20; int k = 3; int f() { int s = 0; for (int i = 1; i < n; i += k) s += i; "
         "return s; }",
         70, "FOR_V"},
        {"int f() { int s = 0; for (int i = 1; i <= 100; i += i) s++; return s; }", 7,
         "FOR_LE_C"},
        {"double d = 0.5; int f() { int s = 0; for (double x = 0.0; x <= 2; x += d) s++; "
         "return s; }",
         5, "FOR_LE_C"},
        {"string t = \"a\"; int f() { int s = 0; for (string w = \"\"; w < \"aaaa\"; w += t) "
         "s++; return s; }",
         4, "FOR_C"},
        {"int f() { int n = 6; int k = 2; int s = 0; for (int i = 0; i <= n; i += k) { if (i == 2) "
         "n = 4; s += i; } return s; }",
         6, "FOR_LE_V"},
    };
    for (const Case &c : cases) {
        expectResultAndCode(c.source, c.result, c.code);
    }
}

// Element reads and stores run without a call for a vector and an int key in range; every
// other key and a map take the full way, with its errors, optimized or not.
TEST(OptimizerTest, ArrayElementsReadAndStoreAlikeEveryWay) {
    struct Case {
        const char *body;
        const char *result; // "error" for a failing run
    } cases[] = {
        {"for (int i = 0; i < 4; i++) v[i] = 3; return v[0] + v[3];", "int: 6"},
        {"int i = 2; v[i] = 9; return v[i];", "int: 9"},
        {"int i = 4; v[i] = 1; return 0;", "error"},
        {"int i = -1; v[i] = 1; return 0;", "error"},
        {"int i = -1; return v[i];", "error"},
        {"double x = 1.0; v[x] = 5; return v[x];", "int: 5"},
        {"int i = 7; m[i] = 4; m[i] += 1; return m[i];", "int: 5"},
        {"int i = 7; return m[i];", "error"},
        {"string k = \"k\"; m[k] = 2; return m[k];", "int: 2"},
    };
    for (const Case &c : cases) {
        std::string source =
            std::string("int v[4]; int m[]; int f() { ") + c.body + " }";
        for (bool optimize : {false, true}) {
            Script script(optimize);
            ASSERT_TRUE(script.compile(source)) << source;
            EXPECT_EQ(script.run("f"), c.result) << source << (optimize ? "" : " as compiled");
        }
    }
    Script stores(true);
    ASSERT_TRUE(stores.compile("int v[4]; int f() { for (int i = 0; i < 4; i++) v[i] = 3; "
                               "return v[3]; }"));
    EXPECT_NE(mnemonics(stores.interpreter).find("MOV_AVC"), std::string::npos)
        << mnemonics(stores.interpreter);
}

// An ordering is false both ways for NaN, so "jump when not x < 1" cannot become x >= 1: the
// ordering jumps over a JMP instead. Equalities negate exactly.
TEST(OptimizerTest, BranchesFuseWithoutChangingNaNComparisons) {
    struct Case {
        const char *condition;
        const char *code;
    } cases[] = {
        {"x < 1", "JLT_VC JMP"}, {"1 > x", "JLT_VC JMP"}, {"x <= y", "JLE_VV JMP"},
        {"x == y", "JNE_VV"},    {"x != 1", "JEQ_VC"},
    };
    for (const Case &c : cases) {
        std::string source = std::string("double x, y; int f() { if (") + c.condition +
                             ") return 1; return 2; } int g() { x = 1e300 * 1e300; x = x - x; "
                             "return f(); }";
        Script plain(false), optimized(true);
        ASSERT_TRUE(plain.compile(source));
        ASSERT_TRUE(optimized.compile(source));
        EXPECT_NE(mnemonics(optimized.interpreter).find(std::string("JMP ") + c.code + " PUSH_C"),
                  std::string::npos)
            << c.condition << ": " << mnemonics(optimized.interpreter);
        EXPECT_EQ(optimized.run("g"), plain.run("g")) << c.condition;
    }
}

TEST(OptimizerTest, TrivialFunctionsAreInlinedAndPassThroughsKeepOnlyTheCall) {
    Script script(true);
    ASSERT_TRUE(script.compile("int v = 3; int a[] = (4, 5);\n"
                               "int get() { return v; }\n"
                               "int at(int k) { return a[k]; }\n"
                               "void set(int x) { v = x; }\n"
                               "void put(int k, int x) { a[k] = x; }\n"
                               "int add(int p, int q) { return p * 10 + q; }\n"
                               "int pass(int p, int q) { return add(p, q); }\n"
                               "int main() { set(7); put(1, 8); return get() + at(1) + "
                               "pass(1, 2); }"));
    std::string code = mnemonics(script.interpreter);
    // pass keeps only its call; in main set(7) becomes MOV_VC, put(1, 8) POP_AC, get() PUSH_V
    // and at(1) PUSH_AC, once the pushes of their arguments merge in.
    EXPECT_NE(code.find("JMP CALLF RET JMP MOV_VC PUSH_C POP_AC PUSH_V PUSH_AC ADD PUSH_C PUSH_C "
                        "CALLF ADD RET"),
              std::string::npos)
        << code;
    EXPECT_EQ(script.run("main"), "int: 27") << code;
}

// A reference argument's final value goes back to the caller through a hidden global after the
// return: such functions keep their prologue and are not inlined.
TEST(OptimizerTest, ReferenceArgumentsKeepTheirPrologueAndCall) {
    Script plain(false), optimized(true);
    const char *source = "int bump(int &x) { x = x + 1; return x * 100; }\n"
                         "int pass(int &x) { return bump(x); }\n"
                         "int get(int &x) { return x; }\n"
                         "int r = 4;\n"
                         "int main() { int s = pass(r); return r * 1000 + s + get(r) * 0; }";
    ASSERT_TRUE(plain.compile(source));
    ASSERT_TRUE(optimized.compile(source));
    std::string code = mnemonics(optimized.interpreter);
    EXPECT_EQ(code.find("JMP CALLF"), std::string::npos) << code;
    EXPECT_NE(code.find("JMP MOV_VS CALLF MOV_VV MOV_VV RET"), std::string::npos) << code;
    EXPECT_EQ(optimized.run("main"), "int: 5500");
    EXPECT_EQ(plain.run("main"), "int: 5500");
}

TEST(OptimizerTest, NoOptimizePragmaRunsTheCodeAsCompiled) {
    Script script(true);
    ASSERT_TRUE(script.compile("#pragma no_optimize\nint a = 2 + 3;"));
    EXPECT_EQ(mnemonics(script.interpreter), "PUSH_C ADD_C POP_V PUSH_C RET");
    ASSERT_TRUE(script.compile("int a = 2 + 3;"));
    EXPECT_EQ(mnemonics(script.interpreter), "MOV_VC PUSH_C RET");
}

// More pushed constants in a row than the fold keeps track of.
TEST(OptimizerTest, LongRunsOfConstantsCompile) {
    std::string format, args;
    for (int i = 0; i < 1500; i++) {
        format += "%d";
        args += ", " + std::to_string(i % 10);
    }
    Script script(true);
    ASSERT_TRUE(script.compile("void f() { printf(\"" + format + "\"" + args +
                               "); } int g() { return 1 + 2 + 3; }"));
    EXPECT_EQ(script.run("g"), "int: 6");
}

std::vector<fs::path> goldenPrograms() {
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry :
         fs::directory_iterator(fs::path(VELORIN_SOURCE_DIR) / "tests/script/programs")) {
        if (entry.path().extension() == ".cpp")
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Every stored code address of an optimized program lands on an instruction (or the end).
void expectAddressesOnInstructions(Interpreter &interpreter, const std::string &program) {
    Vector<int> &code = interpreter.getCode();
    std::set<int> starts;
    int i = 0;
    for (; i < code.size(); i += 1 + Opcode::getNumOperands(code[i])) {
        starts.insert(i);
    }
    ASSERT_EQ(i, code.size()) << program;
    starts.insert(i);
    for (int at : starts) {
        int jump = at < code.size() ? Opcode::getJumpOperand(code[at]) : -1;
        if (jump != -1) {
            EXPECT_TRUE(starts.count(code[at + 1 + jump])) << program << " jump at " << at;
        }
    }
    for (int s = 0; s < interpreter.getNumScopes(); s++) {
        NameSpace *scope = interpreter.getScope(s);
        for (auto it = scope->getCases().begin(); it != scope->getCases().end(); ++it)
            EXPECT_TRUE(starts.count(it->data)) << program << " case";
        for (int f = 0; f < scope->getNumFunctions(); f++) {
            EXPECT_TRUE(starts.count(scope->getFunction(f).entry)) << program << " entry";
            EXPECT_TRUE(starts.count(scope->getFunction(f).end)) << program << " end";
            EXPECT_EQ(scope->getFunctionAddresses()[f], scope->getFunction(f).entry) << program;
        }
    }
    for (auto it = interpreter.getLabels().begin(); it != interpreter.getLabels().end(); ++it)
        EXPECT_TRUE(starts.count(it->data)) << program << " label " << it->key.get();
}

// The golden programs print the same either way (ScriptProgramsTest); here their code shrinks
// and every address still names an instruction.
TEST(OptimizerTest, GoldenProgramsShrinkAndKeepTheirAddresses) {
    int sizes[2] = {0, 0};
    fs::path directory = fs::current_path();
    for (const fs::path &program : goldenPrograms()) {
        fs::current_path(program.parent_path());
        for (int optimize = 0; optimize < 2; optimize++) {
            Script script(optimize == 1);
            ASSERT_EQ(script.interpreter.load(program.filename().c_str()), 1) << program;
            sizes[optimize] += script.interpreter.getCode().size();
            if (optimize == 1)
                expectAddressesOnInstructions(script.interpreter, program.filename());
        }
    }
    fs::current_path(directory);
    std::cout << "golden programs: " << sizes[0] << " code words as compiled, " << sizes[1]
              << " optimized (" << 100 * (sizes[0] - sizes[1]) / sizes[0] << "% shorter)\n";
    RecordProperty("words_compiled", sizes[0]);
    RecordProperty("words_optimized", sizes[1]);
    // Script classes gain least (their calls and member instructions are left as compiled).
    EXPECT_LT(sizes[1] * 100, sizes[0] * 95);
}

} // namespace
