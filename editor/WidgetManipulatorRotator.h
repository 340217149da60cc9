/* WidgetManipulatorRotator: turns the transform about its origin. It shows a sphere outline
 * facing the camera and three rings of one gizmo unit around the basis axes; dragging a ring
 * turns about its axis by an angle snapped to the step (degrees), dragging inside the outline
 * but off the rings turns freely like a trackball (only with all three axes enabled).
 *
 * Rings are picked and drawn only on the half that faces the camera, and win over the free
 * turn. A turn keeps the transform's scale and translation.
 */

#pragma once

#include "editor/WidgetManipulator.h"

class WidgetManipulatorRotator : public WidgetManipulator {
public:
    explicit WidgetManipulatorRotator(Gui *gui);

    void arrange() override;

protected:
    static constexpr int FREE = 0;

    void pick(const vec2 &m) override;
    void drag(const vec2 &m) override;
    void draw() override;
    // The rotator keeps the start transform it took at the press.
    bool refresh_start() const override { return false; }
    void picked_handle() override;

    // The point of ring r (0 X, 1 Y, 2 Z) at segment boundary i of 64.
    vec3 ring_point(int r, int i) const;
    float front(const vec3 &p) const { return dot(vec3(view_plane), p) + view_plane.w; }
    // The ring drag's angle in degrees, signed by the ring's axis and snapped.
    float ring_angle(const vec3 &u1, const vec3 &u2) const;
    void draw_disc(const vec4 &disc);
    void draw_sector(const vec4 &fill);
    void draw_rings(const vec4 colors[3]);
    void draw_label();

    float outline_radius = 1.0f;
    vec4 view_plane;
    vec3 ring_axis;
    vec3 current;
};
