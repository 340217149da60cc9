/*
 * Lets the user scale a transform with three axis lines ending in cubes and a triangle for uniform
 * scaling. arrange() turns the axes to the camera and computes screen points for draw(), while
 * pick() chooses the handle. drag() turns the mouse movement into one factor per axis, multiplies
 * the transform by them and lays the gizmo out again. The triangle needs all three mask bits.
 */
#include "editor/WidgetManipulatorScaler.h"

#include "gui/Gui.h"
#include "math/Transform.h"

#include <cmath>
#include <cstdio>

namespace {

const vec4 SCALER_TRIANGLE(0.5f, 0.5f, 0.5f, 0.25f);
const vec4 SCALER_PICKED_TRIANGLE(1.0f, 1.0f, 0.0f, 0.25f);
// A drag of one world unit along an axis adds a tenth to its factor.
constexpr float SCALER_RATE = 0.1f;

} // namespace

WidgetManipulatorScaler::WidgetManipulatorScaler(Gui *gui)
    : WidgetManipulator(gui, GUI_CURSOR_SCALE) {}

// The axes point to the camera's side; the basis as set keeps them unturned.
void WidgetManipulatorScaler::arrange() {
    vec3 v = camera() - transform.getColumn3(3);
    for (vec3 &a : axis) {
        // An axis is flipped in place, so a later call finds it already on the camera's side; at
        // exactly zero it stays as it is.
        if (dot(v, a) < 0.0f)
            a = -a;
    }
    lay_out_axes();
    for (int i = 0; i < 3; i++)
        halves[i] = get_screen_position(origin + axis[i] * (0.5f * scale));
    place_square(size);
}

void WidgetManipulatorScaler::pick(const vec2 &m) {
    vec3 in[3];
    axis_planes(m, in);
    pick_axes(m, in);
    if (mask != 7)
        return;
    // The triangles (origin, half of one axis, half of another) in the planes between them.
    auto triangle_hit = [&](int across, int a, int b) {
        vec3 d = in[across] - origin;
        float u = dot(d, axis[a]) / scale, w = dot(d, axis[b]) / scale;
        // Both coordinates are in gizmo units: 0.2 and 0.25 sum to 0.45 and hit, while 0.3 and 0.3
        // sum to 0.6 and miss.
        return u >= 0.0f && w >= 0.0f && u + w <= 0.5f;
    };
    const int planes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 0, 2}};
    for (const auto &plane : planes) {
        if (triangle_hit(plane[0], plane[1], plane[2])) {
            picked = UNIFORM;
            anchor.y = m.y;
        }
    }
}

void WidgetManipulatorScaler::drag(const vec2 &m) {
    vec3 p[3];
    const vec3 v = restart_axis_drag(m, p);
    // Axes that are not dragged keep the factor one. In the uniform case, with size 100 and a
    // mouse y smaller than the anchor's by 50, each factor is 1 + 0.1 * 50 / 100 = 1.05.
    vec3 k(1.0f);
    if (picked == UNIFORM)
        k = vec3(1.0f + SCALER_RATE * (anchor.y - m.y) / float(size));
    else if (picked >= 0 && picked <= 2)
        k[picked] = 1.0f + SCALER_RATE * dot(axis_drag(picked, p, v), axis[picked]);
    else
        return;
    // Multiplying on the right scales along the transform's own axes and leaves its translation
    // alone. The :: is needed because the member scale hides the function.
    transform = transform * ::scale(k);
    arrange();
}

void WidgetManipulatorScaler::draw() {
    vec4 colors[3] = {RED, GREEN, BLUE};
    for (int i = 0; i < 3; i++)
        colors[i] = tinted(scales(i) ? YELLOW : colors[i]);
    vec4 fill = tinted(picked == UNIFORM ? SCALER_PICKED_TRIANGLE : SCALER_TRIANGLE);
    if (mask == 7) {
        setBlendFunc(5, 6);
        beginTriangles(nullptr);
        triangle(halves[0], halves[1], halves[2], fill);
        endTriangles();
        setBlendFunc(0, 0);
    }
    beginLines();
    for (int i = 0; i < 3; i++) {
        if (mask & (1 << i))
            line(origin_screen, ends[i], colors[i]);
    }
    if (mask == 7) {
        for (int i = 0; i < 3; i++)
            line(halves[i], halves[(i + 1) % 3], fill);
    }
    endLines();
    beginTriangles(nullptr);
    for (int i = 0; i < 3; i++) {
        if (mask & (1 << i))
            draw_cube(i, colors[i]);
    }
    endTriangles();
    if (!is_dragging() || picked == -1)
        return;
    mat3 m(transform);
    // Taking the rotation out leaves the scale on the diagonal, so a label shows the transform's
    // whole factor, not this drag's share.
    mat3 own = inverse(orthonormalize(m)) * m;
    for (int i = 0; i < 3; i++) {
        if (!scales(i))
            continue;
        char text[64];
        snprintf(text, sizeof(text), "%.3f", own.mat[mat3::index(i, i)]);
        render_label(ends[i], text);
    }
}

// A cube along the axes centred at 0.95 of the axis, its outer face at the axis end.
void WidgetManipulatorScaler::draw_cube(int axis_number, const vec4 &cube_color) {
    vec3 centre = origin + axis[axis_number] * (0.95f * scale);
    vec2 corner[8];
    for (int c = 0; c < 8; c++) {
        vec3 offset = axis[0] * (c & 1 ? 0.05f : -0.05f) + axis[1] * (c & 2 ? 0.05f : -0.05f) +
                      axis[2] * (c & 4 ? 0.05f : -0.05f);
        corner[c] = get_screen_position(centre + offset * scale);
    }
    // Neighbouring corners in a row differ in one bit of c, so each row walks around its face and
    // the quad does not cross itself.
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &f : faces)
        quad(corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]], cube_color);
}
