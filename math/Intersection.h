/*
 * Intersection: stateless geometry routines for the engine's hot paths — polynomial roots,
 * small dense LU systems, orthonormal bases, triangle and convex-polygon queries, segment
 * against box and closest points on segments.
 *
 * Inputs come by reference, results go out through reference or pointer arguments. The
 * functions templated on the point type exist for vec3 and dvec3 (planes vec4 and dvec4,
 * bases mat4 and dmat4) with the same algorithm and constants; the others are single
 * precision only.
 *
 * Rules of use:
 * - Tolerances are absolute: 1e-6 for comparisons and degenerate lengths, 1e-18 for squared
 *   lengths before a normalisation (1e9 replaces the reciprocal length below it).
 * - Planes are (normal, d): dot(normal, p) + d is the signed distance for a unit normal.
 * - Polygons are a vertex array, 16-bit indices and a count; the last edge wraps to index
 *   slot 0. Convex polygons are wound counter-clockwise seen from the tip of their normal.
 *   A polygon of fewer than three vertices has no inside.
 * - Points on a triangle's or polygon's edge count as inside. A degenerate triangle (zero
 *   area, or a direction in its plane) contains nothing.
 * - Polynomials are float coefficients, lowest power first, at most MAX_POLYNOMIAL_SIZE of
 *   them; a root array must hold as many floats as there are coefficients.
 * - LU matrices are n x n floats. decomposeLU reads element (i, j) at j n + i (column-major),
 *   transposes in place and leaves L (unit diagonal implied) and U in row-major order, which
 *   the solvers read. Results must not alias the right-hand side.
 */
#pragma once

#include "math/DMat4.h"

#include <type_traits>

#include <xmmintrin.h>

template <class V>
struct GeometryTypes;

template <>
struct GeometryTypes<vec3> {
    using Plane = vec4;
    using Basis = mat4;
};

template <>
struct GeometryTypes<dvec3> {
    using Plane = dvec4;
    using Basis = dmat4;
};

// vec3 or dvec3: the point types of the twin routines.
template <class V>
concept GeometryPoint = requires {
    typename GeometryTypes<V>::Plane;
};

template <GeometryPoint V>
using PlaneOf = typename GeometryTypes<V>::Plane;

template <GeometryPoint V>
using BasisOf = typename GeometryTypes<V>::Basis;

// Polynomials.

constexpr int MAX_POLYNOMIAL_SIZE = 33;

float polynomialValue(const float *coefficients, int num, float x);
// One root in [a, b] by bisection down to a width of 1 / precision: 1 with ret set, or 0 (ret
// untouched) when p(a) and p(b) have the same sign.
int polynomialRoot(float &ret, const float *coefficients, int num, float a, float b,
                   float precision);
// The real roots in [a, b] in increasing order; a double root is reported twice. 0 when num
// exceeds MAX_POLYNOMIAL_SIZE.
int polynomialRoots(float *roots, const float *coefficients, int num, float a, float b,
                    float precision);
// Every real root, searched within the Cauchy bound; 0 for a polynomial whose coefficients
// are all within 1e-6 of zero.
int solvePolynomial(float *roots, const float *coefficients, int num, float precision);

// Small linear systems.

// +1 or -1 (the parity of the row exchanges), or 0 when a pivot falls below 1e-6.
int decomposeLU(float *m, int n, int *pivots);
float determinantLU(const float *lu, int n, int sign);
void solveLU(float *ret, const float *lu, const float *b, int n, const int *pivots);
void solveLU3(vec3 &ret, const float lu[9], const float *b, const int *pivots);
void solveLU4(vec4 &ret, const float lu[16], const float *b, const int *pivots);
void solveLU5(float ret[5], const float lu[25], const float *b, const int *pivots);
void solveLU6(float ret[6], const float lu[36], const float *b, const int *pivots);

// Bases and triangles.

// Columns 0, 1, 2 (x, y, z only) become two unit tangents and the unit axis; every other
// element of ret is left as it was.
template <GeometryPoint V>
void orthoBasis(const V &axis, BasisOf<V> &ret);

template <GeometryPoint V>
typename V::Scalar getTriangleArea(const V &va, const V &vb, const V &vc);
// The unit normal (vb - va) x (vc - va); the zero vector for a degenerate triangle.
template <GeometryPoint V>
void getTriangleNormal(V &ret, const V &va, const V &vb, const V &vc);
template <GeometryPoint V>
void getTrianglePlane(PlaneOf<V> &ret, const V &va, const V &vb, const V &vc);
// The plane of the three consecutive vertices spanning the largest area; zero when all are
// collinear.
template <GeometryPoint V>
void getPolygonPlane(PlaneOf<V> &ret, const V *vertices, const unsigned short *indices, int num);

// p projected along the triangle's normal (or along direction) falls inside the triangle.
template <GeometryPoint V>
int pointTriangleInside(const V &p, const V &va, const V &vb, const V &vc);
template <GeometryPoint V>
int pointTriangleInside(const V &p, const V &va, const V &vb, const V &vc, const V &direction);
// The infinite line through p crosses the triangle, from either side.
int rayTriangleIntersection(const vec3 &p, const vec3 &direction, const vec3 &va, const vec3 &vb,
                            const vec3 &vc);
// b1 weighs vb and b2 weighs vc, from unsigned areas.
void getBarycentricCoordinates(const vec3 &p, const vec3 &va, const vec3 &vb, const vec3 &vc,
                               float &b1, float &b2);
float getTriangleDistance(const vec3 &p, const vec3 &va, const vec3 &vb, const vec3 &vc,
                          const vec4 &plane);
// 1 when the closest point is p's projection into the triangle, 0 when it lies on an edge.
template <GeometryPoint V>
int getClosestPointOnTriangle(const V &p, const V &va, const V &vb, const V &vc, V &ret);

// Convex polygons.

template <GeometryPoint V>
int pointPolygonInside(const V &p, const V *vertices, const unsigned short *indices, int num,
                       const V &normal);
template <GeometryPoint V>
int pointPolygonInside(const V &p, const V *vertices, const unsigned short *indices, int num);
float getPolygonDistance(const vec3 &p, const vec3 *vertices, const unsigned short *indices,
                         int num, const vec4 &plane);

// Boxes and segments.

// The segment p .. p + direction meets the box [min, max] somewhere strictly after p and
// strictly before its end.
template <GeometryPoint V>
int rayBoundBoxIntersection(const V &p, const V &direction, const V &min, const V &max);
// The same with the per-axis reciprocal of the direction, to reuse across many boxes.
template <GeometryPoint V>
int irayBoundBoxIntersection(const V &p, const V &idirection, const V &min, const V &max);

// The float form of that test inline, three lanes at a time: each axis's entry and exit are the
// products (lo - p) * r and (hi - p) * r, swapped where r is not at least 0 (a direction of -0
// orders like a negative one), and 0 times infinity (a line within a face's plane) is -inf at
// the entry and +inf at the exit, so that the closed slab contains it. The lanes' pads take no
// part.
MATH_INLINE int segmentBoxSlabs(__m128 vp, __m128 vr, __m128 lo, __m128 hi) {
    const __m128 a = _mm_mul_ps(_mm_sub_ps(lo, vp), vr);
    const __m128 b = _mm_mul_ps(_mm_sub_ps(hi, vp), vr);
    const __m128 ahead = _mm_cmpge_ps(vr, _mm_setzero_ps());
    __m128 enter = _mm_or_ps(_mm_and_ps(ahead, a), _mm_andnot_ps(ahead, b));
    __m128 leave = _mm_or_ps(_mm_and_ps(ahead, b), _mm_andnot_ps(ahead, a));
    const __m128 inf = _mm_set1_ps(__builtin_inff());
    __m128 numbers = _mm_cmpord_ps(enter, enter);
    enter = _mm_or_ps(_mm_and_ps(numbers, enter),
                      _mm_andnot_ps(numbers, _mm_sub_ps(_mm_setzero_ps(), inf)));
    numbers = _mm_cmpord_ps(leave, leave);
    leave = _mm_or_ps(_mm_and_ps(numbers, leave), _mm_andnot_ps(numbers, inf));
    // No lane is NaN now: the segment meets the box when every entry is at most every other
    // axis's exit (an axis's own pair is not compared), every exit lies beyond 0 and every entry
    // before 1. The exits turned by one and by two lanes meet the entries.
    const __m128 turned1 = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 turned2 = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 meets = _mm_and_ps(
        _mm_and_ps(_mm_cmple_ps(enter, turned1), _mm_cmple_ps(enter, turned2)),
        _mm_and_ps(_mm_cmpgt_ps(leave, _mm_setzero_ps()), _mm_cmplt_ps(enter, _mm_set1_ps(1.0f))));
    return (_mm_movemask_ps(meets) & 7) == 7;
}
MATH_INLINE int segmentBoxSlabs(const vec3 &p, const vec3 &r, const vec3 &lo, const vec3 &hi) {
    return segmentBoxSlabs(_mm_load_ps(&p.x), _mm_load_ps(&r.x), _mm_load_ps(&lo.x),
                           _mm_load_ps(&hi.x));
}

// Four boxes at once, their corners held axis by axis (lo[axis][box], hi[axis][box]): bit i of
// the answer is segmentBoxSlabs for box i, each lane taking the same products, substitutes and
// comparisons, so that a box answers as it does alone.
struct SegmentBoxLanes {
    float lo[3][4];
    float hi[3][4];
};

// One axis of four boxes: the entries and exits of segmentBoxSlabs. Which face a lane enters
// by depends on r alone, so the faces are chosen before the products, which are the same
// numbers. maxps and minps answer their second operand for a NaN, the substitutes of the
// one-box test.
struct SegmentBoxAxis {
    __m128 enter, leave;

    SegmentBoxAxis(float p, float r, const float *lo, const float *hi) {
        const int ahead = r >= 0.0f;
        const __m128 vp = _mm_set1_ps(p), vr = _mm_set1_ps(r);
        const __m128 inf = _mm_set1_ps(__builtin_inff());
        enter = _mm_max_ps(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(ahead ? lo : hi), vp), vr),
                           _mm_sub_ps(_mm_setzero_ps(), inf));
        leave = _mm_min_ps(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(ahead ? hi : lo), vp), vr), inf);
    }

    // The entries before the other two axes' exits, the exits beyond 0 and the entries before 1.
    __m128 meets(const SegmentBoxAxis &j, const SegmentBoxAxis &k) const {
        return _mm_and_ps(
            _mm_and_ps(_mm_cmple_ps(enter, j.leave), _mm_cmple_ps(enter, k.leave)),
            _mm_and_ps(_mm_cmpgt_ps(leave, _mm_setzero_ps()), _mm_cmplt_ps(enter, _mm_set1_ps(1.0f))));
    }
};

inline int segmentBoxesSlabs(const vec3 &p, const vec3 &r, const SegmentBoxLanes &boxes) {
    const SegmentBoxAxis x(p.x, r.x, boxes.lo[0], boxes.hi[0]);
    const SegmentBoxAxis y(p.y, r.y, boxes.lo[1], boxes.hi[1]);
    const SegmentBoxAxis z(p.z, r.z, boxes.lo[2], boxes.hi[2]);
    return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(x.meets(y, z), y.meets(z, x)), z.meets(x, y)));
}

template <GeometryPoint V>
void getClosestPointOnSegment(const V &point, const V &p0, const V &p1, V &ret);
// 1 only when both points come from the general solution of two non-parallel segments.
template <GeometryPoint V>
int getClosestPointsOnSegments(const V &p0, const V &p1, const V &q0, const V &q1, V &ret0,
                               V &ret1);
