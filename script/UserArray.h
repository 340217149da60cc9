/* UserArray: one script array, reached at run time by its array id.
 *
 * An array is declared with an element type and class (NameSpace::addArray) and takes its kind
 * when its declaration runs (constructor): a size n >= 0 makes it a vector of n default elements
 * of that type, the size -1 an empty map. A map orders its keys by the values' operator<; two
 * keys are the same key when neither is less than the other. The machine reads and writes
 * elements on the value stack, steps foreach loops through the array's own position and calls
 * the methods by number (runFunction, script/UserArrayMethods.cpp).
 *
 * Rules of use:
 * - Elements hold values: object elements hold counted references, never the objects.
 * - One foreach runs over an array at a time: the position belongs to the array. The map
 *   position is either the end or a node of this array's own map: every operation that removes
 *   entries or exchanges contents puts it back to the end, so a loop whose array changed under
 *   it stops with a "bad map iterator" error instead of walking freed or foreign entries.
 * - Methods take their arguments from the value stack, the first on top, and leave one result.
 * - restoreState trusts no count of the saved bytes; a damaged state is a script error.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Vector.h"
#include "script/ExternBinding.h"
#include "script/UserMap.h"
#include "script/Variable.h"

class Stream;

class UserArray : public Allocator<UserArray, 128> {
public:
    enum { NONE = 0, VECTOR, MAP };

    // A map key: keys are equal when neither is less than the other (script/UserMap.h).
    using Key = UserMap::Key;
    using ValueMap = UserMap;

    UserArray(int element_type, int element_class);
    virtual ~UserArray() = default;

    int getType() const { return type; }
    int getElementType() const { return element_type; }
    int getElementClass() const { return element_class; }
    Vector<Variable> &getVector();
    ValueMap &getMap();

    // The method number of a name and argument count, and the argument text of a method
    // ("[]" marks an array argument).
    static int getFunction(const char *name, int num_args);
    static int getFunctionNumArgs(int number);
    static const char *getFunctionArgs(int number);
    void runFunction(int number, ValueStack &stack);

    // [size]: a vector of size default elements, or an empty map for -1.
    void constructor(ValueStack &stack);
    // [key] -> [element]; push(key) pushes the element.
    void push(ValueStack &stack);
    void push(const Variable &key, ValueStack &stack);
    // [value, key]: element = value; pop(key) takes [value]. A missing map key is inserted.
    void pop(ValueStack &stack);
    void pop(const Variable &key, ValueStack &stack);

    // The element of a vector at an int key in range, without a call: the machine reads and
    // writes vector elements most often. Null sends every other case to push and pop, which
    // raise the errors.
    Variable *vectorSlot(const Variable &key) {
        if (type != VECTOR || key.getType() != Variable::INT) {
            return nullptr;
        }
        unsigned index = static_cast<unsigned>(key.getInt());
        return index < static_cast<unsigned>(vector.size()) ? &vector[static_cast<int>(index)]
                                                            : nullptr;
    }

    // Elements and swizzles of elements: [key, index] -> [element index of element key],
    // [key] -> [swizzle], [value, key, index] and [value, key] for the writes.
    void pushElement(ValueStack &stack);
    void pushSwizzle(ValueStack &stack, int swizzle);
    void popElement(ValueStack &stack);
    void popSwizzle(ValueStack &stack, int swizzle);

    // foreach: the answers say whether the loop variable received an element.
    int forEachInit(Variable &variable);
    int forEachStep(Variable &variable);
    int forEachKeyInit(Variable &variable);
    int forEachKeyStep(Variable &variable);

    void saveState(Stream *s) const;
    void restoreState(Stream *s);

private:
    using Node = ValueMap::Node;

    // The element of a key: read finds it, write inserts a missing map key.
    Variable &element(const Variable &key, const char *caller, bool write);
    Variable &vectorElement(const Variable &key, const char *caller);
    void checkType(const char *caller) const;
    void checkVector(const char *caller) const;
    void checkGrowth(const char *function) const;
    void resetLoop();
    // The map position one entry on, the end after the last.
    void advance();
    Node *mapAt(int index) const;
    UserArray &argumentArray(const Variable &id) const;

    // The methods, by number; each finds its arguments on the stack (first on top).
    void size(ValueStack &stack);
    void resize(ValueStack &stack);
    void clear();
    void destroy();
    void append_1(ValueStack &stack);
    void append_2(ValueStack &stack);
    void remove_1(ValueStack &stack);
    void remove_0();
    void set(ValueStack &stack);
    void get(ValueStack &stack);
    void find(ValueStack &stack, bool with_default);
    void check_1(ValueStack &stack);
    void check_2(ValueStack &stack);
    void left(ValueStack &stack);
    void right(ValueStack &stack);
    void compare(ValueStack &stack);
    void merge(ValueStack &stack);
    void copy(ValueStack &stack);
    void swap(ValueStack &stack);
    void sort_0();
    void sort_1(ValueStack &stack);
    void lerp(ValueStack &stack);

    void copyFrom(const UserArray &other);
    void sortWith(Vector<Variable> *companion);

    unsigned char type = NONE;
    unsigned char element_type;
    int element_class;
    Vector<Variable> vector;
    ValueMap map;
    int position = 0;
    Node *iterator = nullptr;
};
