/* Expression: a script's handle on an expression compiled into its interpreter, with named
 * parameters, so that a script compiles a formula or a code snippet at run time and evaluates it
 * with up to four arguments.
 *
 *     Expression e = new Expression("{ float a, b; return a * b; }", "a,b");
 *     e.run(2, 3);  // sets a and b, then runs: 6
 *
 * The names are split at commas; empty pieces are skipped and blanks are kept ("a, b" names
 * "a" and " b"). run_n assigns its n arguments to the variables of those names in order (a name
 * the expression lacks is logged and skipped) and runs the expression inside the interpreter
 * that is already running the script's call.
 *
 * Rules of use:
 * - Every call goes to the interpreter that was current at construction; use the object only
 *   from scripts of that interpreter.
 * - A source that does not compile still makes an object: isCompiled() is 0 and every other
 *   method raises "Expression::<method>(): bad expression" (run_0 ... run_4 for run).
 * - Destruction removes the expression from the interpreter; its code stays until the
 *   interpreter is cleared.
 * - The saved form is the id and the names; restoring compiles nothing, the id refers to the
 *   expression table that the interpreter's own saved state brings back.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/Variable.h"

class Interpreter;
class Stream;

class Expression {
public:
    // No expression (the form a saved object is restored into).
    Expression();
    // names may be null: no parameters.
    Expression(const char *source, const char *names);
    virtual ~Expression();
    Expression(const Expression &) = delete;
    Expression &operator=(const Expression &) = delete;

    int isCompiled() const;

    void setName(const char *name);
    const char *getName() const;

    Variable run_0();
    Variable run_1(const Variable &a);
    Variable run_2(const Variable &a, const Variable &b);
    Variable run_3(const Variable &a, const Variable &b, const Variable &c);
    Variable run_4(const Variable &a, const Variable &b, const Variable &c, const Variable &d);

    int isFunction(const char *name, int num_args) const;
    int getFunction(const char *name, int num_args) const;
    int isVariable(const char *name) const;
    void setVariable(const char *name, const Variable &value);
    Variable getVariable(const char *name) const;

    // int id, int number of names, then each name as a string; both answer 1, restore 0 on a
    // stream that ends too early.
    int saveState(Stream *s) const;
    int restoreState(Stream *s);

private:
    // The interpreter that holds a live expression; raises the method's error otherwise.
    Interpreter *compiled(const char *method) const;
    Variable run(int count, const Variable *const *arguments);

    Interpreter *interpreter;
    int id = -1;
    Vector<String> names;
};
