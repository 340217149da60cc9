// The spatial index queries: the Part's edge cases, and randomised scenes of 10,000 boxes that
// move, vanish and change category, whose every query is checked against a loop over all
// nodes and, for boxes and spheres, against libspatialindex's R*-tree.
//
// Where a query's tests are approximate by design (a sphere's box, the bound spheres of tree
// nodes, the estimated square root) the result is checked between two sets: what exact geometry
// must find, and what the item test alone would accept.

#include "tests/world/SpatialFixture.h"

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/render/core/RenderDoubles.h"

#include <spatialindex/SpatialIndex.h>

#include <cmath>
#include <random>
#include <set>

namespace {

using NodeSet = std::set<Node *>;

NodeSet toSet(const Vector<Node *> &found) {
    return NodeSet(found.begin(), found.end());
}

bool subset(const NodeSet &a, const NodeSet &b) {
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// Exact distances in double precision.
double boxDistance(const BoundBox &bb, const vec3 &p) {
    double d2 = 0.0;
    for (int i = 0; i < 3; i++) {
        double e = std::max({double(bb.getMin()[i]) - p[i], 0.0, double(p[i]) - bb.getMax()[i]});
        d2 += e * e;
    }
    return std::sqrt(d2);
}

double sphereSurface(const BoundSphere &bs, const vec3 &p) {
    vec3 c = bs.getCenter();
    double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) - bs.getRadius();
}

// The segment without its end points crosses the box (slabs in double precision).
bool segmentCrosses(const vec3 &p0, const vec3 &p1, const BoundBox &bb) {
    double entry = -1e300, exit = 1e300;
    for (int i = 0; i < 3; i++) {
        double d = double(p1[i]) - p0[i];
        if (d == 0.0) {
            if (p0[i] < bb.getMin()[i] || p0[i] > bb.getMax()[i])
                return false;
            continue;
        }
        double t0 = (bb.getMin()[i] - p0[i]) / d, t1 = (bb.getMax()[i] - p0[i]) / d;
        entry = std::max(entry, std::min(t0, t1));
        exit = std::min(exit, std::max(t0, t1));
    }
    return entry <= exit && exit > 0.0 && entry < 1.0;
}

BoundBox grown(const BoundBox &bb, float radius) {
    return BoundBox(bb.getMin() - vec3(radius), bb.getMax() + vec3(radius));
}

// The nodes of a scene in libspatialindex's R*-tree, by their index in the scene.
class RTree {
public:
    explicit RTree(const std::vector<Node *> &indexed) : nodes(indexed) {
        storage.reset(SpatialIndex::StorageManager::createNewMemoryStorageManager());
        SpatialIndex::id_type id;
        tree.reset(SpatialIndex::RTree::createNewRTree(*storage, 0.7, 32, 32, 3,
                                                       SpatialIndex::RTree::RV_RSTAR, id));
        for (size_t i = 0; i < nodes.size(); i++) {
            SpatialIndex::Region region = toRegion(nodes[i]->getWorldBoundBox());
            tree->insertData(0, nullptr, region, SpatialIndex::id_type(i));
        }
    }

    NodeSet meeting(const BoundBox &bb) {
        Visitor visitor(nodes);
        tree->intersectsWithQuery(toRegion(bb), visitor);
        return visitor.found;
    }

private:
    struct Visitor : SpatialIndex::IVisitor {
        explicit Visitor(const std::vector<Node *> &nodes) : nodes(nodes) {}
        void visitNode(const SpatialIndex::INode &) override {}
        void visitData(const SpatialIndex::IData &data) override {
            found.insert(nodes[size_t(data.getIdentifier())]);
        }
        void visitData(std::vector<const SpatialIndex::IData *> &) override {}
        const std::vector<Node *> &nodes;
        NodeSet found;
    };

    static SpatialIndex::Region toRegion(const BoundBox &bb) {
        double lo[3] = {bb.getMin().x, bb.getMin().y, bb.getMin().z};
        double hi[3] = {bb.getMax().x, bb.getMax().y, bb.getMax().z};
        return SpatialIndex::Region(lo, hi, 3);
    }

    const std::vector<Node *> &nodes;
    std::unique_ptr<SpatialIndex::IStorageManager> storage;
    std::unique_ptr<SpatialIndex::ISpatialIndex> tree;
};

class SpatialQueryTest : public SpatialTest {
protected:
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    vec3 point(float range) { return vec3(uniform(-range, range), uniform(-range, range),
                                          uniform(-range, range)); }
    BoundBox randomBox() {
        vec3 c = point(500.0f);
        vec3 half(uniform(0.5f, 20.0f), uniform(0.5f, 20.0f), uniform(0.5f, 20.0f));
        return BoundBox(c - half, c + half);
    }
    int randomType() {
        static const int types[] = {Node::OBJECT_MESH, Node::OBJECT_DUMMY, Node::LIGHT_OMNI,
                                    Node::OBSTACLE_BOX, Node::WORLD_SECTOR, Node::NODE_DUMMY};
        return types[std::uniform_int_distribution<int>(0, 5)(rng)];
    }
    BoundFrustum randomFrustum() {
        vec3 eye = point(300.0f);
        return BoundFrustum(perspective(uniform(30.0f, 90.0f), 1.0f, 1.0f, uniform(100.0f, 900.0f)),
                            lookAt(eye, point(300.0f), vec3(0.0f, 0.0f, 1.0f)));
    }

    // The enabled, indexed nodes of the scene, with each one's cached bounds.
    std::vector<Node *> indexed() const {
        std::vector<Node *> out;
        for (const auto &node : nodes) {
            const SpatialItem *item = node->getSpatialItem();
            if (item->getTree() != nullptr)
                out.push_back(node.get());
        }
        return out;
    }
    template <class Test>
    NodeSet where(const std::vector<Node *> &scene, Test test) const {
        NodeSet out;
        for (Node *node : scene) {
            if (test(*node->getSpatialItem()))
                out.insert(node);
        }
        return out;
    }

    void mutate() {
        for (size_t i = 0; i < nodes.size(); i++) {
            int roll = std::uniform_int_distribution<int>(0, 99)(rng);
            SpatialNode *node = nodes[i].get();
            if (roll < 20)
                node->place(randomBox());
            else if (roll < 23)
                node->setEnabled(!(node->getSpatialItem()->isEnabled()));
            else if (roll < 26)
                node->setCollider(!node->isCollider());
            else if (roll < 28)
                node->setClutter(!node->isClutter());
        }
        for (int i = 0; i < 400; i++)
            erase(nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng)].get());
        for (int i = 0; i < 300; i++)
            add(randomType(), randomBox());
    }

    template <class Query>
    NodeSet everyTree(Query query) const {
        Vector<Node *> found;
        for (int i = 0; i < WorldSpatial::NUM_TREES; i++) {
            if (const SpatialTree *root = spatial->getRoot(i))
                query(root, found);
        }
        NodeSet out = toSet(found);
        EXPECT_EQ(out.size(), size_t(found.size())) << "a node was found twice";
        return out;
    }

    void checkBoxes(const std::vector<Node *> &scene, RTree &rtree);
    void checkSpheres(const std::vector<Node *> &scene, RTree &rtree);
    void checkFrustums(const std::vector<Node *> &scene);
    void checkSegments(const std::vector<Node *> &scene);

    std::mt19937 rng{20261216};
};

void SpatialQueryTest::checkBoxes(const std::vector<Node *> &scene, RTree &rtree) {
    for (int q = 0; q < 40; q++) {
        vec3 a = point(600.0f), b = point(600.0f);
        BoundBox bb = q % 4 == 0 ? BoundBox(min(a, b), max(a, b)) : randomBox();
        NodeSet expected = where(scene, [&](const SpatialItem &i) { return bb.inside(i.getBoundBox()); });
        Vector<Node *> found;
        spatial->getNodes(bb, found);
        EXPECT_EQ(toSet(found), expected);
        EXPECT_EQ(rtree.meeting(bb), expected);
        EXPECT_EQ(everyTree([&](const SpatialTree *t, Vector<Node *> &f) { t->getCollisionNodes(bb, f); }),
                  expected);
    }
}

void SpatialQueryTest::checkSpheres(const std::vector<Node *> &scene, RTree &rtree) {
    for (int q = 0; q < 40; q++) {
        BoundSphere bs(point(500.0f), uniform(1.0f, q % 4 == 0 ? 600.0f : 60.0f));
        NodeSet must, may = where(scene, [&](const SpatialItem &i) {
            return sphereSurface(i.getBoundSphere(), bs.getCenter()) <= bs.getRadius() * 1.0001 &&
                   BoundBox(bs).inside(i.getBoundBox());
        });
        for (Node *node : rtree.meeting(BoundBox(bs))) {
            if (boxDistance(node->getWorldBoundBox(), bs.getCenter()) < bs.getRadius() * 0.999)
                must.insert(node);
        }
        Vector<Node *> found;
        spatial->getNodes(bs, found);
        NodeSet got = toSet(found);
        EXPECT_TRUE(subset(must, got) && subset(got, may)) << "sphere " << q;
        NodeSet collision = everyTree([&](const SpatialTree *t, Vector<Node *> &f) { t->getCollisionNodes(bs, f); });
        EXPECT_TRUE(subset(must, collision) && subset(collision, may)) << "sphere " << q;

        int type = randomType();
        spatial->getNodes(bs, type, found);
        for (Node *node : found)
            EXPECT_EQ(node->getType(), type);
        NodeSet typed_must = where(scene, [&](const SpatialItem &i) {
            return i.getType() == type && must.count(i.getNode());
        });
        EXPECT_TRUE(subset(typed_must, toSet(found)) && subset(toSet(found), may));
    }
}

void SpatialQueryTest::checkFrustums(const std::vector<Node *> &scene) {
    for (int q = 0; q < 30; q++) {
        BoundFrustum bf = randomFrustum();
        auto seen = [&](const SpatialItem &i) {
            const BoundSphere &bs = i.getBoundSphere();
            const BoundBox &bb = i.getBoundBox();
            return (bf.inside(bs.getCenter(), -bs.getRadius()) && bf.insidePortals(bs.getCenter(), -bs.getRadius())) ||
                   bf.inside(bb.getMin(), bb.getMax());
        };
        EXPECT_EQ(everyTree([&](const SpatialTree *t, Vector<Node *> &f) { t->getNodes(bf, f); }),
                  where(scene, seen)) << "frustum " << q;

        BoundBox bb = randomBox();
        bb = BoundBox(bb.getMin() - vec3(100.0f), bb.getMax() + vec3(100.0f));
        EXPECT_EQ(everyTree([&](const SpatialTree *t, Vector<Node *> &f) { t->getNodes(bf, bb, f); }),
                  where(scene, [&](const SpatialItem &i) { return seen(i) && bb.inside(i.getBoundBox()); }));

        BoundSphere bs(point(300.0f), uniform(50.0f, 400.0f));
        NodeSet may = where(scene, [&](const SpatialItem &i) {
            return seen(i) &&
                   sphereSurface(i.getBoundSphere(), bs.getCenter()) <= bs.getRadius() * 1.0001 &&
                   BoundBox(bs).inside(i.getBoundBox());
        });
        NodeSet must = where(scene, [&](const SpatialItem &i) {
            return seen(i) && boxDistance(i.getBoundBox(), bs.getCenter()) < bs.getRadius() * 0.999;
        });
        Vector<Node *> found;
        spatial->getNodes(bf, bs, -1, found);
        EXPECT_TRUE(subset(must, toSet(found)) && subset(toSet(found), may)) << "frustum " << q;

        vec3 p = bf.getCamera();
        float radius = uniform(20.0f, 500.0f);
        may = where(scene, [&](const SpatialItem &i) {
            return seen(i) && sphereSurface(i.getBoundSphere(), p) <= radius * 1.002;
        });
        must = where(scene, [&](const SpatialItem &i) {
            return seen(i) && boxDistance(i.getBoundBox(), p) < radius * 0.998;
        });
        NodeSet near = everyTree([&](const SpatialTree *t, Vector<Node *> &f) { t->getNodes(bf, p, radius, f); });
        EXPECT_TRUE(subset(must, near) && subset(near, may)) << "frustum " << q;
        // With nothing drawn the occluder hides nothing.
        Occluder occluder;
        NodeSet unhidden = everyTree([&](const SpatialTree *t, Vector<Node *> &f) {
            t->getNodes(bf, occluder, mat4_identity, p, radius, f);
        });
        EXPECT_EQ(unhidden, near);
    }
}

void SpatialQueryTest::checkSegments(const std::vector<Node *> &scene) {
    for (int q = 0; q < 40; q++) {
        vec3 p0 = point(600.0f), p1 = point(600.0f);
        if (q % 4 == 0)
            p1.y = p0.y;
        if (q % 8 == 0)
            p1.x = p0.x;
        float radius = q % 2 == 0 ? 0.0f : uniform(0.5f, 30.0f);
        NodeSet expected = where(scene, [&](const SpatialItem &i) {
            BoundBox bb = grown(i.getBoundBox(), radius);
            return BoundBox(min(p0, p1), max(p0, p1)).inside(bb) && segmentCrosses(p0, p1, bb);
        });
        EXPECT_EQ(everyTree([&](const SpatialTree *t, Vector<Node *> &f) {
                      t->getIntersectionNodes(p0, p1, radius, f);
                  }),
                  expected)
            << "segment " << q;
        NodeSet objects;
        for (Node *node : expected) {
            if (node->isObject())
                objects.insert(node);
        }
        Vector<Node *> found;
        spatial->getIntersectionNodes(p0, p1, radius, found);
        EXPECT_EQ(toSet(found), objects);
    }
}

TEST_F(SpatialQueryTest, RandomScenesMatchBruteForceAndTheRTree) {
    for (int i = 0; i < 10000; i++)
        add(randomType(), randomBox());
    for (int round = 0; round < 3; round++) {
        spatial->update();
        expectConsistent();
        std::vector<Node *> scene = indexed();
        RTree rtree(scene);
        checkBoxes(scene, rtree);
        checkSpheres(scene, rtree);
        checkFrustums(scene);
        checkSegments(scene);
        mutate();
    }
}

/******************************************************************************\
*
* Edge cases
*
\******************************************************************************/

TEST_F(SpatialQueryTest, TypedQueriesSearchTheTreesOfTheirType) {
    SpatialNode *mesh = add(Node::OBJECT_MESH, boxAt(vec3(0.0f), 1.0f), "mesh");
    mesh->setClutter(1);
    mesh->setCollider(0);
    add(Node::OBJECT_MESH, boxAt(vec3(1.0f), 1.0f), "collider mesh");
    add(Node::OBJECT_DUMMY, boxAt(vec3(0.0f), 1.0f), "dummy object");
    add(Node::LIGHT_OMNI, boxAt(vec3(0.0f), 1.0f), "light");
    add(Node::NODE_PIVOT, boxAt(vec3(0.0f), 1.0f), "pivot");
    spatial->update();
    BoundSphere bs(vec3(0.0f), 10.0f);
    Vector<Node *> found;
    found.append(mesh);
    EXPECT_EQ(spatial->getNodes(bs, -1, found), 1);
    EXPECT_EQ(names(found), (std::vector<std::string>{"collider mesh", "dummy object", "light",
                                                      "mesh"}));
    spatial->getNodes(bs, Node::OBJECT_MESH, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"collider mesh", "mesh"}));
    for (int type : {int(Node::NODE_DUMMY), int(Node::NODE_PIVOT), int(Node::NODE_REFERENCE), 62, 100}) {
        EXPECT_EQ(spatial->getNodes(bs, type, found), 0) << type;
        EXPECT_EQ(found.size(), 0);
    }
    // The tree queries append.
    found.append(mesh);
    spatial->getRoot(2)->getNodes(bs, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"light", "mesh"}));
    BoundFrustum bf(perspective(90.0f, 1.0f, 0.1f, 100.0f),
                    lookAt(vec3(0.0f, -20.0f, 0.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(spatial->getNodes(bf, bs, Node::LIGHT_OMNI, found), 1);
    EXPECT_EQ(names(found), std::vector<std::string>{"light"});
}

TEST_F(SpatialQueryTest, AWholeSubtreeIsTakenWithoutTestingItsItems) {
    SpatialNode *kept = add(boxAt(vec3(0.0f), 1.0f), "kept");
    SpatialNode *cleared = add(boxAt(vec3(0.5f), 0.5f), "cleared");
    spatial->update();
    ASSERT_EQ(kept->getSpatialItem()->getTree(), cleared->getSpatialItem()->getTree());
    cleared->place(BoundBox(vec3(1.0f), vec3(-1.0f)));
    spatial->update();
    Vector<Node *> found;
    spatial->getNodes(boxAt(vec3(0.0f), 5.0f), found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"cleared", "kept"}));
    found.clear();
    spatial->getRoot(6)->getCollisionNodes(boxAt(vec3(0.0f), 5.0f), found);
    EXPECT_EQ(names(found), std::vector<std::string>{"kept"});
    spatial->getNodes(boxAt(vec3(0.0f), 0.5f), found);
    EXPECT_EQ(names(found), std::vector<std::string>{"kept"});
}

TEST_F(SpatialQueryTest, VisibleDistanceIsJudgedOnTheTreeNodeSphere) {
    // One leaf from x = 0 to x = 40; the camera looks along +x from x = -10.
    SpatialNode *near = add(boxAt(vec3(1.0f, 0.0f, 0.0f), 1.0f), "near");
    SpatialNode *far = add(boxAt(vec3(39.0f, 0.0f, 0.0f), 1.0f), "far");
    SpatialNode *hidden = add(boxAt(vec3(20.0f, 0.0f, 0.0f), 1.0f), "hidden");
    spatial->update();
    ASSERT_EQ(near->getSpatialItem()->getTree(), far->getSpatialItem()->getTree());
    const BoundSphere &leaf = near->getSpatialItem()->getTree()->getBoundSphere();
    vec3 camera(-10.0f, 0.0f, 0.0f);
    float to_leaf = float(sphereSurface(leaf, camera));
    ASSERT_GT(to_leaf, 1.0f);
    // The far node lies some 38 beyond its maximum distance, but within reach of the leaf.
    far->max_distance = to_leaf + 0.5f;
    hidden->max_distance = to_leaf * 0.5f;
    near->max_distance = 1e9f;
    for (SpatialNode *node : {near, far, hidden})
        node->update_spatial();
    spatial->update();
    BoundFrustum bf(perspective(60.0f, 1.0f, 0.5f, 200.0f),
                    lookAt(camera, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    Vector<Node *> found;
    spatial->getRoot(6)->getNodes(bf, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"far", "near"}));
    found.clear();
    spatial->getRoot(6)->getNodes(bf, camera, 1e9f, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"far", "near"}));
    // Outside the radius of the point.
    found.clear();
    spatial->getRoot(6)->getNodes(bf, camera, 15.0f, found);
    EXPECT_EQ(names(found), std::vector<std::string>{"near"});
}

TEST_F(SpatialQueryTest, AnOccluderHidesWhatLiesBehindIt) {
    add(boxAt(vec3(0.0f), 1.0f), "behind");
    add(boxAt(vec3(0.0f, -10.0f, 0.0f), 1.0f), "in front");
    add(boxAt(vec3(17.0f, 0.0f, 0.0f), 1.0f), "beside");
    spatial->update();
    mat4 projection = perspective(90.0f, 1.0f, 0.1f, 100.0f);
    mat4 modelview = lookAt(vec3(0.0f, -20.0f, 0.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    BoundFrustum bf(projection, modelview);
    // A wall across the view at y = -5, from x, z = -10 to 10.
    Occluder occluder(projection, modelview);
    const vec3 wall[] = {vec3(-10.0f, -5.0f, -10.0f), vec3(10.0f, -5.0f, -10.0f),
                         vec3(10.0f, -5.0f, 10.0f), vec3(-10.0f, -5.0f, 10.0f)};
    const unsigned short indices[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    occluder.addTriangles(wall, 4, indices, 12);
    Vector<Node *> found;
    spatial->getRoot(6)->getNodes(bf, occluder, mat4_identity, bf.getCamera(), 1e9f, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"beside", "in front"}));
}

TEST_F(SpatialQueryTest, SegmentsParallelToAnAxisAndSweptSegments) {
    add(Node::OBSTACLE_BOX, boxAt(vec3(10.0f, 0.0f, 0.0f), 1.0f), "obstacle");
    add(boxAt(vec3(10.0f, 5.0f, 0.0f), 1.0f), "object");
    spatial->update();
    Vector<Node *> found;
    vec3 p0(0.0f), p1(20.0f, 0.0f, 0.0f);
    EXPECT_EQ(spatial->getObstacleNodes(p0, p1, found), 1);
    EXPECT_EQ(spatial->getIntersectionNodes(p0, p1, found), 0);
    EXPECT_EQ(spatial->getIntersectionNodes(p0, p1, 4.5f, found), 1);
    EXPECT_EQ(names(found), std::vector<std::string>{"object"});
    // The end points do not count; a segment that stops short misses.
    EXPECT_EQ(spatial->getObstacleNodes(p0, vec3(8.5f, 0.0f, 0.0f), found), 0);
    EXPECT_EQ(spatial->getObstacleNodes(p0, vec3(8.5f, 0.0f, 0.0f), 0.6f, found), 1);
    EXPECT_EQ(spatial->getObstacleNodes(vec3(10.0f, 0.0f, 0.0f), vec3(10.0f), found), 1);
}

// The render's distance scale and visible distances, with the render of the render tests.
class SpatialRenderTest : public RenderFixture {};

TEST_F(SpatialRenderTest, TheRenderScalesTheVisibleDistances) {
    TestRender &render = makeRender();
    WorldSpatial spatial;
    auto object = [](float y, int clutter) {
        auto node = std::make_unique<SpatialNode>(Node::OBJECT_DUMMY, boxAt(vec3(0.0f, y, 0.0f), 1.0f));
        node->setCollider(0);
        node->setClutter(clutter);
        return node;
    };
    auto far_object = object(50.0f, 0), farther_object = object(70.0f, 0);
    auto near_clutter = object(15.0f, 1), far_clutter = object(40.0f, 1);
    // Alone in the collider tree, with a maximum distance below its own.
    SpatialNode lone(Node::OBJECT_DUMMY, boxAt(vec3(0.0f, 50.0f, 0.0f), 1.0f));
    lone.max_distance = 30.0f;
    lone.update_spatial();
    spatial.update();

    BoundFrustum bf(perspective(60.0f, 1.0f, 0.1f, 1000.0f),
                    lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    Vector<Node *> found;
    spatial.getVisibleObjects(bf, vec3(0.0f), 1e9f, 1e9f, found);
    EXPECT_EQ(found.size(), 4);
    render.setObjectDistance(30.0f);
    render.setClutterDistance(10.0f);
    render.setDistanceScale(2.0f);
    spatial.getVisibleObjects(bf, vec3(0.0f), 1e9f, 1e9f, found);
    std::vector<Node *> expected = {far_object.get(), near_clutter.get(), &lone};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted(found), expected);
    // The world distance and the caller's limit the objects as well.
    spatial.getVisibleObjects(bf, vec3(0.0f), 20.0f, 1e9f, found);
    EXPECT_EQ(sorted(found), std::vector<Node *>{near_clutter.get()});
    render.setDistanceScale(1.0f);
    found.clear();
    spatial.getRoot(7)->getNodes(bf, found);
    EXPECT_EQ(found.size(), 0);
    render.setDistanceScale(2.0f);
    spatial.getRoot(7)->getNodes(bf, found);
    EXPECT_EQ(sorted(found), std::vector<Node *>{&lone});
}

} // namespace
