/* SoundVoiceRenderer: what the renderers of the audio back ends share. Once per render (at most
 * 30 times a second unless forced) a back end's renderer places the listener at the editor's
 * player, else the game's, and walks the sources it may play: every audible one gets or keeps a
 * voice of the back end, every other voice goes.
 *
 * The gate: begin_render adds the frame time to what was left and renders once that reaches
 * 1/30 s, keeping the remainder; a forced render always renders. end_render smooths the time
 * spent: a tenth of this render's and nine tenths of the past.
 *
 * The listener: with sound enabled and a player, its groups (source and reverb masks), its
 * view (modelview and its rotation), position and velocity, and the sound scene of what it
 * hears; otherwise at the origin, hearing nothing. The back end places the sources in the
 * listener's view space, so the listener itself stays at the origin.
 *
 * The walk (render_voices): a source is audible when it shares a group with the listener,
 * plays, and its gain and its groups' volume are at least 1e-6. A source of the list that is
 * audible and has a sample of some length keeps its voice (synced, and updated while it still
 * plays) or gets one (made, played, synced and updated); a voice whose source is not audible or
 * not in the list of this render goes. The back end's renderer provides, for each kind of
 * source, create_voice (Source *, Voice &) -> int, play_source, sync_source (Source *, Voice &),
 * update_source (Source *, Voice &, float volume) and remove_voice (Map &, Source *); its Voice
 * has an unsigned "render" field for the walk's use. It makes this class a friend.
 *
 * Rules of use: main thread, under the sound lock, like every renderer.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "sound/SoundRenderer.h"
#include "sound/SoundScene.h"

class SoundVoiceRenderer : public SoundRenderer {
public:
    float getRenderTime() override { return render_time; }

protected:
    static constexpr float AUDIBLE_GAIN = 1e-6f;

    explicit SoundVoiceRenderer(Sound *sound);

    int begin_render(int force);
    void end_render();
    void place_listener();

    template <class Source>
    int is_audible(Source *source, float &volume) const {
        if ((source_mask & source->getSourceMask()) == 0 || !source->isPlaying() ||
            source->getGain() < AUDIBLE_GAIN)
            return 0;
        volume = getSourceVolume(source->getSourceMask());
        return volume >= AUDIBLE_GAIN;
    }

    template <class Renderer, class Source, class Voice>
    static void render_voices(Renderer &renderer, Map<Source *, Voice> &voices,
                              const Vector<Source *> &sources) {
        for (Source *source : sources) {
            float volume = 0.0f;
            auto *node = voices.find(source);
            if (node)
                node->data.render = renderer.render_count;
            if (!renderer.is_audible(source, volume) || source->getLength() < AUDIBLE_GAIN)
                continue;
            if (node) {
                renderer.sync_source(source, node->data);
                if (source->isPlaying())
                    renderer.update_source(source, node->data, volume);
                continue;
            }
            Voice voice;
            if (!renderer.create_voice(source, voice))
                continue;
            voice.render = renderer.render_count;
            renderer.play_source(source, voice);
            renderer.sync_source(source, voice);
            renderer.update_source(source, voice, volume);
            voices.append(source)->data = voice;
        }
        VectorStack<Source *, 128> dropped;
        for (auto it = voices.begin(); it != voices.end(); ++it) {
            float volume = 0.0f;
            if (it->data.render != renderer.render_count || !renderer.is_audible(it->key, volume))
                dropped.append(it->key);
        }
        for (Source *source : dropped)
            renderer.remove_voice(voices, source);
    }

    float accumulated_time = 0.0f;
    float render_time = 0.0f;
    long long render_begin = 0;
    unsigned int render_count = 0;
    int source_mask = 0;
    int reverb_mask = 0;
    mat4 modelview;
    mat3 rotation;
    vec3 listener_position;
    vec3 listener_velocity;
    SoundScene listener_scene;
};
