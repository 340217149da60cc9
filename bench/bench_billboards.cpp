// Billboard objects: 10^4 billboards in one run of records with one material, written into the
// shared dynamic mesh as quads and drawn through the null back end in batches flushed past 8192
// vertices (five draws per frame). Measured against the object's own baseline: one frame's
// build and draw of the whole run.

#include "objects/ObjectBillboard.h"
#include "objects/RenderSurface.h"

#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderRenderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int BILLBOARDS = 10000;

void BillboardRun(benchmark::State &state) {
    NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    std::unique_ptr<Render> render(manager.createRender());
    engine_globals.render = render.get();
    render->getRenderer()->setModelview(translate(0.0f, 0.0f, -50.0f));
    std::vector<std::unique_ptr<ObjectBillboard>> billboards;
    std::vector<RenderSurface> records(BILLBOARDS);
    for (int i = 0; i < BILLBOARDS; i++) {
        billboards.push_back(std::make_unique<ObjectBillboard>(1.0f, 2.0f));
        billboards[i]->setWorldTransform(translate(float(i % 100), float(i / 100), 0.0f));
        records[i].set(billboards[i].get(), 0);
        if (i > 0)
            records[i - 1].next = &records[i];
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(billboards[0]->render(Material::PASS_AMBIENT, &records[0]));
    state.SetItemsProcessed(state.iterations() * BILLBOARDS);
    billboards.clear();
    engine_globals.render = nullptr;
    render.reset();
    engine_globals.render_manager = nullptr;
}
BENCHMARK(BillboardRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
