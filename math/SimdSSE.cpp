// The 4-wide single-precision processor. Every record is one aligned 16-byte load, pad lane
// included; arrays are read 1024 bytes ahead of use and transformed arrays are streamed past
// the cache, since mesh and bound loops touch each record once.
#include "math/Simd.h"

#include <xmmintrin.h>

#include <cstdint>

namespace {

// Works on four floats per step. Many methods turn their matrix or scalar into registers once,
// then pass a small lambda to a shared loop that loads a record, applies the lambda and stores the
// result. dot, mad and eliminate accept float arrays of any alignment; elsewhere the 16-byte loads
// and stores fault unless vectors, matrices, arrays and strides keep 16-byte alignment. Vector
// results are stored with all four lanes, even for three components.
constexpr int SSE_PREFETCH_DISTANCE = 1024;

const char *sseRecordAt(const void *base, int stride, int i) {
    return static_cast<const char *>(base) + ptrdiff_t(i) * stride;
}

char *sseRecordAt(void *base, int stride, int i) {
    return static_cast<char *>(base) + ptrdiff_t(i) * stride;
}

// The prefetch distance is 64 records at a 16-byte stride. Near the end of the array that address
// runs past it, which is harmless because a prefetch does not fault. The load does fault on a
// misaligned record, so vec3 arrays packed every 12 bytes cannot be used here.
__m128 sseLoadRecord(const void *base, int stride, int i) {
    const char *record = sseRecordAt(base, stride, i);
    _mm_prefetch(record + SSE_PREFETCH_DISTANCE, _MM_HINT_NTA);
    return _mm_load_ps(reinterpret_cast<const float *>(record));
}

// Tests the low four address bits: 0x1010 passes, while 0x1014 leaves 4 and fails.
bool aligned(const void *p) {
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// The lane is a template argument because the shuffle needs its selector as a compile-time
// constant.
template <int lane>
__m128 broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// A mat4 held as four column registers, loaded once per call so that loops need not go back to the
// matrix in memory.
struct Columns {
    __m128 c[4];

    explicit Columns(const mat4 &m) {
        for (int i = 0; i < 4; i++)
            c[i] = _mm_load_ps(&m.mat[4 * i]);
    }
    // The 3 x 3 block times (x, y, z): column 0 * x + column 1 * y + column 2 * z, the fourth
    // row carried along in lane 3.
    __m128 rotate(__m128 v) const {
        __m128 r = _mm_add_ps(_mm_mul_ps(c[0], broadcast<0>(v)), _mm_mul_ps(c[1], broadcast<1>(v)));
        return _mm_add_ps(r, _mm_mul_ps(c[2], broadcast<2>(v)));
    }
    // Adds the translation unscaled, as if w were 1, so a vec3 record's fourth float has no
    // influence.
    __m128 point(__m128 v) const { return _mm_add_ps(rotate(v), c[3]); }
    // Scales the translation by the vector's own w: 0 drops it, 1 matches point.
    __m128 full(__m128 v) const { return _mm_add_ps(rotate(v), _mm_mul_ps(c[3], broadcast<3>(v))); }
};

// Lane 3 is divided by itself too, so (2, 4, 6, 2) becomes (1, 2, 3, 1). A w of 0 yields
// infinities or NaN.
__m128 divideByW(__m128 v) {
    return _mm_div_ps(v, broadcast<3>(v));
}

// Selects x, y and z. Three-component records keep whatever their fourth float holds (it may
// be another attribute of a vertex).
alignas(16) constexpr uint32_t XYZ_BITS[4] = {~0u, ~0u, ~0u, 0u};

// The lanes are bit patterns, and all ones reads as NaN, so the mask belongs in bitwise
// operations, not in arithmetic.
__m128 xyzMask() {
    return _mm_load_ps(reinterpret_cast<const float *>(XYZ_BITS));
}

// Only lane 0 of the result is the total, so callers extract that lane. For (1, 2, 3, 4) the pairs
// are 1 + 3 = 4 and 2 + 4 = 6, and lane 0 becomes 10.
__m128 horizontalSum(__m128 v) {
    __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The 4-wide reciprocal square root estimate refined by one Newton step: h (3 - x h^2) / 2.
__m128 reciprocalLength(__m128 length2) {
    // The estimate is good to about 12 bits and the step roughly doubles that: for length2 = 4 and
    // h = 0.4999, step is about 2.0004 and the result 0.49999997. length2 must be above 0, since
    // at 0 the estimate is infinite and 0 * infinity makes the result NaN.
    __m128 h = _mm_rsqrt_ps(length2);
    __m128 three = _mm_set1_ps(3.0f);
    __m128 step = _mm_sub_ps(three, _mm_mul_ps(length2, _mm_mul_ps(h, h)));
    return _mm_mul_ps(_mm_mul_ps(h, _mm_set1_ps(0.5f)), step);
}

// Writes 16 bytes through min and through max, so a vec3's pad lane receives the bounds of
// whatever lane 3 carried. With n = 0 they stay at +infinity and -infinity.
template <class F>
void sseBounds(float *min, float *max, const void *v, int stride, int n, F transform) {
    __m128 lo = _mm_set1_ps(MATH_INFINITY);
    __m128 hi = _mm_set1_ps(-MATH_INFINITY);
    for (int i = 0; i < n; i++) {
        __m128 r = transform(sseLoadRecord(v, stride, i));
        // Operand order matters: if either operand is NaN these return the second, so swapping
        // them would make NaN records be skipped instead of taken as in minMaxRecords.
        lo = _mm_min_ps(lo, r);
        hi = _mm_max_ps(hi, r);
    }
    _mm_store_ps(min, lo);
    _mm_store_ps(max, hi);
}

// Each record is loaded before its result is stored, so ret may equal v when the strides match.
template <class F>
void transformArray(void *ret, int ret_stride, const void *v, int v_stride, int n, F transform) {
    for (int i = 0; i < n; i++) {
        float *out = reinterpret_cast<float *>(sseRecordAt(ret, ret_stride, i));
        _mm_stream_ps(out, transform(sseLoadRecord(v, v_stride, i)));
    }
}

// ret[i] = f(a[i], b[i]) four at a time with streaming stores, then the n mod 4 remainder.
template <class Wide, class Narrow>
void elementwise(float *ret, const float *a, const float *b, int n, Wide wide, Narrow narrow) {
    // For n = 10, two wide steps cover elements 0 to 7 and narrow handles 8 and 9, so both
    // functions must compute the same operation. The arrays need 16-byte alignment once n reaches
    // 4.
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_stream_ps(ret + i, wide(_mm_load_ps(a + i), _mm_load_ps(b + i)));
    for (; i < n; i++)
        ret[i] = narrow(a[i], b[i]);
}

template <class Load>
float dotSum(const float *a, const float *b, int n, Load load) {
    __m128 sum = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
        sum = _mm_add_ps(sum, _mm_mul_ps(load(a + i), load(b + i)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    float ret = 0.0f;
    // SimdGeneric::dot groups its partial sums differently, so the two results can differ in the
    // last bits.
    ret += (lanes[1] + lanes[0]) + (lanes[3] + lanes[2]);
    for (; i < n; i++)
        ret += a[i] * b[i];
    return ret;
}

// load and store must suit the arrays' alignment, because a streaming store faults on a misaligned
// ret.
template <class Load, class Store>
void madArray(float *ret, const float *a, float k, const float *b, int n, Load load, Store store) {
    __m128 wide_k = _mm_set1_ps(k);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store(ret + i, _mm_add_ps(_mm_mul_ps(wide_k, load(a + i)), load(b + i)));
    for (; i < n; i++)
        ret[i] = k * a[i] + b[i];
}

// The weighted sum of the bone matrices, column by column.
Columns sseBlend(const mat4 *const *matrices, const float *weights, int n) {
    // Starts from a register copy of matrix 0, which leaves the source untouched and requires n to
    // be at least 1.
    Columns sum(*matrices[0]);
    __m128 w = _mm_set1_ps(weights[0]);
    for (__m128 &c : sum.c)
        c = _mm_mul_ps(c, w);
    for (int i = 1; i < n; i++) {
        Columns next(*matrices[i]);
        w = _mm_set1_ps(weights[i]);
        for (int c = 0; c < 4; c++)
            sum.c[c] = _mm_add_ps(sum.c[c], _mm_mul_ps(next.c[c], w));
    }
    return sum;
}

// Reads 16 bytes, pad lane included; rotate and point ignore that lane and dotVec3 masks it out.
__m128 loadVector(const vec3 &v) {
    return _mm_load_ps(&v.x);
}

} // namespace

const char *SimdSSE::getName() const {
    return "SSE";
}

void SimdSSE::dot(float &ret, const float *a, const float *b, int n) const {
    if (aligned(a) && aligned(b))
        ret = dotSum(a, b, n, [](const float *p) { return _mm_load_ps(p); });
    else
        ret = dotSum(a, b, n, [](const float *p) { return _mm_loadu_ps(p); });
}

// Has no unaligned path, unlike dot and mad; the scalar overload, add and sub share this.
void SimdSSE::mul(float *ret, const float *a, const float *b, int n) const {
    elementwise(
        ret, a, b, n, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); },
        [](float x, float y) { return x * y; });
}

void SimdSSE::mul(float *ret, const float *a, float k, int n) const {
    __m128 wide_k = _mm_set1_ps(k);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_stream_ps(ret + i, _mm_mul_ps(wide_k, _mm_load_ps(a + i)));
    for (; i < n; i++)
        ret[i] = k * a[i];
}

// One misaligned pointer among the three moves the whole call to unaligned loads and ordinary
// cached stores.
void SimdSSE::mad(float *ret, const float *a, float k, const float *b, int n) const {
    if (aligned(ret) && aligned(a) && aligned(b))
        madArray(
            ret, a, k, b, n, [](const float *p) { return _mm_load_ps(p); },
            [](float *p, __m128 v) { _mm_stream_ps(p, v); });
    else
        madArray(
            ret, a, k, b, n, [](const float *p) { return _mm_loadu_ps(p); },
            [](float *p, __m128 v) { _mm_storeu_ps(p, v); });
}

void SimdSSE::add(float *ret, const float *a, const float *b, int n) const {
    elementwise(
        ret, a, b, n, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); },
        [](float x, float y) { return x + y; });
}

void SimdSSE::sub(float *ret, const float *a, const float *b, int n) const {
    elementwise(
        ret, a, b, n, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); },
        [](float x, float y) { return x - y; });
}

void SimdSSE::minMaxVec3(vec3 &min, vec3 &max, const void *v, int stride, int n) const {
    sseBounds(&min.x, &max.x, v, stride, n, [](__m128 r) { return r; });
}

void SimdSSE::minMaxVec4(vec4 &min, vec4 &max, const void *v, int stride, int n) const {
    sseBounds(&min.x, &max.x, v, stride, n, [](__m128 r) { return r; });
}

void SimdSSE::minMaxMat4Vec3(vec3 &min, vec3 &max, const mat4 &m, const void *v, int stride,
                             int n) const {
    Columns columns(m);
    sseBounds(&min.x, &max.x, v, stride, n, [&](__m128 r) { return columns.point(r); });
}

void SimdSSE::minMaxMat4Vec4(vec4 &min, vec4 &max, const mat4 &m, const void *v, int stride,
                             int n) const {
    Columns columns(m);
    sseBounds(&min.x, &max.x, v, stride, n, [&](__m128 r) { return columns.full(r); });
}

void SimdSSE::dotVec3(float *ret, int ret_stride, const vec3 &v, const void *src, int src_stride,
                      int n) const {
    // Clearing lane 3 once here multiplies any finite fourth float of a record by 0: v = (1, 0, 0)
    // and a record (5, 6, 7, 9) give 5.
    __m128 k = _mm_and_ps(loadVector(v), xyzMask());
    for (int i = 0; i < n; i++) {
        __m128 d = horizontalSum(_mm_mul_ps(sseLoadRecord(src, src_stride, i), k));
        // Writes four bytes only, so ret needs no 16-byte alignment and ret_stride may be 4.
        _mm_store_ss(reinterpret_cast<float *>(sseRecordAt(ret, ret_stride, i)), d);
    }
}

void SimdSSE::dotVec4(float *ret, int ret_stride, const vec4 &v, const void *src, int src_stride,
                      int n) const {
    __m128 k = _mm_load_ps(&v.x);
    for (int i = 0; i < n; i++) {
        __m128 d = horizontalSum(_mm_mul_ps(sseLoadRecord(src, src_stride, i), k));
        _mm_store_ss(reinterpret_cast<float *>(sseRecordAt(ret, ret_stride, i)), d);
    }
}

void SimdSSE::normalize3(void *v, int stride, int n) const {
    __m128 mask = xyzMask();
    // This is (0, 0, 0, 1). Merged into scale, it multiplies the fourth float by 1: (3, 0, 4, 7)
    // has length2 25 and becomes about (0.6, 0, 0.8, 7).
    __m128 one_w = _mm_andnot_ps(mask, _mm_set1_ps(1.0f));
    for (int i = 0; i < n; i++) {
        __m128 r = sseLoadRecord(v, stride, i);
        __m128 xyz = _mm_and_ps(r, mask);
        __m128 length2 = _mm_set1_ps(_mm_cvtss_f32(horizontalSum(_mm_mul_ps(xyz, xyz))));
        __m128 scale = _mm_or_ps(_mm_and_ps(reciprocalLength(length2), mask), one_w);
        _mm_store_ps(reinterpret_cast<float *>(sseRecordAt(v, stride, i)), _mm_mul_ps(r, scale));
    }
}

// Here w counts towards the length and is scaled too: (1, 1, 1, 1) becomes about 0.5 in each lane.
void SimdSSE::normalize4(void *v, int stride, int n) const {
    for (int i = 0; i < n; i++) {
        __m128 r = sseLoadRecord(v, stride, i);
        __m128 length2 = _mm_set1_ps(_mm_cvtss_f32(horizontalSum(_mm_mul_ps(r, r))));
        _mm_store_ps(reinterpret_cast<float *>(sseRecordAt(v, stride, i)),
                     _mm_mul_ps(r, reciprocalLength(length2)));
    }
}

void SimdSSE::mul3Mat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                           int n) const {
    Columns columns(m);
    transformArray(ret, ret_stride, v, v_stride, n, [&](__m128 r) { return columns.rotate(r); });
}

void SimdSSE::mulMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                          int n) const {
    Columns columns(m);
    transformArray(ret, ret_stride, v, v_stride, n, [&](__m128 r) { return columns.point(r); });
}

void SimdSSE::mulMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                          int n) const {
    Columns columns(m);
    transformArray(ret, ret_stride, v, v_stride, n, [&](__m128 r) { return columns.full(r); });
}

// point leaves w in lane 3. With a fourth row (0, 0, -1, 0), z = -2 gives w = 2, which halves the
// transformed x, y and z.
void SimdSSE::projMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                           int n) const {
    Columns columns(m);
    transformArray(ret, ret_stride, v, v_stride, n,
                   [&](__m128 r) { return divideByW(columns.point(r)); });
}

void SimdSSE::projMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                           int n) const {
    Columns columns(m);
    transformArray(ret, ret_stride, v, v_stride, n,
                   [&](__m128 r) { return divideByW(columns.full(r)); });
}

// Column c of the affine product is m's 3 x 3 block times column c of the bone (plus m's
// translation for c = 3); transposing the four columns gives the rows the palette stores.
void SimdSSE::mulMat4Rows(float *ret, const mat4 &m, const mat4 *const *matrices, int n) const {
    Columns columns(m);
    for (int i = 0; i < n; i++) {
        // The guard protects the read of matrices[i + 4], which would otherwise pass the end of
        // the pointer array.
        if (i + 4 < n)
            _mm_prefetch(reinterpret_cast<const char *>(matrices[i + 4]), _MM_HINT_NTA);
        Columns bone(*matrices[i]);
        __m128 c0 = columns.rotate(bone.c[0]);
        __m128 c1 = columns.rotate(bone.c[1]);
        __m128 c2 = columns.rotate(bone.c[2]);
        __m128 c3 = columns.point(bone.c[3]);
        // After the transpose c3 holds the fourth row, which is dropped, leaving 12 floats per
        // matrix.
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        // Each matrix advances ret by 48 bytes, a multiple of 16, so an aligned ret stays aligned
        // for every i.
        _mm_store_ps(ret + 12 * i, c0);
        _mm_store_ps(ret + 12 * i + 4, c1);
        _mm_store_ps(ret + 12 * i + 8, c2);
    }
}

// The result is not brought back to unit length: an even blend of the identity and a half turn
// about z sends (1, 0, 0) to zero.
void SimdSSE::skinNormal(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                         const vec3 &v) const {
    _mm_store_ps(&ret.x, sseBlend(matrices, weights, n).rotate(loadVector(v)));
}

void SimdSSE::skinPosition(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                           const vec3 &v) const {
    _mm_store_ps(&ret.x, sseBlend(matrices, weights, n).point(loadVector(v)));
}

void SimdSSE::eliminate(float *dst, const float *v, const float *c, int stride, int n) const {
    // Below four columns the row count drops to n, which the generic loop handles. The explicit
    // class name is needed, as a bare eliminate would call this method again.
    if (n < 4) {
        SimdGeneric::eliminate(dst, v, c, stride, n);
        return;
    }
    for (int r = 0; r < 4; r++) {
        float *row = dst + r * stride;
        float k = c[r * stride];
        __m128 wide_k = _mm_set1_ps(k);
        int i = 0;
        // For n = 13 one wide step covers 8 columns and the scalar loop the other 5. Unaligned
        // loads and stores let a row start at any column.
        for (; i + 8 <= n; i += 8) {
            __m128 a = _mm_sub_ps(_mm_loadu_ps(row + i), _mm_mul_ps(wide_k, _mm_loadu_ps(v + i)));
            __m128 b =
                _mm_sub_ps(_mm_loadu_ps(row + i + 4), _mm_mul_ps(wide_k, _mm_loadu_ps(v + i + 4)));
            _mm_storeu_ps(row + i, a);
            _mm_storeu_ps(row + i + 4, b);
        }
        for (; i < n; i++)
            row[i] -= k * v[i];
    }
}
