/* WidgetManipulatorTranslator: moves the transform by dragging one of three axis arrows
 * (along that axis) or one of three small squares between two axes (in their plane).
 *
 * The squares lie on the side of each axis that faces the camera, and win over the arrows. An
 * arrow is dragged in the plane that holds it and faces the camera more. The moved position is
 * snapped to the step along the basis axes: the position itself, not the displacement.
 */

#pragma once

#include "editor/WidgetManipulator.h"

class WidgetManipulatorTranslator : public WidgetManipulator {
public:
    explicit WidgetManipulatorTranslator(Gui *gui);

    void arrange() override;

protected:
    // The handles: the axes by number, and the squares between two axes.
    static constexpr int SQUARE_YZ = 6;
    static constexpr int SQUARE_XZ = 7;
    static constexpr int SQUARE_XY = 8;

    void pick(const vec2 &m) override;
    void drag(const vec2 &m) override;
    void draw() override;
    void idle() override;

    // Whether the handle moves along the axis (the arrow or a square that holds it).
    int moves(int axis_number) const;
    vec3 corner(float a, int first, float b, int second) const;
    void draw_squares(const vec4 fills[3]);
    void draw_arrows(const vec4 colors[3]);
    void draw_labels();

    float facing[3] = {1.0f, 1.0f, 1.0f};
    // The square corners at 0.3 of a unit: X, Y, Z, then Z + Y, Z + X, Y + X.
    vec2 corners[6];
};
