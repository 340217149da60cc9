// The script arrays of the world module's wrappers.

#include "bindings/world/ScriptArrays.h"

#include "math/Vec4.h"
#include "script/ScriptError.h"

// Values past the length would keep their objects referenced: they are released first.
Vector<Variable> &emptyArray(int id, int count) {
    Vector<Variable> &array = scriptArray(id);
    for (Variable &value : array) {
        value.setInt(0);
    }
    array.clear();
    array.reserve(count);
    return array;
}

const Vector<Variable> &coefficientArray(int id, const char *caller) {
    const Vector<Variable> &values = scriptArray(id);
    if (values.size() != 9)
        script_error("%s(): bad array size\n", caller);
    return values;
}

void readCoefficients(const Vector<Variable> &values, vec4 *coefficients) {
    for (int i = 0; i < 9; i++)
        coefficients[i] = vec4(values[i].getVec3Safe(), 0.0f);
}

void fillCoefficients(int id, const vec4 *coefficients) {
    Vector<Variable> &values = emptyArray(id, 9);
    for (int i = 0; i < 9; i++) {
        values.append(Variable());
        values.last()->setVec3(vec3(coefficients[i]));
    }
}
