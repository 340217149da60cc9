// The bone transform node under a real skinned object: it follows the named bone of its
// skinned parent from the pass after it was put there, as the frames pose it; under a parent
// that is not skinned, with an unknown bone, or once the parent's mesh lost the bone, it stays
// where it is.

#include "tests/objects/ObjectMeshSkinnedFixture.h"

#include "corelib/Xml.h"
#include "math/Transform.h"
#include "world/NodeDummy.h"
#include "world/WorldTransformBone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class WorldTransformBoneTest : public ObjectSkinnedTest {
protected:
    void pass() {
        nextFrame();
        node->flush(0.0f);
    }
    void TearDown() override {
        for (Node *root : {static_cast<Node *>(skinned.release()),
                           static_cast<Node *>(dummy.release())}) {
            if (root != nullptr)
                Node::deleteHierarchy(root);
        }
        ObjectSkinnedTest::TearDown();
    }

    // Deleted with whichever parent holds it (the test always gives it one).
    WorldTransformBone *node = new WorldTransformBone("b1");
    std::unique_ptr<NodeDummy> dummy = std::make_unique<NodeDummy>();
    std::unique_ptr<ObjectMeshSkinned> skinned;
};

// The chain's bones lie one unit apart along x, and in frame f every bone is moved by (0, f, 0).
TEST_F(WorldTransformBoneTest, FollowsTheBoneOfASkinnedParentOnly) {
    skinned = std::make_unique<ObjectMeshSkinned>(chain("chain.smesh").c_str());
    ASSERT_EQ(skinned->getNumBones(), 3);
    skinned->setFrame(3.0f);
    const mat4 start = translate(7.0f, 7.0f, 7.0f);
    node->setTransform(start);
    dummy->addChild(node);
    pass();
    EXPECT_EQ(node->getTransform(), start); // not skinned: untouched

    skinned->addChild(node);
    EXPECT_EQ(node->getTransform(), start); // from the next pass on
    pass();
    expectNearMatrix(node->getTransform(), translate(1.0f, 3.0f, 0.0f));
    skinned->setFrame(5.0f);
    pass();
    expectNearMatrix(node->getTransform(), translate(1.0f, 5.0f, 0.0f));

    node->setBoneName("b0");
    pass();
    expectNearMatrix(node->getTransform(), translate(0.0f, 5.0f, 0.0f));

    node->setBoneName("tail");
    skinned->setFrame(2.0f);
    pass();
    expectNearMatrix(node->getTransform(), translate(0.0f, 5.0f, 0.0f)); // no such bone

    // The mesh of one bone comes after the bone was found: its number is past the bones.
    node->setBoneName("b2");
    pass();
    expectNearMatrix(node->getTransform(), translate(2.0f, 2.0f, 0.0f));
    Xml xml;
    ASSERT_EQ(xml.parse(("<node><mesh>" + chain("one.smesh", 1) + "</mesh></node>").c_str()), 1);
    ASSERT_EQ(skinned->loadWorld(&xml), 1);
    ASSERT_EQ(skinned->getNumBones(), 1);
    pass();
    expectNearMatrix(node->getTransform(), translate(2.0f, 2.0f, 0.0f)); // the mesh lost it
}

} // namespace
