/* XA2SampleStream: a sound file played through two blocks of a quarter second each, which the
 * sound thread refills while a voice plays them.
 *
 * A block holds a chunk: a quarter second of sound in whole frames (SoundBackEnd.h). The buffer
 * descriptor always points at the block submitted last, the other block is the spare:
 * fill_buffer decodes the next chunk into the spare and makes it the descriptor's, so the block
 * FAudio's audio thread may be reading is never written while it is queued. play submits up to
 * two chunks; update, on the sound thread, submits the next chunk whenever the voice has
 * finished one of its two buffers, from the file's start again when a looping stream reaches
 * its end, and both chunks when the voice ran dry before the file's end (a late refill), so
 * that an empty queue means the end of a stream that does not loop. Every buffer ends the
 * stream (FAUDIO_END_OF_STREAM), so the voice's count of samples played restarts with each;
 * getQueuedTime gives the length of the buffers still queued, from which the renderer tells
 * the position heard.
 *
 * Rules of use: the calling order is setTime, setLoop, setVoice, play, registration with the
 * sound thread (Sound::addStream), update on the sound thread, the voice stopped, flush,
 * unregistration; all under the sound lock. Include from the back end's .cpp files only (it
 * brings in FAudio's headers). A file that cannot be read gives a stream that plays nothing
 * (length 0, getTime 0, fill_buffer 0).
 */

#pragma once

#include "sound/Sample.h"
#include "sound/SoundFile.h"
#include "sound/xa2/XA2Functions.h"

#include <memory>

class XA2SampleStream : public SampleStream {
public:
    explicit XA2SampleStream(const char *name);

    void update() override;
    float getLength() const override { return length; }
    float getBufferTime() const override { return 0.25f; }
    size_t getMemoryUsage() const override { return size_t(size); }

    // The read position in seconds: the time of the next sound to decode.
    void setTime(float time);
    float getTime() const;
    void setLoop(int enable) { loop = enable; }
    int getLoop() const { return loop; }
    const FAudioWaveFormatEx &getFormat() const { return format; }
    // The voice the stream submits to; not owned.
    void setVoice(FAudioSourceVoice *voice) { this->voice = voice; }
    FAudioSourceVoice *getVoice() const { return voice; }
    // Seconds of sound in the newest of the submitted buffers, as many as queued (0 to 2).
    float getQueuedTime(int queued) const;

    // Up to two chunks submitted to the voice.
    void play();
    // Every buffer taken off the stopped voice.
    void flush();
    // Decodes the next chunk into the spare block and makes it the descriptor's: 1, or 0 at
    // the end of the file or without a file.
    int fill_buffer();
    // Submits the descriptor's block.
    void queueBuffer();

private:
    // The next chunk, from the file's start again when a looping stream is at its end,
    // submitted; whether there was one.
    int queue_next();

    std::unique_ptr<SoundFile> file;
    float length = 0.0f;
    int chunk = 0;
    int size = 0;
    int loop = 0;
    FAudioWaveFormatEx format = {};
    FAudioBuffer buffer = {};
    // The block of the descriptor, and the other one.
    uint8_t *current = nullptr;
    uint8_t *spare = nullptr;
    FAudioSourceVoice *voice = nullptr;
    std::unique_ptr<uint8_t[]> blocks[2];
    // Frames of the buffers submitted last and before it.
    int submitted[2] = {0, 0};
};
