// WorldExpression.call across interpreters.

#include "bindings/world/WorldExpressionCall.h"

#include "engine/EngineExpression.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"
#include "script/OwnedValue.h"
#include "script/ScriptError.h"
#include "world/WorldExpression.h"

#include <initializer_list>

namespace {

// Bounds both local arrays in callExpression. The TYPES table with its entries for zero to four
// values, the four pointers passed to runFunction and the instantiations at the end of the file
// follow the same limit, so a change here has to reach all of them.
constexpr int MAX_VALUES = 4;

// The interpreter of the world's script expressions, when the node has a compiled expression.
Interpreter *targetOf(const WorldExpression *node, const char *caller) {
    World *world = engine_globals.world;
    EngineExpression *expression = world != nullptr ? world->getExpression() : nullptr;
    // script_error has to leave the function for good: the return below uses expression without
    // another null test. A missing world ends up here too, as a null expression.
    if (node->getExpressionID() == -1 || expression == nullptr)
        script_error("%s(): bad expression\n", caller);
    return expression->getInterpreter();
}

// Looks up the function, copies each value into the target interpreter, runs the function there
// and brings the result back. The lookup comes before the copying, so an unknown function is
// reported before a value that cannot be shared.
Variable callExpression(WorldExpression *node, const char *name,
                        std::initializer_list<const Variable *> values) {
    int count = int(values.size());
    // The count becomes part of the name used in errors: two values give
    // "world_expression_call_2".
    StringStack<64> caller = String::format("world_expression_call_%d", count);
    Interpreter *target = targetOf(node, caller.get());
    int function = target->getExpressionFunction(node->getExpressionID(), name, count);
    Interpreter *current = Interpreter::get();
    // The copies own what arguments points to, so they have to stay alive until runFunction has
    // returned.
    OwnedValue copies[MAX_VALUES];
    Variable *arguments[MAX_VALUES] = {};
    int num = 0;
    for (const Variable *value : values) {
        // Each value is first owned under the calling interpreter and only then handed to the
        // target; handTo needs that owner as its starting point.
        copies[num].copy(current, *value);
        copies[num].handTo(target, caller.get());
        arguments[num] = &copies[num].value;
        num++;
    }
    // Indexed by count, with one "*" for each value: count 2 picks "*,*". The slots above the
    // count stay null in arguments, here arguments[2] and arguments[3].
    static const char *const TYPES[] = {"", "*", "*,*", "*,*,*", "*,*,*,*"};
    OwnedValue result(target);
    if (count == 0)
        target->runFunction(result.value, function);
    else
        target->runFunction(result.value, function, count, TYPES[count], arguments[0], arguments[1],
                            arguments[2], arguments[3]);
    // The result was produced under the target, so it changes hands before the script that made
    // the call receives it.
    result.handTo(current, caller.get());
    return result.value;
}

} // namespace

template <class... Values>
Variable world_expression_call(WorldExpression *node, const char *name, const Values &...values) {
    // Stops a fifth value at compile time, before it could be written past the end of copies and
    // arguments.
    static_assert(sizeof...(Values) <= MAX_VALUES);
    return callExpression(node, name, {&values...});
}

// The template's body is visible in this file only, so callers elsewhere can link just the value
// counts instantiated here.
template Variable world_expression_call<>(WorldExpression *, const char *);
template Variable world_expression_call<Variable>(WorldExpression *, const char *,
                                                  const Variable &);
template Variable world_expression_call<Variable, Variable>(WorldExpression *, const char *,
                                                            const Variable &, const Variable &);
template Variable world_expression_call<Variable, Variable, Variable>(
    WorldExpression *, const char *, const Variable &, const Variable &, const Variable &);
template Variable
world_expression_call<Variable, Variable, Variable, Variable>(WorldExpression *, const char *,
                                                              const Variable &, const Variable &,
                                                              const Variable &, const Variable &);
