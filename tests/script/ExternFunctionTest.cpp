// Bound native functions and variables: type identities, argument and result conversions, the
// stack protocol of a call, declaration lines, clones, and calls from code in the machine.

#include "Assembler.h"

#include "FakeHooks.h"
#include "VariableValues.h"

#include "math/Transform.h"
#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "tests/support/LogRecorder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a binding on arguments given in script order (pushed last to first, so the first is on
// top) and answers the entry it pushed; the depth must end one above where it began.
class ExternFunctionTest : public ::testing::Test {
protected:
    // This is the interpreter's own stack, so entries a test pushes by hand and entries that code
    // run through the assembler uses sit on the same stack.
    ValueStack &stack() { return as.interpreter.getStack(); }

    // Takes ownership of the binding and deletes it on return, so a test must query things such as
    // get_num_args() before passing it here and must not reuse the pointer afterwards.
    Variable call(ExternFunctionBase *function, const std::vector<Variable> &arguments) {
        std::unique_ptr<ExternFunctionBase> owned(function);
        // Measured before the arguments go on, so the check holds whatever already lies below:
        // from depth 2, three arguments raise it to 5 and the call must leave 3.
        int depth = stack().getDepth();
        // The size is cast before the subtraction; with no arguments i starts at -1 and the loop
        // is skipped, where an unsigned size would wrap to a huge index.
        for (int i = int(arguments.size()) - 1; i >= 0; i--) {
            stack().push(arguments[i]);
        }
        function->run(stack());
        EXPECT_EQ(stack().getDepth(), depth + 1);
        // Popping the result puts the stack back at its starting depth, so one test can make many
        // calls in a row.
        Variable result = stack().pop();
        return result;
    }
    // The script error a call raises.
    std::string callError(ExternFunctionBase *function, const std::vector<Variable> &arguments) {
        // Owned here too, so the binding is freed both when run() throws and when it returns.
        std::unique_ptr<ExternFunctionBase> owned(function);
        for (int i = int(arguments.size()) - 1; i >= 0; i--) {
            stack().push(arguments[i]);
        }
        try {
            function->run(stack());
        } catch (const char *error) {
            // A refused call can leave unread arguments behind. This empties the whole stack, not
            // just this call's share, so entries a test pushed earlier are lost as well.
            stack().setDepth(0);
            return error;
        }
        // An empty string means no error was raised; in that case the call's result is still on
        // the stack.
        return "";
    }

    Assembler as;
};

// Digits of the arguments in order: f(1, 2, 3) = 123.
template <class... A>
int digits(A... a) {
    // The comma fold runs left to right, so for (1, 2, 3) r goes 1, 12, 123 and a swapped argument
    // shows up as a different number. With no arguments the fold does nothing and the result is 0.
    int r = 0;
    ((r = r * 10 + a), ...);
    return r;
}

struct Marker {};

TEST(TypeInfoTest, IdsAreDenseStableAndNamesReadAsDeclared) {
    // The types are local to this test so that nothing else can have asked for their ids; the ids
    // are then handed out here, one after the other.
    struct First {};
    struct Second {};
    int first = typeID<First>();
    EXPECT_EQ(typeID<Second>(), first + 1);
    EXPECT_EQ(typeID<First>(), first);
    // Equality goes by the id alone; the differing names "a" and "b" must not matter.
    EXPECT_EQ((TypeInfo{first, "a"}), (TypeInfo{first, "b"}));

    // Names follow one spelling: const comes after the class name, a pointer keeps its star, and a
    // reference or the const behind it disappears.
    EXPECT_STREQ(typeName<String *>(), "class String *");
    EXPECT_STREQ(typeName<const String *>(), "class String const *");
    EXPECT_STREQ(typeName<const String &>(), "class String");
    EXPECT_STREQ(typeName<mat3 &>(), "struct mat3");
    EXPECT_STREQ(typeName<StringStack<256>>(), "class StringStack<256>");
    // EXPECT_EQ on two char pointers compares addresses, not text, so this asks that repeated
    // calls return the very same stored name.
    EXPECT_EQ(typeName<String *>(), typeName<String *>());
}

TEST_F(ExternFunctionTest, ArgumentsArriveFirstToLastForEveryCount) {
    // The position in the list is the parameter count: functions[n] takes n arguments, which the
    // loop below relies on.
    std::vector<ExternFunctionBase *> functions = {
        makeExternFunction(&digits<>),
        makeExternFunction(&digits<int>),
        makeExternFunction(&digits<int, int>),
        makeExternFunction(&digits<int, int, int>),
        makeExternFunction(&digits<int, int, int, int>),
        makeExternFunction(&digits<int, int, int, int, int>),
        makeExternFunction(&digits<int, int, int, int, int, int>),
        makeExternFunction(&digits<int, int, int, int, int, int, int>),
        makeExternFunction(&digits<int, int, int, int, int, int, int, int>),
    };
    // Grows along with the argument list: 0 for no arguments, then 1, 12, 123, up to 12345678 for
    // eight, which still fits an int.
    int expected = 0;
    for (int n = 0; n <= 8; n++) {
        std::vector<Variable> arguments;
        for (int i = 1; i <= n; i++) {
            arguments.push_back(intValue(i));
        }
        // Asked before call(), which deletes the binding.
        EXPECT_EQ(functions[n]->get_num_args(), n);
        EXPECT_EQ(call(functions[n], arguments).getInt(), expected) << n;
        expected = expected * 10 + n + 1;
    }
}

// Every parameter type next to every other, in one call of eight arguments.
std::string describe(char c, unsigned short us, long long l, double d, const char *s,
                     const String &text, const vec3 &v, const Variable &variable) {
    // The char is printed as a number so its sign is visible, a null pointer is spelled out to
    // tell it from empty text, and the Variable shows only its type number.
    return std::to_string(int(c)) + " " + std::to_string(us) + " " + std::to_string(l) + " " +
           std::to_string(d) + " " + (s ? s : "null") + " [" + text.get() + "] " +
           std::to_string(v.y) + " " + std::to_string(variable.getType());
}
String describeText(char c, unsigned short us, long long l, double d, const char *s,
                    const String &text, const vec3 &v, const Variable &variable) {
    // The std::string is a temporary that dies with this statement, so the text is returned in a
    // String instead of as a pointer into it.
    return String(describe(c, us, l, d, s, text, v, variable).c_str());
}

TEST_F(ExternFunctionTest, EachParameterTypeConvertsItsArgument) {
    Variable big;
    big.setLong(1LL << 40);
    // Narrowing keeps the low bits: 0x1ff becomes the char 0xff, read as -1, and -1 becomes the
    // unsigned short 65535. An int 0 is accepted for text, as a null pointer for const char * and
    // as empty text for const String &. The closing 2 is the type number of a float.
    Variable result = call(makeExternFunction(&describeText),
                           {intValue(0x1ff), intValue(-1), big, floatValue(2.5f), intValue(0),
                            intValue(0), vec3Value(vec3(1, 2, 3)), floatValue(1)});
    EXPECT_STREQ(result.getString().get(), "-1 65535 1099511627776 2.500000 null [] 2.000000 2");
    // The same function with other source types: 65543 wraps to 7 as an unsigned short, plain ints
    // widen to long long and double, and the closing 13 is the type number of a string.
    result = call(makeExternFunction(&describeText),
                  {intValue(65), intValue(65536 + 7), intValue(3), intValue(4), stringValue("s"),
                   stringValue("text"), vec3Value(vec3(0)), stringValue("v")});
    EXPECT_STREQ(result.getString().get(), "65 7 3 4.000000 s [text] 0.000000 13");
}

// The unary plus turns a captureless lambda into a plain function pointer, from which the binding
// can deduce its parameter and result types. The lambdas' bodies do not matter here, since the
// conversion fails before they would run.
TEST_F(ExternFunctionTest, RefusedArgumentsNameBothTypes) {
    struct Case {
        ExternFunctionBase *function;
        Variable argument;
        const char *error;
    };
    Variable vector = vec3Value(vec3(1));
    // Two entries are less obvious. A mat3 parameter is read through the mat4 conversion, so its
    // message names mat4. An int is refused as text when it is 3, although 0 passes as a null
    // pointer in the test above.
    std::vector<Case> cases = {
        {makeExternFunction(+[](int v) { return v; }), vector,
         "Variable::getIntSafe(): can't convert vec3 to int\n"},
        {makeExternFunction(+[](long long v) { return v; }), vector,
         "Variable::getLongSafe(): can't convert vec3 to long\n"},
        {makeExternFunction(+[](float v) { return v; }), vector,
         "Variable::getFloatSafe(): can't convert vec3 to float\n"},
        {makeExternFunction(+[](double v) { return v; }), vector,
         "Variable::getDoubleSafe(): can't convert vec3 to double\n"},
        {makeExternFunction(+[](const char *v) { return v; }), intValue(3),
         "Variable::getStringSafe(): can't convert int to string\n"},
        {makeExternFunction(+[](const vec4 &v) { return v; }), vector,
         "Variable::getVec4Safe(): can't convert vec3 to vec4\n"},
        {makeExternFunction(+[](const ivec3 &v) { return v; }), vector,
         "Variable::getIVec3Safe(): can't convert vec3 to ivec3\n"},
        {makeExternFunction(+[](const mat4 &v) { return v; }), vector,
         "Variable::getMat4Safe(): can't convert vec3 to mat4\n"},
        {makeExternFunction(+[](const quat &v) { return v; }), vector,
         "Variable::getQuatSafe(): can't convert vec3 to quat\n"},
        {makeExternFunction(+[](const mat3 &v) { return v.mat[0]; }), vector,
         "Variable::getMat4Safe(): can't convert vec3 to mat4\n"},
        {makeExternFunction(+[](const float *v) { return v != nullptr; }), stringValue("x"),
         "Variable::getFloatArray(): can't convert string to const float*\n"},
        {makeExternFunction(+[](String *v) { return v != nullptr; }), stringValue("x"),
         "Variable::getExternClassObject(): can't convert string to class String *\n"},
    };
    for (Case &c : cases) {
        // callError() frees the binding and clears the stack, so no case sees leftovers of the one
        // before.
        EXPECT_EQ(callError(c.function, {c.argument}), c.error);
    }
}

// The native function is not called, and the arguments popped before the failure are gone.
TEST_F(ExternFunctionTest, AFailedConversionCallsNothing) {
    // Static because a lambda that captures a local cannot become a function pointer.
    static int calls = 0;
    ExternFunctionBase *f = makeExternFunction(+[](int, int, int) { return ++calls; });
    std::unique_ptr<ExternFunctionBase> owned(f);
    // In script order the call is f(1, vec3, 3). The 1 converts and is popped, the vector is
    // popped and refused, and the 3 is never reached, which leaves the depth of 1 checked at the
    // end.
    stack().push(intValue(3));
    stack().push(vec3Value(vec3(0)));
    stack().push(intValue(1));
    // Run directly and not through callError(), which would reset the stack and hide how many
    // entries the failure left.
    EXPECT_EQ(scriptErrorOf([&] { f->run(stack()); }),
              "Variable::getIntSafe(): can't convert vec3 to int\n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(stack().getDepth(), 1);
}

TEST_F(ExternFunctionTest, ResultsConvertByTheirType) {
    auto single = [&](ExternFunctionBase *f) { return call(f, {}); };
    EXPECT_EQ(single(makeExternFunction(+[]() { return char(-1); })).getInt(), -1);
    EXPECT_EQ(single(makeExternFunction(+[]() { return (unsigned short)65535; })).getInt(), 65535);
    // An unsigned int is stored in the script's signed int with its bits unchanged, so the largest
    // value reads back as -1.
    EXPECT_EQ(single(makeExternFunction(+[]() { return 4294967295u; })).getInt(), -1);
    EXPECT_EQ(single(makeExternFunction(+[]() { return short(-2); })).getInt(), -2);
    // The value needs more than 32 bits, so a result squeezed through an int on the way would come
    // back as 0.
    Variable l = single(makeExternFunction(+[]() { return 1LL << 40; }));
    EXPECT_EQ(l.getType(), Variable::LONG);
    EXPECT_EQ(l.getLong(), 1LL << 40);
    EXPECT_EQ(single(makeExternFunction(+[]() { return 0.5f; })).getType(), Variable::FLOAT);
    EXPECT_EQ(single(makeExternFunction(+[]() { return 0.5; })).getType(), Variable::DOUBLE);
    Variable v = single(makeExternFunction(+[]() { return vec3(1, 2, 3); }));
    EXPECT_EQ(v.getType(), Variable::VEC3);
    EXPECT_EQ(v.getVec3().z, 3.0f);
    EXPECT_EQ(single(makeExternFunction(+[]() { return dvec4(1.0); })).getType(), Variable::DVEC4);
    EXPECT_EQ(single(makeExternFunction(+[]() { return ivec3(1); })).getType(), Variable::IVEC3);
    EXPECT_EQ(single(makeExternFunction(+[]() { return dmat4(); })).getType(), Variable::DMAT4);
    EXPECT_EQ(single(makeExternFunction(+[]() { return quat(); })).getType(), Variable::QUAT);
    // Static so that the lambda can name it without a capture and the reference it returns stays
    // valid after the call.
    static const mat3 rotation(mat4(rotate(vec3(0, 0, 1), 90.0f)));
    // The explicit return type matters: without it the lambda would return a copy, and the
    // reference case would not be tested.
    Variable m = single(makeExternFunction(+[]() -> const mat3 & { return rotation; }));
    EXPECT_EQ(m.getType(), Variable::MAT4);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(m.getMat4().mat[i], mat4(rotation).mat[i]) << i;
    }
    // Scripts see a mat3 as a mat4, so the entries outside the rotation block must be filled in: 1
    // in the corner and 0 for the translation.
    EXPECT_EQ(m.getMat4().m33, 1.0f);
    EXPECT_EQ(m.getMat4().m03, 0.0f);
    // A mat3 parameter takes the rotation block of a mat4 argument, whatever its translation.
    mat4 moved = rotate(vec3(1, 0, 0), 30.0f);
    // m03 and m13 belong to the translation column, which a mat3 has no room for; the 5 and 6 must
    // be gone after the round trip.
    moved.m03 = 5.0f;
    moved.m13 = 6.0f;
    Variable given;
    given.setMat4(moved);
    Variable block = call(makeExternFunction(+[](const mat3 &b) { return mat4(b); }), {given});
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(block.getMat4().mat[i], mat4(mat3(moved)).mat[i]) << i;
    }
    EXPECT_EQ(block.getMat4().m03, 0.0f);
    // A null text result becomes an empty string in the script, not an error and not an int 0.
    EXPECT_STREQ(
        single(makeExternFunction(+[]() { return (const char *)nullptr; })).getStringSafe(), "");
    // The returned buffer is a temporary, so its text must have been copied into the result entry
    // by the time it is read here.
    EXPECT_STREQ(
        single(makeExternFunction(+[]() { return StringStack<256>("stack"); })).getStringSafe(),
        "stack");
    // A function that returns a Variable decides the script type itself; the entry takes the type
    // the Variable holds.
    EXPECT_EQ(single(makeExternFunction(+[]() { return stringValue("copy"); })).getType(),
              Variable::STRING);
    // A void function still pushes an entry, an int 0, so a caller can count on one result
    // whatever the native return type is.
    Variable none = single(makeExternFunction(+[]() {}));
    EXPECT_EQ(none.getType(), Variable::INT);
    EXPECT_EQ(none.getInt(), 0);
}

// With b below a on top, f(a, b) sees a first; the result lands in b's entry.
TEST_F(ExternFunctionTest, TheResultTakesTheDeepestArgumentsEntry) {
    ExternFunctionBase *f =
        makeExternFunction(+[](const char *a, const char *b) { return StringStack<256>(a) + b; });
    std::unique_ptr<ExternFunctionBase> owned(f);
    // "b" goes to entry 0 and "a" to entry 1. The result replaces entry 0, whose text is itself an
    // argument, so the joined text must be complete before that entry is overwritten.
    stack().push(stringValue("b"));
    stack().push(stringValue("a"));
    f->run(stack());
    EXPECT_EQ(stack().getDepth(), 1);
    EXPECT_STREQ(stack()[0].getString().get(), "ab");
}

// A result pointing into its own argument's text moves within the same entry's string.
TEST_F(ExternFunctionTest, AResultInsideItsArgumentMovesSafely) {
    // The pointer skips the 6 characters of "prefix" and still points into the argument's own
    // string, so source and destination overlap when the result is stored.
    EXPECT_STREQ(call(makeExternFunction(+[](const char *s) { return s + 6; }),
                      {stringValue("prefixrest-of-a-longer-text")})
                     .getString()
                     .get(),
                 "rest-of-a-longer-text");
    // The extreme case of the same overlap: the result is exactly the argument's text, so storing
    // it must not release or clear the string first.
    EXPECT_STREQ(call(makeExternFunction(+[](const char *s) { return s; }), {stringValue("same")})
                     .getString()
                     .get(),
                 "same");
}

void echo(Variable &ret, const Variable &v) {
    // With one argument the result entry is the argument's own entry, so any write to ret also
    // changes v. That is why the sum is built in a copy and assigned last.
    EXPECT_EQ(&ret, &v);
    Variable copy = v;
    copy.add(copy);
    ret = copy;
}
void fresh(Variable &ret) {
    ret.setInt(42);
}

TEST_F(ExternFunctionTest, RetFunctionsWriteTheirResultEntry) {
    // The 21 is copied, added to itself and written back over its own entry, giving 42.
    EXPECT_EQ(call(makeExternRetFunction(&echo), {intValue(21)}).getInt(), 42);
    // This call has no argument whose entry could be reused, so a new one must be pushed for ret.
    // The 5 beneath stands for a caller's data and must survive.
    stack().push(intValue(5));
    ExternFunctionBase *f = makeExternRetFunction(&fresh);
    std::unique_ptr<ExternFunctionBase> owned(f);
    f->run(stack());
    EXPECT_EQ(stack().getDepth(), 2);
    EXPECT_EQ(stack()[0].getInt(), 5);
    EXPECT_EQ(stack()[1].getInt(), 42);
}

struct Engine {
    int scale(int v) { return v * factor; }
    int getFactor() const noexcept { return factor; }
    int factor = 3;
};

TEST_F(ExternFunctionTest, ObjectFunctionsCallTheirObject) {
    Engine engine;
    EXPECT_EQ(call(makeExternObjectFunction(&engine, &Engine::scale), {intValue(5)}).getInt(), 15);
    engine.factor = 4;
    EXPECT_EQ(call(makeExternObjectFunction(&engine, &Engine::getFactor), {}).getInt(), 4);
    // Since C++17 noexcept is part of a function's type, so a noexcept function has to be accepted
    // in its own right; getFactor covers the same for a const method.
    EXPECT_EQ(call(makeExternFunction(+[](int v) noexcept { return -v; }), {intValue(2)}).getInt(),
              -2);
    // A wrapper written for the binding takes the object first; the script sees the rest.
    ExternFunctionBase *wrapper = makeExternObjectFunction(
        &engine, +[](Engine *bound, int v) { return bound->scale(v) + 1; });
    // The bound object is not counted as an argument and does not appear in the declaration.
    EXPECT_EQ(wrapper->get_num_args(), 1);
    EXPECT_STREQ(wrapper->get_declaration("engine.scaled").get(), "int engine.scaled(int);\n");
    // The factor is 4 by now, so 5 gives 5 * 4 + 1 = 21.
    EXPECT_EQ(call(wrapper, {intValue(5)}).getInt(), 21);
    // A typed variable is used because a bare nullptr would not tell the template which class is
    // bound. Binding a null object is accepted; the error comes only when the function is run.
    Engine *none = nullptr;
    EXPECT_EQ(callError(makeExternObjectFunction(
                            none, +[](Engine *, int) { return 0; }),
                        {intValue(5)}),
              "ExternObjectFunction::run(): object is NULL\n");
}

// Only the signature counts for these two; they are bound to read their declaration and are never
// run.
void printLine(const char *) {}
void vec4Of(Variable &, float, float, float, float) {}

TEST_F(ExternFunctionTest, DeclarationsNameTheScriptTypes) {
    Engine engine;
    struct Case {
        ExternFunctionBase *function;
        const char *name;
        const char *line;
    };
    // Integer types narrower than int are declared as int, a float pointer as float[], and a type
    // without a script name by its typeName() spelling. For a Ret function the leading Variable &
    // becomes the return type and is left out of the parameter list.
    std::vector<Case> cases = {
        {makeExternFunction(&printLine), "printf", "void printf(string);\n"},
        {makeExternRetFunction(&vec4Of), "vec4", "Variable vec4(float,float,float,float);\n"},
        {makeExternObjectFunction(&engine, &Engine::getFactor), "engine.getFactor",
         "int engine.getFactor();\n"},
        {makeExternFunction(
             +[](long long, const float *, const Variable &, const String &) { return dvec3(); }),
         "f", "dvec3 f(long,float[],variable,string);\n"},
        {makeExternFunction(+[](String *, const String *, mat3 &) { return (String *)nullptr; }),
         "g", "class String * g(class String *,class String const *,struct mat3);\n"},
        {makeExternFunction(+[](unsigned short, char) { return StringStack<256>(); }), "h",
         "class StringStack<256> h(int,int);\n"},
    };
    for (Case &c : cases) {
        EXPECT_STREQ(c.function->get_declaration(c.name).get(), c.line);
        // These bindings never pass through call(), which would have freed them.
        delete c.function;
    }
}

TEST_F(ExternFunctionTest, ClonesOwnTheirArgumentText) {
    ExternFunctionBase *original = makeExternFunction(&digits<int, int>, ",0");
    ExternFunctionBase *copy = original->clone();
    // Deleted before the copy is used, so a clone that merely pointed at the original's text would
    // be left with a dangling pointer.
    delete original;
    EXPECT_STREQ(copy->get_args().get(), ",0");
    EXPECT_EQ(call(copy, {intValue(4), intValue(2)}).getInt(), 42);
    std::unique_ptr<ExternFunctionBase> plain(makeExternFunction(&digits<>));
    // A binding made without argument text reports an empty one, and its clone must do the same.
    EXPECT_EQ(plain->get_args().size(), 0);
    std::unique_ptr<ExternFunctionBase> plain_copy(plain->clone());
    EXPECT_EQ(plain_copy->get_args().size(), 0);
}

// A variable-length function pops the count of its further arguments and then each of them
// itself, in script order; its result lands where the deepest of them was.
TEST_F(ExternFunctionTest, VariableLengthFunctionsPopTheRest) {
    ExternFunctionBase *f = makeExternFunction(
        +[](int first) {
            int r = first;
            // By now the binding has popped its one declared parameter, so the count is on top,
            // followed by the further arguments.
            int count = Interpreter::get()->popStack().getIntSafe();
            for (int i = 0; i < count; i++) {
                r = r * 10 + Interpreter::get()->popStack().getIntSafe();
            }
            return r;
        },
        ",...");
    EXPECT_STREQ(f->get_args().get(), ",...");
    // The arguments are first = 1, count = 3, then 4, 5 and 6, so r goes 1, 14, 145, 1456. The
    // depth check in call() also proves that the function popped just as many entries as were
    // passed.
    EXPECT_EQ(call(f, {intValue(1), intValue(3), intValue(4), intValue(5), intValue(6)}).getInt(),
              1456);
}

// Code in the machine calls bindings by index, keeping or dropping the result.
TEST_F(ExternFunctionTest, CodeCallsBindingsByIndex) {
    // Static so the captureless lambda can reach it; it records that a call whose result is
    // dropped still took place.
    static std::vector<int> seen;
    as.interpreter.addExternFunction("digits", makeExternFunction(&digits<int, int, int>));
    as.interpreter.addExternFunction("note", makeExternFunction(+[](int v) { seen.push_back(v); }));
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    // Bindings are looked up by name and argument count, and the index found goes into the
    // instruction. Even a void function yields an entry, which this opcode discards so that it
    // does not stay beneath the next call.
    as.emit(Opcode::CALLEF_DROP, {as.interpreter.get_extern_function("note", 1)});
    // Emitted last to first, like the pushes in call(), so 1 ends on top and becomes the first
    // argument.
    as.emit(Opcode::PUSH_C, {as.intConstant(3)});
    as.emit(Opcode::PUSH_C, {as.intConstant(2)});
    as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    as.emit(Opcode::CALLEF, {as.interpreter.get_extern_function("digits", 3)});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 123);
    EXPECT_EQ(seen, std::vector<int>{7});
    // Neither the dropped result nor the returned one may remain on the stack.
    EXPECT_EQ(as.interpreter.getStackDepth(), 0);
}

TEST_F(ExternFunctionTest, VariablesReadTheirNativeValueAtEveryUse) {
    // Both values are static because the interpreter belongs to the fixture and outlives the test
    // body; locals would leave its bindings with dangling addresses.
    static float time = 1.0f;
    static const vec3 one(1.0f);
    as.interpreter.addExternVariable("time", makeExternVariable(&time));
    as.interpreter.addExternVariable("unit", makeExternVariable(&one));
    as.interpreter.addExternVariable("LIMIT", new ExternConstant(1));
    ExternVariableBase *t = as.interpreter.getExternVariable("time");
    Variable value;
    // Reading copies the current value out: the later change to time must leave this copy at 1
    // while a second read sees 2.
    t->get_value(value);
    time = 2.0f;
    Variable later;
    t->get_value(later);
    EXPECT_EQ(value.getFloat(), 1.0f);
    EXPECT_EQ(later.getFloat(), 2.0f);

    ExternVariableBase *v = as.interpreter.getExternVariable("unit");
    // The element index is handed over on the stack; 1 selects y, and a vector's component arrives
    // as a float.
    stack().push(intValue(1));
    v->get_element(stack());
    EXPECT_EQ(stack().top().getType(), Variable::FLOAT);
    EXPECT_EQ(stack().pop().getFloat(), 1.0f);
    v->get_swizzle(stack(), 1); // one component: x
    EXPECT_EQ(stack().pop().getFloat(), 1.0f);
    as.interpreter.getExternVariable("LIMIT")->push_value(stack());
    EXPECT_EQ(stack().pop().getInt(), 1);

    // Clones are released here by the test, separately from the bindings registered with the
    // interpreter. The declaration shows the script type only, without the const of the native
    // variable.
    std::unique_ptr<ExternVariableBase> copy(v->clone());
    EXPECT_STREQ(copy->get_declaration("unit").get(), "vec3 unit;\n");
    static const mat4 identity;
    std::unique_ptr<ExternVariableBase> m(makeExternVariable(&identity));
    EXPECT_STREQ(m->get_declaration("m").get(), "mat4 m;\n");
    std::unique_ptr<ExternVariableBase> c(
        as.interpreter.getExternVariable("LIMIT")->clone());
    EXPECT_STREQ(c->get_declaration("LIMIT").get(), "int LIMIT;\n");
}

} // namespace
