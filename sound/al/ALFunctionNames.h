/* ALFunctionNames: the names of the OpenAL entry points the back end binds, as lists that a
 * caller expands with a macro of its own, F(name) per entry.
 *
 * VELORIN_ALC_FUNCTIONS and VELORIN_AL_FUNCTIONS are the 20 ALC and the 73 AL functions of
 * OpenAL 1.1 in the order of their headers, which ALWrapper resolves from the library;
 * VELORIN_EFX_FUNCTIONS the 33 functions of the effects extension (effects, filters, auxiliary
 * effect slots), which ALExt asks the current context for.
 *
 * Rules of use: this header includes nothing, so that a file may expand the lists without the
 * system's OpenAL headers; the tables themselves are in ALFunctions.h.
 */

#pragma once

// clang-format off
#define VELORIN_ALC_FUNCTIONS(F) \
    F(alcCreateContext) F(alcMakeContextCurrent) F(alcProcessContext) F(alcSuspendContext) \
    F(alcDestroyContext) F(alcGetCurrentContext) F(alcGetContextsDevice) F(alcOpenDevice) \
    F(alcCloseDevice) F(alcGetError) F(alcIsExtensionPresent) F(alcGetProcAddress) \
    F(alcGetEnumValue) F(alcGetString) F(alcGetIntegerv) F(alcCaptureOpenDevice) \
    F(alcCaptureCloseDevice) F(alcCaptureStart) F(alcCaptureStop) F(alcCaptureSamples)

#define VELORIN_AL_FUNCTIONS(F) \
    F(alDopplerFactor) F(alDopplerVelocity) F(alSpeedOfSound) F(alDistanceModel) F(alEnable) \
    F(alDisable) F(alIsEnabled) F(alGetString) F(alGetBooleanv) F(alGetIntegerv) \
    F(alGetFloatv) F(alGetDoublev) F(alGetBoolean) F(alGetInteger) F(alGetFloat) \
    F(alGetDouble) F(alGetError) F(alIsExtensionPresent) F(alGetProcAddress) \
    F(alGetEnumValue) F(alListenerf) F(alListener3f) F(alListenerfv) F(alListeneri) \
    F(alListener3i) F(alListeneriv) F(alGetListenerf) F(alGetListener3f) F(alGetListenerfv) \
    F(alGetListeneri) F(alGetListener3i) F(alGetListeneriv) F(alGenSources) \
    F(alDeleteSources) F(alIsSource) F(alSourcef) F(alSource3f) F(alSourcefv) F(alSourcei) \
    F(alSource3i) F(alSourceiv) F(alGetSourcef) F(alGetSource3f) F(alGetSourcefv) \
    F(alGetSourcei) F(alGetSource3i) F(alGetSourceiv) F(alSourcePlayv) F(alSourceStopv) \
    F(alSourceRewindv) F(alSourcePausev) F(alSourcePlay) F(alSourceStop) F(alSourceRewind) \
    F(alSourcePause) F(alSourceQueueBuffers) F(alSourceUnqueueBuffers) F(alGenBuffers) \
    F(alDeleteBuffers) F(alIsBuffer) F(alBufferData) F(alBufferf) F(alBuffer3f) \
    F(alBufferfv) F(alBufferi) F(alBuffer3i) F(alBufferiv) F(alGetBufferf) F(alGetBuffer3f) \
    F(alGetBufferfv) F(alGetBufferi) F(alGetBuffer3i) F(alGetBufferiv)

#define VELORIN_EFX_FUNCTIONS(F) \
    F(alGenEffects) F(alDeleteEffects) F(alIsEffect) F(alEffecti) F(alEffectiv) F(alEffectf) \
    F(alEffectfv) F(alGetEffecti) F(alGetEffectiv) F(alGetEffectf) F(alGetEffectfv) \
    F(alGenFilters) F(alDeleteFilters) F(alIsFilter) F(alFilteri) F(alFilteriv) F(alFilterf) \
    F(alFilterfv) F(alGetFilteri) F(alGetFilteriv) F(alGetFilterf) F(alGetFilterfv) \
    F(alGenAuxiliaryEffectSlots) F(alDeleteAuxiliaryEffectSlots) F(alIsAuxiliaryEffectSlot) \
    F(alAuxiliaryEffectSloti) F(alAuxiliaryEffectSlotiv) F(alAuxiliaryEffectSlotf) \
    F(alAuxiliaryEffectSlotfv) F(alGetAuxiliaryEffectSloti) F(alGetAuxiliaryEffectSlotiv) \
    F(alGetAuxiliaryEffectSlotf) F(alGetAuxiliaryEffectSlotfv)
// clang-format on
