// SoundSource: construction and registration, the settings, the frame update, bounds, drawing
// and cloning. The node element and the saved state are in SoundSourceFile.cpp.

#include "sound/SoundSource.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "sound/Sound.h"

namespace {

FactoryCreator<Node, SoundSource> sound_source_creator(Node::SOUND_SOURCE);

} // namespace

SoundSource::SoundSource() : Node(SOUND_SOURCE) {
    setMaxDistance(1.0f);
    soundRegister(this);
}

SoundSource::SoundSource(const char *name, int stream) : SoundSource() {
    playback.bind(name, stream);
}

// The renderer lets go of its voice before the handles release the samples.
SoundSource::~SoundSource() {
    soundUnregister(this);
}

void SoundSource::bind_sample(const char *name, int stream) {
    if (playback.isBound())
        soundForgetVoice(this);
    playback.bind(name, stream);
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void SoundSource::setRoomRolloff(float rolloff) {
    room_rolloff = clampRange(rolloff, 0.0f, 10.0f);
}

void SoundSource::setAirAbsorption(float absorption) {
    air_absorption = clampRange(absorption, 0.0f, 10.0f);
}

void SoundSource::setMinDistance(float distance) {
    min_distance = clampAtLeast(distance, 0.0f);
}

void SoundSource::setMaxDistance(float distance) {
    max_distance = clampAtLeast(distance, 0.0f);
    bound_box.set(vec3(-max_distance), vec3(max_distance));
    bound_sphere.set(vec3_zero, max_distance);
    update_spatial();
}

void SoundSource::setConeInnerAngle(float angle) {
    cone_inner_angle = clampRange(angle, 0.0f, 180.0f);
    if (cone_outer_angle < cone_inner_angle)
        cone_outer_angle = cone_inner_angle;
}

void SoundSource::setConeOuterAngle(float angle) {
    cone_outer_angle = clampRange(angle, 0.0f, 180.0f);
    if (cone_inner_angle > cone_outer_angle)
        cone_inner_angle = cone_outer_angle;
}

void SoundSource::setConeOuterGain(float gain) {
    cone_outer_gain = clampRange(gain, 0.0f, 1.0f);
}

void SoundSource::setConeOuterGainHF(float gain) {
    cone_outer_gain_hf = clampRange(gain, 0.0f, 1.0f);
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

// Sound sources advance whether the Sound is enabled or not; without a Sound the scale is 1.
void SoundSource::update(float ifps) {
    if (!need_update())
        return;
    const Sound *sound = engine_globals.sound;
    float scale = sound ? sound->getScale() : 1.0f;
    playback.advance(scale * (playback.getPitch() * ifps));
    Node::update(ifps);
}

void SoundSource::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4_one);
}

void SoundSource::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    const mat4 &transform = getWorldTransform();
    for (float radius : {min_distance, max_distance}) {
        visualizer->renderCone(radius, cone_inner_angle, transform, vec4_one);
        visualizer->renderCone(radius, cone_outer_angle, transform, vec4_one);
    }
}

SoundSource *SoundSource::clone() const {
    SoundSource *source = new SoundSource(getSampleName(), playback.isStream());
    source->source_mask = source_mask;
    source->reverb_mask = reverb_mask;
    source->setLoop(getLoop());
    source->occlusion = occlusion;
    source->setTime(getTime());
    source->setPitch(getPitch());
    source->setGain(getGain());
    source->setRoomRolloff(room_rolloff);
    source->setAirAbsorption(air_absorption);
    source->setMinDistance(min_distance);
    source->setMaxDistance(max_distance);
    source->setConeInnerAngle(cone_inner_angle);
    source->setConeOuterAngle(cone_outer_angle);
    source->setConeOuterGain(cone_outer_gain);
    source->setConeOuterGainHF(cone_outer_gain_hf);
    source->playback.setPlaying(isPlaying());
    copy(source);
    return source;
}
