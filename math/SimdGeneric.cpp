// The portable processor: scalar loops that accept any alignment and any stride. Records are
// copied in and out with memcpy, so packed arrays (a vec3 every 12 bytes) and records inside
// unaligned vertices are read without touching the bytes past their value.
#include "math/Simd.h"

#include <cstring>

namespace {

// Each strided-record method hands over to a small template that finds record i by byte offset,
// copies it into a local vector, computes with the global vector functions and copies the result
// back. The flat float methods and eliminate index their arrays directly, while palette rows and
// skinning go through affineRows and genericBlend. No state is kept between calls. Record strides
// count bytes, and n = 0 leaves output arrays untouched, but a blend reads its first matrix
// regardless.
const char *genericRecordAt(const void *base, int stride, int i) {
    return static_cast<const char *>(base) + ptrdiff_t(i) * stride;
}

char *genericRecordAt(void *base, int stride, int i) {
    return static_cast<char *>(base) + ptrdiff_t(i) * stride;
}

// The value components of record i; a three-component record's pad lane stays 0.
template <class V>
V loadValue(const void *base, int stride, int i) {
    V v;
    std::memcpy(&v.x, genericRecordAt(base, stride, i), V::Size * sizeof(typename V::Scalar));
    return v;
}

// Writes the value components only, so bytes right behind a three-component record survive;
// transformRecords instead writes the whole of R.
template <class V>
void storeValue(void *base, int stride, int i, const V &v) {
    std::memcpy(genericRecordAt(base, stride, i), &v.x, V::Size * sizeof(typename V::Scalar));
}

// With no records the result stays inverted, lo at +infinity and hi at -infinity. lo and hi are
// written before the first record is read, so they must not lie inside the array.
template <class V>
void minMaxRecords(V &lo, V &hi, const void *v, int stride, int n) {
    using S = typename V::Scalar;
    lo = V(S(MATH_INFINITY));
    hi = V(S(-MATH_INFINITY));
    for (int i = 0; i < n; i++) {
        V r = loadValue<V>(v, stride, i);
        for (int c = 0; c < V::Size; c++) {
            // For 3, -1, 2, lo goes 3, -1, -1 and hi stays 3. A NaN in r fails the comparison and
            // is taken, then the next record replaces it; sseBounds chooses the same way.
            lo[c] = (r[c] > lo[c]) ? lo[c] : r[c];
            hi[c] = (r[c] < hi[c]) ? hi[c] : r[c];
        }
    }
}

// Bounds of the transformed records m * v[i]; the transform keeps its own pad lane, but only
// the value components are bounded.
template <class V>
void minMaxTransformed(V &lo, V &hi, const mat4 &m, const void *v, int stride, int n) {
    lo = V(MATH_INFINITY);
    hi = V(-MATH_INFINITY);
    for (int i = 0; i < n; i++) {
        V r;
        ::mul(r, m, loadValue<V>(v, stride, i));
        for (int c = 0; c < V::Size; c++) {
            lo[c] = (r[c] > lo[c]) ? lo[c] : r[c];
            hi[c] = (r[c] < hi[c]) ? hi[c] : r[c];
        }
    }
}

// ret[i] = f(source record i) for whole result records (pad lane included).
template <class R, class V, class F>
void transformRecords(R *ret, int ret_stride, const void *v, int v_stride, int n, F f) {
    // r is complete before it is copied out, so ret may be the source array itself if both strides
    // match and are at least sizeof(R).
    for (int i = 0; i < n; i++) {
        R r = f(loadValue<V>(v, v_stride, i));
        std::memcpy(genericRecordAt(ret, ret_stride, i), &r, sizeof(R));
    }
}

template <class V>
void dotRecords(float *ret, int ret_stride, const V &k, const void *src, int src_stride, int n) {
    for (int i = 0; i < n; i++) {
        float d = ::dot(loadValue<V>(src, src_stride, i), k);
        std::memcpy(genericRecordAt(ret, ret_stride, i), &d, sizeof(float));
    }
}

// Works in place. The caller names V, since a void pointer gives nothing to deduce it from.
template <class V>
void normalizeRecords(void *v, int stride, int n) {
    for (int i = 0; i < n; i++) {
        V r = loadValue<V>(v, stride, i);
        storeValue(v, stride, i, ::normalize(r, r));
    }
}

// Rows 0 to 2 of the affine product m * a, narrowed to float: the 3 x 3 blocks multiplied and
// the translation m * t + m's translation.
template <class M>
void affineRows(float *ret, const M &m, const M &a) {
    using S = typename M::Scalar;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) {
            // Summed in M's own scalar type and narrowed only when stored, so with dmat4 large
            // translations can cancel first: -100000000 plus 100000000.25 gives 0.25, which float
            // operands would lose.
            S sum = m.element(r, 0) * a.element(0, c) + m.element(r, 1) * a.element(1, c) +
                    m.element(r, 2) * a.element(2, c);
            // a's last row is taken as (0, 0, 0, 1) and never read, so m's translation enters
            // column 3 alone. With identity 3 x 3 blocks and x translations 5 and 2, ret[3]
            // becomes 7.
            if (c == 3)
                sum += m.element(r, 3);
            ret[4 * r + c] = float(sum);
        }
    }
}

// Each product takes 12 floats, so ret needs room for 12 * n and matrix 2 starts at ret[24].
template <class M>
void affineRowsArray(float *ret, const M &m, const M *const *matrices, int n) {
    for (int i = 0; i < n; i++)
        affineRows(ret + 12 * i, m, *matrices[i]);
}

mat4 genericBlend(const mat4 *const *matrices, const float *weights, int n) {
    mat4 sum;
    for (int e = 0; e < 16; e++)
        sum.mat[e] = weights[0] * matrices[0]->mat[e];
    for (int i = 1; i < n; i++) {
        for (int e = 0; e < 16; e++)
            sum.mat[e] += weights[i] * matrices[i]->mat[e];
    }
    return sum;
}

} // namespace

const char *SimdGeneric::getName() const {
    return "Generic";
}

// Keeps four partial sums, one per position modulo 4. For n = 10 the block loop covers elements 0
// to 7 and the tail adds 8 and 9; n = 0 gives 0.
void SimdGeneric::dot(float &ret, const float *a, const float *b, int n) const {
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int lane = 0; lane < 4; lane++)
            sum[lane] += a[i + lane] * b[i + lane];
    }
    ret = 0.0f;
    ret += sum[3] + (sum[2] + (sum[1] + sum[0]));
    for (; i < n; i++)
        ret += a[i] * b[i];
}

// Each element is read before it is written, so ret may be a or b itself; the element loops below
// behave alike.
void SimdGeneric::mul(float *ret, const float *a, const float *b, int n) const {
    for (int i = 0; i < n; i++)
        ret[i] = a[i] * b[i];
}

void SimdGeneric::mul(float *ret, const float *a, float k, int n) const {
    for (int i = 0; i < n; i++)
        ret[i] = k * a[i];
}

void SimdGeneric::mad(float *ret, const float *a, float k, const float *b, int n) const {
    for (int i = 0; i < n; i++)
        ret[i] = k * a[i] + b[i];
}

void SimdGeneric::add(float *ret, const float *a, const float *b, int n) const {
    for (int i = 0; i < n; i++)
        ret[i] = a[i] + b[i];
}

void SimdGeneric::sub(float *ret, const float *a, const float *b, int n) const {
    for (int i = 0; i < n; i++)
        ret[i] = a[i] - b[i];
}

void SimdGeneric::minMaxDVec3(dvec3 &min, dvec3 &max, const void *v, int stride, int n) const {
    minMaxRecords(min, max, v, stride, n);
}

void SimdGeneric::minMaxVec3(vec3 &min, vec3 &max, const void *v, int stride, int n) const {
    minMaxRecords(min, max, v, stride, n);
}

void SimdGeneric::minMaxDVec4(dvec4 &min, dvec4 &max, const void *v, int stride, int n) const {
    minMaxRecords(min, max, v, stride, n);
}

void SimdGeneric::minMaxVec4(vec4 &min, vec4 &max, const void *v, int stride, int n) const {
    minMaxRecords(min, max, v, stride, n);
}

void SimdGeneric::minMaxMat4Vec3(vec3 &min, vec3 &max, const mat4 &m, const void *v, int stride,
                                 int n) const {
    minMaxTransformed(min, max, m, v, stride, n);
}

void SimdGeneric::minMaxMat4Vec4(vec4 &min, vec4 &max, const mat4 &m, const void *v, int stride,
                                 int n) const {
    minMaxTransformed(min, max, m, v, stride, n);
}

void SimdGeneric::dotVec3(float *ret, int ret_stride, const vec3 &v, const void *src,
                          int src_stride, int n) const {
    dotRecords(ret, ret_stride, v, src, src_stride, n);
}

void SimdGeneric::dotVec4(float *ret, int ret_stride, const vec4 &v, const void *src,
                          int src_stride, int n) const {
    dotRecords(ret, ret_stride, v, src, src_stride, n);
}

void SimdGeneric::normalize3(void *v, int stride, int n) const {
    normalizeRecords<vec3>(v, stride, n);
}

void SimdGeneric::normalize4(void *v, int stride, int n) const {
    normalizeRecords<vec4>(v, stride, n);
}

void SimdGeneric::mul3DMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                                 int v_stride, int n) const {
    transformRecords<dvec3, dvec3>(ret, ret_stride, v, v_stride, n, [&](const dvec3 &p) {
        // The lambda's deduced return type is a plain value, so the result is copied out before r
        // goes out of scope, even if the global function returns a reference to it.
        dvec3 r;
        return ::mul3(r, m, p);
    });
}

void SimdGeneric::mul3Mat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v,
                               int v_stride, int n) const {
    transformRecords<vec3, vec3>(ret, ret_stride, v, v_stride, n, [&](const vec3 &p) {
        vec3 r;
        return ::mul3(r, m, p);
    });
}

void SimdGeneric::mulDMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                                int v_stride, int n) const {
    transformRecords<dvec3, dvec3>(ret, ret_stride, v, v_stride, n, [&](const dvec3 &p) {
        dvec3 r;
        // The :: is required: inside the class a bare mul finds the member overloads and the
        // lookup stops there.
        return ::mul(r, m, p);
    });
}

void SimdGeneric::mulMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                              int n) const {
    transformRecords<vec3, vec3>(ret, ret_stride, v, v_stride, n, [&](const vec3 &p) {
        vec3 r;
        return ::mul(r, m, p);
    });
}

void SimdGeneric::mulDMat4DVec4(dvec4 *ret, int ret_stride, const dmat4 &m, const void *v,
                                int v_stride, int n) const {
    transformRecords<dvec4, dvec4>(ret, ret_stride, v, v_stride, n, [&](const dvec4 &p) {
        dvec4 r;
        return ::mul(r, m, p);
    });
}

void SimdGeneric::mulMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                              int n) const {
    transformRecords<vec4, vec4>(ret, ret_stride, v, v_stride, n, [&](const vec4 &p) {
        vec4 r;
        return ::mul(r, m, p);
    });
}

void SimdGeneric::projMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v,
                               int v_stride, int n) const {
    transformRecords<vec3, vec3>(ret, ret_stride, v, v_stride, n, [&](const vec3 &p) {
        vec3 r;
        return ::proj(r, m, p);
    });
}

void SimdGeneric::projMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v,
                               int v_stride, int n) const {
    transformRecords<vec4, vec4>(ret, ret_stride, v, v_stride, n, [&](const vec4 &p) {
        vec4 r;
        return ::proj(r, m, p);
    });
}

void SimdGeneric::mulDMat4Rows(float *ret, const dmat4 &m, const dmat4 *const *matrices,
                               int n) const {
    affineRowsArray(ret, m, matrices, n);
}

void SimdGeneric::mulMat4Rows(float *ret, const mat4 &m, const mat4 *const *matrices, int n) const {
    affineRowsArray(ret, m, matrices, n);
}

void SimdGeneric::skinNormal(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                             const vec3 &v) const {
    ::mul3(ret, genericBlend(matrices, weights, n), v);
}

// Translations are blended with the same weights, so the result is a weighted average of the
// transformed positions only when the weights add up to 1.
void SimdGeneric::skinPosition(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                               const vec3 &v) const {
    ::mul(ret, genericBlend(matrices, weights, n), v);
}

// Subtracts c[r * stride] times v from each of up to four rows of dst. Here stride counts floats,
// not bytes. Below four columns just n rows are touched, so n = 2 updates a 2 x 2 block.
void SimdGeneric::eliminate(float *dst, const float *v, const float *c, int stride, int n) const {
    int rows = n < 4 ? n : 4;
    for (int r = 0; r < rows; r++) {
        // Copied before the row changes, so the multiplier may itself sit in that row. With k = 3
        // and v = (1, 2), a row (6, 8) becomes (3, 2).
        float k = c[r * stride];
        for (int i = 0; i < n; i++)
            dst[r * stride + i] -= k * v[i];
    }
}
