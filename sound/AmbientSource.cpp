#include "sound/AmbientSource.h"

#include "corelib/Clamp.h"
#include "corelib/SpinLock.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"
#include "sound/SoundManager.h"

#include <cmath>

namespace {

void ambient_register(AmbientSource *source) {
    if (Sound *sound = engine_globals.sound) {
        SpinLockGuard guard(SoundHost::get()->getSoundLock());
        sound->addAmbientSource(source);
    }
}

} // namespace

AmbientSource::AmbientSource() {
    ambient_register(this);
}

AmbientSource::AmbientSource(const char *name, int stream) : sample_name(name), stream(stream) {
    if (SoundManager *manager = engine_globals.sound_manager) {
        if (stream)
            manager->loadSampleStream(stream_sample, name);
        else
            manager->loadSampleStatic(static_sample, name);
    }
    ambient_register(this);
}

// The renderer lets go of its voice before the handles release the samples.
AmbientSource::~AmbientSource() {
    if (Sound *sound = engine_globals.sound) {
        SpinLockGuard guard(SoundHost::get()->getSoundLock());
        sound->removeAmbientSource(this);
    }
}

void AmbientSource::setTime(float t) {
    time = std::isfinite(t) ? t : 0.0f;
}

void AmbientSource::setPitch(float p) {
    pitch = clampRange(p, 0.1f, 10.0f);
}

void AmbientSource::setGain(float g) {
    gain = clampRange(g, 0.0f, 1.0f);
}

void AmbientSource::play() {
    if (!playing) {
        float end = getLength();
        if (stream) {
            if (SampleStream *sample = getSampleStream())
                end -= sample->getBufferTime();
        }
        if (end - 1e-6f < time)
            time = 0.0f;
    }
    playing = 1;
}

float AmbientSource::getLength() const {
    if (stream) {
        SampleStream *sample = getSampleStream();
        return sample ? sample->getLength() : 0.0f;
    }
    SampleStatic *sample = getSampleStatic();
    return sample ? sample->getLength() : 0.0f;
}

// A looping sample of length 0 keeps the time at 0 instead of taking a remainder by 0.
void AmbientSource::update(float ftime) {
    if (!playing)
        return;
    float t = pitch * ftime + time;
    float length = getLength();
    if (length < t) {
        if (loop) {
            t = length > 0.0f ? std::fmod(t, length) : 0.0f;
        } else {
            playing = 0;
            t = length;
        }
    }
    time = t;
}

SampleStatic *AmbientSource::getSampleStatic() const {
    return stream ? nullptr : static_sample.get();
}

SampleStream *AmbientSource::getSampleStream() const {
    return stream ? stream_sample.get() : nullptr;
}
