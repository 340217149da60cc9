/* XA2Functions: the process-wide entry points of FAudio and F3DAudio through which every call of
 * the XAudio2 back end goes. The engine library links neither: XA2Wrapper fills the table from
 * the libraries it opens.
 *
 * Each entry is named after the function it holds and has that function's type, so a call
 * reads as the call it is: xa2.FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW).
 *
 * Rules of use:
 * - Include this header from the back end's .cpp files only (and its tests): it brings in
 *   FAudio's headers, which no other header of the engine may.
 * - Every entry of the two lists is set while XA2Wrapper is initialized (a library that lacks
 *   one is refused); FAudio_SetEngineProcedureEXT may stay null.
 */

#pragma once

#include <F3DAudio.h>
#include <FAudio.h>

#include "sound/xa2/XA2FunctionNames.h"

#define VELORIN_FUNCTION_ENTRY(name) decltype(&::name) name = nullptr;

struct XA2Functions {
    VELORIN_FAUDIO_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
    VELORIN_F3DAUDIO_FUNCTIONS(VELORIN_FUNCTION_ENTRY)
    VELORIN_FUNCTION_ENTRY(FAudio_SetEngineProcedureEXT)
};

#undef VELORIN_FUNCTION_ENTRY

extern XA2Functions xa2;
