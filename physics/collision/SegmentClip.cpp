/*
 * Narrows a segment to the part over one face by moving its ends, never by dropping the segment:
 * even one that misses the face leaves here with two usable points. Clipping works on one side
 * plane at a time, so the ends it leaves outside are settled afterwards by searching the whole
 * outline, edge by edge.
 */
#include "physics/collision/SegmentClip.h"

#include <cmath>

namespace {

// The point of the outline nearest to p.
vec3 nearest_outline_point(const vec3 &p, const vec3 *outline, int num) {
    vec3 ret = outline[0];
    float best = 1e9f;
    for (int k = 0; k < num; k++) {
        vec3 c = closest_on_segment(p, outline[k], outline[(k + 1) % num]);
        float s = length2(p - c);
        if (s < best) {
            best = s;
            ret = c;
        }
    }
    return ret;
}

// The outline's point in the closest pair between the segment and an edge.
vec3 nearest_outline_point(const vec3 &a0, const vec3 &a1, const vec3 *outline, int num) {
    vec3 ret = outline[0];
    // Squared distances are compared, so outline[0] stands as the answer when no edge comes closer
    // than 1e9 squared.
    float best = 1e9f;
    for (int k = 0; k < num; k++) {
        vec3 on_segment, on_edge;
        getClosestPointsOnSegments(a0, a1, outline[k], outline[(k + 1) % num], on_segment, on_edge);
        float s = length2(on_segment - on_edge);
        if (s < best) {
            best = s;
            ret = on_edge;
        }
    }
    return ret;
}

} // namespace

vec3 closest_on_segment(const vec3 &point, const vec3 &p0, const vec3 &p1) {
    vec3 ret;
    getClosestPointOnSegment(point, p0, p1, ret);
    return ret;
}

int points_apart(const vec3 &a, const vec3 &b) {
    return std::fabs(a.x - b.x) >= 1e-6f || std::fabs(a.y - b.y) >= 1e-6f ||
           std::fabs(a.z - b.z) >= 1e-6f;
}

void clip_segment_side(float u0, float u1, vec3 &q0, vec3 &q1) {
    if ((u0 > 0.0f) == (u1 > 0.0f))
        return;
    // Exactly one distance is positive, so the divisor is not zero. With u0 = 3 and u1 = -1 the
    // crossing lies 3 / 4 of the way to q1 and replaces q0.
    vec3 crossing = q0 + (q1 - q0) * (u0 / (u0 - u1));
    (u0 > 0.0f ? q0 : q1) = crossing;
}

void settle_clipped_ends(int in0, int in1, const vec3 &a0, const vec3 &a1, const vec3 *outline,
                         int num, vec3 &q0, vec3 &q1) {
    if (in0 && in1)
        return;
    if (in0)
        q1 = nearest_outline_point(a1, outline, num);
    else if (in1)
        q0 = nearest_outline_point(a0, outline, num);
    else
        q0 = q1 = nearest_outline_point(a0, a1, outline, num);
}
