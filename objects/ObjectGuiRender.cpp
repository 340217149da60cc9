// The GUI object's draw: the black background, then the GUI through its material, with the
// window's mouse taken in the ambient pass.

#include "objects/ObjectGui.h"
#include "objects/RenderSurface.h"

#include "gui/Gui.h"
#include "math/Transform.h"
#include "objects/ObjectGuiInput.h"
#include "objects/ObjectGuiMaterial.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Shader.h"
#include "render/resources/Texture.h"
#include "world/NodeWorld.h"

namespace {

constexpr int GUI_FRAGMENT = 4;
constexpr int GUI_TEXTURE_UNIT = 4;

// The state the draw changes, as it was.
struct GuiSavedState {
    int mask;
    int depth_func;
    int cull_face;
    float bias;
    float slope;
};

// Only sets the parameter; the caller has to flush the shader before drawing.
void gui_set_transform(RenderState *state, const mat4 &m) {
    // The background's quad is drawn in the GUI's winding: the third column flips.
    vec4 rows[3];
    for (int r = 0; r < 3; r++)
        rows[r] = vec4(m.element(r, 0), m.element(r, 1), -m.element(r, 2), m.element(r, 3));
    if (Shader *shader = state->getShader())
        shader->setParameterFloatArray("s_gui_transform", &rows[0].x, 4, 3);
}

} // namespace

// Draws the background quad in every pass that comes here, and the GUI in the wireframe, deferred
// and ambient passes only. What it changes for that is put back at the end, except the texture
// unit, which is left empty.
RenderSurface *ObjectGui::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    if (render == nullptr || gui.get() == nullptr)
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    RenderState *state = render->getState();
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    // Read after setShaderSurface(), so what is restored is the state that call left, not the
    // state before it.
    GuiSavedState saved = {state->getBufferMask(0), state->getDepthFunc(), state->getCullFace(),
                           state->getPolygonOffsetBias(), state->getPolygonOffsetSlope()};
    // Both faces are drawn, so the GUI can be seen from behind too.
    state->setCullFace(RenderState::CULL_NONE);
    if (!depth_test)
        state->setDepthFunc(RenderState::DEPTH_NONE);
    const mat4 &imodelview = renderer->getIModelview();
    if (background) {
        gui_set_transform(state, renderer->getModelview() * getRectangleTransform(imodelview));
        state->flushShader();
        Texture *zero = render->getEmptyDeferredTexture();
        state->setTexture(GUI_FRAGMENT, GUI_TEXTURE_UNIT, zero);
        // The quad is centred on the origin: a 4 x 3 object spans (-2, -1.5) to (2, 1.5), the same
        // area getPlacement() maps the GUI's pixels onto.
        if (zero != nullptr)
            zero->render2D(-physical_width * 0.5f, -physical_height * 0.5f,
                           physical_width * 0.5f, physical_height * 0.5f);
    }
    if (pass == Material::PASS_WIREFRAME || pass == Material::PASS_DEFERRED ||
        pass == Material::PASS_AMBIENT) {
        // Must come before the GUI draws, because the material's mask and blend calls look at the
        // pass.
        material->setPass(pass);
        state->setBufferMask(0, 15);
        // The GUI lies in the plane of the quad just drawn. The lowered bias separates their
        // depths; without a background there is nothing to separate.
        if (background)
            state->setPolygonOffset(saved.bias - polygon_offset, saved.slope, nullptr);
        state->flushShader();
        state->setTexture(GUI_FRAGMENT, GUI_TEXTURE_UNIT, render->getEmptyDeferredTexture());
        render_gui(pass, imodelview);
    }
    state->setBufferMask(0, saved.mask);
    state->setDepthFunc(saved.depth_func);
    state->setCullFace(saved.cull_face);
    state->setPolygonOffset(saved.bias, saved.slope, nullptr);
    state->setTexture(GUI_FRAGMENT, GUI_TEXTURE_UNIT, nullptr);
    return surface->next;
}

void ObjectGui::render_gui(int pass, const mat4 &imodelview) {
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    // Measured to the object's origin. The render pointer used here was checked by render().
    float distance = length(vec3(renderer->getCameraPosition()) - getWorldTransform().getColumn3(3));
    ObjectGuiInput::dropFocus(gui.get(), distance, control_distance);
    NodeMouse mouse;
    NodeWorld *world = NodeWorld::get();
    // A missing world or an unreadable mouse counts as captured, which leads to the idle draw.
    int captured = world == nullptr || !world->getMouse(mouse) || mouse.captured;
    // A frame can draw the GUI in several passes and in auxiliary renders; taking the mouse in
    // just one of them keeps a click from acting more than once.
    if (pass != Material::PASS_AMBIENT || distance > control_distance || captured ||
        renderer->isAuxiliary()) {
        ObjectGuiInput::renderIdle(gui.get());
        return;
    }
    update_mouse(imodelview, renderer->getProjection(), control_distance);
}

// GUI pixel rows grow downwards, against v.
void ObjectGui::update_mouse(const mat4 &imodelview, const mat4 &projection, float distance) {
    vec4 texcoord;
    Node *hit = ObjectGuiInput::pick(imodelview, projection, distance, texcoord);
    int x = int(float(gui->getWidth()) * texcoord.x);
    // With a height of 300, v = 0.75 is row 75. ObjectGuiMesh uses v without this flip.
    int y = int(float(gui->getHeight()) * (1.0f - texcoord.y));
    ObjectGuiInput::render(gui.get(), hit == this, x, y, mouse_show);
}
