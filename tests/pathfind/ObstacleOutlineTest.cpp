// Outlines of the obstacles: random cutting planes through the route pieces that meet placed
// obstacles, checked by shapely against the exact sections of the grown obstacles, and the
// cases with exact answers.

#include "corelib/VectorStack.h"
#include "tests/pathfind/ObstacleFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int PLANES_PER_KIND = 1000;

struct OutlineCase {
    const Obstacle *obstacle;
    float radius;
    vec4 plane;
    vec3 from, to;
    std::vector<vec3> ring;
};

// A route piece from a random point outside the grown obstacle (kept clear of the band that its
// outline adds) to where it first meets the obstacle, and a random plane through that piece.
bool randomCase(std::mt19937 &random, const Obstacle &obstacle, OutlineCase &c) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), radius(0.0f, OBSTACLE_MAX_RADIUS);
    c.obstacle = &obstacle;
    c.radius = radius(random);
    float reach = (obstacle.getBoundSphere().getRadius() + OBSTACLE_MAX_RADIUS) * 2.0f;
    auto point = [&] { return vec3(unit(random), unit(random), unit(random)) * reach; };
    vec3 p0 = point(), p1 = point(), hit;
    if (insideGrown(obstacle, p0, c.radius, 0.25f * reach) ||
        !obstacle.getIntersection(p0, p1, c.radius, &hit))
        return false;
    const mat4 &world = obstacle.getWorldTransform();
    c.from = world * p0;
    c.to = world * hit;
    vec3 n = normalize(cross(c.to - c.from, vec3(unit(random), unit(random), unit(random))));
    c.plane = vec4(n, -dot(n, c.to));
    return true;
}

std::string oracleLine(const OutlineCase &c) {
    std::ostringstream line;
    line.precision(9);
    line << oracleObstacle(*c.obstacle) << " " << c.radius;
    for (float value : c.obstacle->getWorldTransform().mat)
        line << " " << value;
    line << " " << c.plane.x << " " << c.plane.y << " " << c.plane.z << " " << c.plane.w;
    oracleVector(line, c.from);
    oracleVector(line, c.to);
    line << " " << c.ring.size();
    for (const vec3 &p : c.ring)
        oracleVector(line, p);
    return line.str();
}

// Every ring is closed and lies in its plane, with finite points in the caller's inline room;
// shapely finds it a simple polygon around the exact section, hugging it, and it begins where
// the route piece comes nearest to it (the sphere: on the side of the hit point). No corner
// lies farther from the surface than 0.15 of the grown obstacle's bounding radius; a capsule's
// corners may stand out farther: those behind an end on a cap lie 0.22 of the cap circle's
// radius out, and those widened to pass the section's bulge up to about as far.
TEST(ObstacleOutline, RingsSurroundTheExactSections) {
    std::mt19937 random(59);
    for (int type : OBSTACLE_TYPES) {
        std::vector<std::unique_ptr<Obstacle>> obstacles;
        for (const ObstaclePlacement &place : OBSTACLE_PLACEMENTS) {
            obstacles.push_back(makeObstacle(type, place.sizes));
            obstacles.back()->setWorldTransform(place.transform());
        }
        SCOPED_TRACE(obstacles[0]->getTypeName());
        std::vector<OutlineCase> cases;
        std::string input;
        while (cases.size() < size_t(PLANES_PER_KIND)) {
            OutlineCase c;
            if (!randomCase(random, *obstacles[cases.size() % 3], c))
                continue;
            VectorStack<vec3, 16> ring;
            ring.append(vec3(7.0f));
            int made = c.obstacle->getOutline(c.plane, c.from, c.to, c.radius, ring);
            ASSERT_EQ(made, ring.size() > 0);
            if (!made) {
                // Only a plane that touches a ball or a capsule's cap misses its section.
                EXPECT_NE(type, Node::OBSTACLE_BOX);
                continue;
            }
            ASSERT_GE(ring.size(), 5);
            ASSERT_LE(ring.size(), 16);
            EXPECT_EQ(std::memcmp(&ring[0], ring.last(), 12), 0) << "closed";
            for (const vec3 &p : ring) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                EXPECT_EQ(p.pad, 0.0f);
                EXPECT_LT(std::fabs(dot(vec3(c.plane), p) + c.plane.w), 1e-4f * (1.0f + length(p)));
            }
            c.ring.assign(ring.begin(), ring.end());
            input += oracleLine(c) + "\n";
            cases.push_back(std::move(c));
        }
        std::vector<double> checks = runObstacleOracle("outline_sections", input);
        ASSERT_EQ(checks.size(), cases.size() * 5);
        double widest = 0.0;
        for (size_t i = 0; i < cases.size(); i++) {
            const double *check = &checks[i * 5];
            EXPECT_EQ(check[0], 1.0) << "contains the section: " << oracleLine(cases[i]);
            EXPECT_LE(check[1], type == Node::OBSTACLE_CAPSULE ? 0.25 : 0.15)
                << "hugs the obstacle: " << oracleLine(cases[i]);
            EXPECT_LT(check[2], 1e-4) << "begins where it should: " << oracleLine(cases[i]);
            EXPECT_LT(std::fabs(check[3]), 1e-4)
                << "at the nearest point: " << oracleLine(cases[i]);
            EXPECT_EQ(check[4], 1.0) << "simple: " << oracleLine(cases[i]);
            widest = std::max(widest, check[1]);
        }
        RecordProperty(std::string(obstacles[0]->getTypeName()) + "_widest",
                       std::to_string(widest));
    }
}

} // namespace
