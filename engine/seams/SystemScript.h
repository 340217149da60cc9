/* SystemScript: the engine's system script as start-up, the frame and shutdown drive it, until
 * the engine's script interpreters are built.
 *
 * It stands where the system EngineInterpreter will stand, with that class's operations and
 * results: load (source path, compiled-script cache or null) gives 1 or 0; runFunction (name,
 * whether queued callbacks run) gives the function's int result, -1 when the program has no
 * such function or the result is not an int (which callers treat as success), 0 after a script
 * error; runCallbacks and runWaits give 0 on failure. It owns one script interpreter; the
 * engine's binding modules, queued callbacks and the compiled-script cache are not there yet,
 * so the program sees only the script language.
 *
 * Rules of use: see SeamCalls. The engine's script interpreter replaces it.
 */

#pragma once

#include "corelib/String.h"

#include <memory>

class Interpreter;

class SystemScript {
public:
    SystemScript();
    ~SystemScript();

    // The script language's version text.
    static const char *getVersion();

    // The external defines of every interpreter's next load (a comma-separated list of NAME or
    // NAME=VALUE), kept for the process; clearExterns forgets them at shutdown.
    static void setDefines(const char *defines);
    static void clearExterns();
    int load(const char *path, const char *cache);
    int runFunction(const char *name, int callbacks);
    int runCallbacks();
    int runWaits();

private:
    std::unique_ptr<Interpreter> interpreter;
};
