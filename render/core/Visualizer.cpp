#include "render/core/Visualizer.h"

#include "math/MathConstants.h"

Visualizer::Visualizer() : projection(mat4_identity), modelview(mat4_identity) {}

void Visualizer::clear() {
    boxes.clear();
}

void Visualizer::renderBox(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled)
        boxes.append({size, transform, color});
}
