/* SurfaceTriangles: a shape against the triangles of one surface of an object without body
 * (collide_shape_object), for the narrow phase and the shape's own collision query.
 *
 * The shape has been placed in the object's space beforehand (its transform the inverse object
 * transform times its world one, its velocity turned into that space, its bounds rebuilt), so
 * its bound box selects the triangles there. Each object kind gives its triangles to the shape
 * kind's triangle function with corners, edge flags, plane and number:
 * - a static mesh: the triangles of the tree leaves its box meets, with the records' planes and
 *   flags, numbered by their place in the surface;
 * - a mesh cluster or clutter: for each copy whose bounds meet the box, the triangles that meet
 *   the box carried into the copy's space, carried out again; flags from the records, planes
 *   through the carried corners, number record + k * (triangles of the surface), k the copy's
 *   place in the list of copies the object gives for the box;
 * - a skinned mesh: every triangle at the pose of the object's animation instance, with that
 *   pose's planes;
 * - a dynamic mesh in triangle mode: every whole index triple of the surface's range, numbered
 *   by its first index position / 3;
 * - a terrain: the cells of the height window under the box (TerrainTriangles.h);
 * the last three with every edge active. Any other kind has no triangles.
 *
 * Of the contacts found, only the earliest survive (every one within 1e-6 of the smallest time:
 * contacts at the current positions win over any swept one), in no particular order; they are
 * carried into world space and stamped with the surface, the shape (shape1 null) and the object.
 *
 * Rules of use:
 * - Call only for a collidable surface (enabled, collision flag, mask, material, property),
 *   which the caller tests, and restore the shape's placement afterwards.
 * - Contacts already in the list are left as they are; a shape kind without a triangle
 *   function gets nothing.
 * - Lists of triangles and copies keep 128 entries without touching the heap.
 * - A dynamic mesh's index range comes from scripts: only whole triples inside the index list
 *   are taken, and a triple naming a vertex past the vertex list is passed over.
 */

#pragma once

#include "physics/collision/ShapeCollider.h"

class Object;

void collide_shape_object(Shape *shape, Object *object, int surface, Vector<ShapeContact> &contacts,
                          float ifps);

// 1 when the shape collides with the surface: the surface is enabled, its collision flag is set,
// its collision mask shares a bit with the shape's, it has a material and a property whose
// collision option is on.
int is_collidable_surface(const Object *object, int surface, const Shape *shape);

/* The shape against every collidable surface of the object whose bounds meet the shape's, its
 * contacts appended: the shape goes into the object's space (its velocity turned along, its
 * swept bounds rebuilt there) and comes back after, by its position alone when it was placed so,
 * else by its whole transform, then its velocity.
 */
void collide_shape_surfaces(Shape *shape, Object *object, Vector<ShapeContact> &contacts,
                            float ifps);

// The triangles of one call, handed one by one to the shape's triangle function.
class SurfaceTriangles {
public:
    SurfaceTriangles(Shape *shape, ShapeTriangleFunction function, Vector<ShapeContact> &contacts,
                     float ifps)
        : shape(shape), function(function), contacts(contacts), first(contacts.size()), ifps(ifps) {
    }

    // Numbers wrap as unsigned 32-bit values: they only build contact ids.
    void collide(const vec3 vertices[3], const unsigned char edges[3], const vec4 &plane,
                 unsigned int number) const {
        function(shape, vertices, edges, plane, int(number), first, contacts, ifps);
    }
    // A triangle with the plane through its corners.
    void collide(const vec3 vertices[3], const unsigned char edges[3], unsigned int number) const;

    // Where this call's contacts begin in the list.
    int getFirst() const { return first; }

private:
    Shape *shape;
    ShapeTriangleFunction function;
    Vector<ShapeContact> &contacts;
    int first;
    float ifps;
};
