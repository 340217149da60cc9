// The render object's frame-texture pools: 10^5 get/release pairs spread over the 35 pools (25
// of textures, 10 of render targets), each pool holding two objects of each of four sizes,
// against the same pattern on a std::unordered_multimap per pool keyed by size, with the
// same taken list and the same dispatch through a table of per-pool functions.

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/Render.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int PAIRS = 100000;
constexpr int POOLS = 35;
constexpr int SIZES = 4;
constexpr int SIZE_VALUES[SIZES] = {64, 128, 256, 512};

// One get and one release of a pool; textures sized like the request size the target pools.
struct PoolBench {
    // The render is borrowed from the benchmark's unique_ptr. The sized textures are created and
    // deleted by the benchmark itself and do not come from a pool.
    Render *render;
    Texture *sized[SIZES];
};
using PoolPair = void (*)(PoolBench &bench, int size);

// The getter is a template argument, so it is fixed at compile time and each instantiation is a
// plain function that fits the PoolPair table.
template <Texture *(Render::*get)(int, int)>
void pool_texture_pair(PoolBench &b, int size) {
    b.render->releaseTexture((b.render->*get)(SIZE_VALUES[size], SIZE_VALUES[size]));
}

// These getters take a single edge length, for square and cube textures.
template <Texture *(Render::*get)(int)>
void pool_square_pair(PoolBench &b, int size) {
    b.render->releaseTexture((b.render->*get)(SIZE_VALUES[size]));
}

template <TextureRender *(Render::*get)(int, int)>
void pool_target_pair(PoolBench &b, int size) {
    b.render->releaseTextureRender((b.render->*get)(SIZE_VALUES[size], SIZE_VALUES[size]));
}

// These getters take their size from a texture instead of numbers, so the request passes the
// prepared texture of the same size index.
template <TextureRender *(Render::*get)(const Texture *)>
void pool_sized_target_pair(PoolBench &b, int size) {
    b.render->releaseTextureRender((b.render->*get)(b.sized[size]));
}

// Written out by hand because this getter also takes a format, which does not fit the template
// signatures above.
void pool_procedural_pair(PoolBench &b, int size) {
    b.render->releaseTexture(b.render->getTextureProcedural(
        SIZE_VALUES[size], SIZE_VALUES[size], Texture::FORMAT_RGBA8));
}

// The table needs exactly POOLS entries: a longer list does not compile, while a shorter one
// leaves null pointers at the end that the loops would call.
const PoolPair POOL_PAIRS[POOLS] = {
    pool_texture_pair<&Render::getTextureDeferred>,
    pool_texture_pair<&Render::getTextureDeferredVelocity>,
    pool_texture_pair<&Render::getTextureDeferredAuxiliary>,
    pool_texture_pair<&Render::getTextureDeferredRefraction>,
    pool_texture_pair<&Render::getTextureDeferredAmbient>,
    pool_texture_pair<&Render::getTextureDeferredLight>,
    pool_target_pair<&Render::getTextureRenderDeferred>,
    pool_texture_pair<&Render::getTextureScreenLDR>,
    pool_texture_pair<&Render::getTextureScreenHDR>,
    pool_target_pair<&Render::getTextureRenderScreen>,
    pool_texture_pair<&Render::getTextureOcclusionSample>,
    pool_texture_pair<&Render::getTextureOcclusionAmbient>,
    pool_texture_pair<&Render::getTextureOcclusionLight>,
    pool_texture_pair<&Render::getTextureTransparent>,
    pool_texture_pair<&Render::getTextureVolumetric>,
    pool_texture_pair<&Render::getTextureGlow>,
    pool_texture_pair<&Render::getTextureDOF>,
    pool_texture_pair<&Render::getTextureHDR>,
    pool_texture_pair<&Render::getTextureHDRLuminance>,
    pool_texture_pair<&Render::getTextureHDRLuminancePrevious>,
    pool_target_pair<&Render::getTextureRenderPost>,
    pool_square_pair<&Render::getTextureShadowDepthOmni>,
    pool_square_pair<&Render::getTextureShadowDepthProj>,
    pool_sized_target_pair<&Render::getTextureRenderShadowDepthOmni>,
    pool_sized_target_pair<&Render::getTextureRenderShadowDepthProj>,
    pool_square_pair<&Render::getTextureShadowColorOmni>,
    pool_square_pair<&Render::getTextureShadowColorProj>,
    pool_sized_target_pair<&Render::getTextureRenderShadowColorOmni>,
    pool_sized_target_pair<&Render::getTextureRenderShadowColorProj>,
    pool_square_pair<&Render::getTextureReflection2D>,
    pool_square_pair<&Render::getTextureReflectionCube>,
    pool_sized_target_pair<&Render::getTextureRenderReflection2D>,
    pool_sized_target_pair<&Render::getTextureRenderReflectionCube>,
    pool_procedural_pair,
    pool_sized_target_pair<&Render::getTextureRenderProcedural>,
};

void BM_RenderPools(benchmark::State &state) {
    NULLRenderManager manager;
    // The globals are set before the render is created and cleared only after it is destroyed.
    engine_globals.render_manager = &manager;
    engine_globals.frame = 1;
    std::unique_ptr<Render> render(manager.createRender());
    engine_globals.render = render.get();
    PoolBench bench{render.get(), {}};
    for (int size = 0; size < SIZES; size++)
        bench.sized[size] = manager.createTexture2D(SIZE_VALUES[size], SIZE_VALUES[size],
                                                    Texture::FORMAT_RGBA8, 0);
    // Two objects of each size in every pool: take them all, then free them.
    for (int pool = 0; pool < POOLS; pool++) {
        for (int size = 0; size < SIZES; size++) {
            for (int copy = 0; copy < 2; copy++)
                POOL_PAIRS[pool](bench, size);
        }
    }
    render->endFrame();
    for (auto _ : state) {
        // The pool changes on every pair and the size after each round of 35. Pairs 0 to 34 ask
        // for size 64, pair 35 returns to pool 0 with size 128, and pair 140 starts again at size
        // 64.
        for (int i = 0; i < PAIRS; i++)
            POOL_PAIRS[i % POOLS](bench, (i / POOLS) % SIZES);
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
    for (Texture *texture : bench.sized)
        delete texture;
    // Destroyed explicitly while both globals are still set; left to the unique_ptr, it would go
    // at the end of the function, after they were cleared.
    render.reset();
    engine_globals.render = nullptr;
    engine_globals.render_manager = nullptr;
}
BENCHMARK(BM_RenderPools)->Unit(benchmark::kMicrosecond);

// The peer: one multimap per pool from the packed size to the pooled objects, the same taken
// list (a vector searched linearly) and the same release.
struct PeerObject {
    int width;
    int height;
};

struct PeerPools {
    // The pools hold plain pointers to objects owned by the benchmark. An object stays in its pool
    // while in use; being in the taken list, which all pools share, is the only mark that it is.
    std::unordered_multimap<uint64_t, PeerObject *> pools[POOLS];
    std::vector<PeerObject *> taken;

    // Width fills the high 32 bits and height the low 32, so 64 x 128 and 128 x 64 get different
    // keys. Casting through uint32_t stops a negative height from sign-extending over the width.
    static uint64_t key(int width, int height) { return uint64_t(uint32_t(width)) << 32 | uint32_t(height); }

    PeerObject *get(int pool, int width, int height) {
        auto range = pools[pool].equal_range(key(width, height));
        for (auto it = range.first; it != range.second; ++it) {
            // Skips objects of the right size that are already handed out. In the timed loop each
            // pair releases before the next begins, so the list is empty here and the first object
            // found is returned.
            if (std::find(taken.begin(), taken.end(), it->second) == taken.end()) {
                taken.push_back(it->second);
                return it->second;
            }
        }
        // The peer never creates objects: null means that every object of this size is taken, or
        // that none was added.
        return nullptr;
    }
    void release(PeerObject *object) {
        // An object that is not in the list, null included, is ignored.
        auto it = std::find(taken.begin(), taken.end(), object);
        if (it != taken.end())
            taken.erase(it);
    }
};

// Dispatched per pool through a table like the render's getters.
using PeerPair = void (*)(PeerPools &peer, int size);

// With the pool number as a template argument, every pool has a function of its own, so the table
// call is as indirect as on the render side.
template <int pool>
void peer_pair(PeerPools &peer, int size) {
    PeerObject *object = peer.get(pool, SIZE_VALUES[size], SIZE_VALUES[size]);
    // Makes the compiler treat the pointer as used, so the lookup cannot be dropped.
    benchmark::DoNotOptimize(object);
    peer.release(object);
}

template <int... pools>
constexpr std::array<PeerPair, sizeof...(pools)> peer_pairs(std::integer_sequence<int, pools...>) {
    // Expands to peer_pair<0>, peer_pair<1> and so on up to peer_pair<34>, so entry i serves pool
    // i and the table follows POOLS.
    return {peer_pair<pools>...};
}

constexpr std::array<PeerPair, POOLS> PEER_PAIRS = peer_pairs(std::make_integer_sequence<int, POOLS>());

void BM_UnorderedMultimapPools(benchmark::State &state) {
    PeerPools peer;
    std::vector<std::unique_ptr<PeerObject>> objects;
    for (auto &pool : peer.pools) {
        for (int size : SIZE_VALUES) {
            for (int copy = 0; copy < 2; copy++) {
                // Each object has its own allocation, so the pointers stored in the pools stay
                // valid when this vector grows. The loops make 35 x 4 x 2 = 280 objects.
                objects.push_back(std::make_unique<PeerObject>(PeerObject{size, size}));
                pool.emplace(PeerPools::key(size, size), objects.back().get());
            }
        }
    }
    for (auto _ : state) {
        // Uses the same index arithmetic as BM_RenderPools, so both sides see the same sequence of
        // pools and sizes.
        for (int i = 0; i < PAIRS; i++)
            PEER_PAIRS[i % POOLS](peer, (i / POOLS) % SIZES);
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}
BENCHMARK(BM_UnorderedMultimapPools)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
