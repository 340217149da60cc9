/* PhysicsCallbackQueue: one of the physics object's queues of raised callbacks.
 *
 * An entry names a callback object and what it is run with. Each entry type says which of its
 * fields make it the same as another (Entry::key): an entry equal to one already queued is
 * dropped, so a callback raised many times in a step runs once for each thing it names. deliver
 * runs the entries in the order they were queued and empties the queue after the last one;
 * entries queued while it runs are delivered in the same pass.
 *
 * An entry is named by several things (a body, a joint, a trigger); remove drops every entry one
 * of them names. During delivery an entry that a callback removes is skipped and the others keep
 * their order, so a callback may delete the bodies and joints that later entries name.
 *
 * Rules of use: not locked; the physics object holds its lock around append and remove, and
 * delivers on the thread of the step while no other thread queues.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"

#include <tuple>

// The fields that tell two entries apart: the callback, what it is run with, and an index.
using PhysicsCallbackKey = std::tuple<const void *, const void *, int>;

template <class Entry>
class PhysicsCallbackQueue {
public:
    // 1 when the entry was queued, 0 when an equal one was.
    int append(const Entry &entry) {
        PhysicsCallbackKey key = entry.key();
        if (keys.find(key) != nullptr)
            return 0;
        keys.append(key);
        entries.append(entry);
        return 1;
    }

    // Drops every entry for which names (entry) is true.
    template <class Names>
    void remove(Names names) {
        int kept = 0;
        for (int i = 0; i < entries.size(); i++) {
            Entry &entry = entries[i];
            if (!names(entry)) {
                entries[kept++] = entry;
                continue;
            }
            delete keys.remove(entry.key());
            if (delivered > i)
                delivered--;
        }
        entries.resize(kept);
    }

    template <class Run>
    void deliver(Run run) {
        for (delivered = 0; delivered < entries.size();) {
            Entry entry = entries[delivered++];
            run(entry);
        }
        delivered = 0;
        entries.clear();
        keys.clear();
    }

    int size() const { return entries.size(); }
    const Entry &operator[](int num) const { return entries[num]; }

private:
    Vector<Entry> entries;
    Map<PhysicsCallbackKey> keys;
    // During delivery: the entries before this index have run.
    int delivered = 0;
};
