/* The math types of the exported interface, and the functions over them.
 *
 * Plain structures without padding: vec3 is three floats (12 bytes; the engine's own pads to 16),
 * dvec3 three doubles, ivec2 to ivec4 two to four ints. Matrices are column-major and multiply
 * column vectors on the right (p' = M * p; a * b applies b first). mat4 holds 16 floats, element
 * (r, c) at 4c + r, the translation in 12, 13, 14. dmat4 is an affine matrix of 12 doubles, 3 rows
 * by 4 columns, element (r, c) at 3c + r; its fourth row is always 0 0 0 1 and is not stored. quat
 * is (x, y, z, w) with w the scalar part.
 *
 * Angles are degrees. normalize multiplies by 1 / sqrt(squared length), or by 1e9 when the
 * squared length is below 1e-18, so a zero vector stays zero. Matrices compare equal when every
 * element differs by less than 1e-6. A matrix times vec3 or dvec3 transforms a point (w = 1)
 * without dividing by w. The float and double overloads of rotateX, rotateY and rotateZ make a
 * mat4 and a dmat4: rotateX (30.0f) is a mat4, rotateX (30.0) a dmat4.
 *
 * Rules of use:
 * - Row and column indices are not checked (0 to 3; dmat4 rows 0 to 2).
 * - Nothing tests its parameters: a singular matrix, a zero axis or equal opposite planes give
 *   non-finite or zero elements without a report.
 * - Any thread: nothing here keeps state.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

struct dmat4;
struct mat4;

struct vec2 {
    constexpr vec2() : x(0.0f), y(0.0f) {}
    constexpr vec2(float x, float y) : x(x), y(y) {}
    float x, y;
};

struct vec3 {
    constexpr vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr vec3(float x, float y, float z) : x(x), y(y), z(z) {}
    float x, y, z;
};

struct vec4 {
    constexpr vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    float x, y, z, w;
};

struct dvec2 {
    constexpr dvec2() : x(0.0), y(0.0) {}
    constexpr dvec2(double x, double y) : x(x), y(y) {}
    double x, y;
};

struct dvec3 {
    constexpr dvec3() : x(0.0), y(0.0), z(0.0) {}
    constexpr dvec3(double x, double y, double z) : x(x), y(y), z(z) {}
    double x, y, z;
};

struct dvec4 {
    constexpr dvec4() : x(0.0), y(0.0), z(0.0), w(0.0) {}
    constexpr dvec4(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    double x, y, z, w;
};

struct ivec2 {
    constexpr ivec2() : x(0), y(0) {}
    constexpr ivec2(int x, int y) : x(x), y(y) {}
    int x, y;
};

struct ivec3 {
    constexpr ivec3() : x(0), y(0), z(0) {}
    constexpr ivec3(int x, int y, int z) : x(x), y(y), z(z) {}
    int x, y, z;
};

struct ivec4 {
    constexpr ivec4() : x(0), y(0), z(0), w(0) {}
    constexpr ivec4(int x, int y, int z, int w) : x(x), y(y), z(z), w(w) {}
    int x, y, z, w;
};

struct VELORIN_API quat {
    constexpr quat() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    // The rotation by angle about axis (normalised).
    quat(const vec3 &axis, float angle);
    // The rotation of the upper 3 x 3.
    explicit quat(const mat4 &m);
    explicit quat(const dmat4 &m);
    float x, y, z, w;
};

struct VELORIN_API mat4 {
    // Identity.
    mat4();
    // The twelve doubles as floats, fourth row 0 0 0 1.
    explicit mat4(const dmat4 &m);
    // The rotation of q, zero translation.
    explicit mat4(const quat &q);
    // 16 floats column-major, or row-major when transpose is not 0.
    explicit mat4(const float *m, int transpose = 0);
    void set(const float *m, int transpose = 0);

    void setRow(int row, const vec4 &v);
    vec4 getRow(int row) const;
    void setRow3(int row, const vec3 &v);
    vec3 getRow3(int row) const;
    void setColumn(int column, const vec4 &v);
    vec4 getColumn(int column) const;
    void setColumn3(int column, const vec3 &v);
    vec3 getColumn3(int column) const;

    // Each replaces the whole matrix.
    void setIdentity();
    void setTranslate(const vec3 &v);
    void setRotate(const vec3 &axis, float angle);
    void setRotateX(float angle);
    void setRotateY(float angle);
    void setRotateZ(float angle);
    void setScale(const vec3 &v);

    // this = this * m.
    mat4 &operator*=(const mat4 &m);

    float mat[16];
};

struct VELORIN_API dmat4 {
    // Identity.
    dmat4();
    // The upper three rows as doubles.
    explicit dmat4(const mat4 &m);
    // The rotation of q, zero translation.
    explicit dmat4(const quat &q);
    // 12 doubles column-major (3 x 4); with transpose not 0, 12 doubles row-major (3 rows of 4);
    // else with from4x4 not 0, a column-major 4 x 4 array of 16 whose fourth row is dropped.
    explicit dmat4(const double *m, int transpose = 0, int from4x4 = 0);
    void set(const double *m, int transpose = 0, int from4x4 = 0);

    // Rows have four elements (the translation last); columns three, and read with the
    // fourth row's element (1 for the translation, else 0).
    void setRow(int row, const dvec4 &v);
    dvec4 getRow(int row) const;
    void setRow3(int row, const dvec3 &v);
    dvec3 getRow3(int row) const;
    void setColumn(int column, const dvec4 &v);
    dvec4 getColumn(int column) const;
    void setColumn3(int column, const dvec3 &v);
    dvec3 getColumn3(int column) const;

    void setIdentity();
    void setTranslate(const dvec3 &v);
    void setRotate(const dvec3 &axis, double angle);
    void setRotateX(double angle);
    void setRotateY(double angle);
    void setRotateZ(double angle);
    void setScale(const dvec3 &v);

    dmat4 &operator*=(const dmat4 &m);

    double mat[12];
};

VELORIN_API float dot(const vec2 &v0, const vec2 &v1);
VELORIN_API float dot(const vec3 &v0, const vec3 &v1);
VELORIN_API float dot(const vec4 &v0, const vec4 &v1);
// A plane (vec4) at a point (vec3): the three-component dot plus the plane's w.
VELORIN_API float dot(const vec3 &v0, const vec4 &v1);
VELORIN_API float dot(const vec4 &v0, const vec3 &v1);
VELORIN_API double dot(const dvec2 &v0, const dvec2 &v1);
VELORIN_API double dot(const dvec3 &v0, const dvec3 &v1);
VELORIN_API double dot(const dvec4 &v0, const dvec4 &v1);
VELORIN_API double dot(const dvec3 &v0, const dvec4 &v1);
VELORIN_API double dot(const dvec4 &v0, const dvec3 &v1);

VELORIN_API float length(const vec2 &v);
VELORIN_API float length(const vec3 &v);
VELORIN_API float length(const vec4 &v);
VELORIN_API double length(const dvec2 &v);
VELORIN_API double length(const dvec3 &v);
VELORIN_API double length(const dvec4 &v);
VELORIN_API float length2(const vec2 &v);
VELORIN_API float length2(const vec3 &v);
VELORIN_API float length2(const vec4 &v);
VELORIN_API double length2(const dvec2 &v);
VELORIN_API double length2(const dvec3 &v);
VELORIN_API double length2(const dvec4 &v);

VELORIN_API vec2 normalize(const vec2 &v);
VELORIN_API vec3 normalize(const vec3 &v);
VELORIN_API vec4 normalize(const vec4 &v);
VELORIN_API dvec2 normalize(const dvec2 &v);
VELORIN_API dvec3 normalize(const dvec3 &v);
VELORIN_API dvec4 normalize(const dvec4 &v);
VELORIN_API quat normalize(const quat &q);

VELORIN_API vec3 cross(const vec3 &v0, const vec3 &v1);
VELORIN_API dvec3 cross(const dvec3 &v0, const dvec3 &v1);

VELORIN_API int operator==(const mat4 &m0, const mat4 &m1);
VELORIN_API int operator!=(const mat4 &m0, const mat4 &m1);
VELORIN_API int operator==(const dmat4 &m0, const dmat4 &m1);
VELORIN_API int operator!=(const dmat4 &m0, const dmat4 &m1);

VELORIN_API mat4 operator*(const mat4 &m, float v);
VELORIN_API mat4 operator+(const mat4 &m0, const mat4 &m1);
VELORIN_API mat4 operator-(const mat4 &m0, const mat4 &m1);
VELORIN_API mat4 operator*(const mat4 &m0, const mat4 &m1);
VELORIN_API vec3 operator*(const mat4 &m, const vec3 &v);
VELORIN_API dvec3 operator*(const mat4 &m, const dvec3 &v);
VELORIN_API vec4 operator*(const mat4 &m, const vec4 &v);
VELORIN_API dvec4 operator*(const mat4 &m, const dvec4 &v);

VELORIN_API dmat4 operator*(const dmat4 &m, double v);
VELORIN_API dmat4 operator+(const dmat4 &m0, const dmat4 &m1);
VELORIN_API dmat4 operator-(const dmat4 &m0, const dmat4 &m1);
VELORIN_API dmat4 operator*(const dmat4 &m0, const dmat4 &m1);
VELORIN_API vec3 operator*(const dmat4 &m, const vec3 &v);
VELORIN_API dvec3 operator*(const dmat4 &m, const dvec3 &v);
VELORIN_API vec4 operator*(const dmat4 &m, const vec4 &v);
VELORIN_API dvec4 operator*(const dmat4 &m, const dvec4 &v);

// The Hamilton product: q0 * q1 applies q1 first.
VELORIN_API quat operator*(const quat &q0, const quat &q1);

// The upper 3 x 3 with a zero translation.
VELORIN_API mat4 rotation(const mat4 &m);
VELORIN_API dmat4 rotation(const dmat4 &m);
VELORIN_API mat4 transpose(const mat4 &m);
// The upper 3 x 3 transposed, the translation (and mat4's fourth row) kept.
VELORIN_API mat4 transpose3(const mat4 &m);
VELORIN_API dmat4 transpose3(const dmat4 &m);
// The general 4 x 4 inverse.
VELORIN_API mat4 inverse(const mat4 &m);
// The affine inverse: the upper 3 x 3 inverted, translation -R^-1 t, fourth row 0 0 0 1.
VELORIN_API mat4 inverse4(const mat4 &m);
VELORIN_API dmat4 inverse(const dmat4 &m);

VELORIN_API mat4 translate(const vec3 &v);
VELORIN_API mat4 rotate(const vec3 &axis, float angle);
VELORIN_API mat4 rotateX(float angle);
VELORIN_API mat4 rotateY(float angle);
VELORIN_API mat4 rotateZ(float angle);
VELORIN_API mat4 scale(const vec3 &v);
VELORIN_API dmat4 translate(const dvec3 &v);
VELORIN_API dmat4 rotate(const dvec3 &axis, double angle);
VELORIN_API dmat4 rotateX(double angle);
VELORIN_API dmat4 rotateY(double angle);
VELORIN_API dmat4 rotateZ(double angle);
VELORIN_API dmat4 scale(const dvec3 &v);

// OpenGL projections: clip-space z from -w at znear to +w at zfar; fov is the vertical field
// of view.
VELORIN_API mat4 ortho(float left, float right, float bottom, float top, float znear, float zfar);
VELORIN_API mat4 frustum(float left, float right, float bottom, float top, float znear,
                         float zfar);
VELORIN_API mat4 perspective(float fov, float aspect, float znear, float zfar);

// setTo places something at position facing away from target (its +z points from target to
// position); lookAt is the matching view matrix.
VELORIN_API mat4 setTo(const vec3 &position, const vec3 &target, const vec3 &up);
VELORIN_API mat4 lookAt(const vec3 &position, const vec3 &target, const vec3 &up);
VELORIN_API dmat4 setTo(const dvec3 &position, const dvec3 &target, const vec3 &up);
VELORIN_API dmat4 lookAt(const dvec3 &position, const dvec3 &target, const vec3 &up);

// position.w is a uniform scale.
VELORIN_API mat4 composeTransform(const vec4 &position, const quat &rotation);
VELORIN_API mat4 composeTransform(const vec3 &position, const quat &rotation, const vec3 &scale);
VELORIN_API dmat4 composeTransform(const dvec3 &position, const quat &rotation,
                                   const vec3 &scale);
// position.w receives the mean of the three scales. A mirroring comes back as a negative z
// scale; shear is dropped.
VELORIN_API void decomposeTransform(const mat4 &m, vec4 &position, quat &rotation);
VELORIN_API void decomposeTransform(const mat4 &m, vec3 &position, quat &rotation, vec3 &scale);
VELORIN_API void decomposeTransform(const dmat4 &m, dvec3 &position, quat &rotation,
                                    vec3 &scale);

// q0 for t <= 0, q1 for t >= 1, the shorter arc between.
VELORIN_API quat slerp(const quat &q0, const quat &q1, float t);

} // namespace Velorin
