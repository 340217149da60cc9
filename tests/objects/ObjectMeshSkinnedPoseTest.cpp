// ObjectMeshSkinned on assimp's glTF2 sample "simple_skin": the model read through assimp is
// written as a ".smesh" with its animation as the mesh's own frames, and the object's posed
// vertices and bounds at each key are checked against a linear-blend skinning computed with
// Eigen straight from assimp's scene (node hierarchy, animation keys, offset matrices, weights).

#include "tests/objects/ObjectMeshSkinnedFixture.h"

#include "tests/support/MeshSkinnedImporter.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const SIMPLE_SKIN = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";

// Both matrix types are indexed row first here, so the copy needs no transpose and the translation
// stays in the last column.
Eigen::Matrix4d eigenOf(const aiMatrix4x4 &m) {
    Eigen::Matrix4d ret;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            ret(r, c) = m[r][c];
    }
    return ret;
}

// A key track at a time: clamped at its ends, mixed linearly (slerp for rotations) between.
template <class Key, class Value, class Convert, class Mix>
Value eigenSample(const Key *keys, unsigned num, double time, Convert convert, Mix mix) {
    // Finds the first key at or after the time. With keys at 0, 1 and 2, time 1 gives next = 1 and
    // k = 1, which is exactly the value of key 1. The track must hold at least one key, as keys[0]
    // is read even when the loop never runs.
    unsigned next = 0;
    while (next < num && keys[next].mTime < time)
        next++;
    if (next == 0)
        return convert(keys[0].mValue);
    if (next == num)
        return convert(keys[num - 1].mValue);
    // Here keys[next - 1].mTime < time <= keys[next].mTime, so the divisor is above zero and k
    // lies in (0, 1].
    double k = (time - keys[next - 1].mTime) / (keys[next].mTime - keys[next - 1].mTime);
    return mix(convert(keys[next - 1].mValue), convert(keys[next].mValue), k);
}

Eigen::Matrix4d eigenChannel(const aiNodeAnim *channel, double time) {
    auto vector = [](const aiVector3D &v) { return Eigen::Vector3d(v.x, v.y, v.z); };
    auto lerp = [](const Eigen::Vector3d &a, const Eigen::Vector3d &b, double k) {
        return Eigen::Vector3d(a + (b - a) * k);
    };
    Eigen::Vector3d position = eigenSample<aiVectorKey, Eigen::Vector3d>(
        channel->mPositionKeys, channel->mNumPositionKeys, time, vector, lerp);
    Eigen::Vector3d scale = eigenSample<aiVectorKey, Eigen::Vector3d>(
        channel->mScalingKeys, channel->mNumScalingKeys, time, vector, lerp);
    // Eigen's quaternion constructor takes w first, and slerp is called on the start value with
    // the factor before the end value.
    Eigen::Quaterniond rotation = eigenSample<aiQuatKey, Eigen::Quaterniond>(
        channel->mRotationKeys, channel->mNumRotationKeys, time,
        [](const aiQuaternion &q) { return Eigen::Quaterniond(q.w, q.x, q.y, q.z); },
        [](const Eigen::Quaterniond &a, const Eigen::Quaterniond &b, double k) {
            return a.slerp(k, b);
        });
    // Applied to a column vector this scales first, then rotates, then translates. The rotation is
    // normalized because a quaternion that is not of unit length would not convert to a pure
    // rotation.
    Eigen::Affine3d t = Eigen::Translation3d(position) * rotation.normalized() *
                        Eigen::Scaling(scale);
    return t.matrix();
}

// Every node's scene-space matrix at the animation time, by name.
void eigenWorld(const aiNode *node, const aiAnimation *animation, double time,
                const Eigen::Matrix4d &parent, std::map<std::string, Eigen::Matrix4d> &world) {
    // The node's own matrix is only the fallback: a channel with the node's name replaces it
    // entirely and is not multiplied onto it.
    Eigen::Matrix4d local = eigenOf(node->mTransformation);
    for (unsigned c = 0; c < animation->mNumChannels; c++) {
        if (animation->mChannels[c]->mNodeName == node->mName)
            local = eigenChannel(animation->mChannels[c], time);
    }
    // The parent's matrix must be complete before the children are visited, so the recursion
    // passes m down.
    Eigen::Matrix4d m = parent * local;
    world[node->mName.C_Str()] = m;
    for (unsigned i = 0; i < node->mNumChildren; i++)
        eigenWorld(node->mChildren[i], animation, time, m, world);
}

// The posed vertices of a mesh: each vertex by its four strongest weights, scaled to sum 1.
std::vector<Eigen::Vector3d> eigenSkin(const aiMesh *mesh,
                                       const std::map<std::string, Eigen::Matrix4d> &world) {
    // Assimp lists weights per bone, while skinning needs them per vertex, so they are regrouped
    // by vertex index first.
    std::vector<std::vector<std::pair<double, Eigen::Matrix4d>>> weights(mesh->mNumVertices);
    for (unsigned b = 0; b < mesh->mNumBones; b++) {
        const aiBone *bone = mesh->mBones[b];
        // The offset matrix takes a mesh-space vertex into the bone's bind space, and the bone's
        // animated matrix takes it on into the scene. at() throws if no node bears the bone's
        // name.
        Eigen::Matrix4d skin = world.at(bone->mName.C_Str()) * eigenOf(bone->mOffsetMatrix);
        for (unsigned w = 0; w < bone->mNumWeights; w++)
            weights[bone->mWeights[w].mVertexId].push_back({bone->mWeights[w].mWeight, skin});
    }
    std::vector<Eigen::Vector3d> ret;
    for (unsigned i = 0; i < mesh->mNumVertices; i++) {
        auto &w = weights[i];
        // Strongest first, so that the cut to four drops the weakest. The stable sort keeps equal
        // weights in bone order, which makes the choice repeatable.
        std::stable_sort(w.begin(), w.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        w.resize(std::min<size_t>(w.size(), 4));
        // The sum is taken after the cut: weights 0.4, 0.3, 0.15, 0.1 and 0.05 lose the last, sum
        // to 0.95, and the first then counts as 0.4 / 0.95, about 0.42.
        double sum = 0.0;
        for (const auto &pair : w)
            sum += pair.first;
        const aiVector3D &v = mesh->mVertices[i];
        Eigen::Vector4d p(v.x, v.y, v.z, 1.0), posed = Eigen::Vector4d::Zero();
        // A vertex without weights skips this loop, so nothing is divided by its zero sum and it
        // stays at the origin.
        for (const auto &[weight, skin] : w)
            posed += weight / sum * (skin * p);
        ret.push_back(posed.head<3>());
    }
    return ret;
}

class ObjectSkinnedPoseTest : public ObjectSkinnedTest {
protected:
    // The model as a ".smesh": the bind frame, then one frame per key of its first animation.
    std::string writeModel() {
        MeshSkinned mesh;
        EXPECT_GT(importer.load(mesh), 0);
        MeshSkinnedAnimation *animation = importer.animation(mesh, 0, "take");
        for (MeshSkinnedTransform *frame : animation->frames) {
            // The frame array is freed before the mesh is saved, so this relies on addFrame()
            // keeping no pointer to it.
            mesh.addFrame(frame);
            delete[] frame;
        }
        delete animation;
        std::string path = root + "simple_skin.smesh";
        EXPECT_EQ(mesh.save(path.c_str()), 1);
        return path;
    }

    MeshSkinnedImporter importer{SIMPLE_SKIN};
};

} // namespace

TEST_F(ObjectSkinnedPoseTest, PosedVerticesAndBoundsMatchEigen) {
    const aiScene *scene = importer.getScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_GT(scene->mNumAnimations, 0u);
    std::string path = writeModel();
    ObjectMeshSkinned object(path.c_str());
    std::vector<double> times = MeshSkinnedImporter::keyTimes(scene->mAnimations[0]);
    // The one extra frame is the bind frame, which comes before the key frames.
    ASSERT_EQ(object.getNumFrames(), int(times.size()) + 1);
    ASSERT_EQ(object.getNumSurfaces(), int(scene->mNumMeshes));
    MeshSkinned *mesh = object.getMeshSkinned();

    int compared = 0;
    for (size_t key = 0; key < times.size(); key++) {
        // Frame 0 is the bind frame, so key 0 is frame 1. The pose has to be set before the bounds
        // and vertices are read below.
        object.setFrame(float(key + 1));
        std::map<std::string, Eigen::Matrix4d> world;
        eigenWorld(scene->mRootNode, scene->mAnimations[0], times[key],
                   Eigen::Matrix4d::Identity(), world);
        const BoundBox &all = object.getBoundBox();
        for (int s = 0; s < object.getNumSurfaces(); s++) {
            // Surface s is compared with assimp's mesh s, vertex by vertex, so the import must
            // keep both the mesh order and the vertex order.
            std::vector<Eigen::Vector3d> expected = eigenSkin(scene->mMeshes[s], world);
            ASSERT_EQ(int(expected.size()), object.getNumVertex(s));
            const BoundBox &box = object.getBoundBox(s);
            for (size_t i = 0; i < expected.size(); i++) {
                MeshVertex v;
                mesh->getSkinnedVertex(v, int(i), s, object.get_instance());
                for (int k = 0; k < 3; k++)
                    ASSERT_NEAR(v.position[k], expected[i][k], 1e-4)
                        << "key " << key << ", vertex " << i << ", axis " << k;
                vec3 p(float(expected[i].x()), float(expected[i].y()), float(expected[i].z()));
                // A vertex that defines a face of the box may land just outside it through
                // rounding. The check shows that the boxes contain the vertices, not that they are
                // tight.
                vec3 margin(1e-4f);
                EXPECT_TRUE(BoundBox(box.getMin() - margin, box.getMax() + margin).inside(p));
                EXPECT_TRUE(BoundBox(all.getMin() - margin, all.getMax() + margin).inside(p));
                compared++;
            }
        }
    }
    // Without this the test would pass on a model with no keys or no vertices, as the loops would
    // compare nothing.
    EXPECT_GT(compared, 0);

    // Playing the object through the keys poses it the same way as setting them.
    object.setTime(0.0f);
    object.setSpeed(1.0f);
    object.play();
    // A node updates once per engine frame, so the counter moves on before update().
    nextFrame();
    object.update(1.0f);
    // Kept by value, since setFrame() below poses the object anew. From time 0 at speed 1, an
    // update of 1 should reach frame 1.
    mat4 played = object.getBoneTransform(object.getNumBones() - 1);
    object.setFrame(1.0f);
    expectNearMatrix(played, object.getBoneTransform(object.getNumBones() - 1));
}
