/* NULLSoundManager: the sound back end without an audio API. It is chosen by sound_app "null"
 * and is the engine's last fallback, since its init cannot fail.
 *
 * Everything of the sound system keeps working logically with it: sources are registered,
 * selected and timed, play positions advance, loops wrap, but nothing is heard. Its samples read
 * only their file's header, for their length, and report no memory, so the cache never evicts
 * them.
 *
 * Rules of use: as for every SoundManager.
 */

#pragma once

#include "sound/SoundManager.h"

class NULLSoundManager : public SoundManager {
public:
    int init() override { return 1; }
    Sound *createSound() override;
    SampleStatic *createSampleStatic(const char *name) override;
    SampleStream *createSampleStream(const char *name) override;
};
