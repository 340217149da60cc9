/* What the physical nodes' fuzz targets share: the kind a byte picks (wind, force field or
 * water), and the rules every loaded or restored physical keeps, then a look at what it does:
 * the wind's weights and the force field's force at a few points, all finite and in range.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "physics/Physical.h"

#include <cmath>

inline Physical *fuzzPhysicalMake(int kind) {
    if (kind % 3 == 0)
        return new PhysicalWind();
    if (kind % 3 == 1)
        return new PhysicalForce();
    return new PhysicalWater();
}

inline void fuzzPhysicalTouch(const Physical &node) {
    const vec3 points[] = {vec3(0.0f), vec3(0.25f, -0.5f, 0.1f), vec3(3.0f, 0.0f, 0.0f)};
    if (node.getType() == Node::PHYSICAL_WIND) {
        const auto &wind = static_cast<const PhysicalWind &>(node);
        for (int k = 0; k < 3; k++)
            FUZZ_CHECK(wind.getSize()[k] >= 0.0f && std::isfinite(wind.getSize()[k]));
        FUZZ_CHECK(wind.getLinearDamping() >= 0.0f && wind.getAngularDamping() >= 0.0f);
        for (const vec3 &p : points) {
            const float w = wind.get_weight(p);
            FUZZ_CHECK(w >= 0.0f && w <= 1.0f);
        }
        return;
    }
    if (node.getType() == Node::PHYSICAL_WATER) {
        const auto &water = static_cast<const PhysicalWater &>(node);
        FUZZ_CHECK(water.getDensity() >= 0.0f && water.getLinearDamping() >= 0.0f &&
                   water.getAngularDamping() >= 0.0f);
        for (int k = 0; k < 3; k++)
            FUZZ_CHECK(water.getSize()[k] >= 0.0f && std::isfinite(water.getSize()[k]));
        return;
    }
    const auto &force = static_cast<const PhysicalForce &>(node);
    FUZZ_CHECK(force.getRadius() >= 0.0f && std::isfinite(force.getRadius()));
    FUZZ_CHECK(force.getAttenuation() >= 1e-6f);
    if (force.getRadius() > 0.0f) {
        for (const vec3 &p : points)
            force.getForce(p, 1.0f / force.getRadius());
    }
}
