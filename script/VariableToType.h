/* VariableToType, TypeToVariable: the conversions between script values and the parameters and
 * results of bound native functions, and the declaration names of native types.
 *
 * VariableToType<T> converts one argument for a native parameter of type T: it is built from
 * the stack entry, converts there (raising the Variable accessor's script error for a type it
 * does not take) and gives the parameter with get(). It reads the entry in place: a const char *
 * points into the entry's string, a vector or a const Variable & refers into the entry itself;
 * only a const String & parameter is a copy (a StringStack<256>). Integers narrower than int
 * take the low bits of the int; 64-bit integers read a long.
 *
 * TypeToVariable<T>::set(ret, value) stores a native result of type T into a value, releasing
 * the object reference it held. Narrow integers are sign- or zero-extended by their type, an
 * unsigned int keeps its 32 bits, a mat3 becomes a mat4 with zero translation (and a mat3
 * parameter takes the upper-left block of a mat4 value), a null const char * the empty string,
 * and a class pointer an extern-class value that the engine keeps owning.
 *
 * parameterName<T>() and resultName<T>() are the words extern_info prints for T: "int", "long",
 * "float", "double", "string", "variable", "float[]", the vector and matrix names, or the
 * typeName of anything else ("class Node *", "class Image", "struct mat3").
 *
 * A bound class C is known to values by the identity of C * (typeInfo<C *>()); pointers and
 * references to C, const or not, all use it.
 *
 * Rules of use:
 * - Converted arguments refer into the stack entries: they stay valid until something pushes.
 * - A reference parameter to a bound class refuses a null object with a script error (a null
 *   reference would crash the native function); a pointer parameter receives null.
 * - Types without a conversion do not compile.
 */

#pragma once

#include "corelib/String.h"
#include "math/Mat3.h"
#include "math/Quat.h"
#include "script/ScriptError.h"
#include "script/TypeInfo.h"
#include "script/Variable.h"

#include <type_traits>

// The identity of a bound class C, whatever the constness of the pointer or reference.
template <class C>
const TypeInfo &classTypeInfo() {
    return typeInfo<std::remove_cv_t<C> *>();
}

// The conversions by stored type: T with references and top-level const removed. The primary
// template is a reference to a bound class.
template <class U>
struct ArgumentConversion {
    static_assert(std::is_class_v<U>, "no script conversion for this parameter type");
    U *object;
    explicit ArgumentConversion(const Variable &v)
        : object(static_cast<U *>(v.getExternClassObject(classTypeInfo<U>()))) {
        if (object == nullptr) {
            script_error("VariableToType(): object is NULL for %s reference\n", typeName<U>());
        }
    }
    U &get() const { return *object; }
    static const char *name() { return typeName<U>(); }
};

// A pointer to a bound class.
template <class C>
struct ArgumentConversion<C *> {
    static_assert(std::is_class_v<C>, "no script conversion for this parameter type");
    C *object;
    explicit ArgumentConversion(const Variable &v)
        : object(static_cast<C *>(v.getExternClassObject(classTypeInfo<C>()))) {}
    C *get() const { return object; }
    static const char *name() { return typeName<C *>(); }
};

template <class U>
requires std::is_arithmetic_v<U>
struct ArgumentConversion<U> {
    U value;
    explicit ArgumentConversion(const Variable &v) : value(read(v)) {}
    U get() const { return value; }
    static U read(const Variable &v) {
        if constexpr (std::is_floating_point_v<U>) {
            return sizeof(U) == sizeof(float) ? U(v.getFloatSafe()) : U(v.getDoubleSafe());
        } else if constexpr (sizeof(U) > sizeof(int)) {
            return U(v.getLongSafe());
        } else {
            return U(v.getIntSafe());
        }
    }
    static const char *name() {
        if constexpr (std::is_floating_point_v<U>) {
            return sizeof(U) == sizeof(float) ? "float" : "double";
        } else {
            return sizeof(U) > sizeof(int) ? "long" : "int";
        }
    }
};

// Values that the entry holds in place: vectors, matrices, quat.
template <class U, const U &(Variable::*Read)() const>
struct InPlaceConversion {
    const U *value;
    explicit InPlaceConversion(const Variable &v) : value(&(v.*Read)()) {}
    const U &get() const { return *value; }
};

#define VELORIN_IN_PLACE_CONVERSION(TYPE, READ)                                                    \
    template <>                                                                                    \
    struct ArgumentConversion<TYPE> : InPlaceConversion<TYPE, &Variable::READ> {                   \
        using InPlaceConversion::InPlaceConversion;                                                \
        static const char *name() { return #TYPE; }                                                \
    };
VELORIN_IN_PLACE_CONVERSION(vec3, getVec3Safe)
VELORIN_IN_PLACE_CONVERSION(vec4, getVec4Safe)
VELORIN_IN_PLACE_CONVERSION(dvec3, getDVec3Safe)
VELORIN_IN_PLACE_CONVERSION(dvec4, getDVec4Safe)
VELORIN_IN_PLACE_CONVERSION(ivec3, getIVec3Safe)
VELORIN_IN_PLACE_CONVERSION(ivec4, getIVec4Safe)
VELORIN_IN_PLACE_CONVERSION(mat4, getMat4Safe)
VELORIN_IN_PLACE_CONVERSION(dmat4, getDMat4Safe)
VELORIN_IN_PLACE_CONVERSION(quat, getQuatSafe)
#undef VELORIN_IN_PLACE_CONVERSION

// A 3x3 matrix travels as a mat4 value: its upper-left block, a copy that a mat3 & parameter
// may change.
template <>
struct ArgumentConversion<mat3> {
    mutable mat3 value;
    explicit ArgumentConversion(const Variable &v) : value(v.getMat4Safe()) {}
    mat3 &get() const { return value; }
    static const char *name() { return typeName<mat3>(); }
};

template <>
struct ArgumentConversion<const char *> {
    const char *value;
    explicit ArgumentConversion(const Variable &v) : value(v.getStringSafe()) {}
    const char *get() const { return value; }
    static const char *name() { return "string"; }
};

template <>
struct ArgumentConversion<const float *> {
    const float *value;
    explicit ArgumentConversion(const Variable &v) : value(v.getFloatArray()) {}
    const float *get() const { return value; }
    static const char *name() { return "float[]"; }
};

// Int 0 gives the empty string.
template <>
struct ArgumentConversion<String> {
    StringStack<256> value;
    explicit ArgumentConversion(const Variable &v) : value(v.getStringSafe()) {}
    const String &get() const { return value; }
    static const char *name() { return "string"; }
};

template <>
struct ArgumentConversion<Variable> {
    const Variable *value;
    explicit ArgumentConversion(const Variable &v) : value(&v) {}
    const Variable &get() const { return *value; }
    static const char *name() { return "variable"; }
};

template <class T>
using VariableToType = ArgumentConversion<std::remove_cvref_t<T>>;

// The result conversions by stored type.
template <class U>
struct ResultConversion;

template <class C>
struct ResultConversion<C *> {
    static_assert(std::is_class_v<C>, "no script conversion for this result type");
    static void set(Variable &ret, C *object) {
        ret.setExternClassObject(classTypeInfo<C>(), const_cast<std::remove_const_t<C> *>(object));
    }
    static const char *name() { return typeName<C *>(); }
};

template <class U>
requires std::is_arithmetic_v<U>
struct ResultConversion<U> {
    static void set(Variable &ret, U value) {
        if constexpr (std::is_same_v<U, float>) {
            ret.setFloat(value);
        } else if constexpr (std::is_floating_point_v<U>) {
            ret.setDouble(double(value));
        } else if constexpr (sizeof(U) > sizeof(int)) {
            ret.setLong((long long)value);
        } else {
            ret.setInt(int(value));
        }
    }
    static const char *name() { return ArgumentConversion<U>::name(); }
};

#define VELORIN_RESULT_CONVERSION(TYPE, SET)                                                       \
    template <>                                                                                    \
    struct ResultConversion<TYPE> {                                                                \
        static void set(Variable &ret, const TYPE &value) { ret.SET(value); }                      \
        static const char *name() { return #TYPE; }                                                \
    };
VELORIN_RESULT_CONVERSION(vec3, setVec3)
VELORIN_RESULT_CONVERSION(vec4, setVec4)
VELORIN_RESULT_CONVERSION(dvec3, setDVec3)
VELORIN_RESULT_CONVERSION(dvec4, setDVec4)
VELORIN_RESULT_CONVERSION(ivec3, setIVec3)
VELORIN_RESULT_CONVERSION(ivec4, setIVec4)
VELORIN_RESULT_CONVERSION(mat4, setMat4)
VELORIN_RESULT_CONVERSION(dmat4, setDMat4)
VELORIN_RESULT_CONVERSION(quat, setQuat)
#undef VELORIN_RESULT_CONVERSION

template <>
struct ResultConversion<mat3> {
    static void set(Variable &ret, const mat3 &value) { ret.setMat4(mat4(value)); }
    static const char *name() { return typeName<mat3>(); }
};

template <>
struct ResultConversion<const char *> {
    static void set(Variable &ret, const char *value) {
        ret.setString(value != nullptr ? value : "");
    }
    static const char *name() { return "string"; }
};

template <>
struct ResultConversion<String> {
    static void set(Variable &ret, const String &value) { ret.setString(value); }
    static const char *name() { return "string"; }
};

template <int N>
struct ResultConversion<StringStack<N>> {
    static void set(Variable &ret, const String &value) { ret.setString(value); }
    static const char *name() { return typeName<StringStack<N>>(); }
};

template <>
struct ResultConversion<Variable> {
    static void set(Variable &ret, const Variable &value) { ret.set(value); }
    static const char *name() { return "variable"; }
};

template <>
struct ResultConversion<void> {
    static const char *name() { return "void"; }
};

template <class T>
using TypeToVariable = ResultConversion<std::remove_cvref_t<T>>;

// The declaration words of a parameter type and of a result type.
template <class T>
const char *parameterName() {
    return VariableToType<T>::name();
}
template <class T>
const char *resultName() {
    return TypeToVariable<T>::name();
}
