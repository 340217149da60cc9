/* ALSoundRenderer: the renderer of the OpenAL back end. At most 30 times a second (unless
 * forced) it places the listener at the editor's or the game's player, gives a pooled OpenAL
 * source (a voice) to every audible ambient source and to every audible sound source of the
 * listener's scene, keeps their parameters and play positions in step with the nodes, filters
 * occluded sources through low-pass filters, and drives up to 16 reverb effects: slot 0 carries
 * the blend of the zones around the listener, and with sound_reverb 2 the slots from 1 carry the
 * zones around other sources that hold the most voices.
 *
 * Voices: a source gets one on the first render in which it is audible (it shares a group with
 * the listener, plays, and its gain and group volume are at least 1e-6) and a pooled source is
 * free; a source that finds the pool empty stays silent until one is freed (no stealing). A voice
 * is dropped (stopped, unbound, reset, its source back in the pool) when its source stops being
 * audible, leaves the scene, or dies. While a voice plays, its node's time follows OpenAL's play
 * position; a finished voice of a looping source restarts from 0, of another stops its node. A
 * stream whose source ran dry before its file's end plays on. The effects and effect slots are
 * taken from ALSound's pools once, when the renderer is made, and kept.
 *
 * Rules of use: made by the ALSound constructor once its pools are filled, deleted by the Sound
 * after ALSound has deleted the pooled objects (so the destructor touches no OpenAL object).
 * Main thread, under the sound lock, like every renderer.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "math/Vec3.h"
#include "sound/SoundScene.h"
#include "sound/SoundVoiceRenderer.h"

#include <array>

class ALSound;
class Node;
class SoundReverb;

// One OpenAL source playing an engine source, its low-pass filters (0 when none) and the gains
// of its paths after occlusion. Send 0 reaches the listener's reverb, send 1 the reverb of the
// zone around the source (reverb_zone, not owned; null without one).
struct ALVoice {
    unsigned int source = 0;
    unsigned int direct_filter = 0;
    unsigned int send_filters[2] = {0, 0};
    // 0 (clear) to 1 (fully occluded), moving gradually.
    float occlusion = 0.0f;
    float direct_gain = 0.0f;
    float send_gains[2] = {0.0f, 0.0f};
    SoundReverb *reverb_zone = nullptr;
    // The render that last found the source in its list.
    unsigned int render = 0;
};

class ALSoundRenderer : public SoundVoiceRenderer {
public:
    explicit ALSoundRenderer(ALSound *sound);
    ~ALSoundRenderer() override;

    void renderWorld(int force) override;
    void removeAmbientSource(AmbientSource *source) override;
    void removeSoundSource(SoundSource *source) override;

    // The voice of a source, or null.
    const ALVoice *getVoice(AmbientSource *source) const;
    const ALVoice *getVoice(SoundSource *source) const;
    // The effects (and as many slots) taken for reverb; 0 without reverb.
    int getNumEffects() const { return effects.size(); }
    unsigned int getEffect(int num) const { return effects[num]; }
    unsigned int getEffectSlot(int num) const { return effect_slots[num]; }

    using ReverbValues = std::array<float, 18>;

private:
    friend class SoundVoiceRenderer;

    void set_listener();
    void render_sources();

    template <class Source>
    int create_voice(Source *source, ALVoice &voice);
    template <class Source>
    void remove_voice(Map<Source *, ALVoice> &voices, Source *source);
    template <class Source>
    void play_source(Source *source, ALVoice &voice);
    template <class Source>
    void stop_source(Source *source, ALVoice &voice);
    template <class Source>
    void sync_source(Source *source, ALVoice &voice);
    void update_source(AmbientSource *source, ALVoice &voice, float volume);
    void update_source(SoundSource *source, ALVoice &voice, float volume);
    void reset_voice(ALVoice &voice);

    void render_occlusion(int reverb_mask);
    void find_zones_near_voices();
    int is_near_zone(const vec3 &position) const;
    float next_occlusion(float occlusion, const vec3 &position) const;
    void render_reverb(int reverb_mask);
    void render_reverb_zones();
    void choose_zones(Vector<SoundReverb *> &chosen) const;
    void program_effect(int num, const ReverbValues &values);

    // Low-pass filters from the pool: 1 when the voice holds one set to the gain.
    int lowpass(unsigned int &filter, float gain);
    void release_filter(unsigned int &filter);
    void attach_send(ALVoice &voice, int send, unsigned int slot);
    void detach_send(ALVoice &voice, int send);
    SoundReverb *listener_zone() const;
    int has_reverb() const { return effect_slots.size() > 0; }

    ALSound *al_sound;
    SoundScene zone_scene;
    Vector<unsigned int> effects;
    Vector<unsigned int> effect_slots;
    Map<AmbientSource *, ALVoice> ambient_voices;
    Map<SoundSource *, ALVoice> source_voices;
    // The registry's ambient sources and the zones near the voices of this render, kept for
    // their room.
    Vector<AmbientSource *> ambient_list;
    Vector<Node *> near_zones;
    const int *skip_errors = nullptr;
};
