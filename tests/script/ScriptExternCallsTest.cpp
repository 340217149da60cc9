// Scripts that use bound functions and variables: defaults from the argument text, further
// arguments after "...", the count of a literal format, dropped results, read-only variables,
// their elements and swizzles, case labels and dotted library names.

#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// a * 100 + b * 10 + c of its three int arguments.
int threeDigits(int a, int b, int c) {
    return a * 100 + b * 10 + c;
}

// join(first, ...): the texts of first and its further arguments, one after another.
class Join : public ExternFunctionBase {
public:
    // A Join holds nothing but its fixed argument text, so a new one is as good as a copy.
    ExternFunctionBase *clone() const override { return new Join; }
    // Counts only the named argument; the further ones are announced by the "..." in the argument
    // text.
    int get_num_args() const override { return 1; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override { return name; }
    void run(ValueStack &stack) override {
        // The named argument is on top of the stack, then the count of further arguments, then
        // those arguments in call order. For join("3", "a", "b", "1") the pops give "3", 3, "a",
        // "b" and "1". All of them have to be taken off before the result is pushed.
        std::string text = stack.pop().getStringSafe();
        int count = stack.pop().getIntSafe();
        for (int i = 0; i < count; i++) {
            text += stack.pop().getStringSafe();
        }
        stack.push().setString(text.c_str());
    }

private:
    // Entries are separated by commas, one for each parameter. The empty entry before the comma
    // means that first has no default.
    ExternArgumentText args{",..."};
};

// These are bound by address, so they have to outlive every interpreter that uses them; at
// namespace scope they do.
const int limit = 41;
const vec3 position(1.0f, 2.0f, 3.0f);

class ExternCalls : public ::testing::Test {
protected:
    void SetUp() override {
        interpreter.addExternLibrary("engine");
        interpreter.addExternLibrary("engine.world");
        // The first argument has no default, the second is 2 and the third is 3. The same function
        // is bound below without any defaults, and under a dotted name with a default for the last
        // argument only.
        interpreter.addExternFunction("digits", makeExternFunction(&threeDigits, ",2,3"));
        interpreter.addExternFunction("required", makeExternFunction(&threeDigits));
        interpreter.addExternFunction("engine.world.digits",
                                      makeExternFunction(&threeDigits, ",,0"));
        interpreter.addExternFunction("join", new Join);
        interpreter.addExternVariable("limit", makeExternVariable(&limit));
        interpreter.addExternVariable("position", makeExternVariable(&position));
    }

    // Returns -1 when the source doesn't compile, so a test script shouldn't return -1 itself. It
    // can be called repeatedly in one test: each compile replaces the program, while the bindings
    // from SetUp stay.
    int run(const char *source) {
        Variable ret;
        if (interpreter.compile(source, "extern.cpp") != 1) {
            return -1;
        }
        interpreter.runFunction(ret, "main");
        return ret.getIntSafe();
    }

    LogRecorder log;
    Interpreter interpreter;
};

TEST_F(ExternCalls, DefaultsComeFromTheArgumentText) {
    EXPECT_EQ(run("int main() { return digits(1); }"), 123) << log.errors;
    // The given 5 replaces only the middle default, so the digits are 1, 5 and 3.
    EXPECT_EQ(run("int main() { return digits(1, 5); }"), 153);
    EXPECT_EQ(run("int main() { return engine.world.digits(4, 5); }"), 450);
    EXPECT_EQ(run("int main() { digits(1, 2, 3); return 7; }"), 7);
    EXPECT_EQ(run("int main() { return required(1, 2, 3); }"), 123);
    // Without an argument text a short call finds no function at all. With one, as in digits()
    // below, the function is found and the missing default is reported by its index.
    EXPECT_EQ(run("int main() { return required(1); }"), -1);
    EXPECT_TRUE(log.has("can't find \"required\" function with 1 arguments\n")) << log.errors;
    EXPECT_EQ(run("int main() { return digits(); }"), -1);
    EXPECT_TRUE(log.has("Interpreter::parse_args(): can't read 0 default argument\n"));
    EXPECT_EQ(run("int main() { return digits(1, 2, 3, 4); }"), -1);
    EXPECT_TRUE(log.has("Interpreter::parse_args(): too many arguments for function with 3 "
                        "arguments\n"))
        << log.errors;
}

TEST_F(ExternCalls, FurtherArgumentsAndLiteralFormats) {
    // run() reads the result as an int, so this string result is fetched directly.
    ASSERT_EQ(
        interpreter.compile("string main() { string first = \"3\";\n"
                            "return join(first, \"a\", \"b\", \"1\"); }",
                            "j.cpp"),
        1)
        << log.errors;
    Variable ret;
    interpreter.runFunction(ret, "main");
    EXPECT_STREQ(ret.getStringSafe(), "3ab1");
    // "%%" prints a percent sign and takes no argument, so this format needs just one.
    EXPECT_EQ(run("int main() { printf(\"%d%%\", 1); return 0; }"), 0) << log.errors;
    // Neighbouring literals form one format, which needs two arguments here; the message quotes
    // them as they are written.
    EXPECT_EQ(run("int main() { printf(\"%d \" \"%d\", 1); return 0; }"), -1);
    EXPECT_TRUE(log.has("too few arguments for format \"%d \" \"%d\"")) << log.errors;
    EXPECT_EQ(run("int main() { printf(\"none\", 1); return 0; }"), -1);
    EXPECT_TRUE(log.has("too many arguments for format \"none\"")) << log.errors;
}

TEST_F(ExternCalls, VariablesAreReadOnlyValues) {
    EXPECT_EQ(run("int main() { return limit + 1; }"), 42) << log.errors;
    // The swizzle y gives 2 and element 2 gives 3, so the sum is 23.
    EXPECT_EQ(run("int main() { return position.y * 10 + position[2]; }"), 23) << log.errors;
    // A bound variable can set an enum value and also serve as a case label. Both are 41 here, so
    // the case is taken and main returns 1.
    EXPECT_EQ(run("enum { E = limit };\nint main() { switch (E) { case limit: return 1; }\n"
                  "return 0; }"),
              1)
        << log.errors;
    EXPECT_EQ(run("int main() {\n  limit = 3;\n  return 0; }"), -1);
    EXPECT_TRUE(log.has("extern.cpp:2: Interpreter::parse(): extern variables is readonly\n"))
        << log.errors;
}

} // namespace
