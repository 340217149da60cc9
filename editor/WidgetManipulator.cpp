#include "editor/WidgetManipulator.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <cmath>

namespace {

int finite2(const vec2 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

int finite16(const mat4 &m) {
    for (float v : m.mat) {
        if (!std::isfinite(v))
            return 0;
    }
    return 1;
}

// The clip position of a world point divided by the absolute value of its w.
vec2 clip_point(const mat4 &projection, const mat4 &modelview, const vec3 &p) {
    vec4 c = projection * (modelview * vec4(p, 1.0f));
    float w = std::fabs(c.w);
    return vec2(c.x / w, c.y / w);
}

} // namespace

const vec4 WidgetManipulator::RED(1.0f, 0.0f, 0.0f, 1.0f);
const vec4 WidgetManipulator::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const vec4 WidgetManipulator::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const vec4 WidgetManipulator::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);

WidgetManipulator::WidgetManipulator(Gui *gui, int cursor) : Widget(TYPE, gui), cursor(cursor) {
    basis.setIdentity();
    transform.setIdentity();
    projection.setIdentity();
    modelview.setIdentity();
    imodelview.setIdentity();
    start.setIdentity();
}

/******************************************************************************\
*
* Accessors
*
\******************************************************************************/

void WidgetManipulator::setColor(const vec4 &value) {
    color = saturate(value);
}

void WidgetManipulator::setBasis(const mat4 &value) {
    basis = value;
    for (int i = 0; i < 3; i++)
        axis[i] = normalize(basis.getColumn3(i));
}

void WidgetManipulator::setTransform(const mat4 &value) {
    transform = value;
    runCallback(GUI_CHANGED);
}

// Without a width there is no aspect to correct by: the matrix stays as given.
void WidgetManipulator::setProjection(const mat4 &value) {
    projection = value;
    Gui *owner = getGui();
    if (owner != nullptr && owner->getWidth() != 0)
        projection.mat[0] *= float(owner->getHeight()) / float(owner->getWidth());
}

void WidgetManipulator::setModelview(const mat4 &value) {
    modelview = value;
    imodelview = inverse(value);
}

/******************************************************************************\
*
* Geometry
*
\******************************************************************************/

vec2 WidgetManipulator::mouse_point() const {
    return vec2(float(getMouseX() + getPositionX()), float(getMouseY() + getPositionY()));
}

int WidgetManipulator::is_front(const vec3 &p) const {
    vec4 c = projection * (modelview * vec4(p, 1.0f));
    return c.w > 1e-6f;
}

vec2 WidgetManipulator::get_screen_position(const vec3 &p) const {
    vec2 c = clip_point(projection, modelview, p);
    float w = float(getGui()->getWidth());
    float h = float(getGui()->getHeight());
    return vec2(w * (c.x + 1.0f) * 0.5f, h * (0.5f - c.y * 0.5f));
}

float WidgetManipulator::get_scale(const vec3 &p) const {
    vec2 a = clip_point(projection, modelview, p);
    vec2 b = clip_point(projection, modelview, p + modelview.getRow3(1));
    float dx = float(getGui()->getWidth()) * (b.x - a.x) * 0.5f;
    float dy = float(getGui()->getHeight()) * (b.y - a.y) * 0.5f;
    float length2 = dx * dx + dy * dy;
    return float(size) * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
}

void WidgetManipulator::get_ray(const vec2 &m, vec3 &a, vec3 &b) const {
    float nx = m.x / float(getGui()->getWidth()) * 2.0f - 1.0f;
    float ny = m.y / float(getGui()->getHeight()) * 2.0f - 1.0f;
    const float *p = projection.mat;
    float x = -(nx + p[8]) / p[0];
    float y = (ny + p[9]) / p[5];
    if (std::fabs(p[11] + 1.0f) < 1e-6f) {
        a = camera();
        b = vec3(imodelview * vec4(x, y, 1.0f, 1.0f));
    } else {
        a = vec3(imodelview * vec4(-x, -y, -1.0f, 1.0f));
        b = vec3(imodelview * vec4(-x, -y, 1.0f, 1.0f));
    }
}

vec3 WidgetManipulator::get_plane_intersection(const vec2 &m, const vec4 &plane) const {
    vec3 a, b;
    get_ray(m, a, b);
    vec3 n(plane);
    return a - (b - a) * ((dot(n, a) + plane.w) / dot(n, b - a));
}

vec3 WidgetManipulator::get_sphere_intersection(const vec2 &m, const vec3 &centre,
                                               float radius) const {
    vec3 n = normalize(camera() - centre);
    vec3 x = get_plane_intersection(m, vec4(n, -dot(n, centre)));
    float t = length(x - centre);
    if (radius > t)
        return x + n * std::sqrt(radius * radius - t * t);
    return x;
}

float WidgetManipulator::get_segment_distance(const vec2 &a, const vec2 &b, const vec2 &p) {
    vec2 ab = b - a;
    float length2 = dot(ab, ab);
    float t = length2 > 0.0f ? dot(ab, p - a) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return length(a + ab * t - p);
}

// The nearest multiple of the step, halves away from zero.
float WidgetManipulator::snap_value(float x) const {
    float r = std::fmod(x, step);
    if (r <= -step * 0.5f)
        return x - r - step;
    if (r >= step * 0.5f)
        return x - r + step;
    return x - r;
}

vec3 WidgetManipulator::snap_vector(const vec3 &v) const {
    return axis[0] * snap_value(dot(v, axis[0])) + axis[1] * snap_value(dot(v, axis[1])) +
           axis[2] * snap_value(dot(v, axis[2]));
}

/******************************************************************************\
*
* Axes
*
\******************************************************************************/

namespace {

// A press this near an arrow (in pixels) takes it.
constexpr float MANIPULATOR_REACH = 8.0f;

} // namespace

void WidgetManipulator::lay_out_axes() {
    origin = transform.getColumn3(3);
    origin_screen = get_screen_position(origin);
    scale = get_scale(origin);
    for (int i = 0; i < 3; i++)
        ends[i] = get_screen_position(origin + axis[i] * scale);
}

void WidgetManipulator::axis_planes(const vec2 &m, vec3 intersections[3]) const {
    for (int i = 0; i < 3; i++)
        intersections[i] = get_plane_intersection(m, axis_plane(axis[i]));
}

void WidgetManipulator::pick_axes(const vec2 &m, const vec3 in[3]) {
    const vec3 eye = camera();
    const vec3 v = eye - origin;
    auto near = [&](int i) {
        return (mask & (1 << i)) && get_segment_distance(origin_screen, ends[i], m) < MANIPULATOR_REACH;
    };
    auto farther = [&](int a, int b) { return length(in[a] - eye) > length(in[b] - eye); };
    picked = -1;
    if (near(0)) {
        picked = 0;
        anchor = std::fabs(v.z) < std::fabs(v.y) ? in[1] : in[2];
    }
    if (near(1) && (picked == -1 || (picked == 0 && farther(1, 2)))) {
        picked = 1;
        anchor = std::fabs(v.x) < std::fabs(v.z) ? in[2] : in[0];
    }
    if (near(2) &&
        (picked == -1 || (picked == 0 && farther(1, 0)) || (picked == 1 && farther(2, 0)))) {
        picked = 2;
        anchor = std::fabs(v.y) < std::fabs(v.x) ? in[0] : in[1];
    }
}

vec3 WidgetManipulator::restart_axis_drag(const vec2 &m, vec3 moved[3]) {
    axis_planes(m, moved);
    for (int i = 0; i < 3; i++)
        moved[i] -= anchor;
    vec3 to_camera = camera() - origin;
    transform = start;
    arrange();
    return to_camera;
}

const vec3 &WidgetManipulator::axis_drag(int axis_number, const vec3 moved[3],
                                         const vec3 &to_camera) {
    const vec3 &v = to_camera;
    switch (axis_number) {
    case 0:
        return std::fabs(v.y) > std::fabs(v.z) ? moved[1] : moved[2];
    case 1:
        return std::fabs(v.z) > std::fabs(v.x) ? moved[2] : moved[0];
    default:
        return std::fabs(v.x) > std::fabs(v.y) ? moved[0] : moved[1];
    }
}

/******************************************************************************\
*
* Layout and drawing helpers
*
\******************************************************************************/

int WidgetManipulator::is_placeable() const {
    return is_front(origin) && finite2(origin_screen) && std::isfinite(scale);
}

namespace {

// Far beyond any screen, well inside the int range.
constexpr float MANIPULATOR_FAR = 1e8f;

int onScreen(float v) {
    return std::isfinite(v) && std::fabs(v) < MANIPULATOR_FAR;
}

} // namespace

void WidgetManipulator::place_square(int half) {
    if (!is_placeable() || !onScreen(origin_screen.x) || !onScreen(origin_screen.y))
        return;
    setPosition(int(origin_screen.x) - half, int(origin_screen.y) - half);
    resize(2 * half, 2 * half);
}

void WidgetManipulator::place_disc(float radius) {
    if (!is_placeable() || !onScreen(origin_screen.x) || !onScreen(origin_screen.y) ||
        !onScreen(radius) || radius < 0.0f)
        return;
    setPosition(int(origin_screen.x - radius), int(origin_screen.y - radius));
    resize(2 * int(radius), 2 * int(radius));
}

void WidgetManipulator::render_label(const vec2 &end, const char *text) {
    int width = 0, height = 0;
    get_text_size(text, width, height);
    vec2 d = normalize(end - origin_screen);
    float w = float(width), h = float(height);
    vec2 corner(end.x + (w * d.x - w) * 0.5f, end.y + (w * d.y - h) * 0.5f);
    if (finite2(corner))
        render_text(int(corner.x), int(corner.y), get_font_color(1.0f, 1), text);
}

void WidgetManipulator::triangle(const vec2 &a, const vec2 &b, const vec2 &c,
                                 const vec4 &fill) {
    const vec2 none(0.0f);
    renderTriangle(a, none, fill, b, none, fill, c, none, fill);
}

void WidgetManipulator::quad(const vec2 &a, const vec2 &b, const vec2 &c, const vec2 &d,
                             const vec4 &fill) {
    renderQuad(a, fill, b, fill, c, fill, d, fill);
}

int WidgetManipulator::is_dragging() const {
    return isEnabled() && isFocused() && Gui::getMouseGrab();
}

/******************************************************************************\
*
* Mouse
*
\******************************************************************************/

void WidgetManipulator::updateMouse(int x, int y) {
    // The focus as it stood before the press: the focused widget has the mouse first, and a
    // press outside it has taken its focus away by now.
    if (!isFocused() && !get_buttons())
        previous_focus.set(Gui::getFocus());
    // A double click comes as a button state of its own, which takes no focus: as a left press
    // it does, and can start a drag.
    if (isEnabled() && !Gui::getMouseGrab())
        update_double_click(x, y);
    Widget::updateMouse(x, y);
    if (isEnabled() && isFocused()) {
        if (Gui::getMouseGrab()) {
            mouse_drag();
            return;
        }
        if (mouse_press())
            return;
    } else {
        picked = -1;
        idle();
        if (refresh_start())
            start = transform;
        if (!isFocused())
            return;
    }
    // While the missed press is held the widget keeps the focus: a widget given it back now
    // would drop it again at once, the press lying outside it.
    if (!get_buttons())
        give_focus_back();
}

void WidgetManipulator::mouse_drag() {
    mat4 before = transform;
    if (Gui::getMouseButton() & App::BUTTON_LEFT) {
        setMouseCursor(cursor);
        drag(mouse_point());
        if (!finite16(transform) || std::fabs(determinant3(transform)) < 1e-18f)
            transform = before;
    } else {
        picked = -1;
        Gui::setMouseGrab(0);
        runCallback(GUI_CLICKED);
    }
    if (!(transform == before))
        runCallback(GUI_CHANGED);
}

int WidgetManipulator::mouse_press() {
    picked = -1;
    if (refresh_start())
        start = transform;
    vec3 at(transform.getColumn3(3));
    if ((Gui::getMouseButton() & App::BUTTON_LEFT) && is_front(at)) {
        pick(mouse_point());
        if (picked != -1) {
            picked_handle();
            Gui::setMouseGrab(1);
            return 1;
        }
    }
    return 0;
}

void WidgetManipulator::give_focus_back() {
    Gui *owner = getGui();
    Widget *previous = previous_focus.get();
    if (previous != nullptr && previous != this && owner->isChild(previous)) {
        Gui::setFocus(previous);
        previous->raise(previous);
    } else {
        Gui::setFocus(nullptr);
    }
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void WidgetManipulator::render() {
    if (!is_front(origin) || !is_placeable())
        return;
    if (isEnabled() && !Gui::getMouseGrab())
        pick(mouse_point());
    draw();
    Widget::render();
}
