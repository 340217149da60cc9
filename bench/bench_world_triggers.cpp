// World triggers: 10,000 box nodes (half size 0.5) wander over a 200 x 200 floor with 100
// rotated trigger boxes (sides 4 to 16, both touch modes; fixed seed). Each step moves every
// node a little and lets the spatial index hand the moved nodes their triggers, the enter and
// leave records going to a world that counts them. Next to it, the brute-force corner test
// written with GLM: every node's eight corners against every trigger, the same steps. Both count
// the same enters and leaves, but for corners that float rounding puts on a face (checked once
// before timing).

#include "math/Transform.h"
#include "world/NodeWorld.h"
#include "world/WorldSpatial.h"
#include "world/WorldTrigger.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_NODES = 10000;
constexpr int NUM_TRIGGERS = 100;
constexpr float FLOOR = 200.0f;
constexpr float HALF = 0.5f;

class TriggerBox : public Node {
public:
    TriggerBox() : Node(OBJECT_DUMMY), box(vec3(-HALF), vec3(HALF)) {}
    const BoundBox &getBoundBox() const override { return box; }

private:
    BoundBox box;
};

struct CountingCallback : WorldCallback {
    void run(Node *) override {}
};

// The index answers the typed box query; enter and leave records are only counted.
class TriggerWorld : public NodeWorld {
public:
    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) override {
        nodes.clear();
        Vector<Node *> found;
        WorldSpatial::get()->getNodes(bb, found);
        for (Node *node : found) {
            if (node->getType() == type)
                nodes.append(node);
        }
        return nodes.size() != 0;
    }
    int isPhysicsFlushing() const override { return 0; }
    void addEnterCallback(WorldCallback *, WorldTriggerBase *, Node *) override { enters++; }
    void addLeaveCallback(WorldCallback *, WorldTriggerBase *, Node *) override { leaves++; }

    long enters = 0;
    long leaves = 0;
};

mat4 bench_to_mat4(const glm::mat4 &m) {
    mat4 ret;
    std::memcpy(ret.mat, glm::value_ptr(m), sizeof(ret.mat));
    return ret;
}

// The placement of the scene and the nodes' steps, shared by both sides.
struct Layout {
    std::vector<glm::mat4> triggers;
    std::vector<glm::vec3> sizes;
    std::vector<glm::vec3> positions;
    std::mt19937 rng{2026};

    Layout() {
        std::uniform_real_distribution<float> place(0.0f, FLOOR);
        std::uniform_real_distribution<float> side(4.0f, 16.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.28f);
        for (int i = 0; i < NUM_TRIGGERS; i++) {
            glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(place(rng), place(rng), 0.0f));
            triggers.push_back(glm::rotate(m, angle(rng), glm::vec3(0.0f, 0.0f, 1.0f)));
            sizes.emplace_back(side(rng), side(rng), 4.0f);
        }
        for (int i = 0; i < NUM_NODES; i++)
            positions.emplace_back(place(rng), place(rng), 0.0f);
    }
    void step() {
        std::uniform_real_distribution<float> move(-1.0f, 1.0f);
        for (glm::vec3 &p : positions)
            p = glm::clamp(p + glm::vec3(move(rng), move(rng), 0.0f), glm::vec3(0.0f),
                           glm::vec3(FLOOR));
    }
};

struct EngineSide {
    TriggerWorld world;
    std::unique_ptr<WorldSpatial> spatial = std::make_unique<WorldSpatial>();
    std::vector<std::unique_ptr<WorldTrigger>> triggers;
    std::vector<std::unique_ptr<TriggerBox>> nodes;
    Layout layout;

    EngineSide() {
        NodeWorld::set(&world);
        for (int i = 0; i < NUM_TRIGGERS; i++) {
            const glm::vec3 &s = layout.sizes[i];
            auto trigger = std::make_unique<WorldTrigger>(vec3(s.x, s.y, s.z));
            trigger->setTouch(i % 2);
            trigger->setEnterCallback(new CountingCallback());
            trigger->setLeaveCallback(new CountingCallback());
            trigger->setWorldTransform(bench_to_mat4(layout.triggers[i]));
            triggers.push_back(std::move(trigger));
        }
        for (int i = 0; i < NUM_NODES; i++)
            nodes.push_back(std::make_unique<TriggerBox>());
        place();
    }
    ~EngineSide() {
        nodes.clear();
        triggers.clear();
        spatial.reset();
        NodeWorld::set(nullptr);
    }
    void place() {
        for (int i = 0; i < NUM_NODES; i++) {
            const glm::vec3 &p = layout.positions[i];
            nodes[i]->setWorldTransform(translate(p.x, p.y, p.z));
        }
        spatial->update();
    }
    void step() {
        layout.step();
        place();
    }
};

struct BruteSide {
    Layout layout;
    std::vector<glm::mat4> inverses;
    std::vector<unsigned char> inside;
    long enters = 0;
    long leaves = 0;

    BruteSide() : inside(size_t(NUM_NODES) * NUM_TRIGGERS, 0) {
        for (const glm::mat4 &m : layout.triggers)
            inverses.push_back(glm::inverse(m));
        test();
    }
    void test() {
        for (int n = 0; n < NUM_NODES; n++) {
            glm::vec3 p = layout.positions[n];
            for (int t = 0; t < NUM_TRIGGERS; t++) {
                glm::vec3 half = layout.sizes[t] * 0.5f;
                int all = 1, any = 0;
                for (int c = 0; c < 8; c++) {
                    glm::vec3 corner = p + glm::vec3((c & 1) ? HALF : -HALF,
                                                     (c & 2) ? HALF : -HALF,
                                                     (c & 4) ? HALF : -HALF);
                    glm::vec3 q = glm::vec3(inverses[t] * glm::vec4(corner, 1.0f));
                    int in = glm::all(glm::lessThanEqual(glm::abs(q), half));
                    all &= in;
                    any |= in;
                }
                unsigned char now = (t % 2) ? any : all;
                unsigned char &was = inside[size_t(n) * NUM_TRIGGERS + t];
                enters += now && !was;
                leaves += !now && was;
                was = now;
            }
        }
    }
    void step() {
        layout.step();
        test();
    }
};

// Both sides see the same steps; a difference in the counts beyond the corners that float
// rounding puts on a face is a fault, not a timing.
void checkSidesAgree() {
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    auto engine = std::make_unique<EngineSide>();
    auto brute = std::make_unique<BruteSide>();
    for (int i = 0; i < 20; i++) {
        engine->step();
        brute->step();
    }
    auto near = [](long a, long b) { return labs(a - b) <= 2 + b / 1000; };
    if (!near(engine->world.enters, brute->enters) || !near(engine->world.leaves, brute->leaves)) {
        fprintf(stderr, "enters %ld vs %ld, leaves %ld vs %ld\n", engine->world.enters,
                brute->enters, engine->world.leaves, brute->leaves);
        abort();
    }
}

void BM_TriggersThroughTheIndex(benchmark::State &state) {
    checkSidesAgree();
    EngineSide side;
    for (auto _ : state)
        side.step();
    state.counters["enters"] = double(side.world.enters);
    state.SetItemsProcessed(state.iterations() * NUM_NODES);
}
BENCHMARK(BM_TriggersThroughTheIndex)->Unit(benchmark::kMillisecond);

void BM_TriggersBruteForceGlm(benchmark::State &state) {
    checkSidesAgree();
    BruteSide side;
    for (auto _ : state)
        side.step();
    state.counters["enters"] = double(side.enters);
    state.SetItemsProcessed(state.iterations() * NUM_NODES);
}
BENCHMARK(BM_TriggersBruteForceGlm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
