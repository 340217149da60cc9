// Copying and releasing a shared render-object handle, as a scene object does when it takes the
// geometry of another: RenderSmartPtr with the engine's null render manager in place (so each
// handle joins and leaves the manager's registry under its spin lock, as in a running engine),
// next to std::shared_ptr copied and released in the same run. 1,000 handles already live, as
// in a small scene. The engine runs worker threads, so the run starts one first: a process that
// never had a second thread lets std::shared_ptr count without atomic instructions.

#include "bench/BenchThreadedMain.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLBillboards.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderPtr.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int LIVE = 1000;

void BM_RenderSmartPtrCopyRelease(benchmark::State &state) {
    NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    {
        RenderSmartPtr<Billboards> original(new NULLBillboards());
        std::vector<RenderSmartPtr<Billboards>> live(LIVE, original);
        for (auto _ : state) {
            RenderSmartPtr<Billboards> copy(original);
            benchmark::DoNotOptimize(copy.get());
        }
    }
    engine_globals.render_manager = nullptr;
}
BENCHMARK(BM_RenderSmartPtrCopyRelease);

void BM_SharedPtrCopyRelease(benchmark::State &state) {
    std::shared_ptr<Billboards> original = std::make_shared<NULLBillboards>();
    std::vector<std::shared_ptr<Billboards>> live(LIVE, original);
    for (auto _ : state) {
        std::shared_ptr<Billboards> copy(original);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SharedPtrCopyRelease);

} // namespace

VELORIN_BENCHMARK_MAIN_WITH_THREADS()
