/* The double-precision oracle of the scattering values (scripts/scattering.py): one case per
 * line of the render's scattering settings, the far plane and the camera's height above the
 * ground; per case the script answers ray_beta, mie_beta, ray_dash and mie_dash (xyz of each),
 * the w of both betas and the first two falloff components, in that order.
 */

#pragma once

#include "math/Vec4.h"
#include "render/core/Render.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// An atmosphere of the render's usual ranges, straight up from a ground at 0.
inline void randomAtmosphere(Render &render, std::mt19937 &random) {
    auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    render.setScatteringRefractive(uniform(1.0001f, 1.0005f));
    render.setScatteringDepolarization(uniform(0.0f, 0.1f));
    render.setScatteringDensity(uniform(2e25f, 3e25f));
    render.setScatteringTurbidity(uniform(2.0f, 6.0f));
    render.setScatteringRay(uniform(0.5f, 2.0f));
    render.setScatteringMie(uniform(0.5f, 2.0f));
    render.setScatteringRayHeight(uniform(5000.0f, 10000.0f));
    render.setScatteringMieHeight(uniform(1000.0f, 2000.0f));
    render.setScatteringAreal(uniform(0.5f, 2.0f));
    render.setScatteringEnergy(uniform(0.5f, 2.0f));
    render.setScatteringRayColor(vec4(uniform(0, 1), uniform(0, 1), uniform(0, 1), 1.0f));
    render.setScatteringMieColor(vec4(uniform(0, 1), uniform(0, 1), uniform(0, 1), 1.0f));
    render.setScatteringDirection(vec3(0.0f, 0.0f, 1.0f));
    render.setScatteringGround(0.0f);
}

// Adds one case to the oracle's input.
inline void addScatteringCase(std::ostringstream &input, const Render &r, float zfar,
                              float height) {
    const vec4 &rc = r.getScatteringRayColor();
    const vec4 &mc = r.getScatteringMieColor();
    input.precision(17);
    input << r.getScatteringRefractive() << " " << r.getScatteringDepolarization() << " "
          << r.getScatteringDensity() << " " << r.getScatteringTurbidity() << " "
          << r.getScatteringRay() << " " << r.getScatteringMie() << " " << zfar << " " << height
          << " " << r.getScatteringRayHeight() << " " << r.getScatteringMieHeight() << " "
          << r.getScatteringAreal() << " " << r.getScatteringEnergy() << " " << rc.x << " "
          << rc.y << " " << rc.z << " " << mc.x << " " << mc.y << " " << mc.z << "\n";
}

// What the oracle answers for one case, in its order, from the five values computed.
inline std::vector<float> scatteringOracleOrder(const vec4 &ray_beta, const vec4 &mie_beta,
                                                const vec4 &ray_dash, const vec4 &mie_dash,
                                                const vec4 &falloff) {
    std::vector<float> values;
    for (const vec4 *v : {&ray_beta, &mie_beta, &ray_dash, &mie_dash})
        values.insert(values.end(), {v->x, v->y, v->z});
    values.insert(values.end(), {ray_beta.w, mie_beta.w, falloff.x, falloff.y});
    return values;
}

// Compares each case's values, in the oracle's order, with what the script computes.
inline void expectScatteringOracle(const std::ostringstream &input,
                                   const std::vector<std::vector<float>> &actual) {
    ProcessResult python = runProgram(
        {"/usr/bin/python3",
         std::string(VELORIN_SOURCE_DIR) + "/tests/render/core/scripts/scattering.py"},
        {.input = input.str()});
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    for (const std::vector<float> &values : actual) {
        for (float value : values) {
            double expected = 0.0;
            ASSERT_TRUE(lines >> expected);
            EXPECT_NEAR(value, expected, 1e-6 * std::fabs(expected));
        }
    }
}
