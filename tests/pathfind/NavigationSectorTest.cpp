/*
 * Covers the sector itself: its size and measure, the links between neighbours, the passages an
 * agent can take from one to the next, and saving and loading. Links are worked out from geometry
 * and show up in a sector's list once the scene has settled, so the tests settle after each
 * placement or move before they count. Passages are asked for directly between two sectors, with
 * the limits taken from a route. Most checks run through tables of cases, and failures are matched
 * against the exact text in the log.
 */
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "tests/pathfind/NavigationFixture.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(NavigationSector, SizesClampAndGiveMeasureAndInsideTests) {
    // Negative and NaN sizes both become 0, so neither can reach the measure.
    NavigationSector sector(vec3(-1.0f, 2.0f, NAN));
    EXPECT_EQ(sector.getSize(), vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(sector.getMeasure(), 0.0f);
    sector.setSize(vec3(4.0f, 2.0f, 1.0f));
    EXPECT_EQ(sector.getMeasure(), 8.0f);
    // The rotation applies first, then the shift. The 4 by 2 floor then covers x from 9 to 11 and
    // y from -2 to 2, and the box is centred on the position, with z from -0.5 to 0.5.
    sector.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)) *
                             rotate(vec3(0.0f, 0.0f, 1.0f), 90.0f));
    // The 2D test ignores height, so the points at z = 0.6 and -0.6 are inside in 2D and outside
    // in 3D.
    struct Case {
        vec3 point;
        int inside2d, inside3d;
    };
    // Turned by 90 degrees, the long side runs along world y.
    const Case cases[] = {
        {vec3(10.0f, 1.9f, 0.0f), 1, 1},  {vec3(10.0f, 2.1f, 0.0f), 0, 0},
        {vec3(10.9f, 0.0f, 0.4f), 1, 1},  {vec3(11.1f, 0.0f, 0.0f), 0, 0},
        {vec3(10.0f, 0.0f, 0.6f), 1, 0},  {vec3(10.0f, 0.0f, -0.6f), 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sector.inside2D(c.point, 0.5f), c.inside2d) << c.point.y;
        EXPECT_EQ(sector.inside3D(c.point, 0.5f), c.inside3d) << c.point.y;
        EXPECT_EQ(sector.checkInside3D(c.point, 0.0f, 7), c.inside3d);
    }
}

// Sizes up to the setter's limit have a product beyond the float range; such a sector measures
// the largest float, and the product of sizes within the range is kept as it is.
TEST(NavigationSector, MeasuresStayFiniteUpToTheSizeLimit) {
    struct Case {
        vec3 size;
        float measure;
    };
    // For example, 1e13 cubed is 1e39, above the float limit of about 3.4e38, and gives FLT_MAX,
    // while 3e36 is kept. A zero side must give 0 even beside two sides at the limit.
    const Case cases[] = {
        {vec3(NODE_BOX_SIZE_MAX), FLT_MAX},
        {vec3(NODE_BOX_SIZE_MAX, NODE_BOX_SIZE_MAX, 1.0f), NODE_BOX_SIZE_MAX * NODE_BOX_SIZE_MAX},
        {vec3(1e13f, 1e13f, 1e13f), FLT_MAX},
        {vec3(1e12f, 1e12f, 3e12f), 1e12f * 1e12f * 3e12f},
        {vec3(NODE_BOX_SIZE_MAX, NODE_BOX_SIZE_MAX, 0.0f), 0.0f},
    };
    for (const Case &c : cases) {
        NavigationSector sector(c.size);
        // The comparison is exact, so the expected products are multiplied in the same order as x,
        // y, z to round alike.
        EXPECT_EQ(sector.getMeasure(), c.measure) << c.size.x << " " << c.size.z;
    }
}

// Two sectors are connected when a floor edge of either lies in the other box.
TEST(NavigationSector, ConnectionNeedsAFloorEdgeInsideTheOtherBox) {
    struct Case {
        vec3 floor;
        vec3 size;
        float angle;
        int connected; // either way
    };
    // In the corner case the floors share a square 0.1 wide, and parts of two edges of b lie in a.
    // The middles of those edges, (0.9, 1.9) and (1.9, 0.9), are outside, and that is not enough
    // to connect.
    const Case cases[] = {
        {vec3(1.9f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 1.0f), 0.0f, 1},  // overlapping strip
        {vec3(2.1f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 1.0f), 0.0f, 0},  // a gap
        {vec3(1.9f, 1.9f, 0.0f), vec3(2.0f, 2.0f, 1.0f), 0.0f, 0},  // corners only
        {vec3(0.0f, 0.0f, 0.5f), vec3(1.0f, 1.0f, 1.0f), 0.0f, 1},  // inside, floor raised
        {vec3(0.0f, 0.0f, 1.5f), vec3(2.0f, 2.0f, 1.0f), 0.0f, 0},  // above
        {vec3(1.0f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 1.0f), 45.0f, 1}, // turned, one edge in
    };
    for (const Case &c : cases) {
        NavigationScene scene;
        NavigationSector *a = scene.addSector(vec3(0.0f), vec3(2.0f, 2.0f, 1.0f));
        NavigationSector *b = scene.addSector(c.floor, c.size, c.angle);
        // Either direction counts. For the small raised sector, b's edges lie inside a while a's
        // edges lie outside b. This check works before settling because it looks at the geometry
        // alone.
        EXPECT_EQ(a->isConnected(b) || b->isConnected(a), c.connected) << c.floor.x;
        scene.settle();
        // A link is mutual: both sectors list it, whichever one's edge made the connection.
        EXPECT_EQ(a->getNumNavigations(), c.connected) << c.floor.x;
        EXPECT_EQ(b->getNumNavigations(), c.connected) << c.floor.x;
    }
}

TEST(NavigationSector, LinksFollowMovesAndDeletions) {
    NavigationScene scene;
    NavigationSector *a = scene.addSector(vec3(0.0f), vec3(2.0f, 2.0f, 1.0f));
    NavigationSector *b = scene.addSector(vec3(5.0f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 1.0f));
    scene.settle();
    EXPECT_EQ(a->getNumNavigations(), 0);
    // The position is the centre of the box, whereas addSector takes the centre of the floor. With
    // a height of 1, z = 0.5 keeps the floor at 0. At x = 1.8 the sector starts at 0.8 and
    // overlaps a, which ends at 1.
    b->setWorldTransform(translate(vec3(1.8f, 0.0f, 0.5f)));
    scene.settle();
    ASSERT_EQ(a->getNumNavigations(), 1);
    EXPECT_EQ(a->getNavigation(0), b);
    EXPECT_EQ(b->getNavigation(0), a);
    b->setWorldTransform(translate(vec3(-5.0f, 0.0f, 0.5f)));
    scene.settle();
    EXPECT_EQ(a->getNumNavigations(), 0);
    EXPECT_EQ(b->getNumNavigations(), 0);
    b->setWorldTransform(translate(vec3(-1.8f, 0.0f, 0.5f)));
    scene.settle();
    EXPECT_EQ(a->getNumNavigations(), 1);
    // There is no settle after this removal: a has to drop its link at once, or its list would
    // point to a deleted sector.
    scene.remove(b);
    EXPECT_EQ(a->getNumNavigations(), 0);
    LogRecorder log;
    // A number outside the list gives null and one log line. The recorder starts just before, so
    // it holds this message alone.
    EXPECT_EQ(a->getNavigation(0), nullptr);
    EXPECT_EQ(log.errors, "Navigation::getNavigation(): bad navigation number 0\n");
}

// Sector a spans x -1 .. 1 and rises 4 from a floor a little below 0; the next one is given
// by its floor centre and size. The passage lies on the nearest shrunk floor edge found inside
// the shrunk box of the sector tested.
TEST(NavigationSector, PassagesFitTheAgentAndItsSteps) {
    struct Case {
        const char *name;
        vec3 floor;
        vec3 size;
        float radius, height, max_height;
        int pass2d, pass3d;
        vec3 point2d; // when pass2d
    };
    // In the strip case b's near edge is at x = 0.5, and the radius of 0.1 moves it to 0.6; y =
    // 0.3 is carried over from the start point. A height of 0 and a max_height of 1e9 leave those
    // two limits without effect, so each refused row fails for one reason. The width of 0.5, for
    // instance, has a half of 0.25, less than the radius of 0.3.
    const Case cases[] = {
        {"strip", vec3(1.5f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 2.0f), 0.1f, 0.0f, 1e9f, 1, 1,
         vec3(0.6f, 0.3f, 0.0f)},
        {"too wide for the next", vec3(1.5f, 0.0f, 0.0f), vec3(2.0f, 0.5f, 2.0f), 0.3f, 0.0f,
         1e9f, 0, 0, vec3(0.0f)},
        {"too tall", vec3(1.5f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 1.0f), 0.1f, 1.5f, 1e9f, 0, 0,
         vec3(0.0f)},
        {"step too high", vec3(1.5f, 0.0f, 0.5f), vec3(2.0f, 2.0f, 2.0f), 0.1f, 0.0f, 0.25f, 0, 1,
         vec3(0.0f)},
        {"step allowed", vec3(1.5f, 0.0f, 0.5f), vec3(2.0f, 2.0f, 2.0f), 0.1f, 0.0f, 0.75f, 1,
         1, vec3(0.6f, 0.3f, 0.5f)},
        {"wider than this", vec3(1.5f, 0.0f, 0.0f), vec3(4.0f, 4.0f, 4.0f), 1.1f, 0.0f, 1e9f, 0,
         0, vec3(0.0f)},
    };
    for (const Case &c : cases) {
        // Names the row in each failure message, which matters because a failed ASSERT ends the
        // whole test.
        SCOPED_TRACE(c.name);
        NavigationScene scene;
        // With a's floor at -0.05, a floor edge of b at z = 0 lies inside a's box and not on its
        // boundary.
        NavigationSector *a = scene.addSector(vec3(0.0f, 0.0f, -0.05f), vec3(2.0f, 2.0f, 4.0f));
        NavigationSector *b = scene.addSector(c.floor, c.size);
        PathRoute route(c.radius);
        route.setHeight(c.height);
        route.setMaxHeight(c.max_height);
        vec3 from(0.0f, 0.3f, 0.0f), point;
        // The step limit applies in 2D only: a floor 0.5 higher is refused at 0.25, yet the 3D
        // passage stays open. Compare point before the 3D call below, which is given the same
        // variable.
        ASSERT_EQ(a->getPassage2D(&route, from, b, point), c.pass2d);
        if (c.pass2d) {
            EXPECT_NEAR(point.x, c.point2d.x, 1e-5f);
            EXPECT_NEAR(point.y, c.point2d.y, 1e-5f);
            EXPECT_NEAR(point.z, c.point2d.z, 1e-5f);
        }
        EXPECT_EQ(a->getPassage3D(&route, from, b, point), c.pass3d);
    }
}

TEST(NavigationSector, ElementsStatesAndClonesKeepEveryField) {
    // The values differ from the defaults, so a field lost on the way would show. They are also
    // exact in binary, which lets them survive the trip through text and compare equal.
    auto sector = std::make_unique<NavigationSector>(vec3(3.0f, 4.0f, 5.0f));
    sector->setNavigationMask(6);
    sector->setVelocity(2.5f);
    sector->setDangerous(0.75f);
    sector->setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    Xml xml("node");
    ASSERT_TRUE(sector->saveWorld(&xml));
    NavigationSector loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    Buffer buffer;
    ASSERT_TRUE(sector->saveState(buffer));
    // Reading starts at the buffer's current position, which writing has left at the end.
    buffer.seekSet(0);
    std::unique_ptr<Node> clone(sector->clone());
    // The state names the sector's own identifier, free once it is gone.
    sector.reset();
    NavigationSector restored;
    ASSERT_TRUE(restored.restoreState(buffer));
    const NavigationSector *copies[] = {&loaded, &restored,
                                        static_cast<const NavigationSector *>(clone.get())};
    for (const NavigationSector *copy : copies) {
        EXPECT_EQ(copy->getSize(), vec3(3.0f, 4.0f, 5.0f));
        EXPECT_EQ(copy->getNavigationMask(), 6);
        EXPECT_EQ(copy->getVelocity(), 2.5f);
        EXPECT_EQ(copy->getDangerous(), 0.75f);
    }
    // Size is written even for a default sector, while velocity, dangerous and the mask are left
    // out when they hold their defaults.
    NavigationSector plain;
    Xml defaults("node");
    plain.saveWorld(&defaults);
    EXPECT_TRUE(defaults.isChild("size"));
    EXPECT_FALSE(defaults.isChild("velocity") || defaults.isChild("dangerous") ||
                 defaults.isChild("navigation_mask"));
    // Creating by name has to give the matching type, as a loader that knows only the name depends
    // on it.
    std::unique_ptr<Node> made(Node::createNode("NavigationSector"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), Node::NAVIGATION_SECTOR);
}

TEST(NavigationSector, DamagedStatesAndElementsFailWithTheirMessages) {
    NavigationSector sector;
    Buffer good;
    sector.saveState(good);
    LogRecorder log;
    // Steps of 3 cut inside four-byte values as well as between them. The full length is never
    // reached, so each prefix is too short and must be refused. A new sector for each try keeps
    // one failure from affecting the next.
    for (int cut = 0; cut < good.getSize(); cut += 3) {
        Buffer prefix;
        copyStatePrefix(good, cut, prefix);
        NavigationSector restored;
        EXPECT_FALSE(restored.restoreState(prefix)) << cut;
    }
    struct Case {
        float values[5]; // size, velocity, dangerous
        const char *message;
    };
    // The prefix of the message shows which part refused: the sector reads its size first, then
    // the navigation record follows.
    const Case cases[] = {
        {{NAN, 1.0f, 1.0f, 1.0f, 0.0f}, "NavigationSector::restoreState(): bad size\n"},
        {{1.0f, 1.0f, 1.0f, INFINITY, 0.0f},
         "Navigation::restoreState(): bad navigation record\n"},
        {{1.0f, 1.0f, 1.0f, 1.0f, NAN}, "Navigation::restoreState(): bad navigation record\n"},
    };
    for (const Case &c : cases) {
        // The record is written by hand in the order it is read: three floats of size, an integer,
        // then velocity and dangerous. A change to that order has to be repeated here.
        Buffer bad;
        StateWriter out(bad);
        for (int i = 0; i < 3; i++)
            out.f32(c.values[i]);
        out.i32(1);
        out.f32(c.values[3]);
        out.f32(c.values[4]);
        bad.seekSet(0);
        // Drops the messages from earlier attempts, since the comparison below is with the whole
        // log.
        log.clear();
        NavigationSector restored;
        EXPECT_FALSE(restored.restoreState(bad));
        EXPECT_EQ(log.errors, c.message);
    }
    Xml xml("node");
    // 1e39 is a well-formed number but too large for a float, so it is refused just as an infinite
    // velocity is in a state. The element has no size child, and that adds no message of its own.
    xml.addChild("velocity")->setData("1e39");
    log.clear();
    EXPECT_FALSE(sector.loadWorld(&xml));
    EXPECT_EQ(log.errors, "Navigation::loadWorld(): bad velocity\n");
}

} // namespace
