#include "sound/SoundPlayback.h"

#include "corelib/Clamp.h"
#include "corelib/SpinLock.h"
#include "sound/Sample.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"
#include "sound/SoundManager.h"
#include "sound/SoundRenderer.h"

#include <cmath>

/******************************************************************************\
*
* Sample
*
\******************************************************************************/

// The new sample is taken into a handle of its own first, so that a sample bound again under
// the same name keeps a reference throughout and is not unloaded in between.
void SoundPlayback::bind(const char *name, int is_stream) {
    sample_name = name ? name : "";
    stream = is_stream;
    SoundSharedPtr<SampleStatic> new_static;
    SoundSharedPtr<SampleStream> new_stream;
    if (SoundManager *manager = engine_globals.sound_manager) {
        if (stream)
            manager->loadSampleStream(new_stream, sample_name.get());
        else
            manager->loadSampleStatic(new_static, sample_name.get());
    }
    static_sample = new_static;
    stream_sample = new_stream;
}

SampleStatic *SoundPlayback::getSampleStatic() const {
    return stream ? nullptr : static_sample.get();
}

SampleStream *SoundPlayback::getSampleStream() const {
    return stream ? stream_sample.get() : nullptr;
}

float SoundPlayback::getLength() const {
    if (stream) {
        SampleStream *sample = getSampleStream();
        return sample ? sample->getLength() : 0.0f;
    }
    SampleStatic *sample = getSampleStatic();
    return sample ? sample->getLength() : 0.0f;
}

/******************************************************************************\
*
* Play state
*
\******************************************************************************/

void SoundPlayback::setTime(float t) {
    time = std::isfinite(t) ? t : 0.0f;
}

void SoundPlayback::setPitch(float p) {
    pitch = clampRange(p, 0.1f, 10.0f);
}

void SoundPlayback::setGain(float g) {
    gain = clampRange(g, 0.0f, 1.0f);
}

// A stream counts as ended one queued buffer before its end: the back end could not start it
// any later.
void SoundPlayback::play() {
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

// A looping sample of length 0 keeps the time at 0 instead of taking a remainder by 0.
void SoundPlayback::advance(float step) {
    if (!playing)
        return;
    float t = step + time;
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

/******************************************************************************\
*
* The Sound's registries
*
\******************************************************************************/

namespace {

// Runs the call with the Sound under the sound lock; nothing without a Sound.
template <class Call>
void sound_locked(Call call) {
    if (Sound *sound = engine_globals.sound) {
        SpinLockGuard guard(SoundHost::get()->getSoundLock());
        call(*sound);
    }
}

} // namespace

void soundRegister(SoundSource *source) {
    sound_locked([source](Sound &sound) { sound.addSoundSource(source); });
}

void soundRegister(AmbientSource *source) {
    sound_locked([source](Sound &sound) { sound.addAmbientSource(source); });
}

void soundUnregister(SoundSource *source) {
    sound_locked([source](Sound &sound) { sound.removeSoundSource(source); });
}

void soundUnregister(AmbientSource *source) {
    sound_locked([source](Sound &sound) { sound.removeAmbientSource(source); });
}

void soundForgetVoice(SoundSource *source) {
    sound_locked([source](Sound &sound) {
        if (SoundRenderer *renderer = sound.getRenderer())
            renderer->removeSoundSource(source);
    });
}

void soundForgetVoice(AmbientSource *source) {
    sound_locked([source](Sound &sound) {
        if (SoundRenderer *renderer = sound.getRenderer())
            renderer->removeAmbientSource(source);
    });
}
