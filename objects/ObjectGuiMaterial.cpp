/*
 * Carries the state changes a GUI makes while drawing over to the scene's render state. Colour
 * mask and blending get through only while the pass last set is the ambient one, but transforms
 * are forwarded in every pass. Each transform is placed on the object's rectangle, taken to view
 * space and written to the shader bound at that moment. A shader flush follows each forwarded
 * change, so it holds for the GUI's next draw.
 */
#include "objects/ObjectGuiMaterial.h"

#include "objects/ObjectGui.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Shader.h"
#include "math/Transform.h"

namespace {

// The state changes of the GUI matter only where its colour is drawn.
RenderState *ambient_state(int pass) {
    Render *render = engine_globals.render;
    return pass == Material::PASS_AMBIENT && render != nullptr ? render->getState() : nullptr;
}

} // namespace

void ObjectGuiMaterial::setBufferMask(int mask) {
    if (RenderState *state = ambient_state(pass)) {
        state->setBufferMask(0, mask);
        state->flushShader();
    }
}

void ObjectGuiMaterial::setBlendFunc(int src, int dest) {
    if (RenderState *state = ambient_state(pass)) {
        state->setBlendFunc(src, dest);
        state->flushShader();
    }
}

// Pixels are scaled to the physical size and flipped about x, so that GUI y runs down from the
// rectangle's top edge.
mat4 ObjectGuiMaterial::getPlacement(const mat4 &rectangle, float width, float height,
                                     int gui_width, int gui_height, const mat4 &transform) {
    // A 400 x 300 GUI on a 4 x 3 rectangle scales by 0.01: pixel (0, 0) moves to (-2, -1.5) and
    // the half turn makes it (-2, 1.5). A GUI without size collapses to nothing instead of
    // dividing by zero.
    float sx = gui_width > 0 ? width / float(gui_width) : 0.0f;
    float sy = gui_height > 0 ? height / float(gui_height) : 0.0f;
    return rectangle * rotate(vec3(1.0f, 0.0f, 0.0f), 180.0f) *
           translate(-width * 0.5f, -height * 0.5f, 0.0f) * scale(sx, sy, 1.0f) * transform;
}

void ObjectGuiMaterial::setTransform(const mat4 &transform) {
    Render *render = engine_globals.render;
    Gui *gui = object->getGui();
    if (render == nullptr || gui == nullptr)
        return;
    RenderRenderer *renderer = render->getRenderer();
    mat4 placement = getPlacement(object->getRectangleTransform(renderer->getIModelview()),
                                  object->getPhysicalWidth(), object->getPhysicalHeight(),
                                  gui->getWidth(), gui->getHeight(), transform);
    mat4 m = renderer->getModelview() * placement;
    // The fourth row of an affine transform is 0, 0, 0, 1, so three rows are enough.
    vec4 rows[3] = {m.getRow(0), m.getRow(1), m.getRow(2)};
    if (Shader *shader = render->getState()->getShader())
        shader->setParameterFloatArray("s_gui_transform", &rows[0].x, 4, 3);
    render->getState()->flushShader();
}
