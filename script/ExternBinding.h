/* ExternFunctionBase, ExternVariableBase, ExternClassBase: what the interpreter and the machine
 * ask of an engine function, variable or class bound into the script language.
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
 * - A class registry names its native objects by object id and instance (serial); it owns the
 *   objects that scripts constructed, and deletes them in clear() and in its destructor.
 */

#pragma once

#include "script/FixedStack.h"
#include "script/TypeInfo.h"
#include "script/Variable.h"

using ValueStack = FixedStack<Variable>;

class ExternFunctionBase {
public:
    virtual ~ExternFunctionBase() = default;
    virtual int get_num_args() const = 0;
    // The argument text: one comma-separated entry per argument (empty: required, "[]": an
    // array, else the default value's text), and "..." for any number of further arguments.
    virtual const char *get_args() const { return ""; }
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

class Interpreter;

class ExternClassBase {
public:
    virtual ~ExternClassBase() = default;
    // The identity of the bound class's pointer type.
    virtual const TypeInfo &get_type_info() const = 0;
    // Deletes every object that scripts constructed and forgets every object id.
    virtual void clear() = 0;
    virtual int get_instance(int id) = 0;

    // Constructors: the index to use for a count, its count, and a run that pops the arguments
    // and answers the new object id.
    virtual int get_constructor(int num_args) = 0;
    virtual int get_constructor_num_args(int index) = 0;
    virtual int run_constructor(int index, ValueStack &stack) = 0;
    // The script's delete of a constructed object.
    virtual void destructor(int id, int instance, Interpreter *interpreter) = 0;

    // Member functions by name and count; a run pops the arguments and pushes one result.
    virtual int is_function(const char *name) = 0;
    virtual int get_function(const char *name, int num_args) = 0;
    virtual int get_function_num_args(int index) = 0;
    virtual void run_function(int id, int instance, int index, ValueStack &stack) = 0;
    // The same through the base class of that identity, whose table index refers to.
    virtual void run_function(int id, int instance, int index, const TypeInfo &type,
                              ValueStack &stack) = 0;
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
