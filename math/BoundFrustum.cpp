/*
 * Builds a view frustum from projection and modelview matrices as six inward-facing unit planes,
 * eight corner points and the camera position, then tests spheres, boxes, point sets and other
 * frusta against it. Portals narrow the view further: each adds a plane through a quad and four
 * side planes through the camera and the quad's edges. Planes are held twice, as they are for the
 * box and point tests and transposed for the four-at-once sphere tests, so a change to them has to
 * refresh the transposed copy. A shape is rejected only when it lies wholly behind a single plane,
 * so one near a corner of the frustum can pass although it is outside.
 */
#include "math/BoundFrustum.h"

#include "math/Intersection.h"
#include "math/MathConstants.h"
#include "math/Simd.h"

#include <cmath>
#include <xmmintrin.h>

namespace {

// The normalised-device cube in BoundBox::getPoints order.
const vec3 DEVICE_CORNERS[8] = {
    vec3(-1.0f, -1.0f, -1.0f), vec3(1.0f, -1.0f, -1.0f), vec3(-1.0f, 1.0f, -1.0f),
    vec3(1.0f, 1.0f, -1.0f),   vec3(-1.0f, -1.0f, 1.0f), vec3(1.0f, -1.0f, 1.0f),
    vec3(-1.0f, 1.0f, 1.0f),   vec3(1.0f, 1.0f, 1.0f),
};

// Scales w together with the normal, so that the plane's value at a point becomes a true distance
// that radii can be compared with: (0, 3, 4, 10) becomes (0, 0.6, 0.8, 2). The normal must not be
// zero.
vec4 frustumNormalizePlane(const vec4 &plane) {
    float ilength = 1.0f / std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    vec4 ret;
    return mul(ret, plane, ilength);
}

// rows[k] lane i = component k of plane i, for num planes; the unused lanes are zero.
void transposePlanes(vec4 *rows, const vec4 *planes, int num) {
    for (int k = 0; k < 4; k++) {
        rows[k] = vec4_zero;
        for (int i = 0; i < num; i++)
            rows[k][i] = planes[i][k];
    }
}

// Sign bits of (distance + offset) of p to the four planes of transposed rows, summed in the
// order of dot(point, plane) so that both forms agree to the bit.
int signMask(const vec4 *rows, const vec3 &p, float offset) {
    __m128 r = _mm_mul_ps(_mm_load_ps(&rows[0].x), _mm_set1_ps(p.x));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(&rows[1].x), _mm_set1_ps(p.y)));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(&rows[2].x), _mm_set1_ps(p.z)));
    r = _mm_add_ps(r, _mm_load_ps(&rows[3].x));
    // A set bit means that the point lies further than offset behind that plane: a distance of -3
    // with offset 5 gives 2 and no bit. A negative offset demands that much clearance in front
    // instead.
    return _mm_movemask_ps(_mm_add_ps(r, _mm_set1_ps(offset)));
}

// The eight corners of a box as two four-lane vectors, one at min.z and one at max.z: x
// alternating, y in pairs. Built once per box and shared by every plane it meets.
struct BoxLanes {
    __m128 x, y;
    float minz, maxz;

    BoxLanes(const vec3 &min, const vec3 &max)
        : x(_mm_setr_ps(min.x, max.x, min.x, max.x)), y(_mm_setr_ps(min.y, min.y, max.y, max.y)),
          minz(min.z), maxz(max.z) {}
};

// Returns 0 only when the eight corners are all behind the plane. A bit survives the AND when that
// x, y corner is behind at both z ends, so masks 0xf and 0x7 leave 0x7 and the box counts as not
// behind.
int notBehind(const vec4 &plane, const BoxLanes &box) {
    __m128 xy = _mm_add_ps(_mm_mul_ps(box.x, _mm_set1_ps(plane.x)),
                           _mm_mul_ps(box.y, _mm_set1_ps(plane.y)));
    __m128 d = _mm_set1_ps(plane.w);
    __m128 low = _mm_add_ps(_mm_add_ps(xy, _mm_set1_ps(plane.z * box.minz)), d);
    __m128 high = _mm_add_ps(_mm_add_ps(xy, _mm_set1_ps(plane.z * box.maxz)), d);
    return (_mm_movemask_ps(low) & _mm_movemask_ps(high)) != 0xf;
}

// Works through a local array of eight, so num must not exceed 8.
void transformPoints(vec3 *points, const mat4 &m, int num) {
    vec3 ret[8];
    Simd::mulMat4Vec3(ret, sizeof(vec3), m, points, sizeof(vec3), num);
    for (int i = 0; i < num; i++)
        points[i] = ret[i];
}

} // namespace

int insidePlane(const vec4 &plane, const vec3 &min, const vec3 &max) {
    return notBehind(plane, BoxLanes(min, max));
}

// Stricter than the box form: a point exactly on the plane does not count, and an empty list gives
// 0.
int insidePlane(const vec4 &plane, const vec3 *points, int num) {
    for (int i = 0; i < num; i++) {
        if (dot(points[i], plane) > 0.0f)
            return 1;
    }
    return 0;
}

BoundFrustum::BoundFrustum() {
    clear();
}

BoundFrustum::BoundFrustum(const mat4 &projection, const mat4 &modelview) {
    set(projection, modelview);
}

BoundFrustum::BoundFrustum(const BoundFrustum &bf, const mat4 &transform) {
    set(bf, transform);
}

// The valid flag is what makes an empty frustum fail its tests. Zero planes alone would not: each
// distance comes out as 0, so planesSphere would accept a sphere of any positive radius.
void BoundFrustum::clear() {
    valid = 0;
    camera = vec3_zero;
    for (vec4 &plane : planes)
        plane = vec4_zero;
    for (vec4 &row : tplanes)
        row = vec4_zero;
    for (vec3 &point : points)
        point = vec3_zero;
    portals.clear();
}

void BoundFrustum::set(const mat4 &projection, const mat4 &modelview) {
    valid = 1;
    mat4 m, im, imodelview;
    mul(m, projection, modelview);
    inverse(im, m);
    inverse(imodelview, modelview);
    // The inverse modelview takes the view-space origin to its world position, which is its
    // translation column.
    camera = imodelview.getColumn3(3);
    Simd::projMat4Vec3(points, sizeof(vec3), im, DEVICE_CORNERS, sizeof(vec3), 8);
    // A point is in view when -w <= x <= w in clip space, and likewise for y and z. Hence w + row
    // and w - row, taken from the combined matrix, are the two planes of an axis, positive on the
    // inner side.
    vec4 w = m.getRow(3);
    for (int axis = 0; axis < 3; axis++) {
        vec4 row = m.getRow(axis);
        planes[2 * axis] = frustumNormalizePlane(w + row);
        planes[2 * axis + 1] = frustumNormalizePlane(w - row);
    }
    updateTransposed();
    // Portals were built from the previous camera and planes, so they have to be added again after
    // each set.
    portals.clear();
}

void BoundFrustum::set(const BoundFrustum &bf, const mat4 &transform) {
    *this = bf;
    setTransform(transform);
}

// Must follow every change to planes: planesSphere reads only the transposed copy, the box and
// point tests only the plain one, and the two would disagree.
void BoundFrustum::updateTransposed() {
    transposePlanes(tplanes, planes, 4);
    transposePlanes(tplanes + 4, planes + 4, 2);
}

// Moves the frustum into the space that transform leads out of: points go through the inverse,
// while planes are multiplied by transform itself, because plane * transform at x equals plane at
// transform * x. Planes are normalised again since a scale changes the length of their normals.
void BoundFrustum::setTransform(const mat4 &transform) {
    mat4 itransform;
    inverse(itransform, transform);
    mul(camera, itransform, camera);
    transformPoints(points, itransform, 8);
    for (vec4 &plane : planes)
        plane = frustumNormalizePlane(plane * transform);
    updateTransposed();
    for (Portal &portal : portals) {
        portal.plane = frustumNormalizePlane(portal.plane * transform);
        for (vec4 &side : portal.sides)
            side = frustumNormalizePlane(side * transform);
        transposePlanes(portal.tsides, portal.sides, 4);
        transformPoints(portal.points, itransform, 4);
    }
}

void BoundFrustum::setTransform(const dmat4 &transform) {
    setTransform(mat4(transform));
}

// Unit normals make this a shift outward by distance: a plane (1, 0, 0, 5) bounds x at -5, and
// after expand(2) at -7. Only the six planes move; corners, camera and portals stay.
void BoundFrustum::expand(float distance) {
    for (vec4 &plane : planes)
        plane.w += distance;
    updateTransposed();
}

int BoundFrustum::compare(const BoundFrustum &bf) const {
    auto close = [](const vec4 *a, const vec4 *b, int num) {
        for (int i = 0; i < num; i++) {
            if (!::compare(a[i], b[i]))
                return false;
        }
        return true;
    };
    // The portal counts are compared before the loop, which indexes both lists by the size of this
    // one.
    if (valid != bf.valid || !::compare(camera, bf.camera) || portals.size() != bf.portals.size() ||
        !close(planes, bf.planes, 6))
        return 0;
    for (int i = 0; i < portals.size(); i++) {
        const Portal &a = portals[i], &b = bf.portals[i];
        if (!close(&a.plane, &b.plane, 1) || !close(a.sides, b.sides, 4))
            return 0;
    }
    return 1;
}

// Returns 0 and adds nothing for an invalid frustum, a point count other than 4, a quad out of
// view through the planes and earlier portals, or one whose first three points are nearly in line.
// A caller should pair removePortal only with a call that returned 1, as it drops the latest
// portal whichever call added it.
int BoundFrustum::addPortal(const vec3 *points, int num, const mat4 &transform) {
    if (!valid || num != 4)
        return 0;
    Portal portal;
    vec3 *p = portal.points;
    for (int i = 0; i < 4; i++)
        mul(p[i], transform, points[i]);
    if (!portalsPoints(p, 4) || !planesPoints(p, 4))
        return 0;
    vec3 normal = cross(p[1] - p[0], p[2] - p[0]);
    if (length(normal) < MATH_EPSILON)
        return 0;
    normalize(normal, normal);
    // The camera must stay behind the plane; reversing the edges keeps the sides facing in.
    int flipped = dot(normal, camera - p[0]) > 0.0f;
    if (flipped)
        normal = -normal;
    portal.plane = vec4(normal, -dot(normal, p[0]));
    for (int i = 0; i < 4; i++) {
        int j = flipped ? (i + 3) % 4 : (i + 1) % 4;
        vec3 side = normalize(cross(p[i] - camera, p[j] - camera));
        portal.sides[i] = vec4(side, -dot(side, camera));
    }
    transposePlanes(portal.tsides, portal.sides, 4);
    portals.append(portal);
    return 1;
}

void BoundFrustum::removePortal() {
    if (portals.size() > 0)
        portals.remove(portals.size() - 1, 1);
}

int BoundFrustum::planesSphere(const vec3 &center, float radius) const {
    // The second group holds two planes and two zero lanes. With the negative radius of insideAll
    // those lanes turn negative and set their bits, so 0x3 keeps only the real planes.
    return (signMask(tplanes, center, radius) | (signMask(tplanes + 4, center, radius) & 0x3)) == 0;
}

// Each plane needs a point in front of it, but not the same point for each, so a large shape that
// surrounds the frustum still passes.
int BoundFrustum::planesPoints(const vec3 *points, int num) const {
    for (const vec4 &plane : planes) {
        if (!insidePlane(plane, points, num))
            return 0;
    }
    return 1;
}

int BoundFrustum::portalsSphere(const vec3 &center, float radius) const {
    for (const Portal &portal : portals) {
        if (dot(center, portal.plane) < -radius || signMask(portal.tsides, center, radius) != 0)
            return 0;
    }
    return 1;
}

int BoundFrustum::portalsPoints(const vec3 *points, int num) const {
    for (const Portal &portal : portals) {
        if (!insidePlane(portal.plane, points, num))
            return 0;
        for (const vec4 &side : portal.sides) {
            if (!insidePlane(side, points, num))
                return 0;
        }
    }
    return 1;
}

int BoundFrustum::portalsBox(const vec3 &min, const vec3 &max) const {
    BoxLanes box(min, max);
    for (const Portal &portal : portals) {
        if (!notBehind(portal.plane, box))
            return 0;
        for (const vec4 &side : portal.sides) {
            if (!notBehind(side, box))
                return 0;
        }
    }
    return 1;
}

int BoundFrustum::allPointsInside(const vec3 *points, int num) const {
    for (int i = 0; i < num; i++) {
        if (!portalsSphere(points[i], 0.0f) || !planesSphere(points[i], 0.0f))
            return 0;
    }
    return 1;
}

int BoundFrustum::inside(const vec3 &point) const {
    return valid && planesSphere(point, 0.0f);
}

int BoundFrustum::inside(const vec3 &center, float radius) const {
    return valid && planesSphere(center, radius);
}

// The overloads taking raw points, centres or ends test the six planes only; those taking a bound
// object test the portals as well.
int BoundFrustum::inside(const vec3 &min, const vec3 &max) const {
    if (!valid)
        return 0;
    BoxLanes box(min, max);
    for (const vec4 &plane : planes) {
        if (!notBehind(plane, box))
            return 0;
    }
    return 1;
}

int BoundFrustum::inside(const vec3 *points, int num) const {
    return valid && planesPoints(points, num);
}

int BoundFrustum::insidePlanes(const BoundSphere &bs) const {
    return bs.isValid() && inside(bs.getCenter(), bs.getRadius());
}

int BoundFrustum::insidePlanes(const BoundBox &bb) const {
    return bb.isValid() && inside(bb.getMin(), bb.getMax());
}

int BoundFrustum::insidePlanes(const BoundFrustum &bf) const {
    return bf.valid && inside(bf.points, 8);
}

int BoundFrustum::insidePortals(const vec3 &point) const {
    return valid && portalsSphere(point, 0.0f);
}

int BoundFrustum::insidePortals(const vec3 &center, float radius) const {
    return valid && portalsSphere(center, radius);
}

int BoundFrustum::insidePortals(const vec3 &min, const vec3 &max) const {
    return valid && portalsBox(min, max);
}

int BoundFrustum::insidePortals(const vec3 *points, int num) const {
    return valid && portalsPoints(points, num);
}

int BoundFrustum::insidePortals(const BoundSphere &bs) const {
    return bs.isValid() && insidePortals(bs.getCenter(), bs.getRadius());
}

int BoundFrustum::insidePortals(const BoundBox &bb) const {
    return bb.isValid() && insidePortals(bb.getMin(), bb.getMax());
}

int BoundFrustum::insidePortals(const BoundFrustum &bf) const {
    return bf.valid && insidePortals(bf.points, 8);
}

// insidePortals comes first because it also checks that the frustum and the sphere are valid,
// which planesSphere does not.
int BoundFrustum::inside(const BoundSphere &bs) const {
    return insidePortals(bs) && planesSphere(bs.getCenter(), bs.getRadius());
}

int BoundFrustum::inside(const BoundBox &bb) const {
    return insidePortals(bb) && inside(bb.getMin(), bb.getMax());
}

int BoundFrustum::inside(const BoundFrustum &bf) const {
    return insidePortals(bf) && planesPoints(bf.points, 8);
}

int BoundFrustum::insideAll(const BoundSphere &bs) const {
    vec3 center = bs.getCenter();
    // A negated radius turns "not wholly behind" into "wholly in front": with radius 2, a centre
    // 1.5 inside a plane gives -0.5 and fails.
    float radius = -bs.getRadius();
    return valid && bs.isValid() && portalsSphere(center, radius) && planesSphere(center, radius);
}

// The frustum and portal volumes are convex, so a box whose corners are all inside lies inside as
// a whole.
int BoundFrustum::insideAll(const BoundBox &bb) const {
    vec3 corners[8];
    bb.getPoints(corners);
    return valid && bb.isValid() && allPointsInside(corners, 8);
}

int BoundFrustum::insideAll(const BoundFrustum &bf) const {
    return valid && bf.valid && allPointsInside(bf.points, 8);
}

// Sweeps the sphere against direction and accepts it if, at some plane its centre crosses, it
// touches the frustum. With direction (-1, 0, 0), a centre at x = -10 meets the plane x = 0 at t =
// -10. Positive t is allowed only up to the radius, which treats direction as unit length.
int BoundFrustum::insideShadow(const vec3 &direction, const BoundSphere &object) const {
    if (!valid || !object.isValid())
        return 0;
    vec3 center = object.getCenter();
    float radius = object.getRadius();
    if (planesSphere(center, radius))
        return 1;
    for (const vec4 &plane : planes) {
        float b = dot(vec3(plane), direction);
        if (std::fabs(b) < MATH_EPSILON)
            continue;
        // The shift along direction at which the centre reaches this plane.
        float t = -dot(center, plane) / b;
        if (t <= radius && planesSphere(center + direction * t, radius))
            return 1;
    }
    return 0;
}

int BoundFrustum::insideShadow(const BoundSphere &light, const vec3 &position,
                               const BoundSphere &object) const {
    if (!valid || !light.inside(object))
        return 0;
    vec3 center = object.getCenter();
    float r = object.getRadius();
    if (planesSphere(center, r))
        return 1;
    vec3 v = center - position;
    float b = length(v);
    // A light position within the caster or almost on its surface has no usable cone. Accepting
    // here also keeps b and b - r above zero for the divisions below.
    if (r + MATH_EPSILON > b)
        return 1;
    vec3 u = v * (1.0f / b);
    mat4 basis;
    orthoBasis(u, basis);
    vec3 t1 = basis.getColumn3(0), t2 = basis.getColumn3(1);
    // Squares around the shadow cone at the caster's near side and at the light's far reach.
    float reach = dot(u, light.getCenter() - position) + light.getRadius();
    vec3 ends[2] = {position + u * (b - r), position + u * reach};
    // The cone widens in proportion to the distance from position: with b = 10, r = 2 and reach =
    // 40, the half side is 2 at distance 8 and 40 * 2 / 8 = 10 at the far end.
    float sizes[2] = {r, reach * r / (b - r)};
    vec3 hull[8];
    for (int e = 0; e < 2; e++) {
        vec3 s = (t1 + t2) * sizes[e], d = (t1 - t2) * sizes[e];
        hull[4 * e + 0] = ends[e] + s;
        hull[4 * e + 1] = ends[e] + d;
        hull[4 * e + 2] = ends[e] - s;
        hull[4 * e + 3] = ends[e] - d;
    }
    // The eight corners of the two squares stand for the whole shadow volume, which is rejected
    // only when none of them is in front of some plane. Portals are not consulted.
    return planesPoints(hull, 8);
}
