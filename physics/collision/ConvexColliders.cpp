/*
 * Finds the contacts of a convex hull with spheres, capsules, boxes, other hulls and surface
 * triangles. Everything round ends in collide_convex_ball: a sphere is one ball, a capsule becomes
 * balls placed along its segment, and continuous motion repeats the same test at sampled centres.
 * Boxes and hulls are wrapped as Polytope and go through the face axes, the edge pairs of the two
 * chosen faces and then the face stage. A triangle shares the edge-pair test but takes its
 * contacts from the one axis of least overlap. A separating axis ends the polytope and triangle
 * tests before they write a contact. Normals point from the second shape towards the first hull.
 */
#include "physics/collision/ConvexColliders.h"

#include "corelib/VectorStack.h"
#include "math/Intersection.h"
#include "physics/collision/BallSweep.h"
#include "physics/collision/SegmentClip.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeSphere.h"

#include <algorithm>
#include <cmath>

namespace {

// The order of the two types must match the casts in the function: each collide function below
// casts shape0 to the hull and shape1 to the other shape without checking.
const ShapeShapeCollider convex_sphere_collider(Shape::SHAPE_CONVEX, Shape::SHAPE_SPHERE,
                                                collide_convex_sphere);
const ShapeShapeCollider convex_capsule_collider(Shape::SHAPE_CONVEX, Shape::SHAPE_CAPSULE,
                                                 collide_convex_capsule);
const ShapeShapeCollider convex_box_collider(Shape::SHAPE_CONVEX, Shape::SHAPE_BOX,
                                             collide_convex_box);
const ShapeShapeCollider convex_convex_collider(Shape::SHAPE_CONVEX, Shape::SHAPE_CONVEX,
                                                collide_convex_convex);
const ShapeTriangleCollider convex_triangle_collider(Shape::SHAPE_CONVEX, collide_convex_triangles);

// The box's faces as loops of corner numbers (BOX_FACES order).
struct BoxLoops {
    // Kept as unsigned short, the element type of a hull's own loops, so that Polytope::loop can
    // return either through one pointer type.
    unsigned short loops[6][4];

    constexpr BoxLoops() : loops() {
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 4; k++)
                loops[f][k] = (unsigned short)BOX_FACES[f].corners[k];
    }
};
constexpr BoxLoops BOX_LOOPS;

// Positive in front of the plane, negative behind it. It is a true distance only for a unit
// normal: with the plane (0, 0, 1, -2), a point at z = 5 gives 3.
float face_distance(const vec4 &plane, const vec3 &p) {
    return dot(vec3(plane), p) + plane.w;
}

/******************************************************************************\
 *
 * Balls and capsules
 *
\******************************************************************************/

// The face the ball meets: over a face it lies in front of, the farthest such face (a later one
// on a tie); inside, the face of least penetration (the first on a tie). front says whether any
// face has the centre in front of it; 0 when the ball lies beyond a plane by more than its
// radius.
struct BallFaces {
    // over stays -1 while front is 1 when the centre lies beside an edge or a corner, in front of
    // some plane but over none of those faces; the caller then searches the outlines.
    int over = -1;
    float over_dist = -1e9f;
    // The face of the largest signed distance. For a centre inside with distances -0.2 and -0.7
    // this is the face at -0.2, the shortest way out.
    int least = -1;
    float least_dist = -1e9f;
    int front = 0;

    // Good for one search per object, since nothing is reset here. After a return of 0 from inside
    // the loop the fields cover only the faces seen so far and must not be used.
    int find(const ShapeConvex *hull, const vec3 &q, float radius) {
        const vec3 *vertices = hull->getWorldVertices();
        for (int f = 0; f < hull->getNumFaces(); f++) {
            const vec4 &plane = hull->getWorldPlane(f);
            float dist = face_distance(plane, q);
            // The whole hull lies behind each of its face planes, so a centre farther than the
            // radius in front of one of them cannot touch it.
            if (dist > radius)
                return 0;
            if (dist > least_dist) {
                least = f;
                least_dist = dist;
            }
            if (dist < 0.0f)
                continue;
            front = 1;
            if (dist >= over_dist && pointPolygonInside(q, vertices, hull->getFaceVertices(f),
                                                        hull->getNumFaceVertices(f), vec3(plane))) {
                over = f;
                over_dist = dist;
            }
        }
        return least >= 0;
    }
};

// The face takes the low 8 bits and the caller's id the bits above: face 3 with id 17 gives 3 +
// 256 * 17 = 4355. The sum is unsigned so that a large id wraps instead of overflowing a signed
// int.
int ball_id(int face, int id) {
    return int((unsigned(face) & 255u) + 256u * unsigned(id));
}

// The nearest outline point of the faces the centre lies in front of, within the radius and at
// least 0.001 away; near says whether an outline passes closer than that.
int nearest_outline(const ShapeConvex *hull, const vec3 &q, float radius, vec3 &v, int &face,
                    int &near) {
    const vec3 *vertices = hull->getWorldVertices();
    float best = 1e9f;
    face = -1;
    near = 0;
    for (int f = 0; f < hull->getNumFaces(); f++) {
        if (face_distance(hull->getWorldPlane(f), q) < 0.0f)
            continue;
        const unsigned short *loop = hull->getFaceVertices(f);
        int num = hull->getNumFaceVertices(f);
        for (int e = 0; e < num; e++) {
            vec3 w = closest_on_segment(q, vertices[loop[e]], vertices[loop[(e + 1) % num]]) - q;
            float d2 = length2(w);
            // 1e-6 is 0.001 squared. A vector shorter than that gives no dependable direction, so
            // it only raises near and is never offered as v.
            near |= d2 < 1e-6f;
            // An edge shared by two faces in front is met twice with the same distance, and the
            // equal case lets the later face through, which decides the face in the contact's id.
            if (d2 >= 1e-6f && d2 <= radius * radius && d2 <= best) {
                best = d2;
                v = w;
                face = f;
            }
        }
    }
    return face >= 0;
}

// The squared distance of a point from the hull, 0 inside: from outside, the nearest point lies
// on a face the point is in front of.
float outside2(const ShapeConvex *hull, const vec3 &p) {
    // -1 stands for no face in front. It is told apart from a real distance of 0, and both end as
    // 0 in the return.
    float best = -1.0f;
    for (int f = 0; f < hull->getNumFaces(); f++) {
        const vec4 &plane = hull->getWorldPlane(f);
        if (face_distance(plane, p) <= 0.0f)
            continue;
        float d = getPolygonDistance(p, hull->getWorldVertices(), hull->getFaceVertices(f),
                                     hull->getNumFaceVertices(f), plane);
        if (best < 0.0f || d < best)
            best = d;
    }
    return best > 0.0f ? best * best : 0.0f;
}

// The face of the largest signed distance of a point (strictly greater, from -1e9).
int farthest_face(const ShapeConvex *hull, const vec3 &p) {
    int face = -1;
    float best = -1e9f;
    for (int f = 0; f < hull->getNumFaces(); f++) {
        float dist = face_distance(hull->getWorldPlane(f), p);
        if (dist > best) {
            best = dist;
            face = f;
        }
    }
    return face;
}

/******************************************************************************\
 *
 * Polytopes: the hull and the box alike
 *
\******************************************************************************/

// A box or a hull as the face and edge stages see it: world vertices, face planes and loops.
struct Polytope {
    const ShapeConvex *hull = nullptr;
    const ShapeBox *box = nullptr;
    const vec3 *vertices = nullptr;
    int num_vertices = 0;
    // Used only to pick the face that reference_face measures first. For a hull it is the origin
    // of its transform, which need not be its middle.
    vec3 centre;
    const vec4 *planes = nullptr;
    int num_faces = 0;
    vec3 corners[8];
    vec4 box_planes[6];

    explicit Polytope(const ShapeConvex *shape)
        : hull(shape), vertices(shape->getWorldVertices()), num_vertices(shape->getNumVertex()),
          centre(shape->getTransform().getColumn3(3)), planes(shape->getWorldPlanes()),
          num_faces(shape->getNumFaces()) {}
    explicit Polytope(const ShapeBox *shape)
        : box(shape), num_vertices(8), centre(shape->getCenter()), num_faces(6) {
        for (int k = 0; k < 8; k++)
            corners[k] = shape->getCorner(k);
        for (int f = 0; f < 6; f++)
            box_planes[f] = shape->getPlane(f);
        vertices = corners;
        planes = box_planes;
    }
    // For a box, vertices and planes point into this very object, so a copy would go on pointing
    // at the arrays of the one it was copied from.
    Polytope(const Polytope &) = delete;

    const unsigned short *loop(int f) const {
        return hull != nullptr ? hull->getFaceVertices(f) : BOX_LOOPS.loops[f];
    }
    int loopSize(int f) const { return hull != nullptr ? hull->getNumFaceVertices(f) : 4; }
    // k may run one past the end, so that k and k + 1 name the ends of each edge: in a loop of 4,
    // k = 4 gives vertex 0 again and closes the outline.
    vec3 loopVertex(int f, int k) const { return vertices[loop(f)[k % loopSize(f)]]; }
    int insideFace(const vec3 &p, int f) const {
        return pointPolygonInside(p, vertices, loop(f), loopSize(f), vec3(planes[f]));
    }
};

// The smallest distance of b's vertices from a plane, or any value at or below stop once the
// running minimum falls there.
float smallest_distance(const vec4 &plane, const Polytope &b, float stop) {
    float s = 1e9f;
    for (int i = 0; i < b.num_vertices && s > stop; i++)
        s = std::min(s, face_distance(plane, b.vertices[i]));
    return s;
}

// The face of a whose plane separates b least (the first of equal ones), with that separation;
// 0 when one separates them. The face most along the way from a to b is measured first: a face
// whose running minimum then falls below that (and below 0) can neither separate nor win, so
// most faces stop after a vertex or two.
int reference_face(const Polytope &a, const Polytope &b, int &face, float &separation) {
    face = -1;
    separation = -1e9f;
    // The face at index 0 is read below without another check, so a shape without faces has to
    // leave here, as not touching.
    if (a.num_faces == 0)
        return 0;
    const vec3 way = b.centre - a.centre;
    int first = 0;
    for (int f = 1; f < a.num_faces; f++) {
        if (dot(vec3(a.planes[f]), way) > dot(vec3(a.planes[first]), way))
            first = f;
    }
    // The stop value is far below any distance expected here, so this first face is measured over
    // all of b's vertices. From here on separation is exact and not above 0.
    separation = smallest_distance(a.planes[first], b, -1e30f);
    face = first;
    if (separation > 0.0f)
        return 0;
    for (int f = 0; f < a.num_faces; f++) {
        // With separation at -0.2, a later face gives up at its first vertex at -0.2 or lower: it
        // can no longer win, and a vertex behind the plane shows that it does not separate the
        // shapes.
        if (f == first)
            continue;
        // An earlier face wins a tie, so it must be measured down to an equal value.
        float stop = std::min(separation, 0.0f);
        float s =
            smallest_distance(a.planes[f], b, f < first ? std::nextafter(stop, -1e30f) : stop);
        if (s > 0.0f)
            return 0;
        if (s > separation || (s == separation && f < first)) {
            separation = s;
            face = f;
        }
    }
    return 1;
}

// Which sides of a plane through start with normal w a set of points has (beyond 1e-6), and the
// range of their distances from another plane through other with the same normal.
struct Sides {
    int positive = 0;
    int negative = 0;
    float lo = 1e9f;
    float hi = -1e9f;

    int classify(const vec3 *points, int num, const vec3 &w, const vec3 &start, const vec3 &other) {
        float shift = dot(w, start - other);
        for (int i = 0; i < num; i++) {
            float d = dot(w, points[i] - start);
            positive |= d > 1e-6f;
            negative |= d < -1e-6f;
            // An edge whose plane has points well on both sides is not on the shape's rim as seen
            // along w. The ranges are left half done here, so the caller must drop the pair.
            if (positive && negative)
                return 0;
            lo = std::min(lo, d + shift);
            hi = std::max(hi, d + shift);
        }
        return 1;
    }
};

// The edge pair of the best separation so far, or none.
struct EdgePair {
    // A negative penetration, or the separation of the best face axis that the caller puts in
    // before offering any pair. It has no default, so it must be set first.
    float best;
    int chosen = 0;
    int code = 0;
    vec3 point;
    vec3 normal;
};

// One pair of edges a0 + EA and b0 + EB, the points of a and b classified across them: 0 when
// the pair separates the shapes; a pair nearer than the best separation becomes the best.
int offer_edge_pair(const vec3 &a0, const vec3 &a1, const vec3 *points_a, int num_a, const vec3 &b0,
                    const vec3 &b1, const vec3 *points_b, int num_b, int active, int code,
                    EdgePair &pair) {
    vec3 w = cross(a1 - a0, b1 - b0);
    // Nearly parallel edges have no usable cross product. Returning 1 means only that this pair
    // showed no gap, so the search goes on.
    if (length2(w) < 1e-6f)
        return 1;
    Sides sa, sb;
    if (!sa.classify(points_a, num_a, w, a0, a0) || !sb.classify(points_b, num_b, w, b0, a0))
        return 1;
    // The second classification measures from b's own plane; its range is taken from a's.
    if ((sa.positive && sb.positive) || (sa.negative && sb.negative))
        return 1;
    // Both ranges are measured from the plane through a0, so a gap between them along w is a real
    // gap between the shapes.
    if (sb.hi < sa.lo || sa.hi < sb.lo)
        return 0;
    // An inactive edge is turned away only after the gap test: it can still prove that the shapes
    // are apart, but it never becomes the contact.
    if (!active)
        return 1;
    vec3 on_a, on_b;
    getClosestPointsOnSegments(a0, a1, b0, b1, on_a, on_b);
    float delta = length(on_a - on_b);
    // The pair whose edges are closest together wins, and it must beat the best face axis too:
    // with best at -0.3, edges 0.1 apart give -0.1 and take over.
    if (-delta > pair.best) {
        pair.best = -delta;
        pair.chosen = 1;
        pair.code = code;
        pair.point = on_a;
        // a's points lie on the positive side of w or on the negative one, and the sign is picked
        // so that the normal points from b towards a.
        pair.normal = sa.positive ? w : -w;
    }
    return 1;
}

// The normal is kept unnormalised while pairs are compared, and brought to unit length only here,
// for the one that won.
void add_edge_contact(const EdgePair &pair, int id, Vector<ShapeContact> &contacts) {
    vec3 n = pair.normal * normalizeFactor(length2(pair.normal));
    add_contact(id, pair.point, n, 0.0f, -pair.best, contacts);
}

void face_stage(const Polytope &a, const Polytope &b, int fa, int fb,
                Vector<ShapeContact> &contacts) {
    const vec4 &plane_a = a.planes[fa], &plane_b = b.planes[fb];
    const vec3 na(plane_a), nb(plane_b);
    // The two chosen faces look at each other, so nb and -na both point towards a; m is the
    // direction midway between them, used for the edge crossings.
    vec3 m = nb - na;
    m *= normalizeFactor(length2(m));
    auto b_point = [&](int v) {
        const vec3 &p = b.vertices[v];
        float depth = -face_distance(plane_a, p);
        if (depth >= 1e-6f && a.insideFace(p, fa))
            add_contact(v, p, -na, 0.0f, depth, contacts);
    };
    // A box offers only the four corners of its chosen face, a hull all its vertices. In both
    // cases the vertex number is the contact's id.
    if (b.box != nullptr) {
        for (int k = 0; k < 4; k++)
            b_point(b.loop(fb)[k]);
    } else {
        for (int v = 0; v < b.num_vertices; v++)
            b_point(v);
    }
    for (int v = 0; v < a.num_vertices; v++) {
        const vec3 &p = a.vertices[v];
        float depth = -face_distance(plane_b, p);
        int inside = b.box != nullptr ? b.box->isInside(p) : b.insideFace(p, fb);
        // a's vertices are numbered after b's, so the two sets never share an id: against a box,
        // vertex 2 of a gets 8 + 2 = 10.
        if (depth >= 1e-6f && inside)
            add_contact(b.num_vertices + v, p, nb, 0.0f, depth, contacts);
    }
    // An edge crosses a face's plane only where its ends lie on both sides (or on it), so the
    // division waits for that.
    for (int j = 0; j < b.loopSize(fb); j++) {
        // Only the edges of b's chosen face are cut against a's other faces. fa is left out, since
        // a crossing with its plane would have no depth below it.
        const vec3 p0 = b.loopVertex(fb, j), p1 = b.loopVertex(fb, j + 1), d = p1 - p0;
        for (int f = 0; f < a.num_faces; f++) {
            float d0 = face_distance(a.planes[f], p0), d1 = face_distance(a.planes[f], p1);
            if (f == fa || (d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f))
                continue;
            float nd = dot(vec3(a.planes[f]), d);
            // An edge nearly parallel to the face has no stable crossing; this also drops an edge
            // that lies in the plane, where d0 and d1 are both 0.
            if (std::fabs(nd) < 1e-6f)
                continue;
            float t = -d0 / nd;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            vec3 x = p0 + d * t;
            float depth = -face_distance(plane_a, x);
            // The id counts a's faces within each edge: with 6 faces, edge 2 across face 3 gives
            // 128 + 2 * 6 + 3 = 143. x lies on the rim of b's face, and moving it back by half the
            // depth puts it about midway between the two surfaces.
            if (depth >= 1e-6f && a.insideFace(x, f))
                add_contact(int(128u + unsigned(j) * unsigned(a.num_faces) + unsigned(f)),
                            x - nb * (0.5f * depth), m, 0.0f, depth, contacts);
        }
    }
}

void collide_polytopes(const Polytope &a, const Polytope &b, Vector<ShapeContact> &contacts) {
    if (a.num_vertices == 0 || b.num_vertices == 0)
        return;
    int fa, fb;
    float sa, sb;
    // Each shape's faces are tested against the other's vertices, so fa and sa belong to a, and fb
    // and sb to b. Both calls must succeed before any of the four is read.
    if (!reference_face(a, b, fa, sa) || !reference_face(b, a, fb, sb))
        return;
    EdgePair pair;
    // An edge pair has to be shallower than both face axes: with sa = -0.3 and sb = -0.2 it must
    // come nearer than 0.2 to be chosen.
    pair.best = std::max(sa, sb);
    for (int e = 0; e < a.loopSize(fa); e++) {
        for (int j = 0; j < b.loopSize(fb); j++) {
            // A gap found by any pair leaves at once. This loop must therefore finish before the
            // first contact is added, or separated shapes would keep contacts.
            if (!offer_edge_pair(a.loopVertex(fa, e), a.loopVertex(fa, e + 1), a.vertices,
                                 a.num_vertices, b.loopVertex(fb, j), b.loopVertex(fb, j + 1),
                                 b.vertices, b.num_vertices, 1, e + 16 * j, pair))
                return;
        }
    }
    // Edges that meet exactly have a distance of 0 and add no contact of their own; the face stage
    // runs either way.
    if (pair.chosen && pair.best < 0.0f) {
        unsigned id = unsigned(pair.code) + unsigned(fa) + unsigned(fb) * unsigned(a.num_faces);
        // The complement makes the id negative and keeps it apart from the face stage's ids, which
        // count up from 0: code 33 with fa = 3, fb = 2 and 6 faces sums to 48 and gives -49.
        add_edge_contact(pair, int(~id), contacts);
    }
    face_stage(a, b, fa, fb, contacts);
}

/******************************************************************************\
 *
 * Triangles
 *
\******************************************************************************/

enum HullTriangleCase { BY_HULL_FACE, BY_EDGE_PAIR, BY_TRIANGLE_PLANE };

void triangle_face_contacts(const ShapeConvex *hull, int f, const vec3 vertices[3],
                            const vec4 &plane, float best, unsigned b, int first,
                            Vector<ShapeContact> &contacts) {
    const vec4 &face = hull->getWorldPlane(f);
    const vec3 nf(face), n(plane);
    // A hull face that looks the same way as the triangle cannot rest on its front, so it gives no
    // contacts even though it was the axis of least overlap.
    if (dot(nf, n) > 0.0f)
        return;
    const vec3 *points = hull->getWorldVertices();
    const unsigned short *loop = hull->getFaceVertices(f);
    int num = hull->getNumFaceVertices(f);
    // The triangle's corners share the depth of the chosen axis, while the hull's corners below
    // each use their own depth under the triangle.
    for (unsigned k = 0; k < 3; k++) {
        if (face_distance(face, vertices[k]) <= 0.0f &&
            pointPolygonInside(vertices[k], points, loop, num, nf))
            add_contact_unique(int(k + 16u * b), vertices[k], -nf, 0.0f, -best, first, contacts);
    }
    for (int j = 0; j < num; j++) {
        const vec3 &v = points[loop[j]];
        float h = face_distance(plane, v);
        // Slots 0 to 2 are the triangle's corners, so the hull's start at 3, and the mask keeps
        // the slot out of the bits that hold b: loop corner 2 gets 5 + 16 * b.
        if (h <= 0.0f && pointTriangleInside(v, vertices[0], vertices[1], vertices[2], n))
            add_contact_unique(int(((3u + unsigned(j)) & 15u) + 16u * b), v, n, 0.0f, -h, first,
                               contacts);
    }
}

// Used when the triangle's own plane is the axis of least overlap. No hull face was chosen then,
// so all the hull's vertices are tried and the id slot comes from the vertex number.
void triangle_normal_contacts(const ShapeConvex *hull, const vec3 vertices[3], const vec4 &plane,
                              unsigned b, int first, Vector<ShapeContact> &contacts) {
    const vec3 n(plane);
    const vec3 *points = hull->getWorldVertices();
    for (int j = 0; j < hull->getNumVertex(); j++) {
        float h = face_distance(plane, points[j]);
        if (h <= 0.0f && pointTriangleInside(points[j], vertices[0], vertices[1], vertices[2], n))
            add_contact_unique(int((unsigned(j) & 15u) + 16u * b), points[j], n, 0.0f, -h, first,
                               contacts);
    }
}

} // namespace

/******************************************************************************\
 *
 * Balls, spheres and capsules
 *
\******************************************************************************/

void collide_convex_ball(const ShapeConvex *hull, const vec3 &q, float radius, int id,
                         Vector<ShapeContact> &contacts) {
    BallFaces faces;
    if (!faces.find(hull, q, radius))
        return;
    // With the centre inside, least_dist is negative and adds to the radius: radius 0.5 and
    // least_dist -0.2 give a depth of 0.7, enough to bring the whole ball out through that face.
    if (!faces.front) {
        vec3 n(hull->getWorldPlane(faces.least));
        add_contact(ball_id(faces.least, id), q, -n, 0.0f, radius - faces.least_dist, contacts);
        return;
    }
    vec3 v;
    int edge_face = -1, near = 0;
    // Over a face, or too close to an outline to take a way out from it: the face rule.
    int face = faces.over;
    float dist = faces.over_dist;
    if (face < 0) {
        int found = nearest_outline(hull, q, radius, v, edge_face, near);
        if (!found && !near)
            return;
        // near overrides an outline point that was found. The centre is in front of at least one
        // face here, so the least face is one of those, and its plane gives a firm direction where
        // the tiny offset would not.
        if (near) {
            face = faces.least;
            dist = faces.least_dist;
        }
    }
    if (face >= 0) {
        vec3 n(hull->getWorldPlane(face));
        // The contact sits at the ball's lowest point over the face: radius 0.5 at a distance of
        // 0.1 gives a depth of 0.4.
        add_contact(ball_id(face, id), q - n * radius, -n, 0.0f, radius - dist, contacts);
        return;
    }
    // nearest_outline only returns vectors of at least 0.001 and at most the radius, so the
    // division is sound and the depth is not negative.
    float l = std::sqrt(length2(v));
    vec3 n = v * (1.0f / l);
    add_contact(ball_id(edge_face, id), q + n * radius, n, 0.0f, radius - l, contacts);
}

void collide_convex_ball_swept(const ShapeConvex *hull, const vec3 &centre, const vec3 &velocity,
                               float radius, int id, Vector<ShapeContact> &contacts, float ifps) {
    sweep_ball(centre, velocity, radius, ifps, contacts,
               [&](const vec3 &at) { collide_convex_ball(hull, at, radius, id, contacts); });
}

void collide_convex_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                           float ifps) {
    const auto *hull = static_cast<const ShapeConvex *>(shape0);
    const auto *sphere = static_cast<const ShapeSphere *>(shape1);
    if (sphere->isContinuous())
        collide_convex_ball_swept(hull, sphere->getCenter(), sphere->getVelocity(),
                                  sphere->getRadius(), 0, contacts, ifps);
    else
        collide_convex_ball(hull, sphere->getCenter(), sphere->getRadius(), 0, contacts);
}

void clip_segment_convex_face(const vec3 &p0, const vec3 &p1, const vec3 *vertices,
                              const unsigned short *loop, int num, const vec4 &plane, vec3 &c0,
                              vec3 &c1) {
    const vec3 n(plane);
    // Both ends are first dropped onto the face's plane along its normal, so that the clipping
    // below works within that plane.
    c0 = p0 - n * face_distance(plane, p0);
    c1 = p1 - n * face_distance(plane, p1);
    VectorStack<vec3, 32> outline;
    for (int e = 0; e < num; e++) {
        const vec3 &a = vertices[loop[e]];
        outline.append(a);
        // side lies in the face's plane at right angles to the edge. Each pass clips what the
        // passes before it left of c0..c1, and so trims the segment to the convex outline.
        vec3 side = cross(vertices[loop[(e + 1) % num]] - a, n);
        clip_segment_side(dot(side, c0 - a), dot(side, c1 - a), c0, c1);
    }
    // Tested after all the edges have clipped, since the ends have moved by then; a segment that
    // misses the face can still come out with its ends outside the outline.
    int in0 = pointPolygonInside(c0, vertices, loop, num, n);
    int in1 = pointPolygonInside(c1, vertices, loop, num, n);
    settle_clipped_ends(in0, in1, p0, p1, outline.get(), num, c0, c1);
}

void collide_convex_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                            float ifps) {
    const auto *hull = static_cast<const ShapeConvex *>(shape0);
    const auto *capsule = static_cast<const ShapeCapsule *>(shape1);
    // The face is chosen by the capsule's centre alone, and the ends are then clipped against that
    // one face.
    int f = farthest_face(hull, capsule->getCenter());
    if (f < 0)
        return;
    const vec3 &p0 = capsule->getEnd0(), &p1 = capsule->getEnd1();
    float r = capsule->getRadius();
    vec3 c0, c1;
    clip_segment_convex_face(p0, p1, hull->getWorldVertices(), hull->getFaceVertices(f),
                             hull->getNumFaceVertices(f), hull->getWorldPlane(f), c0, c1);
    vec3 main = resting_point(p0, p1, c0, c1, [&](const vec3 &p) { return outside2(hull, p); });
    rest_segment_at(main, p0, p1, c0, c1, [&](const vec3 &point, int part) {
        // This id names the face the capsule rests on, while ball_id adds the face each ball
        // meets: f = 2 and part 1 give 33, and a ball on face 2 ends with 2 + 256 * 33 = 8450.
        int id = int(16u * unsigned(f) + unsigned(part));
        // Only the ball of part 0 is swept along the motion; the others are tested where they
        // stand.
        if (part == 0 && capsule->isContinuous())
            collide_convex_ball_swept(hull, point, capsule->getVelocity(), r, id, contacts, ifps);
        else
            collide_convex_ball(hull, point, r, id, contacts);
    });
}

/******************************************************************************\
 *
 * Boxes, hulls and triangles
 *
\******************************************************************************/

void collide_convex_box(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float) {
    const Polytope a(static_cast<const ShapeConvex *>(shape0));
    const Polytope b(static_cast<const ShapeBox *>(shape1));
    collide_polytopes(a, b, contacts);
}

void collide_convex_convex(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float) {
    const Polytope a(static_cast<const ShapeConvex *>(shape0));
    const Polytope b(static_cast<const ShapeConvex *>(shape1));
    collide_polytopes(a, b, contacts);
}

void collide_convex_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                              const vec4 &plane, int triangle, int first,
                              Vector<ShapeContact> &contacts, float) {
    const auto *hull = static_cast<const ShapeConvex *>(shape);
    const Polytope a(hull);
    if (a.num_vertices == 0)
        return;
    int fa = -1;
    float best = -1e9f;
    for (int f = 0; f < a.num_faces; f++) {
        // The triangle's corner deepest behind the face decides: if even that one is in front, the
        // plane separates the two.
        float s = std::min({face_distance(a.planes[f], vertices[0]),
                            face_distance(a.planes[f], vertices[1]),
                            face_distance(a.planes[f], vertices[2])});
        if (s > 0.0f)
            return;
        if (s > best) {
            best = s;
            fa = f;
        }
    }
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < a.num_vertices; i++) {
        float h = face_distance(plane, a.vertices[i]);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // The triangle needs hull vertices on both sides of its plane, or on it. fa must be valid too,
    // because its edge list is read next.
    if (fa < 0 || lo > 0.0f || hi < 0.0f)
        return;
    EdgePair pair;
    pair.best = best;
    const unsigned short *list = hull->getFaceEdges(fa);
    for (int i = 0; i < hull->getNumFaceEdges(fa); i++) {
        const ShapeConvex::Edge &edge = hull->getEdge(list[i]);
        for (int k = 0; k < 3; k++) {
            // Triangle edge k runs between the two corners other than k, and edges[k] says whether
            // it may give a contact. Only the hull edges listed for face fa are tried.
            if (!offer_edge_pair(a.vertices[edge.v0], a.vertices[edge.v1], a.vertices,
                                 a.num_vertices, vertices[(k + 1) % 3], vertices[(k + 2) % 3],
                                 vertices, 3, edges[k] != 0, i + 16 * k, pair))
                return;
        }
    }
    unsigned code = unsigned(fa);
    HullTriangleCase kind = BY_HULL_FACE;
    if (pair.chosen) {
        best = pair.best;
        code = unsigned(a.num_faces) + unsigned(pair.code);
        kind = BY_EDGE_PAIR;
    }
    // The comparisons are strict, so a tie stays with the hull face first and the edge pair next.
    if (lo > best) {
        best = lo;
        code = unsigned(a.num_faces) + 128u;
        kind = BY_TRIANGLE_PLANE;
    }
    // Axis codes go up from the hull faces to the edge pairs to the triangle's plane: with 6
    // faces, face 4 has code 4 and the plane 6 + 128 = 134. For face 4 and triangle 3, b = 4 + 768
    // = 772, and triangle corner 1 gets the id 1 + 16 * 772 = 12353.
    unsigned b = (code & 255u) + 256u * unsigned(triangle);
    if (kind == BY_HULL_FACE)
        triangle_face_contacts(hull, fa, vertices, plane, best, b, first, contacts);
    else if (kind == BY_EDGE_PAIR)
        add_contact_unique(int(b), pair.point, pair.normal * normalizeFactor(length2(pair.normal)),
                           0.0f, -pair.best, first, contacts);
    else
        triangle_normal_contacts(hull, vertices, plane, b, first, contacts);
}
