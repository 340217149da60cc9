// BodyRigid: mass properties, free fall, speed limits and prediction against numpy and scipy;
// the step's hooks called in the step's order on one or two bodies with contacts the tests make
// (freezing and waking, the life of a contact, a pair of bodies); the transform modes, the
// contact accessors, clones and the shapes made from an object.

#include "tests/physics/PhysicsFixture.h"
#include "tests/physics/ShapeFixture.h"

#include "editor/Editor.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRigid.h"
#include "physics/ContactSolver.h"
#include "physics/RigidState.h"
#include "physics/collision/ShapeConvex.h"
#include "render/core/NULLRenderManager.h"
#include "world/Property.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

namespace {

// The numbers rigid_body.py prints for the evaluation, in order.
std::vector<double> rigidOracle(const char *evaluation, const std::string &input) {
    return runPhysicsNumbers("rigid_body", input, {evaluation});
}

void expectClose(double value, double expected, double tolerance, const std::string &what) {
    EXPECT_LE(std::fabs(value - expected), tolerance * std::max(std::fabs(expected), 1.0))
        << what << ": " << value << " against " << expected;
}

// The surface a body rests on: an object with one surface, whose property the test may give.
class GroundObject : public ObjectDummy {
public:
    GroundObject() { update_surfaces(); }
    using Object::getProperty;
    Property *getProperty(int) const override { return property; }

    Property *property = nullptr;

protected:
    int get_num_surfaces() const override { return 1; }
};

// A contact of the shape with the ground's surface below it, or with another shape.
ShapeContact groundContact(Shape *shape, Object *ground, const vec3 &point, float depth,
                           int id = 0) {
    return {id, 0, 0.0f, depth, point, UNIT_Z, shape, nullptr, ground};
}

ShapeContact pairContact(Shape *shape, Shape *other, const vec3 &point, const vec3 &normal,
                         float depth, int id = 0) {
    return {id, -1, 0.0f, depth, point, normal, shape, other, other->getBody()->getObject()};
}

class BodyRigidTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        physicsEvents().clear();
    }

    // A body of one sphere of the mass and radius at the position, not restituting.
    std::unique_ptr<BodyRigid> sphereBody(float mass, float radius, const vec3 &position) {
        auto body = std::make_unique<BodyRigid>();
        auto *shape = new ShapeSphere(radius);
        shape->setMass(mass);
        shape->setRestitution(0.0f);
        body->addShape(shape);
        body->setTransform(translate(position));
        return body;
    }

    /* One step of the bodies in the step's order: report passes each body the contacts the
     * narrow phase would find, then the records are filled, prepared (warm start first), the
     * bodies begin, the records are solved twice per iteration, the bodies end and keep the
     * solver's results.
     */
    void step(const std::vector<BodyRigid *> &bodies,
              const std::function<std::vector<ShapeContact>(BodyRigid *)> &report = nullptr) {
        const float ifps = physics->getIFps();
        for (BodyRigid *body : bodies) {
            Vector<ShapeContact> list;
            if (report)
                for (const ShapeContact &c : report(body))
                    list.append(c);
            body->add_contacts(list);
        }
        records.clear();
        for (BodyRigid *body : bodies)
            body->prepare_contacts(records);
        std::vector<SolverContact *> pointers;
        for (SolverContact &r : records)
            pointers.push_back(&r);
        contacts_prepare(pointers.data(), int(pointers.size()),
                         physics->getPenetrationFactor() / ifps);
        for (BodyRigid *body : bodies)
            body->solve_begin(ifps);
        for (int i = 0; i < physics->getNumIterations(); i++) {
            contacts_solve(pointers.data(), int(pointers.size()));
            contacts_solve(pointers.data(), int(pointers.size()));
        }
        for (BodyRigid *body : bodies)
            body->solve_end(ifps);
        for (BodyRigid *body : bodies)
            body->store_contacts(records);
    }

    Vector<SolverContact> records;
    GroundObject ground;
};

/******************************************************************************\
 *
 * Mass properties
 *
\******************************************************************************/

struct MassShape {
    int type;
    ShapeSizes sizes;
    float mass;
    mat4 place;
    int enabled = 1;
};

// The parallel-axis sums of boxes, spheres, capsules and a cylinder at offsets and turns, with
// the floor that keeps no principal moment below a quarter of the largest at the same trace:
// two unit boxes side by side, a mixed set, a long thin box and a long thin turned capsule (both
// floored), and a set with a disabled shape that counts for nothing.
TEST_F(BodyRigidTest, MassPropertiesAreTheParallelAxisSums) {
    const std::vector<std::vector<MassShape>> bodies = {
        {{Shape::SHAPE_BOX, {1.0f, 1.0f, 1.0f}, 1.0f, translate(-0.5f, 0.0f, 0.0f)},
         {Shape::SHAPE_BOX, {1.0f, 1.0f, 1.0f}, 1.0f, translate(0.5f, 0.0f, 0.0f)}},
        {{Shape::SHAPE_SPHERE, {0.5f, 0.0f, 0.0f}, 2.0f, translate(0.0f, 0.0f, 1.0f)},
         {Shape::SHAPE_CAPSULE,
          {0.25f, 1.0f, 0.0f},
          1.0f,
          translate(1.0f, 0.0f, 0.0f) * rotateX(90.0f)},
         {Shape::SHAPE_BOX,
          {0.5f, 1.0f, 2.0f},
          3.0f,
          translate(-1.0f, 0.5f, 0.0f) * rotate(vec3(1.0f, 1.0f, 0.0f), 30.0f)},
         {Shape::SHAPE_CYLINDER,
          {0.3f, 0.8f, 0.0f},
          1.5f,
          translate(0.2f, -1.0f, 0.4f) * rotateY(60.0f)}},
        {{Shape::SHAPE_BOX, {0.1f, 0.1f, 10.0f}, 1.0f, mat4_identity}},
        {{Shape::SHAPE_CAPSULE,
          {0.05f, 8.0f, 0.0f},
          2.0f,
          translate(0.0f, 3.0f, -1.0f) * rotateY(45.0f)}},
        {{Shape::SHAPE_SPHERE, {1.0f, 0.0f, 0.0f}, 4.0f, translate(2.0f, 0.0f, 0.0f)},
         {Shape::SHAPE_BOX, {1.0f, 1.0f, 1.0f}, 9.0f, translate(-3.0f, 0.0f, 0.0f), 0}},
    };
    std::ostringstream input;
    input.precision(9);
    std::vector<std::unique_ptr<BodyRigid>> made;
    for (const std::vector<MassShape> &shapes : bodies) {
        auto body = std::make_unique<BodyRigid>();
        body->setTransform(translate(5.0f, -2.0f, 1.0f) * rotateZ(40.0f));
        int enabled = 0;
        for (const MassShape &s : shapes)
            enabled += s.enabled;
        input << enabled;
        for (const MassShape &s : shapes) {
            std::unique_ptr<Shape> shape = makePrimitive(s.type, s.sizes);
            shape->setMass(s.mass);
            shape->setEnabled(s.enabled);
            body->addShape(shape.release(), s.place);
            if (!s.enabled)
                continue;
            input << ' ' << s.type << ' ' << s.sizes.a << ' ' << s.sizes.b << ' ' << s.sizes.c
                  << ' ' << s.mass;
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++)
                    input << ' ' << s.place.element(r, c);
            for (int r = 0; r < 3; r++)
                input << ' ' << s.place.element(r, 3);
        }
        input << '\n';
        made.push_back(std::move(body));
    }
    std::vector<double> expected = rigidOracle("mass", input.str());
    ASSERT_EQ(expected.size(), made.size() * 13);
    for (size_t i = 0; i < made.size(); i++) {
        const BodyRigid &body = *made[i];
        const double *e = &expected[i * 13];
        std::string what = "body " + std::to_string(i);
        expectClose(body.getMass(), e[0], 1e-6, what + " mass");
        expectClose(body.getIMass(), 1.0 / e[0], 1e-6, what + " inverse mass");
        for (int k = 0; k < 3; k++)
            expectClose(body.getCenterOfMass()[k], e[1 + k], 1e-5, what + " centre");
        const mat3 &inertia = body.getInertia();
        double largest = 0.0;
        for (int k = 0; k < 9; k++)
            largest = std::max(largest, std::fabs(e[4 + k]));
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                EXPECT_LE(std::fabs(inertia.mat[mat3::index(r, c)] - e[4 + 3 * r + c]),
                          1e-5 * largest)
                    << what << " inertia " << r << c;
        EXPECT_EQ(inertia.m10, inertia.m01) << what;
        EXPECT_EQ(inertia.m20, inertia.m02) << what;
        EXPECT_EQ(inertia.m21, inertia.m12) << what;
        float low = std::min({inertia.m00, inertia.m11, inertia.m22});
        float high = std::max({inertia.m00, inertia.m11, inertia.m22});
        EXPECT_GE(low, 0.25f * high * (1.0f - 1e-5f)) << what;
        // The world quantities follow the body's placement.
        mat3 r = mat3(body.getTransform()), world = r * inertia, product;
        transpose(product, r);
        world = world * product;
        product = body.getIWorldInertia() * world;
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(product.mat[mat3::index(k / 3, k % 3)], k / 3 == k % 3, 1e-3f) << what;
        expectNearVector(body.getWorldCenterOfMass(), body.getTransform() * body.getCenterOfMass(),
                         1e-6f, what + " world centre");
    }
}

// A body without shapes has no mass and stays where it is; with shape_based off the three
// setters last, and mass 0 stops the body; a singular tensor stops it from turning.
TEST_F(BodyRigidTest, BodiesWithoutMass) {
    BodyRigid empty;
    empty.setTransform(translate(1.0f, 2.0f, 3.0f));
    empty.setLinearVelocity(vec3(1.0f));
    empty.setMass(5.0f);
    EXPECT_EQ(empty.getMass(), 0.0f) << "shape based";
    EXPECT_EQ(empty.getLinearVelocity(), vec3(0.0f));
    for (int i = 0; i < 5; i++)
        step({&empty});
    expectNearVector(empty.getTransform().getColumn3(3), vec3(1.0f, 2.0f, 3.0f), 0.0f, "stays");

    BodyRigid manual;
    manual.setShapeBased(0);
    manual.setMass(2.0f);
    manual.setCenterOfMass(vec3(0.0f, 0.0f, 1.0f));
    manual.setInertia(mat3_identity * 3.0f);
    manual.addShape(new ShapeSphere(1.0f));
    EXPECT_EQ(manual.getMass(), 2.0f);
    EXPECT_EQ(manual.getIMass(), 0.5f);
    EXPECT_EQ(manual.getCenterOfMass(), vec3(0.0f, 0.0f, 1.0f));
    manual.setInertia(mat3());
    manual.addImpulse(vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(manual.getAngularVelocity(), vec3(0.0f)) << "a singular tensor";
    EXPECT_EQ(manual.getLinearVelocity(), vec3(0.0f, 0.5f, 0.0f));
    manual.setMass(-1.0f);
    EXPECT_EQ(manual.getMass(), 0.0f);
    EXPECT_EQ(manual.getLinearVelocity(), vec3(0.0f));
}

/******************************************************************************\
 *
 * Free fall, limits and freezing
 *
\******************************************************************************/

// 600 steps of free fall are the float32 sequence of the semi-implicit step with exponential
// damping: with the default damping, with the body's own added and a start velocity, and under
// another gravity.
TEST_F(BodyRigidTest, FreeFallIsTheSemiImplicitSequence) {
    struct Case {
        float mass, world_damping, body_damping;
        vec3 gravity, velocity, position;
    };
    const Case cases[] = {
        {1.0f, 0.01f, 0.0f, vec3(0.0f, 0.0f, -9.81f), vec3(0.0f), vec3(0.0f, 0.0f, 100.0f)},
        {7.5f, 0.01f, 0.3f, vec3(0.0f, 0.0f, -9.81f), vec3(2.0f, -1.0f, 5.0f), vec3(1.0f)},
        {0.2f, 0.0f, 0.0f, vec3(1.0f, 2.0f, -3.0f), vec3(0.0f), vec3(-4.0f, 0.5f, 0.0f)},
    };
    const int steps = 600;
    physics->setMaxLinearVelocity(1e4f);
    std::ostringstream input;
    input.precision(9);
    for (const Case &c : cases)
        input << physics->getIFps() << ' ' << steps << ' ' << c.mass << ' ' << c.gravity.x << ' '
              << c.gravity.y << ' ' << c.gravity.z << ' ' << c.world_damping << ' '
              << c.body_damping << ' ' << c.velocity.x << ' ' << c.velocity.y << ' ' << c.velocity.z
              << ' ' << c.position.x << ' ' << c.position.y << ' ' << c.position.z << '\n';
    std::vector<double> expected = rigidOracle("fall", input.str());
    ASSERT_EQ(expected.size(), std::size(cases) * (steps * 3 + 3));
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        physics->setGravity(c.gravity);
        physics->setLinearDamping(c.world_damping);
        std::unique_ptr<BodyRigid> body = sphereBody(c.mass, 0.5f, c.position);
        body->setLinearDamping(c.body_damping);
        body->setLinearVelocity(c.velocity);
        const double *e = &expected[i * (steps * 3 + 3)];
        for (int s = 0; s < steps; s++) {
            step({body.get()});
            vec3 position = body->getTransform().getColumn3(3);
            for (int k = 0; k < 3; k++)
                expectClose(position[k], e[s * 3 + k], 1e-6,
                            "case " + std::to_string(i) + " step " + std::to_string(s));
            if (testing::Test::HasFailure())
                return;
        }
        for (int k = 0; k < 3; k++)
            expectClose(body->getLinearVelocity()[k], e[steps * 3 + k], 1e-6, "last velocity");
        EXPECT_EQ(body->isFrozen(), 0);
    }
}

// A body pushed past the lower of its own and the world's limit leaves every step at that speed,
// in the same direction, also from a speed whose square a float cannot hold; a limit of 0 stops
// that motion and takes it out of the solver.
TEST_F(BodyRigidTest, SpeedLimits) {
    struct Case {
        float body_limit, world_limit;
        vec3 velocity;
    };
    const Case cases[] = {
        {5.0f, 100.0f, vec3(30.0f, 40.0f, 0.0f)},
        {1e9f, 7.0f, vec3(-3.0f, 60.0f, 12.0f)},
        {2.0f, 3.0f, vec3(0.0f, 0.0f, -1.5f)},
        {1e9f, 50.0f, vec3(3e19f, -4e19f, 0.0f)},
        {8.0f, 100.0f, vec3(-1e30f, 2e30f, 2e30f)},
    };
    // Directions of vectors whose own length overflows.
    auto direction = [](const vec3 &v) {
        float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
        return normalize(v * (1.0f / largest));
    };
    physics->setGravity(vec3(0.0f));
    for (const Case &c : cases) {
        physics->setMaxLinearVelocity(c.world_limit);
        physics->setMaxAngularVelocity(c.world_limit);
        std::unique_ptr<BodyRigid> body = sphereBody(1.0f, 0.5f, vec3(0.0f));
        body->setMaxLinearVelocity(c.body_limit);
        body->setMaxAngularVelocity(c.body_limit);
        body->setLinearVelocity(c.velocity);
        body->setAngularVelocity(c.velocity);
        float expected = std::min(c.body_limit, c.world_limit);
        for (int s = 0; s < 3; s++) {
            body->addForce(c.velocity * 100.0f);
            body->addTorque(c.velocity * 100.0f);
            step({body.get()});
            for (const vec3 &v : {body->getLinearVelocity(), body->getAngularVelocity()}) {
                expectClose(length(v), expected, 1e-6, "speed");
                EXPECT_GT(dot(normalize(v), direction(c.velocity)), 0.99999f);
            }
        }
    }
    std::unique_ptr<BodyRigid> body = sphereBody(1.0f, 0.5f, vec3(0.0f));
    body->setMaxLinearVelocity(0.0f);
    EXPECT_EQ(body->getState()->flags & RigidState::LINEAR, 0);
    EXPECT_NE(body->getState()->flags & RigidState::ANGULAR, 0);
    body->addWorldImpulse(vec3(0.0f, 0.0f, 0.5f), vec3(1.0f, 0.0f, 0.0f));
    step({body.get()});
    EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f));
    EXPECT_GT(length(body->getAngularVelocity()), 0.0f);
    body->setMaxLinearVelocity(1.0f);
    body->setMaxAngularVelocity(0.0f);
    EXPECT_EQ(body->getState()->flags, RigidState::LINEAR);
    body->addWorldImpulse(vec3(0.0f, 0.0f, 0.5f), vec3(1.0f, 0.0f, 0.0f));
    step({body.get()});
    EXPECT_EQ(body->getAngularVelocity(), vec3(0.0f));
    EXPECT_GT(length(body->getLinearVelocity()), 0.0f);
}

// With two frozen frames a sphere resting on the ground freezes in its third counted rest step,
// the warm start carrying its weight; a resting body touching nothing never freezes; a frozen
// body that came to rest still takes gravity in solve_begin, one frozen from outside none; a
// new contact wakes the body, a body that may not freeze stays awake.
TEST_F(BodyRigidTest, FreezingAndWaking) {
    physics->setNumFrozenFrames(2);
    std::unique_ptr<BodyRigid> ball = sphereBody(2.0f, 0.5f, vec3(0.0f, 0.0f, 0.5f));
    Shape *shape = ball->getShape(0);
    auto resting = [&](BodyRigid *) {
        return std::vector<ShapeContact>{groundContact(shape, &ground, vec3(0.0f), 0.0f)};
    };
    RecordingFrozen *frozen = new RecordingFrozen();
    ball->setName("ball");
    ball->setFrozenCallback(frozen);
    // The weight of one step (the first step's damping takes 2e-4 of it).
    const float ifps = physics->getIFps();
    const float weight = 2.0f * 9.81f * ifps;
    for (int s = 1; s <= 3; s++) {
        step({ball.get()}, resting);
        EXPECT_EQ(ball->isFrozen(), s == 3) << "step " << s;
        EXPECT_NEAR(ball->getLinearVelocity().z, 0.0f, 1e-6f) << "step " << s;
        ASSERT_EQ(ball->getNumContacts(), 1);
        EXPECT_NEAR(records[0].normal_impulse, weight, 1e-4f) << "step " << s;
        EXPECT_NEAR(ball->getContactImpulse(0), weight, 1e-4f) << "the largest step";
    }
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"frozen ball"});
    expectNearVector(ball->getTransform().getColumn3(3), vec3(0.0f, 0.0f, 0.5f), 1e-6f, "rests");

    // Rested once: gravity reaches it while frozen, and solve_end takes it back.
    ball->solve_begin(ifps);
    EXPECT_NEAR(ball->getLinearVelocity().z, -9.81f * ifps * std::exp(-ifps * 0.01f), 1e-6f);
    ball->solve_end(physics->getIFps());
    EXPECT_EQ(ball->getLinearVelocity(), vec3(0.0f));

    std::unique_ptr<BodyRigid> held = sphereBody(1.0f, 0.5f, vec3(5.0f));
    held->setFrozen(1);
    held->solve_begin(physics->getIFps());
    EXPECT_EQ(held->getLinearVelocity(), vec3(0.0f)) << "never at rest";

    std::unique_ptr<BodyRigid> floating = sphereBody(1.0f, 0.5f, vec3(0.0f, 10.0f, 0.0f));
    floating->setGravity(0);
    for (int s = 0; s < 10; s++)
        step({floating.get()});
    EXPECT_EQ(floating->isFrozen(), 0) << "no contacts, no joints";

    Vector<ShapeContact> touch;
    touch.append(groundContact(shape, &ground, vec3(0.1f), 0.0f, 1));
    ball->add_contacts(touch);
    EXPECT_EQ(ball->isFrozen(), 0) << "a new contact";

    ball->setFreezable(0);
    for (int s = 0; s < 6; s++)
        step({ball.get()}, resting);
    EXPECT_EQ(ball->isFrozen(), 0);
    ball->setFreezable(1);
    for (int s = 0; s < 6; s++)
        step({ball.get()}, resting);
    ASSERT_EQ(ball->isFrozen(), 1);
    ball->setFreezable(0);
    EXPECT_EQ(ball->isFrozen(), 0);
}

/******************************************************************************\
 *
 * Contacts
 *
\******************************************************************************/

// A contact not reported again is solved one more step without penetration correction and is
// dropped the step after; two contacts of one report under one id keep an entry each, also when
// reported again; the accessors answer zero values outside the list.
TEST_F(BodyRigidTest, TheLifeOfAContact) {
    physics->setGravity(vec3(0.0f));
    std::unique_ptr<BodyRigid> ball = sphereBody(1.0f, 0.5f, vec3(0.0f, 0.0f, 0.45f));
    Shape *shape = ball->getShape(0);
    step({ball.get()}, [&](BodyRigid *) {
        return std::vector<ShapeContact>{groundContact(shape, &ground, vec3(0.0f), 0.05f, 7)};
    });
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].depth, 0.05f);
    EXPECT_GT(records[0].bias, 0.0f);
    step({ball.get()});
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].depth, 0.0f);
    EXPECT_EQ(records[0].bias, 0.0f);
    EXPECT_EQ(ball->getNumContacts(), 1);
    step({ball.get()});
    EXPECT_EQ(records.size(), 0);
    EXPECT_EQ(ball->getNumContacts(), 0);

    auto twins = [&](BodyRigid *) {
        return std::vector<ShapeContact>{groundContact(shape, &ground, vec3(0.2f), 0.01f, 3),
                                         groundContact(shape, &ground, vec3(-0.2f), 0.02f, 3)};
    };
    for (int s = 0; s < 3; s++) {
        step({ball.get()}, twins);
        ASSERT_EQ(ball->getNumContacts(), 2) << "step " << s;
        EXPECT_EQ(ball->getContactPoint(0), vec3(0.2f));
        EXPECT_EQ(ball->getContactPoint(1), vec3(-0.2f));
        EXPECT_EQ(ball->getContactDepth(1), 0.02f);
    }
    EXPECT_EQ(ball->getContactID(1), 3);
    EXPECT_EQ(ball->getContactShape0(1), shape);
    EXPECT_EQ(ball->getContactShape1(1), nullptr);
    EXPECT_EQ(ball->getContactObject(1), &ground);
    EXPECT_EQ(ball->getContactSurface(1), 0);
    EXPECT_EQ(ball->getContactBody0(1), ball.get());
    for (int num : {-1, 2, 1 << 30}) {
        EXPECT_EQ(ball->getContactID(num), 0);
        EXPECT_EQ(ball->getContactPoint(num), vec3(0.0f));
        EXPECT_EQ(ball->getContactNormal(num), vec3(0.0f));
        EXPECT_EQ(ball->getContactVelocity(num), vec3(0.0f));
        EXPECT_EQ(ball->getContactImpulse(num), 0.0f);
        EXPECT_EQ(ball->getContactDepth(num), 0.0f);
        EXPECT_EQ(ball->getContactShape0(num), nullptr);
        EXPECT_EQ(ball->getContactObject(num), nullptr);
        EXPECT_EQ(ball->getContactBody1(num), nullptr);
    }
    ball->setTransform(translate(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(ball->getNumContacts(), 0) << "a transform set from outside";
}

// Friction and restitution: the product of two shapes', or a shape's times the surface
// property's parameters; a new contact queues the callbacks of both bodies and their parents.
TEST_F(BodyRigidTest, NewContactsCombineTheirPartners) {
    Property rough;
    Xml xml;
    ASSERT_EQ(xml.parse("<property name=\"rough\"><parameter name=\"friction\" type=\"float\">"
                        "0.5</parameter><parameter name=\"restitution\" type=\"int\">3"
                        "</parameter></property>"),
              1);
    ASSERT_EQ(rough.load(&xml, nullptr), 1);
    ground.property = &rough;
    std::unique_ptr<BodyRigid> a = sphereBody(1.0f, 0.5f, vec3(0.0f));
    std::unique_ptr<BodyRigid> b = sphereBody(1.0f, 0.5f, vec3(1.0f, 0.0f, 0.0f));
    BodyDummy parent;
    parent.setName("parent");
    a->setName("a");
    b->setName("b");
    b->setParent(&parent);
    a->setContactCallback(new RecordingContact("a"));
    b->setContactCallback(new RecordingContact("b"));
    parent.setContactCallback(new RecordingContact("parent"));
    a->getShape(0)->setFriction(0.8f);
    a->getShape(0)->setRestitution(0.5f);
    b->getShape(0)->setFriction(0.25f);
    b->getShape(0)->setRestitution(0.2f);
    b->setFrozen(1);
    Vector<ShapeContact> list;
    list.append(pairContact(a->getShape(0), b->getShape(0), vec3(0.5f, 0.0f, 0.0f), -UNIT_X, 0.0f));
    list.append(groundContact(a->getShape(0), &ground, vec3(0.0f, 0.0f, -0.5f), 0.0f));
    a->add_contacts(list);
    ASSERT_EQ(a->getNumContacts(), 2);
    EXPECT_FLOAT_EQ(a->getContactFriction(0), 0.2f);
    EXPECT_FLOAT_EQ(a->getContactRestitution(0), 0.1f);
    EXPECT_EQ(a->getContactBody1(0), b.get());
    EXPECT_FLOAT_EQ(a->getContactFriction(1), 0.4f);
    EXPECT_FLOAT_EQ(a->getContactRestitution(1), 0.5f) << "an int parameter is not read";
    EXPECT_EQ(b->isFrozen(), 0) << "the partner wakes";
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), (std::vector<std::string>{"a a 0", "b a 0", "parent a 0", "a a 1"}));
    parent.setContactCallback(nullptr);
    b->setParent(nullptr);
}

// A falling ball meets a ball at rest of the same mass without restitution: the pair's record
// makes both move on together at half the speed, the impulse the same on both.
TEST_F(BodyRigidTest, TwoBodiesShareTheirMomentum) {
    physics->setGravity(vec3(0.0f));
    physics->setLinearDamping(0.0f);
    std::unique_ptr<BodyRigid> a = sphereBody(3.0f, 0.5f, vec3(0.0f, 0.0f, 1.0f));
    std::unique_ptr<BodyRigid> b = sphereBody(3.0f, 0.5f, vec3(0.0f));
    a->setLinearVelocity(vec3(0.0f, 0.0f, -2.0f));
    step({a.get(), b.get()}, [&](BodyRigid *body) {
        if (body != a.get())
            return std::vector<ShapeContact>{};
        return std::vector<ShapeContact>{
            pairContact(a->getShape(0), b->getShape(0), vec3(0.0f, 0.0f, 0.5f), UNIT_Z, 0.0f)};
    });
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].state1, b->getState());
    EXPECT_EQ(records[0].solve, contact_solve_pair);
    expectNearVector(a->getLinearVelocity(), vec3(0.0f, 0.0f, -1.0f), 1e-5f, "first");
    expectNearVector(b->getLinearVelocity(), vec3(0.0f, 0.0f, -1.0f), 1e-5f, "second");
    EXPECT_NEAR(records[0].normal_impulse, 3.0f, 1e-5f);
    EXPECT_EQ(b->getNumContacts(), 0) << "the contact lives on the body it was reported to";
}

// A restored contact list drops the contacts whose shapes are gone and keeps the others in
// order; a snapshot part reads exactly its stored contacts, so the base's flags byte after them
// is read; a count beyond the bytes is refused before anything changes.
TEST_F(BodyRigidTest, RestoredContactsFindTheirShapes) {
    std::unique_ptr<BodyRigid> a = sphereBody(1.0f, 0.5f, vec3(0.0f));
    std::unique_ptr<BodyRigid> b = sphereBody(1.0f, 0.5f, vec3(1.0f, 0.0f, 0.0f));
    auto *doomed = new ShapeSphere(0.5f);
    BodyDummy other;
    other.addShape(doomed);
    Shape *shape = a->getShape(0);
    Vector<ShapeContact> list;
    list.append(pairContact(shape, doomed, vec3(0.1f), UNIT_X, 0.0f, 1));
    list.append(groundContact(shape, &ground, vec3(0.2f), 0.0f, 2));
    list.append(pairContact(shape, b->getShape(0), vec3(0.3f), -UNIT_X, 0.0f, 3));
    a->add_contacts(list);
    ASSERT_EQ(a->getNumContacts(), 3);
    Buffer flags, extra;
    ASSERT_EQ(a->save_flags(flags), 1);
    ASSERT_EQ(a->save_extra(extra), 1);
    delete doomed;
    a->setFrozen(1);
    a->clear_contacts();
    flags.seekSet(0);
    extra.seekSet(0);
    ASSERT_EQ(a->restore_extra(extra), 1);
    ASSERT_EQ(a->getNumContacts(), 2);
    EXPECT_EQ(a->getContactID(0), 2);
    EXPECT_EQ(a->getContactID(1), 3);
    EXPECT_EQ(a->getContactBody1(1), b.get());
    a->clear_contacts();
    ASSERT_EQ(a->restore_flags(flags), 1);
    EXPECT_EQ(a->getNumContacts(), 2);
    EXPECT_EQ(a->isFrozen(), 0) << "the base's byte, read after three contacts";
    EXPECT_EQ(flags.getSize() - flags.tell(), 0);

    // Claims three contacts, holds two: refused, and the body keeps its list.
    Buffer damaged;
    std::string bytes = savedState(*a);
    Buffer list_bytes;
    ASSERT_EQ(a->save_extra(list_bytes), 1);
    std::string text(reinterpret_cast<const char *>(list_bytes.getData()), list_bytes.getSize());
    text[0] = 3;
    damaged.write(text.data(), 1, text.size());
    damaged.seekSet(0);
    EXPECT_EQ(a->restore_extra(damaged), 0);
    EXPECT_EQ(a->getNumContacts(), 2);
    EXPECT_EQ(savedState(*a), bytes);
}

/******************************************************************************\
 *
 * Transforms and prediction
 *
\******************************************************************************/

// The velocity transform gives the velocities that carry the old placement to the new one in a
// step (scipy's rotation vector of the turn, in world axes) and the next step does not move the
// body; the predictions are the first-order orientation step and the points it carries.
TEST_F(BodyRigidTest, VelocityTransformAndPredictionAgreeWithScipy) {
    struct Move {
        mat4 from, to;
    };
    const Move moves[] = {
        {translate(1.0f, 2.0f, 3.0f), translate(1.1f, 2.0f, 2.9f)},
        {rotateZ(20.0f), translate(0.2f, 0.0f, 0.0f) * rotateZ(50.0f)},
        {rotate(vec3(1.0f, 2.0f, 3.0f), 70.0f), rotate(vec3(-1.0f, 0.0f, 1.0f), 40.0f)},
        {rotateX(90.0f), rotateX(90.0f) * rotateY(120.0f)},
        {rotateY(10.0f), rotateY(-160.0f)},
    };
    const vec3 com(0.25f, -0.5f, 1.0f);
    auto quatOf = [](const mat4 &m) { return quat(orthonormalize(mat3(m))); };
    auto write = [](std::ostream &out, const quat &q) {
        out << ' ' << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w;
    };
    auto write3 = [](std::ostream &out, const vec3 &v) {
        out << ' ' << v.x << ' ' << v.y << ' ' << v.z;
    };
    std::ostringstream velocity_input, predict_input;
    velocity_input.precision(9);
    predict_input.precision(9);
    std::vector<vec3> linear, angular;
    std::vector<std::unique_ptr<BodyRigid>> bodies;
    for (const Move &m : moves) {
        auto body = std::make_unique<BodyRigid>();
        body->setShapeBased(0);
        body->setMass(1.0f);
        body->setCenterOfMass(com);
        body->setTransform(m.from);
        body->setVelocityTransform(m.to);
        velocity_input << physics->getIFps();
        write(velocity_input, quatOf(m.from));
        write3(velocity_input, m.from.getColumn3(3));
        write(velocity_input, quatOf(m.to));
        write3(velocity_input, m.to.getColumn3(3));
        write3(velocity_input, com);
        velocity_input << '\n';
        const float t = 0.0125f;
        write(predict_input, quatOf(body->getTransform()));
        write3(predict_input, body->getAngularVelocity());
        write3(predict_input, body->getLinearVelocity());
        write3(predict_input, body->getWorldCenterOfMass());
        write3(predict_input, com);
        predict_input << ' ' << t;
        write3(predict_input, vec3(0.5f, 1.0f, -0.25f));
        predict_input << '\n';
        bodies.push_back(std::move(body));
    }
    std::vector<double> velocities = rigidOracle("velocity", velocity_input.str());
    std::vector<double> predictions = rigidOracle("predict", predict_input.str());
    ASSERT_EQ(velocities.size(), std::size(moves) * 6);
    ASSERT_EQ(predictions.size(), std::size(moves) * 10);
    for (size_t i = 0; i < std::size(moves); i++) {
        BodyRigid &body = *bodies[i];
        std::string what = "move " + std::to_string(i);
        for (int k = 0; k < 3; k++) {
            expectClose(body.getLinearVelocity()[k], velocities[i * 6 + k], 2e-5, what + " v");
            expectClose(body.getAngularVelocity()[k], velocities[i * 6 + 3 + k], 2e-5, what + " w");
        }
        const double *p = &predictions[i * 10];
        const float t = 0.0125f;
        quat q = body.predict_orientation(t);
        double sign = q.w * p[3] + q.x * p[0] + q.y * p[1] + q.z * p[2] < 0.0 ? -1.0 : 1.0;
        for (int k = 0; k < 4; k++)
            expectClose(q[k], sign * p[k], 1e-6, what + " orientation");
        vec3 point = body.predict_point(vec3(0.5f, 1.0f, -0.25f), t);
        vec3 origin = body.predict_position(q, t);
        for (int k = 0; k < 3; k++) {
            expectClose(point[k], p[4 + k], 1e-6, what + " point");
            expectClose(origin[k], p[7 + k], 1e-6, what + " origin");
        }
        // The object is placed where the prediction puts the body, or where it is.
        ObjectDummy object;
        body.setObject(&object, 0);
        body.flush_object(t);
        EXPECT_EQ(object.getWorldTransform(), mat4(q, origin)) << what;
        body.flush_object(0.0f);
        EXPECT_EQ(object.getWorldTransform(), body.getTransform()) << what;
        body.setObject(nullptr, 0);
    }
    // The step after a velocity transform leaves the body where it was put.
    BodyRigid &moved = *bodies[2];
    mat4 placed = moved.getTransform();
    step({&moved});
    EXPECT_EQ(moved.getTransform(), placed);
    step({&moved});
    EXPECT_NE(moved.getTransform(), placed);
}

/******************************************************************************\
 *
 * Copies and shapes from objects
 *
\******************************************************************************/

TEST_F(BodyRigidTest, ClonesCopySettingsAndMotion) {
    ObjectDummy first, second;
    auto *body = new BodyRigid(&first);
    body->addShape(new ShapeBox(vec3(1.0f, 2.0f, 3.0f)), translate(0.0f, 0.0f, 1.0f));
    body->setTransform(translate(3.0f, 0.0f, 0.0f) * rotateZ(30.0f));
    body->setFreezable(0);
    body->setLinearScale(vec3(0.5f, 1.0f, 0.0f));
    body->setAngularDamping(0.5f);
    body->setMaxAngularVelocity(0.0f);
    body->setFrozenLinearVelocity(0.2f);
    body->setLinearVelocity(vec3(1.0f, 2.0f, 3.0f));
    body->setAngularVelocity(vec3(0.0f, 0.0f, 1.0f));
    Vector<ShapeContact> list;
    list.append(groundContact(body->getShape(0), &ground, vec3(0.0f), 0.0f));
    body->add_contacts(list);
    std::unique_ptr<BodyRigid> copy(static_cast<BodyRigid *>(body->clone(&second)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getObject(), &second);
    EXPECT_EQ(second.getBody(), nullptr) << "linked without telling the object";
    EXPECT_EQ(copy->isFreezable(), 0);
    EXPECT_EQ(copy->getLinearScale(), vec3(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(copy->getAngularDamping(), 0.5f);
    EXPECT_EQ(copy->getMaxAngularVelocity(), 0.0f);
    EXPECT_EQ(copy->getState()->flags, body->getState()->flags);
    EXPECT_EQ(copy->getFrozenLinearVelocity(), 0.2f);
    EXPECT_EQ(copy->getMass(), body->getMass());
    EXPECT_EQ(copy->getInertia(), body->getInertia());
    EXPECT_EQ(copy->getWorldCenterOfMass(), body->getWorldCenterOfMass());
    EXPECT_EQ(copy->getLinearVelocity(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->getAngularVelocity(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(copy->getTransform(), body->getTransform());
    EXPECT_EQ(copy->getNumShapes(), 1);
    EXPECT_EQ(copy->getNumContacts(), 0);
    std::unique_ptr<Body> made(Body::createBody("BodyRigid"));
    EXPECT_NE(BodyRigid::cast(made.get()), nullptr);
}

// A cube pair of a dynamic mesh splits into a hull per cube, whose masses give the centre;
// splitting deeper than the limit gives the same; an object of another kind, or none, gives no
// shapes, and the old ones are gone in every case.
TEST_F(BodyRigidTest, ShapesFromTheObjectsMesh) {
    NULLRenderManager manager;
    RenderManager *saved_manager = engine_globals.render_manager;
    engine_globals.render_manager = &manager;
    {
        ObjectMeshDynamic mesh;
        mesh.setWorldTransform(translate(0.0f, 0.0f, 5.0f));
        const int corners[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                    {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                    {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (float x : {-3.0f, 2.0f}) {
            int base = mesh.getNumVertex();
            for (int k = 0; k < 8; k++)
                mesh.addVertex(vec3(x + float(k & 1), float(k >> 1 & 1), float(k >> 2 & 1)));
            for (const auto &t : corners)
                for (int v : t)
                    mesh.addIndex(base + v);
        }
        mesh.addSurface("cubes");
        auto *body = new BodyRigid(&mesh);
        body->addShape(new ShapeSphere(1.0f));
        for (int depth : {4, 99}) {
            ASSERT_EQ(body->createShapes(depth), 1) << depth;
            ASSERT_EQ(body->getNumShapes(), 2) << depth;
            for (int i = 0; i < 2; i++) {
                EXPECT_EQ(body->getShape(i)->getType(), Shape::SHAPE_CONVEX);
                EXPECT_NEAR(body->getShape(i)->getVolume(), 1.0f, 1e-4f);
            }
            EXPECT_NEAR(body->getMass(), 2.0f, 1e-6f);
            expectNearVector(body->getCenterOfMass(), vec3(0.0f, 0.5f, 0.5f), 1e-4f, "centre");
        }
        mesh.setEnabled(0, 0);
        EXPECT_EQ(body->createShapes(), 0);
        EXPECT_EQ(body->getNumShapes(), 0);
        EXPECT_EQ(log.errors, "Concave::create(): can't create convex\n"
                              "BodyRigid::createShapes(): can't create concave\n");
    }
    engine_globals.render_manager = saved_manager;

    ObjectDummy dummy;
    auto *body = new BodyRigid(&dummy);
    body->addShape(new ShapeSphere(1.0f));
    EXPECT_EQ(body->createShapes(), 0);
    EXPECT_EQ(body->getNumShapes(), 0);
    BodyRigid lonely;
    lonely.addShape(new ShapeSphere(1.0f));
    EXPECT_EQ(lonely.createShapes(), 0);
    EXPECT_EQ(lonely.getNumShapes(), 0);
}

// Setters clamp and ignore what is not finite.
TEST_F(BodyRigidTest, SettersClampAndKeepOutWhatIsNotFinite) {
    const float nan = std::nanf(""), inf = INFINITY;
    BodyRigid body;
    body.setShapeBased(0);
    body.setMass(2.0f);
    body.setLinearScale(vec3(-1.0f, 0.5f, 3.0f));
    EXPECT_EQ(body.getLinearScale(), vec3(0.0f, 0.5f, 1.0f));
    body.setAngularScale(vec3(2.0f, -0.5f, 0.25f));
    EXPECT_EQ(body.getAngularScale(), vec3(1.0f, 0.0f, 0.25f));
    body.setLinearDamping(-1.0f);
    body.setFrozenAngularVelocity(-3.0f);
    EXPECT_EQ(body.getLinearDamping(), 0.0f);
    EXPECT_EQ(body.getFrozenAngularVelocity(), 0.0f);
    for (float bad : {nan, inf, -inf}) {
        body.setMass(bad);
        body.setLinearDamping(bad);
        body.setMaxLinearVelocity(bad);
        body.setLinearScale(vec3(0.5f, bad, 0.5f));
        body.setCenterOfMass(vec3(bad));
        mat3 inertia = mat3_identity;
        inertia.m12 = bad;
        body.setInertia(inertia);
        body.setLinearVelocity(vec3(bad, 0.0f, 0.0f));
        body.addForce(vec3(0.0f, bad, 0.0f));
        body.addTorque(vec3(bad), vec3(1.0f));
        body.addImpulse(vec3(0.0f), vec3(0.0f, 0.0f, bad));
    }
    EXPECT_EQ(body.getMass(), 2.0f);
    EXPECT_EQ(body.getLinearDamping(), 0.0f);
    EXPECT_EQ(body.getMaxLinearVelocity(), 1e9f);
    EXPECT_EQ(body.getLinearScale(), vec3(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(body.getCenterOfMass(), vec3(0.0f));
    EXPECT_EQ(body.getInertia(), mat3_identity);
    EXPECT_EQ(body.getLinearVelocity(), vec3(0.0f));
    step({&body});
    EXPECT_EQ(body.getLinearVelocity().x, 0.0f);
    EXPECT_TRUE(std::isfinite(body.getLinearVelocity().z));
}

/******************************************************************************\
 *
 * Files and states
 *
\******************************************************************************/

class BodyRigidFileTest : public BodyRigidTest {
protected:
    void SetUp() override {
        BodyRigidTest::SetUp();
        Editor::clearBuffers();
    }
    // A body that differs from a new one in every rigid setting, moving and pushed.
    static std::unique_ptr<BodyRigid> fullBody() {
        auto body = std::make_unique<BodyRigid>();
        body->setFreezable(0);
        body->setShapeBased(0);
        body->setMass(2.5f);
        mat3 inertia = mat3_identity * 2.0f;
        inertia.m01 = inertia.m10 = 0.25f;
        body->setInertia(inertia);
        body->setCenterOfMass(vec3(0.5f, -0.25f, 1.0f));
        body->setLinearScale(vec3(1.0f, 0.5f, 0.0f));
        body->setAngularScale(vec3(0.25f, 1.0f, 1.0f));
        body->setLinearDamping(0.1f);
        body->setAngularDamping(0.2f);
        body->setMaxLinearVelocity(30.0f);
        body->setMaxAngularVelocity(0.0f);
        body->setFrozenLinearVelocity(0.3f);
        body->setFrozenAngularVelocity(0.4f);
        body->addShape(new ShapeSphere(0.5f), translate(0.0f, 0.0f, 1.0f));
        body->setTransform(translate(1.0f, 2.0f, 3.0f) * rotateZ(30.0f));
        body->setLinearVelocity(vec3(1.0f, -2.0f, 0.5f));
        body->setAngularVelocity(vec3(0.0f, 0.5f, 0.0f));
        body->addForce(vec3(0.0f, 0.0f, 4.0f));
        body->addTorque(vec3(1.0f, 0.0f, 0.0f));
        return body;
    }
    static std::string elementText(const Body &body) {
        Editor::clearBuffers();
        Xml xml("body");
        EXPECT_EQ(body.saveWorld(&xml), 1);
        return xml.getSubTree().get();
    }
};

// A new body writes no rigid key; one that differs in everything writes each key once, and the
// element loads into a new body that writes the same document.
TEST_F(BodyRigidFileTest, TheElementHoldsWhatDiffers) {
    BodyRigid plain;
    EXPECT_EQ(elementText(plain), "<body type=\"BodyRigid\" id=\"" + std::to_string(plain.getID()) +
                                      "\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform>"
                                      "</body>");
    std::unique_ptr<BodyRigid> body = fullBody();
    Xml xml("body");
    ASSERT_EQ(body->saveWorld(&xml), 1);
    std::string text = xml.getSubTree().get();
    for (const char *key :
         {"freezable>0<", "shape_based>0<", "mass>2.5<", "inertia>2 0.25 0 0 0.25 2 0 0 0 0 2 0<",
          "center_of_mass>0.5 -0.25 1<", "linear_scale>1 0.5 0<", "angular_scale>0.25 1 1<",
          "linear_damping>0.1<", "angular_damping>0.2<", "max_linear_velocity>30<",
          "max_angular_velocity>0<", "frozen_linear_velocity>0.3<", "frozen_angular_velocity>0.4<"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
    std::string expected = canonicalXml(xml, "rigid_first");
    body.reset();
    Editor::clearBuffers();
    BodyRigid again;
    ASSERT_EQ(again.loadWorld(&xml), 1);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(again.getState()->flags, RigidState::LINEAR);
    EXPECT_EQ(again.getIMass(), 0.4f);
    Xml second("body");
    ASSERT_EQ(again.saveWorld(&second), 1);
    EXPECT_EQ(canonicalXml(second, "rigid_second"), expected);
}

// Loading clamps as the setters do; a value that is not finite, or a list of the wrong length,
// refuses the element and the body keeps what it had; the mass keys of a shape-based body are
// not read at all.
TEST_F(BodyRigidFileTest, TheElementIsChecked) {
    struct Case {
        const char *element;
        int loads;
        const char *error;
    };
    const Case cases[] = {
        {"<body><linear_scale>-1 0.5 2</linear_scale><angular_damping>-3</angular_damping>"
         "</body>",
         1, ""},
        {"<body><mass>1e39</mass><inertia>1 2</inertia></body>", 1, ""},
        {"<body><shape_based>0</shape_based><mass>1e39</mass></body>", 0,
         "BodyRigid::loadWorld(): bad \"mass\" value\n"},
        {"<body><shape_based>0</shape_based><inertia>1 0 0 0 0 1 0 0 0 0 1</inertia></body>", 0,
         "Xml::getFloatArrayData(): can't read 11 array element in \"inertia\" node\n"
         "BodyRigid::loadWorld(): bad \"inertia\" value\n"},
        {"<body><shape_based>0</shape_based><center_of_mass>0 -1e40 0</center_of_mass></body>", 0,
         "BodyRigid::loadWorld(): bad \"center_of_mass\" value\n"},
        {"<body><angular_scale>1 1 1 1</angular_scale></body>", 0,
         "Xml::getFloatArrayData(): too many array elements in \"angular_scale\" node\n"
         "BodyRigid::loadWorld(): bad \"angular_scale\" value\n"},
        {"<body><frozen_linear_velocity>-1e300</frozen_linear_velocity></body>", 0,
         "BodyRigid::loadWorld(): bad \"frozen_linear_velocity\" value\n"},
    };
    for (const Case &c : cases) {
        log.errors.clear();
        BodyRigid body;
        body.setLinearDamping(0.5f);
        std::string before = elementText(body);
        Xml xml;
        ASSERT_EQ(xml.parse(c.element), 1);
        EXPECT_EQ(body.loadWorld(&xml), c.loads) << c.element;
        EXPECT_EQ(log.errors, c.error) << c.element;
        if (!c.loads)
            EXPECT_EQ(elementText(body), before) << c.element;
    }
    Xml xml;
    ASSERT_EQ(xml.parse(cases[0].element), 1);
    BodyRigid clamped;
    ASSERT_EQ(clamped.loadWorld(&xml), 1);
    EXPECT_EQ(clamped.getLinearScale(), vec3(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(clamped.getAngularDamping(), 0.0f);
}

// The state restores into a new body that saves the same bytes; a short record or a value that
// is not finite is refused and changes nothing.
TEST_F(BodyRigidFileTest, TheStateRoundTrips) {
    for (int shape_based : {0, 1}) {
        std::unique_ptr<BodyRigid> body = fullBody();
        body->setShapeBased(shape_based);
        body->setLinearVelocity(vec3(1.0f, -2.0f, 0.5f));
        std::string bytes = savedState(*body);
        const int id = body->getID();
        body.reset();
        BodyRigid again;
        ASSERT_EQ(restoredState(again, bytes), 1) << log.errors;
        EXPECT_EQ(again.getID(), id);
        EXPECT_EQ(savedState(again), bytes);
        EXPECT_EQ(again.getNumShapes(), 1);
        EXPECT_EQ(again.getMaxAngularVelocity(), 0.0f);
        EXPECT_EQ(again.getState()->flags, RigidState::LINEAR);
        EXPECT_EQ(again.isFreezable(), 0);
        EXPECT_EQ(again.getLinearVelocity(), vec3(1.0f, -2.0f, 0.5f));

        BodyRigid target;
        target.setLinearDamping(0.75f);
        std::string kept = savedState(target);
        log.errors.clear();
        for (size_t cut = 0; cut < bytes.size(); cut += 7)
            EXPECT_EQ(restoredState(target, bytes.substr(0, cut)), 0) << cut;
        // The first float of the record: the mass, or the inverse world inertia.
        std::string damaged = bytes;
        const float nan = std::nanf("");
        std::memcpy(&damaged[2], &nan, 4);
        EXPECT_EQ(restoredState(target, damaged), 0);
        EXPECT_NE(log.errors.find("BodyRigid::restoreState(): bad value\n"), std::string::npos);
        EXPECT_EQ(savedState(target), kept);
    }
}

// A body restored with its object's node state is the body that was saved: its velocities and
// bytes come back and the object's bounds are its shapes', rather than a body set anew at the
// node's transform. A body without mass keeps a finite inverse world inertia (none).
TEST_F(BodyRigidFileTest, TheStateRoundTripsThroughItsObject) {
    struct Case {
        const char *what;
        int shape_based;
        float mass;
        float inertia;
    };
    const Case cases[] = {
        {"shape based", 1, 0.0f, 0.0f},
        {"own mass", 0, 2.5f, 2.0f},
        {"no mass", 0, 0.0f, 1e-30f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto object = std::make_unique<ObjectDummy>();
        BodyRigid *body = fullBody().release();
        body->setShapeBased(c.shape_based);
        if (!c.shape_based) {
            body->setMass(c.mass);
            body->setInertia(mat3_identity * c.inertia);
        }
        object->setBody(body, 1);
        object->setWorldTransform(translate(1.0f, 2.0f, 3.0f) * rotateZ(30.0f));
        body->setLinearVelocity(vec3(1.0f, -2.0f, 0.5f));
        body->setAngularVelocity(vec3(0.0f, 0.5f, 0.0f));
        const vec3 linear = body->getLinearVelocity(), angular = body->getAngularVelocity();
        const std::string bytes = savedState(*object);
        object.reset();
        Editor::clearBuffers();
        ObjectDummy again;
        ASSERT_EQ(restoredState(again, bytes), 1) << log.errors;
        BodyRigid *restored = BodyRigid::cast(again.getBody());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->getLinearVelocity(), linear);
        EXPECT_EQ(restored->getAngularVelocity(), angular);
        EXPECT_TRUE(isFinite(restored->getIWorldInertia().mat, 12));
        EXPECT_EQ(again.getWorldBoundBox().getMin(), restored->getWorldBoundBox().getMin());
        EXPECT_EQ(again.getWorldBoundBox().getMax(), restored->getWorldBoundBox().getMax());
        EXPECT_EQ(savedState(again), bytes);
    }
}

// The snapshot part: the velocities and the forces only when some component is not below
// 1e-6; restoring places the body and its shapes, and refuses what is not finite, an
// orientation that is not a unit quaternion and a negative rest counter.
TEST_F(BodyRigidFileTest, TheSnapshotPart) {
    BodyRigid still;
    Buffer plain;
    ASSERT_EQ(still.save_flags(plain), 1);
    EXPECT_EQ(plain.getSize(), 1 + 1 + 12 + 16 + 1 + 4 + 4 + 1);

    std::unique_ptr<BodyRigid> body = fullBody();
    Buffer moving;
    ASSERT_EQ(body->save_flags(moving), 1);
    EXPECT_EQ(moving.getSize(), plain.getSize() + 48);
    BodyRigid copy;
    copy.addShape(new ShapeSphere(0.5f), translate(0.0f, 0.0f, 1.0f));
    moving.seekSet(0);
    ASSERT_EQ(copy.restore_flags(moving), 1);
    EXPECT_EQ(copy.getLinearVelocity(), body->getLinearVelocity());
    EXPECT_EQ(copy.getAngularVelocity(), body->getAngularVelocity());
    EXPECT_EQ(copy.getTransform(), body->getTransform());
    EXPECT_EQ(copy.getShape(0)->getTransform(), body->getShape(0)->getTransform());
    expectNearVector(copy.getWorldCenterOfMass(), copy.getTransform() * copy.getCenterOfMass(),
                     1e-6f, "centre");
    Buffer again;
    ASSERT_EQ(copy.save_flags(again), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(again.getData()), again.getSize()),
              std::string(reinterpret_cast<const char *>(moving.getData()), moving.getSize()));

    std::string bytes(reinterpret_cast<const char *>(moving.getData()), moving.getSize());
    const float inf = INFINITY;
    std::memcpy(&bytes[1], &inf, 4);
    Buffer damaged;
    damaged.write(bytes.data(), 1, bytes.size());
    damaged.seekSet(0);
    std::string kept = savedState(still);
    EXPECT_EQ(still.restore_flags(damaged), 0);
    EXPECT_EQ(savedState(still), kept);

    // An orientation that is not a unit quaternion would build a transform of another scale.
    std::string stretched(reinterpret_cast<const char *>(plain.getData()), plain.getSize());
    const float two = 2.0f;
    std::memcpy(&stretched[2 + 12 + 12], &two, 4);
    Buffer long_quat;
    long_quat.write(stretched.data(), 1, stretched.size());
    long_quat.seekSet(0);
    EXPECT_EQ(still.restore_flags(long_quat), 0);
    EXPECT_EQ(savedState(still), kept);

    // A negative rest counter would count down past the smallest int.
    std::string negative(reinterpret_cast<const char *>(plain.getData()), plain.getSize());
    const int below = -1;
    std::memcpy(&negative[2 + 12 + 16 + 1], &below, 4);
    Buffer counted;
    counted.write(negative.data(), 1, negative.size());
    counted.seekSet(0);
    EXPECT_EQ(still.restore_flags(counted), 0);
    EXPECT_EQ(savedState(still), kept);
}

} // namespace
