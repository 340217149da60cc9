// The script methods of arrays, called by number with their arguments on the value stack (the
// first argument on top). Each leaves one result: in the slot of its last argument, which it
// overwrites or keeps, or a pushed slot for the methods without arguments.

#include "script/UserArray.h"

#include "math/Transform.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/UserClass.h"

#include <utility>

namespace {

// The name and the argument count together identify a method: "append" and "remove" each have two
// rows.
struct Method {
    const char *name;
    int num_args;
    const char *args;
};

// In number order: the compiler's method numbers index this table.
constexpr Method METHODS[] = {
    {"size", 0, ""},      {"resize", 1, ""},  {"clear", 0, ""},     {"delete", 0, ""},
    {"append", 1, ""},    {"append", 2, ""},  {"remove", 1, ""},    {"remove", 0, ""},
    {"set", 2, ""},       {"get", 1, ""},     {"find", 1, ""},      {"find", 2, ""},
    {"check", 1, ""},     {"check", 2, ""},   {"left", 1, ""},      {"right", 1, ""},
    {"compare", 1, "[]"}, {"merge", 1, "[]"}, {"copy", 1, "[]"},    {"swap", 1, "[]"},
    {"sort", 0, ""},      {"sort", 1, "[]"},  {"lerp", 3, "[],[]"},
};
// A row's place is its method number, and the switch in runFunction repeats those numbers by hand.
// A new method needs a row at the end and a case with that number; a row put in between would
// shift the numbers after it.
constexpr int NUM_METHODS = sizeof(METHODS) / sizeof(METHODS[0]);

// The arguments of a method: the first on top, the result in the slot of the last.
Variable &argument(ValueStack &stack, int i) {
    // For append(key, value) argument 0 is the key on top and argument 1 the value below it.
    // Popping moves the top, so the same number then names another slot.
    return stack.below(i);
}

// Callers drop one fewer than the method's arguments, so that the last slot remains for the
// result: lerp takes 3 and drops 2.
void dropArguments(ValueStack &stack, int count) {
    for (int i = 0; i < count; i++) {
        stack.pop();
    }
}

} // namespace

// "append" with one argument gives 4, with two 5. No return follows the error because script_error
// does not come back.
int UserArray::getFunction(const char *name, int num_args) {
    for (int i = 0; i < NUM_METHODS; i++) {
        if (METHODS[i].num_args == num_args && strcmp(METHODS[i].name, name) == 0) {
            return i;
        }
    }
    script_error("UserArray::getFunction(): can't find \"%s\" function with %d arguments\n", name,
                 num_args);
}

// An unknown number answers 0 here and an empty text in getFunctionArgs; runFunction is where it
// becomes an error.
int UserArray::getFunctionNumArgs(int number) {
    return number >= 0 && number < NUM_METHODS ? METHODS[number].num_args : 0;
}

const char *UserArray::getFunctionArgs(int number) {
    return number >= 0 && number < NUM_METHODS ? METHODS[number].args : "";
}

// Whatever the method, the stack ends with its arguments replaced by one result. Methods that take
// no stack have int 0 pushed for them after they finish; size pushes its own count.
void UserArray::runFunction(int number, ValueStack &stack) {
    switch (number) {
    // clang-format off
    case 0: size(stack); return;
    case 1: resize(stack); return;
    case 2: clear(); stack.push().setInt(0); return;
    case 3: destroy(); stack.push().setInt(0); return;
    case 4: append_1(stack); return;
    case 5: append_2(stack); return;
    case 6: remove_1(stack); return;
    case 7: remove_0(); stack.push().setInt(0); return;
    case 8: set(stack); return;
    case 9: get(stack); return;
    case 10: find(stack, false); return;
    case 11: find(stack, true); return;
    case 12: check_1(stack); return;
    case 13: check_2(stack); return;
    case 14: left(stack); return;
    case 15: right(stack); return;
    case 16: compare(stack); return;
    case 17: merge(stack); return;
    case 18: copy(stack); return;
    case 19: swap(stack); return;
    case 20: sort_0(); stack.push().setInt(0); return;
    case 21: sort_1(stack); return;
    case 22: lerp(stack); return;
    // clang-format on
    default:
        script_error("UserArray::runFunction(): unknown function\n");
    }
}

// An array argument travels as its id, so it can name the very array the method runs on. Methods
// that change contents have to allow for that, as merge, copyFrom, swap and sort_1 do.
UserArray &UserArray::argumentArray(const Variable &id) const {
    return *Interpreter::get()->getUserArray(id.getIntSafe());
}

void UserArray::size(ValueStack &stack) {
    checkType("size");
    stack.push().setInt(type == VECTOR ? vector.size() : map.size());
}

// Growing past the capacity gives int 0 elements; within it, the elements that a shortening
// left behind come back.
void UserArray::resize(ValueStack &stack) {
    checkVector("resize");
    // The argument keeps its slot and so becomes the method's result.
    int n = argument(stack, 0).getIntSafe();
    if (n < 0) {
        script_error("UserArray::resize(): bad array size %d\n", n);
    }
    if (n > vector.capacity()) {
        script_check_size("UserArray::resize()", n, sizeof(Variable));
    }
    // The foreach position is left alone: a loop at position 4 of a vector cut to 3 elements stops
    // at its next step with "bad vector iterator".
    vector.resize(n);
}

// The iterator has to go with the entries, since its node goes too. For an emptied vector position
// 0 is already out of range, so a running loop stops at its next step.
void UserArray::clear() {
    checkType("clear");
    vector.clear();
    map.clear();
    position = 0;
    iterator = nullptr;
}

// The contents leave the array before any object dies: a destructor may use the array again.
void UserArray::destroy() {
    checkType("delete");
    Vector<Variable> doomed;
    if (type == VECTOR) {
        doomed = vector;
    } else {
        // Only the values are collected: an object used as a map key does not have its destructor
        // run here.
        for (ValueMap::Iterator it = map.begin(); it != map.end(); ++it) {
            doomed.append(it->data);
        }
    }
    clear();
    Interpreter *interpreter = Interpreter::get();
    for (Variable &value : doomed) {
        // Values of other types have nothing to run and simply go with the local vector; so do
        // extern objects whose class id is -1.
        if (value.getType() == Variable::EXTERN_CLASS && value.getClassId() != -1) {
            interpreter->extern_class(value.getClassId())
                ->destructor(value.getObjectId(), value.getSerial(), interpreter);
        } else if (value.getType() == Variable::USER_CLASS) {
            if (UserClass *user_class = interpreter->getUserClass(value.getClassId())) {
                user_class->runDestructor(value.getObjectId(), value.getSerial());
            }
        }
    }
}

// A full vector doubles its storage to take one more element.
void UserArray::checkGrowth(const char *function) const {
    if (vector.size() == vector.capacity()) {
        // A full vector of 4 is checked for 10 elements, an empty one without storage for 2. The
        // long long factor keeps the doubling from overflowing an int.
        script_check_size(function, 2LL * vector.size() + 2, sizeof(Variable));
    }
}

void UserArray::append_1(ValueStack &stack) {
    checkType("append_1");
    const Variable &value = argument(stack, 0);
    if (type == VECTOR) {
        checkGrowth("UserArray::append_1()");
        vector.append(value);
        return;
    }
    // On a map the one argument is a key, and its value becomes int 0 even if the key was there
    // before with another value.
    map.append(Key{value})->data.setInt(0);
    // Ends a running foreach: its next step reports a bad map iterator.
    iterator = nullptr;
}

void UserArray::append_2(ValueStack &stack) {
    checkType("append_2");
    const Variable &key = argument(stack, 0);
    Variable &value = argument(stack, 1);
    if (type == VECTOR) {
        int index = key.getIntSafe();
        // An index equal to the size is allowed and appends at the end.
        if (index < 0 || index > vector.size()) {
            script_error("UserArray::append_2(): bad array index %d\n", index);
        }
        checkGrowth("UserArray::append_2()");
        vector.append(value);
        // The new element moves down from the end by swaps: 9 put at index 1 of [1, 2, 3] goes
        // through [1, 2, 3, 9] and [1, 2, 9, 3] to [1, 9, 2, 3].
        for (int i = vector.size() - 1; i > index; i--) {
            vector[i].swap(vector[i - 1]);
        }
    } else {
        map.append(Key{key})->data = value;
        iterator = nullptr;
    }
    // With the key gone, the value is on top and serves as the result.
    stack.pop();
}

void UserArray::remove_1(ValueStack &stack) {
    checkType("remove_1");
    const Variable &key = argument(stack, 0);
    if (type == VECTOR) {
        int index = key.getIntSafe();
        if (index < 0 || index >= vector.size()) {
            script_error("UserArray::remove_1(): bad array index %d\n", index);
        }
        vector.remove(index, 1);
    } else {
        map.release(map.remove(Key{key}));
        // The removed entry may be the one the loop stands on, so the loop is ended whichever
        // entry it was.
        iterator = nullptr;
    }
}

void UserArray::remove_0() {
    checkVector("remove_0");
    // Tested first because the index of the last element would be -1 in an empty vector.
    if (vector.size() == 0) {
        script_error("UserArray::remove_0(): bad array length %d\n", 0);
    }
    vector.remove(vector.size() - 1, 1);
}

// On a map the index is a place in key order, not a key: with the keys 10 and 20, index 1 replaces
// the value of key 20. The key itself stays, and nothing is inserted.
void UserArray::set(ValueStack &stack) {
    checkType("set");
    int index = argument(stack, 0).getIntSafe();
    int count = type == VECTOR ? vector.size() : map.size();
    if (index < 0 || index >= count) {
        script_error("UserArray::set(): bad array index %d\n", index);
    }
    const Variable &value = argument(stack, 1);
    (type == VECTOR ? vector[index] : mapAt(index)->data) = value;
    stack.pop();
}

// For a map each call walks from the first entry: reading 1000 entries by index takes 499500
// steps, where foreach goes through them once.
void UserArray::get(ValueStack &stack) {
    checkType("get");
    // The slot holds the index first and the result last, so the index is read out before the
    // assignment.
    Variable &slot = argument(stack, 0);
    int index = slot.getIntSafe();
    int count = type == VECTOR ? vector.size() : map.size();
    if (index < 0 || index >= count) {
        script_error("UserArray::get(): bad array index %d\n", index);
    }
    slot = type == VECTOR ? vector[index] : mapAt(index)->data;
}

// Searches by value from the front and stops at the first match: 7 in [5, 7, 7] gives 1. A map
// answers with the key of the matching entry, and since -1 can itself be a key, the form with a
// default lets the caller choose a distinct answer for "not found".
void UserArray::find(ValueStack &stack, bool with_default) {
    checkType(with_default ? "find_2" : "find_1");
    const Variable &value = argument(stack, 0);
    Variable result;
    if (with_default) {
        result = argument(stack, 1);
    } else {
        result.setInt(-1);
    }
    if (type == VECTOR) {
        for (int i = 0; i < vector.size(); i++) {
            if (vector[i] == value) {
                result.setInt(i);
                break;
            }
        }
    } else {
        for (ValueMap::Iterator it = map.begin(); it != map.end(); ++it) {
            if (it->data == value) {
                result = it->key.value;
                break;
            }
        }
    }
    dropArguments(stack, with_default ? 1 : 0);
    // The result waits in a local until here because, without a default, its slot is the one
    // holding the value being compared.
    stack.top().swap(result);
}

// An index out of range or a missing key is an answer here, not an error. A vector is asked for an
// index, a map for a key.
void UserArray::check_1(ValueStack &stack) {
    checkType("check_1");
    Variable &slot = argument(stack, 0);
    int present;
    if (type == VECTOR) {
        int index = slot.getIntSafe();
        present = index >= 0 && index < vector.size();
    } else {
        present = map.find(Key{slot}) != nullptr;
    }
    slot.setInt(present);
}

// Gives the element, or the second argument when there is none. The map is searched with find, so
// asking for a missing key does not insert it.
void UserArray::check_2(ValueStack &stack) {
    checkType("check_2");
    const Variable &key = argument(stack, 0);
    Variable result = argument(stack, 1);
    if (type == VECTOR) {
        int index = key.getIntSafe();
        if (index >= 0 && index < vector.size()) {
            result = vector[index];
        }
    } else if (Node *node = map.find(Key{key})) {
        result = node->data;
    }
    stack.pop();
    stack.top().swap(result);
}

// On a sorted vector: the index of the last element below the value (-1 for none).
void UserArray::left(ValueStack &stack) {
    checkVector("left");
    Variable &slot = argument(stack, 0);
    int last = vector.size() - 1;
    int result;
    if (last < 0 || slot < vector[0]) {
        result = -1;
    } else if (vector[last] < slot) {
        result = last;
    } else {
        int lo = 0, hi = last;
        // -2 means "still searching"; -1 would not do, because a match at index 0 gives it as a
        // real answer.
        result = -2;
        while (lo <= hi && result == -2) {
            int mid = (lo + hi) / 2;
            if (vector[mid] < slot) {
                lo = mid + 1;
            } else if (slot < vector[mid]) {
                hi = mid - 1;
            } else {
                result = mid - 1;
            }
        }
        if (result == -2) {
            result = lo - 1;
        }
    }
    slot.setInt(result);
}

// On a sorted vector: the index of the first element above the value (-1 for none).
void UserArray::right(ValueStack &stack) {
    checkVector("right");
    Variable &slot = argument(stack, 0);
    int last = vector.size() - 1;
    int result;
    if (last < 0 || vector[last] < slot) {
        result = -1;
    } else if (slot < vector[0]) {
        result = 0;
    } else {
        int lo = 0, hi = last;
        result = -2;
        while (lo <= hi && result == -2) {
            int mid = (lo + hi) / 2;
            if (vector[mid] < slot) {
                lo = mid + 1;
            } else if (slot < vector[mid]) {
                hi = mid - 1;
            } else {
                result = mid;
            }
        }
        if (result == -2) {
            result = hi + 1;
        }
    }
    slot.setInt(result);
}

// Gives 1 when both arrays have equal sizes and equal elements in the same order, so two empty
// ones are the same. Comparing a vector with a map is an error from getVector or getMap, not a 0.
void UserArray::compare(ValueStack &stack) {
    checkType("compare");
    Variable &slot = argument(stack, 0);
    UserArray &other = argumentArray(slot);
    int same = 1;
    if (type == VECTOR) {
        const Vector<Variable> &theirs = other.getVector();
        same = theirs.size() == vector.size();
        for (int i = 0; same && i < vector.size(); i++) {
            same = !(vector[i] != theirs[i]);
        }
    } else {
        const ValueMap &theirs = other.getMap();
        same = theirs.size() == map.size();
        // Both maps are in key order, so equal maps match entry by entry; the sizes were compared
        // first, so b cannot run out before a.
        ValueMap::Iterator a = map.begin(), b = theirs.begin();
        for (; same && a != map.end(); ++a, ++b) {
            same = !(a->key.value != b->key.value) && !(a->data != b->data);
        }
    }
    slot.setInt(same);
}

void UserArray::merge(ValueStack &stack) {
    checkType("merge");
    UserArray &other = argumentArray(argument(stack, 0));
    if (type == VECTOR) {
        // Copied first because the other array may be this one: [1, 2] merged with itself must
        // give [1, 2, 1, 2] without reading from the vector that is growing.
        Vector<Variable> added = other.getVector();
        vector.append(added);
    } else if (&other != this) {
        for (ValueMap::Iterator it = other.getMap().begin(); it != other.map.end(); ++it) {
            // For a key in both maps the other array's value wins: {1: 10, 2: 20} merged with {2:
            // 5, 3: 7} becomes {1: 10, 2: 5, 3: 7}.
            map.append(it->key)->data = it->data;
        }
    }
    resetLoop();
}

void UserArray::copyFrom(const UserArray &other) {
    // Without this test a map copied onto itself would be cleared before it is read.
    if (&other == this) {
        return;
    }
    if (type == VECTOR) {
        // The other array is const here and getVector is not, so the kind is tested directly, with
        // the same message; likewise for maps below.
        if (other.type != VECTOR) {
            script_error("UserArray::getVector(): is not a vector array\n");
        }
        vector = other.vector;
        return;
    }
    if (other.type != MAP) {
        script_error("UserArray::getMap(): is not a map array\n");
    }
    map.clear();
    for (ValueMap::Iterator it = other.map.begin(); it != other.map.end(); ++it) {
        map.append(it->key)->data = it->data;
    }
}

void UserArray::copy(ValueStack &stack) {
    checkType("copy");
    copyFrom(argumentArray(argument(stack, 0)));
    resetLoop();
}

// Both arrays' loops end: neither may keep a position into entries that moved to the other.
void UserArray::swap(ValueStack &stack) {
    checkType("swap");
    UserArray &other = argumentArray(argument(stack, 0));
    if (&other == this) {
        resetLoop();
        return;
    }
    if (type == VECTOR) {
        // Called only for its kind check, which has to fail before anything has moved.
        other.getVector();
        std::swap(vector, other.vector);
    } else {
        other.getMap();
        // The maps change places through a third array. Its kind must be set by hand, because a
        // new array is NONE and copyFrom chooses its branch by the kind.
        UserArray kept(element_type, element_class);
        kept.type = MAP;
        kept.copyFrom(*this);
        copyFrom(other);
        other.copyFrom(kept);
    }
    resetLoop();
    other.resetLoop();
}

void UserArray::sort_0() {
    checkVector("sort_0");
    sortWith(nullptr);
}

// Sorts this vector and carries the companion along: [3, 1, 2] with [30, 10, 20] ends as [1, 2, 3]
// and [10, 20, 30]. The companion's own values are not compared.
void UserArray::sort_1(ValueStack &stack) {
    checkVector("sort_1");
    UserArray &other = argumentArray(argument(stack, 0));
    Vector<Variable> &companion = other.getVector();
    if (companion.size() != vector.size()) {
        script_error("UserArray::sort_1(): bad array size %d\n", companion.size());
    }
    // As its own companion the array would have each exchange done twice, which undoes it.
    sortWith(&other == this ? nullptr : &companion);
}

namespace {

// ret = a + (b - a) * k in the type of the first element of the interpolated arrays.
void interpolate(Variable &ret, int type, const Variable &a, const Variable &b, const Variable &k) {
    using V = Variable;
    switch (type) {
    case V::INT:
    case V::LONG:
    // Whole numbers are interpolated as floats: from 1 to 4 with k = 0.5 the result is the float
    // 2.5, not an int.
    case V::FLOAT: {
        float from = a.getFloatSafe();
        ret.setFloat(from + (b.getFloatSafe() - from) * k.getFloatSafe());
        break;
    }
    case V::DOUBLE: {
        double from = a.getDoubleSafe();
        ret.setDouble(from + (b.getDoubleSafe() - from) * k.getDoubleSafe());
        break;
    }
    case V::VEC3:
        ret.setVec3(::lerp(a.getVec3Safe(), b.getVec3Safe(), k.getFloatSafe()));
        break;
    case V::VEC4:
        ret.setVec4(::lerp(a.getVec4Safe(), b.getVec4Safe(), k.getFloatSafe()));
        break;
    case V::DVEC3:
        ret.setDVec3(::lerp(a.getDVec3Safe(), b.getDVec3Safe(), k.getDoubleSafe()));
        break;
    case V::DVEC4:
        ret.setDVec4(::lerp(a.getDVec4Safe(), b.getDVec4Safe(), k.getDoubleSafe()));
        break;
    case V::IVEC3:
        ret.setIVec3(::lerp(a.getIVec3Safe(), b.getIVec3Safe(), k.getIntSafe()));
        break;
    case V::IVEC4:
        ret.setIVec4(::lerp(a.getIVec4Safe(), b.getIVec4Safe(), k.getIntSafe()));
        break;
    case V::MAT4:
        ret.setMat4(::lerp(a.getMat4Safe(), b.getMat4Safe(), k.getFloatSafe()));
        break;
    case V::DMAT4:
        ret.setDMat4(::lerp(a.getDMat4Safe(), b.getDMat4Safe(), k.getDoubleSafe()));
        break;
    // lerp refuses types above QUAT, so what arrives here is QUAT or a lower type without a case
    // of its own, read as a quaternion.
    default:
        ret.setQuat(slerp(a.getQuatSafe(), b.getQuatSafe(), k.getFloatSafe()));
        break;
    }
}

} // namespace

void UserArray::lerp(ValueStack &stack) {
    checkVector("lerp");
    const Vector<Variable> &a = argumentArray(argument(stack, 0)).getVector();
    const Vector<Variable> &b = argumentArray(argument(stack, 1)).getVector();
    const Variable &k = argument(stack, 2);
    // The receiving vector is not resized: it must already have as many elements as both sources.
    if (a.size() != b.size() || a.size() != vector.size()) {
        script_error("UserArray::lerp(): bad array size %d\n", a.size());
    }
    // The first element of a decides the type for all pairs, and it can be read only if there is
    // one; three empty vectors pass and nothing is done.
    if (a.size() > 0 && a[0].getType() > Variable::QUAT) {
        script_error("UserArray::lerp(): unknown type of argument (%s)\n",
                     Variable::getTypeName(a[0].getType()));
    }
    for (int i = 0; i < a.size(); i++) {
        interpolate(vector[i], a[0].getType(), a[i], b[i], k);
    }
    // The slot of k is left as the result.
    dropArguments(stack, 2);
}

namespace {

// The elements being sorted, and the companion array that every exchange moves alike.
struct SortedElements {
    Vector<Variable> &values;
    Vector<Variable> *companion;

    // Both sorting methods move elements only through this, which keeps each companion element
    // beside its value.
    void exchange(int a, int b) {
        values[a].swap(values[b]);
        if (companion != nullptr) {
            (*companion)[a].swap((*companion)[b]);
        }
    }
    // Sorts the range from b to e, both included. On [2, 3, 1] the 1 is swapped down past the 3
    // and then the 2; a range already in order costs one comparison for each element after the
    // first.
    void insertionSort(int b, int e) {
        for (int k = b + 1; k <= e; k++) {
            for (int m = k; m > b && values[m] < values[m - 1]; m--) {
                exchange(m, m - 1);
            }
        }
    }
};

} // namespace

// Quicksort on an explicit table of pending ranges; a range whose pass exchanged nothing, or
// that finds the table full, is finished by insertion.
void UserArray::sortWith(Vector<Variable> *companion) {
    constexpr int MAX_RANGES = 1024;
    struct Range {
        int b, e;
    };
    Range ranges[MAX_RANGES];
    int depth = 0;
    SortedElements elements{vector, companion};
    if (vector.size() > 1) {
        ranges[depth++] = {0, vector.size() - 1};
    }
    while (depth > 0) {
        Range range = ranges[--depth];
        // A copy, because an exchange may move the middle element while the pass still compares
        // against it.
        Variable pivot = vector[(range.b + range.e) / 2];
        int i = range.b, j = range.e;
        bool exchanged = false;
        while (i <= j) {
            // The range bounds hold both scans inside the range even if operator< does not order
            // the values consistently.
            while (i < range.e && vector[i] < pivot) {
                i++;
            }
            while (j > range.b && pivot < vector[j]) {
                j--;
            }
            if (i < j) {
                elements.exchange(i, j);
                exchanged = true;
            }
            // When i and j meet on one element both still have to step over it, or the loop would
            // not end.
            if (i <= j) {
                i++;
                j--;
            }
        }
        // Cheap for a range already in order: on [1, 2, 3, 4, 5] both scans meet at the 3, and
        // insertion then needs 4 comparisons.
        if (!exchanged) {
            elements.insertionSort(range.b, range.e);
            continue;
        }
        // Each exchange was followed by a step of i and j, so both parts are shorter than the
        // range and the table empties in the end. An element left between j and i is already in
        // its place.
        for (Range part : {Range{range.b, j}, Range{i, range.e}}) {
            if (part.b >= part.e) {
                continue;
            }
            // No range is lost when the table is full: the part is sorted at once, more slowly for
            // a long one.
            if (depth == MAX_RANGES) {
                elements.insertionSort(part.b, part.e);
            } else {
                ranges[depth++] = part;
            }
        }
    }
}
