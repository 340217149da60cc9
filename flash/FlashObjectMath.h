/* FlashObjectMath: the Math object of ActionScript: the constants as ordinary double members
 * (a script may overwrite them) and the functions abs, ceil, floor, round, sqrt, pow, exp,
 * log, sin, cos, tan, asin, acos, atan, atan2, max, min and random, in a table of its own.
 *
 * Arguments become doubles (getDoubleSafe) and every result is a double. round is
 * floor(x + 0.5); atan takes one argument; pow, atan2, min and max take exactly two (another
 * count logs "flash_math_pow(): bad number of arguments" and the like and gives undefined);
 * min(a, b) is a when b > a, else b, and max(a, b) a when b < a, else b, so NaN decides by its
 * place; random is flashRandom() / 32767, 0 and 1 included.
 */

#pragma once

#include "flash/FlashObject.h"

// The player's own generator of 0..32767, never seeded: every process draws the same numbers.
int flashRandom();

class FlashObjectMath : public FlashObject {
public:
    explicit FlashObjectMath(Flash *movie);
    ~FlashObjectMath() override;

private:
    std::unique_ptr<FlashObjectNatives> table;
};
