/* GameArrays: the script arrays that the game module's wrappers read and fill, by the id a "[]"
 * argument passes, in the interpreter whose script made the call.
 *
 * Rules of use:
 * - Read an input array whole before emptying an output one: a script may pass one array as
 *   both.
 * - An element of an input node list converts with the binding's rules: an object of Node or a
 *   class derived from it, the int 0 (or a deleted node) for null; anything else raises the
 *   conversion's script error.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "script/Interpreter.h"
#include "script/VariableToType.h"

class Node;

using GameNodeList = VectorStack<Node *, 128>;

inline Vector<Variable> &gameArray(int id) {
    return Interpreter::get()->getArrayVector(id);
}

// The array emptied, releasing what it held, with room for count values.
inline Vector<Variable> &gameEmptyArray(int id, int count = 0) {
    Vector<Variable> &array = gameArray(id);
    for (Variable &value : array)
        value.setInt(0);
    array.clear();
    array.reserve(count);
    return array;
}

inline void gameReadNodes(int id, Vector<Node *> &nodes) {
    const TypeInfo &type = classTypeInfo<Node>();
    for (const Variable &value : gameArray(id))
        nodes.append(static_cast<Node *>(value.getExternClassObject(type)));
}
