/* Factory: a class's table of creators by type id, filled while the library loads.
 *
 * A class family whose members are made from a type id kept in a file or a saved state (nodes,
 * controls, bodies) has one table of Type::NUM_TYPES creator slots. Each concrete class has one
 * static FactoryCreator<Type, Class> object: constructing it enters it in the slot of its type
 * id, destroying it empties that slot again. The table is constant-initialised (all slots
 * empty), so creators of any translation unit may enter themselves during static
 * initialisation, in whatever order the linker chose.
 *
 * Rules of use:
 * - Declare creators as static objects beside their class; one creator per type id. A second
 *   creator of a taken id is a programming error (asserted in test builds).
 * - FactoryStandIn is for tests: made inside a test, it takes its id's slot whoever holds it
 *   and gives the slot back to that creator when it goes (stand-ins of one id go in reverse
 *   order), so that a recording class never takes the place of a real one beyond its tests.
 * - getCreator gives null for an id outside 0 .. Type::NUM_TYPES - 1 (tested as an unsigned
 *   value, so negative ids too) and for an empty slot; the family's own create function
 *   reports the failure in its words.
 * - The table is not locked: creators come and go only while the library loads and unloads.
 */

#pragma once

#include <cassert>

template <class Type>
class FactoryCreatorBase;

template <class Type>
class Factory {
public:
    static constexpr int size() { return Type::NUM_TYPES; }

    static FactoryCreatorBase<Type> *getCreator(int type) {
        return static_cast<unsigned int>(type) < static_cast<unsigned int>(size()) ? creators[type]
                                                                                   : nullptr;
    }

private:
    friend class FactoryCreatorBase<Type>;

    static inline FactoryCreatorBase<Type> *creators[Type::NUM_TYPES] = {};
};

template <class Type>
class FactoryCreatorBase {
public:
    explicit FactoryCreatorBase(int type) : type(type) {
        assert(static_cast<unsigned int>(type) < static_cast<unsigned int>(Factory<Type>::size()));
        FactoryCreatorBase *&slot = Factory<Type>::creators[type];
        assert(slot == nullptr);
        slot = this;
    }
    virtual ~FactoryCreatorBase() {
        FactoryCreatorBase *&slot = Factory<Type>::creators[type];
        if (slot == this)
            slot = previous;
    }
    FactoryCreatorBase(const FactoryCreatorBase &) = delete;
    FactoryCreatorBase &operator=(const FactoryCreatorBase &) = delete;

    int getType() const { return type; }
    // A new object of the creator's class, made by its default constructor.
    virtual Type *create() const = 0;

protected:
    struct StandIn {};
    // A stand-in takes the slot and remembers who held it.
    FactoryCreatorBase(int type, StandIn) : type(type) {
        assert(static_cast<unsigned int>(type) < static_cast<unsigned int>(Factory<Type>::size()));
        FactoryCreatorBase *&slot = Factory<Type>::creators[type];
        previous = slot;
        slot = this;
    }

private:
    int type;
    FactoryCreatorBase *previous = nullptr;
};

template <class Type, class Class>
class FactoryCreator : public FactoryCreatorBase<Type> {
public:
    explicit FactoryCreator(int type) : FactoryCreatorBase<Type>(type) {}
    Type *create() const override { return new Class(); }
};

template <class Type, class Class>
class FactoryStandIn : public FactoryCreatorBase<Type> {
public:
    explicit FactoryStandIn(int type)
        : FactoryCreatorBase<Type>(type, typename FactoryCreatorBase<Type>::StandIn{}) {}
    Type *create() const override { return new Class(); }
};
