/*
 * Tests the ordered Map, a balanced binary tree with parent links, in two ways. Small fixed trees
 * pin down shapes after rotations, which node object survives a removal, and how different key
 * types are ordered. Long random runs then drive a Map and a standard container through the same
 * operations and compare them. Both lean on check() to validate the tree and on iteration to give
 * the keys in order. A node returned by remove() has left the tree and belongs to the caller, who
 * deletes it or hands it back with release().
 */
#include "corelib/Map.h"
#include "corelib/String.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Iteration runs in key order, so the result can be compared directly with a sorted list. Being a
// template over Pooled, it accepts both kinds of map.
template <class Key, class Type, bool Pooled>
std::vector<Key> keys(const Map<Key, Type, Pooled> &map) {
    std::vector<Key> result;
    for (auto &node : map)
        result.push_back(node.key);
    return result;
}

// A tree with the keys 1..7 in a perfect shape: 4 at the root, 2 and 6 below it.
void fillSeven(Map<int, std::string> &map) {
    // Parents come before their children and each level is filled before the next, so no insertion
    // needs a rotation and the shape is known exactly.
    for (int key : {4, 2, 6, 1, 3, 5, 7})
        map.append(key)->data = "data " + std::to_string(key);
}

TEST(Map, EmptyMap) {
    Map<int, int> map;
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.getRoot(), nullptr);
    EXPECT_EQ(map.find(1), nullptr);
    EXPECT_FALSE(map.contains(1));
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.remove(1), nullptr);
    // A failed search by data gives end(), whereas a failed search by key gives a null pointer.
    EXPECT_EQ(map.find_data(0), map.end());
    EXPECT_TRUE(map.check());
}

TEST(Map, AscendingInsertRotatesLeft) {
    Map<int, int> map;
    // Adding 3 leaves node 1 with a right side two levels deeper than its left. One left rotation
    // lifts 2 to the root with 1 and 3 below it.
    for (int key : {1, 2, 3})
        map.append(key);
    Map<int, int>::Node *root = map.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->key, 2);
    EXPECT_EQ(root->balance, 0);
    // A rotation has to rewrite the parent links as well as the child links: the new root has no
    // parent, and its children point to it.
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->left->key, 1);
    EXPECT_EQ(root->right->key, 3);
    EXPECT_EQ(root->left->parent, root);
    EXPECT_EQ(keys(map), (std::vector{1, 2, 3}));
    EXPECT_TRUE(map.check());
}

// Each case ends in one of the four rotations at the root.
TEST(Map, InsertRotations) {
    // The first two cases need a single rotation, the others a double one. In {5, 2, 8, 1, 3, 4},
    // adding 4 below 3 makes 5 too deep on the left while 2 leans right, so 3 rises to the root
    // between 2 and 5. The last case is its mirror image, with 7 rising between 5 and 8.
    struct Case {
        std::vector<int> insert;
        int root, left, right;
    } cases[] = {
        {{3, 2, 1}, 2, 1, 3}, {{1, 2, 3}, 2, 1, 3},          {{3, 1, 2}, 2, 1, 3},
        {{1, 3, 2}, 2, 1, 3}, {{5, 2, 8, 1, 3, 4}, 3, 2, 5}, {{5, 2, 8, 7, 9, 6}, 7, 5, 8},
    };
    for (const Case &c : cases) {
        Map<int, int> map;
        for (int key : c.insert)
            map.append(key);
        EXPECT_TRUE(map.check());
        EXPECT_EQ(map.getRoot()->key, c.root);
        EXPECT_EQ(map.getRoot()->left->key, c.left);
        EXPECT_EQ(map.getRoot()->right->key, c.right);
    }
}

TEST(Map, AppendOfExistingKeyReturnsItsNode) {
    Map<int, std::string> map;
    fillSeven(map);
    Map<int, std::string>::Node *node = map.find(3);
    // Appending a key that is present changes neither the size nor the data, so a caller who
    // assigns to the returned node overwrites the old value.
    EXPECT_EQ(map.append(3), node);
    EXPECT_EQ(map.size(), 7);
    EXPECT_EQ(node->data, "data 3");
    EXPECT_EQ(map.append(8)->data, "");
    EXPECT_EQ(map.size(), 8);
}

TEST(Map, RemoveNodeWithTwoChildren) {
    Map<int, std::string> map;
    fillSeven(map);
    Map<int, std::string>::Node *root = map.getRoot();
    // The successor is the smallest key in the right subtree, here 5. Its pointer is kept to show
    // that the node object changes its content during the removal.
    Map<int, std::string>::Node *successor = map.find(5);
    ASSERT_EQ(root->key, 4);

    Map<int, std::string>::Node *removed = map.remove(4);
    // The successor's node leaves the tree carrying what was removed.
    EXPECT_EQ(removed, successor);
    EXPECT_EQ(removed->key, 4);
    EXPECT_EQ(removed->data, "data 4");
    // The root object stays in place and takes over key 5 with its data. A pointer held to the
    // node of 5 therefore refers to the removed entry afterwards, so node pointers must not be
    // kept across a removal.
    EXPECT_EQ(map.getRoot(), root);
    EXPECT_EQ(root->key, 5);
    EXPECT_EQ(root->data, "data 5");
    EXPECT_EQ(map.find(5), root);
    EXPECT_EQ(map.size(), 6);
    EXPECT_EQ(keys(map), (std::vector{1, 2, 3, 5, 6, 7}));
    EXPECT_TRUE(map.check());
    delete removed;
}

TEST(Map, RemoveLeafAndSingleChild) {
    Map<int, std::string> map;
    fillSeven(map);
    // The order matters: 1 is a leaf, which leaves 2 with the single child 3; 7 is a leaf, which
    // leaves 6 with the single child 5.
    for (int key : {1, 2, 7, 6}) {
        Map<int, std::string>::Node *removed = map.remove(key);
        ASSERT_NE(removed, nullptr);
        EXPECT_EQ(removed->key, key);
        EXPECT_EQ(removed->data, "data " + std::to_string(key));
        delete removed;
        EXPECT_TRUE(map.check());
    }
    EXPECT_EQ(map.remove(7), nullptr);
    EXPECT_EQ(keys(map), (std::vector{3, 4, 5}));
}

TEST(Map, FindDataReturnsFirstInKeyOrder) {
    Map<int, int> map;
    // Keys 9 and 3 both carry 0. 9 is inserted first, yet the search must return 3 because it
    // comes first in key order.
    for (int key : {9, 3, 7, 1, 5})
        map.append(key)->data = key % 3 == 0 ? 0 : key;
    EXPECT_EQ(map.find_data(0)->key, 3);
    EXPECT_EQ(map.find_data(7)->key, 7);
    EXPECT_EQ(map.find_data(2), map.end());
}

TEST(Map, ClearAndReuse) {
    Map<int, std::string> map;
    fillSeven(map);
    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.begin(), map.end());
    map.append(1);
    EXPECT_EQ(keys(map), (std::vector{1}));
}

// Keys that are records beginning with an id compare by that id, as signed values.
struct ClassId {
    int id;
    // Takes no part in the comparisons, so two records with one id are the same key whatever their
    // names.
    const char *name;
    bool operator==(const ClassId &other) const { return id == other.id; }
    bool operator<(const ClassId &other) const { return id < other.id; }
};

TEST(Map, KeyKinds) {
    Map<int> integers;
    // The extreme values catch a comparison done by subtraction, which would overflow. The
    // smallest int is written as a difference because the literal 0x80000000 would be unsigned.
    for (int key : {3, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0})
        integers.append(key);
    EXPECT_EQ(keys(integers), (std::vector{-0x7FFFFFFF - 1, -1, 0, 3, 0x7FFFFFFF}));

    int slots[4];
    // The pointers lie in one array, so their order is well defined and follows the index.
    Map<int *, int> pointers;
    for (int i : {2, 0, 3, 1})
        pointers.append(&slots[i])->data = i;
    EXPECT_EQ(keys(pointers), (std::vector<int *>{slots, slots + 1, slots + 2, slots + 3}));

    Map<ClassId, int> records;
    // The second record with id 5 finds the first one, so the map keeps two entries and the name
    // "b". The lookup below can pass a null name since only the id counts.
    for (ClassId id : {ClassId{5, "b"}, ClassId{-2, "a"}, ClassId{5, "c"}})
        records.append(id);
    EXPECT_EQ(records.size(), 2);
    EXPECT_EQ(records.begin()->key.id, -2);
    EXPECT_STREQ(records.find({5, nullptr})->key.name, "b");
}

TEST(Map, StringKeysInByteOrder) {
    Map<String, int> map;
    // Upper case sorts before lower case, and a text before its own extensions. Bytes count as
    // unsigned: 0xC3 comes last, while as a signed char it would be negative and come before "A".
    for (const char *key : {"a", "B", "ab", "", "\xC3\xA9", "A"})
        map.append(String(key));
    std::vector<std::string> order;
    for (auto &node : map)
        order.push_back(node.key.get());
    EXPECT_EQ(order, (std::vector<std::string>{"", "A", "B", "a", "ab", "\xC3\xA9"}));
    EXPECT_TRUE(map.contains(String("ab")));
    EXPECT_FALSE(map.contains(String("b")));
    delete map.remove(String("B"));
    EXPECT_TRUE(map.check());
}

// Runs a long random sequence of appends, finds and removals on a Map and on the standard
// container next to it, checking the tree after every step. The small key range keeps the
// tree shallow and full, so that removals often meet nodes with two children.
template <class Key, class Type, bool Pooled, class Standard, class MakeKey>
void compareWithStandard(Map<Key, Type, Pooled> &map, Standard &standard, int steps,
                         int keyRange, MakeKey makeKey) {
    // The fixed seed makes every run draw the same sequence, so a failing step number can be
    // reproduced.
    std::mt19937 random(20240611);
    int twoChildRemovals = 0;
    // Walks both containers in step. It fails on a differing entry or when the map ends early, and
    // the final test for end() catches surplus entries in the map.
    auto same = [&] {
        auto it = map.begin();
        for (const auto &entry : standard) {
            if (it == map.end())
                return false;
            if constexpr (std::is_same_v<Standard, std::set<Key>>) {
                if (!(it->key == entry))
                    return false;
            } else if (!(it->key == entry.first) || !(it->data == entry.second)) {
                return false;
            }
            ++it;
        }
        return it == map.end();
    };
    for (int step = 0; step < steps; step++) {
        int value = int(random() % unsigned(keyRange));
        Key key = makeKey(value);
        switch (random() % 3) {
        case 0: {
            auto *node = map.append(key);
            if constexpr (std::is_same_v<Standard, std::set<Key>>) {
                standard.insert(key);
            } else {
                // The data differs per key, so data left behind by a removal shows up.
                if (standard.insert({key, makeKey(value)}).second)
                    node->data = makeKey(value);
                // For a key already present neither container is written, so this also shows that
                // append left the stored data alone.
                ASSERT_EQ(node->data, standard.at(key));
            }
            break;
        }
        case 1: {
            auto *node = map.find(key);
            ASSERT_EQ(node != nullptr, standard.count(key) == 1);
            ASSERT_EQ(map.contains(key), node != nullptr);
            ASSERT_TRUE(!node || node->key == key);
            break;
        }
        default: {
            auto *found = map.find(key);
            // Must be read before the removal, which relinks the nodes and may change what this
            // one holds.
            bool twoChildren = found && found->left && found->right;
            auto *removed = map.remove(key);
            ASSERT_EQ(removed != nullptr, standard.erase(key) == 1);
            if (removed) {
                ASSERT_TRUE(removed->key == key);
                // The node handed back differs from the one found exactly when it had two
                // children, since only then does the successor's node leave in its place.
                ASSERT_EQ(removed != found, twoChildren);
                twoChildRemovals += twoChildren;
                // Release suits both kinds of map, whereas a plain delete would be wrong for a
                // node whose storage belongs to the pool.
                map.release(removed);
            }
            break;
        }
        }
        ASSERT_EQ(map.size(), int(standard.size()));
        ASSERT_TRUE(map.check()) << "after step " << step;
        // The full comparison visits every entry, so it runs only once in 1000 steps, while
        // check() runs after each one.
        if (step % 1000 == 0) {
            ASSERT_TRUE(same()) << "after step " << step;
        }
    }
    EXPECT_TRUE(same());
    // Guards the test itself: a run of 200000 steps must have met more than 10000 removals with
    // two children, or the hardest case was hardly exercised.
    EXPECT_GT(twoChildRemovals, steps / 20);
}

TEST(MapRandom, IntegerKeysAgainstStdMap) {
    Map<int, int> map;
    std::map<int, int> standard;
    // The values 0 to 255 map to distinct keys from -900 to 885, so negative keys take part.
    compareWithStandard(map, standard, 200000, 256, [](int value) { return value * 7 - 900; });
}

// Pooled nodes: removed storage comes back for later inserts, and the sanitizer sees every key
// and data destroyed (the texts are long enough for the heap).
TEST(MapRandom, PooledNodesAgainstStdMap) {
    Map<std::string, std::string, true> map;
    std::map<std::string, std::string> standard;
    compareWithStandard(map, standard, 30000, 100, [](int value) {
        return "a pooled key long enough for the heap " + std::to_string(value);
    });
}

TEST(Map, PooledClearKeepsWorking) {
    Map<int, std::string, true> map;
    for (int round = 0; round < 3; round++) {
        // Since 7 and 1000 share no factor, key * 7 % 1000 hits each key from 0 to 999 once, in
        // scattered order: 142 gives 994 and 143 gives 1. The size of 1000 relies on this.
        for (int key = 0; key < 1000; key++)
            map.append(key * 7 % 1000)->data = "data long enough for the heap " + std::to_string(key);
        EXPECT_EQ(map.size(), 1000);
        EXPECT_TRUE(map.check());
        map.clear();
        EXPECT_EQ(map.begin(), map.end());
    }
    map.append(5);
    EXPECT_EQ(keys(map), (std::vector{5}));
}

TEST(MapRandom, SetAgainstStdSet) {
    Map<unsigned> map;
    std::set<unsigned> standard;
    compareWithStandard(map, standard, 50000, 64, [](int value) { return unsigned(value) * 3u; });
}

TEST(MapRandom, ClassKeysAndDataAgainstStdMap) {
    Map<std::string, std::string> map;
    std::map<std::string, std::string> standard;
    compareWithStandard(map, standard, 30000, 100, [](int value) {
        return "a key long enough for the heap " + std::to_string(value);
    });
}

// A key class derived from String keeps its own order: the node prefixes serve String keys only.
struct ReversedText : String {
    ReversedText(const char *text) : String(text) {}
    // Swapping the arguments reverses the order. It hides the function of the same name in String,
    // so a map that fell back to the base class would sort the other way round.
    static int compare(const ReversedText &a, const ReversedText &b) {
        return String::compare(b, a);
    }
    friend bool operator<(const ReversedText &a, const ReversedText &b) { return compare(a, b) < 0; }
};

TEST(Map, DerivedTextKeysKeepTheirOwnOrder) {
    Map<ReversedText> map;
    // The two alpha keys agree in their first 17 characters and differ only in the last, so their
    // order cannot come from a 16-byte prefix.
    for (const char *key : {"alpha_key_number_1", "beta", "alpha_key_number_2", "gamma"})
        map.append(ReversedText(key));
    std::vector<std::string> order;
    for (auto &node : map)
        order.push_back(node.key.get());
    EXPECT_EQ(order, (std::vector<std::string>{"gamma", "beta", "alpha_key_number_2",
                                               "alpha_key_number_1"}));
    EXPECT_TRUE(map.contains(ReversedText("beta")));
    EXPECT_TRUE(map.check());
}

// Text keys of 0 to 20 bytes from two letters, one of them above 0x7f: many share their first
// 16 bytes, end inside them or just past them, which is where the node's prefix stops deciding.
TEST(MapRandom, TextKeysAroundThePrefixLengthAgainstStdMap) {
    Map<String, String> map;
    std::map<String, String> standard;
    compareWithStandard(map, standard, 30000, 400, [](int value) {
        std::string text(static_cast<size_t>(value % 21), 'a');
        for (size_t i = 0; i < text.size(); i++) {
            // Tests bits 3 to 7 of the value in turn, so the pattern repeats every five bytes.
            // Value 8 gives eight bytes with 0xC3 at positions 0 and 5. Different values may build
            // the same text, as 0 and 21 do with length 0; this does no harm because the data is
            // built the same way as the key.
            if ((value >> (i % 5)) & 8)
                text[i] = '\xC3';
        }
        return String(text.c_str());
    });
}

} // namespace
