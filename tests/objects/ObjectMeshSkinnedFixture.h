/* What the skinned object tests share: ".smesh" files written with the engine's own writer in a
 * temporary folder, and the null back end's cache as the engine's render manager.
 *
 * A chain mesh has bones "b0" .. "bN-1" (each the child of the one before, one unit along x),
 * the surfaces "tip" (weighted to the last bone) and "root" (weighted to b0), and its own
 * animation of the bind frame followed by frames f = 1 .. F - 1 in which every bone moves by
 * (0, f, 0) from its bind place.
 */

#pragma once

#include "tests/objects/ObjectFixture.h"

#include "objects/ObjectMeshSkinned.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/MeshSkinned.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

inline MeshSkinnedVertex objectSkinnedVertex(const vec3 &position, int bone) {
    MeshSkinnedVertex v;
    v.position = position;
    v.normal = vec3(0.0f, 0.0f, 1.0f);
    v.tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
    v.num_weights = 1;
    v.weights[0] = {bone, 1.0f};
    return v;
}

inline void objectSkinnedChain(MeshSkinned &mesh, int num_bones, int num_frames,
                               const char *prefix = "b") {
    std::vector<MeshSkinnedTransform> frame(num_bones, MeshSkinnedTransform::identity());
    for (int i = 0; i < num_bones; i++) {
        mesh.addBone((prefix + std::to_string(i)).c_str(), i - 1);
        if (i > 0)
            frame[i].position.x = 1.0f;
    }
    mesh.addFrame(frame.data());
    for (int f = 1; f < num_frames; f++) {
        std::vector<MeshSkinnedTransform> moved = frame;
        moved[0].position.y = float(f);
        mesh.addFrame(moved.data());
    }
    int last = num_bones - 1;
    float x = float(last);
    MeshSkinnedVertex tip[3] = {objectSkinnedVertex(vec3(x, 0.0f, 0.0f), last),
                                objectSkinnedVertex(vec3(x + 1.0f, 0.0f, 0.0f), last),
                                objectSkinnedVertex(vec3(x, 1.0f, 0.0f), last)};
    int indices[3] = {0, 1, 2};
    mesh.addSurface("tip", tip, 3, indices, 3);
    MeshSkinnedVertex root[3] = {objectSkinnedVertex(vec3(0.0f, 0.0f, -1.0f), 0),
                                 objectSkinnedVertex(vec3(0.5f, 0.0f, -1.0f), 0),
                                 objectSkinnedVertex(vec3(0.0f, 0.5f, -1.0f), 0)};
    mesh.addSurface("root", root, 3, indices, 3);
}

class ObjectSkinnedTest : public ObjectTest {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.frame = 1;
        std::string pattern = testing::TempDir() + "velorin-object-skinned-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    // A chain mesh file (see above) under the name.
    std::string chain(const char *name, int num_bones = 3, int num_frames = 11,
                      const char *prefix = "b") {
        MeshSkinned mesh;
        objectSkinnedChain(mesh, num_bones, num_frames, prefix);
        std::string path = root + name;
        EXPECT_EQ(mesh.save(path.c_str()), 1) << path;
        return path;
    }
    // The next engine frame, in which every node updates once more.
    void nextFrame() { engine_globals.frame++; }

    EngineGlobals saved;
    NULLRenderManager manager;
    std::string root;
};

inline void expectNearMatrix(const mat4 &a, const mat4 &b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.mat[i], b.mat[i], tolerance) << "element " << i;
}
