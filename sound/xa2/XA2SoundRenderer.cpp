#include "sound/xa2/XA2SoundRenderer.h"

#include "corelib/Clamp.h"
#include "corelib/VectorStack.h"
#include "math/MathLib.h"
#include "sound/AmbientSource.h"
#include "sound/Sound.h"
#include "sound/SoundBackEnd.h"
#include "sound/SoundSource.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2SampleStatic.h"
#include "sound/xa2/XA2SampleStream.h"
#include "sound/xa2/XA2Sound.h"
#include "sound/xa2/XA2SoundVoiceCallback.h"

#include <algorithm>

namespace {

// F3DAudio's space is left-handed and looks down +z; the view space is right-handed and looks
// down -z, with x to the right and y up in both. Mirroring z maps one onto the other: without
// it a source ahead of the listener sounds from the speakers behind.
F3DAUDIO_VECTOR listener_space(const vec3 &v) {
    return {v.x, v.y, -v.z};
}

} // namespace

XA2SoundRenderer::XA2SoundRenderer(XA2Sound *sound) : SoundVoiceRenderer(sound) {}

XA2SoundRenderer::~XA2SoundRenderer() {
    while (source_voices.size() > 0)
        remove_voice(source_voices, source_voices.begin()->key);
    while (ambient_voices.size() > 0)
        remove_voice(ambient_voices, ambient_voices.begin()->key);
}

const XA2Voice *XA2SoundRenderer::getVoice(AmbientSource *source) const {
    auto *node = ambient_voices.find(source);
    return node ? &node->data : nullptr;
}

const XA2Voice *XA2SoundRenderer::getVoice(SoundSource *source) const {
    auto *node = source_voices.find(source);
    return node ? &node->data : nullptr;
}

/******************************************************************************\
*
* The render
*
\******************************************************************************/

void XA2SoundRenderer::renderWorld(int force) {
    if (!begin_render(force))
        return;
    place_listener();
    xa2.FAudioVoice_SetVolume(XA2Ext::getMasteringVoice(), sound->getVolume(), FAUDIO_COMMIT_NOW);
    render_sources();
    end_render();
}

void XA2SoundRenderer::render_sources() {
    render_ambient_sources();
    render_sound_sources();
}

void XA2SoundRenderer::render_ambient_sources() {
    getAmbientSources(ambient_list);
    if (!sound->isEnabled())
        ambient_list.clear();
    render_voices(*this, ambient_voices, ambient_list);
}

void XA2SoundRenderer::render_sound_sources() {
    render_voices(*this, source_voices, listener_scene.getSources());
}

/******************************************************************************\
*
* Voices
*
\******************************************************************************/

// The voice takes the format of the source's sample; a sample without a frame of sound, or a
// voice that FAudio refuses, gives none.
template <class Source>
int XA2SoundRenderer::create_voice(Source *source, XA2Voice &voice) {
    voice = XA2Voice();
    const FAudioWaveFormatEx *format = nullptr;
    if (auto *sample = static_cast<XA2SampleStatic *>(source->getSampleStatic())) {
        format = &sample->getFormat();
        voice.frames = sample->getFrames();
        if (voice.frames == 0)
            return 0;
    } else if (auto *stream = static_cast<XA2SampleStream *>(source->getSampleStream())) {
        format = &stream->getFormat();
    }
    if (format == nullptr || format->nChannels == 0)
        return 0;
    voice.channels = format->nChannels;
    voice.sample_rate = int(format->nSamplesPerSec);
    voice.callback = new XA2SoundVoiceCallback();
    FAudioSourceVoice *made = nullptr;
    if (xa2.FAudio_CreateSourceVoice(XA2Ext::getXAudio2(), &made, format, 0, FAUDIO_MAX_FREQ_RATIO,
                                     voice.callback, nullptr, nullptr) != 0) {
        delete voice.callback;
        voice = XA2Voice();
        return 0;
    }
    voice.voice = made;
    return 1;
}

void XA2SoundRenderer::removeAmbientSource(AmbientSource *source) {
    remove_voice(ambient_voices, source);
}

void XA2SoundRenderer::removeSoundSource(SoundSource *source) {
    remove_voice(source_voices, source);
}

template <class Source>
void XA2SoundRenderer::remove_voice(Map<Source *, XA2Voice> &voices, Source *source) {
    auto *node = voices.find(source);
    if (node == nullptr)
        return;
    stop_source(source, node->data);
    xa2.FAudioVoice_DestroyVoice(node->data.voice);
    delete node->data.callback;
    voices.release(voices.remove(source));
}

// Each playing voice counts on its sample, so that the cache keeps the data FAudio reads.
template <class Source>
void XA2SoundRenderer::play_source(Source *source, XA2Voice &voice) {
    float time = samplePlayOffset(source->getTime(), source->getLength(), source->getLoop());
    if (auto *sample = static_cast<XA2SampleStatic *>(source->getSampleStatic())) {
        voice.start_frame = XA2SampleStatic::getBeginFrame(
            time, sample->getLength(), source->getLoop(), voice.sample_rate, voice.frames);
        voice.frames = sample->queueBuffer(voice.voice, time, source->getLoop());
        sample->addVoice();
    } else if (auto *stream = static_cast<XA2SampleStream *>(source->getSampleStream())) {
        stream->setTime(time);
        stream->setLoop(source->getLoop());
        stream->setVoice(voice.voice);
        stream->play();
        addStream(stream);
        stream->addVoice();
    }
    xa2.FAudioSourceVoice_Start(voice.voice, 0, FAUDIO_COMMIT_NOW);
}

template <class Source>
void XA2SoundRenderer::stop_source(Source *source, XA2Voice &voice) {
    xa2.FAudioSourceVoice_Stop(voice.voice, 0, FAUDIO_COMMIT_NOW);
    if (SampleStatic *sample = source->getSampleStatic()) {
        sample->removeVoice();
    } else if (auto *stream = static_cast<XA2SampleStream *>(source->getSampleStream())) {
        stream->flush();
        removeStream(stream);
        stream->removeVoice();
    }
}

// Every buffer ends a stream, so the voice's count of samples played starts again with each
// buffer: a static sample's count runs from its play begin (through its loops), a stream's
// from the oldest buffer still queued. A stream whose voice ran dry while its file still holds
// sound is an underrun, not the end: its refill plays it on.
template <class Source>
void XA2SoundRenderer::sync_source(Source *source, XA2Voice &voice) {
    auto *stream = static_cast<XA2SampleStream *>(source->getSampleStream());
    FAudioVoiceState state;
    xa2.FAudioSourceVoice_GetState(voice.voice, &state, 0);
    if (state.BuffersQueued == 0 && stream) {
        stream->update();
        xa2.FAudioSourceVoice_GetState(voice.voice, &state, 0);
    }
    if (state.BuffersQueued == 0) {
        if (!source->getLoop()) {
            source->stop();
            source->setTime(source->getLength());
            return;
        }
        source->setTime(0.0f);
        stop_source(source, voice);
        play_source(source, voice);
        xa2.FAudioSourceVoice_GetState(voice.voice, &state, 0);
    }
    float time = 0.0f;
    if (source->getSampleStatic()) {
        long long frame = voice.start_frame + (long long)state.SamplesPlayed;
        frame = source->getLoop() ? frame % voice.frames : std::min<long long>(frame, voice.frames);
        time = float(frame) / float(voice.sample_rate);
    } else if (stream) {
        stream->setLoop(source->getLoop());
        time = stream->getTime() - stream->getQueuedTime(int(state.BuffersQueued)) +
               float(state.SamplesPlayed) / float(voice.sample_rate);
        float length = stream->getLength();
        if (source->getLoop() && length > 0.0f)
            time = wrapSampleTime(time, length);
    } else {
        return;
    }
    source->setTime(time > 0.0f ? time : 0.0f);
}

// Ambient voices stay at the listener, in FAudio's own channel mapping.
void XA2SoundRenderer::update_ambient_source(AmbientSource *source, XA2Voice &voice, float volume) {
    xa2.FAudioVoice_SetVolume(voice.voice, source->getGain() * volume, FAUDIO_COMMIT_NOW);
    xa2.FAudioSourceVoice_SetFrequencyRatio(voice.voice, source->getPitch() * sound->getScale(),
                                            FAUDIO_COMMIT_NOW);
}

// The node's cone angles are half-angles from its axis, F3DAudio's whole angles. F3DAudio takes
// the node's axes as unit vectors.
void XA2SoundRenderer::update_sound_source(SoundSource *source, XA2Voice &voice, float volume) {
    const mat4 &transform = source->getWorldTransform();
    vec3 position = transform.getColumn3(3);
    F3DAUDIO_LISTENER listener = {};
    listener.OrientFront = {0.0f, 0.0f, 1.0f};
    listener.OrientTop = {0.0f, 1.0f, 0.0f};
    float outer_gain = source->getConeOuterGain();
    F3DAUDIO_CONE cone = {2.0f * source->getConeInnerAngle() * MATH_DEG2RAD,
                          2.0f * source->getConeOuterAngle() * MATH_DEG2RAD,
                          1.0f,
                          outer_gain,
                          1.0f,
                          outer_gain,
                          1.0f,
                          outer_gain};
    // Full volume up to the minimum distance, then linear to nothing at the maximum distance
    // (a minimum beyond the maximum keeps full volume throughout).
    float max_distance = source->getMaxDistance();
    float near = clampRange(source->getMinDistance() / max_distance, 0.0f, 1.0f);
    F3DAUDIO_DISTANCE_CURVE_POINT points[3] = {{0.0f, 1.0f}, {near, 1.0f}, {1.0f, 0.0f}};
    F3DAUDIO_DISTANCE_CURVE curve = {points, 3};
    F3DAUDIO_EMITTER emitter = {};
    emitter.pCone = &cone;
    emitter.OrientFront = listener_space(normalize(rotation * transform.getColumn3(2)));
    emitter.OrientTop = listener_space(normalize(rotation * transform.getColumn3(1)));
    emitter.Position = listener_space(modelview * position);
    emitter.Velocity =
        listener_space(rotation * (source->getWorldVelocity(position) - listener_velocity));
    emitter.InnerRadius = 2.0f;
    emitter.InnerRadiusAngle = 1.5707964f;
    emitter.ChannelCount = 1;
    emitter.pVolumeCurve = &curve;
    emitter.CurveDistanceScaler = max_distance;
    float velocity = sound->getVelocity();
    emitter.DopplerScaler =
        velocity < AUDIBLE_GAIN ? 0.0f : sound->getDoppler() * XA2Ext::SPEED_OF_SOUND / velocity;
    // One point source toward every speaker, then the same gains for each channel of the
    // sample: F3DAudio gives a second channel of a one-channel emitter nothing.
    int speakers = int(XA2Ext::getMasteringVoiceDetails().InputChannels);
    float gains[FAUDIO_MAX_AUDIO_CHANNELS] = {};
    F3DAUDIO_DSP_SETTINGS settings = {};
    settings.pMatrixCoefficients = gains;
    settings.SrcChannelCount = 1;
    settings.DstChannelCount = uint32_t(speakers);
    xa2.F3DAudioCalculate(XA2Ext::getX3DAudio(), &listener, &emitter,
                          F3DAUDIO_CALCULATE_MATRIX | F3DAUDIO_CALCULATE_DOPPLER, &settings);
    VectorStack<float, 64> matrix(voice.channels * speakers);
    for (int speaker = 0; speaker < speakers; speaker++) {
        for (int channel = 0; channel < voice.channels; channel++)
            matrix[speaker * voice.channels + channel] = gains[speaker];
    }
    xa2.FAudioVoice_SetVolume(voice.voice, source->getGain() * volume, FAUDIO_COMMIT_NOW);
    xa2.FAudioSourceVoice_SetFrequencyRatio(
        voice.voice, source->getPitch() * settings.DopplerFactor * sound->getScale(),
        FAUDIO_COMMIT_NOW);
    xa2.FAudioVoice_SetOutputMatrix(voice.voice, XA2Ext::getMasteringVoice(),
                                    uint32_t(voice.channels), uint32_t(speakers), matrix.get(),
                                    FAUDIO_COMMIT_NOW);
}
