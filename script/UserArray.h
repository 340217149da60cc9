/* UserArray: one script array, reached at run time by its array id.
 *
 * An array is declared with an element type and class (NameSpace::addArray) and takes its kind
 * when its declaration runs (constructor): a size n >= 0 makes it a vector of n default elements
 * of that type. The machine reads and writes elements on the value stack and steps foreach loops
 * through the array's own position.
 *
 * Rules of use:
 * - Elements hold values: object elements hold counted references, never the objects.
 * - One foreach runs over an array at a time: the position belongs to the array.
 * - Map arrays (size -1) and the array methods are not built yet: constructing a map raises
 *   a script error that says so.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Vector.h"
#include "script/ExternBinding.h"
#include "script/Variable.h"

class UserArray : public Allocator<UserArray, 128> {
public:
    enum { NONE = 0, VECTOR, MAP };

    UserArray(int element_type, int element_class);
    virtual ~UserArray() = default;

    int getType() const { return type; }
    Vector<Variable> &getVector();

    // [size]: makes the array a vector of size default elements.
    void constructor(ValueStack &stack);
    // [key] -> [element]; push(key) pushes the element.
    void push(ValueStack &stack);
    void push(const Variable &key, ValueStack &stack);
    // [value, key]: element = value; pop(key) takes [value].
    void pop(ValueStack &stack);
    void pop(const Variable &key, ValueStack &stack);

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

private:
    Variable &element(const Variable &key, const char *caller);
    void checkType(const char *caller) const;

    unsigned char type = NONE;
    unsigned char element_type;
    int element_class;
    Vector<Variable> vector;
    int position = 0;
};
