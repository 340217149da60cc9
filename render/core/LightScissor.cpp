#include "render/core/LightScissor.h"

#include "math/Projection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float SCISSOR_HUGE = 1e9f;

// Widens [lo, hi] to v; a NaN widens nothing.
void extend(float v, float &lo, float &hi) {
    if (v < lo)
        lo = v;
    if (v > hi)
        hi = v;
}

// The depth extent of the points (c.x, c.y, c.z - h) and (c.x, c.y, c.z + h). The divisor is
// kept away from 0 so that a point in the eye's plane stays finite.
void extend_depth(const mat4 &projection, const vec3 &c, float h, vec3 &min, vec3 &max) {
    for (float z : {c.z - h, c.z + h}) {
        vec4 q = projection * vec4(c.x, c.y, z, 1.0f);
        extend(q.z / std::max(std::fabs(q.w), 1e-6f), min.z, max.z);
    }
}

// Two planes through the eye that contain the other screen axis and touch a volume: normal k
// is (e[k], ez[k]) in the plane of the screen axis and z, the volume on its positive side.
struct tangent_planes {
    float e[2];
    float ez[2];
};

// The two tangent planes of a circle (centre a along the screen axis, cz along z) seen from
// the eye. None when the eye is inside the circle or the centre lies too near the eye's plane.
bool circle_tangents(float a, float cz, float r, tangent_planes &planes) {
    float u = cz * cz + a * a;
    float w = -r * a;
    float d = w * w - (r * r - cz * cz) * u;
    if (!(d > 0.0f && r * 0.0001f < std::fabs(cz)))
        return false;
    float s = std::sqrt(d);
    planes.e[0] = (s - w) / u;
    planes.e[1] = (r * a - s) / u;
    for (int k = 0; k < 2; k++)
        planes.ez[k] = (r - a * planes.e[k]) / cz;
    return true;
}

// Narrows [min[axis], max[axis]] by the screen line where each plane meets the near plane:
// the volume lies on the side its normal points to.
void narrow_by_planes(const mat4 &projection, float znear, int axis, const tangent_planes &planes,
                      vec3 &min, vec3 &max) {
    for (int k = 0; k < 2; k++) {
        vec4 p(0.0f, 0.0f, -znear, 1.0f);
        p[axis] = znear * planes.ez[k] / planes.e[k];
        vec4 q = projection * p;
        float v = q[axis] / std::fabs(q.w);
        if (planes.e[k] > 0.0f && v >= min[axis])
            min[axis] = v;
        if (planes.e[k] < 0.0f && v <= max[axis])
            max[axis] = v;
    }
}

// Narrows the screen extent along axis by the tangent planes of a circle of radius r centred at
// c; without tangents the extent is left as it is.
void narrow_by_circle(const mat4 &projection, float znear, int axis, const vec3 &c, float r,
                      vec3 &min, vec3 &max) {
    tangent_planes planes;
    if (circle_tangents(c[axis], c.z, r, planes))
        narrow_by_planes(projection, znear, axis, planes, min, max);
}

// An ellipse by two semi-axis vectors: its points are u cos(t) + v sin(t).
struct ellipse {
    vec3 u;
    vec3 v;
};

// How far the ellipse reaches along the unit direction n.
float support(const ellipse &e, const vec3 &n) {
    float a = dot(n, e.u);
    float b = dot(n, e.v);
    return std::sqrt(a * a + b * b);
}

// Two orthonormal vectors perpendicular to the unit direction d, crossed with the axis least
// parallel to it so that the cross product never vanishes.
void plane_basis(const vec3 &d, vec3 &b1, vec3 &b2) {
    vec3 k = std::fabs(d.x) < 0.9f ? vec3(1.0f, 0.0f, 0.0f) : vec3(0.0f, 1.0f, 0.0f);
    b1 = normalize(cross(d, k));
    b2 = cross(d, b1);
}

// The ellipse that the ellipsoid (unit axes, radii) covers seen along the unit direction d.
// Along one of its axes that is the other two axes; otherwise the principal axes of the
// outline's 2 x 2 form in a basis of the plane perpendicular to d, in closed form. Equal
// diagonal terms put the principal direction at 45 degrees, where the closed form would divide
// noise by noise.
ellipse outline(const vec3 axes[3], const vec3 &radius, const vec3 &d) {
    for (int i = 0; i < 3; i++) {
        if (length2(cross(axes[i], d)) < 1e-6f) {
            int j = (i + 1) % 3, k = (i + 2) % 3;
            return {axes[j] * radius[j], axes[k] * radius[k]};
        }
    }
    vec3 b1, b2;
    plane_basis(d, b1, b2);
    float g11 = 0.0f, g22 = 0.0f, g12 = 0.0f;
    for (int i = 0; i < 3; i++) {
        float p = dot(axes[i], b1) * radius[i];
        float q = dot(axes[i], b2) * radius[i];
        g11 += p * p;
        g22 += q * q;
        g12 += p * q;
    }
    float mean = (g11 + g22) * 0.5f;
    float half = (g11 - g22) * 0.5f;
    float c, s, spread;
    if (std::fabs(g11 - g22) <= 1e-6f) {
        c = s = std::sqrt(0.5f);
        spread = g12;
    } else {
        spread = std::sqrt(half * half + g12 * g12);
        float x = half >= 0.0f ? half + spread : g12;
        float y = half >= 0.0f ? g12 : spread - half;
        float inv = 1.0f / std::sqrt(x * x + y * y);
        c = x * inv;
        s = y * inv;
    }
    float u_length = std::sqrt(std::max(mean + spread, 0.0f));
    float v_length = std::sqrt(std::max(mean - spread, 0.0f));
    return {(b1 * c + b2 * s) * u_length, (b2 * c - b1 * s) * v_length};
}

constexpr int ROOT_SAMPLES = 11;

// The roots of f over [-1, 1]: a sign change (f > 0 against not) between neighbouring samples
// 0.2 apart brackets one, which false position refines in at most 10 steps. Two roots closer
// than a sample step are missed, and the caller then keeps the whole extent.
template <class F>
int find_roots(F f, float out[ROOT_SAMPLES - 1]) {
    int count = 0;
    float a = -1.0f, fa = f(a);
    for (int i = 1; i < ROOT_SAMPLES; i++) {
        float b = -1.0f + 0.2f * float(i), fb = f(b);
        if ((fa > 0.0f) != (fb > 0.0f)) {
            float x = a;
            for (int step = 0; step < 10; step++) {
                x = a - fa * (b - a) / (fb - fa);
                if (std::fabs(x - a) < 1e-5f || std::fabs(x - b) < 1e-5f)
                    break;
                float fx = f(x);
                if ((fx > 0.0f) == (fa > 0.0f)) {
                    a = x;
                    fa = fx;
                } else {
                    b = x;
                    fb = fx;
                }
            }
            out[count++] = x;
        }
        a = b;
        fa = fb;
    }
    return count;
}

// The plane of the screen axis and z, where the tangent planes' normals N(t) = (t, s) lie
// (s = +-sqrt(1 - t^2) along z): the centre and the outline's semi-axes seen there.
struct axis_plane {
    float c[2], u[2], v[2];

    axis_plane(int axis, const vec3 &centre, const ellipse &e)
        : c{centre[axis], centre.z}, u{e.u[axis], e.u.z}, v{e.v[axis], e.v.z} {}

    // N(t) . c less the outline's support along N(t): 0 where the plane touches the volume.
    float gap(float t, float s) const {
        float a = t * u[0] + s * u[1];
        float b = t * v[0] + s * v[1];
        return t * c[0] + s * c[1] - std::sqrt(a * a + b * b);
    }
};

float circle_z(float t) {
    return std::sqrt(std::max(1.0f - t * t, 0.0f));
}

// The tangent planes through the eye that contain the other screen axis, found numerically as
// the roots of the gap, first with s >= 0, then with s <= 0. Only a pair of roots is trusted.
bool ellipse_tangents(int axis, const vec3 &c, const ellipse &e, tangent_planes &planes) {
    axis_plane plane(axis, c, e);
    float roots[2][ROOT_SAMPLES - 1];
    int counts[2];
    for (int side = 0; side < 2; side++) {
        float sign = side == 0 ? 1.0f : -1.0f;
        counts[side] = find_roots([&](float t) { return plane.gap(t, sign * circle_z(t)); },
                                  roots[side]);
    }
    if (counts[0] + counts[1] != 2)
        return false;
    int k = 0;
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < counts[side]; i++, k++) {
            planes.e[k] = roots[side][i];
            planes.ez[k] = (side == 0 ? 1.0f : -1.0f) * circle_z(roots[side][i]);
        }
    }
    return true;
}

// The screen extent along axis of an ellipsoid whose outline seen along the other screen axis
// is e. A near-circle outline is bounded by its enclosing circle, where the numeric search
// would find its roots too close together.
void narrow_by_ellipse(const mat4 &projection, float znear, int axis, const vec3 &c,
                       const ellipse &e, vec3 &min, vec3 &max) {
    float a = length2(e.u), b = length2(e.v);
    if (std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0f) * 0.01f) {
        narrow_by_circle(projection, znear, axis, c, std::sqrt(std::max(a, b)), min, max);
        return;
    }
    tangent_planes planes;
    if (ellipse_tangents(axis, c, e, planes))
        narrow_by_planes(projection, znear, axis, planes, min, max);
}

// The screen bounds of a convex volume or polygon, given by its homogeneous points and edges
// in eye space, clipped at the near plane: the points in front of it and the crossings of the
// edges that pass through it.
struct near_clipped_bounds {
    const mat4 &projection;
    float znear;
    vec3 min{SCISSOR_HUGE};
    vec3 max{-SCISSOR_HUGE};

    void point(const vec4 &p) {
        if (p.z <= -znear)
            project(p);
    }

    void edge(const vec4 &p0, const vec4 &p1) {
        if ((p0.z <= -znear) != (p1.z <= -znear))
            project(lerp(p0, p1, (-znear - p0.z) / (p1.z - p0.z)));
    }

    void project(const vec4 &p) {
        vec4 q = projection * p;
        float inv = 1.0f / std::fabs(q.w);
        for (int i = 0; i < 3; i++)
            extend(q[i] * inv, min[i], max[i]);
    }
};

} // namespace

void LightScissor::reset() {
    x0 = 0.0f;
    x1 = 1.0f;
    y0 = 0.0f;
    y1 = 1.0f;
    z0 = 0.0f;
    z1 = 1.0f;
}

void LightScissor::setRect(float x0, float x1, float y0, float y1) {
    this->x0 = x0;
    this->x1 = x1;
    this->y0 = y0;
    this->y1 = y1;
}

void LightScissor::set(const mat4 &projection, const mat4 &modelview) {
    reset();
    this->projection = projection;
    this->modelview = modelview;
    mul(product, projection, modelview);
    decomposeProjection(projection, znear, zfar);
}

// The lower ends are raised with 0 first and the upper ends lowered with 1 first, so that a
// NaN bound becomes the whole range instead of entering the record.
int LightScissor::clip(const vec3 &min, const vec3 &max) {
    for (int i = 0; i < 3; i++) {
        if (min[i] > 1.0f || max[i] < -1.0f)
            return 0;
    }
    float *lo[3] = {&x0, &y0, &z0};
    float *hi[3] = {&x1, &y1, &z1};
    float a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = std::max(0.0f, (min[i] + 1.0f) * 0.5f);
        b[i] = std::min(1.0f, (max[i] + 1.0f) * 0.5f);
        if (b[i] < *lo[i] || a[i] > *hi[i])
            return 0;
    }
    for (int i = 0; i < 3; i++) {
        *lo[i] = std::max(*lo[i], a[i]);
        *hi[i] = std::min(*hi[i], b[i]);
    }
    return 1;
}

// Points in front of the eye project by their w. A polygon that reaches the eye's plane or
// behind it has no bounded projection: dividing those points by |w| would mirror them onto the
// screen and could cut off what the polygon shows, so it is clipped at the near plane instead.
int LightScissor::polygon(const vec3 *points, int count, const mat4 &transform) {
    mat4 m;
    mul(m, product, transform);
    vec2 min2(SCISSOR_HUGE), max2(-SCISSOR_HUGE);
    for (int i = 0; i < count; i++) {
        vec4 q = m * vec4(points[i], 1.0f);
        if (!(q.w > 0.0f))
            return polygon_clipped(points, count, transform);
        extend(q.x / q.w, min2.x, max2.x);
        extend(q.y / q.w, min2.y, max2.y);
    }
    return clip(vec3(min2, -1.0f), vec3(max2, 1.0f));
}

int LightScissor::polygon_clipped(const vec3 *points, int count, const mat4 &transform) {
    mat4 m;
    mul(m, modelview, transform);
    near_clipped_bounds bounds{projection, znear};
    for (int i = 0; i < count; i++) {
        vec4 p = m * vec4(points[i], 1.0f);
        bounds.point(p);
        bounds.edge(p, m * vec4(points[(i + 1) % count], 1.0f));
    }
    return clip(vec3(bounds.min.x, bounds.min.y, -1.0f), vec3(bounds.max.x, bounds.max.y, 1.0f));
}

int LightScissor::sphere(float radius, const mat4 &transform) {
    vec3 c = modelview * transform.getColumn3(3);
    vec3 min(-1.0f, -1.0f, SCISSOR_HUGE), max(1.0f, 1.0f, -SCISSOR_HUGE);
    extend_depth(projection, c, radius, min, max);
    if (min.z > 1.0f || max.z < -1.0f)
        return 0;
    for (int axis = 0; axis < 2; axis++)
        narrow_by_circle(projection, znear, axis, c, radius, min, max);
    return clip(min, max);
}

// An ellipsoid with equal radii takes the sphere's planes. Otherwise the horizontal extent comes
// from its outline seen along y and the vertical one from its outline seen along x; each
// outline's reach along z gives the depth.
int LightScissor::ellipsoid(const vec3 &radius, const mat4 &transform) {
    mat4 t;
    mul(t, modelview, transform);
    vec3 c = t.getColumn3(3);
    vec3 min(-1.0f, -1.0f, SCISSOR_HUGE), max(1.0f, 1.0f, -SCISSOR_HUGE);
    bool round = std::fabs(radius.x - radius.y) < 1e-6f && std::fabs(radius.x - radius.z) < 1e-6f;
    if (round) {
        extend_depth(projection, c, radius.y, min, max);
        extend_depth(projection, c, radius.x, min, max);
        if (min.z > 1.0f || max.z < -1.0f)
            return 0;
        narrow_by_circle(projection, znear, 0, c, radius.y, min, max);
        narrow_by_circle(projection, znear, 1, c, radius.x, min, max);
        return clip(min, max);
    }
    vec3 axes[3];
    for (int i = 0; i < 3; i++)
        axes[i] = normalize(t.getColumn3(i));
    const vec3 z_axis(0.0f, 0.0f, 1.0f);
    ellipse seen_along_y = outline(axes, radius, vec3(0.0f, 1.0f, 0.0f));
    ellipse seen_along_x = outline(axes, radius, vec3(1.0f, 0.0f, 0.0f));
    extend_depth(projection, c, support(seen_along_y, z_axis), min, max);
    extend_depth(projection, c, support(seen_along_x, z_axis), min, max);
    if (min.z > 1.0f || max.z < -1.0f)
        return 0;
    narrow_by_ellipse(projection, znear, 0, c, seen_along_y, min, max);
    narrow_by_ellipse(projection, znear, 1, c, seen_along_x, min, max);
    return clip(min, max);
}

// The corners of the clip cube, in eye space, divided by |w|; a volume wholly behind the near
// plane keeps its bounds at 1e9 and is culled.
int LightScissor::frustum(const mat4 &clip_matrix) {
    static const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    mat4 inv, m;
    mul(m, modelview, inverse(inv, clip_matrix));
    vec4 eye[8];
    near_clipped_bounds bounds{projection, znear};
    for (int i = 0; i < 8; i++) {
        vec4 q = m * vec4(corners[i][0], corners[i][1], corners[i][2], 1.0f);
        eye[i] = q * (1.0f / std::fabs(q.w));
        bounds.point(eye[i]);
    }
    for (const auto &e : edges)
        bounds.edge(eye[e[0]], eye[e[1]]);
    return clip(bounds.min, bounds.max);
}
