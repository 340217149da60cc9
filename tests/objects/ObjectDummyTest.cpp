// The surfaceless object: factory, bounds with and without a body, element and clone.

#include "tests/objects/ObjectFixture.h"

#include "math/Transform.h"
#include "objects/ObjectDummy.h"

using ObjectDummyTest = ObjectTest;

TEST_F(ObjectDummyTest, IsMadeByTheFactoryWithoutSurfaces) {
    std::unique_ptr<Node> by_id(Node::createNode(Node::OBJECT_DUMMY));
    std::unique_ptr<Node> by_name(Node::createNode("ObjectDummy"));
    // Fatal here, because the static_cast below dereferences by_id without another check.
    ASSERT_NE(dynamic_cast<ObjectDummy *>(by_id.get()), nullptr);
    ASSERT_NE(dynamic_cast<ObjectDummy *>(by_name.get()), nullptr);
    ObjectDummy &dummy = *static_cast<ObjectDummy *>(by_id.get());
    EXPECT_EQ(dummy.getNumSurfaces(), 0);
    EXPECT_EQ(dummy.getSurfaceName(0), nullptr);
    EXPECT_EQ(dummy.getNumTriangles(0), 0);
    // With no body and no surfaces the local box is empty: its minimum lies above its maximum.
    EXPECT_EQ(dummy.getBoundBox().getMin().x, 1e9f);
    EXPECT_EQ(dummy.getBoundBox().getMax().x, -1e9f);
    EXPECT_EQ(dummy.getBoundBox(0).getMin().y, 1e9f);
}

TEST_F(ObjectDummyTest, WorldBoundsAreAPointOrTheBodys) {
    ObjectDummy dummy;
    dummy.setWorldTransform(translate(vec3(5.0f, -2.0f, 1.0f)));
    BoundBox point = dummy.getWorldBoundBox();
    // The point is a box reaching 1e-6 to each side, so x runs from 5 - 1e-6 to 5 + 1e-6. Floats
    // near 5 are about 5e-7 apart, which is why the width is compared with a tolerance of 1e-6.
    EXPECT_NEAR(point.getMin().x, 5.0f - 1e-6f, 1e-6f);
    EXPECT_NEAR(point.getMax().x - point.getMin().x, 2e-6f, 1e-6f);
    EXPECT_NEAR(point.getMax().y - point.getMin().y, 2e-6f, 1e-6f);
    EXPECT_NEAR(dummy.getWorldBoundSphere().getCenter().y, -2.0f, 1e-6f);
    EXPECT_NEAR(dummy.getWorldBoundSphere().getRadius(), 1e-6f, 1e-7f);

    auto *body = new RecordingBody();
    body->setBox(BoundBox(vec3(-3.0f), vec3(4.0f)), BoundSphere(vec3(1.0f), 7.0f));
    dummy.setBody(body, 1);
    dummy.update_spatial();
    // RecordingBody::update_bounds does nothing, so the body keeps the box and sphere from setBox,
    // and the dummy answers exactly those instead of a point at its position.
    EXPECT_EQ(dummy.getWorldBoundBox().getMin().x, -3.0f);
    EXPECT_EQ(dummy.getWorldBoundBox().getMax().z, 4.0f);
    EXPECT_EQ(dummy.getWorldBoundSphere().getRadius(), 7.0f);
}

TEST_F(ObjectDummyTest, WritesNoSurfaceOrBodyWithoutABody) {
    ObjectDummy dummy;
    EXPECT_EQ(objectElement(dummy), "<node type=\"ObjectDummy\" id=\"0\"/>");
    dummy.setBody(new RecordingBody(), 1);
    EXPECT_EQ(objectElement(dummy),
              "<node type=\"ObjectDummy\" id=\"0\">"
              "<body type=\"BodyRigid\" id=\"0\" mass=\"1\"/></node>");
}

TEST_F(ObjectDummyTest, ACloneCarriesACloneOfTheBody) {
    ObjectDummy dummy;
    auto *body = new RecordingBody();
    // Not the default mass of 1, so a clone that merely constructed a new body would fail.
    body->mass = 3.0f;
    dummy.setBody(body, 1);
    std::unique_ptr<Node> clone(dummy.clone());
    auto *copy = dynamic_cast<ObjectDummy *>(clone.get());
    ASSERT_NE(copy, nullptr);
    auto *cloned = static_cast<RecordingBody *>(copy->getBody());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, body);
    EXPECT_EQ(cloned->mass, 3.0f);
    // The back pointer must name the copy, since RecordingBody::clone attaches the new body to the
    // object it is given.
    EXPECT_EQ(cloned->getObject(), copy);
}
