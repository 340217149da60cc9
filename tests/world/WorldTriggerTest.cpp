// World triggers: the touch rule and its timing as nodes move, targets and excludes with their
// evictions, the dispatch (object over name), deleted nodes and triggers, moving triggers, the
// element, the saved state and the hierarchy record, and random paths against a corner test of
// our own written with GLM.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "render/core/Visualizer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/TriggerFixture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>

using Calls = std::vector<std::string>;

class WorldTriggerTest : public TriggerScene {};

namespace {

// The x positions at which a node of half size 0.5 moving along x in steps of 0.25 enters and
// leaves a trigger of size 4 (faces at -2 and 2).
struct Crossing {
    float enter = NAN;
    float leave = NAN;
};

} // namespace

// Touch 0 needs every corner inside (a corner on a face counts), touch 1 any corner: the node
// enters on its last or first corner crossing in and leaves on its first or last crossing out.
// A node larger than the trigger with no corner inside is inside in neither mode.
TEST_F(WorldTriggerTest, TouchDecidesWhenANodeEntersAndLeaves) {
    struct Case {
        int touch;
        float enter, leave;
    };
    for (const Case &c : {Case{0, -1.5f, 1.75f}, Case{1, -2.5f, 2.75f}}) {
        WorldTrigger *t = watched("t", vec3(0.0f), vec3(4.0f));
        t->setTouch(c.touch);
        BoxNode *a = box("a", vec3(-4.0f, 0.0f, 0.0f), 0.5f);
        settle();
        takeCalls();
        Crossing seen;
        for (float x = -4.0f; x <= 4.0f; x += 0.25f) {
            moveTo(a, vec3(x, 0.0f, 0.0f));
            settle();
            for (const std::string &call : takeCalls()) {
                if (call == "enter t a" && std::isnan(seen.enter))
                    seen.enter = x;
                else if (call == "leave t a" && std::isnan(seen.leave))
                    seen.leave = x;
                else
                    ADD_FAILURE() << "touch " << c.touch << ": " << call << " at " << x;
            }
        }
        EXPECT_EQ(seen.enter, c.enter) << "touch " << c.touch;
        EXPECT_EQ(seen.leave, c.leave) << "touch " << c.touch;

        BoxNode *big = box("big", vec3(0.0f), 3.0f);
        settle();
        EXPECT_EQ(names(t), Calls{}) << "touch " << c.touch;
        EXPECT_EQ(big->getNumWorldTriggers(), 0);
        erase(big);
        erase(a);
        erase(t);
    }
}

// The inside tests themselves: a trigger of size 0 still holds its origin, a point on a face is
// inside, the one-point test ignores touch, and an empty point list is inside only with touch 0.
TEST_F(WorldTriggerTest, InsideTestsFollowTheTouchRule) {
    WorldTrigger *zero = trigger("zero", vec3(1.0f, 2.0f, 3.0f), vec3(0.0f));
    EXPECT_EQ(zero->inside(vec3(1.0f, 2.0f, 3.0f), mat4_identity), 1);
    EXPECT_EQ(zero->inside(vec3(1.0f, 2.0f, 3.001f), mat4_identity), 0);
    WorldTrigger *t = trigger("t", vec3(0.0f), vec3(2.0f), rotateZ(90.0f));
    const vec3 points[] = {vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 2.0f, 0.0f)};
    struct Case {
        int touch, num, expected;
    };
    for (const Case &c : {Case{0, 2, 0}, Case{1, 2, 1}, Case{0, 1, 1}, Case{0, 0, 1},
                          Case{1, 0, 0}}) {
        t->setTouch(c.touch);
        EXPECT_EQ(t->insidePoints(points, c.num, mat4_identity), c.expected)
            << c.touch << " " << c.num;
        EXPECT_EQ(t->inside(points[1], mat4_identity), 0);
    }
    // Point-like nodes test the centre of their bound sphere.
    t->setTouch(0);
    EXPECT_EQ(t->inside(BoundSphere(vec3(0.5f, 0.0f, 0.0f), 10.0f), mat4_identity), 1);
    EXPECT_EQ(t->insideBoundBox(BoundBox(vec3(-1.0f), vec3(1.0f)), mat4_identity), 1);
    EXPECT_EQ(t->insideBoundBox(BoundBox(vec3(-1.0f), vec3(1.0001f)), mat4_identity), 0);
}

TEST_F(WorldTriggerTest, SizesAreClampedToZero) {
    struct Case {
        vec3 given, stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case &c : {Case{vec3(-1.0f, 1.0f, 1.0f), vec3(0.0f, 1.0f, 1.0f)},
                          Case{vec3(nan, 2.0f, -0.0f), vec3(0.0f, 2.0f, 0.0f)}}) {
        WorldTrigger t(c.given);
        EXPECT_EQ(std::memcmp(&t.getSize(), &c.stored, sizeof(vec3)), 0);
        EXPECT_EQ(t.getBoundBox().getMax().y, c.stored.y * 0.5f);
    }
}

// With targets only they count; changing the targets evicts a held node with its leave. An
// excluded node inside leaves at once, one outside changes nothing.
TEST_F(WorldTriggerTest, TargetsAndExcludesChooseAndEvict) {
    WorldTrigger *t = watched("t", vec3(0.0f), vec3(4.0f));
    BoxNode *a = box("a", vec3(10.0f, 0.0f, 0.0f), 0.5f);
    BoxNode *b = box("b", vec3(10.0f, 0.0f, 0.0f), 0.5f);
    settle();
    t->setTargetNodes(list({a, nullptr, a}));
    EXPECT_EQ(t->getTargetNodes().size(), 1);
    moveTo(b, vec3(0.0f));
    settle();
    moveTo(b, vec3(10.0f, 0.0f, 0.0f));
    settle();
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_EQ(t->isTarget(b), 0);

    t->setTargetNodes(Vector<Node *>());
    moveTo(a, vec3(0.0f));
    moveTo(b, vec3(0.0f));
    settle();
    std::vector<std::string> entered = takeCalls();
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered, (Calls{"enter t a", "enter t b"}));
    t->setTargetNodes(list({a}));
    EXPECT_EQ(takeCalls(), Calls{"leave t b"});
    EXPECT_EQ(names(t), Calls{"a"});
    EXPECT_EQ(b->getNumWorldTriggers(), 0);

    BoxNode *outside = box("outside", vec3(10.0f, 0.0f, 0.0f), 0.5f);
    settle();
    t->setExcludeNodes(list({outside}));
    EXPECT_EQ(takeCalls(), Calls{});
    t->setExcludeNodes(list({outside, a}));
    EXPECT_EQ(takeCalls(), Calls{"leave t a"});
    EXPECT_EQ(names(t), Calls{});
    EXPECT_EQ(a->getNumWorldTriggers(), 0);
    moveTo(a, vec3(0.5f, 0.0f, 0.0f));
    settle();
    EXPECT_EQ(takeCalls(), Calls{});
}

// An object is used when there is one, else the name, else nothing is dispatched.
TEST_F(WorldTriggerTest, CallbackObjectsWinOverNames) {
    WorldTrigger *t = trigger("t", vec3(0.0f), vec3(4.0f));
    BoxNode *a = box("a", vec3(10.0f, 0.0f, 0.0f), 0.5f);
    settle();
    auto pass = [&] {
        moveTo(a, vec3(0.0f));
        settle();
        moveTo(a, vec3(10.0f, 0.0f, 0.0f));
        settle();
        return takeCalls();
    };
    EXPECT_EQ(pass(), Calls{});
    t->setEnterCallbackName("onEnter");
    t->setLeaveCallbackName("onLeave");
    EXPECT_EQ(pass(), (Calls{"script onEnter a t", "script onLeave a t"}));
    t->setEnterCallback(new TriggerTestCallback());
    EXPECT_EQ(pass(), (Calls{"enter t a", "script onLeave a t"}));
}

// Replacing a held object takes the records of that object out first, and no other; destruction
// takes all the trigger's records, releases the held nodes without a leave and deletes both
// objects.
TEST_F(WorldTriggerTest, CallbackObjectsGoWithTheirRecords) {
    WorldTrigger *t = watched("t", vec3(0.0f), vec3(4.0f));
    BoxNode *a = box("a", vec3(0.0f), 0.5f);
    settle();
    EXPECT_EQ(takeCalls(), Calls{"enter t a"});
    EXPECT_EQ(TriggerTestCallback::live, 2);
    t->setLeaveCallback(t->getLeaveCallback());
    EXPECT_EQ(takeCalls(), Calls{});
    const WorldCallback *leave = t->getLeaveCallback();
    t->setLeaveCallback(nullptr);
    EXPECT_EQ(takeCalls(), Calls{"drop"});
    EXPECT_EQ(recorder.dropped, std::vector<const WorldCallback *>{leave});
    EXPECT_EQ(TriggerTestCallback::live, 1);
    erase(t);
    EXPECT_EQ(takeCalls(), Calls{"remove t"});
    EXPECT_EQ(TriggerTestCallback::live, 0);
    EXPECT_EQ(a->getNumWorldTriggers(), 0);
}

// A deleted node leaves the node list without a callback, and leaves the sets: a target set
// that loses its nodes that way accepts none (not every node).
TEST_F(WorldTriggerTest, DeletedNodesLeaveTheListAndTheSets) {
    WorldTrigger *t = watched("t", vec3(0.0f), vec3(4.0f));
    BoxNode *a = box("a", vec3(0.0f), 0.5f);
    BoxNode *b = box("b", vec3(10.0f, 0.0f, 0.0f), 0.5f);
    settle();
    takeCalls();
    t->setExcludeNodes(list({b}));
    t->setTargetNodes(list({a}));
    erase(a);
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_EQ(t->getNumNodes(), 0);
    EXPECT_EQ(t->getTargetNodes().size(), 0);
    erase(b);
    EXPECT_EQ(t->getExcludeNodes().size(), 0);
    BoxNode *c = box("c", vec3(0.0f), 0.5f);
    settle();
    EXPECT_EQ(t->isTarget(c), 0);
    EXPECT_EQ(takeCalls(), Calls{});
    t->setTargetNodes(Vector<Node *>());
    EXPECT_EQ(t->isTarget(c), 1);
}

// A trigger that moves asks the nodes it holds and those it now meets: they enter and leave
// without moving themselves.
TEST_F(WorldTriggerTest, AMovingTriggerTestsTheNodesAgain) {
    WorldTrigger *t = watched("t", vec3(0.0f), vec3(2.0f));
    BoxNode *a = box("a", vec3(0.0f), 0.25f);
    box("b", vec3(5.0f, 0.0f, 0.0f), 0.25f);
    settle();
    EXPECT_EQ(takeCalls(), Calls{"enter t a"});
    moveTo(t, vec3(5.0f, 0.0f, 0.0f));
    settle();
    std::vector<std::string> calls = takeCalls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{"enter t b", "leave t a"}));
    EXPECT_EQ(names(t), Calls{"b"});
    EXPECT_EQ(a->getNumWorldTriggers(), 0);
}

// Only the used children are written; what is written reads back; a bad size fails the load.
TEST_F(WorldTriggerTest, ElementWritesWhatDiffersFromTheDefaults) {
    WorldTrigger plain;
    Xml plain_xml("node");
    ASSERT_EQ(plain.saveWorld(&plain_xml), 1);
    for (const char *child : {"touch", "size", "enter_callback", "leave_callback"})
        EXPECT_FALSE(plain_xml.isChild(child)) << child;

    WorldTrigger full(vec3(1.0f, 2.0f, 3.0f));
    full.setTouch(1);
    full.setEnterCallbackName("on<Enter>");
    full.setLeaveCallbackName("onLeave");
    Xml xml("node");
    ASSERT_EQ(full.saveWorld(&xml), 1);
    WorldTrigger back;
    ASSERT_EQ(back.loadWorld(&xml), 1);
    EXPECT_EQ(back.isTouch(), 1);
    EXPECT_EQ(back.getSize().z, 3.0f);
    EXPECT_STREQ(back.getEnterCallbackName(), "on<Enter>");
    EXPECT_STREQ(back.getLeaveCallbackName(), "onLeave");

    Xml bad("node");
    bad.addChild("size")->setData("1 1e39 1");
    LogRecorder log;
    EXPECT_EQ(back.loadWorld(&bad), 0);
    EXPECT_EQ(log.errors, "WorldTrigger::loadWorld(): bad size\n");
}

// The state brings back touch, size and names; every cut record fails with a message; clones
// copy the same and nothing of the callbacks, sets or held nodes.
TEST_F(WorldTriggerTest, StateAndClonesCarryTheSettings) {
    WorldTrigger *t = watched("t", vec3(0.0f), vec3(2.0f, 3.0f, 4.0f));
    box("a", vec3(0.0f), 0.25f);
    settle();
    t->setTouch(1);
    t->setEnterCallbackName("in");
    t->setLeaveCallbackName("out");
    t->setExcludeNodes(list({box("x", vec3(9.0f), 0.1f)}));
    Buffer state;
    ASSERT_EQ(t->saveState(state), 1);
    t->setTouch(0);
    t->setSize(vec3(1.0f));
    t->setLeaveCallbackName("");
    state.seekSet(0);
    ASSERT_EQ(t->restoreState(state), 1);
    EXPECT_EQ(t->isTouch(), 1);
    EXPECT_EQ(t->getSize().y, 3.0f);
    EXPECT_STREQ(t->getLeaveCallbackName(), "out");
    for (int cut = 0; cut < 1 + 12 + 3 + 4; cut++) {
        Buffer prefix;
        copyStatePrefix(state, cut, prefix);
        LogRecorder log;
        WorldTrigger partial;
        EXPECT_EQ(partial.restoreState(prefix), 0) << cut;
        EXPECT_EQ(log.errors, "WorldTrigger::restoreState(): unexpected end of stream\n") << cut;
    }

    std::unique_ptr<Node> copy(t->clone());
    WorldTrigger *clone = WorldTrigger::cast(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->isTouch(), 1);
    EXPECT_EQ(clone->getSize().z, 4.0f);
    EXPECT_STREQ(clone->getEnterCallbackName(), "in");
    EXPECT_EQ(clone->getEnterCallback(), nullptr);
    EXPECT_EQ(clone->getExcludeNodes().size(), 0);
    EXPECT_EQ(clone->getNumNodes(), 0);
    EXPECT_EQ(names(t), Calls{"a"});
}

// The sets travel by id and type; an unknown id or another type fails with the trigger's
// message, leaving the list being read as it was (the targets are in place when the excludes
// fail).
TEST_F(WorldTriggerTest, HierarchyRecordsCarryTheSets) {
    WorldTrigger *t = trigger("t", vec3(0.0f), vec3(2.0f));
    BoxNode *a = box("a", vec3(9.0f), 0.1f);
    BoxNode *b = box("b", vec3(9.0f), 0.1f);
    t->setTargetNodes(list({b, a}));
    t->setExcludeNodes(list({b}));
    Buffer record;
    ASSERT_EQ(t->saveHierarchy(record), 1);
    record.seekSet(0);
    WorldTrigger *back = trigger("back", vec3(0.0f), vec3(2.0f));
    ASSERT_EQ(back->restoreHierarchy(record), 1);
    EXPECT_EQ(back->getTargetNodes().size(), 2);
    EXPECT_EQ(back->isTarget(a), 1);
    EXPECT_EQ(back->isExclude(b), 1);

    auto write = [&](int target_id, int target_type, int exclude_id, int exclude_type) {
        auto *buffer = new Buffer();
        buffer->writeInt(1);
        buffer->writeInt(target_id);
        buffer->writeUChar(static_cast<unsigned char>(target_type));
        buffer->writeInt(1);
        buffer->writeInt(exclude_id);
        buffer->writeUChar(static_cast<unsigned char>(exclude_type));
        buffer->seekSet(0);
        return std::unique_ptr<Buffer>(buffer);
    };
    int missing = 0x7fffffff;
    while (Node::isNodeID(missing))
        missing--;
    char expected[96];
    snprintf(expected, sizeof(expected),
             "WorldTrigger::restoreHierarchy(): can't find 0x%08x node id\n", missing);
    {
        WorldTrigger *fresh = trigger("fresh", vec3(0.0f), vec3(2.0f));
        LogRecorder log;
        EXPECT_EQ(fresh->restoreHierarchy(*write(missing, a->getType(), a->getID(), 0)), 0);
        EXPECT_EQ(log.errors, expected);
        EXPECT_EQ(fresh->getTargetNodes().size(), 0);
    }
    {
        WorldTrigger *fresh = trigger("fresh", vec3(0.0f), vec3(2.0f));
        LogRecorder log;
        EXPECT_EQ(fresh->restoreHierarchy(*write(a->getID(), a->getType(), b->getID(),
                                                 Node::WORLD_TRIGGER)),
                  0);
        snprintf(expected, sizeof(expected),
                 "WorldTrigger::restoreHierarchy(): can't find 0x%08x node id\n", b->getID());
        EXPECT_EQ(log.errors, expected);
        EXPECT_EQ(fresh->isTarget(a), 1);
        EXPECT_EQ(fresh->isTarget(b), 0);
        EXPECT_EQ(fresh->getExcludeNodes().size(), 0);
    }
    {
        Buffer cut;
        cut.writeInt(1000000);
        cut.writeInt(a->getID());
        cut.seekSet(0);
        LogRecorder log;
        EXPECT_EQ(back->restoreHierarchy(cut), 0);
        EXPECT_EQ(log.errors, "WorldTrigger::restoreHierarchy(): unexpected end of stream\n");
    }
}

TEST_F(WorldTriggerTest, VisualizerDrawsTheBoxInCyan) {
    VisualizerScene scene;
    WorldTrigger *t = trigger("t", vec3(1.0f, 0.0f, 0.0f), vec3(2.0f, 3.0f, 4.0f));
    t->renderHandler();
    VisualizerScene::Drawn handler = scene.draw();
    ASSERT_EQ(scene.visualizer.getNumHandlers(), 1);
    for (const VisualizerScene::Point &point : handler.triangles) {
        EXPECT_EQ(point.color[0], 0);
        EXPECT_EQ(point.color[1], point.color[2]);
    }
    t->renderVisualizer();
    VisualizerScene::Drawn box = scene.draw();
    ASSERT_EQ(box.triangles.size(), 36u);
    EXPECT_TRUE(VisualizerScene::near(VisualizerScene::extent(box.triangles),
                                      vec3(2.0f, 3.0f, 4.0f), 1e-4f));
    EXPECT_EQ(VisualizerScene::colorOf(box.triangles[0]),
              VisualizerScene::bytes(vec4(0.0f, 1.0f, 1.0f, 0.25f)));
}

/******************************************************************************\
*
* Random paths against a corner test written with GLM
*
\******************************************************************************/

namespace {

// A transform made by GLM and handed to the engine as the same 16 floats (both column major).
mat4 trigger_to_mat4(const glm::mat4 &m) {
    mat4 ret;
    std::memcpy(ret.mat, glm::value_ptr(m), sizeof(ret.mat));
    return ret;
}

// The reference: how deep the node's corners lie in the trigger's box. Each corner's margin is
// the least distance to a face (negative outside); the result holds the least and the largest
// corner margin, so touch 0 asks the least, touch 1 the largest.
struct CornerMargins {
    float least = std::numeric_limits<float>::max();
    float largest = -std::numeric_limits<float>::max();
};

CornerMargins trigger_margins(const glm::mat4 &trigger, const glm::vec3 &size,
                              const glm::mat4 &node, const glm::vec3 &half) {
    glm::mat4 m = glm::inverse(trigger) * node;
    CornerMargins out;
    for (int i = 0; i < 8; i++) {
        glm::vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                         (i & 4) ? half.z : -half.z);
        glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1.0f));
        glm::vec3 margin = size * 0.5f - glm::abs(p);
        float least = std::min(margin.x, std::min(margin.y, margin.z));
        out.least = std::min(out.least, least);
        out.largest = std::max(out.largest, least);
    }
    return out;
}

} // namespace

// Nodes wander through rotated triggers of both touch modes; after each step the enter and
// leave events equal the changes of the reference's inside state. A corner closer to a face
// than float rounding can tell is taken as the engine decides.
TEST_F(WorldTriggerTest, RandomPathsMatchAGlmCornerTest) {
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto range = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
    auto direction = [&] {
        return glm::normalize(glm::vec3(range(-1, 1), range(-1, 1), range(-1, 1)) +
                              glm::vec3(0.0f, 0.0f, 1e-3f));
    };
    constexpr int NUM_TRIGGERS = 6;
    constexpr int NUM_NODES = 12;
    constexpr int NUM_STEPS = 120;
    constexpr float AMBIGUOUS = 1e-4f;

    struct TriggerCase {
        WorldTrigger *node;
        glm::mat4 transform;
        glm::vec3 size;
    };
    std::vector<TriggerCase> triggers;
    for (int i = 0; i < NUM_TRIGGERS; i++) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f),
                                     glm::vec3(range(-6, 6), range(-6, 6), range(-2, 2)));
        m = glm::rotate(m, range(0.0f, 6.28f), direction());
        glm::vec3 size(range(1, 6), range(1, 6), range(1, 6));
        std::string name = "t" + std::to_string(i);
        WorldTrigger *t = own(std::make_unique<WorldTrigger>(vec3(size.x, size.y, size.z)),
                              name.c_str(), trigger_to_mat4(m));
        t->setTouch(i % 2);
        t->setEnterCallback(new TriggerTestCallback());
        t->setLeaveCallback(new TriggerTestCallback());
        triggers.push_back({t, m, size});
    }
    struct NodeCase {
        BoxNode *node;
        glm::vec3 half;
        glm::vec3 position;
        glm::vec3 axis;
        float angle;
    };
    std::vector<NodeCase> nodes;
    for (int i = 0; i < NUM_NODES; i++) {
        glm::vec3 half(range(0.1f, 1.0f), range(0.1f, 1.0f), range(0.1f, 1.0f));
        std::string name = "n" + std::to_string(i);
        BoxNode *node = own(std::make_unique<BoxNode>(vec3(half.x, half.y, half.z),
                                                      Node::OBJECT_DUMMY),
                            name.c_str(), mat4_identity);
        nodes.push_back({node, half, glm::vec3(range(-8, 8), range(-8, 8), range(-3, 3)),
                         direction(), 0.0f});
    }
    std::map<std::pair<int, int>, bool> inside;
    int enters = 0, leaves = 0, ambiguous = 0;
    for (int step = 0; step < NUM_STEPS; step++) {
        std::multiset<std::string> expected;
        for (NodeCase &n : nodes) {
            n.position += glm::vec3(range(-0.8f, 0.8f), range(-0.8f, 0.8f), range(-0.3f, 0.3f));
            n.position = glm::clamp(n.position, glm::vec3(-9, -9, -4), glm::vec3(9, 9, 4));
            n.angle += range(-0.4f, 0.4f);
        }
        for (NodeCase &n : nodes) {
            glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), n.position), n.angle, n.axis);
            n.node->setWorldTransform(trigger_to_mat4(m));
        }
        settle();
        std::vector<std::string> calls = takeCalls();
        std::multiset<std::string> got(calls.begin(), calls.end());
        for (int ti = 0; ti < NUM_TRIGGERS; ti++) {
            const TriggerCase &t = triggers[ti];
            for (int ni = 0; ni < NUM_NODES; ni++) {
                const NodeCase &n = nodes[ni];
                glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), n.position), n.angle,
                                          n.axis);
                CornerMargins margins = trigger_margins(t.transform, t.size, m, n.half);
                float deciding = t.node->isTouch() ? margins.largest : margins.least;
                std::string suffix = std::string(t.node->getName()) + " " + n.node->getName();
                bool was = inside[{ti, ni}];
                bool now = deciding >= 0.0f;
                if (std::fabs(deciding) < AMBIGUOUS) {
                    ambiguous++;
                    now = false;
                    for (int k = 0; k < t.node->getNumNodes(); k++)
                        now = now || t.node->getNode(k) == n.node;
                }
                if (now != was)
                    expected.insert((now ? "enter " : "leave ") + suffix);
                inside[{ti, ni}] = now;
                enters += now && !was;
                leaves += !now && was;
            }
        }
        ASSERT_EQ(got, expected) << "step " << step;
    }
    // The walk crossed faces in both directions often enough to mean something.
    EXPECT_GT(enters, 40);
    EXPECT_GT(leaves, 30);
    EXPECT_LT(ambiguous, 5);
}
