/*
 * Turns the window's mouse into input for a Gui in the world. getRay and pick find what lies under
 * the mouse, dropFocus lets go of a Gui out of reach, and render or renderIdle draws the Gui with
 * the mouse state it should see. The functions keep no state of their own; focus, grab and buttons
 * are read from the Guis on each call.
 */
#include "objects/ObjectGuiInput.h"

#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "world/NodeWorld.h"

#include <cmath>

void ObjectGuiInput::getRay(const NodeMouse &mouse, const mat4 &imodelview, const mat4 &projection,
                            float distance, vec3 &p0, vec3 &p1) {
    const float *p = projection.mat;
    // At least 1, so that a window of zero size does not divide by zero.
    float w = float(std::max(mouse.width, 1));
    float h = float(std::max(mouse.height, 1));
    // x and y describe a point at z = +1, behind a camera that looks along -z. It is the mirror
    // image of the point under the mouse, which is why p1 below is found by subtracting the
    // direction.
    float x = -((float(mouse.x) / w * 2.0f - 1.0f + p[8]) / p[0]);
    float y = (float(mouse.y) / h * 2.0f - 1.0f + p[9]) / p[5];
    p0 = imodelview.getColumn3(3);
    vec3 q = vec3(imodelview * vec4(x, y, 1.0f, 1.0f));
    vec3 dir = q - p0;
    float length2 = dot(dir, dir);
    // A nearly zero length takes a fixed factor instead of a division by zero.
    dir = dir * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
    p1 = p0 - dir * distance;
}

Node *ObjectGuiInput::pick(const mat4 &imodelview, const mat4 &projection, float distance,
                           vec4 &texcoord) {
    NodeWorld *world = NodeWorld::get();
    NodeMouse mouse;
    if (world == nullptr || !world->getMouse(mouse))
        return nullptr;
    vec3 p0, p1;
    getRay(mouse, imodelview, projection, distance, p0, p1);
    return world->getFirstIntersection(p0, p1, texcoord);
}

// Focus goes only when it belongs to this Gui and the distance is over the limit: at limit 2,
// distance 5 drops it and distance 2 keeps it.
void ObjectGuiInput::dropFocus(Gui *gui, float distance, float control_distance) {
    Widget *focus = gui->getFocus();
    if (control_distance < distance && gui->isChild(focus))
        gui->setFocus(nullptr);
}

// Repeats the Gui's own last mouse state with no cursor, so drawing it brings no new input.
void ObjectGuiInput::renderIdle(Gui *gui) {
    gui->render(gui->getMouseX(), gui->getMouseY(), gui->getMouseButton(), 0);
}

void ObjectGuiInput::render(Gui *gui, int hit, int x, int y, int mouse_show) {
    Gui *engine = engine_globals.gui;
    Widget *focus = gui->getFocus();
    int grab = engine != nullptr && engine->getMouseGrab();
    int buttons = engine != nullptr ? engine->getMouseButton() : 0;
    int owned = gui->isChild(focus);
    int show = 0;
    // A disabled mouse comes before everything else, even a hit. Off the rectangle, a grab or a
    // focus inside this Gui keeps the last position with live buttons, so a drag can go past the
    // edge; otherwise the input is cleared.
    if (!gui->isMouseEnabled()) {
        x = y = buttons = 0;
    } else if (hit) {
        show = mouse_show;
    } else if (grab || owned) {
        x = gui->getMouseX();
        y = gui->getMouseY();
    } else {
        x = y = buttons = 0;
    }
    // A window widget that holds the mouse without working it lets go while the world GUI is
    // clicked, and gets it back unless the click gave the focus to someone.
    int released = hit && grab && !owned && engine->getActivity() == 0;
    // grab is non-zero only when the engine Gui exists, so released also stands for the null test
    // here and after the draw.
    if (released) {
        engine->setFocus(nullptr);
        engine->setMouseGrab(0);
    }
    // The draw has to sit between the release and the restore, because the focus it leaves behind
    // decides whether the window widget gets its grab back.
    gui->render(x, y, buttons, show);
    if (show && engine != nullptr)
        engine->setMouseCursor(0);
    if (released && engine->getFocus() == nullptr) {
        engine->setFocus(focus);
        engine->setMouseGrab(grab);
    }
}
