// Sectors and portals: sizes, inside tests, portal links and their colours, membership through
// disabling and enabling, the portal order, the light-path and outside-reach searches, and the
// files and saved states of both.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "render/core/Visualizer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/SectorFixture.h"

#include <cmath>
#include <limits>

namespace {

using Names = std::vector<std::string>;

// NaN compares false with everything, so range checks written for ordinary numbers can let it slip
// through. The setters must turn it into 0, while restoring a saved state must refuse it.
constexpr float SECTOR_NAN = std::numeric_limits<float>::quiet_NaN();

// An object whose surfaces a sector lets go of, recorded as "surface n".
class SurfaceObject : public FakeObject {
public:
    void releaseSurfaceSector(int surface, const WorldSectorBase *sector) override {
        // A null sector is recorded as -1, so an expected {3} proves both the surface number and
        // that a sector was passed.
        released.push_back(sector != nullptr ? surface : -1);
    }
    std::vector<int> released;
};

class SectorTest : public SectorScene {
protected:
    // Two sectors one above the other along z, the upper one narrower in x, and the portal
    // between them in the plane z = 1 (on the faces of both).
    void twoSectors() {
        // Lower spans z -1 .. 1 and x -1 .. 1, upper spans z 1 .. 3 and x -0.75 .. 0.75. The
        // door's corners lie at x and y +-0.5, inside both. The links are read only after
        // settle().
        lower = sector("lower", vec3(0.0f), vec3(2.0f));
        upper = sector("upper", vec3(0.0f, 0.0f, 2.0f), vec3(1.5f, 2.0f, 2.0f));
        door = portal("door", vec3(0.0f, 0.0f, 1.0f), 1.0f, 1.0f);
        settle();
    }
    // The colour of the portal's quad; its outline is kept in drawn.
    std::array<int, 4> drawnColor(WorldPortal *p) {
        // The outline is 4 edges of 2 points and the quad 2 triangles of 3. If the quad is
        // missing, the -1 entries match no real colour, so the caller's comparison fails instead
        // of reading an empty list.
        p->renderVisualizer();
        drawn = scene.draw();
        EXPECT_EQ(drawn.lines.size(), 8u);
        if (drawn.triangles.size() != 6)
            return {-1, -1, -1, -1};
        return VisualizerScene::colorOf(drawn.triangles[0]);
    }

    VisualizerScene scene;
    Visualizer &visualizer = scene.visualizer;
    VisualizerScene::Drawn drawn;
    // The three pointers stay null until twoSectors() is called; tests that build their own
    // sectors leave them so.
    WorldSector *lower = nullptr;
    WorldSector *upper = nullptr;
    WorldPortal *door = nullptr;
};

TEST_F(SectorTest, SizesAreClampedToZero) {
    struct Case {
        vec3 given;
        vec3 stored;
    } cases[] = {
        {vec3(-1.0f, 2.0f, 3.0f), vec3(0.0f, 2.0f, 3.0f)},
        {vec3(SECTOR_NAN, 1.0f, -0.0f), vec3(0.0f, 1.0f, 0.0f)},
        {vec3(4.0f), vec3(4.0f)},
    };
    // A component that is negative or NaN becomes 0 and the others are kept. The bounds are
    // centred on the origin, so their maximum is half the stored size: 4 gives 2.
    for (const Case &c : cases) {
        WorldSector s(c.given);
        EXPECT_TRUE(compare(s.getSize(), c.stored)) << c.given.x;
        EXPECT_TRUE(compare(s.getBoundBox().getMax(), c.stored * 0.5f));
    }
    WorldPortal p;
    p.setSize(-1.0f, 5.0f);
    EXPECT_EQ(p.getWidth(), 0.0f);
    EXPECT_EQ(p.getHeight(), 5.0f);
    // With the width clamped to 0 the corner has x = 0, while the height of 5 still gives y = 2.5.
    EXPECT_TRUE(compare(p.getPoints()[2], vec3(0.0f, 2.5f, 0.0f)));
    p.setSize(SECTOR_NAN, 2.0f);
    EXPECT_EQ(p.getWidth(), 0.0f);
}

TEST_F(SectorTest, InsideTestsCountPointsOnAFaceAsInside) {
    // Spans x 9 .. 11, y -2 .. 2 and z -3 .. 3; the cases below sit on these faces or just past
    // them.
    WorldSector *s = sector("s", vec3(10.0f, 0.0f, 0.0f), vec3(2.0f, 4.0f, 6.0f));
    struct Case {
        vec3 point;
        int inside;
    } cases[] = {
        {vec3(10.0f, 0.0f, 0.0f), 1},  {vec3(11.0f, 2.0f, 3.0f), 1},
        {vec3(9.0f, -2.0f, -3.0f), 1}, {vec3(11.001f, 0.0f, 0.0f), 0},
        {vec3(10.0f, 2.01f, 0.0f), 0}, {vec3(0.0f), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(s->inside(c.point), c.inside) << c.point.x << " " << c.point.y;
        // The same point given relative to the sector's centre, with the transform that brings it
        // back, must get the same answer as the world point.
        EXPECT_EQ(s->inside(c.point - vec3(10.0f, 0.0f, 0.0f), translate(10.0f, 0.0f, 0.0f)),
                  c.inside);
    }
    // The first point has y = z = 10 and is outside, the second is the sector's centre.
    vec3 points[2] = {vec3(10.0f), vec3(10.0f, 0.0f, 0.0f)};
    // An empty set of points counts as inside; with two, a single point outside is enough to fail.
    EXPECT_TRUE(s->insidePoints(points, 0, mat4_identity));
    EXPECT_FALSE(s->insidePoints(points, 2, mat4_identity));
    EXPECT_TRUE(s->insidePoints(points + 1, 1, mat4_identity));
    // Exactly the sector's own extent, so once moved to x = 10 it touches all six faces and still
    // counts as inside.
    BoundBox bb(vec3(-1.0f, -2.0f, -3.0f), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(s->insideBoundBox(bb, translate(10.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(s->insideBoundBox(bb, translate(10.01f, 0.0f, 0.0f))) << "one face out";
    BoundSphere bs(vec3(0.0f), 100.0f);
    // Unlike the box form, the radius of 100 plays no part, although the sphere reaches far
    // outside the sector.
    EXPECT_TRUE(s->inside(bs, translate(10.0f, 0.0f, 0.0f))) << "the sphere form takes the centre";
}

TEST_F(SectorTest, PortalsLinkTheSectorsThatHoldAllFourCorners) {
    twoSectors();
    EXPECT_EQ(portalSectors(door), Names({"lower", "upper"}));
    EXPECT_EQ(lower->getNumWorldPortals(), 1);
    EXPECT_EQ(upper->getWorldPortal(0), door);
    // The quad's colour tells the number of linked sectors: green for two, yellow for one and a
    // darker yellow for none.
    EXPECT_EQ(drawnColor(door), VisualizerScene::bytes(vec4(0.0f, 1.0f, 0.0f, 0.25f)));

    // The corners now lie at x = 0 and x = 1. Lower still holds them, because a face counts as
    // inside, but upper ends at 0.75 and drops the link on both sides.
    door->setWorldTransform(translate(0.5f, 0.0f, 1.0f));
    settle();
    EXPECT_EQ(portalSectors(door), Names({"lower"})) << "a corner at x = 1 is on lower's face";
    EXPECT_EQ(upper->getNumWorldPortals(), 0);
    EXPECT_EQ(drawnColor(door), VisualizerScene::bytes(vec4(1.0f, 1.0f, 0.0f, 0.25f)));
    // Reads the outline that the drawnColor() call just above left in drawn, so the two lines must
    // stay in this order. Entry 2 is the start of the second edge.
    EXPECT_TRUE(VisualizerScene::near(drawn.lines[2].position, vec3(1.0f, -0.5f, 1.0f), 1e-5f));

    // Beyond upper's end at z = 3, so no sector holds the corners.
    door->setWorldTransform(translate(0.0f, 0.0f, 10.0f));
    settle();
    EXPECT_EQ(portalSectors(door), Names());
    EXPECT_EQ(lower->getNumWorldPortals(), 0);
    EXPECT_EQ(drawnColor(door), VisualizerScene::bytes(vec4(0.5f, 0.5f, 0.0f, 0.25f)));
}

TEST_F(SectorTest, DisablingEmptiesTheListsAndEnablingRebuildsThem) {
    twoSectors();
    BoxNode *inner = box("inner", vec3(0.0f), 0.5f);
    BoxNode *across = box("across", vec3(0.0f, 0.0f, 1.0f), 0.5f);
    SurfaceObject object;
    object.setName("object");
    settle();
    // Surfaces are handed to the sector one by one. The object is told through
    // releaseSurfaceSector() when the sector lets go of one.
    lower->addObjectSurface(&object, 3);
    ASSERT_EQ(inner->getWorldSector(), lower);
    EXPECT_EQ(across->getWorldSector(), nullptr) << "it straddles both sectors";
    EXPECT_EQ(sectorNodes(lower), Names({"inner", "object"}));

    // The lists, the nodes' back pointers and the portal's link are checked before any settle(),
    // so disabling must undo all of them at once.
    lower->setEnabled(0);
    EXPECT_EQ(lower->getNumNodes(), 0);
    EXPECT_EQ(lower->getNumWorldPortals(), 0);
    EXPECT_EQ(lower->getNumObjectSurfaces(), 0);
    EXPECT_EQ(inner->getWorldSector(), nullptr);
    EXPECT_EQ(portalSectors(door), Names({"upper"}));
    // Exactly one release, for the surface that was added.
    EXPECT_EQ(object.released, std::vector<int>({3}));
    // A further update must not put the members back while the sector is disabled.
    settle();
    EXPECT_EQ(inner->getWorldSector(), nullptr) << "a disabled sector takes no members";

    // Enabling needs a settle() before the members and links are read again; the node that fits
    // inside and the door return without being added by hand.
    lower->setEnabled(1);
    settle();
    EXPECT_EQ(sectorNodes(lower), Names({"inner", "object"}));
    EXPECT_EQ(inner->getWorldSector(), lower);
    EXPECT_EQ(portalSectors(door), Names({"lower", "upper"}));
}

TEST_F(SectorTest, DeletingASectorOrAPortalUnlinksTheOtherSide) {
    twoSectors();
    BoxNode *inner = box("inner", vec3(0.0f), 0.5f);
    settle();
    // Nodes and portals hold pointers to their sector. They must be cleared here, or they would
    // point to a sector that is gone.
    erase(lower);
    EXPECT_EQ(inner->getWorldSector(), nullptr);
    EXPECT_EQ(portalSectors(door), Names({"upper"}));
    // The same in the other direction: the sector must forget its portal.
    erase(door);
    EXPECT_EQ(upper->getNumWorldPortals(), 0);
}

TEST_F(SectorTest, PortalsAreSortedNearestFirst) {
    WorldSector *s = sector("s", vec3(0.0f), vec3(20.0f));
    WorldPortal *far = portal("far", vec3(8.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    WorldPortal *near = portal("near", vec3(1.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    WorldPortal *mid = portal("mid", vec3(-4.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    settle();
    ASSERT_EQ(s->getNumWorldPortals(), 3);
    // From the origin the distances are 1, 4 and 8. The list itself is reordered, so an index
    // taken before the call may name another portal after it.
    s->sortWorldPortals(vec3(0.0f));
    EXPECT_EQ(s->getWorldPortal(0), near);
    EXPECT_EQ(s->getWorldPortal(1), mid);
    EXPECT_EQ(s->getWorldPortal(2), far);
    // From x = 9 the distances are 1 to far, 8 to near and 13 to mid, so the order is not that of
    // the first sort.
    s->sortWorldPortals(vec3(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(s->getWorldPortal(0), far);
    EXPECT_EQ(s->getWorldPortal(2), mid);
}

TEST_F(SectorTest, TheLightPathComparesEveryEntryFromTheLast) {
    WorldSector *s = sector("s", vec3(0.0f), vec3(100.0f));
    WorldPortal *given = portal("given", vec3(0.0f), 1.0f, 1.0f);
    WorldPortal *b = portal("b", vec3(10.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    settle();
    // Reaches from x = 10 to 14 and so touches portal b but not the given one at the origin;
    // far_away touches neither.
    BoundSphere near_b(vec3(12.0f, 0.0f, 0.0f), 2.0f);
    BoundSphere far_away(vec3(50.0f, 0.0f, 0.0f), 1.0f);
    struct Case {
        std::vector<WorldPortal *> path;
        BoundSphere light;
        int expected;
    } cases[] = {
        {{given}, far_away, 1},    {{given}, near_b, 1}, {{given, b}, near_b, 1},
        {{given, b}, far_away, 0}, {{b}, near_b, 0},     {{}, near_b, 0},
    };
    // The path is walked back from its last entry. Reaching the given portal answers 1, even for a
    // light that does not touch it, as the first case shows. Any other entry on the way must be
    // touched by the light: with {given, b}, near_b passes b and reaches given, while far_away
    // stops at b. A path without the given portal, or an empty one, answers 0.
    for (const Case &c : cases) {
        // One sector serves all cases, so the path of the case before has to go first.
        s->clearPortalPath();
        for (WorldPortal *p : c.path)
            s->addPortalPath(p);
        EXPECT_EQ(s->isLightPath(c.light, given), c.expected) << c.path.size();
    }
    // The last case left the path empty, so an empty path is what is saved and brought back.
    s->savePortalPath();
    s->clearPortalPath();
    s->restorePortalPath();
    EXPECT_EQ(s->getNumPortalPath(), 0);
}

// A chain of sectors along z, each 2 long, portals between neighbours, an opening at the end.
class OutsideReach : public SectorTest {
protected:
    // Sector i covers z from 2i - 1 to 2i + 1 and portal i stands at 2i + 1, on the face shared
    // with sector i + 1. The last portal has no sector behind it, which makes it the opening to
    // the outside.
    void chain(int num) {
        for (int i = 0; i < num; i++) {
            std::string name = "s" + std::to_string(i);
            sectors.push_back(sector(name.c_str(), vec3(0.0f, 0.0f, 2.0f * i), vec3(2.0f)));
            portals.push_back(portal("p", vec3(0.0f, 0.0f, 2.0f * i + 1.0f), 1.0f, 1.0f));
        }
        settle();
    }
    std::vector<WorldSector *> sectors;
    std::vector<WorldPortal *> portals;
};

TEST_F(OutsideReach, FindsAnOpeningAtMostDepthPortalsAway) {
    BoundSphere everywhere(vec3(0.0f), 1000.0f);
    chain(5);
    // Checks the layout first: portal 4 has one sector and is the opening, portal 3 joins two.
    ASSERT_EQ(portalSectors(portals[4]), Names({"s4"}));
    ASSERT_EQ(portalSectors(portals[3]), Names({"s3", "s4"}));
    // The opening itself counts: from s1 the way leads through the portals at z = 3, 5, 7 and 9,
    // which depth 4 just allows, while s0 has the one at z = 1 as well. A sector that holds the
    // opening needs no depth at all.
    EXPECT_TRUE(sectors[1]->isOutsideReachable(everywhere, 4)) << "four portals";
    EXPECT_FALSE(sectors[0]->isOutsideReachable(everywhere, 4)) << "five portals";
    EXPECT_TRUE(sectors[0]->isOutsideReachable(everywhere, 5));
    EXPECT_TRUE(sectors[4]->isOutsideReachable(everywhere, 0)) << "its own opening";
    // Sits in the middle of s1, whose portals at z = 1 and z = 3 are out of its reach, so the
    // search cannot leave the sector however much depth is given.
    BoundSphere small(vec3(0.0f, 0.0f, 2.0f), 0.1f);
    EXPECT_FALSE(sectors[1]->isOutsideReachable(small, 10)) << "no portal touches the light";
}

TEST_F(OutsideReach, LoopsOfPortalsEndTheSearch) {
    chain(3);
    // Two more portals between s0 and s1 close loops; the opening is out of reach.
    portal("q", vec3(0.5f, 0.0f, 1.0f), 0.5f, 0.5f);
    portal("r", vec3(-0.5f, 0.0f, 1.0f), 0.5f, 0.5f);
    settle();
    // All three portals at z = 1 join s0 and s1, so a search can go over by one and come back by
    // another. It must still end, and the opening stays three portals away: too far for depth 2,
    // reached with depth 3.
    ASSERT_EQ(sectors[0]->getNumWorldPortals(), 3);
    BoundSphere everywhere(vec3(0.0f), 1000.0f);
    EXPECT_FALSE(sectors[0]->isOutsideReachable(everywhere, 2));
    EXPECT_TRUE(sectors[0]->isOutsideReachable(everywhere, 3));
}

TEST_F(SectorTest, FilesWriteOnlyWhatDiffersAndReadItBack) {
    struct Case {
        vec3 size;
        int written;
    } cases[] = {
        {vec3(1.0f, 1.0f, 1.0000005f), 0},
        {vec3(1.0f, 1.0f, 1.5f), 1},
        {vec3(1.0f, 0.999998f, 1.0f), 1},
    };
    // The default size is 1 on each axis and small differences do not count: 5e-7 off is not
    // written, 2e-6 off is.
    for (const Case &c : cases) {
        WorldSector s(c.size);
        Xml xml("node");
        ASSERT_TRUE(s.saveWorld(&xml));
        EXPECT_EQ(xml.isChild("size"), c.written) << c.size.z;
        WorldSector loaded;
        ASSERT_TRUE(loaded.loadWorld(&xml));
        // When nothing was written, the loaded sector keeps the 1 it was constructed with.
        EXPECT_TRUE(compare(loaded.getSize(), c.written ? c.size : vec3(1.0f)));
    }
    WorldPortal p(2.0f, 1.0f);
    Xml xml("node");
    ASSERT_TRUE(p.saveWorld(&xml));
    EXPECT_TRUE(xml.isChild("width"));
    EXPECT_FALSE(xml.isChild("height"));
    // Starts from values unlike the defaults, so a loader that reset the missing height to 1 would
    // be caught.
    WorldPortal loaded(5.0f, 5.0f);
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_EQ(loaded.getWidth(), 2.0f);
    EXPECT_EQ(loaded.getHeight(), 5.0f) << "an absent key keeps the value";
}

TEST_F(SectorTest, BadSizesInFilesFailTheLoad) {
    LogRecorder log;
    // The first text has two numbers where three are needed and the last has no number at all.
    // 1e39 is above the largest float, about 3.4e38, so it cannot be stored as a finite value,
    // whichever its sign.
    const char *texts[] = {
        "<node type=\"WorldSector\"><size>1 2</size></node>",
        "<node type=\"WorldSector\"><size>1e39 1 1</size></node>",
        "<node type=\"WorldSector\"><size>1 -1e39 1</size></node>",
        "<node type=\"WorldPortal\"><width>1e39</width></node>",
        "<node type=\"WorldPortal\"><height>x y</height></node>",
    };
    for (const char *text : texts) {
        Xml xml;
        ASSERT_TRUE(xml.parse(text));
        // Created by type name and loaded through the Node interface, the way a reader that knows
        // only the element would do it.
        std::unique_ptr<Node> node(Node::createNode(xml.getArg("type").get()));
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->loadWorld(&xml)) << text;
    }
    // The messages name the class and the field. The recorder is created before the loads, so it
    // catches them all.
    EXPECT_TRUE(log.has("WorldSector::loadWorld(): bad size\n"));
    EXPECT_TRUE(log.has("WorldPortal::loadWorld(): bad width\n"));
    EXPECT_TRUE(log.has("WorldPortal::loadWorld(): bad height\n"));
}

TEST_F(SectorTest, SavedStatesRestoreAndRejectBadSizes) {
    LogRecorder log;
    WorldSector s(vec3(2.0f, 3.0f, 4.0f));
    Buffer buffer;
    ASSERT_TRUE(s.saveState(buffer));
    // Saving leaves the buffer at its end; without going back to the start there would be nothing
    // to read.
    buffer.seekSet(0);
    // Changed in between, so the old size can only come from the buffer.
    s.setSize(vec3(1.0f));
    ASSERT_TRUE(s.restoreState(buffer));
    EXPECT_TRUE(compare(s.getSize(), vec3(2.0f, 3.0f, 4.0f)));

    WorldPortal p(3.0f, 0.5f);
    Buffer portal_buffer;
    ASSERT_TRUE(p.saveState(portal_buffer));
    portal_buffer.seekSet(0);
    p.setSize(1.0f, 1.0f);
    ASSERT_TRUE(p.restoreState(portal_buffer));
    EXPECT_EQ(p.getWidth(), 3.0f);
    EXPECT_EQ(p.getHeight(), 0.5f);

    Buffer bad;
    // Three floats match the start of a sector's state. The setter would turn the NaN into 0, but
    // a saved state with such a value is refused.
    float values[3] = {1.0f, SECTOR_NAN, 1.0f};
    bad.write(values, sizeof(float), 3);
    bad.seekSet(0);
    EXPECT_FALSE(s.restoreState(bad));
    Buffer short_state;
    // One float is enough for the width only, so reading the height runs past the end.
    short_state.write(values, sizeof(float), 1);
    short_state.seekSet(0);
    EXPECT_FALSE(p.restoreState(short_state));
    EXPECT_TRUE(log.hasError("WorldSector::restoreState(): bad size\n"));
    EXPECT_TRUE(log.hasError("WorldPortal::restoreState(): unexpected end of stream\n"));
}

TEST_F(SectorTest, ClonesKeepTheSizeButNoMembers) {
    twoSectors();
    box("inner", vec3(0.0f), 0.5f);
    settle();
    // The caller owns a clone, hence the unique_ptr.
    std::unique_ptr<Node> sector_clone(lower->clone());
    std::unique_ptr<Node> portal_clone(door->clone());
    auto *s = WorldSector::cast(sector_clone.get());
    auto *p = WorldPortal::cast(portal_clone.get());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(compare(s->getSize(), vec3(2.0f)));
    // Lower has a member and the door two sectors at this point, so the zeros show that a clone
    // starts without links of its own.
    EXPECT_EQ(s->getNumNodes(), 0);
    EXPECT_EQ(p->getNumWorldSectors(), 0);
    EXPECT_EQ(std::string(s->getName()), "lower");
}

TEST_F(SectorTest, HandlersAndVisualizersDrawInTheirColours) {
    twoSectors();
    lower->renderHandler();
    door->renderHandler();
    // The handlers are counted and looked up after the draw, in the order in which they were
    // submitted.
    VisualizerScene::Drawn handlers = scene.draw();
    ASSERT_EQ(visualizer.getNumHandlers(), 2);
    vec4 half;
    EXPECT_EQ(visualizer.getHandler(0, half), lower);
    EXPECT_EQ(visualizer.getHandler(1, half), door);
    EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(1, vec3(0.0f, 0.0f, 1.0f)),
                                      vec3(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 27.0f), 1e-5f));
    // The sector's faces in blue, the portal's in green.
    int blue = 0, green = 0;
    // No point may contain red. A point counts as blue without green and as green without blue;
    // each comparison adds 0 or 1.
    for (const VisualizerScene::Point &point : handlers.triangles) {
        EXPECT_EQ(point.color[0], 0);
        blue += point.color[1] == 0 && point.color[2] > 0;
        green += point.color[2] == 0 && point.color[1] > 0;
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(green, 0);
    lower->renderVisualizer();
    VisualizerScene::Drawn box = scene.draw();
    // Six faces of two triangles with three points each.
    ASSERT_EQ(box.triangles.size(), 36u);
    EXPECT_TRUE(VisualizerScene::near(VisualizerScene::extent(box.triangles), vec3(2.0f), 1e-5f));
    EXPECT_EQ(VisualizerScene::colorOf(box.triangles[0]),
              VisualizerScene::bytes(vec4(0.0f, 0.0f, 1.0f, 0.25f)));
}

} // namespace
