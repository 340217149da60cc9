/* The random boxes of the box volume's tests: a size and a placement in the world.
 */

#pragma once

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
