/* The world around the nodes of the fuzz targets: the sample property library found by name,
 * no sectors or triggers, no physics. It is plugged in for the life of the object.
 */

#pragma once

#include "fuzz/PropertySample.h"
#include "world/NodeWorld.h"

class FuzzWorld : public NodeWorld {
public:
    FuzzWorld() { NodeWorld::set(this); }
    ~FuzzWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *name) override {
        return name != nullptr ? library.findProperty(name) : nullptr;
    }
    void getIntersectionNodes(const BoundBox &, int, Vector<Node *> &) override {}
    int isPhysicsFlushing() const override { return 0; }

    PropertySample library;
};
