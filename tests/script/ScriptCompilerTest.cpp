// The compiler and the loader seen from the engine: the code of expressions, compile errors,
// an interpreter that stays usable after a failed load, and the calls into a loaded program.

#include "Mnemonics.h"

#include "corelib/Buffer.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The mnemonics of a program's code, operands left out.

int intResult(Interpreter &interpreter, const char *name) {
    // A script function that hands back a float or a string gives -9999, so a result of the wrong
    // type can't pass for an expected number. A function that isn't found gives 0 instead, because
    // runFunction then sets ret to INT 0.
    Variable ret;
    interpreter.runFunction(ret, name);
    return ret.getType() == Variable::INT ? ret.getInt() : -9999;
}

// Every expression initialises r, so the expected code is the expression's own code followed by
// the store into r and the end of the program. In "(a + b) * c" the first operator pushes the sum
// of two variables, and the second takes c as its operand, with no separate push. In "a & b == c"
// the comparison binds tighter, so a waits on the stack while b is compared with c, and AND finds
// both operands there.
TEST(ScriptCompilerTest, OperandsFoldIntoTheOperatorInstruction) {
    struct Case {
        const char *expression;
        const char *code;
    } cases[] = {
        {"a + 1", "PUSH_ADD_VC"},
        {"1 + a", "PUSH_ADD_CV"},
        {"(a + b) * c", "PUSH_ADD_VV MUL_V"},
        {"a * b + c * d", "PUSH_MUL_VV PUSH_MUL_VV ADD"},
        {"a - b - c", "PUSH_SUB_VV SUB_V"},
        {"a & b == c", "PUSH_V PUSH_V EQ_V AND"},
        {"-a", "PUSH_V NEG"},
        {"a && b", "PUSH_V JZ PUSH_V JMP PUSH_C"},
        {"a++", "PUSH_V INC_V"},
        {"c ? 1 : 2", "PUSH_V JZ PUSH_C JMP PUSH_C"},
    };
    LogRecorder log;
    for (const Case &c : cases) {
        // A new interpreter for each case keeps the code of earlier cases out of the mnemonics
        // that are compared.
        Interpreter interpreter;
        std::string source = std::string("int a, b, c, d; int r = ") + c.expression + ";";
        ASSERT_EQ(interpreter.compile(source.c_str(), "code.cpp"), 1) << log.errors;
        // The suffix is the same for all cases: POP_V stores the value into r, then the top-level
        // code ends. The declarations of a, b, c and d without initialisers add no instructions.
        EXPECT_EQ(mnemonics(interpreter), std::string(c.code) + " POP_V PUSH_C RET")
            << c.expression;
    }
}

TEST(ScriptCompilerTest, CompileErrorsNameTheLine) {
    // The error is only a fragment of the logged message. The file and line in front of a message
    // are checked by ErrorsCarryFileAndLine.
    struct Case {
        const char *source;
        const char *error;
    } cases[] = {
        {"int x = 1 (2);", "error before '(' in \" 1 (2)\""},
        {"int y; int x = y y;", "error before \"y\""},
        {"int x = 1 +;", "can't parse \" 1 +\" expression"},
        {"int x = *p;", "bad unary operator '*'"},
        {"int x = (1;", "some errors with count of '(' and ')'"},
        {"int a; int b = a ? : 1;", "can't parse ternary operator"},
        {"int a; int b = a ? 1 : ;", "can't parse ternary operator"},
        {"x: int a;\nx: a = 1;", "label \"x\" is already defined"},
        {"break;", "break statement not within loop or switch"},
        {"int i; while (i) { switch (i) { continue; } }\ncontinue;",
         "continue statement not within loop"},
        {"default: ;", "default statement not within switch"},
        {"case 1: ;", "case statement not within switch"},
        {"yield 5;", "can't yield from this statement"},
        {"enum { S = \"x\" };", "Variable::inc(): bad operand"},
        {"int f(int a);\nint f(float a) { return 0; }", "different argument prototype"},
        {"int f() { return 0; }\nint f() { return 1; }", "is already defined"},
        {"int g(int a, int b) { return a; }\nint x = g(, 2);", "too few arguments"},
        {"vec4 v; float x = v.xyzwx;", "unknown component \"xyzwx\""},
        {"float x = 1.5.5;", "too many '.'"},
        {"float x = 1e;", "error after 'e'"},
        {"int x = 12ab;", "bad integer constant"},
        {"#define warn_long\nlong x = 10L;", "long constant \"10L\""},
        {"#define warn_double\ndouble x = 1.5;", "double constant \"1.5\""},
        {"int a; if (a) a = 1; else ifx = 2;", "Parser::expectSymbol()"},
        {"int x = nothing;", "unknown token \"nothing\""},
        {"int a[3]; int x = a;", "arrays can't be used in expressions"},
        {"void inc(int &x) { x++; }\nint n; inc(n + 1);", "bad reference \"n + 1\""},
        {"int x; x === 1;", "unknown operation"},
        {"int f(int a[], int &b[]);", "can't reference array"},
        {"goto nowhere;", "can't find \"nowhere\" label"},
        {"int a;\n\n  undefined_name = 1;", "unknown token \"undefined_name\""},
    };
    for (const Case &c : cases) {
        // The log is made anew for each case, so a message left by an earlier source can't satisfy
        // the search for this one.
        LogRecorder log;
        Interpreter interpreter;
        EXPECT_EQ(interpreter.compile(c.source, "bad.cpp"), 0) << c.source;
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << c.source << "\n" << log.errors;
        // A failed compile must leave no global scope behind, whichever stage refused the source.
        EXPECT_EQ(interpreter.getGlobal(), nullptr) << c.source;
    }
}

// Wraps the constant 1 in depth pairs of parentheses: nested(2) is "((1))", and nested(0) is plain
// "1". The value stays 1 at any depth. The depth must not be negative, since it becomes an
// unsigned string length.
std::string nested(int depth) {
    return std::string(depth, '(') + "1" + std::string(depth, ')');
}

// Parentheses nest on the scanner's own stack up to a fixed depth, in a program and in an
// expression compiled at run time; deeper nesting is a compile error that names the line.
TEST(ScriptCompilerTest, ParenthesesNestToAFixedDepth) {
    LogRecorder log;
    Interpreter interpreter;
    // The deep expression stands on the second line, and main returns its value, so the test sees
    // that it was evaluated as well as accepted. The limit lies somewhere between the 10000 levels
    // that pass here and the 100000 that fail below.
    std::string deep = "int x = 1;\nint y = " + nested(10000) + ";\nint main() { return y; }\n";
    ASSERT_EQ(interpreter.compile(deep.c_str(), "deep.cpp"), 1) << log.errors;
    EXPECT_EQ(intResult(interpreter, "main"), 1);
    // Expression ids start at zero or above and -1 means failure, unlike function ids, where 0
    // means not found.
    int id = interpreter.addExpression(nested(10000).c_str());
    ASSERT_GE(id, 0) << log.errors;
    Variable ret;
    EXPECT_EQ(interpreter.runExpression(ret, id).getInt(), 1);

    const char *error = "Interpreter::parse_expression(): parentheses nest too deep\n";
    log.clear();
    EXPECT_EQ(interpreter.addExpression(nested(100000).c_str()), -1);
    // The whole log is compared, so there must be exactly one message. An expression added at run
    // time has no file, so nothing stands in front of it. The log has to be cleared before each
    // such comparison.
    EXPECT_EQ(log.errors, error);
    log.clear();
    std::string deeper = "int x = 1;\nint y = " + nested(100000) + ";\n";
    EXPECT_EQ(interpreter.compile(deeper.c_str(), "deeper.cpp"), 0);
    EXPECT_EQ(log.errors, std::string("deeper.cpp:2: ") + error);
}

// Namespace and class bodies that the declarations ahead of a block walk nest as deep as
// statements may: a hostile depth is a compile error, not a stack overflow.
TEST(ScriptCompilerTest, DeclarationBodiesNestToAFixedDepth) {
    // One interpreter serves all the cases, so each compile also follows whatever the previous one
    // left behind.
    LogRecorder log;
    Interpreter interpreter;
    struct Case {
        const char *open;
        const char *close;
        int depth;
        int compiles;
    } cases[] = {
        {"namespace a {", "}", 100, 1},
        {"class A {", "};", 100, 1},
        {"namespace a {", "}", 200000, 0},
        {"class A {", "};", 200000, 0},
    };
    for (const Case &c : cases) {
        // For a depth of 2 the text is "namespace a {namespace a {}}" followed by main. The bodies
        // hold nothing but the next level, so depth is the only thing that can make the compile
        // fail.
        std::string text;
        for (int i = 0; i < c.depth; i++) {
            text += c.open;
        }
        for (int i = 0; i < c.depth; i++) {
            text += c.close;
        }
        text += "\nint main() { return 1; }\n";
        // Both refused cases log the same message. Without this, the second could pass on the text
        // that the first one left.
        log.clear();
        EXPECT_EQ(interpreter.compile(text.c_str(), "nested.cpp"), c.compiles) << c.open << c.depth;
        if (!c.compiles) {
            EXPECT_NE(log.errors.find("statements and expressions nest too deep\n"),
                      std::string::npos);
        }
    }
}

// A ?: inside parentheses belongs to the innermost group that holds it at its own level, with
// brackets and quoted text counted as the scanner counts them.
TEST(ScriptCompilerTest, ConditionalsBelongToTheirOwnGroup) {
    // The operator after the closing parenthesis is what tells right from wrong. "(t ? 1 : 2) +
    // 10" must be 11, but if the + 10 were drawn into the else branch the result would be 1. "(v[t
    // ? 1 : 0] + 1) * 2" picks v[1], which is 6, and gives 14. In the strlen case the question
    // mark is quoted text of length 1, so the result is (1 + 1) * 3 = 6.
    struct Case {
        const char *expression;
        int value;
    } cases[] = {
        {"(t ? 1 : 2) + 10", 11},
        {"((t ? 1 : 2)) * 3", 3},
        {"((((f ? 4 : 5))))", 5},
        {"(f ? 1 : (t ? 2 : 3)) + 1", 3},
        {"(t ? (f ? 1 : 2) : 3) * 10", 20},
        {"(1 + (f ? 1 : 2)) * (t ? 5 : 6)", 15},
        {"(v[t ? 1 : 0] + 1) * 2", 14},
        {"(strlen(\"?\") + 1) * 3", 6},
        {"(t ? 1 : 2) ? 7 : 8", 7},
        {"(t && (f || t) ? 9 : 10) + 1", 10},
    };
    LogRecorder log;
    for (const Case &c : cases) {
        Interpreter interpreter;
        // t and f are variables set to 1 and 0. The array takes its initial values in parentheses,
        // so v[0] is 5 and v[1] is 6.
        std::string source = "int t = 1; int f = 0; int v[] = (5, 6);\n"
                             "int main() { return ";
        source.append(c.expression).append("; }\n");
        ASSERT_EQ(interpreter.compile(source.c_str(), "groups.cpp"), 1)
            << c.expression << log.errors;
        EXPECT_EQ(intResult(interpreter, "main"), c.value) << c.expression;
    }
}

TEST(ScriptCompilerTest, ErrorsCarryFileAndLine) {
    LogRecorder log;
    Interpreter interpreter;
    // The unknown name stands on the third line, after an empty one, so the count has to include
    // lines without code.
    EXPECT_EQ(interpreter.compile("int a;\n\n  undefined_name = 1;\n", "where.cpp"), 0);
    // The offending source line is logged too, with its indentation kept, apart from the message
    // that carries the position.
    EXPECT_TRUE(log.hasError("  undefined_name = 1;\n")) << log.warnings;
    EXPECT_TRUE(log.has("where.cpp:3: Interpreter::parse(): unknown token \"undefined_name\"\n"))
        << log.errors;
}

TEST(ScriptCompilerTest, FailedLoadLeavesTheInterpreterUsable) {
    LogRecorder log;
    Interpreter interpreter;
    // This define comes from the engine and must outlive a failed load, while OWN comes from the
    // source and must go with it.
    interpreter.setDefine("ENGINE", "1");
    ASSERT_EQ(interpreter.compile("#define OWN 1\nint main() { return 1 +; }", "bad.cpp"), 0);
    EXPECT_FALSE(interpreter.isDefine("OWN"));
    EXPECT_TRUE(interpreter.isDefine("ENGINE"));
    EXPECT_EQ(interpreter.getCode().size(), 0);
    // ENGINE still expands to 1, so main returns 1 + 41 = 42.
    ASSERT_EQ(interpreter.compile("int main() { return ENGINE + 41; }", "good.cpp"), 1)
        << log.errors;
    EXPECT_EQ(intResult(interpreter, "main"), 42);
    EXPECT_FALSE(interpreter.isDefine("__VERSION__"));
    // A run-time error in the top-level code fails the load the same way.
    log.clear();
    // Top-level code runs inside compile, so a division by zero in an initialiser makes compile
    // itself return 0, though the source parses.
    EXPECT_EQ(interpreter.compile("int x = 1 / 0;", "zero.cpp"), 0);
    EXPECT_TRUE(log.has("division by zero")) << log.errors;
    EXPECT_EQ(interpreter.getGlobal(), nullptr);
    // No clear() is called between the loads: compile alone has to get the interpreter ready again
    // after a parse error, a good program and a run-time error.
    EXPECT_EQ(interpreter.compile("int main() { return 7; }", "again.cpp"), 1);
    EXPECT_EQ(intResult(interpreter, "main"), 7);
}

TEST(ScriptCompilerTest, LoadReadsFilesAndReportsMissingOnes) {
    LogRecorder log;
    Interpreter interpreter;
    // A null name is refused with its own message, and a path that can't be opened is quoted in
    // the message. Both return 0, as a failed compile does.
    EXPECT_EQ(interpreter.load(nullptr), 0);
    EXPECT_TRUE(log.has("Interpreter::load(): bad arguments\n"));
    EXPECT_EQ(interpreter.load("/nonexistent/script.cpp"), 0);
    EXPECT_TRUE(log.has("Interpreter::load(): can't open \"/nonexistent/script.cpp\" file\n"));
}

TEST(ScriptCompilerTest, ElseIsRecognisedByItsFourLetters) {
    LogRecorder log;
    Interpreter interpreter;
    // There is no variable called elsewhere. The text after the if statement is read as "else"
    // followed by "where = 2;", and since a is 0 that branch runs and main returns 2. Requiring a
    // word boundary after else would turn this source into an unknown token error.
    ASSERT_EQ(interpreter.compile("int a = 0; int where = 0;\nif (a) a = 1; elsewhere = 2;\n"
                                  "int main() { return where; }",
                                  "else.cpp"),
              1)
        << log.errors;
    EXPECT_EQ(intResult(interpreter, "main"), 2);
}

// Each test gets its own interpreter with this program already compiled. The functions that
// contain wait stop there and finish in a later runWaits; they record their progress in the
// globals step, r and seen, which the tests read from outside.
class LoadedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // If this assertion fails, googletest skips the test body, so the tests can rely on the
        // program being loaded.
        ASSERT_EQ(interpreter.compile("int f(int a, float b) { return a * 100 + b * 10; }\n"
                                      "int fib(int n) { if (n < 2) return n;\n"
                                      "  return fib(n - 1) + fib(n - 2); }\n"
                                      "int d(int a, int b = 2) { return a + b; }\n"
                                      "int step = 0;\n"
                                      "int waiting() { step = 1; wait 7; step = 2; return 3; }\n"
                                      "string name(string s) { return s + \"!\"; }\n"
                                      "void later(int &x) { x = 1; wait 0; x = 2; }\n"
                                      "int r = 0;\n"
                                      "int outer() { later(r); return r; }\n"
                                      "string seen = \"\";\n"
                                      "int twice(int a) { int b = a * 2; wait a;\n"
                                      "  seen += \"\" + a + \":\" + b + \" \"; return b; }\n",
                                      "program.cpp"),
                  1)
            << log.errors;
    }
    // Declared ahead of the interpreter, so it is built first and destroyed last.
    LogRecorder log;
    Interpreter interpreter;
};

TEST_F(LoadedProgram, FunctionIdsAreFoundByExactCountAndCached) {
    // A valid id is above zero; 0 is the answer for a function that isn't there.
    int id = interpreter.getFunction("f", 2);
    EXPECT_GT(id, 0);
    EXPECT_EQ(interpreter.getFunction("f", 2), id);
    EXPECT_EQ(interpreter.isFunction("f", 2), 1);
    EXPECT_EQ(interpreter.isFunction("f", 1), 0);
    // The default of d's second parameter doesn't count here: d has two parameters, so a lookup
    // with one argument finds nothing, although a script could call d(1).
    EXPECT_EQ(interpreter.getFunction("d", 1), 0);
    EXPECT_TRUE(log.has("Interpreter::getFunction(): can't find \"d\" function\n")) << log.errors;
    Variable ret;
    // A call by an unknown name logs two messages, because the failed lookup gives id 0 and that
    // id is then refused. The caller still gets a defined result, the int 0.
    interpreter.runFunction(ret, "missing");
    EXPECT_TRUE(log.has("Interpreter::getFunction(): can't find \"missing\" function\n"));
    EXPECT_TRUE(log.has("Interpreter::runFunction(): bad function id 0\n"));
    EXPECT_EQ(ret.getType(), Variable::INT);
    EXPECT_EQ(ret.getInt(), 0);
}

// Asked in turn by name and count, each answer is its own; a new program answers anew, also for
// the question asked last before it.
TEST_F(LoadedProgram, RepeatedLookupsFollowTheNameCountAndProgram) {
    const int f = interpreter.getFunction("f", 2);
    const int fib = interpreter.getFunction("fib", 1);
    ASSERT_GT(f, 0);
    ASSERT_GT(fib, 0);
    ASSERT_NE(f, fib);
    struct Lookup {
        const char *name;
        int num_args;
        int id;
    };
    // The order matters. It asks the same question twice in a row, changes the count under one
    // name, and tries names that are a prefix or an extension of fib, so an answer remembered from
    // the previous question would show if it were matched too loosely.
    const Lookup lookups[] = {
        {"f", 2, f},   {"f", 2, f},    {"fib", 1, fib}, {"f", 2, f},   {"f", 1, 0}, {"fi", 1, 0},
        {"fib", 1, fib}, {"fibs", 1, 0}, {"fib", 1, fib}, {"fib", 2, 0}, {"f", 2, f},
    };
    for (const Lookup &lookup : lookups) {
        EXPECT_EQ(interpreter.getFunction(lookup.name, lookup.num_args), lookup.id)
            << lookup.name << " " << lookup.num_args;
    }
    // The last question before this was f with 2 arguments, and the same one is the first asked of
    // the new program. The new f subtracts, so 7 and 2 give 5, where the old one would give 720.
    // fib must be gone.
    interpreter.clear();
    ASSERT_EQ(interpreter.compile("int g(int a) { return a; }\n"
                                  "int f(int a, int b) { return a - b; }\n",
                                  "other.cpp"),
              1)
        << log.errors;
    Variable ret;
    int seven = 7, two = 2;
    interpreter.runFunction(ret, interpreter.getFunction("f", 2), 2, "int,int", &seven, &two);
    EXPECT_EQ(ret.getIntSafe(), 5);
    EXPECT_EQ(interpreter.getFunction("fib", 1), 0);
}

TEST_F(LoadedProgram, TypedArgumentsReachTheFunction) {
    int five = 5;
    float half = 0.5f;
    Variable ret;
    // The type list names what each pointer refers to: 5 * 100 + 0.5 * 10 is 505.
    interpreter.runFunction(ret, "f", 2, "int,float", &five, &half);
    EXPECT_EQ(ret.getIntSafe(), 505);
    // A null pointer for the float counts as 0, which leaves 500. The space after the comma in the
    // type list is accepted.
    interpreter.runFunction(ret, "f", 2, "int, float", &five, nullptr);
    EXPECT_EQ(ret.getIntSafe(), 500);
    Variable a, b;
    a.setInt(2);
    b.setInt(3);
    // A star passes a Variable, whatever type it holds: 2 * 100 + 3 * 10 is 230.
    interpreter.runFunction(ret, "f", 2, "*,*", &a, &b);
    EXPECT_EQ(ret.getIntSafe(), 230);
    // A string argument is the character pointer itself, not a pointer to it.
    interpreter.runFunction(ret, "name", 1, "string", "hi");
    EXPECT_STREQ(ret.getStringSafe(), "hi!");
    EXPECT_EQ(interpreter.getStackDepth(), 0);
}

TEST_F(LoadedProgram, BadArgumentsAreReported) {
    int five = 5;
    Variable ret;
    // The first parameter of f is an int, so "float" is refused. Arguments are counted from 0 in
    // the message, and the result is the int 0.
    interpreter.runFunction(ret, "f", 2, "float,float", &five, &five);
    EXPECT_TRUE(log.has("Interpreter::runFunction(): bad 0 argument type \"float\"\n"));
    EXPECT_EQ(ret.getInt(), 0);
    interpreter.runFunction(ret, interpreter.getFunction("fib", 1), 1, "*,*", &five, &five);
    EXPECT_TRUE(log.has("Interpreter::runFunction(): too many arguments\n")) << log.errors;
    // A correct call after the refused ones still works, fib(5) being 5, and the stack depth below
    // shows that nothing was left behind.
    interpreter.runFunction(ret, interpreter.getFunction("fib", 1), 1, "int", &five);
    EXPECT_EQ(ret.getInt(), 5);
    EXPECT_EQ(interpreter.getStackDepth(), 0);
}

TEST_F(LoadedProgram, RecursionFromTheEngineKeepsItsLocals) {
    int n = 20;
    Variable ret;
    // fib needs n again for fib(n - 2) after fib(n - 1) has returned, so a callee that overwrote
    // the caller's n would spoil the sum.
    interpreter.runFunction(ret, "fib", 1, "int", &n);
    EXPECT_EQ(ret.getInt(), 6765);
}

// Each activation keeps its arguments in their order and the locals of its inner blocks: the
// caller's locals are saved apart from the arguments.
TEST(ScriptCompilerTest, RecursionKeepsArgumentsAndBlockLocalsInOrder) {
    LogRecorder log;
    Interpreter interpreter;
    ASSERT_EQ(interpreter.compile("string walk(int depth, string tag, int step) {\n"
                                  "  string mine = tag + depth;\n"
                                  "  if (depth > 0) {\n"
                                  "    string inner = walk(depth - 1, tag + \"-\", step * 2);\n"
                                  "    mine += \"(\" + inner + \")\";\n"
                                  "  }\n"
                                  "  return mine + \":\" + step + tag;\n"
                                  "}\n"
                                  "string main() { return walk(2, \"a\", 1); }\n",
                                  "walk.cpp"),
              1)
        << log.errors;
    Variable ret;
    interpreter.runFunction(ret, "main");
    ASSERT_EQ(ret.getType(), Variable::STRING) << log.errors;
    // The innermost call, walk(0, "a--", 4), gives "a--0:4a--". The middle one puts that in
    // parentheses after "a-1" and adds ":2a-", and the outer one wraps the result after "a2" and
    // adds ":1a". The step and tag after each colon are read after the recursive call, so they
    // show that the arguments survived it.
    EXPECT_STREQ(ret.getString().get(), "a2(a-1(a--0:4a--):2a-):1a");
    EXPECT_EQ(interpreter.getStackDepth(), 0);
}

TEST_F(LoadedProgram, WaitingFunctionsResumeInRunWaits) {
    Variable ret;
    interpreter.runFunction(ret, "waiting");
    // The call returns at the wait with the wait's value, 7. The 3 that the function returns later
    // doesn't reach this ret.
    EXPECT_EQ(ret.getInt(), 7);
    EXPECT_EQ(interpreter.getVariable("step").getInt(), 1);
    EXPECT_EQ(interpreter.getStackDepth(), 0);
    // The result isn't a count of resumed functions: it is also 1 below, where two calls are
    // waiting.
    EXPECT_EQ(interpreter.runWaits(), 1);
    EXPECT_EQ(interpreter.getVariable("step").getInt(), 2);
    EXPECT_EQ(interpreter.getStackDepth(), 0);
}

// Two calls of one function from the engine that both wait each resume with their own argument
// and locals, also when the whole state is saved and restored before the frame that resumes them.
TEST_F(LoadedProgram, WaitingCallsOfOneFunctionKeepTheirOwnLocals) {
    for (bool restore : {false, true}) {
        // Both rounds use the same interpreter, so seen has to be emptied before the second one.
        Variable empty;
        empty.setString("");
        interpreter.setVariable("seen", empty);
        Variable ret;
        for (int a : {1, 2}) {
            // The int passed here is a loop variable that no longer exists when runWaits resumes
            // the call, so the waiting call must hold its own copy of the value.
            interpreter.runFunction(ret, "twice", 1, "int", &a);
            EXPECT_EQ(ret.getInt(), a);
        }
        if (restore) {
            Buffer state;
            ASSERT_EQ(interpreter.saveState(&state), 1) << log.errors;
            // Saving leaves the position at the end of the buffer, and restoring has to read from
            // its start.
            state.seekSet(0);
            ASSERT_EQ(interpreter.restoreState(&state), 1) << log.errors;
        }
        EXPECT_EQ(interpreter.runWaits(), 1);
        // Each entry pairs an argument with its double, so mixed-up locals would show as 1:4 or
        // 2:2. The calls resume in the order in which they were made.
        EXPECT_STREQ(interpreter.getVariable("seen").getStringSafe(), "1:2 2:4 ") << restore;
        EXPECT_EQ(interpreter.getWaits().size(), 0);
        EXPECT_EQ(interpreter.getStackDepth(), 0);
    }
    EXPECT_EQ(log.errors, "");
}

// The caller copies a reference argument back after the callee returns, also when the callee
// returned in a later runWaits.
TEST_F(LoadedProgram, ReferencesComeBackAfterAWait) {
    Variable ret;
    interpreter.runFunction(ret, "outer");
    // later has already set x to 1, but r is still 0, since nothing is copied back until later
    // returns. After runWaits, r goes straight to 2.
    EXPECT_EQ(interpreter.getVariable("r").getInt(), 0);
    EXPECT_EQ(interpreter.runWaits(), 1);
    EXPECT_EQ(interpreter.getVariable("r").getInt(), 2);
    EXPECT_EQ(interpreter.getStackDepth(), 0);
}

} // namespace
