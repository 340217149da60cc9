// The post effects between the opaque passes and the post chain under the null back end: one
// occlusion (ambient, then light reusing its sample), scattering, volumetric and refraction
// chain per iteration, with its materials found by name, its parameters set and its
// intermediate textures taken from and given back to the pools, against the same number of
// bare full-screen draws with the material set up once.

#include "bench/BenchNullRender.h"
#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLFfp.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Full-screen draws of one chain: 4 + 4 occlusion, 2 scattering, 3 volumetric, 1 refraction.
constexpr int CHAIN_DRAWS = 14;

const char *const post_material_names[] = {
    "render_occlusion_sample",      "render_occlusion_ambient",
    "render_occlusion_ambient_hblur", "render_occlusion_ambient_vblur",
    "render_occlusion_color",       "render_occlusion_light",
    "render_occlusion_light_hblur", "render_occlusion_light_vblur",
    "render_scattering_sample",     "render_volumetric_sample",
    "render_volumetric_shadow",     "render_copy",
    "render_refraction_sample",
};

class PostHost : public RenderHost {
public:
    Material *findMaterial(const char *name) const override {
        auto found = materials.find(name);
        return found != materials.end() ? found->second.get() : nullptr;
    }
    std::map<std::string, std::unique_ptr<Material>, std::less<>> materials;
};

// The sun ahead of the camera and above the horizon, so the volumetric pass draws.
class SunWorld : public RenderSceneHost {
public:
    SunWorld() { sun.setColumn3(2, normalize(vec3(0.0f, 1.0f, 0.5f))); }
    Node *getNode(Light *light) const override { return reinterpret_cast<Node *>(light); }
    const mat4 &getWorldTransform(const Node *) const override { return sun; }

private:
    mat4 sun = mat4_identity;
};

class PostBench {
public:
    PostBench() {
        engine_globals.frame = 1;
        for (const char *name : post_material_names)
            load(name);
        render->getState()->setViewport(0, 0, 1280, 720);
        RenderRenderer *renderer = render->getRenderer();
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 10.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f)));
    }

    void load(const char *name) {
        Xml xml;
        std::string text = std::string("<material name=\"") + name +
                           "\"><shader pass=\"post\" vertex=\"p.vert\" fragment=\"p.frag\"/>"
                           "<texture name=\"sample\" type=\"procedural\"/>"
                           "<texture name=\"deferred_depth\" type=\"procedural\"/>"
                           "<parameter name=\"projection\">0 0 0 0</parameter></material>";
        xml.parse(text.c_str());
        auto material = std::make_unique<Material>();
        material->load(&xml);
        host.materials[name] = std::move(material);
    }

    NULLFfp ffp;
    PostHost host;
    SunWorld world;
    RenderDeferredTextures deferred = {};
    RenderScreenTextures screen = {};
    BenchNullRender render{&world, &host};
};

void BM_PostChain(benchmark::State &bench_state) {
    PostBench bench;
    RenderPost *post = bench.render->getPost();
    Light *sun = reinterpret_cast<Light *>(&bench.world);
    for (auto _ : bench_state) {
        Texture *sample = nullptr;
        Texture *ambient = nullptr;
        post->renderOcclusionAmbient(&bench.deferred, sample, ambient);
        post->renderOcclusionLight(&bench.deferred, sample, &bench.screen);
        post->renderScattering(sun, &bench.deferred);
        post->renderVolumetric(sun, &bench.deferred);
        post->renderRefraction(&bench.screen, nullptr);
        bench.render->releaseTexture(sample);
        bench.render->releaseTexture(ambient);
    }
    bench_state.SetItemsProcessed(bench_state.iterations() * CHAIN_DRAWS);
}
BENCHMARK(BM_PostChain);

void BM_BareScreenDraws(benchmark::State &bench_state) {
    PostBench bench;
    Material *material = bench.host.findMaterial("render_copy");
    RenderRenderer *renderer = bench.render->getRenderer();
    renderer->setMaterial(Material::PASS_POST, material);
    renderer->setShader(Material::PASS_POST,
                        material->getShader(Material::PASS_POST, Material::OBJECT_DUMMY));
    for (auto _ : bench_state) {
        for (int i = 0; i < CHAIN_DRAWS; i++)
            Ffp::get()->renderScreen();
        benchmark::ClobberMemory();
    }
    bench_state.SetItemsProcessed(bench_state.iterations() * CHAIN_DRAWS);
}
BENCHMARK(BM_BareScreenDraws);

} // namespace

BENCHMARK_MAIN();
