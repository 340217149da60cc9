// Skinned mesh animation: 100 instances of a 60-bone skeleton playing one 30-frame animation
// at fractional times. Each stage is measured next to glm doing the same work on the same keys:
// sampling the frame (mix and slerp), the bone matrices (compose and parent products), and the
// per-surface bone data (skinning matrices as dual quaternions).
#include "render/resources/MeshSkinned.h"

#include "math/Transform.h"
#include "tests/render/resources/AnimatedMesh.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/dual_quaternion.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int INSTANCES = 100;
constexpr int BONES = 60;
constexpr int FRAMES = 30;

// Bone i's parent is (i - 1) / 2; frame f turns every bone a little further about a tilted
// axis and moves it along x.
MeshSkinnedTransform key(int bone, int frame) {
    MeshSkinnedTransform t;
    // The root drifts by 0.1 per frame in x while the other bones keep their offset of 1, and all
    // rise by 0.05 in y. At frame 20 the root is at (2, 1) and any other bone at (1, 1) from its
    // parent. GlmKeys::bones uses w as a uniform scale, so 1 leaves sizes alone.
    t.position = vec4(bone ? 1.0f : 0.1f * frame, 0.05f * frame, 0.0f, 1.0f);
    // Both the axis and the angle depend on the bone, so no two bones share a rotation track. Bone
    // 4 at frame 10 has the angle 34 and an axis with z = 0.8.
    t.rotation = quat(vec3(0.3f, 1.0f, 0.2f * bone), 3.0f * frame + bone);
    return t;
}

// Bone 0 needs its own case because (0 - 1) / 2 truncates to 0 and would make it its own parent.
// For all others the parent's index is lower than the bone's, as with 59 under 29, and
// GlmKeys::bones depends on that order.
int parentOf(int bone) {
    return bone ? (bone - 1) / 2 : -1;
}

// One mesh with its animation and instances, used by all the benchmarks here. The poses and the
// dual quaternion mode are state in that mesh, so a benchmark that changes the mode has to put it
// back.
struct Scene {
    AnimatedMesh mesh;
    std::vector<int> ids;

    Scene() {
        std::vector<MeshSkinnedTransform> bind;
        MeshSkinnedAnimation *animation = new MeshSkinnedAnimation();
        std::snprintf(animation->name, sizeof(animation->name), "dance");
        for (int i = 0; i < BONES; i++) {
            std::string name = "bone" + std::to_string(i);
            // The mesh and the animation get the same names, parents and order, so index i means
            // the same bone in both.
            mesh.addBone(name.c_str(), parentOf(i));
            bind.push_back(key(i, 0));
            MeshSkinnedBone bone;
            std::snprintf(bone.name, sizeof(bone.name), "%s", name.c_str());
            bone.parent = parentOf(i);
            animation->bones.append(bone);
        }
        // The bind pose equals frame 0 of the animation.
        mesh.addFrame(bind.data());
        for (int f = 0; f < FRAMES; f++) {
            // Each frame has an array of its own, handed over by pointer. It must stay allocated
            // after this loop, since the frames are sampled later.
            MeshSkinnedTransform *frame = new MeshSkinnedTransform[BONES];
            for (int i = 0; i < BONES; i++)
                frame[i] = key(i, f);
            animation->frames.append(frame);
        }
        mesh.attach(animation);
        // One vertex weighted to each bone, so the surface's bone list holds them all.
        std::vector<MeshSkinnedVertex> vertices(BONES);
        std::vector<int> indices;
        for (int i = 0; i < BONES; i++) {
            vertices[i].position = vec3(float(i), 0.0f, 0.0f);
            vertices[i].num_weights = 1;
            vertices[i].weights[0] = {i, 1.0f};
            indices.push_back(i);
        }
        // The index count is rounded down to whole triangles. 60 bones give 20 triangles with
        // nothing left over; another bone count could leave one or two vertices without a
        // triangle.
        mesh.addSurface("body", vertices.data(), BONES, indices.data(), (BONES / 3) * 3);
        for (int i = 0; i < INSTANCES; i++) {
            ids.push_back(mesh.addInstance());
            // The name must match the one written into the animation above.
            mesh.setAnimation("dance", ids.back());
        }
    }

    // Instances are staggered by 0.11 frames and each pass moves on by 0.37, so the samples mostly
    // fall between keys: iteration 10 and instance 5 give 4.25. Times run far beyond 30 frames and
    // have to be wrapped by the sampler. The modulo bounds them, so the fraction keeps its float
    // precision.
    float time(int iteration, int instance) const {
        return 0.37f * float(iteration % 1000) + 0.11f * float(instance);
    }
};

Scene &scene() {
    static Scene *s = new Scene();
    return *s;
}

// The same keys in glm's types.
struct GlmKeys {
    // Positions and rotations are flat arrays, one frame after another: bone 5 of frame 2 is at 2
    // * 60 + 5 = 125.
    std::vector<glm::vec4> position;
    std::vector<glm::quat> rotation;
    std::vector<glm::mat4> inverse_bind;

    GlmKeys() {
        for (int f = 0; f < FRAMES; f++) {
            for (int i = 0; i < BONES; i++) {
                MeshSkinnedTransform t = key(i, f);
                position.emplace_back(t.position.x, t.position.y, t.position.z, t.position.w);
                // The constructor of glm::quat takes w first.
                rotation.emplace_back(t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z);
            }
        }
        // This builds the scene if it does not exist yet, so the inverse bind matrices come from
        // the same mesh that is measured.
        const MeshSkinned &mesh = scene().mesh;
        for (int i = 0; i < BONES; i++) {
            glm::mat4 m;
            // The 16 floats are copied in storage order, which is right only because both matrix
            // types are stored by columns.
            for (int k = 0; k < 16; k++)
                glm::value_ptr(m)[k] = mesh.getBoneInverseBind(i).mat[k];
            inverse_bind.push_back(m);
        }
    }

    // Bone matrices at a time, blended between the two frames around it.
    void bones(float time, glm::mat4 *out) const {
        // The last frame blends back into the first: time 29.5 gives frames 29 and 0 with k = 0.5.
        // At a whole time both indices are the same and k is 0. The time must not be negative, or
        // the modulo would yield a negative index.
        int f0 = int(std::floor(time)) % FRAMES, f1 = int(std::ceil(time)) % FRAMES;
        float k = time - std::floor(time);
        for (int i = 0; i < BONES; i++) {
            glm::vec4 p = glm::mix(position[f0 * BONES + i], position[f1 * BONES + i], k);
            glm::quat q = glm::slerp(rotation[f0 * BONES + i], rotation[f1 * BONES + i], k);
            // The scale multiplies the whole matrix, including its last column. The next line
            // replaces that column with the translation and restores its w to 1.
            glm::mat4 local = glm::mat4_cast(q) * p.w;
            local[3] = glm::vec4(glm::vec3(p), 1.0f);
            // The parent's matrix is already final here, because parents have lower indices.
            // Visiting bones in another order would read stale matrices.
            out[i] = i ? out[parentOf(i)] * local : local;
        }
    }
};

const GlmKeys &glmKeys() {
    static GlmKeys *keys = new GlmKeys();
    return *keys;
}

void BM_SetFrame_Velorin(benchmark::State &state) {
    Scene &s = scene();
    int iteration = 0;
    for (auto _ : state) {
        for (int id : s.ids)
            benchmark::DoNotOptimize(s.mesh.setFrame(s.time(iteration, id), -1, -1, id));
        // Advancing once per pass gives each instance a new time on its next call, so no pose is
        // asked for twice in a row.
        iteration++;
    }
    // Items are bones: 100 x 60 = 6000 per pass, in each benchmark of this file.
    state.SetItemsProcessed(state.iterations() * INSTANCES * BONES);
}
BENCHMARK(BM_SetFrame_Velorin)->Unit(benchmark::kMicrosecond);

void BM_SetFrame_Glm(benchmark::State &state) {
    const GlmKeys &keys = glmKeys();
    std::vector<glm::vec4> position(BONES);
    std::vector<glm::quat> rotation(BONES);
    int iteration = 0;
    for (auto _ : state) {
        for (int id = 0; id < INSTANCES; id++) {
            // The same time function as for the mesh, so both sides blend the same keys by the
            // same fractions.
            float time = scene().time(iteration, id);
            int f0 = int(std::floor(time)) % FRAMES, f1 = int(std::ceil(time)) % FRAMES;
            float k = time - std::floor(time);
            for (int i = 0; i < BONES; i++) {
                position[i] = glm::mix(keys.position[f0 * BONES + i],
                                       keys.position[f1 * BONES + i], k);
                rotation[i] = glm::slerp(keys.rotation[f0 * BONES + i],
                                         keys.rotation[f1 * BONES + i], k);
            }
            benchmark::DoNotOptimize(rotation.data());
        }
        iteration++;
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES * BONES);
}
BENCHMARK(BM_SetFrame_Glm)->Unit(benchmark::kMicrosecond);

void BM_Bones_Velorin(benchmark::State &state) {
    Scene &s = scene();
    int iteration = 0;
    for (auto _ : state) {
        for (int id : s.ids) {
            // Sampling is part of this measurement, just as GlmKeys::bones samples before it
            // composes.
            s.mesh.setFrame(s.time(iteration, id), -1, -1, id);
            // The last bone sits at the end of a longest chain, 59, 29, 14, 6, 2, 0.
            benchmark::DoNotOptimize(&s.mesh.getBoneTransform(BONES - 1, id));
        }
        iteration++;
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES * BONES);
}
BENCHMARK(BM_Bones_Velorin)->Unit(benchmark::kMicrosecond);

void BM_Bones_Glm(benchmark::State &state) {
    const GlmKeys &keys = glmKeys();
    std::vector<glm::mat4> bones(BONES);
    int iteration = 0;
    for (auto _ : state) {
        for (int id = 0; id < INSTANCES; id++) {
            keys.bones(scene().time(iteration, id), bones.data());
            benchmark::DoNotOptimize(bones.data());
        }
        iteration++;
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES * BONES);
}
BENCHMARK(BM_Bones_Glm)->Unit(benchmark::kMicrosecond);

// Argument 0: position and rotation per bone; 1: dual quaternions.
void BM_SurfaceBones_Velorin(benchmark::State &state) {
    Scene &s = scene();
    // The mode is set on the shared mesh, outside the timed loop.
    s.mesh.setDualQuaternions(int(state.range(0)));
    int iteration = 0;
    for (auto _ : state) {
        for (int id : s.ids) {
            s.mesh.setFrame(s.time(iteration, id), -1, -1, id);
            benchmark::DoNotOptimize(s.mesh.getSurfaceBones(0, id));
        }
        iteration++;
    }
    // Back to mode 0, or benchmarks that run later on this scene would inherit the dual
    // quaternions.
    s.mesh.setDualQuaternions(0);
    state.SetItemsProcessed(state.iterations() * INSTANCES * BONES);
}
BENCHMARK(BM_SurfaceBones_Velorin)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SurfaceBones_Glm(benchmark::State &state) {
    const GlmKeys &keys = glmKeys();
    std::vector<glm::mat4> bones(BONES);
    std::vector<glm::dualquat> data(BONES);
    int iteration = 0;
    for (auto _ : state) {
        for (int id = 0; id < INSTANCES; id++) {
            keys.bones(scene().time(iteration, id), bones.data());
            for (int i = 0; i < BONES; i++) {
                // The inverse bind matrix takes a vertex from the bind pose into the bone's space,
                // and the bone matrix takes it from there to the pose.
                glm::mat4 skin = bones[i] * keys.inverse_bind[i];
                // glm expects the rows of the transform as the three columns of a mat3x4, with the
                // translation in each fourth element. Transposing arranges that, and the
                // conversion drops the constant last row. A dual quaternion holds no scale, which
                // fits keys whose w is 1.
                data[i] = glm::dualquat_cast(glm::mat3x4(glm::transpose(skin)));
            }
            benchmark::DoNotOptimize(data.data());
        }
        iteration++;
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES * BONES);
}
BENCHMARK(BM_SurfaceBones_Glm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
