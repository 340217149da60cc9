/* FlashObjectNumber: a Number object of ActionScript, holding one double: the wrapper that
 * number values become as objects, and the object of the constructor Number (exactly one
 * argument gives its getDoubleSafe, anything else 0). Its text is "%lg" of the value.
 *
 * toString(radix) with exactly one argument writes floor(value) in the radix (2 to 36, below
 * taken as 2, above as 36; lower-case digits, "-" in front of negatives; 0 gives the empty
 * text; a value that is not finite gives the object's text); with no argument or more it gives
 * the object's text. valueOf gives the value. All Number objects share one table.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashObject.h"

class FlashObjectNumber : public FlashObject {
public:
    FlashObjectNumber(Flash *movie, double value);
    FlashObjectNumber(Flash *movie, const Vector<FlashVariable> &args);
    ~FlashObjectNumber() override;

    StringStack<256> getText() const override;
    double getValue() const { return value; }
    // The live Number objects, which share the table.
    static int getNumObjects();

private:
    double value;
};
