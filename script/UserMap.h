/* UserMap: the ordered map of a script map array, a wide-node tree over entries that never move.
 *
 * The entries {key, data} come from a pool of the map's own and are linked in key order: an
 * entry stays where it is until it is removed, and iteration follows the links. The tree above
 * them is made of blocks of up to 15 slots. A slot keeps the whole number of an int or long key
 * next to its pointer, so a lookup of such a key reads about log15(n) blocks, a few cache lines
 * each, where a binary tree misses the cache on nearly every one of its log2(n) levels.
 *
 * Keys are equal when neither is less than the other: two int or long keys compare by their
 * whole numbers, every other pair through the values' operator<, which may run a script class's
 * own. A leaf block points at entries; an inner block at blocks, each slot's key the smallest of
 * its child's subtree (a key below all others goes into the first child, so the first slot's key
 * is never compared). Full blocks split; empty blocks go, but blocks are not merged.
 *
 * Rules of use:
 * - append() returns the entry of a key, inserting it with default data when absent; store the
 *   data through the returned entry. Never change an entry's key.
 * - remove() unlinks and returns the entry of a key for the caller to hand back through
 *   release(); every other entry stays valid.
 * - Iteration runs in ascending key order from begin() to end() (null).
 * - clear() and the destructor destroy every entry; their storage is kept for later inserts.
 * - Not thread-safe, not copyable.
 */

#pragma once

#include "corelib/NodePool.h"
#include "script/Variable.h"

#include <algorithm>
#include <cstdint>
#include <limits>

class UserMap {
public:
    struct Key {
        Variable value;

        bool isWhole() const { return value.getType() <= Variable::LONG; }
        long long whole() const {
            return value.getType() == Variable::INT ? value.getInt() : value.getLong();
        }
        // The pairs that are not both whole numbers.
        static int compare(const Key &a, const Key &b) {
            if (a.value < b.value) {
                return -1;
            }
            return b.value < a.value ? 1 : 0;
        }
    };

    struct Node {
        explicit Node(const Key &key) : key(key) {}

        Node *next = nullptr;
        Node *previous = nullptr;
        Key key;
        Variable data;
    };

    // A place in key order: an entry, or the end (null).
    class Iterator {
    public:
        Iterator(Node *node = nullptr) : node(node) {}

        Iterator &operator++() {
            node = node->next;
            return *this;
        }
        bool operator==(const Iterator &other) const = default;
        Node *operator->() const { return node; }
        Node *get() const { return node; }

    private:
        Node *node;
    };

    UserMap() = default;
    UserMap(const UserMap &) = delete;
    UserMap &operator=(const UserMap &) = delete;
    ~UserMap() { clear(); }

    int size() const { return count; }

    Node *find(const Key &key) const {
        if (root == nullptr) {
            return nullptr;
        }
        const Probe probe(key);
        const Block *block = holds(recent, probe) ? recent : root;
        while (!block->leaf) {
            block = block->child[probe.childOf(*block)];
        }
        recent = const_cast<Block *>(block);
        int index = probe.positionIn(*block);
        return index < block->count && probe.order(*block, index) == 0 ? block->entry[index]
                                                                        : nullptr;
    }
    bool contains(const Key &key) const { return find(key) != nullptr; }

    Node *append(const Key &key);
    Node *remove(const Key &key);
    // Destroys an entry that remove() returned.
    void release(Node *node);
    void clear();

    Iterator begin() const { return first; }
    Iterator end() const { return nullptr; }
    // The entry of the largest key, null when empty.
    Node *back() const { return last; }

    // Verifies the key order of the entries and their links, the slots' keys and kinds, equal
    // depths of the leaves and the size. For tests and debugging: it visits every block.
    bool check() const;

private:
    static constexpr int SLOTS = 15;
    // A level is added only when the root is full, and an inner block, halved when it splits,
    // takes half a block of splits below it to fill again: 2^64 inserts stay below this depth.
    static constexpr int MAX_DEPTH = 32;

    // The header and the whole numbers fill the first two cache lines; the slots past the count
    // hold the largest number, so that an inner block's slots are counted without a branch.
    struct alignas(64) Block {
        Block() { std::fill_n(whole, SLOTS, UNUSED); }

        // Bit i set: slot i's key is not a whole number and compares through its entry.
        uint32_t other = 0;
        uint16_t count = 0;
        bool leaf = true;
        long long whole[SLOTS];
        // The slots' keys: a leaf's entries, an inner block's smallest entries of its children.
        Node *entry[SLOTS];
        Block *child[SLOTS];
    };
    static constexpr long long UNUSED = std::numeric_limits<long long>::max();

    // A key looked up, with its whole number when it has one.
    struct Probe {
        explicit Probe(const Key &key)
            : key(key), isWhole(key.isWhole()), number(isWhole ? key.whole() : 0) {}

        int order(const Block &block, int index) const {
            if (isWhole && (block.other >> index & 1) == 0) {
                long long slot = block.whole[index];
                return (number > slot) - (number < slot);
            }
            return Key::compare(key, block.entry[index]->key);
        }
        // The first slot of a leaf whose key is not below the key.
        int positionIn(const Block &block) const {
            int index = 0;
            if (isWhole && block.other == 0) {
                while (index < block.count && block.whole[index] < number) {
                    index++;
                }
                return index;
            }
            while (index < block.count && order(block, index) > 0) {
                index++;
            }
            return index;
        }
        // The last slot of an inner block whose key is not above the key, or the first. The slot
        // taken is as good as random, so the whole numbers are counted without a branch (a
        // mispredicted branch per level cost more); the unused slots count only for the largest
        // number, hence the bound.
        int childOf(const Block &block) const {
            int index = 1;
            if (isWhole && block.other == 0) {
                for (int i = 1; i < SLOTS; i++) {
                    index += block.whole[i] <= number;
                }
                return std::min(index, static_cast<int>(block.count)) - 1;
            }
            while (index < block.count && order(block, index) >= 0) {
                index++;
            }
            return index - 1;
        }

        const Key &key;
        bool isWhole;
        long long number;
    };

    struct Step {
        Block *block;
        int index;
    };

    // The way down to the leaf of a key: the inner blocks and the slots taken.
    struct Path {
        Step steps[MAX_DEPTH];
        int depth = 0;
    };

    // Whether a key falls between the first and last keys of a leaf, or beyond the first or last
    // of the whole map: then its lookup leads to that leaf.
    bool holds(const Block *leaf, const Probe &probe) const {
        return leaf != nullptr &&
               (leaf->entry[0] == first || probe.order(*leaf, 0) >= 0) &&
               (leaf->entry[leaf->count - 1] == last || probe.order(*leaf, leaf->count - 1) <= 0);
    }
    Block *leafOf(const Probe &probe, Path &path) const;
    Block *newBlock(bool leaf);
    void freeBlock(Block *block);
    static void setKey(Block &block, int index, Node *node);
    static void insertSlot(Block &block, int index, Node *node, Block *child);
    static void removeSlot(Block &block, int index);
    void linkEntry(Node *node, Block &leaf, int index);
    void unlinkEntry(Node *node);
    void insertInto(Path &path, Block *leaf, int index, Node *node);
    Block *split(Block &block, int &index);
    void dropFromPath(Path &path, Block *leaf, Node *removed);
    void lowerRoot();
    static Node *smallestOf(const Block *block);
    void freeBlocks(Block *block);
    bool checkBlock(const Block *block, int depth, int &leaf_depth, Node *&next,
                    int &entries) const;

    int count = 0;
    Block *root = nullptr;
    // The leaf of the last lookup or insert: keys looked up or added in order mostly fall into
    // the same leaf as the key before them, which then needs no walk from the root.
    mutable Block *recent = nullptr;
    Node *first = nullptr;
    Node *last = nullptr;
    NodePool<Node> entries;
    NodePool<Block> blocks;
};
