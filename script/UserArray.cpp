// Script arrays: construction, element access on the value stack, foreach steps and the saved
// form.

#include "script/UserArray.h"

#include "corelib/Stream.h"
#include "script/ScriptError.h"

namespace {

// Counts of a saved array; every element still has to arrive, so a short state ends early.
constexpr int MAX_SAVED_ELEMENTS = 1 << 26;
// Room reserved up front for a restored vector at most: the rest grows as the elements arrive.
constexpr int RESERVED_ELEMENTS = 1 << 12;

} // namespace

// The kind stays NONE until constructor() runs, so a method that starts with checkType refuses an
// array whose declaration has not run yet.
UserArray::UserArray(int element_type, int element_class)
    : element_type(static_cast<unsigned char>(element_type)), element_class(element_class) {}

// Methods that combine two arrays fetch the other one's elements through this, so a map handed to
// a vector method fails here with a script error.
Vector<Variable> &UserArray::getVector() {
    if (type != VECTOR) {
        script_error("UserArray::getVector(): is not a vector array\n");
    }
    return vector;
}

UserArray::ValueMap &UserArray::getMap() {
    if (type != MAP) {
        script_error("UserArray::getMap(): is not a map array\n");
    }
    return map;
}

// Rebuilding the array ends any loop over it: a map position must not outlive its entries.
void UserArray::constructor(ValueStack &stack) {
    int size = stack.pop().getIntSafe();
    if (size < -1) {
        script_error("UserArray::constructor(): bad array size %d\n", size);
    }
    position = 0;
    iterator = nullptr;
    if (size == -1) {
        type = MAP;
        map.clear();
        vector.clear();
        return;
    }
    // A size within the present capacity allocates nothing and needs no check. A refused size
    // throws before the kind and the elements change.
    if (size > vector.capacity()) {
        script_check_size("UserArray::constructor()", size, sizeof(Variable));
    }
    type = VECTOR;
    map.clear();
    vector.resize(size);
    // Each element is set, not just the new ones: a resize within the capacity can bring back
    // elements of an earlier, longer vector.
    for (Variable &value : vector) {
        value.setType(element_type);
        value.setClassId(element_class);
    }
}

void UserArray::checkType(const char *caller) const {
    if (type != VECTOR && type != MAP) {
        script_error("UserArray::%s(): unknown array type\n", caller);
    }
}

// A map gets the same message here as an array that has no kind yet.
void UserArray::checkVector(const char *caller) const {
    if (type != VECTOR) {
        script_error("UserArray::%s(): unknown array type\n", caller);
    }
}

// Puts the position where the next foreach step refuses it: in a vector of 5 it becomes 5, which
// fails the range test, and a map gets the null iterator.
void UserArray::resetLoop() {
    position = type == VECTOR ? vector.size() : 0;
    iterator = nullptr;
}

// The iterator must not be null; the step methods test it before they call this.
void UserArray::advance() {
    iterator = iterator->next;
}

// The reference points into the vector's storage, so it must be used before anything makes the
// vector grow.
Variable &UserArray::vectorElement(const Variable &key, const char *caller) {
    int index = key.getIntSafe();
    if (index < 0 || index >= vector.size()) {
        script_error("UserArray::%s(): bad array index %d\n", caller, index);
    }
    return vector[index];
}

// Only a map heeds write: assigning to a missing key inserts it, while a vector of 3 refuses index
// 3 for reading and writing alike.
Variable &UserArray::element(const Variable &key, const char *caller, bool write) {
    checkType(caller);
    if (type == VECTOR) {
        return vectorElement(key, caller);
    }
    Node *node = write ? map.append(Key{key}) : map.find(Key{key});
    if (node == nullptr) {
        script_error("UserArray::%s(): uninitialized key\n", caller);
    }
    return node->data;
}

// The element is looked up before the assignment overwrites the key's slot.
void UserArray::push(ValueStack &stack) {
    Variable &key = stack.top();
    key = element(key, "push", false);
}

void UserArray::push(const Variable &key, ValueStack &stack) {
    stack.push(element(key, "push", false));
}

// The popped key is still read through its reference, which works because nothing is pushed in
// between. The target is found first, so a bad index raises its error before the value is taken.
void UserArray::pop(ValueStack &stack) {
    Variable &key = stack.pop();
    Variable &target = element(key, "pop", true);
    target = stack.pop();
}

void UserArray::pop(const Variable &key, ValueStack &stack) {
    Variable &target = element(key, "pop", true);
    target = stack.pop();
}

// The result is built apart and swapped into the key's slot once the lookup is done with the key.
void UserArray::pushElement(ValueStack &stack) {
    Variable &index = stack.pop();
    Variable &key = stack.top();
    Variable result;
    element(key, "pushElement", false).getElement(result, index);
    key.swap(result);
}

void UserArray::pushSwizzle(ValueStack &stack, int swizzle) {
    Variable &key = stack.top();
    Variable result;
    element(key, "pushSwizzle", false).getSwizzle(result, swizzle);
    key.swap(result);
}

// Looks the element up as a read although it writes: changing a part needs an element that is
// there, so a missing map key is an error here, where pop would insert it.
void UserArray::popElement(ValueStack &stack) {
    Variable &index = stack.pop();
    Variable &key = stack.pop();
    Variable &value = stack.pop();
    element(key, "popElement", false).setElement(index, value);
}

void UserArray::popSwizzle(ValueStack &stack, int swizzle) {
    Variable &key = stack.pop();
    Variable &value = stack.pop();
    element(key, "popSwizzle", false).setSwizzle(swizzle, value);
}

// An empty array answers 0 and leaves the loop variable as it was.
int UserArray::forEachInit(Variable &variable) {
    checkType("forEachInit");
    position = 0;
    if (type == MAP) {
        iterator = map.begin().get();
        if (iterator == nullptr) {
            return 0;
        }
        variable = iterator->data;
        return 1;
    }
    if (vector.size() == 0) {
        return 0;
    }
    variable = vector[0];
    return 1;
}

// The loop variable is written back first, so what the loop body did to it stays.
int UserArray::forEachStep(Variable &variable) {
    checkType("forEachStep");
    if (type == MAP) {
        if (iterator == nullptr) {
            script_error("UserArray::forEachStep(): bad map iterator\n");
        }
        iterator->data = variable;
        advance();
        if (iterator == nullptr) {
            return 0;
        }
        variable = iterator->data;
        return 1;
    }
    // The body may have shortened the vector, and restoreState takes the position from the saved
    // bytes untested, so it is checked at each step.
    if (position < 0 || position >= vector.size()) {
        script_error("UserArray::forEachStep(): bad vector iterator\n");
    }
    vector[position] = variable;
    // With 3 elements the steps move the position to 1 and 2 and answer 1; the third step writes
    // element 2 back, reaches 3 and answers 0.
    if (++position >= vector.size()) {
        return 0;
    }
    variable = vector[position];
    return 1;
}

int UserArray::forEachKeyInit(Variable &variable) {
    checkType("forEachKeyInit");
    position = 0;
    if (type == MAP) {
        iterator = map.begin().get();
        if (iterator == nullptr) {
            return 0;
        }
        variable = iterator->key.value;
        return 1;
    }
    if (vector.size() == 0) {
        return 0;
    }
    variable.setInt(0);
    return 1;
}

// Unlike forEachStep it writes nothing back: the next key comes from the array's own position, so
// a body that changes the loop variable alters neither the keys nor the course of the loop.
int UserArray::forEachKeyStep(Variable &variable) {
    checkType("forEachKeyStep");
    if (type == MAP) {
        if (iterator == nullptr) {
            script_error("UserArray::forEachKeyStep(): bad map iterator\n");
        }
        advance();
        if (iterator == nullptr) {
            return 0;
        }
        variable = iterator->key.value;
        return 1;
    }
    if (position < 0 || position >= vector.size()) {
        script_error("UserArray::forEachKeyStep(): bad vector iterator\n");
    }
    if (++position >= vector.size()) {
        return 0;
    }
    variable.setInt(position);
    return 1;
}

// The entry at a position in key order, or null past the end.
UserArray::Node *UserArray::mapAt(int index) const {
    if (index < 0) {
        return nullptr;
    }
    // Walks from the first entry, so the cost grows with the index. An index equal to the map's
    // size ends at the end position, which is how a saved "no iterator" comes back.
    ValueMap::Iterator it = map.begin();
    for (; it != map.end() && index > 0; ++it) {
        index--;
    }
    return it.get();
}

// The order and widths of the writes must match the reads in restoreState. An array of kind NONE
// writes no count and no elements.
void UserArray::saveState(Stream *s) const {
    s->writeUChar(type);
    s->writeUChar(element_type);
    s->writeInt(element_class);
    int before_iterator = 0;
    if (type == VECTOR) {
        s->writeInt(vector.size());
        for (const Variable &value : vector) {
            value.saveState(s);
        }
    } else if (type == MAP) {
        s->writeInt(map.size());
        // A node's address means nothing in a saved state, so the iterator is saved as the number
        // of entries before it: 1 for the second of three, 3 when it stands at the end.
        before_iterator = map.size();
        int index = 0;
        for (ValueMap::Iterator it = map.begin(); it != map.end(); ++it, index++) {
            if (it.get() == iterator) {
                before_iterator = index;
            }
            it->key.value.saveState(s);
            it->data.saveState(s);
        }
    }
    s->writeInt(position);
    s->writeInt(before_iterator);
}

namespace {

int arrayReadCount(Stream *s) {
    int count = s->readInt();
    if (count < 0 || count > MAX_SAVED_ELEMENTS) {
        script_error("UserArray::restoreState(): bad array size %d\n", count);
    }
    return count;
}

} // namespace

// Restored values keep the references of the saved state uncounted: the interpreter state that
// restores arrays rebuilds the counts itself.
void UserArray::restoreState(Stream *s) {
    int saved_type = s->readUChar();
    int saved_element_type = s->readUChar();
    if (saved_type > MAP || saved_element_type >= Variable::NUM_TYPES) {
        script_error("UserArray::restoreState(): bad array type %d\n", saved_type);
    }
    // The kind stays NONE while the elements are read, so an error halfway leaves an array that
    // checkType refuses, not a half-filled one that looks whole.
    type = NONE;
    vector.clear();
    map.clear();
    iterator = nullptr;
    element_type = static_cast<unsigned char>(saved_element_type);
    element_class = s->readInt();
    if (saved_type == VECTOR) {
        int count = arrayReadCount(s);
        // A damaged count of 60 million reserves room for 4096 elements only; the missing bytes
        // then stop the loop if the stream reports its end.
        vector.reserve(count < RESERVED_ELEMENTS ? count : RESERVED_ELEMENTS);
        for (int i = 0; i < count; i++) {
            Variable value;
            value.restoreState(s);
            vector.append(value);
        }
    } else if (saved_type == MAP) {
        for (int count = arrayReadCount(s); count > 0; count--) {
            Key key;
            key.value.restoreState(s);
            map.append(key)->data.restoreState(s);
        }
    }
    type = static_cast<unsigned char>(saved_type);
    position = s->readInt();
    int before_iterator = s->readInt();
    if (type == MAP) {
        // The node can be found only now, when all the entries are in the map.
        iterator = mapAt(before_iterator);
    }
}
