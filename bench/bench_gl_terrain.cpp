// OpenGL terrain on llvmpipe: the patches of 100 camera views over a 513 x 513 terrain drawn
// as GLTerrain's batches (each patch an index copy, each batch one upload and one
// glDrawElementsBaseVertex), against drawing every patch with its own glDrawElementsBaseVertex
// from a static buffer of the same stitched lists. Both sides draw into a 64 x 64 pixel buffer
// and finish the 100 views with glFinish.

#include "bench/BenchGL.h"
#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTerrain.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"
#include "tests/render/gl/GLTestProgram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int VIEWS = 100;
constexpr int TERRAIN_SIZE = 513;

struct Scene : BenchGLShaded {
    GLTerrain terrain;
    std::vector<TerrainRenderList> views;
    int num_patches = 0;

    Scene() : BenchGLShaded(64, 64, whiteShaderText("s_attribute_0.xy / 128.0 - 1.0")), views(VIEWS) {
        terrain.create(TERRAIN_SIZE, TERRAIN_SIZE, 1.0f, 50.0f);
        // Gentle waves: most patches coarse, so the measure is the cost per patch rather than
        // llvmpipe's vertex work.
        for (int y = 0; y < TERRAIN_SIZE; y++) {
            for (int x = 0; x < TERRAIN_SIZE; x++)
                terrain.setHeight(x, y, 20.0f + 0.05f * std::sin(float(x) * 0.05f) *
                                                    std::cos(float(y) * 0.07f));
        }
        terrain.setLodDistance(40.0f);
        terrain.update();
        // Cameras on a circle over the terrain, looking at its middle from above at a slant.
        mat4 projection = perspective(70.0f, 1.0f, 1.0f, 2000.0f);
        for (int v = 0; v < VIEWS; v++) {
            float angle = 6.2831853f * float(v) / float(VIEWS);
            vec3 eye(256.0f + 200.0f * std::cos(angle), 256.0f + 200.0f * std::sin(angle), 150.0f);
            BoundFrustum frustum(projection, lookAt(eye, vec3(256.0f, 256.0f, 0.0f),
                                                    vec3(0.0f, 0.0f, 1.0f)));
            terrain.findVisible(views[size_t(v)], eye, 1e9f, frustum);
            num_patches += int(views[size_t(v)].patches.size());
        }
        if (num_patches == 0)
            abort();
        // The stitched lists and the batch stream are made once, outside the measure.
        terrain.renderPatches(views[0]);
        gl.glFinish();
    }
};

void BM_GLTerrainBatches(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        for (const TerrainRenderList &view : s.views)
            s.terrain.renderPatches(view);
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * s.num_patches);
}
BENCHMARK(BM_GLTerrainBatches)->Unit(benchmark::kMillisecond);

// Peer: each patch drawn on its own from a static buffer of the same lists, with its first
// vertex as the base vertex.
void BM_GLTerrainPatchDraws(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    int total = 0;
    int *offsets = nullptr;
    int *counts = nullptr;
    std::unique_ptr<unsigned short[]> lists(Terrain::create_patch_indices(total, offsets, counts));
    std::unique_ptr<int[]> own_offsets(offsets), own_counts(counts);
    GLuint indices;
    gl.glGenBuffers(1, &indices);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(total) * 2, lists.get(), GL_STATIC_DRAW);
    for (auto _ : state) {
        for (const TerrainRenderList &view : s.views) {
            const TerrainSurface *current = nullptr;
            for (const TerrainPatchItem &item : view.patches) {
                if (item.surface != current) {
                    s.terrain.bind_vertex_buffer(item.surface->patch_buffer);
                    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
                    current = item.surface;
                }
                int code = Terrain::get_patch_code(item.code);
                const void *first = reinterpret_cast<const void *>(
                    static_cast<uintptr_t>(2 * own_offsets[code]));
                gl.glDrawElementsBaseVertex(GL_TRIANGLES, own_counts[code], GL_UNSIGNED_SHORT,
                                            first, item.offset);
            }
        }
        gl.glFinish();
    }
    gl.glBindVertexArray(0);
    gl.glDeleteBuffers(1, &indices);
    state.SetItemsProcessed(state.iterations() * s.num_patches);
}
BENCHMARK(BM_GLTerrainPatchDraws)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
