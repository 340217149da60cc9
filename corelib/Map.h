/*
 * Map: the engine's ordered map, an AVL tree whose nodes link to their parents.
 *
 * Each node holds {parent, left, right, balance, prefix, data, key}; the balance is the height
 * of the right subtree minus that of the left and stays within -1..1 between operations. Keys
 * are unique and ordered by operator< and operator== (pointer keys by address); a Map<Key>
 * without a data type is an ordered set.
 *
 * Rules of use:
 * - append() returns the node of a key, inserting it with default data when absent; store the
 *   data through the returned node.
 * - remove() unlinks and returns a node for the caller to hand back through release(). When
 *   the key's node has two
 *   children, the tree keeps that node and swaps its key and data with those of its in-order
 *   successor, whose node is returned instead: the returned node always carries the removed
 *   key and data, but a removal may move another entry to a different node. Node pointers are
 *   therefore valid only until the next removal.
 * - Never change a node's key in place.
 * - Iteration runs in ascending key order from begin() to end() (null).
 * - Not thread-safe. Lookups, insertions and removals are O(log n) with one allocation per
 *   inserted node; a Map<Key, Type, true> takes its nodes from its own NodePool instead and
 *   keeps their storage, removed or cleared, for later inserts until it is destroyed.
 *
 * A lookup visits about log2(n) nodes, each one likely a cache miss, so a node keeps what the
 * walk reads (links and a prefix of its key) in its first bytes, before the data. String keys
 * live on the heap, one more miss per visited node: their prefix is the first 16 bytes of the
 * text, so most comparisons on the way down are decided by the node itself and only keys that
 * share those bytes read their texts. Another key type may bring its own Key::Prefix.
 */
#pragma once

#include "corelib/NodePool.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

class String;

// The data type of a Map used as a set: it occupies no room and is never copied.
struct MapEmpty {};

// A node prefix compares with another as -1, 0, 1, or leaves the order to the whole keys.
constexpr int MAP_UNDECIDED = 2;

// The first 16 bytes of a text key up to its terminator, zero-padded and big-endian, so that
// prefixes order as the unsigned byte comparison of the texts does.
struct MapTextPrefix {
    uint64_t high = 0;
    uint64_t low = 0;

    explicit MapTextPrefix(const char *text) {
        for (int i = 0; i < 16 && text[i]; i++) {
            uint64_t byte = static_cast<unsigned char>(text[i]);
            (i < 8 ? high : low) |= byte << (56 - 8 * (i % 8));
        }
    }
    bool operator==(const MapTextPrefix &) const = default;

    // Equal prefixes that hold a terminator are equal texts; other equal ones leave the order to
    // the texts.
    static int order(const MapTextPrefix &a, const MapTextPrefix &b) {
        if (a.high != b.high)
            return a.high < b.high ? -1 : 1;
        if (a.low != b.low)
            return a.low < b.low ? -1 : 1;
        return (a.low & 0xff) == 0 ? 0 : MAP_UNDECIDED;
    }
};

struct MapNoPrefix {
    template <class Key>
    explicit MapNoPrefix(const Key &) {}
    bool operator==(const MapNoPrefix &) const = default;
    static int order(const MapNoPrefix &, const MapNoPrefix &) { return MAP_UNDECIDED; }
};

// The node prefix of a key type: String keys exactly (a key class derived from String may
// order its texts otherwise), a key type's own Key::Prefix, or none.
template <class Key>
struct MapPrefixOf {
    using Type = MapNoPrefix;
};
template <class Key>
    requires requires { typename Key::Prefix; }
struct MapPrefixOf<Key> {
    using Type = typename Key::Prefix;
};
template <>
struct MapPrefixOf<String> {
    using Type = MapTextPrefix;
};

template <class Key, class Type = MapEmpty, bool Pooled = false>
class Map {
    static constexpr bool hasTextKey = std::is_same_v<Key, String>;
    using Prefix = typename MapPrefixOf<Key>::Type;

    static Prefix prefixOf(const Key &key) {
        if constexpr (hasTextKey)
            return Prefix(key.get());
        else
            return Prefix(key);
    }

public:
    struct Node {
        Node(const Key &key, Node *parent) : parent(parent), prefix(prefixOf(key)), key(key) {}

        Node *parent;
        Node *left = nullptr;
        Node *right = nullptr;
        int balance = 0;
        [[no_unique_address]] Prefix prefix;
        [[no_unique_address]] Type data{};
        Key key;
    };

private:
    struct NoPool {};
    using Pool = std::conditional_t<Pooled, NodePool<Node>, NoPool>;

public:

    class Iterator {
    public:
        Iterator(Node *node = nullptr) : node(node) {}

        Node *get() const { return node; }
        Node &operator*() const { return *node; }
        Node *operator->() const { return node; }
        bool operator==(const Iterator &other) const = default;

        void next() { node = successor(node); }
        Iterator &operator++() {
            next();
            return *this;
        }

    private:
        Node *node;
    };

    Map() = default;
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;
    ~Map() { clear(); }

    int size() const { return count; }
    Node *getRoot() const { return root; }

    Node *find(const Key &key) const {
        const Prefix prefix = prefixOf(key);
        Node *node = root;
        while (node) {
            int order = compareKeys(key, prefix, node);
            if (order == 0)
                break;
            node = order < 0 ? node->left : node->right;
        }
        return node;
    }
    bool contains(const Key &key) const { return find(key) != nullptr; }

    // Down the tree without recursion, then back up the parent links while the height grows.
    Node *append(const Key &key) {
        const Prefix prefix = prefixOf(key);
        Node *parent = nullptr;
        Node **link = &root;
        while (Node *node = *link) {
            int order = compareKeys(key, prefix, node);
            if (order == 0)
                return node;
            parent = node;
            link = order < 0 ? &node->left : &node->right;
        }
        Node *added = newNode(key, parent);
        *link = added;
        count++;
        for (Node *child = added; parent; child = parent, parent = parent->parent) {
            if (!afterGrowth(linkTo(parent), child == parent->left ? -1 : 1))
                break;
        }
        return added;
    }

    Node *remove(const Key &key) {
        bool shrunk;
        Node *node = unlink(root, key, prefixOf(key), shrunk);
        if (node)
            count--;
        return node;
    }

    // Destroys a node that remove() returned.
    void release(Node *node) {
        if constexpr (Pooled) {
            if (node) {
                node->~Node();
                pool.release(node);
            }
        } else {
            delete node;
        }
    }

    void clear() {
        deleteTree(root);
        count = 0;
        root = nullptr;
        if constexpr (Pooled)
            pool.reuse();
    }

    Iterator begin() const { return root ? leftmost(root) : nullptr; }
    Iterator end() const { return nullptr; }

    Iterator find_data(const Type &value) const {
        Iterator it = begin();
        while (it != end() && !(it->data == value))
            it.next();
        return it;
    }

    // Verifies parent links, key order, balances (equal to the height difference, within
    // -1..1) and the size. For tests and debugging: it visits every node.
    bool check() const {
        int height;
        int nodes = 0;
        return checkTree(root, nullptr, nullptr, nullptr, height, nodes) && nodes == count;
    }

private:
    static bool isLess(const Key &a, const Key &b) {
        if constexpr (std::is_pointer_v<Key>)
            return std::less<Key>()(a, b);
        else
            return a < b;
    }

    // Equal, smaller or larger; keys that offer a three-way Key::compare (strings) are compared
    // once per node instead of twice.
    static int compareKeys(const Key &a, const Key &b) {
        if constexpr (requires { Key::compare(a, b); })
            return Key::compare(a, b);
        else
            return a == b ? 0 : (isLess(a, b) ? -1 : 1);
    }

    static int compareKeys(const Key &key, const Prefix &prefix, const Node *node) {
        int order = Prefix::order(prefix, node->prefix);
        return order != MAP_UNDECIDED ? order : compareKeys(key, node->key);
    }

    static Node *leftmost(Node *node) {
        while (node->left)
            node = node->left;
        return node;
    }

    static Node *successor(Node *node) {
        if (node->right)
            return leftmost(node->right);
        while (node->parent && node == node->parent->right)
            node = node->parent;
        return node->parent;
    }

    Node *newNode(const Key &key, Node *parent) {
        if constexpr (Pooled)
            return new (pool.allocate()) Node(key, parent);
        else
            return new Node(key, parent);
    }

    // The link that holds a node: the root, or its parent's left or right.
    Node *&linkTo(Node *node) {
        Node *parent = node->parent;
        if (!parent)
            return root;
        return parent->left == node ? parent->left : parent->right;
    }

    // The recursive removal below works on the link that holds the current subtree, so that a
    // rotation can hang the new subtree top there.

    Node *unlink(Node *&link, const Key &key, const Prefix &prefix, bool &shrunk) {
        Node *node = link;
        if (!node) {
            shrunk = false;
            return nullptr;
        }
        int order = compareKeys(key, prefix, node);
        if (order == 0)
            return unlinkNode(link, shrunk);
        bool left = order < 0;
        Node *found = unlink(left ? node->left : node->right, key, prefix, shrunk);
        if (shrunk)
            shrunk = afterShrink(link, left ? 1 : -1);
        return found;
    }

    Node *unlinkNode(Node *&link, bool &shrunk) {
        Node *node = link;
        if (!node->left || !node->right) {
            Node *child = node->left ? node->left : node->right;
            if (child)
                child->parent = node->parent;
            link = child;
            shrunk = true;
            return node;
        }
        Node *next = unlinkMinimum(node->right, shrunk);
        std::swap(node->key, next->key);
        if constexpr (!std::is_empty_v<Prefix>)
            std::swap(node->prefix, next->prefix);
        if constexpr (!std::is_empty_v<Type>)
            std::swap(node->data, next->data);
        if (shrunk)
            shrunk = afterShrink(link, -1);
        return next;
    }

    Node *unlinkMinimum(Node *&link, bool &shrunk) {
        Node *node = link;
        if (node->left) {
            Node *minimum = unlinkMinimum(node->left, shrunk);
            if (shrunk)
                shrunk = afterShrink(link, 1);
            return minimum;
        }
        if (node->right)
            node->right->parent = node->parent;
        link = node->right;
        shrunk = true;
        return node;
    }

    // A subtree grew on one side: returns whether the whole subtree has grown.
    static bool afterGrowth(Node *&link, int change) {
        link->balance += change;
        if (link->balance == 0)
            return false;
        if (link->balance == -1 || link->balance == 1)
            return true;
        rebalance(link);
        return false;
    }

    // A subtree shrank on one side: returns whether the whole subtree has shrunk.
    static bool afterShrink(Node *&link, int change) {
        link->balance += change;
        if (link->balance == 0)
            return true;
        return rebalance(link);
    }

    // Returns whether the subtree got lower.
    static bool rebalance(Node *&link) {
        Node *node = link;
        if (node->balance < -1)
            return node->left->balance == 1 ? rotateLeftRight(link) : rotateRight(link);
        if (node->balance > 1)
            return node->right->balance == -1 ? rotateRightLeft(link) : rotateLeft(link);
        return false;
    }

    static void attach(Node *&link, Node *child, Node *parent) {
        link = child;
        if (child)
            child->parent = parent;
    }

    static bool rotateRight(Node *&link) {
        Node *q = link;
        Node *r = q->left;
        int c = r->balance;
        attach(link, r, q->parent);
        attach(q->left, r->right, q);
        attach(r->right, q, r);
        r->balance = c + 1;
        q->balance = -(c + 1);
        return c != 0;
    }

    static bool rotateLeft(Node *&link) {
        Node *q = link;
        Node *r = q->right;
        int c = r->balance;
        attach(link, r, q->parent);
        attach(q->right, r->left, q);
        attach(r->left, q, r);
        r->balance = c - 1;
        q->balance = 1 - c;
        return c != 0;
    }

    static bool rotateLeftRight(Node *&link) {
        Node *q = link;
        Node *r = q->left;
        Node *s = r->right;
        int c = s->balance;
        attach(link, s, q->parent);
        attach(r->right, s->left, r);
        attach(q->left, s->right, q);
        attach(s->left, r, s);
        attach(s->right, q, s);
        r->balance = -std::max(c, 0);
        q->balance = -std::min(c, 0);
        s->balance = 0;
        return true;
    }

    static bool rotateRightLeft(Node *&link) {
        Node *q = link;
        Node *r = q->right;
        Node *s = r->left;
        int c = s->balance;
        attach(link, s, q->parent);
        attach(r->left, s->right, r);
        attach(q->right, s->left, q);
        attach(s->left, q, s);
        attach(s->right, r, s);
        q->balance = -std::max(c, 0);
        r->balance = -std::min(c, 0);
        s->balance = 0;
        return true;
    }

    // A pool takes its slabs back whole, so its nodes only need their destructors.
    static void deleteTree(Node *node) {
        if (!node)
            return;
        deleteTree(node->left);
        deleteTree(node->right);
        if constexpr (Pooled)
            node->~Node();
        else
            delete node;
    }

    static bool holdsItsPrefix(const Node *node) { return node->prefix == prefixOf(node->key); }

    static bool checkTree(const Node *node, const Node *parent, const Node *low, const Node *high,
                          int &height, int &nodes) {
        height = 0;
        if (!node)
            return true;
        if (node->parent != parent || (low && !isLess(low->key, node->key)) ||
            (high && !isLess(node->key, high->key)) || !holdsItsPrefix(node))
            return false;
        int left, right;
        if (!checkTree(node->left, node, low, node, left, nodes) ||
            !checkTree(node->right, node, node, high, right, nodes))
            return false;
        height = std::max(left, right) + 1;
        nodes++;
        return node->balance == right - left && node->balance >= -1 && node->balance <= 1;
    }

    int count = 0;
    Node *root = nullptr;
    [[no_unique_address]] Pool pool;
};
