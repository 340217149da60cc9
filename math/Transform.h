/*
 * Transform: builders that make node, object and camera matrices from parameters and take them
 * apart again.
 *
 * All of them follow the matrix conventions: column vectors multiplied on the right, column-major
 * storage with the translation in column 3, right-handed rotations, angles in degrees. They
 * wrap the setters of the matrix types on a fresh matrix and return it by value.
 *
 * Rules of use:
 * - Nothing tests its parameters: a zero axis, a degenerate up vector or a plane with a
 *   non-unit normal give zero or scaled results without a report.
 * - setTo builds the object-to-world transform of something at position that faces away from
 *   target (its local +z points from target to position); lookAt is the matching view matrix.
 *   The dmat4 forms narrow position - target to float for the basis and keep the position in
 *   double.
 * - decomposeTransform always yields a proper rotation: a mirroring (negative determinant)
 *   comes back as a negative z scale, and shear is dropped. Recomposing gives the input back
 *   whenever it had no shear.
 * - cubeTransform(face) is the view rotation of cube-map face 0 to 5 (+x, -x, +y, -y, +z, -z
 *   in the OpenGL face order); any other face gives the identity. Main thread only: the face
 *   table is built on first use.
 */
#pragma once

#include "math/Quat.h"

mat4 translate(const vec3 &t);
mat4 translate(float x, float y, float z);
dmat4 translate(const dvec3 &t);
dmat4 translate(double x, double y, double z);

mat4 rotate(const vec3 &axis, float angle);
mat4 rotate(float x, float y, float z, float angle);
mat4 rotateX(float angle);
mat4 rotateY(float angle);
mat4 rotateZ(float angle);
mat4 scale(const vec3 &s);
mat4 scale(float x, float y, float z);

mat3 rotate3(const vec3 &axis, float angle);
mat3 rotate3(float x, float y, float z, float angle);
mat3 rotateX3(float angle);
mat3 rotateY3(float angle);
mat3 rotateZ3(float angle);
mat3 scale3(const vec3 &s);
mat3 scale3(float x, float y, float z);

// Reflection in the plane (normal, distance); the normal is used as given (pass a unit one).
mat4 reflect(const vec4 &plane);
dmat4 reflect(const dvec4 &plane);

// Columns x, y, z of something whose +z points along direction, with y as close to up as the
// basis allows: z = normalize(direction), x = normalize(cross(up, z)), y = normalize(cross(z, x)).
mat3 facingBasis(const vec3 &direction, const vec3 &up);
mat4 setTo(const vec3 &position, const vec3 &target, const vec3 &up);
dmat4 setTo(const dvec3 &position, const dvec3 &target, const vec3 &up);
mat4 lookAt(const vec3 &position, const vec3 &target, const vec3 &up);
dmat4 lookAt(const dvec3 &position, const dvec3 &target, const vec3 &up);

// p.xyz is the position and p.w a uniform scale.
mat4 composeTransform(const vec4 &p, const quat &q);
mat4 composeTransform(const vec3 &position, const quat &rotation, const vec3 &scale);
dmat4 composeTransform(const dvec3 &position, const quat &rotation, const vec3 &scale);
// p.w receives the mean of the three scales.
void decomposeTransform(const mat4 &m, vec4 &p, quat &q);
void decomposeTransform(const mat4 &m, vec3 &position, quat &rotation, vec3 &scale);
void decomposeTransform(const dmat4 &m, dvec3 &position, quat &rotation, vec3 &scale);

// Position and scale interpolate linearly, the rotation spherically.
mat4 lerp(const mat4 &a, const mat4 &b, float k);
dmat4 lerp(const dmat4 &a, const dmat4 &b, double k);

mat4 cubeTransform(int face);
