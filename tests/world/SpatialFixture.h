/* What the spatial index tests share: an index for each test, nodes whose world box and
 * maximum visible distance a test sets, and the members of a query's output as a sorted list
 * of node names or pointers.
 */

#pragma once

#include "tests/world/NodeFakes.h"
#include "world/SpatialItem.h"
#include "world/SpatialTree.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// A node whose world box is the one it was given (its transform stays the identity).
class SpatialNode : public BoxNode {
public:
    SpatialNode(int type, const BoundBox &bb) : BoxNode(vec3(0.0f), type) { box = bb; }
    float getMaxDistance() const override { return max_distance; }

    void place(const BoundBox &bb) {
        box = bb;
        update_spatial();
    }

    float max_distance = 1e9f;
};

inline BoundBox boxAt(const vec3 &center, float half) {
    return BoundBox(center - vec3(half), center + vec3(half));
}

// The names of a query's nodes, and its nodes, sorted.
inline std::vector<std::string> names(const Vector<Node *> &found) {
    std::vector<std::string> out;
    for (Node *node : found)
        out.push_back(node->getName());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<Node *> sorted(const Vector<Node *> &found) {
    std::vector<Node *> out(found.begin(), found.end());
    std::sort(out.begin(), out.end());
    return out;
}

class SpatialTest : public testing::Test {
protected:
    SpatialNode *add(int type, const BoundBox &bb, const char *name = "") {
        nodes.push_back(std::make_unique<SpatialNode>(type, bb));
        nodes.back()->setName(name);
        return nodes.back().get();
    }
    // A plain object (neither collider nor clutter: tree 6).
    SpatialNode *add(const BoundBox &bb, const char *name = "") {
        SpatialNode *node = add(Node::OBJECT_DUMMY, bb, name);
        node->setCollider(0);
        return node;
    }
    void erase(Node *node) {
        nodes.erase(std::find_if(nodes.begin(), nodes.end(),
                                 [node](const auto &owned) { return owned.get() == node; }));
    }

    // Every tree holds together and holds each enabled, indexed node once.
    void expectConsistent() const {
        int held = 0;
        for (int i = 0; i < WorldSpatial::NUM_TREES; i++) {
            EXPECT_TRUE(SpatialTree::check(spatial->getRoot(i))) << "tree " << i;
            held += countItems(spatial->getRoot(i));
        }
        int expected = 0;
        for (const auto &node : nodes) {
            const SpatialItem *item = node->getSpatialItem();
            if (item->isEnabled() && item->getCategory() >= 0) {
                EXPECT_NE(item->getTree(), nullptr) << node->getName();
                expected++;
            }
        }
        EXPECT_EQ(held, expected);
    }

    static int countItems(const SpatialTree *n) {
        if (n == nullptr)
            return 0;
        return n->getNumItems() + countItems(n->getLeft()) + countItems(n->getRight());
    }

    Frames frames;
    std::unique_ptr<WorldSpatial> spatial = std::make_unique<WorldSpatial>();
    std::vector<std::unique_ptr<SpatialNode>> nodes;
};
