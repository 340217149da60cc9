/* What the route benchmarks share: the loop that searches every start and goal pair, with the
 * counters "reached" (pairs joined per iteration) and "length" (the mean length of a route),
 * for our searches in the plane and for Detour's.
 */

#pragma once

#include "math/Vec3.h"
#include "pathfind/PathRoute.h"
#include "tests/pathfind/DetourFloor.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace BenchRoutes {

using Pairs = std::vector<std::pair<vec3, vec3>>;

// search(start, goal, length) gives whether it joined the pair and the route's length.
template <class Search>
void runRoutes(benchmark::State &state, const Pairs &pairs, Search &&search) {
    int reached = 0;
    double length = 0.0;
    for (auto _ : state) {
        for (const auto &[start, goal] : pairs) {
            float d = 0.0f;
            if (search(start, goal, d)) {
                reached++;
                length += d;
            }
        }
    }
    state.counters["reached"] = reached / double(state.iterations());
    state.counters["length"] = length / double(reached);
    state.SetItemsProcessed(state.iterations() * int64_t(pairs.size()));
}

// Routes in the plane without delay, for an agent of radius 0.
inline void runSearches(benchmark::State &state, const Pairs &pairs) {
    PathRoute route;
    runRoutes(state, pairs, [&](const vec3 &start, const vec3 &goal, float &d) {
        route.create2D(start, goal, 0);
        d = route.getDistance();
        return route.isReached() != 0;
    });
}

inline void runDetour(benchmark::State &state, const Pairs &pairs, DetourFloor &detour) {
    runRoutes(state, pairs, [&](const vec3 &start, const vec3 &goal, float &d) {
        return detour.route(start, goal, d);
    });
}

} // namespace BenchRoutes
