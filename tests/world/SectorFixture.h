/* What the sector, portal and visibility tests share: a spatial index with a world around it
 * whose box query is the index's, and scenes of sectors, portals and box nodes placed by their
 * centres. settle runs the index's update, which hands every new or moved node its sector.
 */

#pragma once

#include "math/Transform.h"
#include "tests/world/NodeFakes.h"
#include "world/WorldPortal.h"
#include "world/WorldQueries.h"
#include "world/WorldSector.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The world's typed box query, answered by the world's queries over the index in use.
class SectorWorld : public NodeWorld {
public:
    SectorWorld() { NodeWorld::set(this); }
    ~SectorWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) override {
        return WorldQueries(WorldSpatial::get()).getIntersectionNodes(bb, type, nodes);
    }
    int isPhysicsFlushing() const override { return 0; }
};

class SectorScene : public testing::Test {
protected:
    WorldSector *sector(const char *name, const vec3 &center, const vec3 &size) {
        return own(std::make_unique<WorldSector>(size), name, translate(center));
    }
    // A portal in the plane through center, facing along the axis that the rotation gives.
    WorldPortal *portal(const char *name, const vec3 &center, float width, float height,
                        const mat4 &rotation = mat4_identity) {
        mat4 transform;
        mul(transform, translate(center), rotation);
        return own(std::make_unique<WorldPortal>(width, height), name, transform);
    }
    // A box node of half size half, of the given type (by default an indexed one that the index
    // hands its sector).
    BoxNode *box(const char *name, const vec3 &center, float half, int type = Node::OBJECT_DUMMY) {
        return own(std::make_unique<BoxNode>(vec3(half), type), name, translate(center));
    }
    template <class Type>
    Type *own(std::unique_ptr<Type> node, const char *name, const mat4 &transform) {
        node->setName(name);
        node->setWorldTransform(transform);
        Type *raw = node.get();
        owned.push_back(std::move(node));
        return raw;
    }
    void erase(Node *node) {
        for (auto it = owned.begin(); it != owned.end(); ++it) {
            if (it->get() == node) {
                owned.erase(it);
                return;
            }
        }
    }
    // Updates run hooks that may move nodes again: those wait for the next update.
    void settle() {
        for (int i = 0; i < 3; i++)
            spatial->update();
    }

    static std::vector<std::string> portalSectors(const WorldPortal *p) {
        std::vector<std::string> out;
        for (int i = 0; i < p->getNumWorldSectors(); i++)
            out.push_back(p->getWorldSector(i)->getName());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> sectorNodes(const WorldSector *s) {
        std::vector<std::string> out;
        for (int i = 0; i < s->getNumNodes(); i++)
            out.push_back(s->getNode(i)->getName());
        std::sort(out.begin(), out.end());
        return out;
    }

    Frames frames;
    SectorWorld world;
    std::unique_ptr<WorldSpatial> spatial = std::make_unique<WorldSpatial>();
    // Deleted before the index, last made first.
    struct Owned : std::vector<std::unique_ptr<Node>> {
        ~Owned() {
            while (!empty())
                pop_back();
        }
    } owned;
};
