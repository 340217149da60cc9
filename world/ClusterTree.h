/* ClusterTree: the tree of bound spheres that sorts the stored copies of a cluster (the mesh
 * cluster's meshes, the world cluster's node files), and the fixed thinning of copies across a
 * cluster's fade band.
 *
 * The tree has two children per inner node; a leaf covers a contiguous range of the copies, of
 * at most seven unless a split cannot separate them. A split plane passes through the centroid
 * of the copies' sphere centres across the longest axis of their box (x when it is longer than
 * both others, else y when longer than z, else z); a copy below the plane goes left, and a side
 * left empty ends the split. The tree is stored in pre-order with the root at index 0, each
 * node's sphere built from the box of its copies.
 *
 * The fade threshold of a copy is seeded by its sphere centre's bits, so a copy shows or hides
 * the same way in every frame and in every cluster.
 *
 * Rules of use: plain functions over the owner's arrays; the owner keeps the tree and the copies
 * in step (a restored tree must pass isClusterTreeValid before it is walked).
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class StateReader;
class StateWriter;

struct ClusterTreeNode {
    // The children's indices, -1 in a leaf.
    int left = -1;
    int right = -1;
    // The copies [first, last) of a leaf; 0 and 0 in an inner node.
    int first = 0;
    int last = 0;
    BoundSphere bound_sphere;
};

// What the split reads of one copy, in the owner's space: its sphere centre and its box (an
// empty box adds nothing to the node's bounds).
struct ClusterTreeItem {
    vec3 center;
    BoundBox bound_box;
};

// Builds the tree over the items; order receives the items' indices in leaf order, the order in
// which the owner must keep its copies. No items give an empty tree.
void buildClusterTree(const Vector<ClusterTreeItem> &items, Vector<int> &order,
                      Vector<ClusterTreeNode> &tree);

// 1 when the tree names only its own nodes, each after its parent and with one parent, and
// ranges of num copies: the walks then end and visit each node at most once.
int isClusterTreeValid(const Vector<ClusterTreeNode> &tree, int num);

// The nodes as counted records: left, right, first, last, sphere centre and radius.
void writeClusterTree(StateWriter &out, const Vector<ClusterTreeNode> &tree);
// Appends the records read; the caller checks in.ok and validity.
void readClusterTree(StateReader &in, Vector<ClusterTreeNode> &tree);

// 1 when a copy whose sphere centre is center shows at distance d: always nearer than visible,
// else with a chance of k squared, k = 1 - (d - visible) / fade clamped to 0..1, by a number
// fixed by the centre.
int isClusterFadeVisible(const vec3 &center, float d, float visible, float fade);
