/* NodeList: membership helpers over the short pointer lists that path finding keeps (linked
 * navigation nodes, exclusion lists, visited obstacles).
 */

#pragma once

#include "corelib/Vector.h"

template <class Type>
int listContains(const Vector<Type> &list, const Type &value) {
    return list.find(value) != list.end();
}

// Removes the first equal entry: 1 when there was one.
template <class Type>
int listRemove(Vector<Type> &list, const Type &value) {
    const Type *it = list.find(value);
    if (it == list.end())
        return 0;
    list.remove(int(it - list.begin()), 1);
    return 1;
}
