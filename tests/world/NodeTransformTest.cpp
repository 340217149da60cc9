// Node transforms against glm: random trees up to six levels deep, with rotations and
// non-uniform scales, edited at random (local and world placements, moves that keep the local
// or the world transform, removals). A model of the hierarchy in double precision keeps each
// node's local transform as the edits define it; every node's local, world and inverse world
// transforms must equal the model's, its glm products and glm::inverse, within 1e-5 (relative
// to the size of the element once it is above 1). After each edit, the cached world bounds of
// every node it placed must be those the node has when asked afresh.

#include "math/Quat.h"
#include "tests/world/NodeFakes.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int NUM_NODES = 120;
constexpr int MAX_LEVELS = 6;
constexpr int NUM_EDITS = 400;

glm::dmat4 toGlm(const mat4 &m) {
    return glm::dmat4(glm::make_mat4(m.mat));
}

bool near(const mat4 &actual, const glm::dmat4 &expected) {
    const double *e = glm::value_ptr(expected);
    for (int i = 0; i < 16; i++) {
        if (!(std::fabs(actual.mat[i] - e[i]) <= 1e-5 * std::max(1.0, std::fabs(e[i]))))
            return false;
    }
    return true;
}

// The first node whose spatial item caches other world bounds than the node has when asked
// afresh (the whole subtree united again), beyond the tolerance within which a refresh keeps
// the cached ones; or -1.
int firstStaleBounds(const std::vector<Node *> &nodes) {
    for (int i = 0; i < int(nodes.size()); i++) {
        const Node *node = nodes[i];
        BoundBox box(node->getBoundBox(), node->getWorldTransform());
        BoundSphere sphere(node->getBoundSphere(), node->getWorldTransform());
        if (!box.compare(node->getWorldBoundBox()) ||
            !sphere.compare(node->getWorldBoundSphere()))
            return i;
    }
    return -1;
}

// The nodes a move places: the moved one and every node below it.
std::vector<Node *> placedBy(Node *moved) {
    Vector<Node *> hierarchy;
    moved->getHierarchy(hierarchy);
    return std::vector<Node *>(hierarchy.begin(), hierarchy.end());
}

class Forest {
public:
    explicit Forest(unsigned seed) : random(seed) {
        for (int i = 0; i < NUM_NODES; i++) {
            nodes.push_back(std::make_unique<Node>(Node::NODE_DUMMY));
            parents.push_back(-1);
            locals.push_back(glm::dmat4(1.0));
        }
    }

    mat4 randomTransform() {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.6f, 1.6f);
        vec3 axis(unit(random), unit(random), unit(random));
        if (length(axis) < 0.1f)
            axis = vec3(0.0f, 0.0f, 1.0f);
        quat rotation(normalize(axis), 180.0f * unit(random));
        vec3 position(3.0f * unit(random), 3.0f * unit(random), 3.0f * unit(random));
        return composeTransform(position, rotation, vec3(size(random), size(random), size(random)));
    }

    int pick() { return std::uniform_int_distribution<int>(0, NUM_NODES - 1)(random); }

    int levels(int i) const {
        int n = 1;
        for (int p = parents[i]; p != -1; p = parents[p])
            n++;
        return n;
    }
    int height(int i) const {
        int h = 0;
        for (int j = 0; j < NUM_NODES; j++) {
            if (parents[j] == i)
                h = std::max(h, height(j) + 1);
        }
        return h;
    }
    bool isAncestor(int a, int i) const {
        for (int p = i; p != -1; p = parents[p]) {
            if (p == a)
                return true;
        }
        return false;
    }
    // A parent for i that keeps the forest acyclic and at most MAX_LEVELS deep, or -1.
    int pickParent(int i) {
        for (int tries = 0; tries < 20; tries++) {
            int p = pick();
            if (!isAncestor(i, p) && levels(p) + 1 + height(i) <= MAX_LEVELS)
                return p;
        }
        return -1;
    }

    glm::dmat4 modelWorld(int i) const {
        return parents[i] == -1 ? locals[i] : modelWorld(parents[i]) * locals[i];
    }
    glm::dmat4 parentWorld(int i) const {
        return parents[i] == -1 ? glm::dmat4(1.0) : modelWorld(parents[i]);
    }

    // Moves i under p (-1: to the root) keeping its local or its world transform.
    void move(int i, int p, bool keep_world) {
        glm::dmat4 world = modelWorld(i);
        Node *node = nodes[i].get();
        if (p == -1) {
            if (parents[i] != -1) {
                Node *parent = nodes[parents[i]].get();
                keep_world ? parent->removeWorldChild(node) : parent->removeChild(node);
            }
        } else {
            keep_world ? nodes[p]->addWorldChild(node) : nodes[p]->addChild(node);
        }
        parents[i] = p;
        if (keep_world)
            locals[i] = glm::inverse(parentWorld(i)) * world;
    }

    // Edits one node at random; returns it when the edit placed it again, else null.
    Node *edit() {
        int i = pick();
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0: {
            mat4 m = randomTransform();
            nodes[i]->setTransform(m);
            locals[i] = toGlm(m);
            break;
        }
        case 1: {
            mat4 m = randomTransform();
            nodes[i]->setWorldTransform(m);
            locals[i] = glm::inverse(parentWorld(i)) * toGlm(m);
            break;
        }
        default: {
            bool to_root = std::uniform_int_distribution<int>(0, 4)(random) == 0;
            int p = to_root ? -1 : pickParent(i);
            if (p == -1 && !to_root)
                return nullptr;
            bool placed = p != parents[i];
            move(i, p, std::uniform_int_distribution<int>(0, 1)(random) == 1);
            if (!placed)
                return nullptr;
            break;
        }
        }
        return nodes[i].get();
    }

    // The first node whose transforms differ from the model, or -1.
    int firstMismatch() const {
        for (int i = 0; i < NUM_NODES; i++) {
            const Node *node = nodes[i].get();
            glm::dmat4 world = modelWorld(i);
            int parent_matches = parents[i] == -1 ? node->getParent() == nullptr
                                                  : node->getParent() == nodes[parents[i]].get();
            if (!parent_matches || !near(node->getTransform(), locals[i]) ||
                !near(node->getWorldTransform(), world) ||
                !near(node->getIWorldTransform(), glm::inverse(world)))
                return i;
        }
        return -1;
    }

    std::mt19937 random;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<int> parents;
    std::vector<glm::dmat4> locals;
};

TEST(NodeTransform, RandomForestsMatchGlm) {
    for (unsigned seed = 1; seed <= 4; seed++) {
        Forest forest(seed);
        for (int i = 0; i < NUM_NODES; i++) {
            mat4 m = forest.randomTransform();
            forest.nodes[i]->setTransform(m);
            forest.locals[i] = toGlm(m);
            int p = forest.pickParent(i);
            if (p != -1)
                forest.move(i, p, false);
        }
        ASSERT_EQ(forest.firstMismatch(), -1) << "seed " << seed << " after building";
        int deepest = 0;
        for (int step = 0; step < NUM_EDITS; step++) {
            Node *edited = forest.edit();
            ASSERT_EQ(forest.firstMismatch(), -1) << "seed " << seed << " edit " << step;
            if (edited != nullptr)
                ASSERT_EQ(firstStaleBounds(placedBy(edited)), -1)
                    << "seed " << seed << " edit " << step;
            for (int i = 0; i < NUM_NODES; i++)
                deepest = std::max(deepest, forest.levels(i));
        }
        EXPECT_EQ(deepest, MAX_LEVELS) << "the edits reach the deepest trees";
    }
}

// A node whose hook moves another node of the tree each time it moves itself.
class MovingHook : public Node {
public:
    explicit MovingHook(Node *target) : Node(NODE_DUMMY), target(target) {}
    void transform_changed() override {
        if (target != nullptr)
            target->setTransform(translate(float(++moves) * 10.0f, 0.0f, 0.0f));
    }
    Node *target;
    int moves = 0;
};

// The root's move places the branch of the box first and the hook's branch after it; the hook
// then moves the box's parent away, after that branch's bounds were united in the same move.
// The root's bounds, united last, follow where the box went, as do those of the nodes the hook
// moved. (The branch's own node keeps what it saw: a move refreshes the nodes it places.)
TEST(NodeTransform, BoundsFollowAMoveThatAHookMakesDuringAMove) {
    Node root(Node::NODE_DUMMY), first(Node::NODE_DUMMY), carrier(Node::NODE_DUMMY);
    Node second(Node::NODE_DUMMY);
    BoxNode box(vec3(0.5f));
    MovingHook hook(&carrier);
    root.addChild(&first);
    first.addChild(&carrier);
    carrier.addChild(&box);
    root.addChild(&second);
    second.addChild(&hook);
    std::vector<Node *> nodes = {&root, &carrier, &box, &second, &hook};
    for (int step = 1; step <= 3; step++) {
        root.setTransform(translate(0.0f, float(step), 0.0f));
        ASSERT_EQ(firstStaleBounds(nodes), -1) << "move " << step;
        EXPECT_GT(root.getWorldBoundBox().getMax().x, 10.0f * float(hook.moves)) << "move " << step;
    }
    hook.target = nullptr;
}

} // namespace
