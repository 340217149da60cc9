// ObjectMesh drawing: runs of records, the lit triangle subsets and the velocity pass.

#include "objects/ObjectMesh.h"

#include "render/core/RenderManagedMesh.h"
#include "render/resources/Mesh.h"
#include "world/Light.h"

// Both ids whole: a key packed into fewer bits (light id times a stride plus object id) lets two
// different pairs meet on one key and draw each other's cached triangles.
uint64_t ObjectMesh::getLightKey(const Node *light, const Node *object) {
    return (uint64_t(uint32_t(light->getID())) << 32) | uint32_t(object->getID());
}

int ObjectMesh::uses_light_subset(const Light *light) const {
    return light->isImmovable() && isImmovable();
}

BoundSphere ObjectMesh::light_sphere(const Light *light) const {
    return BoundSphere(light->getBoundSphere(), getIWorldTransform() * light->getWorldTransform());
}

int ObjectMesh::isOutsideLight(Light *light, int surface) const {
    if (!uses_light_subset(light))
        return 0;
    Mesh *m = mesh_render();
    return m != nullptr && surface < m->getNumSurfaces() &&
           m->isSurfaceEmpty(getLightKey(light, this), light_sphere(light), surface);
}
