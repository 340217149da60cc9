#include "pathfind/PathFind.h"
#include "platform/EngineGlobals.h"
#include "tests/pathfind/NavigationFixture.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(PathRoute, SettersKeepTheirLowerBounds) {
    using Setter = void (PathRoute::*)(float);
    using Getter = float (PathRoute::*)() const;
    struct Case {
        const char *name;
        Setter set;
        Getter get;
        float low;
        float fallback; // the default
    };
    const Case cases[] = {
        {"radius", &PathRoute::setRadius, &PathRoute::getRadius, 0.0f, 0.0f},
        {"height", &PathRoute::setHeight, &PathRoute::getHeight, 0.0f, 0.0f},
        {"velocity", &PathRoute::setVelocity, &PathRoute::getVelocity, 1e-6f, 1.0f},
        {"max time", &PathRoute::setMaxTime, &PathRoute::getMaxTime, 0.0f, 1e9f},
        {"max angle", &PathRoute::setMaxAngle, &PathRoute::getMaxAngle, 0.0f, 0.0f},
        {"max height", &PathRoute::setMaxHeight, &PathRoute::getMaxHeight, 0.0f, 1e9f},
        {"max dangerous", &PathRoute::setMaxDangerous, &PathRoute::getMaxDangerous, 0.0f, 1e9f},
    };
    for (const Case &c : cases) {
        PathRoute route;
        EXPECT_EQ((route.*c.get)(), c.fallback) << c.name;
        for (float value : {-1.0f, 0.0f, NAN, -INFINITY}) {
            (route.*c.set)(value);
            EXPECT_EQ((route.*c.get)(), c.low) << c.name << " " << value;
        }
        (route.*c.set)(2.5f);
        EXPECT_EQ((route.*c.get)(), 2.5f) << c.name;
    }
    EXPECT_EQ(PathRoute(-1.0f).getRadius(), 0.0f);
}

TEST(PathRoute, ExclusionListsKeepFirstOccurrencesAndForgetDeletedNodes) {
    NavigationScene scene;
    NavigationSector *a = scene.addSector(vec3(0.0f), vec3(1.0f));
    NavigationSector *b = scene.addSector(vec3(5.0f, 0.0f, 0.0f), vec3(1.0f));
    PathRoute route;
    Vector<Node *> nodes;
    for (Node *node : {static_cast<Node *>(a), static_cast<Node *>(b), static_cast<Node *>(a)})
        nodes.append(node);
    route.setExcludeNavigations(nodes);
    ASSERT_EQ(route.getExcludeNavigations().size(), 2);
    route.addExcludeNavigation(b);
    route.addExcludeObstacle(a);
    EXPECT_EQ(route.getExcludeNavigations().size(), 2);
    route.removeExcludeNavigation(a);
    ASSERT_EQ(route.getExcludeNavigations().size(), 1);
    EXPECT_EQ(route.getExcludeNavigations()[0], b);
    scene.remove(b);
    scene.remove(a);
    EXPECT_EQ(route.getExcludeNavigations().size(), 0);
    EXPECT_EQ(route.getExcludeObstacles().size(), 0);
}

// A row of three sectors along x, each 2 wide and overlapping by 0.4; their floors at z = 0.
struct Row {
    NavigationScene scene;
    NavigationSector *sectors[3];

    Row() {
        for (int i = 0; i < 3; i++)
            sectors[i] = scene.addSector(vec3(1.6f * float(i), 0.0f, 0.0f), vec3(2.0f, 2.0f, 2.0f));
        scene.settle();
    }
};

TEST(PathRoute, AOneNodeRouteTakesThatNodesPath) {
    Row row;
    row.sectors[0]->setVelocity(2.0f);
    row.sectors[0]->setDangerous(0.5f);
    PathRoute route;
    route.setVelocity(4.0f);
    route.create2D(vec3(-0.5f, -0.5f, 0.3f), vec3(0.5f, 0.5f, 0.3f), 0);
    EXPECT_TRUE(route.isReady());
    ASSERT_TRUE(route.isReached());
    ASSERT_EQ(route.getNumPoints(), 2);
    EXPECT_EQ(route.getPoint(0), vec3(-0.5f, -0.5f, 0.0f));
    EXPECT_EQ(route.getNavigation(1), row.sectors[0]);
    EXPECT_EQ(route.getObstacle(1), nullptr);
    EXPECT_FLOAT_EQ(route.getDistance(), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(route.getTime(), std::sqrt(2.0f) / 8.0f);
    EXPECT_EQ(route.getDangerous(), 0.5f);
    LogRecorder log;
    EXPECT_EQ(route.getPoint(2), vec3(0.0f));
    EXPECT_EQ(route.getNavigation(-1), nullptr);
    EXPECT_EQ(route.getObstacle(7), nullptr);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{"PathRoute::getPoint(): bad point number 2\n",
                                        "PathRoute::getNavigation(): bad point number -1\n",
                                        "PathRoute::getObstacle(): bad point number 7\n"}));
}

// A route asked for at once right after sectors are made (a script's new NavigationSector, then
// create2D or create3D in the same call) finds them before the world's next update: alone, two
// new ones that overlap, and a new one beside one the index already holds.
TEST(PathRoute, ARouteAtOnceFindsTheSectorsJustMade) {
    const struct {
        const char *name;
        int settled; // the sectors already in the index, from the first
        vec3 goal;
    } cases[] = {
        {"one new sector", 0, vec3(0.5f, 0.5f, 0.3f)},
        {"two new sectors", 0, vec3(1.9f, 0.2f, 0.3f)},
        {"a new sector beside an old one", 1, vec3(1.9f, 0.2f, 0.3f)},
    };
    for (const auto &c : cases) {
        for (int space : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + (space == 2 ? " 2D" : " 3D"));
            NavigationScene scene;
            NavigationSector *sectors[2];
            for (int i = 0; i < 2; i++) {
                sectors[i] = scene.addSector(vec3(1.6f * float(i), 0.0f, 0.0f), vec3(2.0f));
                if (i < c.settled)
                    scene.settle();
            }
            ASSERT_GT(scene.world.spatial.getNumPendingItems(), 0);
            PathRoute route;
            const vec3 start(-0.5f, -0.5f, 0.3f);
            if (space == 2)
                route.create2D(start, c.goal, 0);
            else
                route.create3D(start, c.goal, 0);
            EXPECT_TRUE(route.isReady());
            ASSERT_TRUE(route.isReached());
            EXPECT_EQ(route.getNavigation(0), sectors[0]);
            EXPECT_EQ(route.getNavigation(route.getNumPoints() - 1),
                      c.goal.x > 1.0f ? sectors[1] : sectors[0]);
        }
    }
}

// The start in the first sector, the goal in the last: every way the first sector is refused
// leaves a ready route without a result.
TEST(PathRoute, UnusableStartNodesGiveNoRoute) {
    struct Case {
        const char *name;
        void (*spoil)(PathRoute &route, NavigationSector *first);
    };
    const Case cases[] = {
        {"usable", [](PathRoute &, NavigationSector *) {}},
        {"mask", [](PathRoute &, NavigationSector *first) { first->setNavigationMask(2); }},
        {"dangerous",
         [](PathRoute &route, NavigationSector *first) {
             first->setDangerous(2.0f);
             route.setMaxDangerous(1.0f);
         }},
        {"excluded",
         [](PathRoute &route, NavigationSector *first) { route.addExcludeNavigation(first); }},
        {"too slow", [](PathRoute &route, NavigationSector *) { route.setMaxTime(1.0f); }},
    };
    for (const Case &c : cases) {
        Row row;
        PathRoute route;
        c.spoil(route, row.sectors[0]);
        route.create2D(vec3(-0.5f, 0.2f, 0.0f), vec3(4.0f, -0.3f, 0.0f), 0);
        EXPECT_TRUE(route.isReady()) << c.name;
        EXPECT_EQ(route.isReached(), c.spoil == cases[0].spoil) << c.name;
        if (!route.isReached()) {
            EXPECT_EQ(route.getNumPoints(), 0) << c.name;
            continue;
        }
        // Each sector's run ends where the next one's begins, on the same floor.
        ASSERT_EQ(route.getNumPoints(), 6);
        EXPECT_EQ(route.getPoint(1), route.getPoint(2));
        EXPECT_EQ(route.getNavigation(0), row.sectors[0]);
        EXPECT_EQ(route.getNavigation(5), row.sectors[2]);
        // Straight to each next floor's nearest edge point, then to the goal.
        float expected = 1.1f + 1.6f + length(vec3(1.8f, -0.5f, 0.0f));
        EXPECT_NEAR(route.getDistance(), expected, 1e-4f);
        EXPECT_FLOAT_EQ(route.getTime(), route.getDistance());
    }
}

// Two ways from a to d of equal cost, through b or c, which mirror each other across y = 0:
// the node ids decide, so swapping the ids swaps the way.
TEST(PathRoute, EqualEstimatesFollowNodeIds) {
    NavigationScene scene;
    NavigationSector *a = scene.addSector(vec3(0.0f), vec3(2.0f, 4.0f, 2.0f));
    NavigationSector *b = scene.addSector(vec3(1.6f, 1.0f, 0.0f), vec3(2.0f, 2.0f, 2.0f));
    NavigationSector *c = scene.addSector(vec3(1.6f, -1.0f, 0.0f), vec3(2.0f, 2.0f, 2.0f));
    NavigationSector *d = scene.addSector(vec3(3.2f, 0.0f, 0.0f), vec3(2.0f, 4.0f, 2.0f));
    scene.settle();
    ASSERT_EQ(a->getNumNavigations(), 2);
    ASSERT_EQ(d->getNumNavigations(), 2);
    auto middle = [&]() {
        PathRoute route;
        route.create2D(vec3(0.0f), vec3(3.2f, 0.0f, 0.0f), 0);
        EXPECT_TRUE(route.isReached());
        return route.getNumPoints() > 2 ? route.getNavigation(2) : nullptr;
    };
    Navigation *first = middle();
    ASSERT_TRUE(first == b || first == c);
    int id_b = b->getID(), id_c = c->getID(), spare = 0x7ffffff0;
    while (Node::isNodeID(spare))
        spare--;
    ASSERT_TRUE(b->setID(spare));
    ASSERT_TRUE(c->setID(id_b));
    ASSERT_TRUE(b->setID(id_c));
    Navigation *second = middle();
    EXPECT_NE(first, second);
    EXPECT_EQ(middle(), second);
}

// The third segment of a found route crosses an obstacle placed after the search.
TEST(PathRoute, IntersectionNamesTheFirstBlockedSegment) {
    Row row;
    PathRoute route(0.1f);
    route.create2D(vec3(-0.5f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(route.getNumPoints(), 6);
    vec3 point;
    int num = -1;
    EXPECT_EQ(route.getIntersection(point, num), nullptr);
    EXPECT_EQ(num, -1);
    vec3 middle = (route.getPoint(2) + route.getPoint(3)) * 0.5f;
    ObstacleSphere *ball = row.scene.addSphere(middle, 0.05f);
    row.scene.settle();
    EXPECT_EQ(route.getIntersection(point, num), ball);
    EXPECT_EQ(num, 2);
    route.addExcludeObstacle(ball);
    EXPECT_EQ(route.getIntersection(point, num), nullptr);
}

// A route round an obstacle: its corners carry the obstacle; the state gives every field back
// to a route that takes over the saved identifier.
TEST(PathRoute, StatesRoundTripAndRefuseATakenIdentifier) {
    NavigationScene scene;
    NavigationSector *sector = scene.addSector(vec3(0.0f), vec3(10.0f, 10.0f, 2.0f));
    ObstacleBox *box = scene.addBox(vec3(0.0f), vec3(1.0f, 1.0f, 2.0f));
    scene.settle();
    auto route = std::make_unique<PathRoute>(0.2f);
    route->setNavigationMask(3);
    route->setHeight(1.5f);
    route->setMaxHeight(0.25f);
    route->addExcludeNavigation(scene.addSector(vec3(50.0f, 0.0f, 0.0f), vec3(1.0f)));
    route->create2D(vec3(-3.0f, 0.1f, 0.0f), vec3(3.0f, 0.0f, 0.0f), 0);
    ASSERT_TRUE(route->isReached());
    int with_obstacle = 0;
    for (int i = 0; i < route->getNumPoints(); i++)
        with_obstacle += route->getObstacle(i) == box;
    EXPECT_GT(with_obstacle, 0);
    std::string state = savedState(*route);
    int id = route->getID();
    std::vector<vec3> points = routePoints(*route);
    LogRecorder log;
    PathRoute other;
    Buffer buffer;
    fillBuffer(buffer, state);
    EXPECT_FALSE(other.restoreState(buffer));
    EXPECT_EQ(log.errors, "PathRoute::restoreState(): can't restore route identifier\n");
    route.reset();
    PathRoute restored;
    fillBuffer(buffer, state);
    ASSERT_TRUE(restored.restoreState(buffer)) << log.errors;
    EXPECT_EQ(restored.getID(), id);
    EXPECT_EQ(PathRoute::getRoute(id), &restored);
    EXPECT_EQ(restored.getNavigationMask(), 3);
    EXPECT_EQ(restored.getHeight(), 1.5f);
    EXPECT_EQ(restored.getMaxHeight(), 0.25f);
    EXPECT_EQ(restored.getRadius(), 0.2f);
    EXPECT_TRUE(restored.isReady() && restored.isReached());
    EXPECT_EQ(routePoints(restored), points);
    EXPECT_EQ(restored.getNavigation(0), sector);
    EXPECT_EQ(restored.getExcludeNavigations().size(), 1);
    EXPECT_EQ(savedState(restored), state);
    scene.remove(box);
    for (int i = 0; i < restored.getNumPoints(); i++)
        EXPECT_EQ(restored.getObstacle(i), nullptr);
    // The obstacle is gone: the saved state now names a missing node.
    fillBuffer(buffer, state);
    log.clear();
    restored.restoreState(buffer);
    EXPECT_TRUE(log.has("obstacle node id\n"));
}

// Cut states and values that are not finite fail with a message and never crash.
TEST(PathRoute, DamagedStatesFail) {
    Row row;
    auto source = std::make_unique<PathRoute>(0.1f);
    source->create2D(vec3(-0.5f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    std::string state = savedState(*source);
    source.reset();
    LogRecorder log;
    for (size_t cut = 0; cut < state.size(); cut += 5) {
        PathRoute route;
        Buffer buffer;
        fillBuffer(buffer, state.substr(0, cut));
        EXPECT_FALSE(route.restoreState(buffer)) << cut;
    }
    std::string bad = state;
    const float nan = NAN;
    std::memcpy(&bad[12], &nan, 4); // the radius
    PathRoute route;
    Buffer buffer;
    fillBuffer(buffer, bad);
    log.clear();
    EXPECT_FALSE(route.restoreState(buffer));
    EXPECT_EQ(log.errors, "PathRoute::restoreState(): bad route value nan\n");
    std::string huge = state;
    const int count = 0x7fffffff;
    std::memcpy(&huge[62], &count, 4); // the point count
    fillBuffer(buffer, huge);
    log.clear();
    EXPECT_FALSE(route.restoreState(buffer));
    EXPECT_EQ(log.errors, "PathRoute::restoreState(): unexpected end of stream\n");
}

TEST(PathRoute, DeletedNodesLeaveNullReferences) {
    Row row;
    PathRoute route;
    route.create2D(vec3(-0.5f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(route.getNumPoints(), 6);
    row.scene.remove(row.sectors[1]);
    EXPECT_EQ(route.getNavigation(0), row.sectors[0]);
    EXPECT_EQ(route.getNavigation(2), nullptr);
    EXPECT_EQ(route.getNavigation(3), nullptr);
    EXPECT_EQ(route.getNavigation(4), row.sectors[2]);
    route.create2D(vec3(-0.5f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    EXPECT_FALSE(route.isReached());
}

} // namespace

namespace {

// networkx's shortest way round one box on an open floor (box_detour.py).
double boxDetour(float radius, const vec3 &centre, const vec3 &size, const vec3 &start,
                 const vec3 &goal) {
    std::vector<std::string> command = {"/usr/bin/python3",
                                        std::string(VELORIN_SOURCE_DIR) +
                                            "/tests/pathfind/scripts/box_detour.py"};
    for (float value :
         {radius, centre.x, centre.y, size.x, size.y, start.x, start.y, goal.x, goal.y})
        command.push_back(std::to_string(value));
    ProcessResult python = runProgram(command, {.errors_too = true});
    EXPECT_EQ(python.status, 0) << python.output;
    return std::atof(python.output.c_str());
}

} // namespace

// Two sectors side by side that overlap by a strip of 1, and a box on the way from one to the
// other: in either sector, or across the strip, where it covers the nearest point of the
// border the route would pass through. The route goes round it, in the plane and in space, and
// no segment meets it; in the plane it is no more than a tenth longer than networkx's shortest
// way, in space no longer than that (it may fly over the box). A wall across the whole strip
// leaves no way.
TEST(PathRoute, ARouteGoesRoundAnObstacleAcrossTheBorderOfTwoSectors) {
    const struct {
        const char *name;
        vec3 centre, size;
        bool way;
    } cases[] = {
        {"in the first sector", vec3(-2.0f, -6.5f, 0.5f), vec3(1.0f, 1.5f, 1.0f), true},
        {"across the strip", vec3(0.0f, -6.5f, 0.5f), vec3(1.0f, 1.5f, 1.0f), true},
        {"across the strip, off its middle", vec3(0.3f, -6.2f, 0.5f), vec3(1.4f, 1.0f, 1.0f), true},
        {"in the second sector", vec3(2.0f, -6.5f, 0.5f), vec3(1.0f, 1.5f, 1.0f), true},
        {"a wall across the strip", vec3(0.0f, -6.0f, 0.5f), vec3(1.0f, 6.0f, 4.0f), false},
    };
    const float radius = 0.3f;
    for (const auto &c : cases) {
        NavigationScene scene;
        scene.addSector(vec3(-2.5f, -6.0f, 0.0f), vec3(6.0f, 5.0f, 2.0f));
        scene.addSector(vec3(2.5f, -6.0f, 0.0f), vec3(6.0f, 5.0f, 2.0f));
        scene.addBox(c.centre, c.size);
        scene.settle();
        for (int space : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + (space == 2 ? " 2D" : " 3D"));
            const vec3 start(-4.5f, -6.5f, space == 2 ? 0.0f : 0.5f);
            const vec3 goal(4.5f, -6.5f, start.z);
            PathRoute route(radius);
            if (space == 2)
                route.create2D(start, goal, 0);
            else
                route.create3D(start, goal, 0);
            ASSERT_TRUE(route.isReady());
            ASSERT_EQ(route.isReached() != 0, c.way);
            if (!c.way)
                continue;
            vec3 point;
            int num = -1;
            EXPECT_EQ(route.getIntersection(point, num), nullptr) << "segment " << num;
            const double shortest = boxDetour(radius, c.centre, c.size, start, goal);
            EXPECT_GE(route.getDistance(), (space == 2 ? shortest : length(goal - start)) - 1e-3);
            EXPECT_LE(route.getDistance(), shortest * 1.1);
        }
    }
}
