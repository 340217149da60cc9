/* The random boxes of the box volume's tests: a size, a placement in the world and a view from
 * inside.
 */

#pragma once

#include "math/Projection.h"
#include "math/Random.h"
#include "math/Transform.h"

inline mat4 volume_box_world(Random &random) {
    vec3 axis(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f),
              random.getFloat(0.1f, 1.0f));
    return translate(random.getFloat(-3.0f, 3.0f), random.getFloat(-3.0f, 3.0f),
                     random.getFloat(-3.0f, 3.0f)) *
           rotate(axis, random.getFloat(0.0f, 360.0f));
}

inline vec3 volume_box_size(Random &random) {
    return vec3(random.getFloat(0.3f, 3.0f), random.getFloat(0.3f, 3.0f),
                random.getFloat(0.3f, 3.0f));
}

// A view from a random point well inside the box (at most 0.45 of the size from its centre
// along each axis), looking a random way.
inline mat4 volume_box_inside_view(Random &random, const vec3 &size, const mat4 &world) {
    vec3 local(random.getFloat(-0.45f, 0.45f) * size.x, random.getFloat(-0.45f, 0.45f) * size.y,
               random.getFloat(-0.45f, 0.45f) * size.z);
    vec3 eye = world * local;
    vec3 target = eye + vec3(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f),
                             random.getFloat(-1.0f, 1.0f));
    return lookAt(eye, target, vec3(0.3f, 0.2f, 1.0f));
}
