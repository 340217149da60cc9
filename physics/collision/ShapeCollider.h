/* ShapeCollider: the tables of collide functions and the dispatcher of shape pairs.
 *
 * There is one collide function per unordered pair of shape kinds, kept in a 5 x 5 table at
 * [type0 * 5 + type1], and one per kind against a triangle of an object surface, in a table of
 * 5. A pair function (shape0, shape1, contacts, ifps) appends contacts whose normals point from
 * shape1 towards shape0 and uses ifps (the step length in seconds) only for swept tests. A
 * triangle function (shape, vertices, edges, plane, triangle, first, contacts, ifps) takes the
 * triangle's corners in the shape's space, the flags of the edges opposite each corner that may
 * make edge contacts, the plane of its front side (contacts are only made with it), its number
 * (for contact ids) and the index from which add_contact_unique looks for duplicates.
 *
 * Every collide function has one static registration object (ShapeShapeCollider,
 * ShapeTriangleCollider) beside it. init_colliders writes every registered function into its
 * slot and clear_colliders empties exactly those slots again; the physics scene calls them when
 * it is created and destroyed. collide_shapes finds the function of a pair in either order: a
 * pair served by the mirrored slot is called swapped and its contacts' normals are negated, so
 * that every contact it appends points towards the given shape.
 *
 * Rules of use:
 * - Registration objects are constructed while the library loads; the tables are written only
 *   between physics scenes and are read from any physics job during a step.
 * - collide_shapes looks at neither masks nor enabled flags: whoever builds the pairs does.
 * - Collide functions only read the shapes they are given and only append to the list.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "physics/collision/Shape.h"

class Object;

using ShapeShapeFunction = void (*)(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts,
                                    float ifps);
using ShapeTriangleFunction = void (*)(Shape *shape, const vec3 vertices[3],
                                       const unsigned char edges[3], const vec4 &plane,
                                       int triangle, int first, Vector<ShapeContact> &contacts,
                                       float ifps);

// One registration in a table of Size slots. Every registration of a table is listed from its
// construction to its destruction, which also empties its slot.
template <class Function, int Size>
class ShapeColliderEntry {
public:
    ShapeColliderEntry(const ShapeColliderEntry &) = delete;
    ShapeColliderEntry &operator=(const ShapeColliderEntry &) = delete;

    // Writes the function into its slot, or empties the slot.
    void init() const { table[slot] = function; }
    void clear() const { table[slot] = nullptr; }

    Function getFunction() const { return function; }
    // The function in a slot, null for an empty slot or one outside the table.
    static Function get(int slot) {
        return static_cast<unsigned int>(slot) < Size ? table[slot] : nullptr;
    }
    static void initAll() {
        for (const ShapeColliderEntry *entry = entries; entry != nullptr; entry = entry->next)
            entry->init();
    }
    static void clearAll() {
        for (const ShapeColliderEntry *entry = entries; entry != nullptr; entry = entry->next)
            entry->clear();
    }

protected:
    ShapeColliderEntry(int slot, Function function)
        : slot(slot), function(function), next(entries) {
        entries = this;
    }
    virtual ~ShapeColliderEntry() {
        clear();
        ShapeColliderEntry **link = &entries;
        while (*link != this)
            link = &(*link)->next;
        *link = next;
    }

private:
    int slot;
    Function function;
    ShapeColliderEntry *next;

    static inline ShapeColliderEntry *entries = nullptr;
    static inline Function table[Size] = {};
};

class ShapeShapeCollider : public ShapeColliderEntry<ShapeShapeFunction, Shape::NUM_SHAPES * Shape::NUM_SHAPES> {
public:
    ShapeShapeCollider(int type0, int type1, ShapeShapeFunction function)
        : ShapeColliderEntry(type0 * Shape::NUM_SHAPES + type1, function), type0(type0), type1(type1) {}

    static ShapeShapeFunction get(int type0, int type1) {
        const unsigned int num = Shape::NUM_SHAPES;
        return unsigned(type0) < num && unsigned(type1) < num
                   ? ShapeColliderEntry::get(type0 * Shape::NUM_SHAPES + type1)
                   : nullptr;
    }

    const int type0;
    const int type1;
};

class ShapeTriangleCollider : public ShapeColliderEntry<ShapeTriangleFunction, Shape::NUM_SHAPES> {
public:
    ShapeTriangleCollider(int type, ShapeTriangleFunction function)
        : ShapeColliderEntry(type, function), type(type) {}

    const int type;
};

// Fill and empty the slots of every registered function.
void init_colliders();
void clear_colliders();

// Appends the contacts of the pair (shape, other) and stamps them: surface -1, shape0 = shape,
// shape1 = other, object = the object that owns the other body. Nothing happens when neither
// order of the pair has a function.
void collide_shapes(Shape *shape, Object *object, Shape *other, Vector<ShapeContact> &contacts,
                    float ifps);
