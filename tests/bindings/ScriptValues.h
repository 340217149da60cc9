/* C++ values on their way into and out of scripts, for the binding tests:
 * - scriptLiteral: a value (int, unsigned int, float, vec3, vec4, mat4) as a script writes it,
 *   exactly: the script reads back the same bits. Unsigned ints are written as the script int of
 *   the same 32 bits; a mat4 goes through the script's conversion of a string of 16 numbers.
 * - valueInfo: a native value as extern_info types a script's copy of it ("float: 2.5"), to
 *   compare with what a script returns.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

#include "corelib/String.h"
#include "script/Variable.h"
#include "script/VariableToType.h"

#include <cstdio>
#include <string>

template <class T>
std::string valueInfo(const T &native) {
    Variable value;
    TypeToVariable<T>::set(value, native);
    String info;
    value.getTypeInfo(info);
    return info.get();
}

inline std::string scriptLiteral(int value) {
    return std::to_string(value);
}

inline std::string scriptLiteral(unsigned int value) {
    return std::to_string(int(value));
}

inline std::string scriptLiteral(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    std::string literal = text;
    if (literal.find_first_of(".e") == std::string::npos)
        literal += ".0";
    return literal + "f";
}

inline std::string scriptLiteral(const vec3 &v) {
    return "vec3(" + scriptLiteral(v.x) + ", " + scriptLiteral(v.y) + ", " + scriptLiteral(v.z) +
           ")";
}

inline std::string scriptLiteral(const vec4 &v) {
    return "vec4(" + scriptLiteral(v.x) + ", " + scriptLiteral(v.y) + ", " + scriptLiteral(v.z) +
           ", " + scriptLiteral(v.w) + ")";
}

inline std::string scriptLiteral(const mat4 &m) {
    std::string text;
    for (float value : m.mat) {
        char number[32];
        std::snprintf(number, sizeof(number), "%.9g ", double(value));
        text += number;
    }
    text.pop_back();
    return "mat4(\"" + text + "\")";
}
