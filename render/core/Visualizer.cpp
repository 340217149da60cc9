#include "render/core/Visualizer.h"

#include "math/MathConstants.h"

Visualizer::Visualizer() : projection(mat4_identity), modelview(mat4_identity) {}

void Visualizer::clear() {
    boxes.clear();
    solid_boxes.clear();
    handlers.clear();
    lines.clear();
    quads.clear();
}

void Visualizer::renderBox(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled)
        boxes.append({size, transform, color});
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
