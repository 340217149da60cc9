/*
 * Sorts a cluster's copies into a tree of bound spheres, checks and streams that tree, and thins
 * copies by distance. buildClusterTree runs a recursive split that fills a scratch node array and
 * the leaf order together, then copies the nodes into pre-order. Leaves hold ranges into that
 * order, not item indices, so the tree means nothing until the owner has arranged its copies the
 * same way.
 */
#include "world/ClusterTree.h"

#include "math/Random.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Copies a leaf holds before the tree tries to split it.
constexpr int CLUSTER_TREE_LEAF = 8;

// Works on nodes[node] by index, since the appends below can move the array and would leave a
// reference dangling. The recursion ends because both sides of a split are non-empty, hence
// smaller than the subset.
void cluster_tree_split(const Vector<ClusterTreeItem> &items, Vector<ClusterTreeNode> &nodes,
                        int node, const Vector<int> &subset, Vector<int> &out) {
    BoundBox box;
    vec3 centroid(0.0f);
    for (int index : subset) {
        box.expand(items[index].bound_box);
        centroid += items[index].center;
    }
    nodes[node].bound_sphere = box.isValid() ? BoundSphere(box) : BoundSphere();
    if (subset.size() >= CLUSTER_TREE_LEAF) {
        centroid *= 1.0f / float(subset.size());
        vec3 extent = box.isValid() ? box.getMax() - box.getMin() : vec3(0.0f);
        int axis = extent.x > extent.y && extent.x > extent.z ? 0 : extent.y > extent.z ? 1 : 2;
        Vector<int> left, right;
        for (int index : subset) {
            // Eight copies with centres at x = 0 to 7 and x the longest axis have centroid 3.5: 0
            // to 3 go left, 4 to 7 right, giving leaves [0, 4) and [4, 8). Copies that share one
            // centre all land on the right, so they stay a single leaf however many they are.
            if (items[index].center[axis] - centroid[axis] < 0.0f)
                left.append(index);
            else
                right.append(index);
        }
        if (left.size() > 0 && right.size() > 0) {
            int n = nodes.size();
            nodes.append(ClusterTreeNode());
            nodes.append(ClusterTreeNode());
            nodes[node].left = n;
            nodes[node].right = n + 1;
            // The left side is finished before the right one starts, so every subtree fills one
            // unbroken stretch of out.
            cluster_tree_split(items, nodes, n, left, out);
            cluster_tree_split(items, nodes, n + 1, right, out);
            return;
        }
    }
    nodes[node].first = out.size();
    out.append(subset);
    nodes[node].last = out.size();
}

// Appends the node's subtree in pre-order to out, the children's indices rewritten.
void cluster_tree_copy(const Vector<ClusterTreeNode> &nodes, int node,
                       Vector<ClusterTreeNode> &out) {
    // The split stores siblings side by side, so a root whose left child also split has children 1
    // and 2 and grandchildren 3 and 4. Copied here, the order is 0, 1, 3, 4, 2 and the root's
    // right child becomes 4.
    int index = out.size();
    out.append(nodes[node]);
    if (nodes[node].left == -1)
        return;
    out[index].left = out.size();
    cluster_tree_copy(nodes, nodes[node].left, out);
    out[index].right = out.size();
    cluster_tree_copy(nodes, nodes[node].right, out);
}

} // namespace

void buildClusterTree(const Vector<ClusterTreeItem> &items, Vector<int> &order,
                      Vector<ClusterTreeNode> &tree) {
    order.clear();
    tree.clear();
    if (items.size() == 0)
        return;
    Vector<int> all;
    all.allocate(items.size());
    for (int i = 0; i < items.size(); i++)
        all.append(i);
    order.allocate(items.size());
    Vector<ClusterTreeNode> nodes;
    nodes.append(ClusterTreeNode());
    cluster_tree_split(items, nodes, 0, all, order);
    tree.allocate(nodes.size());
    cluster_tree_copy(nodes, 0, tree);
}

int isClusterTreeValid(const Vector<ClusterTreeNode> &nodes, int num) {
    Vector<int> parents;
    parents.resize(nodes.size());
    for (int &count : parents)
        count = 0;
    for (int i = 0; i < nodes.size(); i++) {
        const ClusterTreeNode &n = nodes[i];
        if (n.left == -1 && n.right == -1) {
            if (n.first < 0 || n.first > n.last || n.last > num)
                return 0;
            continue;
        }
        // A node with just one child set to -1 also fails here, as -1 <= i. Children placed after
        // their parent rule out cycles.
        if (n.left <= i || n.right <= i || n.left >= nodes.size() || n.right >= nodes.size() ||
            n.left == n.right || n.first != 0 || n.last != 0)
            return 0;
        if (++parents[n.left] > 1 || ++parents[n.right] > 1)
            return 0;
    }
    // An empty tree is valid only for no copies.
    return nodes.size() > 0 || num == 0;
}

void writeClusterTree(StateWriter &out, const Vector<ClusterTreeNode> &tree) {
    out.i32(tree.size());
    for (const ClusterTreeNode &node : tree) {
        out.i32(node.left);
        out.i32(node.right);
        out.i32(node.first);
        out.i32(node.last);
        out.v3(node.bound_sphere.getCenter());
        out.f32(node.bound_sphere.getRadius());
    }
}

void readClusterTree(StateReader &in, Vector<ClusterTreeNode> &tree) {
    // Fields must be read in the order writeClusterTree writes them.
    readList(in, tree, [](ClusterTreeNode &node, StateReader &r) {
        vec3 center;
        float radius = 0.0f;
        r.i32(node.left);
        r.i32(node.right);
        r.i32(node.first);
        r.i32(node.last);
        r.v3(center);
        r.f32(radius);
        node.bound_sphere.set(center, radius);
    });
}

// The seed reads the centre's bits as integers and wraps in 32 bits, so equal positions give
// equal thresholds on every machine.
int isClusterFadeVisible(const vec3 &center, float d, float visible, float fade) {
    if (visible > d)
        return 1;
    uint32_t x, y, z;
    std::memcpy(&x, &center.x, 4);
    std::memcpy(&y, &center.y, 4);
    std::memcpy(&z, &center.z, 4);
    uint32_t seed = x + 113u * y + 413711u * z;
    Random random{int32_t(seed)};
    // With visible 100 and fade 50, distance 125 gives k = 0.5, so about a quarter of the copies
    // show. As a copy's number is fixed and k only falls with distance, a copy that has vanished
    // does not return farther out.
    float k = std::clamp(1.0f - (d - visible) / fade, 0.0f, 1.0f);
    return random.getFloat(0.0f, 1.0f) < k * k;
}
