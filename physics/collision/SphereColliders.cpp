#include "physics/collision/SphereColliders.h"

#include "math/Intersection.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/SegmentClip.h"
#include "physics/collision/ShapeSphere.h"

#include <algorithm>
#include <cmath>

namespace {

const ShapeShapeCollider sphere_sphere_collider(Shape::SHAPE_SPHERE, Shape::SHAPE_SPHERE,
                                                collide_sphere_sphere);
const ShapeShapeCollider capsule_sphere_collider(Shape::SHAPE_CAPSULE, Shape::SHAPE_SPHERE,
                                                 collide_capsule_sphere);
const ShapeShapeCollider capsule_capsule_collider(Shape::SHAPE_CAPSULE, Shape::SHAPE_CAPSULE,
                                                  collide_capsule_capsule);
const ShapeTriangleCollider sphere_triangle_collider(Shape::SHAPE_SPHERE, collide_sphere_triangles);
const ShapeTriangleCollider capsule_triangle_collider(Shape::SHAPE_CAPSULE,
                                                      collide_capsule_triangles);

const vec3 UP(0.0f, 0.0f, 1.0f);

// Ids wrap as unsigned 32-bit values (see the header).
int feature_id(int number, unsigned int scale, unsigned int feature) {
    return int(static_cast<unsigned int>(number) * scale + feature);
}

// The first time t within [0, ifps) at which the offset d + w t between two moving centres
// shrinks to the touching distance R, given excess = |d|^2 - R^2: the smaller root of
// |d + w t|^2 = R^2. Nothing for a slow or separating motion or a path that only grazes.
int time_of_impact(const vec3 &d, const vec3 &w, float excess, float ifps, float &t) {
    float b = length2(w);
    if (b < 1e-6f)
        return 0;
    float g = dot(d, w);
    if (g >= 0.0f)
        return 0;
    float discriminant = g * g - b * excess;
    if (discriminant < 1e-6f)
        return 0;
    t = -(g + std::sqrt(discriminant)) / b;
    return t >= 0.0f && t < ifps;
}

// Overlapping spheres at centres p1 + d and p1 (|d|^2 = q > 0), radii summing to sum.
void add_overlap(const vec3 &p1, const vec3 &d, float q, float sum, int id,
                 Vector<ShapeContact> &contacts) {
    float distance = std::sqrt(q);
    add_contact(id, p1 + d * 0.5f, d * (1.0f / distance), 0.0f, sum - distance, contacts);
}

// A sphere of shape a at pa against one of shape b at pb, swept with the shapes' velocities
// when either shape is continuous.
void sphere_pair(const Shape *a, const vec3 &pa, float ra, const Shape *b, const vec3 &pb, float rb,
                 int id, Vector<ShapeContact> &contacts, float ifps) {
    if (a->isContinuous() || b->isContinuous())
        sphere_contact_swept(pa, a->getVelocity(), ra, pb, b->getVelocity(), rb, id, contacts,
                             ifps);
    else
        sphere_contact(pa, ra, pb, rb, id, contacts);
}

// Edge i of a triangle joins the two vertices other than vertex i.
const vec3 &edge_start(const vec3 vertices[3], int i) {
    return vertices[(i + 1) % 3];
}
const vec3 &edge_end(const vec3 vertices[3], int i) {
    return vertices[(i + 2) % 3];
}

// The active edge nearest to p within r (at least 1e-6 away, a later edge winning a tie): the
// unit normal from it towards p and the depth.
int nearest_edge(const vec3 &p, float r, const vec3 vertices[3], const unsigned char edges[3],
                 vec3 &normal, float &depth) {
    float best = r * r;
    int found = 0;
    vec3 delta;
    for (int i = 0; i < 3; i++) {
        if (edges[i] == 0)
            continue;
        vec3 d = p - closest_on_segment(p, edge_start(vertices, i), edge_end(vertices, i));
        float s = length2(d);
        if (s >= 1e-6f && s <= best) {
            best = s;
            delta = d;
            found = 1;
        }
    }
    if (!found)
        return 0;
    float distance = std::sqrt(best);
    normal = delta * (1.0f / distance);
    depth = r - distance;
    return found;
}

// The point of the active edge that the path p -> end passes nearest, within r.
int nearest_edge_on_path(const vec3 &p, const vec3 &end, float r, const vec3 vertices[3],
                         const unsigned char edges[3], vec3 &ret) {
    float best = r * r;
    int found = 0;
    for (int i = 0; i < 3; i++) {
        if (edges[i] == 0)
            continue;
        vec3 on_path, on_edge;
        getClosestPointsOnSegments(p, end, edge_start(vertices, i), edge_end(vertices, i), on_path,
                                   on_edge);
        float s = length2(on_path - on_edge);
        if (s <= best) {
            best = s;
            ret = on_edge;
            found = 1;
        }
    }
    return found;
}

int inside(const vec3 &p, const vec3 vertices[3], const vec3 &normal) {
    return pointTriangleInside(p, vertices[0], vertices[1], vertices[2], normal);
}

// A sphere of the shape's radius at one of its points against a triangle, swept with the shape's
// velocity when asked.
void sphere_at(const Shape *shape, const vec3 &p, float r, int swept, const vec3 vertices[3],
               const unsigned char edges[3], const vec4 &plane, int number, int first,
               Vector<ShapeContact> &contacts, float ifps) {
    if (swept)
        sphere_triangle_contact_swept(p, shape->getVelocity(), r, vertices, edges, plane, number,
                                      first, contacts, ifps);
    else
        sphere_triangle_contact(p, r, vertices, edges, plane, number, first, contacts);
}

} // namespace

/******************************************************************************\
 *
 * Sphere pairs
 *
\******************************************************************************/

void sphere_contact(const vec3 &p0, float r0, const vec3 &p1, float r1, int id,
                    Vector<ShapeContact> &contacts) {
    vec3 d = p0 - p1;
    float q = length2(d);
    if (q < 1e-6f) {
        add_contact(id, p0, UP, 0.0f, r0, contacts);
        return;
    }
    float sum = r0 + r1;
    if (q < sum * sum)
        add_overlap(p1, d, q, sum, id, contacts);
}

void sphere_contact_swept(const vec3 &p0, const vec3 &u0, float r0, const vec3 &p1, const vec3 &u1,
                          float r1, int id, Vector<ShapeContact> &contacts, float ifps) {
    vec3 d = p0 - p1;
    float q = length2(d);
    if (q < 1e-6f) {
        add_contact(id, p0, UP, 0.0f, std::min(r0, r1), contacts);
        return;
    }
    float sum = r0 + r1;
    if (q < sum * sum) {
        add_overlap(p1, d, q, sum, id, contacts);
        return;
    }
    float t;
    if (!time_of_impact(d, u0 - u1, q - sum * sum, ifps, t))
        return;
    vec3 c1 = p1 + u1 * t;
    vec3 m = p0 + u0 * t - c1;
    add_contact(id, c1 + m * 0.5f, normalize(m), t, 0.0f, contacts);
}

void collide_sphere_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                           float ifps) {
    const auto *s0 = static_cast<const ShapeSphere *>(shape0);
    const auto *s1 = static_cast<const ShapeSphere *>(shape1);
    sphere_pair(s0, s0->getCenter(), s0->getRadius(), s1, s1->getCenter(), s1->getRadius(), 0,
                contacts, ifps);
}

void collide_capsule_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                            float ifps) {
    const auto *capsule = static_cast<const ShapeCapsule *>(shape0);
    const auto *sphere = static_cast<const ShapeSphere *>(shape1);
    vec3 k = closest_on_segment(sphere->getCenter(), capsule->getEnd0(), capsule->getEnd1());
    sphere_pair(capsule, k, capsule->getRadius(), sphere, sphere->getCenter(), sphere->getRadius(),
                0, contacts, ifps);
}

// Nearly parallel capsules touch along a stretch: both ends of each against the other's
// segment keep them from rocking on one point.
void collide_capsule_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                             float ifps) {
    const auto *a = static_cast<const ShapeCapsule *>(shape0);
    const auto *b = static_cast<const ShapeCapsule *>(shape1);
    float ra = a->getRadius(), rb = b->getRadius();
    const vec3 &a0 = a->getEnd0(), &a1 = a->getEnd1(), &b0 = b->getEnd0(), &b1 = b->getEnd1();
    if (std::fabs(dot(a->getAxis(), b->getAxis())) > 0.9999f) {
        sphere_pair(a, a0, ra, b, closest_on_segment(a0, b0, b1), rb, 0, contacts, ifps);
        sphere_pair(a, a1, ra, b, closest_on_segment(a1, b0, b1), rb, 1, contacts, ifps);
        sphere_pair(a, closest_on_segment(b0, a0, a1), ra, b, b0, rb, 2, contacts, ifps);
        sphere_pair(a, closest_on_segment(b1, a0, a1), ra, b, b1, rb, 3, contacts, ifps);
        return;
    }
    vec3 pa, pb;
    getClosestPointsOnSegments(a0, a1, b0, b1, pa, pb);
    sphere_pair(a, pa, ra, b, pb, rb, -1, contacts, ifps);
}

/******************************************************************************\
 *
 * Spheres against triangles
 *
\******************************************************************************/

void sphere_triangle_contact(const vec3 &p, float r, const vec3 vertices[3],
                             const unsigned char edges[3], const vec4 &plane, int triangle,
                             int first, Vector<ShapeContact> &contacts) {
    vec3 n(plane);
    float e = dot(n, p) + plane.w;
    if (e < 0.0f || e > r - 1e-6f)
        return;
    vec3 normal = n;
    float depth = r - e;
    if (!inside(p, vertices, n) && !nearest_edge(p, r, vertices, edges, normal, depth))
        return;
    add_contact_unique(feature_id(triangle, 16u, 15u), p - normal * r, normal, 0.0f, depth, first,
                       contacts);
}

// A sphere that touches the plane now would reach it at a negative time, so the discrete test
// is all there is for it.
void sphere_triangle_contact_swept(const vec3 &p, const vec3 &v, float r, const vec3 vertices[3],
                                   const unsigned char edges[3], const vec4 &plane, int triangle,
                                   int first, Vector<ShapeContact> &contacts, float ifps) {
    vec3 n(plane);
    float e = dot(n, p) + plane.w;
    if (e < 0.0f)
        return;
    if (e < r - 1e-6f) {
        sphere_triangle_contact(p, r, vertices, edges, plane, triangle, first, contacts);
        return;
    }
    float vn = dot(n, v);
    if (vn > -1e-6f || e + vn * ifps > r - 1e-6f)
        return;
    float t = (e - r) / -vn;
    if (!(t >= 0.0f && t < ifps))
        return;
    int id = feature_id(triangle, 16u, 15u);
    vec3 centre = p + v * t;
    if (inside(centre, vertices, n)) {
        add_contact_unique(id, centre - n * r, n, t, 0.0f, first, contacts);
        return;
    }
    vec3 c;
    if (!nearest_edge_on_path(p, p + v * ifps, r, vertices, edges, c) ||
        !time_of_impact(p - c, v, length2(p - c) - r * r, ifps, t))
        return;
    centre = p + v * t;
    vec3 normal = normalize(centre - c);
    add_contact_unique(id, centre - normal * r, normal, t, 0.0f, first, contacts);
}

void clip_segment_triangle(const vec3 &a0, const vec3 &a1, const vec3 vertices[3],
                           const vec4 &plane, vec3 &q0, vec3 &q1) {
    vec3 n(plane);
    q0 = a0 - n * (dot(n, a0) + plane.w);
    q1 = a1 - n * (dot(n, a1) + plane.w);
    // The side plane of each edge faces out of the triangle; an end outside it moves to the
    // crossing when the other end lies inside.
    for (int k = 0; k < 3; k++) {
        const vec3 &v0 = vertices[k];
        vec3 m = cross(vertices[(k + 1) % 3] - v0, n);
        clip_segment_side(dot(m, q0 - v0), dot(m, q1 - v0), q0, q1);
    }
    settle_clipped_ends(inside(q0, vertices, n), inside(q1, vertices, n), a0, a1, vertices, 3, q0,
                        q1);
}

void collide_sphere_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                              const vec4 &plane, int triangle, int first,
                              Vector<ShapeContact> &contacts, float ifps) {
    const auto *sphere = static_cast<const ShapeSphere *>(shape);
    sphere_at(sphere, sphere->getCenter(), sphere->getRadius(), sphere->isContinuous(), vertices,
              edges, plane, triangle, first, contacts, ifps);
}

// The main point sweeps with the capsule; the two points under the ends of the part over the
// triangle are tested where they are, so a capsule lying on a face rests on three points.
void collide_capsule_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                               const vec4 &plane, int triangle, int first,
                               Vector<ShapeContact> &contacts, float ifps) {
    const auto *capsule = static_cast<const ShapeCapsule *>(shape);
    const vec3 &a0 = capsule->getEnd0(), &a1 = capsule->getEnd1();
    float r = capsule->getRadius();
    vec3 q0, q1;
    clip_segment_triangle(a0, a1, vertices, plane, q0, q1);
    rest_segment_on_part(a0, a1, q0, q1, [&](const vec3 &point, int k) {
        sphere_at(capsule, point, r, k == 0 && capsule->isContinuous(), vertices, edges, plane,
                  feature_id(triangle, 16u, unsigned(k)), first, contacts, ifps);
    });
}
