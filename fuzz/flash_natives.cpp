// Fuzz target of the value objects' natives. The bytes choose an object of one kind (plain,
// Math, Date, Number, String, Array), then calls: a native by its place in the list of names,
// and its arguments, each a number, a text, an array of values or a nested object. Every call
// must end without a crash and without an array growing past its bound; the objects are
// cleared at the end, as the movie clears them, so that the cycles the calls make are freed.
#include "flash/FlashObjectArray.h"
#include "flash/FlashObjectDate.h"
#include "flash/FlashObjectMath.h"
#include "flash/FlashObjectNumber.h"
#include "flash/FlashObjectString.h"
#include "fuzz/FuzzInput.h"

#include <cstdint>
#include <vector>

namespace {

const char *const NATIVE_NAMES[] = {
    "abs",         "ceil",       "floor",      "round",        "sqrt",     "pow",
    "exp",         "log",        "sin",        "atan",         "atan2",    "max",
    "min",         "random",     "getYear",    "getMonth",     "getMilliseconds",
    "toString",    "valueOf",    "split",      "slice",        "substr",   "substring",
    "concat",      "charAt",     "charCodeAt", "fromCharCode", "toUpperCase",
    "toLowerCase", "push",       "pop",        "shift",        "join",     "splice",
    "reverse",     "addProperty", "registerClass", "missing",
};
constexpr int NUM_NAMES = int(sizeof(NATIVE_NAMES) / sizeof(NATIVE_NAMES[0]));

// Everything the calls made, cleared at the end to break the cycles.
std::vector<FlashRef<FlashObject>> made;

FlashRef<FlashObject> keep(FlashObject *object) {
    made.emplace_back(object);
    return made.back();
}

FlashRef<FlashObject> makeObject(FuzzInput &input, int depth);

FlashVariable makeValue(FuzzInput &input, int depth) {
    unsigned char kind = input.byte();
    switch (kind % 7) {
    case 0:
        return FlashVariable(int(int8_t(input.byte())) * (int(input.byte()) << 8));
    case 1: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; i++)
            bits = bits << 8 | input.byte();
        double value;
        memcpy(&value, &bits, sizeof(value));
        return FlashVariable(value);
    }
    case 2:
        return FlashVariable(input.text('\0').c_str());
    case 3:
        return FlashVariable(bool(input.byte() & 1));
    case 4:
        return depth < 4 ? FlashVariable(makeObject(input, depth + 1)) : FlashVariable();
    case 5:
        return made.empty() ? FlashVariable() : FlashVariable(made[input.byte() % made.size()]);
    default:
        return FlashVariable();
    }
}

FlashRef<FlashObject> makeObject(FuzzInput &input, int depth) {
    switch (input.byte() % 6) {
    case 0:
        return keep(new FlashObject(nullptr));
    case 1:
        return keep(new FlashObjectMath(nullptr));
    case 2:
        return keep(new FlashObjectDate(nullptr));
    case 3:
        return keep(new FlashObjectNumber(nullptr, makeValue(input, depth).getDoubleSafe()));
    case 4:
        return keep(new FlashObjectString(nullptr, makeValue(input, depth).getStringSafe()));
    default: {
        Vector<FlashVariable> elements;
        for (int count = input.byte() % 8; count > 0; count--)
            elements.append(makeValue(input, depth));
        return keep(new FlashObjectArray(nullptr, &elements));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    FlashRef<FlashObject> object = makeObject(input, 0);
    for (int call = 0; call < 64 && input.left() > 0; call++) {
        const char *name = NATIVE_NAMES[input.byte() % NUM_NAMES];
        Vector<FlashVariable> arguments;
        for (int count = input.byte() % 5; count > 0; count--)
            arguments.append(makeValue(input, 0));
        FlashVariable result;
        object->runFunction(result, name, nullptr, arguments);
        FUZZ_CHECK(result.getStringSafe().size() >= 0);
        if (result.isObject() && result.getObject())
            made.push_back(result.getObject());
        if (input.byte() & 1) {
            FlashVariable member;
            object->setMember(input.text('\0').c_str(), makeValue(input, 0));
            object->getMember(input.text('\0').c_str(), member);
        }
    }
    for (const FlashRef<FlashObject> &each : made) {
        if (each->getType() == FlashObject::TYPE_ARRAY)
            FUZZ_CHECK(static_cast<FlashObjectArray *>(each.get())->getLength() <=
                       FlashObjectArray::MAX_LENGTH);
    }
    object.release();
    std::vector<FlashRef<FlashObject>> cleared;
    std::swap(cleared, made);
    for (const FlashRef<FlashObject> &each : cleared)
        each->clear();
    return 0;
}
