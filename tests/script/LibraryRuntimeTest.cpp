// The run-time and introspection functions of the core library called from scripts: type tests
// and queries, bits, engine objects handed over to the interpreter, globals and functions by
// name, errors raised by scripts and the interpreter's listings.

#include "corelib/DestroyListeners.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "tests/script/LibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls the library's run-time functions from scripts and compares the printed result, or the
// error text, with what is expected. SetUp registers two engine classes and two functions that
// hand wheels to scripts, one fresh from the heap and one static. Ownership is followed through
// this counter, which goes up once for each destroyed part, so the tests can tell when the
// interpreter deletes a wheel and when it leaves it alone. SetUp puts the counter back to 0, so a
// test must not rely on the count of the one before.
int deleted = 0;

// The destructor is virtual, so a Wheel deleted through a RuntimePart pointer is still destroyed
// whole. It notifies the destroy listeners before it counts, and Wheel inherits both steps.
struct RuntimePart {
    virtual ~RuntimePart() {
        DestroyListeners::notify(this);
        deleted++;
    }
};

struct Wheel : RuntimePart {};

Wheel spare; // an engine object that scripts see but never own

class LibraryRuntime : public LibraryFixture {
protected:
    void SetUp() override {
        deleted = 0;
        auto *part = new ExternClass<RuntimePart>();
        auto *wheel = new ExternClass<Wheel>();
        // Without this link a Wheel would not count as a RuntimePart, which the is_base_class and
        // class_cast checks rely on.
        wheel->addBaseClass(part);
        interpreter.addExternClass("RuntimePart", part);
        interpreter.addExternClass("Wheel", wheel);
        // Each call gives a new heap object that nobody owns yet: a script has to append it, or it
        // leaks. The plus sign turns the lambda into a plain function pointer.
        interpreter.addExternFunction("newWheel",
                                      makeExternFunction(+[]() -> Wheel * { return new Wheel; }));
        interpreter.addExternFunction("spare",
                                      makeExternFunction(+[]() -> Wheel * { return &spare; }));
    }
};

TEST_F(LibraryRuntime, TypesAreTestedWithoutConversion) {
    // Sums pack several answers into one number. In is_base_class the 11 is 1 * 10 + 1: a wheel
    // matches its base class and its own class. A sum of 0 means that no test in it accepted a
    // related type, such as a long for an int. A value that is no object, or an unknown class
    // name, gives 0 and not an error.
    static const ExpressionCase cases[] = {
        {"typeid(1) * 100 + typeid(\"a\") * 10 + typeid(vec3(1, 2, 3))", "int: 134"},
        {"typeid(spare())", "int: 15"},
        {"typeof(float(1))", "string: \"float\""},
        {"typeof(dmat4(1))", "string: \"dmat4\""},
        {"typeof(spare())", "string: \"Wheel\""},
        {"typeinfo(ivec3(1, 2, 3))", "string: \"ivec3: 1 2 3\""},
        {"is_int(long(1)) + is_float(1) + is_double(float(1)) + is_string(0)", "int: 0"},
        {"is_int(1) + is_long(long(1)) + is_float(float(1)) + is_double(double(1))", "int: 4"},
        {"is_vec3(vec3(1)) + is_vec4(vec4(1)) + is_dvec3(dvec3(1)) + is_dvec4(dvec4(1))", "int: 4"},
        {"is_ivec3(ivec3(1)) + is_ivec4(ivec4(1)) + is_mat4(mat4(1)) + is_dmat4(dmat4(1))",
         "int: 4"},
        {"is_quat(quat(0, 0, 1, 90)) + is_string(\"\") + is_extern_class(spare())", "int: 3"},
        {"is_user_class(spare()) + is_extern_class(vec3(1)) + is_vec3(vec4(1))", "int: 0"},
        {"is_base_class(\"RuntimePart\", spare()) * 10 + is_base_class(\"Wheel\", spare())", "int: 11"},
        {"is_base_class(\"RuntimePart\", 5) + is_base_class(\"Engine\", spare())", "int: 0"},
    };
    check(cases, std::size(cases));
}

TEST_F(LibraryRuntime, BitsAreReinterpreted) {
    // as_int takes its argument as a float first, so 1 and 1.0 give the same bits. Negative zero
    // has just the sign bit set, which is the smallest int. The bits of -1 make a NaN, and they
    // must come back unchanged.
    static const ExpressionCase cases[] = {
        {"as_int(1.0)", "int: 1065353216"},
        {"as_int(1)", "int: 1065353216"},
        {"as_int(-0.0)", "int: -2147483648"},
        {"as_float(1065353216)", "float: 1"},
        {"as_float(as_int(float(\"0.1\"))) == float(\"0.1\")", "int: 1"},
        {"as_int(as_float(-1))", "int: -1"},
    };
    check(cases, std::size(cases));
    EXPECT_EQ(evaluate("as_float(vec3(1))"),
              "error: Variable::getIntSafe(): can't convert vec3 to int\n");
}

TEST_F(LibraryRuntime, EngineObjectsChangeOwnerThroughValues) {
    EXPECT_EQ(evaluate("typeof(class_cast(\"RuntimePart\", spare()))"), "string: \"RuntimePart\"");
    EXPECT_EQ(evaluate("class_cast(\"vec3\", spare())"),
              "error: Interpreter::get_extern_class(): can't find \"vec3\" extern class\n");
    EXPECT_EQ(evaluate("class_remove(spare())"),
              "error: Variable::removeExternClass(): object is not constructed\n");
    // Appended, the interpreter owns the wheel and deletes it when it is cleared.
    EXPECT_EQ(run("Wheel w; int main() { w = class_append(newWheel()); return typeid(w); }"),
              "int: 15");
    // Still 0 after main has returned, because the global w and the interpreter keep the wheel
    // until clear().
    EXPECT_EQ(deleted, 0);
    interpreter.clear();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(evaluate("class_append(class_append(newWheel()))"),
              "error: Variable::appendExternClass(): object is already constructed\n");
    // The inner class_append succeeded before the outer one failed, so the interpreter owns this
    // wheel too and the count goes from 1 to 2.
    interpreter.clear();
    EXPECT_EQ(deleted, 2);
    // Managed, it dies with its last reference; removed, it stays the engine's.
    EXPECT_EQ(run("int main() { Wheel w = class_manage(class_append(newWheel())); w = 0;\n"
                  "return 1; }"),
              "int: 1");
    // The third deletion comes from w = 0 alone, with no clear() in between.
    EXPECT_EQ(deleted, 3);
    // Static, because a lambda that becomes a function pointer can't capture a local variable.
    static Wheel *kept = nullptr;
    interpreter.addExternFunction("keep", makeExternFunction(+[](Wheel *w) { kept = w; }));
    EXPECT_EQ(run("int main() { keep(class_remove(class_append(newWheel()))); return 1; }"),
              "int: 1");
    interpreter.clear();
    EXPECT_EQ(deleted, 3);
    // The interpreter gave this wheel up, so the test has to delete it.
    delete kept;
}

TEST_F(LibraryRuntime, GlobalsAndFunctionsByName) {
    // 7 * 1000 + 9 * 100 + 1 * 10 + 0 = 7910: both writes by name took effect, and list[2] lies
    // past the two elements, so is_variable gives 0 for it.
    EXPECT_EQ(run("int g = 3; int list[] = (4, 5);\n"
                  "int f(int a) { return a; }\n"
                  "int main() { set_variable(\"g\", 7); set_variable(\"list[1]\", 9);\n"
                  "return g * 1000 + list[1] * 100 + is_variable(\"g\") * 10\n"
                  "+ is_variable(\"list[2]\"); }"),
              "int: 7910");
    EXPECT_EQ(run("int g = 3; int main() { return get_variable(\"g\") + 1; }"), "int: 4");
    EXPECT_EQ(run("int main() { return get_variable(\"h\"); }"),
              "error: Interpreter::getVariable(): unknown variable \"h\"\n");
    // The argument count is part of the match: f with 1 gives 100, f without a count gives 0, and
    // the library's own abs adds 1.
    EXPECT_EQ(run("int f(int a) { return a; }\n"
                  "int main() { return is_function(\"f\", 1) * 100 + is_function(\"f\") * 10\n"
                  "+ is_function(\"abs\", 1); }"),
              "int: 101");
    EXPECT_EQ(run("int f(int a) { return a * 2; }\n"
                  "int main() { int id = get_function(\"f\", 1); return call(id, 21); }"),
              "int: 42");
    // Library functions get ids below zero.
    EXPECT_EQ(run("int main() { return get_function(\"abs\", 1) < 0; }"), "int: 1");
}

TEST_F(LibraryRuntime, ScriptsRaiseErrors) {
    static const ExpressionCase cases[] = {
        {"throw()", "error: throw\n"},
        {"throw(0)", "error: throw\n"},
        {"throw(\"bad %d\", 5)", "error: throw(): bad 5"},
        {"kill_thread(0)", "error: Interpreter::killThread(): bad thread id 0\n"},
    };
    check(cases, std::size(cases));
    // Two %s with one argument: the formatting fails, and its error is raised in place of the
    // script's message.
    EXPECT_EQ(run("int main() { string f = \"%s and %s\"; throw(f, \"one\"); return 1; }"),
              "error: InterpreterFormatFunction(): bad arguments for \"%s and %s\" string\n");
}

TEST_F(LibraryRuntime, ListingsComeFromTheInterpreter) {
    String info;
    interpreter.getExternInfo(info);
    EXPECT_EQ(evaluate("extern_info()"), run("string main() { return extern_info(); }"));
    Variable ret;
    // Runs main of the program compiled just above once more, to compare the bare string with the
    // C++ listing without the type prefix.
    interpreter.runFunction(ret, "main");
    EXPECT_STREQ(ret.getStringSafe(), info.get());
    static const ExpressionCase cases[] = {
        {"stack_dump()", "string: \"this binary is built without debugging support\\n\""},
        {"call_stack()", "string: \"this binary is built without debugging support\\n\""},
        {"disassemble()", "string: \"this binary is built without debugging support\\n\""},
    };
    check(cases, std::size(cases));
}

} // namespace
