/*
 * Builds the contacts of a cylinder with a box, a hull, a second cylinder and a single triangle.
 * Each collide function copies the cylinder into a Cylinder and offers its caps and side planes to
 * a PlaneSearch; a plane with a gap ends the test, otherwise the least separated one becomes the
 * reference plane. The other shape's own planes are then tried the same way. Only after both
 * stages are contacts added, from the other shape's points inside the cylinder, the cylinder's rim
 * samples inside the other shape, and edges crossing the cylinder. Contact normals point towards
 * the first cylinder, and the last four arguments of a contact are built around depths measured
 * below a reference plane.
 */
#include "physics/collision/CylinderPlaneColliders.h"

#include "corelib/VectorStack.h"
#include "math/Intersection.h"
#include "math/Mat4.h"
#include "physics/collision/CylinderColliders.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeCylinder.h"

#include <algorithm>
#include <cmath>

namespace {

const ShapeShapeCollider cylinder_cylinder_collider(Shape::SHAPE_CYLINDER, Shape::SHAPE_CYLINDER,
                                                    collide_cylinder_cylinder);
const ShapeShapeCollider cylinder_box_collider(Shape::SHAPE_CYLINDER, Shape::SHAPE_BOX,
                                               collide_cylinder_box);
const ShapeShapeCollider cylinder_convex_collider(Shape::SHAPE_CYLINDER, Shape::SHAPE_CONVEX,
                                                  collide_cylinder_convex);
const ShapeTriangleCollider cylinder_triangle_collider(Shape::SHAPE_CYLINDER,
                                                       collide_cylinder_triangles);

// Codes of the reference plane: a cap, the side, and for a triangle the triangle's own plane.
enum { REF_CAP_0, REF_CAP_1, REF_SIDE, REF_TRIANGLE };

// Features of an edge crossing: cap 0, cap 1, the midpoint of the side crossings, the first and
// the second side crossing.
enum { CROSS_CAP_0, CROSS_CAP_1, CROSS_MIDDLE, CROSS_FIRST, CROSS_SECOND };

// Signed: positive on the side the normal points to. It is a true distance only for a unit normal.
float plane_distance(const vec4 &plane, const vec3 &p) {
    return dot(vec3(plane), p) + plane.w;
}

// With no points the result stays 1e9, which PlaneSearch::offer takes as a gap.
float smallest_distance(const vec4 &plane, const vec3 *points, int num) {
    float s = 1e9f;
    for (int i = 0; i < num; i++)
        s = std::min(s, plane_distance(plane, points[i]));
    return s;
}

// The factor is one over the length, so a zero vector has no usable result; where a direction can
// vanish, callers compare length2 with 1e-6 first.
vec3 unit(const vec3 &v) {
    return v * normalizeFactor(length2(v));
}

// The cylinder's world data and the tests of the scheme on it.
struct Cylinder {
    // Radius and half height. Index 0 or 1 means the same end in ends and caps, and equals
    // REF_CAP_0 or REF_CAP_1, so a cap code can index both arrays.
    float r, hh;
    vec3 c, a, ends[2];
    vec4 caps[2];

    explicit Cylinder(const ShapeCylinder *shape)
        : r(shape->getRadius()), hh(shape->getHeight() * 0.5f), c(shape->getCenter()),
          a(shape->getAxis()), ends{shape->getEnd0(), shape->getEnd1()}, caps{shape->getCap0(),
                                                                              shape->getCap1()} {}

    // Removes the part along the axis, which relies on a being a unit vector. A vector along the
    // axis leaves about zero, hence the length tests before the result is made a direction.
    vec3 radial(const vec3 &v) const { return v - a * dot(v, a); }
    // The plane touching the side in direction u, facing outwards; u must be a unit vector square
    // to the axis. With c at the origin, r = 2 and u along x, a point at x = 3 has distance 1.
    vec4 side(const vec3 &u) const { return vec4(u, -dot(u, c) - r); }

    // How far the cylinder reaches from its centre along a unit direction.
    float extent(const vec3 &n) const {
        // The reach is the half height's share plus the radius's share. For hh = 1, r = 2 and a
        // normal with 0.6 along the axis and 0.8 across it, that is 0.6 + 1.6 = 2.2.
        float e = hh * std::fabs(dot(n, a));
        vec3 g = cross(cross(n, a), a);
        float g2 = length2(g);
        // g is the part of n across the axis, negated. For n along the axis it vanishes, the
        // radius adds nothing, and dividing by its length must be avoided.
        if (g2 > 1e-6f)
            e += r * std::fabs(dot(g, n)) * normalizeFactor(g2);
        return e;
    }
    // The cylinder's smallest signed distance from a plane.
    float separation(const vec4 &plane) const {
        return plane_distance(plane, c) - extent(vec3(plane));
    }

    // Two pairs of opposite points on each end's circle, turned towards m0.
    void rim(const vec3 &m0, vec3 samples[8]) const {
        // h is the part of m0 across the axis, negated. So sample 4k + 3 is the point of end k
        // lying farthest against m0, the deepest one below a face with normal m0; 4k + 2 is
        // opposite it, and the other pair lies square to both.
        vec3 g = cross(m0, a), h = cross(g, a), u1, u2;
        // g is square to the unit axis, so h is as long as g and one test covers both divisions.
        if (length2(h) > 1e-6f) {
            u1 = unit(g) * r;
            u2 = unit(h) * r;
        } else {
            // m0 runs along the axis, so no point of the circle is deeper than another and any two
            // square directions serve.
            mat4 basis;
            orthoBasis(a, basis);
            u1 = basis.getColumn3(0) * r;
            u2 = basis.getColumn3(1) * r;
        }
        for (int k = 0; k < 2; k++) {
            samples[4 * k] = ends[k] - u1;
            samples[4 * k + 1] = ends[k] + u1;
            samples[4 * k + 2] = ends[k] - u2;
            samples[4 * k + 3] = ends[k] + u2;
        }
    }

    // How deep a point lies inside the cylinder as its reference plane sees it: in the side's
    // radius (off the axis) for the side, below the cap and over its disc for a cap.
    int pointDepth(const vec3 &p, int code, const vec4 &plane, float &depth) const {
        // For the side, depth is measured from the curved surface and not from the tangent plane:
        // with r = 2, a point 1.5 off the axis is 0.5 deep. Depth is written even when the result
        // is 0, so callers must test the result before using it.
        if (code == REF_SIDE) {
            vec3 offset = p - c;
            float z = dot(offset, a);
            vec3 w = offset - a * z;
            float w2 = length2(w);
            depth = r - std::sqrt(w2);
            return std::fabs(z) <= hh && w2 >= 1e-6f && w2 <= r * r;
        }
        // The code indexes ends here, so it has to be a cap code.
        depth = -plane_distance(plane, p);
        return depth >= 1e-6f && inside_disc(p, ends[code], a, r);
    }

    // The crossings of the edge p0..p1 with the caps and the side, as add(point, depth, feature),
    // each as deep below the reference plane as given.
    template <class Add>
    void crossEdge(const vec3 &p0, const vec3 &p1, const vec4 &reference, Add &&add) const {
        const vec3 d = p1 - p0;
        for (int k = 0; k < 2; k++) {
            // An edge parallel to the cap has no single crossing, and the division below would
            // blow up.
            float nd = dot(vec3(caps[k]), d);
            if (std::fabs(nd) < 1e-6f)
                continue;
            // For end distances 3 and -1, nd is -4 and t is 0.75. The negated range test also
            // rejects a t that is not a number.
            float t = -plane_distance(caps[k], p0) / nd;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            vec3 x = p0 + d * t;
            // Depth is taken below the reference plane, not below the cap being crossed. A
            // crossing with the reference cap itself therefore has a depth near 0 and is normally
            // dropped.
            float depth = -plane_distance(reference, x);
            if (depth >= 1e-6f && inside_disc(x, ends[k], a, r))
                add(x, depth, CROSS_CAP_0 + k);
        }
        // The squared distance from the axis minus r squared is a2 t^2 + 2 b2 t + c2 along the
        // edge, and its roots are the crossings with the endless side. For r = 1 and an edge from
        // x = -2 to x = 2 through the axis: a2 = 16, b2 = -8, c2 = 3, q = 16, so t is 0.25 and
        // 0.75.
        vec3 u0 = p0 - c;
        float dz = dot(d, a), z0 = dot(u0, a);
        float a2 = dot(d, d) - dz * dz, b2 = dot(u0, d) - z0 * dz,
              c2 = dot(u0, u0) - r * r - z0 * z0;
        float q = b2 * b2 - c2 * a2;
        // A tiny a2 means an edge nearly parallel to the axis; a q at or below the tolerance means
        // a line that misses the side or just grazes it.
        if (!(std::fabs(a2) > 1e-6f && q > 1e-6f))
            return;
        float root = std::sqrt(q);
        float t[2] = {-(b2 + root) / a2, -(b2 - root) / a2};
        int valid[2];
        // A root counts when it lies on the edge and strictly between the caps, as the quadratic
        // knows nothing of the cylinder's height.
        for (int i = 0; i < 2; i++)
            valid[i] = t[i] >= 0.0f && t[i] <= 1.0f && std::fabs(t[i] * dz + z0) < hh;
        auto side = [&](float at, int feature) {
            vec3 x = p0 + d * at;
            float depth = -plane_distance(reference, x);
            if (depth >= 0.0f)
                add(x, depth, feature);
        };
        // The two crossings lie on the surface, while the point halfway between them is the edge's
        // nearest to the axis. Its depth below the reference plane is the mean of theirs.
        if (valid[0] && valid[1])
            side((t[0] + t[1]) * 0.5f, CROSS_MIDDLE);
        for (int i = 0; i < 2; i++) {
            if (valid[i])
                side(t[i], CROSS_FIRST + i);
        }
    }
};

// The plane of least separation so far; offer gives 0 for a plane that separates.
struct PlaneSearch {
    // Lower than any realistic overlap, so the first plane accepted replaces it. Until then code
    // is -1 and plane must not be read.
    float best = -1e9f;
    int code = -1;
    vec4 plane;

    int offer(const vec4 &candidate, int candidate_code, float s) {
        // Only a positive separation is a gap; shapes that just touch, at 0, go on.
        if (s > 0.0f)
            return 0;
        // Overlaps are negative, so the largest is the shallowest: after -0.3, an offer of -0.1
        // takes over. The comparison is strict, so on a tie the plane offered first stays.
        if (s > best) {
            best = s;
            code = candidate_code;
            plane = candidate;
        }
        return 1;
    }
};

// The reference face of a box or a hull, and the cylinder's rim samples turned towards it.
struct FaceReference {
    vec4 plane;
    vec3 samples[8];
};

// The face of B (of num faces) that separates the cylinder least; 0 when one separates it.
template <class Plane>
int face_reference(const Cylinder &cylinder, int num, Plane &&face_plane, int &face, vec4 &plane) {
    // The same choice as in PlaneSearch, made over B's faces: the shallowest overlap wins and the
    // first face keeps a tie.
    float best = -1e9f;
    face = -1;
    for (int f = 0; f < num; f++) {
        vec4 p = face_plane(f);
        float s = cylinder.separation(p);
        if (s > 0.0f)
            return 0;
        if (s > best) {
            best = s;
            face = f;
            plane = p;
        }
    }
    // Without any face the index is still -1, and the 0 returned here stops the caller from using
    // it.
    return face >= 0;
}

// The loop edges of B's reference face (corner e to corner e + 1) crossing the cylinder.
void cross_loop(const Cylinder &cylinder, const PlaneSearch &search, const vec4 &face,
                const vec3 *loop, int num, Vector<ShapeContact> &contacts) {
    const vec3 nf(face);
    // The two reference normals face each other, so subtracting them gives the direction halfway
    // between B's outward normal and the reversed cylinder normal.
    const vec3 m = unit(nf - vec3(search.plane));
    for (int e = 0; e < num; e++) {
        cylinder.crossEdge(loop[e], loop[(e + 1) % num], search.plane,
                           [&](const vec3 &x, float depth, int feature) {
                               // x lies on B's face; moving it half the depth into B puts the
                               // contact in the middle of the overlap. Features run from 0 to 4,
                               // so a step of 8 keeps the edges' ids apart: the middle of edge 3
                               // gets 128 + 24 + 2 = 154.
                               add_contact(128 + 8 * e + feature, x - nf * (0.5f * depth), m, 0.0f,
                                           depth, contacts);
                           });
    }
}

void points_inside(const Cylinder &cylinder, const PlaneSearch &search, const vec3 &point, int id,
                   Vector<ShapeContact> &contacts) {
    float depth;
    if (cylinder.pointDepth(point, search.code, search.plane, depth))
        add_contact(id, point, -vec3(search.plane), 0.0f, depth, contacts);
}

// The second cylinder's reference plane: its caps, its side towards the first one's centre,
// along the crossing of the axes and along the first one's cap normals.
int cylinder_planes(const Cylinder &a, const Cylinder &b, PlaneSearch &search) {
    // Offers planes of a and measures b against them, so the caller runs it twice with the
    // cylinders swapped. The caps come first and win ties against the side.
    for (int k = 0; k < 2; k++) {
        if (!search.offer(a.caps[k], REF_CAP_0 + k, b.separation(a.caps[k])))
            return 0;
    }
    vec3 towards = a.radial(b.c - a.c);
    auto side = [&](const vec3 &u) {
        return search.offer(a.side(u), REF_SIDE, b.separation(a.side(u)));
    };
    if (length2(towards) > 1e-6f && !side(unit(towards)))
        return 0;
    // The direction square to both axes is where the sides of two crossed cylinders come nearest.
    // It is turned towards b because a side plane bounds a in one direction only; parallel axes
    // give zero and are skipped below.
    vec3 w = cross(a.a, b.a);
    if (dot(w, towards) < 0.0f)
        w = -w;
    w = a.radial(w);
    if (length2(w) > 1e-6f && !side(unit(w)))
        return 0;
    // The negated cap normal makes a's side face b's cap. The two caps are opposite, so both signs
    // get tried.
    for (const vec4 &cap : b.caps) {
        vec3 u = -a.radial(vec3(cap));
        if (length2(u) >= 1e-6f && !side(unit(u)))
            return 0;
    }
    return 1;
}

// Rim to rim, between the eight samples, two cylinders can overlap with no sample inside the
// other and no sampled segment crossing it. Then each rim is walked in DENSE_RIM points, each
// tested against the other cylinder as the samples are (ids from DENSE_IDS on, each rim's own
// range after the first's).
constexpr int DENSE_RIM = 32;
// Above the ids of the normal pass, which are 0 to 15 for samples and at most 140 for crossings.
// The first rim takes 256 to 319, the second 320 to 383.
constexpr int DENSE_IDS = 256;

// The search must be the one holding planes of other, and the normal has to match it, since points
// of rim are measured against that plane.
void dense_rim(const Cylinder &rim, const Cylinder &other, const PlaneSearch &search,
               const vec3 &normal, int first_id, Vector<ShapeContact> &contacts) {
    mat4 basis;
    orthoBasis(rim.a, basis);
    const vec3 t = basis.getColumn3(0) * rim.r, b = basis.getColumn3(1) * rim.r;
    for (int j = 0; j < DENSE_RIM; j++) {
        // Steps of a 32nd of a turn: j = 8 is a quarter turn.
        float angle = 6.2831855f * float(j) / float(DENSE_RIM);
        vec3 u = t * std::cos(angle) + b * std::sin(angle);
        for (int k = 0; k < 2; k++) {
            float depth;
            vec3 q = rim.ends[k] + u;
            if (other.pointDepth(q, search.code, search.plane, depth))
                add_contact(first_id + DENSE_RIM * k + j, q, normal, 0.0f, depth, contacts);
        }
    }
}

// The segments between a cylinder's rim samples that stand for its edges under a reference
// plane code.
const int RIM_EDGES[3][2][2] = {{{0, 1}, {2, 3}}, {{4, 5}, {6, 7}}, {{2, 6}, {3, 7}}};

// The triangle's corners inside the cylinder: none at all when the reference plane faces along
// the triangle's normal.
int triangle_corners(const Cylinder &cylinder, const PlaneSearch &search, const vec3 vertices[3],
                     const vec3 &n, unsigned b, int first, Vector<ShapeContact> &contacts) {
    const vec3 np(search.plane);
    // Returning 0 makes the caller drop the whole triangle, not just its corners.
    if (dot(np, n) > 0.0f)
        return 0;
    for (unsigned k = 0; k < 3; k++) {
        const vec3 &p = vertices[k];
        float depth;
        int inside;
        if (search.code == REF_SIDE) {
            inside = cylinder.pointDepth(p, REF_SIDE, search.plane, depth);
        } else {
            // Under a cap, corners share the overlap of the whole triangle instead of having their
            // own distance. It equals the distance of the deepest corner, as best came from the
            // smallest distance over the three.
            depth = -search.best;
            inside = plane_distance(search.plane, p) <= 0.0f &&
                     inside_disc(p, cylinder.ends[search.code], cylinder.a, cylinder.r);
        }
        if (inside)
            add_contact_unique(int(k + 16u * b), p, -np, 0.0f, depth, first, contacts);
    }
    return 1;
}

} // namespace

/******************************************************************************\
 *
 * Boxes and hulls
 *
\******************************************************************************/

void collide_cylinder_box(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float) {
    const Cylinder cylinder(static_cast<const ShapeCylinder *>(shape0));
    const auto *box = static_cast<const ShapeBox *>(shape1);
    const vec3 cb = box->getCenter();
    PlaneSearch search;
    auto offer = [&](const vec4 &plane, int code) {
        // A centre farther out than the box's radius counts as a gap at once, before the half
        // sizes are summed.
        float e = plane_distance(plane, cb);
        if (e > box->getRadius())
            return 0;
        // How far the box reaches towards the plane: for half sizes 1, 2, 3 and a normal along
        // axis 1 the reach is 2, so a centre at distance 1.5 gives a separation of -0.5.
        float reach = 0.0f;
        for (int k = 0; k < 3; k++)
            reach += box->getHalfSize()[k] * std::fabs(dot(vec3(plane), box->getAxis(k)));
        return search.offer(plane, code, e - reach);
    };
    if (!offer(cylinder.caps[0], REF_CAP_0) || !offer(cylinder.caps[1], REF_CAP_1))
        return;
    vec3 towards = cylinder.radial(cb - cylinder.c);
    // A box centred on the axis has no direction to face, so this plane is left out.
    if (length2(towards) > 1e-6f && !offer(cylinder.side(unit(towards)), REF_SIDE))
        return;
    for (int k = 0; k < 3; k++) {
        vec3 u = -cylinder.radial(box->getAxis(k));
        if (length2(u) < 1e-6f)
            continue;
        u = unit(u);
        // One box axis stands for two opposite faces, so the sign is chosen to face the box's
        // centre.
        if (!offer(cylinder.side(dot(u, towards) < 0.0f ? -u : u), REF_SIDE))
            return;
    }
    int f;
    FaceReference ref;
    if (!face_reference(
            cylinder, 6, [&](int g) { return box->getPlane(g); }, f, ref.plane))
        return;
    const vec3 nf(ref.plane);
    cylinder.rim(nf, ref.samples);
    vec3 loop[4];
    for (int k = 0; k < 4; k++) {
        // The corner number serves as the contact id, while the loop keeps the order of the face
        // table, because cross_loop joins neighbours in the loop into edges.
        int corner = BOX_FACES[f].corners[k];
        loop[k] = box->getCorner(corner);
        points_inside(cylinder, search, loop[k], corner, contacts);
    }
    for (int k = 0; k < 8; k++) {
        float depth = -plane_distance(ref.plane, ref.samples[k]);
        // The sample must lie in the whole box, not just below the reference face. Ids 8 to 15
        // follow the corners' 0 to 7.
        if (depth >= 1e-6f && box->isInside(ref.samples[k]))
            add_contact(8 + k, ref.samples[k], nf, 0.0f, depth, contacts);
    }
    cross_loop(cylinder, search, ref.plane, loop, 4, contacts);
}

void collide_cylinder_convex(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float) {
    const Cylinder cylinder(static_cast<const ShapeCylinder *>(shape0));
    const auto *hull = static_cast<const ShapeConvex *>(shape1);
    const vec3 *vertices = hull->getWorldVertices();
    const int num = hull->getNumVertex();
    if (num == 0)
        return;
    PlaneSearch search;
    auto offer = [&](const vec4 &plane, int code) {
        return search.offer(plane, code, smallest_distance(plane, vertices, num));
    };
    if (!offer(cylinder.caps[0], REF_CAP_0) || !offer(cylinder.caps[1], REF_CAP_1))
        return;
    // Each hull face has its own outward normal, so the side plane facing it is found by negation
    // and needs no choice of sign as a box axis does.
    for (int f = 0; f < hull->getNumFaces(); f++) {
        vec3 u = -cylinder.radial(vec3(hull->getWorldPlane(f)));
        if (length2(u) >= 1e-6f && !offer(cylinder.side(unit(u)), REF_SIDE))
            return;
    }
    int f;
    FaceReference ref;
    if (!face_reference(
            cylinder, hull->getNumFaces(), [&](int g) { return hull->getWorldPlane(g); }, f,
            ref.plane))
        return;
    const vec3 nf(ref.plane);
    cylinder.rim(nf, ref.samples);
    // The whole hull's vertices are tested, not just those of the reference face, so the vertex
    // index is the id and the rim samples start at num.
    for (int v = 0; v < num; v++)
        points_inside(cylinder, search, vertices[v], v, contacts);
    const unsigned short *indices = hull->getFaceVertices(f);
    const int size = hull->getNumFaceVertices(f);
    for (int k = 0; k < 8; k++) {
        float depth = -plane_distance(ref.plane, ref.samples[k]);
        if (depth >= 1e-6f && pointPolygonInside(ref.samples[k], vertices, indices, size, nf))
            add_contact(num + k, ref.samples[k], nf, 0.0f, depth, contacts);
    }
    // The face is stored as indices into the vertices, but cross_loop wants the points themselves
    // in loop order.
    VectorStack<vec3, 32> loop;
    for (int k = 0; k < size; k++)
        loop.append(vertices[indices[k]]);
    cross_loop(cylinder, search, ref.plane, loop.get(), size, contacts);
}

/******************************************************************************\
 *
 * Two cylinders
 *
\******************************************************************************/

void collide_cylinder_cylinder(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                               float) {
    const Cylinder a(static_cast<const ShapeCylinder *>(shape0));
    const Cylinder b(static_cast<const ShapeCylinder *>(shape1));
    // search holds the reference plane of a and other that of b. Points of b are measured against
    // the first, points of a against the second; mixing them up would give depths below the wrong
    // cylinder.
    PlaneSearch search, other;
    if (!cylinder_planes(a, b, search) || !cylinder_planes(b, a, other))
        return;
    // The list may already hold contacts of other pairs, so the fallback below compares with this
    // count and not with 0.
    const int first = contacts.size();
    const vec3 np(search.plane), nq(other.plane);
    vec3 rim_a[8], rim_b[8];
    // Turning each rim to the other cylinder's reference normal puts that end's deepest point
    // among the samples.
    a.rim(nq, rim_a);
    b.rim(-np, rim_b);
    for (int k = 0; k < 8; k++)
        points_inside(a, search, rim_b[k], k, contacts);
    for (int k = 0; k < 8; k++) {
        float depth;
        if (b.pointDepth(rim_a[k], other.code, other.plane, depth))
            add_contact(8 + k, rim_a[k], nq, 0.0f, depth, contacts);
    }
    const vec3 m = unit(nq - np);
    for (int e = 0; e < 2; e++) {
        // b's reference code picks the segments: two diameters of the end for a cap, two lines
        // from end to end for the side. The code is valid here because cylinder_planes has offered
        // the caps before succeeding.
        const int *ends = RIM_EDGES[other.code][e];
        a.crossEdge(rim_b[ends[0]], rim_b[ends[1]], search.plane,
                    [&](const vec3 &x, float depth, int feature) {
                        add_contact(128 + 8 * e + feature, x - nq * (0.5f * depth), m, 0.0f, depth,
                                    contacts);
                    });
    }
    // The 128 points of the dense pass are tried only when the samples and crossings added
    // nothing.
    if (contacts.size() > first)
        return;
    dense_rim(a, b, other, nq, DENSE_IDS, contacts);
    dense_rim(b, a, search, -np, DENSE_IDS + 2 * DENSE_RIM, contacts);
}

/******************************************************************************\
 *
 * Triangles
 *
\******************************************************************************/

void collide_cylinder_triangles(Shape *shape, const vec3 vertices[3], const unsigned char *,
                                const vec4 &plane, int triangle, int first,
                                Vector<ShapeContact> &contacts, float) {
    const Cylinder cylinder(static_cast<const ShapeCylinder *>(shape));
    const vec3 n(plane);
    PlaneSearch search;
    for (int k = 0; k < 2; k++) {
        if (!search.offer(cylinder.caps[k], REF_CAP_0 + k,
                          smallest_distance(cylinder.caps[k], vertices, 3)))
            return;
    }
    // The side direction facing the triangle's plane; it vanishes when the cylinder stands upright
    // on that plane, where the caps suffice.
    vec3 u = -cylinder.radial(n);
    if (length2(u) > 1e-6f) {
        vec4 side = cylinder.side(unit(u));
        if (!search.offer(side, REF_SIDE, smallest_distance(side, vertices, 3)))
            return;
    }
    float e = plane_distance(plane, cylinder.c);
    // Triangles act from the front: with the cylinder's centre behind the plane there is no
    // contact, even if part of the cylinder reaches through.
    if (e < 0.0f)
        return;
    float s = e - cylinder.extent(n);
    if (s > 0.0f)
        return;
    int code = search.code;
    // The triangle's plane takes over only if strictly shallower. search.plane still holds the
    // cylinder's own plane then, and the edge crossings below measure their depth from it.
    if (s > search.best)
        code = REF_TRIANGLE;
    // Unsigned arithmetic wraps on large triangle numbers instead of overflowing. Triangle 2 with
    // code 3 gives b = 515, so its ids start at 16 * 515 = 8240.
    unsigned b = unsigned(code) + 256u * unsigned(triangle);
    auto id = [&](int feature) { return int((unsigned(feature) & 15u) + 16u * b); };
    if (code != REF_TRIANGLE &&
        !triangle_corners(cylinder, search, vertices, n, b, first, contacts))
        return;
    vec3 samples[8];
    cylinder.rim(n, samples);
    for (int k = 0; k < 8; k++) {
        float h = plane_distance(plane, samples[k]);
        // A sample exactly on the plane counts, with depth 0. Features 4 to 11 keep the samples
        // clear of the corners' 0 to 2.
        if (h <= 0.0f && pointTriangleInside(samples[k], vertices[0], vertices[1], vertices[2], n))
            add_contact_unique(id(4 + k), samples[k], n, 0.0f, -h, first, contacts);
    }
    for (int edge = 0; edge < 3; edge++) {
        cylinder.crossEdge(vertices[edge], vertices[(edge + 1) % 3], search.plane,
                           [&](const vec3 &x, float depth, int feature) {
                               // Unlike in cross_loop, the contact stays on the edge and takes the
                               // triangle's normal.
                               add_contact_unique(id(8 * edge + feature), x, n, 0.0f, depth, first,
                                                  contacts);
                           });
    }
}
