// OpenGL particles on llvmpipe: 10^5 particles written and drawn every frame through the
// shared vertex ring of GLParticles (unsynchronised mapping, orphaning, chunks of 65536 vertices
// with base vertices), against a hand-written loop that writes the same vertices into a CPU
// array, uploads them with glBufferSubData and draws the same chunks with
// glDrawElementsBaseVertex from a quad index buffer of its own. Both sides draw into a 64 x 64
// pixel buffer and finish the frame with glFinish.

#include "bench/BenchGL.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLParticles.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLTestProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int PARTICLES = 100000;
constexpr int CHUNK = GLParticles::MAX_CHUNK_VERTICES;

// A system of small particles scattered over the view, moved a little each frame.
class BenchParticles : public GLParticles {
public:
    BenchParticles() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xy(-0.9f, 0.9f);
        for (int i = 0; i < PARTICLES; i++) {
            Particle p = {};
            p.position = vec3(xy(random), xy(random), 0.0f);
            p.old_position = p.position;
            p.radius = 0.002f;
            p.life = 0.5f;
            p.life_scale = 65535.0f;
            particles.append(p);
        }
    }
    void move(int frame) {
        for (int i = 0; i < particles.size(); i++)
            particles[i].position.z = float(frame % 7) * 0.01f;
    }
};

struct Scene : BenchGLShaded {
    mat4 modelview;

    Scene() : BenchGLShaded(64, 64, whiteShaderText("s_attribute_0.xy")) { modelview.setIdentity(); }
};

void BM_GLParticlesRing(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    BenchParticles system;
    int frame = 0;
    for (auto _ : state) {
        system.move(frame++);
        system.render(s.modelview, vec3(0.0f, 0.0f, 5.0f));
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}
BENCHMARK(BM_GLParticlesRing)->Unit(benchmark::kMillisecond);

// Peer: the same vertices through glBufferSubData into a buffer of their own, drawn in the
// same chunks with glDrawElementsBaseVertex.
void BM_GLParticlesBufferSubData(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    BenchParticles system;
    std::vector<Particles::Vertex> vertices(4 * size_t(PARTICLES));
    std::vector<unsigned short> indices;
    for (int q = 0; q < CHUNK / 4; q++) {
        for (int offset : {0, 1, 2, 2, 3, 0})
            indices.push_back((unsigned short)(4 * q + offset));
    }
    BenchGLStreamBuffers peer(GLsizeiptr(vertices.size() * 16), GLsizeiptr(indices.size() * 2),
                              indices.data());
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
    gl.glEnableVertexAttribArray(0);
    int frame = 0;
    for (auto _ : state) {
        system.move(frame++);
        system.createGeometry(vertices.data(), s.modelview, vec3(0.0f, 0.0f, 5.0f));
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * 16), vertices.data());
        for (int first = 0; first < int(vertices.size()); first += CHUNK) {
            int chunk = std::min(CHUNK, int(vertices.size()) - first);
            gl.glDrawElementsBaseVertex(GL_TRIANGLES, chunk / 4 * 6, GL_UNSIGNED_SHORT, nullptr,
                                        first);
        }
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}
BENCHMARK(BM_GLParticlesBufferSubData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
