// The exported math that the engine computes: products, inverses, projections, placements,
// composition, quaternions. Each converts its arguments, calls the engine function of the same
// name and converts the result back.

#include "api/MathTypes.h"
#include "math/Projection.h"
#include "math/Transform.h"

namespace Velorin {

// Gives the exported vector, matrix and quaternion types their heavier operations by borrowing the
// engine's. A call widens its arguments with engineOf, runs the engine function in the global
// namespace and narrows the result with exportedOf, so no state is kept between calls. Inside
// Velorin a plain quat or inverse means the exported one, which is why the engine's are written
// with a leading ::. Constructors and setRotate assign the converted result over *this as a whole.
quat::quat(const vec3 &axis, float angle) {
    *this = exportedOf(::quat(engineOf(axis), angle));
}

quat::quat(const mat4 &m) {
    *this = exportedOf(::quat(engineOf(m)));
}

quat::quat(const dmat4 &m) {
    *this = exportedOf(::quat(engineOf(m)));
}

mat4::mat4(const quat &q) {
    *this = exportedOf(::mat4(engineOf(q)));
}

void mat4::setRotate(const vec3 &axis, float angle) {
    ::mat4 m;
    // The engine's setRotate is a member that fills a matrix, so it runs on a local one. The
    // result replaces this matrix entirely; it is not multiplied onto what was there.
    m.setRotate(engineOf(axis), angle);
    *this = exportedOf(m);
}

mat4 &mat4::operator*=(const mat4 &m) {
    // The product is complete in a temporary before the assignment, so m may be this same matrix,
    // as in a *= a.
    return *this = *this * m;
}

dmat4::dmat4(const quat &q) {
    *this = exportedOf(::dmat4(engineOf(q)));
}

void dmat4::setRotate(const dvec3 &axis, double angle) {
    ::dmat4 m;
    m.setRotate(engineOf(axis), angle);
    *this = exportedOf(m);
}

dmat4 &dmat4::operator*=(const dmat4 &m) {
    return *this = *this * m;
}

mat4 operator*(const mat4 &m0, const mat4 &m1) {
    ::mat4 ret;
    // mul takes the result matrix as its first argument and also returns it, so the call can be
    // converted directly.
    return exportedOf(mul(ret, engineOf(m0), engineOf(m1)));
}

dmat4 operator*(const dmat4 &m0, const dmat4 &m1) {
    ::dmat4 ret;
    return exportedOf(mul(ret, engineOf(m0), engineOf(m1)));
}

mat4 inverse(const mat4 &m) {
    ::mat4 ret;
    return exportedOf(::inverse(ret, engineOf(m)));
}

mat4 inverse4(const mat4 &m) {
    ::mat4 ret;
    return exportedOf(::inverse4(ret, engineOf(m)));
}

dmat4 inverse(const dmat4 &m) {
    ::dmat4 ret;
    return exportedOf(::inverse(ret, engineOf(m)));
}

mat4 ortho(float left, float right, float bottom, float top, float znear, float zfar) {
    return exportedOf(::ortho(left, right, bottom, top, znear, zfar));
}

mat4 frustum(float left, float right, float bottom, float top, float znear, float zfar) {
    return exportedOf(::frustum(left, right, bottom, top, znear, zfar));
}

mat4 perspective(float fov, float aspect, float znear, float zfar) {
    // fov goes to the engine as given, with no change of unit here.
    return exportedOf(::perspective(fov, aspect, znear, zfar));
}

mat4 setTo(const vec3 &position, const vec3 &target, const vec3 &up) {
    return exportedOf(::setTo(engineOf(position), engineOf(target), engineOf(up)));
}

mat4 lookAt(const vec3 &position, const vec3 &target, const vec3 &up) {
    return exportedOf(::lookAt(engineOf(position), engineOf(target), engineOf(up)));
}

// Positions are double precision here, but up stays a single precision vec3, as in the dmat4
// lookAt.
dmat4 setTo(const dvec3 &position, const dvec3 &target, const vec3 &up) {
    return exportedOf(::setTo(engineOf(position), engineOf(target), engineOf(up)));
}

dmat4 lookAt(const dvec3 &position, const dvec3 &target, const vec3 &up) {
    return exportedOf(::lookAt(engineOf(position), engineOf(target), engineOf(up)));
}

mat4 composeTransform(const vec4 &position, const quat &rotation) {
    // All four lanes of position are passed on, w included.
    return exportedOf(::composeTransform(engineOf(position), engineOf(rotation)));
}

mat4 composeTransform(const vec3 &position, const quat &rotation, const vec3 &scale) {
    return exportedOf(
        ::composeTransform(engineOf(position), engineOf(rotation), engineOf(scale)));
}

dmat4 composeTransform(const dvec3 &position, const quat &rotation, const vec3 &scale) {
    return exportedOf(
        ::composeTransform(engineOf(position), engineOf(rotation), engineOf(scale)));
}

void decomposeTransform(const mat4 &m, vec4 &position, quat &rotation) {
    ::vec4 p;
    ::quat q;
    ::decomposeTransform(engineOf(m), p, q);
    // The engine writes into its own types, so the outputs are filled from locals after it
    // returns.
    position = exportedOf(p);
    rotation = exportedOf(q);
}

void decomposeTransform(const mat4 &m, vec3 &position, quat &rotation, vec3 &scale) {
    ::vec3 p, s;
    ::quat q;
    ::decomposeTransform(engineOf(m), p, q, s);
    position = exportedOf(p);
    rotation = exportedOf(q);
    scale = exportedOf(s);
}

void decomposeTransform(const dmat4 &m, dvec3 &position, quat &rotation, vec3 &scale) {
    ::dvec3 p;
    ::vec3 s;
    ::quat q;
    ::decomposeTransform(engineOf(m), p, q, s);
    position = exportedOf(p);
    rotation = exportedOf(q);
    scale = exportedOf(s);
}

quat slerp(const quat &q0, const quat &q1, float t) {
    return exportedOf(::slerp(engineOf(q0), engineOf(q1), t));
}

} // namespace Velorin
