/*
 * ShortVector: a Vector with 16-bit counters, for the many small arrays that exist at once
 * (the arguments of every XML element, for example).
 *
 * The length is 16-bit signed and the capacity 16-bit with bit 15 as the owned bit, so a short
 * vector holds at most 32767 elements; growth stops at that size, and asking for more throws
 * (as Vector's rules say).
 * Every other rule is Vector's.
 */
#pragma once

#include "corelib/Vector.h"

template <class Type>
class ShortVector : public VectorBase<Type, short> {};
