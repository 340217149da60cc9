/* Instance: the registry of the live objects of one class family, by identifier.
 *
 * A family whose objects are named by number in files, saved states and scripts (nodes,
 * controls, bodies, shapes, joints, routes) derives from Instance<Type>. Each object draws an
 * identifier when it is constructed: four bytes from a 64-bit linear congruential state private
 * to the family (state = state * 1664525 + 1013904223 modulo 2^64, each byte bits 20 to 27 of
 * the new state, seeded once from the calendar time), combined as
 * b0 | b1 << 8 | b2 << 16 | (b3 & 0x7f) << 24, and drawn again while the identifier is taken.
 * Identifiers are therefore non-negative and unique among the family's live objects. The
 * object is registered by identifier and by address until its destructor runs.
 *
 * Rules of use:
 * - Derive as `class Node : public Instance<Node>`; lookups give the derived type.
 * - setID takes over an identifier read from a file or a state: 1 when it is the object's own
 *   or free (the object is re-registered under it), 0 when it is negative or another live
 *   object has it.
 * - The registry lives until the process ends, so objects may be deleted at any time, exit
 *   included. It is not locked: create and delete a family's objects on one thread at a time.
 * - setInstanceSeed restarts the family's generator from a given state, so that a test (or
 *   anything that must repeat a run) draws the same identifiers in the same order every time.
 * - getCreationOrder counts the family's constructions: an object made after another has the
 *   larger number, whatever identifiers they drew or took. Work whose result depends on the
 *   order of its objects (the physics solver's) sorts by it, so that a scene made the same way
 *   twice runs the same way twice.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"

#include <cstdint>
#include <ctime>

template <class Type>
class Instance {
public:
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    int getID() const { return id; }
    uint64_t getCreationOrder() const { return creation_order; }

    int setID(int new_id) {
        if (new_id == id)
            return 1;
        if (new_id < 0 || isInstanceID(new_id))
            return 0;
        delete registry().ids.remove(id);
        id = new_id;
        registry().ids.append(id)->data = this;
        return 1;
    }

    // The live object with this identifier, or null.
    static Type *getInstance(int id) {
        auto *entry = registry().ids.find(id);
        return entry ? static_cast<Type *>(entry->data) : nullptr;
    }
    static int isInstance(const Type *object) {
        return registry().objects.contains(static_cast<const Instance *>(object));
    }
    static int isInstanceID(int id) { return registry().ids.contains(id); }
    static int getNumInstances() { return registry().objects.size(); }
    // Calls visit with every live object, in the order of their addresses; visit creates and
    // deletes no object of the family.
    template <class Visit>
    static void forEachInstance(Visit visit) {
        for (auto it = registry().objects.begin(); it != registry().objects.end(); ++it)
            visit(static_cast<Type *>(const_cast<Instance *>(it->key)));
    }
    static void getInstances(Vector<Type *> &objects) {
        objects.clear();
        forEachInstance([&objects](Type *object) { objects.append(object); });
    }
    static void setInstanceSeed(uint64_t seed) { registry().state = seed; }

protected:
    Instance() : id(draw_id()), creation_order(registry().created++) {
        registry().ids.append(id)->data = this;
        registry().objects.append(this);
    }
    ~Instance() {
        delete registry().ids.remove(id);
        delete registry().objects.remove(this);
    }

    int id;

private:
    uint64_t creation_order;

    // Made on first use and never torn down (see the rules above).
    struct Registry {
        Map<int, Instance *> ids;
        Map<const Instance *> objects;
        uint64_t state = uint64_t(time(nullptr));
        uint64_t created = 0;

        int random_byte() {
            state = state * 1664525u + 1013904223u;
            return int((state >> 20) & 0xff);
        }
    };

    static Registry &registry() {
        static Registry *instance = new Registry();
        return *instance;
    }

    static int draw_id() {
        Registry &r = registry();
        for (;;) {
            int b0 = r.random_byte(), b1 = r.random_byte(), b2 = r.random_byte();
            int b3 = r.random_byte();
            int id = b0 | b1 << 8 | b2 << 16 | (b3 & 0x7f) << 24;
            if (!r.ids.contains(id))
                return id;
        }
    }
};
