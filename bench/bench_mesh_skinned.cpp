// Skinned mesh: welding a triangle list of about 10^5 weighted vertices next to meshoptimizer's
// vertex remap, and packing the welded surface into the 48-byte half layout next to F16C
// converting the same number of values in bulk.
#include "render/resources/MeshSkinned.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The list holds 128 x 128 x 6 = 98304 entries over 129 x 129 = 16641 grid corners, so a corner
// inside the grid is repeated by six of them.
constexpr int QUADS = 128;
constexpr int BONES = 8;

// A rolling height field of QUADS x QUADS quads as a plain triangle list; each column of quads
// is weighted between two neighbouring bones.
const std::vector<MeshSkinnedVertex> &skinnedList() {
    // Built once, on the first call, and then shared by reference. Every benchmark fetches it
    // before its timed loop, so generating the field is not part of a result.
    static std::vector<MeshSkinnedVertex> list = [] {
        std::vector<MeshSkinnedVertex> ret;
        // Each value set here depends on x and y alone, so neighbouring quads write equal values
        // for a shared corner. Welding relies on that to merge them.
        auto corner = [](int x, int y) {
            MeshSkinnedVertex v;
            float h = std::sin(x * 0.1f) * std::cos(y * 0.1f);
            v.position = vec3(float(x), float(y), h);
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            v.texcoord = vec4(x / float(QUADS), y / float(QUADS), 0.0f, 0.0f);
            // The clamp keeps bone + 1 within the eight bones. At x = 128 the division gives 7,
            // which becomes 6, and t below comes out as 1, so the last column hangs wholly on bone
            // 7. At x = 64 the bone is 3 and t is 0.5.
            int bone = std::min(x * (BONES - 1) / QUADS, BONES - 2);
            float t = float(x) / QUADS * (BONES - 1) - bone;
            v.num_weights = 2;
            v.weights[0] = {bone, 1.0f - t};
            v.weights[1] = {bone + 1, t};
            return v;
        };
        const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (int y = 0; y < QUADS; y++) {
            for (int x = 0; x < QUADS; x++) {
                for (const int *c : corners)
                    ret.push_back(corner(x + c[0], y + c[1]));
            }
        }
        return ret;
    }();
    return list;
}

void addBones(MeshSkinned &mesh) {
    std::vector<MeshSkinnedTransform> frame(BONES);
    for (int i = 0; i < BONES; i++) {
        // Each bone hangs from the one before it, and bone 0 gets -1, which makes it the root.
        mesh.addBone(("bone" + std::to_string(i)).c_str(), i - 1);
        frame[i].position = vec4(i ? float(QUADS) / BONES : 0.0f, 0.0f, 0.0f, 1.0f);
        frame[i].rotation.w = 1.0f;
    }
    // The frame is passed without a count, so it must hold one transform for each bone added
    // above.
    mesh.addFrame(frame.data());
}

const MeshSkinned &welded() {
    // Created on first use and never deleted, so references to its surface stay usable for the
    // whole run.
    static MeshSkinned *mesh = [] {
        MeshSkinned *ret = new MeshSkinned;
        addBones(*ret);
        const std::vector<MeshSkinnedVertex> &list = skinnedList();
        ret->addSurface("grid", list.data(), int(list.size()), 0);
        return ret;
    }();
    return *mesh;
}

void BM_Weld_Velorin(benchmark::State &state) {
    const std::vector<MeshSkinnedVertex> &list = skinnedList();
    for (auto _ : state) {
        // A new mesh for each pass keeps the surfaces from piling up and keeps index 0 valid
        // below. Adding the bones and destroying the mesh are therefore timed as well.
        MeshSkinned mesh;
        addBones(mesh);
        mesh.addSurface("welded", list.data(), int(list.size()), 0);
        state.counters["vertices"] = mesh.getSurface(0).num_vertex;
    }
    // Items are the input entries before welding, as in the meshoptimizer run, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(list.size()));
}
BENCHMARK(BM_Weld_Velorin)->Unit(benchmark::kMillisecond);

void BM_Weld_Meshoptimizer(benchmark::State &state) {
    const std::vector<MeshSkinnedVertex> &list = skinnedList();
    for (auto _ : state) {
        std::vector<unsigned> remap(list.size());
        // With a null index buffer the input counts as unindexed, so the index count must equal
        // the vertex count. Vertices match only when all bytes of the struct are equal.
        size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, list.size(),
                                                    list.data(), list.size(),
                                                    sizeof(MeshSkinnedVertex));
        // The remap values run from 0 to unique - 1, so this size is exactly enough for the copy
        // below.
        std::vector<MeshSkinnedVertex> vertices(unique);
        meshopt_remapVertexBuffer(vertices.data(), list.data(), list.size(),
                                  sizeof(MeshSkinnedVertex), remap.data());
        state.counters["vertices"] = double(unique);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(list.size()));
}
BENCHMARK(BM_Weld_Meshoptimizer)->Unit(benchmark::kMillisecond);

void BM_PackHalf_Velorin(benchmark::State &state) {
    const MeshSkinnedSurface &s = welded().getSurface(0);
    // Allocated before the loop, so only the packing is timed.
    std::vector<unsigned char> out(size_t(s.num_vertex) * MeshSkinned::HALF_VERTEX_SIZE);
    for (auto _ : state) {
        welded().pack_half_vertices(s, out.data(), nullptr, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * s.num_vertex);
}
BENCHMARK(BM_PackHalf_Velorin)->Unit(benchmark::kMicrosecond);

// The 20 halves of each vertex converted in bulk from a prepared float array: the conversion
// alone, without gathering the fields or looking up the bones.
__attribute__((target("f16c,avx"))) void BM_PackHalf_F16C(benchmark::State &state) {
    const MeshSkinnedSurface &s = welded().getSurface(0);
    // 24 halves of two bytes make up the 48 bytes of a packed vertex. As 24 is a multiple of 8,
    // the loop below ends exactly at the end of the array and needs no tail.
    std::vector<float> in(size_t(s.num_vertex) * 24, 0.5f);
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i += 8) {
            // Eight floats become eight halves in 16 bytes. The unaligned load and store are used
            // because a vector's storage need not be aligned to 32 bytes.
            __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(&in[i]), _MM_FROUND_TO_ZERO);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&out[i]), h);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * s.num_vertex);
}
BENCHMARK(BM_PackHalf_F16C)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
