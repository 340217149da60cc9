/*
 * Implements the script value: a type tag with a numeric slot, an object reference and a text
 * buffer allocated on demand. The tag decides which of these is current, so setters change it
 * together with its storage. Conversions go through getNumber first and treat text and objects
 * separately, logging an error and returning a neutral value where none applies. The operators at
 * the end build on those conversions and choose the rule from both operand types.
 */
#include "flash/FlashVariable.h"

#include "corelib/Log.h"
#include "flash/FlashAction.h"
#include "flash/FlashObjectFunction.h"
#include "flash/FlashObjectNumber.h"
#include "flash/FlashObjectString.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Indexed by the type value, so the order must follow the type enumeration.
const char *const TYPE_NAMES[FlashVariable::NUM_TYPES] = {
    "null", "int", "bool", "float", "double", "string", "object", "constant", "register",
    "undefined",
};

// Numbers compare in extended precision, so that an int, a float and a double holding the
// same value are equal and no rounding decides an order.
long double extended(const FlashVariable &v) {
    // Meant for numbers only: any other type would have its slot read as an int, so callers test
    // isNumber first.
    switch (v.getType()) {
    case FlashVariable::TYPE_FLOAT:
        return v.getFloat();
    case FlashVariable::TYPE_DOUBLE:
        return v.getDouble();
    default:
        return v.getInt();
    }
}

} // namespace

FlashVariable::FlashVariable(const String &value) {
    // A text over the limit is logged and dropped before the type is set, which leaves a default
    // variable.
    if (value.size() > MAX_TEXT) {
        Log::error("FlashVariable::FlashVariable(): string is too long\n");
        return;
    }
    type = TYPE_STRING;
    makeString() = value;
}

FlashVariable::FlashVariable(const char *value) {
    if (std::strlen(value) > size_t(MAX_TEXT)) {
        Log::error("FlashVariable::FlashVariable(): string is too long\n");
        return;
    }
    type = TYPE_STRING;
    makeString() = value;
}

FlashVariable::FlashVariable(const FlashRef<FlashObject> &value) : type(TYPE_OBJECT), object(value) {}

FlashVariable &FlashVariable::assign(const FlashVariable &other) {
    if (this == &other)
        return *this;
    // The old object is let go even when the new value is not an object; otherwise a variable that
    // now holds a number would keep it alive.
    if (other.type == TYPE_OBJECT)
        object = other.object;
    else
        object.release();
    type = other.type;
    slot = other.slot;
    // The text is copied into this variable's own buffer, so the two never share one. For other
    // types an existing buffer stays for later use.
    if (other.type == TYPE_STRING)
        makeString() = *other.string;
    return *this;
}

FlashVariable &FlashVariable::take(FlashVariable &other) noexcept {
    if (this == &other)
        return *this;
    type = std::exchange(other.type, TYPE_UNDEFINED);
    slot = other.slot;
    // Exchanging the buffers avoids both an allocation and a free: the other variable becomes
    // undefined but keeps this one's old buffer for its next text.
    std::swap(string, other.string);
    object = std::move(other.object);
    return *this;
}

FlashVariable FlashVariable::makeNull() {
    FlashVariable value;
    value.type = TYPE_NULL;
    return value;
}

FlashVariable FlashVariable::makeConstant(int index) {
    FlashVariable value(index);
    // The index lies in the slot as an int would and only the tag differs. getNumber refuses
    // constants and registers, so they must be resolved before any numeric conversion.
    value.type = TYPE_CONSTANT;
    return value;
}

FlashVariable FlashVariable::makeRegister(int number) {
    FlashVariable value(number);
    value.type = TYPE_REGISTER;
    return value;
}

// The text buffer is left alone, so a change to TYPE_STRING must be followed by filling it, as
// setString does.
void FlashVariable::setType(int kind) {
    object.release();
    type = kind;
    slot = 0;
}

void FlashVariable::setBool(int value) {
    setType(TYPE_BOOL);
    slot = intSlot(value);
}

void FlashVariable::setString(const char *text, int size) {
    setType(TYPE_STRING);
    makeString().copy(text, size);
}

// The buffer outlives type changes, so a non-null pointer does not mean the variable holds text;
// only the type tells.
StringStack<32> &FlashVariable::makeString() {
    if (string == nullptr)
        string = new StringStack<32>();
    return *string;
}

const char *FlashVariable::getTypeName(int type) {
    return type >= 0 && type < NUM_TYPES ? TYPE_NAMES[type] : "unknown";
}

// Wraps modulo 2^32, since casting an out-of-range double straight to int is undefined.
// 4294967301.0 gives 5, 3000000000.0 gives -1294967296 and -1.5 gives -1; infinities and NaN give
// 0.
int FlashVariable::toInt(double value) {
    if (!std::isfinite(value))
        return 0;
    // The remainder of an integral double by 2^32 is exact and fits in 64 bits.
    long long wrapped = static_cast<long long>(std::fmod(std::trunc(value), 4294967296.0));
    return static_cast<int>(static_cast<unsigned int>(wrapped));
}

// Null and undefined count as 0 here. For text, objects, constants and registers it answers false
// and leaves value unset, so callers must test the result before reading it.
bool FlashVariable::getNumber(double &value) const {
    switch (type) {
    case TYPE_NULL:
    case TYPE_UNDEFINED:
        value = 0.0;
        return true;
    case TYPE_INT:
    case TYPE_BOOL:
        value = getInt();
        return true;
    case TYPE_FLOAT:
        value = getFloat();
        return true;
    case TYPE_DOUBLE:
        value = getDouble();
        return true;
    default:
        return false;
    }
}

int FlashVariable::getIntOther() const {
    double value;
    if (getNumber(value))
        return toInt(value);
    if (type == TYPE_STRING)
        return String::atoi(getString());
    Log::error("FlashVariable::getIntSafe(): can't convert %s to int\n", getTypeName());
    return 0;
}

int FlashVariable::getBoolOther() const {
    double value;
    // A NaN is true: it differs from 0.
    if (getNumber(value))
        return value != 0.0;
    // Text is true by length alone, so "0" and "false" are both true.
    if (type == TYPE_STRING)
        return string->size() != 0;
    if (type == TYPE_OBJECT)
        return !object.isEmpty();
    Log::error("FlashVariable::getBoolSafe(): can't convert %s to bool\n", getTypeName());
    return 0;
}

float FlashVariable::getFloatSafe() const {
    double value;
    // Going through double loses nothing for an int or a float; the only rounding is this last
    // cast.
    if (getNumber(value))
        return static_cast<float>(value);
    if (type == TYPE_STRING)
        return String::atof(getString());
    Log::error("FlashVariable::getFloatSafe(): can't convert %s to float\n", getTypeName());
    return 0.0f;
}

double FlashVariable::getDoubleSafe() const {
    double value;
    if (getNumber(value))
        return value;
    if (type == TYPE_STRING)
        return String::atod(getString());
    Log::error("FlashVariable::getDoubleSafe(): can't convert %s to double\n", getTypeName());
    return 0.0;
}

StringStack<256> FlashVariable::getStringSafe() const {
    switch (type) {
    case TYPE_NULL:
        return StringStack<256>("null");
    case TYPE_INT:
        return String::format("%d", getInt());
    case TYPE_BOOL:
        return StringStack<256>(getInt() ? "true" : "false");
    case TYPE_FLOAT:
        // %g keeps six significant digits, so 1234567.0 reads "1.23457e+06". Equality and ordering
        // against text use this form too.
        return String::format("%g", static_cast<double>(getFloat()));
    case TYPE_DOUBLE:
        return String::format("%g", getDouble());
    case TYPE_STRING:
        return StringStack<256>(*string);
    case TYPE_OBJECT:
        return object.isEmpty() ? StringStack<256>("object NULL") : object->getText();
    case TYPE_UNDEFINED:
        return StringStack<256>("undefined");
    default:
        Log::error("FlashVariable::getStringSafe(): can't convert %s to string\n", getTypeName());
        return StringStack<256>();
    }
}

FlashRef<FlashObject> FlashVariable::getObjectSafe(Flash *movie) const {
    switch (type) {
    case TYPE_OBJECT:
        return object;
    case TYPE_NULL:
    case TYPE_UNDEFINED:
        return FlashRef<FlashObject>();
    case TYPE_INT:
    case TYPE_FLOAT:
    case TYPE_DOUBLE:
        // Numbers and text are wrapped in a new object on each call, so two live results from the
        // same variable are different objects to equalsOther. A bool is not wrapped: it falls to
        // the error below.
        return FlashRef<FlashObject>(new FlashObjectNumber(movie, getDoubleSafe()));
    case TYPE_STRING:
        return FlashRef<FlashObject>(new FlashObjectString(movie, *string));
    default:
        Log::error("FlashVariable::getObjectSafe(): can't convert %s to object\n", getTypeName());
        return FlashRef<FlashObject>();
    }
}

FlashRef<FlashActionList> FlashVariable::getActionsSafe() const {
    switch (type) {
    case TYPE_OBJECT:
        // The type test is what makes the cast below valid. An object that is not a function gives
        // an empty list without an error, unlike a number or a text.
        if (object && object->getType() == FlashObject::TYPE_FUNCTION)
            return static_cast<const FlashObjectFunction *>(object.get())->getActions();
        return FlashRef<FlashActionList>();
    case TYPE_NULL:
    case TYPE_UNDEFINED:
        return FlashRef<FlashActionList>();
    default:
        Log::error("FlashVariable::getActionsSafe(): can't convert %s to function\n",
                   getTypeName());
        return FlashRef<FlashActionList>();
    }
}

void FlashVariable::inc() {
    switch (type) {
    case TYPE_INT:
        // The unsigned sum wraps 2147483647 to -2147483648, where signed overflow would be
        // undefined. Types other than int, float and double are logged and left unchanged.
        slot = intSlot(static_cast<int>(static_cast<unsigned int>(getInt()) + 1u));
        break;
    case TYPE_FLOAT:
        slot = floatSlot(getFloat() + 1.0f);
        break;
    case TYPE_DOUBLE:
        slot = doubleSlot(getDouble() + 1.0);
        break;
    default:
        Log::error("FlashVariable::inc(): bad operand %s\n", getTypeName());
        break;
    }
}

void FlashVariable::dec() {
    switch (type) {
    case TYPE_INT:
        // Wraps the other way: -2147483648 becomes 2147483647.
        slot = intSlot(static_cast<int>(static_cast<unsigned int>(getInt()) - 1u));
        break;
    case TYPE_FLOAT:
        slot = floatSlot(getFloat() - 1.0f);
        break;
    case TYPE_DOUBLE:
        slot = doubleSlot(getDouble() - 1.0);
        break;
    default:
        Log::error("FlashVariable::dec(): bad operand %s\n", getTypeName());
        break;
    }
}

FlashVariable FlashVariable::equalsOther(const FlashVariable &a, const FlashVariable &b) {
    // Null and undefined are settled before any conversion. Each equals only its own type, so null
    // differs from undefined and from 0, although getNumber reads both as 0.
    if (a.type == TYPE_NULL || b.type == TYPE_NULL)
        return FlashVariable(a.type == b.type);
    if (a.type == TYPE_UNDEFINED || b.type == TYPE_UNDEFINED)
        return FlashVariable(a.type == b.type);
    if (a.isNumber() && b.isNumber())
        return FlashVariable(extended(a) == extended(b));
    // The number is turned into text, not the text into a number: 5 equals "5" but not "5.0".
    if (a.isNumber() && b.isString())
        return FlashVariable(a.getStringSafe() == *b.string);
    if (a.isString() && b.isNumber())
        return FlashVariable(*a.string == b.getStringSafe());
    if (a.isString() && b.isString())
        return FlashVariable(*a.string == *b.string);
    // Objects are equal only when they are the same object; their contents are not compared.
    if (a.isObject() && b.isObject())
        return FlashVariable(a.object.get() == b.object.get());
    return FlashVariable(false);
}

FlashVariable FlashVariable::addOther(const FlashVariable &a, const FlashVariable &b) {
    if (a.isNumber() && b.isNumber()) {
        if (a.type == TYPE_DOUBLE || b.type == TYPE_DOUBLE)
            return FlashVariable(a.getDoubleSafe() + b.getDoubleSafe());
        // Without a double the sum is taken in float, so a large int may round: 16777217 + 0.0f
        // gives 16777216.
        return FlashVariable(a.getFloatSafe() + b.getFloatSafe());
    }
    // A string joins anything but a constant or a register (undefined shows as "undefined").
    auto joins = [](const FlashVariable &v) {
        return v.type != TYPE_CONSTANT && v.type != TYPE_REGISTER;
    };
    // One string is enough to make the sum a text: 1 + "2" gives "12" and null + "a" gives
    // "nulla".
    if ((a.isString() && joins(b)) || (b.isString() && joins(a)))
        return FlashVariable(a.getStringSafe() + b.getStringSafe());
    // Null counts as 0 only on the left of a number; a number plus null reaches the default result
    // below.
    if (a.isNull() && b.isNumber())
        return add(FlashVariable(0), b);
    return FlashVariable();
}

FlashVariable FlashVariable::compare(const FlashVariable &a, const FlashVariable &b, bool greater) {
    if (a.isNumber() && b.isNumber()) {
        // With a NaN on either side both orders answer false.
        long double x = extended(a), y = extended(b);
        return FlashVariable(greater ? x > y : x < y);
    }
    // At least one side must be a string and the other a string or a number. Anything else gives a
    // default variable instead of false, so "no order" stays distinct from "not less".
    bool texts = (a.isString() && (b.isString() || b.isNumber())) || (b.isString() && a.isNumber());
    if (!texts)
        return FlashVariable();
    // A number is ordered by its text here: 10 against "9" compares "10" with "9", not the values.
    StringStack<256> x = a.getStringSafe(), y = b.getStringSafe();
    return FlashVariable(greater ? x > y : x < y);
}
