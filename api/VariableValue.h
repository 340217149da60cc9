/* VariableValue: how the library reaches the engine value behind a Velorin::Variable, and the
 * values the whole exported interface shares.
 *
 * The engine value is an OwnedValue (script/OwnedValue.h): the script value with the
 * interpreter whose object ids it holds. Values move between handles and scripts only through
 * fromScript (a value of an interpreter's into a handle) and toScript (a handle's value stored
 * into an interpreter's, an object bound again there).
 *
 * export_result is the one value through which every operation returning a const Variable &
 * hands out its result; export_arguments the eight through which scripts pass arguments to the
 * application's functions. Both exist from the engine's start to its shutdown and are set to
 * int 0 whenever an engine interpreter goes (resetExportValues), so that no reference outlives
 * its interpreter.
 *
 * Rules of use: main thread only, but for the pool.
 */

#pragma once

#include "script/OwnedValue.h"

#include "Velorin/Variable.h"

namespace Velorin {

class VariablePool;

inline OwnedValue &ownedOf(const Variable &v) {
    return *static_cast<OwnedValue *>(v.getInternal());
}

// The value of the interpreter's into the handle.
void fromScript(const Variable &handle, ::Interpreter *interpreter, const ::Variable &value);
// The handle's value into dest, a value of the interpreter's; a script-class instance of another
// interpreter is refused with the error of function.
void toScript(::Variable &dest, ::Interpreter *interpreter, const Variable &handle,
              const char *function);

static constexpr int NUM_EXPORT_ARGUMENTS = 8;
Variable &exportResult();
Variable &exportArgument(int num);
void resetExportValues();

VariablePool &variablePool();

} // namespace Velorin
