/* Variable: the single value type of the script language.
 *
 * Every script variable, constant, stack entry, array element, member, argument and result is a
 * Variable. It holds one of 16 types, chosen by its type code:
 *   0 int, 1 long, 2 float, 3 double, 4 vec3, 5 vec4, 6 dvec3, 7 dvec4, 8 ivec3, 9 ivec4,
 *   10 mat4, 11 dmat4, 12 quat, 13 string, 14 user class object, 15 extern class object.
 * Numbers, the narrow vectors, quat and the three object ids (class id, object id, serial) live
 * in the 16-byte inline value. The wide types (dvec3, dvec4, mat4, dmat4) live in a 96-byte
 * block and strings in a StringStack<32>, behind one pointer: the storage is allocated the first
 * time the value needs it and kept, whatever types the value takes afterwards, until it is
 * destroyed or the value needs the other kind. So a value that alternates between a matrix and
 * a number allocates once; one that alternates between a matrix and a string allocates each
 * time, which keeps every value at 32 bytes, two to a cache line.
 *
 * Object values (14 and 15) name an object of the current interpreter by its ids and hold one
 * counted reference to it: every store grabs once and every overwrite or destruction releases
 * once, through the hooks of script/VariableHooks.h. Ids -1, -1, -1 are a null reference.
 *
 * Operators (script/VariableArithmetic.cpp, VariableBitwise.cpp, VariableCompare.cpp,
 * VariableElements.cpp) work in place on the left operand and choose their rule by the pair key
 * left type x 16 + right type; a pair without a rule is a script error naming both types.
 *
 * Rules of use:
 * - Every failing operation raises a script error (script/ScriptError.h) and leaves the value
 *   as it was. The conversions never answer a default for a type they do not accept.
 * - Assignment copies: the block and the string of the source are never shared.
 * - restoreState neither releases the reference held before nor grabs the restored one: it
 *   serves the restore of a whole interpreter state, which rebuilds the counts itself.
 * - Releasing a reference never throws (it runs in destructors and during unwinding).
 * - On x86_64 a Variable is 32 bytes; its saved form is the same as on every platform.
 */

#pragma once

#include "corelib/String.h"
#include "math/Quat.h"

#include <utility>

class Stream;
struct TypeInfo;
template <class Type>
class Vector;

class Variable {
public:
    enum {
        INT = 0,
        LONG,
        FLOAT,
        DOUBLE,
        VEC3,
        VEC4,
        DVEC3,
        DVEC4,
        IVEC3,
        IVEC4,
        MAT4,
        DMAT4,
        QUAT,
        STRING,
        USER_CLASS,
        EXTERN_CLASS,
        NUM_TYPES,
    };

    // Construction and destruction are inline: map keys, nodes and the machine's temporaries
    // make and drop numbers by the million.
    Variable() : type(INT), held(NOTHING), storage(nullptr) {}
    Variable(const Variable &v) : Variable() { set(v); }
    // A reference to a bound engine object of the class (name or identity); see
    // setExternClassObject.
    Variable(const char *class_name, void *object, int append = 0, int manage = 0);
    Variable(const TypeInfo &type, void *object, int append = 0, int manage = 0);
    ~Variable() {
        if (type > STRING) {
            releaseObject();
        }
        if (storage != nullptr) {
            freeStorage();
        }
    }
    Variable &operator=(const Variable &v) {
        set(v);
        return *this;
    }
    // Values held inline are copied here, the others out of line: the machine copies numbers
    // most often.
    void set(const Variable &v) {
        if (setsInline(v)) {
            type = v.type;
            value = v.value;
            return;
        }
        setStored(v);
    }
    // Whether set(v) stays inline: it lets go of no reference, takes none and copies no storage,
    // so it calls nothing.
    bool setsInline(const Variable &v) const {
        return type <= STRING && ((1 << v.type) & INLINE_TYPES) != 0;
    }
    // Exchanges two values, references and storage included, without copying or counting.
    void swap(Variable &v) {
        std::swap(type, v.type);
        std::swap(held, v.held);
        std::swap(storage, v.storage);
        std::swap(value, v.value);
    }

    // Type and setters. Every setter first releases the object reference the value held.
    int getType() const { return type; }
    // The type's cleared value: 0, the zero vectors, the identities, "" or a null reference.
    void setType(int type);
    // A null reference of the class (object values only; others are left unchanged).
    void setClassId(int class_id);
    // The scalar setters are inline: the machine and the operators store numbers most often.
    void setInt(int v) {
        retype(INT);
        value.int_value = v;
    }
    void setLong(long long v) {
        retype(LONG);
        value.long_value = v;
    }
    void setFloat(float v) {
        retype(FLOAT);
        value.float_value = v;
    }
    void setDouble(double v) {
        retype(DOUBLE);
        value.double_value = v;
    }
    void setVec3(const vec3 &value);
    void setVec4(const vec4 &value);
    void setDVec3(const dvec3 &value);
    void setDVec4(const dvec4 &value);
    void setIVec3(const ivec3 &value);
    void setIVec4(const ivec4 &value);
    void setMat4(const mat4 &value);
    void setDMat4(const dmat4 &value);
    void setQuat(const quat &value);
    void setString(const char *str);
    void setString(const String &str);
    void setUserClass(int class_id, int object_id, int serial);
    void setExternClass(int class_id, int object_id, int serial);

    // Unchecked reads of the held value, for code that has checked the type.
    int getInt() const { return value.int_value; }
    long long getLong() const { return value.long_value; }
    float getFloat() const { return value.float_value; }
    double getDouble() const { return value.double_value; }
    const vec3 &getVec3() const { return value.vec3_value; }
    const vec4 &getVec4() const { return value.vec4_value; }
    const dvec3 &getDVec3() const { return heldBlock()->dvec3_value; }
    const dvec4 &getDVec4() const { return heldBlock()->dvec4_value; }
    const ivec3 &getIVec3() const { return value.ivec3_value; }
    const ivec4 &getIVec4() const { return value.ivec4_value; }
    const mat4 &getMat4() const { return heldBlock()->mat4_value; }
    const dmat4 &getDMat4() const { return heldBlock()->dmat4_value; }
    const quat &getQuat() const { return value.quat_value; }
    const String &getString() const { return *heldText(); }
    // The ids of an object value.
    int getClassId() const { return value.ids[0]; }
    int getObjectId() const { return value.ids[1]; }
    int getSerial() const { return value.ids[2]; }

    // Conversions to native values: the value or a script error. A value of the asked type is
    // read inline: the bindings read every argument through these.
    int getIntSafe() const { return type == INT ? value.int_value : convertedInt(); }
    long long getLongSafe() const;
    float getFloatSafe() const { return type == FLOAT ? value.float_value : convertedFloat(); }
    double getDoubleSafe() const;
    const vec3 &getVec3Safe() const;
    const vec4 &getVec4Safe() const;
    const dvec3 &getDVec3Safe() const;
    const dvec4 &getDVec4Safe() const;
    const ivec3 &getIVec3Safe() const;
    const ivec4 &getIVec4Safe() const;
    const mat4 &getMat4Safe() const;
    const dmat4 &getDMat4Safe() const;
    const quat &getQuatSafe() const;
    // Int 0 converts to a null pointer.
    const float *getFloatArray() const;
    const double *getDoubleArraySafe() const;
    const char *getStringSafe() const;

    // Bound engine objects (script/VariableObjects.cpp). setExternClassObject gives the object
    // an id in its class (the existing one when the class knows it) and references it; append
    // hands it over to the interpreter, manage in addition deletes it with its last reference.
    // The engine keeps owning an object stored without append.
    void setExternClassObject(const char *class_name, void *object, int append = 0,
                              int manage = 0);
    void setExternClassObject(const TypeInfo &type, void *object, int append = 0, int manage = 0);
    // The same object seen as another bound class (a base or a derived one).
    void setExternClassType(const char *class_name);
    // Int 0 and vanished objects give null; a value of another class is a script error.
    void *getExternClassObject(const TypeInfo &type) const;
    const TypeInfo &getExternClassType() const;
    void appendExternClass();
    void removeExternClass();
    void manageExternClass();
    // Whether the interpreter owns the object.
    int isExternClass() const;

    // Object references.
    void grabObject();
    void releaseObject() noexcept;
    int isBaseClass(const char *name) const;

    // Texts: the type's name (the class name for objects) and a one-line description.
    static const char *getTypeName(int type);
    void getTypeName(String &ret) const;
    void getTypeInfo(String &ret) const;
    int getMemoryUsage() const;

    // The saved form: a type byte, then the value.
    void saveState(Stream *s) const;
    void restoreState(Stream *s);
    // The value bytes of a saved value whose type byte (below NUM_TYPES) was read already.
    void restoreValue(Stream *s, int saved);
    // A list of values: the count, then each value. Restoring appends to the list, each value
    // swapped into place (a restored value holds the reference the state counted for it); a
    // count past MAX_SAVED_VALUES is refused, and each value still has to arrive.
    static constexpr int MAX_SAVED_VALUES = 1 << 24;
    static void saveValues(Stream *s, const Vector<Variable> &values);
    static void restoreValues(Stream *s, Vector<Variable> &values);

    // Arithmetic, in place on this value (script/VariableArithmetic.cpp).
    void mul(const Variable &right);
    void div(const Variable &right);
    void mod(const Variable &right);
    void add(const Variable &right);
    void sub(const Variable &right);

    // Bitwise and logical operators, increments (script/VariableBitwise.cpp).
    void shl(const Variable &right);
    void shr(const Variable &right);
    void band(const Variable &right);
    void bor(const Variable &right);
    void bxor(const Variable &right);
    int operator&&(const Variable &right) const;
    int operator||(const Variable &right) const;
    void inv();
    void one();
    void neg();
    void inc();
    void dec();

    // Comparisons: 1 or 0 (script/VariableCompare.cpp).
    int operator==(const Variable &right) const;
    int operator!=(const Variable &right) const;
    int operator<(const Variable &right) const;
    int operator<=(const Variable &right) const;
    int operator>(const Variable &right) const;
    int operator>=(const Variable &right) const;

    // Swizzles and elements (script/VariableElements.cpp).
    void getSwizzle(Variable &ret, int code) const;
    void setSwizzle(int code, const Variable &value);
    void getElement(Variable &ret, const Variable &index) const;
    void setElement(const Variable &index, const Variable &value);

private:
    static constexpr int INLINE_TYPES = (1 << INT) | (1 << LONG) | (1 << FLOAT) | (1 << DOUBLE) |
                                        (1 << VEC3) | (1 << VEC4) | (1 << IVEC3) |
                                        (1 << IVEC4) | (1 << QUAT);

    void setStored(const Variable &v);
    void freeStorage();
    // getIntSafe and getFloatSafe of the other types.
    int convertedInt() const;
    float convertedFloat() const;
    void storeExternObject(int type_id, void *object, int append, int manage);

    // The 96-byte out-of-line storage of the wide types.
    union Block {
        Block() : dmat4_value() {}
        dvec3 dvec3_value;
        dvec4 dvec4_value;
        mat4 mat4_value;
        dmat4 dmat4_value;
    };
    static_assert(sizeof(Block) == 96);

    // The inline value of the narrow types and the object ids.
    union alignas(16) Inline {
        Inline() : ivec4_value() {}
        int int_value;
        long long long_value;
        float float_value;
        double double_value;
        vec3 vec3_value;
        vec4 vec4_value;
        ivec3 ivec3_value;
        ivec4 ivec4_value;
        quat quat_value;
        int ids[4];
    };
    static_assert(sizeof(Inline) == 16);

    // What the storage pointer holds: a wide type's value keeps a block, a string its text.
    enum Held { NOTHING = 0, BLOCK, TEXT };
    Block *heldBlock() const { return static_cast<Block *>(storage); }
    StringStack<32> *heldText() const { return static_cast<StringStack<32> *>(storage); }
    // The storage of the kind, replacing storage of the other kind.
    Block &wide();
    StringStack<32> &text();
    // Stores a new type code, releasing the object reference held before.
    void retype(int new_type) {
        if (type > STRING) {
            releaseObject();
        }
        type = new_type;
    }
    [[noreturn]] void convertError(const char *function, const char *target) const;

    // The rules of the arithmetic operators, tried in turn; each answers 0 when it does not
    // accept the pair and then changes nothing.
    int userClassOperator(int op, const Variable &right);
    int scalarOperator(int op, const Variable &right);
    int scalarRemainder(const Variable &right);
    int componentOperator(int op, const Variable &right);
    int scaleOperator(int op, const Variable &right);
    int productOperator(const Variable &right);
    int appendOperator(const Variable &right);
    void shift(int op, const Variable &right);

    // The elements of the indexable types (vectors, matrices, quat): their scalar type (FLOAT,
    // DOUBLE or INT) and storage. A count of 0 marks a type without elements. A dmat4 counts 16:
    // its fourth row is implied.
    struct Elements {
        int type;
        int count;
        void *data;
    };
    Elements getElements() const;
    // Appends the numbers of a number, vector, matrix or quat as text; 0 for other types.
    int appendNumbers(String &out, int grouped) const;

    int type;
    int held;
    void *storage;
    mutable Inline value;
};

#if defined(__x86_64__)
static_assert(sizeof(Variable) == 32);
#endif
