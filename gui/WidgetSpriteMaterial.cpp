/*
 * Renders a material on a chosen built-in mesh into the sprite's texture, then draws that texture
 * like any sprite. Updating fills the texture when a pass is due; drawing only shows the result,
 * switching to the gamma program if linear colour is on.
 */
#include "gui/WidgetSpriteMaterial.h"

#include "corelib/ConsoleVariable.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/Render.h"

// The render core's switch of linear colour in the frame (its shaders' USE_SRGB).
extern ConsoleVariableBool render_use_srgb;

namespace {

// The fixed-function programs the sprite draws with.
constexpr int MATERIAL_FFP_PLAIN = 0;
constexpr int MATERIAL_FFP_GAMMA = 9;

} // namespace

WidgetSpriteMaterial::WidgetSpriteMaterial(Gui *gui, int width, int height)
    : WidgetSpriteTarget(gui, width, height) {}

void WidgetSpriteMaterial::update(float) {
    // Targets are requested only when a pass is due; if either test fails, the texture is not
    // redrawn.
    if (!is_update_due(0) || !create_targets())
        return;
    render_pass(nullptr);
    show_texture();
}

void WidgetSpriteMaterial::render_target() {
    Render *render = engine_globals.render;
    Mesh *mesh = nullptr;
    switch (primitive) {
    case WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX:
        mesh = render->getBoxMesh();
        break;
    case WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE:
        mesh = render->getSphereMesh();
        break;
    case WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON:
        mesh = render->getDodecahedronMesh();
        break;
    default:
        break;
    }
    // Without a mesh the material is withheld as well, so both arguments are null together.
    render->renderMaterial(getProjection(), getModelview(), mesh ? material.get() : nullptr, mesh);
}

void WidgetSpriteMaterial::render() {
    Ffp *ffp = Ffp::get();
    if (!*render_use_srgb.get() || ffp == nullptr) {
        WidgetSprite::render();
        return;
    }
    ffp->disable();
    ffp->enable(MATERIAL_FFP_GAMMA);
    WidgetSprite::render();
    // The plain program is put back, or widgets drawn afterwards would go through the gamma
    // program too.
    ffp->disable();
    ffp->enable(MATERIAL_FFP_PLAIN);
}
