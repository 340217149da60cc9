/* EngineFlashHost: the Flash player's view of the engine: the system, world and editor script
 * interpreters, whether a world and an editor are loaded, and the console with its variables.
 *
 * Rules of use: the engine installs one (FlashHost::set) at start-up, before any movie can run
 * its scripts, and removes it at shutdown. Every answer looks at the engine's singletons anew,
 * so a world or editor loaded or unloaded meanwhile is seen at once.
 */

#pragma once

#include "flash/FlashHost.h"

class EngineFlashHost : public FlashHost {
public:
    Interpreter *getSystemInterpreter() const override;
    Interpreter *getWorldInterpreter() const override;
    Interpreter *getEditorInterpreter() const override;
    int isWorldLoaded() const override;
    int isEditorLoaded() const override;

    void consoleRun(const char *line) override;
    int isConsoleVariable(const char *name) const override;
    int getConsoleInt(const char *name) override;
    void setConsoleInt(const char *name, int value) override;
    float getConsoleFloat(const char *name) override;
    void setConsoleFloat(const char *name, float value) override;
    String getConsoleString(const char *name) override;
    void setConsoleString(const char *name, const char *value) override;
};
