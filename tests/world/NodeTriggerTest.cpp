// NodeTrigger: what its enabled and position events queue with the world (the callback object
// once per pair, else the function named, else nothing), the queued pairs that go with a
// replaced callback or the trigger itself, the element that writes only names in use, the
// saved state and the clone.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"
#include "world/NodeTrigger.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A world that records each queue call in order: "enabled 0x.." and the like, with the
// callback's label and the trigger's name.
class TriggerWorld : public FakeWorld {
public:
    void addEnabledCallback(WorldCallback *callback, Node *trigger) override {
        calls.push_back("enabled " + label(callback) + " " + trigger->getName());
    }
    void addPositionCallback(WorldCallback *callback, Node *trigger) override {
        calls.push_back("position " + label(callback) + " " + trigger->getName());
    }
    void addScriptCallback(Node *trigger, const char *function) override {
        calls.push_back(std::string("script ") + function + " " + trigger->getName());
    }
    void removeNodeTriggerCallbacks(Node *trigger) override {
        calls.push_back(std::string("remove ") + trigger->getName());
    }
    void removeCallback(WorldCallback *callback) override {
        calls.push_back("drop " + label(callback));
    }

    std::string label(WorldCallback *callback) const;
    std::vector<std::string> calls;
};

// Counts the live callbacks: a trigger deletes those it holds.
struct TriggerCallback : WorldCallback {
    explicit TriggerCallback(const char *label) : label(label) { live++; }
    ~TriggerCallback() override { live--; }
    void run(Node *) override {}
    std::string label;
    static inline int live = 0;
};

std::string TriggerWorld::label(WorldCallback *callback) const {
    auto *labelled = dynamic_cast<TriggerCallback *>(callback);
    return labelled != nullptr ? labelled->label : "?";
}

std::unique_ptr<NodeTrigger> namedTrigger(const char *name) {
    auto trigger = std::make_unique<NodeTrigger>();
    trigger->setName(name);
    return trigger;
}

} // namespace

// Each event with an object queues the pair, without one the named function, with neither
// nothing; the enabled event reaches the children too.
TEST(NodeTrigger, EventsQueueTheObjectElseTheNamedFunction) {
    TriggerWorld world;
    std::unique_ptr<NodeTrigger> trigger = namedTrigger("t");
    // A node lets its children go when it is deleted; the test deletes the child itself.
    auto owned_child = std::make_unique<NodeDummy>();
    NodeDummy *child = owned_child.get();
    trigger->addChild(child);
    child->setEnabled(0);

    trigger->setEnabled(1);
    trigger->setTransform(translate(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(world.calls.empty());

    trigger->setEnabledCallbackName("onEnabled");
    trigger->setPositionCallbackName("onMoved");
    trigger->setEnabled(0);
    trigger->setEnabled(0);
    trigger->setTransform(translate(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.calls, (std::vector<std::string>{"script onEnabled t", "script onEnabled t",
                                                     "script onMoved t"}));

    world.calls.clear();
    trigger->setEnabledCallback(new TriggerCallback("on"));
    trigger->setPositionCallback(new TriggerCallback("moved"));
    trigger->setEnabled(1);
    trigger->setTransform(translate(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.calls, (std::vector<std::string>{"enabled on t", "position moved t"}));
    EXPECT_EQ(child->isEnabled(), 0);
    child->setEnabled(1);
    EXPECT_EQ(child->isEnabled(), 1);
    trigger->setEnabled(0);
    EXPECT_EQ(child->isEnabled(), 0);
}

// Replacing a held callback takes the pairs queued with that object out before it goes, and
// only those (the other event's pairs and the calls by name stay); setting the first one or the
// same one again takes nothing. Destruction takes every queued call of the trigger and deletes
// both objects.
TEST(NodeTrigger, QueuedPairsGoBeforeTheirCallbacks) {
    TriggerWorld world;
    {
        std::unique_ptr<NodeTrigger> trigger = namedTrigger("t");
        auto *first = new TriggerCallback("first");
        trigger->setEnabledCallback(first);
        trigger->setEnabledCallback(first);
        EXPECT_TRUE(world.calls.empty());
        trigger->setEnabledCallback(new TriggerCallback("second"));
        trigger->setPositionCallback(new TriggerCallback("third"));
        EXPECT_EQ(world.calls, std::vector<std::string>{"drop first"});
        EXPECT_EQ(TriggerCallback::live, 2);
        trigger->setPositionCallback(nullptr);
        EXPECT_EQ(world.calls, (std::vector<std::string>{"drop first", "drop third"}));
        EXPECT_EQ(TriggerCallback::live, 1);
        trigger->setPositionCallback(new TriggerCallback("fourth"));
        world.calls.clear();
    }
    EXPECT_EQ(world.calls, std::vector<std::string>{"remove t"});
    EXPECT_EQ(TriggerCallback::live, 0);
}

// The element holds only the names in use and reads back the names; the names are plain data
// (markup characters included).
TEST(NodeTrigger, ElementWritesOnlyNamesInUse) {
    TriggerWorld world;
    NodeTrigger plain;
    Xml plain_xml("node");
    ASSERT_EQ(plain.saveWorld(&plain_xml), 1);
    EXPECT_FALSE(plain_xml.isChild("enabled_callback"));
    EXPECT_FALSE(plain_xml.isChild("position_callback"));

    struct Case {
        const char *enabled;
        const char *position;
    };
    for (const Case &c : {Case{"onEnabled", ""}, Case{"", "on<Moved>&"}, Case{"a", "b"}}) {
        NodeTrigger trigger;
        trigger.setEnabledCallbackName(c.enabled);
        trigger.setPositionCallbackName(c.position);
        Xml xml("node");
        ASSERT_EQ(trigger.saveWorld(&xml), 1);
        EXPECT_EQ(xml.isChild("enabled_callback"), c.enabled[0] != '\0') << c.enabled;
        EXPECT_EQ(xml.isChild("position_callback"), c.position[0] != '\0') << c.position;
        Xml text;
        ASSERT_EQ(text.parse(xml.getSubTree().get()), 1);
        NodeTrigger read;
        ASSERT_EQ(read.loadWorld(&text), 1);
        EXPECT_STREQ(read.getEnabledCallbackName(), c.enabled);
        EXPECT_STREQ(read.getPositionCallbackName(), c.position);
    }
}

// The state keeps both names, a short record is refused and logged; a clone has the names but
// no callback objects.
TEST(NodeTrigger, StateAndCloneKeepTheNames) {
    TriggerWorld world;
    std::unique_ptr<NodeTrigger> trigger = namedTrigger("t");
    trigger->setEnabledCallbackName("onEnabled");
    trigger->setPositionCallbackName("onMoved");
    trigger->setEnabledCallback(new TriggerCallback("on"));
    Buffer buffer;
    ASSERT_EQ(trigger->saveState(buffer), 1);
    int size = buffer.getSize();

    std::unique_ptr<Node> clone(trigger->clone());
    auto *copy = dynamic_cast<NodeTrigger *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getEnabledCallbackName(), "onEnabled");
    EXPECT_STREQ(copy->getPositionCallbackName(), "onMoved");
    EXPECT_EQ(copy->getEnabledCallback(), nullptr);
    EXPECT_EQ(copy->getPositionCallback(), nullptr);

    // The record names the node: it comes back once the node is gone.
    trigger.reset();
    NodeTrigger restored;
    buffer.seekSet(0);
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_STREQ(restored.getEnabledCallbackName(), "onEnabled");
    EXPECT_STREQ(restored.getPositionCallbackName(), "onMoved");

    LogRecorder log;
    for (int cut : {0, 3, 12, size - 1}) {
        Buffer shorter;
        copyStatePrefix(buffer, cut, shorter);
        NodeTrigger target;
        EXPECT_EQ(target.restoreState(shorter), 0) << cut;
    }
    EXPECT_FALSE(log.texts("e").empty());
}
