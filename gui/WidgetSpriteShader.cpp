/*
 * Draws the sprite's layers through a material's post shader in place of the Gui's current drawing
 * path. The draw sets up the view, material and shader, installs the hook just for the base
 * sprite's drawing, then undoes this in reverse. While installed, the hook passes each GUI
 * transform to the shader.
 */
#include "gui/WidgetSpriteShader.h"

#include "corelib/Log.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"

namespace {

constexpr int SHADER_FFP_PLAIN = 0;

} // namespace

void WidgetSpriteShaderGuiMaterial::setTransform(const mat4 &transform) {
    Render *render = engine_globals.render;
    if (render == nullptr)
        return;
    RenderState *state = render->getState();
    const int location = state->findShaderParameter("s_projection");
    // A shader without this parameter is allowed; its other parameters are still flushed.
    if (location != -1)
        state->setShaderParameterFloat(location, transform.mat, 16);
    state->flushShader();
}

WidgetSpriteShader::WidgetSpriteShader(Gui *gui, const char *name)
    : WidgetSprite(gui, name), hook(std::make_unique<WidgetSpriteShaderGuiMaterial>()) {}

WidgetSpriteShader::~WidgetSpriteShader() = default;

void WidgetSpriteShader::render() {
    Render *render = engine_globals.render;
    Material *material = this->material.get();
    if (material == nullptr || render == nullptr) {
        WidgetSprite::render();
        return;
    }
    Shader *shader = material->getAmbientShader(Material::PASS_POST);
    if (shader == nullptr) {
        Log::error("WidgetSpriteShader::render(): can't find post shader in \"%s\" material\n",
                   material->getName());
        return;
    }
    Gui *gui = getGui();
    RenderRenderer *renderer = render->getRenderer();
    RenderState *state = render->getState();
    Ffp *ffp = Ffp::get();
    GuiMaterialBase *previous = gui->getMaterial();
    // No previous hook means the fixed-function layer was in charge, so it is switched off here
    // and brought back below.
    if (previous == nullptr) {
        if (ffp != nullptr)
            ffp->disable();
        state->restore();
    }
    renderer->pushView();
    // The transform given to the hook already includes the transform stack, so a modelview would
    // apply on top of it.
    renderer->setModelview(mat4_identity);
    renderer->setMaterial(Material::PASS_POST, material);
    renderer->setShader(Material::PASS_POST, shader);
    gui->setMaterial(hook.get());
    WidgetSprite::render();
    gui->setMaterial(previous);
    renderer->popView();
    if (previous == nullptr) {
        // Must follow the hook's removal, as the hook drops blending calls.
        Widget::setBlendFunc(GUI_BLEND_NONE, GUI_BLEND_NONE);
        state->restore();
        if (ffp != nullptr)
            ffp->enable(SHADER_FFP_PLAIN);
    }
}
