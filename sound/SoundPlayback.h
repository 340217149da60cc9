/* SoundPlayback: what a sound source and an ambient source share: the sample they play, named by
 * its file and held through the sample cache, and the play state, a flag and a position.
 *
 * The sample is static (shared by every source of its file name) or a stream of the source's
 * own, by the stream flag given when it is bound. The position is in seconds; a source advances
 * it by its own rule (advance takes the step already scaled): at the end of the sample a looping
 * source wraps, another stops at the end. play starts from the current position, or from 0 when
 * the source stands at its end (for a stream, one queued buffer before it).
 *
 * A source has no sample until one is bound, and a file that cannot be read gives a sample of
 * length 0: either way the length is 0, play starts at 0 and a looping source stays at 0.
 *
 * The functions below the class tie a source to the Sound: registration for the source's whole
 * life, and the renderer's voice, which the renderer must let go of before the source gives up
 * a sample it may be playing (the sound thread may be refilling that stream). Each takes the
 * sound lock and does nothing while there is no Sound.
 *
 * Rules of use:
 * - Main thread only. Before bind replaces a bound sample, the owner has the renderer forget
 *   its voice (soundForgetVoice): a queued stream must not lose its last reference.
 * - A time that is not finite becomes 0 (the time is not otherwise clamped); pitch is kept in
 *   [0.1, 10] and gain in [0, 1], NaN taking the low end.
 */

#pragma once

#include "corelib/String.h"
#include "sound/SoundSharedPtr.h"

class AmbientSource;
class SoundSource;

class SoundPlayback {
public:
    SoundPlayback() = default;
    SoundPlayback(const SoundPlayback &) = delete;
    SoundPlayback &operator=(const SoundPlayback &) = delete;

    // Takes the sample of that file into the handle of the stream flag's kind and empties the
    // other handle. A null name is an empty one.
    void bind(const char *name, int stream);
    // Whether a sample was ever bound (a handle names a cache entry).
    int isBound() const { return static_sample.getID() != -1 || stream_sample.getID() != -1; }
    const char *getSampleName() const { return sample_name.get(); }
    int isStream() const { return stream; }

    // The sample of the source's kind, null for the other kind or without a sample.
    SampleStatic *getSampleStatic() const;
    SampleStream *getSampleStream() const;
    // Seconds; 0 without a sample.
    float getLength() const;

    void setLoop(int enable) { loop = enable; }
    int getLoop() const { return loop; }
    void setTime(float time);
    float getTime() const { return time; }
    void setPitch(float pitch);
    float getPitch() const { return pitch; }
    void setGain(float gain);
    float getGain() const { return gain; }

    void play();
    void stop() { playing = 0; }
    // The flag as it is stored (states and elements carry it).
    void setPlaying(int value) { playing = value != 0; }
    int isPlaying() const { return playing; }

    // Moves a playing source's position by step seconds (time = step + time, in float) and
    // applies the end rule.
    void advance(float step);

private:
    String sample_name;
    int stream = 0;
    int loop = 0;
    float time = 0.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    int playing = 0;
    SoundSharedPtr<SampleStatic> static_sample;
    SoundSharedPtr<SampleStream> stream_sample;
};

// Registration with the Sound while the source lives.
void soundRegister(SoundSource *source);
void soundRegister(AmbientSource *source);
// Leaves the Sound, whose renderer first lets go of the source's voice.
void soundUnregister(SoundSource *source);
void soundUnregister(AmbientSource *source);
// The renderer lets go of the voice it holds for the source, which stays registered.
void soundForgetVoice(SoundSource *source);
void soundForgetVoice(AmbientSource *source);
