/*
 * Drives the path finder through its update loop and checks when queued route requests run, what
 * its saved state holds and that its job matches immediate searches. A scene object puts a path
 * finder in the engine's globals, where the routes' requests reach it; the tests then step it with
 * update(), or with runAsync() and wait(). Sectors have to be added and settled before routes are
 * made. State tests patch saved bytes at fixed offsets, so they depend on the layout of the
 * entries.
 */
#include "corelib/CPUExt.h"
#include "corelib/SystemInfo.h"
#include "pathfind/PathFind.h"
#include "platform/EngineGlobals.h"
#include "tests/pathfind/NavigationFixture.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The path finder published in the engine's globals for the object's life.
struct PathFindScene {
    PathFindScene() : saved(engine_globals.pathfind) { engine_globals.pathfind = &pathfind; }
    // This body runs before the members are destroyed, so the global stops pointing at pathfind
    // while pathfind is still alive.
    ~PathFindScene() { engine_globals.pathfind = saved; }

    // Declared ahead of pathfind because members are built in this order: the recorder has to be
    // listening when the path finder is constructed, or its first lines are lost.
    LogRecorder log;
    PathFind *saved;
    PathFind pathfind;
};

// A floor of two overlapping sectors, 0 .. 4 along x.
struct Floor {
    NavigationScene scene;
    Floor() {
        // With centres at 1 and 3 and widths of 2.4 the sectors span -0.2 .. 2.2 and 1.8 .. 4.2.
        // They share the strip 1.8 .. 2.2, so a route from x = 0.5 to 3.5 has to pass from one to
        // the other.
        scene.addSector(vec3(1.0f, 0.0f, 0.0f), vec3(2.4f, 2.0f, 2.0f));
        scene.addSector(vec3(3.0f, 0.0f, 0.0f), vec3(2.4f, 2.0f, 2.0f));
        scene.settle();
    }
};

TEST(PathFind, StartsWithItsLogLines) {
    PathFindScene s;
    bool threads = System::getCPUCount() >= 2;
    EXPECT_EQ(s.log.texts("m"),
              (std::vector<std::string>{"---- PathFind ----\n",
                                        threads ? "PathFind: Multi-threaded\n"
                                                : "PathFind: Single-threaded\n",
                                        "\n"}));
    EXPECT_EQ(s.pathfind.hasWorker(), int(threads));
    EXPECT_EQ(s.pathfind.getTime(), 0.0f);
}

// A request with countdown n runs in the n-th update; the route stays queued until then.
TEST(PathFind, RequestsRunWhenTheirCountdownEnds) {
    PathFindScene s;
    Floor floor;
    for (int delay : {1, 3}) {
        PathRoute route;
        route.create2D(vec3(0.5f, 0.0f, 0.0f), vec3(3.5f, 0.0f, 0.0f), delay);
        // With a delay of 1 this loop is empty and the update below does the search; with 3, two
        // updates leave the route queued.
        for (int frame = 1; frame < delay; frame++) {
            s.pathfind.update();
            EXPECT_TRUE(route.isQueued()) << delay;
            EXPECT_FALSE(route.isReady()) << delay;
        }
        s.pathfind.update();
        EXPECT_FALSE(route.isQueued()) << delay;
        EXPECT_TRUE(route.isReached()) << delay;
        EXPECT_EQ(s.pathfind.getNumRoutes(), 0);
    }
    EXPECT_GE(s.pathfind.getTime(), 0.0f);
}

TEST(PathFind, ResetsDeletionsAndRoutesDueTogether) {
    PathFindScene s;
    Floor floor;
    auto first = std::make_unique<PathRoute>();
    PathRoute second;
    first->create3D(vec3(0.5f, 0.0f, 0.5f), vec3(3.5f, 0.0f, 0.5f), 2);
    second.create2D(vec3(0.5f, 0.0f, 0.0f), vec3(3.5f, 0.0f, 0.0f), 5);
    // A second request on a queued route replaces the first: the count stays at two, and the
    // countdown is 2 instead of 5, so both routes finish in the second update.
    second.create2D(vec3(0.5f, 0.0f, 0.0f), vec3(3.5f, 0.0f, 0.0f), 2);
    EXPECT_EQ(s.pathfind.getNumRoutes(), 2);
    s.pathfind.update();
    s.pathfind.update();
    EXPECT_EQ(s.pathfind.getNumRoutes(), 0);
    EXPECT_TRUE(first->isReached());
    EXPECT_TRUE(second.isReached());
    // A countdown of 4 with no update in between keeps both requests pending, so the count can
    // drop only through clear() and then through the deletion of the route.
    first->create2D(vec3(0.0f), vec3(1.0f), 4);
    second.create2D(vec3(0.0f), vec3(1.0f), 4);
    second.clear();
    EXPECT_FALSE(second.isQueued());
    EXPECT_EQ(s.pathfind.getNumRoutes(), 1);
    first.reset();
    EXPECT_EQ(s.pathfind.getNumRoutes(), 0);
}

// Two pending requests come back with their countdowns and kinds; a restored countdown of 0 or
// less runs at the next update; an entry of a missing route fails with both messages.
TEST(PathFind, StatesRoundTripAndNameMissingRoutes) {
    PathFindScene s;
    Floor floor;
    PathRoute a, b;
    a.create2D(vec3(0.5f, 0.0f, 0.0f), vec3(3.5f, 0.0f, 0.0f), 3);
    b.create3D(vec3(0.5f, 0.0f, 0.5f), vec3(3.5f, 0.0f, 0.5f), 2);
    std::string state = savedState(s.pathfind);
    // Four leading bytes, then 36 for each of the two requests: 76 in all. An entry starts with
    // its route's id and has the countdown at offset 28.
    ASSERT_EQ(state.size(), 4u + 2 * 36);
    {
        PathFind restored;
        Buffer buffer;
        fillBuffer(buffer, state);
        ASSERT_TRUE(restored.restoreState(buffer));
        EXPECT_EQ(savedState(restored), state);
    }
    // The countdowns (at 28 and 64) become 0 and -5.
    std::string due = state;
    const int zero = 0, negative = -5;
    std::memcpy(&due[4 + 28], &zero, 4);
    std::memcpy(&due[4 + 36 + 28], &negative, 4);
    PathFind restored;
    Buffer buffer;
    fillBuffer(buffer, due);
    ASSERT_TRUE(restored.restoreState(buffer));
    engine_globals.pathfind = &restored;
    restored.update();
    EXPECT_EQ(restored.getNumRoutes(), 0);
    EXPECT_TRUE(a.isReached());
    EXPECT_TRUE(b.isReached());
    // restored is destroyed before a and b, as it was declared after them, so the global must not
    // be left pointing at it.
    engine_globals.pathfind = &s.pathfind;
    std::string missing = state;
    const int gone = 0x12345678;
    ASSERT_FALSE(PathRoute::getInstance(gone));
    // Only the second entry's id is overwritten. The first is still valid and stays queued
    // although the restore as a whole fails, hence the count of 1 below.
    std::memcpy(&missing[4 + 36], &gone, 4);
    fillBuffer(buffer, missing);
    s.log.clear();
    PathFind partial;
    EXPECT_FALSE(partial.restoreState(buffer));
    EXPECT_EQ(partial.getNumRoutes(), 1);
    EXPECT_EQ(s.log.texts("e"),
              (std::vector<std::string>{"PathRoute::getRoute(): can't find 0x12345678 route id\n",
                                        "PathFind::restoreState(): can't find 0x12345678 route id\n"}));
    // The cuts fall before any data, inside the four leading bytes, inside the first entry and one
    // byte short of the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), state.size() - 1}) {
        PathFind cut_state;
        fillBuffer(buffer, state.substr(0, cut));
        EXPECT_FALSE(cut_state.restoreState(buffer)) << cut;
    }
    std::string bad = state;
    const float nan = NAN;
    // Byte 8 is the first value after the first entry's id (4 leading bytes plus 4 of id).
    std::memcpy(&bad[8], &nan, 4);
    fillBuffer(buffer, bad);
    s.log.clear();
    EXPECT_FALSE(restored.restoreState(buffer));
    EXPECT_TRUE(s.log.has("PathFind::restoreState(): bad request of 0x"));
}

// The machine's cores and the CPU workers, for the life of the object.
struct Workers {
    Workers() {
        System::init();
        CPUExt::init(4);
    }
    ~Workers() {
        // Shut down in the reverse order of the start.
        CPUExt::shutdown();
        System::shutdown();
    }
};

// The same searches delayed through the job give the points that they give at once, bit for
// bit; routes are made and deleted on the main thread between the frames, as scripts do.
TEST(PathFind, TheJobGivesWhatImmediateSearchesGive) {
    // Declared first so that it is destroyed last: the path finder is gone before the CPU workers
    // shut down.
    Workers workers;
    PathFindScene s;
    EXPECT_EQ(s.pathfind.hasWorker(), int(System::getCPUCount() >= 2));
    NavigationScene scene;
    // Sectors 2 wide at steps of 1.8 overlap by 0.2 and cover -1 .. 6.4 on both axes, so the
    // coordinates drawn below lie on the floor. The box sits at 2.7, in the middle of an overlap
    // on both axes, where four sectors meet.
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++)
            scene.addSector(vec3(1.8f * float(i), 1.8f * float(j), 0.0f), vec3(2.0f, 2.0f, 2.0f));
    }
    scene.addBox(vec3(2.7f, 2.7f, 0.0f), vec3(0.6f, 0.6f, 2.0f));
    scene.settle();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-0.5f, 5.9f);
    std::vector<std::pair<vec3, vec3>> pairs;
    for (int i = 0; i < 12; i++)
        pairs.push_back({vec3(coordinate(random), coordinate(random), 0.0f),
                         vec3(coordinate(random), coordinate(random), 0.0f)});
    std::vector<std::vector<vec3>> immediate;
    for (const auto &pair : pairs) {
        PathRoute route(0.05f);
        // A countdown of 0 searches inside the call, so the points can be read on the next line.
        route.create2D(pair.first, pair.second, 0);
        immediate.push_back(routePoints(route));
    }
    std::vector<std::unique_ptr<PathRoute>> routes;
    int reached = 0;
    for (int frame = 0; frame < 6; frame++) {
        // Made and deleted between the frames, on the main thread.
        routes.push_back(std::make_unique<PathRoute>(0.05f));
        routes.back()->create2D(pairs[0].first, pairs[0].second, 1);
        // On odd frames the oldest route goes. It was made in an earlier frame, so its search has
        // already run.
        if (frame % 2 == 1)
            routes.erase(routes.begin());
        std::vector<std::unique_ptr<PathRoute>> delayed;
        // Each frame takes two of the twelve pairs, for instance 2 and 8 in frame 2, so six frames
        // cover every pair once; delayed[k] therefore belongs to pair frame + 6 * k.
        for (int i = frame; i < int(pairs.size()); i += 6) {
            delayed.push_back(std::make_unique<PathRoute>(0.05f));
            delayed.back()->create2D(pairs[size_t(i)].first, pairs[size_t(i)].second, 1);
        }
        if (s.pathfind.hasWorker()) {
            s.pathfind.runAsync();
            // The results may be read, and the routes destroyed, only after the job has ended.
            s.pathfind.wait();
        } else {
            s.pathfind.update();
        }
        for (size_t k = 0; k < delayed.size(); k++) {
            std::vector<vec3> points = routePoints(*delayed[k]);
            const std::vector<vec3> &expected = immediate[size_t(frame) + 6 * k];
            reached += delayed[k]->isReached();
            // Has to stop the test on a mismatch, since memcmp below reads points.size() elements
            // from both lists.
            ASSERT_EQ(points.size(), expected.size());
            EXPECT_EQ(std::memcmp(points.data(), expected.data(), points.size() * sizeof(vec3)),
                      0);
        }
    }
    // Two failed searches could agree by both having no points, so more than half of the twelve
    // must really have found a way.
    EXPECT_GT(reached, 6);
}

} // namespace
