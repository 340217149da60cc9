/* AmbientSource: a sample played without a position, made and owned by scripts (a GUI video
 * sprite may take one as its clock without owning it).
 *
 * The play state is a flag and a time in seconds: the Sound advances every live ambient source
 * once per frame (Sound::updateAmbientSources) by the frame time times the sound's scale and the
 * source's pitch; at the end of the sample a looping source wraps, another stops at the end.
 * Nothing is heard unless the back end's renderer plays the registered sources. The source mask
 * chooses the group volumes that apply to it (group limits apply to sound sources only).
 *
 * The saved state, for a script object's state: sample name (string), stream (uint8), source
 * mask (int32), loop (uint8), time, pitch, gain (float32), playing (uint8).
 *
 * Rules of use:
 * - Make and delete ambient sources on the main thread while the Sound exists: they register
 *   with it, under the sound lock, for their whole life.
 * - Whoever keeps the address of an ambient source it does not own (scripts, a video sprite)
 *   watches it through DestroyListeners: the destructor tells them first.
 * - A source without a sample, or whose file could not be read, has length 0 (SoundPlayback).
 */

#pragma once

#include "sound/SoundPlayback.h"

class Stream;

class AmbientSource {
public:
    // Without a sample until restoreState binds one.
    AmbientSource();
    // Binds the sample at once: a stream of its own when stream is set, else the shared one.
    AmbientSource(const char *name, int stream);
    virtual ~AmbientSource();
    AmbientSource(const AmbientSource &) = delete;
    AmbientSource &operator=(const AmbientSource &) = delete;

    const char *getSampleName() const { return playback.getSampleName(); }
    void setSourceMask(int mask) { source_mask = mask; }
    int getSourceMask() const { return source_mask; }
    void setLoop(int enable) { playback.setLoop(enable); }
    int getLoop() const { return playback.getLoop(); }
    void setTime(float time) { playback.setTime(time); }
    float getTime() const { return playback.getTime(); }
    void setPitch(float pitch) { playback.setPitch(pitch); }
    float getPitch() const { return playback.getPitch(); }
    void setGain(float gain) { playback.setGain(gain); }
    float getGain() const { return playback.getGain(); }

    // Starts from the current time, or from 0 when the source stands at its end.
    void play() { playback.play(); }
    void stop() { playback.stop(); }
    int isPlaying() const { return playback.isPlaying(); }
    int isStopped() const { return !playback.isPlaying(); }
    float getLength() const { return playback.getLength(); }

    // The frame's advance, with the frame time already scaled by the sound's scale.
    void update(float time);

    // The sample of the source's kind, or null.
    SampleStatic *getSampleStatic() const { return playback.getSampleStatic(); }
    SampleStream *getSampleStream() const { return playback.getSampleStream(); }

    // 1, or 0 when a write failed. A restore reads the whole record before it changes anything;
    // a short record is logged and gives 0.
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

private:
    // Binds a sample, the renderer first letting go of a voice on the one it replaces.
    void bind_sample(const char *name, int stream);

    SoundPlayback playback;
    int source_mask = 1;
};
