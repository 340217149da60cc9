// Navigation meshes over generated floors against outside oracles: the polygons of jittered
// floors with holes and slopes against shapely and numpy, routes over a maze against Detour
// and against the shortest ways of shapely and networkx.

#include "tests/pathfind/DetourFloor.h"
#include "tests/pathfind/NavigationMeshFixture.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

void floorTriangles(const NavigationMesh &mesh, std::ostream &out) {
    for (int i = 0; i < mesh.getNumIndices(); i += 3) {
        out << "T";
        for (int k = 0; k < 3; k++) {
            const vec3 &v = mesh.getVertex(mesh.getIndices()[i + k]);
            out << " " << v.x << " " << v.y << " " << v.z;
        }
        out << "\n";
    }
}

// Each polygon has 3 to 8 vertices, is convex (counter-clockwise from above) and flat within
// 0.01, and together they cover exactly the triangles without overlapping; the links between
// them are mutual.
TEST(NavigationMeshFloor, PolygonsTileJitteredFloorsWithHolesAndSlopes) {
    const unsigned seeds[] = {1905, 7, 44, 2026, 91};
    std::ostringstream input;
    input.precision(9);
    std::vector<int> counts;
    for (unsigned seed : seeds) {
        TriangleSoup soup = jitteredFloor(seed);
        std::unique_ptr<NavigationMesh> mesh = loadTriangles(soup);
        SCOPED_TRACE(seed);
        ASSERT_EQ(mesh->getNumIndices(), 3 * soup.numTriangles());
        EXPECT_EQ(oneWayLinks(*mesh), 0);
        EXPECT_LT(mesh->getNumPolygons(), soup.numTriangles() / 2) << "merged";
        floorTriangles(*mesh, input);
        for (int i = 0; i < mesh->getNumPolygons(); i++) {
            std::vector<vec3> loop = polygonLoop(*mesh, i);
            input << "P " << loop.size();
            for (const vec3 &v : loop)
                input << " " << v.x << " " << v.y << " " << v.z;
            input << "\n";
            EXPECT_NEAR(length(vec3(mesh->getPolygon(i).plane)), 1.0f, 1e-5f);
        }
        input << "E\n";
        counts.push_back(mesh->getNumPolygons());
    }
    std::vector<double> oracle = runObstacleOracle("mesh_polygons", input.str());
    ASSERT_EQ(oracle.size(), 6 * counts.size());
    for (size_t f = 0; f < counts.size(); f++) {
        const double *r = &oracle[6 * f];
        SCOPED_TRACE(seeds[f]);
        EXPECT_EQ(r[0], counts[f]);
        EXPECT_EQ(r[1], 0) << "sizes";
        EXPECT_EQ(r[2], 0) << "convex";
        EXPECT_EQ(r[3], 0) << "flat";
        EXPECT_LE(r[4], 1e-6) << "union";
        EXPECT_LE(r[5], 1e-6) << "overlap";
    }
}

// A floor of a few large squares under random boxes and balls: every route found keeps the
// agent's radius from every section of an obstacle in the floor's plane (shapely) and ends
// where asked.
TEST(NavigationMeshFloor, RoutesKeepTheRadiusFromTheObstacles) {
    std::mt19937 random(184);
    std::uniform_real_distribution<float> coordinate(0.5f, 11.5f), side(0.3f, 2.0f),
        angle(0.0f, 180.0f);
    std::ostringstream input;
    input.precision(9);
    int cases = 0, reached = 0;
    for (int world = 0; world < 24; world++) {
        NavigationScene scene;
        TriangleSoup soup;
        auto at = [&](int i, int j) {
            return soup.shared(vec3(4.0f * float(i), 4.0f * float(j), 0.0f));
        };
        for (int j = 0; j < 3; j++) {
            for (int i = 0; i < 3; i++)
                soup.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), true);
        }
        std::unique_ptr<NavigationMesh> loaded = loadTriangles(soup);
        NavigationMesh *mesh = loaded.release();
        scene.nodes.emplace_back(mesh);
        int count = 1 + world % 4;
        std::string sections = addRandomObstacles(scene, random, count, 2, coordinate, side, angle);
        scene.settle();
        PathRoute route(0.2f);
        // Ends clear of the obstacles by the radius.
        auto clear = [&](const vec3 &p) {
            return !route.isBlocked(p, p + vec3(1e-3f, 0.0f, 0.0f));
        };
        for (int pair = 0; pair < 4; pair++) {
            vec3 from(coordinate(random), coordinate(random), 0.0f);
            vec3 to(coordinate(random), coordinate(random), 0.0f);
            if (!clear(from) || !clear(to))
                continue;
            route.create2D(from, to, 0);
            cases++;
            if (!route.isReached())
                continue;
            reached++;
            EXPECT_EQ(route.getPoint(0), from);
            EXPECT_EQ(route.getPoint(route.getNumPoints() - 1), to);
            input << route.getRadius() << " " << count << sections << " " << route.getNumPoints();
            for (int k = 0; k < route.getNumPoints(); k++) {
                input << " " << route.getPoint(k).x << " " << route.getPoint(k).y;
                EXPECT_TRUE(mesh->inside2D(route.getPoint(k), 0.0f));
            }
            input << "\n";
        }
    }
    EXPECT_GT(reached, cases / 2);
    EXPECT_GT(reached, 40);
    std::cout << "obstacles: " << reached << " of " << cases << " routes found\n";
    std::vector<double> gaps = runObstacleOracle("path_clearance", input.str());
    ASSERT_EQ(int(gaps.size()), reached);
    for (size_t i = 0; i < gaps.size(); i++)
        EXPECT_GT(gaps[i], -1e-3) << "case " << i;
}

// The maze as a mesh file and the same triangles in Detour, shared by the maze tests.
struct MazeFloor {
    MazeFloor() : maze(184, 35, 28, 22), detour(maze.soup) {
        std::string file = meshTestFile("maze.mesh");
        EXPECT_TRUE(writeTriangleMesh(file, maze.soup));
        mesh = new NavigationMesh(file.c_str());
        unlink(file.c_str());
        scene.nodes.emplace_back(mesh);
        scene.settle();
        std::mt19937 random(1105);
        for (int i = 0; i < 1000; i++) {
            vec3 start = maze.soup.randomPoint(random);
            pairs.push_back({start, maze.soup.randomPoint(random)});
        }
    }

    Maze maze;
    DetourFloor detour;
    NavigationScene scene;
    NavigationMesh *mesh;
    std::vector<std::pair<vec3, vec3>> pairs;
};

// The maze is built once for its tests and goes with its world before the next suite.
class NavigationMeshMaze : public testing::Test {
protected:
    static void SetUpTestSuite() { maze_floor = new MazeFloor(); }
    static void TearDownTestSuite() {
        delete maze_floor;
        maze_floor = nullptr;
    }
    static MazeFloor *maze_floor;
};

MazeFloor *NavigationMeshMaze::maze_floor = nullptr;

// A route exists exactly when Detour finds one (and when the triangles connect the two ends);
// it is no shorter than the shortest way over the floor, at most 1.5 times Detour's straight
// path, every point on the mesh and the whole polyline over the floor.
TEST_F(NavigationMeshMaze, RoutesMatchDetourAndTheShortestWays) {
    MazeFloor &floor = *maze_floor;
    ASSERT_TRUE(floor.detour.valid());
    ASSERT_GT(floor.maze.soup.numTriangles(), 4800);
    ASSERT_EQ(floor.mesh->getNumIndices(), 3 * floor.maze.soup.numTriangles());
    std::ostringstream input;
    input.precision(9);
    for (int t = 0; t < floor.maze.soup.numTriangles(); t++) {
        input << "T";
        for (int k = 0; k < 3; k++)
            input << " " << floor.maze.soup.corner(t, k).x << " " << floor.maze.soup.corner(t, k).y;
        input << "\n";
    }
    PathRoute route;
    struct Result {
        bool reached;
        float distance, detour;
    };
    std::vector<Result> results;
    int off_mesh = 0;
    for (size_t i = 0; i < floor.pairs.size(); i++) {
        const auto &[start, goal] = floor.pairs[i];
        route.create2D(start, goal, 0);
        Result r = {route.isReached() != 0, route.getDistance(), -1.0f};
        EXPECT_EQ(floor.detour.route(start, goal, r.detour), r.reached) << "pair " << i;
        results.push_back(r);
        input << "P " << start.x << " " << start.y << " " << goal.x << " " << goal.y << " "
              << route.getNumPoints();
        for (int k = 0; k < route.getNumPoints(); k++) {
            const vec3 &p = route.getPoint(k);
            input << " " << p.x << " " << p.y;
            off_mesh += !floor.mesh->inside2D(p, 0.0f);
        }
        input << "\n";
        if (r.reached) {
            EXPECT_EQ(route.getPoint(0), start) << "pair " << i;
            EXPECT_EQ(route.getPoint(route.getNumPoints() - 1), goal) << "pair " << i;
        }
    }
    EXPECT_EQ(off_mesh, 0);
    std::vector<double> oracle = runObstacleOracle("mesh_routes", input.str());
    ASSERT_EQ(oracle.size(), 3 * results.size());
    int reached = 0;
    double worst = 0.0, sum = 0.0, worst_shortest = 1e9;
    for (size_t i = 0; i < results.size(); i++) {
        const Result &r = results[i];
        const double *o = &oracle[3 * i];
        EXPECT_EQ(r.reached, o[0] == 1.0) << "pair " << i;
        if (!r.reached)
            continue;
        reached++;
        EXPECT_GE(r.distance, o[1] - 1e-3) << "pair " << i;
        EXPECT_LE(r.distance, 1.5f * r.detour + 1e-3f) << "pair " << i;
        EXPECT_EQ(o[2], 1.0) << "pair " << i << " leaves the floor";
        if (r.detour > 1e-3f) {
            worst = std::max(worst, double(r.distance / r.detour));
            sum += r.distance / r.detour;
        }
        if (o[1] > 1e-3)
            worst_shortest = std::min(worst_shortest, r.distance / o[1]);
    }
    EXPECT_GT(reached, 200);
    EXPECT_LT(reached, 900);
    std::cout << "maze: " << reached << " of " << results.size()
              << " reached; length over Detour's straight path, mean " << sum / reached
              << ", worst " << worst << "; least length over the shortest way " << worst_shortest
              << "\n";
}

// Started just below the point where the stamps come round, the searches give the very same
// routes as with fresh counters.
TEST_F(NavigationMeshMaze, SearchesAcrossTheStampWraparoundKeepTheirRoutes) {
    MazeFloor &floor = *maze_floor;
    PathRoute route;
    auto run = [&](std::vector<std::vector<vec3>> &routes) {
        for (size_t i = 0; i < 120; i++) {
            route.create2D(floor.pairs[i].first, floor.pairs[i].second, 0);
            routes.push_back(routePoints(route));
        }
    };
    std::vector<std::vector<vec3>> before, after;
    run(before);
    floor.mesh->search_id = NavigationMesh::NO_STAMP - 60;
    floor.mesh->cost_id = NavigationMesh::NO_STAMP - 2000;
    run(after);
    EXPECT_LT(floor.mesh->search_id, 100u) << "came round";
    EXPECT_LT(floor.mesh->cost_id, 1u << 24) << "came round";
    ASSERT_EQ(before.size(), after.size());
    int reached = 0;
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(before[i], after[i]) << "pair " << i;
        reached += !before[i].empty();
    }
    EXPECT_GT(reached, 20);
}

} // namespace
