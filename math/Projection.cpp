#include "math/Projection.h"

#include "math/Transform.h"

#include <cmath>

mat4 ortho(float left, float right, float bottom, float top, float znear, float zfar) {
    mat4 ret;
    ret.m00 = 2.0f / (right - left);
    ret.m03 = -(right + left) / (right - left);
    ret.m11 = 2.0f / (top - bottom);
    ret.m13 = -(top + bottom) / (top - bottom);
    ret.m22 = -2.0f / (zfar - znear);
    ret.m23 = -(zfar + znear) / (zfar - znear);
    ret.m33 = 1.0f;
    return ret;
}

// The depth rows shared by every perspective projection: z from -w at znear to w at zfar, and
// w = -z.
static void setPerspectiveDepth(mat4 &m, float znear, float zfar) {
    m.m22 = -(zfar + znear) / (zfar - znear);
    m.m23 = -2.0f * zfar * znear / (zfar - znear);
    m.m32 = -1.0f;
    m.m33 = 0.0f;
}

mat4 frustum(float left, float right, float bottom, float top, float znear, float zfar) {
    mat4 ret;
    ret.m00 = 2.0f * znear / (right - left);
    ret.m02 = (right + left) / (right - left);
    ret.m11 = 2.0f * znear / (top - bottom);
    ret.m12 = (top + bottom) / (top - bottom);
    setPerspectiveDepth(ret, znear, zfar);
    return ret;
}

mat4 perspective(float fov, float aspect, float znear, float zfar) {
    // The common 90-degree view (cube-map faces) keeps exact unit scales.
    float h = std::fabs(fov - 90.0f) < MATH_EPSILON ? 1.0f : std::tan(fov * 0.5f * MATH_DEG2RAD);
    mat4 ret;
    ret.m00 = 1.0f / (aspect * h);
    ret.m11 = 1.0f / h;
    setPerspectiveDepth(ret, znear, zfar);
    return ret;
}

void decomposeProjection(const mat4 &projection, float &znear, float &zfar) {
    float m22 = projection.m22, m23 = projection.m23;
    if (std::fabs(projection.m32 + 1.0f) < MATH_EPSILON) {
        znear = m23 / (m22 - 1.0f);
        zfar = m23 / (m22 + 1.0f);
    } else {
        znear = (m23 + 1.0f) / m22;
        zfar = (m23 - 1.0f) / m22;
    }
}

mat4 symmetricProjection(const mat4 &projection) {
    const mat4 &p = projection;
    // The frustum's extents left, right, bottom and top at distance 1.
    float l = std::fabs((p.m02 - 1.0f) / p.m00), r = std::fabs((p.m02 + 1.0f) / p.m00);
    float b = std::fabs((p.m12 - 1.0f) / p.m11), t = std::fabs((p.m12 + 1.0f) / p.m11);
    mat4 ret;
    ret.m00 = 1.0f / std::fmax(l, r);
    ret.m11 = 1.0f / std::fmax(b, t);
    ret.m22 = p.m22;
    ret.m23 = p.m23;
    ret.m32 = -1.0f;
    return ret;
}

// The clip-space plane c, scaled to c.z = 1, replaces the depth row by c - (0, 0, 0, 1): clip z
// becomes c . clip - w, which is -w exactly on the plane. Scaling by |c.z| makes the result
// independent of the plane equation's own scale, and gives the projection back unchanged when
// the plane is its near plane. A plane facing the camera is turned around after the row is
// formed, so that it becomes the far plane and its front side stays visible.
mat4 obliqueProjection(const mat4 &projection, const vec4 &plane) {
    vec4 c;
    mul(c, plane, inverse(projection));
    float a = std::fabs(c.z);
    if (a != 0.0f) {
        for (int i = 0; i < 4; i++)
            c[i] /= a;
    }
    c.w -= 1.0f;
    if (c.z < 0.0f)
        c = -c;
    mat4 m;
    m.setIdentity();
    m.setRow(2, c);
    return m * projection;
}

ApiProjection apiProjection = glProjection;

const mat4 &glProjection(const mat4 &projection, int, int) {
    return projection;
}

static const mat4 &depthRemap() {
    static const mat4 remap = translate(0.0f, 0.0f, 0.5f) * scale(1.0f, 1.0f, 0.5f);
    return remap;
}

// The result is formed before it is stored, so a caller may pass the previous result back in.
static const mat4 &storeResult(const mat4 &adapter, const mat4 &projection) {
    static mat4 result;
    mat4 product;
    mul(product, adapter, projection);
    return result = product;
}

const mat4 &d3d11Projection(const mat4 &projection, int, int) {
    return storeResult(depthRemap(), projection);
}

const mat4 &d3d9Projection(const mat4 &projection, int width, int height) {
    mat4 halfPixel = translate(-1.0f / float(width), 1.0f / float(height), 0.0f);
    return storeResult(halfPixel * depthRemap(), projection);
}

void setGLProjection() {
    apiProjection = glProjection;
}

void setD3D9Projection() {
    apiProjection = d3d9Projection;
}

void setD3D11Projection() {
    apiProjection = d3d11Projection;
}
