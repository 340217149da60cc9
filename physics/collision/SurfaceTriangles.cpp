/*
 * Collects the triangles of one object surface and runs a shape's triangle function on each, then
 * turns the resulting contacts into world-space ones. Control enters at collide_shape_surfaces,
 * which moves the shape into the object's space, picks the surfaces and hands each collidable one
 * to collide_shape_object. That function lets gather choose a source by object type, and the
 * source feeds a SurfaceTriangles, which appends to the caller's contact list. The list is shared
 * by all surfaces, so the index where a call's own contacts begin separates them from earlier
 * ones. The shape is changed during the work and must be put back before returning.
 */
#include "physics/collision/SurfaceTriangles.h"

#include "corelib/VectorStack.h"
#include "math/Intersection.h"
#include "objects/MeshInstances.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "physics/collision/TerrainTriangles.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"
#include "render/resources/Terrain.h"
#include "world/Property.h"

namespace {

using TriangleList = VectorStack<const MeshTriangle *, 128>;
using CopyList = VectorStack<const MeshInstance *, 128>;

// For sources that pass no flags of their own; a zero flag would stop a sphere or capsule from
// touching that edge.
const unsigned char EVERY_EDGE[3] = {1, 1, 1};

// Must pass before the surface's arrays are fetched, since the index is used on them unchecked
// afterwards.
int has_surface(const Mesh *mesh, int surface) {
    return mesh != nullptr && surface >= 0 && surface < mesh->getNumSurfaces();
}

void mesh_triangles(const SurfaceTriangles &triangles, Mesh *mesh, int surface,
                    const BoundBox &box) {
    TriangleList list;
    if (!has_surface(mesh, surface) || !mesh->getTriangles(box, list, surface))
        return;
    const MeshTriangle *records = mesh->getSurfaceTriangles(surface);
    const vec4 *points = mesh->getSurfacePoints(surface);
    for (const MeshTriangle *t : list) {
        vec3 vertices[3] = {vec3(points[t->point[0]]), vec3(points[t->point[1]]),
                            vec3(points[t->point[2]])};
        // The listed triangles point into the surface's record array, so the pointer difference is
        // the triangle's index. It stays the same whichever triangles the box selects, which keeps
        // contact ids stable.
        triangles.collide(vertices, t->edge, t->plane, unsigned(t - records));
    }
}

// Each copy takes the shape's box into its own space instead of carrying every triangle out.
void copy_triangles(const SurfaceTriangles &triangles, Mesh *mesh, int surface,
                    const Vector<const MeshInstance *> &copies, const BoundBox &box) {
    if (!has_surface(mesh, surface))
        return;
    const MeshTriangle *records = mesh->getSurfaceTriangles(surface);
    const vec4 *points = mesh->getSurfacePoints(surface);
    unsigned int count = unsigned(mesh->getNumSurfaceTriangles(surface));
    TriangleList list;
    for (int k = 0; k < copies.size(); k++) {
        const mat4 &transform = copies[k]->transform;
        BoundBox local;
        // The copy's transform leads from its own space to the shape's, so the box needs the
        // inverse.
        mul(local, inverse4(transform), box);
        if (!mesh->getTriangles(local, list, surface))
            continue;
        for (const MeshTriangle *t : list) {
            vec3 vertices[3];
            for (int i = 0; i < 3; i++)
                vertices[i] = transform * vec3(points[t->point[i]]);
            // The record's plane belongs to the copy's own space, so this overload builds one from
            // the carried corners. The offset k * count keeps copies apart: with 10 triangles in
            // the surface, record 3 of copy 2 gets 3 + 2 * 10 = 23, and a sphere contact on it the
            // id 23 * 16 + 15 = 383.
            triangles.collide(vertices, t->edge, unsigned(t - records) + unsigned(k) * count);
        }
    }
}

void cluster_triangles(const SurfaceTriangles &triangles, ObjectMeshCluster *cluster, int surface,
                       const BoundBox &box) {
    CopyList copies;
    if (cluster->getCollisionTransforms(box, copies))
        copy_triangles(triangles, cluster->getMesh(), surface, copies, box);
}

void clutter_triangles(const SurfaceTriangles &triangles, ObjectMeshClutter *clutter, int surface,
                       const BoundBox &box) {
    CopyList copies;
    if (clutter->getCollisionTransforms(box, copies))
        copy_triangles(triangles, clutter->getMesh(), surface, copies, box);
}

// Takes no box: the shape meets each triangle of the surface, so the cost grows with the surface
// and not with the overlap. Points and planes are fetched for the same instance so that they
// describe one pose.
void skinned_triangles(const SurfaceTriangles &triangles, ObjectMeshSkinned *skinned, int surface) {
    MeshSkinned *mesh = skinned->getMeshSkinned();
    if (mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces())
        return;
    int instance = skinned->get_instance();
    const vec4 *points = mesh->getSurfaceSkinnedData(surface, instance);
    const vec4 *planes = mesh->getSurfacePlanes(surface, instance);
    const MeshSkinnedTriangle *records = mesh->getSurfaceTriangles(surface);
    int count = mesh->getNumSurfaceTriangles(surface);
    for (int i = 0; i < count; i++) {
        const int *p = records[i].point;
        vec3 vertices[3] = {vec3(points[p[0]]), vec3(points[p[1]]), vec3(points[p[2]])};
        triangles.collide(vertices, EVERY_EDGE, planes[i], unsigned(i));
    }
}

// Scripts build the index range and may leave indices without their vertices.
void dynamic_triangles(const SurfaceTriangles &triangles, ObjectMeshDynamic *dynamic, int surface) {
    if (dynamic->getSurfaceMode(surface) != ObjectMeshDynamic::MODE_TRIANGLES)
        return;
    const MeshDynamic *mesh = dynamic->getMeshDynamic();
    const unsigned short *indices = mesh->getIndices();
    int num_vertex = mesh->getNumVertex();
    int begin = std::max(dynamic->getSurfaceBegin(surface), 0);
    int end = std::min(dynamic->getSurfaceEnd(surface), mesh->getNumIndices());
    // The test on i + 3 drops a trailing partial triple. For a range of 4 to 12 over 11 indices,
    // end becomes 11: triples start at 4 and 7, numbered 1 and 2, and 10 is refused because 13 >
    // 11.
    for (int i = begin; i + 3 <= end; i += 3) {
        const unsigned short *triple = indices + i;
        if (triple[0] >= num_vertex || triple[1] >= num_vertex || triple[2] >= num_vertex)
            continue;
        vec3 vertices[3];
        for (int k = 0; k < 3; k++)
            vertices[k] = dynamic->getVertexData(triple[k]).xyz;
        triangles.collide(vertices, EVERY_EDGE, unsigned(i / 3));
    }
}

void gather(const SurfaceTriangles &triangles, Object *object, int surface, const BoundBox &box) {
    // The type value decides the static_cast, so each case must name the class that really carries
    // that type.
    switch (object->getType()) {
    case Node::OBJECT_MESH:
        mesh_triangles(triangles, static_cast<ObjectMesh *>(object)->getMesh(), surface, box);
        break;
    case Node::OBJECT_MESH_CLUSTER:
        cluster_triangles(triangles, static_cast<ObjectMeshCluster *>(object), surface, box);
        break;
    case Node::OBJECT_MESH_CLUTTER:
        clutter_triangles(triangles, static_cast<ObjectMeshClutter *>(object), surface, box);
        break;
    case Node::OBJECT_MESH_SKINNED:
        skinned_triangles(triangles, static_cast<ObjectMeshSkinned *>(object), surface);
        break;
    case Node::OBJECT_MESH_DYNAMIC:
        dynamic_triangles(triangles, static_cast<ObjectMeshDynamic *>(object), surface);
        break;
    case Node::OBJECT_TERRAIN:
        TerrainTriangles::collide(triangles, static_cast<ObjectTerrain *>(object)->getTerrain(),
                                  box);
        break;
    default:
        break;
    }
}

// Keeps the contacts from first on whose time is within 1e-6 of the earliest; a removed one
// takes the last contact of the list in its place.
void keep_earliest(Vector<ShapeContact> &contacts, int first) {
    // With nothing added by this call there is no contact at first to read.
    if (contacts.size() <= first)
        return;
    float earliest = contacts[first].time;
    for (int i = first + 1; i < contacts.size(); i++)
        earliest = std::min(earliest, contacts[i].time);
    // Going backwards, the contact moved into a gap has already been judged, so none is skipped.
    // Times 0.004, 0, 0.002, 0 lose the third, then the first, and two contacts at 0 remain.
    // Entries before first are never touched.
    for (int i = contacts.size() - 1; i >= first; i--) {
        if (contacts[i].time > earliest + 1e-6f) {
            contacts[i] = *contacts.last();
            contacts.resize(contacts.size() - 1);
        }
    }
}

} // namespace

void SurfaceTriangles::collide(const vec3 vertices[3], const unsigned char edges[3],
                               unsigned int number) const {
    vec4 plane;
    getTrianglePlane(plane, vertices[0], vertices[1], vertices[2]);
    collide(vertices, edges, plane, number);
}

void collide_shape_object(Shape *shape, Object *object, int surface, Vector<ShapeContact> &contacts,
                          float ifps) {
    ShapeTriangleFunction function = ShapeTriangleCollider::get(shape->getType());
    if (function == nullptr)
        return;
    // Records the list's present size as first, so it has to be built before gather appends
    // anything.
    SurfaceTriangles triangles(shape, function, contacts, ifps);
    gather(triangles, object, surface, shape->getBoundBox());
    int first = triangles.getFirst();
    keep_earliest(contacts, first);
    const mat4 &transform = object->getWorldTransform();
    for (int i = first; i < contacts.size(); i++) {
        ShapeContact &c = contacts[i];
        c.point = transform * c.point;
        vec3 normal;
        // The point takes the whole transform, the normal only its 3x3 part, as a direction must
        // not be shifted. Normalizing removes any scale the object carries.
        c.normal = normalize(mul3(normal, transform, c.normal));
        c.surface = surface;
        c.shape0 = shape;
        c.shape1 = nullptr;
        c.object = object;
    }
}

int is_collidable_surface(const Object *object, int surface, const Shape *shape) {
    if (!object->isEnabled(surface) || !object->getCollision(surface) ||
        (object->getCollisionMask(surface) & shape->getCollisionMask()) == 0 ||
        object->getMaterial(surface) == nullptr)
        return 0;
    const Property *property = object->getProperty(surface);
    return property != nullptr && property->getCollision();
}

void collide_shape_surfaces(Shape *shape, Object *object, Vector<ShapeContact> &contacts,
                            float ifps) {
    // Transform, placement kind and velocity are copied before the shape is moved, because the
    // calls below overwrite them and the end of the function restores from these copies.
    const mat4 transform = shape->getTransform();
    const int translation_only = shape->isTranslationOnly();
    const vec3 velocity = shape->getVelocity();
    vec3 local_velocity;
    shape->setTransform(object->getIWorldTransform() * transform);
    shape->setVelocity(mul3(local_velocity, object->getIWorldTransform(), velocity), ifps);
    VectorStack<int, 128> surfaces;
    if (object->getIntersectionSurfaces(shape->getBoundBox(), surfaces)) {
        for (int surface : surfaces) {
            // The earliest-time filter runs once per surface, so a contact at 0.001 on one surface
            // and one at 0.004 on another both stay in the list.
            if (is_collidable_surface(object, surface, shape))
                collide_shape_object(shape, object, surface, contacts, ifps);
        }
    }
    if (translation_only)
        shape->setPosition(transform.getColumn3(3));
    else
        shape->setTransform(transform);
    shape->setVelocity(velocity, ifps);
}
