/* Visualizer: the debug drawing of the engine, as far as the render core reads it so far.
 *
 * It is switched on and off once per frame by the engine's show_visualizer setting, and the
 * render object hands it the view of every frame it renders (projection and modelview), so that
 * what is queued for the frame is drawn from the right camera; clear drops what was queued for
 * the frame when the frame draws no world.
 *
 * Rules of use: one Visualizer, created by the engine right after the render object and reached
 * through the engine's visualizer global; main thread only.
 */

#pragma once

#include "math/Mat4.h"

class Visualizer {
public:
    Visualizer();
    void setEnabled(int enable) { enabled = enable; }
    int isEnabled() const { return enabled; }
    void setProjection(const mat4 &m) { projection = m; }
    const mat4 &getProjection() const { return projection; }
    void setModelview(const mat4 &m) { modelview = m; }
    const mat4 &getModelview() const { return modelview; }
    void clear();

private:
    int enabled = 0;
    mat4 projection;
    mat4 modelview;
};
