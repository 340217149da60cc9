#include "render/core/LightScissor.h"

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The rectangle and depth range as x0 x1 y0 y1 z0 z1.
struct ScissorBox {
    float v[6];
};

ScissorBox scissorBox(const LightScissor &s) {
    return {{s.getX(), s.getX() + s.getWidth(), s.getY(), s.getY() + s.getHeight(), s.getZNear(),
             s.getZFar()}};
}

void expectScissorBox(const LightScissor &s, const ScissorBox &expected, float tolerance) {
    ScissorBox box = scissorBox(s);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(box.v[i], expected.v[i], tolerance) << "bound " << i;
}

bool scissorInsideUnitRange(const LightScissor &s) {
    ScissorBox b = scissorBox(s);
    for (int i = 0; i < 6; i += 2) {
        if (!(0.0f <= b.v[i] && b.v[i] <= b.v[i + 1] && b.v[i + 1] <= 1.0f))
            return false;
    }
    return true;
}

// A camera with a 90-degree square view, near plane 0.1: a camera-space point (x, y, z) in front
// of it lands at x / -z, y / -z in normalised coordinates.
LightScissor scissorSquareView() {
    LightScissor s;
    s.set(perspective(90.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    return s;
}

TEST(LightScissorClip, NarrowsAndRejects) {
    struct ClipCase {
        const char *name;
        vec3 min, max;
        int result;
        ScissorBox box;
    };
    const ClipCase cases[] = {
        {"a box beyond the cube keeps the rectangle", vec3(-2.0f), vec3(2.0f), 1,
         {{0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        {"a box inside narrows", vec3(-0.2f, -1.0f, 0.0f), vec3(0.2f, 0.0f, 1.0f), 1,
         {{0.4f, 0.6f, 0.0f, 0.5f, 0.5f, 1.0f}}},
        {"touching the right edge leaves zero width", vec3(0.5f, -1.0f, -1.0f), vec3(1.0f), 1,
         {{0.75f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        {"left of the rectangle", vec3(-1.0f), vec3(-0.6f, 1.0f, 1.0f), 0,
         {{0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        {"beyond the far side", vec3(-1.0f, -1.0f, 1.5f), vec3(1.0f, 1.0f, 2.0f), 0,
         {{0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        {"a NaN box narrows nothing", vec3(std::nanf("")), vec3(std::nanf("")), 1,
         {{0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f}}},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        LightScissor s;
        s.setRect(0.25f, 0.75f, 0.0f, 1.0f);
        EXPECT_EQ(s.clip(c.min, c.max), c.result);
        expectScissorBox(s, c.box, 0.0f);
    }
}

TEST(LightScissorSphere, EdgeCases) {
    struct SphereCase {
        const char *name;
        vec3 centre;
        float radius;
        int result;
    };
    const SphereCase cases[] = {
        {"the eye inside", vec3(0.5f, 0.0f, -1.0f), 3.0f, 1},
        {"wholly behind the eye", vec3(0.0f, 0.0f, 5.0f), 2.0f, 0},
        {"beyond the far plane", vec3(0.0f, 0.0f, -200.0f), 2.0f, 0},
    };
    for (const SphereCase &c : cases) {
        SCOPED_TRACE(c.name);
        LightScissor s = scissorSquareView();
        EXPECT_EQ(s.sphere(c.radius, translate(c.centre)), c.result);
    }
    // Containing the eye, only the depth range narrows: the far side at z = -4.
    LightScissor s = scissorSquareView();
    ASSERT_EQ(s.sphere(3.0f, translate(vec3(0.5f, 0.0f, -1.0f))), 1);
    vec3 far;
    proj(far, perspective(90.0f, 1.0f, 0.1f, 100.0f), vec3(0.0f, 0.0f, -4.0f));
    expectScissorBox(s, {{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, (far.z + 1.0f) * 0.5f}}, 1e-6f);
}

// A sphere of radius 1 at distance 2 along -z covers a cone of half-angle 30 degrees: x and y
// within +-tan(30) in normalised coordinates.
TEST(LightScissorSphere, TangentsOfACentredSphere) {
    LightScissor s = scissorSquareView();
    ASSERT_EQ(s.sphere(1.0f, translate(vec3(0.0f, 0.0f, -2.0f))), 1);
    float t = std::tan(float(M_PI) / 6.0f);
    ScissorBox box = scissorBox(s);
    EXPECT_NEAR(box.v[0], (1.0f - t) * 0.5f, 1e-5f);
    EXPECT_NEAR(box.v[1], (1.0f + t) * 0.5f, 1e-5f);
    EXPECT_NEAR(box.v[2], (1.0f - t) * 0.5f, 1e-5f);
    EXPECT_NEAR(box.v[3], (1.0f + t) * 0.5f, 1e-5f);
}

TEST(LightScissorEllipsoid, NearSpheresTakeTheSphereRule) {
    const mat4 at = translate(vec3(3.0f, 2.0f, -12.0f));
    LightScissor sphere5 = scissorSquareView(), sphere501 = scissorSquareView();
    ASSERT_EQ(sphere5.sphere(5.0f, at), 1);
    ASSERT_EQ(sphere501.sphere(5.01f, at), 1);

    // Radii equal within 1e-6 are a sphere.
    LightScissor round = scissorSquareView();
    ASSERT_EQ(round.ellipsoid(vec3(5.0f, 5.0f, 5.0000005f), at), 1);
    expectScissorBox(round, scissorBox(sphere5), 0.0f);

    // The outline seen along y is a circle of 5, the one seen along x nearly one of 5.01: each
    // extent takes the sphere rule with the larger radius, the depth that of radius 5.
    LightScissor nearly = scissorSquareView();
    ASSERT_EQ(nearly.ellipsoid(vec3(5.0f, 5.01f, 5.0f), at), 1);
    ScissorBox a = scissorBox(sphere5), b = scissorBox(sphere501);
    expectScissorBox(nearly, {{a.v[0], a.v[1], b.v[2], b.v[3], a.v[4], a.v[5]}}, 1e-6f);
}

TEST(LightScissorEllipsoid, EyeInsideKeepsTheRectangle) {
    LightScissor s = scissorSquareView();
    mat4 turned = translate(vec3(0.0f, 0.0f, -0.5f)) * rotateY(30.0f);
    ASSERT_EQ(s.ellipsoid(vec3(4.0f, 1.0f, 2.0f), turned), 1);
    ScissorBox box = scissorBox(s);
    EXPECT_EQ(box.v[0], 0.0f);
    EXPECT_EQ(box.v[1], 1.0f);
    EXPECT_EQ(box.v[2], 0.0f);
    EXPECT_EQ(box.v[3], 1.0f);
}

// A box in front of the light, x 0.05 to 0.1, y -0.05 to 0.05, z -1 to 1, straddles the eye:
// the part in front of the near plane (z -1 to -0.1) spans x / -z from 0.05 to 1 and y / -z from
// -0.5 to 0.5.
TEST(LightScissorFrustum, CrossingTheNearPlaneTakesItsSection) {
    LightScissor s = scissorSquareView();
    ASSERT_EQ(s.frustum(ortho(0.05f, 0.1f, -0.05f, 0.05f, -1.0f, 1.0f)), 1);
    ScissorBox box = scissorBox(s);
    EXPECT_NEAR(box.v[0], 0.525f, 1e-5f);
    EXPECT_NEAR(box.v[1], 1.0f, 1e-5f);
    EXPECT_NEAR(box.v[2], 0.25f, 1e-5f);
    EXPECT_NEAR(box.v[3], 0.75f, 1e-5f);
    EXPECT_NEAR(box.v[4], 0.0f, 1e-5f);
}

TEST(LightScissorFrustum, WhollyBehindTheNearPlaneCulls) {
    LightScissor s = scissorSquareView();
    EXPECT_EQ(s.frustum(ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.05f, -3.0f)), 0);
}

TEST(LightScissorPolygon, PortalCases) {
    struct PolygonCase {
        const char *name;
        std::vector<vec3> points;
        int result;
        ScissorBox box;
    };
    const PolygonCase cases[] = {
        {"a square ahead",
         {vec3(-1.0f, -1.0f, -4.0f), vec3(1.0f, -1.0f, -4.0f), vec3(1.0f, 1.0f, -4.0f),
          vec3(-1.0f, 1.0f, -4.0f)},
         1,
         {{0.375f, 0.625f, 0.375f, 0.625f, 0.0f, 1.0f}}},
        {"off the right of the screen",
         {vec3(5.0f, -1.0f, -2.0f), vec3(7.0f, -1.0f, -2.0f), vec3(7.0f, 1.0f, -2.0f)},
         0,
         {{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        {"no points", {}, 0, {{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        // One corner behind the eye: the edges to it pass z = -0.1 19/30 of the way, at
        // y = -+0.1 * 11/30, which lands at -+11/30; dividing that corner by |w| would have put
        // it at y = 0 and given y 0.475 to 0.525.
        {"reaching behind the eye",
         {vec3(1.0f, -0.1f, -2.0f), vec3(1.0f, 0.1f, -2.0f), vec3(0.5f, 0.0f, 1.0f)},
         1,
         {{0.75f, 1.0f, (1.0f - 11.0f / 30.0f) * 0.5f, (1.0f + 11.0f / 30.0f) * 0.5f, 0.0f, 1.0f}}},
    };
    for (const PolygonCase &c : cases) {
        SCOPED_TRACE(c.name);
        LightScissor s = scissorSquareView();
        EXPECT_EQ(s.polygon(c.points.data(), int(c.points.size()), mat4_identity), c.result);
        if (c.result)
            expectScissorBox(s, c.box, 1e-5f);
    }
}

TEST(LightScissorNarrowing, PortalThenVolumeIntersect) {
    LightScissor s = scissorSquareView();
    const vec3 portal[] = {vec3(0.0f, -1.0f, -2.0f), vec3(2.0f, -1.0f, -2.0f),
                           vec3(2.0f, 1.0f, -2.0f), vec3(0.0f, 1.0f, -2.0f)};
    ASSERT_EQ(s.polygon(portal, 4, mat4_identity), 1);
    ASSERT_EQ(s.sphere(1.0f, translate(vec3(0.0f, 0.0f, -2.0f))), 1);
    float t = std::tan(float(M_PI) / 6.0f);
    ScissorBox box = scissorBox(s);
    EXPECT_NEAR(box.v[0], 0.5f, 1e-5f);
    EXPECT_NEAR(box.v[1], (1.0f + t) * 0.5f, 1e-5f);
    // A sphere to the left of the portal leaves nothing.
    EXPECT_EQ(s.sphere(0.5f, translate(vec3(-2.0f, 0.0f, -4.0f))), 0);
}

// Non-finite volumes may cull the light or leave it whole, but never leave a non-finite or
// inverted rectangle behind.
TEST(LightScissorNarrowing, NonFiniteVolumesKeepTheRecordValid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const mat4 at_nan = translate(vec3(nan, 0.0f, -3.0f)), at_inf = translate(vec3(inf, 0.0f, -3.0f));
    const vec3 points[] = {vec3(nan), vec3(1.0f, 0.0f, -2.0f), vec3(0.0f, 1.0f, -2.0f)};
    const std::function<int(LightScissor &)> cases[] = {
        [&](LightScissor &s) { return s.sphere(nan, mat4_identity); },
        [&](LightScissor &s) { return s.sphere(1.0f, at_nan); },
        [&](LightScissor &s) { return s.sphere(1.0f, at_inf); },
        [&](LightScissor &s) { return s.ellipsoid(vec3(1.0f, nan, 2.0f), mat4_identity); },
        [&](LightScissor &s) { return s.ellipsoid(vec3(1.0f, 3.0f, 2.0f), at_nan); },
        [&](LightScissor &s) { return s.ellipsoid(vec3(1.0f, 3.0f, 2.0f), at_inf); },
        [&](LightScissor &s) { return s.frustum(mat4()); },
        [&](LightScissor &s) { return s.frustum(mat4(nan)); },
        [&](LightScissor &s) { return s.polygon(points, 3, mat4_identity); },
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        LightScissor s = scissorSquareView();
        cases[i](s);
        EXPECT_TRUE(scissorInsideUnitRange(s)) << "case " << i;
    }
}

// One volume of the oracle's file: the view, the volume's numbers, the bounds of its samples in
// front of the near plane and how far a tight rectangle may reach.
struct ScissorOracleVolume {
    std::string kind;
    mat4 projection, modelview;
    std::vector<float> numbers;
    ScissorBox near, limit;
};

bool readScissorVolume(const std::string &line, ScissorOracleVolume &volume) {
    std::istringstream words(line);
    words >> volume.kind;
    std::vector<float> all;
    for (std::string word; words >> word;)
        all.push_back(std::stof(word));
    if (all.size() < 44)
        return false;
    volume.projection = mat4(&all[0]);
    volume.modelview = mat4(&all[16]);
    volume.numbers.assign(all.begin() + 32, all.end() - 12);
    for (int i = 0; i < 6; i++) {
        volume.near.v[i] = all[all.size() - 12 + i];
        volume.limit.v[i] = all[all.size() - 6 + i];
    }
    return true;
}

int narrowScissorByVolume(LightScissor &s, const ScissorOracleVolume &volume) {
    const float *n = volume.numbers.data();
    if (volume.kind == "sphere")
        return s.sphere(n[0], mat4(n + 1));
    if (volume.kind == "ellipsoid")
        return s.ellipsoid(vec3(n[0], n[1], n[2]), mat4(n + 3));
    if (volume.kind == "frustum")
        return s.frustum(mat4(n));
    std::vector<vec3> points(static_cast<size_t>(n[0]));
    for (size_t i = 0; i < points.size(); i++)
        points[i] = vec3(n[1 + 3 * i], n[2 + 3 * i], n[3 + 3 * i]);
    return s.polygon(points.data(), int(points.size()), mat4(n + 1 + 3 * points.size()));
}

// The samples' bounds within the viewport; false when none lies on it.
bool scissorOnScreen(const ScissorBox &samples, ScissorBox &clamped) {
    for (int i = 0; i < 6; i += 2) {
        if (!(samples.v[i] <= 1.0f && samples.v[i + 1] >= 0.0f))
            return false;
        clamped.v[i] = std::max(samples.v[i], 0.0f);
        clamped.v[i + 1] = std::min(samples.v[i + 1], 1.0f);
    }
    return true;
}

// How far the rectangle reaches past the limit along an axis (0 x, 1 y).
float scissorExcessAlong(const ScissorBox &box, const ScissorBox &limit, int axis) {
    int i = 2 * axis;
    return std::max(limit.v[i] - box.v[i], box.v[i + 1] - limit.v[i + 1]);
}

// How far the rectangle falls short of the samples, the worst over the first bounds values.
float scissorShortfall(const ScissorBox &box, const ScissorBox &samples, int bounds) {
    float shortfall = -1.0f;
    for (int i = 0; i < bounds; i += 2) {
        shortfall = std::max(shortfall, box.v[i] - samples.v[i]);
        shortfall = std::max(shortfall, samples.v[i + 1] - box.v[i + 1]);
    }
    return shortfall;
}

// How a kind of volume is held to the samples.
struct ScissorOracleRule {
    // The rectangle may fall this far short of the samples: the planes of ellipsoids come from
    // ten steps of false position, which stop short of the root by up to 0.2 % of the viewport.
    float shortfall;
    // Polygons keep the whole depth range.
    int bounds;
    // Ellipsoids whose two tangent planes fall between the same pair of the search's samples
    // (narrow outlines seen near the x or y axis, where the samples lie 37 degrees apart) keep
    // the whole extent along that axis.
    bool may_keep_whole;
};

ScissorOracleRule scissorOracleRule(const std::string &kind) {
    if (kind == "ellipsoid")
        return {2e-3f, 6, true};
    return {1e-4f, kind == "polygon" ? 4 : 6, false};
}

// 10^4 random volumes seen by random cameras: each rectangle contains the projection of the
// volume's surface samples that lie in front of the near plane and reaches at most 2 % of the
// viewport past what planes through the eye (or, across the eye's plane, the near plane) allow.
TEST(LightScissorOracle, RectanglesContainTheSampledVolumes) {
    std::string path = testing::TempDir() + "light_scissor_" + std::to_string(getpid()) + ".txt";
    ProcessResult python = runProgram(
        {"/usr/bin/python3",
         std::string(VELORIN_SOURCE_DIR) + "/tests/render/core/scripts/light_scissor.py", "10000",
         "7", path});
    ASSERT_EQ(python.status, 0) << python.output;
    std::ifstream file(path);
    int count = 0, visible = 0, failures = 0, kept_whole = 0;
    for (std::string line; std::getline(file, line); count++) {
        ScissorOracleVolume volume;
        ASSERT_TRUE(readScissorVolume(line, volume)) << line;
        LightScissor s;
        s.set(volume.projection, volume.modelview);
        int result = narrowScissorByVolume(s, volume);
        ScissorBox box = scissorBox(s), samples, limit = {{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}};
        if (!scissorOnScreen(volume.near, samples)) {
            EXPECT_TRUE(scissorInsideUnitRange(s)) << line;
            continue;
        }
        visible++;
        scissorOnScreen(volume.limit, limit);
        ScissorOracleRule rule = scissorOracleRule(volume.kind);
        bool good = result == 1 && scissorShortfall(box, samples, rule.bounds) <= rule.shortfall;
        for (int axis = 0; axis < 2; axis++) {
            if (scissorExcessAlong(box, limit, axis) <= 0.02f)
                continue;
            bool whole = box.v[2 * axis] == 0.0f && box.v[2 * axis + 1] == 1.0f;
            if (rule.may_keep_whole && whole)
                kept_whole++;
            else
                good = false;
        }
        if (!good && ++failures <= 10)
            ADD_FAILURE() << "result " << result << "\n" << line;
    }
    std::remove(path.c_str());
    EXPECT_EQ(count, 10000);
    EXPECT_EQ(failures, 0);
    // Enough of the volumes are seen for the check to mean something, and the search misses
    // the planes of few ellipsoids.
    EXPECT_GT(visible, 5000);
    EXPECT_LE(kept_whole, 25);
}

} // namespace
