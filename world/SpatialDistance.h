/* SpatialDistance: the distances by which the spatial index judges reach and visibility.
 *
 * Lengths come from the processor's reciprocal square root estimate followed by its reciprocal
 * estimate, with no refinement: about twelve bits, so a decision within about one part in a
 * thousand of its threshold may go either way. A zero length comes out as 0.
 */

#pragma once

#include "math/BoundBox.h"

#include <xmmintrin.h>

namespace SpatialDistance {

inline float length(const vec3 &v) {
    __m128 l2 = _mm_set_ss(v.x * v.x + v.y * v.y + v.z * v.z);
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_rsqrt_ss(l2)));
}

// From the point to the sphere's surface, negative inside.
inline float surface(const BoundSphere &bs, const vec3 &point) {
    return length(bs.getCenter() - point) - bs.getRadius();
}

} // namespace SpatialDistance
