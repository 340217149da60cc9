/* VariableHooks: what a script value asks of the interpreter that gave out its object ids.
 *
 * A user-class value (type 14) names a script object by class id, object id and serial; an
 * extern-class value (type 15) names a bound engine object by the extern class's type id in the
 * interpreter, object id and serial. Only the interpreter can resolve those ids, so values go
 * through this interface for reference counting, object lookups, class names and the operator
 * functions of script classes. The interpreter implements it and makes itself current around
 * every entry point that runs script code.
 *
 * Rules of use:
 * - With no current hooks, references are not counted and objects read as vanished.
 * - The release hooks run in destructors and during unwinding. They should not throw; a text
 *   thrown anyway is caught by Variable::releaseObject and written to the log.
 * - Values call the count hooks only for ids other than -1. The interpreter decides what an id
 *   means: with no program loaded, or for a stale serial, they change nothing.
 * - Lookups answer null for a vanished object (a stale serial); they do not raise.
 * - Operator numbers are those of the script classes' special functions (OPERATOR_*).
 * - Where the interpreter already has an operation of that name (getUserClassObject,
 *   getUserClassName, getExternClassName, user_class_operator), the hook is that operation.
 */

#pragma once

#include "corelib/String.h"

class ExternClassBase;
class Variable;
struct TypeInfo;

class VariableHooks {
public:
    // The special functions of a script class that values call, by number.
    enum {
        OPERATOR_MUL = 0,
        OPERATOR_DIV,
        OPERATOR_MOD,
        OPERATOR_ADD,
        OPERATOR_SUB,
        OPERATOR_SHL,
        OPERATOR_SHR,
        OPERATOR_EQ,
        OPERATOR_NE,
        OPERATOR_LE,
        OPERATOR_GE,
        OPERATOR_LT,
        OPERATOR_GT,
        OPERATOR_SET,
        OPERATOR_GET,
    };

    virtual ~VariableHooks() = default;

    static VariableHooks *current() { return current_hooks; }
    // Makes hooks current and answers the ones that were current before (for restoring).
    static VariableHooks *setCurrent(VariableHooks *hooks) {
        VariableHooks *previous = current_hooks;
        current_hooks = hooks;
        return previous;
    }

    // Script objects: reference counts, the instance pointer, names and operator functions.
    virtual void grabUserObject(int class_id, int object_id, int serial) = 0;
    virtual void releaseUserObject(int class_id, int object_id, int serial) = 0;
    virtual void *getUserClassObject(int class_id, int object_id, int serial) = 0;
    virtual StringStack<256> getUserClassName(int class_id) = 0;
    // Whether the class or one of its bases has the qualified name.
    virtual int isUserClassBase(int class_id, const char *name) = 0;
    virtual int hasUserClassOperator(int class_id, int op) = 0;
    // Runs the class's operator function on (left, right), or on (a, b, c) for OPERATOR_SET,
    // and stores its result in ret; raises a script error when the class has no such function.
    virtual void user_class_operator(Variable &ret, int class_id, int op, const Variable &left,
                                     const Variable &right) = 0;
    virtual void user_class_operator(Variable &ret, int class_id, int op, const Variable &a,
                                     const Variable &b, const Variable &c) = 0;

    // Bound engine objects: reference counts, the native pointer and names.
    virtual void grabExternObject(int type_id, int object_id, int serial) = 0;
    virtual void releaseExternObject(int type_id, int object_id, int serial) = 0;
    virtual void *getExternObject(int type_id, int object_id, int serial) = 0;
    virtual StringStack<256> getExternClassName(int type_id) = 0;
    // Whether the class of type_id is the bound class called name or derives from it.
    virtual int isExternClassBase(int type_id, const char *name) = 0;
    // Whether any bound class holds the object among the ones that scripts constructed.
    virtual int isConstructedExternObject(void *object) = 0;
    // The registry of a type id (a script error for a bad one), and the type id of a bound class
    // by identity or by name ("::" allowed), -1 when there is none.
    virtual ExternClassBase *extern_class(int type_id) const = 0;
    virtual int getNumExternClasses() const = 0;
    virtual int findExternClass(const TypeInfo &type) const = 0;
    virtual int getExternClassID(const char *name) const = 0;

private:
    static inline VariableHooks *current_hooks = nullptr;
};
