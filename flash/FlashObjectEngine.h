/* FlashObjectEngine: the object (type 12) through which a movie's scripts reach the engine, and
 * through which the engine's scripts reach the movie. The contexts of a movie share one, bound as
 * "engine" and "Engine".
 *
 * Script side, its natives (a table of its own): "logMessage", "logWarning", "logError",
 * "logFatal"; "systemSet", "systemGet", "systemCall" and the same for the world and the editor,
 * which read, write and call the globals and functions of those script interpreters (a call
 * passes up to six arguments after the name); "consoleRun", "consoleIsVariable" and the int,
 * float and string gets and sets of console variables. They reach the engine through FlashHost
 * (flash/FlashHost.h) and log under "flash_engine_" and the method's name in snake case.
 *
 * Engine side, through the root clip's context: variables, arrays and functions of the movie by
 * name, for the widget that shows it.
 *
 * Values cross between the languages only by the two conversions (get_variable): ints,
 * floats, doubles and strings as they are, a long by its low 32 bits, bool as int; null and
 * undefined become int 0. Anything else logs "get_variable(): can't convert <type> to
 * FlashVariable" (or "... to Variable") and becomes undefined (int 0).
 *
 * Rules of use: main thread only. A function that the engine side runs may delete the widget
 * and its movie; the movie then stays until its outermost run returns (Flash::release).
 */

#pragma once

#include "flash/FlashObject.h"

#include <memory>

class String;
class Variable;

class FlashObjectEngine : public FlashObject {
public:
    explicit FlashObjectEngine(Flash *movie);
    ~FlashObjectEngine() override;

    int isVariable(const char *name);
    void setVariable(const char *name, const Variable &value);
    Variable getVariable(const char *name);
    int isArray(const char *name);
    // Copies the current script interpreter's array of that id into the movie's array (set) or
    // the movie's array into the script's (get; a length the machine cannot allocate is the
    // script's error).
    void setArray(const char *name, int id);
    void getArray(const char *name, int id);
    int isFunction(const char *name);
    // The function of that name with up to four arguments (more are not passed).
    Variable runFunction(const char *name, int num_args = 0, const Variable *args = nullptr);

    // The two conversions.
    static FlashVariable get_variable(const Variable &value);
    static Variable get_variable(const FlashVariable &value);

private:
    FlashContext *getRootContext() const;

    std::unique_ptr<FlashNatives> table;
};
