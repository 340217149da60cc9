// Expressions compiled into an interpreter at run time: plain expressions and braced blocks,
// their scopes, removal, and what a failed compile or a failing run leaves behind.

#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/ParseText.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Compiles snippets into an interpreter while the test runs and compares results as text holding a
// type and a value, such as "int: 6". A snippet becomes an id through add, and run turns that id
// into text. Errors show up in two ways: some calls write to the log, which tests compare word for
// word, while others throw a text that raised catches. Google Test builds a new fixture for each
// test, so ids, scopes and the log start afresh.
class ExpressionTest : public ::testing::Test {
protected:
    // ASSERT_EQ leaves only this helper, which has to return void for it; the test body goes on
    // after a failed load.
    void load(const char *program) {
        ASSERT_EQ(interpreter.compile(program, "program.cpp"), 1) << log.errors;
    }

    // The id has to reach the caller, so this uses EXPECT_NE: an ASSERT would need a void
    // function. An id of -1 means the compile failed.
    int add(const char *source) {
        int id = interpreter.addExpression(source);
        EXPECT_NE(id, -1) << source << ": " << log.errors;
        return id;
    }

    // A refused or failing run also reads as "int: 0" here, so a test that expects zero needs the
    // log to tell the two apart.
    std::string run(int id) {
        Variable ret;
        interpreter.runExpression(ret, id);
        StringStack<256> info;
        ret.getTypeInfo(info);
        return info.get();
    }

    // The error an operation raises to its caller, or "" when it raises none.
    template <class Operation>
    static std::string raised(Operation operation) {
        // Errors arrive as a thrown const char *. The text is copied into the returned string, and
        // an exception of another type passes through and fails the test.
        try {
            operation();
        } catch (const char *text) {
            return text;
        }
        return "";
    }

    // Declared before the interpreter, so it is constructed first and destroyed last.
    LogRecorder log;
    Interpreter interpreter;
};

TEST_F(ExpressionTest, PlainExpressionReadsTheProgramsCurrentValues) {
    load("int g = 3;");
    int id = add("g * 2");
    EXPECT_EQ(run(id), "int: 6");
    // The expression was compiled while g was 3. The next run gives 21 * 2 = 42, so g is read at
    // each run and not folded in at compile time.
    interpreter.setVariable("g", intValue(21));
    EXPECT_EQ(run(id), "int: 42");
    // Scope -1 marks a plain expression. Its code ends where the interpreter's code ends, as it
    // was added last.
    EXPECT_EQ(interpreter.getExpressions()[id].scope, -1);
    EXPECT_EQ(interpreter.getExpressions()[id].end, interpreter.getCode().size());
    EXPECT_EQ(log.errors, "");
}

TEST_F(ExpressionTest, BlockHasAScopeOfItsOwn) {
    load("int g = 3;");
    // Taken before the compile, the scope count is also the index that the block's new scope will
    // get.
    int first_scope = interpreter.getNumScopes();
    int id = add("{ int a; return a + 1; }");
    EXPECT_EQ(interpreter.getExpressions()[id].scope, first_scope);
    // The declaration of a has no initializer, so a value set from outside survives into the run:
    // 4 + 1 = 5.
    interpreter.setExpressionVariable(id, "a", intValue(4));
    EXPECT_EQ(run(id), "int: 5");
    EXPECT_EQ(interpreter.isExpressionVariable(id, "a"), 1);
    // The block's parent scope holds g, but the lookup covers just the block's own variables.
    EXPECT_EQ(interpreter.isExpressionVariable(id, "g"), 0);
    EXPECT_EQ(interpreter.getScope(first_scope)->getParent(), interpreter.getGlobal());

    StringStack<256> info;
    interpreter.getExpressionVariable(id, "a").getTypeInfo(info);
    EXPECT_STREQ(info.get(), "int: 4");
    EXPECT_EQ(log.errors, "");
}

TEST_F(ExpressionTest, BlockWithoutReturnGivesIntZero) {
    load("int g;");
    int id = add("{ g = 7; }");
    // The result is int 0 although the block ran: g has become 7.
    EXPECT_EQ(run(id), "int: 0");
    StringStack<256> info;
    interpreter.getVariable("g").getTypeInfo(info);
    EXPECT_STREQ(info.get(), "int: 7");
}

TEST_F(ExpressionTest, UnknownVariablesAreLoggedNotRaised) {
    int id = add("{ int a = 1; return a; }");
    // Neither call throws. Their messages gather in the log in call order, and the read of the
    // missing variable yields int 0.
    interpreter.setExpressionVariable(id, "b", intValue(2));
    StringStack<256> info;
    interpreter.getExpressionVariable(id, "c").getTypeInfo(info);
    EXPECT_STREQ(info.get(), "int: 0");
    EXPECT_EQ(log.errors, "Interpreter::setExpressionVariable(): unknown variable \"b\"\n"
                          "Interpreter::getExpressionVariable(): unknown variable \"c\"\n");
}

TEST_F(ExpressionTest, FunctionsOfABlockRunFromTheEngine) {
    load("int twice(int x) { return x * 2; }");
    int id = add("{ int scale(int x, int y) { return x * y; } }");
    // Name and argument count must both match, and a function of the surrounding program does not
    // count as the block's.
    EXPECT_EQ(interpreter.isExpressionFunction(id, "scale", 2), 1);
    EXPECT_EQ(interpreter.isExpressionFunction(id, "scale", 1), 0);
    EXPECT_EQ(interpreter.isExpressionFunction(id, "twice", 1), 0);
    int function = interpreter.getExpressionFunction(id, "scale", 2);
    int x = 6, y = 7;
    Variable ret;
    // The expression itself is never run; its function is callable as soon as the block is
    // compiled. The type list describes the addresses after it, so count, list and pointers have
    // to agree.
    interpreter.runFunction(ret, function, 2, "int,int", &x, &y);
    EXPECT_EQ(ret.getInt(), 42);
    EXPECT_EQ(raised([&] { interpreter.getExpressionFunction(id, "twice", 1); }),
              "Interpreter::getExpressionFunction(): can't find \"twice\" function with 1 "
              "arguments\n");
    // The scope's link to the program is back after every lookup, failed ones included.
    EXPECT_EQ(interpreter.getScope(interpreter.getExpressions()[id].scope)->getParent(),
              interpreter.getGlobal());
    EXPECT_EQ(log.errors, "");
}

TEST_F(ExpressionTest, NameBelongsToTheBlockScope) {
    int id = add("{ int a; return a; }");
    EXPECT_STREQ(interpreter.getExpressionName(id), "");
    interpreter.setExpressionName(id, "formula");
    EXPECT_STREQ(interpreter.getExpressionName(id), "formula");
    // A plain expression has no scope to name.
    int plain = add("1");
    EXPECT_STREQ(interpreter.getExpressionName(plain), "");
    // Reading the name of a plain expression gives an empty string, but setting one raises, as
    // there is nowhere to keep it.
    EXPECT_EQ(raised([&] { interpreter.setExpressionName(plain, "x"); }),
              "Interpreter::setExpressionName(): expression has no scope\n");
    EXPECT_EQ(interpreter.isExpressionVariable(plain, "a"), 0);
}

TEST_F(ExpressionTest, ExpressionsAreIndependentAndIdsKeepCounting) {
    load("int g = 2;");
    int first = add("g + 1");
    int second = add("g + 2");
    // Removal neither shifts nor frees ids: first was 0 and second is 1, so the next expression
    // gets 2.
    interpreter.removeExpression(first);
    EXPECT_EQ(run(second), "int: 4");
    EXPECT_EQ(add("g + 3"), 2);
    EXPECT_EQ(log.errors, "");

    EXPECT_EQ(run(first), "int: 0");
    EXPECT_EQ(log.errors, "Interpreter::runExpression(): expression is removed\n");
    // Without this the next comparison would also see the message of the refused run.
    log.clear();
    interpreter.removeExpression(first);
    EXPECT_EQ(log.errors, "Interpreter::removeExpression(): expression is already removed\n");
}

TEST_F(ExpressionTest, OperationsOnARemovedExpressionRaise) {
    int id = add("{ int a; int f() { return 1; } return a; }");
    interpreter.removeExpression(id);
    const Variable value = intValue(1);
    // Each row pairs a call with the exact text it must raise. Ids 7 and -1 were never handed out,
    // which gives a different message from a removed id.
    const struct {
        const char *expected;
        std::function<void()> operation;
    } cases[] = {
        {"Interpreter::setExpressionName(): expression is removed\n",
         [&] { interpreter.setExpressionName(id, "x"); }},
        {"Interpreter::getExpressionName(): expression is removed\n",
         [&] { interpreter.getExpressionName(id); }},
        {"Interpreter::isExpressionVariable(): expression is removed\n",
         [&] { interpreter.isExpressionVariable(id, "a"); }},
        {"Interpreter::setExpressionVariable(): expression is removed\n",
         [&] { interpreter.setExpressionVariable(id, "a", value); }},
        {"Interpreter::getExpressionVariable(): expression is removed\n",
         [&] { interpreter.getExpressionVariable(id, "a"); }},
        {"Interpreter::isExpressionFunction(): expression is removed\n",
         [&] { interpreter.isExpressionFunction(id, "f", 0); }},
        {"Interpreter::getExpressionFunction(): expression is removed\n",
         [&] { interpreter.getExpressionFunction(id, "f", 0); }},
        {"Interpreter::getExpressionName(): bad expression id 7\n",
         [&] { interpreter.getExpressionName(7); }},
        {"Interpreter::isExpressionVariable(): bad expression id -1\n",
         [&] { interpreter.isExpressionVariable(-1, "a"); }},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(raised(c.operation), c.expected);
    }
    // Removing and running log their errors instead of raising them. The exact comparison below
    // also shows that the raised errors above left nothing in the log.
    interpreter.removeExpression(9);
    EXPECT_EQ(run(9), "int: 0");
    EXPECT_EQ(log.errors, "Interpreter::removeExpression(): bad expression id 9\n"
                          "Interpreter::runExpression(): bad expression id 9\n");
}

TEST_F(ExpressionTest, FailedCompileLeavesTheProgramWorking) {
    load("int g = 5; int main() { return g + 1; }");
    const char *sources[] = {"g +", "{ int a; ", "{ goto nowhere; }", "undefined_name * 2",
                             "{ #error stop\n }", nullptr};
    for (const char *source : sources) {
        // Cleared for each source, so an earlier failure can't stand in for a missing message.
        log.clear();
        EXPECT_EQ(interpreter.addExpression(source), -1) << (source ? source : "null");
        EXPECT_NE(log.errors, "") << (source ? source : "null");
    }
    // The log was last cleared before the null source, so this message belongs to that one.
    EXPECT_TRUE(log.has("Interpreter::addExpression(): can't parse expression\n"));
    log.clear();
    // After six failed compiles the loaded program still gives 5 + 1 = 6, and a new expression
    // still compiles.
    Variable ret;
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 6);
    EXPECT_EQ(run(add("g * 3")), "int: 15");
    EXPECT_EQ(log.errors, "");
}

// A failed compile keeps the calls that wait to be resumed.
TEST_F(ExpressionTest, FailedCompileKeepsWaitingCalls) {
    load("int stage; int main() { stage = 1; wait; stage = 2; return 0; }");
    Variable ret;
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(interpreter.addExpression("stage +"), -1);
    // Resuming goes on after the wait and sets stage to 2. A restart from the top would stop at
    // the wait again with stage at 1.
    EXPECT_EQ(interpreter.runWaits(), 1);
    EXPECT_EQ(interpreter.getVariable("stage").getInt(), 2);
}

TEST_F(ExpressionTest, MissingLabelIsNamed) {
    EXPECT_EQ(interpreter.addExpression("{ goto nowhere; }"), -1);
    EXPECT_EQ(log.errors, "Interpreter::addExpression(): can't find \"nowhere\" label\n");
}

TEST_F(ExpressionTest, LabelsAndDefinesOfAnExpressionEndWithItsCompile) {
    load("int main() { goto done; done: return 1; }");
    // Counted after the program is compiled, so the later comparison shows just what the
    // expression adds.
    int labels = interpreter.getLabels().size();
    // The line break inside the string ends the #define. The loop raises n from 0 to 10 and jumps
    // back nine times, while n is 1 to 9.
    int id = add("{ #define TEN 10\n int n = 0; again: n++; if (n < TEN) goto again; return n; }");
    EXPECT_EQ(run(id), "int: 10");
    EXPECT_EQ(interpreter.getLabels().size(), labels);
    EXPECT_EQ(interpreter.isDefine("TEN"), 0);
    // The same label name is free again for the next expression.
    EXPECT_EQ(run(add("{ again: return 3; }")), "int: 3");
}

TEST_F(ExpressionTest, InterpreterWithoutProgramGetsAnEmptyGlobalScope) {
    // No program was loaded, so there is no global scope until the first expression is added.
    ASSERT_EQ(interpreter.getGlobal(), nullptr);
    int id = add("1 + 2");
    EXPECT_NE(interpreter.getGlobal(), nullptr);
    EXPECT_EQ(run(id), "int: 3");
    EXPECT_EQ(run(add("{ int x = 5; return x * 4; }")), "int: 20");
}

TEST_F(ExpressionTest, RunErrorIsLoggedAndLeavesTheStackAlone) {
    // An unset int reads as 0. Dividing by a variable lets the block compile and fail while it
    // runs.
    int id = add("{ int zero; return 1 / zero; }");
    int depth = interpreter.getStackDepth();
    EXPECT_EQ(run(id), "int: 0");
    EXPECT_NE(log.errors, "");
    // The depth was taken before the run, so operands pushed before the failure must be gone. The
    // current interpreter is reset as well.
    EXPECT_EQ(interpreter.getStackDepth(), depth);
    EXPECT_EQ(Interpreter::get(), nullptr);
}

TEST_F(ExpressionTest, ClearForgetsExpressions) {
    load("int g = 1;");
    add("g");
    // Loading a second program drops the expressions, and ids start again at 0, unlike after a
    // single removal.
    load("int h = 2;");
    EXPECT_EQ(interpreter.getExpressions().size(), 0);
    EXPECT_EQ(add("h"), 0);
}

} // namespace
