/* SoundSource: a world node (type 60) that plays a sample at its position.
 *
 * Around the sample and its play state (SoundPlayback) a source carries what the back ends need
 * to place it: group membership (source mask: bit g for group g), the reverb zones that apply
 * (reverb mask), occlusion testing, the distance range (min and max distance), an optional
 * sound cone, and the factors of OpenAL's EFX (room rolloff, air absorption, cone outer gain HF).
 * The max distance is also the node's bounds: a cube and a sphere of that radius, so the world's
 * spatial index finds the sources whose range holds a listener (SoundScene).
 *
 * The cone angles are half-angles from the source's axis in degrees, 180 meaning no cone; they
 * stay ordered: raising the inner angle raises the outer one with it, lowering the outer angle
 * lowers the inner one.
 *
 * Each engine frame the node's update advances a playing source by the frame time times its
 * pitch and the sound's scale; a looping one wraps at the end of the sample, another stops at
 * the end. Nothing is heard unless the back end's renderer selects the source (SoundScene).
 *
 * The node element holds "sample" and "stream" always, then each other key that differs from
 * its default; the saved state holds: sample name (string), stream (uint8), source mask, reverb
 * mask (int32), loop, occlusion (uint8), time, pitch, gain, room rolloff, air absorption, min
 * distance, max distance, cone inner angle, cone outer angle, cone outer gain, cone outer gain
 * HF (float32), playing (uint8); then the node's.
 *
 * Rules of use:
 * - Make and delete sources on the main thread while the Sound exists: they register with it,
 *   under the sound lock, for their whole life.
 * - Setters clamp (NaN takes the low end); a time that is not finite becomes 0. Files and
 *   states pass through the same setters.
 * - A sample bound again (loadWorld, restoreState) replaces the old one only after the renderer
 *   let go of its voice on it.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "sound/SoundPlayback.h"
#include "world/Node.h"

class SoundSource : public Node {
public:
    // The factory's: no sample until loadWorld or restoreState binds one.
    SoundSource();
    // Binds the sample at once: a stream of its own when stream is set, else the shared one.
    SoundSource(const char *name, int stream);
    ~SoundSource() override;

    const char *getSampleName() const { return playback.getSampleName(); }
    void setSourceMask(int mask) { source_mask = mask; }
    int getSourceMask() const { return source_mask; }
    void setReverbMask(int mask) { reverb_mask = mask; }
    int getReverbMask() const { return reverb_mask; }
    void setLoop(int enable) { playback.setLoop(enable); }
    int getLoop() const { return playback.getLoop(); }
    void setOcclusion(int enable) { occlusion = enable; }
    int getOcclusion() const { return occlusion; }

    void setTime(float time) { playback.setTime(time); }
    float getTime() const { return playback.getTime(); }
    void setPitch(float pitch) { playback.setPitch(pitch); }
    float getPitch() const { return playback.getPitch(); }
    void setGain(float gain) { playback.setGain(gain); }
    float getGain() const { return playback.getGain(); }
    void setRoomRolloff(float rolloff);
    float getRoomRolloff() const { return room_rolloff; }
    void setAirAbsorption(float absorption);
    float getAirAbsorption() const { return air_absorption; }
    void setMinDistance(float distance);
    float getMinDistance() const override { return min_distance; }
    // Also the bounds: [-distance, distance] on each axis, and the sphere of that radius.
    void setMaxDistance(float distance);
    float getMaxDistance() const override { return max_distance; }
    void setConeInnerAngle(float angle);
    float getConeInnerAngle() const { return cone_inner_angle; }
    void setConeOuterAngle(float angle);
    float getConeOuterAngle() const { return cone_outer_angle; }
    void setConeOuterGain(float gain);
    float getConeOuterGain() const { return cone_outer_gain; }
    void setConeOuterGainHF(float gain);
    float getConeOuterGainHF() const { return cone_outer_gain_hf; }

    void play() { playback.play(); }
    void stop() { playback.stop(); }
    int isPlaying() const { return playback.isPlaying(); }
    int isStopped() const { return !playback.isPlaying(); }
    float getLength() const { return playback.getLength(); }

    // The sample of the source's kind, or null.
    SampleStatic *getSampleStatic() const { return playback.getSampleStatic(); }
    SampleStream *getSampleStream() const { return playback.getSampleStream(); }

    void update(float ifps) override;
    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    void renderHandler() override;
    void renderVisualizer() override;
    SoundSource *clone() const override;

    // Without a "sample" child the load fails (logged) and the source keeps its sample.
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    // A restore reads the whole record before it changes anything.
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    struct Record;
    // Binds a sample, the renderer first letting go of a voice on the one it replaces.
    void bind_sample(const char *name, int stream);
    void apply_record(const Record &record);

    SoundPlayback playback;
    int source_mask = 1;
    int reverb_mask = 1;
    int occlusion = 1;
    float room_rolloff = 0.0f;
    float air_absorption = 0.0f;
    float min_distance = 0.0f;
    float max_distance = 1.0f;
    float cone_inner_angle = 180.0f;
    float cone_outer_angle = 180.0f;
    float cone_outer_gain = 0.0f;
    float cone_outer_gain_hf = 1.0f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
