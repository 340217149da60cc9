/* FlashHost: what a movie's engine object asks of the engine around the player.
 *
 * The Flash player stands below the engine core, so it cannot include the objects its engine
 * object reaches: the script interpreters of the system, the loaded world and the editor, and
 * the console with its variables. The engine implements this interface over its own objects
 * and installs it at start-up.
 *
 * The base answers as an engine with no interpreters, no world and no editor loaded, and a
 * console that knows no variable and runs nothing. It is what FlashHost::get gives while none is
 * installed, so the player works in a test without an engine.
 *
 * Rules of use: install with set before any movie runs scripts and remove (set null) after the
 * last one is gone; main thread only.
 */

#pragma once

#include "corelib/String.h"

class Interpreter;

class FlashHost {
public:
    FlashHost() = default;
    virtual ~FlashHost() = default;
    FlashHost(const FlashHost &) = delete;
    FlashHost &operator=(const FlashHost &) = delete;

    // The script interpreters; null where there is none.
    virtual Interpreter *getSystemInterpreter() const { return nullptr; }
    virtual Interpreter *getWorldInterpreter() const { return nullptr; }
    virtual Interpreter *getEditorInterpreter() const { return nullptr; }
    virtual int isWorldLoaded() const { return 0; }
    virtual int isEditorLoaded() const { return 0; }

    // The console: a command line, and its variables by name.
    virtual void consoleRun(const char *) {}
    virtual int isConsoleVariable(const char *) const { return 0; }
    virtual int getConsoleInt(const char *) { return 0; }
    virtual void setConsoleInt(const char *, int) {}
    virtual float getConsoleFloat(const char *) { return 0.0f; }
    virtual void setConsoleFloat(const char *, float) {}
    virtual String getConsoleString(const char *) { return String(); }
    virtual void setConsoleString(const char *, const char *) {}

    // The installed host, or the default one.
    static FlashHost *get();
    // Null goes back to the default.
    static void set(FlashHost *host);
};
