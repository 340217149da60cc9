/* WidgetManipulatorScaler: scales the transform along one of its own axes by dragging the cube
 * at that axis's end, or uniformly by dragging the triangle between the three axes (only with
 * all three enabled). The axes turn to the camera's side at every layout; the step does not
 * snap a scale. A drag far enough against an axis may give a negative factor (a mirrored
 * transform), never a zero one: a singular step keeps the previous transform.
 */

#pragma once

#include "editor/WidgetManipulator.h"

class WidgetManipulatorScaler : public WidgetManipulator {
public:
    explicit WidgetManipulatorScaler(Gui *gui);

    void arrange() override;

protected:
    static constexpr int UNIFORM = 6;

    void pick(const vec2 &m) override;
    void drag(const vec2 &m) override;
    void draw() override;

    // Whether the handle scales along the axis.
    int scales(int axis_number) const { return picked == axis_number || picked == UNIFORM; }
    void draw_cube(int axis_number, const vec4 &color);

    vec2 ends[3];
    vec2 halves[3];
};
