// The instructions that push a value and apply an operator to it in one step give exactly what
// the push and the operator give apart, for every operand kind and type; a merge next to a
// variable whose scoped id reads as a jump leaves the code whole; and operators of script
// classes that compile code while the machine's loop runs leave the loop on the grown tables.

#include "Mnemonics.h"

#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// f()'s result as "type value", "error" when the run fails or "compile error"; the compiled
// code's mnemonics go to code.
std::string operateRun(const std::string &source, bool optimize, std::string &code) {
    Interpreter interpreter;
    if (!optimize) {
        interpreter.addPragma("no_optimize");
    }
    LogRecorder log;
    if (interpreter.compile(source.c_str(), "operate.cpp") != 1) {
        return "compile error";
    }
    code = mnemonics(interpreter);
    Variable ret;
    interpreter.runFunction(ret, "f");
    if (!log.errors.empty()) {
        return "error";
    }
    String info;
    ret.getTypeInfo(info);
    return info.get();
}

// The optimized run gives what the run as compiled gives, and holds the merged instruction.
void expectOperate(const std::string &source, const char *instruction) {
    std::string plainCode, optimizedCode;
    std::string plain = operateRun(source, false, plainCode);
    std::string optimized = operateRun(source, true, optimizedCode);
    EXPECT_NE(plain, "compile error") << source;
    EXPECT_EQ(optimized, plain) << source;
    EXPECT_NE(optimizedCode.find(instruction), std::string::npos)
        << source << ": " << optimizedCode;
}

const char *const meterClass =
    "class Meter { int m; Meter(int x) { m = x; } "
    "Meter operator+(Meter a, int k) { return new Meter(a.m * 10 + k); } "
    "Meter operator*(Meter a, Meter b) { return new Meter(a.m * b.m + 1); } };\n";

TEST(MachineOperate, PushAndOperateGiveWhatThePushAndTheOperatorGive) {
    struct Case {
        const char *values; // the globals a and b
        const char *body;
        const char *instruction;
    } cases[] = {
        {"int a = 2147483647; int b = 7;", "return a + b;", "PUSH_ADD_VV"},
        {"int a = -2147483647 - 1; int b = 7;", "return a - b;", "PUSH_SUB_VV"},
        {"int a = 2147483647; int b = 7;", "return a * b;", "PUSH_MUL_VV"},
        {"int a = 7; double b = 0.5;", "return a / b;", "PUSH_DIV_VV"},
        {"int a = -2147483647 - 1; int b = -1;", "return a / b;", "PUSH_DIV_VV"},
        {"int a = -2147483647 - 1; int b = -1;", "return a % b;", "PUSH_MOD_VV"},
        {"int a = 7; int b = 0;", "return a % b;", "PUSH_MOD_VV"},
        {"int a = 7; int b = 0;", "return a / b;", "PUSH_DIV_VV"},
        {"double a = 0.5; double b = sqrt(-1.0);", "return a * b;", "PUSH_MUL_VV"},
        {"double a = 0.5; int b = 7;", "return a - b;", "PUSH_SUB_VV"},
        {"string a = \"ab\"; int b = 7;", "return a + b;", "PUSH_ADD_VV"},
        {"int a = 7; string b = \"ab\";", "return a - b;", "PUSH_SUB_VV"},
        {"vec3 a = vec3(1, 2, 3); double b = 0.5;", "return a * b;", "PUSH_MUL_VV"},
        {"vec3 a = vec3(1, 2, 3); vec3 b = vec3(4, 5, 6);", "return a + b;", "PUSH_ADD_VV"},
        {"Meter a = new Meter(4); Meter b = new Meter(5);", "Meter r = a * b; return r.m;",
         "PUSH_MUL_VV"},
        {"Meter a = new Meter(4); int b = 7;", "Meter r = a + b; return r.m;", "PUSH_ADD_VV"},
        {"int a = 7;", "return a % 3;", "PUSH_MOD_VC"},
        {"int a = 7;", "return a / 0;", "PUSH_DIV_VC"},
        {"double a = 0.5;", "return a * 3;", "PUSH_MUL_VC"},
        {"string a = \"ab\";", "return a + 1.5;", "PUSH_ADD_VC"},
        {"int a = 2147483647;", "return a + 1;", "PUSH_ADD_VC"},
        {"Meter a = new Meter(4);", "Meter r = a + 2; return r.m;", "PUSH_ADD_VC"},
        {"int b = 7;", "return 3 - b;", "PUSH_SUB_CV"},
        {"vec3 b = vec3(1, 2, 3);", "return 2.0 * b;", "PUSH_MUL_CV"},
        {"int b = 0;", "return 1 / b;", "PUSH_DIV_CV"},
        {"string b = \"ab\";", "return \"x\" + b;", "PUSH_ADD_CV"},
        {"int b = 7;", "return 10 % b;", "PUSH_MOD_CV"},
        {"Meter b = new Meter(4);", "return 2 + b;", "PUSH_ADD_CV"},
    };
    for (const Case &c : cases) {
        expectOperate(std::string(meterClass) + c.values + " int f() { " + c.body + " }",
                      c.instruction);
    }
}

// A merge leaves an operand where the consumed instruction stood. Scoped ids count scopes, so a
// program with enough blocks has a variable whose id equals the JMP opcode: that operand must
// not be taken for a jump to thread (which wrote over the following word).
TEST(MachineOperate, MergesBesideAVariableThatReadsAsAJumpKeepTheCode) {
    struct Case {
        const char *before;
        const char *block; // one block of each of many, with its first variable c
        const char *result;
    } cases[] = {
        {"int s = 0;", "{ int c = K; s += 7 - c; }", "int: -42750"},
        {"int v[4]; for (int k = 0; k < 4; k++) v[k] = k + 1; int s = 0;",
         "{ int c = K % 4; s += v[c]; }", "int: 750"},
    };
    for (const Case &c : cases) {
        std::string source = std::string("int f() { ") + c.before + "\n";
        for (int k = 0; k < 300; k++) {
            std::string block = c.block;
            block.replace(block.find('K'), 1, std::to_string(k));
            source += block + "\n";
        }
        source += "return s; }";
        for (bool optimize : {false, true}) {
            std::string code;
            EXPECT_EQ(operateRun(source, optimize, code), c.result)
                << c.block << (optimize ? "" : " as compiled");
        }
    }
}

// Each operator call compiles an expression, which grows the code and the constants: the loop
// that called the operator goes on with the tables as they are now, in every form of the
// instruction that called it.
TEST(MachineOperate, OperatorsThatCompileCodeLeaveTheLoopOnTheGrownTables) {
    const std::string grow =
        "int compiled; "
        "class Grow { int g; Grow(int x) { g = x; } "
        "Grow operator+(Grow a, int k) { Expression e = new Expression(\"{ return 1 + 2; }\"); "
        "compiled += e.run(); return new Grow(a.g + k); } "
        "int operator<(Grow a, Grow b) { Expression e = new Expression(\"{ return 4; }\"); "
        "compiled += e.run(); return a.g < b.g; } };\n";
    const char *const loops[] = {
        "Grow a = new Grow(0); for (int i = 0; i < 40; i++) a = a + 1; return a.g + compiled;",
        "Grow a = new Grow(0); int k = 2; for (int i = 0; i < 40; i++) a = a + k; "
        "return a.g + compiled;",
        "Grow a = new Grow(0); for (int i = 0; i < 40; i++) a += 1; return a.g + compiled;",
        "Grow a = new Grow(0); for (int i = 0; i < 40; i++) a = (a + 1) + 2; "
        "return a.g + compiled;",
        "Grow a = new Grow(0); Grow b = new Grow(40); int n = 0; "
        "while (a < b) { a = a + 1; n++; } return n * 1000 + compiled;",
    };
    const int results[] = {40 + 120, 80 + 120, 40 + 120, 120 + 240, 40000 + 41 * 4 + 40 * 3};
    for (int i = 0; i < 5; i++) {
        for (bool optimize : {false, true}) {
            std::string code;
            EXPECT_EQ(operateRun(grow + "int f() { " + loops[i] + " }", optimize, code),
                      "int: " + std::to_string(results[i]))
                << loops[i] << (optimize ? "" : " as compiled");
        }
    }
}

} // namespace
