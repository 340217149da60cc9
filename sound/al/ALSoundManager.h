/* ALSoundManager: the sound back end over OpenAL. It is chosen by sound_app "openal" and is the
 * first fallback of another choice when the OpenAL library can be bound.
 *
 * init binds the library (ALWrapper), opens the device and makes its context current (ALExt),
 * and asks for the extensions the back end cannot do without ("AL_EXT_LINEAR_DISTANCE",
 * "AL_EXT_OFFSET"); each failure is logged with what the user can do about it. The destructor
 * closes the device and forgets the library.
 *
 * Rules of use: as for every SoundManager. After a failed init the engine deletes the manager
 * and tries the next back end.
 */

#pragma once

#include "sound/SoundManager.h"

class ALSoundManager : public SoundManager {
public:
    ~ALSoundManager() override;

    int init() override;
    Sound *createSound() override;
    SampleStatic *createSampleStatic(const char *name) override;
    SampleStream *createSampleStream(const char *name) override;

    // Whether the AL extension is present; an error names it when it is not.
    static int require_extension(const char *name);
};
