// Fuzz target of the action records. The input is an action list (the body of a DoAction tag);
// the target reads it into a FlashActionList, checks that the records' sizes add up to the
// bytes read (every record ends at its payload's declared end), copies the records, and runs
// the value operations and conversions over the arguments the records carry.
#include "flash/FlashAction.h"
#include "flash/FlashParser.h"
#include "fuzz/FuzzFlash.h"

#include <cstdint>

namespace {

// Values whose conversions log nothing: constants and registers only name a pool entry.
bool isPlain(const FlashVariable &v) {
    return v.getType() != FlashVariable::TYPE_CONSTANT &&
           v.getType() != FlashVariable::TYPE_REGISTER && !v.isObject();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzMovie input(data, size, 8);
    FlashParser parser;
    FUZZ_CHECK(parser.load(input.get()));
    FlashActionList list(parser);
    long long sizes = 0;
    for (int i = 0; i < list.getNumRecords(); i++)
        sizes += list.getRecord(i).getSize();
    if (!parser.isFailed())
        FUZZ_CHECK(sizes == parser.getOffset());
    FUZZ_CHECK(parser.getOffset() <= parser.getLength());

    FlashVariable previous(0);
    for (int i = 0; i < list.getNumRecords(); i++) {
        FlashAction copy = list.getRecord(i);
        FUZZ_CHECK(copy.getNumArguments() == list.getRecord(i).getNumArguments());
        for (int j = 0; j < copy.getNumArguments(); j++) {
            FlashVariable value = copy.getArgument(j);
            if (!isPlain(value))
                continue;
            value.getIntSafe();
            value.getFloatSafe();
            value.getBoolSafe();
            FUZZ_CHECK(value.getStringSafe().size() >= 0);
            FlashVariable::equals(previous, value);
            FlashVariable::less(value, previous);
            FlashVariable::greater(previous, value);
            FlashVariable sum = FlashVariable::add(previous, value);
            if (sum.isNumber()) {
                sum.inc();
                sum.dec();
            }
            FlashVariable::toInt(value.getDoubleSafe());
            previous = value;
        }
    }
    return 0;
}
