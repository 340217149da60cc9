// The exported interface as an application calls it (through the public headers), next to the
// standard library, GLM and the engine's own classes in the same run: Velorin::String appends
// against std::string, Ptr copies against std::shared_ptr, the exported mat4 product against
// glm::mat4's, a batch of triangles through Velorin::Ffp against the engine's Ffp, and
// Velorin::Console::getInt against the engine console's. The program links the internal library
// (the same code as the product's) to reach the engine's side.

#include "corelib/ConsoleVariable.h"
#include "engine/Console.h"
#include "platform/Ffp.h"

#include "Velorin/Console.h"
#include "Velorin/Ffp.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/String.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Velorin {

// A family of the benchmark's own, released by its Ptr as the library's families are.
class BenchHandle {
public:
    static BenchHandle *create_handle() { return new BenchHandle(); }
    int value = 1;

protected:
    static void release(BenchHandle *handle) { delete handle; }
    template <class>
    friend class Ptr;
};

} // namespace Velorin

namespace {

// Words of 3 to 12 bytes, and single bytes, appended to one string until it holds 1000 words:
// the growth and the copies of a log line or a path being built.
const std::vector<std::string> &words() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> made;
        std::mt19937 random(26);
        for (int i = 0; i < 1000; i++)
            made.push_back(std::string(3 + random() % 10, char('a' + random() % 26)));
        return made;
    }();
    return list;
}

template <class Text>
void appendWords(benchmark::State &state) {
    for (auto _ : state) {
        Text text;
        for (const std::string &word : words()) {
            text += word.c_str();
            text += ' ';
        }
        benchmark::DoNotOptimize(&text[0]);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void StringAppend(benchmark::State &state) {
    appendWords<Velorin::String>(state);
}
BENCHMARK(StringAppend);

void StdStringAppend(benchmark::State &state) {
    appendWords<std::string>(state);
}
BENCHMARK(StdStringAppend);

// 64 handles, each copied into a holder and the copy dropped again: one grab and one release
// of a shared count per item.
void PtrCopy(benchmark::State &state) {
    std::vector<Velorin::Ptr<Velorin::BenchHandle>> handles;
    for (int i = 0; i < 64; i++)
        handles.emplace_back(Velorin::BenchHandle::create_handle());
    std::vector<Velorin::Ptr<Velorin::BenchHandle>> copies(64);
    for (auto _ : state) {
        for (int i = 0; i < 64; i++)
            copies[i] = handles[i];
        for (int i = 0; i < 64; i++)
            copies[i].clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(PtrCopy);

void SharedPtrCopy(benchmark::State &state) {
    std::vector<std::shared_ptr<Velorin::BenchHandle>> handles;
    for (int i = 0; i < 64; i++)
        handles.emplace_back(new Velorin::BenchHandle());
    std::vector<std::shared_ptr<Velorin::BenchHandle>> copies(64);
    for (auto _ : state) {
        for (int i = 0; i < 64; i++)
            copies[i] = handles[i];
        for (int i = 0; i < 64; i++)
            copies[i].reset();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(SharedPtrCopy);

// 256 random matrices, each multiplied by the next.
template <class M>
std::vector<M> randomMatrices() {
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<M> made(256);
    for (M &m : made) {
        float *values = reinterpret_cast<float *>(&m);
        for (int i = 0; i < 16; i++)
            values[i] = uniform(random);
    }
    return made;
}

void Mat4Multiply(benchmark::State &state) {
    std::vector<Velorin::mat4> in = randomMatrices<Velorin::mat4>(), out(256);
    for (auto _ : state) {
        for (int i = 0; i < 256; i++)
            out[i] = in[i] * in[(i + 1) & 255];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(Mat4Multiply);

void GlmMat4Multiply(benchmark::State &state) {
    std::vector<glm::mat4> in = randomMatrices<glm::mat4>(), out(256);
    for (auto _ : state) {
        for (int i = 0; i < 256; i++)
            out[i] = in[i] * in[(i + 1) & 255];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(GlmMat4Multiply);

// 10^4 triangles of coloured vertices, collected into one batch (the null back end draws none).
void FfpTriangles(benchmark::State &state) {
    Velorin::Ffp *ffp = Velorin::Ffp::get();
    for (auto _ : state) {
        ffp->beginTriangles();
        ffp->addTriangleIndices(10000);
        for (int i = 0; i < 30000; i++) {
            ffp->addVertex(float(i & 1023), float(i >> 10), 0.0f);
            ffp->setColor(0xFF000000u | unsigned(i));
        }
        benchmark::DoNotOptimize(ffp->getNumVertices());
        ffp->endTriangles();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(FfpTriangles);

void EngineFfpTriangles(benchmark::State &state) {
    for (auto _ : state) {
        ::Ffp::beginTriangles();
        ::Ffp::addTriangleIndices(10000);
        for (int i = 0; i < 30000; i++) {
            ::Ffp::addVertex(float(i & 1023), float(i >> 10), 0.0f);
            unsigned int color = 0xFF000000u | unsigned(i);
            ::Ffp::setColor((unsigned char)(color >> 16), (unsigned char)(color >> 8),
                            (unsigned char)color, (unsigned char)(color >> 24));
        }
        benchmark::DoNotOptimize(::Ffp::getNumVertices());
        ::Ffp::endTriangles();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(EngineFfpTriangles);

// 10^6 reads of one console variable by name, in a console of the engine's variables.
ConsoleVariable<int> bench_setting("bench_setting", "", 0, 7, 0, 100);

::Console &benchConsole() {
    static ::Console *console = new ::Console(nullptr);
    return *console;
}

void ConsoleGetInt(benchmark::State &state) {
    benchConsole();
    Velorin::Console *console = Velorin::Console::get();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 1000000; i++)
            sum += console->getInt("bench_setting");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(ConsoleGetInt)->Unit(benchmark::kMillisecond);

void EngineConsoleGetInt(benchmark::State &state) {
    ::Console &console = benchConsole();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 1000000; i++)
            sum += console.getInt("bench_setting");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(EngineConsoleGetInt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
