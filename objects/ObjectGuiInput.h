/* ObjectGuiInput: the mouse of a GUI shown in the world (ObjectGui, ObjectGuiMesh).
 *
 * The window's mouse becomes a ray from the camera; when the first object along it is the GUI's
 * own, the hit's texture coordinates become GUI pixels. The engine's window GUI shares its focus,
 * mouse grab, buttons and cursor with every such GUI: a click that lands on the world GUI while
 * a window widget holds the mouse takes the grab away for that draw and gives it back after.
 *
 * Rules of use: main thread only, inside the owner's draw; a null engine GUI reads as no focus,
 * no grab and no buttons.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Vec4.h"

class Gui;
class Node;
struct NodeMouse;

class ObjectGuiInput {
public:
    // The mouse ray through the window point, from the camera (camera to world) up to the
    // distance; p1 is p0 when the distance is 0.
    static void getRay(const NodeMouse &mouse, const mat4 &imodelview, const mat4 &projection,
                       float distance, vec3 &p0, vec3 &p1);
    // The first object along the ray and the texture coordinates of its hit; null without a
    // world, a window or a hit.
    static Node *pick(const mat4 &imodelview, const mat4 &projection, float distance,
                      vec4 &texcoord);
    // The focused widget leaves the focus when it is the GUI's and the camera is too far.
    static void dropFocus(Gui *gui, float distance, float control_distance);
    // Draws the GUI with its own last mouse, the cursor hidden.
    static void renderIdle(Gui *gui);
    // Draws the GUI with the engine GUI's mouse: at (x, y) when hit, else as far as a grab or
    // the focus keeps it.
    static void render(Gui *gui, int hit, int x, int y, int mouse_show);
};
