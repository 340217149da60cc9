/*
 * Moves a transform with three arrows and three squares, each square spanning two axes. idle()
 * records on which side of each axis the camera lies, and arrange() and pick() both rely on those
 * signs, so the squares are hit where they are drawn. pick() leaves the chosen handle in picked;
 * drag() turns it into a translation, snaps the resulting position and calls arrange() so that the
 * screen points follow. draw() works from those points.
 */
#include "editor/WidgetManipulatorTranslator.h"

#include "gui/Gui.h"
#include "math/Transform.h"

#include <cmath>
#include <cstdio>

namespace {

// The squares' side, in gizmo units.
constexpr float TRANSLATOR_SQUARE = 0.3f;
const vec4 TRANSLATOR_FILL(0.5f, 0.5f, 0.5f, 0.25f);
const vec4 TRANSLATOR_PICKED_FILL(1.0f, 1.0f, 0.0f, 0.25f);

// Takes gizmo units already multiplied by the facing sign, so a negative value means the side away
// from the camera. The edges count as inside.
int inSquare(float a, float b) {
    return a >= 0.0f && a <= TRANSLATOR_SQUARE && b >= 0.0f && b <= TRANSLATOR_SQUARE;
}

// The two axes a square lies between, in the order its corners name them.
struct TranslatorSquare {
    // These numbers must match the SQUARE_ constants, which are protected in the class and cannot
    // be named at this scope.
    int handle;
    int first, second;
    // The corners: on the first axis, on both, on the second.
    int first_corner, both_corner, second_corner;
};

// XY, YZ, XZ: the order the squares are drawn in.
const TranslatorSquare TRANSLATOR_SQUARES[3] = {
    {8, 0, 1, 0, 5, 1},
    {6, 1, 2, 1, 3, 2},
    {7, 2, 0, 2, 4, 0},
};

} // namespace

WidgetManipulatorTranslator::WidgetManipulatorTranslator(Gui *gui)
    : WidgetManipulator(gui, GUI_CURSOR_MOVE) {}

// The axes themselves are never flipped here; the facing sign moves the corner instead. With b = 0
// the second axis drops out and the point lies on the first.
vec3 WidgetManipulatorTranslator::corner(float a, int first, float b, int second) const {
    return origin + (axis[first] * (a * facing[first]) + axis[second] * (b * facing[second])) *
                        (TRANSLATOR_SQUARE * scale);
}

void WidgetManipulatorTranslator::arrange() {
    lay_out_axes();
    for (int i = 0; i < 3; i++)
        corners[i] = get_screen_position(corner(1.0f, i, 0.0f, i));
    // Indices 3 to 5 are the outer corners that TRANSLATOR_SQUARES refers to as both_corner, so
    // the two orders must change together.
    corners[3] = get_screen_position(corner(1.0f, 2, 1.0f, 1));
    corners[4] = get_screen_position(corner(1.0f, 2, 1.0f, 0));
    corners[5] = get_screen_position(corner(1.0f, 1, 1.0f, 0));
    place_square(size);
}

void WidgetManipulatorTranslator::pick(const vec2 &m) {
    vec3 in[3];
    axis_planes(m, in);
    pick_axes(m, in);
    // The plane of a square is the plane across its third axis.
    auto square = [&](int across, int a, int b) {
        vec3 d = in[across] - origin;
        // With scale 2 and facing -1, a point at -0.4 along the axis becomes -0.4 * -1 / 2 = 0.2,
        // which is inside.
        return inSquare(dot(d, axis[a]) * facing[a] / scale, dot(d, axis[b]) * facing[b] / scale);
    };
    // The squares are tested after the arrows and overwrite their result. Each needs both of its
    // axis bits: 6 is bits 1 and 2, Y and Z. If several squares are hit, the last one tested wins.
    if ((mask & 6) == 6 && square(0, 1, 2)) {
        picked = SQUARE_YZ;
        anchor = in[0];
    }
    if ((mask & 3) == 3 && square(2, 0, 1)) {
        picked = SQUARE_XY;
        anchor = in[2];
    }
    if ((mask & 5) == 5 && square(1, 0, 2)) {
        picked = SQUARE_XZ;
        anchor = in[1];
    }
}

void WidgetManipulatorTranslator::drag(const vec2 &m) {
    vec3 p[3];
    const vec3 v = restart_axis_drag(m, p);
    vec3 t;
    // An arrow keeps the part of the drag along its own axis. A square projects the point in its
    // plane on its two axes, which leaves out the third. Without a handle the transform is not
    // touched.
    switch (picked) {
    case 0:
    case 1:
    case 2:
        t = axis[picked] * dot(axis_drag(picked, p, v), axis[picked]);
        break;
    case SQUARE_YZ:
        t = axis[2] * dot(p[0], axis[2]) + axis[1] * dot(p[0], axis[1]);
        break;
    case SQUARE_XZ:
        t = axis[2] * dot(p[1], axis[2]) + axis[0] * dot(p[1], axis[0]);
        break;
    case SQUARE_XY:
        t = axis[1] * dot(p[2], axis[1]) + axis[0] * dot(p[2], axis[0]);
        break;
    default:
        return;
    }
    // Multiplying on the left adds t to the position and leaves rotation and scale as they are.
    // The snap has to follow, since it works on the final position.
    transform = translate(t) * transform;
    transform.setColumn3(3, snap_vector(transform.getColumn3(3)));
    arrange();
}

// The squares face the camera: each axis's sign is the side of it nearer the camera.
void WidgetManipulatorTranslator::idle() {
    const vec3 v = camera() - transform.getColumn3(3);
    // An axis seen exactly edge-on gets +1, so the sign is never zero and a square cannot
    // collapse.
    for (int i = 0; i < 3; i++)
        facing[i] = dot(v, axis[i]) < 0.0f ? -1.0f : 1.0f;
}

int WidgetManipulatorTranslator::moves(int axis_number) const {
    // Each row lists the handles that move one axis: the XZ square is in rows 0 and 2, so it moves
    // X and Z but not Y.
    static const int handles[3][3] = {{0, SQUARE_XZ, SQUARE_XY},
                                      {1, SQUARE_YZ, SQUARE_XY},
                                      {2, SQUARE_YZ, SQUARE_XZ}};
    for (int handle : handles[axis_number]) {
        if (picked == handle)
            return 1;
    }
    return 0;
}

void WidgetManipulatorTranslator::draw() {
    vec4 colors[3] = {RED, GREEN, BLUE};
    vec4 fills[3];
    for (int i = 0; i < 3; i++) {
        if (moves(i))
            colors[i] = YELLOW;
        colors[i] = tinted(colors[i]);
        // fills follows the order of TRANSLATOR_SQUARES, while colors is indexed by axis number.
        fills[i] = tinted(TRANSLATOR_SQUARES[i].handle == picked ? TRANSLATOR_PICKED_FILL
                                                                 : TRANSLATOR_FILL);
    }
    vec4 trail = color;
    trail.z = 0.0f;
    beginLines();
    line(get_screen_position(start.getColumn3(3)), origin_screen, trail);
    endLines();
    draw_squares(fills);
    draw_arrows(colors);
    draw_labels();
}

void WidgetManipulatorTranslator::draw_squares(const vec4 fills[3]) {
    auto enabled = [this](const TranslatorSquare &s) {
        // For the square between Z and X this is 4 | 1 = 5, and both bits must be enabled.
        int bits = (1 << s.first) | (1 << s.second);
        return (mask & bits) == bits;
    };
    setBlendFunc(5, 6);
    beginTriangles(nullptr);
    for (int i = 0; i < 3; i++) {
        const TranslatorSquare &s = TRANSLATOR_SQUARES[i];
        if (enabled(s))
            quad(origin_screen, corners[s.first_corner], corners[s.both_corner],
                 corners[s.second_corner], fills[i]);
    }
    endTriangles();
    setBlendFunc(0, 0);
    beginLines();
    for (int i = 0; i < 3; i++) {
        const TranslatorSquare &s = TRANSLATOR_SQUARES[i];
        if (!enabled(s))
            continue;
        line(corners[s.first_corner], corners[s.both_corner], fills[i]);
        line(corners[s.second_corner], corners[s.both_corner], fills[i]);
        // The picked square's inner edges lie on the axis lines, so draw_arrows() draws them after
        // those lines instead.
        if (s.handle != picked) {
            line(origin_screen, corners[s.first_corner], fills[i]);
            line(origin_screen, corners[s.second_corner], fills[i]);
        }
    }
    endLines();
}

void WidgetManipulatorTranslator::draw_arrows(const vec4 colors[3]) {
    beginLines();
    for (int i = 0; i < 3; i++) {
        if (mask & (1 << i))
            line(origin_screen, ends[i], colors[i]);
    }
    // The picked square's inner edges over the axis lines.
    for (int i = 0; i < 3; i++) {
        const TranslatorSquare &s = TRANSLATOR_SQUARES[i];
        int bits = (1 << s.first) | (1 << s.second);
        if (s.handle == picked && (mask & bits) == bits) {
            vec4 fill = tinted(TRANSLATOR_PICKED_FILL);
            line(origin_screen, corners[s.first_corner], fill);
            line(origin_screen, corners[s.second_corner], fill);
        }
    }
    endLines();
    setBlendFunc(5, 6);
    beginTriangles(nullptr);
    for (int i = 0; i < 3; i++) {
        if (!(mask & (1 << i)))
            continue;
        // The other two axes span the base circle of the arrow head: for Y they are Z and X.
        const vec3 &a = axis[(i + 1) % 3];
        const vec3 &b = axis[(i + 2) % 3];
        auto base = [&](int k) {
            // Sixteen steps make a full turn, so k = 4 is a quarter and k = 16 comes back to the
            // start and closes the cone.
            float angle = float(k) * 6.2831855f / 16.0f;
            return get_screen_position(origin + (axis[i] * 0.75f + a * (0.05f * std::cos(angle)) +
                                                 b * (0.05f * std::sin(angle))) *
                                                    scale);
        };
        vec2 previous = base(0);
        for (int k = 0; k < 16; k++) {
            vec2 next = base(k + 1);
            triangle(previous, ends[i], next, colors[i]);
            previous = next;
        }
    }
    endTriangles();
    setBlendFunc(0, 0);
}

void WidgetManipulatorTranslator::draw_labels() {
    if (!is_dragging() || picked == -1)
        return;
    vec3 moved = origin - start.getColumn3(3);
    for (int i = 0; i < 3; i++) {
        if (!moves(i))
            continue;
        char text[64];
        snprintf(text, sizeof(text), "%.3f", moved[i]);
        render_label(ends[i], text);
    }
}
