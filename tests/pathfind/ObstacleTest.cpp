// Obstacles one by one: the segment tests' and outlines' cases with exact answers, clamping
// setters and bounds, the node factory, elements, saved states, clones and the drawing.

#include "corelib/Buffer.h"
#include "corelib/VectorStack.h"
#include "corelib/Xml.h"
#include "tests/pathfind/ObstacleFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/NodeFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

// Each kind with sizes that differ from the defaults in every parameter.
const ObstacleSizes ODD_SIZES = {0.5f, 3.0f, 2.5f};

// The parameters of an obstacle in key order (a box's sides, a radius and a height), for
// comparing two obstacles of one kind.
std::vector<float> parameters(const Obstacle &obstacle) {
    switch (obstacle.getType()) {
    case Node::OBSTACLE_BOX: {
        const vec3 &s = static_cast<const ObstacleBox &>(obstacle).getSize();
        return {s.x, s.y, s.z};
    }
    case Node::OBSTACLE_SPHERE:
        return {static_cast<const ObstacleSphere &>(obstacle).getRadius()};
    default: {
        const ObstacleCapsule &capsule = static_cast<const ObstacleCapsule &>(obstacle);
        return {capsule.getRadius(), capsule.getHeight()};
    }
    }
}

// Sets the default parameters and mask through the setters.
void restoreDefaults(Obstacle &obstacle) {
    obstacle.setObstacleMask(1);
    if (auto *box = dynamic_cast<ObstacleBox *>(&obstacle))
        box->setSize(vec3(1.0f));
    if (auto *sphere = dynamic_cast<ObstacleSphere *>(&obstacle))
        sphere->setRadius(1.0f);
    if (auto *capsule = dynamic_cast<ObstacleCapsule *>(&obstacle)) {
        capsule->setRadius(1.0f);
        capsule->setHeight(1.0f);
    }
}

// Segments whose answers follow from the rules by hand: starts inside, zero lengths, slabs left
// behind, faces and caps reached at the very end, an edge grazed. Sizes are (2, 2, 2) for the
// box, radius 1 for the sphere, radius 1 and height 2 for the capsule.
TEST(Obstacle, SegmentCases) {
    struct Case {
        const char *what;
        int type;
        vec3 p0, p1;
        float radius;
        int hit;
        vec3 point;
    };
    const vec3 in(0.5f, 0.25f, 0.0f);
    const Case cases[] = {
        {"box: start inside", Node::OBSTACLE_BOX, in, vec3(9.0f), 0.0f, 1, in},
        {"box: zero length inside", Node::OBSTACLE_BOX, in, in, 0.0f, 1, in},
        {"box: outside the x slab, moving away", Node::OBSTACLE_BOX, vec3(3.0f, 0.0f, 0.0f),
         vec3(5.0f, 0.0f, 0.0f), 0.0f, 0, vec3()},
        {"box: the face at t = 1", Node::OBSTACLE_BOX, vec3(3.0f, 0.0f, 0.0f),
         vec3(1.0f, 0.0f, 0.0f), 0.0f, 1, vec3(1.0f, 0.0f, 0.0f)},
        {"box: grown by the radius", Node::OBSTACLE_BOX, vec3(3.0f, 0.0f, 0.0f), vec3(0.0f), 0.5f,
         1, vec3(1.5f, 0.0f, 0.0f)},
        {"box: along an edge, |y| = e.y at the x face", Node::OBSTACLE_BOX, vec3(3.0f, 1.0f, 0.0f),
         vec3(-3.0f, 1.0f, 0.0f), 0.0f, 0, vec3()},
        {"sphere: start inside", Node::OBSTACLE_SPHERE, in, vec3(9.0f), 0.0f, 1, in},
        {"sphere: zero length inside", Node::OBSTACLE_SPHERE, in, in, 0.0f, 0, vec3()},
        {"sphere: entry at t = 1", Node::OBSTACLE_SPHERE, vec3(3.0f, 0.0f, 0.0f),
         vec3(1.0f, 0.0f, 0.0f), 0.0f, 0, vec3()},
        {"sphere: entry before the end", Node::OBSTACLE_SPHERE, vec3(3.0f, 0.0f, 0.0f), vec3(0.0f),
         0.5f, 1, vec3(1.5f, 0.0f, 0.0f)},
        {"capsule: start inside", Node::OBSTACLE_CAPSULE, vec3(0.0f, 0.5f, 1.5f), vec3(9.0f), 0.0f,
         1, vec3(0.0f, 0.5f, 1.5f)},
        {"capsule: zero length inside", Node::OBSTACLE_CAPSULE, in, in, 0.0f, 1, in},
        {"capsule: the cap at t = 1", Node::OBSTACLE_CAPSULE, vec3(0.0f, 0.0f, 4.0f),
         vec3(0.0f, 0.0f, 2.0f), 0.0f, 1, vec3(0.0f, 0.0f, 2.0f)},
        {"capsule: the side", Node::OBSTACLE_CAPSULE, vec3(4.0f, 0.0f, 0.5f),
         vec3(0.0f, 0.0f, 0.5f), 0.5f, 1, vec3(1.5f, 0.0f, 0.5f)},
        {"capsule: past the lower cap", Node::OBSTACLE_CAPSULE, vec3(4.0f, 0.0f, -3.0f),
         vec3(-4.0f, 0.0f, -3.0f), 0.0f, 0, vec3()},
    };
    for (const Case &c : cases) {
        float first = c.type == Node::OBSTACLE_BOX ? 2.0f : 1.0f;
        std::unique_ptr<Obstacle> obstacle = makeObstacle(c.type, {first, 2.0f, 2.0f});
        vec3 point(7.0f);
        EXPECT_EQ(obstacle->getIntersection(c.p0, c.p1, c.radius, &point), c.hit) << c.what;
        EXPECT_EQ(obstacle->getIntersection(c.p0, c.p1, c.radius, nullptr), c.hit) << c.what;
        EXPECT_EQ(point, c.hit ? c.point : vec3(7.0f)) << c.what;
    }
}

// The ring for a box of size (2, 2, 2) moved to (10, 0, 0), cut by the plane z = 0: the square
// of side 2 x 1.05 from the corner after the edge the route crosses round to that edge's first
// corner, with the crossing point before and after.
TEST(Obstacle, BoxOutlineOfASquare) {
    ObstacleBox box(vec3(2.0f));
    box.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
    VectorStack<vec3, 16> ring;
    const vec4 plane(0.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(box.getOutline(plane, vec3(15.0f, 0.5f, 0.0f), vec3(11.0f, 0.5f, 0.0f), 0.0f, ring),
              1);
    ASSERT_EQ(ring.size(), 6);
    const vec3 crossing(11.05f, 0.5f, 0.0f);
    EXPECT_LT(length(ring[0] - crossing), 1e-5f);
    EXPECT_EQ(std::memcmp(&ring[0], ring.last(), sizeof(vec3)), 0);
    for (int i = 1; i < 5; i++) {
        EXPECT_NEAR(std::fabs(ring[i].x - 10.0f), 1.05f, 1e-5f) << i;
        EXPECT_NEAR(std::fabs(ring[i].y), 1.05f, 1e-5f) << i;
        EXPECT_EQ(ring[i].z, 0.0f) << i;
    }
    // The crossed edge runs between the corners at x = +1.05: it is the ring's last edge.
    EXPECT_NEAR(ring[4].x, 11.05f, 1e-5f);
    EXPECT_NEAR(ring[1].x, 11.05f, 1e-5f);
    EXPECT_NE(ring[1].y, ring[4].y);

    // A plane that misses the grown box leaves fewer than three crossings.
    ring.append(vec3(1.0f));
    EXPECT_EQ(box.getOutline(vec4(0.0f, 0.0f, 1.0f, 1.2f), vec3(15.0f, 0.0f, 0.0f),
                             vec3(11.0f, 0.0f, 0.0f), 0.0f, ring),
              0);
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(box.getOutline(vec4(0.0f, 0.0f, 1.0f, 1.2f), vec3(15.0f, 0.0f, 0.0f),
                             vec3(11.0f, 0.0f, 0.0f), 0.25f, ring),
              1)
        << "the agent's radius grows the box into the plane";
}

// Circles: a sphere's section, and a capsule's across its axis. The ring holds ten points and
// starts and ends 1.07 x 1.05 rho from the circle's centre towards to.
TEST(Obstacle, CircleOutlines) {
    struct Case {
        const char *what;
        int type;
        vec4 plane;
        vec3 to;
        float radius;
        int made;
        vec3 center;
        float rho;
    };
    // The sphere of radius 1 and the capsule of radius 1 and height 2 stand at (0, 0, 5).
    const Case cases[] = {
        {"sphere through its centre", Node::OBSTACLE_SPHERE, vec4(0.0f, 0.0f, 1.0f, -5.0f),
         vec3(3.0f, 0.0f, 5.0f), 0.5f, 1, vec3(0.0f, 0.0f, 5.0f), 1.5f},
        {"sphere off its centre", Node::OBSTACLE_SPHERE, vec4(0.0f, 0.0f, 1.0f, -5.9f),
         vec3(0.0f, -3.0f, 7.0f), 0.5f, 1, vec3(0.0f, 0.0f, 5.9f), 1.2f},
        {"sphere beyond its reach", Node::OBSTACLE_SPHERE, vec4(0.0f, 0.0f, 1.0f, -6.6f),
         vec3(3.0f, 0.0f, 6.6f), 0.5f, 0, vec3(), 0.0f},
        {"sphere: to at its centre", Node::OBSTACLE_SPHERE, vec4(0.0f, 0.0f, 1.0f, -5.0f),
         vec3(0.0f, 0.0f, 5.0f), 0.5f, 0, vec3(), 0.0f},
        {"capsule between its cap centres", Node::OBSTACLE_CAPSULE, vec4(0.0f, 0.0f, 1.0f, -5.5f),
         vec3(0.0f, 3.0f, 5.5f), 0.5f, 1, vec3(0.0f, 0.0f, 5.5f), 1.5f},
        {"capsule through a cap ball", Node::OBSTACLE_CAPSULE, vec4(0.0f, 0.0f, -1.0f, 6.9f),
         vec3(-3.0f, 0.0f, 6.9f), 0.5f, 1, vec3(0.0f, 0.0f, 6.9f), 1.2f},
        {"capsule beyond its cap", Node::OBSTACLE_CAPSULE, vec4(0.0f, 0.0f, 1.0f, -7.6f),
         vec3(3.0f, 0.0f, 7.6f), 0.5f, 0, vec3(), 0.0f},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Obstacle> obstacle = makeObstacle(c.type, {1.0f, 2.0f, 0.0f});
        obstacle->setWorldTransform(translate(vec3(0.0f, 0.0f, 5.0f)));
        VectorStack<vec3, 16> ring;
        ASSERT_EQ(obstacle->getOutline(c.plane, vec3(50.0f), c.to, c.radius, ring), c.made)
            << c.what;
        if (!c.made) {
            EXPECT_EQ(ring.size(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(ring.size(), 10) << c.what;
        vec3 n(c.plane), toward = c.to - c.center;
        toward = normalize(toward - n * dot(n, toward));
        EXPECT_LT(length(ring[0] - (c.center + toward * (1.07f * 1.05f * c.rho))), 1e-4f) << c.what;
        EXPECT_EQ(std::memcmp(&ring[0], ring.last(), sizeof(vec3)), 0) << c.what;
        for (const vec3 &p : ring) {
            EXPECT_NEAR(dot(vec3(c.plane), p) + c.plane.w, 0.0f, 1e-5f) << c.what;
            EXPECT_GT(length(p - c.center), c.rho) << c.what;
        }
    }
}

// A capsule of radius 1 and height 2 cut at an angle: through its axis a polygon of ten
// corners (twelve ring points), through one cap ball only one of eight (ten ring points). A
// plane along the axis that touches the side and passes just outside the upper cap ball (by
// 1e-4) still gives a finite ring: the circle it would cut from that ball shrinks to its centre.
TEST(Obstacle, CapsuleOutlinesAtAnAngle) {
    struct Case {
        const char *what;
        vec4 plane;
        vec3 to;
        int points;
    };
    const vec3 n = normalize(vec3(1.0f, 0.0f, 1.0f));
    const vec3 along = cross(n, vec3(0.0f, 1.0f, 0.0f)) * 0.5f;
    auto through = [&](float z) { return vec4(n, -z * n.z); };
    const Case cases[] = {
        {"through the axis", through(0.0f), along, 12},
        {"through a cap", through(1.5f), vec3(0.0f, 0.0f, 1.5f) + along, 10},
        {"past the caps", through(2.5f), vec3(0.0f, 0.0f, 2.5f) + along, 0},
        {"along the side, past a cap", vec4(1.0f, 0.0f, 1e-4f, 1.0f), vec3(-1.0f, 0.0f, 0.5f), 10},
    };
    ObstacleCapsule capsule(1.0f, 2.0f);
    for (const Case &c : cases) {
        VectorStack<vec3, 16> ring;
        EXPECT_EQ(capsule.getOutline(c.plane, c.to + vec3(0.0f, 20.0f, 0.0f), c.to, 0.0f, ring),
                  c.points > 0)
            << c.what;
        EXPECT_EQ(ring.size(), c.points) << c.what;
        for (const vec3 &p : ring)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
    }
}

// Negative sizes store 0, sizes that are not finite keep the current value, huge ones stop at
// 1e18; the bounds follow.
TEST(Obstacle, SettersClampAndTheBoundsFollow) {
    ObstacleBox box(vec3(-1.0f, NaN, 1e30f));
    EXPECT_EQ(box.getSize(), vec3(0.0f, 1.0f, 1e18f));
    EXPECT_EQ(box.getBoundBox().getMax(), vec3(0.0f, 0.5f, 5e17f));
    box.setSize(vec3(2.0f, -0.0f, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(box.getSize(), vec3(2.0f, 0.0f, 1e18f));
    EXPECT_EQ(std::signbit(box.getSize().y), 0);

    ObstacleSphere sphere(3.0f);
    sphere.setRadius(-2.0f);
    EXPECT_EQ(sphere.getRadius(), 0.0f);
    EXPECT_EQ(sphere.getBoundSphere().getRadius(), 0.0f);
    sphere.setRadius(2.0f);
    sphere.setRadius(NaN);
    EXPECT_EQ(sphere.getRadius(), 2.0f);
    EXPECT_EQ(sphere.getBoundBox().getMin(), vec3(-2.0f));

    ObstacleCapsule capsule(1.0f, 4.0f);
    EXPECT_EQ(capsule.getBoundBox().getMax(), vec3(1.0f, 1.0f, 3.0f));
    EXPECT_EQ(capsule.getBoundSphere().getRadius(), 3.0f);
    capsule.setHeight(-1.0f);
    capsule.setRadius(NaN);
    EXPECT_EQ(capsule.getHeight(), 0.0f);
    EXPECT_EQ(capsule.getRadius(), 1.0f);
    EXPECT_EQ(capsule.getBoundBox().getMax(), vec3(1.0f));
}

// Each kind is made by its id and by its name with the default parameters and mask 1.
TEST(Obstacle, TheNodeFactoryMakesEachKind) {
    struct Case {
        int type;
        const char *name;
        std::vector<float> defaults;
    };
    for (const Case &c : {Case{Node::OBSTACLE_BOX, "ObstacleBox", {1.0f, 1.0f, 1.0f}},
                          Case{Node::OBSTACLE_SPHERE, "ObstacleSphere", {1.0f}},
                          Case{Node::OBSTACLE_CAPSULE, "ObstacleCapsule", {1.0f, 1.0f}}}) {
        std::unique_ptr<Node> by_id(Node::createNode(c.type));
        std::unique_ptr<Node> by_name(Node::createNode(c.name));
        for (Node *node : {by_id.get(), by_name.get()}) {
            Obstacle *obstacle = Obstacle::cast(node);
            ASSERT_NE(obstacle, nullptr) << c.name;
            EXPECT_EQ(obstacle->getType(), c.type);
            EXPECT_STREQ(obstacle->getTypeName(), c.name);
            EXPECT_EQ(parameters(*obstacle), c.defaults) << c.name;
            EXPECT_EQ(obstacle->getObstacleMask(), 1);
        }
    }
}

// The sizes are always written, the mask only when it is not 1, both before the node's own
// children; they read back, an absent size keeps the current one, and sizes that are not
// finite fail the load.
TEST(Obstacle, ElementsCarryTheParameters) {
    FakeWorld world;
    struct Keys {
        int type;
        std::vector<std::string> names;
    };
    for (const Keys &k :
         {Keys{Node::OBSTACLE_BOX, {"size"}}, Keys{Node::OBSTACLE_SPHERE, {"radius"}},
          Keys{Node::OBSTACLE_CAPSULE, {"radius", "height"}}}) {
        std::unique_ptr<Obstacle> plain = makeObstacle(k.type, {1.0f, 1.0f, 1.0f});
        SCOPED_TRACE(plain->getTypeName());
        Xml xml("node");
        ASSERT_EQ(plain->saveWorld(&xml), 1);
        for (size_t i = 0; i < k.names.size(); i++)
            EXPECT_STREQ(xml.getChild(int(i))->getName().get(), k.names[i].c_str());
        EXPECT_FALSE(xml.isChild("obstacle_mask"));

        std::unique_ptr<Obstacle> odd = makeObstacle(k.type, ODD_SIZES);
        odd->setObstacleMask(-6);
        odd->setName("odd");
        Xml full("node");
        ASSERT_EQ(odd->saveWorld(&full), 1);
        EXPECT_STREQ(full.getChild(int(k.names.size()))->getName().get(), "obstacle_mask");
        std::unique_ptr<Obstacle> back = makeObstacle(k.type, {1.0f, 1.0f, 1.0f});
        ASSERT_EQ(back->loadWorld(&full), 1);
        EXPECT_EQ(parameters(*back), parameters(*odd));
        EXPECT_EQ(back->getObstacleMask(), -6);
        EXPECT_STREQ(back->getName(), "odd");

        Xml empty("node");
        ASSERT_EQ(back->loadWorld(&empty), 1);
        EXPECT_EQ(parameters(*back), parameters(*odd)) << "absent keys keep the parameters";

        for (const std::string &name : k.names) {
            Xml bad("node");
            bad.addChild(name.c_str())->setData(name == "size" ? "1 1e39 1" : "-1e39");
            LogRecorder log;
            EXPECT_EQ(back->loadWorld(&bad), 0) << name;
            EXPECT_EQ(log.errors,
                      std::string(back->getTypeName()) + "::loadWorld(): bad " + name + "\n");
            EXPECT_EQ(parameters(*back), parameters(*odd)) << name;
        }
    }
}

// The saved state and a clone carry the parameters, the mask and the node's own state; the
// restore goes through the setters (the bounds follow); cut records and sizes that are not
// finite fail it and change nothing.
TEST(Obstacle, StatesAndClonesCarryTheParameters) {
    FakeWorld world;
    for (int type : OBSTACLE_TYPES) {
        std::unique_ptr<Obstacle> odd = makeObstacle(type, ODD_SIZES);
        SCOPED_TRACE(odd->getTypeName());
        odd->setObstacleMask(12);
        odd->setName("odd");
        Buffer state;
        ASSERT_EQ(odd->saveState(state), 1);
        std::unique_ptr<Node> clone(odd->clone());
        const std::vector<float> saved = parameters(*odd);
        const float bound = odd->getBoundSphere().getRadius();
        // The node's state carries its identifier: the record goes back onto the same node.
        Obstacle *back = odd.get();
        std::unique_ptr<Obstacle> plain = makeObstacle(type, {1.0f, 1.0f, 1.0f});
        state.seekSet(0);
        ASSERT_EQ(plain->restoreState(state), 0) << "another node's record";
        restoreDefaults(*back);
        state.seekSet(0);
        ASSERT_EQ(back->restoreState(state), 1);
        for (Node *node : {static_cast<Node *>(back), clone.get()}) {
            const Obstacle *copy = Obstacle::cast(node);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(parameters(*copy), saved);
            EXPECT_EQ(copy->getObstacleMask(), 12);
            EXPECT_STREQ(copy->getName(), "odd");
            EXPECT_EQ(copy->getBoundSphere().getRadius(), bound);
        }

        int sizes = int(parameters(*odd).size());
        for (int cut = 0; cut < sizes * 4 + 4; cut++) {
            Buffer prefix;
            copyStatePrefix(state, cut, prefix);
            std::unique_ptr<Obstacle> partial = makeObstacle(type, {1.0f, 1.0f, 1.0f});
            LogRecorder log;
            EXPECT_EQ(partial->restoreState(prefix), 0) << cut;
            EXPECT_EQ(log.errors, std::string(odd->getTypeName()) +
                                      "::restoreState(): unexpected end of stream\n")
                << cut;
            EXPECT_EQ(partial->getObstacleMask(), 1) << cut;
        }
        Buffer bad;
        std::vector<float> values(sizes, 1.0f);
        values.back() = NaN;
        bad.write(values.data(), sizeof(float), sizes);
        const int mask = 3;
        bad.write(&mask, sizeof(mask), 1);
        bad.seekSet(0);
        LogRecorder log;
        EXPECT_EQ(back->restoreState(bad), 0);
        EXPECT_EQ(log.errors, std::string(odd->getTypeName()) + "::restoreState(): bad size\n");
        EXPECT_EQ(parameters(*back), saved);
        EXPECT_EQ(back->getObstacleMask(), 12);
    }
}

// The handler is a red box; the visualizer draws the shape itself, not grown, in see-through
// red at the node's place.
TEST(Obstacle, DrawnInRed) {
    VisualizerScene scene;
    for (int type : OBSTACLE_TYPES) {
        std::unique_ptr<Obstacle> obstacle = makeObstacle(type, {2.0f, 4.0f, 6.0f});
        SCOPED_TRACE(obstacle->getTypeName());
        obstacle->setWorldTransform(translate(vec3(1.0f, 0.0f, 0.0f)));
        obstacle->renderHandler();
        VisualizerScene::Drawn handler = scene.draw();
        ASSERT_FALSE(handler.triangles.empty());
        for (const VisualizerScene::Point &point : handler.triangles)
            EXPECT_EQ(point.color[1] + point.color[2], 0) << "red";
        obstacle->renderVisualizer();
        VisualizerScene::Drawn shape = scene.draw();
        ASSERT_FALSE(shape.triangles.empty());
        std::array<int, 4> color = VisualizerScene::colorOf(shape.triangles[0]);
        EXPECT_EQ(color[0], 255);
        EXPECT_EQ(color[1] + color[2], 0);
        EXPECT_EQ(color[3], 63) << "a quarter";
        vec3 extent = VisualizerScene::extent(shape.triangles);
        vec3 expected = type == Node::OBSTACLE_BOX      ? vec3(2.0f, 4.0f, 6.0f)
                        : type == Node::OBSTACLE_SPHERE ? vec3(4.0f)
                                                        : vec3(4.0f, 4.0f, 8.0f);
        EXPECT_LT(length(extent - expected), 0.05f * length(expected));
    }
}

} // namespace
