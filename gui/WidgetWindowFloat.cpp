// The window's float effect: the perspective transform that shrinks and tilts a window towards
// the nearest edges of its area, and the mapping of the mouse back onto the window.

#include "gui/WidgetWindow.h"

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"

#include <algorithm>
#include <cmath>

namespace {

// tan 60 degrees: at this depth the perspective of 60 degrees maps a unit to a pixel.
constexpr float FLOAT_DEPTH = 1.7320508f;

// An edge's weight: its closeness, 1 at the edge, raised to the 16th power.
float floatWeight(float closeness) {
    return std::pow(std::clamp(closeness, 0.0f, 1.0f), 16.0f);
}

vec2 floatProject(const mat4 &m, float x, float y) {
    const vec4 p = m * vec4(x, y, 0.0f, 1.0f);
    return vec2(p.x / p.w, p.y / p.w);
}

void floatBounds(const mat4 &m, int w, int h, vec2 &low, vec2 &high) {
    low = vec2(1e30f);
    high = vec2(-1e30f);
    for (const vec2 &corner : {vec2(0.0f), vec2(float(w), 0.0f), vec2(0.0f, float(h)),
                               vec2(float(w), float(h))}) {
        const vec2 p = floatProject(m, corner.x, corner.y);
        low = vec2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = vec2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
}

// The shift that leans the projected window back onto the side it drifted from.
float floatAnchor(float low, float high, int size) {
    const float d = std::fabs(low) - std::fabs(float(size) - high);
    const float k = std::clamp(std::fabs(d) * 0.5f, 0.0f, 1.0f);
    return d < 0.0f ? -low * k : (float(size) - high) * k;
}

} // namespace

/* A rotation about the y axis leans the window's left edge back, one about the y axis through
 * x = w its right edge, about the x axis its top and about the x axis through y = h its bottom;
 * their sum weighted by the closeness of each edge of the area is the tilt (the perspective
 * divide keeps only the ratios). An area of no width or height gives no weights, and without
 * any weight the window does not tilt.
 */
mat4 WidgetWindow::getFloatTransform(int x, int y, int w, int h, int x0, int y0, int x1, int y1,
                                     float f) {
    const float aw = float(x1 - x0), ah = float(y1 - y0);
    const float fw = float(w), fh = float(h);
    const float left = aw > 0.0f ? floatWeight(2.0f * float(x1 - x - x0) / aw - 1.0f) : 0.0f;
    const float right = aw > 0.0f ? floatWeight(2.0f * float(x + w) / aw - 1.0f) : 0.0f;
    const float top = ah > 0.0f ? floatWeight(2.0f * float(y1 - y - y0) / ah - 1.0f) : 0.0f;
    const float bottom = ah > 0.0f ? floatWeight(2.0f * float(y + h) / ah - 1.0f) : 0.0f;
    const float px = fw * 0.5f - fw * left / 3.0f + fw * right / 3.0f;
    const float py = fh * 0.5f - fh * top / 3.0f + fh * bottom / 3.0f;
    const float angle = 1.0f - std::pow(1.0f - f, 0.2f);
    const float shrink = (1.0f - f) * (1.0f - f);
    mat4 tilt = mat4_identity;
    if (left + right + top + bottom > 0.0f) {
        tilt = rotateY(angle) * left +
               translate(fw, 0.0f, 0.0f) * rotateY(-angle) * translate(-fw, 0.0f, 0.0f) * right +
               rotateX(-angle) * top +
               translate(0.0f, fh, 0.0f) * rotateX(angle) * translate(0.0f, -fh, 0.0f) * bottom;
    }
    const mat4 transform = translate(px, py, 0.0f) * perspective(60.0f, 1.0f, 0.01f, 100.0f) *
                           scale(shrink, shrink, 1.0f) * translate(-px, -py, -FLOAT_DEPTH) *
                           tilt;
    vec2 low, high;
    floatBounds(transform, w, h, low, high);
    return translate(floatAnchor(low.x, high.x, w), floatAnchor(low.y, high.y, h), 0.0f) *
           transform;
}

/* The projected window is two triangles, (0, 0) (w, 0) (w, h) and (0, 0) (w, h) (0, h); the
 * projection keeps the diagonal straight, so the point lies in the one on its side of it. Its
 * barycentric weights on the screen, each divided by its corner's w and normalised, are its
 * weights on the window (the perspective-correct weights), which carry it back exactly. A
 * triangle of no area maps every point to its first corner.
 */
vec2 WidgetWindow::getFloatInverse(const mat4 &transform, int w, int h, float x, float y) {
    const vec2 corners[4] = {vec2(0.0f), vec2(float(w), 0.0f), vec2(float(w), float(h)),
                             vec2(0.0f, float(h))};
    vec2 p[4];
    float depth[4];
    for (int i = 0; i < 4; i++) {
        const vec4 q = transform * vec4(corners[i].x, corners[i].y, 0.0f, 1.0f);
        depth[i] = q.w;
        p[i] = std::fabs(q.w) > 1e-30f ? vec2(q.x / q.w, q.y / q.w) : vec2(0.0f);
    }
    auto cross = [](const vec2 &a, const vec2 &b) { return a.x * b.y - a.y * b.x; };
    const vec2 q(x, y);
    const float side = cross(p[2] - p[0], q - p[0]), first = cross(p[2] - p[0], p[1] - p[0]);
    const int i1 = side * first >= 0.0f ? 1 : 2, i2 = i1 + 1;
    const vec2 e1 = p[i1] - p[0], e2 = p[i2] - p[0], d = q - p[0];
    const float det = cross(e1, e2);
    if (std::fabs(det) <= 1e-6f)
        return corners[0];
    const float u = cross(d, e2) / det, v = cross(e1, d) / det;
    const float k0 = (1.0f - u - v) / depth[0], k1 = u / depth[i1], k2 = v / depth[i2];
    const float sum = k0 + k1 + k2;
    if (!(std::fabs(sum) > 1e-30f) || !std::isfinite(sum))
        return corners[0];
    return (corners[0] * k0 + corners[i1] * k1 + corners[i2] * k2) * (1.0f / sum);
}
