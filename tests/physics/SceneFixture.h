/* What the tests of the physics scene share: a spatial index that the world's flush updates, a
 * physics object that takes one step per update, and collider objects carrying rigid or static
 * bodies of one shape, placed where the test says and owned by the fixture.
 */

#pragma once

#include "tests/physics/PhysicsFixture.h"

#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeSphere.h"
#include "world/WorldSpatial.h"

#include <memory>
#include <vector>

class SceneTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        physicsEvents().clear();
        host.world_flush = [this] { spatial.update(); };
        host.frame_time = physics->getIFps();
    }
    void TearDown() override {
        host.world_flush = nullptr;
        objects.clear();
        PhysicsTest::TearDown();
    }

    // A collider object at the place with a body of one shape: rigid (with a fixed id when
    // given) or static.
    template <class Kind = BodyRigid>
    Kind *addBody(Shape *shape, const mat4 &place, int id = -1) {
        auto object = std::make_unique<ObjectDummy>();
        object->setWorldTransform(place);
        object->setCollider(1);
        auto *body = new Kind(object.get());
        if (id >= 0)
            EXPECT_EQ(body->setID(id), 1) << id;
        body->addShape(shape);
        object->update_spatial();
        objects.push_back(std::move(object));
        return body;
    }
    BodyRigid *addBox(const vec3 &size, const mat4 &place, float mass = 1.0f, int id = -1) {
        auto *shape = new ShapeBox(size);
        shape->setMass(mass);
        return addBody(shape, place, id);
    }
    BodyRigid *addSphere(float radius, const mat4 &place, float mass = 1.0f, int id = -1) {
        auto *shape = new ShapeSphere(radius);
        shape->setMass(mass);
        return addBody(shape, place, id);
    }
    // A static slab whose top face is the plane z = 0 turned by the rotation.
    BodyDummy *addFloor(const mat4 &rotation = mat4_identity, float friction = 0.5f,
                        float restitution = 0.0f) {
        auto *shape = new ShapeBox(vec3(200.0f, 200.0f, 2.0f));
        shape->setFriction(friction);
        shape->setRestitution(restitution);
        return addBody<BodyDummy>(shape, rotation * translate(0.0f, 0.0f, -1.0f));
    }

    // One frame: an update that steps once, then the write-back into the objects.
    void frame() {
        physics->update();
        physics->flush();
    }
    void frames(int num) {
        for (int i = 0; i < num; i++)
            frame();
    }
    // The islands of a build around the origin, without a step.
    void build() {
        spatial.update();
        physics->getScene().create_islands(BoundSphere(vec3(0.0f), 1e9f));
    }
    PhysicsScene &scene() { return physics->getScene(); }

    WorldSpatial spatial;
    std::vector<std::unique_ptr<ObjectDummy>> objects;
};
