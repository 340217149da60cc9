// SoundReverb: construction, the settings, the fade, drawing and cloning. The node element and
// the saved state are in SoundReverbFile.cpp.

#include "sound/SoundReverb.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, SoundReverb> sound_reverb_creator(Node::SOUND_REVERB);

// A threshold component at or below this means no ramp on that axis.
constexpr float THRESHOLD_EPSILON = 1e-6f;

vec3 clamp_components(const vec3 &v) {
    return vec3(clampAtLeast(v.x, 0.0f), clampAtLeast(v.y, 0.0f), clampAtLeast(v.z, 0.0f));
}

} // namespace

// The ranges and defaults of the EAX reverb effect.
const SoundReverb::Parameter SoundReverb::PARAMETERS[NUM_PARAMETERS] = {
    {"gain", 0.32f, 0.0f, 1.0f},
    {"gain_lf", 1.0f, 0.0f, 1.0f},
    {"gain_hf", 0.89f, 0.0f, 1.0f},
    {"room_rolloff", 0.0f, 0.0f, 10.0f},
    {"air_absorption", 0.994f, 0.892f, 1.0f},
    {"density", 1.0f, 0.0f, 1.0f},
    {"diffusion", 1.0f, 0.0f, 1.0f},
    {"echo_time", 0.25f, 0.075f, 0.25f},
    {"echo_depth", 0.0f, 0.0f, 1.0f},
    {"modulation_time", 0.25f, 0.04f, 4.0f},
    {"modulation_depth", 0.0f, 0.0f, 1.0f},
    {"decay_time", 1.49f, 0.1f, 20.0f},
    {"decay_lf_ratio", 1.0f, 0.1f, 2.0f},
    {"decay_hf_ratio", 0.83f, 0.1f, 2.0f},
    {"reflection_gain", 0.05f, 0.0f, 3.16f},
    {"reflection_delay", 0.007f, 0.0f, 0.3f},
    {"late_reverb_gain", 1.26f, 0.0f, 10.0f},
    {"late_reverb_delay", 0.011f, 0.0f, 0.1f},
};

SoundReverb::SoundReverb() : SoundReverb(vec3(1.0f)) {}

SoundReverb::SoundReverb(const vec3 &size) : Node(SOUND_REVERB) {
    for (int i = 0; i < NUM_PARAMETERS; i++)
        parameters[i] = PARAMETERS[i].default_value;
    setSize(size);
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void SoundReverb::setSize(const vec3 &s) {
    size = clamp_components(s);
    bound_box.set(size * -0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
    update_spatial();
}

void SoundReverb::setThreshold(const vec3 &t) {
    threshold = clamp_components(t);
}

void SoundReverb::set_parameter(int num, float value) {
    parameters[num] = clampRange(value, PARAMETERS[num].min, PARAMETERS[num].max);
}

/******************************************************************************\
*
* Fade
*
\******************************************************************************/

float SoundReverb::local_fade(const vec3 &point) const {
    vec3 half = size * 0.5f;
    vec3 depth;
    for (int i = 0; i < 3; i++) {
        depth[i] = half[i] - std::fabs(point[i]);
        if (depth[i] < 0.0f)
            return 0.0f;
    }
    float fade = 1.0f;
    for (int i = 0; i < 3; i++) {
        if (threshold[i] > THRESHOLD_EPSILON)
            fade = std::min(fade, depth[i] / threshold[i]);
    }
    return fade;
}

float SoundReverb::getFade(const vec3 &point) const {
    return local_fade(getIWorldTransform() * point);
}

float SoundReverb::getFade(const BoundBox &box, const mat4 &transform) const {
    mat4 to_local;
    mul(to_local, getIWorldTransform(), transform);
    vec3 corners[8];
    box.getPoints(corners);
    float fade = 1.0f;
    for (const vec3 &corner : corners) {
        fade = std::min(fade, local_fade(to_local * corner));
        if (fade <= 0.0f)
            return 0.0f;
    }
    return fade;
}

/******************************************************************************\
*
* Drawing and cloning
*
\******************************************************************************/

void SoundReverb::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4_one);
}

void SoundReverb::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(size, getWorldTransform(), vec4(1.0f, 1.0f, 1.0f, 0.25f));
}

SoundReverb *SoundReverb::clone() const {
    SoundReverb *reverb = new SoundReverb(size);
    reverb->reverb_mask = reverb_mask;
    reverb->threshold = threshold;
    for (int i = 0; i < NUM_PARAMETERS; i++)
        reverb->set_parameter(i, parameters[i]);
    copy(reverb);
    return reverb;
}
