/* EngineEditorHost: the editor's view of the engine: the engine interpreters that run its
 * script, the engine's error dialog, the render object's frame around a load, the splash screen
 * and the window's closing while it reads a world, and the engine threads' sound lock, which
 * guards the editor player against the sound thread.
 *
 * Rules of use: the engine installs one (EditorHost::set) before it creates the editor and
 * removes it after the editor is gone; the engine threads live longer than both.
 */

#pragma once

#include "editor/EditorHost.h"

class EngineEditorHost : public EditorHost {
public:
    EngineInterpreter *createInterpreter() override;
    void deleteInterpreter(EngineInterpreter *interpreter) override;
    int loadScript(EngineInterpreter *interpreter, const char *path, const char *cache) override;
    int runFunction(EngineInterpreter *interpreter, const char *name, int hooks) override;
    int runCallbacks(EngineInterpreter *interpreter) override;
    int runWaits(EngineInterpreter *interpreter) override;
    void getAnalyze(EngineInterpreter *interpreter, const char *path) override;
    void getDisassemble(EngineInterpreter *interpreter, const char *path) override;
    void getMemoryUsage(EngineInterpreter *interpreter, const char *path) override;
    void dialogError(const char *title) override;
    void beginFrame() override;
    void endFrame() override;
    void setSplashEnabled(int enabled) override;
    void renderSplash(int progress) override;
    int isDone() override;
    SpinLock &getPlayerLock() override;
};
