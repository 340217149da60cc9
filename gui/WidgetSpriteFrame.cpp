/*
 * Limits sprites to one action per engine frame by comparing the frame counter with the number
 * each caller keeps.
 */
#include "gui/WidgetSpriteFrame.h"

#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderRenderer.h"

int WidgetSpriteFrame::isDue(int &last_frame, int outside_nested) {
    const int frame = engine_globals.frame;
    if (!RenderHost::get()->isSplashEnabled()) {
        // A refusal leaves last_frame alone, so a sprite turned away inside a nested render can
        // still act later in the same frame.
        if (frame == last_frame || (outside_nested && isNested()))
            return 0;
    }
    last_frame = frame;
    return 1;
}

int WidgetSpriteFrame::isNested() {
    const Render *render = engine_globals.render;
    if (render == nullptr)
        return 0;
    const RenderRenderer *renderer = render->getRenderer();
    return renderer->getViewFlag() || renderer->getNodeFlag() || renderer->getReflectionFlag() ||
           renderer->isAuxiliary();
}

float WidgetSpriteFrame::getGameIFps() {
    return RenderHost::get()->getGameIFps();
}
