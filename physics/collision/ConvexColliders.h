/* ConvexColliders: the collide functions of the convex hull against a sphere, a capsule, a box,
 * another hull and the triangles of an object surface, and the ball test they rest on.
 *
 * The ball test looks at the hull's face planes: a centre over a face it lies in front of meets
 * that face (the farthest such face); one beyond edges or vertices only meets the nearest point
 * of the outlines of the faces it lies in front of; one inside leaves through the face of least
 * penetration (the first on a tie). A centre outside by less than 0.001 gives no direction of its
 * own and leaves through the face it lies farthest in front of, as from a face. A continuous ball
 * is sampled along its motion over the step (BallSweep.h). A capsule rests on the face its centre
 * lies farthest in front of: balls at the points of its segment over that face (SegmentClip.h),
 * the first one at its point nearest to the hull where the segment passes nearer beyond the
 * face's edges.
 *
 * A hull against a box or another hull (the first shape A, the other B) is tested on the face
 * planes of both (any gap ends the test; the least separated face of each becomes its reference
 * face) and on the pairs of edges of the two reference faces (edges that separate end the test;
 * an edge pair whose closest points lie nearer than the face overlap gives one edge contact).
 * The face stage always follows: points of B inside A's reference face, vertices of A inside B,
 * and the crossings of the edges of B's reference face with the other faces of A. A hull against
 * a triangle is tested on the hull's faces, its reference face's edges crossed with the
 * triangle's, and the triangle's plane; a hull entirely behind a triangle gets nothing from it.
 *
 * Ids: (face mod 256) + 256 i for a ball of id i, 0 for a sphere; 16 f, 16 f + 1 and 16 f + 2 for
 * a capsule on face f; for a box or hull B, its vertex (box corner) v inside A gives v, a vertex
 * v of A inside B gives (B's vertex count) + v, edge j of B's face crossing face f of A gives
 * 128 + j F + f and an edge pair -(e + 16 j + fA + fB F) - 1 (F the face count of A); for
 * triangle t, with b = (code mod 256) + 256 t, a triangle corner k + 16 b, a face vertex
 * ((3 + j) mod 16) + 16 b, a hull vertex (j mod 16) + 16 b and an edge pair b. Ids are computed
 * in unsigned 32-bit arithmetic: an id only keys the warm start of a contact.
 *
 * Rules of use: as SphereColliders.h's; a hull without faces or vertices never collides.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "physics/collision/ShapeContact.h"

class Shape;
class ShapeConvex;

// The collide functions of the pair table (hull-sphere, hull-capsule, hull-box, hull-hull) and
// of the triangle table (hull).
void collide_convex_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                           float ifps);
void collide_convex_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                            float ifps);
void collide_convex_box(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps);
void collide_convex_convex(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                           float ifps);
void collide_convex_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                              const vec4 &plane, int triangle, int first,
                              Vector<ShapeContact> &contacts, float ifps);

// A ball (centre, radius) against the hull: at most one contact, id as above, at time 0.
void collide_convex_ball(const ShapeConvex *hull, const vec3 &centre, float radius, int id,
                         Vector<ShapeContact> &contacts);
// The same ball moving at the velocity, sampled over ifps seconds.
void collide_convex_ball_swept(const ShapeConvex *hull, const vec3 &centre, const vec3 &velocity,
                               float radius, int id, Vector<ShapeContact> &contacts, float ifps);

// The part of the segment p0..p1 that lies over a hull face, as c0..c1 on the face: the hull's
// vertices, the face's loop of num vertex indices and its plane.
void clip_segment_convex_face(const vec3 &p0, const vec3 &p1, const vec3 *vertices,
                              const unsigned short *loop, int num, const vec4 &plane, vec3 &c0,
                              vec3 &c1);
