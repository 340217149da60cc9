/* The OpenAL back end on OpenAL Soft's loopback device: a manager and its sound that render
 * float stereo at 44100 Hz into memory, in step with the caller, and the sound files the tests
 * play, made by sox and oggenc.
 *
 * Rules of use: one ALLoopback at a time (OpenAL's context is the process's), with the loopback
 * format's attributes and any the test adds (ending in 0); it puts back the default device
 * opener when it goes. render advances the device by whole calls of at most 10 ms and runs the
 * refill of the given stream after each, as the sound thread would.
 */

#pragma once

#include "sound/al/ALExt.h"
#include "sound/al/ALSampleStream.h"
#include "sound/al/ALSound.h"
#include "sound/al/ALSoundManager.h"
#include "tests/sound/MediaFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline ALCdevice *al_loopback_open() {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        al.alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

inline const ALCint al_loopback_attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                                 ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                                 ALC_FREQUENCY,            44100,
                                                 0};

class ALLoopback {
public:
    static constexpr int FREQUENCY = 44100;
    static constexpr int STEP = FREQUENCY / 100;

    explicit ALLoopback(const ALCint *attributes = al_loopback_attributes) {
        ALExt::setDeviceOpener(al_loopback_open, attributes);
        started = manager.init();
        if (started)
            sound.reset(static_cast<ALSound *>(manager.createSound()));
    }
    ~ALLoopback() {
        sound.reset();
        ALExt::setDeviceOpener(nullptr, nullptr);
    }

    // A pooled source at the listener whose channels reach the output as they are.
    ALuint source() const {
        ALuint id = sound->allocSource();
        al.alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        al.alSourcei(id, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        return id;
    }

    // Frames of interleaved stereo; the stream (if any) is refilled after every step.
    std::vector<float> render(int frames, ALSampleStream *stream = nullptr) const {
        auto render_samples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            al.alcGetProcAddress(ALExt::getDevice(), "alcRenderSamplesSOFT"));
        std::vector<float> out(size_t(frames) * 2);
        for (int done = 0; done < frames; done += STEP) {
            render_samples(ALExt::getDevice(), out.data() + size_t(done) * 2,
                           std::min(STEP, frames - done));
            if (stream)
                stream->update();
        }
        return out;
    }

    ALSoundManager manager;
    int started = 0;
    std::unique_ptr<ALSound> sound;
};

// What render_check.py says of a render against a decoded file: "lag", "silence_ms", "gain",
// "difference".
struct RenderCheck {
    int lag = 0;
    double silence_ms = 0.0;
    double gain = 0.0;
    double difference = 0.0;
};

inline RenderCheck al_render_check(const MediaFolder &media, const std::vector<float> &render,
                                   const std::string &reference, int channels) {
    media.write("render.f32",
                std::string(reinterpret_cast<const char *>(render.data()), render.size() * 4));
    std::string out = media.output({"/usr/bin/python3", VELORIN_SOUND_SCRIPTS "/render_check.py",
                                    media.path("render.f32"), media.path(reference),
                                    std::to_string(channels)});
    RenderCheck check;
    sscanf(out.c_str(), "lag %d\nsilence_ms %lf\ngain %lf\ndifference %lf", &check.lag,
           &check.silence_ms, &check.gain, &check.difference);
    return check;
}
