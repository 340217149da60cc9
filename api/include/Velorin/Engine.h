/* Velorin::Engine: the engine library's entry points for applications and the host.
 *
 * Velorin::Engine::init creates the engine and runs its whole start-up (any failure ends the
 * process through the fatal path with exit code 1), so it returns only a fully started engine;
 * get returns it and shutdown runs the whole shutdown and deletes it. The object's virtual
 * operations give the command line, the engine's paths, the frame steps (isDone, update,
 * render, swap, or main for the whole loop), the console, and the three script interpreters
 * (system, world, editor). The order of the virtual operations is part of the library's binary
 * interface: new operations go at the end.
 *
 * Rules of use:
 * - init takes the interface version VERSION; another version, a second init, get before init
 *   and shutdown without an engine are fatal.
 * - The application never deletes the object. An application's own App stays its own.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class App;
class Variable;

class VELORIN_API Engine {
public:
    static constexpr int VERSION = 0x4004;

    static Engine *init(int version, int argc, char **argv, const char *project = nullptr,
                        const char *password = nullptr);
    static Engine *init(int version, App *app, int argc, char **argv,
                        const char *project = nullptr, const char *password = nullptr);
    static Engine *init(int version, App *app, const char *app_path, const char *home_path,
                        int argc, char **argv, const char *project = nullptr,
                        const char *password = nullptr);
    static Engine *get();
    static void shutdown();

    virtual ~Engine();

    virtual int getNumArgs() = 0;
    virtual const char *getArg(int num) = 0;
    virtual const char *getAppPath() = 0;
    virtual const char *getDataPath() = 0;
    virtual const char *getHomePath() = 0;
    virtual const char *getSavePath() = 0;
    virtual const char *getCachePath() = 0;

    virtual int isDone() = 0;
    virtual void update() = 0;
    virtual void render() = 0;
    virtual void swap() = 0;
    virtual int main() = 0;

    virtual void runConsole(const char *command) = 0;

    virtual int isSystemInterpreter() = 0;
    virtual void popSystem() = 0;
    virtual void pushSystem() = 0;
    virtual int isSystemVariable(const char *name) = 0;
    virtual void setSystemVariable(const char *name, const Variable &value) = 0;
    virtual const Variable &getSystemVariable(const char *name) = 0;
    virtual int isSystemFunction(const char *name, int num_args) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1) = 0;
    virtual const Variable &runSystemFunction(const char *name, const Variable &v0) = 0;
    virtual const Variable &runSystemFunction(const char *name) = 0;

    virtual int isWorldInterpreter() = 0;
    virtual int isWorldLoaded() = 0;
    virtual void popWorld() = 0;
    virtual void pushWorld() = 0;
    virtual int isWorldVariable(const char *name) = 0;
    virtual void setWorldVariable(const char *name, const Variable &value) = 0;
    virtual const Variable &getWorldVariable(const char *name) = 0;
    virtual int isWorldFunction(const char *name, int num_args) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1) = 0;
    virtual const Variable &runWorldFunction(const char *name, const Variable &v0) = 0;
    virtual const Variable &runWorldFunction(const char *name) = 0;

    virtual int isEditorInterpreter() = 0;
    virtual int isEditorLoaded() = 0;
    virtual void popEditor() = 0;
    virtual void pushEditor() = 0;
    virtual int isEditorVariable(const char *name) = 0;
    virtual void setEditorVariable(const char *name, const Variable &value) = 0;
    virtual const Variable &getEditorVariable(const char *name) = 0;
    virtual int isEditorFunction(const char *name, int num_args) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1) = 0;
    virtual const Variable &runEditorFunction(const char *name, const Variable &v0) = 0;
    virtual const Variable &runEditorFunction(const char *name) = 0;
};

} // namespace Velorin
