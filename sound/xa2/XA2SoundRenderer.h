/* XA2SoundRenderer: the renderer of the XAudio2 back end. At most 30 times a second (unless
 * forced) it places the listener at the editor's or the game's player, gives a source voice of
 * its own to every audible ambient source and to every audible sound source of the listener's
 * scene, positions the sound sources' voices with F3DAudio, and keeps the voices' play positions
 * and the nodes' times in step. There is no occlusion and no reverb: sound_reverb,
 * sound_occlusion and the reverb zones change nothing here.
 *
 * Voices: a source gets one on the first render in which it is audible (it shares a group with
 * the listener, plays, and its gain, group volume and length are at least 1e-6); a sample of
 * less than one frame gets none, and a voice that cannot be made is tried again next render. A
 * voice is stopped and destroyed when its source stops being audible, leaves the scene, or dies.
 * While a voice plays, its node's time follows the voice's count of samples played; a finished
 * voice of a looping source restarts from 0, of another stops its node at the end of its sample.
 * A stream whose voice ran dry before its file's end plays on.
 *
 * Positioning: the listener stands at the origin of the player's view space, which F3DAudio sees
 * with z mirrored (its space is left-handed and looks down +z, the view space looks down -z), so
 * that left, right, ahead and behind reach the speakers where they are. The volume is 1 up to
 * the source's minimum distance and falls linearly to 0 at its maximum distance; the cone's
 * whole angles are twice the node's half-angles; Doppler follows the engine's speed of sound (a
 * still medium, below 1e-6, shifts nothing). Every channel of a source's sample takes the gains
 * F3DAudio computes for one point source, toward every speaker. Ambient voices keep FAudio's
 * own channel mapping, without distance.
 *
 * Rules of use: made by the XAudio2 sound's constructor, deleted by the Sound before the
 * manager releases the engine; its destructor destroys every voice. Main thread, under the
 * sound lock, like every renderer.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "sound/SoundVoiceRenderer.h"

struct FAudioVoice;
class XA2Sound;
class XA2SoundVoiceCallback;

// One source voice playing an engine source, with its callback object (owned) and what the
// renderer needs of the sample it plays.
struct XA2Voice {
    FAudioVoice *voice = nullptr;
    XA2SoundVoiceCallback *callback = nullptr;
    // The frame of a static sample at which it was last submitted.
    long long start_frame = 0;
    int channels = 0;
    // Frames of a static sample.
    int frames = 0;
    int sample_rate = 0;
    // The render that last found the source in its list.
    unsigned int render = 0;
};

class XA2SoundRenderer : public SoundVoiceRenderer {
public:
    explicit XA2SoundRenderer(XA2Sound *sound);
    ~XA2SoundRenderer() override;

    void renderWorld(int force) override;
    void removeAmbientSource(AmbientSource *source) override;
    void removeSoundSource(SoundSource *source) override;

    // The voice of a source, or null.
    const XA2Voice *getVoice(AmbientSource *source) const;
    const XA2Voice *getVoice(SoundSource *source) const;

private:
    friend class SoundVoiceRenderer;

    // The listener's source mask, placed by the render, chooses the sources; the reverb mask
    // has no use in this back end.
    void render_sources();
    void render_ambient_sources();
    void render_sound_sources();

    template <class Source>
    int create_voice(Source *source, XA2Voice &voice);
    template <class Source>
    void remove_voice(Map<Source *, XA2Voice> &voices, Source *source);
    template <class Source>
    void play_source(Source *source, XA2Voice &voice);
    template <class Source>
    void stop_source(Source *source, XA2Voice &voice);
    template <class Source>
    void sync_source(Source *source, XA2Voice &voice);
    void update_ambient_source(AmbientSource *source, XA2Voice &voice, float volume);
    void update_sound_source(SoundSource *source, XA2Voice &voice, float volume);
    void update_source(AmbientSource *source, XA2Voice &voice, float volume) {
        update_ambient_source(source, voice, volume);
    }
    void update_source(SoundSource *source, XA2Voice &voice, float volume) {
        update_sound_source(source, voice, volume);
    }

    Map<AmbientSource *, XA2Voice> ambient_voices;
    Map<SoundSource *, XA2Voice> source_voices;
    // The registry's ambient sources of this render, kept for its room.
    Vector<AmbientSource *> ambient_list;
};
