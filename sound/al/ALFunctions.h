/* ALFunctions: the process-wide entry points of OpenAL through which every call of the OpenAL
 * back end goes. The engine library does not link OpenAL: ALWrapper fills the ALC and AL
 * entries from the library it opens, ALExt the effects extension's entries from the current
 * context.
 *
 * Each entry is named after the function it holds and has that function's type, so a call
 * reads as the OpenAL call it is: al.alGenSources(1, &source).
 *
 * Rules of use:
 * - Include this header from the back end's .cpp files only (and its tests): it brings in the
 *   system's OpenAL headers, which no other header of the engine may.
 * - Every ALC and AL entry is set while ALWrapper is initialized (a library that lacks one is
 *   refused). The effects entries are all set or all null.
 */

#pragma once

// The prototypes only give each entry its type (through decltype); nothing calls or links them.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include "sound/al/ALFunctionNames.h"

#define VELORIN_FUNCTION_ENTRY(name) decltype(&::name) name = nullptr;

struct ALFunctions {
    VELORIN_ALC_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
    VELORIN_AL_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
};

struct EFXFunctions {
    VELORIN_EFX_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
};

#undef VELORIN_FUNCTION_ENTRY

extern ALFunctions al;
extern EFXFunctions efx;
