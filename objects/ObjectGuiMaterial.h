/* ObjectGuiMaterial: how the GUI of an ObjectGui draws into the scene.
 *
 * In the ambient pass the GUI's colour mask and blending reach the render state; every transform
 * the GUI draws with is carried onto the object's rectangle, so that GUI pixel (0, 0) lands on
 * its top-left corner and GUI y runs down.
 *
 * Rules of use: owned by its ObjectGui, installed in its Gui; the object sets the pass before
 * the GUI draws. Main thread only.
 */

#pragma once

#include "gui/Gui.h"

class ObjectGui;

class ObjectGuiMaterial : public GuiMaterialBase {
public:
    explicit ObjectGuiMaterial(ObjectGui *object) : object(object) {}

    void setBufferMask(int mask) override;
    void setBlendFunc(int src, int dest) override;
    void setTransform(const mat4 &transform) override;

    void setPass(int value) { pass = value; }
    int getPass() const { return pass; }

    // The GUI transform onto the rectangle placed by the rectangle transform, before the view.
    static mat4 getPlacement(const mat4 &rectangle, float width, float height, int gui_width,
                             int gui_height, const mat4 &transform);

private:
    int pass = -1;
    ObjectGui *object;
};
