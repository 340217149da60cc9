/* FlashObjectNumber: ActionScript's Number object (type 8), one double. Its text is the value in
 * printf's "%lg" form. "toString" with one argument writes floor(value) in that radix (2 to 36,
 * clamped; 0 gives the empty text; a value that is not finite gives its "%lg" text); without
 * one, or with more, it gives the object's text.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashObject.h"

class FlashVariable;

class FlashObjectNumber : public FlashObject {
public:
    // The wrapper of a number.
    FlashObjectNumber(Flash *movie, double value);
    // The constructor "Number": exactly one argument gives its number, anything else 0.
    FlashObjectNumber(Flash *movie, const Vector<FlashVariable> &arguments);
    ~FlashObjectNumber() override;

    StringStack<256> getText() const override;

    double getValue() const { return value; }

private:
    double value;
};
