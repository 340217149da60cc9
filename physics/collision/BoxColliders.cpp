#include "physics/collision/BoxColliders.h"

#include "math/Intersection.h"
#include "physics/collision/BallSweep.h"
#include "physics/collision/SegmentClip.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeSphere.h"

#include <algorithm>
#include <cmath>

namespace {

const ShapeShapeCollider box_sphere_collider(Shape::SHAPE_BOX, Shape::SHAPE_SPHERE,
                                             collide_box_sphere);
const ShapeShapeCollider box_capsule_collider(Shape::SHAPE_BOX, Shape::SHAPE_CAPSULE,
                                              collide_box_capsule);
const ShapeShapeCollider box_box_collider(Shape::SHAPE_BOX, Shape::SHAPE_BOX, collide_box_box);
const ShapeTriangleCollider box_triangle_collider(Shape::SHAPE_BOX, collide_box_triangles);

// Codes of the separating axes: a box face 2k (+axis k) or 2k + 1 (-axis k), for two boxes the
// second box's faces from FACES_B on and the crossings of two axes from EDGES_AB on; for a
// triangle its edges crossed with the box's axes from EDGES_T on and its normal.
constexpr int FACES_B = 6, EDGES_AB = 12, EDGES_T = 6, TRIANGLE_NORMAL = 16;

// The axis of least overlap found so far: its separation (normalised, negative while the
// shapes overlap on it), its code and its direction from the box (the first box) outward.
struct Separation {
    float s = -1e9f;
    int code = -1;
    vec3 normal;

    void offer(float separation, int axis_code, const vec3 &direction) {
        if (separation > s) {
            s = separation;
            code = axis_code;
            normal = direction;
        }
    }
};

vec3 local_point(const ShapeBox *box, const vec3 &p) {
    vec3 d = p - box->getCenter();
    return vec3(dot(d, box->getAxis(0)), dot(d, box->getAxis(1)), dot(d, box->getAxis(2)));
}

vec3 world_direction(const ShapeBox *box, const vec3 &l) {
    return box->getAxis(0) * l.x + box->getAxis(1) * l.y + box->getAxis(2) * l.z;
}

// Whether a point lies between the two faces of the axis, boundaries included.
int in_slab(const ShapeBox *box, const vec3 &p, int k) {
    float l = dot(p - box->getCenter(), box->getAxis(k));
    float h = box->getHalfSize()[k];
    return l >= -h && l <= h;
}

// The axis of the smallest gap h - |l| of a local point (negative beyond a face): Y only when
// strictly below X, Z only when strictly below both.
int smallest_gap(const vec3 &l, const vec3 &h, float &gap) {
    int k = 0;
    gap = h.x - std::fabs(l.x);
    for (int i = 1; i < 3; i++) {
        float g = h[i] - std::fabs(l[i]);
        if (g < gap) {
            gap = g;
            k = i;
        }
    }
    return k;
}

// How far a point lies outside the box, squared (0 inside).
float outside2(const ShapeBox *box, const vec3 &p) {
    vec3 l = local_point(box, p);
    const vec3 &h = box->getHalfSize();
    float sum = 0.0f;
    for (int k = 0; k < 3; k++) {
        float beyond = std::fabs(l[k]) - h[k];
        sum += beyond > 0.0f ? beyond * beyond : 0.0f;
    }
    return sum;
}

// The box's edge along axis k that lies furthest along the direction: from the corner whose
// coordinate signs follow the direction (0 counting as +) back along the axis.
void support_edge(const ShapeBox *box, const vec3 &direction, int k, vec3 &p0, vec3 &p1) {
    const vec3 &h = box->getHalfSize();
    p0 = box->getCenter();
    float signs[3];
    for (int i = 0; i < 3; i++) {
        signs[i] = std::signbit(dot(direction, box->getAxis(i))) ? -1.0f : 1.0f;
        p0 += box->getAxis(i) * (signs[i] * h[i]);
    }
    p1 = p0 - box->getAxis(k) * (signs[k] * box->getSize()[k]);
}

// The reach of a box along an unnormalised direction given in its local coordinates.
float local_reach(const vec3 &h, const vec3 &u) {
    return h.x * std::fabs(u.x) + h.y * std::fabs(u.y) + h.z * std::fabs(u.z);
}

// The reach of a box along a world direction.
float reach(const ShapeBox *box, const vec3 &u) {
    return local_reach(box->getHalfSize(), vec3(dot(box->getAxis(0), u), dot(box->getAxis(1), u),
                                                dot(box->getAxis(2), u)));
}

/******************************************************************************\
 *
 * Box against box
 *
\******************************************************************************/

// The incident face of a box for a reference face normal: of the axis most nearly along it,
// the face that looks against it.
int incident_face(const ShapeBox *box, const vec3 &normal) {
    float d[3], x, y, z;
    for (int i = 0; i < 3; i++)
        d[i] = dot(normal, box->getAxis(i));
    x = std::fabs(d[0]);
    y = std::fabs(d[1]);
    z = std::fabs(d[2]);
    int k = x >= y ? (z >= x ? 2 : 0) : (z >= y ? 2 : 1);
    return 2 * k + (d[k] > 0.0f ? 1 : 0);
}

// The second box seen from the first: the cosines r[i][j] = Ai.Bj (row i is Ai in B's axes,
// column j is Bj in A's axes), their absolute values, and the centres' offset along A's and B's
// axes. The separating axes are measured with these, nine products instead of a hundred.
struct BoxPairFrame {
    float r[3][3], abs_r[3][3];
    vec3 d_a, d_b;

    BoxPairFrame(const ShapeBox *a, const ShapeBox *b, const vec3 &d) {
        for (int i = 0; i < 3; i++) {
            d_a[i] = dot(d, a->getAxis(i));
            d_b[i] = dot(d, b->getAxis(i));
            for (int j = 0; j < 3; j++) {
                r[i][j] = dot(a->getAxis(i), b->getAxis(j));
                abs_r[i][j] = std::fabs(r[i][j]);
            }
        }
    }
    vec3 a_in_b(int i) const { return vec3(r[i][0], r[i][1], r[i][2]); }
    vec3 b_in_a(int j) const { return vec3(r[0][j], r[1][j], r[2][j]); }
};

vec3 unit_axis(int k) {
    vec3 axis(0.0f);
    axis[k] = 1.0f;
    return axis;
}

// The twelve face axes; 0 when one separates the boxes.
int box_face_axes(const ShapeBox *a, const ShapeBox *b, const BoxPairFrame &f, Separation &best) {
    const vec3 &ha = a->getHalfSize(), &hb = b->getHalfSize();
    for (int k = 0; k < 3; k++) {
        float s = std::fabs(f.d_a[k]) - (ha[k] + local_reach(hb, f.a_in_b(k)));
        if (s > 0.0f)
            return 0;
        // A's code names its face towards B.
        vec3 u = a->getAxis(k);
        best.offer(s, 2 * k + (f.d_a[k] >= 0.0f ? 0 : 1), f.d_a[k] >= 0.0f ? u : -u);
    }
    for (int k = 0; k < 3; k++) {
        float s = std::fabs(f.d_b[k]) - (hb[k] + local_reach(ha, f.b_in_a(k)));
        if (s > 0.0f)
            return 0;
        // B's code names its face towards A.
        vec3 u = b->getAxis(k);
        best.offer(s, FACES_B + 2 * k + (f.d_b[k] < 0.0f ? 0 : 1), f.d_b[k] >= 0.0f ? u : -u);
    }
    return 1;
}

// The nine crossings Ai x Bj; 0 when one separates the boxes. A crossing to which the centres'
// offset is square cannot separate them and is skipped.
int box_edge_axes(const ShapeBox *a, const ShapeBox *b, const BoxPairFrame &f, Separation &best) {
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            vec3 w_a = cross(unit_axis(i), f.b_in_a(j)), w_b = cross(f.a_in_b(i), unit_axis(j));
            float dw = dot(f.d_a, w_a);
            if (!(std::fabs(dw) > 1e-6f))
                continue;
            float s = std::fabs(dw) -
                      (local_reach(a->getHalfSize(), w_a) + local_reach(b->getHalfSize(), w_b));
            if (s > 0.0f)
                return 0;
            float k = normalizeFactor(length2(w_a));
            if (s * k > best.s) {
                vec3 w = cross(a->getAxis(i), b->getAxis(j));
                best.offer(s * k, EDGES_AB + 3 * j + i, w * (dw >= 0.0f ? k : -k));
            }
        }
    }
    return 1;
}

// The edges of A and B that meet across the crossing axis: one contact on A's edge.
void box_edge_contact(const ShapeBox *a, const ShapeBox *b, const Separation &best,
                      Vector<ShapeContact> &contacts) {
    int i = (best.code - EDGES_AB) % 3, j = (best.code - EDGES_AB) / 3;
    vec3 a0, a1, b0, b1, on_a, on_b;
    support_edge(a, best.normal, i, a0, a1);
    support_edge(b, -best.normal, j, b0, b1);
    getClosestPointsOnSegments(a0, a1, b0, b1, on_a, on_b);
    add_contact(-(best.code - EDGES_AB + 1), on_a, -best.normal, 0.0f, -best.s, contacts);
}

// The reference face of one box and the incident face of the other: the corners of each face
// inside the other box, then where the edges of B's face cross the faces that border A's.
void box_face_contacts(const ShapeBox *a, const ShapeBox *b, int face,
                       Vector<ShapeContact> &contacts) {
    int fa, fb;
    if (face < FACES_B) {
        fa = face;
        fb = incident_face(b, vec3(a->getPlane(fa)));
    } else {
        fb = face - FACES_B;
        fa = incident_face(a, vec3(b->getPlane(fb)));
    }
    const vec4 plane_a = a->getPlane(fa), plane_b = b->getPlane(fb);
    const vec3 na(plane_a), nb(plane_b);
    vec3 corners_b[4];
    for (int k = 0; k < 4; k++) {
        int corner = BOX_FACES[fb].corners[k];
        corners_b[k] = b->getCorner(corner);
        float depth = -(dot(na, corners_b[k]) + plane_a.w);
        if (depth >= 1e-6f && a->isInside(corners_b[k]))
            add_contact(corner, corners_b[k], -na, 0.0f, depth, contacts);
    }
    for (int corner : BOX_FACES[fa].corners) {
        vec3 v = a->getCorner(corner);
        float depth = -(dot(nb, v) + plane_b.w);
        if (depth >= 1e-6f && b->isInside(v))
            add_contact(8 + corner, v, nb, 0.0f, depth, contacts);
    }
    vec3 m = normalize(nb - na);
    vec4 sides[4];
    for (int k = 0; k < 4; k++)
        sides[k] = a->getPlane(BOX_FACES[fa].neighbours[k]);
    for (int e = 0; e < 4; e++) {
        const vec3 &p = corners_b[e];
        vec3 w = corners_b[(e + 1) % 4] - p;
        for (int k = 0; k < 4; k++) {
            int s = BOX_FACES[fa].neighbours[k];
            const vec4 &side = sides[k];
            float nw = dot(vec3(side), w);
            if (std::fabs(nw) < 1e-6f)
                continue;
            float t = -(dot(vec3(side), p) + side.w) / nw;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            vec3 x = p + w * t;
            float depth = -(dot(na, x) + plane_a.w);
            if (depth >= 1e-6f && in_slab(a, x, BOX_FACES[s].axes[0]) &&
                in_slab(a, x, BOX_FACES[s].axes[1]))
                add_contact(128 + 8 * e + s, x - nb * (0.5f * depth), m, 0.0f, depth, contacts);
        }
    }
}

/******************************************************************************\
 *
 * Box against a triangle
 *
\******************************************************************************/

// The box's axes against the triangle's corners in box coordinates; 0 when one separates. An
// axis across which the triangle reaches to both sides of the box's centre is not used.
int triangle_box_axes(const ShapeBox *box, const vec3 local[3], Separation &best) {
    const vec3 &h = box->getHalfSize();
    for (int k = 0; k < 3; k++) {
        float lo = std::min(std::min(local[0][k], local[1][k]), local[2][k]);
        float hi = std::max(std::max(local[0][k], local[1][k]), local[2][k]);
        if (lo > 0.0f || hi < 0.0f) {
            float s = lo > 0.0f ? lo - h[k] : -hi - h[k];
            if (s > 0.0f)
                return 0;
            best.offer(s, 2 * k + (lo > 0.0f ? 0 : 1),
                       lo > 0.0f ? box->getAxis(k) : -box->getAxis(k));
        }
    }
    return 1;
}

// The crossings of the box's axes with the triangle's edges; 0 when one separates. Every edge
// may separate, but only an active one may give the contact.
int triangle_edge_axes(const ShapeBox *box, const vec3 local[3], const unsigned char edges[3],
                       Separation &best) {
    const vec3 &h = box->getHalfSize();
    for (int g = 0; g < 3; g++) {
        const vec3 &start = local[(g + 1) % 3], &opposite = local[g];
        vec3 w = local[(g + 2) % 3] - start;
        for (int k = 0; k < 3; k++) {
            vec3 axis(0.0f);
            axis[k] = 1.0f;
            vec3 u = cross(axis, w);
            float r = local_reach(h, u);
            if (!(r > 1e-6f))
                continue;
            float p0 = dot(start, u), p1 = dot(opposite, u);
            float lo = std::min(p0, p1), hi = std::max(p0, p1);
            if (!(lo > 0.0f || hi < 0.0f))
                continue;
            float s = lo > 0.0f ? lo - r : -hi - r;
            if (s > 0.0f)
                return 0;
            if (edges[g] == 0)
                continue;
            float f = normalizeFactor(length2(u));
            best.offer(s * f, EDGES_T + 3 * g + k, world_direction(box, u * (lo > 0.0f ? f : -f)));
        }
    }
    return 1;
}

// The triangle's corners inside the box against face f, then the face's corners under the
// triangle.
void triangle_face_contacts(const ShapeBox *box, const vec3 vertices[3], const vec4 &plane,
                            const Separation &best, unsigned int b, int first,
                            Vector<ShapeContact> &contacts) {
    vec4 face = box->getPlane(best.code);
    vec3 nf(face), n(plane);
    if (dot(nf, n) > 0.0f)
        return;
    for (int k = 0; k < 3; k++) {
        if (dot(nf, vertices[k]) + face.w <= 0.0f && box->isInside(vertices[k]))
            add_contact_unique(int(k + 16u * b), vertices[k], -nf, 0.0f, -best.s, first, contacts);
    }
    for (int j = 0; j < 4; j++) {
        vec3 p = box->getCorner(BOX_FACES[best.code].corners[j]);
        float height = dot(n, p) + plane.w;
        if (height <= 0.0f && pointTriangleInside(p, vertices[0], vertices[1], vertices[2]))
            add_contact_unique(int(3 + j + 16u * b), p, n, 0.0f, -height, first, contacts);
    }
}

void triangle_edge_contact(const ShapeBox *box, const vec3 vertices[3], const vec4 &plane,
                           const Separation &best, unsigned int b, int first,
                           Vector<ShapeContact> &contacts) {
    if (dot(best.normal, vec3(plane)) > 0.0f)
        return;
    int g = (best.code - EDGES_T) / 3, i = (best.code - EDGES_T) % 3;
    vec3 p0, p1, on_box, on_edge;
    support_edge(box, best.normal, i, p0, p1);
    getClosestPointsOnSegments(p0, p1, vertices[(g + 1) % 3], vertices[(g + 2) % 3], on_box,
                               on_edge);
    add_contact_unique(int(b), on_box, -best.normal, 0.0f, -best.s, first, contacts);
}

void triangle_normal_contacts(const ShapeBox *box, const vec3 vertices[3], const vec4 &plane,
                              unsigned int b, int first, Vector<ShapeContact> &contacts) {
    vec3 n(plane);
    for (int k = 0; k < 8; k++) {
        vec3 p = box->getCorner(k);
        float height = dot(n, p) + plane.w;
        if (height <= 0.0f && pointTriangleInside(p, vertices[0], vertices[1], vertices[2]))
            add_contact_unique(int(k + 16u * b), p, n, 0.0f, -height, first, contacts);
    }
}

} // namespace

/******************************************************************************\
 *
 * Balls, spheres and capsules
 *
\******************************************************************************/

void collide_box_ball(const ShapeBox *box, const vec3 &centre, float radius, int id,
                      Vector<ShapeContact> &contacts) {
    const vec3 &h = box->getHalfSize();
    vec3 l = local_point(box, centre), clamped;
    int outside = 0;
    for (int k = 0; k < 3; k++) {
        clamped[k] = std::clamp(l[k], -h[k], h[k]);
        outside |= clamped[k] != l[k];
    }
    float distance = 0.0f;
    if (outside) {
        vec3 nearest = box->getCenter() + world_direction(box, clamped), v = nearest - centre;
        distance = std::sqrt(length2(v));
        if (distance > radius)
            return;
        // A centre this close to the surface gives no direction of its own: it leaves through
        // the face it lies beyond, as a centre inside would.
        if (distance * distance >= 1e-6f) {
            add_contact(id, nearest, v * (1.0f / distance), 0.0f, radius - distance, contacts);
            return;
        }
    }
    float gap;
    int k = smallest_gap(l, h, gap);
    vec3 normal = l[k] < 0.0f ? box->getAxis(k) : -box->getAxis(k);
    add_contact(id, centre, normal, 0.0f, std::max(gap + radius, 0.0f), contacts);
}

void collide_box_ball_swept(const ShapeBox *box, const vec3 &centre, const vec3 &velocity,
                            float radius, int id, Vector<ShapeContact> &contacts, float ifps) {
    sweep_ball(centre, velocity, radius, ifps, contacts,
               [&](const vec3 &at) { collide_box_ball(box, at, radius, id, contacts); });
}

void collide_box_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps) {
    const auto *box = static_cast<const ShapeBox *>(shape0);
    const auto *sphere = static_cast<const ShapeSphere *>(shape1);
    if (sphere->isContinuous())
        collide_box_ball_swept(box, sphere->getCenter(), sphere->getVelocity(), sphere->getRadius(),
                               0, contacts, ifps);
    else
        collide_box_ball(box, sphere->getCenter(), sphere->getRadius(), 0, contacts);
}

void clip_segment_box_face(const vec3 &p0, const vec3 &p1, const vec3 corners[4],
                           const vec4 neighbours[4], const vec4 &plane, vec3 &c0, vec3 &c1) {
    vec3 n(plane);
    c0 = p0 - n * (dot(n, p0) + plane.w);
    c1 = p1 - n * (dot(n, p1) + plane.w);
    for (int k = 0; k < 4; k++) {
        vec3 m(neighbours[k]);
        clip_segment_side(dot(m, c0) + neighbours[k].w, dot(m, c1) + neighbours[k].w, c0, c1);
    }
    int in0 = 1, in1 = 1;
    for (int k = 0; k < 4; k++) {
        vec3 m(neighbours[k]);
        in0 &= dot(m, c0) + neighbours[k].w < 1e-6f;
        in1 &= dot(m, c1) + neighbours[k].w < 1e-6f;
    }
    settle_clipped_ends(in0, in1, p0, p1, corners, 4, c0, c1);
}

// The capsule rests on the face its centre lies nearest to (or beyond): balls at the points of
// its segment over that face.
void collide_box_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps) {
    const auto *box = static_cast<const ShapeBox *>(shape0);
    const auto *capsule = static_cast<const ShapeCapsule *>(shape1);
    vec3 l = local_point(box, capsule->getCenter());
    float gap;
    int k = smallest_gap(l, box->getHalfSize(), gap);
    int f = l[k] >= 0.0f ? 2 * k : 2 * k + 1;
    vec3 corners[4];
    vec4 neighbours[4];
    for (int i = 0; i < 4; i++) {
        corners[i] = box->getCorner(BOX_FACES[f].corners[i]);
        neighbours[i] = box->getPlane(BOX_FACES[f].neighbours[i]);
    }
    const vec3 &p0 = capsule->getEnd0(), &p1 = capsule->getEnd1();
    float r = capsule->getRadius();
    vec3 c0, c1;
    clip_segment_box_face(p0, p1, corners, neighbours, box->getPlane(f), c0, c1);
    vec3 main = resting_point(p0, p1, c0, c1, [&](const vec3 &p) { return outside2(box, p); });
    rest_segment_at(main, p0, p1, c0, c1, [&](const vec3 &point, int part) {
        if (part == 0 && capsule->isContinuous())
            collide_box_ball_swept(box, point, capsule->getVelocity(), r, 16 * f, contacts, ifps);
        else
            collide_box_ball(box, point, r, 16 * f + part, contacts);
    });
}

/******************************************************************************\
 *
 * Boxes and triangles
 *
\******************************************************************************/

void collide_box_box(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float) {
    const auto *a = static_cast<const ShapeBox *>(shape0);
    const auto *b = static_cast<const ShapeBox *>(shape1);
    vec3 d = b->getCenter() - a->getCenter();
    BoxPairFrame frame(a, b, d);
    Separation best;
    if (!box_face_axes(a, b, frame, best))
        return;
    int face = best.code;
    if (!box_edge_axes(a, b, frame, best) || best.code < 0)
        return;
    if (best.code >= EDGES_AB)
        box_edge_contact(a, b, best, contacts);
    box_face_contacts(a, b, face, contacts);
}

void collide_box_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                           const vec4 &plane, int triangle, int first,
                           Vector<ShapeContact> &contacts, float) {
    const auto *box = static_cast<const ShapeBox *>(shape);
    vec3 n(plane);
    float e = dot(n, box->getCenter()) + plane.w;
    if (!(e >= 0.0f && e <= box->getRadius()))
        return;
    vec3 local[3];
    for (int k = 0; k < 3; k++)
        local[k] = local_point(box, vertices[k]);
    Separation best;
    if (!triangle_box_axes(box, local, best) || !triangle_edge_axes(box, local, edges, best))
        return;
    float s = e - reach(box, n);
    if (s > 0.0f)
        return;
    best.offer(s, TRIANGLE_NORMAL, -n);
    if (best.code < 0)
        return;
    unsigned int b = unsigned(best.code) + 256u * static_cast<unsigned int>(triangle);
    if (best.code < EDGES_T)
        triangle_face_contacts(box, vertices, plane, best, b, first, contacts);
    else if (best.code < TRIANGLE_NORMAL)
        triangle_edge_contact(box, vertices, plane, best, b, first, contacts);
    else
        triangle_normal_contacts(box, vertices, plane, b, first, contacts);
}
