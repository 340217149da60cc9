/* The runs of the joint rig benchmarks: one run of a rig's steps before the timing gives its
 * check figure (the largest of the rig's measure after each step), then every timed iteration
 * steps a new rig, made and deleted outside the timing. A rig has a default constructor, step()
 * and a float measure given as a member function.
 */

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

template <class Rig>
void benchRigRuns(benchmark::State &state, int steps, float (Rig::*measure)() const,
                  const char *counter) {
    float largest = 0.0f;
    {
        Rig rig;
        for (int i = 0; i < steps; i++) {
            rig.step();
            largest = std::max(largest, (rig.*measure)());
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        state.ResumeTiming();
        for (int i = 0; i < steps; i++)
            rig->step();
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
    state.counters[counter] = largest;
}
