/* ExternFunctionBase, ExternVariableBase: what the interpreter and the machine ask of an engine
 * function or variable bound into the script language.
 *
 * The binding templates derive from these bases; the interpreter owns every binding it accepts
 * and deletes it with itself. A call of a bound function finds its arguments on the value stack
 * with the first argument on top; run() pops them and pushes exactly one result (int 0 for a
 * function without one).
 *
 * Rules of use:
 * - run() and the value operations raise script errors (script/ScriptError.h) for arguments
 *   they cannot convert; the native function is then not called.
 * - A binding may call back into its interpreter's entry points (nested runs).
 */

#pragma once

#include "script/FixedStack.h"
#include "script/Variable.h"

using ValueStack = FixedStack<Variable>;

class ExternFunctionBase {
public:
    virtual ~ExternFunctionBase() = default;
    virtual int get_num_args() const = 0;
    virtual void run(ValueStack &stack) = 0;
};

class ExternVariableBase {
public:
    virtual ~ExternVariableBase() = default;
    virtual void get_value(Variable &ret) const = 0;
    void push_value(ValueStack &stack) const { get_value(stack.push()); }
    // [index] -> [element index of the value].
    void get_element(ValueStack &stack) const;
    // Pushes the swizzle of the value.
    void get_swizzle(ValueStack &stack, int swizzle) const;
};

inline void ExternVariableBase::get_element(ValueStack &stack) const {
    Variable value;
    get_value(value);
    Variable &index = stack.top();
    Variable element;
    value.getElement(element, index);
    index = element;
}

inline void ExternVariableBase::get_swizzle(ValueStack &stack, int swizzle) const {
    Variable value;
    get_value(value);
    value.getSwizzle(stack.push(), swizzle);
}
