// ObjectMeshSkinned over chain meshes written with the engine's writer: playback and its wrap
// rules, shared and unique meshes, controlled objects, bone transforms in both spaces, clones,
// files and states, the shared geometry edits and the posed bounds.

#include "tests/objects/ObjectMeshSkinnedFixture.h"

#include "corelib/Buffer.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectDummy.h"
#include "world/WorldTransformBone.h"

#include <functional>
#include <limits>
#include <memory>

namespace {

// Gives null for a null node as well as for a node of another class, so callers can assert on the
// result. Ownership stays with the caller.
ObjectMeshSkinned *skinnedOf(Node *node) {
    return dynamic_cast<ObjectMeshSkinned *>(node);
}

} // namespace

TEST_F(ObjectSkinnedTest, MadeByTheFactoryOrByName) {
    // Creation by type name gives an object with no mesh: instance -1 and no surfaces or bones,
    // but the playback fields already have their defaults.
    std::unique_ptr<Node> made(Node::createNode("ObjectMeshSkinned"));
    ASSERT_NE(skinnedOf(made.get()), nullptr);
    ObjectMeshSkinned *empty = skinnedOf(made.get());
    EXPECT_EQ(made->getType(), Node::OBJECT_MESH_SKINNED);
    EXPECT_EQ(empty->get_instance(), -1);
    EXPECT_EQ(empty->getNumSurfaces(), 0);
    EXPECT_EQ(empty->getNumBones(), 0);
    EXPECT_EQ(empty->getSpeed(), 1.0f);
    // The playing flag does not depend on a mesh being loaded, so play() sets it even on the empty
    // object.
    empty->play();
    EXPECT_EQ(empty->isPlaying(), 1);

    std::string path = chain("chain.smesh");
    ObjectMeshSkinned object(path.c_str());
    EXPECT_NE(object.get_instance(), -1);
    ASSERT_EQ(object.getNumSurfaces(), 2);
    // The chain mesh stores surface "tip" as number 0 and "root" as number 1. Later tests address
    // them by these numbers.
    EXPECT_STREQ(object.getSurfaceName(1), "root");
    EXPECT_EQ(object.findSurface("tip"), 0);
    // A null name is an accepted argument to both find calls and gives -1, the same answer as an
    // unknown name.
    EXPECT_EQ(object.findSurface(nullptr), -1);
    EXPECT_EQ(object.findBone("b2"), 2);
    EXPECT_EQ(object.findBone(nullptr), -1);
    EXPECT_EQ(object.findBone("b9"), -1);
    // Bones form the line b0, b1, b2: b0 has no parent, and the one child of b1 is b2. The posing
    // tests rely on this, since moving b0 carries the others along.
    EXPECT_EQ(object.getBoneParent(0), -1);
    EXPECT_EQ(object.getNumBoneChilds(1), 1);
    EXPECT_EQ(object.getBoneChild(1, 0), 2);
    EXPECT_EQ(object.getNumFrames(), 11);
    EXPECT_EQ(object.getNumLayers(), 1);
    EXPECT_EQ(object.getNumTriangles(0), 1);
    EXPECT_EQ(object.hasRenderPrepare() + object.hasShadows() + object.hasQuery(), 3);
}

// Playback through the update: (frames, loop, speed, time, ifps) to the time and playing flag
// after one update, and the frame the layer samples.
TEST_F(ObjectSkinnedTest, PlaybackWrapsOrStopsAtTheEnds) {
    // The first five numbers are the input, the last three the state after a single update.
    // expected_frame is checked apart from expected_time because the layer must be blended at the
    // new time, not merely have it stored.
    struct Case {
        int frames;
        int loop;
        float speed, time, ifps;
        float expected_time;
        int expected_playing;
        float expected_frame;
    };
    // Time is counted in frames and runs from 0 to frames - 1, so 11 frames span 10 units. An
    // update first forms time + speed * ifps, for instance 9.5 + 2 * 1 = 11.5, and only then wraps
    // or stops: 1.5 with loop, 10 without. A result of exactly 10 is kept and not wrapped to 0.
    const Case cases[] = {
        {11, 1, 2.0f, 9.5f, 1.0f, 1.5f, 1, 1.5f},     // fmod(11.5, 10)
        {11, 1, -2.0f, 1.0f, 1.0f, 9.0f, 1, 9.0f},    // 10 + (-1 - ceil(-0.1) * 10)
        {11, 0, 2.0f, 9.5f, 1.0f, 10.0f, 0, 10.0f},   // stops on the last frame
        {11, 0, -2.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f},    // stops on frame 0
        {11, 0, 1.0f, 2.0f, 0.5f, 2.5f, 1, 2.5f},     // inside the animation
        {11, 1, 1.0f, 9.0f, 1.0f, 10.0f, 1, 10.0f},   // exactly on the end
        {1, 1, 5.0f, 0.0f, 1.0f, 0.0f, 1, 0.0f},      // one frame never advances
        {11, 1, 3e38f, 5.0f, 10.0f, 0.0f, 1, 0.0f},   // past the float range: starts over
        {11, 0, 3e38f, 5.0f, 10.0f, 10.0f, 0, 10.0f}, // past the float range: stops
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, loop " << c.loop << ", speed "
                                        << c.speed << ", time " << c.time);
        // The frame count is part of the file name because meshes are shared by name: the
        // one-frame case needs a file of its own to be distinct from the 11-frame mesh.
        std::string path = chain(("play" + std::to_string(c.frames) + ".smesh").c_str(), 3,
                                 c.frames);
        ObjectMeshSkinned object(path.c_str());
        object.setLoop(c.loop);
        object.setSpeed(c.speed);
        // The time is set before play(), which moves it only when the animation already stands at
        // the end it is heading for. The check after play() confirms that the starting value
        // survived.
        object.setTime(c.time);
        object.play();
        EXPECT_EQ(object.getTime(), c.time) << "play inside the animation keeps the time";
        // update() works once per engine frame, so the frame counter has to move on before the
        // call whose effect is measured.
        nextFrame();
        object.update(c.ifps);
        EXPECT_FLOAT_EQ(object.getTime(), c.expected_time);
        EXPECT_EQ(object.isPlaying(), c.expected_playing);
        EXPECT_EQ(object.isStopped(), !c.expected_playing);
        EXPECT_FLOAT_EQ(object.getFrameTime(), c.expected_frame);
        // A second update in the same engine frame does nothing.
        object.update(c.ifps);
        EXPECT_FLOAT_EQ(object.getTime(), c.expected_time);
    }
}

// Scripts reach the playback setters: a value that is not finite is refused with an error.
TEST_F(ObjectSkinnedTest, TimeAndSpeedRefuseValuesThatAreNotFinite) {
    std::string path = chain("finite.smesh");
    ObjectMeshSkinned object(path.c_str());
    // Known finite values go in first, so the checks in the loop can tell a refused value from one
    // that was stored and later replaced.
    object.setTime(2.0f);
    object.setSpeed(3.0f);
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        SCOPED_TRACE(bad);
        // Clearing the log for each value ties the two messages to this pass. Otherwise the errors
        // from the NaN pass would satisfy the checks for both infinities.
        log.clear();
        object.setTime(bad);
        object.setSpeed(bad);
        EXPECT_EQ(object.getTime(), 2.0f);
        EXPECT_EQ(object.getSpeed(), 3.0f);
        EXPECT_NE(log.errors.find("ObjectMeshSkinned::setTime(): bad time"), std::string::npos);
        EXPECT_NE(log.errors.find("ObjectMeshSkinned::setSpeed(): bad speed"), std::string::npos);
    }
}

TEST_F(ObjectSkinnedTest, PlayRestartsAFinishedAnimation) {
    std::string path = chain("restart.smesh");
    // A stopped animation is rewound only when it stands at the end its speed leads to: speed 1 at
    // time 10 restarts at 0, speed -1 at time 0 restarts at 10. In the middle, at speed 0, or
    // while already playing, the time is kept.
    struct Case {
        float speed, time;
        int playing;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 10.0f, 0, 0.0f},  {-1.0f, 0.0f, 0, 10.0f}, {1.0f, 5.0f, 0, 5.0f},
        {-1.0f, 5.0f, 0, 5.0f},  {1.0f, 10.0f, 1, 10.0f}, {0.0f, 10.0f, 0, 10.0f},
    };
    for (const Case &c : cases) {
        ObjectMeshSkinned object(path.c_str());
        object.setSpeed(c.speed);
        object.setTime(c.time);
        // The first play() rewinds the time from 10 to 0, so the time is set again afterwards. The
        // object is then both playing and at its end when the play() under test is called.
        if (c.playing) {
            object.play();
            object.setTime(c.time);
        }
        object.play();
        EXPECT_EQ(object.getTime(), c.expected) << c.speed << " " << c.time;
        EXPECT_TRUE(object.isPlaying());
        // stop() changes the flag only; the time stays where play() left it, so a later play() can
        // go on from there.
        object.stop();
        EXPECT_TRUE(object.isStopped());
        EXPECT_EQ(object.getTime(), c.expected);
    }
}

// One mesh per name, one instance per object: the two play apart. unique makes a copy.
TEST_F(ObjectSkinnedTest, SharedAndUniqueMeshes) {
    std::string path = chain("shared.smesh");
    // The third object passes 1 for unique and gets its own copy of the mesh, although the file
    // name is the same.
    ObjectMeshSkinned a(path.c_str()), b(path.c_str()), c(path.c_str(), 1);
    EXPECT_EQ(a.getMeshSkinned(), b.getMeshSkinned());
    EXPECT_NE(a.get_instance(), b.get_instance());
    // Different surface numbers are compared on purpose: the resource belongs to the mesh, so
    // surface 0 of one object and surface 1 of the other report the same one.
    EXPECT_EQ(a.getSurfaceResource(0), b.getSurfaceResource(1));
    EXPECT_NE(c.getMeshSkinned(), a.getMeshSkinned());
    EXPECT_NE(c.getSurfaceResource(0), a.getSurfaceResource(0));

    // In chain meshes the frame number is the height of b0, so y shows directly which frame an
    // object was posed with. c was given no frame and stays at 0.
    a.setFrame(3.0f);
    b.setFrame(7.0f);
    EXPECT_FLOAT_EQ(a.getBoneTransform(0).getColumn3(3).y, 3.0f);
    EXPECT_FLOAT_EQ(b.getBoneTransform(0).getColumn3(3).y, 7.0f);
    EXPECT_FLOAT_EQ(c.getBoneTransform(0).getColumn3(3).y, 0.0f);

    // A released instance is taken by the next object.
    int id = b.get_instance();
    MeshSkinned *mesh = a.getMeshSkinned();
    {
        ObjectMeshSkinned d(path.c_str());
        EXPECT_NE(d.get_instance(), id);
    }
    // The count is read after d has gone and still includes the slot it released. It would grow by
    // one if e took a new slot rather than the free one.
    int count = mesh->getNumInstances();
    ObjectMeshSkinned e(path.c_str());
    EXPECT_EQ(mesh->getNumInstances(), count);
}

// A bone set directly holds until the next blend of a playing animation replaces it; the
// world forms go through the object's transform.
TEST_F(ObjectSkinnedTest, BoneTransformsInBothSpaces) {
    std::string path = chain("bones.smesh");
    ObjectMeshSkinned object(path.c_str());
    // The object is both moved and rotated, so a world form that multiplied in the wrong order or
    // skipped the inverse would not match.
    object.setWorldTransform(translate(vec3(5.0f, -2.0f, 1.0f)) * rotateZ(30.0f));
    object.setFrame(2.0f);

    for (int bone = 0; bone < object.getNumBones(); bone++) {
        mat4 before = object.getBoneTransform(bone);
        expectNearMatrix(object.getWorldBoneTransform(bone), object.getWorldTransform() * before);
        // Writing a bone's own world transform back must leave its local transform as it was,
        // which checks that the setter undoes exactly what the getter applies.
        object.setWorldBoneTransform(bone, object.getWorldBoneTransform(bone));
        expectNearMatrix(object.getBoneTransform(bone), before);
    }

    mat4 moved = translate(vec3(0.0f, 0.0f, 9.0f));
    // setBoneTransform() moves this bone alone. Bone 1 stays at its place from frame 2, and the
    // next step depends on that.
    object.setBoneTransform(2, moved);
    expectNearMatrix(object.getBoneTransform(2), moved);
    // The children receive the same change as the bone. Bone 1 goes from (1, 2, 0) to (0, 0, 4), a
    // shift of (-1, -2, 4), so bone 2 at z 9 ends at 9 + 4 = 13.
    object.setWorldBoneChildsTransform(1, object.getWorldTransform() * translate(vec3(0.0f, 0.0f, 4.0f)));
    // Bone 1 stood at (1, 2, 0) and bone 2 at (0, 0, 9): bone 2 keeps its offset.
    EXPECT_NEAR(object.getBoneTransform(2).getColumn3(3).z, 13.0f, 1e-5f);

    object.setLoop(1);
    // From time 2, speed 1 over 1 second leads to time 3. The blend at that time puts bone 2 back
    // at y 3 and z 0, discarding the height of 13 set by hand.
    object.setTime(2.0f);
    object.play();
    nextFrame();
    object.update(1.0f);
    EXPECT_FLOAT_EQ(object.getBoneTransform(2).getColumn3(3).y, 3.0f) << "the blend replaces it";
    EXPECT_FLOAT_EQ(object.getBoneTransform(2).getColumn3(3).z, 0.0f);

    // Bad bone numbers from scripts are logged and change nothing.
    object.setBoneTransform(3, moved);
    EXPECT_TRUE(log.has("ObjectMeshSkinned::setBoneTransform(): bad bone number 3\n"));
    // The getters answer a bad number with null or -1. The chain has bones 0 to 2, so 3 in the
    // call above is the first number out of range.
    EXPECT_EQ(object.getBoneName(-1), nullptr);
    EXPECT_EQ(object.getBoneChild(0, 5), -1);
}

// A controlled object copies its bones by name from a skinned parent, and only from one.
TEST_F(ObjectSkinnedTest, ControlledObjectsFollowASkinnedParent) {
    // The parent has three bones and the child two, with the names b0 and b1 in common. Every
    // child bone thus finds its match by name, and b2 of the parent is left over.
    std::string parent_path = chain("parent.smesh", 3, 11);
    std::string child_path = chain("child.smesh", 2, 11);
    ObjectMeshSkinned parent(parent_path.c_str());
    ObjectDummy dummy;
    ObjectMeshSkinned *child = new ObjectMeshSkinned(child_path.c_str());
    child->setControlled(1);
    dummy.addChild(child);
    parent.setFrame(4.0f);
    // The two poses differ, 4 for the parent and 1 for the child, so the height of b0 tells
    // whether the copy took place. The updates pass 0 seconds, which keeps playback time out of
    // the result.
    child->setFrame(1.0f);
    nextFrame();
    child->update(0.0f);
    EXPECT_FLOAT_EQ(child->getBoneTransform(0).getColumn3(3).y, 1.0f) << "no skinned parent";

    dummy.removeChild(child);
    parent.addChild(child);
    nextFrame();
    child->update(0.0f);
    for (int bone = 0; bone < 2; bone++)
        expectNearMatrix(child->getBoneTransform(bone), parent.getBoneTransform(bone));

    // Turning control off does not restore the child's own frame. It keeps the last copied height,
    // 4, while the parent moves on to 6.
    child->setControlled(0);
    parent.setFrame(6.0f);
    nextFrame();
    child->update(0.0f);
    EXPECT_FLOAT_EQ(child->getBoneTransform(0).getColumn3(3).y, 4.0f) << "no longer controlled";
    // The child was made with new and is deleted here, so it is taken out of the parent first.
    // Neither the parent nor the child is left pointing at a node that is gone.
    parent.removeChild(child);
    delete child;
}

// A bone transform node under the object takes its bone's transform from the next pass on.
TEST_F(ObjectSkinnedTest, BoneTransformNodesFollowTheirBone) {
    std::string path = chain("follow.smesh");
    ObjectMeshSkinned object(path.c_str());
    object.setFrame(3.0f);
    WorldTransformBone *node = new WorldTransformBone("b2");
    object.addChild(node);
    // Joining the object does not move the node yet: its transform is still identity until its
    // first flush().
    EXPECT_EQ(node->getTransform(), mat4_identity);
    for (float frame : {3.0f, 7.0f}) {
        object.setFrame(frame);
        // The node takes its bone's transform in flush(), and the engine frame is advanced first
        // so that each pose is picked up as a new pass.
        nextFrame();
        node->flush(0.0f);
        expectNearMatrix(node->getTransform(), object.getBoneTransform(2));
        expectNearMatrix(node->getWorldTransform(), object.getWorldBoneTransform(2));
    }
    EXPECT_FLOAT_EQ(node->getTransform().getColumn3(3).y, 7.0f);
    object.removeChild(node);
    delete node;
}

// A clone shares the mesh with one layer of its own carrying the source's current animation,
// time, speed, loop, playing flag and pose.
TEST_F(ObjectSkinnedTest, ClonesCarryThePlaybackAndThePose) {
    std::string path = chain("clone.smesh");
    std::string other = chain("other.smesh");
    ObjectMeshSkinned object(path.c_str());
    object.addLayer();
    // The new layer becomes the current one, so the animation set next goes to layer 1. The clone
    // has to take its animation from there and not from layer 0.
    object.setLayer(1);
    ASSERT_EQ(object.setAnimation(other.c_str()), 1);
    object.setFrame(5.0f);
    object.setLoop(1);
    object.setSpeed(-3.0f);
    object.setTime(5.0f);
    object.play();
    // This bone is set last, with no update after it. Re-sampling frame 5 would put the bone at
    // (2, 5, 0), so the clone matches (1, 2, 3) only if the pose itself is copied.
    object.setBoneTransform(2, translate(vec3(1.0f, 2.0f, 3.0f)));
    object.setMaterial("stone", 0);

    std::unique_ptr<Node> made(object.clone());
    ObjectMeshSkinned *clone = skinnedOf(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getMeshSkinned(), object.getMeshSkinned());
    EXPECT_NE(clone->get_instance(), object.get_instance());
    EXPECT_EQ(clone->getNumLayers(), 1);
    EXPECT_STREQ(clone->getAnimation(), other.c_str());
    EXPECT_EQ(clone->getLoop(), 1);
    EXPECT_EQ(clone->getSpeed(), -3.0f);
    EXPECT_EQ(clone->getTime(), 5.0f);
    EXPECT_EQ(clone->isPlaying(), 1);
    EXPECT_EQ(clone->getMaterial(0), world["stone"]);
    for (int bone = 0; bone < 3; bone++)
        expectNearMatrix(clone->getBoneTransform(bone), object.getBoneTransform(bone));
}

// Setting a frame or a bone marks the object's decal pieces for a rebuild.
TEST_F(ObjectSkinnedTest, PoseChangesMarkDecalPieces) {
    std::string path = chain("decals.smesh");
    ObjectMeshSkinned object(path.c_str());
    // Every entry changes the pose through a different setter. Each of them has to mark the pieces
    // itself, since no update runs between the change and the check.
    const std::vector<std::function<void()>> changes = {
        [&] { object.setFrame(2.0f); },
        [&] { object.setBoneTransform(0, translate(vec3(1.0f))); },
        [&] { object.setBoneChildsTransform(0, translate(vec3(2.0f))); },
        [&] { object.setFrameBoneTransform(1, translate(vec3(3.0f))); },
        [&] { object.setWorldBoneTransform(1, translate(vec3(3.0f))); },
    };
    for (size_t i = 0; i < changes.size(); i++) {
        // A fresh piece is attached for each change, so a flag raised by an earlier setter cannot
        // satisfy the check for the next one. The index in the message names the setter that
        // failed.
        auto *piece = new ObjectDecalPiece(&object, 1);
        object.addObjectDecal(piece, 1);
        changes[i]();
        EXPECT_EQ(piece->isDirty(), 1) << i;
        object.removeObjectDecals();
    }
}

// A decal piece on a skinned surface rebuilds its vertices from the posed vertices it follows,
// pushed out along their normals by its offset. A source naming a vertex the surface does not
// have leaves the piece as it is.
TEST_F(ObjectSkinnedTest, DecalPiecesFollowThePose) {
    std::string path = chain("decal_pose.smesh");
    ObjectMeshSkinned object(path.c_str());
    object.setFrame(2.0f);
    // The vertices are named in the order 2, 0, 1, so the piece must follow the order of its
    // sources rather than that of the surface. The texture coordinates 0, 1 and 2 mark which
    // source each result came from.
    ObjectDecalSkinnedPoint sources[3] = {{2, {}, vec4(0.0f)}, {0, {}, vec4(1.0f)},
                                          {1, {}, vec4(2.0f)}};
    // Frame 2 raises the root surface by 2 in y. It lies at z -1 with normals along +z, so the
    // offset of 0.25 gives z -0.75.
    const vec3 posed[3] = {vec3(0.0f, 2.5f, -0.75f), vec3(0.0f, 2.0f, -0.75f),
                           vec3(0.5f, 2.0f, -0.75f)};
    ObjectDecalPiece piece(&object, 1);
    piece.addSkinnedPolygon(sources, 3);
    piece.setOffset(0.25f);
    piece.update_geometry();
    ASSERT_EQ(piece.getNumVertex(), 3);
    for (int i = 0; i < 3; i++) {
        const ObjectDecalVertex &v = piece.getVertex()[i];
        // The components are read through a pointer to x, which relies on x, y and z lying next to
        // each other as floats in both vector types.
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR((&v.position.x)[k], (&posed[i].x)[k], 1e-5f) << i << " " << k;
        EXPECT_NEAR(v.normal.z, 1.0f, 1e-5f);
        EXPECT_EQ(v.normal.w, 1.0f);
        EXPECT_EQ(v.texcoord, sources[i].texcoord);
    }

    ObjectDecalPiece stale(&object, 1);
    // The surface has vertices 0 to 2, so only the last source is bad. The two good ones must not
    // be written either: the rebuild is all or nothing.
    ObjectDecalSkinnedPoint bad[3] = {sources[0], sources[1], {3, {}, vec4(0.0f)}};
    stale.addSkinnedPolygon(bad, 3);
    stale.update_geometry();
    for (const ObjectDecalVertex &v : stale.getVertex())
        EXPECT_EQ(vec3(v.position), vec3(0.0f));
}

TEST_F(ObjectSkinnedTest, WorldElements) {
    std::string path = chain("world.smesh");
    std::string other = chain("walk.smesh");
    ObjectMeshSkinned object(path.c_str());
    // A loop value still at its default is not written, so a missing element has to be read as the
    // default.
    EXPECT_EQ(objectElement(object).find("<loop>"), std::string::npos);
    object.setLoop(1);
    object.setControlled(1);
    // 2.5 and -0.5 are exact in binary and short in decimal, so both the text search and the
    // comparison after loading can do without a tolerance.
    object.setTime(2.5f);
    object.setSpeed(-0.5f);
    object.setAnimation(other.c_str());
    object.play();
    std::string text = objectElement(object);
    for (std::string key : {"<loop>1</loop>", "<controlled>1</controlled>", "<time>2.5</time>",
                            "<speed>-0.5</speed>", "<playing>1</playing>"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
    EXPECT_NE(text.find("<animation>" + other + "</animation>"), std::string::npos) << text;
    // The order of the elements is part of what is checked: the mesh comes before the playback
    // values, and the animation before the playing flag.
    EXPECT_LT(text.find("<mesh>"), text.find("<loop>"));
    EXPECT_LT(text.find("<animation>"), text.find("<playing>"));

    Xml xml("node");
    ASSERT_EQ(object.saveWorld(&xml), 1);
    ObjectMeshSkinned loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_STREQ(loaded.getMeshName(), path.c_str());
    EXPECT_EQ(loaded.getLoop(), 1);
    EXPECT_EQ(loaded.isControlled(), 1);
    EXPECT_EQ(loaded.getTime(), 2.5f);
    EXPECT_EQ(loaded.getSpeed(), -0.5f);
    EXPECT_STREQ(loaded.getAnimation(), other.c_str());
    EXPECT_EQ(loaded.isPlaying(), 1);

    // Loading again gives the instance back to the mesh.
    int held = loaded.get_instance();
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    MeshSkinned *mesh = loaded.getMeshSkinned();
    EXPECT_TRUE(loaded.get_instance() == held ||
                (mesh->getInstance(held).flags & MeshSkinnedInstance::FREE));

    Xml empty("node");
    // An element without a mesh entry makes loadWorld() return 0 and log the reason.
    EXPECT_EQ(loaded.loadWorld(&empty), 0);
    EXPECT_TRUE(log.has("ObjectMeshSkinned::loadWorld(): can't find mesh node\n"));
}

TEST_F(ObjectSkinnedTest, SavedStateRoundTrip) {
    std::string path = chain("state.smesh");
    std::string other = chain("run.smesh");
    // Another object keeps the mesh and its attached animation loaded, as in a running world.
    ObjectMeshSkinned keeper(path.c_str());
    Buffer blob;
    std::vector<mat4> pose;
    {
        ObjectMeshSkinned object(path.c_str());
        object.setAnimation(other.c_str());
        object.setFrame(4.0f);
        object.setLoop(1);
        object.setTime(4.0f);
        object.setSpeed(2.0f);
        object.play();
        // The first argument is the flag and the second the surface, so this disables surface 1,
        // which is checked again after the restore.
        object.setEnabled(0, 1);
        ASSERT_EQ(object.saveState(blob), 1);
        // The pose is copied out while the object exists, because the object is destroyed at the
        // end of this scope, before the state is restored.
        for (int bone = 0; bone < 3; bone++)
            pose.push_back(object.getBoneTransform(bone));
    }
    int size = blob.getSize();
    std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_MESH_SKINNED));
    ObjectMeshSkinned *restored = skinnedOf(made.get());
    // Writing left the position at the end of the buffer, so it is rewound before reading.
    blob.seekSet(0);
    ASSERT_EQ(restored->restoreState(blob), 1);
    // The restore must consume exactly the bytes that were saved. A reader one field short or long
    // would misplace whatever follows in the same buffer.
    EXPECT_EQ(blob.tell(), size);
    EXPECT_STREQ(restored->getMeshName(), path.c_str());
    EXPECT_STREQ(restored->getAnimation(), other.c_str());
    EXPECT_EQ(restored->getLoop(), 1);
    EXPECT_EQ(restored->getTime(), 4.0f);
    EXPECT_EQ(restored->getSpeed(), 2.0f);
    EXPECT_EQ(restored->isPlaying(), 1);
    EXPECT_EQ(restored->isEnabled(1), 0);
    for (int bone = 0; bone < 3; bone++)
        expectNearMatrix(restored->getBoneTransform(bone), pose[bone]);

    // Every cut of the record fails without harm.
    for (int cut = 0; cut < size; cut += 7) {
        Buffer part;
        part.write(blob.getData(), 1, cut);
        part.seekSet(0);
        ObjectMeshSkinned target;
        EXPECT_EQ(target.restoreState(part), 0) << cut;
    }
}

// The vertex edits write the shared mesh; numbers from scripts are checked.
TEST_F(ObjectSkinnedTest, VertexEditsAreSharedAndChecked) {
    std::string path = chain("edits.smesh");
    ObjectMeshSkinned a(path.c_str()), b(path.c_str());
    ASSERT_EQ(a.getNumVertex(0), 3);
    ASSERT_EQ(a.getNumIndices(0), 3);
    struct Weights {
        int given, stored;
    };
    // The weight count is clamped to 0 to 4 and not refused: 7 is stored as 4 and -1 as 0. Values
    // are written through a and read through b, which shows that the data is shared.
    for (Weights w : {Weights{7, 4}, {-1, 0}, {2, 2}, {4, 4}}) {
        a.setNumWeights(1, w.given, 0);
        EXPECT_EQ(b.getNumWeights(1, 0), w.stored) << w.given;
    }
    a.setVertex(0, vec3(1.0f, 2.0f, 3.0f), 0);
    a.setNormal(0, vec3(0.0f, 1.0f, 0.0f), 0);
    a.setTangent(0, vec4(0.0f, 0.0f, 1.0f, -1.0f), 0);
    a.setTexCoord(0, vec4(0.5f), 0);
    a.setWeights(0, vec4(0.25f, 0.75f, 0.0f, 0.0f), 0);
    a.setBones(0, {2, 1, 0, 0}, 0);
    // The arguments are the position in the index list, the vertex it names and the surface, so
    // position 2 now names vertex 1.
    a.setIndex(2, 1, 0);
    EXPECT_EQ(b.getVertex(0, 0), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b.getNormal(0, 0), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(b.getTangent(0, 0), vec4(0.0f, 0.0f, 1.0f, -1.0f));
    EXPECT_EQ(b.getTexCoord(0, 0), vec4(0.5f));
    EXPECT_EQ(b.getWeights(0, 0), vec4(0.25f, 0.75f, 0.0f, 0.0f));
    EXPECT_EQ(b.getBones(0, 0), (std::array<int, 4>{2, 1, 0, 0}));
    EXPECT_EQ(b.getIndex(2, 0), 1);

    struct Bad {
        std::function<void()> call;
        const char *error;
    };
    // The first six calls use the first number past a valid range: vertex 3 of 3, surface 2 of 2,
    // bone 3 of 3, index position 3 of 3, index value 3 of 3 and layer 1 of 1. The last two are
    // refused even for number 0.
    const Bad cases[] = {
        {[&] { a.setVertex(3, vec3(9.0f), 0); },
         "ObjectMeshSkinned::setVertex(): bad vertex number 3\n"},
        {[&] { a.setNormal(0, vec3(9.0f), 2); },
         "ObjectMeshSkinned::setNormal(): bad surface number 2\n"},
        {[&] { a.setBones(0, {0, 3, 0, 0}, 0); },
         "ObjectMeshSkinned::setBones(): bad bone number 3\n"},
        {[&] { a.setIndex(3, 0, 0); }, "ObjectMeshSkinned::setIndex(): bad number 3\n"},
        {[&] { a.setIndex(0, 3, 0); }, "ObjectMeshSkinned::setIndex(): bad index 3\n"},
        {[&] { a.setLayer(1); }, "ObjectMeshSkinned::setLayer(): bad layer number 1\n"},
        {[&] { a.copyBuffer(0, 0); }, "ObjectMeshSkinned::copyBuffer(): bad buffer number 0\n"},
        {[&] { a.setAnimationID(0); },
         "ObjectMeshSkinned::setAnimationID(): bad animation number 0\n"},
    };
    for (const Bad &c : cases) {
        log.clear();
        c.call();
        EXPECT_TRUE(log.has(c.error)) << c.error;
    }
    // The refused call asked for bones 0, 3, 0, 0. The first slot still holds 2, so all four
    // numbers are checked before any is stored.
    EXPECT_EQ(b.getBones(0, 0), (std::array<int, 4>{2, 1, 0, 0}));
    EXPECT_EQ(b.getIndex(0, 0), 0);
}

// A disabled surface leaves the posed bounds once the bones change again, not before.
TEST_F(ObjectSkinnedTest, DisabledSurfacesLeaveTheBoundsAtTheNextPose) {
    std::string path = chain("bounds.smesh");
    ObjectMeshSkinned object(path.c_str());
    object.setFrame(1.0f);
    BoundBox both = object.getBoundBox();
    EXPECT_FLOAT_EQ(both.getMin().z, -1.0f) << "the root surface lies at z -1";
    // The right edge comes from the tip triangle, which starts at b2 with x 2 and is one unit
    // wide.
    EXPECT_FLOAT_EQ(both.getMax().x, 3.0f);
    EXPECT_FLOAT_EQ(object.getBoundBox(1).getMin().y, 1.0f);

    // Surface 1 lies at z -1 and the tip at z 0, so the lower z bound tells whether the disabled
    // surface is still counted.
    object.setEnabled(0, 1);
    EXPECT_EQ(object.isEnabled(1), 0);
    EXPECT_FLOAT_EQ(object.getBoundBox().getMin().z, -1.0f) << "unchanged pose";
    // The new frame makes the bounds be computed again, now from the tip alone. It spans y 2 to 3,
    // which puts the centre of the sphere at 2.5.
    object.setFrame(2.0f);
    EXPECT_FLOAT_EQ(object.getBoundBox().getMin().z, 0.0f);
    EXPECT_FLOAT_EQ(object.getBoundBox().getMin().y, 2.0f);
    EXPECT_FLOAT_EQ(object.getBoundSphere().getCenter().y, 2.5f);
}

// A frame of another object's animation joins this mesh's own animation; bones it lacks keep
// this mesh's first frame.
TEST_F(ObjectSkinnedTest, AddMeshFrameTakesBonesByName) {
    std::string path = chain("target.smesh", 3, 2);
    std::string source_path = chain("source.smesh", 2, 11);
    ObjectMeshSkinned target(path.c_str()), source(source_path.c_str());
    // The target starts with 2 frames, so the added one becomes frame 2 and the count rises to 3.
    // The source lacks b2, which therefore keeps its offset from the first frame.
    ASSERT_EQ(target.addMeshFrame(&source, 7), 1);
    EXPECT_EQ(target.getNumFrames(), 3);
    target.setFrame(2.0f);
    EXPECT_FLOAT_EQ(target.getBoneTransform(0).getColumn3(3).y, 7.0f);
    // b2 keeps its own x of 2 but takes y 7 through its parents, because frames are stored
    // relative to the parent bone.
    EXPECT_FLOAT_EQ(target.getBoneTransform(2).getColumn3(3).x, 2.0f);
    EXPECT_FLOAT_EQ(target.getBoneTransform(2).getColumn3(3).y, 7.0f) << "moves with b0";

    // With the prefix "x" no bone name matches. Every bone falls back to the first frame, which
    // has height 0, and the call still succeeds.
    std::string other_path = chain("other_names.smesh", 3, 11, "x");
    ObjectMeshSkinned other(other_path.c_str());
    ASSERT_EQ(target.addMeshFrame(&other, 5), 1);
    target.setFrame(3.0f, -1, 4);
    for (int bone = 0; bone < 3; bone++)
        EXPECT_FLOAT_EQ(target.getBoneTransform(bone).getColumn3(3).y, 0.0f) << bone;

    // The source has frames 0 to 10, so 11 is the first number refused.
    EXPECT_EQ(target.addMeshFrame(&source, 11), 0);
    EXPECT_TRUE(log.has("ObjectMeshSkinned::addMeshFrame(): bad frame number 11\n"));
}

TEST_F(ObjectSkinnedTest, SaveAndAddSurfaces) {
    std::string path = chain("build.smesh");
    ObjectMeshSkinned object(path.c_str(), 1), source(path.c_str());
    // Given a name, the call appends a new surface, here number 2. Given a number, as below, it
    // adds the geometry to an existing surface, so surface 1 grows from 3 to 6 vertices.
    ASSERT_EQ(object.addMeshSurface("copy", &source, 0), 1);
    EXPECT_EQ(object.getNumSurfaces(), 3);
    EXPECT_EQ(object.findSurface("copy"), 2);
    ASSERT_EQ(object.addMeshSurface(1, &source, 0), 1);
    EXPECT_EQ(object.getNumVertex(1), 6);
    EXPECT_EQ(source.getNumSurfaces(), 2) << "the shared mesh is not the unique copy";
    // Surface 2 exists in the object by now but not in the source, and it is the source that the
    // number is checked against.
    EXPECT_EQ(object.addMeshSurface("bad", &source, 2), 0);

    std::string saved = root + "saved.smesh";
    ASSERT_EQ(object.save(saved.c_str()), 1);
    ObjectMeshSkinned reloaded(saved.c_str());
    EXPECT_EQ(reloaded.getNumSurfaces(), 3);
    EXPECT_EQ(reloaded.getNumFrames(), 11);
    // The file extension decides whether a name can be saved; .txt is refused with 0.
    EXPECT_EQ(object.save((root + "saved.txt").c_str()), 0);
}

// Random points lie in the posed triangle with its normal.
TEST_F(ObjectSkinnedTest, RandomPointsFollowThePose) {
    std::string path = chain("random.smesh");
    ObjectMeshSkinned object(path.c_str());
    object.setFrame(3.0f);
    for (int i = 0; i < 50; i++) {
        // The velocity starts at 1, so the zero checked below must have been written by the call.
        vec3 point, normal, velocity(1.0f);
        ASSERT_EQ(object.getRandomPoint(point, normal, velocity, 0), 1);
        EXPECT_NEAR(point.z, 0.0f, 1e-5f);
        // At frame 3 the tip triangle has the corners (2, 3), (3, 3) and (2, 4), which gives the
        // limits x >= 2, y >= 3 and x + y <= 6. The small margins allow for rounding.
        EXPECT_GE(point.x, 2.0f - 1e-5f);
        EXPECT_GE(point.y, 3.0f - 1e-5f);
        EXPECT_LE(point.x + point.y, 6.0f + 1e-4f);
        EXPECT_NEAR(length(normal - vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-4f);
        EXPECT_EQ(velocity, vec3(0.0f));
    }
    vec3 point;
    vec4 plane;
    int triangle = -1;
    // The segment crosses the posed triangle, since 2.2 + 3.2 = 5.4 is below 6. The second one
    // passes through (2.2, 0.2), which is inside the triangle only in its unposed place, so a hit
    // there would mean that the pose was ignored.
    EXPECT_EQ(object.getIntersection(vec3(2.2f, 3.2f, 1.0f), vec3(2.2f, 3.2f, -1.0f), point,
                                     plane, triangle, 0),
              1);
    EXPECT_NEAR(point.z, 0.0f, 1e-5f);
    EXPECT_EQ(object.getIntersection(vec3(2.2f, 0.2f, 1.0f), vec3(2.2f, 0.2f, -1.0f), 0), 0)
        << "the bind place is empty";
}
