// NodePivot: children turned about the pivot point, the identity case that places children like
// a dummy, the element that writes only transforms other than the identity, the saved state and
// the clone.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"
#include "world/NodePivot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Places a child at (2, 0, 0) under a NodePivot and checks where it ends up when the pivot and
// local transforms are set directly, read from an element or left at identity. The state and clone
// test compares matrix entries instead. Most tests use a pivot point at x = 1 and a quarter turn
// about z, so a correct result puts the child at (1, 1, 0).
void expectPivotNear(const vec3 &actual, const vec3 &expected) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}

// The position is the translation column of the world matrix.
vec3 pivotPosition(const Node &node) {
    const mat4 &m = node.getWorldTransform();
    return vec3(m.m03, m.m13, m.m23);
}

// A pivot with one child at (2, 0, 0); the child is deleted before the pivot.
struct PivotWithChild {
    PivotWithChild() {
        child->setTransform(translate(2.0f, 0.0f, 0.0f));
        pivot->addChild(child);
    }
    // This body runs before the members are destroyed, so the child goes while its parent still
    // exists. It also frees the child when a test has already reset the pivot.
    ~PivotWithChild() { delete child; }

    std::unique_ptr<NodePivot> pivot = std::make_unique<NodePivot>();
    NodeDummy *child = new NodeDummy();
};

} // namespace

TEST(NodePivot, ChildrenTurnAboutThePivotPoint) {
    PivotWithChild tree;
    tree.pivot->setPivotTransform(translate(1.0f, 0.0f, 0.0f));
    tree.pivot->setLocalTransform(rotateZ(90.0f));
    // Relative to the pivot point the child is at (1, 0, 0); the quarter turn makes that (0, 1,
    // 0), and adding the point back gives (1, 1, 0).
    expectPivotNear(pivotPosition(*tree.child), vec3(1.0f, 1.0f, 0.0f));
    // Moving the node itself carries the turned child along, so only z changes.
    tree.pivot->setTransform(translate(0.0f, 0.0f, 5.0f));
    expectPivotNear(pivotPosition(*tree.child), vec3(1.0f, 1.0f, 5.0f));
    // The children's frame and its inverse agree.
    mat4 product;
    mul(product, tree.pivot->getChildTransform(), tree.pivot->getIChildTransform());
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(product.mat[i], mat4_identity.mat[i], 1e-5f);
}

TEST(NodePivot, IdentityTransformsPlaceChildrenLikeADummy) {
    PivotWithChild pivot_tree;
    auto dummy = std::make_unique<NodeDummy>();
    NodeDummy *child = new NodeDummy();
    child->setTransform(translate(2.0f, 0.0f, 0.0f));
    dummy->addChild(child);
    mat4 frame = rotateZ(30.0f);
    // A turn together with three different offsets, so that a mixed-up axis or a dropped
    // translation would show.
    frame.setColumn3(3, vec3(4.0f, 5.0f, 6.0f));
    pivot_tree.pivot->setTransform(frame);
    dummy->setTransform(frame);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(pivot_tree.child->getWorldTransform().mat[i],
                        child->getWorldTransform().mat[i]);
    // The dummy is still alive here and is released only at the end of the scope.
    delete child;
}

TEST(NodePivot, ElementWritesOnlyTransformsOtherThanIdentity) {
    NodePivot plain;
    Xml plain_xml("node");
    ASSERT_EQ(plain.saveWorld(&plain_xml), 1);
    EXPECT_FALSE(plain_xml.isChild("pivot_transform"));
    EXPECT_FALSE(plain_xml.isChild("local_transform"));

    PivotWithChild tree;
    tree.pivot->setPivotTransform(translate(1.0f, 0.0f, 0.0f));
    tree.pivot->setLocalTransform(rotateZ(90.0f));
    Xml xml("node");
    ASSERT_EQ(tree.pivot->saveWorld(&xml), 1);
    EXPECT_TRUE(xml.isChild("pivot_transform"));
    EXPECT_TRUE(xml.isChild("local_transform"));

    PivotWithChild read;
    ASSERT_EQ(read.pivot->loadWorld(&xml), 1);
    // Both transforms must have been read to get this point: without the pivot the child would be
    // at (0, 2, 0), without the turn at (2, 0, 0).
    expectPivotNear(pivotPosition(*read.child), vec3(1.0f, 1.0f, 0.0f));
}

TEST(NodePivot, ElementWithBadTransformIsRefused) {
    LogRecorder log;
    Xml xml;
    // The element has all 16 numbers and parses as XML, but 1e40 is beyond the largest float,
    // about 3.4e38, so the refusal has to come from loadWorld.
    ASSERT_EQ(xml.parse("<node type=\"NodePivot\"><pivot_transform>1 0 0 0 0 1 0 0 0 0 1 0 "
                        "1e40 0 0 1</pivot_transform></node>"),
              1);
    NodePivot pivot;
    EXPECT_EQ(pivot.loadWorld(&xml), 0);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"NodePivot::loadWorld(): bad pivot_transform\n"});
}

TEST(NodePivot, StateAndCloneKeepBothTransforms) {
    PivotWithChild tree;
    tree.pivot->setPivotTransform(translate(1.0f, 0.0f, 0.0f));
    tree.pivot->setLocalTransform(rotateZ(90.0f));
    Buffer buffer;
    ASSERT_EQ(tree.pivot->saveState(buffer), 1);
    int size = buffer.getSize();

    NodePivot restored;
    buffer.seekSet(0);
    // The source is destroyed before the restore, so the values can come only from the buffer.
    tree.pivot.reset();
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_FLOAT_EQ(restored.getPivotTransform().m03, 1.0f);
    // The entry m10 is the sine of the angle, which is 1 for 90 degrees and 0 for the identity.
    EXPECT_NEAR(restored.getLocalTransform().m10, 1.0f, 1e-6f);

    std::unique_ptr<Node> clone(restored.clone());
    // The clone comes back as a plain Node pointer; the cast checks that its real type was kept.
    auto *copy = dynamic_cast<NodePivot *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPivotTransform().m03, 1.0f);
    EXPECT_NEAR(copy->getLocalTransform().m10, 1.0f, 1e-6f);

    // Every shorter record is refused and logged.
    LogRecorder log;
    // The cuts run from an empty record to one that lacks just its last byte, each restored into a
    // fresh node.
    for (int cut : {0, 64, 127, size - 1}) {
        Buffer shorter;
        copyStatePrefix(buffer, cut, shorter);
        NodePivot target;
        EXPECT_EQ(target.restoreState(shorter), 0) << cut;
    }
    EXPECT_FALSE(log.texts("e").empty());
}
