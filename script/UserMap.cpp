// The script map's tree: inserts that split full blocks on the way back up, removals that drop
// empty blocks and renew the keys that named the removed entry, and the structure check.

#include "script/UserMap.h"

#include <new>

UserMap::Block *UserMap::leafOf(const Probe &probe, Path &path) const {
    Block *block = root;
    while (!block->leaf) {
        int index = probe.childOf(*block);
        path.steps[path.depth++] = {block, index};
        block = block->child[index];
    }
    return block;
}

UserMap::Node *UserMap::append(const Key &key) {
    if (root == nullptr) {
        root = newBlock(true);
    }
    const Probe probe(key);
    Path path;
    // A leaf with room takes the key without the path that a split would need.
    bool near = holds(recent, probe) && recent->count < SLOTS;
    Block *leaf = near ? recent : leafOf(probe, path);
    recent = leaf;
    int index = probe.positionIn(*leaf);
    if (index < leaf->count && probe.order(*leaf, index) == 0) {
        return leaf->entry[index];
    }
    Node *node = new (entries.allocate()) Node(key);
    linkEntry(node, *leaf, index);
    insertInto(path, leaf, index, node);
    count++;
    return node;
}

UserMap::Node *UserMap::remove(const Key &key) {
    if (root == nullptr) {
        return nullptr;
    }
    const Probe probe(key);
    Path path;
    Block *leaf = leafOf(probe, path);
    int index = probe.positionIn(*leaf);
    if (index == leaf->count || probe.order(*leaf, index) != 0) {
        return nullptr;
    }
    Node *node = leaf->entry[index];
    removeSlot(*leaf, index);
    unlinkEntry(node);
    dropFromPath(path, leaf, node);
    count--;
    return node;
}

void UserMap::release(Node *node) {
    if (node != nullptr) {
        node->~Node();
        entries.release(node);
    }
}

// The entries lie in the pool's slabs, so only their destructors run; the slabs stay.
void UserMap::clear() {
    freeBlocks(root);
    root = nullptr;
    recent = nullptr;
    first = last = nullptr;
    count = 0;
    entries.reuse();
    blocks.reuse();
}

UserMap::Block *UserMap::newBlock(bool leaf) {
    Block *block = new (blocks.allocate()) Block;
    block->leaf = leaf;
    return block;
}

void UserMap::freeBlock(Block *block) {
    if (block == recent) {
        recent = nullptr;
    }
    block->~Block();
    blocks.release(block);
}

// The entries go by the leaves, whose slots name several of them at once, rather than along
// their links: entries added out of key order lie scattered, and a walk along the links would
// wait for each one in turn.
void UserMap::freeBlocks(Block *block) {
    if (block == nullptr) {
        return;
    }
    for (int i = 0; i < block->count; i++) {
        if (block->leaf) {
            block->entry[i]->~Node();
        } else {
            freeBlocks(block->child[i]);
        }
    }
    block->~Block();
}

void UserMap::setKey(Block &block, int index, Node *node) {
    const Key &key = node->key;
    uint32_t bit = 1u << index;
    block.entry[index] = node;
    if (key.isWhole()) {
        block.whole[index] = key.whole();
        block.other &= ~bit;
    } else {
        block.whole[index] = 0;
        block.other |= bit;
    }
}

void UserMap::insertSlot(Block &block, int index, Node *node, Block *child) {
    for (int i = block.count; i > index; i--) {
        block.whole[i] = block.whole[i - 1];
        block.entry[i] = block.entry[i - 1];
        block.child[i] = block.child[i - 1];
    }
    uint32_t below = block.other & ((1u << index) - 1);
    block.other = below | (block.other >> index << (index + 1));
    block.child[index] = child;
    block.count++;
    setKey(block, index, node);
}

void UserMap::removeSlot(Block &block, int index) {
    block.count--;
    for (int i = index; i < block.count; i++) {
        block.whole[i] = block.whole[i + 1];
        block.entry[i] = block.entry[i + 1];
        block.child[i] = block.child[i + 1];
    }
    block.whole[block.count] = UNUSED;
    uint32_t below = block.other & ((1u << index) - 1);
    block.other = below | (block.other >> (index + 1) << index);
}

// A new entry goes between the leaf's neighbours of its slot: the one before it, or else the
// one after it, or else the map was empty.
void UserMap::linkEntry(Node *node, Block &leaf, int index) {
    Node *previous = index > 0 ? leaf.entry[index - 1]
                               : (leaf.count > 0 ? leaf.entry[0]->previous : nullptr);
    Node *next = previous != nullptr ? previous->next : first;
    node->previous = previous;
    node->next = next;
    (previous != nullptr ? previous->next : first) = node;
    (next != nullptr ? next->previous : last) = node;
}

void UserMap::unlinkEntry(Node *node) {
    (node->previous != nullptr ? node->previous->next : first) = node->next;
    (node->next != nullptr ? node->next->previous : last) = node->previous;
}

// Each full block on the way splits and hands its new right half to the level above; a full
// root gets a new root above it.
void UserMap::insertInto(Path &path, Block *block, int index, Node *node) {
    Block *child = nullptr;
    while (true) {
        Block *target = block;
        Block *right = nullptr;
        if (block->count == SLOTS) {
            right = split(*block, index);
            target = index < 0 ? right : block;
            index = index < 0 ? -index - 1 : index;
        }
        insertSlot(*target, index, node, child);
        if (right == nullptr) {
            return;
        }
        node = right->entry[0];
        child = right;
        if (path.depth == 0) {
            Block *top = newBlock(false);
            insertSlot(*top, 0, smallestOf(block), block);
            insertSlot(*top, 1, node, child);
            root = top;
            return;
        }
        Step step = path.steps[--path.depth];
        block = step.block;
        index = step.index + 1;
    }
}

// Moves the upper half of a full block's slots to a new block on its right; a leaf whose new
// slot goes last moves none, so that keys inserted in ascending order fill their leaves. Inner
// blocks always halve: each then takes half a block of splits below before it splits again,
// which keeps the depth logarithmic in the inserts. The slot index stays for the left block, or
// becomes -1 - its index in the right one.
UserMap::Block *UserMap::split(Block &block, int &index) {
    int half = block.leaf && index == SLOTS ? SLOTS : SLOTS / 2;
    Block *right = newBlock(block.leaf);
    for (int i = half; i < SLOTS; i++) {
        right->whole[i - half] = block.whole[i];
        right->entry[i - half] = block.entry[i];
        right->child[i - half] = block.child[i];
        block.whole[i] = UNUSED;
    }
    right->count = SLOTS - half;
    right->other = block.other >> half;
    block.count = half;
    block.other &= (1u << half) - 1;
    if (index >= half) {
        index = -1 - (index - half);
    }
    return right;
}

// After a removal from the leaf: blocks left empty go from their parents, and every key on the
// way that named the removed entry names the smallest entry of its subtree instead.
void UserMap::dropFromPath(Path &path, Block *leaf, Node *removed) {
    Block *child = leaf;
    bool empty = leaf->count == 0;
    for (int depth = path.depth - 1; depth >= 0; depth--) {
        Step step = path.steps[depth];
        if (empty) {
            freeBlock(child);
            removeSlot(*step.block, step.index);
            empty = step.block->count == 0;
        } else if (step.block->entry[step.index] == removed) {
            setKey(*step.block, step.index, smallestOf(child));
        }
        child = step.block;
    }
    if (empty) {
        freeBlock(root);
        root = nullptr;
        return;
    }
    lowerRoot();
}

// A root of one child gives way to that child, so that removals take levels away again.
void UserMap::lowerRoot() {
    while (!root->leaf && root->count == 1) {
        Block *top = root;
        root = top->child[0];
        freeBlock(top);
    }
}

UserMap::Node *UserMap::smallestOf(const Block *block) {
    while (!block->leaf) {
        block = block->child[0];
    }
    return block->entry[0];
}

bool UserMap::check() const {
    if (root == nullptr) {
        return count == 0 && first == nullptr && last == nullptr;
    }
    int leaf_depth = -1;
    Node *next = first;
    int visited = 0;
    if (!checkBlock(root, 0, leaf_depth, next, visited) || next != nullptr || visited != count) {
        return false;
    }
    for (Node *node = first; node != nullptr; node = node->next) {
        if ((node->next != nullptr ? node->next->previous : last) != node) {
            return false;
        }
    }
    return true;
}

// next is the entry that the leaves in order should reach next; an inner slot's key has to be
// the smallest of its subtree, but for the first slot's, which no lookup reads.
bool UserMap::checkBlock(const Block *block, int depth, int &leaf_depth, Node *&next,
                         int &visited) const {
    if (block->count < 1 || block->count > SLOTS || depth >= MAX_DEPTH) {
        return false;
    }
    for (int i = block->count; i < SLOTS; i++) {
        if (block->whole[i] != UNUSED) {
            return false;
        }
    }
    for (int i = 0; i < block->count; i++) {
        const Key &key = block->entry[i]->key;
        bool other = (block->other >> i & 1) != 0;
        if (other == key.isWhole() || (!other && block->whole[i] != key.whole())) {
            return false;
        }
    }
    if ((block->other >> block->count) != 0) {
        return false;
    }
    if (block->leaf) {
        if (leaf_depth >= 0 && leaf_depth != depth) {
            return false;
        }
        leaf_depth = depth;
        for (int i = 0; i < block->count; i++, next = next->next) {
            Node *node = block->entry[i];
            if (node != next || (node->previous != nullptr &&
                                 Key::compare(node->previous->key, node->key) >= 0)) {
                return false;
            }
            visited++;
        }
        return true;
    }
    for (int i = 0; i < block->count; i++) {
        Node *smallest = next;
        if (!checkBlock(block->child[i], depth + 1, leaf_depth, next, visited)) {
            return false;
        }
        if (i > 0 && block->entry[i] != smallest) {
            return false;
        }
    }
    return true;
}
