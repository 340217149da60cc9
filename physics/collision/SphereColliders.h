/* SphereColliders: the collide functions of the sphere and the capsule, against each other and
 * against a surface triangle, and the primitives they reduce to.
 *
 * Everything comes down to two spheres, or a sphere and a triangle, tested at the current
 * positions (discrete) or along the motion of one step (swept, when a shape's continuous flag is
 * set). A capsule is handled as spheres of its radius placed at points of its segment (end 0 to
 * end 1): the point nearest to a sphere; both ends against the other capsule when two capsules
 * lie nearly parallel, else the pair of mutually closest points; and against a triangle the point
 * nearest to the part of the segment that lies over the triangle, plus the points nearest to the
 * two ends of that part, tested at the current position only.
 *
 * Contacts point from the second argument towards the first. A swept contact has depth 0 and the
 * time of impact in seconds from the start of the step (0 <= time < ifps). Triangles are one-sided:
 * a sphere whose centre lies behind a triangle's plane gets nothing from it, however deep, and
 * an edge makes a contact only when its flag is set. Triangle contacts are appended with
 * add_contact_unique from index first, so a face, edge or corner that neighbouring triangles
 * report alike is kept once.
 *
 * Ids: 0 for a sphere pair and a capsule against a sphere; 0 to 3 for the four pairs of nearly
 * parallel capsules (end 0 of the first, end 1 of the first, end 0 of the second, end 1 of the
 * second) and -1 for crossed ones; triangle t * 16 + 15 for a sphere against triangle t, and
 * t * 256 + 15, + 31 and + 47 for the three points of a capsule. The products wrap as unsigned
 * 32-bit values: an id only keys the warm start of a contact, so its bit pattern is all that
 * counts, and the triangle numbers of a large terrain times 256 pass 2^31.
 *
 * Rules of use:
 * - The functions only read the shapes they are given and only append to the list; the tables
 *   of ShapeCollider.h hold the five collide functions from the library's start.
 * - Vertices, plane and shapes must be in one space; the plane is the unit normal of the front
 *   side and its offset.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "physics/collision/ShapeContact.h"

class Shape;

// The collide functions of the pair table (sphere-sphere, capsule-sphere, capsule-capsule) and
// of the triangle table (sphere, capsule).
void collide_sphere_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                           float ifps);
void collide_capsule_sphere(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                            float ifps);
void collide_capsule_capsule(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                             float ifps);
void collide_sphere_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                              const vec4 &plane, int triangle, int first,
                              Vector<ShapeContact> &contacts, float ifps);
void collide_capsule_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                               const vec4 &plane, int triangle, int first,
                               Vector<ShapeContact> &contacts, float ifps);

// Two spheres (centre, radius) at their current places. Coincident centres give the normal
// (0, 0, 1) and the first radius as depth; spheres that only touch give nothing.
void sphere_contact(const vec3 &p0, float r0, const vec3 &p1, float r1, int id,
                    Vector<ShapeContact> &contacts);
// Two spheres moving at u0 and u1 over ifps seconds: overlapping ones as above (coincident
// centres take the smaller radius as depth), else the first touch within the step, at depth 0.
void sphere_contact_swept(const vec3 &p0, const vec3 &u0, float r0, const vec3 &p1, const vec3 &u1,
                          float r1, int id, Vector<ShapeContact> &contacts, float ifps);
// A sphere against triangle number triangle: the face when the centre lies over it, else the
// nearest active edge within the radius.
void sphere_triangle_contact(const vec3 &p, float r, const vec3 vertices[3],
                             const unsigned char edges[3], const vec4 &plane, int triangle,
                             int first, Vector<ShapeContact> &contacts);
// The same for a sphere moving at v: touching now, the discrete test; else where it reaches the
// plane within the step over the face, or the first touch of the nearest active edge its path
// passes within the radius.
void sphere_triangle_contact_swept(const vec3 &p, const vec3 &v, float r, const vec3 vertices[3],
                                   const unsigned char edges[3], const vec4 &plane, int triangle,
                                   int first, Vector<ShapeContact> &contacts, float ifps);
// The part of the segment a0 -> a1, projected onto the triangle's plane, that lies over the
// triangle (q0 from the a0 side). An end left outside is replaced by the point of the edges
// nearest to its own end; a segment wholly outside gives twice the edge point of the pair of
// closest points between the segment and an edge.
void clip_segment_triangle(const vec3 &a0, const vec3 &a1, const vec3 vertices[3],
                           const vec4 &plane, vec3 &q0, vec3 &q1);
