/* XA2SampleStatic: a sound file decoded whole into memory, which any number of the back end's
 * voices play: each gets the same buffer descriptor, pointing at the one copy of the sound.
 *
 * The decoded sound grows as the reader delivers it, whatever size the file claims; the memory
 * reported is the bytes read, the buffer holds the whole frames of them. A file that cannot be
 * read or that FAudio cannot play (XA2SampleFile.h) gives an empty sample: length 0, no frames,
 * the reason logged.
 *
 * queueBuffer submits the sound from a play position: the position is taken into the sample
 * (SoundBackEnd.h), its frame is the play begin and the rest of the sample the play length; a
 * looping buffer then loops the whole sample for ever (loop count 255, loop region 0, 0). The
 * buffer ends the stream (FAUDIO_END_OF_STREAM), so its end empties the voice's queue and
 * restarts the voice's count of samples played.
 *
 * Rules of use: made by XA2SoundManager::createSampleStatic; include from the back end's .cpp
 * files only (it brings in FAudio's headers). The data stays untouched while a voice plays it:
 * the renderer counts its voices on it (Sample::addVoice), so the cache keeps it.
 */

#pragma once

#include "sound/Sample.h"
#include "sound/xa2/XA2Functions.h"

#include <vector>

class XA2SampleStatic : public SampleStatic {
public:
    explicit XA2SampleStatic(const char *name);

    float getLength() const override { return length; }
    size_t getMemoryUsage() const override { return size_t(size); }

    const FAudioWaveFormatEx &getFormat() const { return format; }
    // Whole frames of sound held.
    int getFrames() const;
    // Submits the sound to the voice from the time (seconds); the number of frames of the
    // sample, 0 for an empty one, which submits nothing.
    int queueBuffer(FAudioSourceVoice *voice, float time, int loop);

    // The frame at which a submission of the time begins, in [0, frames).
    static int getBeginFrame(float time, float length, int loop, int rate, int frames);

private:
    float length = 0.0f;
    int size = 0;
    FAudioWaveFormatEx format = {};
    FAudioBuffer buffer = {};
    std::vector<char> data;
};
