/*
 * Exercises the pool that a class gains by deriving from Allocator, through plain new and delete.
 * The static counters of chunks and objects show what the pool holds between steps. The tests
 * cover growth past one chunk, reuse of slots, deletes in random order, a derived class too big
 * for a slot, use from several threads and the exit on a foreign pointer.
 */
#include "corelib/Allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

// Each test has a class of its own, so each starts from an empty pool.
template <int Tag>
struct Node : Allocator<Node<Tag>, 128> {
    explicit Node(int value = 0) : value(value) {}
    // Lets delete through an Object pointer hand the size of the real class to operator delete,
    // which the test with Larger depends on.
    virtual ~Node() = default;
    int value;
    char payload[20] = {};
};

TEST(AllocatorTest, ObjectBeyond128StartsASecondChunkAndTheLastDeleteFreesAll) {
    using Object = Node<0>;
    std::vector<Object *> objects;
    for (int i = 0; i < 129; i++) {
        objects.push_back(new Object(i));
    }
    EXPECT_EQ(Object::getNumChunks(), 2);
    EXPECT_EQ(Object::getNumObjects(), 129);
    // The first 128 fill one chunk.
    auto [low, high] = std::minmax_element(objects.begin(), objects.begin() + 128);
    // 128 objects packed without gaps span 127 object sizes, whatever order the slots were handed
    // out in.
    EXPECT_EQ(reinterpret_cast<char *>(*high) - reinterpret_cast<char *>(*low),
              127 * static_cast<long>(sizeof(Object)));
    for (int i = 0; i < 128; i++) {
        EXPECT_EQ(objects[i]->value, i);
        delete objects[i];
    }
    // The first 128 objects are gone, yet no chunk is returned while one object lives.
    EXPECT_EQ(Object::getNumChunks(), 2);
    delete objects[128];
    EXPECT_EQ(Object::getNumChunks(), 0);
    EXPECT_EQ(Object::getNumObjects(), 0);
}

TEST(AllocatorTest, DeletedObjectIsTheNextOneHandedOut) {
    using Object = Node<1>;
    // Keeps the pool from becoming empty below, when its chunk would be freed together with the
    // slots to be reused.
    Object *keep = new Object;
    Object *first = new Object;
    Object *second = new Object;
    delete first;
    delete second;
    EXPECT_EQ(new Object, second);
    EXPECT_EQ(new Object, first);
    delete first;
    delete second;
    delete keep;
}

// Deletes in random order over many chunks, so most deletes miss the free cache and search.
TEST(AllocatorTest, RandomDeletesFindTheirChunks) {
    using Object = Node<2>;
    std::vector<Object *> objects;
    for (int i = 0; i < 1000; i++) {
        objects.push_back(new Object(i));
    }
    // 1000 objects at 128 a chunk need 7 full chunks and an eighth for the remaining 104.
    EXPECT_EQ(Object::getNumChunks(), 8);
    std::shuffle(objects.begin(), objects.end(), std::mt19937(3));
    for (size_t i = 0; i < objects.size(); i++) {
        delete objects[i];
        EXPECT_EQ(Object::getNumObjects(), int(objects.size() - i - 1));
    }
    EXPECT_EQ(Object::getNumChunks(), 0);
}

TEST(AllocatorTest, LargerDerivedClassUsesTheGlobalOperator) {
    using Object = Node<3>;
    struct Larger : Object {
        char more[100];
    };
    Object *base = new Object;
    Object *larger = new Larger;
    // The Larger object is not counted, as it did not come from the pool.
    EXPECT_EQ(Object::getNumObjects(), 1);
    delete larger;
    EXPECT_EQ(Object::getNumObjects(), 1);
    delete base;
    EXPECT_EQ(Object::getNumChunks(), 0);
}

TEST(AllocatorTest, ThreadsShareOnePoolSafely) {
    using Object = Node<4>;
    auto work = [](int seed) {
        std::mt19937 random(seed);
        std::vector<Object *> live;
        for (int step = 0; step < 20000; step++) {
            if (live.empty() || random() % 2 == 0) {
                // Values of different threads cannot overlap: seed 2 yields 200000 to 219999. A
                // slot handed to two threads at once could therefore show a foreign value in the
                // checks below.
                live.push_back(new Object(seed * 100000 + step));
                continue;
            }
            size_t index = random() % live.size();
            Object *object = live[index];
            live[index] = live.back();
            live.pop_back();
            EXPECT_GE(object->value, seed * 100000);
            EXPECT_LT(object->value, seed * 100000 + 20000);
            delete object;
        }
        for (Object *object : live) {
            delete object;
        }
    };
    std::vector<std::thread> threads;
    for (int seed = 1; seed <= 4; seed++) {
        threads.emplace_back(work, seed);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(Object::getNumObjects(), 0);
    EXPECT_EQ(Object::getNumChunks(), 0);
}

TEST(AllocatorDeathTest, DeletingAnObjectFromElsewhereIsReported) {
    using Object = Node<5>;
    EXPECT_EXIT(
        {
            Object *pooled = new Object;
            alignas(Object) static unsigned char elsewhere[sizeof(Object)];
            (void)pooled;
            // Hidden from the compiler, which would otherwise warn about the deliberate fault.
            void *address = elsewhere;
            asm volatile("" : "+r"(address));
            Object::operator delete(address, sizeof(Object));
        },
        testing::ExitedWithCode(1), "Allocator::deallocate\\(\\): bad pointer\n");
}

} // namespace
