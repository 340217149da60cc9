/* A world whose every name finds the one material ("plain") and the one property (collidable):
 * enough for mesh objects whose surfaces the collision queries and the physics step meet. It is
 * plugged in for the life of the object.
 */

#pragma once

#include "render/core/Material.h"
#include "world/NodeWorld.h"
#include "world/Property.h"

class PlainWorld : public NodeWorld {
public:
    PlainWorld() {
        material.setName("plain");
        property.setCollision(1);
        NodeWorld::set(this);
    }
    ~PlainWorld() override { NodeWorld::set(nullptr); }
    Property *findProperty(const char *name) override { return name ? &property : nullptr; }
    Material *findMaterial(const char *name) override { return name ? &material : nullptr; }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    Material material;
    Property property;
};
