/* MeshSurfacesObject: a scene object (Object) whose surfaces, bounds and exact segment hits are
 * those of a real Mesh it holds, for the object query tests and benchmarks.
 *
 * Rules of use:
 * - Fill the mesh, then call updateMesh: the object takes the mesh's surfaces (each with the
 *   defaults of a new surface), its bounds and the copy of its surface boxes that the segment
 *   scan reads. Change the mesh only through this sequence.
 * - It cannot be cloned (clone gives null).
 */

#pragma once

#include "objects/Object.h"
#include "render/resources/Mesh.h"

class MeshSurfacesObject : public Object {
public:
    MeshSurfacesObject() : Object(OBJECT_MESH) {}

    void updateMesh() {
        update_surfaces();
        update_surface_boxes();
        update_spatial();
    }

    using Object::getIntersection;
    Node *clone() const override { return nullptr; }
    const char *getSurfaceName(int surface) const override { return mesh.getSurface(surface).name; }
    const BoundBox &getBoundBox() const override { return mesh.getBoundBox(); }
    const BoundSphere &getBoundSphere() const override { return mesh.getBoundSphere(); }
    const BoundBox &getBoundBox(int surface) const override {
        return mesh.getSurface(surface).bound_box;
    }
    const BoundSphere &getBoundSphere(int surface) const override {
        return mesh.getSurface(surface).bound_sphere;
    }
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal, vec4 &texcoord,
                        int &triangle, int surface) const override {
        return mesh.getIntersection(p0, p1, point, normal, texcoord, triangle, surface);
    }
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle,
                        int surface) const override {
        return mesh.getIntersection(p0, p1, point, plane, triangle, surface);
    }
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override {
        return mesh.getIntersection(p0, p1, surface);
    }

    // The mesh's queries build their trees on first use.
    mutable Mesh mesh;

protected:
    int get_num_surfaces() const override { return mesh.getNumSurfaces(); }
};
