/* ExternNames: the names an interpreter binds of one kind (variables, functions or classes), each
 * with the index of its first registry entry.
 *
 * An engine interpreter binds thousands of names when it is made, looks them up while it
 * compiles and drops them all with itself. So the table copies each text once, into blocks it
 * owns, where the text stays put for the table's life: the registry entries point at those
 * copies instead of keeping their own. The slots are an open-addressed hash of the texts (linear
 * probing, doubled before they are half full), so a lookup reads one or two slots and compares
 * one text, where a tree compared a dozen.
 *
 * Rules of use:
 * - add() takes a name the table does not hold yet (ask find() first); names are never removed.
 * - The text add() answers lives as long as the table; the table is not copyable.
 * - Not thread-safe.
 */

#pragma once

#include "corelib/Vector.h"

#include <cstdint>

class ExternNames {
public:
    ExternNames() = default;
    ~ExternNames();
    ExternNames(const ExternNames &) = delete;
    ExternNames &operator=(const ExternNames &) = delete;

    int size() const { return count; }

    // The index stored under the name, -1 when the table does not hold it.
    int find(const char *name) const;
    bool contains(const char *name) const { return find(name) != -1; }

    // Stores index under a new name; answers the table's copy of the text.
    const char *add(const char *name, int index);

private:
    struct Slot {
        const char *text = nullptr;
        uint32_t hash = 0;
        int index = -1;
    };

    static uint32_t hashOf(const char *name, int &length);
    int position(const char *name, uint32_t hash) const;
    void grow();
    char *store(const char *name, int length);

    Slot *slots = nullptr;
    int num_slots = 0; // a power of two, or 0 before the first name
    int count = 0;
    // The texts: the current block fills from the front; a long text gets a block of its own.
    static constexpr int BLOCK_SIZE = 8192;
    Vector<char *> blocks;
    char *current = nullptr;
    int current_used = BLOCK_SIZE;
};
