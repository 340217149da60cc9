// Class names as the compiler looks them up: the compiler skips the lookup of a class while no
// scope declares one, so programs with and without classes compiled one after another on one
// interpreter, and a restored program whose classes an expression names after the restore,
// must each see exactly their own classes.

#include "corelib/Buffer.h"
#include "tests/script/ScriptFixture.h"

namespace {

class ClassNameLookupTest : public ScriptFixture {};

const char *const counter_program =
    "class Tally { int count; int next() { count++; return count; } };\n"
    "int main() { Tally t = new Tally(); t.next(); return t.next(); }\n";

TEST_F(ClassNameLookupTest, EachProgramOnOneInterpreterSeesItsOwnClasses) {
    struct Case {
        const char *program;
        const char *expected;
    };
    const Case cases[] = {
        {"int main() { int Tally = 3; return Tally; }", "int: 3"},
        {counter_program, "int: 2"},
        {"int main() { int Tally = 5; return Tally; }", "int: 5"},
        {"int main() { Tally t; return 0; }",
         "error: test.cpp:1: Interpreter::parse(): unknown token \"Tally\"\n"},
        {counter_program, "int: 2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.program), c.expected) << c.program;
    }
}

TEST_F(ClassNameLookupTest, ARestoredProgramsClassesAreNamedByLaterExpressions) {
    ASSERT_TRUE(compile(counter_program)) << log.errors;
    Buffer state;
    ASSERT_EQ(interpreter.saveState(&state), 1) << log.errors;
    state.seekSet(0);
    ASSERT_EQ(interpreter.restoreState(&state), 1) << log.errors;
    int id = interpreter.addExpression("{ Tally t = new Tally(); t.next(); return t.next(); }");
    ASSERT_NE(id, -1) << log.errors;
    Variable ret;
    interpreter.runExpression(ret, id);
    EXPECT_EQ(result(ret), "int: 2");
}

} // namespace
