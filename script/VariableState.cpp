// The saved form of a value: the type code as one unsigned byte, then the value little-endian.
// Written field by field, so the bytes are the same on every platform.

#include "script/Variable.h"

#include "corelib/Stream.h"
#include "corelib/Vector.h"
#include "script/ScriptError.h"

void Variable::saveState(Stream *s) const {
    if (type < 0 || type >= NUM_TYPES) {
        script_error("Variable::saveState(): unknown type of variable %d\n", type);
    }
    s->writeUChar(static_cast<unsigned char>(type));
    switch (type) {
    case INT:
        s->writeInt(getInt());
        break;
    case LONG:
        s->writeLong(getLong());
        break;
    case FLOAT:
        s->writeFloat(getFloat());
        break;
    case DOUBLE:
        s->writeDouble(getDouble());
        break;
    case VEC3:
        s->writeFloatArray(&getVec3().x, 3);
        break;
    case VEC4:
        s->writeFloatArray(&getVec4().x, 4);
        break;
    case DVEC3:
        s->writeDoubleArray(&getDVec3().x, 3);
        break;
    case DVEC4:
        s->writeDoubleArray(&getDVec4().x, 4);
        break;
    case IVEC3:
        s->writeIntArray(&getIVec3().x, 3);
        break;
    case IVEC4:
        s->writeIntArray(&getIVec4().x, 4);
        break;
    case MAT4:
        s->writeFloatArray(getMat4().mat, 16);
        break;
    case DMAT4:
        s->writeDoubleArray(getDMat4().mat, 12);
        break;
    case QUAT:
        s->writeFloatArray(&getQuat().x, 4);
        break;
    case STRING:
        s->writeString(getString().get());
        break;
    default:
        s->writeIntArray(value.ids, 3);
        break;
    }
}

// A stream that ends before the type byte is an error, so a damaged count of saved values
// cannot make a reader go on for ever. The reference held before is dropped without a release
// and the restored one is not grabbed:
// the interpreter state that restores values rebuilds the reference counts itself. The narrow
// vectors are read in place, so a vec3 or ivec3 keeps its fourth component.
void Variable::restoreState(Stream *s) {
    unsigned char saved = 0;
    if (s->read(&saved, 1, 1) != 1) {
        script_error("Variable::restoreState(): unexpected end of stream\n");
    }
    if (saved >= NUM_TYPES) {
        script_error("Variable::restoreState(): unknown type of variable %d\n", saved);
    }
    restoreValue(s, saved);
}

void Variable::restoreValue(Stream *s, int saved) {
    if (saved == STRING) {
        StreamString text = s->readString();
        type = INT;
        setString(text.get());
        return;
    }
    type = saved;
    switch (saved) {
    case INT:
        value.int_value = s->readInt();
        break;
    case LONG:
        value.long_value = s->readLong();
        break;
    case FLOAT:
        value.float_value = s->readFloat();
        break;
    case DOUBLE:
        value.double_value = s->readDouble();
        break;
    case VEC3:
        s->readFloatArray(&value.vec3_value.x, 3);
        break;
    case VEC4:
        s->readFloatArray(&value.vec4_value.x, 4);
        break;
    case IVEC3:
        s->readIntArray(&value.ivec3_value.x, 3);
        break;
    case IVEC4:
        s->readIntArray(&value.ivec4_value.x, 4);
        break;
    case QUAT:
        s->readFloatArray(&value.quat_value.x, 4);
        break;
    case DVEC3:
        s->readDoubleArray(&wide().dvec3_value.x, 3);
        break;
    case DVEC4:
        s->readDoubleArray(&wide().dvec4_value.x, 4);
        break;
    case MAT4:
        s->readFloatArray(wide().mat4_value.mat, 16);
        break;
    case DMAT4:
        s->readDoubleArray(wide().dmat4_value.mat, 12);
        break;
    default:
        s->readIntArray(value.ids, 3);
        break;
    }
}

void Variable::saveValues(Stream *s, const Vector<Variable> &values) {
    s->writeInt(values.size());
    for (const Variable &value : values) {
        value.saveState(s);
    }
}

void Variable::restoreValues(Stream *s, Vector<Variable> &values) {
    int count = s->readInt();
    if (count < 0 || count > MAX_SAVED_VALUES) {
        script_error("Variable::restoreValues(): bad count %d\n", count);
    }
    for (; count > 0; count--) {
        Variable value;
        value.restoreState(s);
        values.append(Variable());
        values.last()->swap(value);
    }
}
