/*
 * Turns a transform about its origin by dragging one of three rings, or freely by dragging the
 * ball they lie on. arrange derives the origin, scale, outline radius and view plane from the
 * transform and camera, and picking, dragging and drawing all read them, so it has to run first.
 * pick records the handle and the anchor point under the mouse; each drag step then finds the
 * current point and applies the turn from anchor to current to the start transform. The sector and
 * the label are drawn from that same pair of points.
 */
#include "editor/WidgetManipulatorRotator.h"

#include "gui/Gui.h"
#include "math/Transform.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int ROTATOR_SEGMENTS = 64;
// In pixels: the mouse must be closer than this to a ring segment to take it.
constexpr float ROTATOR_REACH = 8.0f;
constexpr float ROTATOR_DEG = 57.295776f;
const vec4 ROTATOR_DISC(0.5f, 0.5f, 0.5f, 0.25f);

// An i equal to segments gives the full turn, so loops can use i + 1 without wrapping the index.
float angleOf(int i, int segments) {
    return float(i) * 6.2831855f / float(segments);
}

// The angle between two unit vectors in degrees, 0 and 180 at the ends of acos's domain.
float degreesBetween(float x) {
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives
    // NaN.
    if (x < -0.999999f)
        return 180.0f;
    if (x > 0.999999f)
        return 0.0f;
    return std::acos(x) * ROTATOR_DEG;
}

mat3 upper(const mat4 &m) {
    return mat3(m);
}

} // namespace

WidgetManipulatorRotator::WidgetManipulatorRotator(Gui *gui)
    : WidgetManipulator(gui, GUI_CURSOR_ROTATE) {}

void WidgetManipulatorRotator::arrange() {
    origin = transform.getColumn3(3);
    origin_screen = get_screen_position(origin);
    scale = get_scale(origin);
    vec3 to_camera = camera() - origin;
    float h = length(to_camera);
    outline_radius = scale;
    // Perspective shows a sphere wider than its radius: the cone from the eye that touches it cuts
    // the plane through the origin at scale * h / sqrt(h * h - scale * scale). Scale 3 and h 5
    // give 3.75. From inside the sphere there is no such cone and the root would be of a negative
    // number, so the radius stays at scale.
    if (h > scale)
        outline_radius = std::sqrt(scale * scale * h * h / (h * h - scale * scale));
    vec3 n = normalize(to_camera);
    view_plane = vec4(n, -dot(n, origin));
    // scale is the world length of size pixels, so this converts the outline to pixels: size 128
    // and a ratio of 1.25 give 160.
    place_disc(float(size) * outline_radius / scale);
}

// Ring r is spanned by the two axes other than r, so it turns about axis r.
vec3 WidgetManipulatorRotator::ring_point(int r, int i) const {
    float a = angleOf(i, ROTATOR_SEGMENTS);
    static const int across[3][2] = {{2, 1}, {2, 0}, {1, 0}};
    return origin + (axis[across[r][0]] * std::cos(a) + axis[across[r][1]] * std::sin(a)) * scale;
}

void WidgetManipulatorRotator::pick(const vec2 &m) {
    picked = -1;
    vec3 e = get_plane_intersection(m, view_plane);
    // Outside the outline nothing is picked, rings included.
    if (outline_radius > length(e - origin)) {
        picked = FREE;
        anchor = get_sphere_intersection(m, origin, outline_radius);
    }
    if (picked != FREE)
        return;
    // A ring replaces the free turn and its anchor. The first segment within reach wins, not the
    // nearest, and segments wholly behind the view plane, which draw_rings leaves out, can't be
    // picked.
    for (int i = 0; i < ROTATOR_SEGMENTS; i++) {
        for (int r = 0; r < 3; r++) {
            if (!(mask & (1 << r)))
                continue;
            vec3 p = ring_point(r, i), q = ring_point(r, i + 1);
            if (front(p) <= 0.0f && front(q) <= 0.0f)
                continue;
            if (get_segment_distance(get_screen_position(p), get_screen_position(q), m) <
                ROTATOR_REACH) {
                ring_axis = axis[r];
                anchor = get_plane_intersection(m, axis_plane(ring_axis));
                picked = r + 1;
                return;
            }
        }
    }
    // The free turn can rotate about any direction, so it needs all three axes enabled.
    if (mask != 7)
        picked = -1;
}

void WidgetManipulatorRotator::picked_handle() {
    start = transform;
    // A frame drawn before the first drag step then shows no turn instead of the previous drag's
    // end point.
    current = anchor;
}

// The angle is signed about the ring's axis and lies within half a turn before snapping, so
// dragging 190 degrees reads as -170. With a step of 15, 37 snaps to 30 and 38 to 45.
float WidgetManipulatorRotator::ring_angle(const vec3 &u1, const vec3 &u2) const {
    float angle = degreesBetween(dot(u1, u2));
    if (dot(cross(u1, u2), ring_axis) < 0.0f)
        angle = -angle;
    return snap_value(angle);
}

void WidgetManipulatorRotator::drag(const vec2 &m) {
    transform = orthonormalize(transform);
    arrange();
    mat3 inverse_turn = inverse(upper(transform));
    // Multiplying the transform by back undoes its present rotation and puts the start's in place,
    // so steps don't accumulate. The turn's axis goes through inverse_turn because it is applied
    // in the transform's own space; the product comes out as the world turn times the start.
    mat4 back(inverse_turn * upper(start));
    mat4 turn = back;
    if (picked == FREE) {
        current = get_sphere_intersection(m, origin, scale);
        vec3 u1 = normalize(anchor - origin), u2 = normalize(current - origin);
        float x = dot(u1, u2);
        // Nearly parallel or opposite directions give no usable axis from the cross product; the
        // step then shows the start rotation.
        if (std::fabs(x) < 0.999999f)
            turn = rotate(inverse_turn * cross(u1, u2), std::acos(x) * ROTATOR_DEG) * back;
    } else {
        current = get_plane_intersection(m, axis_plane(ring_axis));
        vec3 u1 = normalize(anchor - origin), u2 = normalize(current - origin);
        turn = rotate(inverse_turn * ring_axis, ring_angle(u1, u2)) * back;
    }
    transform = transform * turn;
}

void WidgetManipulatorRotator::draw() {
    vec4 colors[3] = {RED, GREEN, BLUE};
    if (picked >= 1 && picked <= 3)
        colors[picked - 1] = YELLOW;
    static const vec4 sector_fills[4] = {
        vec4(1.0f, 1.0f, 0.0f, 0.25f), vec4(1.0f, 0.0f, 0.0f, 0.25f),
        vec4(0.0f, 1.0f, 0.0f, 0.25f), vec4(0.0f, 0.0f, 1.0f, 0.25f)};
    vec4 sector = tinted(sector_fills[picked >= 1 && picked <= 3 ? picked : 0]);
    for (vec4 &c : colors)
        c = tinted(c);
    draw_disc(tinted(ROTATOR_DISC));
    if (is_dragging() && picked >= 1 && picked <= 3)
        draw_sector(sector);
    beginLines();
    for (int r = 0; r < 3; r++) {
        if (mask & (1 << r))
            line(origin_screen, get_screen_position(origin + axis[r] * scale), colors[r]);
    }
    endLines();
    draw_rings(colors);
    draw_label();
}

void WidgetManipulatorRotator::draw_disc(const vec4 &disc) {
    vec3 v = camera() - origin;
    // u and w span the plane facing the camera, so the circle matches the ball's outline.
    vec3 u = normalize(cross(v, modelview.getRow3(0))) * outline_radius;
    vec3 w = normalize(cross(v, u)) * outline_radius;
    vec2 points[ROTATOR_SEGMENTS + 1];
    for (int i = 0; i <= ROTATOR_SEGMENTS; i++) {
        float a = angleOf(i, ROTATOR_SEGMENTS);
        points[i] = get_screen_position(origin + w * std::cos(a) + u * std::sin(a));
    }
    if (picked != -1) {
        setBlendFunc(5, 6);
        beginTriangles(nullptr);
        // The origin is passed twice, which reduces each quad to one triangle of a fan.
        for (int i = 0; i < ROTATOR_SEGMENTS; i++)
            quad(origin_screen, points[i], points[i + 1], origin_screen, disc);
        endTriangles();
        setBlendFunc(0, 0);
    }
    beginLines();
    for (int i = 0; i < ROTATOR_SEGMENTS; i++)
        line(points[i], points[i + 1], disc);
    endLines();
}

// The swept sector of a ring drag, from the anchor's direction to the mouse's in steps of
// 11.25 degrees.
void WidgetManipulatorRotator::draw_sector(const vec4 &fill) {
    vec3 u1 = normalize(anchor - origin), u2 = normalize(current - origin);
    vec3 k = normalize(cross(u1, u2));
    setBlendFunc(5, 6);
    beginTriangles(nullptr);
    vec3 q0 = u1;
    for (int t = 0; t < 32; t++) {
        vec3 q1 = rotate3(k, float(t + 1) * 11.25f) * u1;
        // A smaller dot product means the step has passed the mouse's direction, so it is clamped
        // there and the loop ends. A sweep of 30 degrees takes edges at 11.25, 22.5 and 30.
        if (dot(q1, u1) < dot(u2, u1))
            q1 = u2;
        quad(origin_screen, get_screen_position(origin + q0 * scale),
             get_screen_position(origin + q1 * scale), origin_screen, fill);
        q0 = q1;
        if (std::fabs(q1.x - u2.x) < 1e-6f && std::fabs(q1.y - u2.y) < 1e-6f &&
            std::fabs(q1.z - u2.z) < 1e-6f)
            break;
    }
    endTriangles();
    setBlendFunc(0, 0);
    beginLines();
    line(origin_screen, get_screen_position(origin + u1 * scale), fill);
    line(origin_screen, get_screen_position(origin + u2 * scale), fill);
    endLines();
}

// The near half of each ring, cut exactly at the view plane.
void WidgetManipulatorRotator::draw_rings(const vec4 colors[3]) {
    beginLines();
    for (int i = 0; i < ROTATOR_SEGMENTS; i++) {
        for (int r = 0; r < 3; r++) {
            if (!(mask & (1 << r)))
                continue;
            vec3 p = ring_point(r, i), q = ring_point(r, i + 1);
            float a = front(p), b = front(q);
            if (a <= 0.0f && b <= 0.0f)
                continue;
            // a and b have opposite signs when a cut is made, so the divisor can't be zero. With a
            // = -1 and b = 3 the start lies three quarters of the way from q to p.
            vec3 from = a < 0.0f ? q + (p - q) * (b / (b - a)) : p;
            vec3 to = b < 0.0f ? p + (q - p) * (a / (a - b)) : q;
            line(get_screen_position(from), get_screen_position(to), colors[r]);
        }
    }
    endLines();
}

void WidgetManipulatorRotator::draw_label() {
    if (!is_dragging() || picked < 1 || picked > 3)
        return;
    vec3 u1 = normalize(anchor - origin), u2 = normalize(current - origin);
    float angle = ring_angle(u1, u2);
    char text[96];
    static const char *const formats[3] = {"%.1f 0.0 0.0", "0.0 %.1f 0.0", "0.0 0.0 %.1f"};
    snprintf(text, sizeof(text), formats[picked - 1], angle);
    int width = 0, height = 0;
    get_text_size(text, width, height);
    // Screen y grows downwards, so the label sits above the ball, centred on the origin.
    render_text(int(origin_screen.x) - width / 2, int(origin_screen.y) - (3 * height) / 2 - size,
                get_font_color(1.0f, 1), text);
}
