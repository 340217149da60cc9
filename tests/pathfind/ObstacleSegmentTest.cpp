// Segment tests of the obstacles: random segments swept by random radii against Bullet's ray
// test on the grown shapes (double precision, no margins) and numpy's entries in closed form,
// starts inside, and the world's obstacle query over placed obstacles.

#include "tests/pathfind/ObstacleFixture.h"
#include "tests/world/NodeFakes.h"
#include "world/WorldQueries.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int SEGMENTS_PER_OBSTACLE = 3334;
// The band around a surface within which a segment grazes it, and hit or miss may differ.
constexpr float GRAZING = 1e-4f;

btVector3 bt(const vec3 &v) {
    return btVector3(v.x, v.y, v.z);
}

// Bullet's shape of the obstacle grown by radius + offset on every side. The capsule is the
// union of its end balls and the cylinder between them: the convex cast of Bullet's own capsule
// (a segment with a margin) stops up to a hundredth of its radius off the surface, and now and
// then reports the far side.
struct BulletShape {
    BulletShape(const Obstacle &obstacle, float radius, float offset) {
        switch (obstacle.getType()) {
        case Node::OBSTACLE_BOX: {
            vec3 half = grownHalfSize(static_cast<const ObstacleBox &>(obstacle), radius + offset);
            auto *box = new btBoxShape(bt(half));
            box->setMargin(0.0);
            children.emplace_back(box);
            break;
        }
        case Node::OBSTACLE_SPHERE:
            children.emplace_back(new btSphereShape(
                static_cast<const ObstacleSphere &>(obstacle).getRadius() + radius + offset));
            break;
        default: {
            const ObstacleCapsule &capsule = static_cast<const ObstacleCapsule &>(obstacle);
            double r = capsule.getRadius() + radius + offset, h = capsule.getHeight() * 0.5;
            compound = std::make_unique<btCompoundShape>();
            for (double end : {-h, h}) {
                children.emplace_back(new btSphereShape(r));
                compound->addChildShape(
                    btTransform(btMatrix3x3::getIdentity(), btVector3(0.0, 0.0, end)),
                    children.back().get());
            }
            auto *side = new btCylinderShapeZ(btVector3(r, r, h));
            side->setMargin(0.0);
            children.emplace_back(side);
            compound->addChildShape(btTransform::getIdentity(), side);
            break;
        }
        }
    }
    btCollisionShape *get() const { return compound ? compound.get() : children.front().get(); }

    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btCompoundShape> compound;
};

struct BulletHit {
    bool hit;
    vec3 point;
};

// In the obstacle's own frame.
BulletHit bulletRay(const BulletShape &shape, const vec3 &p0, const vec3 &p1) {
    btCollisionObject object;
    object.setCollisionShape(shape.get());
    btTransform from(btMatrix3x3::getIdentity(), bt(p0)), to(btMatrix3x3::getIdentity(), bt(p1));
    btCollisionWorld::ClosestRayResultCallback result(bt(p0), bt(p1));
    btCollisionWorld::rayTestSingle(from, to, &object, shape.get(), btTransform::getIdentity(),
                                    result);
    const btVector3 &at = result.m_hitPointWorld;
    return {result.hasHit(), vec3(float(at.x()), float(at.y()), float(at.z()))};
}

// The unit normal of the grown surface at a local point on it.
vec3 surfaceNormal(const Obstacle &obstacle, const vec3 &p, float radius) {
    switch (obstacle.getType()) {
    case Node::OBSTACLE_BOX: {
        vec3 e = grownHalfSize(static_cast<const ObstacleBox &>(obstacle), radius);
        int axis = 0;
        for (int a = 1; a < 3; a++) {
            if (std::fabs(p[a]) / e[a] > std::fabs(p[axis]) / e[axis])
                axis = a;
        }
        vec3 n;
        n[axis] = p[axis] < 0.0f ? -1.0f : 1.0f;
        return n;
    }
    case Node::OBSTACLE_SPHERE:
        return normalize(p);
    default: {
        float h = static_cast<const ObstacleCapsule &>(obstacle).getHeight() * 0.5f;
        return normalize(p - vec3(0.0f, 0.0f, std::clamp(p.z, -h, h)));
    }
    }
}

struct Segment {
    vec3 p0, p1;
    float radius;
};

// Segments between random points of a box around the obstacle, twice its grown reach wide, swept
// by radii from 0 to OBSTACLE_MAX_RADIUS; inside picks those that start in the grown shape (shrunk
// by the grazing band), else those that start outside it (widened by the band).
std::vector<Segment> randomSegments(std::mt19937 &random, const Obstacle &obstacle, bool inside) {
    float reach = (obstacle.getBoundSphere().getRadius() + OBSTACLE_MAX_RADIUS) * 2.0f;
    std::uniform_real_distribution<float> coordinate(-reach, reach),
        radius(0.0f, OBSTACLE_MAX_RADIUS);
    auto point = [&] { return vec3(coordinate(random), coordinate(random), coordinate(random)); };
    std::vector<Segment> segments;
    while (segments.size() < size_t(SEGMENTS_PER_OBSTACLE)) {
        Segment s = {point(), point(), radius(random)};
        if (inside ? insideGrown(obstacle, s.p0, s.radius, -GRAZING)
                   : !insideGrown(obstacle, s.p0, s.radius, GRAZING))
            segments.push_back(s);
    }
    return segments;
}

// numpy's entry parameter of each segment (-1: none).
std::vector<double> numpyEntries(const Obstacle &obstacle, const std::vector<Segment> &segments) {
    std::ostringstream input;
    input.precision(9);
    input << oracleObstacle(obstacle) << "\n";
    for (const Segment &s : segments) {
        oracleVector(input, s.p0);
        oracleVector(input, s.p1);
        input << " " << s.radius << "\n";
    }
    std::vector<double> entries = runObstacleOracle("segment_entries", input.str());
    EXPECT_EQ(entries.size(), segments.size());
    entries.resize(segments.size(), -1.0);
    return entries;
}

// Outside the grazing band (where Bullet's shapes grown and shrunk by it agree) the decisions
// equal Bullet's, and where Bullet's cast disagrees now and then near an edge, numpy's closed
// form agrees with us. The points agree with Bullet within its cast's tolerance and with numpy
// within 1e-5 across the surface: a root moves along the segment by its error over the cosine
// of the angle at which the segment meets the surface.
TEST(ObstacleSegment, AgreesWithBulletAndTheClosedForms) {
    std::mt19937 random(182);
    for (int type : OBSTACLE_TYPES) {
        for (const ObstaclePlacement &place : OBSTACLE_PLACEMENTS) {
            std::unique_ptr<Obstacle> obstacle = makeObstacle(type, place.sizes);
            SCOPED_TRACE(std::string(obstacle->getTypeName()) + " of " +
                         std::to_string(place.sizes.a));
            std::vector<Segment> segments = randomSegments(random, *obstacle, false);
            std::vector<double> entries = numpyEntries(*obstacle, segments);
            int compared = 0, hits = 0, bullet_faults = 0;
            for (size_t i = 0; i < segments.size(); i++) {
                const Segment &s = segments[i];
                bool outer = bulletRay(BulletShape(*obstacle, s.radius, GRAZING), s.p0, s.p1).hit;
                if (outer != bulletRay(BulletShape(*obstacle, s.radius, -GRAZING), s.p0, s.p1).hit)
                    continue;
                compared++;
                vec3 point(1e9f);
                bool hit = obstacle->getIntersection(s.p0, s.p1, s.radius, &point);
                EXPECT_EQ(hit, bool(obstacle->getIntersection(s.p0, s.p1, s.radius, nullptr)));
                EXPECT_EQ(hit, entries[i] >= 0.0) << "segment " << i;
                if (hit != outer) {
                    bullet_faults++;
                    continue;
                }
                if (!hit) {
                    EXPECT_EQ(point, vec3(1e9f)) << "a miss leaves the point";
                    continue;
                }
                hits++;
                BulletHit expected = bulletRay(BulletShape(*obstacle, s.radius, 0.0f), s.p0, s.p1);
                EXPECT_TRUE(expected.hit);
                EXPECT_LT(length(point - expected.point), 1e-3f) << "segment " << i;
                vec3 exact = s.p0 + (s.p1 - s.p0) * float(entries[i]);
                float cosine = std::fabs(
                    dot(normalize(s.p1 - s.p0), surfaceNormal(*obstacle, exact, s.radius)));
                EXPECT_LT(length(point - exact) * cosine, 1e-5f * (1.0f + length(exact)))
                    << "segment " << i;
            }
            EXPECT_LE(bullet_faults, SEGMENTS_PER_OBSTACLE / 1000);
            EXPECT_GT(compared, SEGMENTS_PER_OBSTACLE * 99 / 100);
            EXPECT_GT(hits, SEGMENTS_PER_OBSTACLE / 20);
        }
    }
}

// From inside the grown box or capsule the start is the hit; the sphere too, unless the segment
// is shorter than 1e-3.
TEST(ObstacleSegment, StartsInsideHitAtTheStart) {
    std::mt19937 random(57);
    for (int type : OBSTACLE_TYPES) {
        std::unique_ptr<Obstacle> obstacle = makeObstacle(type, OBSTACLE_PLACEMENTS[1].sizes);
        SCOPED_TRACE(obstacle->getTypeName());
        std::vector<Segment> segments = randomSegments(random, *obstacle, true);
        for (Segment &s : segments) {
            vec3 point;
            ASSERT_TRUE(obstacle->getIntersection(s.p0, s.p1, s.radius, &point));
            EXPECT_EQ(std::memcmp(&point, &s.p0, 12), 0);
        }
        for (size_t i = 0; i < 100; i++) {
            Segment &s = segments[i];
            vec3 end = s.p0 + normalize(s.p1 - s.p0) * 9e-4f;
            EXPECT_EQ(obstacle->getIntersection(s.p0, end, s.radius, nullptr),
                      type != Node::OBSTACLE_SPHERE);
        }
    }
}

// The world's query carries the segment into each placed obstacle's frame and the nearest hit
// back: the same point as the obstacle's own test on the carried segment. An obstacle whose
// mask shares no bit with the query's is passed by.
TEST(ObstacleSegment, TheWorldQueryFindsTheNearestPlacedObstacle) {
    FakeWorld world;
    std::vector<std::unique_ptr<Obstacle>> obstacles;
    for (int i = 0; i < 3; i++) {
        const ObstaclePlacement &place = OBSTACLE_PLACEMENTS[i];
        obstacles.push_back(makeObstacle(OBSTACLE_TYPES[i], place.sizes));
        obstacles.back()->setWorldTransform(translate(vec3(8.0f * float(i), 0.0f, 0.0f)) *
                                            rotate(place.axis, place.angle));
    }
    world.settle();
    WorldQueries queries(&world.spatial);
    const vec3 p0(-10.0f, 0.2f, 0.1f), p1(30.0f, 0.2f, 0.1f);
    for (int skipped = 0; skipped < 3; skipped++) {
        obstacles[skipped]->setObstacleMask(2);
        vec3 point;
        ObstacleBase *found = queries.getObstacleIntersection(p0, p1, 0.25f, 1, nullptr, &point);
        ASSERT_EQ(found, obstacles[skipped == 0 ? 1 : 0].get()) << "mask 2 on " << skipped;
        vec3 local;
        ASSERT_TRUE(found->getIntersection(found->getIWorldTransform() * p0,
                                           found->getIWorldTransform() * p1, 0.25f, &local));
        vec3 expected = found->getWorldTransform() * local;
        EXPECT_LT(length(point - expected), 1e-5f);
        EXPECT_EQ(queries.getObstacleIntersection(p0, p1, 0.25f, 2, nullptr),
                  obstacles[skipped].get());
        obstacles[skipped]->setObstacleMask(1);
    }
    obstacles[0]->setObstacleMask(0);
    vec3 point;
    EXPECT_EQ(queries.getObstacleIntersection(p0, p1, 0.25f, -1, nullptr, &point),
              obstacles[1].get());
}

} // namespace
