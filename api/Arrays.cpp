/* The script arrays seen from the application: views over the storage of a script vector array
 * (a Vector of script values) and of a script map array (a UserMap), each in a small heap cell
 * with the interpreter the array belongs to, whose object ids its values hold.
 */

#include "api/VariableValue.h"

#include "corelib/Vector.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"
#include "script/UserMap.h"

#include "Velorin/Interpreter.h"

#include <new>

namespace Velorin {

namespace {

// The whole state of a view: two borrowed pointers. Copies of a view point at the same script
// array, so a write through one shows in the other, and deleting a view frees the cell alone. The
// array must outlive its views, as nothing here tells them that it is gone.
struct VectorCell {
    ::Vector<::Variable> *vector;
    ::Interpreter *interpreter;
};

struct MapCell {
    UserMap *map;
    ::Interpreter *interpreter;
};

struct IteratorCell {
    // Null is the end position. The node belongs to the map, and an iterator does not learn that
    // remove() or clear() has taken its node away.
    UserMap::Node *node;
    ::Interpreter *interpreter;
};

// An unchecked cast from the void * of the exported class; it holds because the constructors of
// ArrayVector are what make the cell.
VectorCell &vectorOf(void *cell) {
    return *static_cast<VectorCell *>(cell);
}

MapCell &mapOf(void *cell) {
    return *static_cast<MapCell *>(cell);
}

IteratorCell &iteratorOf(void *cell) {
    return *static_cast<IteratorCell *>(cell);
}

// The current interpreter's array of the id, which must be an int naming one of its arrays.
UserArray *arrayOf(const Variable &id, const char *function, ::Interpreter *&interpreter) {
    // The id is looked up in the interpreter that is current at this moment. The view keeps that
    // interpreter and goes on using it when another becomes current.
    interpreter = ::Interpreter::get();
    if (interpreter == nullptr)
        script_error("Velorin::Interpreter::%s(): interpreter is NULL\n", function);
    if (id.getType() != ::Variable::INT)
        script_error("Velorin::Interpreter::%s(): unknown variable type\n", function);
    return interpreter->getUserArray(id.getInt());
}

// The element of an index inside the vector.
::Variable &elementOf(const VectorCell &cell, int index, const char *function) {
    // Valid indexes run from 0 to size - 1: with 3 elements both -1 and 3 are refused.
    if (index < 0 || index >= cell.vector->size())
        script_error("Velorin::ArrayVector::%s(): bad index %d\n", function, index);
    return (*cell.vector)[index];
}

// The value in the shared result, as a value of the array's interpreter.
const Variable &resultOf(::Interpreter *interpreter, const ::Variable &value) {
    // One object serves all results, so the next get() or key() writes over it. Two references
    // held from get(0) and get(1) are the same object, with the second value in it; copy the first
    // before asking again.
    Variable &result = exportResult();
    fromScript(result, interpreter, value);
    return result;
}

UserMap::Key keyOf(const MapCell &cell, const Variable &key, const char *function) {
    UserMap::Key engine_key;
    toScript(engine_key.value, cell.interpreter, key, function);
    return engine_key;
}

// Guards stepping and reading. Comparison does without it, so an iterator at the end can still be
// tested against end().
UserMap::Node *nodeAt(const IteratorCell &cell, const char *function) {
    if (cell.node == nullptr)
        script_error("Velorin::ArrayMap::Iterator::%s(): iterator is at the end\n", function);
    return cell.node;
}

} // namespace

// Both pointers are null until a real view is assigned. Such a view may be copied and assigned,
// but its other methods follow the pointer without a test.
ArrayVector::ArrayVector() : cell(new VectorCell{nullptr, nullptr}) {}

ArrayVector::ArrayVector(const ArrayVector &v) : cell(new VectorCell(vectorOf(v.cell))) {}

ArrayVector::~ArrayVector() {
    // Deleted through the typed reference, since delete on the bare void * would not know what it
    // destroys.
    delete &vectorOf(cell);
}

// Points this view at the other's array and leaves the elements of both alone; assigning a view to
// itself changes nothing.
ArrayVector &ArrayVector::operator=(const ArrayVector &v) {
    vectorOf(cell) = vectorOf(v.cell);
    return *this;
}

int ArrayVector::size() const {
    return vectorOf(cell).vector->size();
}

// New elements are int 0; elements past a shrunk size stay in the storage until overwritten.
void ArrayVector::resize(int size) const {
    ::Vector<::Variable> &vector = *vectorOf(cell).vector;
    if (size < 0)
        script_error("Velorin::ArrayVector::resize(): bad size %d\n", size);
    // A named object, so it lives to the end of the function and covers the resize; an unnamed
    // temporary would be gone at the semicolon.
    HooksOf hooks(vectorOf(cell).interpreter);
    vector.resize(size);
}

void ArrayVector::clear() const {
    vectorOf(cell).vector->clear();
}

void ArrayVector::set(int index, const Variable &value) const {
    VectorCell &vector = vectorOf(cell);
    ::Variable &element = elementOf(vector, index, "set");
    // Converts straight into the array's element, whose index was checked first.
    toScript(element, vector.interpreter, value, "Velorin::ArrayVector::set");
}

const Variable &ArrayVector::get(int index) const {
    VectorCell &vector = vectorOf(cell);
    return resultOf(vector.interpreter, elementOf(vector, index, "get"));
}

void ArrayVector::append(const Variable &value) const {
    VectorCell &vector = vectorOf(cell);
    ::Variable element;
    // Converted before the vector grows, so a value that fails to convert does so while the array
    // is still unchanged.
    toScript(element, vector.interpreter, value, "Velorin::ArrayVector::append");
    HooksOf hooks(vector.interpreter);
    vector.vector->append(::Variable());
    // The swap puts the converted value into the new slot without another copy.
    vector.vector->last()->swap(element);
}

void ArrayVector::append(int position, const Variable &value) const {
    VectorCell &vector = vectorOf(cell);
    // A position equal to the size is allowed and adds at the end; the loop below then does not
    // run.
    if (position < 0 || position > vector.vector->size())
        script_error("Velorin::ArrayVector::append(): bad position %d\n", position);
    ::Variable element;
    toScript(element, vector.interpreter, value, "Velorin::ArrayVector::append");
    HooksOf hooks(vector.interpreter);
    ::Vector<::Variable> &elements = *vector.vector;
    elements.append(::Variable());
    elements.last()->swap(element);
    // Carries the new last element down by neighbour swaps, which keeps the order of the others.
    // Inserting x at 1 in a, b, c: a b c x, then a b x c, then a x b c, where i reaches 1 and the
    // loop stops.
    for (int i = elements.size() - 1; i > position; i--)
        elements[i].swap(elements[i - 1]);
}

void ArrayVector::remove(int index) const {
    VectorCell &vector = vectorOf(cell);
    // Called for its range check alone; the element is not used.
    elementOf(vector, index, "remove");
    HooksOf hooks(vector.interpreter);
    vector.vector->remove(index, 1);
}

// Scans from the front and gives the first equal element's index, or -1. The value is converted
// once, so the comparison is between script values.
int ArrayVector::find(const Variable &value) const {
    VectorCell &vector = vectorOf(cell);
    ::Variable engine_value;
    toScript(engine_value, vector.interpreter, value, "Velorin::ArrayVector::find");
    HooksOf hooks(vector.interpreter);
    for (int i = 0; i < vector.vector->size(); i++) {
        if ((*vector.vector)[i] == engine_value)
            return i;
    }
    return -1;
}

ArrayMap::Iterator::Iterator() : cell(new IteratorCell{nullptr, nullptr}) {}

ArrayMap::Iterator::Iterator(const Iterator &it) : cell(new IteratorCell(iteratorOf(it.cell))) {}

ArrayMap::Iterator::~Iterator() {
    delete &iteratorOf(cell);
}

ArrayMap::Iterator &ArrayMap::Iterator::operator=(const Iterator &it) {
    iteratorOf(cell) = iteratorOf(it.cell);
    return *this;
}

// Compares nodes and not interpreters, so the ends of two different maps are equal, both being
// null.
int ArrayMap::Iterator::operator==(const Iterator &it) const {
    return iteratorOf(cell).node == iteratorOf(it.cell).node;
}

int ArrayMap::Iterator::operator!=(const Iterator &it) const {
    return iteratorOf(cell).node != iteratorOf(it.cell).node;
}

ArrayMap::Iterator &ArrayMap::Iterator::operator++() {
    IteratorCell &it = iteratorOf(cell);
    it.node = nodeAt(it, "operator++")->next;
    return *this;
}

ArrayMap::Iterator &ArrayMap::Iterator::operator--() {
    IteratorCell &it = iteratorOf(cell);
    // Refused at the end as well, so end() cannot be stepped back to the last element; a backward
    // walk starts from back().
    it.node = nodeAt(it, "operator--")->previous;
    return *this;
}

// Keeps a copy of the old position, with a heap cell of its own, so the prefix form is cheaper in
// a loop.
ArrayMap::Iterator ArrayMap::Iterator::operator++(int) {
    Iterator before(*this);
    ++*this;
    return before;
}

ArrayMap::Iterator ArrayMap::Iterator::operator--(int) {
    Iterator before(*this);
    --*this;
    return before;
}

const Variable &ArrayMap::Iterator::key() const {
    IteratorCell &it = iteratorOf(cell);
    return resultOf(it.interpreter, nodeAt(it, "key")->key.value);
}

const Variable &ArrayMap::Iterator::get() const {
    IteratorCell &it = iteratorOf(cell);
    return resultOf(it.interpreter, nodeAt(it, "get")->data);
}

ArrayMap::ArrayMap() : cell(new MapCell{nullptr, nullptr}) {}

ArrayMap::ArrayMap(const ArrayMap &m) : cell(new MapCell(mapOf(m.cell))) {}

ArrayMap::~ArrayMap() {
    delete &mapOf(cell);
}

ArrayMap &ArrayMap::operator=(const ArrayMap &m) {
    mapOf(cell) = mapOf(m.cell);
    return *this;
}

int ArrayMap::size() const {
    return mapOf(cell).map->size();
}

void ArrayMap::clear() const {
    MapCell &map = mapOf(cell);
    HooksOf hooks(map.interpreter);
    map.map->clear();
}

void ArrayMap::set(const Variable &key, const Variable &value) const {
    MapCell &map = mapOf(cell);
    UserMap::Key engine_key = keyOf(map, key, "Velorin::ArrayMap::set");
    ::Variable engine_value;
    toScript(engine_value, map.interpreter, value, "Velorin::ArrayMap::set");
    HooksOf hooks(map.interpreter);
    // The map's append() yields the node for the key, and the swap replaces whatever data it held,
    // so setting a key twice keeps the second value.
    map.map->append(engine_key)->data.swap(engine_value);
}

void ArrayMap::append(const Variable &key, const Variable &value) const {
    set(key, value);
}

// Not a pure read: it goes through the map's append() as set() does, so asking for an absent key
// adds it. Use find() to look without changing the map.
const Variable &ArrayMap::get(const Variable &key) const {
    MapCell &map = mapOf(cell);
    UserMap::Key engine_key = keyOf(map, key, "Velorin::ArrayMap::get");
    HooksOf hooks(map.interpreter);
    return resultOf(map.interpreter, map.map->append(engine_key)->data);
}

void ArrayMap::remove(const Variable &key) const {
    MapCell &map = mapOf(cell);
    UserMap::Key engine_key = keyOf(map, key, "Velorin::ArrayMap::remove");
    HooksOf hooks(map.interpreter);
    // The map hands back the node it unlinked, or null when there was none for the key, and the
    // node must then be released separately.
    UserMap::Node *node = map.map->remove(engine_key);
    if (node != nullptr)
        map.map->release(node);
}

ArrayMap::Iterator ArrayMap::find(const Variable &key) const {
    MapCell &map = mapOf(cell);
    UserMap::Key engine_key = keyOf(map, key, "Velorin::ArrayMap::find");
    HooksOf hooks(map.interpreter);
    Iterator it;
    // A null node from the map makes the result equal to end(), which is how a caller tests for a
    // missing key.
    iteratorOf(it.cell) = IteratorCell{map.map->find(engine_key), map.interpreter};
    return it;
}

ArrayMap::Iterator ArrayMap::begin() const {
    MapCell &map = mapOf(cell);
    Iterator it;
    iteratorOf(it.cell) = IteratorCell{map.map->begin().get(), map.interpreter};
    return it;
}

ArrayMap::Iterator ArrayMap::back() const {
    MapCell &map = mapOf(cell);
    Iterator it;
    iteratorOf(it.cell) = IteratorCell{map.map->back(), map.interpreter};
    return it;
}

ArrayMap::Iterator ArrayMap::end() const {
    Iterator it;
    // The node is already null from the default constructor, so the interpreter is all there is to
    // fill in.
    iteratorOf(it.cell).interpreter = mapOf(cell).interpreter;
    return it;
}

ArrayVector Interpreter::getArrayVector(const Variable &id) {
    ::Interpreter *interpreter = nullptr;
    UserArray *array = arrayOf(id, "getArrayVector", interpreter);
    ArrayVector view;
    // The address of the array's own storage, not of a copy: what the view writes, the script
    // sees.
    vectorOf(view.cell) = VectorCell{&array->getVector(), interpreter};
    return view;
}

ArrayMap Interpreter::getArrayMap(const Variable &id) {
    ::Interpreter *interpreter = nullptr;
    UserArray *array = arrayOf(id, "getArrayMap", interpreter);
    ArrayMap view;
    mapOf(view.cell) = MapCell{&array->getMap(), interpreter};
    return view;
}

} // namespace Velorin
