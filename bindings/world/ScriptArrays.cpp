// The script arrays of the world module's wrappers.

#include "bindings/world/ScriptArrays.h"

// Values past the length would keep their objects referenced: they are released first.
Vector<Variable> &emptyArray(int id, int count) {
    Vector<Variable> &array = scriptArray(id);
    for (Variable &value : array) {
        value.setInt(0);
    }
    array.clear();
    array.reserve(count);
    return array;
}
