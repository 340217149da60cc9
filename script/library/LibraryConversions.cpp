// Conversions between script value types: int() ... string(), their string parsing and
// printing, and the constructors of vectors, matrices and quaternions from components.

#include "math/Transform.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"

#include <cstring>

namespace {

// The function is named after its result type.
[[noreturn]] void cannotConvert(const char *type, const Variable &v) {
    script_error("%s(): can't convert %s to %s\n", type, scriptTypeName(v).get(), type);
}

// A number read from a string: "inf" and "-inf" give the engine's infinity.
template <class S>
S parseNumber(const char *text) {
    if (std::strcmp(text, "inf") == 0) {
        return S(1e9);
    }
    if (std::strcmp(text, "-inf") == 0) {
        return S(-1e9);
    }
    return sizeof(S) == sizeof(float) ? S(String::atof(text)) : S(String::atod(text));
}

// Scans a string value: the conversion fails unless the format yields every value.
template <class... Out>
void scan(const char *type, const Variable &v, const char *format, Out *...out) {
    if (String::sscanf(v.getString().get(), format, out...) != int(sizeof...(Out))) {
        cannotConvert(type, v);
    }
}

template <class V, class From>
V convertComponents(const From &from) {
    V ret;
    for (int i = 0; i < V::Size; i++) {
        ret[i] = typename V::Scalar(from[i]);
    }
    return ret;
}

void toInt(Variable &ret, const Variable &v) {
    int value = 0;
    if (isScalar(v)) {
        value = scalarAs<int>(v);
    } else if (v.getType() == Variable::STRING) {
        value = String::atoi(v.getString().get());
    } else {
        cannotConvert("int", v);
    }
    ret.setInt(value);
}

void toLong(Variable &ret, const Variable &v) {
    long long value = 0;
    if (isScalar(v)) {
        value = scalarAs<long long>(v);
    } else if (v.getType() == Variable::STRING) {
        value = String::atol(v.getString().get());
    } else {
        cannotConvert("long", v);
    }
    ret.setLong(value);
}

void toFloat(Variable &ret, const Variable &v) {
    float value = 0.0f;
    if (isScalar(v)) {
        value = scalarAs<float>(v);
    } else if (v.getType() == Variable::STRING) {
        value = parseNumber<float>(v.getString().get());
    } else {
        cannotConvert("float", v);
    }
    ret.setFloat(value);
}

void toDouble(Variable &ret, const Variable &v) {
    double value = 0.0;
    if (isScalar(v)) {
        value = scalarAs<double>(v);
    } else if (v.getType() == Variable::STRING) {
        value = parseNumber<double>(v.getString().get());
    } else {
        cannotConvert("double", v);
    }
    ret.setDouble(value);
}

void toVec3(Variable &ret, const Variable &v) {
    vec3 value(0.0f);
    switch (v.getType()) {
    case Variable::VEC3:
    case Variable::VEC4:
        value = vec3(v.getFloatArray()[0], v.getFloatArray()[1], v.getFloatArray()[2]);
        break;
    case Variable::DVEC3:
    case Variable::DVEC4:
        value = vec3(v.getDVec3());
        break;
    case Variable::IVEC3:
        value = convertComponents<vec3>(v.getIVec3());
        break;
    case Variable::STRING:
        scan("vec3", v, "%f %f %f", &value.x, &value.y, &value.z);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("vec3", v);
        }
        value = vec3(scalarAs<float>(v));
    }
    ret.setVec3(value);
}

void toVec4(Variable &ret, const Variable &v) {
    vec4 value(0.0f);
    switch (v.getType()) {
    case Variable::VEC3:
        value = vec4(v.getVec3(), 1.0f);
        break;
    case Variable::VEC4:
        value = v.getVec4();
        break;
    case Variable::DVEC3:
        value = vec4(vec3(v.getDVec3()), 1.0f);
        break;
    case Variable::DVEC4:
        value = vec4(v.getDVec4());
        break;
    case Variable::IVEC4:
        value = convertComponents<vec4>(v.getIVec4());
        break;
    case Variable::STRING:
        scan("vec4", v, "%f %f %f %f", &value.x, &value.y, &value.z, &value.w);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("vec4", v);
        }
        value = vec4(scalarAs<float>(v));
    }
    ret.setVec4(value);
}

void toDVec3(Variable &ret, const Variable &v) {
    dvec3 value(0.0);
    switch (v.getType()) {
    case Variable::VEC3:
    case Variable::VEC4:
        value = dvec3(vec3(v.getFloatArray()[0], v.getFloatArray()[1], v.getFloatArray()[2]));
        break;
    case Variable::DVEC3:
    case Variable::DVEC4:
        value = dvec3(v.getDoubleArraySafe()[0], v.getDoubleArraySafe()[1],
                      v.getDoubleArraySafe()[2]);
        break;
    case Variable::IVEC3:
        value = convertComponents<dvec3>(v.getIVec3());
        break;
    case Variable::STRING:
        scan("dvec3", v, "%lf %lf %lf", &value.x, &value.y, &value.z);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("dvec3", v);
        }
        value = dvec3(scalarAs<double>(v));
    }
    ret.setDVec3(value);
}

void toDVec4(Variable &ret, const Variable &v) {
    dvec4 value(0.0);
    switch (v.getType()) {
    case Variable::VEC3:
        value = dvec4(dvec3(v.getVec3()), 1.0);
        break;
    case Variable::VEC4:
        value = dvec4(v.getVec4());
        break;
    case Variable::DVEC3:
        value = dvec4(v.getDVec3(), 1.0);
        break;
    case Variable::DVEC4:
        value = v.getDVec4();
        break;
    case Variable::IVEC4:
        value = convertComponents<dvec4>(v.getIVec4());
        break;
    case Variable::STRING:
        scan("dvec4", v, "%lf %lf %lf %lf", &value.x, &value.y, &value.z, &value.w);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("dvec4", v);
        }
        value = dvec4(scalarAs<double>(v));
    }
    ret.setDVec4(value);
}

void toIVec3(Variable &ret, const Variable &v) {
    ivec3 value(0);
    switch (v.getType()) {
    case Variable::VEC3:
        value = convertComponents<ivec3>(v.getVec3());
        break;
    case Variable::DVEC3:
        value = convertComponents<ivec3>(v.getDVec3());
        break;
    case Variable::IVEC3:
        value = v.getIVec3();
        break;
    case Variable::STRING:
        scan("ivec3", v, "%d %d %d", &value.x, &value.y, &value.z);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("ivec3", v);
        }
        value = ivec3(scalarAs<int>(v));
    }
    ret.setIVec3(value);
}

void toIVec4(Variable &ret, const Variable &v) {
    ivec4 value(0);
    switch (v.getType()) {
    case Variable::VEC4:
        value = convertComponents<ivec4>(v.getVec4());
        break;
    case Variable::DVEC4:
        value = convertComponents<ivec4>(v.getDVec4());
        break;
    case Variable::IVEC4:
        value = v.getIVec4();
        break;
    case Variable::STRING:
        scan("ivec4", v, "%d %d %d %d", &value.x, &value.y, &value.z, &value.w);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("ivec4", v);
        }
        value = ivec4(scalarAs<int>(v));
    }
    ret.setIVec4(value);
}

void toMat4(Variable &ret, const Variable &v) {
    mat4 value;
    float *m = value.mat;
    switch (v.getType()) {
    case Variable::VEC3:
        value = translate(v.getVec3());
        break;
    case Variable::DVEC3:
        value = translate(vec3(v.getDVec3()));
        break;
    case Variable::MAT4:
        value = v.getMat4();
        break;
    case Variable::DMAT4:
        value = mat4(v.getDMat4());
        break;
    case Variable::QUAT:
        value = mat4(v.getQuat());
        break;
    case Variable::STRING:
        scan("mat4", v, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", m, m + 1, m + 2, m + 3,
             m + 4, m + 5, m + 6, m + 7, m + 8, m + 9, m + 10, m + 11, m + 12, m + 13, m + 14,
             m + 15);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("mat4", v);
        }
        value = mat4(scalarAs<float>(v));
    }
    ret.setMat4(value);
}

void toDMat4(Variable &ret, const Variable &v) {
    dmat4 value;
    double *m = value.mat;
    float row3[4];
    switch (v.getType()) {
    case Variable::VEC3:
        value = translate(dvec3(v.getVec3()));
        break;
    case Variable::DVEC3:
        value = translate(v.getDVec3());
        break;
    case Variable::MAT4:
        value = dmat4(v.getMat4());
        break;
    case Variable::DMAT4:
        value = v.getDMat4();
        break;
    case Variable::QUAT:
        value = dmat4(v.getQuat());
        break;
    case Variable::STRING:
        // The text carries the implied last row: its numbers are read and dropped.
        scan("dmat4", v, "%lf %lf %lf %f %lf %lf %lf %f %lf %lf %lf %f %lf %lf %lf %f", m, m + 1,
             m + 2, row3, m + 3, m + 4, m + 5, row3 + 1, m + 6, m + 7, m + 8, row3 + 2, m + 9,
             m + 10, m + 11, row3 + 3);
        break;
    default:
        if (!isScalar(v)) {
            cannotConvert("dmat4", v);
        }
        value = dmat4(scalarAs<double>(v));
    }
    ret.setDMat4(value);
}

void toQuat(Variable &ret, const Variable &v) {
    quat value;
    switch (v.getType()) {
    case Variable::MAT4:
        value = quat(v.getMat4());
        break;
    case Variable::DMAT4:
        value = quat(v.getDMat4());
        break;
    case Variable::QUAT:
        value = v.getQuat();
        break;
    case Variable::STRING:
        scan("quat", v, "%f %f %f %f", &value.x, &value.y, &value.z, &value.w);
        break;
    default:
        cannotConvert("quat", v);
    }
    ret.setQuat(value);
}

// The numbers of a value printed with one format each, separated by blanks.
template <class S>
StringStack<256> joinNumbers(const char *format, const S *numbers, int count) {
    StringStack<256> text;
    for (int i = 0; i < count; i++) {
        text += i == 0 ? "" : " ";
        text += String::format(format, numbers[i]);
    }
    return text;
}

// A dmat4 as four columns of four numbers, with the implied last row.
StringStack<256> conversionDmat4Text(const dmat4 &m) {
    StringStack<256> text;
    for (int column = 0; column < 4; column++) {
        text += joinNumbers("%g", m.mat + 3 * column, 3);
        text += column < 3 ? " 0 " : " 1";
    }
    return text;
}

StringStack<256> valueText(const Variable &v) {
    switch (v.getType()) {
    case Variable::INT:
        return String::format("%d", v.getInt());
    case Variable::LONG:
        return String::format("%lld", v.getLong());
    case Variable::FLOAT:
        return String::format("%g", double(v.getFloat()));
    case Variable::DOUBLE:
        return String::format("%g", v.getDouble());
    case Variable::VEC3:
        return joinNumbers("%g", v.getFloatArray(), 3);
    case Variable::VEC4:
    case Variable::QUAT:
        return joinNumbers("%g", v.getFloatArray(), 4);
    case Variable::MAT4:
        return joinNumbers("%g", v.getFloatArray(), 16);
    case Variable::DVEC3:
    case Variable::DVEC4:
        return joinNumbers("%g", v.getDoubleArraySafe(), v.getType() == Variable::DVEC3 ? 3 : 4);
    case Variable::IVEC3:
    case Variable::IVEC4:
        return joinNumbers("%d", &v.getIVec4().x, v.getType() == Variable::IVEC3 ? 3 : 4);
    case Variable::DMAT4:
        return conversionDmat4Text(v.getDMat4());
    default:
        cannotConvert("string", v);
    }
}

void toString(Variable &ret, const Variable &v) {
    if (v.getType() == Variable::STRING) {
        ret.set(v);
        return;
    }
    StringStack<256> text = valueText(v);
    ret.setString(text);
}

bool isVec3Axis(const Variable &v) {
    return v.getType() == Variable::VEC3 || v.getType() == Variable::DVEC3;
}

// A vec3 or dvec3 as floats.
vec3 axisOf(const Variable &v) {
    return v.getType() == Variable::VEC3 ? v.getVec3() : vec3(v.getDVec3());
}

void vec4FromVec3(Variable &ret, const Variable &v, float w) {
    if (!isVec3Axis(v)) {
        cannotConvert("vec4", v);
    }
    ret.setVec4(vec4(axisOf(v), w));
}

void dvec4FromVec3(Variable &ret, const Variable &v, double w) {
    if (!isVec3Axis(v)) {
        cannotConvert("dvec4", v);
    }
    dvec3 xyz = v.getType() == Variable::VEC3 ? dvec3(v.getVec3()) : v.getDVec3();
    ret.setDVec4(dvec4(xyz, w));
}

void mat4FromPair(Variable &ret, const Variable &a, const Variable &b) {
    mat4 value;
    if (isVec3Axis(a)) {
        value = rotate(axisOf(a), b.getFloatSafe());
    } else if (a.getType() == Variable::QUAT) {
        value = mat4(a.getQuat(), b.getVec3Safe());
    } else {
        cannotConvert("mat4", a);
    }
    ret.setMat4(value);
}

void dmat4FromPair(Variable &ret, const Variable &a, const Variable &b) {
    dmat4 value;
    if (isVec3Axis(a)) {
        value = dmat4(rotate(axisOf(a), b.getFloatSafe()));
    } else if (a.getType() == Variable::QUAT) {
        value = dmat4(a.getQuat(), b.getDVec3Safe());
    } else {
        cannotConvert("dmat4", a);
    }
    ret.setDMat4(value);
}

void quatFromAxis(Variable &ret, const Variable &axis, float angle) {
    if (!isVec3Axis(axis)) {
        cannotConvert("quat", axis);
    }
    ret.setQuat(quat(axisOf(axis), angle));
}

void makeVec3(Variable &ret, float x, float y, float z) { ret.setVec3(vec3(x, y, z)); }
void makeVec4(Variable &ret, float x, float y, float z, float w) {
    ret.setVec4(vec4(x, y, z, w));
}
void makeDVec3(Variable &ret, double x, double y, double z) { ret.setDVec3(dvec3(x, y, z)); }
void makeDVec4(Variable &ret, double x, double y, double z, double w) {
    ret.setDVec4(dvec4(x, y, z, w));
}
void makeIVec3(Variable &ret, int x, int y, int z) { ret.setIVec3(ivec3(x, y, z)); }
void makeIVec4(Variable &ret, int x, int y, int z, int w) { ret.setIVec4(ivec4(x, y, z, w)); }
void mat4Translation(Variable &ret, float x, float y, float z) {
    ret.setMat4(translate(x, y, z));
}
void mat4Rotation(Variable &ret, float x, float y, float z, float angle) {
    ret.setMat4(rotate(x, y, z, angle));
}
void dmat4Translation(Variable &ret, double x, double y, double z) {
    ret.setDMat4(translate(x, y, z));
}
void dmat4Rotation(Variable &ret, float x, float y, float z, float angle) {
    ret.setDMat4(dmat4(rotate(x, y, z, angle)));
}
void quatFromAngles(Variable &ret, float x, float y, float z) { ret.setQuat(quat(x, y, z)); }
void quatRotation(Variable &ret, float x, float y, float z, float angle) {
    ret.setQuat(quat(x, y, z, angle));
}

} // namespace

void addConversionFunctions(Interpreter *interpreter) {
    auto add = [interpreter](const char *name, auto function) {
        interpreter->addExternFunction(name, makeExternRetFunction(function));
    };
    add("int", &toInt);
    add("long", &toLong);
    add("float", &toFloat);
    add("double", &toDouble);
    add("vec3", &toVec3);
    add("vec3", &makeVec3);
    add("vec4", &toVec4);
    add("vec4", &vec4FromVec3);
    add("vec4", &makeVec4);
    add("dvec3", &toDVec3);
    add("dvec3", &makeDVec3);
    add("dvec4", &toDVec4);
    add("dvec4", &dvec4FromVec3);
    add("dvec4", &makeDVec4);
    add("ivec3", &toIVec3);
    add("ivec3", &makeIVec3);
    add("ivec4", &toIVec4);
    add("ivec4", &makeIVec4);
    add("mat4", &toMat4);
    add("mat4", &mat4FromPair);
    add("mat4", &mat4Translation);
    add("mat4", &mat4Rotation);
    add("dmat4", &toDMat4);
    add("dmat4", &dmat4FromPair);
    add("dmat4", &dmat4Translation);
    add("dmat4", &dmat4Rotation);
    add("quat", &toQuat);
    add("quat", &quatFromAxis);
    add("quat", &quatFromAngles);
    add("quat", &quatRotation);
    add("string", &toString);
}
