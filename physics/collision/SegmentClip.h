/* SegmentClip: the part of a capsule's segment that lies over a flat face (a triangle, a box
 * face, a hull face), and the points of the capsule that rest on it.
 *
 * A collider clips the segment's two ends, projected onto the face's plane, against the side
 * planes of the face's edges (clip_segment_side, once per edge), then settles ends that stayed
 * outside onto the face's outline (settle_clipped_ends). The capsule is then tested as balls at
 * the points of its segment that rest on the clipped part (rest_segment_on_part): the point
 * nearest to the part, and the points nearest to each end of it where they lie apart from the
 * first, so that a capsule lying on a face rests on up to three points. The part over one face
 * leaves out the segment's stretch beyond the face's edges, which may pass nearer to the shape;
 * the first point then becomes the segment's point nearest to the shape (resting_point).
 *
 * Rules of use: a side plane's positive side is outside the face; outlines are closed, edge k
 * running from vertex k to vertex (k + 1) mod num, and hold at least one vertex.
 */

#pragma once

#include "math/Intersection.h"

// The point of the segment p0..p1 nearest to the point.
vec3 closest_on_segment(const vec3 &point, const vec3 &p0, const vec3 &p1);

// Two points count as one when every coordinate differs by less than 1e-6.
int points_apart(const vec3 &a, const vec3 &b);

// With u0 and u1 the signed distances of q0 and q1 from a side plane: when the ends lie on
// different sides, the outer one (positive) moves to the crossing.
void clip_segment_side(float u0, float u1, vec3 &q0, vec3 &q1);

// Ends of the clipped q0..q1 (in0, in1: whether each lies over the face) that stayed outside:
// with one end inside, the other becomes the outline's point nearest to its own segment end
// (a0 or a1); with none, both become the outline's point in the closest pair between the
// segment a0..a1 and an edge. The first of equally near points wins.
void settle_clipped_ends(int in0, int in1, const vec3 &a0, const vec3 &a1, const vec3 *outline,
                         int num, vec3 &q0, vec3 &q1);

// Calls ball(point, k) for the points of the segment a0..a1 that rest on the part q0..q1:
// k = 0 the main point, k = 1 and 2 the points nearest to q0 and q1 where they lie apart from it.
template <class Ball>
void rest_segment_at(const vec3 &main, const vec3 &a0, const vec3 &a1, const vec3 &q0,
                     const vec3 &q1, Ball &&ball) {
    ball(main, 0);
    vec3 near0 = closest_on_segment(q0, a0, a1);
    if (points_apart(near0, main))
        ball(near0, 1);
    vec3 near1 = closest_on_segment(q1, a0, a1);
    if (points_apart(near1, main))
        ball(near1, 2);
}

// The point of the segment a0..a1 nearest to the part q0..q1.
inline vec3 nearest_to_part(const vec3 &a0, const vec3 &a1, const vec3 &q0, const vec3 &q1) {
    vec3 on_segment, on_part;
    getClosestPointsOnSegments(a0, a1, q0, q1, on_segment, on_part);
    return on_segment;
}

// The point of the segment p0..p1 nearest to a convex shape, given the squared distance of a
// point from the shape (0 inside). That distance is convex along the segment, so a golden-section
// search narrows down on it; the ends are weighed as well.
template <class Outside2>
vec3 nearest_on_segment_to(const vec3 &p0, const vec3 &p1, Outside2 &&outside2) {
    const float ratio = 0.618034f;
    vec3 d = p1 - p0;
    float lo = 0.0f, hi = 1.0f;
    float m0 = hi - ratio, m1 = lo + ratio;
    float f0 = outside2(p0 + d * m0), f1 = outside2(p0 + d * m1);
    // Each step keeps one inner point and its value: 32 steps narrow [0, 1] below 1e-6.
    for (int i = 0; i < 32; i++) {
        if (f0 <= f1) {
            hi = m1;
            m1 = m0;
            f1 = f0;
            m0 = hi - ratio * (hi - lo);
            f0 = outside2(p0 + d * m0);
        } else {
            lo = m0;
            m0 = m1;
            f0 = f1;
            m1 = lo + ratio * (hi - lo);
            f1 = outside2(p0 + d * m1);
        }
    }
    vec3 best = p0 + d * (0.5f * (lo + hi));
    for (const vec3 &end : {p0, p1}) {
        if (outside2(end) < outside2(best))
            best = end;
    }
    return best;
}

// The main point for rest_segment_at: the segment's point nearest to the part q0..q1, unless
// that lies outside the shape and the segment's point nearest to the shape lies nearer.
template <class Outside2>
vec3 resting_point(const vec3 &a0, const vec3 &a1, const vec3 &q0, const vec3 &q1,
                   Outside2 &&outside2) {
    vec3 main = nearest_to_part(a0, a1, q0, q1);
    float main_outside2 = outside2(main);
    if (main_outside2 > 0.0f) {
        vec3 nearest = nearest_on_segment_to(a0, a1, outside2);
        if (outside2(nearest) < main_outside2 - 1e-6f)
            return nearest;
    }
    return main;
}

// The same with the segment's point nearest to the part as the main point.
template <class Ball>
void rest_segment_on_part(const vec3 &a0, const vec3 &a1, const vec3 &q0, const vec3 &q1,
                          Ball &&ball) {
    rest_segment_at(nearest_to_part(a0, a1, q0, q1), a0, a1, q0, q1, ball);
}
