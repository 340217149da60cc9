/*
 * Renders a single node into the sprite's texture, using the camera, masks and materials inherited
 * from the viewport sprite; a forgotten node is passed on as null.
 */
#include "gui/WidgetSpriteNode.h"

#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

WidgetSpriteNode::WidgetSpriteNode(Gui *gui, int width, int height)
    : WidgetSpriteViewport(gui, width, height) {}

void WidgetSpriteNode::update(float) {
    if (is_update_due(0))
        advance();
}

void WidgetSpriteNode::render_target() {
    engine_globals.render->renderNode(getProjection(), getModelview(), node.get(),
                                      getMaterials(), getViewportMask(), getReflectionMask(),
                                      getShadows());
}
