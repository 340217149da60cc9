/* Sample: the sound data that a back end plays, in its two kinds.
 *
 * A SampleStatic is decoded whole when it is created and shared by every source that names its
 * file; a SampleStream keeps its file open and decodes while it plays, one per source. The
 * back end's SoundManager creates both (SoundManager::createSampleStatic/createSampleStream);
 * the manager's cache owns them and hands them out through handles (SoundSharedPtr).
 *
 * Voices: a back end counts the voices it has bound to a sample (addVoice when a voice starts
 * using it, removeVoice when it lets it go). The cache never unloads a sample that has a voice,
 * however long nobody asked for it: the back end's audio thread or the sound thread may still
 * read it.
 *
 * Rules of use:
 * - A sample that could not read its file still exists: it reports length 0 and has logged why.
 * - SampleStream::update runs on the sound thread under the sound lock, for the streams that
 *   the renderer registered with Sound::addStream; the cache deletes a stream under the same
 *   lock, so a stream's destructor must not take it.
 * - addVoice and removeVoice pair up; the count may be read from any thread.
 */

#pragma once

#include <atomic>
#include <cstddef>

class Sample {
public:
    Sample() = default;
    virtual ~Sample();
    Sample(const Sample &) = delete;
    Sample &operator=(const Sample &) = delete;

    void addVoice() { voices.fetch_add(1, std::memory_order_relaxed); }
    void removeVoice() { voices.fetch_sub(1, std::memory_order_relaxed); }
    int getNumVoices() const { return voices.load(std::memory_order_relaxed); }

private:
    std::atomic<int> voices{0};
};

class SampleStatic : public Sample {
public:
    // Seconds.
    virtual float getLength() const = 0;
    // Bytes held.
    virtual size_t getMemoryUsage() const = 0;
};

class SampleStream : public Sample {
public:
    // Refills the audio API's queue of a playing stream (sound thread, sound lock held).
    virtual void update() = 0;
    // Seconds.
    virtual float getLength() const = 0;
    // Seconds of sound held by one queued buffer of the stream.
    virtual float getBufferTime() const = 0;
    // Bytes held.
    virtual size_t getMemoryUsage() const = 0;
};
