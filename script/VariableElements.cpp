// Swizzles and element access of vectors, matrices, quat and strings.
//
// A swizzle code holds a count in bits 0 to 5 and up to four 6-bit selectors from bit 6. A
// selector is an element index (matrices: row + 4 x column) or, when reading, a constant: 16 for
// 0 and 32 for 1. In three- and four-component codes every selector with bit 4 or 5 set reads
// as a constant; in a one-component code only 16 and 32 do.

#include "script/VariableOperators.h"

#include "script/VariableHooks.h"

namespace {

// Stands in the selector list for a component that was read as a constant, so an error message
// shows -1 at that place.
constexpr int CONSTANT = -1;

// Selector k starts at bit 6 + 6k. A count of 3 with selectors 0, 1, 2 is 3 + (1 << 12) + (2 <<
// 18) = 528387; for k = 1 the shift by 12 gives 129, and 129 & 63 is 1.
int selectorOf(int code, int k) {
    return (code >> (6 + 6 * k)) & 63;
}

// The implied fourth row of a dmat4: 0 0 0 1.
int isMissingRow(int type, int index) {
    // The low two bits of an index are the row, the rest is the column: index 7 is row 3 of column
    // 1.
    return type == Variable::DMAT4 && (index & 3) == 3;
}

// A double carries float and int elements without loss, so one return type serves all three. The
// caller must have checked index against the element count, as nothing is checked here.
double readElement(int type, const void *data, int index, int elementType) {
    // A dmat4 does not store its elements in selector order, so the index is split: 6 becomes row
    // 2, column 1.
    if (type == Variable::DMAT4) {
        return static_cast<const dmat4 *>(data)->element(index & 3, index >> 2);
    }
    switch (elementType) {
    case Variable::FLOAT:
        return static_cast<const float *>(data)[index];
    case Variable::DOUBLE:
        return static_cast<const double *>(data)[index];
    default:
        return static_cast<const int *>(data)[index];
    }
}

void writeElement(int type, void *data, int index, int elementType, double value) {
    if (type == Variable::DMAT4) {
        // A write to the implied row is dropped without an error, because the matrix has no place
        // to store it.
        if (!isMissingRow(type, index)) {
            static_cast<dmat4 *>(data)->mat[dmat4::index(index & 3, index >> 2)] = value;
        }
        return;
    }
    switch (elementType) {
    case Variable::FLOAT:
        static_cast<float *>(data)[index] = static_cast<float>(value);
        break;
    case Variable::DOUBLE:
        static_cast<double *>(data)[index] = value;
        break;
    default:
        static_cast<int *>(data)[index] = static_cast<int>(value);
        break;
    }
}

// A result of count components (1, 3 or 4) of the element type.
void setComponents(Variable &ret, int elementType, const double *v, int count) {
    // One component gives a plain scalar, not a vector.
    if (count == 1) {
        switch (elementType) {
        case Variable::FLOAT:
            ret.setFloat(static_cast<float>(v[0]));
            break;
        case Variable::DOUBLE:
            ret.setDouble(v[0]);
            break;
        default:
            ret.setInt(static_cast<int>(v[0]));
            break;
        }
        return;
    }
    // With a count of 3 the caller may have left v[3] unset, so it is not read and the fourth
    // component becomes 0.
    dvec4 d(v[0], v[1], v[2], count == 4 ? v[3] : 0.0);
    ivec4 i(static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.z),
            static_cast<int>(d.w));
    // Type and count share one switch key. The count stays below 8, so two different pairs can't
    // meet in the same key.
    switch (elementType * 8 + count) {
    case Variable::FLOAT * 8 + 3:
        ret.setVec3(vec3(dvec3(d)));
        break;
    case Variable::FLOAT * 8 + 4:
        ret.setVec4(vec4(d));
        break;
    case Variable::DOUBLE * 8 + 3:
        ret.setDVec3(dvec3(d));
        break;
    case Variable::DOUBLE * 8 + 4:
        ret.setDVec4(d);
        break;
    case Variable::INT * 8 + 3:
        ret.setIVec3(ivec3(i.x, i.y, i.z));
        break;
    default:
        ret.setIVec4(i);
        break;
    }
}

// The components of a value being written through a swizzle: a double target widens a single
// vector; every other case takes the conversion of the target's element type.
int getComponents(const Variable &value, int elementType, int count, double *v) {
    auto copy = [v](const auto &components, int n) {
        for (int i = 0; i < n; i++) {
            v[i] = components[i];
        }
        return n;
    };
    // Used by the vector cases of a double target only. The sizes must agree: a vec3 written to
    // three components of a dvec4 is widened, while a vec4 written to three goes through
    // getDVec3Safe().
    int widen = elementType == Variable::DOUBLE &&
                value.getType() == (count == 3 ? Variable::VEC3 : Variable::VEC4);
    switch (elementType * 8 + count) {
    case Variable::FLOAT * 8 + 1:
        v[0] = value.getFloatSafe();
        return 1;
    case Variable::DOUBLE * 8 + 1:
        v[0] = value.getDoubleSafe();
        return 1;
    case Variable::INT * 8 + 1:
        v[0] = value.getIntSafe();
        return 1;
    case Variable::FLOAT * 8 + 3:
        return copy(value.getVec3Safe(), 3);
    case Variable::FLOAT * 8 + 4:
        return copy(value.getVec4Safe(), 4);
    case Variable::DOUBLE * 8 + 3:
        return widen ? copy(value.getVec3(), 3) : copy(value.getDVec3Safe(), 3);
    case Variable::DOUBLE * 8 + 4:
        return widen ? copy(value.getVec4(), 4) : copy(value.getDVec4Safe(), 4);
    case Variable::INT * 8 + 3:
        return copy(value.getIVec3Safe(), 3);
    default:
        return copy(value.getIVec4Safe(), 4);
    }
}

// "bad component(s) ... for %s variable" with the selectors as given.
[[noreturn]] void badComponents(const char *function, const int *selectors, int count, int type) {
    // script_error() does not return, so each count reaches just its own message. The last one
    // reads all four selectors and is meant for a count of 4.
    const char *name = Variable::getTypeName(type);
    const int *s = selectors;
    if (count == 1) {
        script_error("Variable::%s(): bad component %d for %s variable\n", function, s[0], name);
    }
    if (count == 3) {
        script_error("Variable::%s(): bad components %d %d %d for %s variable\n", function, s[0],
                     s[1], s[2], name);
    }
    script_error("Variable::%s(): bad components %d %d %d %d for %s variable\n", function, s[0],
                 s[1], s[2], s[3], name);
}

} // namespace

// Gives the element type, the number of addressable elements and a pointer into this variable's
// own storage. The pointer is for immediate use: setting the variable to another value may leave
// it stale.
Variable::Elements Variable::getElements() const {
    switch (type) {
    case VEC3:
        return {FLOAT, 3, &value.vec4_value.x};
    case VEC4:
    case QUAT:
        return {FLOAT, 4, &value.vec4_value.x};
    case MAT4:
        return {FLOAT, 16, heldBlock()->mat4_value.mat};
    case DVEC3:
        return {DOUBLE, 3, &heldBlock()->dvec4_value.x};
    case DVEC4:
        return {DOUBLE, 4, &heldBlock()->dvec4_value.x};
    case DMAT4:
        // A dmat4 counts 16 elements though its last row is implied, so data must not be indexed
        // as a plain array of doubles. readElement() and writeElement() treat it as a dmat4 for
        // that reason.
        return {DOUBLE, 16, heldBlock()};
    case IVEC3:
        return {INT, 3, &value.ivec4_value.x};
    case IVEC4:
        return {INT, 4, &value.ivec4_value.x};
    }
    // Scalars, strings and objects have no elements. The count of 0 makes every range test fail,
    // so the null pointer is never followed.
    return {INT, 0, nullptr};
}

void Variable::getSwizzle(Variable &ret, int code) const {
    int count = code & 63;
    if (count != 1 && count != 3 && count != 4) {
        script_error("Variable::getSwizzle(): can't get %d components from %s variable\n", count,
                     getTypeName(type));
    }
    Elements elements = getElements();
    int selectors[4];
    double components[4];
    // A source needs at least as many elements as a three- or four-component code asks for, even
    // if some selectors are constants: a vec3 can't give x, y, z, 1. A single component has no
    // such minimum, so a constant can be read from any variable.
    int valid = count == 1 || elements.count >= count;
    for (int k = 0; k < count; k++) {
        int selector = selectorOf(code, k);
        // Selector 17 in a three-component code has bit 4 set and reads as 0. In a one-component
        // code it is an index, and fails since no type has more than 16 elements.
        int constant = count == 1 ? selector == 16 || selector == 32 : (selector & 48) != 0;
        if (constant) {
            selectors[k] = CONSTANT;
            components[k] = selector == 32 ? 1.0 : 0.0;
        } else {
            selectors[k] = selector;
            // After the first bad selector nothing more is read, but the loop goes on to collect
            // the remaining selectors for the error message.
            valid = valid && selector < elements.count;
            if (valid) {
                components[k] = readElement(type, elements.data, selector, elements.type);
            }
        }
    }
    if (!valid) {
        badComponents("getSwizzle", selectors, count, type);
    }
    // A variable without elements gets this far only with a single constant, which is returned as
    // a float. All components were read before this call, so ret may be the variable itself.
    setComponents(ret, elements.count > 0 ? elements.type : FLOAT, components, count);
}

void Variable::setSwizzle(int code, const Variable &value) {
    int count = code & 63;
    if (count != 1 && count != 3 && count != 4) {
        script_error("Variable::setSwizzle(): can't set %d components for %s variable\n", count,
                     getTypeName(type));
    }
    Elements elements = getElements();
    int selectors[4];
    int valid = elements.count >= count || (count == 1 && elements.count > 0);
    for (int k = 0; k < count; k++) {
        selectors[k] = selectorOf(code, k);
        // Constants are not accepted when writing: 16 and 32 fail this test like any index out of
        // range. All selectors are checked before the first write, so an error leaves the variable
        // unchanged.
        valid = valid && selectors[k] < elements.count;
    }
    if (!valid) {
        badComponents("setSwizzle", selectors, count, type);
    }
    double components[4];
    // The whole value is converted before anything is stored, so it may be the variable itself:
    // (1, 2, 3) written to its own y, x, z gives (2, 1, 3).
    getComponents(value, elements.type, count, components);
    for (int k = 0; k < count; k++) {
        // The writes run in selector order; when a selector is repeated, the last one stays.
        writeElement(type, elements.data, selectors[k], elements.type, components[k]);
    }
}

void Variable::getElement(Variable &ret, const Variable &index) const {
    // An index that is not an int becomes -1 and passes neither built-in range test. Only a script
    // object can still accept it, as its operator receives the original index.
    int i = index.type == INT ? index.getInt() : -1;
    Elements elements = getElements();
    if (i >= 0 && i < elements.count) {
        double element = readElement(type, elements.data, i, elements.type);
        setComponents(ret, elements.type, &element, 1);
        return;
    }
    if (i >= 0 && type == STRING && i < getString().size()) {
        // Characters are read as signed bytes, so byte 200 comes back as -56.
        ret.setInt(static_cast<signed char>(getString()[i]));
        return;
    }
    VariableHooks *hooks = VariableHooks::current();
    if (type == USER_CLASS && hooks != nullptr) {
        // The operator fills a local variable, so ret keeps its old value while the call runs,
        // even if ret is also the object or the index.
        Variable result;
        hooks->user_class_operator(result, getClassId(), VariableHooks::OPERATOR_GET, *this, index);
        ret = result;
        return;
    }
    script_error("Variable::getElement(): can't get %s element from %s variable\n",
                 getTypeName(index.type), getTypeName(type));
}

void Variable::setElement(const Variable &index, const Variable &value) {
    int i = index.type == INT ? index.getInt() : -1;
    Elements elements = getElements();
    if (i >= 0 && i < elements.count) {
        double component;
        // The value is converted to the element's type first, so an int stored in a vec3 arrives
        // as a float.
        getComponents(value, elements.type, 1, &component);
        writeElement(type, elements.data, i, elements.type, component);
        return;
    }
    if (i >= 0 && type == STRING && i < getString().size()) {
        // Only the low byte is kept: 321 stores 65. The index must lie within the current size, so
        // an assignment never lengthens the string.
        heldText()->get()[i] = static_cast<char>(value.getIntSafe());
        return;
    }
    VariableHooks *hooks = VariableHooks::current();
    if (type == USER_CLASS && hooks != nullptr) {
        // The hook needs a place for a result, but an assignment has none to pass on, so it is
        // dropped.
        Variable ignored;
        hooks->user_class_operator(ignored, getClassId(), VariableHooks::OPERATOR_SET, *this, index,
                                   value);
        return;
    }
    script_error("Variable::setElement(): can't set %s element for %s variable\n",
                 getTypeName(index.type), getTypeName(type));
}
