/* WorldCluster: many copies of a few node files at stored transforms, without a live node per
 * copy (type 10).
 *
 * Each reference loads one node file into a NodeReference kept disabled; each instance names a
 * reference, holds a transform relative to the cluster and the reference node's bound sphere
 * carried by it, and sorts into the cluster's sphere tree (ClusterTree). A view update collects
 * the instances inside the frustum (widened by the shadow radius) and within the scaled visible
 * plus fade distance, and gives each a real node: a clone of its reference's node, taken from
 * the reference's pool of released clones or made anew, placed at the instance and enabled.
 * Across the fade band an instance shows by its fixed threshold (isClusterFadeVisible).
 *
 * Once per engine frame a release pass gives the clones of instances unseen for more than 128
 * frames, or beyond the fade test, back to the pool, and trims each pool to no more nodes than
 * the reference has in use. The distance setters and disabling release every clone at once.
 *
 * Rules of use:
 * - The frustum given to update is in camera space; modelview maps world to camera space.
 * - Clones belong to the cluster (it is their possessor) and die with it; the reference nodes
 *   too. Free clones are never saved.
 * - Files and saved states are outside input: a bad position, a damaged tree, a reference index
 *   or an active index out of range is logged and refused.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "world/ClusterTree.h"
#include "world/Node.h"

class BoundFrustum;
class NodeReference;
class StateReader;

class WorldCluster : public Node {
public:
    WorldCluster();
    ~WorldCluster() override;

    // Negative values and NaN become 0; each setter releases every clone in use.
    void setVisibleDistance(float distance);
    float getVisibleDistance() const { return visible_distance; }
    void setFadeDistance(float distance);
    float getFadeDistance() const { return fade_distance; }
    void setShadowRadius(float radius);
    float getShadowRadius() const { return shadow_radius; }

    int getNumReferences() const { return references.size(); }
    const char *getReferenceName(int num) const { return references[num].name.get(); }
    // Clones in use and released clones waiting in the pool of a reference.
    int getNumActiveNodes(int num) const { return references[num].active.size(); }
    int getNumFreeNodes(int num) const { return references[num].free.size(); }

    int getNumNodes() const { return instances.size(); }
    // Empty text for an instance without a name.
    const char *getNodeName(int num) const;
    const mat4 &getNodeTransform(int num) const { return instances[num].transform; }
    NodeReference *getNodeReference(int num) const;
    // The clone the instance holds now, or null.
    Node *getNodeClone(int num) const { return instances[num].node; }
    const Vector<ClusterTreeNode> &getTree() const { return tree; }
    // The instances collected by the last view update, by index.
    const Vector<int> &getVisibleNodes() const { return collected; }

    void clearNodes();
    // Rebuilds the cluster from the enabled references among the nodes, each kept at its world
    // transform; one reference per file name. The given nodes do not change.
    void createNodes(const Vector<Node *> &nodes);

    // The view update: collects the instances seen in the frustum within distance (and the
    // cluster's own distances, all scaled by the render) and gives them clones.
    void update(const BoundFrustum &frustum, const mat4 &modelview, float distance);
    using Node::update;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void update_enabled() override;
    void transform_changed() override;

private:
    struct Reference {
        String name;
        NodeReference *node = nullptr;
        // Indices of the instances that hold a clone.
        Vector<int> active;
        Vector<Node *> free;
    };

    struct Instance {
        int reference = 0;
        int frame = -1;
        Node *node = nullptr;
        String name;
        mat4 transform;
        BoundSphere bound_sphere;
        float distance = 0.0f;
    };

    int add_reference(const char *name, NodeReference *node);
    Instance make_instance(int reference, const mat4 &transform, const char *name) const;
    void create_tree();
    void update_bounds();
    void release_nodes();
    void delete_nodes();
    // World transform of the clone of an instance.
    mat4 get_clone_transform(const Instance &instance) const;

    float get_distance(const BoundSphere &bs) const;
    int next_child(const ClusterTreeNode &n, float limit, Vector<int> &stack) const;
    void collect_range(const ClusterTreeNode &n, float limit, const BoundFrustum *frustum);
    void collect_nodes(int node, float limit);
    void collect_frustum(const BoundFrustum &frustum, float limit);
    int is_visible(const Instance &instance, float visible, float fade) const;
    void show_instance(int index, float visible, float fade);
    void release_pass(float visible, float fade);

    int save_clone(StateWriter &out, Stream &stream, const Instance &instance) const;
    int restore_clone(StateReader &in, Stream &stream, Instance &instance,
                      Vector<Node *> &made);
    int restore_instances(StateReader &in, Stream &stream, Vector<Node *> &made);
    void forget_clones(Vector<Node *> &made);
    int restore_active(StateReader &in);
    int restore_references(StateReader &in, Stream &stream);
    int restore_own(StateReader &in, Stream &stream, Vector<Node *> &made);

    // The engine frame of the last release pass.
    int release_frame = -1;
    float visible_distance = 1e9f;
    float fade_distance = 0.0f;
    float shadow_radius = 0.0f;
    Vector<Reference> references;
    Vector<Instance> instances;
    // The instances collected by the last update.
    Vector<int> collected;
    Vector<ClusterTreeNode> tree;
    // The camera of the running update, in cluster space.
    vec3 camera = vec3(0.0f);
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
