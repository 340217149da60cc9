/* SoundReverb: a world node (type 61), an oriented box zone that carries the parameters of an
 * environmental reverb (those of the EAX reverb effect of OpenAL's EFX, which the OpenAL back
 * end feeds with them).
 *
 * The box spans -size/2 .. size/2 about the node's origin in its own frame, and is the node's
 * bounds. A zone applies to a point inside it with a weight, its fade: 0 outside the box, rising
 * to 1 at threshold distance inside each face (an axis with a threshold of 1e-6 or less has no
 * ramp). The fade of a box is that of its worst corner, so it is positive only for a box that
 * lies wholly inside the zone: the scene orders nested zones innermost first by it.
 *
 * The node element holds each setting that differs from its default (the size and threshold
 * when a component differs by 1e-6 or more); the saved state holds the reverb mask (int32), the
 * size and the threshold (3 float32 each) and the eighteen parameters (float32, in the order of
 * the setters below); then the node's.
 *
 * Rules of use:
 * - Main thread only, like every node.
 * - Setters clamp to the EAX ranges (NaN takes the low end). The size is at least 0 on each
 *   axis and sets the bounds; setThreshold clamps to 0 and above, while a threshold read from
 *   an element or a state is kept as read (a value not above 1e-6 means no ramp).
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "world/Node.h"

class SoundReverb : public Node {
public:
    // The eighteen parameters, in the order of elements and states.
    enum {
        GAIN,
        GAIN_LF,
        GAIN_HF,
        ROOM_ROLLOFF,
        AIR_ABSORPTION,
        DENSITY,
        DIFFUSION,
        ECHO_TIME,
        ECHO_DEPTH,
        MODULATION_TIME,
        MODULATION_DEPTH,
        DECAY_TIME,
        DECAY_LF_RATIO,
        DECAY_HF_RATIO,
        REFLECTION_GAIN,
        REFLECTION_DELAY,
        LATE_REVERB_GAIN,
        LATE_REVERB_DELAY,
        NUM_PARAMETERS,
    };

    // The factory's: size (1, 1, 1).
    SoundReverb();
    explicit SoundReverb(const vec3 &size);

    void setReverbMask(int mask) { reverb_mask = mask; }
    int getReverbMask() const { return reverb_mask; }
    // Also the bounds.
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }
    void setThreshold(const vec3 &threshold);
    const vec3 &getThreshold() const { return threshold; }

    void setGain(float value) { set_parameter(GAIN, value); }
    float getGain() const { return parameters[GAIN]; }
    void setGainLF(float value) { set_parameter(GAIN_LF, value); }
    float getGainLF() const { return parameters[GAIN_LF]; }
    void setGainHF(float value) { set_parameter(GAIN_HF, value); }
    float getGainHF() const { return parameters[GAIN_HF]; }
    void setRoomRolloff(float value) { set_parameter(ROOM_ROLLOFF, value); }
    float getRoomRolloff() const { return parameters[ROOM_ROLLOFF]; }
    void setAirAbsorption(float value) { set_parameter(AIR_ABSORPTION, value); }
    float getAirAbsorption() const { return parameters[AIR_ABSORPTION]; }
    void setDensity(float value) { set_parameter(DENSITY, value); }
    float getDensity() const { return parameters[DENSITY]; }
    void setDiffusion(float value) { set_parameter(DIFFUSION, value); }
    float getDiffusion() const { return parameters[DIFFUSION]; }
    void setEchoTime(float value) { set_parameter(ECHO_TIME, value); }
    float getEchoTime() const { return parameters[ECHO_TIME]; }
    void setEchoDepth(float value) { set_parameter(ECHO_DEPTH, value); }
    float getEchoDepth() const { return parameters[ECHO_DEPTH]; }
    void setModulationTime(float value) { set_parameter(MODULATION_TIME, value); }
    float getModulationTime() const { return parameters[MODULATION_TIME]; }
    void setModulationDepth(float value) { set_parameter(MODULATION_DEPTH, value); }
    float getModulationDepth() const { return parameters[MODULATION_DEPTH]; }
    void setDecayTime(float value) { set_parameter(DECAY_TIME, value); }
    float getDecayTime() const { return parameters[DECAY_TIME]; }
    void setDecayLFRatio(float value) { set_parameter(DECAY_LF_RATIO, value); }
    float getDecayLFRatio() const { return parameters[DECAY_LF_RATIO]; }
    void setDecayHFRatio(float value) { set_parameter(DECAY_HF_RATIO, value); }
    float getDecayHFRatio() const { return parameters[DECAY_HF_RATIO]; }
    void setReflectionGain(float value) { set_parameter(REFLECTION_GAIN, value); }
    float getReflectionGain() const { return parameters[REFLECTION_GAIN]; }
    void setReflectionDelay(float value) { set_parameter(REFLECTION_DELAY, value); }
    float getReflectionDelay() const { return parameters[REFLECTION_DELAY]; }
    void setLateReverbGain(float value) { set_parameter(LATE_REVERB_GAIN, value); }
    float getLateReverbGain() const { return parameters[LATE_REVERB_GAIN]; }
    void setLateReverbDelay(float value) { set_parameter(LATE_REVERB_DELAY, value); }
    float getLateReverbDelay() const { return parameters[LATE_REVERB_DELAY]; }

    // The weight of the zone at a world point, in [0, 1].
    float getFade(const vec3 &point) const;
    // The weight of the box placed by transform: the least of its corners', 0 as soon as one
    // corner lies outside the zone.
    float getFade(const BoundBox &box, const mat4 &transform) const;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    void renderHandler() override;
    void renderVisualizer() override;
    SoundReverb *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    // A restore reads the whole record before it changes anything.
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // A parameter's name in elements, default and range.
    struct Parameter {
        const char *name;
        float default_value;
        float min;
        float max;
    };
    static const Parameter PARAMETERS[NUM_PARAMETERS];

private:
    struct Record;
    void set_parameter(int num, float value);
    // The fade of a point in the zone's own frame.
    float local_fade(const vec3 &point) const;
    void apply_record(const Record &record);

    int reverb_mask = 1;
    vec3 size = vec3(1.0f);
    vec3 threshold = vec3(0.0f);
    float parameters[NUM_PARAMETERS];
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
