// Lifetime, storage, setters and the conversions to native values.

#include "script/Variable.h"

#include "math/MathConstants.h"
#include "script/ScriptError.h"

#include <limits>

void Variable::freeStorage() {
    if (held == BLOCK) {
        delete heldBlock();
    } else {
        delete heldText();
    }
    held = NOTHING;
    storage = nullptr;
}

Variable::Block &Variable::wide() {
    if (held != BLOCK) {
        if (storage != nullptr) {
            freeStorage();
        }
        storage = new Block();
        held = BLOCK;
    }
    return *heldBlock();
}

StringStack<32> &Variable::text() {
    if (held != TEXT) {
        if (storage != nullptr) {
            freeStorage();
        }
        storage = new StringStack<32>();
        held = TEXT;
    }
    return *heldText();
}

void Variable::setStored(const Variable &v) {
    if (&v == this) {
        return;
    }
    switch (v.type) {
    case DVEC3:
        setDVec3(v.getDVec3());
        break;
    case DVEC4:
        setDVec4(v.getDVec4());
        break;
    case MAT4:
        setMat4(v.getMat4());
        break;
    case DMAT4:
        setDMat4(v.getDMat4());
        break;
    case STRING:
        setString(v.getString());
        break;
    case USER_CLASS:
        setUserClass(v.getClassId(), v.getObjectId(), v.getSerial());
        break;
    case EXTERN_CLASS:
        setExternClass(v.getClassId(), v.getObjectId(), v.getSerial());
        break;
    default:
        retype(v.type);
        value = v.value;
        break;
    }
}

/******************************************************************************\
*
* Setters
*
\******************************************************************************/

void Variable::setType(int new_type) {
    switch (new_type) {
    case INT:
        setInt(0);
        break;
    case LONG:
        setLong(0);
        break;
    case FLOAT:
        setFloat(0.0f);
        break;
    case DOUBLE:
        setDouble(0.0);
        break;
    case VEC3:
        setVec3(vec3_zero);
        break;
    case VEC4:
        setVec4(vec4_zero);
        break;
    case DVEC3:
        setDVec3(dvec3_zero);
        break;
    case DVEC4:
        setDVec4(dvec4_zero);
        break;
    case IVEC3:
        setIVec3(ivec3_zero);
        break;
    case IVEC4:
        setIVec4(ivec4_zero);
        break;
    case MAT4:
        setMat4(mat4_identity);
        break;
    case DMAT4:
        setDMat4(dmat4_identity);
        break;
    case QUAT:
        setQuat(quat_identity);
        break;
    case STRING:
        setString("");
        break;
    case USER_CLASS:
    case EXTERN_CLASS:
        retype(new_type);
        value.ivec4_value = ivec4(-1);
        break;
    default:
        retype(new_type);
        break;
    }
}

void Variable::setClassId(int class_id) {
    if (type == USER_CLASS || type == EXTERN_CLASS) {
        releaseObject();
        value.ivec4_value = ivec4(class_id, -1, -1, -1);
    }
}

void Variable::setVec3(const vec3 &v) {
    retype(VEC3);
    value.vec3_value = vec3(v.x, v.y, v.z);
}

void Variable::setVec4(const vec4 &v) {
    retype(VEC4);
    value.vec4_value = v;
}

// The wide setters copy first: v may live in this value's own block.
void Variable::setDVec3(const dvec3 &v) {
    dvec3 copy(v.x, v.y, v.z);
    retype(DVEC3);
    wide().dvec3_value = copy;
}

void Variable::setDVec4(const dvec4 &v) {
    dvec4 copy = v;
    retype(DVEC4);
    wide().dvec4_value = copy;
}

void Variable::setIVec3(const ivec3 &v) {
    retype(IVEC3);
    value.ivec3_value = v;
}

void Variable::setIVec4(const ivec4 &v) {
    retype(IVEC4);
    value.ivec4_value = v;
}

void Variable::setMat4(const mat4 &v) {
    mat4 copy = v;
    retype(MAT4);
    wide().mat4_value = copy;
}

void Variable::setDMat4(const dmat4 &v) {
    dmat4 copy = v;
    retype(DMAT4);
    wide().dmat4_value = copy;
}

void Variable::setQuat(const quat &v) {
    retype(QUAT);
    value.quat_value = v;
}

// String::copy is overlap-safe, so str may point into this value's own text.
void Variable::setString(const char *str) {
    retype(STRING);
    StringStack<32> &s = text();
    if (str != s.get()) {
        s.copy(str);
    }
}

void Variable::setString(const String &str) {
    retype(STRING);
    StringStack<32> &s = text();
    if (&str != &s) {
        s.copy(str);
    }
}

void Variable::setUserClass(int class_id, int object_id, int serial) {
    retype(USER_CLASS);
    value.ivec4_value = ivec4(class_id, object_id, serial, 0);
    grabObject();
}

void Variable::setExternClass(int class_id, int object_id, int serial) {
    retype(EXTERN_CLASS);
    value.ivec4_value = ivec4(class_id, object_id, serial, 0);
    grabObject();
}

/******************************************************************************\
*
* Conversions
*
\******************************************************************************/

namespace {

// Truncation toward zero. A value outside the integer's range, and NaN, give the most negative
// integer, as the processor's own conversion does, instead of undefined behaviour.
template <class Int>
Int truncated(double value) {
    constexpr double limit = -static_cast<double>(std::numeric_limits<Int>::min());
    if (!(value > -limit - 1.0 && value < limit)) {
        return std::numeric_limits<Int>::min();
    }
    return static_cast<Int>(value);
}

} // namespace

void Variable::convertError(const char *function, const char *target) const {
    script_error("Variable::%s(): can't convert %s to %s\n", function, getTypeName(type), target);
}

int Variable::convertedInt() const {
    switch (type) {
    case INT:
        return value.int_value;
    case LONG:
        return static_cast<int>(value.long_value);
    case FLOAT:
        return truncated<int>(value.float_value);
    case DOUBLE:
        return truncated<int>(value.double_value);
    case STRING:
        return heldText()->size();
    }
    convertError("getIntSafe", "int");
}

long long Variable::getLongSafe() const {
    switch (type) {
    case INT:
        return value.int_value;
    case LONG:
        return value.long_value;
    case FLOAT:
        return truncated<long long>(value.float_value);
    case DOUBLE:
        return truncated<long long>(value.double_value);
    case STRING:
        return heldText()->size();
    }
    convertError("getLongSafe", "long");
}

float Variable::convertedFloat() const {
    switch (type) {
    case INT:
        return static_cast<float>(value.int_value);
    case LONG:
        return static_cast<float>(value.long_value);
    case FLOAT:
        return value.float_value;
    case DOUBLE:
        return static_cast<float>(value.double_value);
    }
    convertError("getFloatSafe", "float");
}

double Variable::getDoubleSafe() const {
    switch (type) {
    case INT:
        return value.int_value;
    case LONG:
        return static_cast<double>(value.long_value);
    case FLOAT:
        return value.float_value;
    case DOUBLE:
        return value.double_value;
    }
    convertError("getDoubleSafe", "double");
}

// A double vector converts into the inline area, which a double vector leaves unused.
const vec3 &Variable::getVec3Safe() const {
    if (type == DVEC3) {
        value.vec3_value = vec3(heldBlock()->dvec3_value);
    } else if (type != VEC3) {
        convertError("getVec3Safe", "vec3");
    }
    return value.vec3_value;
}

const vec4 &Variable::getVec4Safe() const {
    if (type == DVEC4) {
        value.vec4_value = vec4(heldBlock()->dvec4_value);
    } else if (type != VEC4) {
        convertError("getVec4Safe", "vec4");
    }
    return value.vec4_value;
}

const dvec3 &Variable::getDVec3Safe() const {
    if (type != DVEC3) {
        convertError("getDVec3Safe", "dvec3");
    }
    return heldBlock()->dvec3_value;
}

const dvec4 &Variable::getDVec4Safe() const {
    if (type != DVEC4) {
        convertError("getDVec4Safe", "dvec4");
    }
    return heldBlock()->dvec4_value;
}

const ivec3 &Variable::getIVec3Safe() const {
    if (type != IVEC3) {
        convertError("getIVec3Safe", "ivec3");
    }
    return value.ivec3_value;
}

const ivec4 &Variable::getIVec4Safe() const {
    if (type != IVEC4) {
        convertError("getIVec4Safe", "ivec4");
    }
    return value.ivec4_value;
}

const mat4 &Variable::getMat4Safe() const {
    if (type != MAT4) {
        convertError("getMat4Safe", "mat4");
    }
    return heldBlock()->mat4_value;
}

const dmat4 &Variable::getDMat4Safe() const {
    if (type != DMAT4) {
        convertError("getDMat4Safe", "dmat4");
    }
    return heldBlock()->dmat4_value;
}

const quat &Variable::getQuatSafe() const {
    if (type != QUAT) {
        convertError("getQuatSafe", "quat");
    }
    return value.quat_value;
}

const float *Variable::getFloatArray() const {
    switch (type) {
    case INT:
        if (value.int_value == 0) {
            return nullptr;
        }
        break;
    case FLOAT:
        return &value.float_value;
    case VEC3:
    case VEC4:
    case QUAT:
        return &value.vec4_value.x;
    case MAT4:
        return heldBlock()->mat4_value.mat;
    }
    convertError("getFloatArray", "const float*");
}

const double *Variable::getDoubleArraySafe() const {
    switch (type) {
    case INT:
        if (value.int_value == 0) {
            return nullptr;
        }
        break;
    case DOUBLE:
        return &value.double_value;
    case DVEC3:
    case DVEC4:
        return &heldBlock()->dvec4_value.x;
    }
    convertError("getDoubleArraySafe", "const double*");
}

const char *Variable::getStringSafe() const {
    if (type == STRING) {
        return heldText()->get();
    }
    if (type == INT && value.int_value == 0) {
        return nullptr;
    }
    convertError("getStringSafe", "string");
}

// The sizes of this platform's layout: the value, its block and its string object.
int Variable::getMemoryUsage() const {
    int usage = sizeof(Variable);
    if (held == BLOCK) {
        usage += sizeof(Block);
    } else if (held == TEXT) {
        usage += sizeof(StringStack<32>) + heldText()->size();
    }
    return usage;
}
