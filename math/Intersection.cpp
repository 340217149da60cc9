#include "math/Intersection.h"

#include "math/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The halvings that shrink [a, b] to the width 1 / precision; rounded as log2(w) + 0.5.
int bisectionSteps(float a, float b, float precision) {
    float steps = std::log2((b - a) * precision) + 0.5f;
    if (!(steps >= 1.0f))
        return 0;
    return int(std::min(steps, 256.0f));
}

} // namespace

float polynomialValue(const float *coefficients, int num, float x) {
    if (num <= 0)
        return 0.0f;
    float ret = coefficients[0], power = 1.0f;
    for (int i = 1; i < num; i++) {
        power *= x;
        ret += coefficients[i] * power;
    }
    return ret;
}

int polynomialRoot(float &ret, const float *coefficients, int num, float a, float b,
                   float precision) {
    float pa = polynomialValue(coefficients, num, a);
    if (std::fabs(pa) < MATH_EPSILON) {
        ret = a;
        return 1;
    }
    float pb = polynomialValue(coefficients, num, b);
    if (std::fabs(pb) < MATH_EPSILON) {
        ret = b;
        return 1;
    }
    if (pa * pb > 0.0f)
        return 0;
    // The sign changes inside [a, b]: an interval already narrower than the wanted width runs
    // no halving, and its midpoint is the root to that precision.
    ret = (a + b) * 0.5f;
    int count = bisectionSteps(a, b, precision);
    for (int i = 0; i < count; i++) {
        float mid = (a + b) * 0.5f;
        ret = mid;
        float pm = polynomialValue(coefficients, num, mid);
        float sign = pa * pm;
        if (sign < 0.0f) {
            b = mid;
        } else if (sign > 0.0f) {
            a = mid;
            pa = pm;
        } else {
            return 1;
        }
    }
    return 1;
}

// Between consecutive roots of the derivative the polynomial is monotonic, so each interval
// holds at most one root and a polynomial of num coefficients has at most num of them.
int polynomialRoots(float *roots, const float *coefficients, int num, float a, float b,
                    float precision) {
    if (num > MAX_POLYNOMIAL_SIZE)
        return 0;
    if (num <= 1)
        return polynomialRoot(roots[0], coefficients, num, a, b, precision);
    float derivative[MAX_POLYNOMIAL_SIZE - 1], extrema[MAX_POLYNOMIAL_SIZE - 1];
    for (int i = 1; i < num; i++)
        derivative[i - 1] = float(i) * coefficients[i];
    int num_extrema = polynomialRoots(extrema, derivative, num - 1, a, b, precision);
    int count = 0;
    float lo = a;
    for (int i = 0; i <= num_extrema; i++) {
        float hi = i < num_extrema ? extrema[i] : b;
        count += polynomialRoot(roots[count], coefficients, num, lo, hi, precision);
        lo = hi;
    }
    return count;
}

int solvePolynomial(float *roots, const float *coefficients, int num, float precision) {
    int lead = num - 1;
    while (lead >= 0 && !(std::fabs(coefficients[lead]) > MATH_EPSILON))
        lead--;
    if (lead < 0)
        return 0;
    float bound = 0.0f;
    for (int j = 0; j < lead; j++)
        bound = std::max(bound, std::fabs(coefficients[j] / coefficients[lead]));
    float radius = 1.0f + bound;
    return polynomialRoots(roots, coefficients, num, -radius, radius, precision);
}

namespace {

void transposeSquare(float *m, int n) {
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            std::swap(m[i * n + j], m[j * n + i]);
}

// The first row at or below k with the largest magnitude in column k.
int pivotRow(const float *m, int n, int k) {
    int row = k;
    for (int r = k + 1; r < n; r++) {
        if (std::fabs(m[r * n + k]) > std::fabs(m[row * n + k]))
            row = r;
    }
    return row;
}

// Rows below k lose L[i][k] times row k over the columns right of k, four rows per kernel call.
void eliminateBelow(float *m, int n, int k) {
    int columns = n - k - 1;
    const float *pivot = m + k * n + k + 1;
    int i = k + 1;
    for (; i + 4 <= n; i += 4)
        Simd::eliminate(m + i * n + k + 1, pivot, m + i * n + k, n, columns);
    for (; i < n; i++) {
        float *row = m + i * n + k + 1;
        Simd::mad(row, pivot, -m[i * n + k], row, columns);
    }
}

} // namespace

int decomposeLU(float *m, int n, int *pivots) {
    for (int i = 0; i < n; i++)
        pivots[i] = i;
    transposeSquare(m, n);
    int sign = 1;
    for (int k = 0; k < n; k++) {
        int r = pivotRow(m, n, k);
        if (std::fabs(m[r * n + k]) < MATH_EPSILON)
            return 0;
        if (r != k) {
            std::swap(pivots[k], pivots[r]);
            std::swap_ranges(m + k * n, m + k * n + n, m + r * n);
            sign = -sign;
        }
        float diagonal = m[k * n + k];
        for (int i = k + 1; i < n; i++)
            m[i * n + k] /= diagonal;
        eliminateBelow(m, n, k);
    }
    return sign;
}

float determinantLU(const float *lu, int n, int sign) {
    float ret = float(sign);
    for (int i = 0; i < n; i++)
        ret *= lu[i * n + i];
    return ret;
}

void solveLU(float *ret, const float *lu, const float *b, int n, const int *pivots) {
    for (int i = 0; i < n; i++) {
        float sum;
        Simd::dot(sum, lu + i * n, ret, i);
        ret[i] = b[pivots[i]] - sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        float sum;
        Simd::dot(sum, lu + i * n + i + 1, ret + i + 1, n - i - 1);
        ret[i] = (ret[i] - sum) / lu[i * n + i];
    }
}

namespace {

// The sized solvers: constant bounds let the compiler write every term out.
template <int N, class R>
void solveFixedLU(R &ret, const float *lu, const float *b, const int *pivots) {
    for (int i = 0; i < N; i++) {
        float y = b[pivots[i]];
        for (int j = 0; j < i; j++)
            y -= lu[i * N + j] * ret[j];
        ret[i] = y;
    }
    for (int i = N - 1; i >= 0; i--) {
        float x = ret[i];
        for (int j = i + 1; j < N; j++)
            x -= lu[i * N + j] * ret[j];
        ret[i] = x / lu[i * N + i];
    }
}

} // namespace

void solveLU3(vec3 &ret, const float lu[9], const float *b, const int *pivots) {
    solveFixedLU<3>(ret, lu, b, pivots);
}

void solveLU4(vec4 &ret, const float lu[16], const float *b, const int *pivots) {
    solveFixedLU<4>(ret, lu, b, pivots);
}

void solveLU5(float ret[5], const float lu[25], const float *b, const int *pivots) {
    solveFixedLU<5>(ret, lu, b, pivots);
}

void solveLU6(float ret[6], const float lu[36], const float *b, const int *pivots) {
    solveFixedLU<6>(ret, lu, b, pivots);
}

namespace {

template <class V>
void setXYZ(V &ret, const V &v) {
    ret.x = v.x;
    ret.y = v.y;
    ret.z = v.z;
}

// p inside the triangle seen along dir, by the signs of the unscaled barycentric terms: no
// division, and a direction in the triangle's plane (det = 0) contains nothing.
template <class V>
int insideAlong(const V &p, const V &va, const V &vb, const V &vc, const V &dir) {
    using S = typename V::Scalar;
    V e1 = vb - va, e2 = vc - va;
    V pv = cross(dir, e2);
    S det = dot(e1, pv);
    if (det == S(0))
        return 0;
    V t = p - va;
    S u = dot(t, pv);
    S v = dot(dir, cross(t, e1));
    if (det > S(0))
        return u >= S(0) && u <= det && v >= S(0) && u + v <= det;
    return u <= S(0) && u >= det && v <= S(0) && u + v >= det;
}

template <class V>
typename V::Scalar segmentDistance2(const V &point, const V &p0, const V &p1) {
    V closest;
    getClosestPointOnSegment(point, p0, p1, closest);
    return length2(point - closest);
}

template <class V>
const V &polygonVertex(const V *vertices, const unsigned short *indices, int num, int slot) {
    return vertices[indices[slot < num ? slot : slot - num]];
}

// The first edge that p lies outside of, seen along normal, or num when p is inside them all.
template <class V>
int firstOutsideEdge(const V &p, const V *vertices, const unsigned short *indices, int num,
                     const V &normal) {
    using S = typename V::Scalar;
    for (int i = 0; i < num; i++) {
        const V &a = polygonVertex(vertices, indices, num, i);
        const V &b = polygonVertex(vertices, indices, num, i + 1);
        if (dot(p - a, cross(b - a, normal)) > S(0))
            return i;
    }
    return num;
}

} // namespace

template <GeometryPoint V>
void orthoBasis(const V &axis, BasisOf<V> &ret) {
    using S = typename V::Scalar;
    using M = BasisOf<V>;
    V t1;
    if (std::fabs(axis.z) > S(0.7)) {
        S k = normalizeFactor(axis.y * axis.y + axis.z * axis.z);
        t1 = V(S(0), -axis.z * k, axis.y * k);
    } else {
        S k = normalizeFactor(axis.x * axis.x + axis.y * axis.y);
        t1 = V(-axis.y * k, axis.x * k, S(0));
    }
    V t2 = cross(axis, t1);
    const V *columns[3] = {&t1, &t2, &axis};
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            ret.mat[M::index(r, c)] = (*columns[c])[r];
}

// Heron's formula; rounding can push the product of a degenerate triangle below zero.
template <GeometryPoint V>
typename V::Scalar getTriangleArea(const V &va, const V &vb, const V &vc) {
    using S = typename V::Scalar;
    S a = length(vb - va), b = length(vc - vb), c = length(va - vc);
    S s = (a + b + c) * S(0.5);
    S product = s * (s - a) * (s - b) * (s - c);
    return product > S(0) ? std::sqrt(product) : S(0);
}

template <GeometryPoint V>
void getTriangleNormal(V &ret, const V &va, const V &vb, const V &vc) {
    setXYZ(ret, normalize(cross(vb - va, vc - va)));
}

template <GeometryPoint V>
void getTrianglePlane(PlaneOf<V> &ret, const V &va, const V &vb, const V &vc) {
    V n;
    getTriangleNormal(n, va, vb, vc);
    ret = PlaneOf<V>(n, -dot(n, va));
}

template <GeometryPoint V>
void getPolygonPlane(PlaneOf<V> &ret, const V *vertices, const unsigned short *indices, int num) {
    using S = typename V::Scalar;
    ret = PlaneOf<V>(S(0));
    S best = S(0);
    for (int i = 0; i + 2 < num; i++) {
        const V &v0 = vertices[indices[i]];
        V n = cross(vertices[indices[i + 1]] - v0, vertices[indices[i + 2]] - v0);
        if (length2(n) > best) {
            best = length2(n);
            normalize(n, n);
            ret = PlaneOf<V>(n, -dot(n, v0));
        }
    }
}

template <GeometryPoint V>
int pointTriangleInside(const V &p, const V &va, const V &vb, const V &vc) {
    return insideAlong(p, va, vb, vc, cross(vb - va, vc - va));
}

template <GeometryPoint V>
int pointTriangleInside(const V &p, const V &va, const V &vb, const V &vc, const V &direction) {
    return insideAlong(p, va, vb, vc, direction);
}

int rayTriangleIntersection(const vec3 &p, const vec3 &direction, const vec3 &va, const vec3 &vb,
                            const vec3 &vc) {
    return insideAlong(p, va, vb, vc, direction);
}

void getBarycentricCoordinates(const vec3 &p, const vec3 &va, const vec3 &vb, const vec3 &vc,
                               float &b1, float &b2) {
    vec3 e1 = vb - va, e2 = vc - va, t = p - va;
    float k = normalizeFactor(length2(cross(e1, e2)));
    b1 = length(cross(t, e2)) * k;
    b2 = length(cross(t, e1)) * k;
}

float getTriangleDistance(const vec3 &p, const vec3 &va, const vec3 &vb, const vec3 &vc,
                          const vec4 &plane) {
    if (insideAlong(p, va, vb, vc, vec3(plane)))
        return std::fabs(dot(p, plane));
    float d2 = segmentDistance2(p, vb, vc);
    d2 = std::min(d2, segmentDistance2(p, va, vb));
    d2 = std::min(d2, segmentDistance2(p, va, vc));
    return std::sqrt(d2);
}

template <GeometryPoint V>
int getClosestPointOnTriangle(const V &p, const V &va, const V &vb, const V &vc, V &ret) {
    V n = cross(vb - va, vc - va);
    if (insideAlong(p, va, vb, vc, n)) {
        normalize(n, n);
        setXYZ(ret, p - n * dot(p - va, n));
        return 1;
    }
    V c12, c01, c02;
    getClosestPointOnSegment(p, vb, vc, c12);
    getClosestPointOnSegment(p, va, vb, c01);
    getClosestPointOnSegment(p, va, vc, c02);
    auto d12 = length2(p - c12), d01 = length2(p - c01), d02 = length2(p - c02);
    if (d01 < d02 && d01 < d12)
        ret = c01;
    else if (d02 <= d01 && d02 < d12)
        ret = c02;
    else
        ret = c12;
    return 0;
}

template <GeometryPoint V>
int pointPolygonInside(const V &p, const V *vertices, const unsigned short *indices, int num,
                       const V &normal) {
    if (num < 3)
        return 0;
    return firstOutsideEdge(p, vertices, indices, num, normal) == num;
}

template <GeometryPoint V>
int pointPolygonInside(const V &p, const V *vertices, const unsigned short *indices, int num) {
    if (num < 3)
        return 0;
    const V &v0 = vertices[indices[0]];
    V normal = cross(vertices[indices[1]] - v0, vertices[indices[2]] - v0);
    return pointPolygonInside(p, vertices, indices, num, normal);
}

// The nearest boundary point of a point outside a convex polygon lies on an edge it is outside
// of (or a vertex of one), so the edges before the first such edge are skipped.
float getPolygonDistance(const vec3 &p, const vec3 *vertices, const unsigned short *indices,
                         int num, const vec4 &plane) {
    int first = firstOutsideEdge(p, vertices, indices, num, vec3(plane));
    if (first == num)
        return std::fabs(dot(p, plane));
    float d2 = std::numeric_limits<float>::infinity();
    for (int i = first; i < num; i++) {
        d2 = std::min(d2, segmentDistance2(p, polygonVertex(vertices, indices, num, i),
                                           polygonVertex(vertices, indices, num, i + 1)));
    }
    return std::sqrt(d2);
}

namespace {

// The parameters at which a line enters and leaves one slab, ordered by the sign of the
// reciprocal so that a direction of -0 orders like a negative one.
template <class S>
void slab(S p, S r, S lo, S hi, S &enter, S &leave) {
    S a = (lo - p) * r, b = (hi - p) * r;
    if (!(r >= S(0)))
        std::swap(a, b);
    // A zero direction starting exactly on a face gives 0 * infinity: the line runs within
    // that face's plane, which the closed slab contains.
    constexpr S inf = std::numeric_limits<S>::infinity();
    enter = a == a ? a : -inf;
    leave = b == b ? b : inf;
}

template <class V>
int segmentBox(const V &p, const V &r, const V &lo, const V &hi) {
    using S = typename V::Scalar;
    S enter[3], leave[3];
    for (int i = 0; i < 3; i++)
        slab(p[i], r[i], lo[i], hi[i], enter[i], leave[i]);
    if (enter[0] > leave[1] || enter[1] > leave[0])
        return 0;
    S tmin = std::max(enter[0], enter[1]), tmax = std::min(leave[0], leave[1]);
    if (tmin > leave[2] || enter[2] > tmax)
        return 0;
    return std::min(tmax, leave[2]) > S(0) && std::max(tmin, enter[2]) < S(1);
}

template <class V>
bool nearlyEqual(const V &a, const V &b) {
    using S = typename V::Scalar;
    for (int i = 0; i < 3; i++) {
        if (!(std::fabs(a[i] - b[i]) < S(MATH_EPSILON)))
            return false;
    }
    return true;
}

template <class V>
int setPair(V &ret0, V &ret1, const V &a, const V &b) {
    ret0 = a;
    ret1 = b;
    return 0;
}

// Parallel segments: the nearest pair lies on the boundary of the parameter square, so the
// closest of the four end points projected onto the other segment decides (the first on ties).
template <class V>
int closestEndPoints(const V &p0, const V &p1, const V &q0, const V &q1, V &ret0, V &ret1) {
    const V *ends[4][3] = {{&p0, &q0, &q1}, {&p1, &q0, &q1}, {&q0, &p0, &p1}, {&q1, &p0, &p1}};
    typename V::Scalar best_d2 = std::numeric_limits<typename V::Scalar>::infinity();
    for (int i = 0; i < 4; i++) {
        V end = *ends[i][0], closest;
        getClosestPointOnSegment(end, *ends[i][1], *ends[i][2], closest);
        auto d2 = length2(closest - end);
        if (d2 < best_d2) {
            best_d2 = d2;
            bool on_p = i < 2;
            ret0 = on_p ? end : closest;
            ret1 = on_p ? closest : end;
        }
    }
    return 0;
}

template <class S>
S clamp01(S v) {
    return v < S(0) ? S(0) : (v > S(1) ? S(1) : v);
}

} // namespace

// The float form divides all lanes at once (whole-record stores, which the slab test's loads
// take straight from the store).
template <GeometryPoint V>
int rayBoundBoxIntersection(const V &p, const V &direction, const V &min, const V &max) {
    using S = typename V::Scalar;
    if constexpr (std::is_same_v<V, vec3>) {
        vec3 r;
        _mm_store_ps(&r.x, _mm_div_ps(_mm_set1_ps(1.0f), _mm_load_ps(&direction.x)));
        return segmentBoxSlabs(p, r, min, max);
    } else {
        V r(S(1) / direction.x, S(1) / direction.y, S(1) / direction.z);
        return segmentBox(p, r, min, max);
    }
}

template <GeometryPoint V>
int irayBoundBoxIntersection(const V &p, const V &idirection, const V &min, const V &max) {
    if constexpr (std::is_same_v<V, vec3>)
        return segmentBoxSlabs(p, idirection, min, max);
    else
        return segmentBox(p, idirection, min, max);
}

template <GeometryPoint V>
void getClosestPointOnSegment(const V &point, const V &p0, const V &p1, V &ret) {
    using S = typename V::Scalar;
    V d = p1 - p0;
    S d2 = length2(d);
    if (d2 < S(MATH_EPSILON)) {
        ret = p0;
        return;
    }
    S t = clamp01(dot(point - p0, d) / d2);
    setXYZ(ret, p0 + d * t);
}

// End points and single projections are tried before the general solution, so that the
// division by the parallelism measure X only happens for segments that are clearly skew.
template <GeometryPoint V>
int getClosestPointsOnSegments(const V &p0, const V &p1, const V &q0, const V &q1, V &ret0,
                               V &ret1) {
    using S = typename V::Scalar;
    const S eps = S(MATH_EPSILON);
    if (nearlyEqual(p0, p1)) {
        ret0 = p0;
        getClosestPointOnSegment(p0, q0, q1, ret1);
        return 0;
    }
    if (nearlyEqual(q0, q1)) {
        ret1 = q0;
        getClosestPointOnSegment(q0, p0, p1, ret0);
        return 0;
    }
    V u = p1 - p0, v = q1 - q0;
    V w00 = q0 - p0, w11 = q1 - p1, w10 = q1 - p0, w01 = q0 - p1;
    S C = dot(u, w00), I = dot(v, w00);
    if (C < eps && I > -eps)
        return setPair(ret0, ret1, p0, q0);
    S a = dot(u, w11), b = dot(v, w11);
    if (a > -eps && b < eps)
        return setPair(ret0, ret1, p1, q1);
    S M = dot(u, w10), G = dot(v, w10);
    if (M < eps && G < eps)
        return setPair(ret0, ret1, p0, q1);
    S H = dot(u, w01), N = dot(v, w01);
    if (H > -eps && N > -eps)
        return setPair(ret0, ret1, p1, q0);
    S O = length2(u);
    if (C > -eps && H < eps) {
        S s = C / O;
        if (dot(v, w00 - u * s) > -eps)
            return setPair(ret0, ret1, p0 + u * s, q0);
    }
    if (M > -eps && a < eps) {
        S s = M / O;
        if (dot(v, w10 - u * s) < eps)
            return setPair(ret0, ret1, p0 + u * s, q1);
    }
    S Q = length2(v);
    if (I < eps && G > -eps) {
        S t = -I / Q;
        if (dot(u, w00 + v * t) < eps)
            return setPair(ret0, ret1, p0, q0 + v * t);
    }
    S UV = dot(u, v);
    if (N < eps && b > -eps) {
        S t = -N / Q;
        if (dot(u, w01 + v * t) > -eps)
            return setPair(ret0, ret1, p1, q0 + v * t);
    }
    // X = -|u x v|^2: compared to O Q it is the squared sine of the angle, so the test holds
    // at every scale instead of only for segments of unit length.
    S X = UV * UV - O * Q;
    if (std::fabs(X) < eps * O * Q)
        return closestEndPoints(p0, p1, q0, q1, ret0, ret1);
    S s = clamp01((I * UV - C * Q) / X), t = clamp01((I * O - C * UV) / X);
    ret0 = p0 + u * s;
    ret1 = q0 + v * t;
    return 1;
}

// The twin routines exist for both point types.
#define VELORIN_INSTANTIATE(V)                                                                     \
    template void orthoBasis(const V &, BasisOf<V> &);                                             \
    template V::Scalar getTriangleArea(const V &, const V &, const V &);                           \
    template void getTriangleNormal(V &, const V &, const V &, const V &);                         \
    template void getTrianglePlane(PlaneOf<V> &, const V &, const V &, const V &);                 \
    template void getPolygonPlane(PlaneOf<V> &, const V *, const unsigned short *, int);           \
    template int pointTriangleInside(const V &, const V &, const V &, const V &);                  \
    template int pointTriangleInside(const V &, const V &, const V &, const V &, const V &);       \
    template int getClosestPointOnTriangle(const V &, const V &, const V &, const V &, V &);       \
    template int pointPolygonInside(const V &, const V *, const unsigned short *, int, const V &); \
    template int pointPolygonInside(const V &, const V *, const unsigned short *, int);            \
    template int rayBoundBoxIntersection(const V &, const V &, const V &, const V &);              \
    template int irayBoundBoxIntersection(const V &, const V &, const V &, const V &);             \
    template void getClosestPointOnSegment(const V &, const V &, const V &, V &);                  \
    template int getClosestPointsOnSegments(const V &, const V &, const V &, const V &, V &, V &);

VELORIN_INSTANTIATE(vec3)
VELORIN_INSTANTIATE(dvec3)
