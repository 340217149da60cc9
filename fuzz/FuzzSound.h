/* The sound around the fuzz targets of the sound nodes: the null back end's Sound and a manager
 * whose samples are made from nothing (2 seconds long, a stream's buffer a quarter of a second),
 * published for the life of the object, so that every sample a node names resolves and no file
 * is ever opened by a name from the input. Then the use of a node that loaded or restored: a
 * frame's update, play, the fades, a clone, and the ranges every setting must keep.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "platform/EngineGlobals.h"
#include "sound/AmbientSource.h"
#include "sound/NULLSound.h"
#include "sound/SoundManager.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"

#include <cmath>
#include <memory>

class FuzzSampleStatic : public SampleStatic {
public:
    float getLength() const override { return 2.0f; }
    size_t getMemoryUsage() const override { return 0; }
};

class FuzzSampleStream : public SampleStream {
public:
    void update() override {}
    float getLength() const override { return 2.0f; }
    float getBufferTime() const override { return 0.25f; }
    size_t getMemoryUsage() const override { return 0; }
};

class FuzzSoundManager : public SoundManager {
public:
    int init() override { return 1; }
    Sound *createSound() override { return new NULLSound(); }
    SampleStatic *createSampleStatic(const char *) override { return new FuzzSampleStatic(); }
    SampleStream *createSampleStream(const char *) override { return new FuzzSampleStream(); }
};

class FuzzSound {
public:
    FuzzSound() : saved(engine_globals) {
        engine_globals.sound_manager = &manager;
        engine_globals.sound = sound.get();
    }
    ~FuzzSound() {
        engine_globals.sound = saved.sound;
        engine_globals.sound_manager = saved.sound_manager;
    }
    FuzzSound(const FuzzSound &) = delete;
    FuzzSound &operator=(const FuzzSound &) = delete;

private:
    EngineGlobals saved;
    FuzzSoundManager manager;
    std::unique_ptr<Sound> sound{manager.createSound()};
};

inline void fuzzCheckPlayback(float time, float pitch, float gain) {
    FUZZ_CHECK(std::isfinite(time));
    FUZZ_CHECK(pitch >= 0.1f && pitch <= 10.0f);
    FUZZ_CHECK(gain >= 0.0f && gain <= 1.0f);
}

inline void fuzzUseSoundNode(SoundSource &source) {
    engine_globals.frame++;
    source.play();
    source.update(0.5f);
    fuzzCheckPlayback(source.getTime(), source.getPitch(), source.getGain());
    FUZZ_CHECK(source.getTime() <= 2.0f);
    FUZZ_CHECK(source.getConeInnerAngle() <= source.getConeOuterAngle());
    FUZZ_CHECK(!std::isnan(source.getMaxDistance()) && source.getMaxDistance() >= 0.0f);
    std::unique_ptr<Node> clone(source.clone());
    FUZZ_CHECK(clone != nullptr);
}

inline void fuzzUseSoundNode(SoundReverb &reverb) {
    for (int i = 0; i < 3; i++)
        FUZZ_CHECK(reverb.getSize()[i] >= 0.0f);
    float fade = reverb.getFade(vec3(0.0f));
    FUZZ_CHECK(!(fade > 1.0f) && !(fade < 0.0f));
    fade = reverb.getFade(reverb.getBoundBox(), reverb.getWorldTransform());
    FUZZ_CHECK(!(fade > 1.0f) && !(fade < 0.0f));
    std::unique_ptr<Node> clone(reverb.clone());
    FUZZ_CHECK(clone != nullptr);
}

inline void fuzzUseSoundNode(AmbientSource &source) {
    source.play();
    source.update(0.5f);
    fuzzCheckPlayback(source.getTime(), source.getPitch(), source.getGain());
}
