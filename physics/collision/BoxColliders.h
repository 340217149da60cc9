/* BoxColliders: the collide functions of the box against a sphere, a capsule, another box and
 * the triangles of an object surface, and the ball test they rest on.
 *
 * The ball test finds the box's point nearest to the ball's centre: one contact there, pointing
 * from the ball towards the box, when it lies within the radius. A centre inside the box, or
 * outside by less than 0.001 (too close to take a direction from), leaves along the axis of the
 * smallest gap to a face, through the face on the far side of the centre's coordinate (the face
 * it lies beyond, for a centre just outside), as deep as that gap plus the radius. A continuous
 * ball is sampled along its motion over the step (BallSweep.h); the box's own motion is not.
 * A capsule is tested as balls at the points of its segment that rest on the box face its
 * centre lies nearest to; where the segment passes nearer to the box beyond that face's edges,
 * the first ball sits at its point nearest to the box instead.
 *
 * Two boxes are tested on the fifteen separating axes (the three axes of each box, then the
 * nine crossings of an axis of the first with one of the second): any gap ends the test; the
 * axis of least overlap gives an edge contact when it is a crossing, and the face stage always
 * runs with the face axis of least overlap: corners of one box's face inside the other, and the
 * crossings of the second box's face edges with the side faces of the first, at most 25 contacts.
 * A box against a triangle is tested on the box's axes, the crossings of its axes with the
 * triangle's edges and the triangle's normal; its contacts are the triangle's corners inside the
 * box, the box's corners under the triangle or the pair of closest points of two edges.
 *
 * Ids name the features: 0 for a sphere; 16 f, 16 f + 1 and 16 f + 2 for a capsule on face f;
 * for two boxes the corner k of the second box (k), of the first (8 + k), an edge crossing
 * (128 + 8 e + s, edge e of the second box's face across the first box's face s) and an edge
 * pair (-1 to -9); for triangle t, with b = axis code + 256 t, a triangle corner k + 16 b, a box
 * face corner 3 + j + 16 b, a box corner k + 16 b and an edge pair b, in unsigned 32-bit
 * arithmetic (an id only keys the warm start of a contact).
 *
 * Rules of use: as SphereColliders.h's; BOX_FACES (ShapeBox.h) fixes the orders.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "physics/collision/ShapeContact.h"

class Shape;
class ShapeBox;

// The collide functions of the pair table (box-sphere, box-capsule, box-box) and of the triangle
// table (box).
void collide_box_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps);
void collide_box_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps);
void collide_box_box(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps);
void collide_box_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                           const vec4 &plane, int triangle, int first,
                           Vector<ShapeContact> &contacts, float ifps);

// A ball (centre, radius) against the box: at most one contact with the id, at time 0.
void collide_box_ball(const ShapeBox *box, const vec3 &centre, float radius, int id,
                      Vector<ShapeContact> &contacts);
// The same ball moving at the velocity, sampled over ifps seconds.
void collide_box_ball_swept(const ShapeBox *box, const vec3 &centre, const vec3 &velocity,
                            float radius, int id, Vector<ShapeContact> &contacts, float ifps);

// The part of the segment p0..p1 that lies over a box face, as c0..c1 on the face: the face's
// four corners and the planes of its four neighbours (BOX_FACES order) and its own plane.
void clip_segment_box_face(const vec3 &p0, const vec3 &p1, const vec3 corners[4],
                           const vec4 neighbours[4], const vec4 &plane, vec3 &c0, vec3 &c1);
