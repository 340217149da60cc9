#include "tests/pathfind/NavigationFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

// Sizes and the radius are multiples of 1/32 and the cells sit on whole numbers, so that the
// floors' edges compare exactly where they meet.
constexpr int GRID = 20;
constexpr float CELL = 1.125f;

enum Cell { ABSENT, MASKED, DANGEROUS, EXCLUDED, LOW, THIN, OPEN };

struct GridCase {
    unsigned seed;
    float radius, height;
};

// Grids of overlapping sectors with random blocked cells, each judged by the networkx oracle.
class SectorGrid {
public:
    SectorGrid(const GridCase &c, PathRoute &route) : random(c.seed) {
        std::uniform_real_distribution<float> draw(0.0f, 1.0f);
        const float limits[] = {0.08f, 0.11f, 0.14f, 0.16f, 0.20f, 0.22f};
        input << c.radius << " " << c.height << "\n";
        for (int i = 0; i < GRID; i++) {
            for (int j = 0; j < GRID; j++) {
                float r = draw(random);
                cells[i][j] = Cell(std::find_if(limits, limits + 6, [r](float l) {
                                       return r < l;
                                   }) - limits);
                add(i, j, route);
            }
        }
        scene.settle();
    }

    // 1 when a route may enter the cell's sector, so that the oracle measures the pair.
    bool enterable(int i, int j, const GridCase &c) const {
        Cell cell = cells[i][j];
        return cell == OPEN || (cell == LOW && c.height <= 0.5f) || (cell == THIN && 2.0f * c.radius <= 0.0625f);
    }

    NavigationScene scene;
    Cell cells[GRID][GRID];
    std::mt19937 random;
    std::ostringstream input;

private:
    void add(int i, int j, PathRoute &route) {
        Cell cell = cells[i][j];
        if (cell == ABSENT)
            return;
        float height = cell == LOW ? 0.5f : cell == THIN ? 0.0625f : 2.0f;
        NavigationSector *sector =
            scene.addSector(vec3(float(i), float(j), 0.0f), vec3(CELL, CELL, height));
        if (cell == MASKED)
            sector->setNavigationMask(2);
        if (cell == DANGEROUS)
            sector->setDangerous(5.0f);
        if (cell == EXCLUDED)
            route.addExcludeNavigation(sector);
        bool usable = cell != MASKED && cell != DANGEROUS && cell != EXCLUDED;
        input << "S " << i << " " << j << " " << i << " " << j << " " << CELL << " " << CELL
              << " " << height << " " << usable << "\n";
    }
};

// Whether some sector's floor holds both ends of the segment (a floor is convex).
bool overOneFloor(const PathRoute &route, int i) {
    for (int k : {i, i - 1}) {
        const Navigation *navigation = route.getNavigation(k);
        if (navigation != nullptr && navigation->inside2D(route.getPoint(i - 1), 0.0f) &&
            navigation->inside2D(route.getPoint(i), 0.0f))
            return true;
    }
    return false;
}

// A route exists exactly when networkx finds one over the sectors filtered the same way; it is
// at least as long as the shortest way over the shrunk floors. Each sector leaves towards the
// nearest point of the next floor's edge, so on a grid a route runs in steps along the axes:
// up to about the square root of 2 times the shortest way (the ratios are printed; the
// estimate is not admissible either). Each segment lies over one floor and no obstacle query
// with the radius meets it.
TEST(SectorGrid, RoutesMatchTheOracleOverRandomGrids) {
    const GridCase cases[] = {{183, 0.0625f, 1.0f}, {2026, 0.0625f, 0.25f}};
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.seed);
        PathRoute route(c.radius);
        route.setHeight(c.height);
        route.setMaxDangerous(1.0f);
        SectorGrid grid(c, route);
        std::uniform_int_distribution<int> cell(0, GRID - 1);
        std::uniform_real_distribution<float> offset(-0.3f, 0.3f);
        struct Result {
            bool reached;
            float distance;
        };
        std::vector<Result> results;
        int measured = 0;
        for (int pair = 0; pair < 500; pair++) {
            int i0 = cell(grid.random), j0 = cell(grid.random);
            int i1 = cell(grid.random), j1 = cell(grid.random);
            vec3 start(float(i0) + offset(grid.random), float(j0) + offset(grid.random), 0.0f);
            vec3 goal(float(i1) + offset(grid.random), float(j1) + offset(grid.random), 0.0f);
            bool measure = measured < 60 && grid.enterable(i0, j0, c) && grid.enterable(i1, j1, c);
            measured += measure;
            grid.input << "P " << start.x << " " << start.y << " " << goal.x << " " << goal.y
                       << " " << measure << "\n";
            route.create2D(start, goal, 0);
            results.push_back({route.isReached() != 0, route.getDistance()});
            if (!route.isReached())
                continue;
            EXPECT_EQ(route.getPoint(0), start);
            for (int i = 1; i < route.getNumPoints(); i++)
                EXPECT_TRUE(overOneFloor(route, i)) << pair << " " << i;
            vec3 point;
            int num = -1;
            EXPECT_EQ(route.getIntersection(point, num), nullptr);
        }
        std::vector<double> oracle = runObstacleOracle("sector_routes", grid.input.str());
        ASSERT_EQ(oracle.size(), 2 * results.size());
        double worst = 0.0, sum = 0.0;
        int lengths = 0, reached = 0;
        for (size_t k = 0; k < results.size(); k++) {
            EXPECT_EQ(results[k].reached, oracle[2 * k] == 1.0) << "pair " << k;
            reached += results[k].reached;
            double shortest = oracle[2 * k + 1];
            if (!results[k].reached || shortest < 0.0)
                continue;
            EXPECT_GE(results[k].distance, shortest - 1e-3) << "pair " << k;
            EXPECT_LE(results[k].distance, 1.45 * shortest + 1e-3) << "pair " << k;
            if (shortest > 1e-3) {
                worst = std::max(worst, results[k].distance / shortest);
                sum += results[k].distance / shortest;
                lengths++;
            }
        }
        EXPECT_GT(reached, 100);
        EXPECT_GT(lengths, 20);
        std::cout << "grid " << c.seed << ": " << reached << " of 500 reached; length over "
                  << "shortest, mean " << sum / std::max(lengths, 1) << ", worst " << worst
                  << " (" << lengths << " measured)\n";
    }
}

} // namespace
