// Random inputs and conversions to glm shared by the math tests.
#pragma once

#include "math/MathConstants.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <random>

// The tolerance of single-precision results against their references.
inline constexpr float tolerance = 1e-4f;

// Two unit quaternions describe the same rotation when they agree up to sign.
inline bool sameRotation(const quat &a, const quat &b, float epsilon = 1e-4f) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return std::fabs(d - 1.0f) < epsilon;
}

struct MathRandom {
    std::mt19937 engine{20240601};
    float operator()(float lo = -1.0f, float hi = 1.0f) {
        return std::uniform_real_distribution<float>(lo, hi)(engine);
    }
    vec3 vector(float range = 1.0f) {
        return vec3((*this)(-range, range), (*this)(-range, range), (*this)(-range, range));
    }
    mat4 matrix() {
        mat4 m;
        for (float &e : m.mat)
            e = (*this)(-2.0f, 2.0f);
        return m;
    }
    // A rotation, a per-axis scale that may be negative, and a translation.
    mat4 affine() {
        mat4 r, s;
        r.setRotate(vector(), (*this)(-180.0f, 180.0f));
        s.setScale(vec3((*this)(0.5f, 2.0f), (*this)(-2.0f, -0.5f), (*this)(0.5f, 2.0f)));
        mat4 ret;
        mul(ret, r, s);
        ret.setColumn3(3, vector(10.0f));
        return ret;
    }
    quat rotation() { return quat(vector(), (*this)(-180.0f, 180.0f)); }
};

inline glm::mat4 toGlm(const mat4 &m) {
    return glm::make_mat4(m.mat);
}
inline glm::mat3 toGlm(const mat3 &m) {
    glm::mat3 g;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            g[c][r] = m.mat[mat3::index(r, c)];
    return g;
}
inline glm::quat toGlm(const quat &q) {
    return glm::quat(q.w, q.x, q.y, q.z);
}

inline mat4 fromGlm(const glm::mat4 &g) {
    return mat4(glm::value_ptr(g));
}
inline mat3 fromGlm(const glm::mat3 &g) {
    mat3 m;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            m.mat[mat3::index(r, c)] = g[c][r];
    return m;
}
inline quat fromGlm(const glm::quat &g) {
    quat q;
    q.x = g.x;
    q.y = g.y;
    q.z = g.z;
    q.w = g.w;
    return q;
}

// Component-wise closeness within an absolute tolerance.
template <MathVector V>
inline bool near(const V &a, const V &b, double epsilon) {
    for (int i = 0; i < V::Size; i++) {
        if (!(std::fabs(double(a[i]) - double(b[i])) < epsilon))
            return false;
    }
    return true;
}
