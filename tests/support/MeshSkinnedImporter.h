/* MeshSkinnedImporter: reads a skinned model through assimp and builds a MeshSkinned through the
 * engine's own interface (addBone, addFrame, indexed addSurface), for tests and tools.
 *
 * Rules of use:
 * - The skeleton is every node that some mesh's bone names, in depth-first node order; a bone's
 *   parent is its nearest ancestor node in that set, -1 for none.
 * - The bind frame comes from the bones' offset matrices (mesh space to bone space): a bone's
 *   bind pose is the inverse of its offset, relative to its parent's. A bone named by several
 *   meshes takes the offset of the first.
 * - One surface per triangle mesh, vertices in assimp's order, in the mesh's own space. Each
 *   vertex keeps its four strongest weights, scaled to sum to 1.
 * - Post-processing is MeshImporter's default; link the program with assimp.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Transform.h"
#include "render/resources/MeshSkinned.h"
#include "tests/support/MeshImporter.h"

#include <algorithm>
#include <map>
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

private:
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
