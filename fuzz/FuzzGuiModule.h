/* FuzzGuiModule: what the fuzz targets of the GUI script module share.
 *
 * - fuzzGuiModuleOwner() is the one owner of the module: the reused interpreter, without
 *   modules of its own; setUpFuzzGuiModule (the ReusedInterpreter's setup) makes the engine's
 *   Gui of the null back end, then the module into the interpreter, once for the process, and
 *   binds engine.getGui.
 * - fuzzBufferFile stores the input as a buffer file of the engine's file system under the
 *   name, which readers then open as any file.
 */

#pragma once

#include "bindings/gui/GuiInterpreter.h"
#include "corelib/File.h"
#include "corelib/FileSystem.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"

#include <cstddef>
#include <cstdint>

class FuzzGuiModuleOwner : public EngineInterpreterOwner {
public:
    Interpreter *getInterpreter() const override { return interpreter; }
    void begin() override { module->begin(); }
    void end() override { module->end(); }

    Interpreter *interpreter = nullptr;
    GuiInterpreter *module = nullptr;
};

inline FuzzGuiModuleOwner &fuzzGuiModuleOwner() {
    static FuzzGuiModuleOwner owner;
    return owner;
}

inline Gui *fuzzEngineGui() {
    return engine_globals.gui;
}

inline void setUpFuzzGuiModule(Interpreter &interpreter) {
    engine_globals.gui = fuzzRenderManager().createGui("core/gui/");
    FuzzGuiModuleOwner &owner = fuzzGuiModuleOwner();
    owner.interpreter = &interpreter;
    interpreter.addExternLibrary("engine");
    interpreter.addExternFunction("engine.getGui", makeExternFunction(&fuzzEngineGui));
    owner.module = new GuiInterpreter(&owner);
}

inline void fuzzBufferFile(const char *name, const uint8_t *data, size_t size) {
    static FileSystem filesystem("");
    FileSystem::set(&filesystem);
    if (!filesystem.isBufferFile(name))
        FUZZ_CHECK(filesystem.addBufferFile(name));
    File file;
    FUZZ_CHECK(file.open(name, "wb"));
    FUZZ_CHECK(size == 0 || file.write(data, 1, size) == size);
}
