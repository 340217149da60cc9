/* ALSampleStream: a sound file played through two OpenAL buffers of about a quarter second
 * each, which the sound thread refills while a source plays them.
 *
 * A buffer holds a chunk: a quarter second of sound in whole frames (at most 1 MiB), so that
 * OpenAL accepts every upload and the file is read frame by frame. play queues up to two
 * chunks on the source; update, on the sound thread, puts each chunk the source finished back
 * at the end of the queue with the next chunk of the file; a looping stream reads on from the
 * file's start at its end, without a gap in the queue. When the refill came late and the source
 * ran dry, update queues both chunks again and plays the source on, from the next sample of the
 * file; at the end of a stream that does not loop nothing more is queued and the source stops.
 * stop takes every buffer off the source.
 *
 * The stream counts as a voice of its sample (Sample::addVoice) from play to stop.
 *
 * Rules of use: the calling order is setTime, setLoop, setSource, play, registration with the
 * sound thread (Sound::addStream), update on the sound thread, stop, unregistration; play, stop
 * and the setters run under the sound lock, like update. A stream plays on one source at a time.
 * A file that cannot be read gives a stream that plays nothing (length 0, getTime 0).
 */

#pragma once

#include "sound/Sample.h"
#include "sound/SoundFile.h"

#include <memory>

class ALSampleStream : public SampleStream {
public:
    explicit ALSampleStream(const char *name);
    ~ALSampleStream() override;

    void update() override;
    float getLength() const override { return length; }
    float getBufferTime() const override { return 0.25f; }
    size_t getMemoryUsage() const override { return size_t(size); }

    // The read position in seconds: the time of the next sound to decode.
    void setTime(float time);
    float getTime() const;
    // Seconds of sound in the buffers queued on the source, finished ones included.
    float getQueuedTime() const;
    void setLoop(int enable) { loop = enable; }
    int getLoop() const { return loop; }
    // The OpenAL source the stream queues on; not owned.
    void setSource(unsigned int id) { source = id; }
    unsigned int getSource() const { return source; }

    void play();
    void stop();
    // Decodes the next chunk into the next buffer: that buffer, or 0 at the end of the file or
    // without a file.
    unsigned int fill_buffer();

private:
    // The next chunk, from the file's start again when a looping stream is at its end, queued;
    // whether there was one.
    int queue_next();
    // Takes that many finished buffers off the front of the queue.
    void unqueue(int count);
    int get_source_int(int param) const;

    std::unique_ptr<SoundFile> file;
    float length = 0.0f;
    int size = 0;
    int chunk = 0;
    std::unique_ptr<char[]> data;
    int loop = 0;
    int format = 0;
    unsigned int buffers[2] = {0, 0};
    unsigned int source = 0;
    int voice = 0;
};
