/* What the node tests share: the engine around the nodes (a NodeWorld over a property library,
 * a brute-force box query over the nodes it is told about, and a physics flushing switch), an
 * object with a body, box sectors and triggers that record what nodes tell them, and the frame
 * counter.
 */

#pragma once

#include "corelib/Buffer.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "tests/world/PropertyLibrary.h"
#include "world/BodyBase.h"
#include "world/NodeWorld.h"
#include "world/ObjectBase.h"
#include "world/WorldSectorBase.h"
#include "world/WorldTriggerBase.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The first cut bytes of a saved record, as a damaged file would end, ready to be read.
inline void copyStatePrefix(Buffer &record, int cut, Buffer &prefix) {
    record.seekSet(0);
    std::vector<unsigned char> bytes(cut);
    record.read(bytes.data(), 1, cut);
    prefix.write(bytes.data(), 1, cut);
    prefix.seekSet(0);
}

// Plugged in for the life of the object.
class FakeWorld : public NodeWorld {
public:
    FakeWorld() { NodeWorld::set(this); }
    ~FakeWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *name) override {
        return name != nullptr ? library.findProperty(name) : nullptr;
    }
    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) override {
        nodes.clear();
        for (Node *node : indexed) {
            if (node->getType() == type && node->getWorldBoundBox().inside(bb))
                nodes.append(node);
        }
        return nodes.size() != 0;
    }
    int isPhysicsFlushing() const override { return flushing; }

    void index(Node *node) { indexed.push_back(node); }
    void forget(Node *node) { indexed.erase(std::find(indexed.begin(), indexed.end(), node)); }

    PropertyLibrary library;
    std::vector<Node *> indexed;
    int flushing = 0;
};

// Sets the engine frame for the life of the object and moves it on.
class Frames {
public:
    explicit Frames(int frame = 100) { engine_globals.frame = frame; }
    ~Frames() { engine_globals.frame = 0; }
    void next() { engine_globals.frame++; }
};

class FakeBody : public BodyRigidBase {
public:
    void update_enabled() override { enabled_calls++; }
    const BoundBox &getWorldBoundBox() const override { return box; }
    const vec3 &getLinearVelocity() const override { return linear; }
    const vec3 &getAngularVelocity() const override { return angular; }
    vec3 getWorldVelocity(const vec3 &point) const override {
        return linear + cross(angular, point);
    }

    int enabled_calls = 0;
    BoundBox box;
    vec3 linear{1.0f, 2.0f, 3.0f};
    vec3 angular{0.0f, 0.0f, 1.0f};
};

// An object without surfaces whose body may be set; rigid tells whether the body counts as a
// rigid one.
class FakeObject : public ObjectBase {
public:
    explicit FakeObject(FakeBody *body = nullptr, int rigid = 1)
        : ObjectBase(OBJECT_DUMMY), body(body), rigid(rigid) {}

    using ObjectBase::getProperty;
    using ObjectBase::isEnabled;

    int getNumSurfaces() const override { return 0; }
    int isEnabled(int) const override { return 0; }
    int getIntersection(int) const override { return 0; }
    int getIntersectionMask(int) const override { return 0; }
    Material *getMaterial(int) const override { return nullptr; }
    Property *getProperty(int) const override { return nullptr; }
    void clearSurfaceProperties(const Property *) override {}
    BodyBase *getBody() const override { return body; }
    BodyRigidBase *getBodyRigid() const override { return rigid ? body : nullptr; }

    FakeBody *body;
    int rigid;
};

// A node whose bounds are a fixed box in its own frame.
class BoxNode : public Node {
public:
    explicit BoxNode(const vec3 &half, int type = NODE_DUMMY) : Node(type), box(-half, half) {}
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override {
        sphere.set(box);
        return sphere;
    }
    // The sphere forms of the membership tests, which lights use.
    using Node::update_sector_sphere;
    using Node::update_triggers_sphere;

    BoundBox box;
    mutable BoundSphere sphere;
};

// The box test both fakes use: every corner of bb under transform lies inside +-half in the
// frame given by iframe; the sphere test takes the centre alone.
inline int insideBox(const vec3 &half, const mat4 &iframe, const BoundBox &bb,
                     const mat4 &transform) {
    vec3 points[8];
    bb.getPoints(points);
    mat4 m;
    mul(m, iframe, transform);
    for (const vec3 &point : points) {
        vec3 p = m * point;
        if (std::fabs(p.x) > half.x || std::fabs(p.y) > half.y || std::fabs(p.z) > half.z)
            return 0;
    }
    return 1;
}

inline int insideBox(const vec3 &half, const mat4 &iframe, const BoundSphere &bs,
                     const mat4 &transform) {
    BoundBox point(bs.getCenter(), bs.getCenter());
    return insideBox(half, iframe, point, transform);
}

// A box of the world (sector or trigger) that keeps its members and the calls it heard, as
// "add name", "enter name", "leave name" and "remove name". One that goes away first lets its
// nodes go.
template <class Base>
class FakeBox : public Base {
public:
    FakeBox(const char *name, const vec3 &half) : half(half), box(-half, half) {
        this->setName(name);
    }
    ~FakeBox() override {
        for (Node *node : members)
            this->release(node);
    }

    const BoundBox &getBoundBox() const override { return box; }
    int inside(const BoundBox &bb, const mat4 &transform) const override {
        return insideBox(half, this->getIWorldTransform(), bb, transform);
    }
    int inside(const BoundSphere &bs, const mat4 &transform) const override {
        return insideBox(half, this->getIWorldTransform(), bs, transform);
    }
    void removeNode(Node *node) override { forget(node, "remove "); }

    vec3 half;
    BoundBox box;
    std::vector<Node *> members;
    std::vector<std::string> calls;

protected:
    void keep(Node *node, const char *call) {
        members.push_back(node);
        calls.push_back(call + std::string(node->getName()));
    }
    void forget(Node *node, const char *call) {
        members.erase(std::find(members.begin(), members.end(), node));
        calls.push_back(call + std::string(node->getName()));
    }
};

class FakeSector : public FakeBox<WorldSectorBase> {
public:
    using FakeBox::FakeBox;
    void addNode(Node *node) override { keep(node, "add "); }
};

// Excluded nodes and targets (none: every node) decide which nodes the trigger tests.
class FakeTrigger : public FakeBox<WorldTriggerBase> {
public:
    using FakeBox::FakeBox;
    int isExcludeNode(const Node *node) const override { return contains(excluded, node); }
    int isTargetNode(const Node *node) const override {
        return targets.empty() || contains(targets, node);
    }
    void enterNode(Node *node) override { keep(node, "enter "); }
    void leaveNode(Node *node) override { forget(node, "leave "); }

    std::vector<const Node *> excluded;
    std::vector<const Node *> targets;

private:
    static int contains(const std::vector<const Node *> &list, const Node *node) {
        return std::find(list.begin(), list.end(), node) != list.end();
    }
};
