// OpenGL meshes on llvmpipe. A frame of 10^4 static mesh surfaces (a quad each, all in one
// GLMesh) drawn through the mesh's bind, renderSurface and disable, against a hand-written loop
// of the same glDrawRangeElements over the same buffers; and a streaming dynamic mesh of 1000
// quads rewritten, flushed and drawn every frame, against glBufferSubData of the same bytes
// into a buffer of its own and the same draw. Both sides draw into a 64 x 64 pixel buffer and
// finish the frame with glFinish.

#include "bench/BenchGL.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLMesh.h"
#include "render/gl/GLMeshDynamic.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLMeshFixtures.h"
#include "tests/render/gl/GLTestProgram.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int SURFACES = 10000;
constexpr int QUADS = 1000;

const MeshDynamicAttribute FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 2}};

struct Scene : BenchGLShaded {
    GLMesh mesh;

    Scene() : BenchGLShaded(64, 64, whiteShaderText("s_attribute_0.xy * 0.01 - 1.0")) {
        for (int i = 0; i < SURFACES; i++)
            addGridSurface(mesh, "quad", 1, float(i % 200), float(i / 200), 0.5f);
        mesh.create();
    }
};

void BM_GLMeshSurfaces(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        s.mesh.bind();
        s.mesh.enable();
        for (int i = 0; i < SURFACES; i++)
            s.mesh.renderSurface(i);
        s.mesh.disable();
        s.mesh.unbind();
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * SURFACES);
}
BENCHMARK(BM_GLMeshSurfaces)->Unit(benchmark::kMillisecond);

// Peer: the draws the mesh makes, from the same buffers, with nothing around them.
void BM_GLDrawRangeElements(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        gl.glBindVertexArray(s.mesh.getVertexArrayID());
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.mesh.getIndexBufferID());
        for (GLuint i = 0; i < SURFACES; i++)
            gl.glDrawRangeElements(GL_TRIANGLES, i * 4, i * 4 + 4, 6, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void *>(uintptr_t(i) * 12));
        gl.glBindVertexArray(0);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * SURFACES);
}
BENCHMARK(BM_GLDrawRangeElements)->Unit(benchmark::kMillisecond);

const float CORNERS[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}};

// A frame's quads, each a little further along than in the last frame.
void fillQuads(MeshDynamic &mesh, int frame) {
    mesh.clearVertex();
    mesh.clearIndices();
    for (int q = 0; q < QUADS; q++) {
        mesh.addQuads(1);
        float x = float((q + frame) % 200), y = float(q / 200);
        for (const auto &corner : CORNERS)
            mesh.addVertexFloat(0, x + corner[0], y + corner[1]);
    }
}

void BM_GLMeshDynamicStream(benchmark::State &state) {
    benchGLScene<Scene>();
    GLMeshDynamic mesh(1);
    mesh.setVertexFormat(FORMAT, 1);
    int frame = 0;
    for (auto _ : state) {
        fillQuads(mesh, frame++);
        mesh.bind();
        mesh.flush();
        mesh.renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES);
        mesh.disable();
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(BM_GLMeshDynamicStream)->Unit(benchmark::kMillisecond);

// Peer: the same vertices and indices rewritten with glBufferSubData into buffers of their
// own, and drawn.
void BM_GLBufferSubData(benchmark::State &state) {
    benchGLScene<Scene>();
    auto source = std::make_unique<NULLMeshDynamic>(1);
    source->setVertexFormat(FORMAT, 1);
    fillQuads(*source, 0);
    BenchGLStreamBuffers peer(source->getNumVertex() * 8, source->getNumIndices() * 2);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl.glEnableVertexAttribArray(0);
    int frame = 0;
    for (auto _ : state) {
        fillQuads(*source, frame++);
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, source->getNumVertex() * 8, source->getVertex());
        gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, source->getNumIndices() * 2,
                           source->getIndices());
        gl.glDrawRangeElements(GL_TRIANGLES, 0, GLuint(source->getNumVertex()),
                               source->getNumIndices(), GL_UNSIGNED_SHORT, nullptr);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(BM_GLBufferSubData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
