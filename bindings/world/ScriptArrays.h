/* The script arrays that the world module's wrappers read and fill.
 *
 * A wrapper gets an array argument ("[]" in its argument text) as the array's id in the
 * interpreter whose script made the call. An input array of objects becomes a list of engine
 * pointers: each element converts to the class the list holds (an element of another class or
 * type raises the conversion's error), and elements that name no object (the int 0, a deleted
 * node) are left out, since no engine member takes null entries. An output array is emptied
 * first, releasing what it held, and then filled by appending: objects as handles the engine
 * keeps owning, other results as plain values.
 *
 * Rules of use:
 * - Only while a script of the current interpreter calls in (Interpreter::get()).
 * - Read every input array before emptying an output one: both may be the same array.
 * - Lists are VectorStack<T *, 128>: up to 128 entries live inside the wrapper.
 * - Spherical-harmonic coefficients (environment lighting, light probes) travel as arrays of
 *   exactly nine vec3 (a dvec3 converts to floats); the engine keeps them as vec4 with w 0.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "script/Interpreter.h"
#include "script/VariableToType.h"

class Node;
struct vec4;

using NodeList = VectorStack<Node *, 128>;

// The array of an id in the calling script's interpreter.
inline Vector<Variable> &scriptArray(int id) {
    return Interpreter::get()->getArrayVector(id);
}

// The objects of an input array as pointers to T, in array order, those naming none left out.
template <class T>
void readObjects(int id, Vector<T *> &objects) {
    const TypeInfo &type = classTypeInfo<T>();
    for (const Variable &value : scriptArray(id)) {
        if (void *object = value.getExternClassObject(type)) {
            objects.append(static_cast<T *>(object));
        }
    }
}

// The array emptied (every value released) with room for count values.
Vector<Variable> &emptyArray(int id, int count = 0);

// Appends a plain value (a vector, a number) as a script value of its type.
template <class T>
void appendValue(Vector<Variable> &array, const T &value) {
    array.append(Variable());
    TypeToVariable<T>::set(*array.last(), value);
}

// Appends an object as a handle of the class bound for T.
template <class T>
void appendObject(Vector<Variable> &array, T *object) {
    array.append(Variable());
    array.last()->setExternClassObject(classTypeInfo<T>(), object);
}

// An output array that gets exactly these objects, as handles of the class bound for T.
template <class T, class List>
void fillObjects(int id, const List &objects) {
    Vector<Variable> &array = emptyArray(id, objects.size());
    for (auto *object : objects) {
        appendObject<T>(array, object);
    }
}

// The nine elements of a coefficient array, after its size test: "<caller>(): bad array size".
const Vector<Variable> &coefficientArray(int id, const char *caller);
// Elements 0 to 8 as coefficients; an element that is no vec3 raises the conversion's error.
void readCoefficients(const Vector<Variable> &values, vec4 *coefficients);
// The array emptied (releasing what it held) and filled with the nine coefficients as vec3.
void fillCoefficients(int id, const vec4 *coefficients);
