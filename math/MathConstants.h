/*
 * MathConstants: the read-only named values of the math types.
 *
 * Engine code uses them as defaults and sentinels (a cleared bound box starts from
 * vec3_infinity, the occluder from mat4_identity) and the script library binds them under the
 * same names. They are constant-initialised, so they hold their values before any other
 * module's static initialisation runs. The epsilon constants hold 1e-6 (the double ones the
 * float 1e-6 widened) and the infinity constants the finite 1e9; pad lanes are 0.
 */
#pragma once

#include "math/Quat.h"

extern const vec3 vec3_zero, vec3_one, vec3_epsilon, vec3_infinity;
extern const vec4 vec4_zero, vec4_one, vec4_epsilon, vec4_infinity;
extern const dvec3 dvec3_zero, dvec3_one, dvec3_epsilon, dvec3_infinity;
extern const dvec4 dvec4_zero, dvec4_one, dvec4_epsilon, dvec4_infinity;
extern const ivec3 ivec3_zero, ivec3_one;
extern const ivec4 ivec4_zero, ivec4_one;
extern const mat4 mat4_zero, mat4_one, mat4_identity;
extern const dmat4 dmat4_zero, dmat4_one, dmat4_identity;
extern const mat3 mat3_identity;
extern const quat quat_identity;
