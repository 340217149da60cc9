// Instance: every live object of a family is found by its identifier and its address until it
// is destroyed; identifiers are non-negative and unique; an identifier is taken over only when
// it is free.

#include "corelib/Instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

struct Thing : Instance<Thing> {
    int payload = 7;
};

struct Other : Instance<Other> {};

TEST(Instance, ObjectsAreFoundUntilDestroyed) {
    int before = Thing::getNumInstances();
    // The first object lives in storage that outlasts it, so that its address may still be
    // asked about once it is destroyed (the address of freed memory may not).
    alignas(Thing) unsigned char storage[sizeof(Thing)];
    Thing *a = new (storage) Thing();
    auto b = std::make_unique<Thing>();
    EXPECT_EQ(Thing::getNumInstances(), before + 2);
    EXPECT_EQ(Thing::getInstance(a->getID()), a);
    EXPECT_EQ(Thing::getInstance(b->getID())->payload, 7);
    EXPECT_TRUE(Thing::isInstance(a));
    int id = a->getID();
    a->~Thing();
    EXPECT_EQ(Thing::getInstance(id), nullptr);
    EXPECT_FALSE(Thing::isInstanceID(id));
    EXPECT_FALSE(Thing::isInstance(a));
    EXPECT_EQ(Thing::getNumInstances(), before + 1);
    Vector<Thing *> all;
    Thing::getInstances(all);
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_NE(std::find(all.begin(), all.end(), b.get()), all.end());
}

TEST(Instance, FamiliesHaveRegistriesOfTheirOwn) {
    Thing thing;
    Other other;
    ASSERT_TRUE(other.setID(thing.getID()));
    EXPECT_EQ(Thing::getInstance(thing.getID()), &thing);
    EXPECT_EQ(Other::getInstance(thing.getID()), &other);
}

TEST(Instance, ManyIdentifiersAreUniqueAndNonNegative) {
    std::vector<std::unique_ptr<Thing>> things(100000);
    std::set<int> ids;
    for (auto &thing : things) {
        thing = std::make_unique<Thing>();
        EXPECT_GE(thing->getID(), 0);
        ids.insert(thing->getID());
    }
    EXPECT_EQ(ids.size(), things.size());
}

TEST(Instance, TakingOverAnIdentifier) {
    Thing a, b;
    int old_id = a.getID();
    struct Case {
        int id;
        int result;
    };
    // A free one, the object's own, another live object's, and negative ones.
    int free_id = 1;
    while (Thing::isInstanceID(free_id))
        free_id++;
    for (Case c : {Case{free_id, 1}, Case{free_id, 1}, Case{b.getID(), 0}, Case{-1, 0},
                   Case{int(0x80000000u), 0}}) {
        int before = a.getID();
        EXPECT_EQ(a.setID(c.id), c.result) << c.id;
        EXPECT_EQ(a.getID(), c.result ? c.id : before) << c.id;
        EXPECT_EQ(Thing::getInstance(a.getID()), &a);
    }
    EXPECT_FALSE(Thing::isInstanceID(old_id));
    EXPECT_EQ(Thing::getInstance(b.getID()), &b);
}

// A seeded family draws the identifiers of its generator: four bytes of successive states of
// state * 1664525 + 1013904223 (modulo 2^64), bits 20 to 27 each, the last byte's top bit
// cleared; seeding again repeats them.
TEST(Instance, SeededIdentifiersRepeat) {
    struct Seeded : Instance<Seeded> {};
    auto expected = [](uint64_t state) {
        int id = 0;
        for (int i = 0; i < 4; i++) {
            state = state * 1664525u + 1013904223u;
            id |= int((state >> 20) & 0xff) << (8 * i);
        }
        return id & 0x7fffffff;
    };
    for (uint64_t seed : {uint64_t(0), uint64_t(12345), ~uint64_t(0)}) {
        Seeded::setInstanceSeed(seed);
        std::vector<int> first;
        {
            Seeded a, b, c;
            EXPECT_EQ(a.getID(), expected(seed)) << seed;
            first = {a.getID(), b.getID(), c.getID()};
        }
        Seeded::setInstanceSeed(seed);
        Seeded a, b, c;
        EXPECT_EQ(std::vector<int>({a.getID(), b.getID(), c.getID()}), first) << seed;
    }
}

} // namespace
