/* WorldExpression.call: a function of an expression node's compiled expression, run by name
 * with up to four values.
 *
 * The expression lives in the interpreter of the world's script expressions, which need not be
 * the interpreter of the calling script: the values are handed over as script values pass
 * between interpreters (script/OwnedValue.h: engine objects are bound again in the target,
 * script-class objects refused), and the result comes back the same way. The target runs the
 * function as an entry point of its own, outside its modules' begin and end, so callbacks set
 * there join the modules of the interpreter that runs.
 *
 * Errors, raised in the calling script (N is the number of values):
 * - "world_expression_call_N(): bad expression\n" for a node whose text did not compile, or
 *   while no world's expressions exist, before anything else;
 * - Interpreter::getExpressionFunction's error for a function of that name and count it lacks;
 * - "\"world_expression_call_N\"(): can't share user class between interpreters\n".
 */

#pragma once

#include "script/Variable.h"

class WorldExpression;

template <class... Values>
Variable world_expression_call(WorldExpression *node, const char *name, const Values &...values);
