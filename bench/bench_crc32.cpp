// CRC32::calc (and its table kernel alone) next to zlib's crc32 on the same blocks, measured
// in the same run.

#include "corelib/CRC32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

namespace {

// Three benchmarks checksum identical pseudo-random blocks of 4 KiB and 1 MiB, which this function
// generates from a fixed seed before timing, and report throughput in bytes.
std::vector<unsigned char> block(int size) {
    std::vector<unsigned char> bytes(size);
    unsigned int seed = 1;
    for (unsigned char &byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, as the generator needs. The byte is taken from
        // bits 16 to 23 because the lowest bits repeat quickly: the first seed becomes 1103527590,
        // which gives the byte 198.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

void CRC32Calc(benchmark::State &state) {
    const std::vector<unsigned char> bytes = block(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRC32::calc(bytes.data(), static_cast<int>(bytes.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CRC32Calc)->Arg(4096)->Arg(1 << 20);

// The table kernel that processors without carry-less multiply run.
void CRC32Table(benchmark::State &state) {
    const std::vector<unsigned char> bytes = block(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The kernel works on the raw register, so the all-ones start and the final inversion are
        // applied here.
        benchmark::DoNotOptimize(~CRC32::updateTable(0xffffffffu, bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CRC32Table)->Arg(4096)->Arg(1 << 20);

void ZlibCrc32(benchmark::State &state) {
    const std::vector<unsigned char> bytes = block(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // zlib does both inversions itself, so its starting value is 0.
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ZlibCrc32)->Arg(4096)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
