/* The XAudio2 back end on FAudio, heard through SDL2's disk audio driver in step with the test:
 * a manager and its sound whose mixer waits for the test before each quantum it mixes (480
 * frames, 10 ms at the default device's 48000 Hz) and hands the mixed float samples over, so a
 * render is exact and takes no real time.
 *
 * The mixer runs on FAudio's audio thread. The engine procedure that the back end installs
 * before the mastering voice starts the device (XA2Ext::setEngineProcedure) blocks there until
 * the test grants quanta, mixes them, keeps what they gave and tells the test. While the mixer
 * waits, nothing of FAudio is locked, so the test calls the back end as the engine would.
 * Before the device closes the mixer is let go, free to run without the test.
 *
 * SubmittedBuffers records every buffer the back end submits, then passes it on: the table
 * entry of XA2Functions.h is swapped for a recorder while one exists.
 *
 * Rules of use: one XA2Lockstep at a time (the device and the procedure are the process's); the
 * device's channel count is chosen when it is made (SDL_AUDIO_CHANNELS; 2 is the default
 * device's). render advances by whole quanta and, when given, runs the refill of the sounds'
 * streams after each, as the sound thread would.
 */

#pragma once

#include "sound/Sound.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2Sound.h"
#include "sound/xa2/XA2SoundManager.h"
#include "tests/sound/MediaFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The drivers' settings, read when FAudio opens SDL's audio.
inline void xa2_disk_driver(int channels) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (testing::TempDir() + "xa2_disk.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (channels == 2)
        unsetenv("SDL_AUDIO_CHANNELS");
    else
        setenv("SDL_AUDIO_CHANNELS", std::to_string(channels).c_str(), 1);
}

class XA2Lockstep {
public:
    static constexpr int FREQUENCY = 48000;
    static constexpr int QUANTUM = 480;

    explicit XA2Lockstep(int device_channels = 2) {
        xa2_disk_driver(device_channels);
        XA2Ext::setEngineProcedure(procedure, this);
        started = manager.init();
        if (!started)
            return;
        channels = int(XA2Ext::getMasteringVoiceDetails().InputChannels);
        sound.reset(static_cast<XA2Sound *>(manager.createSound()));
    }
    ~XA2Lockstep() {
        sound.reset();
        release();
        XA2Ext::setEngineProcedure(nullptr, nullptr);
    }
    XA2Lockstep(const XA2Lockstep &) = delete;
    XA2Lockstep &operator=(const XA2Lockstep &) = delete;

    // Frames of interleaved samples, channels to a frame, in whole quanta; each quantum is
    // followed by the refill when there is one.
    std::vector<float> render(int frames, const std::function<void()> &refill = {}) {
        int quanta = (frames + QUANTUM - 1) / QUANTUM;
        std::unique_lock<std::mutex> lock(mutex);
        mixed.clear();
        for (int done = 0; done < quanta;) {
            int step = refill ? 1 : quanta - done;
            granted += step;
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return granted == 0; })) {
                ADD_FAILURE() << "the mixer stopped";
                break;
            }
            done += step;
            if (refill) {
                lock.unlock();
                refill();
                lock.lock();
            }
        }
        return std::move(mixed);
    }

    // Lets the mixer run without the test, as it must before the device closes.
    void release() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            free_running = true;
        }
        changed.notify_all();
    }

    int started = 0;
    int channels = 0;

private:
    static void procedure(FAudioEngineCallEXT mix, FAudio *audio, float *output, void *user) {
        auto *self = static_cast<XA2Lockstep *>(user);
        std::unique_lock<std::mutex> lock(self->mutex);
        self->changed.wait(lock, [&] { return self->granted > 0 || self->free_running; });
        lock.unlock();
        mix(audio, output);
        lock.lock();
        if (self->free_running)
            return;
        self->mixed.insert(self->mixed.end(), output, output + QUANTUM * self->channels);
        self->granted--;
        self->changed.notify_all();
    }

    // Declared before the manager, so that they outlive the device's audio thread.
    std::mutex mutex;
    std::condition_variable changed;
    int granted = 0;
    bool free_running = false;
    std::vector<float> mixed;

public:
    XA2SoundManager manager;
    std::unique_ptr<XA2Sound> sound;
};

// The buffers submitted while it exists, with the voice each went to.
class SubmittedBuffers {
public:
    struct Submission {
        FAudioSourceVoice *voice;
        FAudioBuffer buffer;
    };

    SubmittedBuffers() : saved(xa2.FAudioSourceVoice_SubmitSourceBuffer) {
        recorder() = this;
        xa2.FAudioSourceVoice_SubmitSourceBuffer = record;
    }
    ~SubmittedBuffers() {
        xa2.FAudioSourceVoice_SubmitSourceBuffer = saved;
        recorder() = nullptr;
    }
    SubmittedBuffers(const SubmittedBuffers &) = delete;
    SubmittedBuffers &operator=(const SubmittedBuffers &) = delete;

    std::vector<Submission> list;

private:
    static SubmittedBuffers *&recorder() {
        static SubmittedBuffers *current = nullptr;
        return current;
    }
    static uint32_t record(FAudioSourceVoice *voice, const FAudioBuffer *buffer,
                           const FAudioBufferWMA *wma) {
        recorder()->list.push_back({voice, *buffer});
        return recorder()->saved(voice, buffer, wma);
    }

    decltype(xa2.FAudioSourceVoice_SubmitSourceBuffer) saved;
};
