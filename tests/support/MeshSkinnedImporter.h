/* MeshSkinnedImporter: reads a skinned model through assimp and builds a MeshSkinned through the
 * engine's own interface (addBone, addFrame, indexed addSurface), for tests and tools.
 *
 * Rules of use:
 * - The skeleton is every node that some mesh's bone names or some animation moves, in
 *   depth-first node order; a bone's parent is its nearest ancestor node in that set, -1 for
 *   none.
 * - The bind frame comes from the bones' offset matrices (mesh space to bone space): a bone's
 *   bind pose is the inverse of its offset, relative to its parent's. A bone named by several
 *   meshes takes the offset of the first.
 * - One surface per triangle mesh, vertices in assimp's order, in the mesh's own space. Each
 *   vertex keeps its four strongest weights, scaled to sum to 1.
 * - Post-processing is MeshImporter's default; link the program with assimp.
 * - animation() samples an assimp animation into a record over the mesh's own bones: one frame
 *   per distinct key time of any channel, each bone's transform relative to its parent bone
 *   (a root's relative to the scene), channels evaluated by glm in double between their keys.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Transform.h"
#include "render/resources/MeshSkinned.h"
#include "tests/support/MeshImporter.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class MeshSkinnedImporter {
public:
    explicit MeshSkinnedImporter(const std::string &path,
                                 unsigned flags = MeshImporter::DEFAULT_FLAGS) {
        scene = importer.ReadFile(path, flags);
    }

    const aiScene *getScene() const { return scene; }

    static mat4 toMat4(const aiMatrix4x4 &m) {
        mat4 ret;
        const float *rows = &m.a1;
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++)
                ret.mat[4 * c + r] = rows[4 * r + c];
        }
        return ret;
    }

    // The offset matrix of every bone by name (the first mesh's that names it).
    std::map<std::string, mat4> offsets() const {
        std::map<std::string, mat4> ret;
        for (unsigned i = 0; scene && i < scene->mNumMeshes; i++) {
            const aiMesh *m = scene->mMeshes[i];
            for (unsigned b = 0; b < m->mNumBones; b++)
                ret.emplace(m->mBones[b]->mName.C_Str(), toMat4(m->mBones[b]->mOffsetMatrix));
        }
        return ret;
    }

    // Builds the skeleton, the bind frame and the surfaces; returns the number of surfaces.
    int load(MeshSkinned &mesh) const {
        if (!scene)
            return 0;
        std::map<std::string, mat4> offset = offsets();
        addAnimatedNodes(scene->mRootNode, glm::dmat4(1.0), offset);
        std::vector<MeshSkinnedTransform> frame;
        addBones(mesh, scene->mRootNode, -1, offset, frame);
        mesh.addFrame(frame.data());
        int added = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; i++) {
            const aiMesh *m = scene->mMeshes[i];
            if (!MeshImporter::isTriangleMesh(m))
                continue;
            std::vector<MeshSkinnedVertex> vertices = readVertices(mesh, m);
            std::vector<int> indices;
            for (unsigned f = 0; f < m->mNumFaces; f++) {
                for (unsigned k = 0; k < 3; k++)
                    indices.push_back(int(m->mFaces[f].mIndices[k]));
            }
            std::string name = "surface_" + std::to_string(i);
            mesh.addSurface(name.c_str(), vertices.data(), int(vertices.size()), indices.data(),
                            int(indices.size()));
            added++;
        }
        return added;
    }

    // A node's transform at a time: its channel's keys when the animation moves it.
    struct NodePose {
        glm::dvec3 position{0.0};
        glm::dquat rotation{1.0, 0.0, 0.0, 0.0};
        glm::dvec3 scale{1.0};

        glm::dmat4 matrix() const {
            glm::dmat4 m = glm::mat4_cast(rotation);
            for (int c = 0; c < 3; c++)
                m[c] *= scale[c];
            m[3] = glm::dvec4(position, 1.0);
            return m;
        }
    };

    // The distinct key times of every channel, in order.
    static std::vector<double> keyTimes(const aiAnimation *animation) {
        std::set<double> times;
        for (unsigned c = 0; c < animation->mNumChannels; c++) {
            const aiNodeAnim *channel = animation->mChannels[c];
            for (unsigned k = 0; k < channel->mNumPositionKeys; k++)
                times.insert(channel->mPositionKeys[k].mTime);
            for (unsigned k = 0; k < channel->mNumRotationKeys; k++)
                times.insert(channel->mRotationKeys[k].mTime);
            for (unsigned k = 0; k < channel->mNumScalingKeys; k++)
                times.insert(channel->mScalingKeys[k].mTime);
        }
        return {times.begin(), times.end()};
    }

    static NodePose channelPose(const aiNodeAnim *channel, double time) {
        NodePose pose;
        auto vector = [](const aiVector3D &v) { return glm::dvec3(v.x, v.y, v.z); };
        pose.position = sample<glm::dvec3>(channel->mPositionKeys, channel->mNumPositionKeys, time, vector,
                               [](auto a, auto b, double k) { return glm::mix(a, b, k); });
        pose.scale = sample<glm::dvec3>(channel->mScalingKeys, channel->mNumScalingKeys, time, vector,
                            [](auto a, auto b, double k) { return glm::mix(a, b, k); });
        // Files store rotations to a few digits: a key a little off unit length would scale
        // and shear the bone.
        pose.rotation = glm::normalize(sample<glm::dquat>(
            channel->mRotationKeys, channel->mNumRotationKeys, time,
            [](const aiQuaternion &q) { return glm::dquat(q.w, q.x, q.y, q.z); },
            [](auto a, auto b, double k) { return glm::slerp(a, b, k); }));
        return pose;
    }

    static const aiNodeAnim *findChannel(const aiAnimation *animation, const aiNode *node) {
        for (unsigned c = 0; animation && c < animation->mNumChannels; c++) {
            if (animation->mChannels[c]->mNodeName == node->mName)
                return animation->mChannels[c];
        }
        return nullptr;
    }

    static glm::dmat4 toDmat4(const aiMatrix4x4 &m) {
        return glm::transpose(glm::dmat4(glm::make_mat4(&m.a1)));
    }

    // Every node's scene-space matrix at a time, by name; pose gives the animated nodes' local
    // transforms.
    template <class Pose>
    void worldMatrices(const aiNode *node, const glm::dmat4 &parent, Pose pose,
                       std::map<std::string, glm::dmat4> &world) const {
        glm::dmat4 local = toDmat4(node->mTransformation);
        pose(node, local);
        glm::dmat4 m = parent * local;
        world[node->mName.C_Str()] = m;
        for (unsigned i = 0; i < node->mNumChildren; i++)
            worldMatrices(node->mChildren[i], m, pose, world);
    }

    // The record of animation index over the mesh's bones (bone_map left to the mesh).
    MeshSkinnedAnimation *animation(const MeshSkinned &mesh, unsigned index,
                                    const char *name) const {
        const aiAnimation *a = scene->mAnimations[index];
        MeshSkinnedAnimation *ret = new MeshSkinnedAnimation();
        std::snprintf(ret->name, sizeof(ret->name), "%s", name);
        for (int i = 0; i < mesh.getNumBones(); i++) {
            MeshSkinnedBone bone;
            std::snprintf(bone.name, sizeof(bone.name), "%s", mesh.getBoneName(i));
            bone.parent = mesh.getBoneParent(i);
            ret->bones.append(bone);
        }
        for (double time : keyTimes(a)) {
            std::map<std::string, glm::dmat4> world;
            worldMatrices(scene->mRootNode, glm::dmat4(1.0),
                          [&](const aiNode *node, glm::dmat4 &local) {
                              if (const aiNodeAnim *channel = findChannel(a, node))
                                  local = channelPose(channel, time).matrix();
                          },
                          world);
            MeshSkinnedTransform *frame = new MeshSkinnedTransform[mesh.getNumBones()];
            for (int i = 0; i < mesh.getNumBones(); i++) {
                glm::dmat4 local = world[mesh.getBoneName(i)];
                if (mesh.getBoneParent(i) != -1)
                    local = glm::inverse(world[mesh.getBoneName(mesh.getBoneParent(i))]) * local;
                mat4 m;
                for (int k = 0; k < 16; k++)
                    m.mat[k] = float(glm::value_ptr(local)[k]);
                decomposeTransform(m, frame[i].position, frame[i].rotation);
            }
            ret->frames.append(frame);
        }
        return ret;
    }

private:
    // A key track (at least one key) at a time: the keys around it mixed, clamped at both ends.
    template <class Value, class Key, class Convert, class Mix>
    static Value sample(const Key *keys, unsigned num, double time, Convert convert, Mix mix) {
        unsigned next = 0;
        while (next < num && keys[next].mTime < time)
            next++;
        if (next == 0)
            return convert(keys[0].mValue);
        if (next == num)
            return convert(keys[num - 1].mValue);
        const Key &a = keys[next - 1], &b = keys[next];
        double k = (time - a.mTime) / (b.mTime - a.mTime);
        return mix(convert(a.mValue), convert(b.mValue), k);
    }

    // Nodes that an animation moves but no mesh names are bones too, with the inverse of their
    // scene-space matrix as their offset.
    void addAnimatedNodes(const aiNode *node, const glm::dmat4 &parent,
                          std::map<std::string, mat4> &offset) const {
        glm::dmat4 world = parent * toDmat4(node->mTransformation);
        for (unsigned a = 0; a < scene->mNumAnimations; a++) {
            if (findChannel(scene->mAnimations[a], node) && !offset.count(node->mName.C_Str())) {
                glm::dmat4 inverse = glm::inverse(world);
                mat4 m;
                for (int k = 0; k < 16; k++)
                    m.mat[k] = float(glm::value_ptr(inverse)[k]);
                offset[node->mName.C_Str()] = m;
            }
        }
        for (unsigned i = 0; i < node->mNumChildren; i++)
            addAnimatedNodes(node->mChildren[i], world, offset);
    }

    static void addBones(MeshSkinned &mesh, const aiNode *node, int parent,
                         const std::map<std::string, mat4> &offset,
                         std::vector<MeshSkinnedTransform> &frame) {
        auto it = offset.find(node->mName.C_Str());
        if (it != offset.end()) {
            mat4 world = inverse4(it->second);
            mat4 local = world;
            if (parent != -1)
                mul4(local, offset.at(mesh.getBoneName(parent)), world);
            MeshSkinnedTransform t;
            decomposeTransform(local, t.position, t.rotation);
            frame.push_back(t);
            mesh.addBone(node->mName.C_Str(), parent);
            parent = mesh.getNumBones() - 1;
        }
        for (unsigned i = 0; i < node->mNumChildren; i++)
            addBones(mesh, node->mChildren[i], parent, offset, frame);
    }

    static std::vector<MeshSkinnedVertex> readVertices(const MeshSkinned &mesh, const aiMesh *m) {
        std::vector<std::vector<MeshSkinnedWeight>> weights(m->mNumVertices);
        for (unsigned b = 0; b < m->mNumBones; b++) {
            const aiBone *bone = m->mBones[b];
            int index = mesh.findBone(bone->mName.C_Str());
            for (unsigned w = 0; w < bone->mNumWeights; w++)
                weights[bone->mWeights[w].mVertexId].push_back({index, bone->mWeights[w].mWeight});
        }
        std::vector<MeshSkinnedVertex> vertices(m->mNumVertices);
        for (unsigned i = 0; i < m->mNumVertices; i++) {
            static_cast<MeshVertex &>(vertices[i]) = MeshImporter::vertexOf(m, i);
            std::vector<MeshSkinnedWeight> &w = weights[i];
            std::stable_sort(w.begin(), w.end(), [](const auto &a, const auto &b) {
                return a.weight > b.weight;
            });
            w.resize(std::min<size_t>(w.size(), 4));
            float sum = 0.0f;
            for (const MeshSkinnedWeight &pair : w)
                sum += pair.weight;
            vertices[i].num_weights = int(w.size());
            for (size_t k = 0; k < w.size(); k++)
                vertices[i].weights[k] = {w[k].bone, w[k].weight / sum};
        }
        return vertices;
    }

    Assimp::Importer importer;
    const aiScene *scene = nullptr;
};
