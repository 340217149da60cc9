/* VariableOperators: the helpers shared by the operator files of Variable (internal).
 *
 * Operators dispatch on the pair key left type x 16 + right type. Integer arithmetic wraps: it
 * is computed in unsigned, so no overflow is undefined. Component access treats vectors,
 * matrices and quat alike as arrays of their scalars.
 */

#pragma once

#include "script/ScriptError.h"
#include "script/Variable.h"
#include "script/VariableHooks.h"

#include <limits>
#include <type_traits>

namespace VariableOperators {

// Operator numbers: those of the script classes' operator functions.
enum {
    MUL = VariableHooks::OPERATOR_MUL,
    DIV = VariableHooks::OPERATOR_DIV,
    MOD = VariableHooks::OPERATOR_MOD,
    ADD = VariableHooks::OPERATOR_ADD,
    SUB = VariableHooks::OPERATOR_SUB,
    SHL = VariableHooks::OPERATOR_SHL,
    SHR = VariableHooks::OPERATOR_SHR,
};

constexpr int key(int left, int right) {
    return left * 16 + right;
}

// The scalar types are the codes 0 to 3.
inline int isScalar(int type) {
    return type >= Variable::INT && type <= Variable::DOUBLE;
}

// The value of an int or a long, as 64 bits.
inline long long integerOf(const Variable &v) {
    return v.getType() == Variable::INT ? v.getInt() : v.getLong();
}

// A vec3 or dvec3 (vec4 or dvec4) as a double vector.
inline dvec3 widen3(const Variable &v) {
    return v.getType() == Variable::VEC3 ? dvec3(v.getVec3()) : v.getDVec3();
}

inline dvec4 widen4(const Variable &v) {
    return v.getType() == Variable::VEC4 ? dvec4(v.getVec4()) : v.getDVec4();
}

template <class Int>
Int wrap(int op, Int a, Int b) {
    using Unsigned = std::make_unsigned_t<Int>;
    Unsigned x = static_cast<Unsigned>(a), y = static_cast<Unsigned>(b);
    switch (op) {
    case ADD:
        return static_cast<Int>(x + y);
    case SUB:
        return static_cast<Int>(x - y);
    default:
        return static_cast<Int>(x * y);
    }
}

// Quotient or remainder. A zero divisor and the one quotient that overflows (the most negative
// number by -1) are script errors rather than processor traps; that remainder is 0.
template <class Int>
Int divide(int op, Int a, Int b) {
    const char *name = op == DIV ? "div" : "mod";
    if (b == 0) {
        script_error("Variable::%s(): division by zero\n", name);
    }
    if (b == -1 && a == std::numeric_limits<Int>::min()) {
        if (op != DIV) {
            return 0;
        }
        script_error("Variable::div(): integer overflow\n");
    }
    return op == DIV ? a / b : a % b;
}

// One arithmetic operator (add, sub, mul, div) in the scalar type S.
template <class S>
S apply(int op, S a, S b) {
    if constexpr (std::is_integral_v<S>) {
        return op == DIV ? divide(op, a, b) : wrap(op, a, b);
    } else {
        switch (op) {
        case ADD:
            return a + b;
        case SUB:
            return a - b;
        case MUL:
            return a * b;
        default:
            return a / b;
        }
    }
}

// Vectors, matrices and quat as arrays of their scalars.
template <class T>
constexpr int componentCount() {
    if constexpr (std::is_same_v<T, mat4>) {
        return 16;
    } else if constexpr (std::is_same_v<T, dmat4>) {
        return 12;
    } else if constexpr (std::is_same_v<T, quat>) {
        return 4;
    } else {
        return T::Size;
    }
}

template <class T>
auto *components(T &v) {
    if constexpr (std::is_same_v<std::remove_const_t<T>, mat4> ||
                  std::is_same_v<std::remove_const_t<T>, dmat4>) {
        return v.mat;
    } else {
        return &v.x;
    }
}

template <class T>
using ScalarOf = std::remove_cvref_t<decltype(*components(std::declval<T &>()))>;

// Component by component: a op b.
template <class T>
T combine(int op, const T &a, const T &b) {
    T ret = a;
    auto *r = components(ret);
    const auto *y = components(b);
    for (int i = 0; i < componentCount<T>(); i++) {
        r[i] = apply(op, r[i], y[i]);
    }
    return ret;
}

// Every component times k.
template <class T>
T scale(const T &a, ScalarOf<T> k) {
    T ret = a;
    auto *r = components(ret);
    for (int i = 0; i < componentCount<T>(); i++) {
        r[i] = apply(MUL, r[i], k);
    }
    return ret;
}

// Raises "bad operands" for a pair that the operator does not accept.
[[noreturn]] void badOperands(const char *function, const Variable &left, const Variable &right);
// Raises "bad operand" for a type that the unary operator does not accept.
[[noreturn]] void badOperand(const char *function, const Variable &operand);

} // namespace VariableOperators
