/*
 * The constructor decodes the file once and describes the bytes in one buffer descriptor;
 * queueBuffer submits a local copy with its own begin, length and loop count, so the member never
 * changes between voices. After a failed open the descriptor stays zeroed, which getFrames reports
 * as no frames and queueBuffer takes as nothing to submit.
 */
#include "sound/xa2/XA2SampleStatic.h"

#include "corelib/Log.h"
#include "sound/SoundBackEnd.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2SampleFile.h"

#include <algorithm>
#include <cstdint>

XA2SampleStatic::XA2SampleStatic(const char *name) {
    std::unique_ptr<SoundFile> file =
        xa2_sample_open(name, "XA2SampleStatic::XA2SampleStatic", format);
    if (file == nullptr)
        return;
    length = sampleLength(*file);
    data = readSampleData(*file);
    size = int(data.size());
    buffer.Flags = FAUDIO_END_OF_STREAM;
    // Integer division drops a partial last frame: with 4-byte blocks, 1003 bytes read leave 1000
    // to play.
    buffer.AudioBytes = uint32_t(size / format.nBlockAlign * format.nBlockAlign);
    buffer.pAudioData = reinterpret_cast<const uint8_t *>(data.data());
}

int XA2SampleStatic::getFrames() const {
    return format.nBlockAlign ? int(buffer.AudioBytes / format.nBlockAlign) : 0;
}

int XA2SampleStatic::getBeginFrame(float time, float length, int loop, int rate, int frames) {
    float offset = samplePlayOffset(time, length, loop);
    int64_t begin = int64_t(double(rate) * double(offset));
    // The last frame is the upper bound, so PlayLength never reaches 0: 1 s into 48000 frames at
    // 48000 Hz begins at 47999.
    return int(std::clamp<int64_t>(begin, 0, std::max(frames - 1, 0)));
}

// The platform copies the descriptor: one serves every voice.
int XA2SampleStatic::queueBuffer(FAudioSourceVoice *voice, float time, int loop) {
    int frames = getFrames();
    if (frames == 0)
        return 0;
    FAudioBuffer submitted = buffer;
    submitted.PlayBegin =
        uint32_t(getBeginFrame(time, length, loop, int(format.nSamplesPerSec), frames));
    submitted.PlayLength = uint32_t(frames) - submitted.PlayBegin;
    submitted.LoopCount = loop ? FAUDIO_LOOP_INFINITE : 0;
    if (XA2Ext::checkError(xa2.FAudioSourceVoice_SubmitSourceBuffer(voice, &submitted, nullptr)))
        Log::error("XA2SampleStatic::queueBuffer(): can't queue buffer\n");
    return frames;
}
