// The text forms of values: type names, the one-line description and the text that a string
// appends.

#include "script/Variable.h"

#include "script/ScriptError.h"
#include "script/VariableHooks.h"

namespace {

// Turns values into text, from bare type names to a full one-line description. Numeric values are
// first gathered into a plain array, integers apart from floating-point ones, and then printed by
// one shared loop; objects get their class names and pointers from the current interpreter. The
// table is indexed by type code, so its order must follow the codes: "string" stands at 13, the
// two object types at 14 and 15.
const char *const TYPE_NAMES[Variable::NUM_TYPES] = {
    "int",   "long",  "float", "double", "vec3", "vec4",   "dvec3",      "dvec4",
    "ivec3", "ivec4", "mat4",  "dmat4",  "quat", "string", "user class", "extern class",
};

// The numbers of a value, as they are printed. A dmat4 prints its missing fourth row, so both
// matrices give 16 numbers, column by column.
int getNumbers(const Variable &v, double *numbers) {
    // Works on anything with an index operator, so vectors and raw matrix arrays share it.
    // Widening a float to double loses nothing.
    auto copy = [numbers](const auto &components, int count) {
        for (int i = 0; i < count; i++) {
            numbers[i] = components[i];
        }
        return count;
    };
    switch (v.getType()) {
    case Variable::FLOAT:
        numbers[0] = v.getFloat();
        return 1;
    case Variable::DOUBLE:
        numbers[0] = v.getDouble();
        return 1;
    case Variable::VEC3:
        return copy(v.getVec3(), 3);
    case Variable::VEC4:
        return copy(v.getVec4(), 4);
    case Variable::DVEC3:
        return copy(v.getDVec3(), 3);
    case Variable::DVEC4:
        return copy(v.getDVec4(), 4);
    case Variable::QUAT:
        return copy(v.getQuat(), 4);
    case Variable::MAT4:
        return copy(v.getMat4().mat, 16);
    case Variable::DMAT4:
        for (int i = 0; i < 16; i++) {
            // The low two bits of i are the row and the rest is the column: i = 6 reads row 2 of
            // column 1, and i = 7 reads row 3, which the 12 stored numbers do not include.
            numbers[i] = v.getDMat4().element(i & 3, i >> 2);
        }
        return 16;
    }
    // Types without floating-point numbers give 0, which appendNumbers passes on as "nothing
    // appended".
    return 0;
}

// All four components are copied even for an ivec3, so the caller's array needs room for four; the
// count returned tells how many to print.
int getIntegers(const Variable &v, int *integers) {
    const ivec4 &components = v.getIVec4();
    for (int i = 0; i < 4; i++) {
        integers[i] = components[i];
    }
    return v.getType() == Variable::IVEC3 ? 3 : 4;
}

} // namespace

// Any code is accepted, so error messages can name a damaged type.
const char *Variable::getTypeName(int type) {
    return type >= 0 && type < NUM_TYPES ? TYPE_NAMES[type] : "unknown";
}

void Variable::getTypeName(String &ret) const {
    VariableHooks *hooks = VariableHooks::current();
    if (hooks != nullptr && type == USER_CLASS) {
        ret = hooks->getUserClassName(getClassId());
    } else if (hooks != nullptr && type == EXTERN_CLASS) {
        ret = hooks->getExternClassName(getClassId());
    } else {
        // Without a current interpreter an object value also lands here and gets the generic "user
        // class" or "extern class".
        ret = getTypeName(type);
    }
}

// The numbers of a number, vector, matrix or quat separated by blanks; matrices grouped by
// column in parentheses when `grouped`. Answers 0 for the other types and appends nothing.
int Variable::appendNumbers(String &out, int grouped) const {
    // Integers have their own formats because %g keeps six significant digits: 1234567 would come
    // out as 1.23457e+06.
    if (type == INT) {
        out += String::format("%d", getInt());
        return 1;
    }
    if (type == LONG) {
        out += String::format("%lld", getLong());
        return 1;
    }
    if (type == IVEC3 || type == IVEC4) {
        int integers[4];
        int count = getIntegers(*this, integers);
        for (int i = 0; i < count; i++) {
            out += String::format(i ? " %d" : "%d", integers[i]);
        }
        return 1;
    }
    double numbers[16];
    int count = getNumbers(*this, numbers);
    // Only the matrices give 16 numbers, so the flag has no effect on vectors and scalars.
    grouped = grouped && count == 16;
    for (int i = 0; i < count; i++) {
        // A column closes just before the next one opens, and the last is closed after the loop. A
        // grouped identity matrix reads (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1).
        const char *separator = i == 0 ? "" : (grouped && i % 4 == 0 ? ") " : " ");
        out += separator;
        if (grouped && i % 4 == 0) {
            out += "(";
        }
        out += String::format("%g", numbers[i]);
    }
    if (grouped) {
        out += ")";
    }
    return count > 0;
}

void Variable::getTypeInfo(String &ret) const {
    StringStack<256> info;
    // The codes below STRING are exactly those for which appendNumbers prints something.
    if (type >= 0 && type < STRING) {
        info = getTypeName(type);
        info += ": ";
        appendNumbers(info, 1);
    } else if (type == STRING) {
        info = "string: \"";
        for (const char *s = heldText()->get(); *s; s++) {
            const char *escape = strchr("\a\b\t\n\v\f\r\"\\", *s);
            if (escape != nullptr) {
                info += '\\';
                info += "abtnvfr\"\\"[escape - "\a\b\t\n\v\f\r\"\\"];
            } else {
                info += *s;
            }
        }
        info += '"';
    } else if (type == USER_CLASS || type == EXTERN_CLASS) {
        StringStack<256> name;
        getTypeName(name);
        VariableHooks *hooks = VariableHooks::current();
        // Stays null without an interpreter or for a vanished object; the description is still
        // printed, with the ids the value holds.
        void *object = nullptr;
        if (hooks != nullptr && type == USER_CLASS) {
            object = hooks->getUserClassObject(getClassId(), getObjectId(), getSerial());
        } else if (hooks != nullptr) {
            object = hooks->getExternObject(getClassId(), getObjectId(), getSerial());
        }
        info.printf("%s %p ", name.get(), object);
        if (type == EXTERN_CLASS) {
            int internal = hooks != nullptr && hooks->isConstructedExternObject(object);
            info += internal ? "internal " : "external ";
        }
        info += String::format("(%d:%d:%d)", getClassId(), getObjectId(), getSerial());
    } else {
        script_error("Variable::getTypeInfo(): unknown type of Variable\n");
    }
    // The text is built aside and assigned last, so an error for an unknown type leaves ret as it
    // was.
    ret = info;
}
