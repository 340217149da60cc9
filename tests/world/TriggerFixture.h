/* What the world trigger tests share: the sector scene's index and box nodes, with a world that
 * records what the triggers dispatch ("enter t a" for a callback object of trigger t and node a,
 * "leave t a", "script f a t" for a function by name, "remove t" when the trigger's queued
 * records are taken out, "drop" when those of one callback object are, which it keeps) and
 * keeps the records a real world would still hold.
 */

#pragma once

#include "tests/world/SectorFixture.h"
#include "world/WorldTrigger.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A callback object that counts the live ones.
struct TriggerTestCallback : WorldCallback {
    TriggerTestCallback() { live++; }
    ~TriggerTestCallback() override { live--; }
    void run(Node *) override {}
    static inline int live = 0;
};

class TriggerRecordingWorld : public SectorWorld {
public:
    void addEnterCallback(WorldCallback *, WorldTriggerBase *trigger, Node *node) override {
        record("enter", trigger, node);
    }
    void addLeaveCallback(WorldCallback *, WorldTriggerBase *trigger, Node *node) override {
        record("leave", trigger, node);
    }
    void addScriptCallback(WorldTriggerBase *trigger, const char *function, Node *node) override {
        calls.push_back(std::string("script ") + function + " " + node->getName() + " " +
                        trigger->getName());
    }
    void removeWorldTriggerCallbacks(WorldTriggerBase *trigger) override {
        calls.push_back(std::string("remove ") + trigger->getName());
    }
    void removeCallback(WorldCallback *callback) override {
        calls.push_back("drop");
        dropped.push_back(callback);
    }

    std::vector<std::string> calls;
    std::vector<const WorldCallback *> dropped;

private:
    void record(const char *event, const Node *trigger, const Node *node) {
        calls.push_back(std::string(event) + " " + trigger->getName() + " " + node->getName());
    }
};

class TriggerScene : public SectorScene {
protected:
    WorldTrigger *trigger(const char *name, const vec3 &center, const vec3 &size,
                          const mat4 &rotation = mat4_identity) {
        mat4 transform;
        mul(transform, translate(center), rotation);
        return own(std::make_unique<WorldTrigger>(size), name, transform);
    }
    // A trigger whose enter and leave callbacks are objects, so that each event is recorded.
    WorldTrigger *watched(const char *name, const vec3 &center, const vec3 &size) {
        WorldTrigger *t = trigger(name, center, size);
        t->setEnterCallback(new TriggerTestCallback());
        t->setLeaveCallback(new TriggerTestCallback());
        return t;
    }
    static void moveTo(Node *node, const vec3 &center) { node->setWorldTransform(translate(center)); }
    static std::vector<std::string> names(const WorldTrigger *t) {
        std::vector<std::string> out;
        for (int i = 0; i < t->getNumNodes(); i++)
            out.push_back(t->getNode(i)->getName());
        return out;
    }
    static Vector<Node *> list(std::initializer_list<Node *> nodes) {
        Vector<Node *> out;
        for (Node *node : nodes)
            out.append(node);
        return out;
    }
    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        out.swap(recorder.calls);
        return out;
    }

    TriggerRecordingWorld recorder;
};
