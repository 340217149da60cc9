// The rail body: its path's closest points against a numpy brute force over samples of the
// path, the answers following the body's transform (GLM), the drawing, the clone and the keys
// and states.

#include "tests/physics/PhysicsFixture.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "physics/BodyRail.h"
#include "render/resources/Spline.h"
#include "tests/support/VisualizerScene.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

// A bent path of six frames with uneven times and turning rotations, saved to a file.
struct RailPath {
    RailPath() {
        const float times[6] = {0.0f, 0.5f, 1.5f, 2.0f, 3.5f, 4.0f};
        const vec3 points[6] = {vec3(0.0f),           vec3(1.0f, 0.0f, 0.0f),
                                vec3(2.0f, 1.0f, 0.0f), vec3(2.0f, 2.0f, 0.5f),
                                vec3(0.5f, 3.0f, 1.0f), vec3(-1.0f, 2.5f, 1.0f)};
        spline.setNumFrames(6);
        for (int i = 0; i < 6; i++) {
            spline.setFrameTime(i, times[i]);
            spline.setFramePosition(i, points[i]);
            spline.setFrameRotation(i, quat(vec3(0.0f, 0.0f, 1.0f), 30.0f * float(i)));
        }
        path = testing::TempDir() + "rail_" + std::to_string(getpid()) + ".spline";
        EXPECT_EQ(spline.save(path.c_str()), 1);
    }
    ~RailPath() { std::remove(path.c_str()); }

    Spline spline;
    std::string path;
};

glm::mat4 railGlm(const mat4 &m) {
    return glm::make_mat4(m.mat);
}

vec3 railPoint(const glm::vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

class BodyRailTest : public PhysicsTest {
protected:
    RailPath path;
};

// The closest parameter and position of 40 points near the path are those of numpy's closest
// of 10^4 samples of it, with the body moved and turned.
TEST_F(BodyRailTest, ClosestPointsAreTheSamplesNearest) {
    BodyRail rail;
    ASSERT_EQ(rail.setSplineName(path.path.c_str()), 1);
    EXPECT_STREQ(rail.getSplineName(), path.path.c_str());
    const mat4 place = mat4(quat(20.0f, -35.0f, 50.0f), vec3(3.0f, -1.0f, 2.0f));
    rail.setTransform(place);
    Random random(216);
    std::ostringstream input;
    input.precision(9);
    for (int i = 0; i < path.spline.getNumFrames(); i++) {
        const vec3 p = path.spline.getFramePosition(i);
        input << "frame " << path.spline.getFrameTime(i) << ' ' << p.x << ' ' << p.y << ' '
              << p.z << '\n';
    }
    input << "transform";
    for (float value : place.mat)
        input << ' ' << value;
    input << '\n';
    std::vector<vec3> points;
    for (int i = 0; i < 40; i++) {
        const float t = random.getFloat(0.0f, 4.0f);
        const vec3 near = rail.getSplinePosition(t) +
                          vec3(random.getFloat(-0.3f, 0.3f), random.getFloat(-0.3f, 0.3f),
                               random.getFloat(-0.3f, 0.3f));
        points.push_back(near);
        input << "point " << near.x << ' ' << near.y << ' ' << near.z << '\n';
    }
    const std::vector<double> theirs = runPhysicsNumbers("rail_closest", input.str());
    ASSERT_EQ(theirs.size(), points.size() * 4);
    for (size_t i = 0; i < points.size(); i++) {
        SCOPED_TRACE(i);
        const double *row = &theirs[i * 4];
        const vec3 expected{float(row[1]), float(row[2]), float(row[3])};
        // Samples lie 4e-4 apart in time, at most about 1e-3 apart along the path.
        EXPECT_NEAR(length(rail.getClosestPosition(points[i]) - expected), 0.0f, 2e-3f);
        const float parameter = rail.getClosestParameter(points[i]);
        EXPECT_NEAR(length(rail.getSplinePosition(parameter) - expected), 0.0f, 2e-3f);
        // The segment is the one whose time range holds the parameter.
        const int segment = rail.getClosestSegment(points[i]);
        EXPECT_LE(path.spline.getFrameTime(segment), parameter + 1e-5f);
        EXPECT_GE(path.spline.getFrameTime(segment + 1), parameter - 1e-5f);
    }
}

// Moving and turning the body moves every answer by the same transform (GLM's product), and
// the spline itself keeps its data.
TEST_F(BodyRailTest, AnswersFollowTheBody) {
    BodyRail rail;
    ASSERT_EQ(rail.setSplineName(path.path.c_str()), 1);
    const mat4 move = mat4(quat(-15.0f, 40.0f, 110.0f), vec3(-2.0f, 5.0f, 0.5f));
    const glm::mat4 m = railGlm(move);
    const glm::quat turn = glm::quat_cast(m);
    const vec3 probes[3] = {vec3(1.2f, 0.3f, 0.1f), vec3(2.4f, 1.8f, 0.2f), vec3(-0.5f, 2.9f, 1.2f)};
    const vec3 before_frame = path.spline.getFramePosition(2);
    for (const vec3 &probe : probes) {
        rail.setTransform(mat4_identity);
        const float parameter = rail.getClosestParameter(probe);
        const int segment = rail.getClosestSegment(probe);
        const vec3 position = rail.getClosestPosition(probe);
        const quat orientation = rail.getClosestOrientation(probe);
        rail.setTransform(move);
        const vec3 moved_probe = railPoint(m * glm::vec4(probe.x, probe.y, probe.z, 1.0f));
        EXPECT_NEAR(rail.getClosestParameter(moved_probe), parameter, 1e-4f);
        EXPECT_EQ(rail.getClosestSegment(moved_probe), segment);
        const vec3 expected = railPoint(m * glm::vec4(position.x, position.y, position.z, 1.0f));
        EXPECT_NEAR(length(rail.getClosestPosition(moved_probe) - expected), 0.0f, 1e-4f);
        const glm::quat q =
            turn * glm::quat(orientation.w, orientation.x, orientation.y, orientation.z);
        const quat got = rail.getClosestOrientation(moved_probe);
        EXPECT_NEAR(std::fabs(got.x * q.x + got.y * q.y + got.z * q.z + got.w * q.w), 1.0f, 1e-5f);
    }
    EXPECT_EQ(rail.getSpline()->getFramePosition(2), before_frame);
}

TEST_F(BodyRailTest, EdgeCases) {
    // Without frames: segment -1, parameter 0, the body's origin and rotation.
    BodyRail empty;
    const mat4 place = mat4(quat(0.0f, 0.0f, 90.0f), vec3(1.0f, 2.0f, 3.0f));
    empty.setTransform(place);
    EXPECT_EQ(empty.getClosestSegment(vec3(5.0f)), -1);
    EXPECT_EQ(empty.getClosestParameter(vec3(5.0f)), 0.0f);
    EXPECT_EQ(empty.getClosestPosition(vec3(5.0f)), vec3(1.0f, 2.0f, 3.0f));
    const quat q = empty.getClosestOrientation(vec3(5.0f)), r = quat(mat3(place));
    EXPECT_NEAR(std::fabs(q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w), 1.0f, 1e-6f);

    // No name: no key and a state byte 0; a state without a name empties a named rail. (A
    // state restores into a new body once the one that saved it is gone: it holds the id.)
    Buffer unnamed, state;
    Xml element("body");
    {
        BodyRail plain;
        Xml xml("body");
        ASSERT_EQ(plain.saveWorld(&xml), 1);
        EXPECT_FALSE(xml.isChild("spline"));
        ASSERT_EQ(plain.saveState(unnamed), 1);
        EXPECT_EQ(unnamed.getData()[0], 0);
        BodyRail named;
        ASSERT_EQ(named.setSplineName(path.path.c_str()), 1);
        ASSERT_EQ(named.saveState(state), 1);
        EXPECT_EQ(state.getData()[0], 1);
        ASSERT_EQ(named.saveWorld(&element), 1);
        EXPECT_EQ(std::string(element.getChild("spline")->getData().get()), path.path);
    }
    BodyRail restored;
    state.seekSet(0);
    ASSERT_EQ(restored.restoreState(state), 1);
    EXPECT_STREQ(restored.getSplineName(), path.path.c_str());
    EXPECT_EQ(restored.getSpline()->getNumFrames(), 6);
    Buffer cut;
    cut.write(state.getData(), 1, 3);
    cut.seekSet(0);
    EXPECT_EQ(restored.restoreState(cut), 0);
    EXPECT_EQ(log.errors, "BodyRail::restoreState(): unexpected end of stream\n");
    log.clear();
    unnamed.seekSet(0);
    ASSERT_EQ(restored.restoreState(unnamed), 1);
    EXPECT_STREQ(restored.getSplineName(), "");
    EXPECT_EQ(restored.getSpline()->getNumFrames(), 0);
    BodyRail loaded;
    ASSERT_EQ(loaded.loadWorld(&element), 1);
    EXPECT_EQ(loaded.getSpline()->getNumFrames(), 6);

    // A failed load keeps the name and leaves the path empty.
    const std::string missing = path.path + ".gone.spline";
    EXPECT_EQ(loaded.setSplineName(missing.c_str()), 0);
    EXPECT_STREQ(loaded.getSplineName(), missing.c_str());
    EXPECT_EQ(loaded.getSpline()->getNumFrames(), 0);
    EXPECT_NE(log.errors, "");
    log.clear();

    // A clone's spline is its own copy: editing it leaves the original's.
    BodyRail original;
    ASSERT_EQ(original.setSplineName(path.path.c_str()), 1);
    original.getSpline()->setFramePosition(0, vec3(9.0f));
    std::unique_ptr<Body> copy(original.clone(nullptr));
    auto *rail = static_cast<BodyRail *>(copy.get());
    EXPECT_EQ(rail->getType(), Body::BODY_RAIL);
    EXPECT_EQ(rail->getSpline()->getFramePosition(0), vec3(9.0f)) << "the data, not the file";
    rail->getSpline()->setFramePosition(1, vec3(-7.0f));
    EXPECT_EQ(original.getSpline()->getFramePosition(1), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NE(rail->getSpline(), original.getSpline());
}

// The path's five segments as lines in the body's place.
TEST_F(BodyRailTest, TheDrawing) {
    VisualizerScene scene;
    BodyRail rail;
    ASSERT_EQ(rail.setSplineName(path.path.c_str()), 1);
    rail.setTransform(translate(0.0f, 0.0f, 1.0f));
    rail.renderVisualizer();
    VisualizerScene::Drawn drawn = scene.draw();
    EXPECT_EQ(drawn.lines.size(), 2u * 5u);
}

} // namespace
