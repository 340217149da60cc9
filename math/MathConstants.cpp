/*
 * Builds the shared constants at compile time. The header must be included first: its extern
 * declarations give these constexpr objects external linkage, which they would otherwise lack.
 */
#include "math/MathConstants.h"

// Only the diagonal is written; the other elements rest on M's default constructor, and constant
// evaluation rejects any left uninitialised.
template <class M>
static constexpr M identity() {
    M m;
    for (int i = 0; i < M::StoredRows; i++)
        m.mat[M::index(i, i)] = 1;
    return m;
}

static constexpr quat quatIdentity() {
    quat q;
    q.w = 1.0f;
    return q;
}

constexpr vec3 vec3_zero(0.0f), vec3_one(1.0f), vec3_epsilon(MATH_EPSILON),
    vec3_infinity(MATH_INFINITY);
constexpr vec4 vec4_zero(0.0f), vec4_one(1.0f), vec4_epsilon(MATH_EPSILON),
    vec4_infinity(MATH_INFINITY);
constexpr dvec3 dvec3_zero(0.0), dvec3_one(1.0), dvec3_epsilon(MATH_EPSILON),
    dvec3_infinity(MATH_INFINITY);
constexpr dvec4 dvec4_zero(0.0), dvec4_one(1.0), dvec4_epsilon(MATH_EPSILON),
    dvec4_infinity(MATH_INFINITY);
constexpr ivec3 ivec3_zero(0), ivec3_one(1);
constexpr ivec4 ivec4_zero(0), ivec4_one(1);
constexpr mat4 mat4_zero(0.0f), mat4_one(1.0f), mat4_identity = identity<mat4>();
constexpr dmat4 dmat4_zero(0.0), dmat4_one(1.0), dmat4_identity = identity<dmat4>();
constexpr mat3 mat3_identity = identity<mat3>();
constexpr quat quat_identity = quatIdentity();
