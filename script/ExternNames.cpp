// The bound names' hash table and the blocks that keep their texts.

#include "script/ExternNames.h"

#include <cstring>

ExternNames::~ExternNames() {
    delete[] slots;
    for (char *block : blocks) {
        delete[] block;
    }
}

// FNV-1a; the text's length comes along, for the copy.
uint32_t ExternNames::hashOf(const char *name, int &length) {
    uint32_t hash = 2166136261u;
    const char *s = name;
    for (; *s != '\0'; s++) {
        hash = (hash ^ static_cast<unsigned char>(*s)) * 16777619u;
    }
    length = static_cast<int>(s - name);
    return hash;
}

// The slot holding the name, or the empty slot that ends its probe run (the table is never
// more than half full, so there is one).
int ExternNames::position(const char *name, uint32_t hash) const {
    const uint32_t mask = static_cast<uint32_t>(num_slots - 1);
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = slots[i];
        if (slot.text == nullptr || (slot.hash == hash && std::strcmp(slot.text, name) == 0)) {
            return static_cast<int>(i);
        }
    }
}

int ExternNames::find(const char *name) const {
    if (count == 0) {
        return -1;
    }
    int length;
    return slots[position(name, hashOf(name, length))].index;
}

const char *ExternNames::add(const char *name, int index) {
    if (2 * (count + 1) > num_slots) {
        grow();
    }
    int length;
    const uint32_t hash = hashOf(name, length);
    Slot &slot = slots[position(name, hash)];
    slot.text = store(name, length);
    slot.hash = hash;
    slot.index = index;
    count++;
    return slot.text;
}

void ExternNames::grow() {
    const int old_size = num_slots;
    Slot *old = slots;
    num_slots = old_size == 0 ? 256 : 2 * old_size;
    slots = new Slot[num_slots];
    const uint32_t mask = static_cast<uint32_t>(num_slots - 1);
    for (int i = 0; i < old_size; i++) {
        if (old[i].text == nullptr) {
            continue;
        }
        uint32_t j = old[i].hash & mask;
        while (slots[j].text != nullptr) {
            j = (j + 1) & mask;
        }
        slots[j] = old[i];
    }
    delete[] old;
}

char *ExternNames::store(const char *name, int length) {
    char *text;
    if (length + 1 > BLOCK_SIZE / 4) {
        text = new char[length + 1];
        blocks.append(text);
    } else {
        if (current_used + length + 1 > BLOCK_SIZE) {
            current = new char[BLOCK_SIZE];
            blocks.append(current);
            current_used = 0;
        }
        text = current + current_used;
        current_used += length + 1;
    }
    std::memcpy(text, name, length + 1);
    return text;
}
