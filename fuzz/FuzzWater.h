/* What the water body's fuzz targets share: a water body on a small flat sheet (6 x 6 vertices),
 * the rules every loaded or restored water keeps, and a few steps, disturbances and a redraw of
 * what loaded, which run the solver's samples and the mesh rewrite over whatever grid the input
 * gave.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "math/MathLib.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyWater.h"
#include "physics/PhysicsHost.h"
#include "tests/physics/SoftMeshes.h"

#include <memory>

// A sheet in the xy plane carrying a new water body, which it owns.
inline std::unique_ptr<ObjectMeshDynamic> fuzzWaterSheet() {
    std::unique_ptr<ObjectMeshDynamic> mesh = softSheet(6, 6, 0.5f);
    new BodyWater(mesh.get());
    return mesh;
}

inline BodyWater *fuzzWaterBody(ObjectMeshDynamic &mesh) {
    return static_cast<BodyWater *>(mesh.getBody());
}

// The grid fits its indices, every node array holds one value per node and the usage is 0 or
// 1; with finite, the values are finite too (what steps may overflow from huge values read).
inline void fuzzWaterCheck(const BodyWater &water, int finite = 1) {
    const long long n = (long long)water.getSizeX() * water.getSizeY();
    FUZZ_CHECK(water.getSizeX() >= 0 && water.getSizeY() >= 0 && n <= BodyWater::MAX_NODES);
    for (const std::vector<float> *array :
         {&water.getColumns(), &water.getHeights(), &water.getGrounds(), &water.getVelocityX(),
          &water.getVelocityY()}) {
        FUZZ_CHECK((long long)array->size() == n);
        FUZZ_CHECK(!finite || isFinite(array->data(), int(n)));
    }
    FUZZ_CHECK((long long)water.getUsage().size() == n);
    FUZZ_CHECK((long long)water.getVertices().size() == n);
    for (unsigned char u : water.getUsage())
        FUZZ_CHECK(u <= 1);
}

// A player at the origin, so that the water is active.
class FuzzWaterHost : public PhysicsHost {
public:
    FuzzWaterHost() { PhysicsHost::set(this); }
    ~FuzzWaterHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
};

// A few steps with a disturbance over the grid, queries inside and outside, then the mesh; the
// rules still hold.
inline void fuzzWaterRun(BodyWater &water) {
    FuzzWaterHost host;
    water.setAbsorption(1);
    for (const vec3 &p :
         {vec3(1.2f, 1.3f, 0.0f), vec3(-1.0f, 0.5f, 0.0f), vec3(1e30f, 0.0f, 0.0f)}) {
        water.addParticleHeight(p, 0.1f);
        water.addParticleVelocity(p, vec3(0.5f, -0.25f, 0.0f));
        (void)water.getParticleHeight(p);
        (void)water.getParticleVelocity(p);
    }
    for (int i = 0; i < 3; i++)
        water.solve_iteration(0.01f);
    water.update_surface();
    fuzzWaterCheck(water, 0);
}
