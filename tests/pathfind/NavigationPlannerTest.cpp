/*
 * Checks path search within one sector, from the small helpers that build and compare point lists
 * up to routes round random obstacles. A planning test lays out a scene, settles it, gives a route
 * the agent's radius and then asks the sector for a path. The answer stays in the sector's own
 * path_points and path_length, so a later search on the same sector replaces it. For the 2D
 * searches plan() copies the points out, while the 3D and smoothing tests read the sector
 * directly. Paths through random worlds are written as text and judged by a separate oracle.
 */
#include "corelib/VectorStack.h"
#include "tests/pathfind/NavigationFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using PathPoints = Vector<Navigation::PathPoint>;

PathPoints makePath(std::initializer_list<vec3> points) {
    PathPoints path;
    for (const vec3 &p : points)
        path.append(Navigation::PathPoint{p, nullptr});
    return path;
}

TEST(NavigationPlanner, PointsLengthsAndTheShorterPath) {
    // One of these three points is dropped for lying almost on top of its neighbour, so a path
    // does not fill up with segments of nearly no length.
    PathPoints path;
    Navigation::add_point(path, vec3(0.0f), nullptr);
    Navigation::add_point(path, vec3(0.0009f, 0.0f, 0.0f), nullptr);
    Navigation::add_point(path, vec3(0.0011f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(path.size(), 2);
    // A lone point has no segment and measures 0. The next path has segments of 5 (a 3-4-5
    // triangle) and 2, which makes 7.
    EXPECT_EQ(Navigation::get_path_length(makePath({vec3(1.0f)})), 0.0f);
    EXPECT_FLOAT_EQ(Navigation::get_path_length(
                        makePath({vec3(0.0f), vec3(3.0f, 4.0f, 0.0f), vec3(3.0f, 4.0f, 2.0f)})),
                    7.0f);
    struct Case {
        PathPoints offered;
        float expected; // the best path's length afterwards
    };
    // An empty best path takes the first offer, although its own length of 0 would count as
    // shorter. From then on an offer has to be strictly shorter, so 6 loses to 5.
    PathPoints best;
    Navigation::set_shorter_path(best, makePath({vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)}));
    EXPECT_EQ(best.size(), 2);
    PathPoints longer = makePath({vec3(0.0f), vec3(6.0f, 0.0f, 0.0f)});
    Navigation::set_shorter_path(best, longer);
    EXPECT_EQ(Navigation::get_path_length(best), 5.0f);
    // Equal lengths keep the first.
    PathPoints equal = makePath({vec3(0.0f), vec3(0.0f, 5.0f, 0.0f)});
    Navigation::set_shorter_path(best, equal);
    // Both lengths are 5, so the end point is what tells which path was kept.
    EXPECT_EQ(best[1].point, vec3(5.0f, 0.0f, 0.0f));
}

struct Planned {
    bool found;
    std::vector<vec3> points;
};

// Copies the points whether or not a path was found, so a caller that may fail has to look at
// found first. The copy stays valid when the same sector is searched again.
Planned plan(NavigationSector *sector, PathRoute &route, const vec3 &from, const vec3 &to) {
    Planned result{sector->findPath2D(&route, from, to) != 0, {}};
    for (const Navigation::PathPoint &p : sector->path_points)
        result.points.push_back(p.point);
    return result;
}

TEST(NavigationPlanner, AFreeWayIsTheStraightSegmentOnTheFloor) {
    NavigationScene scene;
    NavigationSector *sector = scene.addSector(vec3(0.0f), vec3(10.0f, 10.0f, 2.0f));
    scene.settle();
    PathRoute route(0.25f);
    // The heights 0.7 and 1.5 are dropped: both ends come back at z = 0, the sector's floor.
    Planned p = plan(sector, route, vec3(-4.0f, 0.0f, 0.7f), vec3(4.0f, 1.0f, 1.5f));
    ASSERT_TRUE(p.found);
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.points[0], vec3(-4.0f, 0.0f, 0.0f));
    EXPECT_EQ(p.points[1], vec3(4.0f, 1.0f, 0.0f));
    // A stored path answers for its own ends only. Height does not count, so z = 3 still matches,
    // but a shift of 0.1 in y does not.
    EXPECT_TRUE(sector->hasPath2D(&route, vec3(-4.0f, 0.0f, 3.0f), vec3(4.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(sector->hasPath2D(&route, vec3(-4.0f, 0.1f, 0.0f), vec3(4.0f, 1.0f, 0.0f)));
    // The length is that of the flattened segment, the root of 65, without the 0.8 difference in
    // height.
    EXPECT_FLOAT_EQ(sector->path_length, length(vec3(8.0f, 1.0f, 0.0f)));
}

// A box across the way: the path goes round the shorter side; an obstacle above the floor's
// plane is passed through; an excluded or masked one is not seen.
TEST(NavigationPlanner, ObstaclesAreWalkedRoundOnTheShorterSide) {
    NavigationScene scene;
    NavigationSector *sector = scene.addSector(vec3(0.0f), vec3(20.0f, 20.0f, 4.0f));
    ObstacleBox *box = scene.addBox(vec3(0.0f, 0.5f, 0.0f), vec3(1.0f, 4.0f, 2.0f));
    ObstacleBox *high = scene.addBox(vec3(3.0f, 0.0f, 3.0f), vec3(1.0f, 6.0f, 1.0f));
    scene.settle();
    PathRoute route(0.25f);
    // The box covers y from -1.5 to 2.5 at x = 0, so passing below it is the smaller detour from y
    // = 0.
    Planned p = plan(sector, route, vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(p.found);
    ASSERT_GE(p.points.size(), 3u);
    EXPECT_EQ(p.points.front(), vec3(-5.0f, 0.0f, 0.0f));
    EXPECT_EQ(p.points.back(), vec3(5.0f, 0.0f, 0.0f));
    for (size_t i = 1; i + 1 < p.points.size(); i++)
        EXPECT_LT(p.points[i].y, -1.5f) << i; // below the box's lower end at y = -1.5
    vec3 hit;
    int num = -1;
    EXPECT_EQ(route.getIntersection(hit, num), nullptr);
    EXPECT_EQ(high->getObstacleMask(), 1);
    // Starting from an empty list leaves the box as the one excluded obstacle.
    route.setExcludeObstacles(Vector<Node *>());
    route.addExcludeObstacle(box);
    Planned free = plan(sector, route, vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f));
    // Two points mean a straight line. It also runs under the high box at x = 3, which would
    // otherwise force a detour beyond y = 3 or -3.
    EXPECT_EQ(free.points.size(), 2u);
    route.removeExcludeObstacle(box);
    // The box is no longer excluded here, so the mask alone must let the straight line through.
    route.setObstacleMask(2);
    EXPECT_EQ(plan(sector, route, vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f)).points.size(),
              2u);
}

// Random boxes and spheres on a floor: every path found keeps the agent's radius from every
// section of an obstacle in the floor's plane (shapely), and starts and ends where asked.
TEST(NavigationPlanner, PathsKeepTheRadiusFromEverySection) {
    // The fixed seed repeats the generator's sequence on each run, but how a distribution maps it
    // to floats is left to the standard library, so checks here should not depend on exact
    // layouts.
    std::mt19937 random(183);
    std::uniform_real_distribution<float> coordinate(-6.0f, 6.0f), side(0.3f, 2.0f),
        angle(0.0f, 180.0f);
    std::ostringstream input;
    // Nine significant digits are enough to carry a float through text unchanged.
    input.precision(9);
    int cases = 0;
    for (int world = 0; world < 40; world++) {
        NavigationScene scene;
        NavigationSector *sector = scene.addSector(vec3(0.0f), vec3(24.0f, 24.0f, 4.0f));
        // Runs from 1 to 20 obstacles and goes through that range twice in 40 worlds.
        int count = 1 + world % 20;
        std::string sections = addRandomObstacles(scene, random, count, 3, coordinate, side, angle);
        scene.settle();
        PathRoute route(0.2f);
        for (int pair = 0; pair < 3; pair++) {
            // The ends stand at x = -10 and 10, outside the -6 to 6 from which obstacle
            // coordinates are drawn.
            vec3 from(-10.0f, coordinate(random), 0.0f), to(10.0f, coordinate(random), 0.0f);
            Planned p = plan(sector, route, from, to);
            if (!p.found)
                continue;
            EXPECT_EQ(p.points.front(), from);
            EXPECT_EQ(p.points.back(), to);
            // One record per line: radius, obstacle count, sections, number of points, then the x
            // and y of each. Nothing is written between count and sections, so the separator has
            // to come with the string.
            input << route.getRadius() << " " << count << sections << " " << p.points.size();
            for (const vec3 &q : p.points)
                input << " " << q.x << " " << q.y;
            input << "\n";
            cases++;
        }
    }
    // Pairs without a path are skipped above, so this keeps the test from passing on too few: over
    // half of the 120 must succeed.
    EXPECT_GT(cases, 60);
    std::vector<double> gaps = runObstacleOracle("path_clearance", input.str());
    ASSERT_EQ(int(gaps.size()), cases);
    // Gaps come back in the order of the records, so i counts found paths and not pairs. The small
    // negative bound leaves room for rounding.
    for (size_t i = 0; i < gaps.size(); i++)
        EXPECT_GT(gaps[i], -1e-3) << "case " << i;
}

// A cluster of 200 overlapping obstacles: the walk gives up within its step budget.
TEST(NavigationPlanner, AClusterOfObstaclesEndsWithinTheBudget) {
    NavigationScene scene;
    NavigationSector *sector = scene.addSector(vec3(0.0f), vec3(40.0f, 40.0f, 4.0f));
    std::mt19937 random(7);
    // Each box covers 0.48 of floor, 96 in all, while their centres keep to a square of 8 by 8, so
    // they are bound to overlap.
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f), turn(0.0f, 90.0f);
    for (int i = 0; i < 200; i++)
        scene.addBox(vec3(coordinate(random), coordinate(random), 0.0f), vec3(1.2f, 0.4f, 2.0f),
                     turn(random));
    scene.settle();
    PathRoute route(0.1f);
    Planned p = plan(sector, route, vec3(-15.0f, 0.3f, 0.0f), vec3(15.0f, -0.2f, 0.0f));
    // Either outcome is accepted, since the point is that the search returns at all. A path that
    // is found must still join the exact ends.
    if (p.found) {
        EXPECT_EQ(p.points.front(), vec3(-15.0f, 0.3f, 0.0f));
        EXPECT_EQ(p.points.back(), vec3(15.0f, -0.2f, 0.0f));
    }
}

// In space the obstacle is walked round in two planes across the way; the path still joins
// the two points and no segment meets the ball.
TEST(NavigationPlanner, InSpaceABallIsWalkedRound) {
    NavigationScene scene;
    // The floor at -10 and the height of 20 leave free space both above and below the ball.
    NavigationSector *sector = scene.addSector(vec3(0.0f, 0.0f, -10.0f), vec3(20.0f, 20.0f, 20.0f));
    ObstacleSphere *ball = scene.addSphere(vec3(0.0f, 0.0f, 1.0f), 1.0f);
    scene.settle();
    PathRoute route(0.3f);
    vec3 from(-5.0f, 0.0f, 1.0f), to(5.0f, 0.0f, 1.0f);
    ASSERT_TRUE(sector->findPath3D(&route, from, to));
    const PathPoints &path = sector->path_points;
    ASSERT_GE(path.size(), 3);
    EXPECT_EQ(path[0].point, from);
    EXPECT_EQ(path.last()->point, to);
    // The ball tests segments in its own space, so the world points go through its inverse
    // transform first. The 0.3 is the route's radius, which makes the check cover the agent's
    // width.
    for (int i = 1; i < path.size(); i++)
        EXPECT_FALSE(ball->getIntersection(ball->getIWorldTransform() * path[i - 1].point,
                                           ball->getIWorldTransform() * path[i].point, 0.3f,
                                           nullptr))
            << i;
    EXPECT_TRUE(sector->hasPath3D(&route, from, to));
}

// Smoothing cuts corners that nothing blocks and never moves the ends.
TEST(NavigationPlanner, SmoothingCutsFreeCornersAndKeepsTheEnds) {
    NavigationScene scene;
    NavigationSector *sector = scene.addSector(vec3(0.0f), vec3(20.0f, 20.0f, 4.0f));
    scene.addBox(vec3(0.0f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 2.0f));
    scene.settle();
    PathRoute route(0.1f);
    // The line from end to end crosses the box, so not every corner can go. The segment from (-1,
    // -3) to (3, 3) enters the box too, at x = 1/3, y = -1, while a direct one from (-5, 0) to (3,
    // 3) clears its corner by about 0.47.
    sector->path_points =
        makePath({vec3(-5.0f, 0.0f, 0.0f), vec3(-3.0f, 4.0f, 0.0f), vec3(-1.0f, -3.0f, 0.0f),
                  vec3(3.0f, 3.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f)});
    // No search has run, so the length is set by hand to agree with the points before smoothing
    // starts.
    sector->path_length = Navigation::get_path_length(sector->path_points);
    float before = sector->path_length;
    sector->smooth_path(&route);
    const PathPoints &path = sector->path_points;
    EXPECT_EQ(path[0].point, vec3(-5.0f, 0.0f, 0.0f));
    EXPECT_EQ(path.last()->point, vec3(5.0f, 0.0f, 0.0f));
    EXPECT_LT(Navigation::get_path_length(path), before);
    for (int i = 1; i < path.size(); i++)
        EXPECT_FALSE(route.isBlocked(path[i - 1].point, path[i].point)) << i;
}

} // namespace
