#include "sound/al/ALSoundRenderer.h"

#include "corelib/Clamp.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/VectorStack.h"
#include "platform/EngineGlobals.h"
#include "players/Player.h"
#include "sound/AmbientSource.h"
#include "sound/Sound.h"
#include "sound/SoundBackEnd.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "sound/al/ALExt.h"
#include "sound/al/ALSampleStatic.h"
#include "sound/al/ALSampleStream.h"
#include "sound/al/ALSound.h"
#include "world/ObjectBase.h"
#include "world/Property.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <cmath>

namespace {

constexpr float AUDIBLE = 1e-6f;
// A path whose gain reaches this is left unfiltered.
constexpr float UNFILTERED = 0.999999f;
constexpr int SEND_LISTENER = 0;
constexpr int SEND_ZONE = 1;

// A reverb value with its range and its parameter in each kind of effect (0: the standard
// reverb has none).
struct ReverbParameter {
    float (SoundReverb::*get)() const;
    float min;
    float max;
    ALenum eax;
    ALenum standard;
};

const ReverbParameter REVERB_PARAMETERS[SoundReverb::NUM_PARAMETERS] = {
    {&SoundReverb::getGain, 0.0f, 1.0f, AL_EAXREVERB_GAIN, AL_REVERB_GAIN},
    {&SoundReverb::getGainLF, 0.0f, 1.0f, AL_EAXREVERB_GAINLF, 0},
    {&SoundReverb::getGainHF, 0.0f, 1.0f, AL_EAXREVERB_GAINHF, AL_REVERB_GAINHF},
    {&SoundReverb::getRoomRolloff, 0.0f, 10.0f, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR,
     AL_REVERB_ROOM_ROLLOFF_FACTOR},
    {&SoundReverb::getAirAbsorption, 0.892f, 1.0f, AL_EAXREVERB_AIR_ABSORPTION_GAINHF,
     AL_REVERB_AIR_ABSORPTION_GAINHF},
    {&SoundReverb::getDensity, 0.0f, 1.0f, AL_EAXREVERB_DENSITY, AL_REVERB_DENSITY},
    {&SoundReverb::getDiffusion, 0.0f, 1.0f, AL_EAXREVERB_DIFFUSION, AL_REVERB_DIFFUSION},
    {&SoundReverb::getEchoTime, 0.075f, 0.25f, AL_EAXREVERB_ECHO_TIME, 0},
    {&SoundReverb::getEchoDepth, 0.0f, 1.0f, AL_EAXREVERB_ECHO_DEPTH, 0},
    {&SoundReverb::getModulationTime, 0.04f, 4.0f, AL_EAXREVERB_MODULATION_TIME, 0},
    {&SoundReverb::getModulationDepth, 0.0f, 1.0f, AL_EAXREVERB_MODULATION_DEPTH, 0},
    {&SoundReverb::getDecayTime, 0.1f, 20.0f, AL_EAXREVERB_DECAY_TIME, AL_REVERB_DECAY_TIME},
    {&SoundReverb::getDecayLFRatio, 0.1f, 2.0f, AL_EAXREVERB_DECAY_LFRATIO, 0},
    {&SoundReverb::getDecayHFRatio, 0.1f, 2.0f, AL_EAXREVERB_DECAY_HFRATIO,
     AL_REVERB_DECAY_HFRATIO},
    {&SoundReverb::getReflectionGain, 0.0f, 3.16f, AL_EAXREVERB_REFLECTIONS_GAIN,
     AL_REVERB_REFLECTIONS_GAIN},
    {&SoundReverb::getReflectionDelay, 0.0f, 0.3f, AL_EAXREVERB_REFLECTIONS_DELAY,
     AL_REVERB_REFLECTIONS_DELAY},
    {&SoundReverb::getLateReverbGain, 0.0f, 10.0f, AL_EAXREVERB_LATE_REVERB_GAIN,
     AL_REVERB_LATE_REVERB_GAIN},
    {&SoundReverb::getLateReverbDelay, 0.0f, 0.1f, AL_EAXREVERB_LATE_REVERB_DELAY,
     AL_REVERB_LATE_REVERB_DELAY},
};

ALSoundRenderer::ReverbValues reverb_values(const SoundReverb &zone) {
    ALSoundRenderer::ReverbValues values{};
    float *value = values.data();
    for (const ReverbParameter &parameter : REVERB_PARAMETERS)
        *value++ = (zone.*parameter.get)();
    return values;
}

void clamp_reverb(ALSoundRenderer::ReverbValues &values) {
    for (int i = 0; i < SoundReverb::NUM_PARAMETERS; i++)
        values[i] = clampRange(values[i], REVERB_PARAMETERS[i].min, REVERB_PARAMETERS[i].max);
}

// The blend of the zones around the listener, innermost first: each further zone pulls the
// values toward its own by its fade where the inner ones leave room; the gain falls with the
// total weight.
ALSoundRenderer::ReverbValues blend_reverb(const Vector<SoundReverb *> &zones,
                                           const vec3 &position) {
    ALSoundRenderer::ReverbValues values = reverb_values(*zones[0]);
    float weight = zones[0]->getFade(position);
    for (int i = 1; i < zones.size(); i++) {
        float fade = zones[i]->getFade(position);
        float k = clampRange(1.0f - weight, 0.0f, 1.0f) * fade;
        weight = clampRange(weight + fade, 0.0f, 1.0f);
        if (k < AUDIBLE)
            continue;
        ALSoundRenderer::ReverbValues other = reverb_values(*zones[i]);
        for (int j = 0; j < SoundReverb::NUM_PARAMETERS; j++)
            values[j] += (other[j] - values[j]) * k;
    }
    clamp_reverb(values);
    values[SoundReverb::GAIN] *= weight;
    return values;
}

int is_playing(ALuint source) {
    ALint state = 0;
    al.alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// OpenAL counts a stream's offset from the head of its queue, finished buffers included: the
// head holds the sound the reader passed before the queued buffers.
float stream_time(const ALSampleStream &stream, float offset, int loop) {
    float time = stream.getTime() - stream.getQueuedTime() + offset;
    float length = stream.getLength();
    return loop && length > 0.0f ? wrapSampleTime(time, length) : time;
}

// The "occlusion" parameter of the surface hit, 1 when it has none.
float occlusion_target(ObjectBase *object, int surface) {
    Property *property = surface >= 0 ? object->getProperty(surface) : nullptr;
    if (property == nullptr)
        return 1.0f;
    int num = property->find_parameter_cached("occlusion", Property::SLOT_OCCLUSION);
    return num < 0 ? 1.0f : clampRange(property->getParameterFloat(num), 0.0f, 1.0f);
}

// The place of a zone in the list, -1 for none.
int zone_index(const Vector<SoundReverb *> &zones, SoundReverb *zone) {
    SoundReverb *const *found = zone ? zones.find(zone) : zones.end();
    return found != zones.end() ? int(found - zones.begin()) : -1;
}

void set_source_vector(ALuint source, ALenum param, const vec3 &v) {
    al.alSource3f(source, param, v.x, v.y, v.z);
}

} // namespace

ALSoundRenderer::ALSoundRenderer(ALSound *sound)
    : SoundVoiceRenderer(sound), al_sound(sound),
      skip_errors(soundFindInt("al_sound_skip_errors")) {
    if (!sound->hasFilter() || !sound->hasReverb())
        return;
    for (int i = 0; i < sound->getNumEffectSlots(); i++) {
        ALuint effect = sound->allocEffect();
        ALuint slot = sound->allocEffectSlot();
        // OpenAL counts name 0 as an effect (the null one): an empty pool gives it.
        if (effect && slot && efx.alIsEffect(effect) && efx.alIsAuxiliaryEffectSlot(slot)) {
            effects.append(effect);
            effect_slots.append(slot);
        }
    }
}

ALSoundRenderer::~ALSoundRenderer() = default;

const ALVoice *ALSoundRenderer::getVoice(AmbientSource *source) const {
    auto *node = ambient_voices.find(source);
    return node ? &node->data : nullptr;
}

const ALVoice *ALSoundRenderer::getVoice(SoundSource *source) const {
    auto *node = source_voices.find(source);
    return node ? &node->data : nullptr;
}

/******************************************************************************\
*
* The render
*
\******************************************************************************/

void ALSoundRenderer::renderWorld(int force) {
    if (!begin_render(force))
        return;
    place_listener();
    set_listener();
    render_sources();
    end_render();
}

// The sources are placed in listener space, so the listener itself stays at the origin.
void ALSoundRenderer::set_listener() {
    static const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    al.alListenerf(AL_GAIN, sound->getVolume());
    al.alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    al.alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    al.alListenerfv(AL_ORIENTATION, orientation);
    // OpenAL refuses a speed of sound of 0: a still medium carries no Doppler shift instead.
    if (sound->getVelocity() < AUDIBLE_GAIN) {
        al.alDopplerFactor(0.0f);
    } else {
        al.alDopplerFactor(sound->getDoppler());
        al.alSpeedOfSound(sound->getVelocity());
    }
}

void ALSoundRenderer::render_sources() {
    getAmbientSources(ambient_list);
    if (!sound->isEnabled())
        ambient_list.clear();
    render_voices(*this, ambient_voices, ambient_list);
    render_voices(*this, source_voices, listener_scene.getSources());
    if (has_reverb()) {
        render_occlusion(reverb_mask);
        render_reverb(reverb_mask);
        render_reverb_zones();
    }
    if (skip_errors == nullptr || *skip_errors == 0)
        ALExt::checkErrors();
}

/******************************************************************************\
*
* Voices
*
\******************************************************************************/

// A voice takes a pooled source; none is made while the pool is empty.
template <class Source>
int ALSoundRenderer::create_voice(Source *, ALVoice &voice) {
    voice.source = al_sound->allocSource();
    return voice.source != 0;
}

void ALSoundRenderer::removeAmbientSource(AmbientSource *source) {
    remove_voice(ambient_voices, source);
}

void ALSoundRenderer::removeSoundSource(SoundSource *source) {
    remove_voice(source_voices, source);
}

template <class Source>
void ALSoundRenderer::remove_voice(Map<Source *, ALVoice> &voices, Source *source) {
    auto *node = voices.find(source);
    if (node == nullptr)
        return;
    stop_source(source, node->data);
    al_sound->freeSource(node->data.source);
    voices.release(voices.remove(source));
}

// Each playing voice counts on its sample, so that the cache keeps the sample it reads.
template <class Source>
void ALSoundRenderer::play_source(Source *source, ALVoice &voice) {
    // OpenAL refuses an offset outside the sample (and NaN).
    float offset = samplePlayOffset(source->getTime(), source->getLength(), source->getLoop());
    if (SampleStatic *sample = source->getSampleStatic()) {
        al.alGetError();
        al.alSourcei(voice.source, AL_BUFFER,
                     ALint(static_cast<ALSampleStatic *>(sample)->getBuffer()));
        ALExt::checkErrors();
        al.alSourcei(voice.source, AL_LOOPING, source->getLoop() ? AL_TRUE : AL_FALSE);
        al.alSourcef(voice.source, AL_SEC_OFFSET, offset);
        sample->addVoice();
    } else if (SampleStream *sample = source->getSampleStream()) {
        auto *stream = static_cast<ALSampleStream *>(sample);
        al.alSourcei(voice.source, AL_LOOPING, AL_FALSE);
        stream->setTime(offset);
        stream->setLoop(source->getLoop());
        stream->setSource(voice.source);
        stream->play();
        addStream(stream);
    }
    al.alSourcePlay(voice.source);
}

template <class Source>
void ALSoundRenderer::stop_source(Source *source, ALVoice &voice) {
    al.alSourceStop(voice.source);
    if (SampleStatic *sample = source->getSampleStatic()) {
        al.alSourcei(voice.source, AL_BUFFER, 0);
        sample->removeVoice();
    } else if (SampleStream *sample = source->getSampleStream()) {
        static_cast<ALSampleStream *>(sample)->stop();
        removeStream(sample);
    }
    reset_voice(voice);
}

// A stream whose source ran dry while its file still holds sound is an underrun, not the end:
// its refill plays it on.
template <class Source>
void ALSoundRenderer::sync_source(Source *source, ALVoice &voice) {
    auto *stream = static_cast<ALSampleStream *>(source->getSampleStream());
    if (!is_playing(voice.source) && stream)
        stream->update();
    if (!is_playing(voice.source)) {
        if (source->getLoop()) {
            source->setTime(0.0f);
            stop_source(source, voice);
            play_source(source, voice);
        } else {
            source->stop();
        }
    }
    ALfloat offset = 0.0f;
    al.alGetSourcef(voice.source, AL_SEC_OFFSET, &offset);
    float time = 0.0f;
    if (source->getSampleStatic()) {
        al.alSourcei(voice.source, AL_LOOPING, source->getLoop() ? AL_TRUE : AL_FALSE);
        time = offset;
    } else if (stream) {
        stream->setLoop(source->getLoop());
        time = stream_time(*stream, offset, source->getLoop());
    } else {
        return;
    }
    source->setTime(time > 0.0f ? time : 0.0f);
}

// Ambient voices stay at the listener, without distance or reverb.
void ALSoundRenderer::update_source(AmbientSource *source, ALVoice &voice, float volume) {
    al.alSourcef(voice.source, AL_GAIN, source->getGain() * volume);
    al.alSourcef(voice.source, AL_PITCH, source->getPitch() * sound->getScale());
}

// The node's cone angles are half-angles from its axis, OpenAL's whole angles.
void ALSoundRenderer::update_source(SoundSource *source, ALVoice &voice, float volume) {
    ALuint id = voice.source;
    const mat4 &transform = source->getWorldTransform();
    vec3 position = transform.getColumn3(3);
    al.alSourcef(id, AL_GAIN, source->getGain() * volume);
    al.alSourcef(id, AL_PITCH, source->getPitch() * sound->getScale());
    set_source_vector(id, AL_POSITION, modelview * position);
    set_source_vector(id, AL_DIRECTION, rotation * transform.getColumn3(2));
    al.alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    set_source_vector(id, AL_VELOCITY,
                      rotation * (source->getWorldVelocity(position) - listener_velocity));
    al.alSourcef(id, AL_REFERENCE_DISTANCE, source->getMinDistance());
    al.alSourcef(id, AL_MAX_DISTANCE, source->getMaxDistance());
    al.alSourcef(id, AL_CONE_INNER_ANGLE, 2.0f * source->getConeInnerAngle());
    al.alSourcef(id, AL_CONE_OUTER_ANGLE, 2.0f * source->getConeOuterAngle());
    al.alSourcef(id, AL_CONE_OUTER_GAIN, source->getConeOuterGain());
    if (!has_reverb())
        return;
    al.alSourcef(id, AL_AIR_ABSORPTION_FACTOR, source->getAirAbsorption());
    al.alSourcef(id, AL_ROOM_ROLLOFF_FACTOR, source->getRoomRolloff());
    al.alSourcef(id, AL_CONE_OUTER_GAINHF, source->getConeOuterGainHF());
}

void ALSoundRenderer::reset_voice(ALVoice &voice) {
    ALuint id = voice.source;
    al.alSourcef(id, AL_GAIN, 0.0f);
    al.alSourcef(id, AL_PITCH, 1.0f);
    set_source_vector(id, AL_POSITION, vec3(0.0f));
    set_source_vector(id, AL_DIRECTION, vec3(0.0f));
    al.alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    set_source_vector(id, AL_VELOCITY, vec3(0.0f));
    al.alSourcef(id, AL_REFERENCE_DISTANCE, 1.0f);
    al.alSourcef(id, AL_MAX_DISTANCE, 1e9f);
    al.alSourcef(id, AL_CONE_INNER_ANGLE, 360.0f);
    al.alSourcef(id, AL_CONE_OUTER_ANGLE, 360.0f);
    al.alSourcef(id, AL_CONE_OUTER_GAIN, 0.0f);
    if (!has_reverb())
        return;
    al.alSourcef(id, AL_AIR_ABSORPTION_FACTOR, 0.0f);
    al.alSourcef(id, AL_ROOM_ROLLOFF_FACTOR, 0.0f);
    al.alSourcef(id, AL_CONE_OUTER_GAINHF, 1.0f);
    al.alSourcei(id, AL_DIRECT_FILTER, AL_FILTER_NULL);
    for (int i = 0; i < al_sound->getNumAuxiliarySends(); i++)
        al.alSource3i(id, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, i, AL_FILTER_NULL);
    release_filter(voice.direct_filter);
    release_filter(voice.send_filters[SEND_LISTENER]);
    release_filter(voice.send_filters[SEND_ZONE]);
}

/******************************************************************************\
*
* Occlusion and reverb
*
\******************************************************************************/

SoundReverb *ALSoundRenderer::listener_zone() const {
    return listener_scene.getNumReverbs() ? listener_scene.getReverb(0) : nullptr;
}

void ALSoundRenderer::render_occlusion(int reverb_mask) {
    int zones = *sound_reverb.get() == 2 && al_sound->getNumAuxiliarySends() > 1;
    if (zones)
        find_zones_near_voices();
    SoundReverb *around_listener = listener_zone();
    for (auto it = source_voices.begin(); it != source_voices.end(); ++it) {
        SoundSource *source = it->key;
        ALVoice &voice = it->data;
        vec3 position = source->getWorldTransform().getColumn3(3);
        voice.reverb_zone = nullptr;
        voice.direct_gain = voice.send_gains[SEND_LISTENER] = voice.send_gains[SEND_ZONE] = 1.0f;
        if (zones && source->getReverbMask() && is_near_zone(position)) {
            zone_scene.update(position, 0, source->getReverbMask() & reverb_mask);
            if (zone_scene.getNumReverbs())
                voice.reverb_zone = zone_scene.getReverb(0);
        }
        if (*sound_occlusion.get() && source->getOcclusion()) {
            voice.occlusion = next_occlusion(voice.occlusion, position);
            voice.direct_gain = 1.0f - voice.occlusion;
            if (voice.reverb_zone != around_listener)
                voice.send_gains[SEND_LISTENER] = voice.send_gains[SEND_ZONE] = voice.direct_gain;
        }
        if (voice.direct_gain < UNFILTERED) {
            if (lowpass(voice.direct_filter, voice.direct_gain))
                al.alSourcei(voice.source, AL_DIRECT_FILTER, ALint(voice.direct_filter));
        } else if (voice.direct_filter) {
            al.alSourcei(voice.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            release_filter(voice.direct_filter);
        }
    }
}

// One query for the zones whose bounds meet the box of every voice: a source outside all of
// them has no zone around it, and the scene is not asked.
void ALSoundRenderer::find_zones_near_voices() {
    BoundBox voices;
    for (auto it = source_voices.begin(); it != source_voices.end(); ++it)
        voices.expand(it->key->getWorldTransform().getColumn3(3));
    near_zones.clear();
    if (voices.isValid())
        WorldQueries(WorldSpatial::get())
            .getIntersectionNodes(voices, Node::SOUND_REVERB, near_zones);
}

int ALSoundRenderer::is_near_zone(const vec3 &position) const {
    for (const Node *zone : near_zones) {
        if (zone->getWorldBoundBox().inside(position))
            return 1;
    }
    return 0;
}

// Occlusion moves by the frame's step toward the occluding surface's value, or back to 0 when
// the way is clear.
float ALSoundRenderer::next_occlusion(float occlusion, const vec3 &position) const {
    float step = engine_globals.ifps / sound->getAdaptation();
    int surface = -1;
    ObjectBase *hit = WorldQueries(WorldSpatial::get())
                          .getIntersection(listener_position, position, -1, nullptr, &surface);
    if (hit == nullptr)
        return clampRange(occlusion - step, 0.0f, 1.0f);
    return clampRange(occlusion + step, 0.0f, occlusion_target(hit, surface));
}

void ALSoundRenderer::render_reverb(int reverb_mask) {
    if (*sound_reverb.get() == 0 || listener_scene.getNumReverbs() == 0) {
        efx.alAuxiliaryEffectSloti(effect_slots[0], AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        for (auto it = source_voices.begin(); it != source_voices.end(); ++it)
            detach_send(it->data, SEND_LISTENER);
        return;
    }
    program_effect(0, blend_reverb(listener_scene.getReverbs(), listener_position));
    for (auto it = source_voices.begin(); it != source_voices.end(); ++it) {
        if (it->key->getReverbMask() & reverb_mask)
            attach_send(it->data, SEND_LISTENER, effect_slots[0]);
        else
            detach_send(it->data, SEND_LISTENER);
    }
}

void ALSoundRenderer::render_reverb_zones() {
    int sends = al_sound->getNumAuxiliarySends();
    if (*sound_reverb.get() != 2 || sends <= 1) {
        for (int i = 1; i < effect_slots.size(); i++)
            efx.alAuxiliaryEffectSloti(effect_slots[i], AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        for (auto it = source_voices.begin(); it != source_voices.end(); ++it) {
            if (sends > 1)
                detach_send(it->data, SEND_ZONE);
            release_filter(it->data.send_filters[SEND_ZONE]);
        }
        return;
    }
    VectorStack<SoundReverb *, 16> chosen;
    choose_zones(chosen);
    for (int j = 0; j < chosen.size(); j++) {
        ReverbValues values = reverb_values(*chosen[j]);
        clamp_reverb(values);
        program_effect(j + 1, values);
    }
    for (int i = chosen.size() + 1; i < effect_slots.size(); i++) {
        efx.alAuxiliaryEffectSloti(effect_slots[i], AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        efx.alAuxiliaryEffectSlotf(effect_slots[i], AL_EFFECTSLOT_GAIN, 0.0f);
    }
    for (auto it = source_voices.begin(); it != source_voices.end(); ++it) {
        ALVoice &voice = it->data;
        int j = it->key->getReverbMask() ? zone_index(chosen, voice.reverb_zone) : -1;
        if (j >= 0)
            attach_send(voice, SEND_ZONE, effect_slots[j + 1]);
        else
            detach_send(voice, SEND_ZONE);
    }
}

// The zones other than the listener's that hold the most voices, as many as there are slots
// besides the listener's; on equal counts the zone first in pointer order.
void ALSoundRenderer::choose_zones(Vector<SoundReverb *> &chosen) const {
    Map<SoundReverb *, int> counts;
    SoundReverb *around_listener = listener_zone();
    for (auto it = source_voices.begin(); it != source_voices.end(); ++it) {
        SoundReverb *zone = it->data.reverb_zone;
        if (zone && zone != around_listener)
            counts.append(zone)->data++;
    }
    while (chosen.size() < effect_slots.size() - 1 && counts.size() > 0) {
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            if (it->data > best->data)
                best = it;
        }
        SoundReverb *zone = best->key;
        chosen.append(zone);
        counts.release(counts.remove(zone));
    }
}

void ALSoundRenderer::program_effect(int num, const ReverbValues &values) {
    ALuint effect = effects[num];
    int eax = al_sound->hasEAXReverb();
    efx.alEffecti(effect, AL_EFFECT_TYPE, eax ? AL_EFFECT_EAXREVERB : AL_EFFECT_REVERB);
    for (int i = 0; i < SoundReverb::NUM_PARAMETERS; i++) {
        ALenum param = eax ? REVERB_PARAMETERS[i].eax : REVERB_PARAMETERS[i].standard;
        if (param != 0)
            efx.alEffectf(effect, param, values[i]);
    }
    efx.alAuxiliaryEffectSloti(effect_slots[num], AL_EFFECTSLOT_EFFECT, ALint(effect));
    efx.alAuxiliaryEffectSlotf(effect_slots[num], AL_EFFECTSLOT_GAIN, 1.0f);
}

int ALSoundRenderer::lowpass(unsigned int &filter, float gain) {
    if (filter == 0)
        filter = al_sound->allocFilter();
    if (filter == 0)
        return 0;
    efx.alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    efx.alFilterf(filter, AL_LOWPASS_GAIN, gain);
    efx.alFilterf(filter, AL_LOWPASS_GAINHF, gain);
    return 1;
}

void ALSoundRenderer::release_filter(unsigned int &filter) {
    al_sound->freeFilter(filter);
    filter = 0;
}

// A send whose gain fell below full goes through its low-pass filter; without a filter left it
// stays unfiltered.
void ALSoundRenderer::attach_send(ALVoice &voice, int send, unsigned int slot) {
    unsigned int &filter = voice.send_filters[send];
    if (voice.send_gains[send] < UNFILTERED && lowpass(filter, voice.send_gains[send])) {
        al.alSource3i(voice.source, AL_AUXILIARY_SEND_FILTER, ALint(slot), send, ALint(filter));
        return;
    }
    al.alSource3i(voice.source, AL_AUXILIARY_SEND_FILTER, ALint(slot), send, AL_FILTER_NULL);
    release_filter(filter);
}

void ALSoundRenderer::detach_send(ALVoice &voice, int send) {
    al.alSource3i(voice.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, send, AL_FILTER_NULL);
    release_filter(voice.send_filters[send]);
}
