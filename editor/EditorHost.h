/* EditorHost: what the editor asks of the engine around it to run its script.
 *
 * The editor stands below the engine core, so it cannot make or drive the engine's
 * interpreters, show the engine's dialogs or take the engine threads' locks itself. The engine
 * implements this interface and installs it before it creates the editor; the editor keeps the
 * interpreter the host makes as an opaque pointer and hands it back for every call.
 *
 * The base answers as an engine with no script support: no interpreter can be made (so no
 * editor script loads), nothing is shown, the window is never closed, and the player lock is one
 * of its own. It is what
 * EditorHost::get gives while none is installed, so an editor works in a test without an
 * engine.
 *
 * Rules of use:
 * - Install with set before the editor exists and remove (set null) after it is gone; main
 *   thread only.
 * - An interpreter is the host's to delete: the editor gives it back through
 *   deleteInterpreter and never uses it afterwards.
 * - The player lock is the one the sound thread holds while it reads the listener's player.
 */

#pragma once

#include "corelib/SpinLock.h"

class EngineInterpreter;

class EditorHost {
public:
    EditorHost() = default;
    virtual ~EditorHost() = default;
    EditorHost(const EditorHost &) = delete;
    EditorHost &operator=(const EditorHost &) = delete;

    // A new interpreter for the editor script, or null.
    virtual EngineInterpreter *createInterpreter() { return nullptr; }
    virtual void deleteInterpreter(EngineInterpreter *) {}
    // The script file into the interpreter, the compiled script cached in the cache path under
    // the cache name: 1, or 0 after a logged error.
    virtual int loadScript(EngineInterpreter *, const char *, const char *) { return 0; }
    // The function's int result, -1 when the script has none, 0 after a script error; hooks 1
    // runs the script modules' per-call hooks around it.
    virtual int runFunction(EngineInterpreter *, const char *, int) { return -1; }
    // The queued callbacks and the waiting script threads: 0 when one failed.
    virtual int runCallbacks(EngineInterpreter *) { return 1; }
    virtual int runWaits(EngineInterpreter *) { return 1; }
    // The interpreter's reports, into the file or (null) the log.
    virtual void getAnalyze(EngineInterpreter *, const char *) {}
    virtual void getDisassemble(EngineInterpreter *, const char *) {}
    virtual void getMemoryUsage(EngineInterpreter *, const char *) {}

    // The engine's error dialog with the last error text under that title.
    virtual void dialogError(const char *) {}
    // The render object's frame around work done outside a frame (a script's load).
    virtual void beginFrame() {}
    virtual void endFrame() {}
    // The engine's splash screen (its world screen) while the editor reads a world section or a
    // saved state: shown or hidden, and one frame of it at a progress from 0 to 100.
    virtual void setSplashEnabled(int) {}
    virtual void renderSplash(int) {}
    // 1 once the user has closed the window.
    virtual int isDone() { return 0; }
    virtual SpinLock &getPlayerLock() { return player_lock; }

    static void set(EditorHost *host);
    static EditorHost *get();

private:
    SpinLock player_lock;
};
