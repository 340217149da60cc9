/*
 * dmat4: an affine 3 x 4 double matrix for world transforms of large worlds.
 *
 * Column c occupies doubles 3c to 3c + 2 (element (r, c) is double 3c + r); the translation is
 * column 3 (doubles 9 to 11). The last row is not stored and always reads (0, 0, 0, 1), so
 * every product is affine and inverse is the affine inverse. Rotation setters work in double.
 *
 * Rules of use:
 * - Row and column accessors ignore indices out of range: setters do nothing and getters
 *   return the zero constants. getRow(3) is (0, 0, 0, 1) and getColumn(3) is (translation, 1).
 * - The matrix-vector products are those of math/Mat4.h.
 * - inverse does not test the determinant; orthonormalize guards every normalisation.
 */
#pragma once

#include "math/Mat4.h"

struct alignas(16) dmat4 {
    using Scalar = double;
    static constexpr int Stored = 12;
    static constexpr int StoredRows = 3;
    static constexpr bool isPad(int) { return false; }
    static constexpr int index(int r, int c) { return 3 * c + r; }

    constexpr dmat4() : mat{} {}
    constexpr explicit dmat4(double v) : mat{v, v, v, v, v, v, v, v, v, v, v, v} {}
    explicit dmat4(const mat2 &m) : dmat4() { set(m); }
    explicit dmat4(const mat3 &m) : dmat4() { set(m); }
    explicit dmat4(const mat4 &m) : dmat4() { set(m); }
    explicit dmat4(const quat &q) : dmat4() { set(q); }
    dmat4(const mat3 &r, const dvec3 &t) : dmat4() { set(r, t); }
    dmat4(const quat &q, const dvec3 &t) : dmat4() { set(q, t); }
    // Element by element from 12 column-major doubles at any alignment.
    explicit dmat4(const double *m) : dmat4() { set(m); }

    void set(const mat2 &m);
    void set(const mat3 &m);
    void set(const mat4 &m);
    void set(const quat &q);
    void set(const mat3 &r, const dvec3 &t);
    void set(const quat &q, const dvec3 &t);
    void set(const double *m);

    double element(int r, int c) const { return r < 3 ? mat[3 * c + r] : (c == 3 ? 1.0 : 0.0); }

    void setRow(int r, const dvec4 &v);
    dvec4 getRow(int r) const;
    void setRow3(int r, const dvec3 &v);
    dvec3 getRow3(int r) const;
    void setColumn(int c, const dvec4 &v);
    dvec4 getColumn(int c) const;
    void setColumn3(int c, const dvec3 &v);
    dvec3 getColumn3(int c) const;

    void setZero() { *this = dmat4(); }
    void setIdentity();
    void setScale(const dvec3 &s);
    void setTranslate(const dvec3 &t);
    void setRotate(const dvec3 &axis, double angle);
    void setRotateX(double angle);
    void setRotateY(double angle);
    void setRotateZ(double angle);

    union {
        struct {
            double m00, m10, m20, m01, m11, m21, m02, m12, m22, m03, m13, m23;
        };
        double mat[12];
    };
};

static_assert(sizeof(dmat4) == 96 && alignof(dmat4) == 16);

inline double determinant(const dmat4 &m) {
    return determinant3(m);
}

dmat4 &mul(dmat4 &ret, const dmat4 &a, const dmat4 &b);
inline dmat4 &mul4(dmat4 &ret, const dmat4 &a, const dmat4 &b) {
    return mul(ret, a, b);
}
dmat4 &mul3(dmat4 &ret, const dmat4 &a, const dmat4 &b);
dmat4 &transpose(dmat4 &ret, const dmat4 &m);
dmat4 &rotation(dmat4 &ret, const dmat4 &m);
dmat4 &inverse(dmat4 &ret, const dmat4 &m);
dmat4 &orthonormalize(dmat4 &ret, const dmat4 &m);

dmat4 orthonormalize(const dmat4 &m);
