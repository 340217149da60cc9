#include "render/core/Visualizer.h"

#include "math/MathConstants.h"

Visualizer::Visualizer()
    : projection(mat4_identity), modelview(mat4_identity), position(vec3_zero) {}

void Visualizer::setModelview(const mat4 &m) {
    modelview = m;
    mat4 imodelview;
    position = inverse(imodelview, m).getColumn3(3);
}

void Visualizer::clear() {
    boxes.clear();
    shapes.clear();
    solid_boxes.clear();
    handlers.clear();
    lines.clear();
    quads.clear();
}

void Visualizer::renderBox(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled)
        boxes.append({size, transform, color});
}

void Visualizer::add_shape(const Shape &shape) {
    if (enabled)
        shapes.append(shape);
}

void Visualizer::renderSphere(float radius, const mat4 &transform, const vec4 &color) {
    add_shape({Shape::SPHERE, vec3(radius), vec3_zero, transform, mat4_identity, color, nullptr});
}

void Visualizer::renderEllipse(const vec3 &radius, const mat4 &transform, const vec4 &color) {
    add_shape({Shape::ELLIPSE, radius, vec3_zero, transform, mat4_identity, color, nullptr});
}

void Visualizer::renderFrustum(const mat4 &projection, const mat4 &transform, const vec4 &color) {
    add_shape({Shape::FRUSTUM, vec3_zero, vec3_zero, transform, projection, color, nullptr});
}

void Visualizer::renderDirection(const vec3 &point, const vec3 &direction, const vec4 &color) {
    add_shape({Shape::DIRECTION, direction, point, mat4_identity, mat4_identity, color, nullptr});
}

void Visualizer::renderSphereHandler(const Node *node, const mat4 &transform, float size,
                                     const vec4 &color) {
    add_shape(
        {Shape::SPHERE_HANDLER, vec3(size), vec3_zero, transform, mat4_identity, color, node});
}

void Visualizer::renderLightProbHandler(const Node *node, const mat4 &transform, float size,
                                        const vec4 &color) {
    add_shape(
        {Shape::LIGHT_PROB_HANDLER, vec3(size), vec3_zero, transform, mat4_identity, color, node});
}

void Visualizer::renderSolidBox(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled)
        solid_boxes.append({size, transform, color});
}

void Visualizer::renderBoxHandler(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled)
        handlers.append({size, transform, color});
}

void Visualizer::renderLine3D(const vec3 &p0, const vec3 &p1, const vec4 &color) {
    if (enabled)
        lines.append({p0, p1, color});
}

void Visualizer::renderQuad3D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3,
                              const vec4 &color) {
    if (enabled)
        quads.append({{p0, p1, p2, p3}, color});
}
