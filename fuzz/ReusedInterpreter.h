/* ReusedInterpreter: one script interpreter kept for the whole fuzz process and emptied before
 * every input.
 *
 * Making an interpreter registers the whole core library, which under the sanitizers costs
 * about as much as running a small program many times over: a target that made new ones for
 * every input would run a few dozen inputs a second. clear() drops everything an input leaves
 * behind (the program, its values, arrays, classes, threads and expressions, the objects of the
 * bound classes) and keeps only the registry, the defines and the pragmas. It also keeps one
 * unregistered scope alive: while a scope lives, the scopes' pool keeps its chunk, which every
 * compile would otherwise allocate and clear again.
 *
 * Rules of use:
 * - Declare it as a static of the target's LLVMFuzzerTestOneInput (one per role, say the
 *   optimized and the unoptimized compiler) and take it with next() at the start of each input.
 * - Bind extra classes, defines and pragmas only in the setup function, which runs once: an
 *   input must not change what the next one starts from.
 */

#pragma once

#include "script/Interpreter.h"
#include "script/NameSpace.h"

#include <memory>

class ReusedInterpreter {
public:
    using Setup = void (*)(Interpreter &);

    explicit ReusedInterpreter(Setup setup = nullptr) {
        if (setup != nullptr) {
            setup(interpreter);
        }
    }

    // The interpreter, emptied of whatever the last input left in it.
    Interpreter &next() {
        interpreter.clear();
        return interpreter;
    }
    // The interpreter as the running input left it.
    Interpreter &current() { return interpreter; }

private:
    Interpreter interpreter;
    std::unique_ptr<NameSpace> pooled_scope = std::make_unique<NameSpace>();
};
