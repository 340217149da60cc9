#include "math/BoundSphere.h"

#include "math/BoundBox.h"
#include "math/MathConstants.h"
#include "math/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The radius an empty volume takes around a single point.
constexpr float POINT_RADIUS = 0.0001f;

// The largest length of the first three columns (all four rows): a non-uniform scale then
// never shrinks the sphere below its contents. An exact root: an estimate may fall short.
// The columns' squared lengths come out of a transpose, each summed x, y, z, w in turn as
// length2 sums; the maximum takes them in column order as std::max does.
float largestColumnScale(const mat4 &m) {
    __m128 r0 = _mm_load_ps(&m.mat[0]), r1 = _mm_load_ps(&m.mat[4]);
    __m128 r2 = _mm_load_ps(&m.mat[8]), r3 = _mm_setzero_ps();
    r0 = _mm_mul_ps(r0, r0);
    r1 = _mm_mul_ps(r1, r1);
    r2 = _mm_mul_ps(r2, r2);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    alignas(16) float length2s[4];
    _mm_store_ps(length2s, _mm_add_ps(_mm_add_ps(_mm_add_ps(r0, r1), r2), r3));
    float scale2 = 0.0f;
    for (int c = 0; c < 3; c++)
        scale2 = std::max(scale2, length2s[c]);
    return std::sqrt(scale2);
}

float radiusFrom(float radius2) {
    return radius2 > 0.0f ? std::sqrt(radius2) : -1.0f;
}

} // namespace

void BoundSphere::set(const vec3 *points, int num, int optimal) {
    clear();
    if (num <= 2 || !optimal) {
        expand(points, num);
        return;
    }
    float best = std::numeric_limits<float>::infinity();
    vec3 best_center = vec3_zero;
    for (int i = 0; i < num; i++) {
        for (int j = i + 1; j < num; j++) {
            vec3 center = (points[i] + points[j]) * 0.5f;
            float cost = 0.0f;
            for (int k = 0; k < num; k++)
                cost = std::max(cost, length2(points[k] - center));
            if (cost < best) {
                best = cost;
                best_center = center;
            }
        }
    }
    data = vec4(best_center, radiusFrom(best));
}

void BoundSphere::set(const BoundSphere &bs, const mat4 &transform) {
    set(bs);
    setTransform(transform);
}

// What expanding a cleared sphere by the box gives.
void BoundSphere::set(const BoundBox &bb) {
    if (bb.isValid())
        setHalfDiagonal(bb);
    else
        clear();
}

// The centre moves as a point (all four lanes at once, summed as the component-wise product
// sums), and the radius grows with the largest column scale.
void BoundSphere::setTransform(const mat4 &transform) {
    float radius = data.w * largestColumnScale(transform);
    _mm_store_ps(&data.x, mulPoint(transform, _mm_load_ps(&data.x)));
    data.w = radius;
}

void BoundSphere::setTransform(const dmat4 &transform) {
    setTransform(mat4(transform));
}

int BoundSphere::compare(const BoundSphere &bs) const {
    for (int i = 0; i < 4; i++) {
        if (!(std::fabs(data[i] - bs.data[i]) < MATH_EPSILON))
            return 0;
    }
    return 1;
}

// The new sphere touches the point and the far side of the old one.
void BoundSphere::expand(const vec3 &point) {
    if (!isValid()) {
        set(point, POINT_RADIUS);
        return;
    }
    vec3 center = getCenter(), offset = point - center;
    float d = length(offset);
    if (d <= data.w)
        return;
    float f = (d - data.w) * 0.5f;
    set(center + offset * (f / d), data.w + f);
}

void BoundSphere::expand(const vec3 *points, int num) {
    if (!isValid()) {
        enclose(points, num);
        return;
    }
    for (int i = 0; i < num; i++)
        expand(points[i]);
}

void BoundSphere::expand(const BoundSphere &bs) {
    if (!bs.isValid())
        return;
    if (!isValid()) {
        set(bs);
        return;
    }
    vec3 center = getCenter(), offset = bs.getCenter() - center;
    float t = length(offset), radius = data.w, other = bs.data.w;
    if (t <= MATH_EPSILON) {
        setRadius(std::max(radius, other));
        return;
    }
    if (other > t + radius) {
        set(bs);
        return;
    }
    if (radius >= other + t)
        return;
    vec3 u = offset * (1.0f / t);
    vec3 a = bs.getCenter() + u * other, b = center - u * radius;
    vec3 middle = (a + b) * 0.5f;
    set(middle, length(a - middle));
}

void BoundSphere::expand(const BoundBox &bb) {
    if (!bb.isValid())
        return;
    if (!isValid()) {
        setHalfDiagonal(bb);
        return;
    }
    vec3 corners[8];
    bb.getPoints(corners);
    for (const vec3 &corner : corners)
        expand(corner);
}

void BoundSphere::expandRadius(const vec3 &point) {
    if (!isValid()) {
        set(point, POINT_RADIUS);
        return;
    }
    setRadius(std::max(data.w, length(point - getCenter())));
}

void BoundSphere::expandRadius(const vec3 *points, int num) {
    if (!isValid()) {
        enclose(points, num);
        return;
    }
    for (int i = 0; i < num; i++)
        expandRadius(points[i]);
}

void BoundSphere::expandRadius(const BoundSphere &bs) {
    if (!bs.isValid())
        return;
    if (!isValid()) {
        set(bs);
        return;
    }
    setRadius(std::max(data.w, bs.data.w + length(bs.getCenter() - getCenter())));
}

void BoundSphere::expandRadius(const BoundBox &bb) {
    if (!bb.isValid())
        return;
    if (!isValid()) {
        setHalfDiagonal(bb);
        return;
    }
    vec3 corners[8];
    bb.getPoints(corners);
    for (const vec3 &corner : corners)
        expandRadius(corner);
}

// Centred on the points' box, reaching the farthest point; no points, or all equal, leave the
// sphere empty.
void BoundSphere::enclose(const vec3 *points, int num) {
    vec3 lo, hi;
    Simd::minMaxVec3(lo, hi, points, sizeof(vec3), num);
    vec3 center = (lo + hi) * 0.5f;
    float radius2 = 0.0f;
    for (int i = 0; i < num; i++)
        radius2 = std::max(radius2, length2(points[i] - center));
    data = vec4(center, radiusFrom(radius2));
}

// The half diagonal's length sums its squares x, y, z in turn, as length does.
void BoundSphere::setHalfDiagonal(const BoundBox &bb) {
    const __m128 hi = _mm_load_ps(&bb.getMax().x);
    const __m128 center = _mm_mul_ps(_mm_add_ps(_mm_load_ps(&bb.getMin().x), hi), _mm_set1_ps(0.5f));
    const __m128 half = _mm_sub_ps(hi, center);
    alignas(16) float h[4];
    _mm_store_ps(h, _mm_mul_ps(half, half));
    _mm_store_ps(&data.x, center);
    data.w = std::sqrt(h[0] + h[1] + h[2]);
}

int BoundSphere::inside(const vec3 &point) const {
    return isValid() && length2(point - getCenter()) <= data.w * data.w;
}

int BoundSphere::inside(const vec3 &point, float radius) const {
    float reach = data.w + radius;
    return isValid() && length2(point - getCenter()) <= reach * reach;
}

int BoundSphere::inside(const vec3 &min, const vec3 &max) const {
    if (!isValid())
        return 0;
    vec3 center = getCenter();
    for (int i = 0; i < 3; i++) {
        if (center[i] - data.w > max[i] || center[i] + data.w < min[i])
            return 0;
    }
    return 1;
}

int BoundSphere::inside(const BoundSphere &bs) const {
    return bs.isValid() && inside(bs.getCenter(), bs.data.w);
}

int BoundSphere::inside(const BoundBox &bb) const {
    return bb.isValid() && inside(bb.getMin(), bb.getMax());
}

int BoundSphere::insideAll(const BoundSphere &bs) const {
    float room = data.w - bs.data.w;
    return isValid() && bs.isValid() && room > 0.0f &&
           length2(bs.getCenter() - getCenter()) <= room * room;
}

int BoundSphere::insideAll(const BoundBox &bb) const {
    if (!isValid() || !bb.isValid())
        return 0;
    vec3 corners[8];
    bb.getPoints(corners);
    return std::all_of(corners, corners + 8, [this](const vec3 &p) { return inside(p); });
}

// A zero-length segment is its start point.
int BoundSphere::rayDirectionIntersection(const vec3 &point, const vec3 &direction) const {
    if (!isValid())
        return 0;
    vec3 offset = getCenter() - point;
    float d2 = length2(direction);
    float t = d2 > 0.0f ? std::clamp(dot(offset, direction) / d2, 0.0f, 1.0f) : 0.0f;
    return length2(offset - direction * t) <= data.w * data.w;
}

int BoundSphere::rayIntersection(const vec3 &p0, const vec3 &p1) const {
    return rayDirectionIntersection(p0, p1 - p0);
}

float BoundSphere::distance() const {
    return distance(vec3_zero);
}

float BoundSphere::distance(const vec3 &point) const {
    if (!isValid())
        return MATH_INFINITY;
    return length(getCenter() - point) - data.w;
}

BoundSphere &mul(BoundSphere &ret, const mat4 &m, const BoundSphere &bs) {
    ret.set(bs, m);
    return ret;
}

BoundSphere &mul(BoundSphere &ret, const dmat4 &m, const BoundSphere &bs) {
    ret.set(bs, mat4(m));
    return ret;
}
