// ObjectMeshSkinned geometry: the surfaces of the shared mesh, its vertex edits, building
// meshes from other skinned objects, and the queries on the pose of the object's instance.

#include "objects/ObjectMeshSkinned.h"

#include "corelib/Log.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/MeshSkinned.h"
#include "world/NodeWorld.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// What an object without a mesh answers.
const BoundBox object_mesh_skinned_no_box;
// Both fallbacks have static storage because the bounds getters return references, which must stay
// valid after the call.
const BoundSphere object_mesh_skinned_no_sphere;

} // namespace

/* Surfaces.
 */

int ObjectMeshSkinned::findSurface(const char *surface_name) const {
    // A null name gives -1 here, the same answer as for an object without a mesh, and never
    // reaches the mesh's search.
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr && surface_name != nullptr ? m->findSurface(surface_name) : -1;
}

const char *ObjectMeshSkinned::getSurfaceName(int surface) const {
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).name : nullptr;
}

// The posed bounds take the surface in or out at their next recomputation, after the bones
// change again.
void ObjectMeshSkinned::setEnabled(int enable, int surface) {
    // The mesh is shared, so its surface flag is set for this object's instance only. Just the
    // lowest bit goes in: 3 enables, 2 disables.
    MeshSkinned *m = animated();
    if (m != nullptr && surface < m->getNumSurfaces())
        m->setEnabled(enable & 1, surface, instance);
    // The base object gets the whole value, not just the low bit, and gets it even when there is
    // no mesh.
    Object::setEnabled(enable, surface);
}

// The argument is ignored: every surface answers with the id of the one mesh that holds them all.
int ObjectMeshSkinned::getSurfaceResource(int) const {
    return mesh.getId();
}

// Three indices make a triangle and the division drops a remainder, so 7 indices count as 2
// triangles.
int ObjectMeshSkinned::getNumTriangles(int surface) const {
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).num_indices / 3
                                                         : 0;
}

// The box belongs to the posed instance, not to the mesh at rest, so the mesh is reached through
// animated() and asked with the instance.
const BoundBox &ObjectMeshSkinned::getBoundBox() const {
    MeshSkinned *m = animated();
    return m != nullptr ? m->getBoundBox(instance) : object_mesh_skinned_no_box;
}

const BoundSphere &ObjectMeshSkinned::getBoundSphere() const {
    MeshSkinned *m = animated();
    return m != nullptr ? m->getBoundSphere(instance) : object_mesh_skinned_no_sphere;
}

const BoundBox &ObjectMeshSkinned::getBoundBox(int surface) const {
    MeshSkinned *m = animated();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurfaceBoundBox(surface, instance)
                                                         : object_mesh_skinned_no_box;
}

const BoundSphere &ObjectMeshSkinned::getBoundSphere(int surface) const {
    MeshSkinned *m = animated();
    return m != nullptr && surface < m->getNumSurfaces()
               ? m->getSurfaceBoundSphere(surface, instance)
               : object_mesh_skinned_no_sphere;
}

/* Vertex editing: the numbers come from scripts, so each is checked before the shared arrays
 * are touched.
 */

MeshSkinnedVertex *ObjectMeshSkinned::checked_vertex(const char *function, int num,
                                                     int surface) const {
    // The function name is passed down so that errors can name the script call that failed. The
    // lambda supplies the count that the surface number is checked against.
    MeshSkinned *m = checked(function, "surface", surface,
                             [](const MeshSkinned *m) { return m->getNumSurfaces(); });
    if (m == nullptr)
        return nullptr;
    MeshSkinnedSurface &s = m->getSurface(surface);
    // With 100 vertices the numbers 0 to 99 pass. A failure returns null, which makes the setters
    // do nothing and the getters answer zeros.
    if (num < 0 || num >= s.num_vertex) {
        Log::error("ObjectMeshSkinned::%s(): bad vertex number %d\n", function, num);
        return nullptr;
    }
    // This points into the mesh's own array and is not a copy, so a write through it changes the
    // vertex for every object that shares the mesh.
    return &s.vertex[num];
}

// A surface out of range at either end answers 0 without logging from here, so a script can probe
// surfaces with it, unlike the accessors that go through checked_vertex.
int ObjectMeshSkinned::getNumVertex(int surface) const {
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr && surface >= 0 && surface < m->getNumSurfaces()
               ? m->getSurface(surface).num_vertex
               : 0;
}

// Only the position changes. The normal and tangent keep their old values until their own setters
// are called.
void ObjectMeshSkinned::setVertex(int num, const vec3 &position, int surface) {
    if (MeshSkinnedVertex *v = checked_vertex("setVertex", num, surface))
        v->position = position;
}

// This is the stored position, before any skinning; getRandomPoint is the one that works on posed
// vertices. A failed check gives the origin, which can't be told from a vertex that really lies
// there.
vec3 ObjectMeshSkinned::getVertex(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getVertex", num, surface);
    return v != nullptr ? v->position : vec3(0.0f);
}

// The normal is stored as given, without being brought to unit length.
void ObjectMeshSkinned::setNormal(int num, const vec3 &normal, int surface) {
    if (MeshSkinnedVertex *v = checked_vertex("setNormal", num, surface))
        v->normal = normal;
}

vec3 ObjectMeshSkinned::getNormal(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getNormal", num, surface);
    return v != nullptr ? v->normal : vec3(0.0f);
}

void ObjectMeshSkinned::setTangent(int num, const vec4 &tangent, int surface) {
    if (MeshSkinnedVertex *v = checked_vertex("setTangent", num, surface))
        v->tangent = tangent;
}

vec4 ObjectMeshSkinned::getTangent(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getTangent", num, surface);
    return v != nullptr ? v->tangent : vec4(0.0f);
}

void ObjectMeshSkinned::setTexCoord(int num, const vec4 &texcoord, int surface) {
    if (MeshSkinnedVertex *v = checked_vertex("setTexCoord", num, surface))
        v->texcoord = texcoord;
}

vec4 ObjectMeshSkinned::getTexCoord(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getTexCoord", num, surface);
    return v != nullptr ? v->texcoord : vec4(0.0f);
}

// A vertex has four weight slots, so the count is clamped: 7 becomes 4 and -2 becomes 0. The slots
// themselves keep their weights and bones.
void ObjectMeshSkinned::setNumWeights(int num, int weights, int surface) {
    if (MeshSkinnedVertex *v = checked_vertex("setNumWeights", num, surface))
        v->num_weights = std::clamp(weights, 0, 4);
}

int ObjectMeshSkinned::getNumWeights(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getNumWeights", num, surface);
    return v != nullptr ? v->num_weights : 0;
}

// All four slots are written whatever the vertex's weight count is. The values are not rescaled to
// a sum of 1, and the bones paired with them stay.
void ObjectMeshSkinned::setWeights(int num, const vec4 &weights, int surface) {
    if (MeshSkinnedVertex *v = checked_vertex("setWeights", num, surface)) {
        for (int k = 0; k < 4; k++)
            v->weights[k].weight = weights[k];
    }
}

vec4 ObjectMeshSkinned::getWeights(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getWeights", num, surface);
    if (v == nullptr)
        return vec4(0.0f);
    return vec4(v->weights[0].weight, v->weights[1].weight, v->weights[2].weight,
                v->weights[3].weight);
}

// A bone past the skeleton would make every skinning of the vertex read outside the bones.
void ObjectMeshSkinned::setBones(int num, const std::array<int, 4> &bones, int surface) {
    MeshSkinnedVertex *v = checked_vertex("setBones", num, surface);
    if (v == nullptr)
        return;
    // All four bones are checked before the first is written, so one bad number leaves the vertex
    // as it was. Slots beyond the weight count are checked too, so a filler must also pass
    // checked_bone.
    for (int bone : bones) {
        if (!checked_bone("setBones", bone))
            return;
    }
    for (int k = 0; k < 4; k++)
        v->weights[k].bone = bones[k];
}

// The result for a bad vertex reads the same as a vertex with bone 0 in every slot.
std::array<int, 4> ObjectMeshSkinned::getBones(int num, int surface) const {
    const MeshSkinnedVertex *v = checked_vertex("getBones", num, surface);
    if (v == nullptr)
        return {0, 0, 0, 0};
    return {v->weights[0].bone, v->weights[1].bone, v->weights[2].bone, v->weights[3].bone};
}

int ObjectMeshSkinned::getNumIndices(int surface) const {
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr && surface >= 0 && surface < m->getNumSurfaces()
               ? m->getSurface(surface).num_indices
               : 0;
}

// An index past the vertices would make every later draw and query read outside the array.
void ObjectMeshSkinned::setIndex(int num, int index, int surface) {
    MeshSkinned *m = checked("setIndex", "surface", surface,
                             [](const MeshSkinned *m) { return m->getNumSurfaces(); });
    if (m == nullptr)
        return;
    MeshSkinnedSurface &s = m->getSurface(surface);
    if (num < 0 || num >= s.num_indices) {
        Log::error("ObjectMeshSkinned::setIndex(): bad number %d\n", num);
        return;
    }
    // The limit is this surface's own vertex count, because indices count from the start of the
    // surface's vertex array.
    if (index < 0 || index >= s.num_vertex) {
        Log::error("ObjectMeshSkinned::setIndex(): bad index %d\n", index);
        return;
    }
    s.indices[num] = index;
}

// The 0 returned on failure is also a valid vertex number, so the log is what tells the two apart.
int ObjectMeshSkinned::getIndex(int num, int surface) const {
    MeshSkinned *m = checked("getIndex", "surface", surface,
                             [](const MeshSkinned *m) { return m->getNumSurfaces(); });
    if (m == nullptr)
        return 0;
    const MeshSkinnedSurface &s = m->getSurface(surface);
    if (num < 0 || num >= s.num_indices) {
        Log::error("ObjectMeshSkinned::getIndex(): bad number %d\n", num);
        return 0;
    }
    return s.indices[num];
}

/* Building meshes.
 */

int ObjectMeshSkinned::save(const char *file) const {
    // Saving takes the shared mesh with no instance, so the object's current pose plays no part.
    const MeshSkinned *m = getMeshSkinned();
    if (m == nullptr) {
        Log::error("ObjectMeshSkinned::save(): mesh is NULL\n");
        return 0;
    }
    return m->save(file);
}

int ObjectMeshSkinned::addMeshSurface(const char *surface_name, ObjectMeshSkinned *source,
                                      int surface) {
    MeshSkinned *m = getMeshSkinned();
    const MeshSkinned *src = source != nullptr ? source->getMeshSkinned() : nullptr;
    // Both meshes and the source surface are checked before anything is changed, so a failed call
    // leaves this object's mesh untouched.
    if (m == nullptr || src == nullptr || surface < 0 || surface >= src->getNumSurfaces()) {
        Log::error("ObjectMeshSkinned::addMeshSurface(): can't find %d surface\n", surface);
        return 0;
    }
    m->addMeshSurface(surface_name, src, surface);
    // The mesh may now have a surface this object has no entry for, so the object's surfaces are
    // brought in line before its spatial data is.
    update_surfaces();
    update_spatial();
    return 1;
}

int ObjectMeshSkinned::addMeshSurface(int dest, ObjectMeshSkinned *source, int surface) {
    MeshSkinned *m = getMeshSkinned();
    const MeshSkinned *src = source != nullptr ? source->getMeshSkinned() : nullptr;
    if (m == nullptr || src == nullptr || surface < 0 || surface >= src->getNumSurfaces() ||
        dest < 0 || dest >= m->getNumSurfaces()) {
        Log::error("ObjectMeshSkinned::addMeshSurface(): can't find %d or %d surface\n", dest,
                   surface);
        return 0;
    }
    // The destination surface already exists, so unlike the overload taking a name this one
    // refreshes only the spatial data.
    m->addMeshSurface(dest, src, surface);
    update_spatial();
    return 1;
}

// The frame comes from the source's current animation; the bones it does not name keep this
// mesh's first frame.
int ObjectMeshSkinned::addMeshFrame(ObjectMeshSkinned *source, int frame) {
    MeshSkinned *m = getMeshSkinned();
    // The source goes through animated() because the frame count and the frame are both read for
    // its instance, while the destination needs only its mesh.
    MeshSkinned *src = source != nullptr ? source->animated() : nullptr;
    if (m == nullptr || src == nullptr) {
        Log::error("ObjectMeshSkinned::addMeshFrame(): mesh is NULL\n");
        return 0;
    }
    if (frame < 0 || frame >= src->getNumFrames(source->instance)) {
        Log::error("ObjectMeshSkinned::addMeshFrame(): bad frame number %d\n", frame);
        return 0;
    }
    m->addMeshFrame(src, frame, source->instance);
    return 1;
}

/* Queries on the posed surfaces.
 */

int ObjectMeshSkinned::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                       vec3 &normal, vec4 &texcoord, int &triangle,
                                       int surface) const {
    MeshSkinned *m = animated();
    vec4 n;
    // The tests run left to right, so the mesh is asked only once it is known to exist and the
    // surface number is below its count. On a miss normal is left unwritten.
    if (m == nullptr || surface >= m->getNumSurfaces() ||
        !m->getIntersection(p0, p1, point, n, texcoord, triangle, surface, instance))
        return 0;
    normal = vec3(n.x, n.y, n.z);
    return 1;
}

// This overload hands back the mesh's four-component plane whole, where the one above keeps only
// its first three components as the normal.
int ObjectMeshSkinned::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                       vec4 &plane, int &triangle, int surface) const {
    MeshSkinned *m = animated();
    return m != nullptr && surface < m->getNumSurfaces() &&
           m->getIntersection(p0, p1, point, plane, triangle, surface, instance);
}

int ObjectMeshSkinned::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    MeshSkinned *m = animated();
    return m != nullptr && surface < m->getNumSurfaces() &&
           m->getIntersection(p0, p1, surface, instance);
}

// Two draws in [0, 1) folded back into the triangle when their sum passes 1 spread the points
// evenly over its area; the vertices are skinned by the current pose.
int ObjectMeshSkinned::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) {
    MeshSkinned *m = animated();
    int num = m != nullptr && surface < m->getNumSurfaces()
                  ? m->getSurface(surface).num_indices / 3
                  : 0;
    // Leaving here keeps the random draw from running on an empty range, and the output arguments
    // stay unwritten.
    if (num == 0)
        return 0;
    // The returned box is not used. The call is made for its effect on the instance, ahead of the
    // vertices being skinned below.
    m->getBoundBox(instance);
    const MeshSkinnedSurface &s = m->getSurface(surface);
    // A triangle's corners are three indices in a row, so triangle 4 starts at index 12.
    const int *t = s.indices + NodeWorld::randomInt(0, num) * 3;
    MeshVertex v[3];
    for (int k = 0; k < 3; k++)
        m->getSkinnedVertex(v[k], t[k], surface, instance);
    float r1 = NodeWorld::randomFloat(0.0f, 1.0f);
    float r2 = NodeWorld::randomFloat(0.0f, 1.0f);
    float w0 = r1, w1 = r2, w2 = 1.0f - r1 - r2;
    // For r1 = 0.7 and r2 = 0.6 the third weight is -0.3, outside the triangle. The fold gives
    // 0.3, 0.4 and 0.3, which are all positive and again sum to 1.
    if (w2 < 0.0f) {
        w0 = 1.0f - r1;
        w1 = 1.0f - r2;
        w2 = r1 + r2 - 1.0f;
    }
    point = v[0].position * w0 + v[1].position * w1 + v[2].position * w2;
    vec3 n = v[0].normal * w0 + v[1].normal * w1 + v[2].normal * w2;
    float length2 = dot(n, n);
    // Blended normals can cancel out, so the scale is capped to avoid dividing by zero. At the
    // threshold the two branches meet: the root of 1e-18 is 1e-9, whose inverse is 1e9.
    normal = n * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
    // The motion of the pose is not reported: the velocity is zero for every point.
    velocity = vec3(0.0f);
    return 1;
}

void ObjectMeshSkinned::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr || animated() == nullptr)
        return;
    const vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < getNumBones(); i++) {
        int parent = getBoneParent(i);
        // A bone without a parent has nothing to be joined to, so a chain of three bones draws two
        // lines.
        if (parent == -1)
            continue;
        // Column 3 of a bone's world transform is its translation, so the line runs from joint to
        // joint in world space.
        visualizer->renderLine3D(getWorldBoneTransform(i).getColumn3(3),
                                 getWorldBoneTransform(parent).getColumn3(3), red);
    }
}
