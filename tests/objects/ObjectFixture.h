/* What the object tests share: the engine around the objects (library properties from the
 * property tests' sample, a small library of materials, a game clock), an object type with
 * named surfaces, and a recording body that tests put in the rigid body's place.
 */

#pragma once

#include "corelib/Factory.h"
#include "corelib/Xml.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "render/core/Material.h"
#include "render/core/RenderHost.h"
#include "render/resources/StateStream.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/PropertyLibrary.h"
#include "world/NodeWorld.h"
#include "world/WorldSectorBase.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The game time by which decal pieces age, for the life of the object.
class GameClock : public RenderHost {
public:
    GameClock() { RenderHost::set(this); }
    ~GameClock() override { RenderHost::set(nullptr); }
    float getGameTime() const override { return time; }

    float time = 0.0f;
};

// "stone" and "metal" are roots; "brick" is a named child of "stone". Each root has the states
// "detail" and "layers".
class ObjectTestWorld : public NodeWorld {
public:
    ObjectTestWorld() {
        for (const char *name : {"stone", "metal"}) {
            Material *material = new Material();
            material->setName(name);
            add(material);
            material->addState("detail", 0);
            material->addState("layers", 2);
        }
        add(materials["stone"]->inherit("brick"));
        NodeWorld::set(this);
    }
    ~ObjectTestWorld() override {
        NodeWorld::set(nullptr);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            delete *it;
    }

    Property *findProperty(const char *name) override {
        return name != nullptr ? properties.findProperty(name) : nullptr;
    }
    Material *findMaterial(const char *name) override {
        auto it = name != nullptr ? materials.find(name) : materials.end();
        return it != materials.end() ? it->second : nullptr;
    }
    // The nodes of the type among those the test placed, whatever the box.
    int getIntersectionNodes(const BoundBox &, int type, Vector<Node *> &nodes) override {
        nodes.clear();
        for (Node *node : placed) {
            if (node->getType() == type)
                nodes.append(node);
        }
        return nodes.size() > 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    Material *operator[](const char *name) { return materials.at(name); }
    // A library material of the test's; the world deletes it.
    Material *add(Material *material) {
        materials[material->getName()] = material;
        order.push_back(material);
        return material;
    }

    PropertyLibrary properties;
    std::vector<Node *> placed;

private:
    std::map<std::string, Material *> materials;
    std::vector<Material *> order;
};

// An object type whose surfaces are a list of names; the list may change, and the object
// rebuilds its surfaces like a type given a new resource.
class SurfaceObject : public Object {
public:
    explicit SurfaceObject(std::vector<std::string> names = {"body", "glass", "wheel"})
        : Object(OBJECT_MESH), names(std::move(names)) {
        update_surfaces();
    }

    Node *clone() const override { return copy(new SurfaceObject(names)); }
    const char *getSurfaceName(int surface) const override { return names[surface].c_str(); }
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override { return sphere; }
    const BoundBox &getBoundBox(int) const override { return box; }
    const BoundSphere &getBoundSphere(int) const override { return sphere; }

    void setNames(std::vector<std::string> new_names) {
        names = std::move(new_names);
        update_surfaces();
    }
    using Object::update_distances;
    using Object::update_surfaces;
    // A surface joins the sector, as the surfaces of an object outside every sector do.
    void setSector(WorldSectorBase *sector, int surface) {
        surface_options[surface].sector = sector;
        sector->addObjectSurface(this, surface);
    }

protected:
    int get_num_surfaces() const override { return int(names.size()); }

private:
    std::vector<std::string> names;
    BoundBox box{vec3(-1.0f), vec3(1.0f)};
    BoundSphere sphere{vec3(0.0f), 1.0f};
};

// What the recording stand-ins saw, in order ("body delete", "decal delete", ...).
inline std::vector<std::string> &objectEvents() {
    static std::vector<std::string> events;
    return events;
}

// A body whose element and state carry a mass, which a negative value in a file refuses; a
// state may be made to fail. A test that reads bodies from files or states puts it in the rigid
// body's place in the body factory for its own life (RecordingBodyType).
class RecordingBody : public Body {
public:
    RecordingBody() : Body(BODY_RIGID) {}
    ~RecordingBody() override { objectEvents().push_back("body delete"); }

    Body *clone(Object *object) const override {
        RecordingBody *body = new RecordingBody();
        body->mass = mass;
        body->setObject(object, 0);
        return body;
    }
    void update_transform(int mode) override {
        Body::update_transform(mode);
        transforms++;
    }
    int loadWorld(const Xml *xml) override {
        mass = xml->isArg("mass") ? xml->getFloatArg("mass") : 1.0f;
        return mass >= 0.0f;
    }
    int saveWorld(Xml *xml) const override {
        Body::saveWorld(xml);
        xml->setFloatArg("mass", mass);
        return 1;
    }
    int saveState(Stream &stream) const override { return stream.writeFloat(mass); }
    int restoreState(Stream &stream) override {
        StateReader in(stream);
        in.f32(mass);
        return in.ok && mass >= 0.0f;
    }
    // The bounds are those the test gives, not those of the (absent) shapes.
    void setBox(const BoundBox &bb, const BoundSphere &bs) {
        bound_box = bb;
        bound_sphere = bs;
    }
    void update_bounds() override {}

    float mass = 1.0f;
    int transforms = 0;
    int updates = 0;

    void update_object() override { updates++; }
};

struct RecordingBodyType : FactoryStandIn<Body, RecordingBody> {
    RecordingBodyType() : FactoryStandIn(Body::BODY_RIGID) {}
};

// Every test starts with no events, a world and a log it can read.
class ObjectTest : public ::testing::Test {
protected:
    ObjectTest() { objectEvents().clear(); }

    ObjectTestWorld world;
    LogRecorder log;
};

// The surface elements an object writes, as one text, with the node's and the body's random ids
// as 0.
inline std::string objectElement(const Object &object) {
    Xml xml("node");
    EXPECT_EQ(object.saveWorld(&xml), 1);
    for (int i = xml.getNumChilds() - 1; i >= 0; i--) {
        if (xml.getChild(i)->getName() == "transform")
            delete xml.removeChild(xml.getChild(i));
    }
    xml.setArg("id", "0");
    if (xml.isChild("body"))
        xml.getChild("body")->setArg("id", "0");
    return xml.getSubTree().get();
}

inline bool sameMatrix(const mat4 &a, const mat4 &b) {
    return std::memcmp(a.mat, b.mat, sizeof(a.mat)) == 0;
}
