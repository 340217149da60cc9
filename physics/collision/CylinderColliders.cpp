#include "physics/collision/CylinderColliders.h"

#include "math/Intersection.h"
#include "math/Mat4.h"
#include "physics/collision/BallSweep.h"
#include "physics/collision/SegmentClip.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const ShapeShapeCollider cylinder_sphere_collider(Shape::SHAPE_CYLINDER, Shape::SHAPE_SPHERE,
                                                  collide_cylinder_sphere);
const ShapeShapeCollider cylinder_capsule_collider(Shape::SHAPE_CYLINDER, Shape::SHAPE_CAPSULE,
                                                   collide_cylinder_capsule);

// Features of the ball test.
enum { CAP_0, CAP_1, SIDE, NO_FEATURE = -1 };

// Ids of the capsule beside the side: its point nearest to the axis, to the rim of end 0 and to
// the rim of end 1.
constexpr int SIDE_AXIS_ID = 35, SIDE_RIM0_ID = 36, SIDE_RIM1_ID = 37;

// How far a point lies outside the cylinder, squared (0 inside).
float outside2(const ShapeCylinder *cylinder, const vec3 &p) {
    vec3 offset = p - cylinder->getCenter();
    float z = dot(offset, cylinder->getAxis());
    float beyond_cap = std::max(std::fabs(z) - cylinder->getHeight() * 0.5f, 0.0f);
    float beyond_side =
        std::max(length(offset - cylinder->getAxis() * z) - cylinder->getRadius(), 0.0f);
    return beyond_cap * beyond_cap + beyond_side * beyond_side;
}

// A unit vector square to the unit axis.
vec3 any_perpendicular(const vec3 &axis) {
    mat4 basis;
    orthoBasis(axis, basis);
    return basis.getColumn3(0);
}

// The outward direction of the side at the radial vector w of the given length. A point on the
// axis has every way out alike, and takes a fixed one.
vec3 radial_direction(const vec3 &w, float length, const vec3 &axis) {
    return length > 1e-6f ? w * (1.0f / length) : any_perpendicular(axis);
}

// A ball whose centre lies beyond a cap, outside the side's radius, meets the rim.
void rim_contact(const ShapeCylinder *cylinder, const vec3 &centre, float radius, float z,
                 const vec3 &w, float w_length, int id, Vector<ShapeContact> &contacts) {
    if (w_length <= 1e-6f)
        return;
    const vec3 &end = z >= 0.0f ? cylinder->getEnd1() : cylinder->getEnd0();
    vec3 v = end + w * (cylinder->getRadius() / w_length) - centre;
    float v2 = length2(v);
    if (v2 > radius * radius)
        return;
    vec3 normal = normalize(v);
    add_contact(id, centre + normal * radius, normal, 0.0f, radius - std::sqrt(v2), contacts);
}

} // namespace

/******************************************************************************\
 *
 * Balls and spheres
 *
\******************************************************************************/

void collide_cylinder_ball(const ShapeCylinder *cylinder, const vec3 &centre, float radius, int id,
                           Vector<ShapeContact> &contacts) {
    const vec3 &axis = cylinder->getAxis();
    float r = cylinder->getRadius(), hh = cylinder->getHeight() * 0.5f;
    vec3 offset = centre - cylinder->getCenter();
    float z = dot(offset, axis);
    vec3 w = offset - axis * z;
    float wl = length(w);
    if (z < -hh - radius || z > hh + radius || wl > r + radius)
        return;
    // The feature that the centre lies furthest beyond, its separation s.
    float s = -1e9f;
    int code = NO_FEATURE;
    bool inside = true;
    if (z < -hh) {
        inside = false;
        if (wl < r && -z - hh > s) {
            code = CAP_0;
            s = -z - hh;
        }
    }
    if (z > hh) {
        inside = false;
        if (wl < r && z - hh > s) {
            code = CAP_1;
            s = z - hh;
        }
    }
    if (wl > r) {
        inside = false;
        if (-hh < z && z < hh && wl - r > s) {
            code = SIDE;
            s = wl - r;
        }
    }
    if (inside) {
        code = z >= 0.0f ? CAP_1 : CAP_0;
        s = z >= 0.0f ? z - hh : -z - hh;
        if (wl - r > s) {
            code = SIDE;
            s = wl - r;
        }
    } else if (code == NO_FEATURE) {
        rim_contact(cylinder, centre, radius, z, w, wl, id, contacts);
        return;
    }
    vec3 normal = code == SIDE ? radial_direction(w, wl, axis) : code == CAP_1 ? axis : -axis;
    add_contact(id, inside ? centre : centre - normal * radius, -normal, 0.0f, radius - s,
                contacts);
}

void collide_cylinder_ball_swept(const ShapeCylinder *cylinder, const vec3 &centre,
                                 const vec3 &velocity, float radius, int id,
                                 Vector<ShapeContact> &contacts, float ifps) {
    sweep_ball(centre, velocity, radius, ifps, contacts,
               [&](const vec3 &at) { collide_cylinder_ball(cylinder, at, radius, id, contacts); });
}

void collide_cylinder_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                             float ifps) {
    const auto *cylinder = static_cast<const ShapeCylinder *>(shape0);
    const auto *sphere = static_cast<const ShapeSphere *>(shape1);
    if (sphere->isContinuous())
        collide_cylinder_ball_swept(cylinder, sphere->getCenter(), sphere->getVelocity(),
                                    sphere->getRadius(), 0, contacts, ifps);
    else
        collide_cylinder_ball(cylinder, sphere->getCenter(), sphere->getRadius(), 0, contacts);
}

/******************************************************************************\
 *
 * Discs and circles
 *
\******************************************************************************/

int inside_disc(const vec3 &point, const vec3 &centre, const vec3 &normal, float radius) {
    vec3 offset = point - centre;
    offset -= normal * dot(offset, normal);
    return length2(offset) < radius * radius + 1e-6f;
}

vec3 closest_point_circle(const vec3 &point, const vec3 &centre, const vec3 &normal, float radius) {
    vec3 offset = point - centre;
    offset -= normal * dot(offset, normal);
    float l2 = length2(offset);
    if (l2 < 1e-6f)
        return centre + any_perpendicular(normal) * radius;
    return centre + offset * (radius * normalizeFactor(l2));
}

int solve_quartic(const float coefficients[5], float roots[5]) {
    return solvePolynomial(roots, coefficients, 5, 1000000.0f);
}

// The distance from p + t d to the circle is stationary where (A + B t)^2 (P + 2 Q t + S t^2)
// = rho^2 (Q + S t)^2, with the axial and radial parts of the offset u from the centre and of d
// (the radial distance squared is P + 2 Q t + S t^2). The segment's ends are candidates too, so
// an end nearer than every stationary point is found, and so is a pair when no root is.
void closest_points_segment_circle(const vec3 &p, const vec3 &q, const vec3 &centre,
                                   const vec3 &normal, float radius, vec3 &on_segment,
                                   vec3 &on_circle) {
    on_segment = p;
    on_circle = closest_point_circle(p, centre, normal, radius);
    if (!points_apart(p, q))
        return;
    vec3 u = p - centre, d = q - p;
    float un = dot(u, normal), dn = dot(d, normal);
    float A = dot(u, d), B = dot(d, d), P = dot(u, u) - un * un, Q = A - un * dn, S = B - dn * dn,
          rho2 = radius * radius;
    float c[5] = {A * A * P - rho2 * Q * Q, 2.0f * (A * A * Q + A * B * P - rho2 * S * Q),
                  A * A * S + 4.0f * A * B * Q + B * B * P - rho2 * S * S,
                  2.0f * (A * B * S + B * B * Q), B * B * S};
    // The solver's tolerances are absolute: scaled to a largest coefficient of 1, the roots of
    // a short segment's quartic are found as well as those of a long one.
    float largest = 0.0f;
    for (float v : c)
        largest = std::max(largest, std::fabs(v));
    if (largest > 0.0f) {
        for (float &v : c)
            v /= largest;
    }
    float candidates[7];
    int num = solve_quartic(c, candidates);
    candidates[num++] = 0.0f;
    candidates[num++] = 1.0f;
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < num; i++) {
        vec3 s = p + d * std::clamp(candidates[i], 0.0f, 1.0f);
        vec3 c_point = closest_point_circle(s, centre, normal, radius);
        float distance = length2(s - c_point);
        if (distance < best) {
            best = distance;
            on_segment = s;
            on_circle = c_point;
        }
    }
}

void clip_segment_cylinder_cap(const vec3 &p, const vec3 &q, const vec3 &centre, const vec4 &plane,
                               float radius, vec3 &c0, vec3 &c1) {
    vec3 n(plane);
    c0 = p - n * (dot(n, p) + plane.w);
    c1 = q - n * (dot(n, q) + plane.w);
    vec3 s = c0 - centre, e = c1 - c0;
    float A = dot(e, e), B = dot(s, e), D = B * B - (dot(s, s) - radius * radius) * A;
    if (A > 1e-6f && D > 1e-6f) {
        float root = std::sqrt(D);
        vec3 start = c0;
        c1 = start + e * std::clamp(-(B + root) / A, 0.0f, 1.0f);
        c0 = start + e * std::clamp(-(B - root) / A, 0.0f, 1.0f);
    }
    if (inside_disc(c0, centre, n, radius) && inside_disc(c1, centre, n, radius))
        return;
    vec3 on_segment;
    closest_points_segment_circle(p, q, centre, n, radius, on_segment, c0);
    c1 = c0;
}

/******************************************************************************\
 *
 * Capsules
 *
\******************************************************************************/

// Beside the side the capsule is tested at its points nearest to the axis and to both rims;
// beyond a cap it rests on the part of its segment over the cap's disc.
void collide_cylinder_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                              float ifps) {
    const auto *cylinder = static_cast<const ShapeCylinder *>(shape0);
    const auto *capsule = static_cast<const ShapeCapsule *>(shape1);
    const vec3 &axis = cylinder->getAxis(), &p0 = capsule->getEnd0(), &p1 = capsule->getEnd1();
    float r = cylinder->getRadius(), hh = cylinder->getHeight() * 0.5f, R = capsule->getRadius();
    vec3 offset = capsule->getCenter() - cylinder->getCenter();
    float z = dot(offset, axis);
    float wl = length(offset - axis * z);
    int code = z >= 0.0f ? CAP_1 : CAP_0;
    float s = z >= 0.0f ? z - hh : -z - hh;
    if (!(s > -1e9f)) {
        code = NO_FEATURE;
        s = -1e9f;
    }
    if (s < wl - r)
        code = SIDE;
    if (code == NO_FEATURE)
        return;
    auto ball = [&](const vec3 &point, int id, int swept) {
        if (swept && capsule->isContinuous())
            collide_cylinder_ball_swept(cylinder, point, capsule->getVelocity(), R, id, contacts,
                                        ifps);
        else
            collide_cylinder_ball(cylinder, point, R, id, contacts);
    };
    auto outside = [&](const vec3 &p) { return outside2(cylinder, p); };
    if (code == SIDE) {
        vec3 on_capsule, on_axis, on_circle;
        getClosestPointsOnSegments(p0, p1, cylinder->getEnd0(), cylinder->getEnd1(), on_capsule,
                                   on_axis);
        ball(resting_point(p0, p1, on_capsule, on_capsule, outside), SIDE_AXIS_ID, 1);
        closest_points_segment_circle(p0, p1, cylinder->getEnd0(), axis, r, on_capsule, on_circle);
        ball(on_capsule, SIDE_RIM0_ID, 0);
        closest_points_segment_circle(p0, p1, cylinder->getEnd1(), axis, r, on_capsule, on_circle);
        ball(on_capsule, SIDE_RIM1_ID, 0);
        return;
    }
    const vec3 &end = code == CAP_1 ? cylinder->getEnd1() : cylinder->getEnd0();
    vec4 cap = code == CAP_1 ? cylinder->getCap1() : cylinder->getCap0();
    vec3 c0, c1;
    clip_segment_cylinder_cap(p0, p1, end, cap, r, c0, c1);
    rest_segment_at(resting_point(p0, p1, c0, c1, outside), p0, p1, c0, c1,
                    [&](const vec3 &point, int part) { ball(point, 16 * code + part, part == 0); });
}
