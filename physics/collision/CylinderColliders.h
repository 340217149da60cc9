/* CylinderColliders: the collide functions of the cylinder against a sphere and a capsule, the
 * ball test they rest on, and the circle and disc helpers of the capsule test.
 *
 * The ball test takes the feature of the cylinder that the ball's centre lies beyond: a cap
 * (code 0 or 1) when the centre lies over the cap's disc, the side (code 2) when it lies level
 * with the side, else the rim of the nearer cap. One contact, pointing from the ball towards the
 * cylinder, at the ball's deepest point (at the centre for a centre inside the cylinder, which
 * leaves through the cap or side it is nearest to, a cap winning a tie). A continuous ball is
 * sampled along its motion over the step (BallSweep.h).
 *
 * A capsule whose centre lies beside the side is tested as balls at three points of its
 * segment: the one nearest to the cylinder's axis (id 35) and those nearest to the rims of
 * end 0 (36) and end 1 (37). One whose centre lies beyond a cap rests on the part of its segment
 * over the cap's disc, as on a box face (ids 16 k, 16 k + 1, 16 k + 2 for cap k). Where the
 * segment passes nearer to the cylinder than that first point (beyond the rim, or along a cap
 * beside the side), the first ball sits at its point nearest to the cylinder instead. Only the
 * first point of a continuous capsule is swept. A sphere's contact has id 0.
 *
 * Rules of use: as SphereColliders.h's.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "physics/collision/ShapeContact.h"

class Shape;
class ShapeCylinder;

// The collide functions of the pair table: cylinder-sphere, cylinder-capsule.
void collide_cylinder_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                             float ifps);
void collide_cylinder_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                              float ifps);

// A ball (centre, radius) against the cylinder: at most one contact with the id, at time 0.
void collide_cylinder_ball(const ShapeCylinder *cylinder, const vec3 &centre, float radius, int id,
                           Vector<ShapeContact> &contacts);
// The same ball moving at the velocity, sampled over ifps seconds.
void collide_cylinder_ball_swept(const ShapeCylinder *cylinder, const vec3 &centre,
                                 const vec3 &velocity, float radius, int id,
                                 Vector<ShapeContact> &contacts, float ifps);

// 1 when the point, seen along the disc's unit normal, lies on the disc (within 1e-6 in the
// squared radius).
int inside_disc(const vec3 &point, const vec3 &centre, const vec3 &normal, float radius);
// The point of the circle nearest to the point; for a point on the circle's axis, where every
// point of the circle is as near, a fixed one of them.
vec3 closest_point_circle(const vec3 &point, const vec3 &centre, const vec3 &normal, float radius);
// The points of the segment p..q and of the circle nearest to each other: among the stationary
// points of their distance and the segment's two ends, the nearest pair (the first of equal
// ones).
void closest_points_segment_circle(const vec3 &p, const vec3 &q, const vec3 &centre,
                                   const vec3 &normal, float radius, vec3 &on_segment,
                                   vec3 &on_circle);
// The real roots of c0 + c1 t + ... + c4 t^4, written to roots (room for 5); their count.
int solve_quartic(const float coefficients[5], float roots[5]);
// The part of the segment p..q, projected onto a cap's plane, that lies over its disc (of the
// centre and radius), as c0..c1; a segment wholly beside the disc gives twice the rim point
// nearest to it.
void clip_segment_cylinder_cap(const vec3 &p, const vec3 &q, const vec3 &centre, const vec4 &plane,
                               float radius, vec3 &c0, vec3 &c1);
