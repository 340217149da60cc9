// The 2-wide double-precision additions: each 32-byte dvec3 or dvec4 record is two aligned
// pairs, (x, y) and (z, w or pad). dmat4 packs its columns three doubles apart, so the matrix
// is gathered into pairs once per call instead of loaded per record.
#include "math/Simd.h"

#include <emmintrin.h>

namespace {

constexpr int SSE2_PREFETCH_DISTANCE = 1024;

struct Pairs {
    __m128d low, high;
};

Pairs sse2LoadRecord(const void *base, int stride, int i) {
    const char *record = static_cast<const char *>(base) + ptrdiff_t(i) * stride;
    _mm_prefetch(record + SSE2_PREFETCH_DISTANCE, _MM_HINT_NTA);
    const double *d = reinterpret_cast<const double *>(record);
    return {_mm_load_pd(d), _mm_load_pd(d + 2)};
}

void streamRecord(void *base, int stride, int i, const Pairs &p) {
    double *d = reinterpret_cast<double *>(static_cast<char *>(base) + ptrdiff_t(i) * stride);
    _mm_stream_pd(d, p.low);
    _mm_stream_pd(d + 2, p.high);
}

// The columns of a dmat4 as (x, y) and (z, last row) pairs; the last row is (0, 0, 0, 1), so a
// point transform leaves 1 in the pad lane like the scalar product does.
struct DColumns {
    Pairs c[4];

    explicit DColumns(const dmat4 &m) {
        for (int i = 0; i < 4; i++)
            c[i] = {_mm_loadu_pd(&m.mat[3 * i]), _mm_set_pd(i == 3 ? 1.0 : 0.0, m.mat[3 * i + 2])};
    }
    Pairs rotate(const Pairs &v) const {
        __m128d x = _mm_unpacklo_pd(v.low, v.low);
        __m128d y = _mm_unpackhi_pd(v.low, v.low);
        __m128d z = _mm_unpacklo_pd(v.high, v.high);
        return {combine(0, x, y, z), combine(1, x, y, z)};
    }
    Pairs point(const Pairs &v) const {
        Pairs r = rotate(v);
        return {_mm_add_pd(r.low, c[3].low), _mm_add_pd(r.high, c[3].high)};
    }

private:
    __m128d half(const Pairs &p, int h) const { return h == 0 ? p.low : p.high; }
    __m128d combine(int h, __m128d x, __m128d y, __m128d z) const {
        __m128d r = _mm_add_pd(_mm_mul_pd(half(c[0], h), x), _mm_mul_pd(half(c[1], h), y));
        return _mm_add_pd(r, _mm_mul_pd(half(c[2], h), z));
    }
};

template <class V>
void sse2Bounds(V &min, V &max, const void *v, int stride, int n) {
    Pairs lo = {_mm_set1_pd(MATH_INFINITY), _mm_set1_pd(MATH_INFINITY)};
    Pairs hi = {_mm_set1_pd(-MATH_INFINITY), _mm_set1_pd(-MATH_INFINITY)};
    for (int i = 0; i < n; i++) {
        Pairs r = sse2LoadRecord(v, stride, i);
        lo = {_mm_min_pd(lo.low, r.low), _mm_min_pd(lo.high, r.high)};
        hi = {_mm_max_pd(hi.low, r.low), _mm_max_pd(hi.high, r.high)};
    }
    _mm_store_pd(&min.x, lo.low);
    _mm_store_pd(&min.z, lo.high);
    _mm_store_pd(&max.x, hi.low);
    _mm_store_pd(&max.z, hi.high);
}

} // namespace

const char *SimdSSE2::getName() const {
    return "SSE2";
}

void SimdSSE2::minMaxDVec3(dvec3 &min, dvec3 &max, const void *v, int stride, int n) const {
    sse2Bounds(min, max, v, stride, n);
}

void SimdSSE2::minMaxDVec4(dvec4 &min, dvec4 &max, const void *v, int stride, int n) const {
    sse2Bounds(min, max, v, stride, n);
}

void SimdSSE2::mul3DMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                              int v_stride, int n) const {
    DColumns columns(m);
    for (int i = 0; i < n; i++)
        streamRecord(ret, ret_stride, i, columns.rotate(sse2LoadRecord(v, v_stride, i)));
}

void SimdSSE2::mulDMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                             int v_stride, int n) const {
    DColumns columns(m);
    for (int i = 0; i < n; i++)
        streamRecord(ret, ret_stride, i, columns.point(sse2LoadRecord(v, v_stride, i)));
}
