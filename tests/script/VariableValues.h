// Script values of each type in one call, for the tests that build operands and arguments.
#pragma once

#include "math/Vec3.h"
#include "script/ParseText.h" // intValue
#include "script/Variable.h"

inline Variable longValue(long long v) {
    Variable value;
    value.setLong(v);
    return value;
}

inline Variable floatValue(float v) {
    Variable value;
    value.setFloat(v);
    return value;
}

inline Variable doubleValue(double v) {
    Variable value;
    value.setDouble(v);
    return value;
}

inline Variable stringValue(const char *v) {
    Variable value;
    value.setString(v);
    return value;
}

inline Variable vec3Value(const vec3 &v) {
    Variable value;
    value.setVec3(v);
    return value;
}

inline Variable vec3Value(float x, float y, float z) {
    return vec3Value(vec3(x, y, z));
}
