/* MeshObject: an object for the world's query tests and benchmarks whose surfaces are those of
 * a real Mesh. It answers the object queries the world makes (surface flags, masks, material
 * and property, the surfaces near a segment and the exact hits) from the mesh, in the object's
 * own space, and is indexed by the mesh's bounds. Each surface starts enabled, with the
 * intersection flag and mask 1 and the material and property the test gives.
 *
 * Rules of use:
 * - The mesh, the material and the property belong to the test and outlive the object.
 */

#pragma once

#include "render/resources/Mesh.h"
#include "world/ObjectBase.h"

#include <vector>

class MeshObject : public ObjectBase {
public:
    struct Surface {
        int enabled = 1;
        int intersection = 1;
        int mask = 1;
        Material *material = nullptr;
        Property *property = nullptr;
    };

    MeshObject(Mesh *mesh, Material *material, Property *property, int type = OBJECT_MESH)
        : ObjectBase(type), mesh(mesh), surfaces(mesh->getNumSurfaces()) {
        for (Surface &surface : surfaces)
            surface = Surface{1, 1, 1, material, property};
        update_spatial();
    }

    using ObjectBase::getProperty;
    using ObjectBase::isEnabled;

    const BoundBox &getBoundBox() const override { return mesh->getBoundBox(); }
    const BoundSphere &getBoundSphere() const override { return mesh->getBoundSphere(); }

    int getNumSurfaces() const override { return int(surfaces.size()); }
    int isEnabled(int surface) const override { return surfaces[surface].enabled; }
    int getIntersection(int surface) const override { return surfaces[surface].intersection; }
    int getIntersectionMask(int surface) const override { return surfaces[surface].mask; }
    Material *getMaterial(int surface) const override { return surfaces[surface].material; }
    Property *getProperty(int surface) const override { return surfaces[surface].property; }
    void clearSurfaceProperties(const Property *) override {}
    BodyBase *getBody() const override { return nullptr; }
    BodyRigidBase *getBodyRigid() const override { return nullptr; }

    int getIntersectionSurfaces(const vec3 &p0, const vec3 &p1,
                                Vector<int> &found) const override {
        return mesh->getSurfaces(p0, p1, found);
    }
    int getSurfaceIntersection(const vec3 &p0, const vec3 &p1, ObjectIntersection *hit,
                               int surface) const override {
        if (hit == nullptr)
            return mesh->getIntersection(p0, p1, surface);
        int triangle = -1;
        return mesh->getIntersection(p0, p1, hit->point, hit->normal, hit->texcoord, triangle,
                                     surface);
    }

    Mesh *mesh;
    std::vector<Surface> surfaces;
};
