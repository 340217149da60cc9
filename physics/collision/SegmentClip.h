/* SegmentClip: the part of a capsule's segment that lies over a flat face (a triangle, a box
 * face, a hull face), and the points of the capsule that rest on it.
 *
 * A collider clips the segment's two ends, projected onto the face's plane, against the side
 * planes of the face's edges (clip_segment_side, once per edge), then settles ends that stayed
 * outside onto the face's outline (settle_clipped_ends). The capsule is then tested as balls at
 * the points of its segment that rest on the clipped part (rest_segment_on_part): the point
 * nearest to the part, and the points nearest to each end of it where they lie apart from the
 * first, so that a capsule lying on a face rests on up to three points.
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

// The same with the segment's point nearest to the part as the main point.
template <class Ball>
void rest_segment_on_part(const vec3 &a0, const vec3 &a1, const vec3 &q0, const vec3 &q1,
                          Ball &&ball) {
    vec3 main, on_part;
    getClosestPointsOnSegments(a0, a1, q0, q1, main, on_part);
    rest_segment_at(main, a0, a1, q0, q1, ball);
}
