// A library that exports every OpenAL entry name but alDopplerVelocity, as an OpenAL build
// lacking one function would. The functions are never called: the wrapper refuses the library.

#include "sound/al/ALFunctionNames.h"

#define alDopplerVelocity velorin_absent_alDopplerVelocity
#define VELORIN_STUB(name)                                                                        \
    extern "C" __attribute__((visibility("default"))) void name() {}
VELORIN_ALC_FUNCTIONS(VELORIN_STUB)
VELORIN_AL_FUNCTIONS(VELORIN_STUB)
