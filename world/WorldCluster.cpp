#include "world/WorldCluster.h"

#include "corelib/Factory.h"
#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "math/BoundFrustum.h"
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "world/NodeReference.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, WorldCluster> cluster_creator(Node::WORLD_CLUSTER);

// Frames an instance keeps its clone after it was last seen.
constexpr unsigned CLUSTER_KEEP_FRAMES = 128;

using ClusterStack = VectorStack<int, 128>;

float cluster_clamp(float value) {
    return value > 0.0f ? value : 0.0f;
}

float cluster_distance_scale() {
    Render *render = engine_globals.render;
    return render != nullptr ? render->getDistanceScale() : 1.0f;
}

// Both tests of a view volume, with the radius given (negated asks for the whole sphere).
int cluster_inside(const BoundFrustum &frustum, const BoundSphere &bs, float radius) {
    return frustum.inside(bs.getCenter(), radius) && frustum.insidePortals(bs.getCenter(), radius);
}

// A clone of a reference's node made apart from any save's shared buffers.
Node *cluster_clone(const Node *node) {
    Editor::clearBuffers();
    return node->clone();
}

} // namespace

WorldCluster::WorldCluster() : Node(WORLD_CLUSTER) {}

WorldCluster::~WorldCluster() {
    delete_nodes();
}

void WorldCluster::setVisibleDistance(float distance) {
    visible_distance = cluster_clamp(distance);
    release_nodes();
}

void WorldCluster::setFadeDistance(float distance) {
    fade_distance = cluster_clamp(distance);
    release_nodes();
}

void WorldCluster::setShadowRadius(float radius) {
    shadow_radius = cluster_clamp(radius);
    release_nodes();
}

const char *WorldCluster::getNodeName(int num) const {
    const char *name = instances[num].name.get();
    return name != nullptr ? name : "";
}

NodeReference *WorldCluster::getNodeReference(int num) const {
    return references[instances[num].reference].node;
}

/******************************************************************************\
*
* Instances, tree and bounds
*
\******************************************************************************/

int WorldCluster::add_reference(const char *name, NodeReference *node) {
    references.append(Reference());
    Reference &reference = *references.last();
    reference.name = name;
    reference.node = node;
    node->setEnabled(0);
    possess(node, this);
    return references.size() - 1;
}

WorldCluster::Instance WorldCluster::make_instance(int reference, const mat4 &transform,
                                                   const char *name) const {
    Instance instance;
    instance.reference = reference;
    instance.transform = transform;
    instance.name = name;
    BoundSphere bs = references[reference].node->getBoundSphere();
    instance.bound_sphere.set(bs, transform);
    return instance;
}

void WorldCluster::create_tree() {
    Vector<ClusterTreeItem> items;
    items.allocate(instances.size());
    for (const Instance &instance : instances) {
        BoundBox bb = references[instance.reference].node->getBoundBox();
        items.append({instance.bound_sphere.getCenter(), BoundBox(bb, instance.transform)});
    }
    Vector<int> order;
    buildClusterTree(items, order, tree);
    Vector<Instance> sorted;
    sorted.allocate(order.size());
    for (int index : order)
        sorted.append(instances[index]);
    instances = sorted;
}

void WorldCluster::update_bounds() {
    bound_box.clear();
    for (const Instance &instance : instances) {
        BoundBox bb = references[instance.reference].node->getBoundBox();
        bound_box.expand(BoundBox(bb, instance.transform));
    }
    bound_sphere = bound_box.isValid() ? BoundSphere(bound_box) : BoundSphere();
    update_spatial();
}

void WorldCluster::release_nodes() {
    for (Reference &reference : references) {
        for (int index : reference.active) {
            Instance &instance = instances[index];
            instance.node->setEnabled(0);
            reference.free.append(instance.node);
            instance.node = nullptr;
        }
        reference.active.clear();
    }
}

void WorldCluster::delete_nodes() {
    for (Reference &reference : references) {
        for (Node *node : reference.free)
            deleteHierarchy(node);
        deleteHierarchy(reference.node);
    }
    for (Instance &instance : instances) {
        if (instance.node != nullptr)
            deleteHierarchy(instance.node);
    }
    references.clear();
    instances.clear();
    collected.clear();
    tree.clear();
}

void WorldCluster::clearNodes() {
    delete_nodes();
    update_bounds();
}

void WorldCluster::createNodes(const Vector<Node *> &nodes) {
    delete_nodes();
    for (const Node *node : nodes) {
        if (!isNode(node) || node->getType() != NODE_REFERENCE || !node->isEnabled())
            continue;
        const auto *given = static_cast<const NodeReference *>(node);
        int reference = -1;
        for (int i = 0; i < references.size() && reference == -1; i++) {
            if (references[i].name == given->getNodeName())
                reference = i;
        }
        if (reference == -1) {
            auto *copy = static_cast<NodeReference *>(cluster_clone(given));
            copy->setParent(nullptr);
            copy->setWorldTransform(mat4_identity);
            reference = add_reference(given->getNodeName(), copy);
        }
        mat4 transform = getIWorldTransform() * given->getWorldTransform();
        instances.append(make_instance(reference, transform, given->getName()));
    }
    create_tree();
    update_bounds();
}

mat4 WorldCluster::get_clone_transform(const Instance &instance) const {
    // A restored clone may outlive the file its reference could not load.
    const Node *root = references[instance.reference].node->getNode();
    return getWorldTransform() * instance.transform *
           (root != nullptr ? root->getTransform() : mat4_identity);
}

void WorldCluster::update_enabled() {
    if (!isEnabled())
        release_nodes();
    Node::update_enabled();
}

void WorldCluster::transform_changed() {
    for (const Reference &reference : references) {
        for (int index : reference.active)
            instances[index].node->setWorldTransform(get_clone_transform(instances[index]));
    }
}

/******************************************************************************\
*
* View update
*
\******************************************************************************/

float WorldCluster::get_distance(const BoundSphere &bs) const {
    return length(bs.getCenter() - camera) - bs.getRadius();
}

// The child to continue with, -1 for none; with both within the limit the right one waits on
// the stack.
int WorldCluster::next_child(const ClusterTreeNode &n, float limit, Vector<int> &stack) const {
    float dl = get_distance(tree[n.left].bound_sphere);
    float dr = get_distance(tree[n.right].bound_sphere);
    if (dl < limit) {
        if (dr < limit)
            stack.append(n.right);
        return n.left;
    }
    return dr < limit ? n.right : -1;
}

// The node's own instances within the limit, those outside the frustum (when given) skipped.
void WorldCluster::collect_range(const ClusterTreeNode &n, float limit,
                                 const BoundFrustum *frustum) {
    for (int i = n.first; i < n.last; i++) {
        Instance &instance = instances[i];
        const BoundSphere &bs = instance.bound_sphere;
        if (frustum != nullptr && !cluster_inside(*frustum, bs, bs.getRadius()))
            continue;
        instance.distance = get_distance(bs);
        if (instance.distance <= limit)
            collected.append(i);
    }
}

void WorldCluster::collect_nodes(int node, float limit) {
    ClusterStack stack;
    stack.append(node);
    while (stack.size() > 0) {
        int current = *stack.last();
        stack.remove(stack.size() - 1, 1);
        while (current != -1) {
            const ClusterTreeNode &n = tree[current];
            collect_range(n, limit, nullptr);
            current = n.left != -1 ? next_child(n, limit, stack) : -1;
        }
    }
}

void WorldCluster::collect_frustum(const BoundFrustum &frustum, float limit) {
    ClusterStack stack;
    stack.append(0);
    while (stack.size() > 0) {
        int current = *stack.last();
        stack.remove(stack.size() - 1, 1);
        while (current != -1) {
            const ClusterTreeNode &n = tree[current];
            const BoundSphere &bs = n.bound_sphere;
            if (cluster_inside(frustum, bs, -bs.getRadius())) {
                collect_nodes(current, limit);
                break;
            }
            if (!cluster_inside(frustum, bs, bs.getRadius()))
                break;
            collect_range(n, limit, &frustum);
            current = n.left != -1 ? next_child(n, limit, stack) : -1;
        }
    }
}

int WorldCluster::is_visible(const Instance &instance, float visible, float fade) const {
    return isClusterFadeVisible(instance.bound_sphere.getCenter(), instance.distance, visible,
                                fade);
}

void WorldCluster::show_instance(int index, float visible, float fade) {
    Instance &instance = instances[index];
    Reference &reference = references[instance.reference];
    if (instance.node != nullptr || reference.node->getNode() == nullptr)
        return;
    if (fade > 1e-6f && !is_visible(instance, visible, fade))
        return;
    Node *node = nullptr;
    if (reference.free.size() > 0) {
        node = *reference.free.last();
        reference.free.remove(reference.free.size() - 1, 1);
    } else {
        node = cluster_clone(reference.node->getNode());
        possess(node, this);
    }
    instance.node = node;
    reference.active.append(index);
    if (instance.name.size() > 0)
        node->setName(instance.name.get());
    node->setWorldTransform(get_clone_transform(instance));
    node->setEnabled(1);
}

void WorldCluster::release_pass(float visible, float fade) {
    // The engine counter wraps, and so does the age taken from it.
    unsigned now = unsigned(engine_globals.frame);
    for (Reference &reference : references) {
        for (int i = 0; i < reference.active.size();) {
            Instance &instance = instances[reference.active[i]];
            if (now - unsigned(instance.frame) <= CLUSTER_KEEP_FRAMES &&
                is_visible(instance, visible, fade)) {
                i++;
                continue;
            }
            instance.node->setEnabled(0);
            reference.free.append(instance.node);
            instance.node = nullptr;
            reference.active[i] = *reference.active.last();
            reference.active.remove(reference.active.size() - 1, 1);
        }
        int kept = reference.active.size();
        while (reference.free.size() > kept) {
            deleteHierarchy(reference.free[kept]);
            reference.free[kept] = *reference.free.last();
            reference.free.remove(reference.free.size() - 1, 1);
        }
    }
}

void WorldCluster::update(const BoundFrustum &frustum, const mat4 &modelview, float distance) {
    if (tree.size() == 0)
        return;
    collected.clear();
    mat4 imodelview;
    inverse(imodelview, modelview);
    camera = getIWorldTransform() * (imodelview * vec3(0.0f));
    float scale = cluster_distance_scale();
    float visible = scale * visible_distance;
    float fade = scale * fade_distance;
    float limit = std::min(visible + fade, scale * distance);
    BoundFrustum local(frustum);
    local.setTransform(modelview * getWorldTransform());
    local.expand(shadow_radius);
    collect_frustum(local, limit);
    int now = engine_globals.frame;
    for (int index : collected) {
        if (instances[index].frame == now)
            continue;
        instances[index].frame = now;
        show_instance(index, visible, fade);
    }
    if (release_frame != now) {
        release_frame = now;
        release_pass(visible, fade);
    }
}
