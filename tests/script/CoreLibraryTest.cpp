// The core library's constants, conversions and math functions called from scripts: each case
// is an expression and the type and value it gives (as Variable::getTypeInfo prints them), or
// the script error it raises. Numeric accuracy against NumPy is checked by math_oracle.py.

#include "tests/script/LibraryFixture.h"

#include <gtest/gtest.h>

namespace {

using CoreLibrary = LibraryFixture;

// The "infinity" constants hold the finite value 1e+09, which is also what the strings "inf" and
// "-inf" convert to in magnitude. The last row pins that dvec3_epsilon carries the float 1e-6
// widened to double, which is a slightly different number from the double nearest to 1e-6.
TEST_F(CoreLibrary, ConstantsHoldTheEngineValues) {
    static const ExpressionCase cases[] = {
        {"vec3_epsilon", "vec3: 1e-06 1e-06 1e-06"},
        {"vec4_infinity", "vec4: 1e+09 1e+09 1e+09 1e+09"},
        {"dvec3_one", "dvec3: 1 1 1"},
        {"ivec4_one", "ivec4: 1 1 1 1"},
        {"mat4_zero", "mat4: (0 0 0 0) (0 0 0 0) (0 0 0 0) (0 0 0 0)"},
        {"mat4_identity", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"dmat4_identity", "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"quat_identity", "quat: 0 0 0 1"},
        {"double(dvec3_epsilon.x) == double(float(\"1e-6\"))", "int: 1"},
    };
    // The row count is taken from the array itself, so a row added to a table is run without
    // another edit.
    check(cases, std::size(cases));
    // A named constant must refuse assignment. This takes a whole program because it tests a
    // statement, and only the word "error" is looked for, so the wording of the message is left
    // free.
    EXPECT_NE(run("int main() { vec3_one = vec3_zero; return 0; }").find("error"),
              std::string::npos);
}

// A string gives the number at its start: leading blanks are skipped, "-12abc" stops at the
// letters and gives -12, and "abc" gives 0. Only lower-case "inf" is recognised, so "INF" reads as
// 0. Real numbers are cut toward zero, while a long keeps its low 32 bits as an int: 4294967297 is
// 2^32 + 1 and becomes 1.
TEST_F(CoreLibrary, NumbersConvertAndStringsParse) {
    // The inner call fixes the type that the outer conversion receives. In the last row 16777217
    // is 2^24 + 1, one more than a float can hold exactly, but the six printed digits do not show
    // the lost unit.
    static const ExpressionCase cases[] = {
        {"int(\"-12abc\")", "int: -12"},
        {"int(\"0x1F\")", "int: 31"},
        {"int(\"0X1f\")", "int: 31"},
        {"int(\" \\t42\")", "int: 42"},
        {"int(\"abc\")", "int: 0"},
        {"int(float(\"3.99\"))", "int: 3"},
        {"int(double(\"-3.99\"))", "int: -3"},
        {"int(long(\"4294967297\"))", "int: 1"},
        {"long(\"-5000000000\")", "long: -5000000000"},
        {"long(int(\"-7\"))", "long: -7"},
        {"long(double(\"1e12\"))", "long: 1000000000000"},
        {"float(\"inf\")", "float: 1e+09"},
        {"float(\"-inf\")", "float: -1e+09"},
        {"float(\"INF\")", "float: 0"},
        {"float(\"2.5x\")", "float: 2.5"},
        {"double(\"inf\")", "double: 1e+09"},
        {"double(\"0.125\")", "double: 0.125"},
        {"float(long(\"16777217\"))", "float: 1.67772e+07"},
    };
    check(cases, std::size(cases));
}

TEST_F(CoreLibrary, VectorsConvertAndStringsParse) {
    // A quat from a string takes the four numbers as its components, whereas quat(0, 0, 1, 90) is
    // an axis and an angle in degrees. The last row takes such a rotation through a matrix and
    // back.
    static const ExpressionCase cases[] = {
        {"vec3(2)", "vec3: 2 2 2"},
        {"vec3(\"1 2 3 4\")", "vec3: 1 2 3"},
        {"vec3(vec4(1, 2, 3, 4))", "vec3: 1 2 3"},
        {"vec3(ivec3(1, -2, 3))", "vec3: 1 -2 3"},
        {"vec4(vec3(1, 2, 3))", "vec4: 1 2 3 1"},
        {"vec4(dvec3(1, 2, 3))", "vec4: 1 2 3 1"},
        {"vec4(vec3(1, 2, 3), 7)", "vec4: 1 2 3 7"},
        {"vec4(\"0.5 1 2 3\")", "vec4: 0.5 1 2 3"},
        {"dvec3(\"1.5 -2 3e2\")", "dvec3: 1.5 -2 300"},
        {"dvec4(dvec3(1, 2, 3))", "dvec4: 1 2 3 1"},
        {"dvec4(vec3(1, 2, 3), 7)", "dvec4: 1 2 3 7"},
        {"dvec4(ivec4(1, 2, 3, 4))", "dvec4: 1 2 3 4"},
        {"ivec3(vec3(1.9, -1.9, 0))", "ivec3: 1 -1 0"},
        {"ivec3(float(\"-2.5\"))", "ivec3: -2 -2 -2"},
        {"ivec4(\"1 2 3 4\")", "ivec4: 1 2 3 4"},
        {"ivec4(dvec4(1.5, 2.5, -3.5, 4))", "ivec4: 1 2 -3 4"},
        {"quat(\"1 2 3 4\")", "quat: 1 2 3 4"},
        {"quat(mat4(quat(0, 0, 1, 90))) == quat(0, 0, 1, 90)", "int: 1"},
    };
    check(cases, std::size(cases));
}

// One number fills the elements instead of scaling an identity, so mat4(0) is all zeros. Three
// numbers or a vec3 make a translation, four numbers an axis and an angle, and a quat with a vec3
// rotates first and then translates. Each printed group is a column, which is why a translation
// appears in the last one.
TEST_F(CoreLibrary, MatricesAreBuiltFromValuesNotNumbers) {
    // A dmat4 has the fixed bottom row 0 0 0 1. So 1.5 fills only the other twelve elements, and
    // the four 9s at the end of each group of the sixteen-number string are replaced by 0, 0, 0
    // and 1. A mat4 keeps all sixteen numbers as given.
    static const ExpressionCase cases[] = {
        {"mat4(0)", "mat4: (0 0 0 0) (0 0 0 0) (0 0 0 0) (0 0 0 0)"},
        {"mat4(vec3(1, 2, 3))", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"mat4(1, 2, 3)", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"compare(mat4(0, 0, 1, 90), rotateZ(90))", "int: 1"},
        {"compare(mat4(vec3(0, 0, 1), 90), rotateZ(90))", "int: 1"},
        {"compare(mat4(quat(0, 0, 1, 90), vec3(1, 2, 3)), translate(1, 2, 3) * rotateZ(90))",
         "int: 1"},
        {"dmat4(double(\"1.5\"))", "dmat4: (1.5 1.5 1.5 0) (1.5 1.5 1.5 0) (1.5 1.5 1.5 0) (1.5 1.5 1.5 1)"},
        {"dmat4(1, 2, 3)", "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"compare(dmat4(0, 0, 1, 90), dmat4(rotateZ(90)))", "int: 1"},
        {"mat4(\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\")",
         "mat4: (1 2 3 4) (5 6 7 8) (9 10 11 12) (13 14 15 16)"},
        {"dmat4(\"1 2 3 9 5 6 7 9 9 10 11 9 13 14 15 9\")",
         "dmat4: (1 2 3 0) (5 6 7 0) (9 10 11 0) (13 14 15 1)"},
        {"mat4(dmat4(1, 2, 3))", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
    };
    check(cases, std::size(cases));
}

// The string form is the bare numbers separated by blanks, without the type name or the brackets
// of the printed form. A dmat4 writes its fixed row too, so the text has the sixteen numbers its
// string conversion reads.
TEST_F(CoreLibrary, StringFormsReadBack) {
    static const ExpressionCase cases[] = {
        {"string(float(\"0.1\"))", "string: \"0.1\""},
        {"string(long(\"123456789012\"))", "string: \"123456789012\""},
        {"string(ivec4(1, 2, 3, 4))", "string: \"1 2 3 4\""},
        {"string(\"as is\")", "string: \"as is\""},
        {"string(dmat4(1, 2, 3))", "string: \"1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1\""},
        {"string(quat(\"1 2 3 4.5\"))", "string: \"1 2 3 4.5\""},
    };
    check(cases, std::size(cases));
    // Round trip: each value is turned into a string, read back by its own type's conversion and
    // compared with the original. The matrix rows combine rotation and translation, so misplaced
    // elements would show.
    const char *values[] = {"vec3(1.5, -2, 3)", "vec4(1, 2, 3, 4)", "dvec3(1, 2, 3)",
                            "dvec4(1, 2, 3, 4)", "ivec3(1, -2, 3)", "mat4(vec3(1, 2, 3), 30)",
                            "dmat4(vec3(0.3, 1, 2), 41) * dmat4(4, 5, 6)", "quat(10, 20, 30)"};
    // Entry i names the type of values[i]. The loop is bounded by values alone, so both arrays
    // must keep the same length and order.
    const char *types[] = {"vec3", "vec4", "dvec3", "dvec4", "ivec3", "mat4", "dmat4", "quat"};
    for (int i = 0; i < int(std::size(values)); i++) {
        std::string value = values[i];
        std::string back = std::string(types[i]) + "(string(" + value + "))";
        // compare() does not accept ivec3, so that type uses ==, which suits integers; the others
        // get a tolerance for digits lost in the text. The first pass evaluates
        // "compare(vec3(string(vec3(1.5, -2, 3))), vec3(1.5, -2, 3), 1e-5)". Wrapping "ivec3" in
        // std::string makes the test compare text and not pointers.
        std::string same = types[i] == std::string("ivec3") ? back + " == " + value
                                                             : "compare(" + back + ", " + value + ", 1e-5)";
        EXPECT_EQ(evaluate(same), "int: 1") << value;
    }
}

// Which pairs convert is not symmetric with size or element type: vec3 takes an ivec3 but not an
// ivec4, and vec4 takes neither an ivec3 alone nor one with a w. A string with too few numbers is
// reported as a failed conversion from string, not padded.
TEST_F(CoreLibrary, ConversionErrorsNameTheSourceType) {
    static const ExpressionCase cases[] = {
        {"vec3(\"1 2\")", "vec3(): can't convert string to vec3\n"},
        {"vec3(ivec4(1, 2, 3, 4))", "vec3(): can't convert ivec4 to vec3\n"},
        {"vec4(ivec3(1, 2, 3))", "vec4(): can't convert ivec3 to vec4\n"},
        {"ivec3(vec4(1, 2, 3, 4))", "ivec3(): can't convert vec4 to ivec3\n"},
        {"quat(vec4(1, 2, 3, 4))", "quat(): can't convert vec4 to quat\n"},
        {"mat4(\"1 2 3\")", "mat4(): can't convert string to mat4\n"},
        {"int(vec3(1, 2, 3))", "int(): can't convert vec3 to int\n"},
        {"double(quat(1, 2, 3, 4))", "double(): can't convert quat to double\n"},
        {"mat4(vec4(1, 2, 3, 4), 2)", "mat4(): can't convert vec4 to mat4\n"},
        {"dmat4(ivec3(1, 2, 3), 2)", "dmat4(): can't convert ivec3 to dmat4\n"},
        {"vec4(ivec3(1, 2, 3), 2)", "vec4(): can't convert ivec3 to vec4\n"},
        {"quat(mat4(1), 30)", "quat(): can't convert mat4 to quat\n"},
    };
    for (const ExpressionCase &c : cases) {
        std::string result = evaluate(c.expression);
        // The message is searched for within the result, so text before it, such as a source
        // position, does not matter. The newline closing each expected text still pins where the
        // message ends.
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.expression << ": " << result;
    }
}

// The result type of min follows the first argument, so min(2, 3.5) is an int. sign has no zero
// result: float -0.0 gives -1, but double -0.0 gives 1. frac subtracts the floor: -1.25 + 2 =
// 0.75. rsqrt caps at 1e+09 where rcp gives a real infinity. udiv rounds up, 7 / 2 to 4, and the
// overflowing quotient of the smallest int by -1 stays that int. npot rounds up to a power of two
// and gives 0 once that exceeds 2^30.
TEST_F(CoreLibrary, MathEdgeCases) {
    // With crossed bounds, clamp on an int gives the lower one, 5, but on vectors the upper one,
    // 3. The weight of an ivec3 lerp is in 65536ths: 32768 is one half, and 1 adds less than a
    // unit, which is dropped. dot treats a vec3 beside a vec4 as having w = 1, giving 1 + 2 + 3 +
    // 5 = 11, while dot3 ignores w. inverse of a quat only negates x, y and z, without dividing by
    // the squared length. setTo places an object where lookAt gives the inverse view.
    static const ExpressionCase cases[] = {
        {"sqrt(4)", "float: 2"},
        {"sqrt(double(\"4\"))", "double: 2"},
        {"abs(-3)", "int: 3"},
        {"abs(int(\"-2147483648\"))", "int: -2147483648"},
        {"abs(vec3(-1, 2, -3))", "vec3: 1 2 3"},
        {"sign(float(\"-0.0\"))", "float: -1"},
        {"sign(double(\"-0.0\"))", "double: 1"},
        {"sign(0)", "float: 1"},
        {"sign(dvec3(-1, 0, 2))", "dvec3: -1 1 1"},
        {"rsqrt(0)", "float: 1e+09"},
        {"rsqrt(-4)", "float: 1e+09"},
        {"rcp(0)", "float: inf"},
        {"frac(float(\"-1.25\"))", "float: 0.75"},
        {"normalize(vec3(0, 0, 0))", "vec3: 0 0 0"},
        {"min(2, 3)", "int: 2"},
        {"min(2, 3.5)", "int: 2"},
        {"min(float(\"2.5\"), 3)", "float: 2.5"},
        {"max(ivec3(1, 5, 3), ivec3(4, 2, 6))", "ivec3: 4 5 6"},
        {"clamp(4, 5, 3)", "int: 5"},
        {"clamp(ivec3(4, 4, 4), ivec3(5, 5, 5), ivec3(3, 3, 3))", "ivec3: 3 3 3"},
        {"clamp(vec3(4, 4, 4), vec3(5, 5, 5), vec3(3, 3, 3))", "vec3: 3 3 3"},
        {"saturate(2)", "int: 1"},
        {"saturate(vec3(-1, 0.5, 2))", "vec3: 0 0.5 1"},
        {"lerp(ivec3(0, 0, 0), ivec3(100, 100, 100), 32768)", "ivec3: 50 50 50"},
        {"lerp(ivec3(0, 0, 0), ivec3(100, 100, 100), 1)", "ivec3: 0 0 0"},
        {"lerp(1, 3, 0.25)", "float: 1.5"},
        {"compare(1.0, 1.0000001)", "int: 1"},
        {"compare(1.0, 1.1)", "int: 0"},
        {"compare(vec3(1, 2, 3), vec3(1, 2, 3.1), 0.1)", "int: 1"},
        {"dot(vec3(1, 2, 3), vec4(1, 1, 1, 5))", "float: 11"},
        {"dot(vec4(1, 1, 1, 5), vec3(1, 2, 3))", "float: 11"},
        {"dot(dvec4(1, 2, 3, 4), dvec4(1, 1, 1, 1))", "double: 10"},
        {"dot(ivec3(1, 2, 3), ivec3(4, 5, 6))", "int: 32"},
        {"dot3(vec4(1, 2, 3, 100), vec3(1, 1, 1))", "float: 6"},
        {"cross(vec3(1, 0, 0), vec3(0, 1, 0))", "vec3: 0 0 1"},
        {"cross(ivec3(1, 0, 0), ivec3(0, 1, 0))", "ivec3: 0 0 1"},
        {"reflect(vec3(1, -1, 0), vec3(0, 1, 0))", "vec3: 1 1 0"},
        {"length2(ivec3(1, 2, 3))", "int: 14"},
        {"npot(0)", "int: 1"},
        {"npot(1)", "int: 1"},
        {"npot(5)", "int: 8"},
        {"npot(1024)", "int: 1024"},
        {"npot(1073741824)", "int: 1073741824"},
        {"npot(1073741825)", "int: 0"},
        {"udiv(7, 2)", "int: 4"},
        {"udiv(8, 2)", "int: 4"},
        {"udiv(int(\"-2147483648\"), -1)", "int: -2147483648"},
        {"rand(5, 6)", "int: 5"},
        {"translate(1, 2, 3)", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"translate(double(\"1\"), 2, 3)", "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"translate(dvec3(1, 2, 3))", "dmat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"inverse(quat(\"1 2 3 4\"))", "quat: -1 -2 -3 4"},
        {"scale(1, 2, 3)", "mat4: (1 0 0 0) (0 2 0 0) (0 0 3 0) (0 0 0 1)"},
        {"transpose3(translate(1, 2, 3))", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (1 2 3 1)"},
        {"rotation(translate(1, 2, 3))", "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"compare(lookAt(vec3(1, 2, 3), vec3(1, 2, -7), vec3(0, 1, 0)) * vec3(1, 2, -7), "
         "vec3(0, 0, -10))",
         "int: 1"},
        {"compare(setTo(vec3(1, 2, 3), vec3(4, 6, 3), vec3(0, 0, 1)), "
         "inverse(lookAt(vec3(1, 2, 3), vec3(4, 6, 3), vec3(0, 0, 1))))",
         "int: 1"},
        {"compare(setTo(dvec3(1, 2, 3), dvec3(4, 6, 3), vec3(0, 0, 1)), "
         "dmat4(setTo(vec3(1, 2, 3), vec3(4, 6, 3), vec3(0, 0, 1))))",
         "int: 1"},
        {"compare(dmat4(quat(0, 0, 1, 90), dvec3(1, 2, 3)), dmat4(1, 2, 3) * dmat4(rotateZ(90)))",
         "int: 1"},
    };
    check(cases, std::size(cases));
}

// The generator's state is shared by the scalar and vector forms of rand, so a sequence repeats
// only if the same calls follow the same seed in the same order.
TEST_F(CoreLibrary, RandomNumbersFollowTheSeed) {
    EXPECT_EQ(run("int main() { srand(7); float a = rand(); vec3 v = rand(vec3(0, 0, 0), "
                  "vec3(1, 1, 1)); srand(7); return a == rand() && v == rand(vec3(0, 0, 0), "
                  "vec3(1, 1, 1)); }"),
              "int: 1");
    // Ranges include the lower bound and exclude the upper one: rand() stays in [0, 1) and
    // rand(-3, 4) gives integers from -3 to 3. The script returns 0 at the first draw out of
    // range.
    EXPECT_EQ(run("int main() { for(int i = 0; i < 1000; i++) { float r = rand(); if(r < 0.0 "
                  "|| r >= 1.0) return 0; int n = rand(-3, 4); if(n < -3 || n >= 4) return 0; } "
                  "return 1; }"),
              "int: 1");
    EXPECT_EQ(evaluate("srand(3)"), "int: 0");
}

// Some functions name only the type they choose their overload by, as min("a", 1) reports just
// string, while dot, cross and others list every argument. The names sqrt_func and sign_func are
// what scripts really see for sqrt and sign. Support also differs between close relatives: length
// refuses an ivec3 that length2 accepts, and compare refuses ints.
TEST_F(CoreLibrary, MathErrorsNameTheArgumentTypes) {
    // The cubeTransform rows sit just outside both ends of the face numbers 0 to 5. The udiv row
    // shows that a zero divisor raises a script error instead of reaching the machine division.
    static const ExpressionCase cases[] = {
        {"abs(ivec3(1, 2, 3))", "abs(): unknown type of argument (ivec3)\n"},
        {"sqrt(\"4\")", "sqrt_func(): unknown type of argument (string)\n"},
        {"sign(ivec4(1, 2, 3, 4))", "sign_func(): unknown type of argument (ivec4)\n"},
        {"compare(1, 2)", "compare(): unknown type of argument (int)\n"},
        {"compare(ivec3(1, 2, 3), ivec3(1, 2, 3))", "compare(): unknown type of argument (ivec3)\n"},
        {"dot(vec3(1, 2, 3), dvec3(1, 2, 3))", "dot(): unknown type of arguments (vec3,dvec3)\n"},
        {"dot3(vec3(1, 2, 3), ivec3(1, 2, 3))", "dot3(): unknown type of arguments (vec3,ivec3)\n"},
        {"cross(vec4(1, 2, 3, 4), vec3(1, 2, 3))", "cross(): unknown type of arguments (vec4,vec3)\n"},
        {"reflect(1, vec3(1, 2, 3))", "reflect(): unknown type of arguments (int,vec3)\n"},
        {"length(ivec3(1, 2, 3))", "length(): unknown type of argument (ivec3)\n"},
        {"normalize(mat4(1))", "normalize(): unknown type of argument (mat4)\n"},
        {"min(\"a\", 1)", "min(): unknown type of argument (string)\n"},
        {"lerp(\"a\", 1, 2)", "lerp(): unknown type of argument (string)\n"},
        {"rand(long(\"1\"), 2)", "rand(): unknown type of argument (long)\n"},
        {"translate(long(\"1\"), 2, 3)", "translate(): unknown type of arguments (long,int,int)\n"},
        {"translate(1)", "translate(): unknown type of argument (int)\n"},
        {"inverse(vec3(1, 2, 3))", "inverse(): unknown type of argument (vec3)\n"},
        {"rotation(vec3(1, 2, 3))", "rotation(): unknown type of argument (vec3)\n"},
        {"setTo(ivec3(1, 2, 3), vec3(0, 0, 0), vec3(0, 0, 1))",
         "setTo(): unknown type of arguments (ivec3,vec3,vec3)\n"},
        {"lookAt(1, 2, vec3(0, 0, 1))", "lookAt(): unknown type of arguments (int,int,vec3)\n"},
        {"bezier(vec4(0, 0.3, 0.6, 1), vec3(1, 2, 3), 0.5)", "bezier(): unknown type of argument (vec3)\n"},
        {"cubeTransform(6)", "cubeTransform(): bad face number 6\n"},
        {"cubeTransform(-1)", "cubeTransform(): bad face number -1\n"},
        {"udiv(1, 0)", "udiv(): division by zero\n"},
    };
    for (const ExpressionCase &c : cases) {
        std::string result = evaluate(c.expression);
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.expression << ": " << result;
    }
}

} // namespace
