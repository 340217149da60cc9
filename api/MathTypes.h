/* MathTypes: the conversions between the exported math types and the engine's.
 *
 * The engine pads vec3 and dvec3 to a fourth lane and aligns its matrices; the exported types
 * are plain. A conversion copies the components (the pad lane 0) and nothing else.
 */

#pragma once

#include "math/Quat.h"

#include "Velorin/Math.h"

#include <cstring>

inline vec3 engineOf(const Velorin::vec3 &v) {
    return vec3(v.x, v.y, v.z);
}

inline vec4 engineOf(const Velorin::vec4 &v) {
    return vec4(v.x, v.y, v.z, v.w);
}

inline dvec3 engineOf(const Velorin::dvec3 &v) {
    return dvec3(v.x, v.y, v.z);
}

inline quat engineOf(const Velorin::quat &q) {
    quat ret;
    ret.x = q.x;
    ret.y = q.y;
    ret.z = q.z;
    ret.w = q.w;
    return ret;
}

inline mat4 engineOf(const Velorin::mat4 &m) {
    mat4 ret;
    memcpy(ret.mat, m.mat, sizeof(m.mat));
    return ret;
}

inline dmat4 engineOf(const Velorin::dmat4 &m) {
    dmat4 ret;
    memcpy(ret.mat, m.mat, sizeof(m.mat));
    return ret;
}

inline Velorin::vec3 exportedOf(const vec3 &v) {
    return Velorin::vec3(v.x, v.y, v.z);
}

inline Velorin::vec4 exportedOf(const vec4 &v) {
    return Velorin::vec4(v.x, v.y, v.z, v.w);
}

inline Velorin::dvec3 exportedOf(const dvec3 &v) {
    return Velorin::dvec3(v.x, v.y, v.z);
}

inline Velorin::quat exportedOf(const quat &q) {
    Velorin::quat ret;
    ret.x = q.x;
    ret.y = q.y;
    ret.z = q.z;
    ret.w = q.w;
    return ret;
}

inline Velorin::mat4 exportedOf(const mat4 &m) {
    return Velorin::mat4(m.mat);
}

inline Velorin::dmat4 exportedOf(const dmat4 &m) {
    return Velorin::dmat4(m.mat);
}
