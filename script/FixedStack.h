/* FixedStack: a stack of fixed room, allocated once, that refuses to overflow.
 *
 * The interpreter's value stack, call stack and object stack and the machine's frame stack are
 * fixed-size so that running a function allocates nothing. A push onto a full stack or a pop
 * from an empty one raises a script error with the stack's own message, and changes nothing,
 * so the interpreter stays usable after the error.
 *
 * Rules of use:
 * - The room never grows: references to slots stay valid for the stack's life.
 * - pop() leaves the value in its slot; it stays readable until the slot is pushed again.
 * - setDepth() lowers the depth without touching the slots (error recovery uses it).
 */

#pragma once

#include "script/ScriptError.h"

#include <memory>

// The push, pop and top are inlined by force: the machine's loop uses them in every
// instruction and is too large for the compiler to inline them on its own.
template <class Type>
class FixedStack {
public:
    // overflow and underflow are the full error texts ("Name(): stack overflow\n").
    FixedStack(int capacity, const char *overflow, const char *underflow)
        : slots(new Type[capacity]), capacity(capacity), overflow(overflow),
          underflow(underflow) {}
    FixedStack(const FixedStack &) = delete;
    FixedStack &operator=(const FixedStack &) = delete;

    int getDepth() const { return depth; }
    int getCapacity() const { return capacity; }
    void setDepth(int d) { depth = d; }

    Type &operator[](int i) { return slots[i]; }
    const Type &operator[](int i) const { return slots[i]; }
    // The first slot, for a loop that keeps the top in a pointer of its own and sets the depth
    // from it before other code uses the stack; the errors such a loop raises for its own push
    // onto the full stack and pop from the empty one.
    Type *bottom() { return slots.get(); }
    [[noreturn]] void overflowed() const { script_error("%s", overflow); }
    [[noreturn]] void underflowed() const { script_error("%s", underflow); }

    // The new top slot, keeping whatever it held before.
    [[gnu::always_inline]] Type &push() {
        if (depth == capacity) [[unlikely]] {
            overflowed();
        }
        return slots[depth++];
    }
    void push(const Type &value) { push() = value; }
    // n new top slots at once, the first of them returned; they keep what they held before.
    [[gnu::always_inline]] Type *push(int n) {
        if (n > capacity - depth) [[unlikely]] {
            overflowed();
        }
        Type *first = &slots[depth];
        depth += n;
        return first;
    }

    [[gnu::always_inline]] Type &pop() {
        if (depth == 0) [[unlikely]] {
            underflowed();
        }
        return slots[--depth];
    }
    // The top n entries taken at once, the lowest of them returned.
    [[gnu::always_inline]] Type *pop(int n) {
        if (n > depth) [[unlikely]] {
            underflowed();
        }
        depth -= n;
        return &slots[depth];
    }
    [[gnu::always_inline]] Type &top() {
        if (depth == 0) [[unlikely]] {
            underflowed();
        }
        return slots[depth - 1];
    }
    // The entry n below the top (0 is the top); the caller has checked the depth.
    Type &below(int n) { return slots[depth - 1 - n]; }

private:
    std::unique_ptr<Type[]> slots;
    int capacity;
    int depth = 0;
    const char *overflow;
    const char *underflow;
};
