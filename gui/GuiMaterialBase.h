/* GuiMaterialBase: a hook that takes over how a Gui reaches the graphics state.
 *
 * A GUI drawn into the world (a GUI object) or through a shader (a shader sprite) installs a
 * hook in its Gui. While one is installed the Gui calls begin and end around each frame's
 * drawing, hands it the colour write mask, the blending and every transform of its transform
 * stack instead of applying them itself, and calls clear when it releases its graphics
 * resources. The base does nothing for any of them.
 *
 * Rules of use: the Gui does not own the hook; whoever installs it removes it
 * (Gui::setMaterial (null)) before deleting it. Main thread only.
 */

#pragma once

#include "math/Mat4.h"

class GuiMaterialBase {
public:
    GuiMaterialBase() = default;
    virtual ~GuiMaterialBase() = default;
    GuiMaterialBase(const GuiMaterialBase &) = delete;
    GuiMaterialBase &operator=(const GuiMaterialBase &) = delete;

    virtual void clear() {}
    virtual void begin() {}
    virtual void end() {}
    virtual void setBufferMask(int) {}
    virtual void setBlendFunc(int, int) {}
    virtual void setTransform(const mat4 &) {}
};
