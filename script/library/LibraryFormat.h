/* The script formatter and scanner: the text of format(), printf() and throw(), and the values
 * of sscanf().
 *
 * A variable-length call passes, right after its declared arguments, the count of its further
 * arguments and then the further arguments, first one on top (the compiler and dynamic calls
 * both do). The formatter takes one further argument per conversion: "cdiouxX" an int (a
 * 64-bit value with 'l' or 'L'), "fgGeE" a double, 's' the value's string unpadded (int 0 gives
 * nothing), "%%" a percent sign. A conversion with no argument left is the script error "bad
 * arguments"; arguments left over are dropped, so the call leaves the stack as it found it.
 * A numeric conversion yields at most 1023 characters, whatever its width or precision.
 *
 * Rules of use:
 * - Call formatScriptText from a bound function after it has popped its declared arguments; it
 *   pops the count and every further argument, on errors too as far as it got.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/ExternBinding.h"

// The text of format (null gives the empty text) with the call's further arguments.
void formatScriptText(String &result, const char *format, ValueStack &stack);

// Scans str by format into values (emptied first) and answers their count.
int scanScriptText(const char *str, const char *format, Vector<Variable> &values);
