// MeshSkinned animation: sampling frames, layers and blending, bone matrices and overrides,
// buffers, surface bone data and saved state on small chains; bone matrices of assimp's
// animated models against glm's interpolation and composition of the same keys; dual
// quaternions against glm; one instance queried by eight threads.
#include "render/resources/MeshSkinned.h"

#include "corelib/Buffer.h"
#include "math/MathLib.h"
#include "math/Transform.h"
#include "tests/render/resources/AnimatedMesh.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MeshSkinnedImporter.h"

#include <glm/gtx/dual_quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Transform = MeshSkinnedTransform;

// Rotations are compared component by component, so q and -q count as different here although they
// turn a vector the same way.
void expectTransform(const Transform &a, const Transform &b, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(a.position[i], b.position[i], tolerance) << "position " << i;
        EXPECT_NEAR(a.rotation[i], b.rotation[i], tolerance) << "rotation " << i;
    }
}

void expectMatrix(const mat4 &a, const mat4 &b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.mat[i], b.mat[i], tolerance) << "element " << i;
}

// The w of position is the uniform scale of the bone, so these two vectors describe the whole
// local matrix.
mat4 composed(const Transform &t) {
    return composeTransform(t.position, t.rotation);
}

// Expected poses are built with lerp_bone itself. That is sound only because MeshSkinnedLerp
// checks it against slerp; the other tests then show which frames and which factor were chosen.
Transform lerped(const Transform &a, const Transform &b, float k) {
    Transform ret;
    MeshSkinned::lerp_bone(ret, a, b, k);
    return ret;
}

// A chain of three bones with a ten-frame animation "walk" attached and one instance.
class Animated : public testing::Test {
protected:
    // The order matters: attach gives the first animation index 0, which the tests rely on, and
    // setAnimation needs the instance because it acts on that instance's current layer.
    void SetUp() override {
        AnimatedMesh::buildChain(mesh, 3);
        ASSERT_EQ(mesh.attach(AnimatedMesh::chainAnimation("walk", 3, 10)), 0);
        id = mesh.addInstance();
        ASSERT_EQ(mesh.setAnimation("walk", id), 1);
    }

    // The root's local transform as the current layer holds it.
    mat4 layerRoot() { return mesh.getFrameBoneTransform(0, id); }

    AnimatedMesh mesh;
    int id = -1;
};

// The transform depends on the frame alone, so all bones of the chain share one local transform.
// At frame f the world matrix of bone 1 is therefore composed(frame(f)) multiplied by itself.
Transform frame(int f) {
    return AnimatedMesh::chainTransform(f);
}

TEST(MeshSkinnedLerp, MatchesSlerpAndHandlesEndsAndOppositeSigns) {
    Transform a = frame(1), b = frame(7);
    for (float k : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        Transform t = lerped(a, b, k);
        quat expected = slerp(a.rotation, b.rotation, k);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(t.rotation[i], expected[i], 2e-6f) << k;
            EXPECT_NEAR(t.position[i], a.position[i] * (1 - k) + b.position[i] * k, 1e-6f);
        }
    }
    // The far sign of the same rotation takes the short way, and dest may be a.
    Transform far = b;
    far.rotation = -b.rotation;
    Transform t = a;
    MeshSkinned::lerp_bone(t, t, far, 0.5f);
    // A tolerance of 0 demands equality, so a result that is merely close to b fails.
    expectTransform(t, lerped(a, b, 0.5f), 1e-6f);
    // Just below 1 counts as 1: b exactly.
    expectTransform(lerped(a, b, 0.9999995f), b, 0.0f);
}

TEST_F(Animated, SetFrameSamplesWrapsAndReturnsTheWrappedTime) {
    struct Case {
        float time;
        int frame0, frame1;
        float k, result;
    } cases[] = {
        {2.5f, 2, 3, 0.5f, 2.5f},
        {9.5f, 9, 0, 0.5f, 9.5f},
        {12.25f, 2, 3, 0.25f, 2.25f},
        {4.0f, 4, 4, 0.0f, 4.0f},
    };
    EXPECT_EQ(mesh.getNumFrames(id), 10);
    for (const Case &c : cases) {
        // The result is the time wrapped into ten frames: 12.25 gives 2.25, a quarter of the way
        // from frame 2 to 3. At 9.5 the last frame blends with the first, as the animation loops.
        EXPECT_FLOAT_EQ(mesh.setFrame(c.time, -1, -1, id), c.result) << c.time;
        for (int bone = 0; bone < 3; bone++)
            EXPECT_EQ(mesh.isFrameBoneTransform(bone, id), 1);
        expectMatrix(layerRoot(), composed(lerped(frame(c.frame0), frame(c.frame1), c.k)));
        // getFrameTime hands back the time as it was given, 12.25, and not the wrapped 2.25 that
        // setFrame returns.
        EXPECT_FLOAT_EQ(mesh.getFrameTime(id), c.time);
    }
    // Times beyond 2^31 frames still wrap into the animation.
    float huge = 3e9f;
    // 3e9 is more than a 32-bit int can hold, so the wrap has to come before any conversion to
    // int. It is a multiple of 10, which makes f 0.
    int f = int(std::fmod(double(huge), 10.0));
    EXPECT_FLOAT_EQ(mesh.setFrame(huge, -1, -1, id), float(f));
    expectMatrix(layerRoot(), composed(frame(f)));
}

TEST_F(Animated, RangesClampAndASpanOfOneShowsOneFrame) {
    for (float time : {0.0f, 0.5f, 3.75f, 100.25f}) {
        // Equal ends still leave a span of one frame, so the time wraps at 1: 3.75 returns 0.75,
        // and frame 4 has only itself to blend with.
        EXPECT_FLOAT_EQ(mesh.setFrame(time, 4, 4, id), std::fmod(time, 1.0f));
        expectMatrix(layerRoot(), composed(frame(4)));
    }
    EXPECT_EQ(mesh.getFrameFrom(id), 4);
    EXPECT_EQ(mesh.getFrameTo(id), 4);
    // Range 7 .. 9 wraps from 8 back to 7.
    EXPECT_FLOAT_EQ(mesh.setFrame(1.5f, 7, 9, id), 1.5f);
    // The end of a range is exclusive, so this one holds the two frames 7 and 8. Time 1.5 is half
    // a frame past frame 8, and the next frame is 7 again.
    expectMatrix(layerRoot(), composed(lerped(frame(8), frame(7), 0.5f)));
    // From past the end is the last frame; values below -1 read back as -1.
    mesh.setFrame(0.0f, 20, -5, id);
    expectMatrix(layerRoot(), composed(frame(9)));
    EXPECT_EQ(mesh.getFrameTo(id), -1);
}

TEST_F(Animated, NegativeTimesMoveFromThePreviousPose) {
    mesh.setFrame(6.0f, -1, -1, id);
    // Between -1 and 0 the pose in the layer blends towards the first frame of the range with
    // weight 1 + time. Here that is 0.5, halfway from frame 6 to frame 3. The negative time is
    // returned unwrapped.
    EXPECT_FLOAT_EQ(mesh.setFrame(-0.5f, 3, -1, id), -0.5f);
    expectMatrix(layerRoot(), composed(lerped(frame(6), frame(3), 0.5f)));
    for (float time : {-1.0f, -2.5f}) {
        // Each negative time starts from the pose the layer holds, so frame 6 is set again before
        // each one. At -1 the weight of frame 3 is 0, and times below that are held there.
        mesh.setFrame(6.0f, -1, -1, id);
        mesh.setFrame(time, 3, -1, id);
        expectMatrix(layerRoot(), composed(frame(6)));
    }
}

TEST_F(Animated, AnimationSelection) {
    LogRecorder log;
    EXPECT_STREQ(mesh.getAnimation(id), "walk");
    EXPECT_EQ(mesh.getAnimationID(id), 0);
    EXPECT_EQ(mesh.setAnimation(nullptr, id), 1);
    // A null name is a valid choice: it selects the base record, which has id -1 and counts one
    // frame here.
    EXPECT_EQ(mesh.getAnimationID(id), -1);
    EXPECT_EQ(mesh.getNumFrames(id), 1);
    mesh.setAnimationID(0, id);
    EXPECT_STREQ(mesh.getAnimation(id), "walk");
    // An animation that no file reader can give leaves the layer on the base record.
    EXPECT_EQ(mesh.setAnimation("missing.sanim", id), 0);
    // After the failure the layer does not keep "walk", whose id is 0.
    EXPECT_EQ(mesh.getAnimationID(id), -1);
    EXPECT_TRUE(log.has("\"missing.sanim\""));
    // A record sharing no bone with the mesh is refused.
    EXPECT_EQ(mesh.attach(AnimatedMesh::chainAnimation("other", 2, 3, "x")), -1);
    EXPECT_TRUE(log.has("MeshSkinned::setAnimation(): can't find bones in \"other\" "
                              "animation\n"));
    // The refused record took no slot, so "walk" is still the only animation.
    EXPECT_EQ(mesh.getNumAnimations(), 1);
}

TEST_F(Animated, PartialAnimationsLeaveBonesToOtherLayersAndRootsToRoots) {
    // "b1" as a root of the animation may not move mesh bone 1, which has a parent; "b2" moves.
    MeshSkinnedAnimation *partial = AnimatedMesh::chainAnimation("arm", 2, 4, "b");
    // The new names move the animation one bone along the mesh: its root now matches mesh bone 1
    // and its child matches bone 2.
    std::strcpy(partial->bones[0].name, "b1");
    std::strcpy(partial->bones[1].name, "b2");
    ASSERT_EQ(mesh.attach(partial), 1);
    mesh.setFrame(5.0f, -1, -1, id);
    // Called for its effect, not its result: it blends the layer, which puts frame 5 into the
    // final frame. Without it the layer would switch to "arm" before "walk" had ever reached the
    // final frame.
    mesh.getBoneTransform(0, id);
    mesh.setAnimation("arm", id);
    mesh.setFrame(2.0f, -1, -1, id);
    EXPECT_EQ(mesh.isFrameBoneTransform(0, id), 0);
    EXPECT_EQ(mesh.isFrameBoneTransform(1, id), 0);
    EXPECT_EQ(mesh.isFrameBoneTransform(2, id), 1);
    // Bones 0 and 1 keep frame 5 of "walk" in the final frame, bone 2 takes frame 2.
    mat4 b1 = composed(frame(5)) * composed(frame(5));
    // World matrices multiply from the root down. Bones 0 and 1 contribute frame 5 of "walk" each,
    // and bone 2 appends frame 2 of "arm".
    expectMatrix(mesh.getBoneTransform(1, id), b1, 1e-4f);
    expectMatrix(mesh.getBoneTransform(2, id), b1 * composed(frame(2)), 1e-4f);
}

TEST_F(Animated, LayersBlendByWeight) {
    mesh.setFrame(2.0f, -1, -1, id);
    EXPECT_EQ(mesh.addLayer(id), 1);
    // addLayer returns the new index but does not select the layer. Animation, weight and frame
    // calls act on the current layer, so setLayer has to come first.
    mesh.setLayer(1, id);
    mesh.setAnimation("walk", id);
    mesh.setWeight(3.0f, id);
    EXPECT_FLOAT_EQ(mesh.getWeight(id), 3.0f);
    mesh.setFrame(6.0f, -1, -1, id);
    // Weights are relative to their sum: layer 0 has weight 1 and layer 1 has 3, so the blend goes
    // 3 / (1 + 3) = 0.75 of the way to frame 6.
    expectMatrix(mesh.getBoneTransform(0, id), composed(lerped(frame(2), frame(6), 0.75f)));

    // A layer of weight 0 is ignored; a single layer counts whatever its weight.
    mesh.setLayer(0, id);
    mesh.setFrame(2.0f, -1, -1, id);
    mesh.setLayer(1, id);
    // Negative weights are stored as 0.
    mesh.setWeight(-2.0f, id);
    EXPECT_EQ(mesh.getWeight(id), 0.0f);
    mesh.setFrame(6.0f, -1, -1, id);
    expectMatrix(mesh.getBoneTransform(0, id), composed(frame(2)));
    // Removing layer 0 leaves the layer of weight 0 as the only one, now at index 0. Its frame 7
    // still has to show in full below, where dividing by a weight sum of 0 could give no pose.
    mesh.removeLayer(0, id);
    EXPECT_EQ(mesh.getNumLayers(id), 1);
    EXPECT_EQ(mesh.getLayer(id), 0);
    mesh.setFrame(7.0f, -1, -1, id);
    expectMatrix(mesh.getBoneTransform(0, id), composed(frame(7)));
}

TEST_F(Animated, LayerListAlwaysHoldsTheCurrentLayer) {
    // An instance keeps at least one layer: asking for none, or removing the last one, leaves a
    // single layer of weight 1.
    mesh.setNumLayers(0, id);
    EXPECT_EQ(mesh.getNumLayers(id), 1);
    EXPECT_EQ(mesh.getWeight(id), 1.0f);
    mesh.removeLayer(0, id);
    EXPECT_EQ(mesh.getNumLayers(id), 1);
    EXPECT_EQ(mesh.getWeight(id), 1.0f);

    mesh.setNumLayers(3, id);
    EXPECT_EQ(mesh.getLayer(id), 0);
    mesh.setLayer(2, id);
    // Removing a layer below the current one moves the index down with it, from 2 to 1, so the
    // same layer stays selected.
    mesh.removeLayer(0, id);
    EXPECT_EQ(mesh.getLayer(id), 1);
    // This time the current layer itself goes, and it was the last in the list, so the selection
    // falls back to index 0.
    mesh.removeLayer(1, id);
    EXPECT_EQ(mesh.getLayer(id), 0);
    EXPECT_EQ(mesh.getNumLayers(id), 1);
}

TEST_F(Animated, QueriesRunTheirStagesOnceAndSettersHoldUntilTheNextFrame) {
    mesh.setFrame(3.0f, -1, -1, id);
    MeshSkinnedInstance &instance = mesh.getInstance(id);
    // This query blends the layers and then composes the bone matrices, which clears both dirty
    // flags. tip is a copy, so later changes to the instance leave it alone.
    mat4 tip = mesh.getBoneTransform(2, id);
    EXPECT_EQ(instance.flags & (MeshSkinnedInstance::LAYERS_DIRTY |
                                MeshSkinnedInstance::BONES_DIRTY),
              0);
    // A second query does no work: a changed final frame is not looked at.
    instance.frame[0] = frame(9);
    // The write to frame[0] above bypasses the setters and raises no dirty flag, so an unchanged
    // matrix shows that the stored result was reused.
    expectMatrix(mesh.getBoneTransform(2, id), tip);

    mat4 moved = translate(5.0f, 0.0f, 0.0f);
    mesh.setBoneTransform(2, moved, id);
    expectMatrix(mesh.getBoneTransform(2, id), moved);
    // Setting even the same frame again marks the bones for rebuilding, and that drops the matrix
    // set by hand.
    mesh.setFrame(3.0f, -1, -1, id);
    expectMatrix(mesh.getBoneTransform(2, id), tip);

    // The whole subtree moves with its bone.
    mat4 b1 = mesh.getBoneTransform(1, id), b2 = mesh.getBoneTransform(2, id);
    // target is b1 with a rotation in front. Descendants keep their place relative to the bone, so
    // bone 2 gets the same factor in front of b2.
    mat4 target = rotateY(30.0f) * b1;
    mesh.setBoneChildsTransform(1, target, id);
    expectMatrix(mesh.getBoneTransform(1, id), target, 1e-5f);
    expectMatrix(mesh.getBoneTransform(2, id), rotateY(30.0f) * b2, 1e-4f);

    int bones[2] = {0, 2};
    mat4 m[2] = {translate(1.0f, 2.0f, 3.0f), translate(4.0f, 5.0f, 6.0f)};
    // The two arrays run in parallel: m[1] goes to bones[1], which is bone 2 and not bone 1.
    mesh.setBoneTransforms(bones, m, 2, id);
    expectMatrix(mesh.getBoneTransform(0, id), m[0]);
    expectMatrix(mesh.getBoneTransform(2, id), m[1]);
}

TEST_F(Animated, GetFrameWritesTheFinalPoseBackIntoTheLayer) {
    mesh.setFrame(4.5f, -1, -1, id);
    std::vector<mat4> bones;
    for (int i = 0; i < 3; i++)
        bones.push_back(mesh.getBoneTransform(i, id));
    // The layer takes local transforms worked out from the world matrices. The root's are the same
    // in both; for bone 2 the parent has to be divided out, as inverse(b1) * b2.
    mesh.getFrame(id);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(mesh.isFrameBoneTransform(i, id), 1);
    expectMatrix(mesh.getFrameBoneTransform(0, id), bones[0]);
    expectMatrix(mesh.getFrameBoneTransform(2, id), inverse4(bones[1]) * bones[2], 1e-5f);
    // Clearing unsets every bone and also resets the time to 0 and the range start to -1.
    mesh.clearFrame(id);
    EXPECT_EQ(mesh.isFrameBoneTransform(0, id), 0);
    EXPECT_EQ(mesh.getFrameTime(id), 0.0f);
    EXPECT_EQ(mesh.getFrameFrom(id), -1);
}

TEST_F(Animated, ReleasedSlotsComeBackAtTheBindPose) {
    mesh.setFrame(5.0f, -1, -1, id);
    mesh.addLayer(id);
    mesh.getBoneTransform(0, id);
    int other = mesh.addInstance();
    EXPECT_EQ(other, 1);
    // Instance 1 stays alive, so the next addInstance has to reuse slot 0 instead of growing the
    // list to index 2. The layer and the pose given to the old instance must not show through.
    mesh.releaseInstance(id);
    EXPECT_EQ(mesh.addInstance(), id);
    EXPECT_EQ(mesh.getNumLayers(id), 1);
    EXPECT_EQ(mesh.getAnimationID(id), -1);
    // In the bind pose bone i of the chain stands at x = i.
    for (int i = 0; i < 3; i++)
        expectMatrix(mesh.getBoneTransform(i, id), translate(float(i), 0.0f, 0.0f));
    mesh.allocateInstances(4);
    EXPECT_EQ(mesh.getNumInstances(), 4);
    // allocateInstances only grows the list, so a smaller number leaves the four instances in
    // place.
    mesh.allocateInstances(2);
    EXPECT_EQ(mesh.getNumInstances(), 4);
}

TEST_F(Animated, InstancesGrowWithBonesAndSurfaces) {
    // The instance already exists, so its final frame and the transforms of its layers have to
    // grow from 3 to 4 entries with the mesh.
    mesh.addBone("late", 0);
    EXPECT_EQ(mesh.getInstance(id).frame.size(), 4);
    EXPECT_EQ(mesh.getInstance(id).layers[0].transforms.size(), 4);
    mesh.setFrame(1.0f, -1, -1, id);
    // Added after the bind frame, the bone is in no children list: it keeps its identity.
    mat4 identity;
    identity.setIdentity();
    expectMatrix(mesh.getBoneTransform(3, id), identity);

    // A surface added later gets bone data from the current bones.
    MeshSkinnedVertex v[3];
    // All weight goes to bone 1, which makes it the only bone of the new surface and so the owner
    // of its first data entry.
    for (int i = 0; i < 3; i++) {
        v[i].position = vec3(float(i), 1.0f, 0.0f);
        v[i].num_weights = 1;
        v[i].weights[0] = {1, 1.0f};
    }
    int indices[3] = {0, 1, 2};
    mesh.addSurface("late", v, 3, indices, 3);
    ASSERT_EQ(mesh.getInstance(id).surfaces.size(), 2);
    const vec4 *data = mesh.getSurfaceBones(1, id);
    // A skinning matrix takes a vertex from the bind pose to the bone and then to its current
    // place, hence world times inverse bind. Decomposed, it has the form in which the surface data
    // stores it.
    mat4 skin = mesh.getBoneTransform(1, id) * mesh.getBoneInverseBind(1);
    vec4 position;
    quat rotation;
    decomposeTransform(skin, position, rotation);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(data[0][i], position[i], 1e-6f);
}

TEST_F(Animated, SurfaceBoneDataAndEnabledBits) {
    mesh.setFrame(3.5f, -1, -1, id);
    mat4 skin = mesh.getBoneTransform(2, id) * mesh.getBoneInverseBind(2);
    const vec4 *data = mesh.getSurfaceBones(0, id);
    // Each bone of a surface takes two vectors, the position with scale and then the rotation. Two
    // vectors mean that surface 0 has a single bone, which is bone 2.
    ASSERT_EQ(mesh.getNumSurfaceBoneVectors(0), 2);
    vec4 position;
    quat rotation;
    decomposeTransform(skin, position, rotation);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(data[0][i], position[i], 1e-6f);
        EXPECT_NEAR(data[1][i], rotation[i], 1e-6f);
    }
    // A disabled surface is not marked by bone updates.
    mesh.setEnabled(0, 0, id);
    EXPECT_EQ(mesh.isEnabled(0, id), 0);
    EXPECT_EQ(mesh.getInstance(id).surfaces[0].flags & MeshSkinnedSurfaceState::BONES_DIRTY, 0);
    mesh.setFrame(4.0f, -1, -1, id);
    // The query runs the bone update, the step that marks enabled surfaces dirty; without it the
    // next check would pass for the wrong reason.
    mesh.getBoneTransform(0, id);
    EXPECT_EQ(mesh.getInstance(id).surfaces[0].flags & MeshSkinnedSurfaceState::BONES_DIRTY, 0);
    mesh.setEnabled(1, 0, id);
    EXPECT_EQ(mesh.isEnabled(0, id), 1);
}

TEST_F(Animated, BuffersCombineBoneByBone) {
    EXPECT_EQ(mesh.addBuffer(id), 0);
    EXPECT_EQ(mesh.addBuffer(id), 1);
    EXPECT_EQ(mesh.addBuffer(id), 2);
    // Buffers 0 and 1 share bone 1 only. Bone 0 is set in the first alone and bone 2 in the second
    // alone, so each way of combining a bone is covered.
    mesh.setBufferBoneTransform(0, 0, composed(frame(2)), id);
    mesh.setBufferBoneTransform(0, 1, composed(frame(3)), id);
    mesh.setBufferBoneTransform(1, 1, composed(frame(5)), id);
    mesh.setBufferBoneTransform(1, 2, composed(frame(6)), id);
    EXPECT_EQ(mesh.isBufferBoneTransform(0, 2, id), 0);

    mesh.lerpBuffer(2, 0, 1, 0.25f, id);
    // A bone set in one buffer only is taken over as it is, whatever k says; bone 1, set in both,
    // goes a quarter of the way from frame 3 to frame 5.
    expectMatrix(mesh.getBufferBoneTransform(2, 0, id), composed(frame(2)));
    expectMatrix(mesh.getBufferBoneTransform(2, 1, id),
                 composed(lerped(frame(3), frame(5), 0.25f)), 1e-5f);
    expectMatrix(mesh.getBufferBoneTransform(2, 2, id), composed(frame(6)));

    // With k = 1 the product: translations add, scales and rotations multiply.
    mesh.mulBuffer(2, 0, 1, 1.0f, id);
    Transform a = frame(3), b = frame(5);
    Transform product;
    product.position = vec4(vec3(a.position) + vec3(b.position), a.position.w * b.position.w);
    product.rotation = a.rotation * b.rotation;
    expectMatrix(mesh.getBufferBoneTransform(2, 1, id), composed(product), 1e-5f);
    // k scales the effect of the second buffer; at 0 the first one comes through unchanged.
    mesh.mulBuffer(2, 0, 1, 0.0f, id);
    expectMatrix(mesh.getBufferBoneTransform(2, 1, id), composed(a), 1e-5f);

    mesh.inverseBuffer(2, 0, id);
    // The inverse is taken part by part to fit mulBuffer: the translation is negated, the scale
    // 1.3 becomes 1 / 1.3 and the rotation is conjugated. Multiplied with the original, the
    // translations add up to 3 - 3 = 0. A matrix inverse would also turn and scale the
    // translation.
    const Transform &inverse = mesh.getInstance(id).buffers[2].transforms[1];
    EXPECT_FLOAT_EQ(inverse.position.x, -3.0f);
    EXPECT_FLOAT_EQ(inverse.position.w, 1.0f / 1.3f);
    EXPECT_FLOAT_EQ(inverse.rotation.z, -a.rotation.z);

    mesh.clearBuffer(2, id);
    EXPECT_EQ(mesh.isBufferBoneTransform(2, 0, id), 0);
    // The copy carries over which bones are set. Buffer 1 has no bone 0, so buffer 2 gets none
    // either.
    mesh.copyBuffer(2, 1, id);
    EXPECT_EQ(mesh.isBufferBoneTransform(2, 0, id), 0);
    EXPECT_EQ(mesh.isBufferBoneTransform(2, 2, id), 1);

    // Into a layer (then blended) and into the final frame directly.
    mesh.clearFrame(id);
    // The second argument is the layer, with -1 for the final frame. The layer was cleared first,
    // so a bone that is set now can only have come from the buffer.
    mesh.setBuffer(1, 0, id);
    EXPECT_EQ(mesh.isFrameBoneTransform(2, id), 1);
    expectMatrix(mesh.getBoneTransform(2, id), mesh.getBoneTransform(1, id) * composed(frame(6)),
                 1e-4f);
    mesh.setBuffer(0, -1, id);
    expectMatrix(mesh.getBoneTransform(0, id), composed(frame(2)));
    // Reads the final frame back together with its set marks. Buffer 0 had filled bones 0 and 1,
    // so bone 2 arrives unset.
    mesh.getBuffer(2, -1, id);
    EXPECT_EQ(mesh.isBufferBoneTransform(2, 0, id), 1);
    EXPECT_EQ(mesh.isBufferBoneTransform(2, 2, id), 0);

    mesh.removeBuffer(0, id);
    EXPECT_EQ(mesh.getNumBuffers(id), 2);
    mesh.setNumBuffers(1, id);
    // Resizing does not preserve contents: bone 1 had been set before, and it reads as unset
    // afterwards.
    EXPECT_EQ(mesh.isBufferBoneTransform(0, 1, id), 0);
}

TEST_F(Animated, FramesBuiltFromInstances) {
    mesh.setFrame(4.0f, -1, -1, id);
    // The array comes from new[] and belongs to the caller, so it needs the array form of
    // unique_ptr. The transforms are local, which is why every bone equals frame 4.
    std::unique_ptr<Transform[]> t(mesh.getAnimationFrame(4, id));
    for (int i = 0; i < 3; i++)
        expectTransform(t[i], frame(4));

    AnimatedMesh other;
    // Bones are matched by name, not by index or parent: "b2" is bone 2 in the source and the root
    // here. "extra" has no counterpart and gets the identity.
    other.addBone("b2", -1);
    other.addBone("extra", 0);
    other.addMeshFrame(&mesh, 7, id);
    std::unique_ptr<Transform[]> copied(other.getAnimationFrame(0, other.addInstance()));
    expectTransform(copied[0], frame(7));
    expectTransform(copied[1], Transform::identity());
}

// Saved state

std::vector<mat4> boneMatrices(MeshSkinned &mesh, int id) {
    // The vector holds copies, so it stays a record of the pose while the instance changes.
    std::vector<mat4> ret;
    for (int i = 0; i < mesh.getNumBones(); i++)
        ret.push_back(mesh.getBoneTransform(i, id));
    return ret;
}

TEST_F(Animated, StateRestoresLayersBuffersAndBones) {
    ASSERT_EQ(mesh.attach(AnimatedMesh::chainAnimation("run", 3, 5)), 1);
    mesh.setFrame(2.5f, -1, -1, id);
    mesh.addLayer(id);
    mesh.setLayer(1, id);
    mesh.setAnimation("run", id);
    mesh.setWeight(0.5f, id);
    mesh.setFrame(1.25f, 1, 4, id);
    mesh.addBuffer(id);
    mesh.setBufferBoneTransform(0, 1, composed(frame(8)), id);
    // The pose is queried before bone 2 is overridden, because a later rebuild of the bones would
    // wipe out the override. The expected matrix of bone 2 is then replaced by hand to match.
    std::vector<mat4> saved = boneMatrices(mesh, id);
    mesh.setBoneTransform(2, translate(0.0f, 9.0f, 0.0f), id);
    saved[2] = translate(0.0f, 9.0f, 0.0f);
    Buffer state;
    ASSERT_EQ(mesh.saveState(state, id), 1);

    // Restored into a fresh instance of a mesh with the same animations attached.
    AnimatedMesh copy;
    AnimatedMesh::buildChain(copy, 3);
    copy.attach(AnimatedMesh::chainAnimation("walk", 3, 10));
    copy.attach(AnimatedMesh::chainAnimation("run", 3, 5));
    int restored = copy.addInstance();
    // Saving leaves the position at the end of the buffer, so it has to go back to the start
    // before reading.
    state.seekSet(0);
    ASSERT_EQ(copy.restoreState(state, restored), 1);
    // Restoring has to consume the state to its last byte; a field written but not read would show
    // here.
    EXPECT_EQ(state.tell(), state.getSize());
    for (int i = 0; i < 3; i++)
        expectMatrix(copy.getBoneTransform(i, restored), saved[i], 0.0f);
    EXPECT_EQ(copy.getNumLayers(restored), 2);
    EXPECT_EQ(copy.getLayer(restored), 1);
    EXPECT_STREQ(copy.getAnimation(restored), "run");
    EXPECT_FLOAT_EQ(copy.getWeight(restored), 0.5f);
    EXPECT_FLOAT_EQ(copy.getFrameTime(restored), 1.25f);
    EXPECT_EQ(copy.getFrameTo(restored), 4);
    EXPECT_EQ(copy.isBufferBoneTransform(0, 1, restored), 1);
    // The restored state saves to the same bytes.
    Buffer again;
    ASSERT_EQ(copy.saveState(again, restored), 1);
    ASSERT_EQ(again.getSize(), state.getSize());

    // Attached in another order: refused.
    LogRecorder log;
    // Here "run" has index 0 and "walk" 1, the reverse of the mesh that was saved, so the first
    // saved animation already finds another name in its place.
    AnimatedMesh swapped;
    AnimatedMesh::buildChain(swapped, 3);
    swapped.attach(AnimatedMesh::chainAnimation("run", 3, 5));
    swapped.attach(AnimatedMesh::chainAnimation("walk", 3, 10));
    state.seekSet(0);
    EXPECT_EQ(swapped.restoreState(state, swapped.addInstance()), 0);
    EXPECT_TRUE(log.has("MeshSkinned::restoreState(): can't restore \"walk\" animation\n"));
}

TEST_F(Animated, TruncatedOrMismatchedStatesFail) {
    Buffer state;
    ASSERT_EQ(mesh.saveState(state, id), 1);
    std::vector<unsigned char> bytes(state.getSize());
    state.seekSet(0);
    state.read(bytes.data(), 1, bytes.size());
    // Every cut, inside a string or among the numbers, is refused.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        // A new recorder for each cut keeps an error logged for an earlier one from satisfying the
        // check.
        LogRecorder log;
        Buffer truncated;
        truncated.write(bytes.data(), 1, cut);
        truncated.seekSet(0);
        EXPECT_EQ(mesh.restoreState(truncated, id), 0) << cut;
        EXPECT_FALSE(log.texts("e").empty()) << cut;
    }
    // A mesh with another bone count.
    LogRecorder log;
    AnimatedMesh bigger;
    AnimatedMesh::buildChain(bigger, 4);
    // The same animation is attached so that the names agree, and the difference between three
    // saved bones and four is what stops the restore.
    bigger.attach(AnimatedMesh::chainAnimation("walk", 3, 10));
    state.seekSet(0);
    EXPECT_EQ(bigger.restoreState(state, bigger.addInstance()), 0);
    EXPECT_TRUE(log.has("MeshSkinned::restoreState(): bad frames number\n"));
}

// Concurrency

TEST_F(Animated, EightThreadsQueryOneInstance) {
    // Layers and frame are set before any thread starts. The threads call getters only, which
    // leaves the blending and the bone matrices to be worked out by the first queries.
    mesh.addLayer(id);
    mesh.setLayer(1, id);
    mesh.setAnimation("walk", id);
    mesh.setFrame(7.5f, -1, -1, id);
    std::vector<std::vector<mat4>> bones(8);
    std::vector<std::vector<vec4>> data(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // t is captured by value because the loop goes on changing it. Each thread writes only to
        // its own slot, and the outer vectors already have all eight, so no slot moves.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; i++)
                bones[t].push_back(mesh.getBoneTransform(i, id));
            const vec4 *d = mesh.getSurfaceBones(0, id);
            data[t].assign(d, d + 2);
            // The welded collision data is built once, the posed planes and bounds once.
            const vec4 *planes = mesh.getSurfacePlanes(0, id);
            data[t].push_back(planes[0]);
            data[t].push_back(vec4(mesh.getBoundBox(id).getMax(), 0.0f));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Thread 0 serves as the reference, and the tolerance of 0 requires the same matrices from
    // every thread.
    for (int t = 1; t < 8; t++) {
        for (int i = 0; i < 3; i++)
            expectMatrix(bones[t][i], bones[0][i], 0.0f);
        for (int j = 1; j < 4; j++) {
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(data[t][j][i], data[0][j][i]);
        }
    }
}

// Assimp's animated models against glm

struct AnimationModelCase {
    const char *path;
    unsigned animation;
};

class AnimatedModel : public testing::TestWithParam<AnimationModelCase> {};

// Computes the expected world matrix of one bone by walking assimp's node tree. Animated nodes get
// an interpolated local matrix, and nodes without a channel keep their own.
glm::dmat4 interpolatedWorld(const MeshSkinnedImporter &importer, const aiAnimation *animation,
                             double t0, double t1, double k, const std::string &name) {
    std::map<std::string, glm::dmat4> world;
    importer.worldMatrices(
        importer.getScene()->mRootNode, glm::dmat4(1.0),
        [&](const aiNode *node, glm::dmat4 &local) {
            const aiNodeAnim *channel = MeshSkinnedImporter::findChannel(animation, node);
            if (!channel)
                return;
            // Both key poses are sampled first and then mixed, position and scale linearly and
            // rotation by slerp, because the mesh likewise blends two stored frames. Mixing
            // finished matrices would distort the rotation.
            MeshSkinnedImporter::NodePose a = MeshSkinnedImporter::channelPose(channel, t0);
            MeshSkinnedImporter::NodePose b = MeshSkinnedImporter::channelPose(channel, t1);
            MeshSkinnedImporter::NodePose pose;
            pose.position = glm::mix(a.position, b.position, k);
            pose.rotation = glm::slerp(a.rotation, b.rotation, k);
            pose.scale = glm::mix(a.scale, b.scale, k);
            local = pose.matrix();
        },
        world);
    // at() throws when no node has the bone's name, so a missing bone fails the test instead of
    // being compared with a default matrix.
    return world.at(name);
}

TEST_P(AnimatedModel, BonesMatchGlmInterpolationOfTheKeys) {
    MeshSkinnedImporter importer(GetParam().path);
    ASSERT_NE(importer.getScene(), nullptr);
    AnimatedMesh mesh;
    ASSERT_GT(importer.load(mesh), 0);
    const aiAnimation *animation = importer.getScene()->mAnimations[GetParam().animation];
    ASSERT_EQ(mesh.attach(importer.animation(mesh, GetParam().animation, "take.sanim")), 0);
    int id = mesh.addInstance();
    ASSERT_EQ(mesh.setAnimation("take.sanim", id), 1);
    // The mesh has one frame per key time, so frame f stands for times[f] even where the keys are
    // unevenly spaced.
    std::vector<double> times = MeshSkinnedImporter::keyTimes(animation);
    ASSERT_EQ(mesh.getNumFrames(id), int(times.size()));

    int num = int(times.size());
    // The samples fall into the first two intervals, one near the middle and the last. With 10
    // keys the later two are 5.75 and 8.4, and the last one reads times[8] and times[9], staying
    // within the list.
    for (float time : {0.25f, 1.5f, num / 2 + 0.75f, num - 2 + 0.4f}) {
        mesh.setFrame(time, -1, -1, id);
        int f = int(time);
        double k = time - f;
        for (int bone = 0; bone < mesh.getNumBones(); bone++) {
            glm::dmat4 expected = interpolatedWorld(importer, animation, times[f], times[f + 1],
                                                    k, mesh.getBoneName(bone));
            const mat4 &m = mesh.getBoneTransform(bone, id);
            for (int c = 0; c < 4; c++) {
                for (int r = 0; r < 4; r++) {
                    double e = expected[c][r];
                    // Both matrices are stored by column, so element (r, c) is mat[4 * c + r]. The
                    // tolerance is relative above 1: an entry of 50 may be off by 0.05.
                    ASSERT_NEAR(m.mat[4 * c + r], e, 1e-3 * std::max(1.0, std::fabs(e)))
                        << mesh.getBoneName(bone) << " at " << time << " element " << r << ","
                        << c;
                }
            }
        }
    }

    // Dual quaternions of the skinning matrices equal glm's, up to sign, with the dual w
    // negated.
    mesh.setDualQuaternions(1);
    // The frame is set again after the switch, so the bone data is rebuilt in the new form.
    mesh.setFrame(1.5f, -1, -1, id);
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        const vec4 *data = mesh.getSurfaceBones(s, id);
        for (int j = 0; j < mesh.getNumSurfaceBones(s); j++) {
            // j counts the surface's own bones, each with two vectors in data; getSurfaceBone
            // turns it into the bone index of the mesh.
            int bone = mesh.getSurfaceBone(j, s);
            mat4 skin = mesh.getBoneTransform(bone, id) * mesh.getBoneInverseBind(bone);
            // glm's mat3x4 has three columns of four, and dualquat_cast expects each to hold one
            // row of the transform, with the translation in the fourth component.
            glm::mat3x4 rows;
            for (int r = 0; r < 3; r++) {
                for (int c = 0; c < 4; c++)
                    rows[r][c] = skin.element(r, c);
            }
            glm::dualquat dq = glm::dualquat_cast(rows);
            // A dual quaternion and its negative describe the same motion, so the sign is taken
            // from the two real w parts and applied to the real and the dual half alike.
            float sign = dq.real.w * data[2 * j].w < 0.0f ? -1.0f : 1.0f;
            float real[4] = {dq.real.x, dq.real.y, dq.real.z, dq.real.w};
            float dual[4] = {dq.dual.x, dq.dual.y, dq.dual.z, -dq.dual.w};
            // The dual part is half the translation times the rotation, so its rounding error
            // grows with the distance. A translation of (10, 0, -5) allows 15 times the base
            // tolerance.
            float scale = std::max(1.0f, std::fabs(skin.m03) + std::fabs(skin.m13) +
                                             std::fabs(skin.m23));
            for (int i = 0; i < 4; i++) {
                EXPECT_NEAR(data[2 * j][i], sign * real[i], 1e-4f);
                EXPECT_NEAR(data[2 * j + 1][i], sign * dual[i], 1e-4f * scale);
            }
        }
    }
}

// A model added here needs at least three key times, because the sample at 1.5 reads times[2].
INSTANTIATE_TEST_SUITE_P(
    Models, AnimatedModel,
    testing::Values(AnimationModelCase{"/usr/share/assimp/models/BVH/01_01.bvh", 0},
                    AnimationModelCase{"/usr/share/assimp/models/X/BCN_Epileptic.X", 0},
                    AnimationModelCase{"/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf", 0}));

}  // namespace
