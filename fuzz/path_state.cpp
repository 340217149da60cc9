// Fuzz target of the path finder's and a route's saved states, as a saved game brings them
// back: the first byte picks the path finder (even) or a route (odd), the rest is its record.
// A sector (id 0x100), a box obstacle (id 0x200) and two routes (ids 0x10 and 0x11) exist, so
// that records can name them. A record that restores is saved and restored again, twice, to
// the same bytes; the restored requests then run and the route answers its queries.

#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/PathFind.h"
#include "pathfind/PathRoute.h"
#include "platform/EngineGlobals.h"

#include <cmath>

namespace {

void path_state_touch(const PathRoute &route) {
    FUZZ_CHECK(route.getRadius() >= 0.0f && route.getVelocity() >= 1e-6f);
    for (int i = 0; i < route.getNumPoints(); i++)
        FUZZ_CHECK(std::isfinite(route.getPoint(i).x));
    vec3 point;
    int num = 0;
    route.getIntersection(point, num);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    NavigationSector sector(vec3(4.0f, 4.0f, 2.0f));
    ObstacleBox box;
    FUZZ_CHECK(sector.setID(0x100) && box.setID(0x200));
    PathRoute first, second;
    FUZZ_CHECK(first.setID(0x10) && second.setID(0x11));
    PathFind *saved = engine_globals.pathfind;
    PathFind pathfind;
    engine_globals.pathfind = &pathfind;
    if (input.byte() % 2 == 0) {
        if (fuzzStateRoundTrip(pathfind, input.rest(), [] {}))
            pathfind.update();
    } else {
        PathRoute route;
        fuzzStateRoundTrip(route, input.rest(), [&] { path_state_touch(route); });
    }
    engine_globals.pathfind = saved;
    return 0;
}
