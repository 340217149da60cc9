// Skinning on llvmpipe: 100 animation instances of one 10^4-vertex surface skinned each frame
// by GLMeshSkinnedFeedback's transform feedback (a new frame stamp every iteration), against
// the same linear blend of four bone matrices per vertex done on the CPU with Eigen into the
// same 40-byte layout and uploaded with glBufferSubData. Both sides end with glFinish.

#include "bench/BenchGL.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLMeshSkinnedFeedback.h"
#include "tests/render/gl/GLSkinnedFixtures.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int INSTANCES = 100;
constexpr int BONES = 60;
// 100 x 100 vertices.
constexpr int CELLS = 99;

using Bone = Eigen::Matrix<float, 3, 4>;

struct Scene : BenchGLRender {
    GLMeshSkinnedFeedback mesh;
    std::vector<int> ids;
    // The skin matrices of every instance, one per mesh bone, for the CPU side.
    std::vector<std::vector<Bone>> skins;

    Scene() : BenchGLRender(64, 64) {
        addSkinnedBones(mesh, BONES);
        addSkinnedGrid(mesh, "grid", CELLS, -1.0f, -1.0f, 2.0f, BONES);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> angle(-60.0f, 60.0f), offset(-0.5f, 0.5f);
        for (int i = 0; i < INSTANCES; i++) {
            int id = mesh.addInstance();
            ids.push_back(id);
            for (int bone = 0; bone < BONES; bone++) {
                vec3 axis = normalize(vec3(offset(random), offset(random), 1.0f));
                vec3 move(offset(random), offset(random), offset(random));
                mesh.setBoneTransform(bone, mat4(quat(axis, angle(random)), move), id);
            }
            mesh.getSurfaceBones(0, id);
            skins.push_back(skinMatrices(id));
        }
        if (mesh.skinSurface(0, 0, ids[0]) == 0)
            abort();
    }

    std::vector<Bone> skinMatrices(int id) {
        std::vector<Bone> bones(BONES);
        for (int b = 0; b < BONES; b++) {
            const mat4 &m = mesh.getInstance(id).skin[b];
            for (int r = 0; r < 3; r++) {
                for (int c = 0; c < 4; c++)
                    bones[size_t(b)](r, c) = m.mat[4 * c + r];
            }
        }
        return bones;
    }
};

void BM_GLSkinnedFeedback(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    int frame = 1;
    for (auto _ : state) {
        std::vector<int> list = s.ids;
        s.mesh.skinSurface(frame++, 0, list.data(), INSTANCES);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES * s.mesh.getSurface(0).num_vertex);
}
BENCHMARK(BM_GLSkinnedFeedback)->Unit(benchmark::kMillisecond);

// Peer: the blend of every vertex on the CPU with Eigen, written as position x, y; normal with
// position z; tangent, and uploaded into one buffer of all the instances' copies.
void BM_EigenSkinBufferSubData(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    const MeshSkinnedSurface &surface = s.mesh.getSurface(0);
    int num_vertex = surface.num_vertex;
    std::vector<float> copy(size_t(num_vertex) * 10);
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLsizeiptr bytes = GLsizeiptr(copy.size() * sizeof(float));
    gl.glBufferData(GL_ARRAY_BUFFER, bytes * INSTANCES, nullptr, GL_STATIC_DRAW);
    for (auto _ : state) {
        for (int i = 0; i < INSTANCES; i++) {
            const std::vector<Bone> &bones = s.skins[size_t(i)];
            for (int v = 0; v < num_vertex; v++) {
                const MeshSkinnedVertex &vertex = surface.vertex[v];
                Bone m = Bone::Zero();
                for (int w = 0; w < vertex.num_weights; w++)
                    m += bones[size_t(vertex.weights[w].bone)] * vertex.weights[w].weight;
                Eigen::Vector3f p = m * Eigen::Vector4f(vertex.position.x, vertex.position.y,
                                                         vertex.position.z, 1.0f);
                Eigen::Vector3f n = m.leftCols<3>() *
                                    Eigen::Vector3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
                Eigen::Vector3f t = m.leftCols<3>() * Eigen::Vector3f(vertex.tangent.x,
                                                                      vertex.tangent.y,
                                                                      vertex.tangent.z);
                float *out = copy.data() + size_t(v) * 10;
                out[0] = p.x();
                out[1] = p.y();
                out[2] = n.x();
                out[3] = n.y();
                out[4] = n.z();
                out[5] = p.z();
                out[6] = t.x();
                out[7] = t.y();
                out[8] = t.z();
                out[9] = vertex.tangent.w;
            }
            gl.glBufferSubData(GL_ARRAY_BUFFER, bytes * i, bytes, copy.data());
        }
        gl.glFinish();
        benchmark::DoNotOptimize(copy.data());
    }
    gl.glDeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * INSTANCES * num_vertex);
}
BENCHMARK(BM_EigenSkinBufferSubData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
