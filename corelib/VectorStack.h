/*
 * VectorStack: a Vector whose first N elements live inside the object, for temporary lists
 * that should not touch the heap.
 *
 * It starts with capacity N (owned bit clear) on its inline array; the first growth beyond N
 * moves the elements to owned heap storage by the ordinary Vector rule, and the inline array
 * then stays unused. The inline array is never freed; class-type inline elements are
 * constructed and destroyed with the object. A VectorStack is a Vector and may be passed
 * wherever one is expected; a copy gets its own inline array. Instances in use hold 128 or
 * 1024 elements.
 */
#pragma once

#include "corelib/Vector.h"

template <class Type, int N>
class VectorStack : public Vector<Type> {
public:
    VectorStack() { this->borrow(stack, N); }
    explicit VectorStack(int n) : VectorStack() { this->resize(n); }
    VectorStack(int n, const Type &value) : VectorStack(n) {
        for (Type &element : *this)
            element = value;
    }
    VectorStack(const Vector<Type> &other) : VectorStack() { this->append(other); }
    VectorStack(const VectorStack &other) : VectorStack() { this->append(other); }

    // Only the elements are assigned: the inline array must keep backing this object's data.
    VectorStack &operator=(const VectorStack &other) {
        Vector<Type>::operator=(other);
        return *this;
    }

private:
    Type stack[N];
};
