/* scriptLiteral: a C++ value (int, unsigned int, float, vec3, vec4, mat4) as a script writes
 * it, exactly: the script reads back the same bits. Unsigned ints are written as the script int
 * of the same 32 bits; a mat4 goes through the script's conversion of a string of 16 numbers.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

#include <cstdio>
#include <string>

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
