/* Stand-ins of the XAudio2 sound back end, until it is built.
 *
 * Its library is reported as unbindable and its manager fails to start, so the engine's
 * fallback goes on to the null back end (NULLSoundManager).
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "sound/SoundManager.h"

// A back end that cannot start: it never makes a sound or a sample.
class UnboundSoundManager : public SoundManager {
public:
    int init() override { return 0; }
    Sound *createSound() override { return nullptr; }
    SampleStatic *createSampleStatic(const char *) override { return nullptr; }
    SampleStream *createSampleStream(const char *) override { return nullptr; }
};

class XA2SoundManager : public UnboundSoundManager {};

// A library that cannot be bound.
struct UnboundWrapper {
    static int init() { return 0; }
    static int isInitialized() { return 0; }
};

struct XA2Wrapper : UnboundWrapper {};
