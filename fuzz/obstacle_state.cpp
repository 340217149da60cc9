// Fuzz target of the obstacles' saved states, as a saved game brings them back: the first byte
// picks the box, sphere or capsule, the rest is its record. A record that restores is saved and
// restored again, twice, to the same bytes; the restored sizes keep the bounds finite and within
// the setters' range, and the obstacle answers its segment test and outline.

#include "corelib/VectorStack.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "pathfind/Obstacle.h"
#include "world/NodeBoxSize.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

const int OBSTACLE_STATE_TYPES[3] = {Node::OBSTACLE_BOX, Node::OBSTACLE_SPHERE,
                                     Node::OBSTACLE_CAPSULE};

void obstacle_state_touch(const Obstacle &obstacle) {
    const BoundBox &bounds = obstacle.getBoundBox();
    // A capsule reaches half its height and its radius beyond its centre.
    constexpr float reach = NODE_BOX_SIZE_MAX * 1.5f;
    for (int i = 0; i < 3; i++) {
        FUZZ_CHECK(bounds.getMin()[i] <= 0.0f && bounds.getMin()[i] >= -reach);
        FUZZ_CHECK(bounds.getMax()[i] >= 0.0f && bounds.getMax()[i] <= reach);
    }
    FUZZ_CHECK(std::isfinite(obstacle.getBoundSphere().getRadius()));
    vec3 point;
    obstacle.getIntersection(vec3(-3.0f, 0.1f, 0.2f), vec3(3.0f, -0.2f, 0.1f), 0.25f, &point);
    VectorStack<vec3, 16> ring;
    if (obstacle.getOutline(vec4(0.0f, 0.6f, 0.8f, -0.1f), vec3(-3.0f, 0.1f, 0.2f),
                            vec3(-0.5f, 0.0f, 0.0f), 0.25f, ring))
        FUZZ_CHECK(ring.size() >= 5 && ring.size() <= 16);
    else
        FUZZ_CHECK(ring.size() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    std::unique_ptr<Node> node(Node::createNode(OBSTACLE_STATE_TYPES[input.byte() % 3]));
    Obstacle *obstacle = Obstacle::cast(node.get());
    FUZZ_CHECK(obstacle != nullptr);
    if (!fuzzStateRoundTrip(*node, input.rest(), [&] { obstacle_state_touch(*obstacle); }))
        return 0;
    std::unique_ptr<Node> clone(node->clone());
    FUZZ_CHECK(clone != nullptr && clone->getType() == node->getType());
    return 0;
}
