// PlayerActor: frames, the action states, the kinematic motion against a numpy run of its
// sub-step scheme, ground and ceiling among mesh boxes, the physical motion with the rigid body
// simulated, element and state against xmllint and Python struct; and the spectator's collision
// passes among the same boxes.

#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/collision/ShapeCapsule.h"
#include "players/ControlsApp.h"
#include "players/PlayerActor.h"
#include "players/PlayerSpectator.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "tests/physics/SceneFixture.h"
#include "tests/support/NodeElement.h"
#include "tests/support/PlainWorld.h"
#include "tests/support/StateBytes.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one frame of input holds: forward, run and jump pressed.
struct ActorInput {
    int forward, run, jump;
};

float acrossSpeed(const vec3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

class PlayerActorTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_globals = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.frame = 1;
        engine_globals.controls = &app;
    }
    void TearDown() override {
        actors.clear();
        meshes.clear();
        SceneTest::TearDown();
        engine_globals.render_manager = saved_globals.render_manager;
        engine_globals.frame = saved_globals.frame;
        engine_globals.controls = saved_globals.controls;
    }

    // A static collidable mesh box of the size centred at the point.
    void addMeshBox(const vec3 &size, const vec3 &center) {
        auto *mesh = new Mesh();
        mesh->addBoxSurface(size);
        std::string name = "actor_box_" + std::to_string(meshes.size());
        auto object = std::make_unique<ObjectMesh>(name.c_str(), mesh);
        object->setWorldTransform(translate(center));
        object->setMaterial("plain", "*");
        object->setProperty("plain", "*");
        object->setCollider(1);
        object->update_spatial();
        meshes.push_back(std::move(object));
        spatial.update();
    }
    // A floor whose top is z = 0.
    void addFloor() { addMeshBox(vec3(60.0f, 60.0f, 1.0f), vec3(0.0f, 0.0f, -0.5f)); }

    PlayerActor *addActor(int physical, const vec3 &feet) {
        actors.push_back(std::make_unique<PlayerActor>());
        PlayerActor *actor = actors.back().get();
        actor->setControls(&controls);
        actor->setPhysical(physical);
        actor->setWorldTransform(translate(feet));
        spatial.update();
        return actor;
    }
    void press(const ActorInput &input) {
        controls.setState(Controls::CONTROLS_STATE_FORWARD, input.forward);
        controls.setState(Controls::CONTROLS_STATE_RUN, input.run);
        controls.setState(Controls::CONTROLS_STATE_JUMP, input.jump);
    }
    // One game frame: the actor's update and flush, then the simulation's step.
    void actorFrame(PlayerActor *actor, float ifps = 1.0f / 60.0f) {
        engine_globals.frame++;
        actor->updateControls(ifps);
        actor->flushTransform();
        if (actor->isPhysical())
            frame();
        else
            spatial.update();
    }
    // The highest the feet rise after a jump from where they stand.
    float jumpApex(PlayerActor *actor) {
        press({0, 0, 1});
        float start = actor->getPosition().z, apex = start;
        for (int i = 0; i < 90; i++) {
            actorFrame(actor);
            apex = std::max(apex, actor->getPosition().z);
            press({0, 0, 0});
        }
        return apex - start;
    }

    EngineGlobals saved_globals;
    PlainWorld world;
    NULLRenderManager manager;
    ControlsApp app;
    ControlsDummy controls;
    std::vector<std::unique_ptr<ObjectMesh>> meshes;
    std::vector<std::unique_ptr<PlayerActor>> actors;
};

TEST_F(PlayerActorTest, ANewActorStandsAtTheOriginLookingAlongX) {
    PlayerActor actor;
    EXPECT_EQ(actor.getType(), Node::PLAYER_ACTOR);
    EXPECT_EQ(actor.isPhysical(), 1);
    EXPECT_EQ(actor.getBody()->getType(), Body::BODY_RIGID);
    EXPECT_EQ(actor.getObject()->getBody(), actor.getBody());
    EXPECT_EQ(actor.getShape()->getBody(), actor.getBody());
    EXPECT_EQ(BodyRigid::cast(actor.getBody())->isFreezable(), 0);
    EXPECT_EQ(BodyRigid::cast(actor.getBody())->getMaxAngularVelocity(), 0.0f);
    EXPECT_EQ(actor.getCollisionRadius(), 0.3f);
    EXPECT_EQ(actor.getCollisionHeight(), 1.0f);
    EXPECT_EQ(actor.getPhysicalMass(), 60.0f);
    EXPECT_EQ(actor.getMinThetaAngle(), -89.9f);
    EXPECT_EQ(actor.getMaxThetaAngle(), 89.9f);
    EXPECT_EQ(actor.getViewDirection(), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(actor.getBoundBox().getMin(), vec3(-0.3f, -0.3f, 0.0f));
    EXPECT_EQ(actor.getBoundBox().getMax(), vec3(0.3f, 0.3f, 1.6f));
    EXPECT_EQ(actor.getBoundSphere().getCenter(), vec3(0.0f, 0.0f, 0.8f));
    // The eye is the centre of the upper cap, 1.3 above the feet, looking along +x.
    EXPECT_NEAR(length(actor.getIModelview().getColumn3(3) - vec3(0.0f, 0.0f, 1.3f)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(actor.getIModelview().getColumn3(2) + vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
    // The body frame: at the capsule's centre, x along the heading, z along up.
    const mat4 &body = actor.getObject()->getWorldTransform();
    EXPECT_NEAR(length(body.getColumn3(3) - vec3(0.0f, 0.0f, 0.8f)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(body.getColumn3(0) - vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(body.getColumn3(2) - vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);
    std::unique_ptr<Node> made(Node::createNode(Node::PLAYER_ACTOR));
    EXPECT_NE(dynamic_cast<PlayerActor *>(made.get()), nullptr);
    actor.setJumping(-1.0f);
    actor.setMinThetaAngle(-120.0f);
    EXPECT_EQ(actor.getJumping(), 0.0f);
    EXPECT_EQ(actor.getMinThetaAngle(), -89.9f);
    EXPECT_EQ(actor.getState(-1), 0);
    EXPECT_EQ(actor.getStateTime(13), 0.0f);
    // The object follows the actor's enabled flag.
    actor.setEnabled(0);
    EXPECT_EQ(actor.getObject()->isEnabled(), 0);
    actor.setEnabled(1);
    EXPECT_EQ(actor.getObject()->isEnabled(), 1);

    // Kinematic: the dummy body carries the capsule; a larger radius keeps the feet.
    actor.setPhysical(0);
    EXPECT_EQ(actor.getBody()->getType(), Body::BODY_DUMMY);
    EXPECT_EQ(actor.getShape()->getBody(), actor.getBody());
    EXPECT_EQ(actor.getObject()->getBody(), actor.getBody());
    actor.setPhysical(1);
    actor.setCollisionRadius(0.5f);
    EXPECT_EQ(actor.getPosition(), vec3(0.0f));
    EXPECT_NEAR(actor.getObject()->getWorldTransform().getColumn3(3).z, 1.0f, 1e-6f);
    EXPECT_NEAR(actor.getShape()->getEnd0().z, 0.5f, 1e-6f);
    actor.setCollisionHeight(2.0f);
    EXPECT_NEAR(actor.getShape()->getEnd0().z, 0.5f, 1e-6f);
    EXPECT_NEAR(actor.getShape()->getEnd1().z, 2.5f, 1e-6f);
    EXPECT_EQ(actor.getBoundBox().getMax().z, 3.0f);
}

// A transform set from outside gives the feet and the heading; the pitch is kept, and the
// frame written back is the same.
TEST_F(PlayerActorTest, AnOutsideTransformGivesTheFeetAndHeading) {
    PlayerActor actor;
    actor.setThetaAngle(30.0f);
    mat4 place = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateZ(90.0f);
    actor.setWorldTransform(place);
    EXPECT_EQ(actor.getPosition(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(actor.getPhiAngle(), -90.0f, 1e-4f);
    EXPECT_EQ(actor.getThetaAngle(), 30.0f);
    float c = std::cos(30.0f * MATH_DEG2RAD), s = std::sin(30.0f * MATH_DEG2RAD);
    EXPECT_NEAR(length(actor.getViewDirection() - vec3(0.0f, c, -s)), 0.0f, 1e-5f);
    actor.flushTransform();
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actor.getWorldTransform().mat[i], place.mat[i], 1e-5f) << i;
    EXPECT_NEAR(length(actor.getObject()->getWorldTransform().getColumn3(3) -
                       vec3(1.0f, 2.0f, 3.8f)),
                0.0f, 1e-5f);
    // setPhiAngle + 30 and an update without input keep the direction it gave.
    actor.setPhiAngle(actor.getPhiAngle() + 30.0f);
    vec3 turned = actor.getViewDirection();
    actor.updateControls(1.0f / 60.0f);
    EXPECT_NEAR(length(actor.getViewDirection() - turned), 0.0f, 1e-6f);
}

// Each row presses the states for one update and gives the states of the listed actions after
// it. Opposite actions pressed together both count as released; a jump begins only on the
// ground; without controls a jump under way ends only on the ground.
TEST_F(PlayerActorTest, TheActionStatesFollowThePresses) {
    struct Row {
        std::vector<int> pressed;
        int ground;
        int controlled;
        int forward, backward, jump, fire;
    };
    enum { F = 0, B = 1, J = 9, X = 12 };
    const Row rows[] = {
        {{F}, 0, 1, 2, 0, 0, 0},       {{F}, 0, 1, 1, 0, 0, 0},
        {{F, B}, 0, 1, 3, 0, 0, 0},    {{F, B}, 0, 1, 0, 0, 0, 0},
        {{B, J}, 0, 1, 0, 2, 0, 0},    {{B, J}, 1, 1, 0, 1, 2, 0},
        {{J, X}, 0, 1, 0, 3, 1, 2},    {{J, X}, 0, 0, 0, 0, 1, 3},
        {{J}, 0, 0, 0, 0, 1, 0},       {{J}, 1, 0, 0, 0, 3, 0},
        {{J}, 1, 0, 0, 0, 0, 0},
    };
    PlayerActor actor;
    actor.setPhysical(0);
    actor.setCollision(0);
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row &row = rows[i];
        for (int s = 0; s < Controls::CONTROLS_NUM_STATES; s++)
            controls.setState(s, 0);
        for (int s : row.pressed)
            controls.setState(s, 1);
        actor.setControls(row.controlled ? &controls : nullptr);
        actor.setGround(row.ground);
        actor.updateControls(0.25f);
        EXPECT_EQ(actor.getState(F), row.forward) << i;
        EXPECT_EQ(actor.getState(B), row.backward) << i;
        EXPECT_EQ(actor.getState(J), row.jump) << i;
        EXPECT_EQ(actor.getState(X), row.fire) << i;
    }
    // The jump ran from its begin for four updates of 0.25 s.
    actor.setControls(&controls);
    controls.setState(J, 0);
    actor.setGround(1);
    actor.updateControls(0.25f);
    actor.updateControls(0.25f);
    controls.setState(J, 1);
    actor.updateControls(0.25f);
    actor.updateControls(0.25f);
    actor.updateControls(0.25f);
    EXPECT_EQ(actor.getState(J), 1);
    EXPECT_EQ(actor.getStateTime(J), 0.5f);
}

// Walking, running, releasing and jumping in kinematic mode without collision, frame by frame
// against numpy's run of the same sub-step scheme: the speeds stay within 2 and 4, the release
// decays as exp(-8 dt) and stops below the frozen velocity, the jump's apex is about 0.5.
TEST_F(PlayerActorTest, KinematicMotionMatchesTheSubStepScheme) {
    std::vector<ActorInput> inputs;
    inputs.push_back({0, 0, 1});
    for (int i = 0; i < 60; i++)
        inputs.push_back({0, 0, 0});
    for (int i = 0; i < 60; i++)
        inputs.push_back({1, 0, 0});
    for (int i = 0; i < 60; i++)
        inputs.push_back({1, 1, 0});
    for (int i = 0; i < 60; i++)
        inputs.push_back({0, 0, 0});
    std::string frames;
    for (const ActorInput &input : inputs)
        frames += std::to_string(input.forward) + " " + std::to_string(input.run) + " " +
                  std::to_string(input.jump) + "\n";
    // Ground is held (collision off), so the jump may begin; up' is z, forward +x.
    std::string script = R"(import sys, numpy as np
dt = np.float32(1 / 60)
v = np.zeros(3, np.float32); p = np.zeros(3, np.float32)
def step(state, pressed):
    if pressed:
        return 2 if state == 0 else (1 if state in (1, 2) else 0)
    return 3 if state in (1, 2) else 0
fs = rs = js = 0
for line in sys.stdin:
    f, run, jump = map(int, line.split())
    fs, rs, js = step(fs, f), step(rs, run), step(js, jump)
    target = (4.0 if rs else 2.0) if fs else 0.0
    imp = np.array([target, 0, 0], np.float32)
    if js == 2:
        imp[2] += np.sqrt(np.float32(0.5 * 19.6)) / (dt * 8)
    old = np.hypot(v[0], v[1])
    v = v + imp * (8 * dt) + np.array([0, 0, -9.81], np.float32) * dt
    h = np.hypot(v[0], v[1])
    if target < 1e-6 or target < h:
        v[:2] *= np.exp(-8 * dt)
    h = np.hypot(v[0], v[1])
    if old < h and h > target:
        v[:2] *= target / h
        h = target
    if 0.01 > h:
        v[:2] = 0
    p = p + v * dt
    print('%.9g %.9g %.9g %.9g' % (p[0], p[2], np.hypot(v[0], v[1]), v[2]))
)";
    std::vector<std::string> lines = pythonLines(script, frames);
    ASSERT_EQ(lines.size(), inputs.size());
    PlayerActor *actor = addActor(0, vec3(0.0f));
    actor->setCollision(0);
    actor->setGround(1);
    float fastest_walk = 0.0f, fastest_run = 0.0f, apex = 0.0f, numpy_apex = 0.0f;
    for (size_t i = 0; i < inputs.size(); i++) {
        press(inputs[i]);
        actor->updateControls(1.0f / 60.0f);
        std::istringstream in(lines[i]);
        float x = 0, z = 0, across = 0, up = 0;
        in >> x >> z >> across >> up;
        float speed = acrossSpeed(actor->getVelocity());
        ASSERT_NEAR(actor->getPosition().x, x, 1e-3f) << i;
        ASSERT_NEAR(actor->getPosition().z, z, 2e-3f) << i;
        ASSERT_NEAR(speed, across, 1e-4f) << i;
        ASSERT_NEAR(actor->getVelocity().z, up, 1e-3f) << i;
        if (i <= 60) {
            apex = std::max(apex, actor->getPosition().z);
            numpy_apex = std::max(numpy_apex, z);
        } else if (i <= 120) {
            fastest_walk = std::max(fastest_walk, speed);
        } else if (i <= 180) {
            fastest_run = std::max(fastest_run, speed);
        }
    }
    EXPECT_NEAR(apex, numpy_apex, 0.01f * numpy_apex);
    EXPECT_NEAR(apex, 0.5f, 0.03f);
    EXPECT_LE(fastest_walk, 2.0f + 1e-5f);
    EXPECT_GT(fastest_walk, 1.8f);
    EXPECT_LE(fastest_run, 4.0f + 1e-5f);
    EXPECT_GT(fastest_run, 3.5f);
    // The release ends at rest.
    EXPECT_EQ(acrossSpeed(actor->getVelocity()), 0.0f);
}

// A jump adds sqrt(jumping * 19.6) along up; a frame time too short to carry it through the
// acceleration adds it at once.
TEST_F(PlayerActorTest, AJumpAddsItsSpeedEvenInAPausedFrame) {
    for (float ifps : {1.0f / 60.0f, 0.0f}) {
        PlayerActor *actor = addActor(0, vec3(0.0f));
        actor->setCollision(0);
        actor->setGround(1);
        engine_globals.physics->setGravity(vec3(0.0f));
        press({0, 0, 1});
        actor->updateControls(ifps);
        EXPECT_NEAR(actor->getVelocity().z, std::sqrt(0.5f * 19.6f), 1e-4f) << ifps;
        EXPECT_EQ(actor->getState(PlayerActor::STATE_JUMP), PlayerActor::STATE_BEGIN);
        actor->updateControls(NAN);
        EXPECT_TRUE(std::isfinite(actor->getPosition().z));
    }
}

// Among mesh boxes: standing on a floor gives ground and keeps the feet on it within the
// penetration tolerance; a slab just above the head gives ceiling; the jump from the floor
// rises about 0.5 (as the run without collision); a larger radius keeps the feet.
TEST_F(PlayerActorTest, KinematicGroundAndCeilingAmongBoxes) {
    addFloor();
    PlayerActor *actor = addActor(0, vec3(0.0f, 0.0f, 0.05f));
    float tolerance = engine_globals.physics->getPenetrationTolerance();
    for (int i = 0; i < 60; i++)
        actorFrame(actor);
    EXPECT_EQ(actor->getGround(), 1);
    EXPECT_EQ(actor->getCeiling(), 0);
    EXPECT_GT(actor->getNumContacts(), 0);
    EXPECT_NEAR(actor->getPosition().z, 0.0f, 2.0f * tolerance);
    float apex = jumpApex(actor);
    EXPECT_NEAR(apex, 0.5f, 0.03f);
    for (int i = 0; i < 60; i++)
        actorFrame(actor);
    EXPECT_EQ(actor->getGround(), 1);
    float feet = actor->getPosition().z;
    actor->setCollisionRadius(0.5f);
    for (int i = 0; i < 10; i++)
        actorFrame(actor);
    EXPECT_NEAR(actor->getPosition().z, feet, 2.0f * tolerance);

    // The slab's bottom 0.05 below the head (1.6 above the feet).
    addMeshBox(vec3(4.0f, 4.0f, 0.2f), vec3(10.0f, 0.0f, 1.6f - 0.05f + 0.1f));
    PlayerActor *under = addActor(0, vec3(10.0f, 0.0f, 0.0f));
    for (int i = 0; i < 5; i++)
        actorFrame(under);

    EXPECT_EQ(under->getCeiling(), 1);
    EXPECT_EQ(under->getGround(), 1);
}

// With the rigid body simulated: one update's impulse changes the velocity by impulse times
// the inverse mass, the capsule's friction is 0.5 while walking and 2 at rest, walking 600
// frames keeps the feet on the floor within the tolerance, and the jump rises as the
// kinematic one within 5 %.
TEST_F(PlayerActorTest, PhysicalMotionWithTheBodySimulated) {
    addFloor();
    PlayerActor *actor = addActor(1, vec3(0.0f, 0.0f, 0.0f));
    float tolerance = engine_globals.physics->getPenetrationTolerance();
    for (int i = 0; i < 30; i++)
        actorFrame(actor);
    EXPECT_EQ(actor->getShape()->getFriction(), 2.0f);
    EXPECT_EQ(actor->getGround(), 1);
    BodyRigid *body = BodyRigid::cast(actor->getBody());
    vec3 before = body->getLinearVelocity();
    press({1, 0, 0});
    actor->updateControls(1.0f / 60.0f);
    vec3 change = body->getLinearVelocity() - before;
    EXPECT_NEAR(change.x, 2.0f * (8.0f / 60.0f) * 60.0f * body->getIMass(), 1e-4f);
    EXPECT_EQ(actor->getShape()->getFriction(), 0.5f);
    actor->flushTransform();
    frame();
    float lowest = 1e9f, highest = -1e9f;
    int grounded = 0;
    for (int i = 0; i < 600; i++) {
        actorFrame(actor);
        lowest = std::min(lowest, actor->getPosition().z);
        highest = std::max(highest, actor->getPosition().z);
        grounded += actor->getGround();
    }
    EXPECT_GT(actor->getPosition().x, 15.0f);
    EXPECT_LE(acrossSpeed(body->getLinearVelocity()), 2.0f + 1e-4f);
    EXPECT_GE(lowest, -2.0f * tolerance);
    EXPECT_LE(highest, 2.0f * tolerance);
    EXPECT_GT(grounded, 590);
    press({0, 0, 0});
    for (int i = 0; i < 60; i++)
        actorFrame(actor);
    EXPECT_EQ(actor->getShape()->getFriction(), 2.0f);
    float apex = jumpApex(actor);
    PlayerActor *kinematic = addActor(0, vec3(-10.0f, 0.0f, 0.0f));
    for (int i = 0; i < 30; i++)
        actorFrame(kinematic);
    float kinematic_apex = jumpApex(kinematic);
    EXPECT_NEAR(apex, kinematic_apex, 0.05f * kinematic_apex);
    EXPECT_NEAR(apex, 0.5f, 0.05f);
}

// The element's eighteen keys come back byte for byte; a bad one fails with its name and
// changes nothing.
TEST_F(PlayerActorTest, TheElementRoundTrips) {
    PlayerActor actor;
    actor.setPhysical(0);
    actor.setPhysicalMass(70.0f);
    actor.setPhysicalMask(5);
    actor.setIntersectionMask(6);
    actor.setCollision(0);
    actor.setCollisionMask(7);
    actor.setCollisionRadius(0.4f);
    actor.setCollisionHeight(1.2f);
    actor.setMinFriction(0.25f);
    actor.setJumping(1.5f);
    actor.setTurning(45.0f);
    std::string first = canonicalNodeElement(actor);
    for (const char *key : {"<physical>0</physical>", "<physical_mass>70</physical_mass>",
                            "<collision_height>1.2</collision_height>",
                            "<jumping>1.5</jumping>"})
        EXPECT_NE(first.find(key), std::string::npos) << key;
    Xml xml("node");
    ASSERT_EQ(actor.saveWorld(&xml), 1);
    PlayerActor loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
    EXPECT_EQ(loaded.isPhysical(), 0);
    EXPECT_EQ(loaded.getBody()->getType(), Body::BODY_DUMMY);
    // Past the identifiers, which differ.
    std::string again = canonicalNodeElement(loaded);
    EXPECT_EQ(again.substr(again.find('>')), first.substr(first.find('>')));
    for (const char *key : {"collision_radius", "damping"}) {
        Xml bad("node");
        ASSERT_EQ(actor.saveWorld(&bad), 1);
        bad.getChild(key)->setData("1e99");
        log.clear();
        EXPECT_EQ(loaded.loadWorld(&bad), 0) << key;
        EXPECT_NE(log.errors.find(std::string("PlayerActor::loadWorld(): bad ") + key + "\n"),
                  std::string::npos);
        EXPECT_EQ(loaded.getTurning(), 45.0f);
        EXPECT_EQ(loaded.getCollisionRadius(), 0.4f);
    }
}

// The state: the object's own state with its body, then physical (uint8), mass, collision,
// the three masks, the two sizes and the ten settings, the player's, then the feet, the view,
// the angles, the 13 states and times and the two touches. A cut state fails and the actor
// keeps its bodies; a whole one comes back byte for byte, also into the same actor.
TEST_F(PlayerActorTest, TheStateMatchesPythonStruct) {
    PlayerActor *actor = addActor(0, vec3(1.0f, 2.0f, 0.0f));
    actor->setPhysicalMask(3);
    actor->setCollisionMask(9);
    actor->setCollisionRadius(0.25f);
    actor->setJumping(2.0f);
    actor->setGround(1);
    press({1, 0, 1});
    actor->setCollision(0);
    actor->updateControls(0.5f);
    std::string object = savedBytes([&](Stream &s) { return actor->getObject()->saveState(s); });
    std::string player = savedBytes([&](Stream &s) { return actor->Player::saveState(s); });
    const vec3 &p = actor->getPosition();
    char tail[256];
    std::snprintf(tail, sizeof(tail), "%.9g, %.9g, %.9g, 1, 0, 0, 0, 0", p.x, p.y, p.z);
    std::string expected =
        object +
        structBytes("<BfB3i2f10f", "0, 60, 0, 3, 1, 9, 0.25, 1, 0.5, 2, 2, 4, -89.9, 89.9, 8, 8, "
                                   "90, 2") +
        player +
        structBytes("<8f13i13f2B",
                    std::string(tail) + ", 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, " +
                        "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0");
    std::string saved = savedBytes([&](Stream &s) { return actor->saveState(s); });
    EXPECT_EQ(saved, expected);

    int body_id = actor->getBody()->getID();
    for (size_t size = 0; size < saved.size(); size += (size < 400 ? 1 : 7)) {
        ASSERT_EQ(actor->restoreState(*bytesStream(saved.substr(0, size))), 0) << size;
        ASSERT_EQ(actor->getBody()->getID(), body_id) << size;
        ASSERT_EQ(actor->getObject()->getBody(), actor->getBody()) << size;
        ASSERT_EQ(actor->getShape()->getBody(), actor->getBody()) << size;
    }
    EXPECT_EQ(savedBytes([&](Stream &s) { return actor->saveState(s); }), saved);
    actor->setJumping(0.5f);
    actor->setPhysical(1);
    ASSERT_EQ(actor->restoreState(*bytesStream(saved)), 1) << log.errors;
    EXPECT_EQ(actor->isPhysical(), 0);
    EXPECT_EQ(actor->getBody()->getID(), body_id);
    EXPECT_EQ(actor->getObject()->getBody(), actor->getBody());
    EXPECT_EQ(actor->getShape()->getBody(), actor->getBody());
    EXPECT_EQ(savedBytes([&](Stream &s) { return actor->saveState(s); }), saved);
    // The restored actor goes on moving, and goes physical with a body that does not freeze.
    actor->updateControls(1.0f / 60.0f);
    actor->setPhysical(1);
    EXPECT_EQ(BodyRigid::cast(actor->getBody())->isFreezable(), 0);

    // A clone holds its own bodies with the same settings, in the same place.
    std::unique_ptr<PlayerActor> copy(static_cast<PlayerActor *>(actor->clone()));
    EXPECT_NE(copy->getBody(), actor->getBody());
    EXPECT_EQ(copy->getPhysicalMask(), 3);
    EXPECT_EQ(copy->getCollisionRadius(), 0.25f);
    EXPECT_EQ(copy->getJumping(), 2.0f);
    EXPECT_EQ(copy->getPosition(), actor->getPosition());
    EXPECT_EQ(copy->getViewDirection(), actor->getViewDirection());
}

// The spectator among boxes: resting on a floor it stays one radius above it; sliding into a
// wall keeps the velocity along the wall that the same update gives without it.
TEST_F(PlayerActorTest, TheSpectatorCollidesWithBoxes) {
    addFloor();
    PlayerSpectator resting;
    resting.setWorldTransform(translate(vec3(0.0f, 0.0f, 0.45f)));
    resting.updateControls(1.0f / 60.0f);
    EXPECT_NEAR(resting.getPosition().z, 0.5f, 1e-3f);
    for (int i = 0; i < 30; i++)
        resting.updateControls(1.0f / 60.0f);
    EXPECT_NEAR(resting.getPosition().z, 0.5f, 1e-3f);

    addMeshBox(vec3(1.0f, 40.0f, 40.0f), vec3(20.5f, 0.0f, 10.0f));
    PlayerSpectator sliding, free;
    for (PlayerSpectator *s : {&sliding, &free}) {
        s->setControls(&controls);
        s->setWorldTransform(translate(vec3(19.55f, 0.0f, 5.0f)));
        s->setViewDirection(vec3(0.0f, 1.0f, 0.0f));
        s->setVelocity(vec3(1.0f, 1.0f, 0.0f));
    }
    free.setCollision(0);
    press({1, 0, 0});
    sliding.updateControls(1.0f / 60.0f);
    free.updateControls(1.0f / 60.0f);
    EXPECT_GT(free.getVelocity().x, 0.1f);
    EXPECT_NEAR(sliding.getVelocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(sliding.getVelocity().y, free.getVelocity().y, 1e-6f);
    EXPECT_NEAR(sliding.getPosition().y, free.getPosition().y, 1e-6f);
    EXPECT_NEAR(sliding.getPosition().x, 19.5f, 1e-3f);
}

} // namespace
