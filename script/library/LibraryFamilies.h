/* The registration of each family of the core library, and the helpers the families share.
 * Only add_core_externs (script/library/CoreLibrary.cpp) calls the add*Functions.
 *
 * Rules of use:
 * - A bound function that writes its result through a Variable & may be handed the same value
 *   as its last argument: read every argument before storing the result.
 */

#pragma once

#include "corelib/String.h"
#include "script/Variable.h"

class Interpreter;

void addConversionFunctions(Interpreter *interpreter);
void addRuntimeFunctions(Interpreter *interpreter);
void addSystemFunctions(Interpreter *interpreter);
void addStringFunctions(Interpreter *interpreter);
void addMathFunctions(Interpreter *interpreter);
void addExpressionClass(Interpreter *interpreter);
void addDirClass(Interpreter *interpreter);
void addStreamClasses(Interpreter *interpreter);
void addXmlClass(Interpreter *interpreter);
// The image constants and the class Image; the class RegExp; the re_ functions.
void addImageClass(Interpreter *interpreter);
void addRegExpClass(Interpreter *interpreter);
void addRegExpFunctions(Interpreter *interpreter);

// The type name a script error gives for a value: the class name of an object.
StringStack<64> scriptTypeName(const Variable &value);

// A string argument: the integer 0 passes as a null string, which reads as the empty one.
inline const char *orEmpty(const char *str) {
    return str != nullptr ? str : "";
}

inline bool isScalar(const Variable &v) { return v.getType() <= Variable::DOUBLE; }

// An int, long, float or double value as S, converted as C converts.
template <class S>
S scalarAs(const Variable &v) {
    switch (v.getType()) {
    case Variable::INT:
        return S(v.getInt());
    case Variable::LONG:
        return S(v.getLong());
    case Variable::FLOAT:
        return S(v.getFloat());
    default:
        return S(v.getDouble());
    }
}

// The components of a vector, quaternion or matrix value in storage order (a matrix column by
// column), for the bindings that move them as arrays.
template <class V>
auto *components(V &value) {
    if constexpr (requires { value.mat; }) {
        return value.mat;
    } else {
        return &value.x;
    }
}
