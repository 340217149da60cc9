/*
 * Sound moves from the file into the spare block, which a swap makes current, and from there to
 * the voice as a submitted buffer. play fills the queue at the start and update tops it up through
 * queue_next, which alone rewinds the file. The frame counts in submitted follow the submissions,
 * so that getQueuedTime can tell how much sound the voice still holds.
 */
#include "sound/xa2/XA2SampleStream.h"

#include "corelib/Log.h"
#include "sound/SoundBackEnd.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2SampleFile.h"

#include <algorithm>
#include <utility>

XA2SampleStream::XA2SampleStream(const char *name) {
    file = xa2_sample_open(name, "XA2SampleStream::XA2SampleStream", format);
    if (file == nullptr)
        return;
    length = sampleLength(*file);
    chunk = sampleChunkBytes(*file);
    buffer.Flags = FAUDIO_END_OF_STREAM;
    for (auto &block : blocks)
        block = std::make_unique<uint8_t[]>(size_t(chunk));
    current = blocks[0].get();
    spare = blocks[1].get();
    buffer.pAudioData = current;
    size = 2 * chunk;
}

void XA2SampleStream::setTime(float time) {
    if (file)
        file->seek(time);
}

float XA2SampleStream::getTime() const {
    return file ? file->tell() : 0.0f;
}

float XA2SampleStream::getQueuedTime(int queued) const {
    if (file == nullptr)
        return 0.0f;
    int frames = 0;
    // The newest count is last, so the sum starts further in for fewer buffers: with counts 12000
    // and 6000 at 48000 Hz, one queued gives 0.125 s, two give 0.375 s.
    for (int i = 2 - std::clamp(queued, 0, 2); i < 2; i++)
        frames += submitted[i];
    return float(frames) / float(format.nSamplesPerSec);
}

int XA2SampleStream::fill_buffer() {
    if (file == nullptr)
        return 0;
    int frames = file->read(spare, chunk) / format.nBlockAlign;
    if (frames <= 0)
        return 0;
    // Swapped only after a read that gave frames; at the end of the file the descriptor keeps the
    // block submitted last.
    std::swap(current, spare);
    buffer.AudioBytes = uint32_t(frames * format.nBlockAlign);
    buffer.PlayLength = uint32_t(frames);
    buffer.pAudioData = current;
    return 1;
}

void XA2SampleStream::queueBuffer() {
    if (XA2Ext::checkError(xa2.FAudioSourceVoice_SubmitSourceBuffer(voice, &buffer, nullptr))) {
        Log::error("XA2SampleStream::queueBuffer(): can't queue buffer\n");
        return;
    }
    // Shifted only after an accepted submission, so a refused buffer adds no time to
    // getQueuedTime.
    submitted[0] = submitted[1];
    submitted[1] = int(buffer.PlayLength);
}

void XA2SampleStream::play() {
    for (int i = 0; i < 2 && fill_buffer(); i++)
        queueBuffer();
}

void XA2SampleStream::flush() {
    xa2.FAudioSourceVoice_FlushSourceBuffers(voice);
    submitted[0] = submitted[1] = 0;
}

// The voice reads at most the two blocks; each one it finished is refilled.
void XA2SampleStream::update() {
    if (voice == nullptr || file == nullptr)
        return;
    FAudioVoiceState state;
    xa2.FAudioSourceVoice_GetState(voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    for (uint32_t queued = state.BuffersQueued; queued < 2; queued++) {
        if (!queue_next())
            return;
    }
}

int XA2SampleStream::queue_next() {
    int filled = fill_buffer();
    // One rewind only: a file that gives nothing from its start either returns 0 here instead of
    // looping for ever.
    if (!filled && loop) {
        setTime(0.0f);
        filled = fill_buffer();
    }
    if (filled)
        queueBuffer();
    return filled;
}
