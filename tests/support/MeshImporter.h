/* MeshImporter: reads a model file (OBJ, PLY, glTF, Collada and whatever else assimp reads)
 * and hands its triangle meshes to a Mesh through the engine's own interface (indexed
 * addSurface), for the tests and benchmarks. The engine itself ships no importer.
 *
 * Rules of use:
 * - The default post-processing is what `assimp info` applies (the realtime max-quality
 *   preset), plus per-mesh bounding boxes, so counts and boxes compare with that tool.
 * - One surface per assimp mesh made only of triangles, in scene order, in the mesh's local
 *   space (node transforms are not applied); meshes of points or lines are skipped.
 * - getScene() is null when assimp could not read the file; it lives as long as the importer.
 * - Link the program with assimp.
 */

#pragma once

#include "render/resources/Mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <string>
#include <vector>

class MeshImporter {
public:
    static constexpr unsigned DEFAULT_FLAGS =
        aiProcessPreset_TargetRealtime_MaxQuality | aiProcess_GenBoundingBoxes;

    explicit MeshImporter(const std::string &path, unsigned flags = DEFAULT_FLAGS) {
        scene = importer.ReadFile(path, flags);
    }

    const aiScene *getScene() const { return scene; }

    static bool isTriangleMesh(const aiMesh *m) {
        return m->mPrimitiveTypes == aiPrimitiveType_TRIANGLE;
    }

    // Appends the triangle meshes as surfaces; returns the number of surfaces appended.
    int addSurfaces(Mesh &mesh) const {
        if (!scene)
            return 0;
        int added = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; i++) {
            const aiMesh *m = scene->mMeshes[i];
            if (!isTriangleMesh(m))
                continue;
            std::vector<MeshVertex> vertices = readVertices(m);
            std::vector<int> indices;
            indices.reserve(size_t(m->mNumFaces) * 3);
            for (unsigned f = 0; f < m->mNumFaces; f++) {
                for (unsigned k = 0; k < 3; k++)
                    indices.push_back(int(m->mFaces[f].mIndices[k]));
            }
            std::string name = m->mName.length ? m->mName.C_Str() : "surface_" + std::to_string(i);
            mesh.addSurface(name.c_str(), vertices.data(), int(vertices.size()), indices.data(),
                            int(indices.size()));
            added++;
        }
        return added;
    }

    // The engine's vertex of assimp's vertex i: position, normal (zero when the mesh has
    // none) and the first two texture coordinate sets (xy of each).
    static MeshVertex vertexOf(const aiMesh *m, unsigned i) {
        MeshVertex v;
        const aiVector3D &p = m->mVertices[i];
        v.position = vec3(p.x, p.y, p.z);
        if (m->HasNormals())
            v.normal = vec3(m->mNormals[i].x, m->mNormals[i].y, m->mNormals[i].z);
        if (m->HasTextureCoords(0))
            v.texcoord.x = m->mTextureCoords[0][i].x, v.texcoord.y = m->mTextureCoords[0][i].y;
        if (m->HasTextureCoords(1))
            v.texcoord.z = m->mTextureCoords[1][i].x, v.texcoord.w = m->mTextureCoords[1][i].y;
        return v;
    }

private:
    static std::vector<MeshVertex> readVertices(const aiMesh *m) {
        std::vector<MeshVertex> vertices(m->mNumVertices);
        for (unsigned i = 0; i < m->mNumVertices; i++)
            vertices[i] = vertexOf(m, i);
        return vertices;
    }

    Assimp::Importer importer;
    const aiScene *scene = nullptr;
};
