/* What the decal tests share: the engine around the nodes (the object tests' world with its
 * materials, the null back end's cache, a game clock), meshes made of quads and triangles,
 * and sums over the pieces a decal made.
 *
 * Decals sit at the origin looking down -z unless a test moves them, so a quad at z = -0.5
 * facing +z lies in every default volume.
 */

#pragma once

#include "tests/objects/ObjectFixture.h"

#include "math/MathConstants.h"
#include "objects/Decal.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMesh.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline MeshVertex decalVertex(const vec3 &position, const vec3 &normal) {
    MeshVertex v{};
    v.position = position;
    v.normal = normal;
    return v;
}

class DecalTest : public ObjectTest {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.frame = 1;
    }
    void TearDown() override {
        // Pieces go before their objects, objects before the cache that holds their meshes.
        decals.clear();
        objects.clear();
        engine_globals = saved;
    }

    // An object over a mesh of one surface "decal" made of the triangles, kept by the fixture.
    ObjectMesh *addMesh(const std::vector<MeshVertex> &vertices, const std::vector<int> &indices,
                        const mat4 &transform = mat4_identity) {
        Mesh *mesh = new Mesh();
        mesh->addSurface("decal", vertices.data(), int(vertices.size()), indices.data(),
                         int(indices.size()));
        std::string name = "decal_mesh_" + std::to_string(objects.size());
        auto *object = new ObjectMesh(name.c_str(), mesh);
        object->setWorldTransform(transform);
        objects.emplace_back(object);
        return object;
    }
    // The square [-half, half]^2 at height z, all four normals n.
    ObjectMesh *addQuad(float z, const vec3 &n = vec3(0.0f, 0.0f, 1.0f), float half = 0.25f) {
        return addMesh({decalVertex(vec3(-half, -half, z), n), decalVertex(vec3(half, -half, z), n),
                        decalVertex(vec3(half, half, z), n), decalVertex(vec3(-half, half, z), n)},
                       {0, 1, 2, 2, 3, 0});
    }
    template <class Type>
    Type *addDecal(Type *decal) {
        decals.emplace_back(decal);
        return decal;
    }

    static double area(const ObjectDecalPiece &piece) {
        double sum = 0.0;
        const Vector<ObjectDecalVertex> &v = piece.getVertex();
        for (const ObjectDecalTriangle &t : piece.getTriangles()) {
            vec3 a(v[t.indices[0]].position), b(v[t.indices[1]].position);
            vec3 c(v[t.indices[2]].position);
            sum += 0.5 * length(cross(b - a, c - a));
        }
        return sum;
    }
    static double area(const Decal &decal) {
        double sum = 0.0;
        for (int i = 0; i < decal.getNumObjectDecals(); i++)
            sum += area(*decal.getObjectDecal(i));
        return sum;
    }

    EngineGlobals saved;
    NULLRenderManager manager;
    GameClock clock;
    std::vector<std::unique_ptr<Decal>> decals;
    std::vector<std::unique_ptr<Object>> objects;
};
