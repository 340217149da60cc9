// The ragdoll body on a skinned chain: binding by name, the animated bones' velocities, the
// common motion against numpy's least squares, the rigidity blend, the joints between animated
// bones, the mass share, the element and state round trips, and ragdolls dropped on a floor.

#include "tests/physics/SceneFixture.h"

#include "corelib/CPUExt.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyRagDoll.h"
#include "physics/BodyRigid.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeSphere.h"
#include "render/core/NULLRenderManager.h"
#include "tests/objects/ObjectMeshSkinnedFixture.h"
#include "tests/support/MeshSkinnedImporter.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct RagDollPart {
    const char *name;
    vec3 position;
    float radius;
    vec3 velocity;
};

class RagDollTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_globals = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.frame = 1;
        std::string pattern = testing::TempDir() + "velorin-ragdoll-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        MeshSkinned mesh;
        objectSkinnedChain(mesh, 3, 11);
        path = root + "chain.smesh";
        ASSERT_EQ(mesh.save(path.c_str()), 1);
        skinned = std::make_unique<ObjectMeshSkinned>(path.c_str());
    }
    void TearDown() override {
        skinned.reset();
        engine_globals = saved_globals;
        engine_globals.physics = physics.get();
        std::filesystem::remove_all(root);
        SceneTest::TearDown();
    }

    // A ragdoll on the chain with one rigid sphere bone per part, made through setBones.
    BodyRagDoll *ragdoll(const std::vector<RagDollPart> &parts) {
        auto *body = new BodyRagDoll(skinned.get());
        NodeDummy hierarchy;
        std::vector<std::unique_ptr<ObjectDummy>> nodes;
        for (const RagDollPart &part : parts) {
            nodes.push_back(std::make_unique<ObjectDummy>());
            ObjectDummy *node = nodes.back().get();
            node->setWorldTransform(translate(part.position));
            auto *rigid = new BodyRigid(node);
            rigid->setName(part.name);
            rigid->addShape(new ShapeSphere(part.radius));
            hierarchy.addWorldChild(node);
        }
        body->setBones(&hierarchy);
        for (int i = 0; i < int(parts.size()); i++) {
            if (BodyRigid *rigid = BodyRigid::cast(body->getChild(i)))
                rigid->setLinearVelocity(parts[i].velocity);
        }
        return body;
    }

    EngineGlobals saved_globals;
    NULLRenderManager manager;
    std::string root;
    std::string path;
    std::unique_ptr<ObjectMeshSkinned> skinned;
};

const std::vector<RagDollPart> RAGDOLL_CHAIN = {
    {"b0", vec3(0.0f, 0.0f, 0.0f), 0.3f, vec3(1.0f, 0.0f, 0.0f)},
    {"b1", vec3(1.0f, 0.0f, 0.0f), 0.4f, vec3(0.0f, 2.0f, 0.0f)},
    {"b2", vec3(2.0f, 0.0f, 0.0f), 0.5f, vec3(0.0f, 0.0f, -1.0f)},
};

void expectNearVector(const vec3 &a, const vec3 &b, float tolerance, const char *what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

} // namespace

TEST_F(RagDollTest, BindsBonesByTheirBodiesNames) {
    BodyRagDoll *body = ragdoll({{"b0", vec3(0.0f), 0.3f, vec3(0.0f)},
                                 {"b2", vec3(2.0f, 0.0f, 0.0f), 0.3f, vec3(0.0f)},
                                 {"nope", vec3(5.0f, 0.0f, 0.0f), 0.3f, vec3(0.0f)}});
    ASSERT_EQ(body->getNumBones(), 3);
    // b0's child b1 has no record of its own, so b0 writes it too; b2 has no children.
    const int numbers[3] = {0, 2, -1}, childs[3] = {1, 0, 0};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(body->getBoneNumber(i), numbers[i]) << i;
        EXPECT_EQ(body->getBone(i).num_childs, childs[i]) << i;
        EXPECT_EQ(body->getChild(i)->getParent(), body) << i;
        EXPECT_TRUE(body->isChild(body->getChild(i))) << i;
    }
    EXPECT_EQ(log.texts("m").back(), "BodyRagDoll::bind_bones(): can't find \"nope\" bone\n");
    EXPECT_EQ(body->findBone("b2"), 1);
    EXPECT_EQ(body->findChild("b2"), 1);
    EXPECT_EQ(body->findBone("B2"), -1);
    EXPECT_EQ(body->findBone(nullptr), -1);
    EXPECT_EQ(body->findChild(nullptr), -1);
    EXPECT_EQ(body->getBoneName(5), nullptr);

    // A clone carries copies of the bones, owned by it.
    std::unique_ptr<Body> copy(body->clone(nullptr));
    auto *twin = static_cast<BodyRagDoll *>(copy.get());
    ASSERT_EQ(twin->getNumBones(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(twin->getChild(i), body->getChild(i)) << i;
        EXPECT_EQ(twin->getChild(i)->getParent(), twin) << i;
        EXPECT_STREQ(twin->getBoneName(i), body->getBoneName(i)) << i;
        EXPECT_EQ(twin->getBoneNumber(i), numbers[i]) << i;
    }

    // Any other object lets the ragdoll go.
    ObjectDummy other;
    auto *loose = new BodyRagDoll(&other);
    EXPECT_EQ(loose->getObject(), nullptr);
    EXPECT_EQ(other.getBody(), nullptr);
    EXPECT_EQ(log.texts("e").back(), "BodyRagDoll::update_object(): can't set BodyRagDoll to "
                                     "ObjectDummy\n");
    delete loose;
}

// getBones hands back the bones where they were bound, relative to the skinned object, whatever
// its place and frame now; setBones with that hierarchy binds the same bones in the same way.
TEST_F(RagDollTest, BonesComeBackWhereTheyWereBound) {
    BodyRagDoll *body = ragdoll({{"b0", vec3(0.0f), 0.3f, vec3(0.0f)},
                                 {"b1", vec3(1.0f, 0.5f, 0.0f), 0.4f, vec3(0.0f)},
                                 {"b2", vec3(2.0f, 0.0f, 0.0f), 0.5f, vec3(0.0f)},
                                 {"nope", vec3(5.0f, 0.0f, 0.0f), 0.3f, vec3(0.0f)}});
    skinned->setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
    skinned->setFrame(3.0f);
    const mat4 posed = skinned->getBoneTransform(0);
    // The caller owns the whole hierarchy.
    std::unique_ptr<Node, void (*)(Node *)> hierarchy(body->getBones(), Node::deleteHierarchy);
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(skinned->getFrameTime(), 3.0f) << "the animation is given back";
    EXPECT_EQ(skinned->getBoneTransform(0), posed);
    // The unbound bone keeps its body's place relative to the object.
    const vec3 places[4] = {vec3(0.0f), vec3(1.0f, 0.5f, 0.0f), vec3(2.0f, 0.0f, 0.0f),
                            vec3(-5.0f, 0.0f, 0.0f)};
    ASSERT_EQ(hierarchy->getNumChilds(), 4);
    for (int i = 0; i < 4; i++) {
        auto *node = static_cast<ObjectDummy *>(hierarchy->getChild(i));
        EXPECT_STREQ(node->getName(), body->getBoneName(i)) << i;
        ASSERT_NE(node->getBody(), nullptr) << i;
        EXPECT_NE(node->getBody(), body->getChild(i)) << "a copy";
        EXPECT_STREQ(node->getBody()->getName(), body->getBoneName(i)) << i;
        EXPECT_EQ(node->getBody()->getParent(), nullptr) << i;
        const mat4 &world = node->getWorldTransform();
        expectNearVector(vec3(world.m03, world.m13, world.m23), places[i], 1e-5f, "place");
    }

    // The object takes the twin and lets the first ragdoll go: it is ours to delete.
    auto *twin = new BodyRagDoll(skinned.get());
    std::unique_ptr<BodyRagDoll> replaced(body);
    ASSERT_EQ(body->getObject(), nullptr);
    twin->setBones(hierarchy.get());
    ASSERT_EQ(twin->getNumBones(), 4);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(twin->getBoneNumber(i), body->getBoneNumber(i)) << i;
        EXPECT_EQ(twin->getBone(i).num_childs, body->getBone(i).num_childs) << i;
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(twin->getBone(i).transform.mat[k], body->getBone(i).transform.mat[k], 1e-5f)
                << i;
    }

    BodyRagDoll empty;
    EXPECT_EQ(empty.getBones(), nullptr);
}

TEST_F(RagDollTest, AnimatedBonesTakeTheAnimationsVelocities) {
    BodyRagDoll *body = ragdoll(RAGDOLL_CHAIN);
    host.frame_time = 0.1f;
    struct Case {
        const char *what;
        float frame;
        float turn;
        float frame_time;
        vec3 linear;
        vec3 angular;
    };
    // The chain's root rises one unit a frame; a turn of the object about z spins every bone.
    const float spin = 30.0f * 0.017453292f / 0.1f;
    const Case cases[] = {
        {"rise", 1.0f, 0.0f, 0.1f, vec3(0.0f, 10.0f, 0.0f), vec3(0.0f)},
        {"paused", 1.0f, 0.0f, 0.0f, vec3(0.0f), vec3(0.0f)},
        {"turn", 0.0f, 30.0f, 0.1f, vec3(0.0f), vec3(0.0f, 0.0f, spin)},
    };
    for (const Case &c : cases) {
        skinned->setWorldTransform(mat4_identity);
        skinned->setFrame(2.0f);
        host.frame_time = c.frame_time;
        ASSERT_EQ(body->update_bones(), 1);
        skinned->setFrame(2.0f + c.frame);
        // Placing the object places the animated bones at once; the turn is made unseen by
        // them, as between two frames.
        host.world_loaded = 0;
        skinned->setWorldTransform(rotateZ(c.turn));
        host.world_loaded = 1;
        ASSERT_EQ(body->update_bones(), 1);
        for (int i = 0; i < body->getNumBones(); i++) {
            const BodyRagDoll::Bone &b = body->getBone(i);
            const BodyRigid *rigid = BodyRigid::cast(b.body);
            vec3 linear = c.linear;
            if (c.turn != 0.0f) {
                // The center of mass swings about the object's origin.
                const vec3 center = b.bone_transform * rigid->getCenterOfMass();
                const vec3 before = inverse4(rotateZ(c.turn)) * center;
                linear = (center - before) * (1.0f / c.frame_time);
            }
            expectNearVector(b.linear_velocity, linear, 2e-3f, c.what);
            expectNearVector(b.angular_velocity, c.angular, 2e-3f, c.what);
            const mat4 expected =
                skinned->getWorldTransform() * skinned->getBoneTransform(b.bone) * b.itransform;
            for (int k = 0; k < 16; k++)
                EXPECT_NEAR(b.bone_transform.mat[k], expected.mat[k], 1e-5f) << c.what;
        }
    }
}

// Bones turning about tilted axes as they rise: between two frames each animated bone takes the
// finite differences of its transforms (numpy, scipy's rotation vectors) as its velocities.
TEST_F(RagDollTest, AnimatedVelocitiesAreTheFiniteDifferences) {
    MeshSkinned mesh;
    mesh.addBone("b0", -1);
    mesh.addBone("b1", 0);
    for (int f = 0; f < 5; f++) {
        MeshSkinnedTransform frame[2] = {MeshSkinnedTransform::identity(),
                                         MeshSkinnedTransform::identity()};
        frame[0].position = vec4(0.1f * float(f), 0.2f * float(f), 0.0f, 1.0f);
        frame[0].rotation = quat(normalize(vec3(0.3f, 1.0f, 0.2f)), 9.0f * float(f));
        frame[1].position = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        frame[1].rotation = quat(normalize(vec3(1.0f, 0.0f, 0.5f)), 6.0f * float(f));
        mesh.addFrame(frame);
    }
    const MeshSkinnedVertex corner[3] = {objectSkinnedVertex(vec3(0.0f), 0),
                                         objectSkinnedVertex(vec3(1.0f, 0.0f, 0.0f), 1),
                                         objectSkinnedVertex(vec3(0.0f, 1.0f, 0.0f), 0)};
    const int indices[3] = {0, 1, 2};
    mesh.addSurface("corner", corner, 3, indices, 3);
    const std::string file = root + "turning.smesh";
    ASSERT_EQ(mesh.save(file.c_str()), 1);
    skinned = std::make_unique<ObjectMeshSkinned>(file.c_str());
    skinned->setWorldTransform(translate(0.5f, -1.0f, 2.0f) * rotateX(20.0f));

    // Each body's center of mass lies off its origin.
    auto *body = new BodyRagDoll(skinned.get());
    NodeDummy hierarchy;
    std::vector<std::unique_ptr<ObjectDummy>> nodes;
    for (int i = 0; i < 2; i++) {
        nodes.push_back(std::make_unique<ObjectDummy>());
        nodes.back()->setWorldTransform(translate(float(i), 0.5f * float(i), 0.0f));
        auto *rigid = new BodyRigid(nodes.back().get());
        rigid->setName(i == 0 ? "b0" : "b1");
        rigid->addShape(new ShapeSphere(0.3f), translate(0.2f, 0.1f, -0.3f));
        hierarchy.addWorldChild(nodes.back().get());
    }
    body->setBones(&hierarchy);
    ASSERT_EQ(body->getNumBones(), 2);
    host.frame_time = 0.1f;
    skinned->setFrame(2.0f);
    ASSERT_EQ(body->update_bones(), 1);
    std::vector<mat4> before;
    for (int i = 0; i < 2; i++)
        before.push_back(body->getBone(i).bone_transform);
    skinned->setFrame(3.0f);
    ASSERT_EQ(body->update_bones(), 1);

    std::ostringstream input;
    input.precision(9);
    input << "step 0.1\n";
    for (int i = 0; i < 2; i++) {
        const vec3 c = BodyRigid::cast(body->getChild(i))->getCenterOfMass();
        input << "bone " << c.x << " " << c.y << " " << c.z;
        const mat4 *ends[2] = {&before[i], &body->getBone(i).bone_transform};
        for (const mat4 *m : ends) {
            for (float value : m->mat)
                input << " " << value;
        }
        input << "\n";
    }
    const std::vector<double> theirs = runPhysicsNumbers("ragdoll_motion", input.str());
    ASSERT_EQ(theirs.size(), 12u);
    for (int i = 0; i < 2; i++) {
        const double *v = &theirs[6 * i];
        expectNearVector(body->getBone(i).linear_velocity,
                         vec3(float(v[0]), float(v[1]), float(v[2])), 1e-3f, "linear");
        expectNearVector(body->getBone(i).angular_velocity,
                         vec3(float(v[3]), float(v[4]), float(v[5])), 1e-3f, "angular");
    }
}

TEST_F(RagDollTest, CommonSpinIsTheLeastSquaresOfThePointMasses) {
    const std::vector<std::vector<RagDollPart>> sets = {
        RAGDOLL_CHAIN,
        {{"b0", vec3(0.2f, -0.5f, 0.3f), 0.3f, vec3(1.0f, 0.5f, -0.2f)},
         {"b1", vec3(1.1f, 0.4f, -0.6f), 0.5f, vec3(-0.3f, 2.0f, 0.7f)},
         {"b2", vec3(-0.7f, 1.3f, 0.9f), 0.2f, vec3(0.4f, -1.0f, 1.5f)},
         {"b3", vec3(0.5f, 0.2f, 1.8f), 0.4f, vec3(0.0f, 0.3f, -0.8f)}},
    };
    for (size_t s = 0; s < sets.size(); s++) {
        BodyRagDoll *body = ragdoll(sets[s]);
        const vec3 center = body->get_center_of_mass();
        std::ostringstream input;
        input << "center " << center.x << " " << center.y << " " << center.z << "\n";
        float mass = 0.0f;
        vec3 weighted(0.0f), momentum(0.0f);
        for (int i = 0; i < body->getNumBones(); i++) {
            const BodyRigid *rigid = BodyRigid::cast(body->getChild(i));
            const vec3 &c = rigid->getWorldCenterOfMass();
            const vec3 &v = rigid->getLinearVelocity();
            input << "mass " << rigid->getMass() << " " << c.x << " " << c.y << " " << c.z << " "
                  << v.x << " " << v.y << " " << v.z << "\n";
            mass += rigid->getMass();
            weighted += c * rigid->getMass();
            momentum += v * rigid->getMass();
        }
        expectNearVector(center, weighted * (1.0f / mass), 1e-5f, "center");
        expectNearVector(body->get_linear_velocity(), momentum * (1.0f / mass), 1e-5f, "linear");
        const std::vector<double> theirs = runPhysicsNumbers("ragdoll_spin", input.str());
        ASSERT_EQ(theirs.size(), 3u);
        const vec3 ours = body->get_angular_velocity(center);
        expectNearVector(ours, vec3(float(theirs[0]), float(theirs[1]), float(theirs[2])), 1e-3f,
                         s == 0 ? "collinear" : "spread");
        delete body;
    }
}

TEST_F(RagDollTest, RigidityBlendsTowardsTheCommonMotion) {
    BodyRagDoll *body = ragdoll(RAGDOLL_CHAIN);
    body->setFrameBased(0);
    const vec3 before = body->get_linear_velocity();
    std::vector<vec3> loose;
    for (int i = 0; i < 3; i++)
        loose.push_back(BodyRigid::cast(body->getChild(i))->getLinearVelocity());

    // Nothing is blended without rigidity.
    body->setRigidity(1e-7f);
    body->update_collision(0.01f);
    for (int i = 0; i < 3; i++)
        expectNearVector(BodyRigid::cast(body->getChild(i))->getLinearVelocity(), loose[i], 0.0f,
                         "loose");

    body->setRigidity(3.0f);
    EXPECT_EQ(body->getRigidity(), 1.0f);
    body->update_collision(0.01f);
    const vec3 c = body->get_center_of_mass();
    const vec3 v = body->get_linear_velocity();
    const vec3 w = body->get_angular_velocity(c);
    expectNearVector(v, before, 1e-4f, "momentum");
    for (int i = 0; i < 3; i++) {
        const BodyRigid *rigid = BodyRigid::cast(body->getChild(i));
        expectNearVector(rigid->getLinearVelocity(),
                         v + cross(w, rigid->getWorldCenterOfMass() - c), 1e-4f, "rigid");
        expectNearVector(rigid->getAngularVelocity(), w, 1e-4f, "rigid spin");
    }
}

TEST_F(RagDollTest, JointsBetweenAnimatedBonesFreeze) {
    BodyRagDoll *body = ragdoll(RAGDOLL_CHAIN);
    auto *first = new JointBall(body->getChild(0), body->getChild(1));
    auto *second = new JointBall(body->getChild(1), body->getChild(2));
    body->setBoneFrameBased(2, 0);
    struct Case {
        int frame_based;
        int first, second;
    } cases[] = {{1, 1, 0}, {0, 0, 0}};
    for (const Case &c : cases) {
        body->setFrameBased(c.frame_based);
        body->update_collision(0.01f);
        EXPECT_EQ(first->isFrozen(), c.first) << c.frame_based;
        EXPECT_EQ(second->isFrozen(), c.second) << c.frame_based;
    }
    // A frame-based bone is placed at its animated transform.
    body->setFrameBased(1);
    skinned->setFrame(3.0f);
    body->update_bones();
    body->update_collision(0.01f);
    const BodyRagDoll::Bone &b = body->getBone(0);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(b.body->getTransform().mat[k], b.bone_transform.mat[k], 1e-5f);
}

TEST_F(RagDollTest, MassIsSharedByVolume) {
    BodyRagDoll *body = ragdoll(RAGDOLL_CHAIN);
    body->setMass(6.0f);
    EXPECT_NEAR(body->getMass(), 6.0f, 1e-5f);
    float cubes = 0.0f;
    for (const RagDollPart &part : RAGDOLL_CHAIN)
        cubes += part.radius * part.radius * part.radius;
    for (int i = 0; i < 3; i++) {
        const float r = RAGDOLL_CHAIN[i].radius;
        EXPECT_NEAR(body->getChild(i)->getShape(0)->getMass(), 6.0f * r * r * r / cubes, 1e-5f);
    }
}

TEST_F(RagDollTest, ElementAndStateRoundTrips) {
    BodyRagDoll *body = ragdoll(RAGDOLL_CHAIN);
    body->setRigidity(0.25f);
    body->setBoneFrameBased(1, 0);
    Xml xml("body");
    ASSERT_EQ(body->saveWorld(&xml), 1);
    Buffer state;
    ASSERT_EQ(body->saveState(state), 1);
    const mat4 binding = body->getBone(2).transform;
    skinned->setBody(nullptr, 1);
    delete body;

    {
        BodyRagDoll loaded;
        ASSERT_EQ(loaded.loadWorld(&xml), 1);
        ASSERT_EQ(loaded.getNumBones(), 3);
        EXPECT_EQ(loaded.getRigidity(), 0.25f);
        EXPECT_EQ(loaded.isBoneFrameBased(1), 0);
        EXPECT_STREQ(loaded.getBoneName(2), "b2");
        EXPECT_EQ(loaded.getBoneNumber(2), 2);
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(loaded.getBone(2).transform.mat[k], binding.mat[k], 1e-5f);
        EXPECT_EQ(loaded.getChild(2)->getParent(), &loaded);
    }

    // Restored once, the state saves again; restored from that, it saves the same bytes.
    Buffer again, third;
    {
        state.seekSet(0);
        BodyRagDoll restored;
        ASSERT_EQ(restored.restoreState(state), 1);
        ASSERT_EQ(restored.getNumBones(), 3);
        EXPECT_EQ(restored.getRigidity(), 0.25f);
        EXPECT_EQ(restored.isBoneFrameBased(1), 0);
        EXPECT_EQ(restored.getBoneNumber(2), 2);
        EXPECT_EQ(restored.getChild(1)->getParent(), &restored);
        // The bone bodies move as they did.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(BodyRigid::cast(restored.getChild(i))->getLinearVelocity(),
                      RAGDOLL_CHAIN[i].velocity)
                << i;
        ASSERT_EQ(restored.saveState(again), 1);
    }
    {
        again.seekSet(0);
        BodyRagDoll restored;
        ASSERT_EQ(restored.restoreState(again), 1);
        ASSERT_EQ(restored.saveState(third), 1);
    }
    ASSERT_EQ(again.getSize(), third.getSize());
    EXPECT_EQ(memcmp(again.getData(), third.getData(), size_t(third.getSize())), 0);

    // A bone without a body is refused; a binding that cannot be inverted is the identity.
    struct Case {
        const char *text;
        int ok;
        const char *error;
    } cases[] = {
        {"<body><bone><bone>1</bone></bone></body>", 0,
         "BodyRagDoll::loadWorld(): can't find body type\n"},
        {"<body><bone><body type=\"BodyMagic\"/></bone></body>", 0,
         "BodyRagDoll::loadWorld(): unknown body type \"BodyMagic\"\n"},
        {"<body><bone><body type=\"BodyDummy\"/><transform>0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
         "</transform></bone></body>",
         1, nullptr},
    };
    for (const Case &c : cases) {
        Xml element;
        ASSERT_EQ(element.parse(c.text), 1) << c.text;
        BodyRagDoll read;
        EXPECT_EQ(read.loadWorld(&element), c.ok) << c.text;
        if (c.error != nullptr)
            EXPECT_EQ(log.texts("e").back(), c.error);
        else
            EXPECT_EQ(memcmp(read.getBone(0).itransform.mat, mat4_identity.mat, 64), 0);
    }
}

TEST_F(RagDollTest, SurfaceBonesTakeTheVelocitiesOfTheirBodies) {
    // The tip surface's bone b2 has no record: b0's body moves it, being its ancestor.
    BodyRagDoll *body = ragdoll({{"b0", vec3(0.0f), 0.3f, vec3(2.0f, 0.0f, 0.0f)},
                                 {"nope", vec3(5.0f, 0.0f, 0.0f), 0.3f, vec3(0.0f)}});
    auto *rigid = BodyRigid::cast(body->getChild(0));
    rigid->setAngularVelocity(vec3(0.0f, 0.0f, 4.0f));
    Vector<vec3> out;
    ASSERT_EQ(body->get_bone_velocities(skinned->findSurface("tip"), 0.5f, out), 1);
    ASSERT_EQ(out.size(), 3);
    expectNearVector(out[0], rigid->getCenterOfMass(), 0.0f, "center");
    expectNearVector(out[1], vec3(1.0f, 0.0f, 0.0f), 1e-6f, "linear");
    expectNearVector(out[2], vec3(0.0f, 0.0f, 2.0f), 1e-6f, "angular");
    EXPECT_EQ(body->get_bone_velocities(7, 0.5f, out), 0);
    EXPECT_EQ(out.size(), 0);
}

namespace {

// The eight corners of a box, weighted to one bone.
void ragdollBox(std::vector<MeshSkinnedVertex> &out, const vec3 &lo, const vec3 &hi, int bone) {
    for (int i = 0; i < 8; i++)
        out.push_back(objectSkinnedVertex(
            vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z), bone));
}

} // namespace

// Bones made from the mesh: a hull per bone of the vertices it carries; the small hull of "b2"
// (0.025 of a mean of 0.425, under a threshold of 0.1) merges into "b1", whose box then reaches
// 1.6 along x; one ball joint joins b0 and b1 at b1's place. As capsules the merged box gives
// the capsule along x that holds its corners.
TEST_F(RagDollTest, BonesAreBuiltFromTheMesh) {
    MeshSkinned mesh;
    objectSkinnedChain(mesh, 3, 4);
    std::vector<MeshSkinnedVertex> vertices;
    ragdollBox(vertices, vec3(-0.5f), vec3(0.5f), 0);
    ragdollBox(vertices, vec3(0.5f, -0.25f, -0.25f), vec3(1.5f, 0.25f, 0.25f), 1);
    ragdollBox(vertices, vec3(1.5f, -0.25f, -0.25f), vec3(1.6f, 0.25f, 0.25f), 2);
    std::vector<int> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = int(i);
    mesh.addSurface("boxes", vertices.data(), int(vertices.size()), indices.data(),
                    int(indices.size()));
    // Shared equally by b0 and b1, below both boxes, so in both hulls; weighted 0.7 to b1 and
    // 0.3 to b0, above them, so in b1's only. Each adds a pyramid on one face of a box.
    MeshSkinnedVertex shared = objectSkinnedVertex(vec3(0.5f, 0.0f, -1.0f), 0);
    shared.num_weights = 2;
    shared.weights[0].weight = 0.5f;
    shared.weights[1] = {1, 0.5f};
    MeshSkinnedVertex leaning = shared;
    leaning.position = vec3(1.0f, 0.0f, 1.0f);
    leaning.weights[0] = {1, 0.7f};
    leaning.weights[1] = {0, 0.3f};
    const MeshSkinnedVertex weighted[3] = {shared, leaning, shared};
    mesh.addSurface("weights", weighted, 3, indices.data(), 3);
    const std::string boxes = root + "boxes.smesh";
    ASSERT_EQ(mesh.save(boxes.c_str()), 1);
    skinned = std::make_unique<ObjectMeshSkinned>(boxes.c_str());
    skinned->setFrame(2.0f);
    const int surface = skinned->findSurface("boxes");
    const int weights = skinned->findSurface("weights");
    ASSERT_GE(surface, 0);
    ASSERT_GE(weights, 0);

    for (int capsules : {0, 1}) {
        SCOPED_TRACE(capsules);
        // Only enabled surfaces give points: the weighted vertices count without capsules.
        for (int i = 0; i < skinned->getNumSurfaces(); i++)
            skinned->setEnabled(i == surface || (i == weights && !capsules), i);
        auto *body = new BodyRagDoll(skinned.get());
        ASSERT_EQ(body->createBones(0.0f, 0.1f, capsules), 1);
        ASSERT_EQ(body->getNumBones(), 2);
        EXPECT_EQ(skinned->getFrameTime(), 2.0f) << "the animation is given back";
        const Body *b0 = body->getChild(0), *b1 = body->getChild(1);
        EXPECT_STREQ(body->getBoneName(0), "b0");
        EXPECT_STREQ(body->getBoneName(1), "b1");
        EXPECT_EQ(body->getBoneNumber(1), 1);
        EXPECT_EQ(body->getBone(1).num_childs, 1) << "b1 writes b2 too";
        EXPECT_EQ(b1->getParent(), body);
        ASSERT_EQ(b0->getNumShapes(), 1);
        ASSERT_EQ(b1->getNumShapes(), 1);
        if (!capsules) {
            // b0: the cube and a pyramid of height 0.5 on its bottom; b1: the merged box
            // 1.1 x 0.5 x 0.5 and two pyramids of height 0.75, below and above.
            EXPECT_NEAR(b0->getShape(0)->getVolume(), 1.0f + 1.0f / 6.0f, 1e-4f);
            EXPECT_NEAR(b1->getShape(0)->getVolume(), 0.275f + 2.0f * 0.55f * 0.25f, 1e-4f);
        } else {
            ASSERT_EQ(b1->getShape(0)->getType(), Shape::SHAPE_CAPSULE);
            const auto *capsule = static_cast<const ShapeCapsule *>(b1->getShape(0));
            const float radius = std::sqrt(2.0f) * 0.25f;
            EXPECT_NEAR(capsule->getRadius(), radius, 1e-4f);
            EXPECT_NEAR(capsule->getHeight(), 1.1f - 2.0f * radius, 1e-4f);
            const mat4 &local = b1->getShapeTransform(0);
            expectNearVector(vec3(local.m03, local.m13, local.m23), vec3(1.05f, 0.0f, 0.0f), 1e-4f,
                             "capsule centre");
            // The capsule's own z axis lies along x.
            EXPECT_NEAR(std::fabs(local.m02), 1.0f, 1e-4f);
        }
        ASSERT_EQ(b1->getNumJoints(), 1);
        // The anchor is b1's place in the pose the object stood in (frame 2: raised by 2).
        expectNearVector(b1->getJoint(0)->getWorldAnchor(), vec3(1.0f, 2.0f, 0.0f), 1e-4f,
                         "anchor");
        const Joint *joint = b1->getJoint(0);
        ASSERT_EQ(joint->getType(), Joint::JOINT_BALL);
        EXPECT_EQ(joint->getBody0(), b0);
        EXPECT_EQ(joint->getBody1(), b1);
        const auto *ball = static_cast<const JointBall *>(joint);
        EXPECT_EQ(ball->getNumIterations(), 2);
        EXPECT_EQ(ball->getAngularDamping(), 32.0f);
        EXPECT_EQ(ball->getAngularLimitAngle(), 160.0f);
        EXPECT_EQ(ball->getAngularLimitFrom(), -10.0f);
        EXPECT_EQ(ball->getAngularLimitTo(), 10.0f);
        delete body;
    }
    BodyRagDoll loose;
    EXPECT_EQ(loose.createBones(), 0) << "no skinned object, no bones";
    EXPECT_EQ(loose.getNumBones(), 0);
}

namespace {

// The weights of the tilted cylinder's ring at t (0 to 5 along it, bone j spanning [j, j + 1]):
// shared equally where two bones meet, 0.7 / 0.3 a quarter from each end of a bone, three
// weights in the middle of b2, one elsewhere.
std::vector<MeshSkinnedWeight> ragdollRingWeights(float t) {
    const int j = std::min(int(t), 4);
    const float f = t - float(j);
    if (f == 0.0f && j > 0 && j < 5)
        return {{j - 1, 0.5f}, {j, 0.5f}};
    if (f == 0.25f && j > 0)
        return {{j, 0.7f}, {j - 1, 0.3f}};
    if (f == 0.75f && j < 4)
        return {{j, 0.7f}, {j + 1, 0.3f}};
    if (f == 0.5f && j == 2)
        return {{2, 0.34f}, {1, 0.33f}, {3, 0.33f}};
    return {{j, 1.0f}};
}

} // namespace

// Bones made from a tilted cylinder of five bones: each bone's hull equals scipy's hull of the
// vertices numpy selects by the equal-share rule, and each capsule lies along numpy's principal
// axis of that hull with the radius, height and middle of numpy's fit of the points.
TEST_F(RagDollTest, CylinderBonesMatchScipysHulls) {
    MeshSkinned mesh;
    objectSkinnedChain(mesh, 5, 2);
    const vec3 along = normalize(vec3(1.0f, 0.4f, -0.3f));
    const vec3 across = normalize(cross(along, vec3(0.0f, 0.0f, 1.0f)));
    const vec3 up = cross(across, along);
    std::vector<MeshSkinnedVertex> vertices;
    std::ostringstream input;
    input.precision(9);
    input << "bones 5\n";
    for (int ring = 0; ring <= 20; ring++) {
        const float t = 0.25f * float(ring);
        const std::vector<MeshSkinnedWeight> weights = ragdollRingWeights(t);
        for (int k = 0; k < 8; k++) {
            const float a = 0.7853982f * float(k);
            MeshSkinnedVertex v = objectSkinnedVertex(
                along * t + (across * std::cos(a) + up * std::sin(a)) * 0.2f, weights[0].bone);
            v.num_weights = int(weights.size());
            input << "vertex " << v.position.x << " " << v.position.y << " " << v.position.z;
            for (size_t w = 0; w < weights.size(); w++) {
                v.weights[w] = weights[w];
                input << " " << weights[w].bone << " " << weights[w].weight;
            }
            input << "\n";
            vertices.push_back(v);
        }
    }
    std::vector<int> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = int(i);
    mesh.addSurface("cylinder", vertices.data(), int(vertices.size()), indices.data(),
                    int(indices.size()));
    const std::string file = root + "cylinder.smesh";
    ASSERT_EQ(mesh.save(file.c_str()), 1);
    skinned = std::make_unique<ObjectMeshSkinned>(file.c_str());
    for (int i = 0; i < skinned->getNumSurfaces(); i++)
        skinned->setEnabled(i == skinned->findSurface("cylinder"), i);

    const std::vector<double> theirs = runPhysicsNumbers("ragdoll_bones", input.str());
    ASSERT_EQ(theirs.size(), 5u * 10u);
    for (int capsules : {0, 1}) {
        SCOPED_TRACE(capsules);
        auto *body = new BodyRagDoll(skinned.get());
        ASSERT_EQ(body->createBones(0.0f, 0.0f, capsules), 1);
        ASSERT_EQ(body->getNumBones(), 5);
        for (int i = 0; i < 5; i++) {
            const double *fit = &theirs[10 * i];
            const Body *bone = body->getChild(i);
            ASSERT_EQ(bone->getNumShapes(), 1) << i;
            if (!capsules) {
                EXPECT_NEAR(bone->getShape(0)->getVolume(), fit[1], 1e-4 * fit[1]) << i;
                continue;
            }
            ASSERT_EQ(bone->getShape(0)->getType(), Shape::SHAPE_CAPSULE) << i;
            const auto *capsule = static_cast<const ShapeCapsule *>(bone->getShape(0));
            EXPECT_NEAR(capsule->getRadius(), fit[5], 1e-4) << i;
            EXPECT_NEAR(capsule->getHeight(), fit[6], 1e-4) << i;
            const mat4 &local = bone->getShapeTransform(0);
            const vec3 axis(local.m02, local.m12, local.m22);
            EXPECT_NEAR(std::fabs(dot(axis, vec3(float(fit[2]), float(fit[3]), float(fit[4])))),
                        1.0f, 1e-4f)
                << i;
            expectNearVector(vec3(local.m03, local.m13, local.m23),
                             vec3(float(fit[7]), float(fit[8]), float(fit[9])), 1e-4f, "middle");
        }
        delete body;
    }
}

// assimp's glTF sample "simple_skin" is a flat strip: the vertices each bone carries by the
// equal-share rule lie in one plane (numpy finds no volume), so no bone gets a hull and the
// ragdoll makes none.
TEST_F(RagDollTest, AFlatModelMakesNoBones) {
    MeshSkinnedImporter importer{"/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf"};
    const aiScene *scene = importer.getScene();
    ASSERT_NE(scene, nullptr);
    MeshSkinned mesh;
    ASSERT_GT(importer.load(mesh), 0);
    std::ostringstream input;
    input.precision(9);
    input << "bones " << mesh.getNumBones() << "\n";
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *part = scene->mMeshes[m];
        std::vector<std::vector<std::pair<int, float>>> weights(part->mNumVertices);
        for (unsigned b = 0; b < part->mNumBones; b++) {
            const aiBone *bone = part->mBones[b];
            for (unsigned w = 0; w < bone->mNumWeights; w++)
                weights[bone->mWeights[w].mVertexId].push_back(
                    {mesh.findBone(bone->mName.C_Str()), bone->mWeights[w].mWeight});
        }
        for (unsigned v = 0; v < part->mNumVertices; v++) {
            const aiVector3D &p = part->mVertices[v];
            float sum = 0.0f;
            for (const auto &[bone, weight] : weights[v])
                sum += weight;
            input << "vertex " << p.x << " " << p.y << " " << p.z;
            for (const auto &[bone, weight] : weights[v])
                input << " " << bone << " " << weight / sum;
            input << "\n";
        }
    }
    const std::vector<double> theirs = runPhysicsNumbers("ragdoll_bones", input.str());
    ASSERT_EQ(theirs.size(), size_t(mesh.getNumBones()) * 10u);
    for (int i = 0; i < mesh.getNumBones(); i++) {
        EXPECT_GT(theirs[10 * i], 0.0) << "bone " << i << " carries vertices";
        EXPECT_EQ(theirs[10 * i + 1], 0.0) << "bone " << i << " spans no volume";
    }
    const std::string file = root + "simple_skin.smesh";
    ASSERT_EQ(mesh.save(file.c_str()), 1);
    skinned = std::make_unique<ObjectMeshSkinned>(file.c_str());
    auto *body = new BodyRagDoll(skinned.get());
    EXPECT_EQ(body->createBones(0.0f, 0.0f, 1), 0);
    EXPECT_EQ(body->getNumBones(), 0);
}

// Two chains of four capsule bones built from boxes of the mesh, dropped tilted on the floor
// with every bone simulated: within five seconds each lies still along the floor, and the step
// on one thread and spread over the workers moves them the same to the bit.
TEST_F(RagDollTest, ADroppedRagdollComesToRestTheSameOnEveryThread) {
    ASSERT_EQ(CPUExt::init(4), 1);
    MeshSkinned mesh;
    objectSkinnedChain(mesh, 4, 2);
    std::vector<MeshSkinnedVertex> vertices;
    for (int i = 0; i < 4; i++)
        ragdollBox(vertices, vec3(float(i), -0.15f, -0.15f), vec3(float(i + 1), 0.15f, 0.15f), i);
    std::vector<int> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = int(i);
    mesh.addSurface("boxes", vertices.data(), int(vertices.size()), indices.data(),
                    int(indices.size()));
    const std::string file = root + "limbs.smesh";
    ASSERT_EQ(mesh.save(file.c_str()), 1);
    const mat4 drops[2] = {translate(0.0f, 0.0f, 1.5f) * rotateY(15.0f),
                           translate(0.0f, 3.0f, 2.0f) * rotateY(-25.0f) * rotateX(30.0f)};

    std::string runs[2];
    for (int threaded : {0, 2}) {
        SCOPED_TRACE(threaded);
        skinned.reset();
        objects.clear();
        ThreadedSetting setting(threaded);
        seedPhysicsIdentifiers();
        makePhysics(4);
        host.frame_time = physics->getIFps();
        addFloor();
        std::vector<std::unique_ptr<ObjectMeshSkinned>> limbs;
        std::vector<BodyRagDoll *> ragdolls;
        for (const mat4 &drop : drops) {
            limbs.push_back(std::make_unique<ObjectMeshSkinned>(file.c_str()));
            ObjectMeshSkinned *limb = limbs.back().get();
            for (int i = 0; i < limb->getNumSurfaces(); i++)
                limb->setEnabled(i == limb->findSurface("boxes"), i);
            limb->setWorldTransform(drop);
            auto *body = new BodyRagDoll(limb);
            ASSERT_EQ(body->createBones(0.0f, 0.0f, 1), 1);
            ASSERT_EQ(body->getNumBones(), 4);
            body->setFrameBased(0);
            ragdolls.push_back(body);
        }
        // The first frame after which every bone stays frozen.
        int resting = -1;
        for (int s = 0; s < 300; s++) {
            frame();
            int frozen = 1;
            for (BodyRagDoll *body : ragdolls) {
                body->update_bones();
                for (int i = 0; i < body->getNumBones(); i++)
                    frozen &= body->getChild(i)->isFrozen() != 0;
            }
            if (!frozen)
                resting = -1;
            else if (resting < 0)
                resting = s;
        }
        EXPECT_GT(resting, 60) << "a fall and a settling take time";
        EXPECT_GE(resting, 0) << "still moving after five seconds";
        std::string &run = runs[threaded / 2];
        for (BodyRagDoll *body : ragdolls) {
            for (int i = 0; i < body->getNumBones(); i++) {
                const BodyRigid *rigid = BodyRigid::cast(body->getChild(i));
                ASSERT_NE(rigid, nullptr);
                const vec3 &v = rigid->getLinearVelocity(), &w = rigid->getAngularVelocity();
                EXPECT_LT(length(v), 0.05f) << i;
                EXPECT_LT(length(w), 0.1f) << i;
                // Every capsule lies on the floor, none sunk into it.
                EXPECT_NEAR(rigid->getWorldBoundBox().getMin().z, 0.0f, 0.02f) << i;
                const mat4 &t = rigid->getTransform();
                run.append(reinterpret_cast<const char *>(t.mat), sizeof(t.mat));
                run.append(reinterpret_cast<const char *>(&v.x), 12);
                run.append(reinterpret_cast<const char *>(&w.x), 12);
            }
        }
        limbs.clear();
    }
    objects.clear();
    CPUExt::shutdown();
    EXPECT_TRUE(runs[0] == runs[1]) << "the bones differ";
}
