/*
 * Places a node's children in a frame turned about a movable pivot point, and carries the matrices
 * that define it through files and saved states. The setters store a matrix and then reapply the
 * node's own transform, which leads to transform_changed, where the child frame and its inverse
 * are computed. The readers set the matrices first and run the base reader last, so that it works
 * with the new pivot.
 */
#include "world/NodePivot.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "render/resources/StateStream.h"

namespace {

FactoryCreator<Node, NodePivot> pivot_creator(Node::NODE_PIVOT);

// Compares exactly, without tolerance: a matrix one rounding step away from the identity still
// gets written.
int pivot_is_identity(const mat4 &m) {
    for (int i = 0; i < 16; i++) {
        if (m.mat[i] != mat4_identity.mat[i])
            return 0;
    }
    return 1;
}

} // namespace

NodePivot::NodePivot()
    : Node(NODE_PIVOT), pivot(mat4_identity), ipivot(mat4_identity), pivot_local(mat4_identity),
      child(mat4_identity), ichild(mat4_identity) {}

void NodePivot::setPivotTransform(const mat4 &transform) {
    pivot = transform;
    // transform_changed uses the stored inverse, so it must be renewed before the transform is
    // reapplied.
    inverse(ipivot, pivot);
    setTransform(getTransform());
}

void NodePivot::setLocalTransform(const mat4 &transform) {
    pivot_local = transform;
    setTransform(getTransform());
}

void NodePivot::transform_changed() {
    mat4 about;
    // With P a move by (2,0,0) and L a quarter turn about z, the child point (3,0,0) goes to
    // (1,0,0), turns to (0,1,0) and returns as (2,1,0), while (2,0,0) stays put.
    mul(about, pivot, pivot_local);
    mul(about, about, ipivot);
    mul(child, getWorldTransform(), about);
    inverse(ichild, child);
}

Node *NodePivot::clone() const {
    NodePivot *node = new NodePivot();
    node->pivot = pivot;
    node->ipivot = ipivot;
    node->pivot_local = pivot_local;
    copy(node);
    return node;
}

// Both children are optional; the base reader's setTransform computes the child frame.
int NodePivot::loadWorld(const Xml *xml) {
    struct Child {
        const char *name;
        mat4 *value;
    };
    // Read into copies, so a bad second matrix leaves the first unchanged too; an absent child
    // keeps the current value.
    mat4 read_pivot = pivot, read_local = pivot_local;
    for (const Child &entry : {Child{"pivot_transform", &read_pivot},
                               Child{"local_transform", &read_local}}) {
        if (!xml->isChild(entry.name))
            continue;
        if (!xml_get_mat4(xml->getChild(entry.name), *entry.value) || !is_finite(*entry.value)) {
            Log::error("NodePivot::loadWorld(): bad %s\n", entry.name);
            return 0;
        }
    }
    pivot = read_pivot;
    inverse(ipivot, pivot);
    pivot_local = read_local;
    return Node::loadWorld(xml);
}

int NodePivot::saveWorld(Xml *xml) const {
    if (!pivot_is_identity(pivot))
        xml_set_mat4(xml->addChild("pivot_transform"), pivot);
    if (!pivot_is_identity(pivot_local))
        xml_set_mat4(xml->addChild("local_transform"), pivot_local);
    return Node::saveWorld(xml);
}

int NodePivot::saveState(Stream &stream) const {
    StateWriter out(stream);
    // The inverse is not written: restoreState recomputes it after reading the two matrices in
    // this order.
    out.m4(pivot);
    out.m4(pivot_local);
    return out.ok && Node::saveState(stream);
}

int NodePivot::restoreState(Stream &stream) {
    StateReader in(stream);
    mat4 read_pivot, read_local;
    in.m4(read_pivot);
    in.m4(read_local);
    if (!in.ok) {
        Log::error("NodePivot::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!is_finite(read_pivot) || !is_finite(read_local)) {
        Log::error("NodePivot::restoreState(): bad transform\n");
        return 0;
    }
    pivot = read_pivot;
    inverse(ipivot, pivot);
    pivot_local = read_local;
    return Node::restoreState(stream);
}
