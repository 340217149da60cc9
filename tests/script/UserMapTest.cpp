// The script map's tree against std::map: int, long and double keys in several orders of
// inserts, lookups and removals (one number is one key whatever its type), text keys, entries
// that stay put while others come and go, and keys that order with nothing (NaN).

#include "script/UserMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// A number as an int, long or double key, by its position in a sequence.
UserMap::Key userMapNumberKey(double number, int variant) {
    UserMap::Key key;
    bool whole = number == std::floor(number);
    switch (whole ? variant % 3 : 2) {
    case 0:
        key.value.setInt(static_cast<int>(number));
        break;
    case 1:
        key.value.setLong(static_cast<long long>(number));
        break;
    default:
        key.value.setDouble(number);
        break;
    }
    return key;
}

void expectSameEntries(const UserMap &map, const std::map<double, int> &expected) {
    ASSERT_TRUE(map.check());
    ASSERT_EQ(map.size(), static_cast<int>(expected.size()));
    auto it = expected.begin();
    for (UserMap::Iterator entry = map.begin(); entry != map.end(); ++entry, ++it) {
        ASSERT_EQ(entry->key.value.getDoubleSafe(), it->first);
        ASSERT_EQ(entry->data.getInt(), it->second);
    }
}

struct UserMapOrderCase {
    const char *name;
    // The numbers in the order they are added; half of them are removed afterwards in the
    // order of removals.
    std::vector<double> (*added)(std::mt19937 &random);
    bool randomRemovals;
};

std::vector<double> userMapAscending(std::mt19937 &) {
    std::vector<double> numbers(3000);
    std::iota(numbers.begin(), numbers.end(), -1000.0);
    return numbers;
}

std::vector<double> userMapDescending(std::mt19937 &random) {
    std::vector<double> numbers = userMapAscending(random);
    std::reverse(numbers.begin(), numbers.end());
    return numbers;
}

// Halves and whole numbers shuffled, with repeats.
std::vector<double> userMapShuffled(std::mt19937 &random) {
    std::vector<double> numbers;
    for (int i = 0; i < 4000; i++) {
        numbers.push_back(static_cast<int>(random() % 3001 - 1500) / 2.0);
    }
    return numbers;
}

// Keys coming down towards 40 from above land last in the leaf of 39 each time, and keys
// coming down from -1 first in the first leaf.
std::vector<double> userMapSqueezed(std::mt19937 &) {
    std::vector<double> numbers;
    for (int i = 0; i < 40; i++) {
        numbers.push_back(i);
    }
    numbers.push_back(1000);
    for (int i = 1; i < 960; i++) {
        numbers.push_back(1000 - i);
        numbers.push_back(-i);
    }
    return numbers;
}

TEST(UserMapTest, NumberKeysFollowStdMap) {
    const UserMapOrderCase cases[] = {
        {"ascending", userMapAscending, false},
        {"descending", userMapDescending, true},
        {"shuffled", userMapShuffled, true},
        {"squeezed", userMapSqueezed, true},
    };
    for (const UserMapOrderCase &test : cases) {
        SCOPED_TRACE(test.name);
        std::mt19937 random(57);
        std::vector<double> added = test.added(random);
        UserMap map;
        std::map<double, int> expected;
        for (size_t i = 0; i < added.size(); i++) {
            map.append(userMapNumberKey(added[i], static_cast<int>(i)))->data.setInt(int(i));
            expected[added[i]] = static_cast<int>(i);
        }
        expectSameEntries(map, expected);
        for (size_t i = 0; i < added.size(); i++) {
            const UserMap::Node *node = map.find(userMapNumberKey(added[i], int(i) + 1));
            ASSERT_NE(node, nullptr) << added[i];
            ASSERT_EQ(node->data.getInt(), expected[added[i]]);
        }
        EXPECT_EQ(map.find(userMapNumberKey(0.25, 2)), nullptr);
        std::vector<double> removed = added;
        if (test.randomRemovals) {
            std::shuffle(removed.begin(), removed.end(), random);
        }
        removed.resize(removed.size() / 2);
        for (size_t i = 0; i < removed.size(); i++) {
            map.release(map.remove(userMapNumberKey(removed[i], int(i))));
            expected.erase(removed[i]);
        }
        expectSameEntries(map, expected);
        for (const auto &[number, value] : expected) {
            map.release(map.remove(userMapNumberKey(number, value)));
        }
        expectSameEntries(map, {});
        map.append(userMapNumberKey(7, 0))->data.setInt(1);
        expectSameEntries(map, {{7.0, 1}});
    }
}

// Lookups and inserts interleaved with removals in one random walk over a small key range, so
// that blocks empty, go and come back while lookups run from the last leaf used.
TEST(UserMapTest, RandomWalkFollowsStdMap) {
    UserMap map;
    std::map<double, int> expected;
    std::mt19937 random(5);
    for (int step = 0; step < 30000; step++) {
        double number = static_cast<int>(random() % 801) / 2.0 - 200;
        UserMap::Key key = userMapNumberKey(number, step);
        switch (random() % 4) {
        case 0:
            map.release(map.remove(key));
            expected.erase(number);
            break;
        case 1: {
            const UserMap::Node *node = map.find(key);
            auto it = expected.find(number);
            ASSERT_EQ(node != nullptr, it != expected.end()) << number;
            if (node != nullptr) {
                ASSERT_EQ(node->data.getInt(), it->second);
            }
            break;
        }
        default:
            map.append(key)->data.setInt(step);
            expected[number] = step;
        }
        if (step % 5000 == 0) {
            expectSameEntries(map, expected);
        }
    }
    expectSameEntries(map, expected);
}

TEST(UserMapTest, TextKeysFollowStdMap) {
    UserMap map;
    std::map<std::string, int> expected;
    std::mt19937 random(3);
    for (int i = 0; i < 3000; i++) {
        std::string text(1 + random() % 4, 'a');
        for (char &c : text) {
            c = static_cast<char>('a' + random() % 6);
        }
        UserMap::Key key;
        key.value.setString(text.c_str());
        if (random() % 4 == 0) {
            map.release(map.remove(key));
            expected.erase(text);
        } else {
            map.append(key)->data.setInt(i);
            expected[text] = i;
        }
    }
    ASSERT_TRUE(map.check());
    auto it = expected.begin();
    for (UserMap::Iterator entry = map.begin(); entry != map.end(); ++entry, ++it) {
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(entry->key.value.getStringSafe(), it->first);
        EXPECT_EQ(entry->data.getInt(), it->second);
    }
    EXPECT_EQ(it, expected.end());
}

// Entries never move: an entry kept from its insert still holds its key and data after
// thousands of inserts and removals of other keys around it.
TEST(UserMapTest, EntriesStayWhereTheyAre) {
    UserMap map;
    std::vector<UserMap::Node *> kept;
    for (int i = 0; i < 2000; i += 10) {
        UserMap::Node *node = map.append(userMapNumberKey(i, i));
        node->data.setInt(-i);
        kept.push_back(node);
    }
    for (int i = 0; i < 2000; i++) {
        if (i % 10 != 0) {
            map.append(userMapNumberKey(i, i))->data.setInt(i);
        }
    }
    for (int i = 1999; i >= 0; i--) {
        if (i % 10 != 0) {
            map.release(map.remove(userMapNumberKey(i, i)));
        }
    }
    ASSERT_TRUE(map.check());
    for (int i = 0; i < 200; i++) {
        EXPECT_EQ(map.find(userMapNumberKey(i * 10, 0)), kept[i]);
        EXPECT_EQ(kept[i]->data.getInt(), -i * 10);
    }
}

// NaN is neither less nor more than any number: it takes whichever place the walk leads it to,
// and neither the inserts nor the removals around it break the map.
TEST(UserMapTest, NanKeysBreakNothing) {
    UserMap map;
    for (int i = 0; i < 500; i++) {
        map.append(userMapNumberKey(i % 7 == 0 ? std::nan("") : i / 2.0, i))->data.setInt(i);
    }
    for (int i = 0; i < 500; i += 2) {
        map.release(map.remove(userMapNumberKey(i % 7 == 0 ? std::nan("") : i / 2.0, i)));
    }
    int walked = 0;
    for (UserMap::Iterator entry = map.begin(); entry != map.end(); ++entry) {
        walked++;
    }
    EXPECT_EQ(walked, map.size());
    map.clear();
    EXPECT_TRUE(map.check());
}

} // namespace
