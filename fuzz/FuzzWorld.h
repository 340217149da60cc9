/* The world around the nodes of the fuzz targets: the sample property library and one material
 * ("stone", with the states "detail" and "layers") found by name, no sectors or triggers, no
 * physics, and the null render manager. It is plugged in for the life of the object; the render
 * manager stays.
 */

#pragma once

#include "fuzz/FuzzRenderManager.h"
#include "fuzz/PropertySample.h"
#include "render/core/Material.h"
#include "world/NodeWorld.h"

#include <cstring>

class FuzzWorld : public NodeWorld {
public:
    FuzzWorld() {
        material.setName("stone");
        material.addState("detail", 0);
        material.addState("layers", 2);
        NodeWorld::set(this);
        fuzzRenderManager();
    }
    ~FuzzWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *name) override {
        return name != nullptr ? library.findProperty(name) : nullptr;
    }
    Material *findMaterial(const char *name) override {
        return name != nullptr && material.getName() != nullptr &&
                       strcmp(name, material.getName()) == 0
                   ? &material
                   : nullptr;
    }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    PropertySample library;
    Material material;
};
