/* FlashVariable: the one value type of ActionScript: stack entries, registers, constants,
 * action arguments, members and the arguments and results of native functions.
 *
 * A value has one of ten kinds. Numbers and booleans live in an 8-byte slot; a string lives in
 * a StringStack<32> that the value creates the first time it holds a string and reuses for
 * later strings; an object value holds a counted reference (possibly empty). Constant and
 * register values are only the arguments of Push records: the interpreter replaces them by the
 * pool entry or the register before they reach the stack.
 *
 * Conversions (get*Safe) never fail: a kind that cannot be converted logs
 * "FlashVariable::getIntSafe(): can't convert string to int" and the like and gives a fallback.
 * The binary operations follow ActionScript's loose rules with the player's own choices:
 * - numbers become text by "%g" (1234567 is "1.23457e+06");
 * - int and bool operands keep 32-bit int arithmetic, wrapping modulo 2^32; float operands
 *   keep single precision unless a double takes part;
 * - a number compares with a string through its text, so 1 == "1" but 1 != "1.0";
 * - null and undefined are equal only to themselves, and an ordering involving either (or an
 *   object) is undefined.
 * Numbers become ints by truncation toward zero, wrapped modulo 2^32; NaN and the infinities
 * give 0.
 * A text longer than MAX_TEXT bytes makes an undefined value instead of a string (logged): a
 * list that doubles a string in a loop would otherwise take the process's memory.
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashObject.h"
#include "flash/FlashRef.h"

#include <bit>
#include <cstdint>
#include <utility>

class Flash;
class FlashActionList;

class FlashVariable {
public:
    enum {
        TYPE_NULL = 0,
        TYPE_INT,
        TYPE_BOOL,
        TYPE_FLOAT,
        TYPE_DOUBLE,
        TYPE_STRING,
        TYPE_OBJECT,
        TYPE_CONSTANT,
        TYPE_REGISTER,
        TYPE_UNDEFINED,
        NUM_TYPES,
    };

    static constexpr int MAX_TEXT = 1 << 24;

    FlashVariable() = default;
    explicit FlashVariable(int value) : type(TYPE_INT) { slot = intSlot(value); }
    explicit FlashVariable(bool value) : type(TYPE_BOOL) { slot = intSlot(value ? 1 : 0); }
    explicit FlashVariable(float value) : type(TYPE_FLOAT) { slot = floatSlot(value); }
    explicit FlashVariable(double value) : type(TYPE_DOUBLE) { slot = doubleSlot(value); }
    explicit FlashVariable(const String &value);
    explicit FlashVariable(const char *value);
    explicit FlashVariable(const FlashRef<FlashObject> &value);
    FlashVariable(const FlashVariable &other) { *this = other; }
    FlashVariable(FlashVariable &&other) noexcept
        : type(std::exchange(other.type, TYPE_UNDEFINED)), slot(other.slot),
          string(std::exchange(other.string, nullptr)), object(std::move(other.object)) {}
    ~FlashVariable() { delete string; }

    // Values that hold neither a string nor an object copy their kind and slot alone.
    FlashVariable &operator=(const FlashVariable &other) {
        if (object || other.type == TYPE_STRING || other.type == TYPE_OBJECT)
            return assign(other);
        type = other.type;
        slot = other.slot;
        return *this;
    }
    // A move between values without string buffers or objects leaves nothing to swap.
    FlashVariable &operator=(FlashVariable &&other) noexcept {
        if (string || other.string || object || other.object)
            return take(other);
        type = std::exchange(other.type, TYPE_UNDEFINED);
        slot = other.slot;
        return *this;
    }

    // The values that only Push records carry.
    static FlashVariable makeNull();
    static FlashVariable makeConstant(int index);
    static FlashVariable makeRegister(int number);

    // The raw bool keeps the byte a Push record stored (non-zero is true).
    void setBool(int value);
    void setString(const char *text, int size = -1);

    int getType() const { return type; }
    // The kind's name: "null", "int", ... "undefined".
    const char *getTypeName() const { return getTypeName(type); }
    static const char *getTypeName(int type);

    int isNull() const { return type == TYPE_NULL; }
    int isUndefined() const { return type == TYPE_UNDEFINED; }
    int isString() const { return type == TYPE_STRING; }
    int isObject() const { return type == TYPE_OBJECT; }
    // int, bool, float or double.
    int isNumber() const { return type >= TYPE_INT && type <= TYPE_DOUBLE; }

    // The slot as its kind holds it: the int, bool, constant index or register number.
    int getInt() const { return static_cast<int>(static_cast<uint32_t>(slot)); }
    float getFloat() const { return std::bit_cast<float>(static_cast<uint32_t>(slot)); }
    double getDouble() const { return std::bit_cast<double>(slot); }
    // The text of a string value (empty for other kinds).
    const char *getString() const { return string ? string->get() : ""; }
    // The bytes of a string value's text (0 for other kinds).
    int getStringSize() const { return type == TYPE_STRING && string ? string->size() : 0; }
    const FlashRef<FlashObject> &getObject() const { return object; }

    // Conversions.
    int getIntSafe() const { return isIntLike(type) ? getInt() : getIntOther(); }
    int getBoolSafe() const { return isIntLike(type) ? getInt() != 0 : getBoolOther(); }
    float getFloatSafe() const;
    double getDoubleSafe() const;
    StringStack<256> getStringSafe() const;
    // The object of an object value; a number or a string gives a new Number or String object
    // of the movie each time; null and undefined an empty reference.
    FlashRef<FlashObject> getObjectSafe(Flash *movie) const;
    // The action list of a function object; an empty reference for every other object
    // (flash/FlashAction.h completes the type where the reference is kept or released).
    FlashRef<FlashActionList> getActionsSafe() const;

    // Numbers change by one in their own kind; other kinds log and keep their value.
    void inc();
    void dec();

    // a == b (a bool), a + b, a < b and a > b (a bool or undefined); a is the deeper operand.
    // Two int or bool operands (and two doubles for add) are done here; the rest out of line.
    static FlashVariable equals(const FlashVariable &a, const FlashVariable &b) {
        if (isIntLike(a.type) && isIntLike(b.type))
            return FlashVariable(a.getInt() == b.getInt());
        return equalsOther(a, b);
    }
    static FlashVariable add(const FlashVariable &a, const FlashVariable &b) {
        if (isIntLike(a.type) && isIntLike(b.type))
            return FlashVariable(static_cast<int>(static_cast<unsigned int>(a.getInt()) +
                                                  static_cast<unsigned int>(b.getInt())));
        if (a.type == TYPE_DOUBLE && b.type == TYPE_DOUBLE)
            return FlashVariable(a.getDouble() + b.getDouble());
        return addOther(a, b);
    }
    static FlashVariable less(const FlashVariable &a, const FlashVariable &b) {
        if (isIntLike(a.type) && isIntLike(b.type))
            return FlashVariable(a.getInt() < b.getInt());
        return compare(a, b, false);
    }
    static FlashVariable greater(const FlashVariable &a, const FlashVariable &b) {
        if (isIntLike(a.type) && isIntLike(b.type))
            return FlashVariable(a.getInt() > b.getInt());
        return compare(a, b, true);
    }

    // Truncation toward zero wrapped modulo 2^32; 0 for NaN and the infinities.
    static int toInt(double value);

private:
    static uint64_t intSlot(int value) { return static_cast<uint32_t>(value); }
    static uint64_t floatSlot(float value) { return std::bit_cast<uint32_t>(value); }
    static uint64_t doubleSlot(double value) { return std::bit_cast<uint64_t>(value); }
    // int or bool: the kinds whose slot is an int.
    static bool isIntLike(int kind) { return kind == TYPE_INT || kind == TYPE_BOOL; }
    // The copies, conversions and operations of the other kinds.
    FlashVariable &assign(const FlashVariable &other);
    FlashVariable &take(FlashVariable &other) noexcept;
    int getIntOther() const;
    int getBoolOther() const;
    static FlashVariable equalsOther(const FlashVariable &a, const FlashVariable &b);
    static FlashVariable addOther(const FlashVariable &a, const FlashVariable &b);
    void setType(int kind);
    // The number that null, undefined, int, bool, float and double values stand for.
    bool getNumber(double &value) const;
    StringStack<32> &makeString();
    // int (bool counts as int), float or double: the kind two numbers add and compare in.
    static FlashVariable compare(const FlashVariable &a, const FlashVariable &b, bool greater);

    int type = TYPE_UNDEFINED;
    // An int or a float in the low 32 bits (the rest zero), or a double's bits. The slot is
    // always written whole, so that a copy never reads back a word stored in two halves.
    uint64_t slot = 0;
    StringStack<32> *string = nullptr;
    FlashRef<FlashObject> object;
};
