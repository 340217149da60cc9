// The cache table: where append and insert put an entry, what free leaves behind, the used-slot
// walk, and entries that never move while the table grows.

#include "corelib/SpinLock.h"
#include "render/core/SlotVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An entry that cannot be copied or moved, like the cache entries with their locks.
struct Entry {
    explicit Entry(int value, int *live) : value(value), live(live) { ++*live; }
    ~Entry() { --*live; }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
    int value;
    int *live;
    SpinLock lock;
};

struct Step {
    char op;  // 'a' append, 'i' insert at arg, 'f' free arg
    int arg;
    int index; // the index an append gave or an insert used
};

struct SlotCase {
    const char *name;
    std::vector<Step> steps;
    int size;
    std::vector<int> used; // the walk, in order
};

std::vector<int> walk(SlotVector<Entry> &table) {
    std::vector<int> ids;
    for (auto it = table.begin(); it != table.end(); ++it) {
        EXPECT_EQ(it->value, it.getIndex());
        ids.push_back(it.getIndex());
    }
    return ids;
}

TEST(SlotVectorTest, SlotsAreHandedOutAndFreedAsTheTableSays) {
    const SlotCase cases[] = {
        {"appends count up", {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}}, 3, {0, 1, 2}},
        {"free keeps the size", {{'a', 0, 0}, {'a', 0, 1}, {'f', 0, 0}}, 2, {1}},
        {"append reuses the most recently freed slot",
         {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'f', 0, 0}, {'f', 2, 0}, {'a', 0, 2}, {'a', 0, 0},
          {'a', 0, 3}},
         4,
         {0, 1, 2, 3}},
        {"insert takes a freed slot off the free list",
         {{'a', 0, 0}, {'a', 0, 1}, {'a', 0, 2}, {'f', 0, 0}, {'f', 1, 0}, {'i', 0, 0},
          {'a', 0, 1}, {'a', 0, 3}},
         4,
         {0, 1, 2, 3}},
        {"insert past the end frees the gap",
         {{'i', 5, 5}, {'a', 0, 4}, {'a', 0, 3}},
         6,
         {3, 4, 5}},
        {"insert past a grown end", {{'a', 0, 0}, {'i', 40, 40}}, 41, {0, 40}},
    };
    for (const SlotCase &c : cases) {
        int live = 0;
        {
            SlotVector<Entry> table;
            for (const Step &s : c.steps) {
                if (s.op == 'a') {
                    int id = table.append(-1, &live);
                    table[id].value = id;
                    EXPECT_EQ(id, s.index) << c.name;
                } else if (s.op == 'i') {
                    table.insert(s.arg, s.arg, &live);
                } else {
                    table.free(s.arg);
                }
            }
            EXPECT_EQ(table.size(), c.size) << c.name;
            EXPECT_EQ(walk(table), c.used) << c.name;
            EXPECT_EQ(table.getNumUsed(), int(c.used.size())) << c.name;
            EXPECT_EQ(live, int(c.used.size())) << c.name;
            EXPECT_GE(table.capacity(), table.size()) << c.name;
        }
        EXPECT_EQ(live, 0) << c.name << ": the table destroys what it holds";
    }
}

// Entries keep their address while the table grows by many blocks.
TEST(SlotVectorTest, GrowingNeverMovesAnEntry) {
    int live = 0;
    SlotVector<Entry> table;
    std::vector<Entry *> addresses;
    for (int i = 0; i < 5000; i++) {
        int id = table.append(i, &live);
        ASSERT_EQ(id, i);
        addresses.push_back(&table[id]);
    }
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(&table[i], addresses[i]);
        ASSERT_EQ(table[i].value, i);
    }
    EXPECT_FALSE(table.isUsed(-1));
    EXPECT_FALSE(table.isUsed(5000));
}

} // namespace
