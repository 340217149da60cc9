#include "render/core/Visualizer.h"

#include "math/MathConstants.h"

Visualizer::Visualizer() : projection(mat4_identity), modelview(mat4_identity) {}

// Nothing is queued yet: the queues come with the visualizer's drawing.
void Visualizer::clear() {}
