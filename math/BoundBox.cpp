#include "math/BoundBox.h"

#include "math/Intersection.h"
#include "math/MathConstants.h"
#include "math/Simd.h"

#include <cmath>

#include <emmintrin.h>

namespace {

// The half size an empty box takes around a single point.
constexpr float POINT_EXTENT = 0.0001f;

bool lessEqual(const vec3 &a, const vec3 &b) {
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}

} // namespace

void BoundBox::clear() {
    min = vec3_infinity;
    max = -vec3_infinity;
}

void BoundBox::set(const vec3 &min, const vec3 &max) {
    this->min = min;
    this->max = max;
}

void BoundBox::set(const vec3 *points, int num) {
    clear();
    expand(points, num);
}

void BoundBox::set(const BoundSphere &bs) {
    clear();
    expand(bs);
}

void BoundBox::set(const BoundBox &bb, const mat4 &transform) {
    set(bb);
    setTransform(transform);
}

// Centre and half size: the half size goes through the absolute rotation block, so the box
// encloses every transformed corner. An empty box has a negative half size and stays empty.
// Four lanes at once, a column a step: each row sums its products in the order of the scalar
// product (x, then y, then z, then the translation), so the bounds are those of the
// component-wise form; the pad lanes end 0.
void BoundBox::setTransform(const mat4 &transform) {
    const __m128 lo = _mm_load_ps(&min.x), hi = _mm_load_ps(&max.x);
    const __m128 center = _mm_mul_ps(_mm_add_ps(lo, hi), _mm_set1_ps(0.5f));
    const __m128 half = _mm_sub_ps(hi, center);
    const __m128 moved = mulPoint(transform, center);
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 extent = _mm_mul_ps(_mm_and_ps(_mm_load_ps(&transform.mat[0]), abs),
                               _mm_shuffle_ps(half, half, _MM_SHUFFLE(0, 0, 0, 0)));
    extent = _mm_add_ps(extent, _mm_mul_ps(_mm_and_ps(_mm_load_ps(&transform.mat[4]), abs),
                                           _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 1, 1, 1))));
    extent = _mm_add_ps(extent, _mm_mul_ps(_mm_and_ps(_mm_load_ps(&transform.mat[8]), abs),
                                           _mm_shuffle_ps(half, half, _MM_SHUFFLE(2, 2, 2, 2))));
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    _mm_store_ps(&min.x, _mm_and_ps(_mm_sub_ps(moved, extent), xyz));
    _mm_store_ps(&max.x, _mm_and_ps(_mm_add_ps(moved, extent), xyz));
}

void BoundBox::setTransform(const dmat4 &transform) {
    setTransform(mat4(transform));
}

void BoundBox::setTransform(const BoundSphere &bs, const mat4 &transform) {
    setTransform(transform);
    BoundSphere sphere(bs, transform);
    vec3 reach(sphere.getRadius());
    ::max(min, min, sphere.getCenter() - reach);
    ::min(max, max, sphere.getCenter() + reach);
}

void BoundBox::setTransform(const BoundSphere &bs, const dmat4 &transform) {
    setTransform(bs, mat4(transform));
}

int BoundBox::compare(const BoundBox &bb) const {
    return ::compare(min, bb.min) && ::compare(max, bb.max);
}

void BoundBox::expand(const vec3 &point) {
    if (isValid())
        merge(point, point);
    else
        set(point - vec3(POINT_EXTENT), point + vec3(POINT_EXTENT));
}

void BoundBox::expand(const vec3 *points, int num) {
    vec3 lo, hi;
    Simd::minMaxVec3(lo, hi, points, sizeof(vec3), num);
    if (isValid())
        merge(lo, hi);
    else
        set(lo, hi);
}

void BoundBox::expand(const BoundSphere &bs) {
    if (!bs.isValid())
        return;
    vec3 reach(bs.getRadius());
    vec3 lo = bs.getCenter() - reach, hi = bs.getCenter() + reach;
    if (isValid())
        merge(lo, hi);
    else
        set(lo, hi);
}

void BoundBox::expand(const BoundBox &bb) {
    if (!bb.isValid())
        return;
    if (isValid())
        merge(bb.min, bb.max);
    else
        set(bb);
}

void BoundBox::merge(const vec3 &lo, const vec3 &hi) {
    ::min(min, min, lo);
    ::max(max, max, hi);
}

int BoundBox::overlaps(const vec3 &lo, const vec3 &hi) const {
    return isValid() && lessEqual(min, hi) && lessEqual(lo, max);
}

int BoundBox::contains(const vec3 &lo, const vec3 &hi) const {
    return isValid() && lessEqual(min, lo) && lessEqual(hi, max);
}

int BoundBox::inside(const vec3 &point) const {
    return contains(point, point);
}

int BoundBox::inside(const vec3 &point, float radius) const {
    vec3 reach(radius);
    return overlaps(point - reach, point + reach);
}

int BoundBox::inside(const vec3 &min, const vec3 &max) const {
    return overlaps(min, max);
}

int BoundBox::inside(const BoundSphere &bs) const {
    return bs.isValid() && inside(bs.getCenter(), bs.getRadius());
}

int BoundBox::inside(const BoundBox &bb) const {
    return bb.isValid() && overlaps(bb.min, bb.max);
}

int BoundBox::insideAll(const BoundSphere &bs) const {
    vec3 reach(bs.getRadius());
    return bs.isValid() && contains(bs.getCenter() - reach, bs.getCenter() + reach);
}

int BoundBox::insideAll(const BoundBox &bb) const {
    return bb.isValid() && contains(bb.min, bb.max);
}

// Face f looks along axis f / 2, positive for even f. The box reaches the face's pyramid when
// it extends a distance e >= 0 along that direction and overlaps [-e, e] on the other axes.
int BoundBox::insideCube(int face, const vec3 &offset) const {
    if (!isValid() || face < 0 || face > 5)
        return 0;
    vec3 lo = min - offset, hi = max - offset;
    int axis = face / 2;
    float reach = (face & 1) ? -lo[axis] : hi[axis];
    if (reach < 0.0f)
        return 0;
    for (int k = 1; k < 3; k++) {
        int other = (axis + k) % 3;
        if (lo[other] > reach || hi[other] < -reach)
            return 0;
    }
    return 1;
}

int BoundBox::rayDirectionIntersection(const vec3 &point, const vec3 &direction) const {
    return isValid() && rayBoundBoxIntersection(point, direction, min, max);
}

int BoundBox::irayDirectionIntersection(const vec3 &point, const vec3 &idirection) const {
    return isValid() && irayBoundBoxIntersection(point, idirection, min, max);
}

// rayDirectionIntersection of p1 - p0, the difference and its reciprocal taken on whole records.
int BoundBox::rayIntersection(const vec3 &p0, const vec3 &p1) const {
    if (!isValid())
        return 0;
    vec3 r;
    _mm_store_ps(&r.x, _mm_div_ps(_mm_set1_ps(1.0f),
                                  _mm_sub_ps(_mm_load_ps(&p1.x), _mm_load_ps(&p0.x))));
    return segmentBoxSlabs(p0, r, min, max);
}

float BoundBox::distance() const {
    return distance(vec3_zero);
}

float BoundBox::distance(const vec3 &point) const {
    if (!isValid())
        return MATH_INFINITY;
    return length(clamp(point, min, max) - point);
}

void BoundBox::getPoints(vec3 *points) const {
    for (int i = 0; i < 8; i++) {
        points[i].x = (i & 1) ? max.x : min.x;
        points[i].y = (i & 2) ? max.y : min.y;
        points[i].z = (i & 4) ? max.z : min.z;
    }
}

void BoundBox::getPlanes(vec4 *planes) const {
    for (int axis = 0; axis < 3; axis++) {
        vec4 normal(0.0f);
        normal[axis] = 1.0f;
        normal.w = -max[axis];
        planes[2 * axis] = normal;
        normal[axis] = -1.0f;
        normal.w = min[axis];
        planes[2 * axis + 1] = normal;
    }
}

BoundBox &mul(BoundBox &ret, const mat4 &m, const BoundBox &bb) {
    ret.set(bb, m);
    return ret;
}

BoundBox &mul(BoundBox &ret, const dmat4 &m, const BoundBox &bb) {
    ret.set(bb, mat4(m));
    return ret;
}
