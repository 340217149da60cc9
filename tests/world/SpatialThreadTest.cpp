// Queries on several threads at once while a physics job moves bodies and records their objects
// with the index; the next update applies the moves. The ThreadSanitizer build checks that the
// job and the queries share nothing unguarded.

#include "tests/world/SpatialFixture.h"

#include <atomic>
#include <thread>

namespace {

constexpr int MOVING_OBJECTS = 200;
constexpr int QUERY_THREADS = 4;

// An object whose indexed bounds are its body's alone.
class BodyObject : public FakeObject {
public:
    using FakeObject::FakeObject;
    BoundBox calcWorldBoundBox() const override { return BoundBox(); }
    BoundSphere calcWorldBoundSphere() const override { return BoundSphere(body->box); }
};

vec3 placeOf(int object, int frame) {
    return vec3(float(object % 20) * 10.0f, float(object / 20) * 10.0f, float(frame) * 50.0f);
}

TEST_F(SpatialTest, QueriesRunOnManyThreadsWhileAJobRecordsMoves) {
    std::vector<std::unique_ptr<FakeBody>> bodies;
    std::vector<std::unique_ptr<BodyObject>> objects;
    for (int i = 0; i < MOVING_OBJECTS; i++) {
        bodies.push_back(std::make_unique<FakeBody>());
        bodies.back()->box = boxAt(placeOf(i, 0), 1.0f);
        objects.push_back(std::make_unique<BodyObject>(bodies.back().get()));
    }
    spatial->update();
    for (int frame = 1; frame <= 4; frame++) {
        std::atomic<int> misses = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < QUERY_THREADS; t++) {
            threads.emplace_back([&, t] {
                Vector<Node *> found;
                for (int i = t; i < MOVING_OBJECTS; i += QUERY_THREADS) {
                    // Where the object was at the start of the frame: until the update it stays.
                    spatial->getNodes(boxAt(placeOf(i, frame - 1), 0.5f), found);
                    if (found.size() != 1 || found[0] != objects[size_t(i)].get())
                        misses++;
                }
            });
        }
        threads.emplace_back([&] {
            for (int i = 0; i < MOVING_OBJECTS; i++) {
                bodies[size_t(i)]->box = boxAt(placeOf(i, frame), 1.0f);
                objects[size_t(i)]->getSpatialItem()->update_bounds();
            }
        });
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(misses, 0) << frame;
        spatial->update();
        Vector<Node *> found;
        for (int i = 0; i < MOVING_OBJECTS; i++) {
            spatial->getNodes(boxAt(placeOf(i, frame), 0.5f), found);
            EXPECT_EQ(found.size(), 1) << i;
        }
    }
}

} // namespace
