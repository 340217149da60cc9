#include "sound/Sound.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "corelib/SpinLock.h"
#include "sound/AmbientSource.h"
#include "sound/Sample.h"
#include "sound/SoundHost.h"
#include "sound/SoundRenderer.h"

ConsoleVariable<int> sound_reverb("sound_reverb",
                                  "sound reverberation mode\n"
                                  "0 is not to use sound reverberation\n"
                                  "1 is to use single-environment reverberation\n"
                                  "2 is to use multiple-environment reverberation\n",
                                  1, 2, 0, 2);
ConsoleVariableBool sound_occlusion("sound_occlusion",
                                    "sound occlusion toggle\n"
                                    "0 is not to use sound occlusion\n"
                                    "1 is to use sound occlusion\n",
                                    1, 1);

namespace {

int sound_is_group(int num) {
    return num >= 0 && num < Sound::NUM_SOURCES;
}

template <class Type>
void sound_get_registry(const Map<Type *> &registry, Vector<Type *> &dest) {
    dest.clear();
    dest.reserve(registry.size());
    for (auto it = registry.begin(); it != registry.end(); ++it)
        dest.append(it->key);
}

template <class Type>
void sound_remove(Map<Type *> &registry, Type *item) {
    registry.release(registry.remove(item));
}

} // namespace

Sound::Sound() {
    Log::message("---- Sound ----\n");
    resetSettings();
}

Sound::~Sound() {
    delete renderer;
}

void Sound::update() {
    for (auto it = streams.begin(); it != streams.end(); ++it)
        it->key->update();
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void Sound::setScale(float s) {
    scale = clampRange(s, 0.0f, 2.0f);
}

void Sound::setVolume(float v) {
    volume = clampRange(v, 0.0f, 1.0f);
}

void Sound::setDoppler(float d) {
    doppler = clampAtLeast(d, 0.0f);
}

void Sound::setVelocity(float v) {
    velocity = clampAtLeast(v, 0.0f);
}

void Sound::setAdaptation(float a) {
    adaptation = clampAtLeast(a, 1e-6f);
}

void Sound::setSourceVolume(int num, float v) {
    if (sound_is_group(num))
        source_volumes[num] = clampRange(v, 0.0f, 1.0f);
}

float Sound::getSourceVolume(int num) const {
    return sound_is_group(num) ? source_volumes[num] : 0.0f;
}

void Sound::setSourceLimit(int num, int limit) {
    if (sound_is_group(num))
        source_limits[num] = clampAtLeast(limit, 0);
}

int Sound::getSourceLimit(int num) const {
    return sound_is_group(num) ? source_limits[num] : 0;
}

void Sound::resetSettings() {
    enabled = 1;
    scale = 1.0f;
    volume = 1.0f;
    doppler = 1.0f;
    velocity = 343.3f;
    adaptation = 0.01f;
    for (int i = 0; i < NUM_SOURCES; i++) {
        source_volumes[i] = 1.0f;
        source_limits[i] = 128;
    }
}

/******************************************************************************\
*
* Frame steps
*
\******************************************************************************/

// Only the main thread changes the ambient registry, so it is walked without the lock.
void Sound::updateAmbientSources(float ftime) {
    if (!enabled)
        return;
    for (auto it = ambient_sources.begin(); it != ambient_sources.end(); ++it)
        it->key->update(ftime * scale);
}

void Sound::renderWorld(int force) {
    SpinLockGuard guard(SoundHost::get()->getSoundLock());
    if (renderer)
        renderer->renderWorld(force);
}

float Sound::getRenderTime() const {
    return renderer ? renderer->getRenderTime() : 0.0f;
}

/******************************************************************************\
*
* Registries
*
\******************************************************************************/

void Sound::addStream(SampleStream *stream) {
    streams.append(stream);
}

void Sound::removeStream(SampleStream *stream) {
    sound_remove(streams, stream);
}

void Sound::addAmbientSource(AmbientSource *source) {
    ambient_sources.append(source);
}

void Sound::removeAmbientSource(AmbientSource *source) {
    if (renderer)
        renderer->removeAmbientSource(source);
    sound_remove(ambient_sources, source);
}

void Sound::addSoundSource(SoundSource *source) {
    sound_sources.append(source);
}

void Sound::removeSoundSource(SoundSource *source) {
    if (renderer)
        renderer->removeSoundSource(source);
    sound_remove(sound_sources, source);
}

void Sound::getAmbientSources(Vector<AmbientSource *> &dest) const {
    sound_get_registry(ambient_sources, dest);
}

void Sound::getSoundSources(Vector<SoundSource *> &dest) const {
    sound_get_registry(sound_sources, dest);
}
