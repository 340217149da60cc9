/*
 * Builds a script function object around its action list and gives each one a fresh plain object
 * as prototype, so no two functions share one.
 */
#include "flash/FlashObjectFunction.h"

#include "flash/FlashAction.h"
#include "flash/FlashVariable.h"

FlashObjectFunction::FlashObjectFunction(Flash *movie, const FlashRef<FlashActionList> &actions)
    : FlashObject(TYPE_FUNCTION, movie), actions(actions) {
    setPrototype(FlashRef<FlashObject>(new FlashObject(movie)));
}

FlashObjectFunction::~FlashObjectFunction() = default;

StringStack<256> FlashObjectFunction::getText() const {
    return StringStack<256>("function");
}
