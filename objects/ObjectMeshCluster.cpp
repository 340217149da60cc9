// ObjectMeshCluster: the copies, their tree and bounds, the walks and the surface queries.

#include "objects/ObjectMeshCluster.h"

#include "corelib/Factory.h"
#include "corelib/VectorStack.h"
#include "objects/MeshInstanceHits.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"
#include "render/resources/Mesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the mesh copies in one object-space array and a tree of spheres whose nodes address that
// array by index range. Drawing, collision and segment queries all walk this tree. A change of the
// copies fills the array, has create_tree reorder it to match the node ranges, and ends in
// update_bounds. Drawing passes through draw into the view lists, which receive this object as the
// owner whose collect gathers a view's copies. Query results are pointers into the array, so they
// hold only until the copies next change.
FactoryCreator<Node, ObjectMeshCluster> object_mesh_cluster_creator(Node::OBJECT_MESH_CLUSTER);

using MeshClusterStack = VectorStack<int, 128>;

// Both tests of a view volume, with the radius given (negated asks for the whole sphere).
int mesh_cluster_inside(const BoundFrustum &frustum, const BoundFrustum *second,
                        const BoundSphere &bs, float radius) {
    const vec3 &center = bs.getCenter();
    auto test = [&](const BoundFrustum &f) {
        return f.inside(center, radius) && f.insidePortals(center, radius);
    };
    // A null second frustum counts as passed, so a caller with a single view volume gives none.
    return test(frustum) && (second == nullptr || test(*second));
}

// The sphere's box overlaps the box on all three axes.
int mesh_cluster_overlaps(const BoundSphere &bs, const vec3 &min, const vec3 &max) {
    const vec3 &c = bs.getCenter();
    float r = bs.getRadius();
    // The test is conservative, as it uses the sphere's box: a sphere at the origin with radius 1
    // overlaps a box starting at (0.9, 0.9, 0), although that corner is about 1.27 away. Touching
    // counts as overlap.
    return c.x - r <= max.x && c.x + r >= min.x && c.y - r <= max.y && c.y + r >= min.y &&
           c.z - r <= max.z && c.z + r >= min.z;
}

// The segment passes within the sphere's radius.
int mesh_cluster_segment_meets(const BoundSphere &bs, const vec3 &p0, const vec3 &direction,
                               float squared_length) {
    vec3 offset = bs.getCenter() - p0;
    // t is the place of the centre's projection along the segment, clamped below to its ends. From
    // (0,0,0) to (10,0,0) with the centre at (12,0,0), t is 120 / 100 = 1.2 and becomes 1; the
    // rest is (2,0,0), so a radius of 3 is met. A segment of length zero takes t = 0 and tests the
    // point p0.
    float t = squared_length > 0.0f ? dot(offset, direction) / squared_length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    vec3 nearest = offset - direction * t;
    return dot(nearest, nearest) <= bs.getRadius() * bs.getRadius();
}

// Takes the copies of the node's own range, with last exclusive, and does not descend to its
// children. The pointers refer to elements of instances, so that vector must not grow or be
// reassigned while they are in use.
void mesh_cluster_append_range(Vector<const MeshInstance *> &out,
                               const Vector<MeshInstance> &instances, const ClusterTreeNode &n) {
    for (int i = n.first; i < n.last; i++)
        out.append(&instances[i]);
}

// Depth first from the root, left before right: a node is entered when enter accepts its
// sphere, and the copies of its range that keep accepts are appended.
template <class Enter, class Keep>
void mesh_cluster_walk(const Vector<ClusterTreeNode> &tree, const Vector<MeshInstance> &instances,
                       Vector<const MeshInstance *> &out, Enter enter, Keep keep) {
    // An empty tree has no element 0 to start from.
    if (tree.size() == 0)
        return;
    MeshClusterStack stack;
    stack.append(0);
    while (stack.size() > 0) {
        int current = *stack.last();
        stack.remove(stack.size() - 1, 1);
        while (current != -1 && enter(tree[current].bound_sphere)) {
            const ClusterTreeNode &n = tree[current];
            // The range of each entered node is read, inner nodes included. A copy therefore comes
            // out once only as long as an inner node's range does not repeat the copies of its
            // children.
            for (int i = n.first; i < n.last; i++) {
                if (keep(instances[i].bound_sphere))
                    out.append(&instances[i]);
            }
            // Inner nodes have two children, so a left child implies a right one. The right child
            // waits untested and meets enter when it is popped.
            if (n.left != -1)
                stack.append(n.right);
            current = n.left;
        }
    }
}

// The fade band in scaled distances, for the distribution's thinning.
struct MeshClusterFade {
    float visible;
    float fade;
};

// Callback form of is_instance_visible: data must point to a MeshClusterFade that is alive for the
// whole call, and distance must be in the same scaled units as the band.
int mesh_cluster_fade(const MeshInstance *instance, float distance, const void *data) {
    const auto *band = static_cast<const MeshClusterFade *>(data);
    return ObjectMeshCluster::is_instance_visible(*instance, distance, band->visible, band->fade);
}

} // namespace

ObjectMeshCluster::ObjectMeshCluster() : Object(OBJECT_MESH_CLUSTER) {}

ObjectMeshCluster::ObjectMeshCluster(const char *mesh_name) : Object(OBJECT_MESH_CLUSTER) {
    bind_mesh(mesh_name);
}

ObjectMeshCluster::~ObjectMeshCluster() = default;

// Takes a null name as an empty one, and leaves the handle empty when there is no render manager.
// Only the surfaces are rebuilt here: copies already present keep the spheres they were made with,
// and the tree and bounds stay as they are.
void ObjectMeshCluster::bind_mesh(const char *mesh_name) {
    name = mesh_name != nullptr ? mesh_name : "";
    RenderManager *manager = engine_globals.render_manager;
    mesh = manager != nullptr ? manager->loadMesh(name.get(), nullptr) : RenderSharedPtr<Mesh>();
    update_surfaces();
}

// The tree is copied rather than rebuilt, which works because its ranges are indices and the
// copies arrive in the same order. The view lists and the collected scratch are left out, since
// their pointers would lead into the source's array.
Node *ObjectMeshCluster::clone() const {
    ObjectMeshCluster *clone = new ObjectMeshCluster();
    clone->name = name;
    clone->mesh = mesh;
    clone->update_surfaces();
    clone->setVisibleDistance(visible_distance);
    clone->setFadeDistance(fade_distance);
    clone->setShadowRadius(shadow_radius);
    clone->instances = instances;
    clone->tree = tree;
    clone->update_bounds();
    return copy(clone);
}

void ObjectMeshCluster::flush(float ifps) {
    if (!need_flush())
        return;
    lists.flush();
    Node::flush(ifps);
}

// Enough for names, counts and bounds, so those queries do not ask for the geometry.
Mesh *ObjectMeshCluster::mesh_info() const {
    return mesh.getInfo();
}

// The level for whatever reads triangles: intersections, triangle counts and getMesh.
Mesh *ObjectMeshCluster::mesh_geometry() const {
    return mesh.getForce();
}

Mesh *ObjectMeshCluster::getMesh() const {
    return mesh_geometry();
}

// Written as a test for greater than zero because a comparison with NaN is false, which sends NaN
// to 0 as well; the two setters below rely on the same form.
void ObjectMeshCluster::setVisibleDistance(float distance) {
    visible_distance = distance > 0.0f ? distance : 0.0f;
}

void ObjectMeshCluster::setFadeDistance(float distance) {
    fade_distance = distance > 0.0f ? distance : 0.0f;
}

void ObjectMeshCluster::setShadowRadius(float radius) {
    shadow_radius = radius > 0.0f ? radius : 0.0f;
}

// Copies, tree and bounds.

MeshInstance ObjectMeshCluster::make_instance(const mat4 &transform) const {
    // The sphere is computed once, here, from the mesh's sphere and the transform. Without a mesh
    // the copy still exists but has a default sphere.
    const Mesh *m = mesh_info();
    return MeshInstance{transform, m != nullptr ? BoundSphere(m->getBoundSphere(), transform)
                                                : BoundSphere()};
}

void ObjectMeshCluster::createMeshes(const Vector<mat4> &transforms) {
    instances.clear();
    collected.clear();
    tree.clear();
    instances.allocate(transforms.size());
    // The inverse world transform brings each copy into object space: with the cluster moved to x
    // = 10, a copy at world x = 12 is stored at x = 2. Later moves of the cluster thus carry the
    // copies along without touching them.
    for (const mat4 &transform : transforms)
        instances.append(make_instance(getIWorldTransform() * transform));
    // The tree comes first because it reorders the copies; update_bounds then drops the lists that
    // still point to the earlier ones.
    create_tree();
    update_bounds();
}

void ObjectMeshCluster::clearMeshes() {
    instances.clear();
    collected.clear();
    tree.clear();
    update_bounds();
}

// Every change of the copies ends here: the lists point into the old ones, so they rebuild.
void ObjectMeshCluster::update_bounds() {
    lists.flush();
    bound_box.clear();
    const Mesh *m = mesh_info();
    if (m != nullptr) {
        // Joins the mesh's box as carried by each copy, so the work grows with the number of
        // copies.
        for (const MeshInstance &instance : instances)
            bound_box.expand(BoundBox(m->getBoundBox(), instance.transform));
    }
    // With no copies or no mesh the box stays cleared, and the sphere falls back to the default
    // instead of being derived from an invalid box.
    bound_sphere = bound_box.isValid() ? BoundSphere(bound_box) : BoundSphere();
    update_spatial();
}

// Splits by the centres of the copies' spheres, while the boxes give the extents. Without a mesh
// the boxes are default ones.
void ObjectMeshCluster::create_tree() {
    const Mesh *m = mesh_info();
    Vector<ClusterTreeItem> items;
    items.allocate(instances.size());
    for (const MeshInstance &instance : instances) {
        items.append({instance.bound_sphere.getCenter(),
                      m != nullptr ? BoundBox(m->getBoundBox(), instance.transform) : BoundBox()});
    }
    Vector<int> order;
    buildClusterTree(items, order, tree);
    Vector<MeshInstance> sorted;
    sorted.allocate(order.size());
    // order lists old indices in leaf order: with {2, 0, 1}, the former copy 2 becomes copy 0. The
    // node ranges are valid only for this sorted array, so copy numbers need not follow the order
    // of the transforms given to createMeshes.
    for (int index : order)
        sorted.append(instances[index]);
    instances = sorted;
}

// Walks. Children are taken nearer first; a child beyond the limit is never entered.

// The child to continue with, -1 for none; with both within the limit the farther one waits
// on the stack.
int ObjectMeshCluster::next_child(const ClusterTreeNode &n, const vec3 &camera, float limit,
                                  Vector<int> &stack) const {
    // Reads both children, so the caller must have ruled out a leaf.
    float dl = getApproximateDistance(tree[n.left].bound_sphere, camera);
    float dr = getApproximateDistance(tree[n.right].bound_sphere, camera);
    // With limit 100, dl 30 and dr 60, the right child goes on the stack and the left is returned;
    // with limit 50 only the left is taken. A tie goes to the right, and a distance equal to the
    // limit is already out.
    if (limit > dl && limit > dr) {
        stack.append(dl >= dr ? n.left : n.right);
        return dl >= dr ? n.right : n.left;
    }
    if (limit > dl)
        return n.left;
    return limit > dr ? n.right : -1;
}

// Gathers a subtree already known to lie inside the view, so only the distance limit still prunes.
// It appends without clearing out, which may hold copies from other parts of the walk.
void ObjectMeshCluster::collect_within(int node, const vec3 &camera, float limit,
                                       Vector<const MeshInstance *> &out) const {
    MeshClusterStack stack;
    stack.append(node);
    while (stack.size() > 0) {
        int current = *stack.last();
        stack.remove(stack.size() - 1, 1);
        while (current != -1) {
            const ClusterTreeNode &n = tree[current];
            mesh_cluster_append_range(out, instances, n);
            if (n.left == -1)
                break;
            current = next_child(n, camera, limit, stack);
        }
    }
}

// Sorts each node into one of three cases: wholly inside, wholly outside, or crossing the border.
// The limit is checked for children only, so the root is entered at any distance, and copies of an
// entered node are not measured one by one.
void ObjectMeshCluster::get_instances(const BoundFrustum &frustum, const BoundFrustum *second,
                                      const vec3 &camera, float limit,
                                      Vector<const MeshInstance *> &out) const {
    out.clear();
    if (tree.size() == 0)
        return;
    MeshClusterStack stack;
    stack.append(0);
    while (stack.size() > 0) {
        int current = *stack.last();
        stack.remove(stack.size() - 1, 1);
        while (current != -1) {
            const ClusterTreeNode &n = tree[current];
            const BoundSphere &bs = n.bound_sphere;
            if (mesh_cluster_inside(frustum, second, bs, -bs.getRadius())) {
                // The subtree is finished by a walk with its own stack; the break then resumes
                // this walk at the next waiting node.
                collect_within(current, camera, limit, out);
                break;
            }
            if (!mesh_cluster_inside(frustum, second, bs, bs.getRadius()))
                break;
            for (int i = n.first; i < n.last; i++) {
                const BoundSphere &own = instances[i].bound_sphere;
                // In a crossing node each copy is tested by its own sphere, with the positive
                // radius, so partly visible copies are kept.
                if (mesh_cluster_inside(frustum, second, own, own.getRadius()))
                    out.append(&instances[i]);
            }
            if (n.left == -1)
                break;
            current = next_child(n, camera, limit, stack);
        }
    }
}

void ObjectMeshCluster::collect(Vector<const MeshInstance *> &out, const BoundFrustum &frustum,
                                const BoundFrustum *second, const vec3 &camera, float limit) {
    get_instances(frustum, second, camera, limit, out);
}

// The threshold comes from the centre in object space, so moving the whole cluster does not change
// which copies the band thins first.
int ObjectMeshCluster::is_instance_visible(const MeshInstance &instance, float d, float visible,
                                           float fade) {
    return isClusterFadeVisible(instance.bound_sphere.getCenter(), d, visible, fade);
}

void ObjectMeshCluster::get_segment_instances(const vec3 &p0, const vec3 &p1,
                                              Vector<const MeshInstance *> &out) const {
    out.clear();
    vec3 min(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::min(p0.z, p1.z));
    vec3 max(std::max(p0.x, p1.x), std::max(p0.y, p1.y), std::max(p0.z, p1.z));
    vec3 direction = p1 - p0;
    float squared_length = dot(direction, direction);
    mesh_cluster_walk(
        tree, instances, out,
        [&](const BoundSphere &bs) {
            // The cheap box test runs first and rejects most far nodes before the exact distance
            // to the segment is computed.
            return mesh_cluster_overlaps(bs, min, max) &&
                   mesh_cluster_segment_meets(bs, p0, direction, squared_length);
        },
        [](const BoundSphere &) { return 1; });
}

// Writes only to the caller's vector and not to collected, which lets several threads query at
// once, each with its own out. An invalid box yields an empty result.
int ObjectMeshCluster::getCollisionTransforms(const BoundBox &box,
                                              Vector<const MeshInstance *> &out) const {
    out.clear();
    if (!box.isValid() || tree.size() == 0)
        return 0;
    auto overlaps = [&](const BoundSphere &bs) {
        return mesh_cluster_overlaps(bs, box.getMin(), box.getMax());
    };
    mesh_cluster_walk(tree, instances, out, overlaps, overlaps);
    return out.size() > 0;
}

// Drawing.

RenderSurface *ObjectMeshCluster::draw(int pass, const BoundSphere *bs, RenderSurface *surface) {
    // Without copies the record is skipped by handing back its successor, so the caller's loop
    // moves on.
    if (tree.size() == 0)
        return surface->next;
    float scale = engine_globals.render->getDistanceScale();
    MeshClusterFade band{scale * visible_distance, scale * fade_distance};
    MeshInstanceFade fade;
    // With practically no fade distance the callback stays unset and no thinning is asked for.
    // Otherwise data points to the local band, which lives only until draw returns.
    if (band.fade > 1e-6f) {
        fade.visible = mesh_cluster_fade;
        fade.data = &band;
    }
    return lists.render(pass, bs, surface, *this, *this, fade, mesh.get());
}

RenderSurface *ObjectMeshCluster::render(int pass, RenderSurface *surface) {
    return draw(pass, nullptr, surface);
}

RenderSurface *ObjectMeshCluster::render(int pass, const BoundSphere &bs,
                                         RenderSurface *surface) {
    return draw(pass, &bs, surface);
}

RenderSurface *ObjectMeshCluster::renderShadow(int pass, RenderSurface *surface) {
    return render(pass, surface);
}

RenderSurface *ObjectMeshCluster::renderShadow(int pass, const BoundSphere &bs,
                                               RenderSurface *surface) {
    return render(pass, bs, surface);
}

// Surfaces.

int ObjectMeshCluster::get_num_surfaces() const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->getNumSurfaces() : 0;
}

int ObjectMeshCluster::findSurface(const char *surface_name) const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->findSurface(surface_name) : -1;
}

const char *ObjectMeshCluster::getSurfaceName(int surface) const {
    const Mesh *m = mesh_info();
    // A number at or past the surface count gives null; a negative one is not checked and must not
    // be passed.
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).name : nullptr;
}

int ObjectMeshCluster::getSurfaceResource(int) const {
    return mesh.getId();
}

int ObjectMeshCluster::getNumTriangles(int surface) const {
    const Mesh *m = mesh_geometry();
    // Three indices make a triangle, so 36 indices give 12.
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).num_indices / 3
                                                         : 0;
}

int ObjectMeshCluster::isLoaded() const {
    RenderManager *manager = engine_globals.render_manager;
    // The result is dropped; the call can matter only for its effect on the handle, and the answer
    // comes from the manager by the handle's id.
    mesh.get();
    return manager != nullptr && manager->isMeshLoaded(mesh.getId());
}

// Intersections: the copies the segment's walk finds, each test ending at the best hit so far.

int ObjectMeshCluster::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                       vec3 &normal, vec4 &texcoord, int &triangle,
                                       int surface) const {
    // Fills the shared scratch vector before the hit test reads it. Although the method is const,
    // two intersection queries on one cluster must not overlap in time, because each overwrites
    // collected.
    get_segment_instances(p0, p1, collected);
    return MeshInstanceHits(*this, mesh_geometry(), surface, 1)
        .getIntersection(collected, p0, p1, point, normal, texcoord, triangle);
}

int ObjectMeshCluster::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                       vec4 &plane, int &triangle, int surface) const {
    get_segment_instances(p0, p1, collected);
    return MeshInstanceHits(*this, mesh_geometry(), surface, 1)
        .getIntersection(collected, p0, p1, point, plane, triangle);
}

int ObjectMeshCluster::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    get_segment_instances(p0, p1, collected);
    return MeshInstanceHits(*this, mesh_geometry(), surface, 1).getIntersection(collected, p0, p1);
}
