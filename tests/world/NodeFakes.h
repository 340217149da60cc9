/* What the node tests share: the engine around the nodes (a NodeWorld over a property library,
 * with the world's own spatial index answering its box query, and a physics flushing switch),
 * an object with a body, box nodes and the frame counter.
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
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <vector>

// The first cut bytes of a saved record, as a damaged file would end, ready to be read.
inline void copyStatePrefix(Buffer &record, int cut, Buffer &prefix) {
    record.seekSet(0);
    std::vector<unsigned char> bytes(cut);
    record.read(bytes.data(), 1, cut);
    prefix.write(bytes.data(), 1, cut);
    prefix.seekSet(0);
}

// Plugged in for the life of the object. Its spatial index takes in the nodes made while it
// lives; settle puts the new and moved ones into their trees, as the world's update does, and
// lets the moved ones look their sectors and triggers up again. The box query is the world's.
class FakeWorld : public NodeWorld {
public:
    FakeWorld() { NodeWorld::set(this); }
    ~FakeWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *name) override {
        return name != nullptr ? library.findProperty(name) : nullptr;
    }
    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) override {
        return WorldQueries(&spatial).getIntersectionNodes(bb, type, nodes);
    }
    int isPhysicsFlushing() const override { return flushing; }

    // The hooks that the update runs may move nodes again: those wait for the next update.
    void settle() {
        for (int i = 0; i < 3; i++)
            spatial.update();
    }

    PropertyLibrary library;
    WorldSpatial spatial;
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
    const vec3 &getCenterOfMass() const override { return center; }

    int enabled_calls = 0;
    BoundBox box;
    vec3 linear{1.0f, 2.0f, 3.0f};
    vec3 angular{0.0f, 0.0f, 1.0f};
    vec3 center;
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
