/* SoundRenderer: the back end's side of the sound system. Once per frame, under the sound lock,
 * renderWorld places the listener, the selected sources and the reverb zones in the audio API;
 * it starts and stops the stream voices there, registering each playing stream with the Sound
 * (addStream/removeStream) so that the sound thread refills it.
 *
 * A dying sound or ambient source tells the renderer first (removeSoundSource,
 * removeAmbientSource): the back end then lets go of the voice it holds for it before the
 * source's samples are released.
 *
 * Rules of use: the Sound creates its renderer (in the back end's constructor) and deletes it;
 * everything here runs on the main thread, renderWorld and the removals under the sound lock.
 */

#pragma once

#include "corelib/Vector.h"

class AmbientSource;
class SampleStream;
class Sound;
class SoundSource;

class SoundRenderer {
public:
    explicit SoundRenderer(Sound *sound) : sound(sound) {}
    virtual ~SoundRenderer();
    SoundRenderer(const SoundRenderer &) = delete;
    SoundRenderer &operator=(const SoundRenderer &) = delete;

    virtual void renderWorld(int force) = 0;
    // Seconds spent in renderWorld, smoothed.
    virtual float getRenderTime() = 0;
    virtual void removeAmbientSource(AmbientSource *source);
    virtual void removeSoundSource(SoundSource *source);

    // The Sound's registries.
    void addStream(SampleStream *stream);
    void removeStream(SampleStream *stream);
    void getAmbientSources(Vector<AmbientSource *> &dest) const;
    void getSoundSources(Vector<SoundSource *> &dest) const;

    // The mean volume of the groups whose bits are set in mask; 0 for no group.
    float getSourceVolume(int mask) const;

protected:
    Sound *sound;
};
