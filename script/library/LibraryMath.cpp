// The math functions of scripts: per-component functions, the functions that dispatch on the
// type of their first argument, vector geometry, matrices and transforms, random numbers. The
// numbers come from the engine's math; this file chooses by type and converts.

#include "math/MathLib.h"
#include "math/Projection.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The generator of rand() and srand(), shared by every interpreter and seeded from the clock
// when the library is loaded.
Random generator;

// An empty value that carries a type. A generic lambda receives it and recovers the type with
// decltype(tag)::Type, so one lambda body serves each native type without passing a value of that
// type.
template <class T>
struct Tag {
    using Type = T;
};

// Calls visit(Tag<T>()) with the native type T of a number, vector, matrix or quat value and
// answers what it answers; false for strings and objects.
template <class Visit>
bool visitValue(const Variable &v, Visit &&visit) {
    // Each case instantiates the visitor, so a visitor has to compile for all thirteen types and
    // return bool for each. That is why the visitors below sort the types with if constexpr: a
    // plain if would still compile calls such as length() for a matrix.
    switch (v.getType()) {
    case Variable::INT:
        return visit(Tag<int>());
    case Variable::LONG:
        return visit(Tag<long long>());
    case Variable::FLOAT:
        return visit(Tag<float>());
    case Variable::DOUBLE:
        return visit(Tag<double>());
    case Variable::VEC3:
        return visit(Tag<vec3>());
    case Variable::VEC4:
        return visit(Tag<vec4>());
    case Variable::DVEC3:
        return visit(Tag<dvec3>());
    case Variable::DVEC4:
        return visit(Tag<dvec4>());
    case Variable::IVEC3:
        return visit(Tag<ivec3>());
    case Variable::IVEC4:
        return visit(Tag<ivec4>());
    case Variable::MAT4:
        return visit(Tag<mat4>());
    case Variable::DMAT4:
        return visit(Tag<dmat4>());
    case Variable::QUAT:
        return visit(Tag<quat>());
    // A visitor that rejects a type answers false too, so callers have one failure path for
    // strings, objects and unsupported number types.
    default:
        return false;
    }
}

// A value converted to T by the value's own safe getter, whose errors pass through.
template <class T>
T valueAs(const Variable &v) {
    // The getter follows T and not the type of v. The functions below use this to convert the
    // later arguments to the type chosen by the first one.
    if constexpr (std::is_same_v<T, int>) {
        return v.getIntSafe();
    } else if constexpr (std::is_same_v<T, long long>) {
        return v.getLongSafe();
    } else if constexpr (std::is_same_v<T, float>) {
        return v.getFloatSafe();
    } else if constexpr (std::is_same_v<T, double>) {
        return v.getDoubleSafe();
    } else {
        return VariableToType<T>(v).get();
    }
}

// The script type of a result is the C++ type T of the value passed here, so callers choose it by
// a cast or by the type they compute in. The value is computed before ret is written, which
// matters when ret is the same variable as an argument.
template <class T>
void mathStore(Variable &ret, const T &value) {
    TypeToVariable<T>::set(ret, value);
}

// The traits below sort the types that visitValue hands out. The integer and float scalars are
// kept apart because rounding, wrapping and random draws differ between them.
template <class T>
constexpr bool isIntegerScalar = std::is_same_v<T, int> || std::is_same_v<T, long long>;
template <class T>
constexpr bool isFloatScalar = std::is_floating_point_v<T>;
template <class T>
constexpr bool isScalarType = isIntegerScalar<T> || isFloatScalar<T>;
template <class T>
constexpr bool isFloatVector = std::is_same_v<T, vec3> || std::is_same_v<T, vec4>;
template <class T>
constexpr bool isDoubleVector = std::is_same_v<T, dvec3> || std::is_same_v<T, dvec4>;
template <class T>
constexpr bool isIntVector = std::is_same_v<T, ivec3> || std::is_same_v<T, ivec4>;
// The vectors that roots, logarithms and lengths accept. Integer vectors are left out, so those
// functions report them as an unknown type.
template <class T>
constexpr bool isRealVector = isFloatVector<T> || isDoubleVector<T>;
// Used where integer components make sense as well: min, max, clamp and ranged random numbers.
template <class T>
constexpr bool isAnyVector = isRealVector<T> || isIntVector<T>;

// int and long compute as float; the other scalars as themselves.
template <class T>
using Computed = std::conditional_t<std::is_same_v<T, double>, double, float>;

// Being noreturn, it lets a function end with this call on its failure path. No result has been
// stored at that point, so ret keeps what it held.
[[noreturn]] void unknownType(const char *function, const Variable &v) {
    script_error("%s(): unknown type of argument (%s)\n", function, scriptTypeName(v).get());
}

// For functions whose choice depends on both arguments, or whose message should show both types.
[[noreturn]] void unknownTypes(const char *function, const Variable &a, const Variable &b) {
    script_error("%s(): unknown type of arguments (%s,%s)\n", function, scriptTypeName(a).get(),
                 scriptTypeName(b).get());
}

// The vector is taken by value, so the loop overwrites a copy and the caller's vector stays as it
// was. Components are visited in index order, x first.
template <class V, class F>
V eachComponent(V v, F f) {
    for (int i = 0; i < V::Size; i++) {
        v[i] = f(v[i]);
    }
    return v;
}

// Combines equal indexes of two vectors of one type, so callers convert b to the type of a first.
// The copy a collects the results, and each a[i] is read before it is replaced.
template <class V, class F>
V eachPair(V a, const V &b, F f) {
    for (int i = 0; i < V::Size; i++) {
        a[i] = f(a[i], b[i]);
    }
    return a;
}

// ---- Per-component functions of one argument ----

// The sign of a float is its sign bit, so -0.0 gives -1; a double compares with 0.
struct Sign {
    // This name appears in the error text of componentFunction. Scripts call the function by the
    // name registered in addMathFunctions, here "sign".
    static constexpr const char *name = "sign_func";
    static float apply(float x) { return std::copysign(1.0f, x); }
    // Zero has no sign value of its own: 0.0 gives 1 in both overloads, while -0.0 gives 1 here
    // and -1 in the float overload. A NaN fails the comparison and gives -1.
    static double apply(double x) { return x >= 0.0 ? 1.0 : -1.0; }
};
// Makes a type with a name and a static apply, the two things componentFunction needs. S is float
// or double, so the expression runs in the precision of its argument, and constants in it are
// written S(1) to keep that precision.
#define VELORIN_COMPONENT_FUNCTION(TYPE, NAME, EXPRESSION)                                         \
    struct TYPE {                                                                                  \
        static constexpr const char *name = NAME;                                                  \
        template <class S>                                                                         \
        static S apply(S x) {                                                                      \
            return EXPRESSION;                                                                     \
        }                                                                                          \
    };
// Frac subtracts the floor, so negative numbers give a result counted upward from the lower
// integer: -1.25 has the floor -2 and gives 0.75. Rsqrt answers MATH_INFINITY for anything below
// MATH_NORMALIZE_GUARD, which covers zero and negative numbers, so those do not reach the root and
// the division.
VELORIN_COMPONENT_FUNCTION(Ceil, "ceil_func", std::ceil(x))
VELORIN_COMPONENT_FUNCTION(Floor, "floor_func", std::floor(x))
VELORIN_COMPONENT_FUNCTION(Frac, "frac_func", x - std::floor(x))
VELORIN_COMPONENT_FUNCTION(Sqrt, "sqrt_func", std::sqrt(x))
VELORIN_COMPONENT_FUNCTION(Rcp, "rcp_func", S(1) / x)
VELORIN_COMPONENT_FUNCTION(Rsqrt, "rsqrt_func",
                           x < S(MATH_NORMALIZE_GUARD) ? S(MATH_INFINITY) : S(1) / std::sqrt(x))
VELORIN_COMPONENT_FUNCTION(Exp, "exp_func", std::exp(x))
VELORIN_COMPONENT_FUNCTION(NaturalLog, "log_func", std::log(x))
VELORIN_COMPONENT_FUNCTION(Log10, "log10_func", std::log10(x))
VELORIN_COMPONENT_FUNCTION(Sin, "sin_func", std::sin(x))
VELORIN_COMPONENT_FUNCTION(Cos, "cos_func", std::cos(x))
VELORIN_COMPONENT_FUNCTION(Tan, "tan_func", std::tan(x))
VELORIN_COMPONENT_FUNCTION(Asin, "asin_func", std::asin(x))
VELORIN_COMPONENT_FUNCTION(Acos, "acos_func", std::acos(x))
VELORIN_COMPONENT_FUNCTION(Atan, "atan_func", std::atan(x))
#undef VELORIN_COMPONENT_FUNCTION

template <class F>
void componentFunction(Variable &ret, const Variable &v) {
    // F supplies the computation and the name for the error; this function supplies the choice of
    // type. A new per-component function therefore needs a type with name and apply and one
    // registration.
    bool done = visitValue(v, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            // An int 9 is converted to 9.0f and the square root is stored as the float 3.0. An int
            // or long beyond 2^24 may be rounded by that conversion; a double keeps its precision.
            mathStore(ret, F::apply(Computed<T>(valueAs<T>(v))));
        } else if constexpr (isRealVector<T>) {
            // The lambda is needed because apply is overloaded or a template and cannot be passed
            // as one function object. It lets the component type pick the version.
            mathStore(ret, eachComponent(valueAs<T>(v), [](auto x) { return F::apply(x); }));
        } else {
            // Integer vectors, matrices and quats end here and become the error below.
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType(F::name, v);
    }
}

// ---- Functions that dispatch on the first argument ----

void atan2Function(Variable &ret, const Variable &a, const Variable &b) {
    // Wrapping std::atan2 in a lambda leaves the choice between its float and double overloads to
    // the types of the call.
    auto atan2 = [](auto y, auto x) { return std::atan2(y, x); };
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            using S = Computed<T>;
            // b is read as S and not as T. For an int a of 1 and a b of 0.5, b stays 0.5; read as
            // an int it would lose its fraction before the angle is computed.
            mathStore(ret, atan2(S(valueAs<T>(a)), valueAs<S>(b)));
        } else if constexpr (isRealVector<T>) {
            // The vector b is converted to the type of a, so the precision of the result is that
            // of the first argument.
            mathStore(ret, eachPair(valueAs<T>(a), valueAs<T>(b), atan2));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("atan2", a);
    }
}

// A vector's power is per component with a vector of its type, otherwise by one exponent.
void powFunction(Variable &ret, const Variable &a, const Variable &b) {
    auto pow = [](auto x, auto y) { return std::pow(x, y); };
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            using S = Computed<T>;
            // The base is read in its own type and then converted, the exponent is read directly
            // as float or double. So 2 to the power 0.5 keeps its fractional exponent and gives
            // about 1.414.
            mathStore(ret, pow(S(valueAs<T>(a)), valueAs<S>(b)));
        } else if constexpr (isRealVector<T>) {
            // The types must be identical for the per-component form. A vec3 base with a dvec3
            // exponent does not match and goes on to the scalar getter below.
            if (b.getType() == a.getType()) {
                mathStore(ret, eachPair(valueAs<T>(a), valueAs<T>(b), pow));
            } else {
                // Read once, before the loop over the components, in the component type of the
                // base. This keeps float vectors in float and double vectors in double.
                auto exponent = valueAs<typename T::Scalar>(b);
                mathStore(ret,
                          eachComponent(valueAs<T>(a), [&](auto x) { return pow(x, exponent); }));
            }
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("pow", a);
    }
}

// The most negative int and long stay as they are.
template <class S>
S absolute(S x) {
    if constexpr (std::is_integral_v<S>) {
        using U = std::make_unsigned_t<S>;
        // The negation is done in unsigned arithmetic because negating the most negative value as
        // a signed number would overflow, which C++ leaves undefined. For -5 the unsigned value is
        // 2^32 - 5, and 0 minus that wraps to 5.
        return x < 0 ? S(U(0) - U(x)) : x;
    } else {
        return std::fabs(x);
    }
}

void absFunction(Variable &ret, const Variable &a) {
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            // The value keeps its own type instead of going through Computed, so an int gives an
            // int and a large long is not rounded to float.
            mathStore(ret, absolute(valueAs<T>(a)));
        } else if constexpr (isRealVector<T>) {
            mathStore(ret, eachComponent(valueAs<T>(a), [](auto x) { return absolute(x); }));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("abs", a);
    }
}

// min and max of scalars keep a only when b is beyond it: a NaN b wins.
template <bool Max>
void extremumFunction(Variable &ret, const Variable &a, const Variable &b) {
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            // b is converted to the type of a before the comparison, so the result has the type of
            // a whichever argument is chosen.
            T x = valueAs<T>(a), y = valueAs<T>(b);
            // When the comparison fails, the answer is y; that covers equal values and a NaN on
            // either side. So max(NaN, 1) gives 1 while max(1, NaN) gives NaN, and swapping the
            // arguments is not neutral.
            mathStore(ret, (Max ? y < x : y > x) ? x : y);
        } else if constexpr (isAnyVector<T>) {
            mathStore(ret,
                      Max ? max(valueAs<T>(a), valueAs<T>(b)) : min(valueAs<T>(a), valueAs<T>(b)));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType(Max ? "max" : "min", a);
    }
}

// Scalars test the lower bound first; vectors take min(max(v, lo), hi), so with lo above hi a
// scalar gives lo and a vector hi.
void clampFunction(Variable &ret, const Variable &v, const Variable &lo, const Variable &hi) {
    bool done = visitValue(v, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            T x = valueAs<T>(v), low = valueAs<T>(lo), high = valueAs<T>(hi);
            // With the value 5, lower bound 8 and upper bound 3, the first test succeeds and gives
            // 8. The vector form below takes max(5, 8) = 8 and then min(8, 3) = 3. A NaN value
            // fails both tests and is returned unchanged.
            mathStore(ret, x < low ? low : (x > high ? high : x));
        } else if constexpr (isAnyVector<T>) {
            mathStore(ret, min(max(valueAs<T>(v), valueAs<T>(lo)), valueAs<T>(hi)));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("clamp", v);
    }
}

// Limits a value to the range 0 to 1. Integer scalars are accepted and keep their type, so an int
// 7 gives the int 1; integer vectors are not accepted.
void saturateFunction(Variable &ret, const Variable &v) {
    bool done = visitValue(v, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isScalarType<T>) {
            T x = valueAs<T>(v);
            // Both tests are false for a NaN, which therefore passes through.
            mathStore(ret, x < T(0) ? T(0) : (x > T(1) ? T(1) : x));
        } else if constexpr (isRealVector<T>) {
            mathStore(ret, saturate(valueAs<T>(v)));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("saturate", v);
    }
}

// The type of lerp's k for a first argument of type T.
template <class T>
using LerpFactor = std::conditional_t<
    isIntVector<T>, int,
    std::conditional_t<std::is_same_v<T, double> || isDoubleVector<T> || std::is_same_v<T, dmat4>,
                       double, float>>;

// The visitor has no rejecting branch: each number, vector, matrix and quat type has an
// interpolation here, so the error at the end is for strings and objects.
void lerpFunction(Variable &ret, const Variable &a, const Variable &b, const Variable &k) {
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        using K = LerpFactor<T>;
        if constexpr (isScalarType<T>) {
            using S = Computed<T>;
            S x = S(valueAs<T>(a)), y = valueAs<S>(b);
            // Integers interpolate in float: from 0 to 10 with k 0.25 the result is the float 2.5.
            // k is not limited to 0..1 here, so k 1.5 continues past b and gives 15.
            mathStore(ret, x + (y - x) * valueAs<S>(k));
        } else if constexpr (std::is_same_v<T, quat>) {
            // Quats go through slerp, and k is read as float.
            mathStore(ret, slerp(valueAs<quat>(a), valueAs<quat>(b), valueAs<float>(k)));
        } else {
            mathStore(ret, lerp(valueAs<T>(a), valueAs<T>(b), valueAs<K>(k)));
        }
        return true;
    });
    if (!done) {
        unknownType("lerp", a);
    }
}

// The loop of compareFunction needs a count for quats as well as vectors. Quats have their four
// components stated here, so T::Size is asked of the vector types alone.
template <class T>
constexpr int componentCount() {
    if constexpr (std::is_same_v<T, quat>) {
        return 4;
    } else {
        return T::Size;
    }
}

// |a - b| below (|a| + |b| + 1) * epsilon, the relative test of every compared number.
template <class S>
bool close(S a, S b, S epsilon) {
    // The added 1 makes the test act like an absolute one near zero, where a purely relative bound
    // would shrink to nothing. With epsilon 1e-6, the doubles 1000 and 1000.001 differ by 0.001,
    // below the bound of about 0.002, and count as equal. The comparison is strict, so an epsilon
    // of 0 makes even identical numbers unequal, and a NaN is never close to anything.
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + S(1)) * epsilon;
}

// Stores the int 1 for equal and 0 for different. Integer scalars and integer vectors are not
// accepted.
void compareFunction(Variable &ret, const Variable &a, const Variable &b, const Variable &epsilon) {
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isFloatScalar<T>) {
            mathStore(ret, int(close(valueAs<T>(a), valueAs<T>(b), valueAs<T>(epsilon))));
        } else if constexpr (isRealVector<T> || std::is_same_v<T, quat>) {
            using S = std::conditional_t<isDoubleVector<T>, double, float>;
            T x = valueAs<T>(a), y = valueAs<T>(b);
            S e = valueAs<S>(epsilon);
            // Starts as equal and is cleared by the first component that differs; the & keeps it
            // at 0 for the rest of the loop.
            int equal = 1;
            for (int i = 0; i < componentCount<T>(); i++) {
                equal &= int(close<S>(x[i], y[i], e));
            }
            mathStore(ret, equal);
        } else if constexpr (std::is_same_v<T, mat4> || std::is_same_v<T, dmat4>) {
            // Matrices are left to the engine's own compare, so the tolerance rule of close() need
            // not apply to them.
            mathStore(ret, int(compare(valueAs<T>(a), valueAs<T>(b),
                                       typename T::Scalar(valueAs<float>(epsilon)))));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("compare", a);
    }
}

// ---- Vector geometry ----

void lengthFunction(Variable &ret, const Variable &v) {
    bool done = visitValue(v, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        // The accepting branch returns by itself, and the return after it serves the rejected
        // types. Both returns are bool, as visitValue requires.
        if constexpr (isRealVector<T>) {
            mathStore(ret, length(valueAs<T>(v)));
            return true;
        }
        return false;
    });
    if (!done) {
        unknownType("length", v);
    }
}

// Integer vectors sum in 32-bit arithmetic that wraps.
template <class V>
int wrappingDot(const V &a, const V &b) {
    // Unsigned, because its overflow is defined as wrapping while signed overflow is undefined.
    // For the vector (65536, 0, 0) with itself the product is 2^32, which wraps to 0. Negative
    // components work too, since unsigned products agree with signed ones in the low 32 bits.
    unsigned sum = 0;
    for (int i = 0; i < V::Size; i++) {
        sum += unsigned(a[i]) * unsigned(b[i]);
    }
    return int(sum);
}

void length2Function(Variable &ret, const Variable &v) {
    bool done = visitValue(v, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (isRealVector<T>) {
            mathStore(ret, length2(valueAs<T>(v)));
        } else if constexpr (isIntVector<T>) {
            // Without a root the squared length of an integer vector is itself an integer, so
            // length2 takes these vectors although length does not.
            mathStore(ret, wrappingDot(valueAs<T>(v), valueAs<T>(v)));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("length2", v);
    }
}

void normalizeFunction(Variable &ret, const Variable &v) {
    bool done = visitValue(v, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        // Quats are normalized here along with the real vectors, although length does not accept
        // them.
        if constexpr (isRealVector<T> || std::is_same_v<T, quat>) {
            mathStore(ret, normalize(valueAs<T>(v)));
            return true;
        }
        return false;
    });
    if (!done) {
        unknownType("normalize", v);
    }
}

float quatDot(const quat &a, const quat &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// A three-component vector with a four-component one adds the w of the four-component one.
void dotFunction(Variable &ret, const Variable &a, const Variable &b) {
    // Compares the exact type codes of both arguments. Unlike the functions that convert b to the
    // type of a, dot needs one of the listed pairs and mixes neither float with double nor
    // integers with either.
    auto pair = [&](int x, int y) { return a.getType() == x && b.getType() == y; };
    if (pair(Variable::VEC3, Variable::VEC3) || pair(Variable::VEC4, Variable::VEC4) ||
        pair(Variable::DVEC3, Variable::DVEC3) || pair(Variable::DVEC4, Variable::DVEC4)) {
        // The type of a was checked by the condition above, so the visitor's answer is ignored.
        // The if constexpr is still needed, because the lambda is also compiled for types that
        // have no dot.
        visitValue(a, [&](auto tag) {
            using T = typename decltype(tag)::Type;
            if constexpr (isRealVector<T>) {
                mathStore(ret, dot(valueAs<T>(a), valueAs<T>(b)));
            }
            return true;
        });
    } else if (pair(Variable::VEC3, Variable::VEC4) || pair(Variable::VEC4, Variable::VEC3)) {
        // The result does not depend on which side has three components; the flag picks the
        // overload whose parameters match the actual types, so that each getter reads the type its
        // variable holds.
        bool three = a.getType() == Variable::VEC3;
        mathStore(ret, three ? dot(a.getVec3(), b.getVec4()) : dot(a.getVec4(), b.getVec3()));
    } else if (pair(Variable::DVEC3, Variable::DVEC4) || pair(Variable::DVEC4, Variable::DVEC3)) {
        bool three = a.getType() == Variable::DVEC3;
        mathStore(ret, three ? dot(a.getDVec3(), b.getDVec4()) : dot(a.getDVec4(), b.getDVec3()));
    } else if (pair(Variable::IVEC3, Variable::IVEC3)) {
        mathStore(ret, wrappingDot(a.getIVec3(), b.getIVec3()));
    } else if (pair(Variable::IVEC4, Variable::IVEC4)) {
        mathStore(ret, wrappingDot(a.getIVec4(), b.getIVec4()));
    } else if (pair(Variable::QUAT, Variable::QUAT)) {
        mathStore(ret, quatDot(a.getQuat(), b.getQuat()));
    } else {
        unknownTypes("dot", a, b);
    }
}

// Together with isDoubleXYZ this groups vectors by precision, ignoring whether a w is present.
bool isFloatXYZ(const Variable &v) {
    return v.getType() == Variable::VEC3 || v.getType() == Variable::VEC4;
}

bool isDoubleXYZ(const Variable &v) {
    return v.getType() == Variable::DVEC3 || v.getType() == Variable::DVEC4;
}

// Three- and four-component vectors may be mixed, and a w takes no part: (1, 2, 3, 9) with (1, 1,
// 1) gives 6, where dot would add the 9 and give 15. Both arguments must have the same precision.
void dot3Function(Variable &ret, const Variable &a, const Variable &b) {
    if (isFloatXYZ(a) && isFloatXYZ(b)) {
        mathStore(ret, dot(vec3(a.getVec4()), vec3(b.getVec4())));
    } else if (isDoubleXYZ(a) && isDoubleXYZ(b)) {
        mathStore(ret, dot(dvec3(a.getDVec4()), dvec3(b.getDVec4())));
    } else {
        unknownTypes("dot3", a, b);
    }
}

// The first argument must be exactly a vec3, dvec3 or ivec3 and is read directly. The second is
// then converted to that type by its safe getter, which reports a value it cannot convert.
void crossFunction(Variable &ret, const Variable &a, const Variable &b) {
    if (a.getType() == Variable::VEC3) {
        mathStore(ret, cross(a.getVec3(), b.getVec3Safe()));
    } else if (a.getType() == Variable::DVEC3) {
        mathStore(ret, cross(a.getDVec3(), b.getDVec3Safe()));
    } else if (a.getType() == Variable::IVEC3) {
        // Integer cross products wrap like every int operation of scripts.
        const ivec3 &x = a.getIVec3(), &y = b.getIVec3Safe();
        // The products stay unsigned so that the subtractions below wrap as well; the conversion
        // to int comes last. For (1, 0, 0) and (0, 1, 0) the last component is 1*1 - 0*0, which
        // gives (0, 0, 1).
        auto product = [](int p, int q) { return unsigned(p) * unsigned(q); };
        mathStore(ret, ivec3(int(product(x.y, y.z) - product(x.z, y.y)),
                             int(product(x.z, y.x) - product(x.x, y.z)),
                             int(product(x.x, y.y) - product(x.y, y.x))));
    } else {
        unknownTypes("cross", a, b);
    }
}

// The formula assumes that n has length 1, and nothing here normalizes it. For v (1, -1, 0) and n
// (0, 1, 0) the dot product is -1, n times -2 is (0, -2, 0), and the result is (1, 1, 0).
template <class V>
V reflected(const V &v, const V &n) {
    return v - n * (typename V::Scalar(2) * dot(v, n));
}

// v chooses the precision and must be a vec3 or dvec3; n is converted to match.
void reflectFunction(Variable &ret, const Variable &v, const Variable &n) {
    if (v.getType() == Variable::VEC3) {
        mathStore(ret, reflected(v.getVec3(), n.getVec3Safe()));
    } else if (v.getType() == Variable::DVEC3) {
        mathStore(ret, reflected(v.getDVec3(), n.getDVec3Safe()));
    } else {
        unknownTypes("reflect", v, n);
    }
}

// ---- Integers and random numbers ----

// No power of two of the int range reaches above 2^30: those give 0.
void npotFunction(Variable &ret, int n) {
    // Finds the smallest power of two that is not below n: 5 passes through 1, 2 and 4 and gives
    // 8, while 8 gives 8 itself. The search starts at 1, so zero and negative numbers give 1.
    int power = 1;
    // The second condition allows a last doubling from 2^29 to 2^30 and then ends the loop. One
    // more shift would leave the range of int.
    while (power < n && power <= (1 << 29)) {
        power <<= 1;
    }
    ret.setInt(power >= n ? power : 0);
}

// A division by zero is a script error; the most negative int divided by -1 wraps to itself.
void udivFunction(Variable &ret, int a, int b) {
    // script_error does not return, so the division below is not reached with a zero divisor.
    if (b == 0) {
        script_error("udiv(): division by zero\n");
    }
    // The 64-bit quotient can hold the most negative int divided by -1, which is 2^31 and would
    // overflow a 32-bit division.
    long long quotient = (long long)a / b;
    // A remainder adds one to the quotient: 7 by 2 is 3 with remainder 1 and gives 4, while 6 by 2
    // gives 3.
    ret.setInt(int((unsigned long long)(quotient + ((long long)a % b != 0 ? 1 : 0))));
}

// Reseeding affects the later numbers of other scripts too, since they draw from the same
// generator.
void srandFunction(int seed) { generator.setSeed(seed); }

void randUnit(Variable &ret) { ret.setFloat(generator.getFloat(0.0f, 1.0f)); }

// The last branch takes whatever is neither int nor float, so callers must keep other types away;
// randRange passes int, float and double.
template <class S>
S draw(S from, S to) {
    if constexpr (std::is_same_v<S, int>) {
        return generator.getInt(from, to);
    } else if constexpr (std::is_same_v<S, float>) {
        return generator.getFloat(from, to);
    } else {
        return generator.getDouble(from, to);
    }
}

void randRange(Variable &ret, const Variable &a, const Variable &b) {
    bool done = visitValue(a, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        // Long is the one scalar type left out, because draw has no branch for it and would treat
        // it as a double.
        if constexpr (std::is_same_v<T, int> || isFloatScalar<T>) {
            mathStore(ret, draw(valueAs<T>(a), valueAs<T>(b)));
        } else if constexpr (isAnyVector<T>) {
            // One draw per component, x first.
            mathStore(ret, eachPair(valueAs<T>(a), valueAs<T>(b),
                                    [](auto x, auto y) { return draw(x, y); }));
        } else {
            return false;
        }
        return true;
    });
    if (!done) {
        unknownType("rand", a);
    }
}

// ---- Matrices and transforms ----

void bezierFunction(Variable &ret, const vec4 &times, const Variable &values, float x) {
    // The type of values chooses the precision of the result; the times are a vec4 in both cases.
    // No conversion is tried, so a vec3 is an error.
    if (values.getType() == Variable::VEC4) {
        mathStore(ret, bezier(times, values.getVec4(), x));
    } else if (values.getType() == Variable::DVEC4) {
        mathStore(ret, bezier(times, values.getDVec4(), x));
    } else {
        unknownType("bezier", values);
    }
}

// Accepts exactly a mat4 or dmat4, and the result has the type of the argument.
void orthonormalizeFunction(Variable &ret, const Variable &m) {
    if (m.getType() == Variable::MAT4) {
        mathStore(ret, orthonormalize(m.getMat4()));
    } else if (m.getType() == Variable::DMAT4) {
        mathStore(ret, orthonormalize(m.getDMat4()));
    } else {
        unknownType("orthonormalize", m);
    }
}

void rotationFunction(Variable &ret, const Variable &m) {
    if (m.getType() == Variable::MAT4) {
        // The engine function writes into the matrix it is given. A local one is passed so that
        // ret is not touched while m is still being read.
        mat4 value;
        mathStore(ret, rotation(value, m.getMat4()));
    } else if (m.getType() == Variable::DMAT4) {
        dmat4 value;
        mathStore(ret, rotation(value, m.getDMat4()));
    } else if (m.getType() == Variable::QUAT) {
        // A quat gives its rotation as a mat4, so the result type differs from the argument's
        // here, unlike for the two matrix types.
        mathStore(ret, mat4(m.getQuat()));
    } else {
        unknownType("rotation", m);
    }
}

void inverseFunction(Variable &ret, const Variable &m) {
    if (m.getType() == Variable::MAT4) {
        mat4 value;
        mathStore(ret, inverse(value, m.getMat4()));
    } else if (m.getType() == Variable::DMAT4) {
        dmat4 value;
        mathStore(ret, inverse(value, m.getDMat4()));
    } else if (m.getType() == Variable::QUAT) {
        // The inverse of a quat remains a quat, in contrast to rotation, which turns one into a
        // matrix.
        mathStore(ret, inverse(m.getQuat()));
    } else {
        unknownType("inverse", m);
    }
}

// This and the next two functions take a mat4 parameter instead of a Variable, so they do not
// choose by type and their result is a mat4.
void transposeFunction(Variable &ret, const mat4 &m) {
    mat4 value;
    mathStore(ret, transpose(value, m));
}

void transpose3Function(Variable &ret, const mat4 &m) {
    mat4 value;
    mathStore(ret, transpose3(value, m));
}

void inverse4Function(Variable &ret, const mat4 &m) {
    mathStore(ret, inverse4(m));
}

void translateVector(Variable &ret, const Variable &v) {
    if (v.getType() == Variable::VEC3) {
        mathStore(ret, translate(v.getVec3()));
    } else if (v.getType() == Variable::DVEC3) {
        mathStore(ret, translate(v.getDVec3()));
    } else {
        unknownType("translate", v);
    }
}

// The type of x alone chooses the precision, and y and z are converted to it. With an int or float
// x and a double y, the translation is computed in float; a double x makes it double. A long x is
// an error.
void translateComponents(Variable &ret, const Variable &x, const Variable &y, const Variable &z) {
    int type = x.getType();
    if (type == Variable::INT || type == Variable::FLOAT) {
        mathStore(ret, translate(x.getFloatSafe(), y.getFloatSafe(), z.getFloatSafe()));
    } else if (type == Variable::DOUBLE) {
        mathStore(ret, translate(x.getDouble(), y.getDoubleSafe(), z.getDoubleSafe()));
    } else {
        script_error("translate(): unknown type of arguments (%s,%s,%s)\n",
                     scriptTypeName(x).get(), scriptTypeName(y).get(), scriptTypeName(z).get());
    }
}

// setTo and lookAt: float or double precision by the position's type.
template <bool View>
void placeFunction(Variable &ret, const Variable &position, const Variable &target,
                   const vec3 &up) {
    const char *name = View ? "lookAt" : "setTo";
    if (position.getType() == Variable::VEC3) {
        // The target is converted to the type of the position. up is a vec3 in both precisions,
        // since it is a direction and not a place.
        const vec3 &p = position.getVec3(), &t = target.getVec3Safe();
        mathStore(ret, View ? lookAt(p, t, up) : setTo(p, t, up));
    } else if (position.getType() == Variable::DVEC3) {
        const dvec3 &p = position.getDVec3(), &t = target.getDVec3Safe();
        mathStore(ret, View ? lookAt(p, t, up) : setTo(p, t, up));
    } else {
        script_error("%s(): unknown type of arguments (%s,%s,vec3)\n", name,
                     scriptTypeName(position).get(), scriptTypeName(target).get());
    }
}

void cubeTransformFunction(Variable &ret, int face) {
    // Checked before the engine is called, so cubeTransform receives a face from 0 to 5.
    if (face < 0 || face > 5) {
        script_error("cubeTransform(): bad face number %d\n", face);
    }
    mathStore(ret, cubeTransform(face));
}

// A bound engine function of fixed argument types whose result becomes the script result.
template <auto Function>
struct Stored;

// Takes the function pointer apart into its result type R and argument types A, so run can be
// generated with the same arguments behind a leading ret. The primary template has no body, so a
// pointer of another shape fails to compile.
template <class R, class... A, R (*Function)(A...)>
struct Stored<Function> {
    // The signature, with ret first and plain arguments after it, is the same as that of the
    // handwritten functions, which lets add register both kinds alike.
    static void run(Variable &ret, A... arguments) { mathStore(ret, Function(arguments...)); }
};

} // namespace

void addMathFunctions(Interpreter *interpreter) {
    // For functions that store a result through a leading Variable &ret. args holds the default
    // values of the arguments, separated by commas, and stays null when there are none.
    auto add = [interpreter](const char *name, auto function, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternRetFunction(function, args));
    };
    add("sign", &componentFunction<Sign>);
    add("ceil", &componentFunction<Ceil>);
    add("floor", &componentFunction<Floor>);
    add("frac", &componentFunction<Frac>);
    add("sqrt", &componentFunction<Sqrt>);
    add("rcp", &componentFunction<Rcp>);
    add("rsqrt", &componentFunction<Rsqrt>);
    add("exp", &componentFunction<Exp>);
    add("log", &componentFunction<NaturalLog>);
    add("log10", &componentFunction<Log10>);
    add("sin", &componentFunction<Sin>);
    add("cos", &componentFunction<Cos>);
    add("tan", &componentFunction<Tan>);
    add("asin", &componentFunction<Asin>);
    add("acos", &componentFunction<Acos>);
    add("atan", &componentFunction<Atan>);
    add("atan2", &atan2Function);
    add("pow", &powFunction);
    add("abs", &absFunction);
    add("min", &extremumFunction<false>);
    add("max", &extremumFunction<true>);
    add("clamp", &clampFunction);
    add("saturate", &saturateFunction);
    add("lerp", &lerpFunction);
    // The two empty places leave a and b required; a script that omits epsilon gets 1e-6.
    add("compare", &compareFunction, ",,1e-6");
    add("length", &lengthFunction);
    add("length2", &length2Function);
    add("normalize", &normalizeFunction);
    add("dot", &dotFunction);
    add("dot3", &dot3Function);
    add("cross", &crossFunction);
    add("reflect", &reflectFunction);
    // srand stores no result, so it is bound with makeExternFunction and not through add.
    interpreter->addExternFunction("srand", makeExternFunction(&srandFunction));
    add("rand", &randUnit);
    // The same name is registered again with a different number of arguments: none for the unit
    // range, two for given bounds. translate, rotate and scale below also have two forms that
    // differ in their argument count.
    add("rand", &randRange);
    add("npot", &npotFunction);
    add("udiv", &udivFunction);
    add("bezier", &bezierFunction);
    add("orthonormalize", &orthonormalizeFunction);
    add("rotation", &rotationFunction);
    add("transpose", &transposeFunction);
    add("transpose3", &transpose3Function);
    add("inverse", &inverseFunction);
    add("inverse4", &inverse4Function);
    add("translate", &translateVector);
    add("translate", &translateComponents);
    // The engine's rotate is overloaded, so its name alone does not say which function is meant.
    // The static_cast selects one signature, and Stored derives the script arguments from it.
    // rotateX and the others without a cast have one signature to take.
    add("rotate", &Stored<static_cast<mat4 (*)(const vec3 &, float)>(&rotate)>::run);
    add("rotate", &Stored<static_cast<mat4 (*)(float, float, float, float)>(&rotate)>::run);
    add("rotateX", &Stored<&rotateX>::run);
    add("rotateY", &Stored<&rotateY>::run);
    add("rotateZ", &Stored<&rotateZ>::run);
    add("scale", &Stored<static_cast<mat4 (*)(const vec3 &)>(&scale)>::run);
    add("scale", &Stored<static_cast<mat4 (*)(float, float, float)>(&scale)>::run);
    add("ortho", &Stored<&ortho>::run);
    add("frustum", &Stored<&frustum>::run);
    add("perspective", &Stored<&perspective>::run);
    add("setTo", &placeFunction<false>);
    add("lookAt", &placeFunction<true>);
    add("cubeTransform", &cubeTransformFunction);
}
