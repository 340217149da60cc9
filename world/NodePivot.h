/* NodePivot: a node that turns and scales its children about a pivot (type 1).
 *
 * Besides its own transform the pivot holds two more: the pivot transform P, which places the
 * pivot point (and axes) in the node's frame, and the pivot-local transform L, applied about
 * that point. Children are placed in the frame C = W x (P x L x P^-1), W being the node's world
 * transform, so a rotation in L turns them about the pivot point rather than the node's origin.
 * With P and L the identity a pivot places its children like NodeDummy.
 *
 * Its element adds "pivot_transform" and "local_transform" (16 floats each, written only when
 * not the identity); its saved state adds P and L before the base record.
 *
 * Rules of use:
 * - getLocalTransform is the pivot-local transform L, not the node's local transform.
 * - Transforms read from files and saved states must be finite; others are refused with a
 *   logged error.
 */

#pragma once

#include "world/Node.h"

class NodePivot : public Node {
public:
    NodePivot();

    // Each setter moves the children to the new child frame.
    void setPivotTransform(const mat4 &transform);
    const mat4 &getPivotTransform() const { return pivot; }
    void setLocalTransform(const mat4 &transform);
    const mat4 &getLocalTransform() const { return pivot_local; }

    const mat4 &getChildTransform() const override { return child; }
    const mat4 &getIChildTransform() const override { return ichild; }
    void transform_changed() override;

    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    mat4 pivot;
    mat4 ipivot;
    mat4 pivot_local;
    mat4 child;
    mat4 ichild;
};
