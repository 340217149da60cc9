/*
 * Turns game time into render passes: update asks whether this frame is due, advance adds up the
 * time and starts render_pass, which calls back into render_target for the world view.
 */
#include "gui/WidgetSpriteViewport.h"

#include "corelib/Clamp.h"
#include "gui/WidgetSpriteFrame.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

#include <cfloat>
#include <cmath>

namespace {

// Twice the longest period still fits in a float, so that clear's "render at once" holds.
constexpr float VIEWPORT_MAX_IFPS = FLT_MAX * 0.5f;

} // namespace

WidgetSpriteViewport::WidgetSpriteViewport(Gui *gui, int width, int height)
    : WidgetSpriteTarget(gui, width, height) {}

void WidgetSpriteViewport::setIFps(float value) {
    ifps = clampRange(value, MIN_IFPS, VIEWPORT_MAX_IFPS);
}

void WidgetSpriteViewport::update(float) {
    if (is_update_due(1))
        advance();
}

void WidgetSpriteViewport::advance() {
    if (!create_targets())
        return;
    accumulated += WidgetSpriteFrame::getGameIFps();
    // With a period of 0.5 and 1.3 accumulated, one pass runs and 0.3 stays: missed periods are
    // not made up.
    if (accumulated > ifps) {
        accumulated = std::fmod(accumulated, ifps);
        render_pass(nullptr);
    }
    show_texture();
}

void WidgetSpriteViewport::render_target() {
    engine_globals.render->renderView(getProjection(), getModelview(), materials.get(),
                                      viewport_mask, reflection_mask, shadows);
}

void WidgetSpriteViewport::clear() {
    WidgetSpriteTarget::clear();
    // Twice the period passes advance's strict comparison even when the game's frame time is 0.
    accumulated = 2.0f * ifps;
}
