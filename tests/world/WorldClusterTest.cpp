// WorldCluster: the tree over the instances, the view update that gives seen instances clones
// from the pools, the 128-frame release and pool trimming, the fade band's fixed thinning, the
// element with its always-written distances and the saved state with the clones in use.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Random.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeReference.h"
#include "world/WorldCluster.h"
#include "world/WorldSpacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// "rock.node" is a 2 x 2 x 2 spacer raised by 1 in its file; any other file is missing.
class ClusterWorld : public FakeWorld {
public:
    // The returned node is a fresh heap object handed to the caller, and null stands for a file
    // that can't be loaded. The raise by 1 matters to the expected numbers: an instance placed at
    // z = -10 shows its clone at z = -9, and its bounding sphere is centred on (0, 0, 1) of the
    // instance, not on its origin.
    Node *loadNode(const char *name) override {
        if (std::string(name) != "rock.node")
            return nullptr;
        auto *rock = new WorldSpacer();
        rock->setSize(vec3(2.0f));
        rock->setTransform(translate(0.0f, 0.0f, 1.0f));
        return rock;
    }
};

// A view from the origin along -z that holds everything within 1000.
BoundFrustum clusterWideFrustum() {
    // The depth range runs from -1000 to 1000, so instances at z = 0, level with the camera, are
    // inside the view as well as those in front of it.
    return BoundFrustum(ortho(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f),
                        mat4_identity);
}

// A cluster element with one "rock.node" reference and a position per translation.
std::string clusterElement(const std::vector<vec3> &points, const std::string &extra = "") {
    // The extra elements stand directly under the node, ahead of the reference, which lets a test
    // set distances in the same load as the instances.
    std::string text = "<node>" + extra + "<reference name=\"rock.node\">";
    for (const vec3 &p : points) {
        mat4 m = translate(p);
        text += "<position>";
        // The 16 values go out in storage order, with the translation in the 13th to 15th. The
        // point (5, 0, -10) becomes "1 0 0 0 0 1 0 0 0 0 1 0 5 0 -10 1", each value written with
        // six decimals.
        for (float value : m.mat)
            text += std::to_string(value) + " ";
        text += "</position>";
    }
    return text + "</reference></node>";
}

// Text that does not parse gives -1, which keeps a mistake in a test's own XML apart from the 0 of
// an element that the cluster refuses.
int clusterLoad(WorldCluster &cluster, const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str()))
        return -1;
    return cluster.loadWorld(&xml);
}

std::vector<vec3> clusterLine(int num, float step) {
    std::vector<vec3> points;
    for (int i = 0; i < num; i++)
        points.push_back(vec3(float(i) * step, 0.0f, -10.0f));
    return points;
}

// An instance without a clone has a null entry, so this counts the instances shown at present and
// not those loaded.
int clusterClones(const WorldCluster &cluster) {
    int clones = 0;
    for (int i = 0; i < cluster.getNumNodes(); i++)
        clones += cluster.getNodeClone(i) != nullptr;
    return clones;
}

// Members are destroyed in reverse order of declaration: the cluster goes first, while the world
// and the frame counter still exist. Keep it declared last.
class WorldClusterTest : public ::testing::Test {
protected:
    // The frustum holds every instance these tests place through it, so the distance argument and
    // the cluster's own distances alone decide what is seen. The default of 1e9 is too large to
    // cut anything off.
    void view(float distance = 1e9f) {
        cluster.update(clusterWideFrustum(), mat4_identity, distance);
    }
    // A failed ASSERT in here returns from this helper only. The calling test goes on with
    // whatever the cluster then holds.
    void load(const std::vector<vec3> &points, const std::string &extra = "") {
        ASSERT_EQ(clusterLoad(cluster, clusterElement(points, extra)), 1);
    }

    ClusterWorld world;
    Frames frames;
    WorldCluster cluster;
};

} // namespace

TEST_F(WorldClusterTest, SeenInstancesGetClonesAtTheirTransforms) {
    load(clusterLine(20, 5.0f));
    cluster.setWorldTransform(translate(0.0f, 3.0f, 0.0f));
    view();
    ASSERT_EQ(clusterClones(cluster), 20);
    for (int i = 0; i < cluster.getNumNodes(); i++) {
        Node *clone = cluster.getNodeClone(i);
        EXPECT_EQ(clone->getType(), Node::WORLD_SPACER);
        EXPECT_EQ(clone->getPossessor(), &cluster);
        EXPECT_TRUE(clone->isEnabled());
        const mat4 &placed = clone->getWorldTransform();
        // This transform is relative to the cluster. Comparing x directly with the clone's world x
        // works because the cluster is moved along y only.
        const mat4 &at = cluster.getNodeTransform(i);
        // Cluster, instance, then the file's own raise by 1.
        EXPECT_FLOAT_EQ(placed.m03, at.m03);
        // The instances lie at y = 0, so the 3 is the cluster's offset alone, while z is -10 from
        // the instance plus 1 from the file.
        EXPECT_FLOAT_EQ(placed.m13, 3.0f);
        EXPECT_FLOAT_EQ(placed.m23, -9.0f);
    }
    // Clones already handed out must follow the cluster at once: no view comes between this move
    // and the check.
    cluster.setWorldTransform(translate(0.0f, -2.0f, 0.0f));
    EXPECT_FLOAT_EQ(cluster.getNodeClone(0)->getWorldTransform().m13, -2.0f);
}

TEST_F(WorldClusterTest, TreeSplitsSpreadInstancesAndKeepsIdenticalOnesInOneLeaf) {
    struct Case {
        const char *name;
        std::vector<vec3> points;
        int nodes;
    };
    // Eight instances are the fewest that split here, and only if a plane can part them. Identical
    // positions can't be parted, so they must end in one leaf instead of splitting without end.
    // Three nodes are a root and its two leaves.
    const Case cases[] = {
        {"8 identical", std::vector<vec3>(8, vec3(1.0f, 2.0f, 3.0f)), 1},
        {"7 spread", clusterLine(7, 10.0f), 1},
        {"8 spread along x", clusterLine(8, 10.0f), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same cluster is loaded for each case, so a load has to replace the earlier
        // instances. If the 7 were added to the 8 before them, the tree would hold 15 and the
        // expected single node would be wrong.
        load(c.points);
        const Vector<ClusterTreeNode> &tree = cluster.getTree();
        ASSERT_EQ(tree.size(), c.nodes);
        if (c.nodes == 3) {
            // The plane through the centroid x = 35 sends 0..30 left and 40..70 right.
            EXPECT_EQ(tree[1].last - tree[1].first, 4);
            // A leaf's first and last index the instances directly, last being exclusive.
            // Instances are therefore grouped by leaf, and an index need not match the order in
            // the element.
            for (int i = tree[1].first; i < tree[1].last; i++)
                EXPECT_LT(cluster.getNodeTransform(i).m03, 35.0f);
        }
    }
}

TEST_F(WorldClusterTest, UnseenInstancesKeepTheirClonesFor128Frames) {
    load(clusterLine(10, 5.0f));
    view();
    Node *clone = cluster.getNodeClone(0);
    // No more views: the release passes run only with updates, so a view of nothing runs them.
    BoundFrustum away(ortho(5000.0f, 5001.0f, 5000.0f, 5001.0f, -1.0f, 1.0f), mat4_identity);
    // The clone was seen in the frame before the loop. It must outlast 128 further frames without
    // being seen, and the update in the 129th releases it.
    for (int i = 0; i < 128; i++) {
        frames.next();
        cluster.update(away, mat4_identity, 1e9f);
        ASSERT_EQ(cluster.getNodeClone(0), clone) << "frame " << i + 1;
    }
    frames.next();
    // All ten clones fall due in this one pass. The active count drops to 0, so the pool is
    // trimmed to 0 too and nothing is kept for reuse.
    cluster.update(away, mat4_identity, 1e9f);
    EXPECT_EQ(cluster.getNodeClone(0), nullptr);
    EXPECT_EQ(cluster.getNumActiveNodes(0), 0);
    // Free never exceeds active after a release pass.
    EXPECT_EQ(cluster.getNumFreeNodes(0), 0);
}

TEST_F(WorldClusterTest, ReleasedPoolNeverHoldsMoreThanTheActiveNodes) {
    load(clusterLine(10, 100.0f));
    view();
    ASSERT_EQ(cluster.getNumActiveNodes(0), 10);
    // Only the first three stay within reach.
    for (int i = 0; i < 130; i++) {
        // The instances stand at x = 0, 100, 200 and so on. With a reach of 250, the one at 200 is
        // still seen and the one at 300 is not. 130 frames are enough to pass the 128 for which
        // the other seven keep their clones.
        frames.next();
        view(250.0f);
    }
    EXPECT_EQ(cluster.getNumActiveNodes(0), 3);
    EXPECT_LE(cluster.getNumFreeNodes(0), cluster.getNumActiveNodes(0));
}

TEST_F(WorldClusterTest, SettersReleaseEveryCloneAndTheNextViewTakesThemFromThePool) {
    using Setter = void (WorldCluster::*)(float);
    const Setter setters[] = {&WorldCluster::setVisibleDistance, &WorldCluster::setFadeDistance,
                              &WorldCluster::setShadowRadius};
    load(clusterLine(5, 5.0f));
    for (Setter setter : setters) {
        frames.next();
        view();
        std::set<Node *> before;
        for (int i = 0; i < 5; i++)
            before.insert(cluster.getNodeClone(i));
        (cluster.*setter)(setter == &WorldCluster::setVisibleDistance ? 1e9f : 0.0f);
        // The release happens inside the setter, before any update. No trimming pass has run yet
        // either, so all five clones wait in the pool although none is active.
        EXPECT_EQ(clusterClones(cluster), 0);
        EXPECT_EQ(cluster.getNumFreeNodes(0), 5);
        frames.next();
        view();
        std::set<Node *> after;
        for (int i = 0; i < 5; i++)
            after.insert(cluster.getNodeClone(i));
        // Equal sets of pointers show that the pool served every instance and no new node was
        // made. Sets are used because an instance may get a different clone from the one it had.
        EXPECT_EQ(before, after);
    }
}

TEST_F(WorldClusterTest, FadeBandShowsAShareOfKSquaredTheSameEveryFrame) {
    // Instances on a circle whose surface lies 150 from the camera: k = 0.5 in 100..200.
    std::vector<vec3> points;
    float radius = std::sqrt(3.0f);
    for (int i = 0; i < 2000; i++) {
        // 2000 steps of 0.00314 make 6.28, just short of a full turn, so no two instances share a
        // place.
        float a = float(i) * 0.00314f;
        // Lowering each instance by 1 cancels the raise in the file and puts the sphere's centre
        // at z = 0. The centre is then 150 + sqrt(3) from the camera and the near side of the
        // sphere exactly 150.
        points.push_back(vec3(std::cos(a), std::sin(a), 0.0f) * (150.0f + radius) -
                         vec3(0.0f, 0.0f, 1.0f));
    }
    load(points, "<visible_distance>100</visible_distance><fade_distance>100</fade_distance>");
    view();
    int shown = clusterClones(cluster);
    // The band ends at 100 + 100 = 200, so k = (200 - 150) / 100 = 0.5 and the share is 0.25,
    // about 500 of the 2000. The tolerance allows 440 to 560, since the thinning picks single
    // instances and meets the share only roughly.
    EXPECT_NEAR(float(shown) / 2000.0f, 0.25f, 0.03f);
    std::vector<Node *> first;
    for (int i = 0; i < 2000; i++)
        first.push_back(cluster.getNodeClone(i));
    for (int i = 0; i < 3; i++) {
        frames.next();
        view();
    }
    // The choice has to depend on the instance and not on the frame, or instances in the band
    // would flicker. Only the presence of a clone is compared, not which clone it is.
    for (int i = 0; i < 2000; i++)
        EXPECT_EQ(cluster.getNodeClone(i) != nullptr, first[i] != nullptr);
    cluster.setFadeDistance(0.0f);
    cluster.setVisibleDistance(1e9f);
    frames.next();
    view();
    EXPECT_EQ(clusterClones(cluster), 2000);
}

TEST_F(WorldClusterTest, VisibilityEqualsTheBruteForceLoop) {
    // The fixed seed gives the same points on every run, so a mismatch can be repeated.
    Random random(7);
    std::vector<vec3> points;
    for (int i = 0; i < 100000; i++) {
        points.push_back(vec3(random.getFloat(-500.0f, 500.0f), random.getFloat(-500.0f, 500.0f),
                              random.getFloat(-500.0f, 500.0f)));
    }
    load(points);
    struct Case {
        const char *name;
        mat4 modelview;
        float distance;
    };
    const Case cases[] = {
        {"whole frustum", mat4_identity, 1e9f},
        {"turned and moved", rotateY(40.0f) * translate(30.0f, -20.0f, 100.0f), 1e9f},
    };
    BoundFrustum frustum(perspective(50.0f, 1.0f, 0.1f, 400.0f), mat4_identity);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frames.next();
        cluster.update(frustum, c.modelview, c.distance);
        // The cluster stays at the identity, so its instance transforms are world positions. The
        // frustum copy takes the case's modelview, which puts the plain loop and the update in the
        // same space.
        BoundFrustum local(frustum);
        local.setTransform(c.modelview);
        std::set<int> expected;
        for (int i = 0; i < cluster.getNumNodes(); i++) {
            // The test volume is the sphere around the 2 x 2 x 2 box: its centre is raised by 1
            // and its radius is half the box's diagonal, sqrt(3). Both must match the bounds of
            // the loaded file, or instances at the edge of the frustum would differ.
            vec3 center = cluster.getNodeTransform(i) * vec3(0.0f, 0.0f, 1.0f);
            if (local.inside(center, std::sqrt(3.0f)) &&
                local.insidePortals(center, std::sqrt(3.0f)))
                expected.insert(i);
        }
        const Vector<int> &seen = cluster.getVisibleNodes();
        std::set<int> got(seen.begin(), seen.end());
        // The set drops duplicates, so equal sizes show that no instance was listed twice, for
        // example through two leaves.
        EXPECT_EQ(got.size(), size_t(seen.size()));
        EXPECT_EQ(got, expected);
        // Without this, two empty sets would agree and the comparison would prove nothing.
        EXPECT_GT(expected.size(), 100u);
    }
}

TEST_F(WorldClusterTest, ElementWritesTheDistancesAlwaysAndLoadsBack) {
    load({vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 5.0f, 6.0f)});
    Xml saved("node");
    ASSERT_EQ(cluster.saveWorld(&saved), 1);
    // The loaded element named none of the three, so their presence shows that they are written
    // without having been set.
    for (const char *key : {"visible_distance", "fade_distance", "shadow_radius"})
        EXPECT_TRUE(saved.isChild(key)) << key;
    WorldCluster again;
    ASSERT_EQ(again.loadWorld(&saved), 1);
    ASSERT_EQ(again.getNumNodes(), 2);
    EXPECT_STREQ(again.getReferenceName(0), "rock.node");
    Xml resaved("node");
    again.saveWorld(&resaved);
    ASSERT_EQ(saved.getNumChilds(), resaved.getNumChilds());
    // Saving what was loaded from a save must give the same text, child by child, so neither
    // values nor the order of instances may drift over a round trip.
    for (int i = 0; i < saved.getNumChilds(); i++) {
        EXPECT_EQ(std::string(saved.getChild(i)->getSubTree().get()),
                  std::string(resaved.getChild(i)->getSubTree().get()));
    }
}

TEST_F(WorldClusterTest, BadElementsAreLoggedAndRefused) {
    struct Case {
        const char *name;
        std::string text;
        int loaded;
        int nodes;
    };
    const std::string ident = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    // Two outcomes are told apart. A matrix that is short or not finite (1e40 overflows a float)
    // refuses the whole element. A nameless reference is passed over with its positions, and one
    // whose file gives no node keeps its instance; in both cases the load still succeeds.
    const Case cases[] = {
        {"15 floats", "<node><reference name=\"rock.node\"><position>1 0 0 0 0 1 0 0 0 0 1 0 0 0 "
                      "0</position></reference></node>",
         0, 0},
        {"not finite", "<node><reference name=\"rock.node\"><position>1e40 0 0 0 0 1 0 0 0 0 1 "
                         "0 0 0 0 1</position></reference></node>",
         0, 0},
        {"reference without name", "<node><reference><position>" + ident +
                                       "</position></reference></node>",
         1, 0},
        {"named position", "<node><reference name=\"rock.node\"><position name=\"a\">" + ident +
                               "</position></reference></node>",
         1, 1},
        {"missing file", "<node><reference name=\"missing.node\"><position>" + ident +
                             "</position></reference></node>",
         1, 1},
        {"outside the data path", "<node><reference name=\"../rock.node\"><position>" + ident +
                                      "</position></reference></node>",
         1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        WorldCluster loaded;
        EXPECT_EQ(clusterLoad(loaded, c.text), c.loaded);
        EXPECT_EQ(loaded.getNumNodes(), c.nodes);
        // The update also runs on clusters whose load was refused and on instances whose reference
        // has no node; it has to cope with both and make no clones.
        loaded.update(clusterWideFrustum(), mat4_identity, 1e9f);
        if (c.nodes > 0 && std::string(c.name) != "named position")
            EXPECT_EQ(clusterClones(loaded), 0);
    }
}

TEST_F(WorldClusterTest, NamedInstancesNameTheirClones) {
    ASSERT_EQ(clusterLoad(cluster, "<node><reference name=\"rock.node\"><position name=\"a\">1 0 "
                                   "0 0 0 1 0 0 0 0 1 0 0 0 -5 1</position></reference></node>"),
              1);
    view();
    EXPECT_STREQ(cluster.getNodeName(0), "a");
    ASSERT_NE(cluster.getNodeClone(0), nullptr);
    EXPECT_STREQ(cluster.getNodeClone(0)->getName(), "a");
}

// A saved state comes back once the saved nodes are gone, as when a world is restored.
TEST_F(WorldClusterTest, StateKeepsTheClonesInUse) {
    auto *saved = new WorldCluster();
    ASSERT_EQ(clusterLoad(*saved, clusterElement(clusterLine(12, 5.0f),
                                                 "<fade_distance>3</fade_distance>")),
              1);
    saved->update(clusterWideFrustum(), mat4_identity, 1e9f);
    std::vector<float> xs;
    // The expected positions are copied out now, as the saved cluster is deleted before the
    // restored one is made.
    for (int i = 0; i < 12; i++)
        xs.push_back(saved->getNodeTransform(i).m03);
    int tree = saved->getTree().size();
    Buffer record;
    ASSERT_EQ(saved->saveState(record), 1);
    delete saved;
    frames.next();
    // Saving leaves the buffer's position at the end of the record, so it is rewound before
    // reading.
    record.seekSet(0);
    WorldCluster restored;
    ASSERT_EQ(restored.restoreState(record), 1);
    EXPECT_FLOAT_EQ(restored.getFadeDistance(), 3.0f);
    ASSERT_EQ(restored.getNumNodes(), 12);
    EXPECT_EQ(restored.getTree().size(), tree);
    // No view has run on the restored cluster: the clones in use come from the record itself.
    EXPECT_EQ(restored.getNumActiveNodes(0), 12);
    for (int i = 0; i < 12; i++) {
        ASSERT_NE(restored.getNodeClone(i), nullptr);
        EXPECT_EQ(restored.getNodeClone(i)->getType(), Node::WORLD_SPACER);
        // Exact equality holds because the state keeps the floats as they are, unlike the decimal
        // text of the element. The comparison by index also shows that the order of instances
        // survives.
        EXPECT_EQ(restored.getNodeTransform(i).m03, xs[i]);
    }
}

// Every cut of a record fails and leaves no instance; the nodes it made are gone again.
TEST_F(WorldClusterTest, CutStatesFailWithoutInstances) {
    auto *saved = new WorldCluster();
    ASSERT_EQ(clusterLoad(*saved, clusterElement(clusterLine(3, 5.0f))), 1);
    saved->update(clusterWideFrustum(), mat4_identity, 1e9f);
    Buffer record;
    ASSERT_EQ(saved->saveState(record), 1);
    delete saved;
    // Counted after the saved cluster is gone. The one extra node expected below is the damaged
    // cluster itself, so any more would be nodes left over from a failed restore.
    int alive = Node::getNumNodes();
    // The first cut is an empty record. Since 5 and 4 share no factor, the cuts at 0, 5, 10 and 15
    // fall on all four offsets within a 4-byte value, so some end between values and others inside
    // one.
    for (int cut = 0; cut < int(record.getSize()); cut += 5) {
        LogRecorder log;
        Buffer prefix;
        copyStatePrefix(record, cut, prefix);
        WorldCluster damaged;
        EXPECT_EQ(damaged.restoreState(prefix), 0) << cut;
        EXPECT_EQ(damaged.getNumNodes(), 0);
        EXPECT_EQ(damaged.getNumReferences(), 0);
        EXPECT_EQ(Node::getNumNodes(), alive + 1) << cut;
    }
}

TEST_F(WorldClusterTest, CloneCopiesInstancesWithoutClones) {
    load(clusterLine(9, 5.0f), "<shadow_radius>2</shadow_radius>");
    view();
    Node *made = cluster.clone();
    ASSERT_NE(made, nullptr);
    auto *copy = static_cast<WorldCluster *>(made);
    EXPECT_EQ(copy->getNumNodes(), 9);
    EXPECT_FLOAT_EQ(copy->getShadowRadius(), 2.0f);
    // The source has nine clones in use at this point; the copy starts with none and would get its
    // own from a view.
    EXPECT_EQ(clusterClones(*copy), 0);
    // The copy holds a reference object of its own with its own loaded node, so deleting either
    // cluster leaves the other's reference alone.
    EXPECT_NE(copy->getNodeReference(0), cluster.getNodeReference(0));
    ASSERT_NE(copy->getNodeReference(0)->getNode(), nullptr);
    delete made;
}

TEST_F(WorldClusterTest, CreateNodesTakesEnabledReferencesByFileName) {
    NodeReference a("rock.node"), b("rock.node"), off("rock.node");
    a.setWorldTransform(translate(1.0f, 0.0f, 0.0f));
    a.setName("first");
    b.setWorldTransform(translate(0.0f, 7.0f, 0.0f));
    // Two of the four nodes must be passed over: this one because it is disabled, and the spacer
    // below because it is not a reference. The other two name the same file and so share one
    // reference in the cluster.
    off.setEnabled(0);
    WorldSpacer other;
    cluster.setWorldTransform(translate(0.0f, 0.0f, 2.0f));
    Vector<Node *> nodes;
    nodes.append(&a);
    nodes.append(&b);
    nodes.append(&off);
    nodes.append(&other);
    cluster.createNodes(nodes);
    ASSERT_EQ(cluster.getNumNodes(), 2);
    EXPECT_EQ(cluster.getNumReferences(), 1);
    std::set<std::string> names;
    for (int i = 0; i < 2; i++) {
        names.insert(cluster.getNodeName(i));
        // Instances are stored relative to the cluster. The nodes are at world z = 0 and the
        // cluster at z = 2, which gives -2.
        EXPECT_FLOAT_EQ(cluster.getNodeTransform(i).m23, -2.0f);
    }
    EXPECT_EQ(names, (std::set<std::string>{"", "first"}));
    // The check holds if either the reference or its node is disabled: the prototype must not
    // appear in the world beside its clones.
    EXPECT_FALSE(cluster.getNodeReference(0)->isEnabled() &&
                 cluster.getNodeReference(0)->getNode()->isEnabled());
    // The source nodes are left as they were, still enabled and still owned by the test.
    EXPECT_TRUE(a.isEnabled());
}

// A clone listed twice as active would be handed back twice and deleted twice: such a record,
// and one naming an instance out of range, is refused.
TEST_F(WorldClusterTest, ActiveListsThatRepeatOrMissAreRefused) {
    auto bytes = [](const Buffer &buffer) {
        return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    };
    Buffer empty;
    ASSERT_EQ(WorldCluster().saveState(empty), 1);
    // Three distances and three zero counts precede the base record of an empty cluster.
    size_t base = empty.getSize() - 24;
    auto *saved = new WorldCluster();
    ASSERT_EQ(clusterLoad(*saved, clusterElement({vec3(0.0f, 0.0f, -10.0f)})), 1);
    saved->update(clusterWideFrustum(), mat4_identity, 1e9f);
    ASSERT_NE(saved->getNodeClone(0), nullptr);
    Buffer record;
    ASSERT_EQ(saved->saveState(record), 1);
    delete saved;
    std::string text = bytes(record);
    // The active list comes last before the base record. With one clone it is 8 bytes, a count of
    // 1 and the index 0, and cutting it off lets each case put its own list in that place.
    std::string own = text.substr(0, text.size() - base - 8);
    auto active = [](std::vector<int> values) {
        return std::string(reinterpret_cast<const char *>(values.data()), values.size() * 4);
    };
    struct Case {
        const char *name;
        std::string list;
        int restored;
    };
    // Each list is a count followed by instance indices. The first case rebuilds the record byte
    // for byte, which shows that the cut is in the right place. With a single instance, index 1 is
    // out of range, and an empty list leaves out a clone that the record holds.
    const Case cases[] = {
        {"as saved", active({1, 0}), 1},
        {"listed twice", active({2, 0, 0}), 0},
        {"out of range", active({1, 1}), 0},
        {"clone not listed", active({0}), 0},
    };
    int alive = Node::getNumNodes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        Buffer damaged;
        std::string changed = own + c.list + text.substr(text.size() - base);
        damaged.write(changed.data(), 1, changed.size());
        damaged.seekSet(0);
        WorldCluster restored;
        EXPECT_EQ(restored.restoreState(damaged), c.restored);
        // A refused record may leave only the restored cluster itself alive. After a successful
        // restore the reference's node and the clone count too, so the sum is not checked then.
        if (!c.restored)
            EXPECT_EQ(Node::getNumNodes(), alive + 1);
    }
}
