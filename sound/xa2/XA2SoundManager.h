/* XA2SoundManager: the sound back end over XAudio2 (FAudio). It is chosen by sound_app "xaudio2"
 * and is the second fallback of another choice, after OpenAL, when its libraries can be bound.
 *
 * init binds the libraries (XA2Wrapper) and creates the engine, its mastering voice and the
 * F3DAudio instance (XA2Ext); each failure is logged with what the user can do about it. The
 * destructor releases the engine and forgets the libraries. Unlike the OpenAL back end it has
 * no occlusion, no reverb and no pool of voices: the renderer makes a voice for each source it
 * plays.
 *
 * Rules of use: as for every SoundManager. After a failed init the engine deletes the manager
 * and tries the next back end.
 */

#pragma once

#include "sound/SoundManager.h"

class XA2SoundManager : public SoundManager {
public:
    ~XA2SoundManager() override;

    int init() override;
    Sound *createSound() override;
    SampleStatic *createSampleStatic(const char *name) override;
    SampleStream *createSampleStream(const char *name) override;
};
