/*
 * Simd: array kernels over floats, vectors and matrices, with one implementation per
 * instruction set behind a common virtual interface.
 *
 * SimdGeneric is the portable scalar processor; SimdSSE overrides the single-precision kernels
 * with 4-wide SSE and SimdSSE2 adds 2-wide double forms of the double bounds and transforms.
 * The static front Simd forwards every call to the current processor, which starts as the
 * static generic instance and is chosen once at start-up (Simd::init picks the best one the
 * processor reports) and returned to generic by Simd::shutdown.
 *
 * Rules of use:
 * - Strided arrays are a base pointer, a byte stride between records and a record count.
 * - The generic kernels accept any alignment and stride. The SSE and SSE2 kernels need 16-byte
 *   aligned records, strides and result arrays; only dot and mad test their arrays and take an
 *   unaligned path, and eliminate works at any alignment.
 * - The streaming kernels (mul, add, sub, mad and the array transforms) write past the cache
 *   without a store fence: fence before handing their results to another thread.
 * - Nothing checks counts, strides or alignment.
 * - Bounds start at 1e9 / -1e9 (not the IEEE infinity), so n = 0 leaves min above max.
 * - The generic normalisations leave a zero record zero; the SSE ones make it non-finite.
 * - Select processors on the main thread only, while no kernel runs: a selection deletes the
 *   processor it replaces. The kernels themselves keep no state and run on any thread.
 */
#pragma once

#include "math/DMat4.h"

class SimdGeneric {
public:
    virtual ~SimdGeneric() = default;

    virtual const char *getName() const;

    virtual void dot(float &ret, const float *a, const float *b, int n) const;
    virtual void mul(float *ret, const float *a, const float *b, int n) const;
    virtual void mul(float *ret, const float *a, float k, int n) const;
    virtual void mad(float *ret, const float *a, float k, const float *b, int n) const;
    virtual void add(float *ret, const float *a, const float *b, int n) const;
    virtual void sub(float *ret, const float *a, const float *b, int n) const;

    virtual void minMaxDVec3(dvec3 &min, dvec3 &max, const void *v, int stride, int n) const;
    virtual void minMaxVec3(vec3 &min, vec3 &max, const void *v, int stride, int n) const;
    virtual void minMaxDVec4(dvec4 &min, dvec4 &max, const void *v, int stride, int n) const;
    virtual void minMaxVec4(vec4 &min, vec4 &max, const void *v, int stride, int n) const;
    virtual void minMaxMat4Vec3(vec3 &min, vec3 &max, const mat4 &m, const void *v, int stride,
                                int n) const;
    virtual void minMaxMat4Vec4(vec4 &min, vec4 &max, const mat4 &m, const void *v, int stride,
                                int n) const;

    virtual void dotVec3(float *ret, int ret_stride, const vec3 &v, const void *src, int src_stride,
                         int n) const;
    virtual void dotVec4(float *ret, int ret_stride, const vec4 &v, const void *src, int src_stride,
                         int n) const;
    virtual void normalize3(void *v, int stride, int n) const;
    virtual void normalize4(void *v, int stride, int n) const;

    virtual void mul3DMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                                int v_stride, int n) const;
    virtual void mul3Mat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                              int n) const;
    virtual void mulDMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                               int v_stride, int n) const;
    virtual void mulMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                             int n) const;
    virtual void mulDMat4DVec4(dvec4 *ret, int ret_stride, const dmat4 &m, const void *v,
                               int v_stride, int n) const;
    virtual void mulMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                             int n) const;
    virtual void projMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                              int n) const;
    virtual void projMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                              int n) const;

    // For each matrix, the rows 0 to 2 of m * matrices[i] as 12 floats (a 3 x 4 row-major
    // block); consecutive blocks are 48 bytes apart.
    virtual void mulDMat4Rows(float *ret, const dmat4 &m, const dmat4 *const *matrices,
                              int n) const;
    virtual void mulMat4Rows(float *ret, const mat4 &m, const mat4 *const *matrices, int n) const;

    // The weighted sum of n >= 1 matrices applied once to v: its 3 x 3 block for a normal, its
    // upper three rows to (v, 1) for a position. Neither normalises.
    virtual void skinNormal(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                            const vec3 &v) const;
    virtual void skinPosition(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                              const vec3 &v) const;

    // dst[r * stride + i] -= c[r * stride] * v[i] for the rows r < 4 and the columns i < n; for
    // n < 4 only the n x n block changes.
    virtual void eliminate(float *dst, const float *v, const float *c, int stride, int n) const;
};

class SimdSSE : public SimdGeneric {
public:
    const char *getName() const override;

    void dot(float &ret, const float *a, const float *b, int n) const override;
    void mul(float *ret, const float *a, const float *b, int n) const override;
    void mul(float *ret, const float *a, float k, int n) const override;
    void mad(float *ret, const float *a, float k, const float *b, int n) const override;
    void add(float *ret, const float *a, const float *b, int n) const override;
    void sub(float *ret, const float *a, const float *b, int n) const override;

    void minMaxVec3(vec3 &min, vec3 &max, const void *v, int stride, int n) const override;
    void minMaxVec4(vec4 &min, vec4 &max, const void *v, int stride, int n) const override;
    void minMaxMat4Vec3(vec3 &min, vec3 &max, const mat4 &m, const void *v, int stride,
                        int n) const override;
    void minMaxMat4Vec4(vec4 &min, vec4 &max, const mat4 &m, const void *v, int stride,
                        int n) const override;

    void dotVec3(float *ret, int ret_stride, const vec3 &v, const void *src, int src_stride,
                 int n) const override;
    void dotVec4(float *ret, int ret_stride, const vec4 &v, const void *src, int src_stride,
                 int n) const override;
    void normalize3(void *v, int stride, int n) const override;
    void normalize4(void *v, int stride, int n) const override;

    void mul3Mat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                      int n) const override;
    void mulMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                     int n) const override;
    void mulMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                     int n) const override;
    void projMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                      int n) const override;
    void projMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                      int n) const override;

    void mulMat4Rows(float *ret, const mat4 &m, const mat4 *const *matrices, int n) const override;
    void skinNormal(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                    const vec3 &v) const override;
    void skinPosition(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                      const vec3 &v) const override;
    void eliminate(float *dst, const float *v, const float *c, int stride, int n) const override;
};

class SimdSSE2 : public SimdSSE {
public:
    const char *getName() const override;

    void minMaxDVec3(dvec3 &min, dvec3 &max, const void *v, int stride, int n) const override;
    void minMaxDVec4(dvec4 &min, dvec4 &max, const void *v, int stride, int n) const override;
    void mul3DMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v, int v_stride,
                        int n) const override;
    void mulDMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v, int v_stride,
                       int n) const override;
};

class Simd {
public:
    // The best processor this machine supports (System must be initialised): SSE2, SSE or
    // generic.
    static void init();
    static void shutdown();

    static void setGeneric();
    static void setSSE();
    static void setSSE2();
    static void setAltiVec();
    static void setNeon();

    static const SimdGeneric *getProcessor() { return processor; }

    static void dot(float &ret, const float *a, const float *b, int n) {
        processor->dot(ret, a, b, n);
    }
    static void mul(float *ret, const float *a, const float *b, int n) {
        processor->mul(ret, a, b, n);
    }
    static void mul(float *ret, const float *a, float k, int n) { processor->mul(ret, a, k, n); }
    static void mad(float *ret, const float *a, float k, const float *b, int n) {
        processor->mad(ret, a, k, b, n);
    }
    static void add(float *ret, const float *a, const float *b, int n) {
        processor->add(ret, a, b, n);
    }
    static void sub(float *ret, const float *a, const float *b, int n) {
        processor->sub(ret, a, b, n);
    }

    static void minMaxDVec3(dvec3 &min, dvec3 &max, const void *v, int stride, int n) {
        processor->minMaxDVec3(min, max, v, stride, n);
    }
    static void minMaxVec3(vec3 &min, vec3 &max, const void *v, int stride, int n) {
        processor->minMaxVec3(min, max, v, stride, n);
    }
    static void minMaxDVec4(dvec4 &min, dvec4 &max, const void *v, int stride, int n) {
        processor->minMaxDVec4(min, max, v, stride, n);
    }
    static void minMaxVec4(vec4 &min, vec4 &max, const void *v, int stride, int n) {
        processor->minMaxVec4(min, max, v, stride, n);
    }
    static void minMaxMat4Vec3(vec3 &min, vec3 &max, const mat4 &m, const void *v, int stride,
                               int n) {
        processor->minMaxMat4Vec3(min, max, m, v, stride, n);
    }
    static void minMaxMat4Vec4(vec4 &min, vec4 &max, const mat4 &m, const void *v, int stride,
                               int n) {
        processor->minMaxMat4Vec4(min, max, m, v, stride, n);
    }

    static void dotVec3(float *ret, int ret_stride, const vec3 &v, const void *src, int src_stride,
                        int n) {
        processor->dotVec3(ret, ret_stride, v, src, src_stride, n);
    }
    static void dotVec4(float *ret, int ret_stride, const vec4 &v, const void *src, int src_stride,
                        int n) {
        processor->dotVec4(ret, ret_stride, v, src, src_stride, n);
    }
    static void normalize3(void *v, int stride, int n) { processor->normalize3(v, stride, n); }
    static void normalize4(void *v, int stride, int n) { processor->normalize4(v, stride, n); }

    static void mul3DMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                               int v_stride, int n) {
        processor->mul3DMat4DVec3(ret, ret_stride, m, v, v_stride, n);
    }
    static void mul3Mat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                             int n) {
        processor->mul3Mat4Vec3(ret, ret_stride, m, v, v_stride, n);
    }
    static void mulDMat4DVec3(dvec3 *ret, int ret_stride, const dmat4 &m, const void *v,
                              int v_stride, int n) {
        processor->mulDMat4DVec3(ret, ret_stride, m, v, v_stride, n);
    }
    static void mulMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                            int n) {
        processor->mulMat4Vec3(ret, ret_stride, m, v, v_stride, n);
    }
    static void mulDMat4DVec4(dvec4 *ret, int ret_stride, const dmat4 &m, const void *v,
                              int v_stride, int n) {
        processor->mulDMat4DVec4(ret, ret_stride, m, v, v_stride, n);
    }
    static void mulMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                            int n) {
        processor->mulMat4Vec4(ret, ret_stride, m, v, v_stride, n);
    }
    static void projMat4Vec3(vec3 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                             int n) {
        processor->projMat4Vec3(ret, ret_stride, m, v, v_stride, n);
    }
    static void projMat4Vec4(vec4 *ret, int ret_stride, const mat4 &m, const void *v, int v_stride,
                             int n) {
        processor->projMat4Vec4(ret, ret_stride, m, v, v_stride, n);
    }

    static void mulDMat4Rows(float *ret, const dmat4 &m, const dmat4 *const *matrices, int n) {
        processor->mulDMat4Rows(ret, m, matrices, n);
    }
    static void mulMat4Rows(float *ret, const mat4 &m, const mat4 *const *matrices, int n) {
        processor->mulMat4Rows(ret, m, matrices, n);
    }
    static void skinNormal(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                           const vec3 &v) {
        processor->skinNormal(ret, matrices, weights, n, v);
    }
    static void skinPosition(vec3 &ret, const mat4 *const *matrices, const float *weights, int n,
                             const vec3 &v) {
        processor->skinPosition(ret, matrices, weights, n, v);
    }
    static void eliminate(float *dst, const float *v, const float *c, int stride, int n) {
        processor->eliminate(dst, v, c, stride, n);
    }

private:
    static SimdGeneric *processor;
};
