// Integer arithmetic against GCC: a seeded generator builds int and long expressions (wrapping
// arithmetic, shifts, bitwise and logical operators, comparisons, safe quotients), evaluates
// each with the value operators, and writes the same expressions into a C program that GCC
// compiles with -fwrapv. The program prints each expression's size and value; both must agree.
// The operands are read from volatile arrays, so GCC computes at run time.

#include "FakeHooks.h"

#include "corelib/File.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using V = Variable;

struct Expression {
    std::string c;
    Variable value;
};

class Generator {
public:
    Generator() {
        ints = {0, 1, -1, 2, 7, 31, 32, 33, 63, 255, 0x7fff, 0x10000, INT_MAX, INT_MIN, -33};
        longs = {0, 1, -1, 64, 0x7fffffffLL, -0x80000000LL, 0x100000000LL, LLONG_MAX, LLONG_MIN};
        for (int i = 0; i < 24; i++) {
            ints.push_back(static_cast<int>(next()));
            longs.push_back(static_cast<long long>(next() << 32 | next()));
        }
    }

    // An expression of the wanted type (V::INT, V::LONG, or -1 for either).
    Expression make(int depth, int want = -1) {
        if (depth == 0 || pick(4) == 0) {
            return leaf(want);
        }
        int kind = pick(6);
        if (want == V::LONG) {
            kind = pick(3);
        }
        switch (kind) {
        case 0:
            return arithmetic(depth, want);
        case 1:
            return quotient(depth, want);
        case 2:
            return shift(depth, want);
        case 3:
            return comparison(depth);
        case 4:
            return logical(depth);
        default:
            return unary(depth, want);
        }
    }

    std::string pools() const {
        std::string text = "static volatile int I[] = {";
        for (int v : ints) {
            text += v == INT_MIN ? "-2147483647 - 1, " : std::to_string(v) + ", ";
        }
        text += "};\nstatic volatile long long L[] = {";
        for (long long v : longs) {
            text += v == LLONG_MIN ? "-9223372036854775807LL - 1, " : std::to_string(v) + "LL, ";
        }
        return text + "};\n";
    }

private:
    unsigned long long next() { return engine(); }
    int pick(int n) { return static_cast<int>(engine() % n); }
    int anyType(int want) { return want == -1 ? (pick(2) ? V::INT : V::LONG) : want; }

    Expression leaf(int want) {
        Expression e;
        if (anyType(want) == V::INT) {
            int index = pick(static_cast<int>(ints.size()));
            e.c = "I[" + std::to_string(index) + "]";
            e.value.setInt(ints[index]);
        } else {
            int index = pick(static_cast<int>(longs.size()));
            e.c = "L[" + std::to_string(index) + "]";
            e.value.setLong(longs[index]);
        }
        return e;
    }

    template <class Op>
    static Expression binary(const Expression &a, const char *op, const Expression &b, Op apply) {
        Expression e{"(" + a.c + " " + op + " " + b.c + ")", a.value};
        apply(e.value, b.value);
        return e;
    }

    static Expression constant(int value) {
        Expression e{std::to_string(value), Variable()};
        e.value.setInt(value);
        return e;
    }

    // + - * & | ^: a long operand makes the result long in both languages.
    Expression arithmetic(int depth, int want) {
        Expression a = make(depth - 1, want == V::LONG ? V::LONG : want);
        Expression b = make(depth - 1, want == V::INT ? V::INT : -1);
        switch (pick(6)) {
        case 0:
            return binary(a, "+", b, [](V &x, const V &y) { x.add(y); });
        case 1:
            return binary(a, "-", b, [](V &x, const V &y) { x.sub(y); });
        case 2:
            return binary(a, "*", b, [](V &x, const V &y) { x.mul(y); });
        case 3:
            return binary(a, "&", b, [](V &x, const V &y) { x.band(y); });
        case 4:
            return binary(a, "|", b, [](V &x, const V &y) { x.bor(y); });
        default:
            return binary(a, "^", b, [](V &x, const V &y) { x.bxor(y); });
        }
    }

    // Divisors are never 0: (d & 15) + 1, or its negation, which is paired with an odd
    // dividend so that the most negative number is never divided by -1. An int dividend takes
    // an int divisor for %, whose type C and the language would otherwise answer differently.
    Expression quotient(int depth, int want) {
        Expression a = make(depth - 1, want == V::LONG ? V::LONG : want);
        int isRemainder = pick(2);
        int divisorType =
            want == V::INT || (isRemainder && a.value.getType() == V::INT) ? V::INT : -1;
        Expression d = make(depth - 1, divisorType);
        d = binary(d, "&", constant(15), [](V &x, const V &y) { x.band(y); });
        d = binary(d, "+", constant(1), [](V &x, const V &y) { x.add(y); });
        if (pick(2)) {
            d.c = "(-" + d.c + ")";
            d.value.neg();
            a = binary(a, "|", constant(1), [](V &x, const V &y) { x.bor(y); });
        }
        if (isRemainder) {
            return binary(a, "%", d, [](V &x, const V &y) { x.mod(y); });
        }
        return binary(a, "/", d, [](V &x, const V &y) { x.div(y); });
    }

    // Counts stay in range for C: & 31 for an int, & 63 for a long. An int takes an int count
    // (an int shifted by a long count is a long in the language but an int in C).
    Expression shift(int depth, int want) {
        Expression a = make(depth - 1, want);
        int isInt = a.value.getType() == V::INT;
        Expression c = make(depth - 1, isInt ? V::INT : -1);
        c = binary(c, "&", constant(isInt ? 31 : 63), [](V &x, const V &y) { x.band(y); });
        if (pick(2)) {
            return binary(a, "<<", c, [](V &x, const V &y) { x.shl(y); });
        }
        return binary(a, ">>", c, [](V &x, const V &y) { x.shr(y); });
    }

    Expression comparison(int depth) {
        Expression a = make(depth - 1), b = make(depth - 1);
        auto compare = [&](const char *op, int (V::*f)(const V &) const) {
            return binary(a, op, b, [f](V &x, const V &y) { x.setInt((x.*f)(y)); });
        };
        switch (pick(6)) {
        case 0:
            return compare("==", &V::operator==);
        case 1:
            return compare("!=", &V::operator!=);
        case 2:
            return compare("<", &V::operator<);
        case 3:
            return compare("<=", &V::operator<=);
        case 4:
            return compare(">", &V::operator>);
        default:
            return compare(">=", &V::operator>=);
        }
    }

    Expression logical(int depth) {
        Expression a = make(depth - 1), b = make(depth - 1);
        if (pick(2)) {
            return binary(a, "&&", b, [](V &x, const V &y) { x.setInt(x && y); });
        }
        return binary(a, "||", b, [](V &x, const V &y) { x.setInt(x || y); });
    }

    // ! only on an int: the language keeps a long's type, C answers an int.
    Expression unary(int depth, int want) {
        int kind = pick(3);
        Expression e = make(depth - 1, kind == 2 ? V::INT : want);
        const char *op[] = {"-", "~", "!"};
        e.c = std::string("(") + op[kind] + e.c + ")";
        switch (kind) {
        case 0:
            e.value.neg();
            break;
        case 1:
            e.value.one();
            break;
        default:
            e.value.inv();
            break;
        }
        return e;
    }

    std::mt19937_64 engine{20261216};
    std::vector<int> ints;
    std::vector<long long> longs;
};

TEST(VariableIntegers, AgreeWithGccWrapv) {
    Generator generator;
    std::vector<Expression> expressions;
    for (int i = 0; i < 3000; i++) {
        expressions.push_back(generator.make(1 + i % 5));
    }
    std::string program = "#include <stdio.h>\n" + generator.pools() + "int main(void) {\n";
    for (const Expression &e : expressions) {
        program +=
            "    printf(\"%d %lld\\n\", (int)sizeof(" + e.c + "), (long long)" + e.c + ");\n";
    }
    program += "    return 0;\n}\n";
    const std::string source = testing::TempDir() + "variable_integers.c";
    const std::string binary = testing::TempDir() + "variable_integers";
    {
        File file;
        ASSERT_TRUE(file.open(source.c_str(), "wb"));
        file.puts(program.c_str());
    }
    ASSERT_EQ(runProgram({"gcc", "-O0", "-fwrapv", "-w", "-o", binary, source}, {.errors_too = true}).output,
              "");
    std::string output = runProgram({binary}).output;
    size_t start = 0;
    int sizes[2] = {0, 0};
    for (const Expression &e : expressions) {
        size_t end = output.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = output.substr(start, end - start);
        start = end + 1;
        int type = e.value.getType();
        std::string expected =
            (type == V::INT ? "4 " : "8 ") + std::to_string(e.value.getLongSafe());
        EXPECT_EQ(line, expected) << e.c;
        sizes[type == V::LONG]++;
    }
    // Both types are well represented.
    EXPECT_GT(sizes[0], 500);
    EXPECT_GT(sizes[1], 500);
}

} // namespace
