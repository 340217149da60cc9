/* XA2FunctionNames: the names of the FAudio and F3DAudio entry points the XAudio2 back end
 * binds, as lists that a caller expands with a macro of its own, F(name) per entry.
 *
 * VELORIN_FAUDIO_FUNCTIONS are the engine's functions (the engine object, its voices and their
 * buffers), which XA2Wrapper resolves from the engine library; VELORIN_F3DAUDIO_FUNCTIONS the
 * two positioning functions, resolved from the positioning library. FAudio_SetEngineProcedureEXT,
 * which programs that render offline use to take the mixed output, is resolved apart: a library
 * without it still plays.
 *
 * Rules of use: this header includes nothing, so that a file may expand the lists without
 * FAudio's headers; the tables themselves are in XA2Functions.h.
 */

#pragma once

// clang-format off
#define VELORIN_FAUDIO_FUNCTIONS(F) \
    F(FAudioCreate) F(FAudio_Release) F(FAudio_GetDeviceDetails) \
    F(FAudio_CreateMasteringVoice) F(FAudio_CreateSourceVoice) F(FAudioVoice_GetVoiceDetails) \
    F(FAudioVoice_SetVolume) F(FAudioVoice_SetOutputMatrix) F(FAudioVoice_DestroyVoice) \
    F(FAudioSourceVoice_Start) F(FAudioSourceVoice_Stop) F(FAudioSourceVoice_SubmitSourceBuffer) \
    F(FAudioSourceVoice_FlushSourceBuffers) F(FAudioSourceVoice_GetState) \
    F(FAudioSourceVoice_SetFrequencyRatio)

#define VELORIN_F3DAUDIO_FUNCTIONS(F) F(F3DAudioInitialize) F(F3DAudioCalculate)
// clang-format on
