/* FlashObjectMath: ActionScript's Math object (type 1): the constants as ordinary members ("PI",
 * "E"... which a script may overwrite) and the math natives in a table of its own.
 *
 * Every argument is read by getDoubleSafe and every result is a double. "round" is floor(x +
 * 0.5); "atan" takes (x, 1); "min" and "max" take exactly two arguments and keep the first
 * unless the second is smaller (larger), so min(NaN, 1) is 1 and min(1, NaN) NaN. "random"
 * draws from the player's private generator of 0..32767 over 32767: 1.0 is possible.
 */

#pragma once

#include "flash/FlashObject.h"

#include <memory>

class FlashObjectMath : public FlashObject {
public:
    explicit FlashObjectMath(Flash *movie);
    ~FlashObjectMath() override;

    // The player's random numbers, 0..32767, from a generator nothing seeds.
    static int random();

private:
    std::unique_ptr<FlashNatives> table;
};
