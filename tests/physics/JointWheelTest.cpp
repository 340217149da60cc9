// The ray-cast wheel: its edge cases one solver call at a time on a free chassis above a floor,
// its ray against Bullet's rayTest on the same bumpy triangle ground, a four-wheel car at rest
// against the closed form of its suspension, and two cars stepped alone and over the workers.

#include "tests/physics/OracleFixture.h"
#include "tests/physics/SceneFixture.h"

#include "corelib/CPUExt.h"
#include "math/Transform.h"
#include "physics/collision/JointWheel.h"
#include "render/core/Material.h"
#include "render/resources/Mesh.h"
#include "tests/support/MeshObject.h"
#include "world/Property.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const float WHEEL_IFPS = 1.0f / 60.0f;

// A car: a chassis box and four wheel bodies on ray-cast wheels at its corners, along x.
struct WheelCar {
    BodyRigid *chassis = nullptr;
    std::vector<BodyRigid *> wheels;
    std::vector<JointWheel *> joints;
};

struct WheelRig;

class WheelTest : public SceneTest {
protected:
    friend struct WheelRig;

    void SetUp() override {
        SceneTest::SetUp();
        physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
        physics->setNumIterations(1);
    }
    // The next one-call rig's place along x, so that rigs of one test stand apart.
    float nextRigX() { return rig_x += 3.0f; }
    // A rigid box that meets no other shape and never freezes.
    BodyRigid *wheelBox(const vec3 &size, const mat4 &place, float mass) {
        BodyRigid *body = addBox(size, place, mass);
        body->setFreezable(0);
        body->getShape(0)->setCollisionMask(0);
        return body;
    }
    // A chassis of mass 40 at the place with wheels of radius 0.3 hung 0.3 below anchors
    // 0.2 under its corners; the spring and damping as given.
    WheelCar car(const mat4 &place, float spring, float damping) {
        WheelCar ret;
        ret.chassis = wheelBox(vec3(2.0f, 1.0f, 0.4f), place, 40.0f);
        for (int i = 0; i < 4; i++) {
            const vec3 corner((i & 1) ? 0.8f : -0.8f, (i & 2) ? 0.5f : -0.5f, -0.2f);
            const vec3 anchor = place * corner;
            BodyRigid *wheel =
                wheelBox(vec3(0.2f, 0.6f, 0.6f), translate(anchor - vec3(0.0f, 0.0f, 0.3f)), 1.0f);
            auto *joint = new JointWheel(ret.chassis, wheel, anchor, vec3(0.0f, 0.0f, 1.0f),
                                         vec3(0.0f, 1.0f, 0.0f));
            joint->setLinearDistance(0.3f);
            joint->setWheelRadius(0.3f);
            joint->setLinearSpring(spring);
            joint->setLinearDamping(damping);
            ret.wheels.push_back(wheel);
            ret.joints.push_back(joint);
        }
        return ret;
    }

    float rig_x = -60.0f;
};

/******************************************************************************\
 *
 * One call at a time
 *
\******************************************************************************/

// A wheel of radius 1 (rest distance 0, anchor at the chassis' centre, axle along y, the
// rolling direction +x, the tangent -x, the side +y) on a chassis whose centre stands at the
// height given above the floor z = 0, at the test's next place along x, moving as given;
// spring 1000 unless told.
struct WheelRig {
    WheelRig(WheelTest &test, float height, const vec3 &velocity) {
        const vec3 at(test.nextRigX(), 0.0f, height);
        chassis = test.addBox(vec3(0.5f), translate(at), 10.0f);
        chassis->setLinearVelocity(velocity);
        wheel = test.addBox(vec3(0.5f), translate(at), 1.0f);
        joint = new JointWheel(chassis, wheel, at, vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 1.0f, 0.0f));
        joint->setLinearSpring(1000.0f);
    }
    // One preparation and one iteration; the impulse it gave the chassis.
    vec3 solve() {
        const vec3 before = chassis->getLinearVelocity();
        joint->solve_prepare(WHEEL_IFPS);
        joint->solve_iteration(WHEEL_IFPS);
        return (chassis->getLinearVelocity() - before) * chassis->getMass();
    }
    BodyRigid *chassis;
    BodyRigid *wheel;
    JointWheel *joint;
};

TEST_F(WheelTest, TheRayAndTheCompression) {
    addFloor();
    spatial.update();
    // The floor's top just above the ray's bottom end, halfway, past the wheel's centre and
    // just below the ray's top end: the compression grows from 0 and stops at the radius.
    const struct {
        float height;
        float compression;
    } cases[] = {{0.99f, 0.01f}, {0.5f, 0.5f}, {-0.5f, 1.0f}, {-0.99f, 1.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        WheelRig rig(*this, c.height, vec3(0.0f));
        rig.solve();
        EXPECT_NEAR(rig.joint->getCurrentLinearDistance(), c.compression, 1e-5f);
        EXPECT_EQ(rig.joint->getContactObject(), objects.front().get());
        EXPECT_EQ(rig.joint->getContactShape(), objects.front()->getBody()->getShape(0));
        EXPECT_EQ(rig.joint->getContactFriction(), 0.5f);
        EXPECT_EQ(rig.joint->getContactSurface(), -1);
        EXPECT_NEAR(rig.joint->getContactPoint().z, 0.0f, 1e-5f);
    }

    // A ray that meets nothing ends at the bottom with the suspension axis, no object and no
    // compression; only the damping changes the spin.
    WheelRig high(*this, 10.0f, vec3(1.0f, 0.0f, 0.0f));
    high.joint->setAngularDamping(3.0f);
    high.joint->setCurrentAngularVelocity(2.0f);
    EXPECT_EQ(high.solve(), vec3(0.0f));
    EXPECT_EQ(high.joint->getContactObject(), nullptr);
    EXPECT_EQ(high.joint->getContactShape(), nullptr);
    EXPECT_EQ(high.joint->getContactSurface(), -1);
    EXPECT_EQ(high.joint->getContactPoint(), vec3(rig_x, 0.0f, 9.0f));
    EXPECT_EQ(high.joint->getContactNormal(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(high.joint->getCurrentLinearDistance(), 0.0f);
    EXPECT_NEAR(high.joint->getCurrentAngularVelocity(), 2.0f * std::exp(-3.0f * WHEEL_IFPS),
                1e-6f);

    // Without a rigid wheel body nothing moves and the contact keeps its values.
    WheelRig dummy(*this, 0.5f, vec3(1.0f, 0.0f, 0.0f));
    auto *bare = new BodyDummy();
    dummy.joint->setBody1(bare);
    dummy.joint->setCurrentAngularVelocity(2.0f);
    dummy.joint->setAngularTorque(5.0f);
    EXPECT_EQ(dummy.solve(), vec3(0.0f));
    dummy.joint->solve_end(WHEEL_IFPS);
    EXPECT_EQ(dummy.joint->getContactObject(), nullptr);
    EXPECT_EQ(dummy.joint->getContactPoint(), vec3(0.0f));
    EXPECT_EQ(dummy.joint->getCurrentAngularVelocity(), 2.0f);
    delete bare;
}

// The slip ratio's sign, the tyre forces' fade below the threshold, braking to a standstill
// and not past it, the motor and a wheel without inertia.
TEST_F(WheelTest, SlipBrakingAndTheMotor) {
    addFloor();
    spatial.update();
    // Half compressed: the suspension pushes 500.
    const float height = 0.5f, normal = 500.0f;
    const struct {
        const char *title;
        float ground; // the chassis' speed along the tangent (+x)
        float spin;
        float ratio;
    } slips[] = {
        {"spinning faster than the ground", 1.0f, 3.0f, 100.0f * 2.0f / 3.0f},
        {"spinning backwards", 1.0f, -3.0f, -100.0f * 2.0f / 3.0f},
        // Against the tangent: vt = -2, so 100 percent.
        {"locked, moving along +x", 2.0f, 0.0f, 100.0f},
        {"locked, moving along -x", -2.0f, 0.0f, -100.0f},
        {"rolling", 2.0f, 2.0f, 0.0f},
    };
    for (const auto &c : slips) {
        SCOPED_TRACE(c.title);
        WheelRig rig(*this, height, vec3(c.ground, 0.0f, 0.0f));
        rig.joint->setCurrentAngularVelocity(c.spin);
        rig.solve();
        EXPECT_NEAR(rig.joint->getCurrentSlipRatio(), c.ratio, 1e-3f);
        EXPECT_EQ(rig.joint->getCurrentSlipAngle(), 0.0f);
    }

    // Locked on ground moving at 0.5 along x, and sliding across at 0.5: the forces
    // are capped by the friction of 0.5 and halved below a threshold of 1, whole at 0.5.
    for (float threshold : {1.0f, 0.5f}) {
        SCOPED_TRACE(threshold);
        const float fade = threshold == 1.0f ? 0.5f : 1.0f;
        WheelRig along(*this, height, vec3(0.5f, 0.0f, 0.0f));
        along.joint->setWheelThreshold(threshold);
        const vec3 pushed = along.solve();
        EXPECT_NEAR(pushed.x, -0.5f * normal * fade * WHEEL_IFPS, 1e-3f) << "along -x";
        EXPECT_NEAR(pushed.z, normal * WHEEL_IFPS, 1e-3f);
        // Rolling along -x at 2 while sliding at 0.5 along y: the slip angle is atan(1/4).
        WheelRig across(*this, height, vec3(-2.0f, 0.5f, 0.0f));
        across.joint->setWheelThreshold(threshold);
        across.joint->setCurrentAngularVelocity(2.0f);
        const vec3 side = across.solve();
        EXPECT_NEAR(across.joint->getCurrentSlipAngle(), std::atan(0.25f) * 57.295776f, 1e-3f);
        EXPECT_NEAR(std::fabs(side.y), 0.5f * normal * fade * WHEEL_IFPS, 1e-3f);
        EXPECT_LT(side.y, 0.0f) << "the side force opposes the slide";
    }

    // A spin of 10 on still ground that the tyre would turn to -2 stops at 0; a still wheel on
    // ground moving along +x starts turning the way it rolls (its rim speed towards vt = -2).
    {
        WheelRig rig(*this, height, vec3(0.0f));
        rig.joint->setWheelMass(1.0f);
        // I = 0.5: the brake is ifps * (friction 0.5 * N) * r / I = 12 with N = 720.
        rig.joint->setLinearSpring(1440.0f);
        rig.joint->setCurrentAngularVelocity(10.0f);
        rig.solve();
        EXPECT_EQ(rig.joint->getCurrentAngularVelocity(), 0.0f);
        WheelRig still(*this, height, vec3(2.0f, 0.0f, 0.0f));
        still.solve();
        EXPECT_LT(still.joint->getCurrentAngularVelocity(), 0.0f);
    }

    // In the air: the motor drives the spin by at most torque * ifps / I a call, damping
    // only scales it, and without inertia the spin stays.
    const struct {
        const char *title;
        float mass, torque, damping;
        float expected;
    } spins[] = {
        {"motor", 1.0f, 3.0f, 0.0f, 1.0f + 3.0f * WHEEL_IFPS / 0.5f},
        {"motor that reaches its target", 1.0f, 1e6f, 0.0f, 4.0f},
        {"damping only", 1.0f, 0.0f, 2.0f, std::exp(-2.0f * WHEEL_IFPS)},
        {"neither", 1.0f, 0.0f, 0.0f, 1.0f},
        {"no inertia", 0.0f, 3.0f, 2.0f, 1.0f},
    };
    for (const auto &c : spins) {
        SCOPED_TRACE(c.title);
        WheelRig rig(*this, 10.0f, vec3(0.0f));
        rig.joint->setWheelMass(c.mass);
        rig.joint->setAngularVelocity(4.0f);
        rig.joint->setAngularTorque(c.torque);
        rig.joint->setAngularDamping(c.damping);
        rig.joint->setCurrentAngularVelocity(1.0f);
        rig.solve();
        EXPECT_NEAR(rig.joint->getCurrentAngularVelocity(), c.expected, 1e-5f);
    }
}

// Breaking applies the iteration's impulse all the same; the end of the step places the wheel
// body at the compression within the limits, under the chassis and moving with it.
TEST_F(WheelTest, BreakingAndTheWheelBody) {
    addFloor();
    spatial.update();
    WheelRig rig(*this, 0.5f, vec3(0.0f));
    rig.joint->setMaxForce(100.0f);
    EXPECT_NEAR(rig.solve().z, 500.0f * WHEEL_IFPS, 1e-3f);
    EXPECT_EQ(rig.joint->isBroken(), 1);

    rig.chassis->setAngularVelocity(vec3(0.0f, 0.0f, 1.0f));
    rig.joint->setCurrentAngularVelocity(6.0f);
    rig.joint->solve_end(WHEEL_IFPS);
    EXPECT_NEAR(rig.joint->getWheelAngle(), 6.0f * WHEEL_IFPS * 57.295776f, 1e-4f);
    const mat4 &placed = rig.wheel->getTransform();
    EXPECT_NEAR(length(placed.getColumn3(3) - vec3(rig_x, 0.0f, 1.0f)), 0.0f, 1e-5f);
    // Spun about the axle by minus the angle.
    const float turn = -rig.joint->getWheelAngle() * 0.017453292f;
    EXPECT_NEAR(placed.getColumn3(0).x, std::cos(turn), 1e-5f);
    EXPECT_NEAR(placed.getColumn3(1).y, 1.0f, 1e-5f);
    EXPECT_EQ(rig.wheel->getAngularVelocity(), vec3(0.0f, 0.0f, 1.0f));
    // The limits hold the placed compression within [-0.25, 0.25] of the rest place.
    rig.joint->setLinearLimitFrom(-0.25f);
    rig.joint->setLinearLimitTo(0.25f);
    rig.joint->solve_end(WHEEL_IFPS);
    EXPECT_NEAR(rig.wheel->getTransform().getColumn3(3).z, 0.5f + 0.25f, 1e-5f);

    // A state brings back the slip of the last iteration.
    WheelRig sliding(*this, 0.5f, vec3(1.0f, 0.5f, 0.0f));
    sliding.solve();
    ASSERT_NE(sliding.joint->getCurrentSlipRatio(), 0.0f);
    ASSERT_NE(sliding.joint->getCurrentSlipAngle(), 0.0f);
    Buffer buffer;
    ASSERT_EQ(sliding.joint->saveState(buffer), 1);
    const float ratio = sliding.joint->getCurrentSlipRatio();
    const float angle = sliding.joint->getCurrentSlipAngle();
    delete sliding.joint;
    JointWheel restored;
    buffer.seekSet(0);
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.getCurrentSlipRatio(), ratio);
    EXPECT_EQ(restored.getCurrentSlipAngle(), angle);

    // A wheel body turned when the axle is set keeps that turn as its rest rotation.
    WheelRig turned(*this, 3.0f, vec3(0.0f));
    turned.wheel->setTransform(translate(rig_x, 0.0f, 3.0f) * rotateZ(90.0f));
    turned.joint->setWorldAxis1(vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(turned.joint->getWheelTransform().getColumn3(0).y, 1.0f, 1e-6f);
    Xml xml("joint");
    ASSERT_EQ(turned.joint->saveWorld(&xml), 1);
    EXPECT_EQ(xml.isChild("wheel_transform"), 1);
    EXPECT_EQ(turned.joint->getAxis11(), vec3(1.0f, 0.0f, 0.0f));
}

/******************************************************************************\
 *
 * The ray against Bullet's
 *
\******************************************************************************/

// A 12 x 12 grid of flat-shaded triangles over 12 m with hills of 0.4 m.
void wheelGround(std::vector<MeshVertex> &vertices, btTriangleMesh &peer) {
    auto height = [](float x, float y) {
        return 0.4f * std::sin(0.9f * x) * std::cos(0.7f * y) + 0.05f * x;
    };
    for (int i = 0; i < 12; i++) {
        for (int j = 0; j < 12; j++) {
            vec3 p[4];
            for (int k = 0; k < 4; k++) {
                const float x = float(i + (k & 1)) - 6.0f, y = float(j + (k >> 1)) - 6.0f;
                p[k] = vec3(x, y, height(x, y));
            }
            const int triangles[2][3] = {{0, 1, 3}, {0, 3, 2}};
            for (const auto &t : triangles) {
                const vec3 n = normalize(cross(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]));
                for (int k : t) {
                    MeshVertex v{};
                    v.position = p[k];
                    v.normal = n;
                    v.tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
                    vertices.push_back(v);
                }
                peer.addTriangle(bulletVector(p[t[0]]), bulletVector(p[t[1]]),
                                 bulletVector(p[t[2]]));
            }
        }
    }
}

// Each wheel's contact point and normal equal Bullet's closest ray hit within 1e-4; a surface
// gives its property's "friction", else 1.
TEST_F(WheelTest, TheRayMeetsTheGroundAsBulletsDoes) {
    std::vector<MeshVertex> vertices;
    btTriangleMesh peer_mesh;
    wheelGround(vertices, peer_mesh);
    std::vector<int> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = int(i);
    Mesh mesh;
    ASSERT_GE(mesh.addSurface("ground", vertices.data(), int(vertices.size()), indices.data(),
                              int(indices.size())),
              0);
    Material material;
    Property property, plain;
    Xml xml;
    ASSERT_TRUE(xml.parse("<property name=\"ground\"><parameter name=\"friction\" type=\"float\">"
                          "0.7</parameter></property>"));
    ASSERT_EQ(property.load(&xml, nullptr), 1);
    property.setIntersection(1);
    plain.setIntersection(1);
    auto ground = std::make_unique<MeshObject>(&mesh, &material, &property);
    ground->setCollider(1);
    MeshObject *ground_object = ground.get();
    spatial.update();
    btBvhTriangleMeshShape peer_shape(&peer_mesh, true);
    btCollisionObject peer;
    peer.setCollisionShape(&peer_shape);
    peer.setWorldTransform(btTransform::getIdentity());

    std::mt19937 random(180);
    std::uniform_real_distribution<float> place(-5.0f, 5.0f), tilt(-20.0f, 20.0f);
    int hits = 0;
    // One rig moved from place to place: above the ground the index holds no other body.
    rig_x = -20.0f;
    WheelRig rig(*this, 0.0f, vec3(0.0f));
    for (int i = 0; i < 60; i++) {
        const mat4 frame = translate(place(random), place(random), 0.6f) *
                           mat4(quat(tilt(random), tilt(random), place(random) * 36.0f));
        rig.chassis->setTransform(frame);
        rig.wheel->setTransform(frame);
        rig.joint->setWorldAnchor(frame.getColumn3(3));
        rig.joint->setWheelRadius(0.5f);
        rig.joint->setLinearDistance(0.3f);
        rig.joint->solve_prepare(WHEEL_IFPS);
        const vec3 axis = normalize(mat3(frame) * vec3(0.0f, 0.0f, 1.0f));
        const vec3 anchor = frame.getColumn3(3);
        const vec3 p = anchor + axis * 0.2f, q = anchor - axis * 0.8f;
        btCollisionWorld::ClosestRayResultCallback result(bulletVector(p), bulletVector(q));
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), bulletVector(p)),
                                        btTransform(btMatrix3x3::getIdentity(), bulletVector(q)),
                                        &peer, &peer_shape, btTransform::getIdentity(), result);
        ASSERT_EQ(rig.joint->getContactObject() != nullptr, result.hasHit()) << i;
        if (!result.hasHit()) {
            EXPECT_EQ(rig.joint->getContactPoint(), q);
            continue;
        }
        hits++;
        EXPECT_LT(length(rig.joint->getContactPoint() - fromBullet(result.m_hitPointWorld)), 1e-4f)
            << i;
        EXPECT_LT(length(rig.joint->getContactNormal() -
                         fromBullet(result.m_hitNormalWorld.normalized())),
                  1e-4f)
            << i;
        EXPECT_EQ(rig.joint->getContactObject(), ground_object);
        EXPECT_EQ(rig.joint->getContactSurface(), 0);
        EXPECT_NEAR(rig.joint->getContactFriction(), 0.7f, 1e-6f);
    }
    EXPECT_GT(hits, 30);

    ground->surfaces[0].property = &plain;
    rig.joint->solve_prepare(WHEEL_IFPS);
    EXPECT_EQ(rig.joint->getContactObject(), ground_object);
    EXPECT_EQ(rig.joint->getContactFriction(), 1.0f);
}

/******************************************************************************\
 *
 * Cars
 *
\******************************************************************************/

// A car of mass M on four springs k, each pushed twice a step, rests at the compression
// M g / (8 k), level.
TEST_F(WheelTest, AFourWheelCarSettlesAtItsClosedForm) {
    addFloor();
    const float spring = 1000.0f, mass = 40.0f;
    WheelCar c = car(translate(0.0f, 0.0f, 0.8f), spring, 250.0f);
    const int calls = 2 * physics->getNumIterations() * c.joints[0]->getNumIterations();
    frames(300);
    const float closed = mass * 9.81f / (4.0f * float(calls) * spring);
    for (JointWheel *joint : c.joints)
        EXPECT_NEAR(joint->getCurrentLinearDistance(), closed, 0.01f * closed);
    const vec3 up = mat3(c.chassis->getTransform()) * vec3(0.0f, 0.0f, 1.0f);
    EXPECT_LT(std::acos(std::min(up.z, 1.0f)) * 57.295776f, 0.1f);
    // Each wheel body hangs at its compression under its corner.
    for (int i = 0; i < 4; i++) {
        const vec3 anchor = c.chassis->getTransform() * c.joints[i]->getAnchor0();
        const vec3 centre = c.wheels[i]->getTransform().getColumn3(3);
        EXPECT_NEAR(anchor.z - centre.z, 0.3f - closed, 1e-3f);
    }
}

// Two cars driven over one ground step the same alone and over the workers: each step's rays
// read shapes that no island moves at that time.
TEST_F(WheelTest, TwoCarsStepTheSameOverTheWorkers) {
    ASSERT_EQ(CPUExt::init(4), 1);
    std::string runs[2];
    for (int threaded : {0, 2}) {
        objects.clear();
        ThreadedSetting setting(threaded);
        makePhysics(4);
        host.frame_time = physics->getIFps();
        physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
        physics->setNumIterations(1);
        seedPhysicsIdentifiers();
        addFloor();
        std::vector<WheelCar> cars = {car(translate(0.0f, -3.0f, 0.8f), 1000.0f, 250.0f),
                                      car(translate(0.0f, 3.0f, 0.8f), 1500.0f, 150.0f)};
        for (size_t k = 0; k < cars.size(); k++) {
            for (JointWheel *joint : cars[k].joints) {
                joint->setAngularVelocity(k ? 8.0f : -6.0f);
                joint->setAngularTorque(40.0f);
            }
        }
        frames(600);
        for (const WheelCar &c : cars) {
            for (BodyRigid *body : {c.chassis, c.wheels[0], c.wheels[3]}) {
                const mat4 &t = body->getTransform();
                runs[threaded / 2].append(reinterpret_cast<const char *>(t.mat), sizeof(t.mat));
            }
            const float spin = c.joints[0]->getCurrentAngularVelocity();
            runs[threaded / 2].append(reinterpret_cast<const char *>(&spin), sizeof(spin));
        }
        EXPECT_GT(length(cars[0].chassis->getLinearVelocity()), 0.5f) << "the cars drove";
    }
    EXPECT_TRUE(runs[0] == runs[1]) << "the runs differ";
    objects.clear();
    CPUExt::shutdown();
}

} // namespace
