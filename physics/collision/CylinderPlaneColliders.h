/* CylinderPlaneColliders: the collide functions of the cylinder against a box, a convex hull,
 * another cylinder and the triangles of an object surface.
 *
 * All four follow one scheme. The cylinder's candidate planes (its two caps, and side planes
 * tangent along a few directions that the other shape suggests) are tried against the other
 * shape: any gap ends the test, and the least separated plane becomes the reference plane, a cap
 * or the side. The other shape contributes a reference feature: the face of a box or hull that
 * separates the cylinder least, or the second cylinder's own reference plane. The cylinder's rim
 * is represented by eight samples, two pairs of opposite points on each end's circle, turned
 * towards the reference feature. Contacts then come in three families: points of the other shape
 * inside the cylinder (normal against the reference plane), rim samples inside the other shape
 * (normal along the reference feature), and the crossings of the other shape's edges with the
 * cylinder's caps and side (normal halfway between the two, the point moved half the depth back).
 *
 * Two cylinders that meet rim to rim between the samples would find nothing that way: when the
 * three families find nothing, each rim is walked in 32 points tested against the other cylinder.
 *
 * A cylinder against a triangle uses the triangle's plane as one more candidate (the cylinder's
 * centre must lie in front of it) and gives its contacts the triangle's normal; every edge of the
 * triangle takes part, whatever its flag, so inner edges of a mesh give no sideways push.
 *
 * Ids: a point of the other shape inside the cylinder has its number (box corner, hull vertex,
 * rim sample 0 to 7 of a second cylinder); rim sample k inside the other shape 8 + k (a hull:
 * its vertex count + k); edge e crossing cap k 128 + 8 e + k, crossing the side 130 + 8 e (the
 * midpoint of both crossings), 131 + 8 e and 132 + 8 e; the walked point j of the first
 * cylinder's end k inside the second 256 + 32 k + j, of the second's inside the first
 * 320 + 32 k + j. For triangle t, with b = code + 256 t (code 0 and 1 the caps, 2 the side, 3 the
 * triangle's plane), the features corner k, rim sample 4 + k and edge crossings as above from
 * 8 e, each mod 16, give (feature mod 16) + 16 b, in
 * unsigned 32-bit arithmetic.
 *
 * Rules of use: as SphereColliders.h's; ifps is not read, there is no swept form.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "physics/collision/ShapeContact.h"

class Shape;

// The collide functions of the pair table (cylinder-cylinder, cylinder-box, cylinder-hull) and
// of the triangle table (cylinder).
void collide_cylinder_cylinder(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                               float ifps);
void collide_cylinder_box(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps);
void collide_cylinder_convex(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                             float ifps);
void collide_cylinder_triangles(Shape *shape, const vec3 vertices[3], const unsigned char edges[3],
                                const vec4 &plane, int triangle, int first,
                                Vector<ShapeContact> &contacts, float ifps);
