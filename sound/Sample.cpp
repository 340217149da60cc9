/*
 * Gives the virtual destructor of samples its one out-of-line definition.
 */
#include "sound/Sample.h"

Sample::~Sample() = default;
