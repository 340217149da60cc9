/* WidgetManipulator: the base of the three widgets with which an editor script moves, turns and
 * scales a transform by dragging handles in the 3D view (WidgetManipulatorTranslator, Rotator,
 * Scaler).
 *
 * A manipulator knows nothing of nodes, cameras or the editor: every frame the script gives it
 * the camera's modelview and projection and the transform it edits, and reads the transform back
 * when the widget raises GUI_CHANGED. The widget lays itself out as a square around the screen
 * position of the transform's origin, picks its handles in screen space, holds the GUI's mouse
 * grab while a handle is dragged (GUI_CLICKED at the release, GUI_DOUBLE_CLICKED for a double
 * click), draws itself through the GUI's line and triangle batches and labels the value it
 * changes. A press that misses every handle gives the keyboard focus back, at its release, to
 * the widget that had it.
 *
 * Each drag step rebuilds the transform from the transform at the press and the mouse position
 * alone. A step whose result is not finite (the mouse line parallel to a handle's plane) or
 * singular keeps the transform of the previous step, and nothing is laid out or drawn from an
 * origin behind the camera or a position that is not finite.
 *
 * Rules of use:
 * - Add it to its Gui as a top-level, overlapping widget: its layout places it in the GUI's
 *   pixels, and it reads the mouse there.
 * - Set the projection after the Gui has its size: its x scale is corrected by the Gui's height
 *   over its width (left alone while the width is 0). Projection and modelview start as the
 *   identity.
 * - Main thread only, like every widget.
 */

#pragma once

#include "gui/GuiWatch.h"
#include "gui/Widget.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class WidgetManipulator : public Widget {
public:
    // The widget type of every manipulator.
    static constexpr int TYPE = 27;

    ~WidgetManipulator() override = default;

    // Enabled axes: bit 1 X, bit 2 Y, bit 4 Z.
    void setMask(int value) { mask = value & 7; }
    int getMask() const { return mask; }
    // The on-screen length of one gizmo unit, in pixels; negative values give 0.
    void setSize(int value) { size = value > 0 ? value : 0; }
    int getSize() const { return size; }
    // The snapping step (world units to move, degrees to turn); at least 1e-6.
    void setStep(float value) { step = value > 1e-6f ? value : 1e-6f; }
    float getStep() const { return step; }
    // A tint multiplied into every colour drawn, each component in [0, 1].
    void setColor(const vec4 &value);
    const vec4 &getColor() const { return color; }
    // The frame whose axes the handles follow, kept as given; its columns, normalised, are the
    // axes.
    void setBasis(const mat4 &value);
    const mat4 &getBasis() const { return basis; }
    // Raises GUI_CHANGED, also for the transform it holds already.
    void setTransform(const mat4 &value);
    const mat4 &getTransform() const { return transform; }
    void setProjection(const mat4 &value);
    const mat4 &getProjection() const { return projection; }
    void setModelview(const mat4 &value);
    const mat4 &getModelview() const { return modelview; }

    void updateMouse(int x, int y) override;
    void render() override;

protected:
    // The handle colours and the highlight of a picked one.
    static const vec4 RED, GREEN, BLUE, YELLOW;

    WidgetManipulator(Gui *gui, int cursor);

    // What the kinds plug into the skeletons: the handle under the mouse (in GUI pixels) into
    // picked, the drag step rebuilding the transform from the start transform, the drawing
    // after the skeleton's visibility test and hover pick. A kind that refreshes its start
    // transform while idle says so with refresh_start.
    virtual void pick(const vec2 &m) = 0;
    virtual void drag(const vec2 &m) = 0;
    virtual void draw() = 0;
    // The idle step while the widget is disabled or not focused (picked is -1 by then).
    virtual void idle() {}
    virtual bool refresh_start() const { return true; }
    // After a press picked a handle, before the grab is taken.
    virtual void picked_handle() {}

    vec3 camera() const { return imodelview.getColumn3(3); }
    // The mouse in GUI pixels.
    vec2 mouse_point() const;
    // Whether the point lies in front of the camera (w of its clip position above 1e-6).
    int is_front(const vec3 &p) const;
    vec2 get_screen_position(const vec3 &p) const;
    float get_scale(const vec3 &p) const;
    void get_ray(const vec2 &m, vec3 &a, vec3 &b) const;
    vec3 get_plane_intersection(const vec2 &m, const vec4 &plane) const;
    vec3 get_sphere_intersection(const vec2 &m, const vec3 &centre, float radius) const;
    static float get_segment_distance(const vec2 &a, const vec2 &b, const vec2 &p);
    float snap_value(float x) const;
    vec3 snap_vector(const vec3 &v) const;
    // The plane through the origin whose normal is the axis.
    vec4 axis_plane(const vec3 &axis) const { return vec4(axis, -dot(axis, origin)); }

    // What the translator and the scaler share: the origin, its screen position, the scale and
    // the axis ends on screen laid out from the transform; the mouse line's points on the
    // planes through the origin across each axis; the arrow picks (an axis within reach, the
    // later axis winning where the earlier one's plane point lies nearer); and the point
    // difference an arrow drag measures along its axis (in the plane that faces the camera
    // more).
    void lay_out_axes();
    void axis_planes(const vec2 &m, vec3 intersections[3]) const;
    void pick_axes(const vec2 &m, const vec3 in[3]);
    static const vec3 &axis_drag(int axis_number, const vec3 moved[3], const vec3 &to_camera);
    // The start of a translator's or scaler's drag step: the mouse's plane points less the
    // anchor, on the planes through the origin as the last step left it, and the vector from
    // that origin to the camera; then the transform back at the start, laid out again.
    vec3 restart_axis_drag(const vec2 &m, vec3 moved[3]);
    vec2 ends[3];
    // The colour tinted by the widget's colour.
    vec4 tinted(const vec4 &c) const { return c * color; }
    // Places the widget as the square of side 2 half around the origin on screen: from its
    // truncated position less half, or (a disc's) from the truncated corner of a square of
    // side twice the truncated radius. A layout from an origin that is behind the camera, not
    // finite or off any screen keeps the previous place.
    void place_square(int half);
    void place_disc(float radius);
    // Whether the layout's screen values are usable.
    int is_placeable() const;
    // A label centred half its width beyond the axis end along the axis' screen direction.
    void render_label(const vec2 &end, const char *text);
    // Lines and filled shapes in screen pixels.
    void line(const vec2 &a, const vec2 &b, const vec4 &c) { renderLine(a, c, b, c); }
    void triangle(const vec2 &a, const vec2 &b, const vec2 &c, const vec4 &color);
    void quad(const vec2 &a, const vec2 &b, const vec2 &c, const vec2 &d, const vec4 &color);
    // Whether a drag of this widget runs now.
    int is_dragging() const;

    vec3 axis[3] = {vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)};
    mat4 transform;
    mat4 projection;
    mat4 modelview;
    mat4 imodelview;
    int mask = 7;
    int size = 128;
    float step = 1e-6f;
    vec4 color = vec4(1.0f);
    mat4 basis;

    vec3 origin;
    vec2 origin_screen;
    float scale = 1.0f;
    int picked = -1;
    mat4 start;
    vec3 anchor;

private:
    // The drag step of a held left button, or the end of the drag at its release.
    void mouse_drag();
    // A press: the pick and the grab. 1 when a drag began.
    int mouse_press();
    void give_focus_back();

    GuiWatched<Widget> previous_focus;
    int cursor;
};
