// ObjectMeshCluster over mesh files in a temporary folder and the null back end's cache: the
// tree's shape, the view walk against a per-copy path rule, the fade thresholds, world
// transforms, files and states, box queries, segment hits against Embree on the instanced
// scene, and the draws of the render hooks.

#include "tests/objects/MeshCopiesFixture.h"

#include "math/Projection.h"
#include "math/Random.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "objects/ObjectMeshCluster.h"
#include "render/core/NULLRenderManager.h"
#include "tests/render/core/FakeTexture.h"
#include "render/resources/Mesh.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

class ObjectMeshClusterTest : public ObjectTest {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        std::string pattern = testing::TempDir() + "velorin-mesh-cluster-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        Mesh box;
        box.addBoxSurface(vec3(2.0f));
        box_path = save(box, "box.mesh");
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    std::string save(const Mesh &mesh, const char *name) {
        std::string path = root + name;
        EXPECT_EQ(mesh.save(path.c_str()), 1) << path;
        return path;
    }

    EngineGlobals saved;
    NULLRenderManager manager;
    std::string root;
    std::string box_path;
};

namespace {

Vector<mat4> meshClusterRandom(int num, float extent, int seed) {
    Random random(seed);
    Vector<mat4> transforms;
    for (int i = 0; i < num; i++) {
        vec3 p(random.getFloat(-extent, extent), random.getFloat(-extent, extent),
               random.getFloat(-extent, extent));
        transforms.append(translate(p) * rotateZ(random.getFloat(0.0f, 360.0f)));
    }
    return transforms;
}

// The parent of every node, -1 for the root.
std::vector<int> meshClusterParents(const Vector<ClusterTreeNode> &tree) {
    std::vector<int> parents(tree.size(), -1);
    for (int i = 0; i < tree.size(); i++) {
        if (tree[i].left != -1) {
            parents[tree[i].left] = i;
            parents[tree[i].right] = i;
        }
    }
    return parents;
}

} // namespace

// The tree's shape for small sets: leaves of up to seven copies, a split only when centres fall
// on both sides, pre-order storage with leaves covering the copies in order.
TEST_F(ObjectMeshClusterTest, TreeShape) {
    auto row = [](int num, float step) {
        Vector<mat4> transforms;
        for (int i = 0; i < num; i++)
            transforms.append(translate(float(i) * step, 0.0f, 0.0f));
        return transforms;
    };
    struct Case {
        const char *name;
        Vector<mat4> transforms;
        int nodes;
    };
    const Case cases[] = {
        {"empty", Vector<mat4>(), 0},
        {"seven copies", row(7, 3.0f), 1},
        {"eight copies", row(8, 3.0f), 3},
        {"eight identical centres", row(8, 0.0f), 1},
        {"fourteen copies", row(14, 3.0f), 3},
        {"fifteen copies", row(15, 3.0f), 5},
    };
    for (const Case &c : cases) {
        ObjectMeshCluster cluster(box_path.c_str());
        cluster.createMeshes(c.transforms);
        const Vector<ClusterTreeNode> &tree = cluster.getTree();
        EXPECT_EQ(tree.size(), c.nodes) << c.name;
        EXPECT_EQ(cluster.getNumMeshes(), c.transforms.size()) << c.name;
        EXPECT_EQ(cluster.getBoundBox().isValid(), c.transforms.size() > 0) << c.name;
        EXPECT_EQ(cluster.getBoundSphere().isValid(), c.transforms.size() > 0) << c.name;
        if (c.nodes == 3 && c.transforms.size() < 15) {
            EXPECT_EQ(tree[0].left, 1) << c.name;
            EXPECT_EQ(tree[0].right, 2) << c.name;
            EXPECT_EQ(tree[1].first, 0) << c.name;
            EXPECT_EQ(tree[1].last, tree[2].first) << c.name;
            EXPECT_EQ(tree[2].last, c.transforms.size()) << c.name;
            EXPECT_LT(tree[1].last, 8) << c.name;
        }
    }

    ObjectMeshCluster cluster(box_path.c_str());
    cluster.createMeshes(meshClusterRandom(3000, 100.0f, 3));
    const Vector<ClusterTreeNode> &tree = cluster.getTree();
    int covered = 0;
    for (int i = 0; i < tree.size(); i++) {
        const ClusterTreeNode &n = tree[i];
        if (n.left != -1) {
            EXPECT_EQ(n.left, i + 1) << "pre-order";
            continue;
        }
        EXPECT_EQ(n.first, covered) << i;
        EXPECT_LE(n.last - n.first, 7) << i;
        EXPECT_GT(n.last - n.first, 0) << i;
        for (int k = n.first; k < n.last; k++) {
            const BoundSphere &own = cluster.getInstances()[k].bound_sphere;
            EXPECT_LE(length(own.getCenter() - n.bound_sphere.getCenter()),
                      n.bound_sphere.getRadius() + 1e-3f)
                << "a leaf's sphere holds its copies' centres";
        }
        covered = n.last;
    }
    EXPECT_EQ(covered, 3000);
}

// 10^5 copies: the walk returns exactly the copies a per-copy rule keeps. A copy is kept when
// every node on its path below the root lies within the limit and the path meets the frustum:
// either some node lies wholly inside it, or the leaf meets it and the copy's own sphere does.
TEST_F(ObjectMeshClusterTest, WalkKeepsWhatThePathRuleKeeps) {
    ObjectMeshCluster cluster(box_path.c_str());
    cluster.createMeshes(meshClusterRandom(100000, 400.0f, 11));
    const Vector<ClusterTreeNode> &tree = cluster.getTree();
    const Vector<MeshInstance> &instances = cluster.getInstances();
    std::vector<int> parents = meshClusterParents(tree);
    auto inside = [](const BoundFrustum &f, const BoundSphere &bs, float r) {
        return f.inside(bs.getCenter(), r) && f.insidePortals(bs.getCenter(), r);
    };
    struct Case {
        mat4 modelview;
        float limit;
    };
    const Case cases[] = {
        {mat4_identity, 1e9f},
        {mat4_identity, 250.0f},
        {lookAt(vec3(50.0f, 20.0f, 10.0f), vec3(-100.0f, 30.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)),
         150.0f},
    };
    for (const Case &c : cases) {
        BoundFrustum frustum(perspective(60.0f, 1.3f, 0.1f, 1000.0f), c.modelview);
        vec3 camera = inverse4(c.modelview) * vec3(0.0f);
        Vector<const MeshInstance *> walked;
        cluster.get_instances(frustum, nullptr, camera, c.limit, walked);

        std::vector<const MeshInstance *> expected;
        for (int leaf = 0; leaf < tree.size(); leaf++) {
            if (tree[leaf].left != -1)
                continue;
            std::vector<int> path;
            for (int n = leaf; n != -1; n = parents[n])
                path.insert(path.begin(), n);
            int within = 1, whole = 0, meets = 1;
            for (size_t k = 0; k < path.size(); k++) {
                const BoundSphere &bs = tree[path[k]].bound_sphere;
                float d = getApproximateDistance(bs, camera);
                if (k > 0 && !(c.limit > d))
                    within = 0;
                if (!whole && !inside(frustum, bs, bs.getRadius()))
                    meets = 0;
                if (meets && inside(frustum, bs, -bs.getRadius()))
                    whole = 1;
            }
            for (int i = tree[leaf].first; i < tree[leaf].last && within && meets; i++) {
                const BoundSphere &own = instances[i].bound_sphere;
                if (whole || inside(frustum, own, own.getRadius()))
                    expected.push_back(&instances[i]);
            }
        }
        std::vector<const MeshInstance *> got(walked.begin(), walked.end());
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.limit;
        EXPECT_GT(expected.size(), 100u) << c.limit;
        EXPECT_LT(expected.size(), 100000u) << c.limit;
    }
}

// Fade 0 prunes whole nodes only: a copy beyond the visible distance comes with its leaf while
// the leaf's sphere lies within the limit.
TEST_F(ObjectMeshClusterTest, VisibleDistancePrunesNodes) {
    ObjectMeshCluster cluster(box_path.c_str());
    Vector<mat4> transforms;
    for (int i = 0; i < 7; i++)
        transforms.append(translate(0.0f, 0.0f, -10.0f - 3.0f * float(i)));
    cluster.createMeshes(transforms);
    BoundFrustum frustum(perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity);
    Vector<const MeshInstance *> walked;
    cluster.get_instances(frustum, nullptr, vec3(0.0f), 12.0f, walked);
    EXPECT_EQ(walked.size(), 7) << "the farthest copy lies 27 away, its leaf's sphere nearer";
}

// The threshold depends on the copy's position alone: the same positions in two clusters show
// the same copies, every time, and the share shown falls off as k * k across the band.
TEST_F(ObjectMeshClusterTest, FadeThinsTheSameCopies) {
    Vector<mat4> transforms = meshClusterRandom(20000, 1000.0f, 5);
    ObjectMeshCluster a(box_path.c_str()), b(box_path.c_str());
    b.setWorldTransform(translate(30.0f, 0.0f, 0.0f));
    a.createMeshes(transforms);
    Vector<mat4> shifted;
    for (const mat4 &t : transforms)
        shifted.append(translate(30.0f, 0.0f, 0.0f) * t);
    b.createMeshes(shifted);
    struct Case {
        float d, expected_share;
    };
    const Case cases[] = {{50.0f, 1.0f}, {100.0f, 1.0f}, {105.0f, 0.25f}, {108.0f, 0.04f},
                          {110.0f, 0.0f}, {200.0f, 0.0f}};
    for (const Case &c : cases) {
        int shown = 0;
        for (int i = 0; i < a.getNumMeshes(); i++) {
            int visible = ObjectMeshCluster::is_instance_visible(a.getInstances()[i], c.d, 100.0f,
                                                                 10.0f);
            shown += visible;
            EXPECT_EQ(visible, ObjectMeshCluster::is_instance_visible(a.getInstances()[i], c.d,
                                                                      100.0f, 10.0f));
        }
        EXPECT_NEAR(float(shown) / 20000.0f, c.expected_share, 0.015f) << c.d;
    }
    int same = 0;
    for (int i = 0; i < a.getNumMeshes(); i++) {
        same += ObjectMeshCluster::is_instance_visible(a.getInstances()[i], 105.0f, 100.0f, 10.0f) ==
                ObjectMeshCluster::is_instance_visible(b.getInstances()[i], 105.0f, 100.0f, 10.0f);
    }
    EXPECT_EQ(same, a.getNumMeshes());
}

// createMeshes takes world transforms: a cluster moved away from the origin keeps its copies
// where they were given, and its bounds follow the copies.
TEST_F(ObjectMeshClusterTest, CopiesKeepTheirWorldTransforms) {
    ObjectMeshCluster cluster(box_path.c_str());
    mat4 world = translate(10.0f, -4.0f, 2.0f) * rotateZ(30.0f);
    cluster.setWorldTransform(world);
    Vector<mat4> transforms;
    transforms.append(translate(12.0f, 0.0f, 0.0f));
    transforms.append(translate(10.0f, -4.0f, 2.0f) * rotateZ(30.0f) * scale(2.0f, 2.0f, 2.0f));
    cluster.createMeshes(transforms);
    for (int i = 0; i < 2; i++) {
        mat4 back = world * cluster.getMeshTransform(i);
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(back.mat[k], transforms[i].mat[k], 1e-5f) << i << " " << k;
    }
    EXPECT_NEAR(cluster.getBoundBox().getMin().x, -2.0f, 1e-5f) << "the scaled copy at the origin";
    cluster.clearMeshes();
    EXPECT_EQ(cluster.getNumMeshes(), 0);
    EXPECT_EQ(cluster.getTree().size(), 0);
    EXPECT_FALSE(cluster.getBoundBox().isValid());
}

TEST_F(ObjectMeshClusterTest, DistancesAndFactory) {
    ObjectMeshCluster cluster(box_path.c_str());
    EXPECT_EQ(cluster.getType(), Node::OBJECT_MESH_CLUSTER);
    EXPECT_EQ(cluster.getNumSurfaces(), 1);
    EXPECT_EQ(cluster.getVisibleDistance(), 1e9f);
    EXPECT_EQ(cluster.hasSurfaceDistances(), 0);
    for (float bad : {-3.0f, NAN}) {
        cluster.setVisibleDistance(bad);
        cluster.setFadeDistance(bad);
        cluster.setShadowRadius(bad);
        EXPECT_EQ(cluster.getVisibleDistance(), 0.0f);
        EXPECT_EQ(cluster.getFadeDistance(), 0.0f);
        EXPECT_EQ(cluster.getShadowRadius(), 0.0f);
    }
    std::unique_ptr<Node> by_id(Node::createNode(Node::OBJECT_MESH_CLUSTER));
    std::unique_ptr<Node> by_name(Node::createNode("ObjectMeshCluster"));
    for (Node *node : {by_id.get(), by_name.get()}) {
        auto *made = dynamic_cast<ObjectMeshCluster *>(node);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getNumSurfaces(), 0);
        EXPECT_STREQ(made->getMeshName(), "");
    }
}

// Elements: the mesh is required, a default cluster writes only the mesh and one position per
// copy before the surfaces, and a damaged position refuses the element.
TEST_F(ObjectMeshClusterTest, WorldElements) {
    ObjectMeshCluster cluster(box_path.c_str());
    cluster.createMeshes(meshClusterRandom(20, 10.0f, 1));
    Xml saved("node");
    ASSERT_EQ(cluster.saveWorld(&saved), 1);
    ASSERT_GE(saved.getNumChilds(), 21);
    EXPECT_EQ(saved.getChild(0)->getName(), "mesh");
    for (int i = 1; i <= 20; i++)
        EXPECT_EQ(saved.getChild(i)->getName(), "position") << i;
    for (int i = 21; i < saved.getNumChilds(); i++)
        EXPECT_NE(saved.getChild(i)->getName(), "position") << i;

    ObjectMeshCluster again;
    ASSERT_EQ(again.loadWorld(&saved), 1);
    ASSERT_EQ(again.getNumMeshes(), 20);
    for (int i = 0; i < 20; i++) {
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(again.getInstances()[i].transform.mat[k],
                        cluster.getInstances()[i].transform.mat[k], 1e-4f);
    }
    EXPECT_EQ(objectElement(again), objectElement(cluster));

    std::string mesh = "<mesh>" + box_path + "</mesh>";
    std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    struct Case {
        std::string element;
        int result;
        int copies;
        bool error;
    };
    const Case cases[] = {
        {"<node><position>" + identity + "</position></node>", 0, 0, true},
        {"<node>" + mesh + "<position>" + identity + "</position></node>", 1, 1, false},
        {"<node>" + mesh + "<fade_distance>4</fade_distance></node>", 1, 0, false},
        {"<node>" + mesh + "<position>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</position></node>", 0, 0,
         true},
        {"<node>" + mesh + "<position>" + identity + " 7</position></node>", 0, 0, true},
        {"<node>" + mesh + "<position>1 0 0 0 0 1 0 0 0 0 1 0 1e39 0 0 1</position></node>", 0,
         0, true},
        {"<node>" + mesh + "<position>a b c</position></node>", 0, 0, true},
    };
    for (const Case &c : cases) {
        Xml xml;
        ASSERT_TRUE(xml.parse(c.element.c_str())) << c.element;
        ObjectMeshCluster loaded;
        LogRecorder recorder;
        EXPECT_EQ(loaded.loadWorld(&xml), c.result) << c.element;
        if (c.result) {
            EXPECT_EQ(loaded.getNumMeshes(), c.copies) << c.element;
        }
        EXPECT_EQ(!recorder.errors.empty(), c.error) << c.element << recorder.errors;
    }
}

// The state keeps the tree as built; a cut state or a tree that names nodes or copies it does
// not have is refused and changes nothing.
TEST_F(ObjectMeshClusterTest, SavedState) {
    Buffer state;
    Vector<ClusterTreeNode> tree;
    BoundBox box;
    {
        ObjectMeshCluster cluster(box_path.c_str());
        cluster.setFadeDistance(3.0f);
        cluster.createMeshes(meshClusterRandom(50, 20.0f, 2));
        ASSERT_EQ(cluster.saveState(state), 1);
        tree = cluster.getTree();
        box = cluster.getBoundBox();
    }
    ObjectMeshCluster restored;
    state.seekSet(0);
    ASSERT_EQ(restored.restoreState(state), 1);
    EXPECT_EQ(restored.getFadeDistance(), 3.0f);
    ASSERT_EQ(restored.getNumMeshes(), 50);
    ASSERT_EQ(restored.getTree().size(), tree.size());
    for (int i = 0; i < tree.size(); i++) {
        EXPECT_EQ(restored.getTree()[i].left, tree[i].left);
        EXPECT_EQ(restored.getTree()[i].last, tree[i].last);
    }
    EXPECT_TRUE(restored.getBoundBox().compare(box));

    // The first node's fields follow the name, three distances, the count and 50 transforms.
    int tree_at = 4 + int(box_path.size()) + 1 + 12 + 4 + 50 * 64 + 4;
    struct Case {
        const char *name;
        int offset;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"left past the end", 0, {1000}},
        {"left pointing back", 0, {0}},
        {"one child", 4, {-1}},
        {"a leaf's range past the copies", 0, {-1, -1, 0, 51}},
        {"negative node count", -4, {-1}},
    };
    for (const Case &c : cases) {
        Buffer bad;
        bad.write(state.getData(), 1, state.getSize());
        bad.seekSet(tree_at + c.offset);
        for (int value : c.values)
            bad.writeInt(value);
        bad.seekSet(0);
        ObjectMeshCluster target(box_path.c_str());
        target.createMeshes(meshClusterRandom(3, 5.0f, 8));
        LogRecorder recorder;
        EXPECT_EQ(target.restoreState(bad), 0) << c.name;
        EXPECT_FALSE(recorder.errors.empty()) << c.name;
        EXPECT_EQ(target.getNumMeshes(), 3) << c.name;
        EXPECT_EQ(target.getFadeDistance(), 0.0f) << c.name;
    }
    Buffer cut;
    cut.write(state.getData(), 1, tree_at + 6);
    cut.seekSet(0);
    LogRecorder recorder;
    EXPECT_EQ(ObjectMeshCluster().restoreState(cut), 0);
    EXPECT_EQ(recorder.errors, "ObjectMeshCluster::restoreState(): unexpected end of stream\n");
}

// The box query returns exactly the copies whose sphere's box overlaps the box.
TEST_F(ObjectMeshClusterTest, CollisionTransforms) {
    ObjectMeshCluster cluster(box_path.c_str());
    cluster.createMeshes(meshClusterRandom(5000, 100.0f, 9));
    Vector<const MeshInstance *> out;
    EXPECT_EQ(cluster.getCollisionTransforms(BoundBox(), out), 0) << "an empty box";
    Random random(4);
    for (int i = 0; i < 50; i++) {
        vec3 lo(random.getFloat(-110.0f, 90.0f), random.getFloat(-110.0f, 90.0f),
                random.getFloat(-110.0f, 90.0f));
        BoundBox box(lo, lo + vec3(random.getFloat(0.0f, 30.0f)));
        std::vector<const MeshInstance *> expected;
        for (const MeshInstance &instance : cluster.getInstances()) {
            BoundBox own(instance.bound_sphere);
            if (own.getMin().x <= box.getMax().x && own.getMax().x >= box.getMin().x &&
                own.getMin().y <= box.getMax().y && own.getMax().y >= box.getMin().y &&
                own.getMin().z <= box.getMax().z && own.getMax().z >= box.getMin().z)
                expected.push_back(&instance);
        }
        EXPECT_EQ(cluster.getCollisionTransforms(box, out), !expected.empty()) << i;
        std::vector<const MeshInstance *> got(out.begin(), out.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << i;
    }
}

// Nearest hits over the copies agree with Embree on the same instanced scene; the surface's
// distance band leaves out the nearer or the farther copies.
TEST_F(ObjectMeshClusterTest, IntersectionsAgreeWithEmbree) {
    Mesh source;
    source.addSphereSurface(1.5f, 12, 16);
    ObjectMeshCluster cluster(save(source, "sphere.mesh").c_str());
    Random random(21);
    Vector<mat4> transforms;
    for (int i = 0; i < 40; i++) {
        vec3 p(random.getFloat(-10.0f, 10.0f), random.getFloat(-10.0f, 10.0f),
               random.getFloat(-10.0f, 10.0f));
        float s = random.getFloat(0.5f, 2.0f);
        transforms.append(translate(p) * rotateX(random.getFloat(0.0f, 360.0f)) * scale(s, s, s));
    }
    cluster.createMeshes(transforms);
    Mesh *mesh = cluster.getMesh();
    ASSERT_NE(mesh, nullptr);
    Vector<const MeshInstance *> copies;
    for (const MeshInstance &instance : cluster.getInstances())
        copies.append(&instance);
    int hits = expectHitsLikeEmbree(cluster, mesh, copies,
                                    BoundBox(vec3(-14.0f, -14.0f, -14.0f), vec3(14.0f, 14.0f, -14.0f)),
                                    BoundBox(vec3(-14.0f, -14.0f, 14.0f), vec3(14.0f)), 22);
    EXPECT_GT(hits, 300);

    // One copy 20 along the segment: the band [lo, hi + fade) decides.
    ObjectMeshCluster single(save(source, "single.mesh").c_str());
    Vector<mat4> one;
    one.append(translate(0.0f, 0.0f, 20.0f));
    single.createMeshes(one);
    struct Case {
        float min_visible, max_visible, max_fade;
        int hit;
    };
    const Case cases[] = {
        {-1e9f, 1e9f, 0.0f, 1}, {18.4f, 1e9f, 0.0f, 1}, {18.6f, 1e9f, 0.0f, 0},
        {0.0f, 18.5f, 0.0f, 0}, {0.0f, 18.0f, 1.0f, 1}, {0.0f, 17.0f, 1.5f, 0},
    };
    for (const Case &c : cases) {
        single.setMinVisibleDistance(c.min_visible, 0);
        single.setMaxVisibleDistance(c.max_visible, 0);
        single.setMaxFadeDistance(c.max_fade, 0);
        EXPECT_EQ(single.getIntersection(vec3(0.0f), vec3(0.0f, 0.0f, 40.0f), 0), c.hit)
            << c.min_visible << " " << c.max_visible << " " << c.max_fade;
    }
}

// A clone shares the mesh and copies the distances, the copies and the tree; clearing the
// original leaves the clone's copies.
TEST_F(ObjectMeshClusterTest, CloneCopiesTheCopiesAndTree) {
    ObjectMeshCluster cluster(box_path.c_str());
    cluster.setVisibleDistance(70.0f);
    cluster.setFadeDistance(6.0f);
    cluster.setShadowRadius(2.0f);
    cluster.createMeshes(meshClusterRandom(40, 30.0f, 6));
    std::unique_ptr<Node> node(cluster.clone());
    auto *clone = dynamic_cast<ObjectMeshCluster *>(node.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->getMeshName(), box_path.c_str());
    EXPECT_EQ(clone->getMesh(), cluster.getMesh());
    EXPECT_EQ(clone->getNumSurfaces(), 1);
    EXPECT_EQ(clone->getVisibleDistance(), 70.0f);
    EXPECT_EQ(clone->getFadeDistance(), 6.0f);
    EXPECT_EQ(clone->getShadowRadius(), 2.0f);
    EXPECT_EQ(clone->getTree().size(), cluster.getTree().size());
    EXPECT_TRUE(clone->getBoundBox().compare(cluster.getBoundBox()));
    cluster.clearMeshes();
    ASSERT_EQ(clone->getNumMeshes(), 40);
    Vector<const MeshInstance *> out;
    EXPECT_EQ(clone->getCollisionTransforms(BoundBox(vec3(-40.0f), vec3(40.0f)), out), 1);
    EXPECT_EQ(out.size(), 40);
}

// The render hooks with a camera at the origin looking down -z.
class ObjectMeshClusterRenderTest : public MeshCopiesRenderTest {
protected:
    void SetUp() override {
        MeshCopiesRenderTest::SetUp();
        box_path = saveBox("box.mesh", 2.0f);
        setView(perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity);
    }

    // Copies every 3 units down -z from -10, and as many behind the camera.
    std::unique_ptr<ObjectMeshCluster> cluster(int num) {
        auto made = std::make_unique<ObjectMeshCluster>(box_path.c_str());
        Vector<mat4> transforms;
        for (int i = 0; i < num; i++) {
            transforms.append(translate(0.0f, 0.0f, -10.0f - 3.0f * float(i)));
            transforms.append(translate(0.0f, 0.0f, 10.0f + 3.0f * float(i)));
        }
        made->createMeshes(transforms);
        return made;
    }

    std::string box_path;
};

TEST_F(ObjectMeshClusterRenderTest, HooksDrawTheCopiesOfTheView) {
    auto empty = cluster(0);
    record.set(empty.get(), 0);
    EXPECT_EQ(draws([&](RenderSurface *s) { return empty->render(Material::PASS_DEFERRED, s); }),
              0);

    auto seven = cluster(7);
    record.set(seven.get(), 0);
    EXPECT_EQ(draws([&](RenderSurface *s) { return seven->render(Material::PASS_DEFERRED, s); }),
              7);
    EXPECT_EQ(draws([&](RenderSurface *s) {
                  return seven->renderShadow(Material::PASS_SHADOW, s);
              }),
              7);
    struct SphereCase {
        vec3 center;
        float radius;
        int copies;
    };
    const SphereCase spheres[] = {
        {vec3(0.0f, 0.0f, -10.0f), 0.5f, 1},
        {vec3(0.0f, 0.0f, -14.5f), 1.5f, 2},
        {vec3(0.0f, 0.0f, 10.0f), 3.0f, 0},
        {vec3(50.0f, 0.0f, -10.0f), 3.0f, 0},
    };
    for (const SphereCase &c : spheres) {
        BoundSphere bs(c.center, c.radius);
        EXPECT_EQ(draws([&](RenderSurface *s) {
                      return seven->render(Material::PASS_DEFERRED, bs, s);
                  }),
                  c.copies)
            << c.center.z;
        EXPECT_EQ(draws([&](RenderSurface *s) {
                      return seven->renderShadow(Material::PASS_DEFERRED, bs, s);
                  }),
                  c.copies)
            << c.center.z;
    }
}

// The instance lists point into the copies: new copies within the same view must not be drawn
// from the lists of the old ones (under AddressSanitizer a stale list reads freed memory).
TEST_F(ObjectMeshClusterRenderTest, NewCopiesInTheSameViewDrawFromNewLists) {
    auto seven = cluster(7);
    record.set(seven.get(), 0);
    auto deferred = [&](RenderSurface *s) { return seven->render(Material::PASS_DEFERRED, s); };
    EXPECT_EQ(draws(deferred), 7);
    Vector<mat4> one;
    one.append(translate(0.0f, 0.0f, -10.0f));
    seven->createMeshes(one);
    EXPECT_EQ(draws(deferred), 1);
    seven->clearMeshes();
    EXPECT_EQ(draws(deferred), 0);
}

// The seven copies in front share one leaf whose sphere lies within the visible distance 12:
// without a fade band all come with the leaf; a thin band cuts the copies beyond it one by one.
TEST_F(ObjectMeshClusterRenderTest, AFadeBandThinsCopiesOneByOne) {
    struct Case {
        float fade;
        int copies;
    };
    for (const Case &c : {Case{0.0f, 7}, Case{1e-3f, 2}}) {
        auto seven = cluster(7);
        seven->setVisibleDistance(12.0f);
        seven->setFadeDistance(c.fade);
        record.set(seven.get(), 0);
        EXPECT_EQ(draws([&](RenderSurface *s) {
                      return seven->render(Material::PASS_DEFERRED, s);
                  }),
                  c.copies)
            << c.fade;
    }
}

// The seven copies in front lie 8.3, 11.3, ... 26.3 units away: with the surface's limit at 15
// and a fade band of 10, three draw with the material and three with its alpha-fade variant,
// whose shader is the mesh cluster's for the pass; the light texture is lent to the variant
// for the draw only, and a material that is its own variant keeps its own.
TEST_F(ObjectMeshClusterRenderTest, TheFadeBandDrawsWithTheAlphaFadeVariant) {
    struct Case {
        const char *name;
        const char *elements;
        int draws;
        bool own_variant;
    };
    const char *fade_state = "<state name=\"alpha_fade\" type=\"switch\">0</state>";
    const char *cluster_shader = "<shader pass=\"deferred\" object=\"mesh_cluster\" "
                                 "vertex=\"a.vert\" fragment=\"a.frag\"/>";
    const std::string with_state = std::string(fade_state) + cluster_shader;
    const Case cases[] = {
        {"variant with the cluster's shader", with_state.c_str(), 6, false},
        {"its own variant", cluster_shader, 6, true},
        {"no shader for the cluster",
         "<state name=\"alpha_fade\" type=\"switch\">0</state><shader pass=\"deferred\" "
         "object=\"mesh\" vertex=\"a.vert\" fragment=\"a.frag\"/>",
         3, false},
        {"no material", nullptr, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto seven = cluster(7);
        seven->setMaxVisibleDistance(15.0f, 0);
        seven->setMaxFadeDistance(10.0f, 0);
        Material material;
        FakeTexture light;
        if (c.elements != nullptr) {
            Xml xml;
            ASSERT_TRUE(xml.parse(
                (std::string("<material name=\"m\">") + c.elements + "</material>").c_str()));
            ASSERT_EQ(material.load(&xml), 1);
            material.setLightImage(&light);
        }
        record.set(seven.get(), 0);
        record.material = c.elements != nullptr ? &material : nullptr;
        EXPECT_EQ(draws([&](RenderSurface *s) {
                      return seven->render(Material::PASS_DEFERRED, s);
                  }),
                  c.draws);
        EXPECT_EQ(record.fading, 0);
        if (c.elements == nullptr)
            continue;
        Material *variant = material.getAlphaFadeMaterial();
        EXPECT_EQ(variant == &material, c.own_variant);
        if (c.draws == 6)
            EXPECT_EQ(render->getRenderer()->getCurrentMaterial(), variant);
        EXPECT_EQ(variant->getLightImage(), variant == &material ? &light : nullptr);
        EXPECT_EQ(material.getLightImage(), &light);
    }
}
