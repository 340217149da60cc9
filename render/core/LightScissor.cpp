#include "render/core/LightScissor.h"

#include "math/Projection.h"

void LightScissor::reset() {
    x0 = 0.0f;
    x1 = 1.0f;
    y0 = 0.0f;
    y1 = 1.0f;
    z0 = 0.0f;
    z1 = 1.0f;
}

void LightScissor::setRect(float x0, float x1, float y0, float y1) {
    this->x0 = x0;
    this->x1 = x1;
    this->y0 = y0;
    this->y1 = y1;
}

void LightScissor::set(const mat4 &projection, const mat4 &modelview) {
    reset();
    this->projection = projection;
    this->modelview = modelview;
    mul(product, projection, modelview);
    decomposeProjection(projection, znear, zfar);
}

int LightScissor::clip(const vec3 &, const vec3 &) {
    return 1;
}

int LightScissor::polygon(const vec3 *, int, const mat4 &) {
    return 1;
}

int LightScissor::sphere(float, const mat4 &) {
    return 1;
}

int LightScissor::ellipsoid(const vec3 &, const mat4 &) {
    return 1;
}

int LightScissor::frustum(const mat4 &) {
    return 1;
}
