// The OpenGL fixed-function layer streaming batches on llvmpipe: a frame of 10^4 batches of 100
// textured quads through Ffp (mapped ring ranges, 16-bit indices offset per batch) against a
// hand-written loop that uploads the same vertices and indices with glBufferSubData and draws
// them with glDrawElements, with the same program and texture, in the same run on the same
// surfaceless context. The quads are a pixel each, so the cost is the streaming, not the fill.

#include "bench/BenchGL.h"
#include "platform/Ffp.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFfp.h"
#include "render/gl/GLFunctions.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int BATCHES = 10000;
constexpr int QUADS = 100;

struct Scene : BenchGLWindow {
    GLFfp *ffp = nullptr;
    GLuint texture = 0;
    std::vector<Ffp::Vertex> vertices;
    std::vector<unsigned short> indices;

    Scene() : BenchGLWindow(64, 64) {
        ffp = dynamic_cast<GLFfp *>(Ffp::get());
        if (ffp == nullptr)
            abort();
        const unsigned char white[4 * 4 * 4] = {255};
        gl.glGenTextures(1, &texture);
        GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        for (int q = 0; q < QUADS; q++) {
            float x = float(q % 64), y = float(q / 64);
            const float corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto &c : corners)
                vertices.push_back({{c[0], c[1], 0.0f}, {c[0] / 64, c[1] / 64, 0, 0}, {255, 255,
                                                                                        255, 255}});
            for (int corner : {0, 1, 2, 2, 3, 0})
                indices.push_back((unsigned short)(q * 4 + corner));
        }
        warmUp();
    }

    // The programs, the rings and the driver's own shader variants are made on first use:
    // one frame before any timing keeps them out of both sides' figures.
    void warmUp() {
        ffp->enable(0);
        ffp->setOrtho(64, 64);
        for (int b = 0; b < 8; b++)
            ffp->renderTriangles(vertices.data(), int(vertices.size()), indices.data(),
                                 int(indices.size()));
        ffp->disable();
        gl.glFinish();
    }
};

void BM_FfpBatches(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        s.ffp->enable(0);
        s.ffp->setOrtho(64, 64);
        for (int b = 0; b < BATCHES; b++)
            s.ffp->renderTriangles(s.vertices.data(), int(s.vertices.size()), s.indices.data(),
                                   int(s.indices.size()));
        s.ffp->disable();
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * BATCHES);
}
BENCHMARK(BM_FfpBatches)->Unit(benchmark::kMillisecond);

// Peer: one vertex and one index buffer of a batch's size, rewritten before every draw.
void drawPeerFrames(benchmark::State &state, const Scene &s) {
    GLsizeiptr vertex_bytes = GLsizeiptr(s.vertices.size() * sizeof(Ffp::Vertex));
    GLsizeiptr index_bytes = GLsizeiptr(s.indices.size() * sizeof(unsigned short));
    BenchGLStreamBuffers peer(vertex_bytes, index_bytes);
    const GLsizei stride = sizeof(Ffp::Vertex);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void *>(offsetof(Ffp::Vertex, texcoord)));
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void *>(offsetof(Ffp::Vertex, color)));
    for (GLuint attribute = 0; attribute < 3; attribute++)
        gl.glEnableVertexAttribArray(attribute);
    for (auto _ : state) {
        for (int b = 0; b < BATCHES; b++) {
            gl.glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, s.vertices.data());
            gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, s.indices.data());
            gl.glDrawElements(GL_TRIANGLES, GLsizei(s.indices.size()), GL_UNSIGNED_SHORT,
                              nullptr);
        }
        gl.glFinish();
    }
}

// The layer is disabled after the peer's vertex array is unbound, so its own state is the last.
void BM_BufferSubData(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    s.ffp->enable(0);
    s.ffp->setOrtho(64, 64);
    drawPeerFrames(state, s);
    s.ffp->disable();
    state.SetItemsProcessed(state.iterations() * BATCHES);
}
BENCHMARK(BM_BufferSubData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
