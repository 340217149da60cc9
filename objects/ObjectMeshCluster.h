/* ObjectMeshCluster: one mesh drawn many times at transforms stored in the object (type 29),
 * rocks or trees placed by an editor tool or a script, without a node per copy. Its surfaces
 * are the mesh's surfaces.
 *
 * The copies keep transforms relative to the object and the mesh's bound sphere carried by
 * each. A tree of bound spheres with two children per inner node sorts them: a leaf covers a
 * contiguous range of the copies, of at most seven unless a split cannot separate them (the
 * split plane passes through the centroid of the copies' centres across the longest axis of
 * their box, and a side left empty ends the split). The tree is stored in pre-order with the
 * root at index 0.
 *
 * A view collects the copies by walking the tree: a subtree wholly inside the frustum is taken
 * without further tests, and the visible distance prunes whole nodes. Near the end of the
 * visible distance a fade band thins the copies, each by a threshold fixed by its position, so
 * a copy shows or hides the same way in every frame and in every cluster.
 *
 * Rules of use:
 * - createMeshes takes world transforms; getMeshTransform answers in object space and takes an
 *   index in [0, getNumMeshes()) unchecked.
 * - The copies and the tree change only on the main thread outside rendering and the physics
 *   step; getCollisionTransforms only reads them and may run on physics workers.
 * - Files and saved states are checked: a damaged `position` or tree is logged and refused.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "objects/MeshInstances.h"
#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"
#include "world/ClusterTree.h"
#include "world/NodeSectorSource.h"

class Mesh;

class ObjectMeshCluster : public Object,
                          public MeshInstanceLists::Owner,
                          public NodeSectorSource {
public:
    // Without a name (made by the node factory before loadWorld) the cluster has no surfaces.
    ObjectMeshCluster();
    explicit ObjectMeshCluster(const char *name);
    ~ObjectMeshCluster() override;

    Node *clone() const override;
    void flush(float ifps) override;

    const char *getMeshName() const override { return name.get(); }
    // The mesh with its geometry loaded, for physics and editor tools.
    Mesh *getMesh() const;

    // Negative distances (and NaN) become 0.
    void setVisibleDistance(float distance);
    float getVisibleDistance() const override { return visible_distance; }
    void setFadeDistance(float distance);
    float getFadeDistance() const override { return fade_distance; }
    void setShadowRadius(float radius);
    float getShadowRadius() const override { return shadow_radius; }

    int getNumMeshes() const { return instances.size(); }
    const mat4 &getMeshTransform(int num) const { return instances[num].transform; }
    // Replaces the copies by the world transforms, kept relative to the cluster.
    void createMeshes(const Vector<mat4> &transforms);
    void clearMeshes();

    // The copies whose sphere overlaps the object-space box; 1 when there are any.
    int getCollisionTransforms(const BoundBox &box, Vector<const MeshInstance *> &out) const;
    // The copies inside the frustum (and inside second when given) by the tree walk, nodes
    // pruned at limit from the camera point; all in object space.
    void get_instances(const BoundFrustum &frustum, const BoundFrustum *second,
                       const vec3 &camera, float limit, Vector<const MeshInstance *> &out) const;
    // The copies of every node whose sphere the segment passes through.
    void get_segment_instances(const vec3 &p0, const vec3 &p1,
                               Vector<const MeshInstance *> &out) const;
    // The fade band's thinning: 1 when the copy at distance d shows.
    static int is_instance_visible(const MeshInstance &instance, float d, float visible,
                                   float fade);

    const Vector<ClusterTreeNode> &getTree() const { return tree; }
    const Vector<MeshInstance> &getInstances() const { return instances; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    int findSurface(const char *name) const override;
    const char *getSurfaceName(int surface) const override;
    int getSurfaceResource(int surface) const override;
    // The triangles of one copy.
    int getNumTriangles(int surface) const override;
    int isLoaded() const override;
    // The distances apply per copy when the lists are made, not per surface.
    int hasSurfaceDistances() const override { return 0; }
    int hasShadows() const override { return 1; }

    using Object::render;
    using Object::renderShadow;
    // The copies of the pass's view lists; without copies nothing, at once. Across the fade band
    // each copy shows by its fixed threshold.
    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface) override;
    // Shadow maps draw the shadow pass's lists the same way.
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, const BoundSphere &bs, RenderSurface *surface) override;

    using Object::getIntersection;
    // Copies nearer than the surface's scaled minimum visible distance, or at least as far as
    // its scaled maximum visible plus fade distance, are not hit.
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                        int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override;

private:
    void collect(Vector<const MeshInstance *> &out, const BoundFrustum &frustum,
                 const BoundFrustum *second, const vec3 &camera, float limit) override;

    RenderSurface *draw(int pass, const BoundSphere *bs, RenderSurface *surface);
    Mesh *mesh_info() const;
    Mesh *mesh_geometry() const;
    void bind_mesh(const char *mesh_name);
    // A copy at the object-space transform, its sphere from the mesh's.
    MeshInstance make_instance(const mat4 &transform) const;
    void create_tree();
    int next_child(const ClusterTreeNode &n, const vec3 &camera, float limit,
                   Vector<int> &stack) const;
    void collect_within(int node, const vec3 &camera, float limit,
                        Vector<const MeshInstance *> &out) const;
    void update_bounds();

    String name;
    mutable RenderSharedPtr<Mesh> mesh;
    float visible_distance = 1e9f;
    float fade_distance = 0.0f;
    float shadow_radius = 0.0f;
    Vector<MeshInstance> instances;
    mutable Vector<const MeshInstance *> collected;
    Vector<ClusterTreeNode> tree;
    MeshInstanceLists lists;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
