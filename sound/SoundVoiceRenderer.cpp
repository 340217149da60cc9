/*
 * Decides when a render is due, times it and sets the listener for the walk over the sources.
 * begin_render and end_render bracket a render and share render_begin; the new render_count lets
 * the walk tell voices it has not met this time. place_listener has to run before the walk, whose
 * audibility test reads source_mask.
 */
#include "sound/SoundVoiceRenderer.h"

#include "corelib/Timer.h"
#include "platform/EngineGlobals.h"
#include "players/Player.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"

#include <cmath>

namespace {

constexpr float SOUND_RENDER_PERIOD = 1.0f / 30.0f;

} // namespace

SoundVoiceRenderer::SoundVoiceRenderer(Sound *sound) : SoundRenderer(sound) {
    modelview.setIdentity();
    rotation.setIdentity();
}

int SoundVoiceRenderer::begin_render(int force) {
    if (!force) {
        accumulated_time += engine_globals.ftime;
        if (accumulated_time < SOUND_RENDER_PERIOD)
            return 0;
        // Whole missed periods are dropped: 0.08 s leaves about 0.013 s and gives one render, not
        // two.
        accumulated_time = std::fmod(accumulated_time, SOUND_RENDER_PERIOD);
    }
    render_begin = Timer::getTime();
    render_count++;
    return 1;
}

void SoundVoiceRenderer::end_render() {
    float elapsed = float(Timer::getTime() - render_begin) * 1e-6f;
    render_time = elapsed * 0.1f + render_time * 0.9f;
}

void SoundVoiceRenderer::place_listener() {
    Player *player = SoundHost::get()->getEditorPlayer();
    if (player == nullptr)
        player = SoundHost::get()->getGamePlayer();
    if (sound->isEnabled() && player) {
        source_mask = player->getSourceMask();
        reverb_mask = player->getReverbMask();
        modelview = player->getModelview();
        rotation = mat3(modelview);
        listener_position = player->getIModelview().getColumn3(3);
        listener_velocity = player->getVelocity();
        listener_scene.update(listener_position, source_mask, reverb_mask);
    } else {
        // A zero mask shares no group with any source, so the walk finds nothing audible and drops
        // the voices.
        source_mask = 0;
        reverb_mask = 0;
        modelview.setIdentity();
        rotation.setIdentity();
        listener_position = vec3(0.0f);
        listener_velocity = vec3(0.0f);
        listener_scene.clear();
    }
}
