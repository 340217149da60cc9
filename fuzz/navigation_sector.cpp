// Fuzz target of the navigation sector's element and saved state, as world files and saved
// games bring them: the first byte picks the element (even) or the record (odd), the rest is
// its text or bytes. An element writes the same text again once read back, a record survives
// the saved-state round trip; a sector that loads keeps its size in the setter's range and
// plans a path in its plane and in space between two of its corners.

#include "fuzz/FuzzElementRoundTrip.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/PathRoute.h"

#include <cmath>
#include <string>

namespace {

void navigation_sector_touch(NavigationSector &sector) {
    const vec3 &size = sector.getSize();
    for (int i = 0; i < 3; i++)
        FUZZ_CHECK(size[i] >= 0.0f && size[i] <= NODE_BOX_SIZE_MAX);
    FUZZ_CHECK(std::isfinite(sector.getMeasure()));
    vec3 corner = size * 0.4f;
    PathRoute route;
    sector.findPath2D(&route, -corner, corner);
    sector.findPath3D(&route, -corner, corner);
    for (int i = 0; i < route.getNumPoints(); i++)
        FUZZ_CHECK(std::isfinite(route.getPoint(i).x));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        fuzzElementRoundTrip(input.rest(), [] { return new NavigationSector(); },
                             [](NavigationSector &sector) { navigation_sector_touch(sector); });
        return 0;
    }
    NavigationSector sector;
    fuzzStateRoundTrip(sector, input.rest(), [&] { navigation_sector_touch(sector); });
    return 0;
}
