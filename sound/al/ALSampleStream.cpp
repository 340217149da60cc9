/*
 * Feeds a file to an OpenAL source chunk by chunk, with two buffers that take turns. play fills
 * and queues them, update trades finished ones for new sound, and stop empties the queue.
 * fill_buffer keeps the pair in age order, which the refill and the queue's timing both rely on. A
 * null file marks a stream that failed to open: reads then give nothing.
 */
#include "sound/al/ALSampleStream.h"

#include "sound/SoundBackEnd.h"
#include "sound/al/ALExt.h"
#include "sound/al/ALSampleFile.h"

#include <algorithm>

ALSampleStream::ALSampleStream(const char *name) {
    ALenum al_format = 0;
    std::unique_ptr<SoundFile> opened =
        al_sample_open(name, "ALSampleStream::ALSampleStream", al_format);
    if (opened == nullptr)
        return;
    if (!ALExt::checked([&] { al.alGenBuffers(2, buffers); })) {
        buffers[0] = buffers[1] = 0;
        return;
    }
    file = std::move(opened);
    format = al_format;
    length = sampleLength(*file);
    chunk = sampleChunkBytes(*file);
    data = std::make_unique<char[]>(size_t(chunk));
    size = 2 * chunk;
}

// A stream that outlives the device (the cache goes after the manager's shutdown) has lost its
// buffers with it.
ALSampleStream::~ALSampleStream() {
    if (buffers[0] != 0 && ALExt::isInitialized() && al.alIsBuffer(buffers[0]))
        ALExt::checked([&] { al.alDeleteBuffers(2, buffers); });
}

void ALSampleStream::setTime(float time) {
    if (file)
        file->seek(time);
}

float ALSampleStream::getTime() const {
    return file ? file->tell() : 0.0f;
}

// The newest buffer is buffers[1]: with one queued it is that one.
float ALSampleStream::getQueuedTime() const {
    if (file == nullptr)
        return 0.0f;
    int queued = std::clamp(get_source_int(AL_BUFFERS_QUEUED), 0, 2);
    int bytes = 0;
    // With one buffer queued the loop starts at 1 and counts only the newest. For mono at 44100 Hz
    // a full chunk is 22050 bytes, 11025 frames, 0.25 seconds.
    for (int i = 2 - queued; i < 2; i++) {
        ALint size = 0;
        al.alGetBufferi(buffers[i], AL_SIZE, &size);
        bytes += size;
    }
    return float(bytes / sampleFrameBytes(*file)) / float(file->getFrequency());
}

unsigned int ALSampleStream::fill_buffer() {
    if (file == nullptr)
        return 0;
    int got = file->read(data.get(), chunk);
    if (got <= 0)
        return 0;
    // buffers[0] is the older one and must be off the queue by now: OpenAL refuses new data for a
    // queued buffer. alBufferData copies the sound, so one data array serves both.
    ALuint filled = buffers[0];
    ALExt::checked([&] { al.alBufferData(filled, format, data.get(), got, file->getFrequency()); });
    std::swap(buffers[0], buffers[1]);
    return filled;
}

void ALSampleStream::play() {
    for (int i = 0; i < 2; i++) {
        ALuint filled = fill_buffer();
        if (filled == 0)
            break;
        ALExt::checked([&] { al.alSourceQueueBuffers(source, 1, &filled); });
    }
    if (!voice)
        addVoice();
    voice = 1;
}

void ALSampleStream::stop() {
    // Only finished buffers can be unqueued, so the source has to be stopped first, as the
    // renderer's stop_source does.
    unqueue(get_source_int(AL_BUFFERS_QUEUED));
    al.alSourcei(source, AL_BUFFER, 0);
    if (voice)
        removeVoice();
    voice = 0;
}

// While the source plays, the one buffer it finished comes back with the next chunk. A source
// that ran dry has finished its whole queue: it gets two fresh chunks and plays on.
void ALSampleStream::update() {
    int processed = get_source_int(AL_BUFFERS_PROCESSED);
    if (processed < 1)
        return;
    int queued = get_source_int(AL_BUFFERS_QUEUED);
    if (processed < queued) {
        unqueue(1);
        queue_next();
        return;
    }
    if (get_source_int(AL_SOURCE_STATE) != AL_STOPPED)
        return;
    unqueue(queued);
    // One chunk is enough to restart; the second may be missing near the end of the file. Without
    // the first the source stays stopped, which the renderer's sync_source then finds.
    if (queue_next()) {
        queue_next();
        ALExt::checked([&] { al.alSourcePlay(source); });
    }
}

int ALSampleStream::queue_next() {
    ALuint filled = fill_buffer();
    // A looping stream rewinds and tries just once more, so a file that still gives nothing
    // returns 0 instead of looping forever.
    if (filled == 0 && loop) {
        setTime(0.0f);
        filled = fill_buffer();
    }
    if (filled != 0)
        ALExt::checked([&] { al.alSourceQueueBuffers(source, 1, &filled); });
    return filled != 0;
}

void ALSampleStream::unqueue(int count) {
    for (int i = 0; i < count; i++) {
        ALuint done = 0;
        ALExt::checked([&] { al.alSourceUnqueueBuffers(source, 1, &done); });
    }
}

int ALSampleStream::get_source_int(int param) const {
    ALint value = 0;
    al.alGetSourcei(source, param, &value);
    return value;
}
