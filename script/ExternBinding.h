/* ExternFunctionBase, ExternVariableBase, ExternClassBase: what the interpreter, the machine and
 * script values ask of an engine function, variable or class bound into the script language.
 *
 * The binding templates (script/ExternFunction.h, ExternVariable.h, ExternClass.h) derive from
 * these bases; the interpreter owns every binding it accepts and deletes it with itself. A call
 * of a bound function finds its arguments on the value stack with the first argument on top;
 * run() pops them and pushes exactly one result (int 0 for a function without one), into the
 * entry that held the deepest argument.
 *
 * A class registry names the native objects that scripts see by object id and instance (the
 * serial of the id's current occupant), counts the values that refer to each id, and owns the
 * objects that scripts constructed or that were handed over to it ("append"); "managed" objects
 * are in addition deleted when their last reference goes.
 *
 * Rules of use:
 * - run() and the value operations raise script errors (script/ScriptError.h) for arguments
 *   they cannot convert; the native function is then not called.
 * - A binding may call back into its interpreter's entry points (nested runs); it copies the
 *   arguments it still needs first.
 * - Argument texts: comma-separated, one entry per argument: empty for a required argument, a
 *   default value in script syntax, "[]" for an array passed by id, a last "..." for any number
 *   of further arguments, which the native function pops itself (their count first). A null
 *   text is an empty one.
 */

#pragma once

#include "corelib/String.h"
#include "script/FixedStack.h"
#include "script/TypeInfo.h"
#include "script/Variable.h"

#include <memory>
#include <typeinfo>

using ValueStack = FixedStack<Variable>;

class Interpreter;
class Stream;

// The argument text of a binding: a private copy, or none.
class ExternArgumentText {
public:
    explicit ExternArgumentText(const char *text)
        : text(text != nullptr ? std::make_unique<String>(text) : nullptr) {}
    const String &get() const { return text != nullptr ? *text : empty(); }
    // The text to give a clone: null when there is none.
    const char *copy() const { return text != nullptr ? text->get() : nullptr; }

private:
    static const String &empty();
    std::unique_ptr<String> text;
};

// One declaration line: prefix, result, " ", name, "(", the argument names joined by ",", ");\n".
// A null result leaves out the result and its blank (constructors).
StringStack<256> externDeclaration(const char *prefix, const char *result, const char *name,
                                   const char *const *arguments, int num_args);

class ExternFunctionBase {
public:
    virtual ~ExternFunctionBase() = default;
    virtual ExternFunctionBase *clone() const = 0;
    virtual int get_num_args() const = 0;
    virtual const String &get_args() const = 0;
    virtual StringStack<256> get_declaration(const char *name) const = 0;
    virtual void run(ValueStack &stack) = 0;
};

class ExternVariableBase {
public:
    virtual ~ExternVariableBase() = default;
    virtual ExternVariableBase *clone() const = 0;
    virtual StringStack<256> get_declaration(const char *name) const = 0;
    virtual void get_value(Variable &ret) const = 0;
    void push_value(ValueStack &stack) const { get_value(stack.push()); }
    // [index] -> [element index of the value].
    void get_element(ValueStack &stack) const;
    // Pushes the swizzle of the value.
    void get_swizzle(ValueStack &stack, int swizzle) const;
};

class ExternClassBase {
public:
    virtual ~ExternClassBase() = default;
    // A registry of the same class with the same bindings and empty object tables.
    virtual ExternClassBase *clone() const = 0;

    // Identity: the class's pointer type; is_type also accepts the const pointer and the bases.
    virtual const TypeInfo &get_type_info() const = 0;
    virtual int is_type(const TypeInfo &type) const = 0;
    virtual ExternClassBase *get_base_class(const TypeInfo &type) = 0;
    // The native class, and the most derived class of an object of it (null when the class has
    // no virtual functions and so no run-time type): class_cast follows the object's own class.
    virtual const std::type_info &get_native_type() const = 0;
    virtual const std::type_info *get_dynamic_type(void *object) const = 0;
    // Whether an object that source holds is one of this class, by the rule of the class's
    // family (ExternClass::setFamily): 1 or 0; -1 when no rule covers source.
    virtual int is_object_of(const ExternClassBase *, void *) const { return -1; }
    // The declaration text of extern_info, under the name the class is registered by.
    virtual StringStack<256> get_info(const char *name) const = 0;
    // Deletes every constructed object and empties the object tables.
    virtual void clear() = 0;

    // Saved sections (see ExternClassObjects.h).
    virtual int save_object_state(Stream *s, void *object) const = 0;
    virtual void save_constructed_objects(Stream *s, Interpreter *interpreter) const = 0;
    virtual void save_objects(Stream *s, Interpreter *interpreter) const = 0;
    virtual void *restore_object_state(Stream *s) const = 0;
    virtual void restore_constructed_objects(Stream *s, Interpreter *interpreter) = 0;
    virtual void restore_objects(Stream *s, Interpreter *interpreter) = 0;

    // The object table: ids and instances of the objects that values name.
    virtual int get_num_objects() const = 0;
    virtual int add_object(void *object) = 0;
    virtual int find_object(void *object) const = 0;
    virtual void remove_object(int id) = 0;
    // The destructor hook: the object leaves the object and constructed tables, not deleted;
    // safe from any thread.
    virtual void forget_object(const void *object) = 0;
    virtual void replace_object(int id, void *object) = 0;
    virtual void *get_object(int id, int instance) const = 0;
    virtual int get_instance(int id) const = 0;

    // Constructors: the index to use for a count, its count and text, and a run that pops the
    // arguments and answers the new object id.
    virtual int get_num_constructors() const = 0;
    virtual int get_constructor(int num_args) const = 0;
    virtual int get_constructor_num_args(int index) const = 0;
    virtual const String &get_constructor_args(int index) const = 0;
    virtual int run_constructor(int index, ValueStack &stack) = 0;

    // The constructed table (objects the interpreter owns) and the managed set.
    virtual int add_constructed_object(void *object) = 0;
    virtual int find_constructed_object(void *object) const = 0;
    virtual void remove_constructed_object(int slot) = 0;
    virtual void manage_constructed_object(int slot) = 0;
    virtual void *get_constructed_object(int slot) const = 0;
    // The script's delete of a constructed object.
    virtual void destructor(int id, int instance, Interpreter *interpreter) = 0;
    // Objects the engine keeps (class-wide, or marked when a row hands them out): a script can
    // never own them, so class_append refuses them. A mark lasts while the object keeps its id.
    virtual int is_kept(void *object) const = 0;
    virtual void keep_object(void *object) = 0;
    // Reference counts of the values that name an id.
    virtual void grab_object(int id, int instance) = 0;
    virtual void release_object(int id, int instance, Interpreter *interpreter) = 0;

    // Member functions by name and count, own ones first, then the inherited ones; a run pops
    // the arguments and pushes one result.
    virtual int get_num_functions() const = 0;
    virtual int is_function(const char *name) const = 0;
    virtual int get_function(const char *name, int num_args) const = 0;
    virtual const String &get_function_name(int index) const = 0;
    virtual int get_function_num_args(int index) const = 0;
    virtual const String &get_function_args(int index) const = 0;
    virtual void run_function(void *object, int index, ValueStack &stack) = 0;
    // Through the base class of that identity, whose table index refers to.
    virtual void run_function(int id, int instance, int index, const TypeInfo &type,
                              ValueStack &stack) = 0;
    virtual void run_function(int id, int instance, int index, ValueStack &stack) = 0;

    // Bytes held by the object tables.
    virtual int get_memory_usage() const = 0;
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
