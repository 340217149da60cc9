/* AmbientSource: a sample played without a position, made and owned by scripts (a GUI video
 * sprite may take one as its clock without owning it).
 *
 * The play state is a flag and a time in seconds: the Sound advances every live ambient source
 * once per frame (Sound::updateAmbientSources) by the frame time times the sound's scale and the
 * source's pitch; at the end of the sample a looping source wraps, another stops at the end.
 * Nothing is heard unless the back end's renderer plays the registered sources. The source mask
 * chooses the group volumes that apply to it.
 *
 * Rules of use:
 * - Make and delete ambient sources on the main thread while the Sound exists: they register
 *   with it, under the sound lock, for their whole life.
 * - A source without a sample, or whose file could not be read, has length 0.
 */

#pragma once

#include "corelib/String.h"
#include "sound/SoundSharedPtr.h"

class AmbientSource {
public:
    AmbientSource();
    // Binds the sample at once: a stream of its own when stream is set, else the shared one.
    AmbientSource(const char *name, int stream);
    virtual ~AmbientSource();
    AmbientSource(const AmbientSource &) = delete;
    AmbientSource &operator=(const AmbientSource &) = delete;

    const char *getSampleName() const { return sample_name.get(); }
    void setSourceMask(int mask) { source_mask = mask; }
    int getSourceMask() const { return source_mask; }
    void setLoop(int enable) { loop = enable; }
    int getLoop() const { return loop; }
    // A time that is not finite becomes 0; the time is not otherwise clamped.
    void setTime(float time);
    float getTime() const { return time; }
    void setPitch(float pitch);
    float getPitch() const { return pitch; }
    void setGain(float gain);
    float getGain() const { return gain; }

    // Starts from the current time, or from 0 when the source stands at its end.
    void play();
    void stop() { playing = 0; }
    int isPlaying() const { return playing != 0; }
    int isStopped() const { return playing == 0; }
    float getLength() const;

    // The frame's advance, with the frame time already scaled by the sound's scale.
    void update(float time);

    // The sample of the source's kind, or null.
    SampleStatic *getSampleStatic() const;
    SampleStream *getSampleStream() const;

private:
    String sample_name;
    int stream = 0;
    int source_mask = 1;
    int loop = 0;
    float time = 0.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    int playing = 0;
    SoundSharedPtr<SampleStatic> static_sample;
    SoundSharedPtr<SampleStream> stream_sample;
};
