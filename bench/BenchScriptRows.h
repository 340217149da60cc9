/* What the benchmarks of bound rows called from script loops share: the loops' size and the
 * engine allocator in force, so that allocation counts are the engine's.
 *
 * Rules of use: take useEngineAllocator() before making what the loop touches; the engine's
 * allocator counts from there.
 */

#pragma once

#include "corelib/Memory.h"

#include <benchmark/benchmark.h>

constexpr int ROW_CALLS = 100000;
constexpr int ROW_ITERATIONS = 100; // 10^7 calls per benchmark

// The engine allocator in force (as in the engine), counting from here on.
inline void useEngineAllocator() {
    static const int ready = Memory::init();
    benchmark::DoNotOptimize(ready);
    Memory::getNumFrameAllocations();
}
