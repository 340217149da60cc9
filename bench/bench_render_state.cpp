// The render state on the draw path: setters asked for the value the cache already holds (the
// common case: consecutive draws share most of their state) and the binding of a material's 16
// textures for a pass, through a back end that compares and stores like every real one. The peer
// does the same work on a plain struct with direct calls, measured in the same run.

#include "render/core/Material.h"
#include "render/core/RenderState.h"
#include "tests/render/core/FakeTexture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int CALLS = 1000000;
constexpr int TEXTURES = 16;
constexpr int AMBIENT = 5;
constexpr int FRAGMENT = 4;

// A back end's render state: each setter issues its call only when the value changes. Like a
// back end's in its own files, the setters are not inlined into their callers.
class CachedState : public RenderState {
public:
    void restore() override { reset(); }
    void clearTextures() override {}
    void clear(int, const vec4 *, float, int) override {}
    void flushShader() override {}
    void finish() override {}
    void setViewport(int, int, int, int) override {}
    void setScissor(float, float, float, float) override {}
    __attribute__((noinline)) void setBufferMask(int target, int mask) override {
        if (buffer_masks[target] != mask)
            issue(buffer_masks[target] = mask);
    }
    __attribute__((noinline)) void setDepthFunc(int func) override {
        if (depth_func != func)
            issue(depth_func = func);
    }
    __attribute__((noinline)) void setBlendFunc(int src, int dest) override {
        if (blend_src != src || blend_dest != dest)
            issue((blend_src = src) + (blend_dest = dest));
    }
    __attribute__((noinline)) void setAlphaToCoverage(int enable) override {
        if (alpha_to_coverage != enable)
            issue(alpha_to_coverage = enable);
    }
    __attribute__((noinline)) void setFrontFace(int face) override {
        if (front_face != face)
            issue(front_face = face);
    }
    __attribute__((noinline)) void setCullFace(int face) override {
        if (cull_face != face)
            issue(cull_face = face);
    }
    __attribute__((noinline)) void setPolygonMode(int mode) override {
        if (polygon_mode != mode)
            issue(polygon_mode = mode);
    }
    void setPolygonOffset(float, float, Texture *) override {}
    __attribute__((noinline)) void setShader(Shader *value) override {
        if (shader != value)
            issue((shader = value) != nullptr);
    }
    __attribute__((noinline)) void setTexture(int stage, int unit, Texture *texture) override {
        if (textures[stage][unit] != texture)
            issue((textures[stage][unit] = texture) != nullptr);
    }
    int getWidth() const override { return 1280; }
    int getHeight() const override { return 720; }

    long long issued = 0;

private:
    void issue(int value) { issued += value | 1; }
};

// The same cache as plain data with direct calls.
struct PlainState {
    signed char depth_func = 0, blend_src = 0, blend_dest = 0, cull_face = 0, polygon_mode = 0;
    unsigned char buffer_masks[4] = {63, 63, 63, 63};
    Texture *textures[6][16] = {};
    long long issued = 0;

    __attribute__((noinline)) void setBufferMask(int target, int mask) {
        if (buffer_masks[target] != mask)
            issued += (buffer_masks[target] = mask) | 1;
    }
    __attribute__((noinline)) void setDepthFunc(int func) {
        if (depth_func != func)
            issued += (depth_func = func) | 1;
    }
    __attribute__((noinline)) void setBlendFunc(int src, int dest) {
        if (blend_src != src || blend_dest != dest)
            issued += ((blend_src = src) + (blend_dest = dest)) | 1;
    }
    __attribute__((noinline)) void setCullFace(int face) {
        if (cull_face != face)
            issued += (cull_face = face) | 1;
    }
    __attribute__((noinline)) void setPolygonMode(int mode) {
        if (polygon_mode != mode)
            issued += (polygon_mode = mode) | 1;
    }
    __attribute__((noinline)) void setTexture(int stage, int unit, Texture *texture) {
        if (textures[stage][unit] != texture)
            issued += (textures[stage][unit] = texture) != nullptr;
    }
};

// Five setters per round, each asked for the value it already holds.
template <class State>
void redundantSetters(State &state) {
    for (int i = 0; i < CALLS / 5; i++) {
        state.setDepthFunc(RenderState::DEPTH_LEQUAL);
        state.setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
        state.setCullFace(RenderState::CULL_BACK);
        state.setBufferMask(0, RenderState::BUFFER_COLOR);
        state.setPolygonMode(RenderState::POLYGON_FILL);
    }
}

void RenderStateRedundantSetters(benchmark::State &bench) {
    CachedState cached;
    RenderState *state = &cached;
    benchmark::DoNotOptimize(state);
    for (auto _ : bench)
        redundantSetters(*state);
    benchmark::DoNotOptimize(cached.issued);
    bench.SetItemsProcessed(bench.iterations() * CALLS);
}

void PlainStructRedundantSetters(benchmark::State &bench) {
    PlainState state;
    for (auto _ : bench)
        redundantSetters(state);
    benchmark::DoNotOptimize(state.issued);
    bench.SetItemsProcessed(bench.iterations() * CALLS);
}

// A material with 16 image textures, each on the unit after the previous one.
struct SixteenTextures {
    SixteenTextures() {
        for (FakeTexture &texture : textures) {
            Material::TextureBinding binding = {Material::BINDING_ENABLED, Material::TEXTURE_IMAGE,
                                                FRAGMENT, -1, -1};
            material.addTexture(binding, &texture);
        }
    }

    FakeTexture textures[TEXTURES];
    Material material;
};

void RenderStateMaterialTextures(benchmark::State &bench) {
    SixteenTextures data;
    CachedState cached;
    RenderState *state = &cached;
    benchmark::DoNotOptimize(state);
    for (auto _ : bench) {
        state->setMaterialTextures(AMBIENT, &data.material);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(cached.issued);
    bench.SetItemsProcessed(bench.iterations() * TEXTURES);
}

// The same walk over the same binding records, with the texture chosen by its type and the
// unit counted on, into a plain table.
__attribute__((noinline)) void plainBind(PlainState &state, Material &material, int pass) {
    const Vector<Material::TextureBinding> &bindings = material.getTextureBindings();
    int unit = 0;
    for (int i = 0; i < bindings.size(); i++) {
        const Material::TextureBinding &binding = bindings[i];
        if ((binding.flags & Material::BINDING_ENABLED) == 0 ||
            (unsigned(binding.pass_mask) & (1u << pass)) == 0)
            continue;
        Texture *texture =
            binding.type == Material::TEXTURE_IMAGE ? material.getTexture(i) : nullptr;
        if (binding.unit != -1)
            unit = binding.unit;
        if (texture && unit < RenderState::NUM_UNITS)
            state.setTexture(binding.stage, unit, texture);
        unit++;
    }
}

void PlainStructMaterialTextures(benchmark::State &bench) {
    SixteenTextures data;
    PlainState state;
    for (auto _ : bench) {
        plainBind(state, data.material, AMBIENT);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(state.issued);
    bench.SetItemsProcessed(bench.iterations() * TEXTURES);
}

} // namespace

BENCHMARK(RenderStateRedundantSetters)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainStructRedundantSetters)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderStateMaterialTextures);
BENCHMARK(PlainStructMaterialTextures);
BENCHMARK_MAIN();
