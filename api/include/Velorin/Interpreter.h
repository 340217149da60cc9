/* Velorin::Interpreter: the application's way into the script arrays of the current interpreter.
 *
 * Scripts hand their arrays to application functions as int ids. getArrayVector and getArrayMap
 * give a view over the array of that id in the current interpreter: the view reads and changes
 * the array in place, and stays valid while the array grows or shrinks, until the array or its
 * interpreter goes. Copies of a view share the array. Results of get, key and the iterator's get
 * come back in the one shared result value, overwritten by the next such call.
 *
 * ArrayMap orders its keys by the script language's <; two keys are the same when neither is less
 * than the other. get of a missing key inserts it with int 0; append is set.
 *
 * Errors throw their message as a const char *: an id that is not an int, not an array of the
 * current interpreter or of the other kind, no current interpreter, an index outside the vector
 * ("Velorin::ArrayVector::get(): bad index 5\n"), a negative size, reading or stepping an
 * iterator at the end, keys that the script cannot compare.
 *
 * Rules of use:
 * - Use a view only while its array exists. Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Variable.h"

namespace Velorin {

class VELORIN_API ArrayVector {
public:
    ArrayVector(const ArrayVector &v);
    ~ArrayVector();
    ArrayVector &operator=(const ArrayVector &v);

    int size() const;
    void resize(int size) const;
    void clear() const;
    void set(int index, const Variable &value) const;
    const Variable &get(int index) const;
    void append(const Variable &value) const;
    void append(int position, const Variable &value) const;
    void remove(int index) const;
    int find(const Variable &value) const;

private:
    friend class Interpreter;
    ArrayVector();

    void *cell;
};

class VELORIN_API ArrayMap {
public:
    class VELORIN_API Iterator {
    public:
        Iterator();
        Iterator(const Iterator &it);
        ~Iterator();
        Iterator &operator=(const Iterator &it);

        int operator==(const Iterator &it) const;
        int operator!=(const Iterator &it) const;
        Iterator &operator++();
        Iterator &operator--();
        Iterator operator++(int);
        Iterator operator--(int);
        const Variable &key() const;
        const Variable &get() const;

    private:
        friend class ArrayMap;

        void *cell;
    };

    ArrayMap(const ArrayMap &m);
    ~ArrayMap();
    ArrayMap &operator=(const ArrayMap &m);

    int size() const;
    void clear() const;
    void set(const Variable &key, const Variable &value) const;
    void append(const Variable &key, const Variable &value) const;
    const Variable &get(const Variable &key) const;
    void remove(const Variable &key) const;
    Iterator find(const Variable &key) const;
    Iterator begin() const;
    Iterator back() const;
    Iterator end() const;

private:
    friend class Interpreter;
    ArrayMap();

    void *cell;
};

class VELORIN_API Interpreter {
public:
    static ArrayVector getArrayVector(const Variable &id);
    static ArrayMap getArrayMap(const Variable &id);
};

} // namespace Velorin
